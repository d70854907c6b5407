// The chain of a station's records: numbered without gaps and chained as they are written,
// whoever writes them at once; an older database numbered and chained when brought up to
// date; and every change made in the file behind the tool's back found, with its number.
#include "records/RecordChain.h"
#include "common/RecordsFixture.h"
#include "common/TestRegistry.h"
#include "records/RecordSchema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <thread>

using namespace ziv;
using namespace ziv::test;

namespace {

TRecordSettings SettingsOf(const QString& path, const QString& station = QStringLiteral("P"))
{
    TRecordSettings s;
    s.DatabasePath = path;
    s.Station = station;
    return s;
}

// n records through the station's writer, every third one a failure.
void Fill(const QString& path, int n)
{
    TStationRecords records(path, QStringLiteral("P"));
    QString error;
    QVERIFY2(records.Open(&error), qPrintable(error));
    for (int i = 0; i < n; ++i)
        QVERIFY2(
            records.Append(SampleRecord(QString::number(10000001 + i), i % 3 == 2 ? "verification" : "ok"), &error),
            qPrintable(error));
}

// Statements run straight on the file, as someone with a SQLite shell would.
void Tamper(const QString& path, const QStringList& statements)
{
    TSqlConnection c;
    QString error;
    QVERIFY2(c.OpenStation(path, &error), qPrintable(error));
    QSqlDatabase db = c.Db();
    for (const QString& sql : statements) {
        QSqlQuery q(db);
        QVERIFY2(q.exec(sql), qPrintable(sql + ": " + q.lastError().text()));
    }
}

// The station's numbers, in order.
QList<qint64> Numbers(const QString& path)
{
    TSqlConnection c;
    QString error;
    QList<qint64> seqs;
    if (!c.OpenStation(path, &error))
        return seqs;
    QSqlDatabase db = c.Db();
    QSqlQuery q(db);
    q.exec("SELECT seq FROM flash ORDER BY seq");
    while (q.next())
        seqs << q.value(0).toLongLong();
    return seqs;
}

QList<qint64> OneTo(qint64 n)
{
    QList<qint64> l;
    for (qint64 i = 1; i <= n; ++i)
        l << i;
    return l;
}

} // namespace

Q_DECLARE_METATYPE(ziv::TChainBreak)

class RecordChainTest : public QObject {
    Q_OBJECT
private slots:
    // Each record's fields are kept apart: a character moved from one field to the next,
    // or a number written differently, gives another chain value.
    void fieldsKeptApart()
    {
        TFlashRecord a = SampleRecord(QStringLiteral("0000471"));
        a.Seq = 1;
        a.Program = QStringLiteral("1POMPE.KRV");
        TFlashRecord b = a;
        b.Serial = QStringLiteral("00004711");
        b.Program = QStringLiteral("POMPE.KRV");
        QVERIFY(ChainValue(ChainStart(), a) != ChainValue(ChainStart(), b));
        TFlashRecord c = a;
        c.Seq = 2;
        QVERIFY(ChainValue(ChainStart(), a) != ChainValue(ChainStart(), c));
        QVERIFY(ChainValue(ChainStart(), a) != ChainValue(ChainValue(ChainStart(), a), a));
        QCOMPARE(ChainValue(ChainStart(), a).size(), 64);
        QCOMPARE(ChainedColumns().size(), ChainedColumnCount);
    }

    // Each change made in the file is found, naming the first number that no longer chains.
    void faultFound_data()
    {
        QTest::addColumn<QStringList>("tamper");
        QTest::addColumn<TChainBreak>("found");
        QTest::addColumn<int>("first");
        QTest::newRow("untouched") << QStringList{} << TChainBreak::None << -1;
        QTest::newRow("a serial edited") << QStringList{"UPDATE flash SET serial = '99999999' WHERE seq = 4"}
                                         << TChainBreak::Changed << 4;
        QTest::newRow("a result edited") << QStringList{"UPDATE flash SET result = 'ok' WHERE seq = 6"}
                                         << TChainBreak::Changed << 6;
        QTest::newRow("the last one edited")
            << QStringList{"UPDATE flash SET operator = 'X' WHERE seq = 10"} << TChainBreak::Changed << 10;
        QTest::newRow("a middle record deleted")
            << QStringList{"DELETE FROM flash WHERE seq = 5"} << TChainBreak::Missing << 5;
        QTest::newRow("the last of a part deleted")
            << QStringList{"DELETE FROM flash WHERE seq = 6"} << TChainBreak::Missing << 6;
        QTest::newRow("the first of a part edited")
            << QStringList{"UPDATE flash SET port = 'COM9' WHERE seq = 7"} << TChainBreak::Changed << 7;
        QTest::newRow("the first deleted")
            << QStringList{"DELETE FROM flash WHERE seq = 1"} << TChainBreak::Missing << 1;
        QTest::newRow("deleted and the numbers closed up")
            << QStringList{"DELETE FROM flash WHERE seq = 5", "UPDATE flash SET seq = seq - 1 WHERE seq > 5"}
            << TChainBreak::Changed << 5;
        QTest::newRow("two swapped") << QStringList{"UPDATE flash SET seq = -3 WHERE seq = 3",
                                                    "UPDATE flash SET seq = 3 WHERE seq = 4",
                                                    "UPDATE flash SET seq = 4 WHERE seq = -3"}
                                     << TChainBreak::OutOfOrder << 3;
        QTest::newRow("two swapped, their chain values left in place")
            << QStringList{"CREATE TEMP TABLE keep AS SELECT seq, chain FROM flash WHERE seq IN (7, 9)",
                           "UPDATE flash SET seq = -7 WHERE seq = 7", "UPDATE flash SET seq = 7 WHERE seq = 9",
                           "UPDATE flash SET seq = 9 WHERE seq = -7",
                           "UPDATE flash SET chain = (SELECT chain FROM keep WHERE keep.seq = flash.seq) "
                           "WHERE seq IN (7, 9)"}
            << TChainBreak::OutOfOrder << 7;
    }
    void faultFound()
    {
        QFETCH(QStringList, tamper);
        QFETCH(TChainBreak, found);
        QFETCH(int, first);
        QTemporaryDir dir;
        const QString path = dir.filePath("poste.sqlite");
        Fill(path, 10);
        Tamper(path, tamper);
        // In one walk, and in three walked at once (1-3, 4-6, 7-10), as a long chain is.
        for (const int parts : {1, 3}) {
            const TChainCheck check = VerifyRecordChain(SettingsOf(path), {}, parts);
            QVERIFY2(check.Local.Checked, qPrintable(check.Local.Error));
            QCOMPARE(check.Local.Break, found);
            QCOMPARE(check.FirstBroken(), first);
            QCOMPARE(check.ExitCode(), found == TChainBreak::None ? 0 : 1);
            if (found == TChainBreak::None) {
                QCOMPARE(check.Verdict(), QStringLiteral("intact"));
                QCOMPARE(check.Local.Records, 10);
                QCOMPARE(check.Local.HeadSeq, 10);
            } else {
                QVERIFY2(check.Verdict().startsWith(QStringLiteral("modifié à partir du n° %1 : ").arg(first)),
                         qPrintable(check.Verdict()));
            }
        }
    }

    // Nothing to walk: no database (it is not made by the check), or an empty one.
    void nothingToWalk()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("absente.sqlite");
        TChainCheck check = VerifyRecordChain(SettingsOf(path));
        QCOMPARE(check.ExitCode(), 2);
        QVERIFY2(check.Verdict().contains("n'existe pas"), qPrintable(check.Verdict()));
        QVERIFY(!QFile::exists(path));
        Fill(path, 0);
        check = VerifyRecordChain(SettingsOf(path));
        QCOMPARE(check.ExitCode(), 0);
        QCOMPARE(check.Local.Records, 0);
    }

    // A database of version 3, some of its records deleted long ago and some sent to a
    // server: numbered again 1..n in their order, the server's mark moved with them,
    // chained; the next record follows on.
    void versionThreeChainedAtTheMigration()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("v3.sqlite");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "v3");
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QString error;
            QVERIFY2(CreateRecordSchemaAt(db, TRecordSide::Station, 3, &error), qPrintable(error));
            QSqlQuery q(db);
            for (const int seq : {2, 3, 5, 8, 9})
                QVERIFY2(q.exec(QStringLiteral("INSERT INTO flash (seq, id, station, operator, port, serial, program, "
                                               "sha256, tool_version, started, ended, utc_offset, day, result, reason, "
                                               "mismatches, copy_path) VALUES (%1, 'id-%1', 'P', '', 'COM1', "
                                               "'0000000%1', 'A.KRV', 'ff', '1.20', '2025-01-01T08:00:0%1.000Z', "
                                               "'2025-01-01T08:00:2%1.000Z', 3600, '2025-01-01', 'ok', '', 0, '')")
                                    .arg(seq)),
                         qPrintable(q.lastError().text()));
            // A time written otherwise than today's tool writes it: chained as the file holds it.
            QVERIFY(q.exec("UPDATE flash SET started = '2025-01-01 08:00:08' WHERE seq = 8"));
            QVERIFY(q.exec("INSERT INTO sent_mark VALUES ('host=srv', 5)"));
            q.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase("v3");
        TStationRecords records(path, QStringLiteral("P"));
        QString error;
        QVERIFY2(records.Open(&error), qPrintable(error));
        TFlashRecord kept;
        QVERIFY2(records.Append(SampleRecord(), &error, &kept), qPrintable(error));
        QCOMPARE(kept.Seq, 6);

        const QVector<TFlashRecord> all = [&] {
            TSqlConnection c;
            c.OpenStation(path, &error);
            QSqlDatabase db = c.Db();
            QVector<TFlashRecord> r;
            ReadRecords(db, {}, &r, &error);
            std::sort(r.begin(), r.end(), [](const auto& a, const auto& b) { return a.Seq < b.Seq; });
            return r;
        }();
        QCOMPARE(all.size(), 6);
        QStringList ids;
        for (const TFlashRecord& r : all)
            ids << QStringLiteral("%1:%2").arg(r.Seq).arg(r.Id.left(4));
        QCOMPARE(ids.mid(0, 5), (QStringList{"1:id-2", "2:id-3", "3:id-5", "4:id-8", "5:id-9"}));
        TSqlConnection c;
        QVERIFY(c.OpenStation(path, &error));
        QSqlDatabase db = c.Db();
        QSqlQuery q(db);
        QVERIFY(q.exec("SELECT last_seq FROM sent_mark") && q.next());
        QCOMPARE(q.value(0).toLongLong(), 3); // the records up to the old number 5 were sent
        const TChainCheck check = VerifyRecordChain(SettingsOf(path));
        QCOMPARE(check.Verdict(), QStringLiteral("intact"));
        QCOMPARE(check.Local.HeadSeq, 6);
    }

    // Two writers of one file on two threads and a ziv8o5 process flashing ten blocks, all
    // at once: every record numbered once, without gaps, and the chain unbroken.
    void writersAtOnce()
    {
        Station s(QStringLiteral("P"));
        Fill(s.Database(), 1); // the file made before the writers start
        QProcess flash;
        flash.start(
            ZIV_BIN_DIR "/ziv8o5",
            QStringList{"--settings", s.Path("settings.INI"), "--log", s.Path("EnvoiKRV.txt"), "--pauses", "0,0"} +
                s.FlashArgs(1, 10));
        const auto write = [&](int first, QStringList* failures) {
            TStationRecords records(s.Database(), QStringLiteral("P"));
            QString error;
            if (!records.Open(&error)) {
                *failures << error;
                return;
            }
            for (int i = 0; i < 150; ++i)
                if (!records.Append(SampleRecord(QString::number(first + i)), &error))
                    *failures << error;
        };
        QStringList failuresA, failuresB;
        std::thread a(write, 20000000, &failuresA);
        std::thread b(write, 30000000, &failuresB);
        a.join();
        b.join();
        QVERIFY2(failuresA.isEmpty() && failuresB.isEmpty(), qPrintable((failuresA + failuresB).join('\n')));
        QVERIFY(flash.waitForFinished(120000));
        QVERIFY2(flash.exitCode() == 0, flash.readAllStandardError().constData());
        QCOMPARE(Numbers(s.Database()), OneTo(311));
        const TChainCheck check = VerifyRecordChain(SettingsOf(s.Database()));
        QCOMPARE(check.Verdict(), QStringLiteral("intact"));
    }
};

ZIV_TEST(RecordChainTest)
#include "RecordChainTest.moc"
