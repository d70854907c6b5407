/*
 * Builds, without any widget state, the operand list a program offers: the non-"B" names of a copy
 * of the [ADRESSAGE] table, sorted, then renamed in front panel and connector order by TRenamer.
 * TRenamer edits the caller's name vector and table together. Each rename adds the shown name and
 * its "B" form, with codes read from the table as it stands at that moment. OperandNameOfCode then
 * maps a bit code back to a name through that list and table.
 */
#include "model/ProgramNames.h"

#include "model/Programme.h"
#include "model/Text.h"

#include <algorithm>

namespace ziv {

namespace {

class TRenamer {
public:
    TRenamer(std::vector<std::string>& names, TAdressage& table) : names_(names), table_(table) {}

    // The first entry equal to generic becomes prefix + text, or goes when text is "NA".
    void Rename(const std::string& generic, const std::string& prefix, const std::string& text)
    {
        if (text.empty()) // a program that never had its texts set keeps the generic names
            return;
        const auto it = std::find(names_.begin(), names_.end(), generic);
        if (it == names_.end())
            return;
        if (text == "NA") {
            names_.erase(it);
            return;
        }
        const std::string shown = prefix + text;
        Give(shown, generic);
        *it = shown;
    }

    // Every entry holding generic becomes what stands before it + text, or goes when text
    // is "NC", "NC-" or "NC+".
    void RenameFamily(const std::string& generic, const std::string& text)
    {
        // An empty input text arrives here as "-" or "+" once the suffix is added, so those count
        // as unset too.
        if (text.empty() || text == "-" || text == "+")
            return;
        const bool remove = text == "NC" || text == "NC-" || text == "NC+";
        // Index loop because erasing shifts the next entry into slot i.
        for (size_t i = 0; i < names_.size();) {
            const size_t at = names_[i].find(generic);
            if (at == std::string::npos) {
                ++i;
                continue;
            }
            if (remove) {
                names_.erase(names_.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            const std::string old = names_[i];
            const std::string shown = old.substr(0, at) + text;
            Give(shown, old);
            names_[i] = shown;
            ++i;
        }
    }

private:
    // Only the shown name's lines are written; the generic name's own lines keep their codes.
    void Give(const std::string& shown, const std::string& generic)
    {
        // Both codes are read before either line is written: a name may stand for itself.
        const std::string code = table_.Value(generic);
        const std::string inverse = table_.Value("B" + generic);
        table_.SetValue(shown, code);
        table_.SetValue("B" + shown, inverse);
    }

    std::vector<std::string>& names_;
    TAdressage& table_;
};

// Accepts only one or two upper-case hexadecimal digits: "1A" gives 26 and "0F" gives 15, while
// "1a", "100" or "" give -1, so only codes 0..255 can match.
int StrictCode(const std::string& value)
{
    if (value.empty() || value.size() > 2)
        return -1;
    int v = 0;
    for (char c : value) {
        if (c >= '0' && c <= '9')
            v = v * 16 + (c - '0');
        else if (c >= 'A' && c <= 'F')
            v = v * 16 + (c - 'A' + 10);
        else
            return -1;
    }
    return v;
}

} // namespace

std::vector<std::string> ProgramOperandNames(const TAdressage& generic, const TProgramme& programme,
                                             TAdressage& table)
{
    // The table starts as a full copy, so the lines of removed or renamed generic names stay in
    // it.
    table = generic;
    std::vector<std::string> names;
    for (const IniLine& line : generic.Entries())
        if (!line.first.empty() && line.first[0] != 'B')
            names.push_back(line.first);
    // Stable sort: names equal without regard to case keep their file order.
    std::stable_sort(names.begin(), names.end(), LessNoCase1252);

    TRenamer r(names, table);
    const auto facade = [&programme](int index) { return programme.Facade[static_cast<size_t>(index)]; };
    const auto mic = [&programme](int index) { return programme.Mic[static_cast<size_t>(index)]; };
    for (int n = 1; n <= 8; ++n)
        r.Rename("signal_bp" + std::to_string(n), "signal_", facade(FacadeBP(n)));
    for (int n = 1; n <= 8; ++n)
        r.Rename("led_b" + std::to_string(n), "led_", facade(FacadeLEDBP(n)));
    for (int n = 2; n <= 7; ++n)
        r.Rename("led_t" + std::to_string(n), "led_t", facade(FacadeLEDT(n)));
    // pow10..pow12 first: "pow1" is found inside their names.
    for (int n : {10, 11, 12, 1, 7, 2, 8, 3, 9, 4, 5, 6})
        r.RenameFamily("pow" + std::to_string(n), mic(MicPOW(n)));
    for (int n = 1; n <= 4; ++n) {
        r.RenameFamily("ent" + std::to_string(n) + "m", mic(MicENTM(n)) + "-");
        r.RenameFamily("ent" + std::to_string(n) + "p", mic(MicENTP(n)) + "+");
    }
    return names;
}

std::string OperandNameOfCode(const std::vector<std::string>& names, const TAdressage& table, int code)
{
    // Offered names are searched first, so a program's name wins over the generic name that shares
    // its code; the second pass finds "B" forms and names no longer offered.
    for (const std::string& name : names)
        if (StrictCode(table.Value(name)) == code)
            return name;
    for (const IniLine& line : table.Entries())
        if (!line.first.empty() && StrictCode(line.second) == code)
            return line.first;
    return {};
}

} // namespace ziv
