#pragma once
// The flash history: one line per flash attempt, appended to ZIV8O5-historique.csv in the
// folder of the program file, so that every block that left a production bench can be
// traced to the file it received. UTF-8, ";" between fields, a header line once; the file
// is only ever appended to.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <mutex>
#include <string>

namespace ziv {

struct TFlashReport;

inline constexpr const char* FlashHistoryFileName = "ZIV8O5-historique.csv";

// The header line, without its end of line. A station of several slots adds the columns
// "port" and "connecteur" at the end (the readers of the first seven columns keep them).
QByteArray FlashHistoryHeader(bool withPort = false);

// One attempt as the history holds it.
struct TFlashHistoryEntry {
    QDateTime Start; // local time; written in ISO 8601 with its offset from UTC
    std::string Serial; // as the block gave it (Windows-1252), "" when none was read
    QString ProgramFile; // the file name, without its folder
    QByteArray Sha256; // lower-case hexadecimal digest of the file as flashed
    QString Result; // ok, verification, transfert, identification, numero-serie, incomplet, copie
    int Mismatches = 0;
    double Seconds = 0;
    std::string Port; // the slot's port (Windows-1252); "" : no such columns (one port)
    std::string Connector; // its connector (PhysicalConnector), "" when none is known
};
TFlashHistoryEntry HistoryEntry(const TFlashReport& report, const QDateTime& start, const QString& programPath,
                                const QByteArray& sha256);

// The line of an entry, without its end of line. A field holding ";", a quote or an end
// of line is written between quotes, its quotes doubled.
QByteArray FlashHistoryLine(const TFlashHistoryEntry& entry);
// The same line up to the duration (it ends with its ";"), and what follows the duration
// (the port's columns, "" without a port): for a writer that counts the duration itself.
QByteArray FlashHistoryLineHead(const TFlashHistoryEntry& entry);
QByteArray FlashHistoryLineTail(const TFlashHistoryEntry& entry);

// The history beside a program file.
QString FlashHistoryPath(const QString& programPath);

// Appends the entry's line (and the header first when the file is new or empty). False,
// with error set to a French sentence naming the file and the reason, when it cannot.
bool AppendFlashHistory(const QString& historyPath, const TFlashHistoryEntry& entry, QString* error);

// The one writer of a station's history: its slots, each on its own thread, append
// through it, one whole line at a time, so that no line is mixed with another or lost to
// two header lines racing for a new file.
class TFlashHistoryWriter {
public:
    bool Append(const QString& historyPath, const TFlashHistoryEntry& entry, QString* error);

private:
    std::mutex mutex_;
};

// Lower-case hexadecimal SHA-256 of bytes.
QByteArray Sha256Hex(const QByteArray& bytes);

} // namespace ziv
