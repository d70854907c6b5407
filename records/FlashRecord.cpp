/*
 * Makes new record identifiers and the tool version, and turns record times into the UTC text kept
 * with each record and back again.
 */
#include "records/FlashRecord.h"

#include <QTimeZone>
#include <QUuid>

namespace ziv {

QString NewRecordId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

QString RecordToolVersion() { return QStringLiteral(ZIV_TOOL_VERSION); }

QString RecordTimeText(const QDateTime& time)
{
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

QDateTime RecordTimeFromText(const QString& text, int offsetSeconds)
{
    // Text that does not parse gives a null time, not a time at the given offset.
    QDateTime utc = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!utc.isValid())
        return {};
    return utc.toOffsetFromUtc(offsetSeconds);
}

} // namespace ziv
