// The station's database: records kept whole, outside text only as bound values, an older
// database brought up to date, and every database that cannot be used told without
// stopping the tool or changing the file.
#include "common/Files.h"
#include "common/RecordsFixture.h"
#include "common/TestRegistry.h"
#include "model/IniFile.h"
#include "records/RecordSchema.h"
#include "records/RecordSettings.h"

#include <QSqlQuery>

using namespace ziv;
using namespace ziv::test;

// Each private slot is a Qt Test case, and a slot ending in _data feeds rows to the slot of the
// same name. Every case makes its own temporary folder, so no database is shared between cases or
// rows.
class StationRecordsTest : public QObject {
    Q_OBJECT
private slots:
    // Every field comes back as written, the times with their offset; text with quotes,
    // semicolons and SQL in it is data, never SQL.
    void recordComesBackWhole()
    {
        QTemporaryDir dir;
        // The folders a/b do not exist yet, so opening also has to create the path to the file.
        TStationRecords records(dir.filePath("a/b/poste.sqlite"), QStringLiteral("POSTE-1"));
        QString error;
        QVERIFY2(records.Open(&error), qPrintable(error));
        // The spaces around the name are stripped on the way in, as the comparison below shows;
        // the quote, semicolons and SQL must come back untouched.
        records.SetOperator(QStringLiteral("  O'Brien; DROP TABLE flash; --  "));
        TFlashRecord r = SampleRecord(QStringLiteral("0000'4711\"; DELETE FROM flash"));
        // With the record's own operator empty, the one set on the records object is stored
        // instead.
        r.Operator.clear();
        QVERIFY2(records.Append(r, &error), qPrintable(error));
        // A second record, one minute later and with the verification result, so the read order
        // can be checked: the earlier record is all[0].
        TFlashRecord later = SampleRecord(QStringLiteral("00004712"), "verification");
        later.Start = later.Start.addSecs(60);
        later.End = later.End.addSecs(60);
        QVERIFY2(records.Append(later, &error), qPrintable(error));

        TSqlConnection c;
        QVERIFY2(c.OpenStation(records.Path(), &error), qPrintable(error));
        QSqlDatabase db = c.Db();
        QVector<TFlashRecord> all;
        QVERIFY2(ReadRecords(db, {}, &all, &error), qPrintable(error));
        QCOMPARE(all.size(), 2);
        const TFlashRecord& got = all[0];
        QCOMPARE(got.Serial, r.Serial);
        QCOMPARE(got.Operator, QStringLiteral("O'Brien; DROP TABLE flash; --"));
        QCOMPARE(got.Station, QStringLiteral("POSTE-1"));
        QCOMPARE(got.ToolVersion, RecordToolVersion());
        // The identifier is not set by the test; the store makes it, and it must parse as a UUID.
        QCOMPARE(QUuid::fromString(got.Id).isNull(), false);
        QCOMPARE(got.Start, r.Start);
        // The offset survives the round trip: the sample's start is two hours ahead of UTC, 7200
        // seconds.
        QCOMPARE(got.Start.offsetFromUtc(), 7200);
        QCOMPARE(got.End, r.End);
        // The first entry is spelled std::pair so that the braced entries after it take its type;
        // every field listed here must therefore have the same type.
        for (const auto& [a, b] : {std::pair{got.Port, r.Port},
                                   {got.Connector, r.Connector},
                                   {got.Program, r.Program},
                                   {got.Sha256, r.Sha256},
                                   {got.Result, r.Result},
                                   {got.CopyPath, r.CopyPath}})
            QCOMPARE(a, b);
        // Only the phases listed in TPhaseTimes::Kept are stored, so only those are compared.
        for (const TFlashPhase phase : TPhaseTimes::Kept)
            QCOMPARE(got.PhaseMs[phase], r.PhaseMs[phase]);
        QCOMPARE(all[1].Mismatches, 3);
        QCOMPARE(all[1].Fault, QStringLiteral("bloc"));

        // The filters are bound values too.
        TRecordFilter byQuote;
        byQuote.Serial = r.Serial;
        // The serial with a quote, a double quote and a DELETE in it must match exactly one row,
        // which only holds if the filter is bound and not spliced into the SQL.
        QCOMPARE(CountRecords(db, byQuote), 1);
        TRecordFilter byOperator;
        byOperator.Operator = got.Operator;
        QCOMPARE(CountRecords(db, byOperator), 1);
    }

    // The four records made in filters() are numbered 0 to 3. Serial 00000001 goes to 0 and 1,
    // serial 00000002 to 2 and 3; only record 2 is "verification"; the days run 05-02 to 05-05;
    // only record 3 is AUTRE.KRV with an all-'b' digest. An empty column means no filter.
    void filters_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("since");
        QTest::addColumn<QString>("until");
        QTest::addColumn<int>("count");
        QTest::newRow("all") << ""
                             << ""
                             << ""
                             << ""
                             << "" << 4;
        // Records 2 and 3 carry serial 00000002.
        QTest::newRow("serial") << "00000002"
                                << ""
                                << ""
                                << ""
                                << "" << 2;
        // Only the file name counts, so /x/y/AUTRE.KRV matches record 3.
        QTest::newRow("program by name, folder left out") << ""
                                                          << "/x/y/AUTRE.KRV"
                                                          << ""
                                                          << ""
                                                          << "" << 1;
        // The stored digest is 64 lower-case 'b', and the upper-case one still finds record 3.
        QTest::newRow("program by digest, any case") << "" << QString(64, 'B') << ""
                                                     << ""
                                                     << "" << 1;
        QTest::newRow("result") << ""
                                << ""
                                << "verification"
                                << ""
                                << "" << 1;
        // The bound day itself counts: 05-03, 05-04 and 05-05 give 3.
        QTest::newRow("since, inclusive") << ""
                                          << ""
                                          << ""
                                          << "2026-05-03"
                                          << "" << 3;
        // 05-02 and 05-03 give 2.
        QTest::newRow("until, inclusive") << ""
                                          << ""
                                          << ""
                                          << ""
                                          << "2026-05-03" << 2;
        // Serial 00000002 leaves records 2 and 3, "verification" leaves 2, and its day 05-04 is
        // inside the range, so 1.
        QTest::newRow("all of them") << "00000002"
                                     << "POMPE.KRV"
                                     << "verification"
                                     << "2026-05-02"
                                     << "2026-05-04" << 1;
    }
    void filters()
    {
        QTemporaryDir dir;
        TStationRecords records(dir.filePath("poste.sqlite"), QStringLiteral("P"));
        QVERIFY(records.Open());
        QString error;
        for (int i = 0; i < 4; ++i) {
            TFlashRecord r =
                SampleRecord(QStringLiteral("0000000%1").arg(i < 2 ? 1 : 2), i == 2 ? "verification" : "ok");
            // Days are added to the local start, so each record falls on the next local day and
            // the date filters are checked against local days.
            r.Start = r.Start.addDays(i); // 2026-05-02 .. 05-05, local days
            r.End = r.Start.addSecs(20);
            if (i == 3) {
                r.Program = QStringLiteral("AUTRE.KRV");
                r.Sha256 = QString(64, QLatin1Char('b'));
            }
            QVERIFY2(records.Append(r, &error), qPrintable(error));
        }
        TSqlConnection c;
        QVERIFY(c.OpenStation(records.Path(), &error));
        QSqlDatabase db = c.Db();
        QFETCH(QString, serial);
        QFETCH(QString, program);
        QFETCH(QString, result);
        QFETCH(QString, since);
        QFETCH(QString, until);
        TRecordFilter f;
        f.Serial = serial;
        f.Program = program;
        f.Result = result;
        // An empty string gives an invalid QDate, which the filter must take as "no bound".
        f.Since = QDate::fromString(since, Qt::ISODate);
        f.Until = QDate::fromString(until, Qt::ISODate);
        QTEST(static_cast<int>(CountRecords(db, f)), "count");
    }

    // A database of the first version is brought up to date at open; its records stay.
    void firstVersionBroughtUpToDate()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("ancienne.sqlite");
        {
            // The database is built through a named connection of its own, bypassing
            // TStationRecords, so that it holds the first version exactly.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "v1");
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QString error;
            QVERIFY2(CreateRecordSchemaAt(db, TRecordSide::Station, 1, &error), qPrintable(error));
            QSqlQuery q(db);
            QVERIFY(q.exec("INSERT INTO flash (id, station, operator, port, serial, program, sha256, tool_version, "
                           "started, ended, utc_offset, day, result, reason, mismatches, copy_path) VALUES ('v1-id', "
                           "'P', '', 'COM1', '00000042', 'A.KRV', 'ff', '1.20', '2025-01-01T08:00:00.000Z', "
                           "'2025-01-01T08:00:20.000Z', 3600, '2025-01-01', 'ok', '', 0, 'C:/x/00000042.KRV')"));
            db.close();
        }
        // The connection is removed only after the block has ended and its QSqlDatabase copy is
        // gone; removing a connection that is still in use makes Qt warn and leaves it open.
        QSqlDatabase::removeDatabase("v1");
        TStationRecords records(path, QStringLiteral("P"));
        QString error;
        // Opening the old file is what brings it up to date; the version read below must then be
        // the current one.
        QVERIFY2(records.Open(&error), qPrintable(error));
        QVERIFY2(records.Append(SampleRecord(), &error), qPrintable(error));
        TSqlConnection c;
        QVERIFY(c.OpenStation(path, &error));
        QSqlDatabase db = c.Db();
        QSqlQuery q(db);
        QVERIFY(q.exec("SELECT version FROM schema_version") && q.next());
        QCOMPARE(q.value(0).toInt(), RecordSchemaVersion);
        QVector<TFlashRecord> all;
        QVERIFY(ReadRecords(db, {}, &all, &error));
        QCOMPARE(all.size(), 2);
        QCOMPARE(all[0].Id, QStringLiteral("v1-id"));
        // The old row stored its offset as 3600 seconds in utc_offset, and the start rebuilt from
        // it must carry that offset.
        QCOMPARE(all[0].Start.offsetFromUtc(), 3600);
        QCOMPARE(all[0].PhaseMs[TFlashPhase::Sending], -1); // not kept by the first version
        QCOMPARE(all[1].PhaseMs[TFlashPhase::Sending], 15000);
    }

    // A database the tool cannot use: a clear message naming the file, the file left as it
    // was, and nothing recorded (nor said to be).
    void unusableDatabase_data()
    {
        // An empty content means the file is made in the test according to kind. A non-empty
        // content is written to the path as it is.
        QTest::addColumn<QByteArray>("content"); // "" : made by the test
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected");
        QTest::newRow("a text file") << QByteArray("date;numero_serie\r\n2024;00004711\r\n") << ""
                                     << "endommagée";
        // The header text of an SQLite file followed by filler, 16 + 4080 = 4096 bytes in all, so
        // the file looks like a database at first glance but cannot be read.
        QTest::newRow("damaged") << QByteArray("SQLite format 3\0", 16) + QByteArray(4080, '\x5a') << ""
                                 << "endommagée";
        QTest::newRow("another tool's database") << QByteArray() << "foreign"
                                                 << "n'est pas une base des flashages";
        QTest::newRow("newer version") << QByteArray() << "newer"
                                       << "plus récente";
        QTest::newRow("its folder cannot be made") << QByteArray() << "folder"
                                                   << "ne peut pas être ouverte";
    }
    void unusableDatabase()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        QString path = dir.filePath("poste.sqlite");
        if (!content.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        } else if (kind == "folder") {
            QFile f(dir.filePath("fichier"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            // A plain file named "fichier" stands where the folder should be, so the folder of the
            // database cannot be created.
            path = dir.filePath("fichier/poste.sqlite"); // a file where the folder should be
        } else {
            {
                QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "made");
                db.setDatabaseName(path);
                QVERIFY(db.open());
                QSqlQuery q(db);
                if (kind == "foreign")
                    QVERIFY(q.exec("CREATE TABLE clients (nom TEXT)"));
                else
                    QVERIFY(
                        q.exec("CREATE TABLE schema_version (version INTEGER)") &&
                        q.exec(QStringLiteral("INSERT INTO schema_version VALUES (%1)").arg(RecordSchemaVersion + 1)));
                // The query is finished and the database closed before the connection is removed,
                // so that no handle is left on the file when TStationRecords opens it.
                q.finish();
                db.close();
            }
            QSqlDatabase::removeDatabase("made");
        }
        // The bytes are taken before the open, so the comparison at the end proves the failed open
        // wrote nothing.
        const QByteArray before = ReadFile(path);
        TStationRecords records(path, QStringLiteral("P"));
        QString error;
        QVERIFY(!records.Open(&error));
        QVERIFY2(error.contains(expected), qPrintable(error));
        // The message may give the full path in native separators or only the file name; either
        // one satisfies the test.
        QVERIFY2(error.contains(QDir::toNativeSeparators(path)) || error.contains(QFileInfo(path).fileName()),
                 qPrintable(error));
        QVERIFY(!records.IsOpen());
        // After a failed open, appending must also fail and say that the record was not kept,
        // rather than pretend it was stored.
        QVERIFY(!records.Append(SampleRecord(), &error));
        QVERIFY2(error.contains("n'est pas enregistré"), qPrintable(error));
        QCOMPARE(ReadFile(path), before);
    }

    // Another writer holding the file beyond the time-out: the record is refused with a
    // message, and the next one, once the file is free, is kept.
    void lockedBeyondTheTimeOut()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("poste.sqlite");
        // The third argument is the lock time-out in milliseconds, kept short so the test does not
        // wait long.
        TStationRecords records(path, QStringLiteral("P"), 200);
        QString error;
        QVERIFY2(records.Open(&error), qPrintable(error));
        TSqlConnection other;
        QVERIFY(other.OpenStation(path, &error));
        QSqlDatabase db = other.Db();
        QSqlQuery lock(db);
        // An exclusive transaction on a second connection blocks every writer until the COMMIT.
        QVERIFY(lock.exec("BEGIN EXCLUSIVE"));
        QElapsedTimer t;
        t.start();
        QVERIFY(!records.Append(SampleRecord(), &error));
        QVERIFY2(error.contains("n'est pas enregistré") && error.contains("poste.sqlite"), qPrintable(error));
        // The append must have waited for the time-out before giving up; the bound is 150 rather
        // than 200 to leave some slack for the timer.
        QVERIFY(t.elapsed() >= 150);
        QVERIFY(lock.exec("COMMIT"));
        QVERIFY2(records.Append(SampleRecord(), &error), qPrintable(error));
        // Only the second record is there: the refused one was not kept or queued for later.
        QCOMPARE(CountRecords(db, {}), 1);
    }

    // The settings: empty keys give the defaults; the server's text is checked.
    // The tool keeps the database open while a command line opens, reads and closes it,
    // even after the tool's own locks on the file are gone (a descriptor of the file opened
    // and closed elsewhere in the process drops them): the journal files stay on the disk,
    // so the records the tool writes next are seen by the others, a connection the tool
    // opens later reads the file, and the file is sound.
    void journalKeptWhenAnotherProcessCloses()
    {
        Station s(QStringLiteral("POSTE-1"));
        TStationRecords tool(s.Database(), QStringLiteral("POSTE-1"));
        QString error;
        QVERIFY2(tool.Open(&error), qPrintable(error));
        QVERIFY2(tool.Append(SampleRecord(QStringLiteral("00000001")), &error), qPrintable(error));
        {
            // The descriptor is opened and closed at once, which is what drops the tool's own
            // locks on the file.
            QFile elsewhere(s.Database());
            QVERIFY(elsewhere.open(QIODevice::ReadOnly));
        }
        Station::Run read = s.Cli({"history", "--csv"});
        QVERIFY2(read.Code == 0, read.Err.constData());
        // The CSV holds a header line and one record, so 2 lines.
        QCOMPARE(read.Out.count('\n'), 2);
        // Both side files of the write-ahead journal must still be there after the command line
        // has closed its connection.
        QVERIFY(QFile::exists(s.Database() + "-wal") && QFile::exists(s.Database() + "-shm"));

        QVERIFY2(tool.Append(SampleRecord(QStringLiteral("00000002")), &error), qPrintable(error));
        Station::Run flash = s.Cli(s.FlashArgs(1, 1));
        QVERIFY2(flash.Code == 0, flash.Err.constData());
        QVERIFY2(tool.Append(SampleRecord(QStringLiteral("00000003")), &error), qPrintable(error));
        read = s.Cli({"history", "--csv"});
        QVERIFY2(read.Code == 0, read.Err.constData());
        // Records 00000001 and 00000002, the flash made by the command line and record 00000003
        // give 4 records, plus the header: 5 lines.
        QCOMPARE(read.Out.count('\n'), 5);

        TSqlConnection later;
        QVERIFY2(later.OpenStation(s.Database(), &error), qPrintable(error));
        QSqlDatabase db = later.Db();
        // A connection opened afterwards must see all four records, the command line's included.
        QCOMPARE(CountRecords(db, {}), 4);
        QSqlQuery check(db);
        QVERIFY(check.exec(QStringLiteral("PRAGMA integrity_check")) && check.next());
        QCOMPARE(check.value(0).toString(), QStringLiteral("ok"));
    }

    // The section and key names are matched without regard to case: the defaults case uses
    // [HISTORIQUE] and BASE, the set case [historique] and base.
    void settings()
    {
        const TRecordSettings none = ReadRecordSettings(TIniFile::FromBytes("[HISTORIQUE]\r\nBASE=\r\n"));
        QVERIFY(none.DatabasePath.endsWith("/ParamZIV8O5/ZIV8O5-flashages.sqlite"));
        QCOMPARE(none.Station, QSysInfo::machineHostName());
        QVERIFY(none.Server.isEmpty());
        const TRecordSettings set = ReadRecordSettings(TIniFile::FromBytes(
            "[historique]\r\nbase=/srv/b.sqlite\r\nposte=Ligne 2\r\nserveur=host=srv-usine port=5432 dbname=ziv8o5 "
            "user=atelier\r\n"));
        QCOMPARE(set.DatabasePath, QStringLiteral("/srv/b.sqlite"));
        QCOMPARE(set.Station, QStringLiteral("Ligne 2"));
        TServerParams p;
        QString error;
        QVERIFY2(ParseServerParams(set.Server, &p, &error), qPrintable(error));
        QCOMPARE(p.Host, QStringLiteral("srv-usine"));
        QCOMPARE(p.Port, 5432);
        QCOMPARE(p.Database, QStringLiteral("ziv8o5"));
        QCOMPARE(p.User, QStringLiteral("atelier"));
        // Even when the settings do not ask for it, the parsed options carry a connect_timeout, so
        // an absent server makes the connection fail instead of hanging.
        QVERIFY(p.Options.contains("connect_timeout="));
        // A quoted value may hold a space. It comes back without its quotes in Host, while the
        // options keep their values quoted.
        QVERIFY(ParseServerParams("host='srv usine' sslmode=require", &p, &error));
        QCOMPARE(p.Host, QStringLiteral("srv usine"));
        QVERIFY(p.Options.contains("sslmode='require'"));
        // The password has no place in the settings file; a text that is no key=value neither.
        QVERIFY(!ParseServerParams("host=srv password=secret", &p, &error));
        // The refusal points to the pgpass file as the place for the password.
        QVERIFY2(error.contains("pgpass"), qPrintable(error));
        QVERIFY(!ParseServerParams("srv-usine", &p, &error));
        // A port number out of range is refused rather than cut down to size.
        QVERIFY(!ParseServerParams("host=srv port=99999", &p, &error));
    }
};

ZIV_TEST(StationRecordsTest)
#include "StationRecordsTest.moc"
