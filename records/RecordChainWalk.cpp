// VerifyRecordChain and the station's side of it: the station's records read with SQLite's
// own interface (a million values through QVariant would take most of the time), a long
// chain in parts at once.
#include "model/Dictionary.h"
#include "records/ChainWalk.h"
#include "records/RecordSchema.h"
#include "records/StationDatabase.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <algorithm>
#include <array>
#include <sqlite3.h>
#include <thread>
#include <vector>

namespace ziv {

namespace {

// The Qt SQLite driver's handle is a QVariant holding a sqlite3*. Any other driver's handle, or
// none, gives null, and a TStatement made on null then has no statement.
sqlite3* HandleOf(const QSqlDatabase& db)
{
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.data());
}

// A statement of the station's database, finalized when it goes.
class TStatement {
public:
    // When prepare fails stmt_ is null and Error() reads the connection's last message, so callers
    // test get() before stepping.
    TStatement(sqlite3* db, const QString& sql)
        : db_(db)
    {
        if (db && sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt_, nullptr) != SQLITE_OK)
            stmt_ = nullptr;
    }
    // sqlite3_finalize accepts null, so a statement that never prepared is freed with no check.
    ~TStatement() { sqlite3_finalize(stmt_); }
    TStatement(const TStatement&) = delete;
    TStatement& operator=(const TStatement&) = delete;
    sqlite3_stmt* get() const { return stmt_; }
    QString Error() const { return QString::fromUtf8(sqlite3_errmsg(db_)); }
    // The view points into SQLite's own buffer and is valid only until the next step, reset or
    // finalize of this statement; anything kept longer must be copied, as toByteArray does. The
    // text is asked for before its byte count, so the count is that of the UTF-8 text. A NULL
    // column gives an empty view.
    QByteArrayView Text(int column) const
    {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        return {text, sqlite3_column_bytes(stmt_, column)};
    }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// One part of the station's chain, from range.From on, on a connection of the calling thread.
void WalkStationPart(sqlite3* db, const TWalkRange& range, TChainWalk* walk, qint64 watchSeq, QByteArray* watched)
{
    // The query has no upper bound on seq; the range is passed to WalkChain along with the rows.
    TStatement stmt(db,
                    QStringLiteral("SELECT ") + ChainSelectColumns() +
                        QStringLiteral(" FROM flash WHERE seq >= %1 ORDER BY seq").arg(range.From));
    if (!stmt.get()) {
        walk->Error = stmt.Error();
        return;
    }
    int status = SQLITE_DONE;
    // WalkChain pulls rows through this reader: seq from column 0, the chained fields from columns
    // 0 to 23 (seq is the first of them), then the stored chain value. The views stay valid only
    // until the next call.
    const TNextRow next = [&](TChainRow* row) {
        status = sqlite3_step(stmt.get());
        if (status != SQLITE_ROW)
            return false;
        row->Seq = sqlite3_column_int64(stmt.get(), 0);
        for (int i = 0; i < ChainedColumnCount; ++i)
            row->Fields[static_cast<size_t>(i)] = stmt.Text(i);
        row->Chain = stmt.Text(ChainedColumnCount);
        return true;
    };
    WalkChain(next, false, walk, range, watchSeq, watched);
    // Any other status is a read error, and whatever WalkChain found is dropped so that only the
    // error is reported. SQLITE_ROW means WalkChain stopped before the last row.
    if (status != SQLITE_DONE && status != SQLITE_ROW) {
        *walk = TChainWalk();
        walk->Error = stmt.Error();
    }
}

// The station's own chain, in its database. A long one is cut into parts walked at once, each
// on its own connection and thread, a part starting from the chain value that the part before
// it ends on (which that part checks).
void WalkStation(QSqlDatabase& db, TChainWalk* walk, qint64 watchSeq, QByteArray* watched, int partsWanted)
{
    sqlite3* main = HandleOf(db);
    qint64 last = 0;
    {
        TStatement q(main, QStringLiteral("SELECT max(seq) FROM flash"));
        // max(seq) of an empty table is NULL, which reads as 0, so last stays 0.
        if (q.get() && sqlite3_step(q.get()) == SQLITE_ROW)
            last = sqlite3_column_int64(q.get(), 0);
    }
    // As many parts as asked; otherwise one for a chain shorter than ChainPartSize, else one per
    // processor, from 1 to 4.
    int parts = partsWanted > 0 ? partsWanted
        : last < ChainPartSize  ? 1
                                : std::clamp(QThread::idealThreadCount(), 1, 4);
    // Never more parts than records and never fewer than one, so a table with 0 or 1 records is
    // walked in one part.
    parts = static_cast<int>(std::clamp<qint64>(last, 1, parts));
    std::vector<TWalkRange> ranges(static_cast<size_t>(parts));
    for (int p = 1; p < parts; ++p) {
        TWalkRange& r = ranges[static_cast<size_t>(p)];
        // Example: last 10 in 4 parts starts the later parts at 3, 6 and 8, and each part before
        // them ends one number lower.
        r.From = 1 + last * p / parts;
        ranges[static_cast<size_t>(p) - 1].To = r.From - 1;
        // Each later part starts after the stored chain value of the row just before it, which the
        // part before checks.
        TStatement q(main, QStringLiteral("SELECT chain FROM flash WHERE seq = %1").arg(r.From - 1));
        // A number missing there is found by the part before.
        if (q.get() && sqlite3_step(q.get()) == SQLITE_ROW)
            r.Previous = q.Text(0).toByteArray();
    }
    std::vector<TChainWalk> walks(static_cast<size_t>(parts));
    std::vector<QByteArray> seen(static_cast<size_t>(parts));
    std::vector<std::thread> threads;
    // Each of the other threads opens the same file by name, so it reads on a connection of its
    // own.
    const QByteArray path = sqlite3_db_filename(main, "main");
    for (int p = 1; p < parts; ++p)
        threads.emplace_back([&, p] {
            sqlite3* own = nullptr;
            const auto i = static_cast<size_t>(p);
            // The busy timeout lets a part wait for a writer instead of failing at once. open can
            // set own even when it fails, so the error is read from it and it is closed in both
            // cases.
            if (sqlite3_open_v2(path.constData(), &own, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
                sqlite3_busy_timeout(own, StationBusyTimeoutMs);
                WalkStationPart(own, ranges[i], &walks[i], watchSeq, &seen[i]);
            } else {
                walks[i].Error = QString::fromUtf8(sqlite3_errmsg(own));
            }
            sqlite3_close(own);
        });
    // Part 0 runs on this thread on the main connection while the others run. All threads are
    // joined before walks and seen are read, because the threads fill them through references.
    WalkStationPart(main, ranges[0], &walks[0], watchSeq, &seen[0]);
    for (std::thread& t : threads)
        t.join();

    *walk = TChainWalk();
    walk->Checked = true;
    for (size_t p = 0; p < walks.size(); ++p) {
        const TChainWalk& w = walks[p];
        if (!w.Checked) {
            *walk = TChainWalk();
            walk->Error = ChainSqlError(db.databaseName(), w.Error);
            return;
        }
        walk->Records += w.Records;
        // seen holds the chain value at watchSeq, from whichever part walked that number.
        if (!seen[p].isEmpty() && watched)
            *watched = seen[p];
        if (w.Records > 0) {
            walk->HeadSeq = w.HeadSeq;
            walk->HeadChain = w.HeadChain;
        }
        if (w.Break != TChainBreak::None) {
            walk->Break = w.Break;
            walk->FirstBroken = w.FirstBroken;
            return;
        }
    }
}
// The first number, up to the server's head, whose chain value on the station differs from
// the one the server received (the station's records rewritten with chain values made
// again); the head's number when none does.
qint64 FirstDifference(QSqlDatabase& station, QSqlDatabase& server, const TChainCheck& check)
{
    // Both lists are read in seq order and merged: the station's cursor moves forward to each
    // server number. The answer is the first number the station lacks or whose chain value
    // differs. Example: the server holds 1 to 5 and the station's value at 3 differs, giving 3.
    TStatement local(HandleOf(station), QStringLiteral("SELECT seq, chain FROM flash ORDER BY seq"));
    QSqlQuery q(server);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT seq, chain FROM flash WHERE station = ? AND seq IS NOT NULL AND seq <= ? "
                             "ORDER BY seq"));
    q.addBindValue(check.Station);
    q.addBindValue(check.ServerHeadSeq);
    // If either query cannot run, the head's number stands in as the answer.
    if (!local.get() || !q.exec())
        return check.ServerHeadSeq;
    int status = sqlite3_step(local.get());
    while (q.next()) {
        const qint64 seq = q.value(0).toLongLong();
        while (status == SQLITE_ROW && sqlite3_column_int64(local.get(), 0) < seq)
            status = sqlite3_step(local.get());
        if (status != SQLITE_ROW || sqlite3_column_int64(local.get(), 0) != seq ||
            local.Text(1) != q.value(1).toString().toLatin1())
            return seq;
    }
    return check.ServerHeadSeq;
}

} // namespace

bool ChainStationRecords(QSqlDatabase& db, QString* error)
{
    sqlite3* handle = HandleOf(db);
    // Every chain value is made again from ChainStart, in seq order, from the column texts the
    // database holds, and each is written back before the next row.
    TStatement read(handle,
                    QStringLiteral("SELECT ") + ChainedColumns().join(QStringLiteral(", ")) +
                        QStringLiteral(" FROM flash ORDER BY seq"));
    TStatement write(handle, QStringLiteral("UPDATE flash SET chain = ? WHERE seq = ?"));
    if (!read.get() || !write.get()) {
        if (error)
            *error = ChainSqlError(db.databaseName(), read.get() ? write.Error() : read.Error());
        return false;
    }
    QByteArray previous = ChainStart().toLatin1();
    std::array<QByteArrayView, ChainedColumnCount> fields;
    int status = SQLITE_ROW;
    while ((status = sqlite3_step(read.get())) == SQLITE_ROW) {
        for (int i = 0; i < ChainedColumnCount; ++i)
            fields[static_cast<size_t>(i)] = read.Text(i);
        previous = ChainOfFields(previous, fields.data());
        // SQLITE_TRANSIENT makes SQLite copy the value, because previous is replaced on the next
        // row.
        sqlite3_bind_text(write.get(), 1, previous.constData(), static_cast<int>(previous.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(write.get(), 2, sqlite3_column_int64(read.get(), 0));
        // A failed write leaves status at SQLITE_ROW and falls to the error return. read.Error()
        // then reports it, since both statements read the last message of the same connection.
        if (sqlite3_step(write.get()) != SQLITE_DONE)
            break;
        // The reset lets the write be bound and stepped again for the next row.
        sqlite3_reset(write.get());
    }
    if (status == SQLITE_DONE)
        return true;
    if (error)
        *error = ChainSqlError(db.databaseName(), read.Error());
    return false;
}

TChainCheck VerifyRecordChain(const TRecordSettings& settings, const QString& station, int parts)
{
    TChainCheck check;
    check.Station = station.isEmpty() ? settings.Station : station;
    check.ServerAsked = !settings.Server.isEmpty();
    // Another station's records are in its own database: only the server's copy is walked.
    const bool walkStation = check.Station == settings.Station;

    TSqlConnection server;
    QSqlDatabase serverDb;
    if (check.ServerAsked) {
        QString error;
        // The server is read first so its head number is known before the station's walk, which
        // notes the station's chain value at that number.
        if (server.OpenServer(settings.Server, &error)) {
            serverDb = server.Db();
            // A schema or head failure closes the server again, so every later step sees it as not
            // open.
            if (!BringRecordSchemaUpToDate(serverDb, TRecordSide::Server, &error) ||
                !ReadServerHead(serverDb, &check)) {
                serverDb = QSqlDatabase();
                server.Close();
            }
        }
        // error is empty when every server step succeeded; the message of the step that failed is
        // kept unless Server.Error already holds one.
        if (!server.IsOpen() && check.Server.Error.isEmpty())
            check.Server.Error = error;
    }

    TSqlConnection local;
    QSqlDatabase localDb;
    QByteArray atServerHead;
    // With no station walk and no server there is nothing to read; this error makes ExitCode give
    // 2.
    if (!walkStation && !check.ServerAsked)
        check.Local.Error = DicoText("ChaineAutrePosteSansServeur",
                                     "les flashages du poste %1 ne sont que sur le serveur, et aucun serveur n'est "
                                     "réglé dans [HISTORIQUE] SERVEUR",
                                     check.Station);
    if (walkStation) {
        QString error;
        // A missing file is reported in its own words before any open is tried.
        if (!QFileInfo::exists(settings.DatabasePath))
            check.Local.Error = DicoText("ChainePasDeBase", "la base des flashages %1 n'existe pas",
                                         QDir::toNativeSeparators(settings.DatabasePath));
        else if (!local.OpenStation(settings.DatabasePath, &error))
            check.Local.Error = error;
        else {
            localDb = local.Db();
            // With no server ServerHeadSeq is 0, the number passed as the one to watch.
            WalkStation(localDb, &check.Local, check.ServerHeadSeq, &atServerHead, parts);
        }
    }

    if (server.IsOpen()) {
        WalkServerChain(serverDb, settings.Server, check.Station, &check.Server, parts);
        // The server's head: the records it was sent last are still on the station, and the
        // station's chain still leads to them.
        if (check.Server.Checked && check.ServerHeadSeq > check.Server.HeadSeq &&
            check.Server.Break == TChainBreak::None) {
            check.Server.Break = TChainBreak::Missing;
            check.Server.FirstBroken = check.Server.HeadSeq + 1;
        }
        // Heads are compared only when the station's own chain is whole. A station ending before
        // the head is cut from the number after its last; otherwise its chain value at the head's
        // number must equal the server's.
        if (check.Local.Checked && check.Local.Break == TChainBreak::None && check.ServerHeadSeq > 0) {
            if (check.Local.HeadSeq < check.ServerHeadSeq) {
                check.HeadBreak = TChainBreak::TailCut;
                check.HeadBroken = check.Local.HeadSeq + 1;
            } else if (atServerHead != check.ServerHeadChain.toLatin1()) {
                check.HeadBreak = TChainBreak::Changed;
                // FirstDifference finds where the two chains part, up to the head.
                check.HeadBroken = FirstDifference(localDb, serverDb, check);
            }
        }
    }
    return check;
}

} // namespace ziv
