#pragma once
// A value in tenths (of a volt) as the windows show it: a decimal number in the system's
// notation without trailing zeros (126 gives 12.6 or 12,6; 130 gives 13).
#include <QLocale>
#include <QString>

namespace ziv {

inline QString FormatTenths(int tenths)
{
    const QLocale locale;
    if (tenths % 10 == 0)
        return locale.toString(tenths / 10);
    return locale.toString(tenths / 10.0, 'f', 1);
}

} // namespace ziv
