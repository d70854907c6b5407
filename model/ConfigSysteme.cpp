/*
 * Lookups scan the entries in order and compare names without regard to case, so when a name
 * appears twice the first entry wins. NameOfValue instead compares values exactly. Loading clears
 * the table and then adds the [ADRESSAGE] lines in file order.
 */
#include "model/ConfigSysteme.h"

#include "model/Text.h"

namespace ziv {

std::string TAdressage::Value(const std::string& name) const
{
    for (const IniLine& e : entries_)
        if (EqualsNoCase1252(e.first, name))
            return e.second;
    return {};
}

bool TAdressage::Contains(const std::string& name) const
{
    for (const IniLine& e : entries_)
        if (EqualsNoCase1252(e.first, name))
            return true;
    return false;
}

void TAdressage::SetValue(const std::string& name, const std::string& value)
{
    for (IniLine& e : entries_)
        if (EqualsNoCase1252(e.first, name)) {
            // Only the first matching entry changes, and a later duplicate of that name keeps its
            // old value.
            e.second = value;
            return;
        }
    entries_.push_back({name, value});
}

std::string TAdressage::NameOfValue(const std::string& value) const
{
    for (const IniLine& e : entries_)
        if (e.second == value)
            return e.first;
    return {};
}

void TConfigSysteme::LoadAddressing(const QString& settingsPath) { LoadAddressing(TIniFile(settingsPath)); }

void TConfigSysteme::LoadAddressing(const TIniFile& settings)
{
    Adressage.Clear();
    for (const IniLine& line : settings.ReadSection("ADRESSAGE"))
        Adressage.Add(line.first, line.second);
}

} // namespace ziv
