#pragma once
// Texts of the model, of the files and of the line are 8-bit Windows-1252 bytes held in
// std::string. They become QString only at the widget boundary, through these helpers.
#include <QString>
#include <string>

namespace ziv {

// Windows-1252 bytes to a QString.
QString FromCp1252(const std::string& bytes);
// A QString to Windows-1252 bytes; characters that the code page lacks become '?'.
std::string ToCp1252(const QString& text);
// Text written in this source (UTF-8) as Windows-1252 bytes, e.g. Cp1252("Détection").
std::string Cp1252(const char* utf8);

// Upper-case form of one Windows-1252 byte, for comparisons that ignore letter case
// the way the platform's INI functions do (ASCII and the accented letters of the code page).
char FoldCase1252(char c);
bool EqualsNoCase1252(const std::string& a, const std::string& b);
// Case-insensitive "less than", as the sorted operand lists order their entries.
bool LessNoCase1252(const std::string& a, const std::string& b);

// Number as upper-case hexadecimal with at least two digits: 10 -> "0A", 256 -> "100".
std::string Hex2(int value);

} // namespace ziv
