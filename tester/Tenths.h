#pragma once
// A value in tenths (of a volt) as the windows show it: a decimal number with the decimal
// mark of the interface's language, without trailing zeros (126 gives 12,6 in French and
// 12.6 in English; 130 gives 13).
#include "model/Dictionary.h"

#include <QRegularExpression>
#include <QString>
#include <optional>

namespace ziv {

inline QString FormatTenths(int tenths)
{
    const QString sign = tenths < 0 ? QStringLiteral("-") : QString();
    const int magnitude = tenths < 0 ? -tenths : tenths;
    if (magnitude % 10 == 0)
        return sign + QString::number(magnitude / 10);
    const QString mark =
        DicoText("MarqueDecimale", ",") == QLatin1String(".") ? QStringLiteral(".") : QStringLiteral(",");
    return sign + QString::number(magnitude / 10) + mark + QString::number(magnitude % 10);
}

// A value typed by a person, in volts ("12,6", "12.6", "13", "12,6 V"): in tenths, rounded
// to the nearest; nothing when it is not a number.
inline std::optional<int> ParseTenths(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^\\s*(\\d{1,3})(?:[.,](\\d*))?\\s*(?:[vV])?\\s*$"));
    const auto m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QString decimals = m.captured(2);
    const double value =
        (m.captured(1) + QLatin1Char('.') + (decimals.isEmpty() ? QStringLiteral("0") : decimals)).toDouble();
    return static_cast<int>(value * 10.0 + 0.5);
}

} // namespace ziv
