/*
 * Builds the database record of one flash attempt from its report and its source, and hands it to
 * the station's records. FlashRecordOf fills every field. RecordFlash only appends it, so a record
 * that cannot be kept shows up in report.RecordError and nowhere else.
 */
#include "station/FlashRecording.h"

#include "model/Text.h"
#include "records/StationDatabase.h"
#include "station/FlashFailure.h"

#include <QFileInfo>

namespace ziv {

TFlashRecord FlashRecordOf(const TFlashReport& report, const QDateTime& start, const TFlashSource& source,
                           const std::string& port, const std::string& connector, const QString& reason)
{
    TFlashRecord r;
    r.Port = FromCp1252(port);
    r.Connector = FromCp1252(connector);
    r.Serial = FromCp1252(report.Serial);
    r.Program = QFileInfo(source.Path).fileName();
    r.Sha256 = QString::fromLatin1(source.Sha256);
    r.Digest = source.Digest;
    r.Start = start;
    // End is read from the clock here, so the record must be built as the attempt ends, not later.
    r.End = QDateTime::currentDateTime();
    r.Result = QString::fromLatin1(FlashOutcomeName(report.Outcome));
    // An empty reason falls back to FlashFailureReason of the report and the port; a given one is
    // kept as it is.
    r.Reason = reason.isEmpty() ? FlashFailureReason(report, port) : reason;
    // A success without checksums is not quite one: the record says so.
    if (const QString warning = ChecksumsWarning(report); !warning.isEmpty())
        r.Reason += (r.Reason.isEmpty() ? QString() : QStringLiteral(" ")) + warning;
    r.Fault = QString::fromLatin1(FaultSideName(FaultSide(report)));
    r.Mismatches = report.Mismatches;
    r.PhaseMs = report.PhaseMs;
    // A copy path is recorded only for an Ok outcome; any other outcome leaves it empty.
    if (report.Outcome == TFlashOutcome::Ok)
        r.CopyPath = report.CopyPath;
    return r;
}

void RecordFlash(TStationRecords& records, TFlashReport& report, const QDateTime& start, const TFlashSource& source,
                 const std::string& port, const std::string& connector, const QString& reason)
{
    // The only effect of a failed append is the text in report.RecordError; the report's outcome
    // is not touched.
    records.Append(FlashRecordOf(report, start, source, port, connector, reason), &report.RecordError);
}

} // namespace ziv
