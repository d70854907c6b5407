// The walks of VerifyRecordChain: the station's records read with SQLite's own interface
// (a million values through QVariant would take most of the time), the server's copy with
// a forward-only query, both through one walk.
#include "model/Dictionary.h"
#include "records/RecordChain.h"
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
#include <functional>
#include <limits>
#include <sqlite3.h>
#include <thread>
#include <vector>

namespace ziv {

namespace {

// How many of the records after a broken one are looked at for the record that belongs
// there (records out of order rather than changed).
constexpr int OrderLookAhead = 1000;
// Below this many records, the station's chain is walked in one part.
constexpr qint64 StationPartSize = 100000;

// One record as a walk reads it.
struct TChainRow {
    qint64 Seq = 0;
    std::array<QByteArrayView, ChainedColumnCount> Fields; // valid until the next row
    QByteArrayView Chain;
};
using TNextRow = std::function<bool(TChainRow*)>;

QString SelectChained() { return ChainedColumns().join(QStringLiteral(", ")) + QStringLiteral(", chain"); }

// Whether a record further on, numbered expected, would chain after previous to its own
// chain value or to brokenChain (the chain value found where it should be).
bool FoundFurtherOn(const TNextRow& next, QByteArrayView previous, qint64 expected, const QByteArray& brokenChain)
{
    const QByteArray seq = QByteArray::number(expected);
    TChainRow row;
    for (int i = 0; i < OrderLookAhead && next(&row); ++i) {
        row.Fields[0] = seq;
        const QByteArray value = ChainOfFields(previous, row.Fields.data());
        if (value == row.Chain || value == brokenChain)
            return true;
    }
    return false;
}

// Where a walk starts and ends: the first number, the chain value before it, and the last
// number (the rows after it belong to another walk).
struct TWalkRange {
    qint64 From = 1;
    QByteArray Previous = ChainStart().toLatin1();
    qint64 To = std::numeric_limits<qint64>::max();
};

// Walks rows in the order of their numbers. anchored: the first record may come after
// number 1 (the server's copy starts at the first record sent with its chain value); it is
// taken as it stands. watchSeq's chain value goes to *watched.
void Walk(const TNextRow& next, bool anchored, TChainWalk* walk, TWalkRange range = {}, qint64 watchSeq = 0,
          QByteArray* watched = nullptr)
{
    walk->Checked = true;
    qint64 expected = range.From;
    QByteArray previous = range.Previous;
    TChainRow row;
    bool first = true;
    while (next(&row)) {
        if (row.Seq == expected && expected > range.To)
            break;
        if (first && anchored && row.Seq > 1) {
            expected = row.Seq;
        } else if (row.Seq != expected) {
            walk->Break = row.Seq > expected ? TChainBreak::Missing : TChainBreak::OutOfOrder;
            walk->FirstBroken = expected;
            return;
        } else if (ChainOfFields(previous, row.Fields.data()) != row.Chain) {
            const QByteArray broken = row.Chain.toByteArray();
            walk->Break =
                FoundFurtherOn(next, previous, expected, broken) ? TChainBreak::OutOfOrder : TChainBreak::Changed;
            walk->FirstBroken = expected;
            return;
        }
        first = false;
        previous = row.Chain.toByteArray();
        if (watched && row.Seq == watchSeq)
            *watched = previous;
        ++walk->Records;
        walk->HeadSeq = row.Seq;
        ++expected;
    }
    walk->HeadChain = QString::fromLatin1(previous);
}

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
    TStatement(sqlite3* db, const QString& sql)
        : db_(db)
    {
        if (db && sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt_, nullptr) != SQLITE_OK)
            stmt_ = nullptr;
    }
    ~TStatement() { sqlite3_finalize(stmt_); }
    TStatement(const TStatement&) = delete;
    TStatement& operator=(const TStatement&) = delete;
    sqlite3_stmt* get() const { return stmt_; }
    QString Error() const { return QString::fromUtf8(sqlite3_errmsg(db_)); }
    QByteArrayView Text(int column) const
    {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        return {text, sqlite3_column_bytes(stmt_, column)};
    }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

QString SqlError(const QString& database, const QString& why)
{
    return DicoText("BaseErreurSql", "La base %1 refuse une opération : %2", database, why);
}

// One part of the station's chain, from range.From on, on a connection of the calling thread.
void WalkStationPart(sqlite3* db, const TWalkRange& range, TChainWalk* walk, qint64 watchSeq, QByteArray* watched)
{
    TStatement stmt(db,
                    QStringLiteral("SELECT ") + SelectChained() +
                        QStringLiteral(" FROM flash WHERE seq >= %1 ORDER BY seq").arg(range.From));
    if (!stmt.get()) {
        walk->Error = stmt.Error();
        return;
    }
    int status = SQLITE_DONE;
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
    Walk(next, false, walk, range, watchSeq, watched);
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
        if (q.get() && sqlite3_step(q.get()) == SQLITE_ROW)
            last = sqlite3_column_int64(q.get(), 0);
    }
    int parts = partsWanted > 0  ? partsWanted
        : last < StationPartSize ? 1
                                 : std::clamp(QThread::idealThreadCount(), 1, 4);
    parts = static_cast<int>(std::clamp<qint64>(last, 1, parts));
    std::vector<TWalkRange> ranges(static_cast<size_t>(parts));
    for (int p = 1; p < parts; ++p) {
        TWalkRange& r = ranges[static_cast<size_t>(p)];
        r.From = 1 + last * p / parts;
        ranges[static_cast<size_t>(p) - 1].To = r.From - 1;
        TStatement q(main, QStringLiteral("SELECT chain FROM flash WHERE seq = %1").arg(r.From - 1));
        // A number missing there is found by the part before.
        if (q.get() && sqlite3_step(q.get()) == SQLITE_ROW)
            r.Previous = q.Text(0).toByteArray();
    }
    std::vector<TChainWalk> walks(static_cast<size_t>(parts));
    std::vector<QByteArray> seen(static_cast<size_t>(parts));
    std::vector<std::thread> threads;
    const QByteArray path = sqlite3_db_filename(main, "main");
    for (int p = 1; p < parts; ++p)
        threads.emplace_back([&, p] {
            sqlite3* own = nullptr;
            const auto i = static_cast<size_t>(p);
            if (sqlite3_open_v2(path.constData(), &own, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
                sqlite3_busy_timeout(own, StationBusyTimeoutMs);
                WalkStationPart(own, ranges[i], &walks[i], watchSeq, &seen[i]);
            } else {
                walks[i].Error = QString::fromUtf8(sqlite3_errmsg(own));
            }
            sqlite3_close(own);
        });
    WalkStationPart(main, ranges[0], &walks[0], watchSeq, &seen[0]);
    for (std::thread& t : threads)
        t.join();

    *walk = TChainWalk();
    walk->Checked = true;
    for (size_t p = 0; p < walks.size(); ++p) {
        const TChainWalk& w = walks[p];
        if (!w.Checked) {
            *walk = TChainWalk();
            walk->Error = SqlError(db.databaseName(), w.Error);
            return;
        }
        walk->Records += w.Records;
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

// The server's copy of a station's chain, from number from on (the first record found
// taken as it stands when it is not number 1).
void WalkServerRows(QSqlDatabase& db, const QString& station, qint64 from, TChainWalk* walk)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT ") + SelectChained() +
              QStringLiteral(" FROM flash WHERE station = ? AND seq >= ? ORDER BY seq"));
    q.addBindValue(station);
    q.addBindValue(from);
    if (!q.exec()) {
        walk->Error = SqlError(db.databaseName(), q.lastError().text());
        return;
    }
    std::array<QByteArray, ChainedColumnCount + 1> texts;
    const TNextRow next = [&](TChainRow* row) {
        if (!q.next())
            return false;
        row->Seq = q.value(0).toLongLong();
        for (int i = 0; i <= ChainedColumnCount; ++i)
            texts[static_cast<size_t>(i)] = q.value(i).toString().toUtf8();
        for (int i = 0; i < ChainedColumnCount; ++i)
            row->Fields[static_cast<size_t>(i)] = texts[static_cast<size_t>(i)];
        row->Chain = texts[ChainedColumnCount];
        return true;
    };
    Walk(next, true, walk);
    if (q.lastError().isValid()) {
        *walk = TChainWalk();
        walk->Error = SqlError(db.databaseName(), q.lastError().text());
    }
}

// The server's chain value of each record, computed by the server itself as ChainOfFields
// does, for the numbers from ? to ? (the record before the first of them read too): the first record (after the first
// one sent, or number 1) whose number does not follow the one before it or whose chain value is not the one its fields
// give, with the number of the record before it (0: none). A million records never cross the network. (A field made
// NULL gives no value, and does not chain.)
QString FirstBrokenOnServerSql()
{
    QStringList fields;
    for (const QString& c : ChainedColumns())
        fields << QStringLiteral("char_length(%1::text) || ':' || %1::text").arg(c);
    const QString computed =
        QStringLiteral("coalesce(encode(sha256(convert_to(coalesce(prev_chain, '%1') || %2, 'UTF8')), 'hex'), '')")
            .arg(ChainStart(), fields.join(QStringLiteral(" || ")));
    return QStringLiteral("SELECT seq, coalesce(prev_seq, 0) FROM (SELECT *, lag(seq) OVER (ORDER BY seq) AS prev_seq, "
                          "lag(chain) OVER (ORDER BY seq) AS prev_chain FROM flash WHERE station = ? AND seq >= "
                          "coalesce((SELECT max(seq) FROM flash WHERE station = ? AND seq < ?), ?) AND seq <= ?) r "
                          "WHERE seq >= ? AND (prev_seq IS NOT NULL OR seq = 1) AND "
                          "(seq <> coalesce(prev_seq + 1, 1) OR ") +
        computed + QStringLiteral(" <> chain) ORDER BY seq LIMIT 1");
}

// The first break the server finds in a station's numbers from to to; false, with error.
struct TServerBreak {
    qint64 Seq = 0; // 0: none
    qint64 Before = 0;
};
bool FirstBrokenOnServer(QSqlDatabase& db, const QString& station, qint64 from, qint64 to, TServerBreak* found,
                         QString* error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(FirstBrokenOnServerSql());
    for (const QVariant& v :
         {QVariant(station), QVariant(station), QVariant(from), QVariant(from), QVariant(to), QVariant(from)})
        q.addBindValue(v);
    if (!q.exec()) {
        *error = SqlError(db.databaseName(), q.lastError().text());
        return false;
    }
    if (q.next()) {
        found->Seq = q.value(0).toLongLong();
        found->Before = q.value(1).toLongLong();
    }
    return true;
}

// The server's copy of a station's chain: checked by the server, a long one in parts at once
// on connections of their own (the server computes on as many processors), and only from
// the first record that does not chain, walked here to tell what was found.
void WalkServer(QSqlDatabase& db, const QString& serverText, const QString& station, TChainWalk* walk, int partsWanted)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT count(*), coalesce(min(seq), 0), coalesce(max(seq), 0) FROM flash WHERE "
                             "station = ? AND seq IS NOT NULL"));
    q.addBindValue(station);
    if (!q.exec() || !q.next()) {
        walk->Error = SqlError(db.databaseName(), q.lastError().text());
        return;
    }
    const qint64 records = q.value(0).toLongLong();
    const qint64 first = q.value(1).toLongLong();
    const qint64 head = q.value(2).toLongLong();
    const qint64 span = head - first + 1;
    int parts = partsWanted > 0  ? partsWanted
        : span < StationPartSize ? 1
                                 : std::clamp(QThread::idealThreadCount(), 1, 4);
    parts = static_cast<int>(std::clamp<qint64>(span, 1, parts));
    std::vector<TServerBreak> found(static_cast<size_t>(parts));
    std::vector<QString> errors(static_cast<size_t>(parts));
    const auto check = [&](int p, QSqlDatabase& on) {
        const auto i = static_cast<size_t>(p);
        const qint64 from = first + span * p / parts;
        const qint64 to = p == parts - 1 ? head : first + span * (p + 1) / parts - 1;
        FirstBrokenOnServer(on, station, from, to, &found[i], &errors[i]);
    };
    std::vector<std::thread> threads;
    for (int p = 1; p < parts; ++p)
        threads.emplace_back([&, p] {
            TSqlConnection own;
            QString error;
            if (!own.OpenServer(serverText, &error)) {
                errors[static_cast<size_t>(p)] = error;
                return;
            }
            QSqlDatabase on = own.Db();
            check(p, on);
        });
    check(0, db);
    for (std::thread& t : threads)
        t.join();
    for (size_t p = 0; p < found.size(); ++p) {
        if (!errors[p].isEmpty()) {
            walk->Error = errors[p];
            return;
        }
        if (found[p].Seq > 0) {
            WalkServerRows(db, station, found[p].Before > 0 ? found[p].Before : found[p].Seq, walk);
            if (!walk->Checked)
                return;
            if (walk->Break == TChainBreak::None) { // the server's and this tool's values differ
                walk->Break = TChainBreak::Changed;
                walk->FirstBroken = found[p].Seq;
            }
            break;
        }
    }
    walk->Checked = true;
    walk->Records = records;
    walk->HeadSeq = head;
}

bool ReadServerHead(QSqlDatabase& db, TChainCheck* check)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT seq, chain FROM flash_head WHERE station = ?"));
    q.addBindValue(check->Station);
    if (!q.exec()) {
        check->Server.Error = SqlError(db.databaseName(), q.lastError().text());
        return false;
    }
    if (q.next()) {
        check->ServerHeadSeq = q.value(0).toLongLong();
        check->ServerHeadChain = q.value(1).toString();
    }
    return true;
}

// The first number, up to the server's head, whose chain value on the station differs from
// the one the server received (the station's records rewritten with chain values made
// again); the head's number when none does.
qint64 FirstDifference(QSqlDatabase& station, QSqlDatabase& server, const TChainCheck& check)
{
    TStatement local(HandleOf(station), QStringLiteral("SELECT seq, chain FROM flash ORDER BY seq"));
    QSqlQuery q(server);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT seq, chain FROM flash WHERE station = ? AND seq IS NOT NULL AND seq <= ? "
                             "ORDER BY seq"));
    q.addBindValue(check.Station);
    q.addBindValue(check.ServerHeadSeq);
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
    TStatement read(handle,
                    QStringLiteral("SELECT ") + ChainedColumns().join(QStringLiteral(", ")) +
                        QStringLiteral(" FROM flash ORDER BY seq"));
    TStatement write(handle, QStringLiteral("UPDATE flash SET chain = ? WHERE seq = ?"));
    if (!read.get() || !write.get()) {
        if (error)
            *error = SqlError(db.databaseName(), read.get() ? write.Error() : read.Error());
        return false;
    }
    QByteArray previous = ChainStart().toLatin1();
    std::array<QByteArrayView, ChainedColumnCount> fields;
    int status = SQLITE_ROW;
    while ((status = sqlite3_step(read.get())) == SQLITE_ROW) {
        for (int i = 0; i < ChainedColumnCount; ++i)
            fields[static_cast<size_t>(i)] = read.Text(i);
        previous = ChainOfFields(previous, fields.data());
        sqlite3_bind_text(write.get(), 1, previous.constData(), static_cast<int>(previous.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(write.get(), 2, sqlite3_column_int64(read.get(), 0));
        if (sqlite3_step(write.get()) != SQLITE_DONE)
            break;
        sqlite3_reset(write.get());
    }
    if (status == SQLITE_DONE)
        return true;
    if (error)
        *error = SqlError(db.databaseName(), read.Error());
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
        if (server.OpenServer(settings.Server, &error)) {
            serverDb = server.Db();
            if (!BringRecordSchemaUpToDate(serverDb, TRecordSide::Server, &error) ||
                !ReadServerHead(serverDb, &check)) {
                serverDb = QSqlDatabase();
                server.Close();
            }
        }
        if (!server.IsOpen() && check.Server.Error.isEmpty())
            check.Server.Error = error;
    }

    TSqlConnection local;
    QSqlDatabase localDb;
    QByteArray atServerHead;
    if (!walkStation && !check.ServerAsked)
        check.Local.Error = DicoText("ChaineAutrePosteSansServeur",
                                     "les flashages du poste %1 ne sont que sur le serveur, et aucun serveur n'est "
                                     "réglé dans [HISTORIQUE] SERVEUR",
                                     check.Station);
    if (walkStation) {
        QString error;
        if (!QFileInfo::exists(settings.DatabasePath))
            check.Local.Error = DicoText("ChainePasDeBase", "la base des flashages %1 n'existe pas",
                                         QDir::toNativeSeparators(settings.DatabasePath));
        else if (!local.OpenStation(settings.DatabasePath, &error))
            check.Local.Error = error;
        else {
            localDb = local.Db();
            WalkStation(localDb, &check.Local, check.ServerHeadSeq, &atServerHead, parts);
        }
    }

    if (server.IsOpen()) {
        WalkServer(serverDb, settings.Server, check.Station, &check.Server, parts);
        // The server's head: the records it was sent last are still on the station, and the
        // station's chain still leads to them.
        if (check.Server.Checked && check.ServerHeadSeq > check.Server.HeadSeq &&
            check.Server.Break == TChainBreak::None) {
            check.Server.Break = TChainBreak::Missing;
            check.Server.FirstBroken = check.Server.HeadSeq + 1;
        }
        if (check.Local.Checked && check.Local.Break == TChainBreak::None && check.ServerHeadSeq > 0) {
            if (check.Local.HeadSeq < check.ServerHeadSeq) {
                check.HeadBreak = TChainBreak::TailCut;
                check.HeadBroken = check.Local.HeadSeq + 1;
            } else if (atServerHead != check.ServerHeadChain.toLatin1()) {
                check.HeadBreak = TChainBreak::Changed;
                check.HeadBroken = FirstDifference(localDb, serverDb, check);
            }
        }
    }
    return check;
}

} // namespace ziv
