// The factory's server: a real PostgreSQL server that the test starts in a temporary folder
// (the test fails when it cannot). Records reach it exactly once, in order, whatever
// happens to the server or to the station between two batches.
#include "PgServer.h"
#include "common/RecordsFixture.h"
#include "common/TestRegistry.h"
#include "records/RecordSchema.h"
#include "records/RecordSender.h"

#include <QSqlError>
#include <QSqlQuery>
#include <memory>

using namespace ziv;
using namespace ziv::test;

namespace {

// What the server holds: its records, and how many distinct identifiers.
struct ServerCounts {
    qint64 Rows = -1;
    qint64 Ids = -1;
};

ServerCounts Count(const PgServer& server, const QString& where = {})
{
    TSqlConnection c;
    QString error;
    ServerCounts n;
    if (!c.OpenServer(server.Connection(), &error)) {
        qWarning("%s", qPrintable(error));
        return n;
    }
    QSqlDatabase db = c.Db();
    QSqlQuery q(db);
    if (q.exec("SELECT count(*), count(DISTINCT id) FROM flash" + where) && q.next()) {
        n.Rows = q.value(0).toLongLong();
        n.Ids = q.value(1).toLongLong();
    } else {
        qWarning("%s", qPrintable(q.lastError().text()));
    }
    return n;
}

// n records in a station's database, written as the flasher writes them.
void Fill(const QString& path, int n, const QString& station = QStringLiteral("P"))
{
    TStationRecords records(path, station);
    QString error;
    QVERIFY2(records.Open(&error), qPrintable(error));
    for (int i = 0; i < n; ++i)
        QVERIFY2(records.Append(SampleRecord(QStringLiteral("%1").arg(10000000 + i)), &error), qPrintable(error));
}

} // namespace

class ServerRecordsTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<PgServer> server_;

private slots:
    void initTestCase()
    {
        server_ = std::make_unique<PgServer>();
        QVERIFY2(server_->Create(), qPrintable(server_->Error()));
    }
    void cleanupTestCase() { server_.reset(); }
    // Each test starts with a running server and no records on it.
    void init()
    {
        QVERIFY2(server_->Start(), qPrintable(server_->Error()));
        QVERIFY2(server_->Empty(), qPrintable(server_->Error()));
    }

    // Two stations, each a ziv8o5 process flashing 50 in-process virtual blocks (ten at a
    // time, five times) against one server: 100 records on it, none twice, each station's
    // 50, and nothing left waiting on either station.
    void twoProcessesFiftyBlocksEach()
    {
        QElapsedTimer wall;
        wall.start();
        Station a(QStringLiteral("POSTE-A"), server_->Connection());
        Station b(QStringLiteral("POSTE-B"), server_->Connection());
        for (int round = 0; round < 5; ++round) {
            QProcess pa, pb;
            pa.start(
                ZIV_BIN_DIR "/ziv8o5",
                QStringList{"--settings", a.Path("settings.INI"), "--log", a.Path("EnvoiKRV.txt"), "--pauses", "0,0"} +
                    a.FlashArgs(1, 10));
            pb.start(
                ZIV_BIN_DIR "/ziv8o5",
                QStringList{"--settings", b.Path("settings.INI"), "--log", b.Path("EnvoiKRV.txt"), "--pauses", "0,0"} +
                    b.FlashArgs(1, 10)); // each process has its own in-process blocks
            for (QProcess* p : {&pa, &pb}) {
                QVERIFY(p->waitForFinished(120000));
                QVERIFY2(p->exitCode() == 0, p->readAllStandardError().constData());
            }
        }
        QCOMPARE(a.Records().size(), 50);
        QCOMPARE(b.Records().size(), 50);
        // What a process did not send before it ended goes with the next --push.
        for (const Station* s : {&a, &b}) {
            const Station::Run push = s->Cli({"history", "--push"});
            QVERIFY2(push.Code == 0, push.Err.constData());
        }
        const ServerCounts n = Count(*server_);
        QCOMPARE(n.Rows, 100);
        QCOMPARE(n.Ids, 100);
        QCOMPARE(Count(*server_, " WHERE station = 'POSTE-A' AND result = 'ok'").Rows, 50);
        QCOMPARE(Count(*server_, " WHERE station = 'POSTE-B' AND result = 'ok'").Rows, 50);
        qInfo("two stations, 100 flashes and their records: %lld ms", wall.elapsed());
    }

    // The server stopped in the middle of the sending, right after a batch reached it and
    // before the station noted it: the sending fails and says why; once the server is back,
    // every record is there exactly once.
    void serverLostBetweenBatches()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("poste.sqlite");
        Fill(path, 1000);
        TRecordPusher pusher(path, server_->Connection());
        pusher.BatchSize = 100;
        int batches = 0;
        pusher.AfterBatch = [&] {
            if (++batches != 3)
                return true;
            server_->Stop(); // batch 3 is on the server, the station does not know it
            return false;
        };
        QString error;
        QVERIFY(!pusher.Push(&error));
        QCOMPARE(Count(*server_).Rows, -1); // away
        QVERIFY(!pusher.Push(&error));
        QVERIFY2(error.contains("ne répond pas"), qPrintable(error));
        QCOMPARE(pusher.Pending(), 800);
        QVERIFY2(server_->Start(), qPrintable(server_->Error()));
        qint64 sent = 0;
        QVERIFY2(pusher.Push(&error, &sent), qPrintable(error));
        QCOMPARE(sent, 800); // batch 3 again, harmlessly, then the rest
        QCOMPARE(pusher.Pending(), 0);
        const ServerCounts n = Count(*server_);
        QCOMPARE(n.Rows, 1000);
        QCOMPARE(n.Ids, 1000);
    }

    // The command line's way: flashes while the server is up, then while it is down (the
    // flashes succeed, the records wait), then --push once it is back.
    void serverStoppedDuringTheRun()
    {
        Station s(QStringLiteral("POSTE-C"), server_->Connection());
        Station::Run run = s.Cli(s.FlashArgs(1, 5));
        QVERIFY2(run.Code == 0, run.Err.constData());
        QVERIFY(server_->Stop());
        run = s.Cli(s.FlashArgs(1, 5));
        QVERIFY2(run.Code == 0, run.Err.constData()); // the flashes stand
        QVERIFY2(run.Err.contains("5 flashage(s) en attente du serveur"), run.Err.right(800).constData());
        run = s.Cli({"history", "--push"});
        QCOMPARE(run.Code, 1);
        QVERIFY2(run.Err.contains("ne répond pas"), run.Err.constData());
        QVERIFY2(server_->Start(), qPrintable(server_->Error()));
        run = s.Cli({"history", "--push"});
        QVERIFY2(run.Code == 0, run.Err.constData());
        QVERIFY2(run.Err.contains("0 en attente"), run.Err.constData());
        const ServerCounts n = Count(*server_);
        QCOMPARE(n.Rows, 10);
        QCOMPARE(n.Ids, 10);
        // The history now comes from the server: the records of every station.
        run = s.Cli({"history", "--json", "--station", "POSTE-C"});
        QCOMPARE(run.Code, 0);
        QCOMPARE(run.Out.count('\n'), 10);
    }

    // The tool started while the server was away: the sender says so (red, with the
    // reason) and stays so through its retries, the records wait, and they go once the
    // server is back.
    void serverUnreachableAtStart()
    {
        QVERIFY(server_->Stop());
        QTemporaryDir dir;
        const QString path = dir.filePath("poste.sqlite");
        TStationRecords records(path, QStringLiteral("P"));
        QVERIFY(records.Open());
        // Every status the sender shows, in order, received on this thread.
        QVector<TSendStatus> shown;
        TRecordSender sender(path, server_->Connection(), 200);
        QObject::connect(
            &sender, &TRecordSender::StatusChanged, &sender, [&shown](const TSendStatus& s) { shown << s; },
            Qt::QueuedConnection);
        records.SetOnAppended([&sender] { sender.Nudge(); });
        QString error;
        for (int i = 0; i < 3; ++i)
            QVERIFY2(records.Append(SampleRecord(), &error), qPrintable(error));
        const auto failedAt = [&shown] {
            for (int i = 0; i < shown.size(); ++i)
                if (shown[i].State == TSendState::Failed && shown[i].Pending == 3)
                    return i;
            return -1;
        };
        QTRY_VERIFY_WITH_TIMEOUT(failedAt() >= 0, 20000);
        // Three more retries, each failing again: the light never leaves red nor loses why.
        const int first = failedAt();
        const int cycles = shown[first].Cycles;
        QTRY_VERIFY_WITH_TIMEOUT(shown.last().Cycles >= cycles + 3, 20000);
        for (int i = first; i < shown.size(); ++i) {
            QCOMPARE(shown[i].State, TSendState::Failed);
            QCOMPARE(shown[i].Pending, 3);
            QVERIFY2(shown[i].Reason.contains("ne répond pas"), qPrintable(shown[i].Reason));
        }
        QVERIFY2(server_->Start(), qPrintable(server_->Error()));
        QVERIFY(sender.WaitSent(20000));
        const TSendStatus status = sender.Status();
        QCOMPARE(status.State, TSendState::Idle);
        QCOMPARE(status.Pending, 0);
        QVERIFY(status.Reason.isEmpty());
        QCOMPARE(Count(*server_).Rows, 3);
        records.SetOnAppended({});
    }

    // A server whose tables are of the first version is brought up to date by the first
    // station that sends; its records stay. One of a newer version is refused, with why.
    void serverSchemaVersions()
    {
        {
            TSqlConnection c;
            QString error;
            QVERIFY(c.OpenServer(server_->Connection(), &error));
            QSqlDatabase db = c.Db();
            QVERIFY2(CreateRecordSchemaAt(db, TRecordSide::Server, 1, &error), qPrintable(error));
            QSqlQuery q(db);
            QVERIFY2(q.exec("INSERT INTO flash (id, station, operator, port, serial, program, sha256, tool_version, "
                            "started, ended, utc_offset, day, result, reason, mismatches, copy_path) VALUES ('v1', "
                            "'ANCIEN', '', 'COM1', '00000042', 'A.KRV', 'ff', '1.20', '2025-01-01T08:00:00.000Z', "
                            "'2025-01-01T08:00:20.000Z', 3600, '2025-01-01', 'ok', '', 0, '')"),
                     qPrintable(q.lastError().text()));
        }
        QTemporaryDir dir;
        const QString path = dir.filePath("poste.sqlite");
        Fill(path, 2);
        TRecordPusher pusher(path, server_->Connection());
        QString error;
        QVERIFY2(pusher.Push(&error), qPrintable(error));
        QCOMPARE(Count(*server_).Rows, 3);
        QCOMPARE(Count(*server_, " WHERE ms_sending = 15000").Rows, 2);
        QCOMPARE(Count(*server_, " WHERE id = 'v1' AND ms_sending = -1").Rows, 1);

        {
            TSqlConnection c;
            QVERIFY(c.OpenServer(server_->Connection(), &error));
            QSqlDatabase db = c.Db();
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("UPDATE schema_version SET version = %1").arg(RecordSchemaVersion + 1)));
        }
        Fill(path, 1);
        TRecordPusher newer(path, server_->Connection());
        QVERIFY(!newer.Push(&error));
        QVERIFY2(error.contains("plus récente"), qPrintable(error));
        QCOMPARE(newer.Pending(), 1);
    }

    // Quotes and SQL in the text reach the server as they were typed.
    void outsideTextIsBound()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("poste.sqlite");
        {
            TStationRecords records(path, QStringLiteral("L'atelier"));
            QVERIFY(records.Open());
            records.SetOperator(QStringLiteral("O'Brien'); DROP TABLE flash; --"));
            QString error;
            TFlashRecord r = SampleRecord(QStringLiteral("1234'5678"));
            r.Operator.clear(); // the one typed in the flasher
            QVERIFY2(records.Append(r, &error), qPrintable(error));
        }
        TRecordPusher pusher(path, server_->Connection());
        QString error;
        QVERIFY2(pusher.Push(&error), qPrintable(error));
        TSqlConnection c;
        QVERIFY(c.OpenServer(server_->Connection(), &error));
        QSqlDatabase db = c.Db();
        TRecordFilter f;
        f.Serial = QStringLiteral("1234'5678");
        f.Station = QStringLiteral("L'atelier");
        f.Operator = QStringLiteral("O'Brien'); DROP TABLE flash; --");
        QVector<TFlashRecord> got;
        QVERIFY2(ReadRecords(db, {}, &got, &error), qPrintable(error));
        QCOMPARE(got.size(), 1);
        QCOMPARE(got[0].Serial, f.Serial);
        QCOMPARE(got[0].Station, f.Station);
        QCOMPARE(got[0].Operator, f.Operator);
        got.clear();
        QVERIFY2(ReadRecords(db, f, &got, &error), qPrintable(error));
        QCOMPARE(got.size(), 1);
    }
};

ZIV_TEST(ServerRecordsTest)
#include "ServerRecordsTest.moc"
