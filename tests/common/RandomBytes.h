#pragma once
// Bytes that are no program: the same ones at every run.
#include <QByteArray>
#include <QRandomGenerator>

namespace ziv::test {

inline QByteArray RandomBytes(int count, quint32 seed = 17)
{
    QRandomGenerator random(seed);
    QByteArray bytes(count, '\0');
    for (char& b : bytes)
        b = char(random.bounded(256));
    return bytes;
}

} // namespace ziv::test
