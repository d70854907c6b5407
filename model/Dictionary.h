#pragma once
// The message dictionary: the texts of one language, read from Dico.ini, looked up by key
// without regard to letter case. Used by the windows and by the command line.
#include "model/IniFile.h"

#include <QString>
#include <string>
#include <vector>

namespace ziv {

// Language number from [LANGUE] PAYS of the settings file: decimal, or hexadecimal
// written 0x...; a missing key or anything that is not a whole number gives 0.
int ReadLangue(const TIniFile& settings);

class TDico {
public:
    // Replaces the entries by the key=value lines of section [LANGUE<langue>] of the file,
    // in file order. A missing file or section leaves the dictionary empty.
    void LoadDico(const QString& path, int langue);
    void LoadDico(const TIniFile& file, int langue);
    void Clear() { entries_.clear(); }

    // Text of the first entry whose key equals key without regard to case; "" when none.
    std::string LookupText(const std::string& key) const;
    // The same as a QString, for the widgets.
    QString Text(const char* key) const;

    int Count() const { return static_cast<int>(entries_.size()); }

private:
    std::vector<IniLine> entries_;
};

} // namespace ziv
