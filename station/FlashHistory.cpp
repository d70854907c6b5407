#include "station/FlashHistory.h"

#include "link/Flash.h"
#include "model/Csv.h"
#include "model/Dictionary.h"
#include "model/Text.h"
#include "model/WriteFailure.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ziv {

QByteArray FlashHistoryHeader(bool withPort)
{
    const QByteArray header = "date;numero_serie;fichier;sha256;resultat;differences;duree_s";
    return withPort ? header + ";port;connecteur" : header;
}

TFlashHistoryEntry HistoryEntry(const TFlashReport& report, const QDateTime& start, const QString& programPath,
                                const QByteArray& sha256)
{
    TFlashHistoryEntry e;
    e.Start = start;
    e.Serial = report.Serial;
    e.ProgramFile = QFileInfo(programPath).fileName();
    e.Sha256 = sha256;
    e.Result = QString::fromLatin1(FlashOutcomeName(report.Outcome));
    e.Mismatches = report.Mismatches;
    e.Seconds = report.Seconds;
    return e;
}

QByteArray FlashHistoryLineHead(const TFlashHistoryEntry& e)
{
    // Local time with its offset, to the second: 2024-05-02T14:03:11+02:00.
    const QDateTime local = e.Start.toLocalTime();
    const QDateTime withOffset = local.toOffsetFromUtc(local.offsetFromUtc());
    QByteArrayList fields;
    fields << CsvField(withOffset.toString(Qt::ISODate)) << CsvField(FromCp1252(e.Serial)) << CsvField(e.ProgramFile)
           << CsvField(QString::fromLatin1(e.Sha256)) << CsvField(e.Result) << QByteArray::number(e.Mismatches);
    return fields.join(';') + ';';
}

QByteArray FlashHistoryLineTail(const TFlashHistoryEntry& e)
{
    return e.Port.empty() ? QByteArray() : ';' + CsvField(FromCp1252(e.Port)) + ';' + CsvField(FromCp1252(e.Connector));
}

QByteArray FlashHistoryLine(const TFlashHistoryEntry& e)
{
    return FlashHistoryLineHead(e) + QByteArray::number(e.Seconds, 'f', 1) + FlashHistoryLineTail(e);
}

QString FlashHistoryPath(const QString& programPath)
{
    return QDir(QFileInfo(programPath).absolutePath()).filePath(QString::fromLatin1(FlashHistoryFileName));
}

bool AppendFlashHistory(const QString& historyPath, const TFlashHistoryEntry& entry, QString* error)
{
    QFile file(historyPath);
    // Why it failed, in the tool's words (the system's error number is read at once).
    const auto fail = [&](qint64 size) {
        const int systemError = LastSystemError();
        if (error)
            *error = DicoText("HistoriqueImpossible", "L'historique des flashages %1 ne peut pas être complété : %2",
                              QDir::toNativeSeparators(historyPath), WhyNotWritten(historyPath, size, systemError));
        return false;
    };
    // Append only: what the file holds is never read back nor rewritten. What is no
    // regular file (a device) has no end to go to: it is written as it is.
    const QFileInfo info(historyPath);
    const bool regular = !info.exists() || info.isFile();
    if (!file.open(regular ? QIODevice::WriteOnly | QIODevice::Append : QIODevice::WriteOnly))
        return fail(0);
    QByteArray text;
    if (file.size() == 0)
        text = FlashHistoryHeader(!entry.Port.empty()) + "\r\n";
    text += FlashHistoryLine(entry) + "\r\n";
    // One write: two tools appending at once do not mix their lines.
    if (file.write(text) != text.size() || !file.flush())
        return fail(text.size());
    return true;
}

bool TFlashHistoryWriter::Append(const QString& historyPath, const TFlashHistoryEntry& entry, QString* error)
{
    std::lock_guard<std::mutex> lock(mutex_);
    return AppendFlashHistory(historyPath, entry, error);
}

QByteArray Sha256Hex(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

} // namespace ziv
