// The server's side of VerifyRecordChain: the server checks its copy of a station's chain
// itself, and records are fetched only from its first break, to tell what was found.
#include "records/ChainWalk.h"

#include "records/StationDatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <algorithm>
#include <thread>
#include <vector>

namespace ziv {

namespace {

// The server's copy of a station's chain, from number from on (the first record found
// taken as it stands when it is not number 1).
void WalkServerRows(QSqlDatabase& db, const QString& station, qint64 from, TChainWalk* walk)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT ") + ChainSelectColumns() +
              QStringLiteral(" FROM flash WHERE station = ? AND seq >= ? ORDER BY seq"));
    q.addBindValue(station);
    q.addBindValue(from);
    if (!q.exec()) {
        walk->Error = ChainSqlError(db.databaseName(), q.lastError().text());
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
    WalkChain(next, true, walk);
    if (q.lastError().isValid()) {
        *walk = TChainWalk();
        walk->Error = ChainSqlError(db.databaseName(), q.lastError().text());
    }
}

// The server's chain value of each record, computed by the server itself as ChainOfFields
// does, for the numbers from ? to ? (the record before the first of them read too): the
// first record (after the first one sent, or number 1) whose number does not follow the one
// before it or whose chain value is not the one its fields give, with the number of the
// record before it (0: none). A million records never cross the network. (A field made NULL
// gives no value, and does not chain.)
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
        *error = ChainSqlError(db.databaseName(), q.lastError().text());
        return false;
    }
    if (q.next()) {
        found->Seq = q.value(0).toLongLong();
        found->Before = q.value(1).toLongLong();
    }
    return true;
}

} // namespace

// The server's copy of a station's chain: checked by the server, a long one in parts at once
// on connections of their own (the server computes on as many processors), and only from
// the first record that does not chain, walked here to tell what was found.
void WalkServerChain(QSqlDatabase& db, const QString& serverText, const QString& station, TChainWalk* walk,
                     int partsWanted)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT count(*), coalesce(min(seq), 0), coalesce(max(seq), 0) FROM flash WHERE "
                             "station = ? AND seq IS NOT NULL"));
    q.addBindValue(station);
    if (!q.exec() || !q.next()) {
        walk->Error = ChainSqlError(db.databaseName(), q.lastError().text());
        return;
    }
    const qint64 records = q.value(0).toLongLong();
    const qint64 first = q.value(1).toLongLong();
    const qint64 head = q.value(2).toLongLong();
    const qint64 span = head - first + 1;
    int parts = partsWanted > 0 ? partsWanted
        : span < ChainPartSize  ? 1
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
        check->Server.Error = ChainSqlError(db.databaseName(), q.lastError().text());
        return false;
    }
    if (q.next()) {
        check->ServerHeadSeq = q.value(0).toLongLong();
        check->ServerHeadChain = q.value(1).toString();
    }
    return true;
}

} // namespace ziv
