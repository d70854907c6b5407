#include "model/Dictionary.h"

#include "model/Text.h"

namespace ziv {

int ReadLangue(const TIniFile& settings)
{
    return settings.ReadInteger("LANGUE", "PAYS", 0, true);
}

void TDico::LoadDico(const QString& path, int langue)
{
    LoadDico(TIniFile(path), langue);
}

void TDico::LoadDico(const TIniFile& file, int langue)
{
    entries_ = file.ReadSection("LANGUE" + std::to_string(langue));
}

std::string TDico::LookupText(const std::string& key) const
{
    for (const auto& [name, text] : entries_)
        if (EqualsNoCase1252(name, key))
            return text;
    return {};
}

QString TDico::Text(const char* key) const
{
    return FromCp1252(LookupText(key));
}

} // namespace ziv
