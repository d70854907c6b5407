/*
 * Copies a station's flash records to the server in batches and keeps the station's copy of the
 * released-program list current. TRecordPusher holds both connections and, for each server, a mark
 * in sent_mark: every record with a greater seq is pending, and the mark moves only after the
 * server has committed a batch. TRecordSender runs one pusher on its own thread, driven by a timer
 * and by Nudge, and publishes a TSendStatus under a mutex; a condition variable lets WaitSent
 * block until a cycle begun after the call has finished.
 */
#include "records/RecordSender.h"

#include "model/Dictionary.h"
#include "records/RecordSchema.h"
#include "records/ReleaseStore.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>
#include <algorithm>

namespace ziv {

namespace {

QString Refused(const QSqlDatabase& db, const QSqlError& error)
{
    return DicoText("ServeurRefuse", "La base %1 refuse l'envoi : %2", db.databaseName(), error.text().trimmed());
}

} // namespace

TRecordPusher::TRecordPusher(QString stationPath, QString server)
    : stationPath_(std::move(stationPath))
    , server_(std::move(server))
{
}

bool TRecordPusher::EnsureStation(QString* error)
{
    // A connection that failed is opened again: the failure may have been the moment's.
    if (stationBroken_) {
        station_.Close();
        stationBroken_ = false;
    }
    return station_.IsOpen() || station_.OpenStation(stationPath_, error);
}

bool TRecordPusher::EnsureServer(QString* error)
{
    if (serverBroken_) {
        serverDb_.Close();
        serverBroken_ = false;
    }
    // An open server connection is probed with "SELECT 1"; the handles live in their own blocks so
    // that none is held when serverDb_ is closed.
    if (serverDb_.IsOpen()) {
        bool alive = false;
        {
            QSqlDatabase db = serverDb_.Db();
            QSqlQuery q(db);
            alive = q.exec(QStringLiteral("SELECT 1"));
        }
        if (alive)
            return true;
        serverDb_.Close(); // lost: opened again below
    }
    // Each fresh server connection first brings the server's schema up to date; if that fails, the
    // connection is closed again, so the next call retries both.
    if (!serverDb_.OpenServer(server_, error))
        return false;
    bool upToDate = false;
    {
        QSqlDatabase db = serverDb_.Db();
        upToDate = BringRecordSchemaUpToDate(db, TRecordSide::Server, error);
    }
    if (!upToDate)
        serverDb_.Close();
    return upToDate;
}

// Returns 0 when this server has no row yet, so every record counts as pending; it returns -1 when
// the query fails, which also flags the station connection.
qint64 TRecordPusher::Mark(QString* error)
{
    QSqlDatabase db = station_.Db();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT last_seq FROM sent_mark WHERE server = ?"));
    q.addBindValue(server_);
    if (!q.exec()) {
        if (error)
            *error = DicoText("BaseErreurSql", "La base %1 refuse une opération : %2", db.databaseName(),
                              q.lastError().text());
        stationBroken_ = true;
        return -1;
    }
    return q.next() ? q.value(0).toLongLong() : 0;
}

qint64 TRecordPusher::Pending(QString* error)
{
    if (!EnsureStation(error))
        return -1;
    const qint64 mark = Mark(error);
    if (mark < 0)
        return -1;
    QSqlDatabase db = station_.Db();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT count(*) FROM flash WHERE seq > ?"));
    q.addBindValue(mark);
    if (!q.exec() || !q.next()) {
        if (error)
            *error = DicoText("BaseErreurSql", "La base %1 refuse une opération : %2", db.databaseName(),
                              q.lastError().text());
        stationBroken_ = true;
        return -1;
    }
    return q.value(0).toLongLong();
}

bool TRecordPusher::RefreshReleases(QString* error)
{
    if (!EnsureStation(error))
        return false;
    QString why;
    // An unreachable server is recorded as a failed fetch on the station before the error is
    // returned.
    if (!EnsureServer(&why)) {
        NoteReleasesUnreachable(why);
        if (error)
            *error = why;
        return false;
    }
    QSqlDatabase station = station_.Db();
    QSqlDatabase server = serverDb_.Db();
    if (CopyServerReleases(server, station, ReleaseServerKey(server_), nullptr, error))
        return true;
    // Either side may have failed: both are opened again at the next look.
    serverBroken_ = true;
    stationBroken_ = true;
    return false;
}

void TRecordPusher::NoteReleasesUnreachable(const QString& why)
{
    if (!EnsureStation(nullptr))
        return;
    QSqlDatabase station = station_.Db();
    NoteReleaseFetchFailure(station, ReleaseServerKey(server_), why);
}

// Loops batch by batch until a read finds nothing above the mark, then returns true; each batch is
// read fresh from the current mark, so records written in the meantime are picked up as well.
bool TRecordPusher::Push(QString* error, qint64* sent)
{
    if (sent)
        *sent = 0;
    if (!EnsureStation(error))
        return false;
    for (;;) {
        const qint64 mark = Mark(error);
        if (mark < 0)
            return false;
        QSqlDatabase station = station_.Db();
        QSqlQuery batch(station);
        batch.setForwardOnly(true);
        // seq comes first and is not sent; it only gives the batch's last number, which is the
        // value the mark moves to.
        batch.prepare(QStringLiteral("SELECT seq, ") + RecordColumns() +
                      QStringLiteral(" FROM flash WHERE seq > ? ORDER BY seq LIMIT ?"));
        batch.addBindValue(mark);
        batch.addBindValue(BatchSize);
        if (!batch.exec()) {
            if (error)
                *error = DicoText("BaseErreurSql", "La base %1 refuse une opération : %2", station.databaseName(),
                                  batch.lastError().text());
            stationBroken_ = true;
            return false;
        }
        QVariantList values;
        qint64 last = mark;
        int rows = 0;
        while (batch.next()) {
            last = batch.value(0).toLongLong();
            // The row's values as the station holds them (the times' texts unchanged).
            for (int c = 1; c <= RecordColumnCount; ++c)
                values << batch.value(c);
            ++rows;
        }
        // Ends the station read before the server is contacted and before sent_mark is written on
        // the same connection.
        batch.finish();
        if (rows == 0)
            return true;
        // The connection is checked before each batch, and opened again when lost.
        if (!EnsureServer(error))
            return false;
        QSqlDatabase server = serverDb_.Db();
        QSqlQuery insert(server);
        bool ok = server.transaction();
        ok = ok && insert.prepare(InsertRecordSql(true, rows));
        if (ok) {
            for (int i = 0; i < values.size(); ++i)
                insert.bindValue(i, values[i]);
            ok = insert.exec();
        }
        // The insert's error is kept before a commit or rollback can replace the connection's last
        // error.
        const QSqlError failure =
            ok ? QSqlError() : (insert.lastError().isValid() ? insert.lastError() : server.lastError());
        ok = ok && server.commit();
        if (!ok) {
            if (error)
                *error = Refused(server, failure.isValid() ? failure : server.lastError());
            server.rollback();
            serverBroken_ = true; // opened again before the next batch
            return false;
        }
        // Stopping here leaves the batch committed on the server but the mark unmoved, so the next
        // push sends those rows again.
        if (AfterBatch && !AfterBatch())
            return false;
        QSqlQuery note(station);
        // Because the server commit comes first, a failure in between sends a batch again rather
        // than skipping one; max keeps the mark from ever moving back.
        note.prepare(QStringLiteral("INSERT INTO sent_mark (server, last_seq) VALUES (?, ?) ON CONFLICT (server) "
                                    "DO UPDATE SET last_seq = max(last_seq, excluded.last_seq)"));
        note.addBindValue(server_);
        note.addBindValue(last);
        if (!note.exec()) {
            if (error)
                *error = DicoText("BaseErreurSql", "La base %1 refuse une opération : %2", station.databaseName(),
                                  note.lastError().text());
            stationBroken_ = true;
            return false;
        }
        if (sent)
            *sent += rows;
        if (BatchSent)
            BatchSent(rows);
    }
}

TRecordSender::TRecordSender(QString stationPath, QString server, int intervalMs, QObject* parent)
    : QObject(parent)
    , thread_(std::make_unique<QThread>())
    , pusher_(std::make_unique<TRecordPusher>(std::move(stationPath), std::move(server)))
{
    // Registered once, so that StatusChanged can carry the type through queued connections.
    static const int registered = qRegisterMetaType<ziv::TSendStatus>("ziv::TSendStatus");
    (void)registered;
    thread_->setObjectName(QStringLiteral("flash-records-sender"));
    auto* worker = new QObject;
    auto* timer = new QTimer(worker);
    timer->setInterval(intervalMs);
    worker->moveToThread(thread_.get()); // and its timer
    QObject::connect(thread_.get(), &QThread::finished, worker, &QObject::deleteLater);
    worker_ = worker;
    // Cycle runs on the sender's thread, one at a time, whether the timer or Nudge starts it.
    QObject::connect(timer, &QTimer::timeout, worker, [this] { Cycle(); });
    // A batch through: the sending goes on and no longer fails.
    pusher_->BatchSent = [this](qint64 rows) {
        TSendStatus now;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // The pending count drops by the rows sent and never goes below 0.
            status_.Pending = std::max<qint64>(status_.Pending - rows, 0);
            status_.State = TSendState::Sending;
            status_.Reason.clear();
            now = status_;
        }
        emit StatusChanged(now);
    };
    // The timer is started from the thread itself, and a first cycle follows at once instead of
    // after a full interval.
    QObject::connect(thread_.get(), &QThread::started, timer, [this, timer] {
        timer->start();
        Cycle();
    });
    thread_->start();
}

TRecordSender::~TRecordSender()
{
    // The pusher and its connections are destroyed on the thread that used them; the call blocks
    // until that is done, and any Cycle queued later returns early because pusher_ is null.
    QMetaObject::invokeMethod(
        worker_, [this] { pusher_.reset(); }, Qt::BlockingQueuedConnection);
    thread_->quit();
    thread_->wait();
}

void TRecordSender::Nudge()
{
    // Queued behind any cycle already waiting, so it never overlaps another cycle.
    QMetaObject::invokeMethod(
        worker_, [this] { Cycle(); }, Qt::QueuedConnection);
}

TSendStatus TRecordSender::Status() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return status_;
}

bool TRecordSender::WaitSent(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // The look that this call asks for starts after it: what it finds is of now. (Looks run
    // one after the other, in the order asked.)
    const int target = started_ + 1;
    // Example: with started_ at 4 and Cycles at 3, a cycle is under way, so target is 5 and only
    // the cycle this Nudge queues can meet it. Nudge only posts, so calling it under the lock does
    // not block, and wait_for releases the lock while it waits.
    Nudge();
    changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return status_.Cycles >= target; });
    // True only when that cycle ended Idle with nothing pending; a timeout or a failed cycle gives
    // false.
    return status_.Cycles >= target && status_.Pending == 0 && status_.State == TSendState::Idle;
}

void TRecordSender::RefreshReleases(bool pushed, const QString& pushError)
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    const qint64 now = clock.elapsed();
    if (pushed && !pushError.isEmpty()) {
        // The server was just found away: said so, not tried twice.
        pusher_->NoteReleasesUnreachable(pushError);
        return;
    }
    // Without a push, the list is fetched at most once per ReleaseRefreshMs; after a successful
    // push it is always fetched, and a negative releasesRefreshedAt_ lets the first call through.
    if (!pushed && releasesRefreshedAt_ >= 0 && now - releasesRefreshedAt_ < ReleaseRefreshMs)
        return;
    releasesRefreshedAt_ = now;
    pusher_->RefreshReleases();
}

void TRecordSender::Cycle()
{
    if (!pusher_)
        return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++started_;
    }
    QString error;
    qint64 pending = pusher_->Pending(&error);
    const bool pushing = pending > 0;
    if (pushing) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            status_.Pending = pending;
            // A retry is no news: a failed sending stays failed, with its reason, until a
            // batch gets through.
            if (status_.State != TSendState::Failed)
                status_.State = TSendState::Sending;
        }
        emit StatusChanged(Status());
        if (pusher_->Push(&error))
            error.clear();
        // Read again because records may have been added during the push; a Push error is kept,
        // and then this count's own error is dropped.
        pending = pusher_->Pending(error.isEmpty() ? &error : nullptr);
    }
    RefreshReleases(pushing, error);
    TSendStatus now;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        status_.Pending = pending;
        // Example: no error and 0 pending gives Idle; no error but records written during the push
        // gives Sending; any error gives Failed, with that error as the reason and Pending at -1
        // when the count itself failed.
        status_.State = error.isEmpty() && pending == 0 ? TSendState::Idle
            : error.isEmpty()                           ? TSendState::Sending
                                                        : TSendState::Failed;
        status_.Reason = error;
        ++status_.Cycles;
        now = status_;
    }
    // Cycles grows only here, at the end of each cycle, and this is what WaitSent waits for.
    changed_.notify_all();
    emit StatusChanged(now);
}

} // namespace ziv
