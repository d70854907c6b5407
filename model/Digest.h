#pragma once
// How a program's digest (64 hexadecimal digits) is shown and named: its first 16 digits
// when shown, the whole or a unique prefix of at least 16 digits when a command takes one.
#include <QString>

namespace ziv {

inline constexpr int MinDigestPrefix = 16;
inline QString ShortDigest(const QString& digest) { return digest.left(MinDigestPrefix); }

} // namespace ziv
