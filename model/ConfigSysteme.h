#pragma once
// The system configuration: the addressing table that links operand names to the one-byte
// codes the block understands (two upper-case hexadecimal digits).
#include "model/IniFile.h"

#include <QString>
#include <string>
#include <vector>

namespace ziv {

class TAdressage {
public:
    void Clear() { entries_.clear(); }
    void Add(const std::string& name, const std::string& value) { entries_.push_back({name, value}); }
    // Value of the first entry of that name, without regard to case; "" when absent.
    std::string Value(const std::string& name) const;
    bool Contains(const std::string& name) const;
    // Replaces the value of the first entry of that name, or appends a new entry.
    void SetValue(const std::string& name, const std::string& value);
    // Name of the first entry whose value equals value exactly; "" when none.
    std::string NameOfValue(const std::string& value) const;
    const std::vector<IniLine>& Entries() const { return entries_; }
    int Count() const { return static_cast<int>(entries_.size()); }

private:
    std::vector<IniLine> entries_;
};

class TConfigSysteme {
public:
    // Replaces the table by the lines of the [ADRESSAGE] section of the settings file.
    void LoadAddressing(const QString& settingsPath);
    void LoadAddressing(const TIniFile& settings);

    TAdressage Adressage;
};

} // namespace ziv
