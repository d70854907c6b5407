/*
 * Converts between Windows-1252 bytes and QString one character at a time, folds the letter case
 * of single bytes for case-insensitive equality and ordering, and writes numbers in hexadecimal.
 * ToUnicode and FromUnicode share the 32-entry table for bytes 0x80..0x9F, and every other byte
 * maps to the code point of the same value, so a text survives a round trip unless it holds
 * characters outside the code page.
 */
#include "model/Text.h"

#include <QByteArray>
#include <algorithm>

namespace ziv {

namespace {

// Code points of bytes 0x80..0x9F in Windows-1252; 0 marks the five unused bytes.
constexpr char16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

char16_t ToUnicode(unsigned char b)
{
    // Only this range differs from Latin-1; every other byte is its own code point.
    if (b >= 0x80 && b <= 0x9F)
        return kHigh[b - 0x80] ? kHigh[b - 0x80] : char16_t(b); // unused bytes kept as C1
    return char16_t(b);
}

int FromUnicode(char16_t u)
{
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == u)
            return 0x80 + i;
    // Table entries are all above 0xFF, so a C1 code point never matches the search above. This
    // keeps the round trip for a byte whose entry is 0: it becomes U+0080..U+009F and comes back
    // as the same byte.
    if (u >= 0x80 && u <= 0x9F)
        return u; // a C1 byte that came from one of the unused positions
    // The -1 makes ToCp1252 write '?'.
    return -1;
}

} // namespace

QString FromCp1252(const std::string& bytes)
{
    QString out;
    out.reserve(int(bytes.size()));
    for (unsigned char b : bytes)
        out.append(QChar(ToUnicode(b)));
    return out;
}

std::string ToCp1252(const QString& text)
{
    std::string out;
    out.reserve(text.size());
    for (QChar c : text) {
        int b = FromUnicode(c.unicode());
        out.push_back(b < 0 ? '?' : char(b));
    }
    return out;
}

std::string Cp1252(const char* utf8) { return ToCp1252(QString::fromUtf8(utf8)); }

char FoldCase1252(char c)
{
    unsigned char b = static_cast<unsigned char>(c);
    if (b >= 'a' && b <= 'z')
        return char(b - 32);
    // 0xF7 is the division sign, not a letter; for example 0xE9 folds to 0xC9.
    if (b >= 0xE0 && b <= 0xFE && b != 0xF7)
        return char(b - 32);
    switch (b) {
    case 0x9A: return char(0x8A); // š
    case 0x9C: return char(0x8C); // œ
    case 0x9E: return char(0x8E); // ž
    case 0xFF: return char(0x9F); // ÿ
    default: return c;
    }
}

bool EqualsNoCase1252(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldCase1252(a[i]) != FoldCase1252(b[i]))
            return false;
    return true;
}

bool LessNoCase1252(const std::string& a, const std::string& b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // Compared as unsigned so bytes above 0x7F sort after ASCII: folded 0xE9 (0xC9) comes
        // after 'Z' (0x5A).
        return static_cast<unsigned char>(FoldCase1252(x)) < static_cast<unsigned char>(FoldCase1252(y));
    });
}

std::string Hex2(int value)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    // Shifting an unsigned value always reaches zero; with a 32-bit unsigned, -1 gives "FFFFFFFF".
    unsigned v = static_cast<unsigned>(value);
    // do/while so that 0 still yields one digit, padded to "00".
    do {
        s.insert(s.begin(), digits[v & 0xF]);
        v >>= 4;
    } while (v);
    if (s.size() < 2)
        s.insert(s.begin(), '0');
    return s;
}

} // namespace ziv
