#pragma once
// Sending a station's records to the factory's server: what the server does not have yet,
// in the order the station wrote it, in batches, each with INSERT ... ON CONFLICT (id) DO
// NOTHING, so that a batch sent twice (the server lost in the middle, the station stopped
// before it noted the batch as sent) is harmless. The connection is checked before each
// batch and opened again after a loss; the records wait in the station's database while
// the server is away.
#include "records/StationDatabase.h"

#include <QObject>
#include <QString>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class QThread;

namespace ziv {

// Sends on the calling thread (the command line's --push, the sender's thread).
class TRecordPusher {
public:
    TRecordPusher(QString stationPath, QString server);

    // Sends batch after batch until the server has every record. False, with error in
    // French, when the station's database or the server fails; what was sent stays sent.
    bool Push(QString* error, qint64* sent = nullptr);
    // The records the server does not have yet; -1, with error, when the station's
    // database cannot be read.
    qint64 Pending(QString* error = nullptr);
    // Brings the station's copy of the server's released programs (records/ReleaseList.h)
    // up to date: a contact with the server. False, with error in French, when the server
    // could not give the list; the copy stays as it was and the station notes why.
    bool RefreshReleases(QString* error = nullptr);
    // Notes on the station that the server could not give its list now (it was just found
    // away), without trying it again.
    void NoteReleasesUnreachable(const QString& why);

    int BatchSize = 500;
    // Called after a batch is on the server and before the station notes it (tests stop
    // there, as a station switched off at that moment would).
    std::function<bool()> AfterBatch;
    // Called once the station has noted a batch as sent, with its number of records.
    std::function<void(qint64 rows)> BatchSent;

private:
    bool EnsureStation(QString* error);
    bool EnsureServer(QString* error);
    qint64 Mark(QString* error);

    const QString stationPath_;
    const QString server_;
    TSqlConnection station_;
    TSqlConnection serverDb_;
    // A connection that failed, closed (and opened again) at the next look.
    bool stationBroken_ = false;
    bool serverBroken_ = false;
};

// Failed holds, with its reason, through the retries until a batch reaches the server.
enum class TSendState { Idle, Sending, Failed };
struct TSendStatus {
    qint64 Pending = 0; // records not yet on the server (-1: unknown)
    TSendState State = TSendState::Idle;
    QString Reason; // why it failed, in French
    int Cycles = 0; // looks made since the start
};

// A TRecordPusher on a thread of its own, every intervalMs and as soon as a record is
// written (Nudge). Each look that reaches the server, and a look at least every
// ReleaseRefreshMs, also refreshes the station's copy of the released programs, so that a
// revocation reaches the station at its next contact.
class TRecordSender : public QObject {
    Q_OBJECT
public:
    TRecordSender(QString stationPath, QString server, int intervalMs = 2000, QObject* parent = nullptr);
    ~TRecordSender() override;

    // A new record is waiting (from any thread).
    void Nudge();
    TSendStatus Status() const;
    static constexpr int ReleaseRefreshMs = 10000;
    // Asks for a look and waits (real time) for its end; true when it left nothing waiting.
    bool WaitSent(int timeoutMs);

signals:
    void StatusChanged(const ziv::TSendStatus& status);

private:
    void Cycle();
    void RefreshReleases(bool pushed, const QString& pushError);

    std::unique_ptr<QThread> thread_;
    QObject* worker_ = nullptr; // lives on thread_
    std::unique_ptr<TRecordPusher> pusher_; // used on thread_ only
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    TSendStatus status_;
    int started_ = 0; // looks started (status_.Cycles: looks ended)
    qint64 releasesRefreshedAt_ = -1; // on the sender's thread: the last refresh (ms since the start)
};

} // namespace ziv

Q_DECLARE_METATYPE(ziv::TSendStatus)
