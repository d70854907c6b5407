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
#include <array>
#include <functional>
#include <sqlite3.h>

namespace ziv {

namespace {

// How many of the records after a broken one are looked at for the record that belongs
// there (records out of order rather than changed).
constexpr int OrderLookAhead = 1000;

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

// Walks rows in the order of their numbers. anchored: the first record may come after
// number 1 (the server's copy starts at the first record sent with its chain value); it is
// taken as it stands. watchSeq's chain value goes to *watched.
void Walk(const TNextRow& next, bool anchored, TChainWalk* walk, qint64 watchSeq = 0, QByteArray* watched = nullptr)
{
    walk->Checked = true;
    qint64 expected = 1;
    QByteArray previous = ChainStart().toLatin1();
    TChainRow row;
    bool first = true;
    while (next(&row)) {
        if (first && anchored && row.Seq > 1) {
            expected = row.Seq;
        } else if (row.Seq != expected) {
            walk->Break = row.Seq > expected ? TChainBreak::Missing : TChainBreak::OutOfOrder;
            walk->FirstBroken = expected;
            return;
        } else if (ChainOfFields(previous, row.Fields.data()) != row.Chain) {
            const QByteArray broken = row.Chain.toByteArray();
            walk->Break = FoundFurtherOn(next, previous, expected, broken) ? TChainBreak::OutOfOrder
                                                                           : TChainBreak::Changed;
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

// The station's own chain, in its database.
void WalkStation(QSqlDatabase& db, TChainWalk* walk, qint64 watchSeq, QByteArray* watched)
{
    TStatement stmt(HandleOf(db), QStringLiteral("SELECT ") + SelectChained() + QStringLiteral(" FROM flash ORDER BY seq"));
    if (!stmt.get()) {
        walk->Error = SqlError(db.databaseName(), stmt.Error());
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
    Walk(next, false, walk, watchSeq, watched);
    if (status != SQLITE_DONE && status != SQLITE_ROW) {
        *walk = TChainWalk();
        walk->Error = SqlError(db.databaseName(), stmt.Error());
    }
}

// The server's copy of a station's chain.
void WalkServer(QSqlDatabase& db, const QString& station, TChainWalk* walk)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT ") + SelectChained() +
              QStringLiteral(" FROM flash WHERE station = ? AND seq IS NOT NULL ORDER BY seq"));
    q.addBindValue(station);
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

TChainCheck VerifyRecordChain(const TRecordSettings& settings, const QString& station)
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
            WalkStation(localDb, &check.Local, check.ServerHeadSeq, &atServerHead);
        }
    }

    if (server.IsOpen()) {
        WalkServer(serverDb, check.Station, &check.Server);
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
