// Every flash of the command line into the station's database, and ziv8o5 history.
#include "common/RecordsFixture.h"
#include "common/TestRegistry.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <memory>

using namespace ziv;
using namespace ziv::test;

// Each test runs the command through a Station fixture. shared_ holds the one station that
// history() builds on its first row and reuses for every later row; cleanupTestCase releases it.
class CliHistoryTest : public QObject {
    Q_OBJECT
    std::unique_ptr<Station> shared_;

private slots:
    // The shared station lives across all rows of history(), so it is destroyed here, once, after
    // every slot has run.
    void cleanupTestCase() { shared_.reset(); }

    // One flash and a station of three slots: one record each, with what the flash knew.
    void flashesAreRecorded()
    {
        Station s(QStringLiteral("POSTE-1"));
        // One flash on the virtual port gives one record. FlashArgs(2, 3) then flashes the
        // three-slot station, so 1 + 3 = 4 records are expected below.
        Station::Run run = s.Cli({"--port", "BLOC-VIRTUEL-1", "flash", s.Path("p.KRV")});
        QVERIFY2(run.Code == 0, run.Err.constData());
        run = s.Cli(s.FlashArgs(2, 3));
        QVERIFY2(run.Code == 0, run.Err.constData());
        const QVector<TFlashRecord> all = s.Records();
        QCOMPARE(all.size(), 4);
        QFile program(s.Path("p.KRV"));
        QVERIFY(program.open(QIODevice::ReadOnly));
        // SHA-256 of the program file's bytes as hex; every record must carry this same value.
        const QString sha =
            QString::fromLatin1(QCryptographicHash::hash(program.readAll(), QCryptographicHash::Sha256).toHex());
        QStringList serials;
        for (const TFlashRecord& r : all) {
            QCOMPARE(r.Station, QStringLiteral("POSTE-1"));
            QCOMPARE(r.Result, QStringLiteral("ok"));
            QCOMPARE(r.Program, QStringLiteral("p.KRV"));
            QCOMPARE(r.Sha256, sha);
            QVERIFY(r.Port.startsWith("BLOC-VIRTUEL-"));
            QVERIFY(r.Start.isValid() && r.End >= r.Start);
            // A phase time of -1 marks a phase never reached (see failureRecorded), so all four
            // being >= 0 shows each successful flash went through every phase, the copy included.
            QVERIFY(r.PhaseMs[TFlashPhase::Identifying] >= 0 && r.PhaseMs[TFlashPhase::Sending] >= 0 &&
                    r.PhaseMs[TFlashPhase::Verifying] >= 0 && r.PhaseMs[TFlashPhase::Copy] >= 0);
            // The copy of each block is named after its serial, in the station's directory.
            QCOMPARE(r.CopyPath, s.Path(r.Serial + ".KRV"));
            serials << r.Serial;
        }
        // Sorted so the check does not depend on record order. Four distinct serials means one
        // record per flash with no duplicate.
        serials.sort();
        QCOMPARE(serials, (QStringList{"10000001", "10000002", "10000003", "10000004"}));
    }

    // The database cannot be opened: the flash still succeeds and says the record was not
    // kept; a failed flash is recorded with its reason and whose fault.
    void recordNotKept()
    {
        // The third argument points the database at a path under /proc, where no file can be
        // created, so opening it fails.
        Station s(QStringLiteral("P"), {}, QStringLiteral("/proc/ziv8o5/poste.sqlite"));
        const Station::Run run = s.Cli({"--port", "BLOC-VIRTUEL-1", "flash", s.Path("p.KRV")});
        // Failing to record does not fail the flash: the exit status stays 0.
        QCOMPARE(run.Code, 0);
        QVERIFY2(run.Err.contains("ne peut pas être ouverte") && run.Err.contains("n'est pas enregistré"),
                 run.Err.constData());
        // The copy of the block is still written even though the record is not.
        QVERIFY2(run.Err.contains("Copie enregistrée"), run.Err.constData());
    }
    void failureRecorded()
    {
        // A block that says nothing, on a pseudo-terminal (8 data bits, no parity there).
        QProcess block;
        // The silent block prints its pseudo-terminal path as its first line, read once output is
        // ready (at most 10 s). It never answers, so the flash cannot identify it.
        block.start(ZIV_BIN_DIR "/ziv_virtual_block", {"--silent"});
        QVERIFY(block.waitForReadyRead(10000));
        const QByteArray pty = block.readLine().trimmed();
        Station s(QStringLiteral("P"));
        QFile settings(s.Path("settings.INI"));
        QVERIFY(settings.open(QIODevice::ReadOnly));
        QByteArray text = settings.readAll();
        settings.close();
        // A pseudo-terminal does not take 7 data bits with even parity, so the station's serial
        // settings are switched to 8 bits, no parity.
        s.Write("settings.INI",
                text.replace("BITSDONNEES=7", "BITSDONNEES=8").replace("PARITE=Paire", "PARITE=Aucune"));
        const Station::Run run =
            s.Cli({"--port", QString::fromLocal8Bit(pty), "--wait", "1", "flash", s.Path("p.KRV")});
        // "quitter" ends the virtual block process once the command has run.
        block.write("quitter\n");
        block.closeWriteChannel();
        block.waitForFinished(5000);
        QCOMPARE(run.Code, 1);
        const QVector<TFlashRecord> all = s.Records();
        QCOMPARE(all.size(), 1);
        // A failed flash is recorded with the name of the phase that failed. Identifying got a
        // time, and Sending stays -1 because it was never reached.
        QCOMPARE(all[0].Result, QStringLiteral("identification"));
        QVERIFY(all[0].PhaseMs[TFlashPhase::Identifying] >= 0);
        QCOMPARE(all[0].PhaseMs[TFlashPhase::Sending], -1);
    }

    void history_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("lines"); // of standard output
        // Rows run on the shared station's three flashes. "lines" counts newlines on standard
        // output, one per matching record.
        QTest::newRow("all") << QStringList{} << 0 << 3;
        QTest::newRow("serial") << QStringList{"--serial", "10000002"} << 0 << 1;
        // --program matches on the file name only, so a different directory still finds all three
        // records.
        QTest::newRow("program by file") << QStringList{"--program", "/ailleurs/p.KRV"} << 0 << 3;
        QTest::newRow("program not flashed") << QStringList{"--program", "autre.KRV"} << 0 << 0;
        QTest::newRow("result") << QStringList{"--result", "ok"} << 0 << 3;
        // All three flashes were made today, so --since today keeps them and --until yesterday
        // keeps none.
        QTest::newRow("since today") << QStringList{"--since", QDate::currentDate().toString(Qt::ISODate)} << 0 << 3;
        QTest::newRow("until yesterday") << QStringList{"--until",
                                                        QDate::currentDate().addDays(-1).toString(Qt::ISODate)}
                                         << 0 << 0;
        QTest::newRow("station") << QStringList{"--station", "AUTRE"} << 0 << 0;
        // CSV prints a header line plus one per record: 1 + 3 = 4.
        QTest::newRow("csv: header and lines") << QStringList{"--csv"} << 0 << 4;
        QTest::newRow("json") << QStringList{"--json", "--serial", "10000001"} << 0 << 1;
        // A date not in ISO form (YYYY-MM-DD) is a misuse: exit 2.
        QTest::newRow("bad date") << QStringList{"--since", "02/05/2026"} << 2 << 0;
        QTest::newRow("csv and json") << QStringList{"--csv", "--json"} << 2 << 0;
        QTest::newRow("program and sha") << QStringList{"--program", "p.KRV", "--sha", QString(64, 'a')} << 2 << 0;
        QTest::newRow("push with a filter") << QStringList{"--push", "--serial", "1"} << 2 << 0;
        // --push is well formed but has no server to reach, so it exits 1 rather than 2.
        QTest::newRow("push without a server") << QStringList{"--push"} << 1 << 0;
        // This row holds "voltage", so "history" is not put in front, and the filters reach
        // another command, which rejects them.
        QTest::newRow("filters on another command") << QStringList{"voltage", "--serial", "1"} << 2 << 0;
    }
    void history()
    {
        // Built on the first row only, with FlashArgs(1, 3) giving the three records that every
        // row counts.
        if (!shared_) { // one station's records for every row
            shared_ = std::make_unique<Station>(QStringLiteral("POSTE-1"));
            const Station::Run run = shared_->Cli(shared_->FlashArgs(1, 3));
            QVERIFY2(run.Code == 0, run.Err.constData());
        }
        const Station* s = shared_.get();
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(int, lines);
        const QStringList words = args.contains("voltage") ? args : QStringList{"history"} + args;
        const Station::Run run = s->Cli(words);
        QVERIFY2(run.Code == code, run.Err.constData());
        QCOMPARE(static_cast<int>(run.Out.count('\n')), lines);
        if (args.contains("--json") && code == 0) {
            // --json with one serial prints a single object on one line.
            const QJsonObject o = QJsonDocument::fromJson(run.Out.trimmed()).object();
            QCOMPARE(o["serial"].toString(), QStringLiteral("10000001"));
            QCOMPARE(o["station"].toString(), QStringLiteral("POSTE-1"));
            QCOMPARE(o["result"].toString(), QStringLiteral("ok"));
            QVERIFY(o["phases_ms"].toObject().contains("verification"));
        }
        if (args.contains("--csv") && code == 0)
            QVERIFY(run.Out.startsWith("id;poste;operateur;"));
    }

    // history --verify: 0 when every record chains, 1 naming the first that does not, 2
    // when it cannot tell or is misused.
    void verify_data()
    {
        // tamper is an SQL statement run on the database, "remove" to point the settings at a
        // database that does not exist, or empty for no change.
        QTest::addColumn<QString>("tamper"); // on the station's database, after three flashes
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("said");
        QTest::newRow("intact") << "" << QStringList{} << 0 << "intact";
        // Editing row seq 2 breaks the chain from that record on, and the command names n° 2.
        QTest::newRow("a serial edited") << "UPDATE flash SET serial = '1' WHERE seq = 2" << QStringList{} << 1
                                         << "modifié à partir du n° 2 : un flashage a été modifié";
        QTest::newRow("the first record deleted")
            << "DELETE FROM flash WHERE seq = 1" << QStringList{} << 1 << "modifié à partir du n° 1 : un numéro manque";
        QTest::newRow("no database") << "remove" << QStringList{} << 2 << "n'existe pas";
        QTest::newRow("another station, no server") << "" << QStringList{"--station", "AUTRE"} << 2 << "aucun serveur";
        // --verify with a filter is a misuse; the message names --station, the one option it
        // accepts.
        QTest::newRow("with a filter") << "" << QStringList{"--serial", "1"} << 2 << "--station";
    }
    void verify()
    {
        QFETCH(QString, tamper);
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, said);
        Station s(QStringLiteral("POSTE-1"));
        if (tamper == "remove") {
            // The settings are replaced by a single BASE entry for a file never created, and no
            // flash is made.
            s.Write("settings.INI", "[HISTORIQUE]\r\nBASE=" + s.Path("absente.sqlite").toLocal8Bit() + "\r\n");
        } else {
            const Station::Run run = s.Cli(s.FlashArgs(1, 3));
            QVERIFY2(run.Code == 0, run.Err.constData());
        }
        // Tampering goes straight through SQL on the station's database, after the flashes, so the
        // command finds it only by checking the chain.
        if (!tamper.isEmpty() && tamper != "remove") {
            TSqlConnection c;
            QString error;
            QVERIFY(c.OpenStation(s.Database(), &error));
            QSqlDatabase db = c.Db();
            QSqlQuery q(db);
            QVERIFY(q.exec(tamper));
        }
        const Station::Run run = s.Cli(QStringList{"history", "--verify"} + args);
        QVERIFY2(run.Code == code, run.Err.constData());
        // The verdict for 0 and 1 is on standard output; errors and misuse (2) are on the error
        // output.
        const QString shown = QString::fromUtf8(code == 0 || code == 1 ? run.Out : run.Err);
        QVERIFY2(shown.contains(said), qPrintable(shown));
        if (code == 0)
            QVERIFY2(run.Out.contains("3 flashage(s), dernier n° 3"), run.Out.constData());
    }
};

ZIV_TEST(CliHistoryTest)
#include "CliHistoryTest.moc"
