/*
 * Flashes a programme file and then records the attempt. It runs FlashProgramme with a progress
 * hook, appends the outcome to the file's flash history and, when records are given, adds it to
 * the station's records. Every history entry of one attempt carries the start time taken before
 * the flash.
 */
#include "station/FlashFile.h"

#include "link/Port.h"
#include "link/RS232.h"
#include "station/FlashHistory.h"
#include "station/FlashRecording.h"

#include <QDateTime>
#include <QFileInfo>

namespace ziv {

TFlashReport FlashProgrammeFile(TRS232& link, ILinkHost& host, TProgramme& programme, const TFlashSource& source,
                                const TAdressage& adressage, const TTransferOptions& options,
                                const TFlashProgress& progress, const TStopLineWatch& stopLine,
                                TStationRecords* records)
{
    const QDateTime start = QDateTime::currentDateTime();
    const QString folder = QFileInfo(source.Path).absolutePath() + QLatin1Char('/');
    TFlashProgress told;
    // told stays empty when neither hook is given, so FlashProgramme gets no progress callback.
    // Otherwise each progress report first hands stopLine a history entry for the attempt so far,
    // then goes on to progress.
    if (stopLine || progress)
        told = [&](const TFlashReport& sofar) {
            if (stopLine) {
                const TFlashHistoryEntry entry = HistoryEntry(sofar, start, source.Path, source.Sha256);
                stopLine(&entry);
            }
            if (progress)
                progress(sofar);
        };
    TFlashReport report = FlashProgramme(link, host, programme, folder, adressage, options, told);
    // A null entry asks the watch whether the process goes on; on false, neither the history file
    // nor the records are written here.
    if (stopLine && !stopLine(nullptr))
        return report; // the process is being stopped: its line is written
    AppendFlashHistory(FlashHistoryPath(source.Path), HistoryEntry(report, start, source.Path, source.Sha256),
                       &report.HistoryError);
    if (records)
        RecordFlash(*records, report, start, source, link.Port, PhysicalConnector(link.Port));
    return report;
}

} // namespace ziv
