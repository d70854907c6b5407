#include "station/FlashFile.h"

#include "link/Port.h"
#include "link/RS232.h"
#include "model/Dictionary.h"
#include "model/WriteFailure.h"
#include "station/FlashHistory.h"
#include "station/FlashRecording.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ziv {

bool ReadFlashSource(const QString& path, TFlashSource* source, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = DicoText("FichierIllisible", "Impossible de lire le fichier %1 : %2",
                              QDir::toNativeSeparators(path), WhyNotRead(path));
        return false;
    }
    source->Path = QFileInfo(path).absoluteFilePath();
    source->Sha256 = Sha256Hex(file.readAll());
    return true;
}

TFlashReport FlashProgrammeFile(TRS232& link, ILinkHost& host, TProgramme& programme, const TFlashSource& source,
                                const TAdressage& adressage, const TTransferOptions& options,
                                const std::function<void(const std::string&)>& statusText,
                                const TStopLineWatch& stopLine, TStationRecords* records)
{
    const QDateTime start = QDateTime::currentDateTime();
    const QString folder = QFileInfo(source.Path).absolutePath() + QLatin1Char('/');
    std::function<void(const TFlashReport&)> progress;
    if (stopLine)
        progress = [&](const TFlashReport& sofar) {
            const TFlashHistoryEntry entry = HistoryEntry(sofar, start, source.Path, source.Sha256);
            stopLine(&entry);
        };
    TFlashReport report = FlashProgramme(link, host, programme, folder, adressage, options, statusText, progress);
    if (stopLine && !stopLine(nullptr))
        return report; // the process is being stopped: its line is written
    AppendFlashHistory(FlashHistoryPath(source.Path), HistoryEntry(report, start, source.Path, source.Sha256),
                       &report.HistoryError);
    if (records)
        RecordFlash(*records, report, start, source, link.Port, PhysicalConnector(link.Port));
    return report;
}

} // namespace ziv
