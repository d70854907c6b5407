#pragma once
// The station's database: a SQLite file in WAL mode with a busy time-out, so that the tool
// and a command line running at once both write, its tables brought up to date at open.
#include "records/FlashRecord.h"

#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>

class QThread;
class QObject;

namespace ziv {

// How long a writer waits for another one holding the file (ms).
inline constexpr int StationBusyTimeoutMs = 5000;

// A connection of this thread to a database, removed when it goes. Qt SQL's connections
// belong to the thread that opened them.
class TSqlConnection {
public:
    TSqlConnection() = default;
    TSqlConnection(const TSqlConnection&) = delete;
    TSqlConnection& operator=(const TSqlConnection&) = delete;
    ~TSqlConnection() { Close(); }
    // Opens the station's database at path (its folder made when missing) and brings its
    // tables up to date. False, with error in French: the file is not one of ours, is
    // damaged, of a newer version, or cannot be opened.
    bool OpenStation(const QString& path, QString* error, int busyTimeoutMs = StationBusyTimeoutMs);
    // Opens a server connection (TServerParams' text, checked before).
    bool OpenServer(const QString& params, QString* error);
    void Close();
    bool IsOpen() const { return !name_.isEmpty() && Db().isOpen(); }
    QSqlDatabase Db() const { return QSqlDatabase::database(name_, false); }

private:
    QString OpenStationDb(const QString& path, int busyTimeoutMs); // "" or why not
    QString name_;
};

// The writer of a station's records: its tools write every record through it, from any
// thread, one at a time, on one connection of its own thread.
class TStationRecords {
public:
    TStationRecords(QString path, QString station, int busyTimeoutMs = StationBusyTimeoutMs);
    ~TStationRecords();

    // Opens the database; false, with error (also OpenError()), when there is no history.
    bool Open(QString* error = nullptr);
    bool IsOpen() const;
    QString OpenError() const;
    const QString& Path() const { return path_; }
    const QString& Station() const { return station_; }
    void SetOperator(const QString& name);
    QString Operator() const;

    // Keeps the record, its Id, Station, Operator and ToolVersion filled in when empty, with
    // the next number and its chain value (records/RecordChain.h); *kept, when given, is the
    // record as kept. False, with error in French that says the flash was not recorded.
    bool Append(TFlashRecord record, QString* error, TFlashRecord* kept = nullptr);
    // Told, on the thread that appended, after each record kept (the server's sender wakes up).
    void SetOnAppended(std::function<void()> told);

private:
    class TWorker;
    const QString path_;
    const QString station_;
    const int busyTimeoutMs_;
    mutable std::mutex mutex_;
    QString operator_;
    QString openError_;
    bool open_ = false;
    std::function<void()> onAppended_;
    std::unique_ptr<QThread> thread_;
    QObject* worker_ = nullptr; // lives on thread_
    std::unique_ptr<TSqlConnection> connection_; // used on thread_ only
};

// Writes record into the station's table as the next one of its chain, its Seq and Chain
// filled in; "" or the database's reason why not (nothing written then).
QString AppendChained(QSqlDatabase& db, TFlashRecord* record);
// The insertion of a record into the station's table ("?" for its values) and its values.
QString InsertRecordSql(bool server, int rows = 1);
QVariantList RecordValues(const TFlashRecord& record);

} // namespace ziv
