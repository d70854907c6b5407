// The chain on the factory's server (a real PostgreSQL server that the test starts): the
// records arrive with their numbers and chain values, the server keeps each station's head
// itself, and the check finds what was changed on the station or on the server, and the
// station's records cut short of what the server received.
#include "PgServer.h"
#include "common/RecordsFixture.h"
#include "common/TestRegistry.h"
#include "records/RecordChain.h"
#include "records/RecordSchema.h"
#include "records/RecordSender.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <memory>

using namespace ziv;
using namespace ziv::test;

Q_DECLARE_METATYPE(ziv::TChainBreak)

namespace {

void Fill(const QString& path, int n)
{
    TStationRecords records(path, QStringLiteral("P"));
    QString error;
    QVERIFY2(records.Open(&error), qPrintable(error));
    for (int i = 0; i < n; ++i) {
        // Characters of several bytes: the server counts a field's length as the station does.
        TFlashRecord r = SampleRecord(QString::number(10000001 + i));
        r.Operator = QStringLiteral("Hélène Øster");
        r.Reason = QStringLiteral("Numéro de série refusé « 00004711 »");
        QVERIFY2(records.Append(r, &error), qPrintable(error));
    }
}

QVector<TFlashRecord> StationRecords(const QString& path)
{
    TSqlConnection c;
    QString error;
    QVector<TFlashRecord> all;
    if (c.OpenStation(path, &error)) {
        QSqlDatabase db = c.Db();
        ReadRecords(db, {}, &all, &error);
    }
    std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.Seq < b.Seq; });
    return all;
}

void Exec(const QSqlDatabase& db, const QStringList& statements)
{
    for (const QString& sql : statements) {
        QSqlQuery q(db);
        QVERIFY2(q.exec(sql), qPrintable(sql + ": " + q.lastError().text()));
    }
}

// The station's chain values made again from number from on, as someone who knows how
// would after changing a record.
void ChainAgain(QSqlDatabase& db, qint64 from)
{
    QVector<TFlashRecord> all;
    QString error;
    QVERIFY(ReadRecords(db, {}, &all, &error));
    std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.Seq < b.Seq; });
    QString previous = ChainStart();
    for (const TFlashRecord& r : all) {
        if (r.Seq >= from) {
            QSqlQuery q(db);
            q.prepare("UPDATE flash SET chain = ? WHERE seq = ?");
            q.addBindValue(ChainValue(previous, r));
            q.addBindValue(r.Seq);
            QVERIFY(q.exec());
            previous = ChainValue(previous, r);
        } else {
            previous = r.Chain;
        }
    }
}

} // namespace

class ServerChainTest : public QObject {
    Q_OBJECT
    std::unique_ptr<PgServer> server_;

    QSqlDatabase Server(TSqlConnection& c)
    {
        QString error;
        if (!c.OpenServer(server_->Connection(), &error))
            qWarning("%s", qPrintable(error));
        return c.Db();
    }
    TRecordSettings Settings(const QString& path) const
    {
        TRecordSettings s;
        s.DatabasePath = path;
        s.Station = QStringLiteral("P");
        s.Server = server_->Connection();
        return s;
    }
    // The head the server keeps for station P ("seq chain").
    QString Head()
    {
        TSqlConnection c;
        QSqlDatabase db = Server(c);
        QSqlQuery q(db);
        if (!q.exec("SELECT seq, chain FROM flash_head WHERE station = 'P'") || !q.next())
            return {};
        return q.value(0).toString() + ' ' + q.value(1).toString();
    }

private slots:
    void initTestCase()
    {
        server_ = std::make_unique<PgServer>();
        QVERIFY2(server_->Create(), qPrintable(server_->Error()));
        QVERIFY2(server_->Start(), qPrintable(server_->Error()));
    }
    void cleanupTestCase() { server_.reset(); }
    void init() { QVERIFY2(server_->Empty(), qPrintable(server_->Error())); }

    // The records arrive with their numbers, digests and chain values; the head follows the
    // last one, and neither a batch sent again nor a late record moves it back.
    void headKeptByTheServer()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("poste.sqlite");
        Fill(path, 10);
        TRecordPusher pusher(path, server_->Connection());
        pusher.BatchSize = 4;
        QString error;
        QVERIFY2(pusher.Push(&error), qPrintable(error));
        const QVector<TFlashRecord> station = StationRecords(path);
        QCOMPARE(station.size(), 10);
        QCOMPARE(Head(), "10 " + station.last().Chain);

        TSqlConnection c;
        QSqlDatabase db = Server(c);
        QVector<TFlashRecord> onServer;
        QVERIFY(ReadRecords(db, {}, &onServer, &error));
        QCOMPARE(onServer.size(), 10);
        std::sort(onServer.begin(), onServer.end(), [](const auto& a, const auto& b) { return a.Seq < b.Seq; });
        for (int i = 0; i < 10; ++i) {
            QCOMPARE(onServer[i].Seq, station[i].Seq);
            QCOMPARE(onServer[i].Chain, station[i].Chain);
            QCOMPARE(onServer[i].Digest, station[i].Digest);
        }
        {
            TSqlConnection s;
            QVERIFY(s.OpenStation(path, &error));
            Exec(s.Db(), {"UPDATE sent_mark SET last_seq = 2"});
        }
        QVERIFY2(pusher.Push(&error), qPrintable(error));
        Exec(db,
             {"INSERT INTO flash (id, station, operator, port, connector, serial, program, sha256, tool_version, "
              "started, ended, utc_offset, result, reason, fault, mismatches, ms_identification, ms_sending, "
              "ms_verification, ms_copy, copy_path, day, reason_code, digest, seq, chain) SELECT 'late', station, "
              "operator, port, connector, serial, program, sha256, tool_version, started, ended, utc_offset, "
              "result, reason, fault, mismatches, ms_identification, ms_sending, ms_verification, ms_copy, "
              "copy_path, day, reason_code, digest, 4, chain FROM flash WHERE seq = 4"});
        QCOMPARE(Head(), "10 " + station.last().Chain);
    }

    // Ten records sent, then a change on the station or on the server: found, with the
    // first number that no longer chains.
    void faultFound_data()
    {
        QTest::addColumn<int>("unsent"); // records written after the sending
        QTest::addColumn<QStringList>("onStation");
        QTest::addColumn<QStringList>("onServer");
        QTest::addColumn<int>("rechainFrom"); // the station's chain values made again
        QTest::addColumn<TChainBreak>("found");
        QTest::addColumn<int>("first");
        QTest::addColumn<QString>("said");
        QTest::newRow("untouched") << 2 << QStringList{} << QStringList{} << 0 << TChainBreak::None << -1 << "intact";
        QTest::newRow("the last ones deleted after they reached the server")
            << 0 << QStringList{"DELETE FROM flash WHERE seq > 7"} << QStringList{} << 0 << TChainBreak::TailCut << 8
            << "avant le n° 10";
        QTest::newRow("a record edited, the chain made again")
            << 0 << QStringList{"UPDATE flash SET serial = '99999999' WHERE seq = 3"} << QStringList{} << 3
            << TChainBreak::Changed << 3 << "ne sont plus ceux que le serveur a reçus";
        QTest::newRow("the server's copy edited")
            << 0 << QStringList{} << QStringList{"UPDATE flash SET result = 'verification' WHERE seq = 5"} << 0
            << TChainBreak::Changed << 5 << "copie du serveur";
        QTest::newRow("a record deleted on the server")
            << 0 << QStringList{} << QStringList{"DELETE FROM flash WHERE seq = 6"} << 0 << TChainBreak::Missing << 6
            << "copie du serveur";
        QTest::newRow("the first of a part deleted on the server")
            << 0 << QStringList{} << QStringList{"DELETE FROM flash WHERE seq = 7"} << 0 << TChainBreak::Missing << 7
            << "copie du serveur";
        QTest::newRow("the first of a part edited on the server")
            << 0 << QStringList{} << QStringList{"UPDATE flash SET serial = '1' WHERE seq = 4"} << 0
            << TChainBreak::Changed << 4 << "copie du serveur";
        // What the chain cannot show: records deleted before they reached the server.
        QTest::newRow("records not yet sent, deleted") << 3 << QStringList{"DELETE FROM flash WHERE seq > 10"}
                                                       << QStringList{} << 0 << TChainBreak::None << -1 << "intact";
    }
    void faultFound()
    {
        QFETCH(int, unsent);
        QFETCH(QStringList, onStation);
        QFETCH(QStringList, onServer);
        QFETCH(int, rechainFrom);
        QFETCH(TChainBreak, found);
        QFETCH(int, first);
        QFETCH(QString, said);
        QTemporaryDir dir;
        const QString path = dir.filePath("poste.sqlite");
        Fill(path, 10);
        QString error;
        QVERIFY2(TRecordPusher(path, server_->Connection()).Push(&error), qPrintable(error));
        Fill(path, unsent);
        {
            TSqlConnection s;
            QVERIFY(s.OpenStation(path, &error));
            QSqlDatabase db = s.Db();
            Exec(db, onStation);
            if (rechainFrom > 0)
                ChainAgain(db, rechainFrom);
            TSqlConnection c;
            Exec(Server(c), onServer);
        }
        // In one part, and in three checked at once (1-3, 4-6, 7-10), as a long chain is.
        for (const int parts : {1, 3}) {
            const TChainCheck check = VerifyRecordChain(Settings(path), {}, parts);
            QVERIFY2(check.Local.Checked && check.Server.Checked, qPrintable(check.Local.Error + check.Server.Error));
            QCOMPARE(check.FirstBreak(), found);
            QCOMPARE(check.FirstBroken(), first);
            QCOMPARE(check.ExitCode(), found == TChainBreak::None ? 0 : 1);
            QCOMPARE(check.ServerHeadSeq, 10);
            QCOMPARE(check.Server.Records, found == TChainBreak::Missing ? 9 : 10);
            QVERIFY2(check.Verdict().contains(said), qPrintable(check.Verdict()));
            if (found != TChainBreak::None)
                QVERIFY2(check.Verdict().startsWith(QStringLiteral("modifié à partir du n° %1 ").arg(first)),
                         qPrintable(check.Verdict()));
        }
    }

    // A server that does not answer: the station's own chain is walked, but whether it
    // still reaches the server's head cannot be told.
    void serverUnreachable()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("poste.sqlite");
        Fill(path, 3);
        TRecordSettings settings = Settings(path);
        settings.Server = QStringLiteral("host=127.0.0.1 port=1 dbname=ziv8o5 user=atelier connect_timeout=3");
        const TChainCheck check = VerifyRecordChain(settings);
        QVERIFY(check.Local.Checked);
        QVERIFY(!check.Server.Checked);
        QCOMPARE(check.ExitCode(), 2);
        QVERIFY2(check.Verdict().contains("ne répond pas"), qPrintable(check.Verdict()));
    }

    // Records sent before the chain existed stay on the server without a number; the
    // server's chain of the station starts at the first record sent with one.
    void recordsSentBeforeTheChain()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("v3.sqlite");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "v3-sent");
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QString error;
            QVERIFY2(CreateRecordSchemaAt(db, TRecordSide::Station, 3, &error), qPrintable(error));
            for (int i = 1; i <= 3; ++i) {
                QSqlQuery q(db);
                QVERIFY(q.prepare(QStringLiteral("INSERT INTO flash (id, station, operator, port, serial, program, "
                                                 "sha256, tool_version, started, ended, utc_offset, day, result, "
                                                 "reason, mismatches, copy_path) VALUES (?, 'P', '', 'COM1', ?, "
                                                 "'A.KRV', 'ff', '1.20', '2025-01-01T08:00:00.000Z', "
                                                 "'2025-01-01T08:00:20.000Z', 3600, '2025-01-01', 'ok', '', 0, '')")));
                q.addBindValue(QStringLiteral("old-%1").arg(i));
                q.addBindValue(QStringLiteral("0000000%1").arg(i));
                QVERIFY(q.exec());
            }
            db.close();
            TSqlConnection c;
            QSqlDatabase server = Server(c);
            QVERIFY2(CreateRecordSchemaAt(server, TRecordSide::Server, 3, &error), qPrintable(error));
            Exec(server,
                 {"INSERT INTO flash (id, station, operator, port, serial, program, sha256, tool_version, "
                  "started, ended, utc_offset, day, result, reason, mismatches, copy_path) VALUES "
                  "('old-1', 'P', '', 'COM1', '00000001', 'A.KRV', 'ff', '1.20', '2025-01-01T08:00:00.000Z', "
                  "'2025-01-01T08:00:20.000Z', 3600, '2025-01-01', 'ok', '', 0, '')"});
        }
        QSqlDatabase::removeDatabase("v3-sent");
        {
            // The first record was sent by the older tool.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "v3-mark");
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery q(db);
            q.prepare("INSERT INTO sent_mark VALUES (?, 1)");
            q.addBindValue(server_->Connection());
            QVERIFY(q.exec());
            q.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase("v3-mark");
        Fill(path, 2); // brought up to date, then two more
        QString error;
        QVERIFY2(TRecordPusher(path, server_->Connection()).Push(&error), qPrintable(error));
        const TChainCheck check = VerifyRecordChain(Settings(path));
        QCOMPARE(check.Verdict(), QStringLiteral("intact"));
        QCOMPARE(check.Local.Records, 5);
        QCOMPARE(check.Server.Records, 4); // numbers 2 to 5
        QCOMPARE(check.ServerHeadSeq, 5);
        TSqlConnection c;
        QSqlDatabase db = Server(c);
        QSqlQuery q(db);
        QVERIFY(q.exec("SELECT count(*) FROM flash WHERE seq IS NULL AND id = 'old-1'") && q.next());
        QCOMPARE(q.value(0).toInt(), 1);
    }
};

ZIV_TEST(ServerChainTest)
#include "ServerChainTest.moc"
