#pragma once
// The texts of the virtual block's frames: hexadecimal digits as the block reads them.
#include <string>

namespace ziv::sim {

inline bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// Value of a text of upper-case hexadecimal digits, -1 when it is empty or holds another
// character.
inline int StrictHex(const std::string& text)
{
    if (text.empty() || text.size() > 6)
        return -1;
    int v = 0;
    for (char c : text) {
        if (!IsHex(c))
            return -1;
        v = v * 16 + (c <= '9' ? c - '0' : c - 'A' + 10);
    }
    return v;
}

// text cut, or filled with fill, to n characters.
inline std::string Pad(std::string text, size_t n, char fill)
{
    text.resize(n, fill);
    return text;
}

} // namespace ziv::sim
