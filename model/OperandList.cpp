/*
 * Keeps the developer's pick list and the addressing table in step. LoadAddressing loads both from
 * the [ADRESSAGE] lines and keeps a copy of those lines. The front panel and connector renamings
 * then swap generic entries for the program's names in place, give the table each new name and its
 * "B" form with the codes of the copied lines, and record in replaced_ what became of the generic
 * name. renamed_ runs parallel to entries_, one flag per entry, so every insert or erase touches
 * both. Refresh loads first because loading clears all three lists.
 */
#include "model/OperandList.h"

#include "model/ConfigSysteme.h"
#include "model/Programme.h"
#include "model/Text.h"

#include <algorithm>

namespace ziv {

void TOperandList::InsertSorted(const std::string& name)
{
    // After the entries that sort before or equal to it: equal names keep file order.
    const auto at = std::upper_bound(entries_.begin(), entries_.end(), name, LessNoCase1252);
    // The index is taken from at before entries_ grows, since inserting into entries_ may
    // invalidate at; this keeps renamed_ aligned entry for entry.
    renamed_.insert(renamed_.begin() + (at - entries_.begin()), false);
    entries_.insert(at, name);
}

void TOperandList::LoadAddressing(const std::vector<IniLine>& section, TAdressage& adressage)
{
    entries_.clear();
    renamed_.clear();
    replaced_.clear();
    section_ = section;
    adressage.Clear();
    for (const IniLine& line : section)
        adressage.Add(line.first, line.second);
    // Only an upper-case "B" marks an inverted form here; the table above still receives every
    // line, "B" forms included.
    for (const IniLine& line : section)
        if (!line.first.empty() && line.first[0] != 'B')
            InsertSorted(line.first);
}

namespace {

// Code of a name in the settings file's lines (first of that name, letter case ignored).
std::string SectionValue(const std::vector<IniLine>& section, const std::string& name)
{
    for (const IniLine& line : section)
        if (EqualsNoCase1252(line.first, name))
            return line.second;
    return {};
}

} // namespace

void TOperandList::RenameOperand(const std::string& generic, const std::string& prefix, const std::string& text,
                                 TAdressage& adressage)
{
    // Exact, case-sensitive match: a generic name no longer in the list (already removed or
    // renamed) makes the call do nothing.
    const auto it = std::find(entries_.begin(), entries_.end(), generic);
    if (it == entries_.end())
        return;
    const size_t i = size_t(it - entries_.begin());
    // Recorded before the erase or rename: an "NA" entry is stored as "NA" alone, any other as the
    // full shown name, e.g. signal_bp3 with text "Marche" records signal_Marche.
    replaced_.emplace_back(generic, text == "NA" ? text : prefix + text);
    if (text == "NA") {
        entries_.erase(it);
        renamed_.erase(renamed_.begin() + long(i));
        return;
    }
    const std::string shown = prefix + text;
    *it = shown;
    renamed_[i] = true;
    adressage.SetValue(shown, SectionValue(section_, generic));
    adressage.SetValue("B" + shown, SectionValue(section_, "B" + generic));
}

void TOperandList::RenameOperandFamily(const std::string& generic, const std::string& text, TAdressage& adressage)
{
    const bool removed = text == "NC" || text == "NC-" || text == "NC+";
    for (size_t i = 0; i < entries_.size();) {
        const std::string entry = entries_[i];
        const size_t p = entry.find(generic);
        if (p == std::string::npos || renamed_[i]) {
            ++i;
            continue;
        }
        // Text after generic is dropped: with generic "pow1" and text "Pompe", an entry "s_pow1_x"
        // becomes "s_Pompe".
        replaced_.emplace_back(entry, removed ? text : entry.substr(0, p) + text);
        if (removed) {
            entries_.erase(entries_.begin() + long(i));
            renamed_.erase(renamed_.begin() + long(i));
            continue; // the entry that took its place comes next
        }
        const std::string shown = entry.substr(0, p) + text;
        entries_[i] = shown;
        renamed_[i] = true;
        adressage.SetValue(shown, SectionValue(section_, entry));
        adressage.SetValue("B" + shown, SectionValue(section_, "B" + entry));
        ++i;
    }
}

std::string TOperandList::ReplacedBy(const std::string& generic) const
{
    for (const IniLine& r : replaced_)
        if (EqualsNoCase1252(r.first, generic))
            return r.second;
    return {};
}

void TOperandList::RenameFacadeOperands(const TProgramme& programme, TAdressage& adressage)
{
    for (int n = 1; n <= 8; ++n)
        RenameOperand("signal_bp" + std::to_string(n), "signal_", programme.Facade[size_t(FacadeBP(n))], adressage);
    for (int n = 1; n <= 8; ++n)
        RenameOperand("led_b" + std::to_string(n), "led_", programme.Facade[size_t(FacadeLEDBP(n))], adressage);
    for (int n = 2; n <= 7; ++n)
        RenameOperand("led_t" + std::to_string(n), "led_t", programme.Facade[size_t(FacadeLEDT(n))], adressage);
}

void TOperandList::RenameConnectorOperands(const TProgramme& programme, TAdressage& adressage)
{
    // pow10..pow12 first: "pow1" is found inside their names too.
    for (int n : {10, 11, 12, 1, 7, 2, 8, 3, 9, 4, 5, 6})
        RenameOperandFamily("pow" + std::to_string(n), programme.Mic[size_t(MicPOW(n))], adressage);
    for (int n = 1; n <= 4; ++n) {
        const std::string number = std::to_string(n);
        // Input texts get a "-" or "+" suffix here, so an input left at "NC" arrives as "NC-" or
        // "NC+" and its entries are removed.
        RenameOperandFamily("ent" + number + "m", programme.Mic[size_t(MicENTM(n))] + "-", adressage);
        RenameOperandFamily("ent" + number + "p", programme.Mic[size_t(MicENTP(n))] + "+", adressage);
    }
}

void TOperandList::Refresh(const std::vector<IniLine>& section, const TProgramme& programme, TAdressage& adressage)
{
    LoadAddressing(section, adressage);
    RenameFacadeOperands(programme, adressage);
    RenameConnectorOperands(programme, adressage);
}

} // namespace ziv
