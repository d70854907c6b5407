// ziv8o5 flash with several ports: the slots run at once against virtual blocks'
// executables, their events followed in JSON, their faults kept to their slots.
#include "common/CliSupport.h"
#include "common/PtySupport.h"
#include "common/TestRegistry.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtTest/QtTest>

using namespace ziv::test;

namespace {
// The JSON events of standard output, each line one object.
QList<QJsonObject> Events(const QByteArray& out)
{
    QList<QJsonObject> events;
    for (const QByteArray& line : out.split('\n')) {
        if (line.isEmpty())
            continue;
        QJsonParseError error;
        const QJsonDocument d = QJsonDocument::fromJson(line, &error);
        if (error.error != QJsonParseError::NoError || !d.isObject())
            qFatal("not a JSON object: %s", line.constData());
        events << d.object();
    }
    return events;
}
// Each slot's last event.
QMap<int, QJsonObject> Last(const QList<QJsonObject>& events)
{
    QMap<int, QJsonObject> last;
    for (const QJsonObject& e : events)
        last[e["slot"].toInt()] = e;
    return last;
}
} // namespace

class CliStationTest : public QObject {
    Q_OBJECT
private slots:
    void slotsAtOnceInJson();
    void wrongUse_data();
    void wrongUse();
    void interruptStopsEverySlot_data();
    void interruptStopsEverySlot();
    void stoppedAtOnceLeavesEverySlotsLine_data();
    void stoppedAtOnceLeavesEverySlotsLine();
    void incompleteProgramRefusedOnce();
    void loopWithSwaps();
    void checksumsOneRule();
};

void CliStationTest::slotsAtOnceInJson()
{
    TBlockProcess good1({"--busy-ms", "50", "--serial", "00007001"});
    TBlockProcess good2({"--busy-ms", "50", "--serial", "00007002"});
    TBlockProcess wrongByte({"--busy-ms", "50", "--serial", "00007003", "--corrupt", "1"});
    TBlockProcess silent({"--busy-ms", "50", "--serial", "00007004", "--silent-after", "7"});
    CliBench b(good1.Path());
    b.Write("p.KRV", Program);
    const CliRun r = b.Cli({"flash", b.Path("p.KRV"), "--json", "--port", good1.Path(), "--port", good2.Path(),
                            "--port", wrongByte.Path(), "--port", silent.Path()});
    QCOMPARE(r.code, 1);
    const QList<QJsonObject> events = Events(r.out);
    for (const QJsonObject& e : events)
        for (const char* key : {"slot", "port", "serial", "phase", "percent"})
            QVERIFY2(e.contains(key), key);
    const QMap<int, QJsonObject> last = Last(events);
    QCOMPARE(last.size(), 4);
    for (int slot : {1, 2}) {
        QCOMPARE(last[slot]["result"].toString(), QString("ok"));
        QCOMPARE(last[slot]["copy"].toString(), b.Path(QStringLiteral("0000700%1.KRV").arg(slot)));
        QVERIFY(QFile::exists(last[slot]["copy"].toString()));
    }
    QCOMPARE(last[3]["result"].toString(), QString("verification"));
    QCOMPARE(last[3]["fault"].toString(), QString("bloc"));
    QVERIFY(last[3]["mismatches"].toInt() > 0);
    QCOMPARE(last[4]["result"].toString(), QString("transfert"));
    QCOMPARE(last[4]["fault"].toString(), QString("poste"));
    QCOMPARE(last[4]["copy"].toString(), QString());
    for (const QJsonObject& e : last)
        for (const char* key : {"reason", "mismatches", "duration", "copy"})
            QVERIFY2(e.contains(key), key);
    QCOMPARE(last[1]["port"].toString(), good1.Path());
    // A good slot's verification tells the percent of the values read back, up to 100.
    int checked = -1;
    for (const QJsonObject& e : events)
        if (e["slot"].toInt() == 1 && e["phase"].toString() == "verification") {
            QVERIFY(e["percent"].toInt() >= checked);
            checked = e["percent"].toInt();
        }
    QCOMPARE(checked, 100);
    // The human lines name their slot; the history has one line a slot, its port last.
    QVERIFY2(r.err.contains("[3 " + wrongByte.Path().toUtf8() + "] verification"), r.err);
    const QList<QByteArray> history = b.Read("ZIV8O5-historique.csv").trimmed().split('\n');
    QCOMPARE(history.size(), 5);
    QVERIFY(history[0].trimmed().endsWith(";port;connecteur"));
}

void CliStationTest::wrongUse_data()
{
    QTest::addColumn<QStringList>("args");
    // clang-format off
    QTest::newRow("same port twice") << QStringList{"flash", "p.KRV", "--port", "BLOC-VIRTUEL-1", "--port", "BLOC-VIRTUEL-1"};
    QTest::newRow("--loop on voltage") << QStringList{"voltage", "--loop"};
    QTest::newRow("--json on read")    << QStringList{"read", "x.KRV", "--json"};
    // clang-format on
}

void CliStationTest::wrongUse()
{
    QFETCH(QStringList, args);
    CliBench b("unused");
    b.Write("p.KRV", Program);
    for (QString& a : args)
        if (a.endsWith(".KRV"))
            a = b.Path(a);
    const CliRun r = b.Cli(args);
    QCOMPARE(r.code, 2);
    QVERIFY(r.out.isEmpty());
    QVERIFY(!QFile::exists(b.Path("ZIV8O5-historique.csv")));
}

void CliStationTest::interruptStopsEverySlot_data()
{
    QTest::addColumn<QByteArray>("after"); // Ctrl-C once this is on standard error
    QTest::addColumn<QStringList>("holds"); // what a slot may say of its block, one of these
    // clang-format off
    QTest::newRow("in the records")      << QByteArray("envoi 40")
                                         << QStringList{"incomplet", "rien n'est envoy"};
    QTest::newRow("in the verification") << QByteArray("rification ")
                                         << QStringList{"pas vérifié", "incomplet"};
    // clang-format on
}

void CliStationTest::interruptStopsEverySlot()
{
    // On a line at 9600 baud, Ctrl-C during the flash: every slot ends within a second, none
    // as a success, each saying what its block now holds.
    QFETCH(QByteArray, after);
    QFETCH(QStringList, holds);
    TBlockProcess one({"--baud", "9600", "--busy-ms", "50", "--serial", "00008001"});
    TBlockProcess two({"--baud", "9600", "--busy-ms", "50", "--serial", "00008002"});
    CliBench b(one.Path());
    b.Write("p.KRV", Program);
    const std::unique_ptr<CliProcess> p =
        b.Start({"flash", b.Path("p.KRV"), "--json", "--port", one.Path(), "--port", two.Path()});
    p->InterruptAfter(after, 0);
    const CliRun r = p->Finish();
    QCOMPARE(r.code, 130);
    QVERIFY2(r.afterInterruptMs < 1000, qPrintable(QString::number(r.afterInterruptMs)));
    const QMap<int, QJsonObject> last = Last(Events(r.out));
    QCOMPARE(last.size(), 2);
    for (const QJsonObject& e : last) {
        QVERIFY(e["result"].toString() != "ok");
        const QString reason = e["reason"].toString();
        QVERIFY2(std::any_of(holds.begin(), holds.end(), [&](const QString& h) { return reason.contains(h); }),
                 qPrintable(reason));
    }
}

void CliStationTest::stoppedAtOnceLeavesEverySlotsLine_data()
{
    QTest::addColumn<QStringList>("block"); // the options of both blocks
    QTest::addColumn<QByteArray>("after"); // the stop once this is on standard error...
    QTest::addColumn<int>("delayMs"); // ...and this much later
    QTest::addColumn<QList<int>>("stops"); // sent one after the other, each once it is seen
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("result"); // in the line of one slot at least
    const QStringList slow = {"--baud", "9600", "--busy-ms", "50"};
    // clang-format off
    QTest::newRow("SIGTERM in the records")            << slow << QByteArray("envoi 40") << 0
                                                       << QList<int>{SIGTERM} << 143 << "transfert";
    QTest::newRow("second Ctrl-C in the verification") << slow << QByteArray("rification ") << 0
                                                       << QList<int>{SIGINT, SIGINT} << 130 << "verification";
    QTest::newRow("SIGHUP waiting for the blocks")     << QStringList{"--fault", "drop=N"} << QByteArray() << 500
                                                       << QList<int>{SIGHUP} << 129 << "identification";
    // clang-format on
}

// Stopped at once during a flash on two ports, the command still leaves the line of each
// slot's attempt in the history, with its port.
void CliStationTest::stoppedAtOnceLeavesEverySlotsLine()
{
    QFETCH(QStringList, block);
    QFETCH(QByteArray, after);
    QFETCH(int, delayMs);
    QFETCH(QList<int>, stops);
    QFETCH(int, code);
    QFETCH(QString, result);
    TBlockProcess one(block + QStringList{"--serial", "00008101"});
    TBlockProcess two(block + QStringList{"--serial", "00008102"});
    CliBench b(one.Path());
    b.Write("p.KRV", Program);
    const std::unique_ptr<CliProcess> p =
        b.Start({"flash", b.Path("p.KRV"), "--port", one.Path(), "--port", two.Path()});
    p->InterruptAfter(after, delayMs, stops[0]);
    if (stops.size() > 1)
        p->InterruptAfter("Interruption", 0, stops[1]); // once the first one is seen
    const CliRun r = p->Finish();
    QVERIFY2(r.code == code, r.err);
    QList<QByteArray> lines = b.Read("ZIV8O5-historique.csv").split('\n');
    lines.removeAll(QByteArray());
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0].trimmed(),
             QByteArray("date;numero_serie;fichier;sha256;resultat;differences;duree_s;port;connecteur"));
    QStringList ports, results;
    for (const QByteArray& line : lines.mid(1)) {
        QVERIFY2(line.endsWith("\r"), line);
        const QList<QByteArray> fields = line.trimmed().split(';');
        QCOMPARE(fields.size(), 9);
        QCOMPARE(fields[2], QByteArray("p.KRV"));
        QVERIFY2(QRegularExpression("^[0-9]+\\.[0-9]$").match(QString::fromLatin1(fields[6])).hasMatch(), line);
        QVERIFY2(fields[4] != "ok", line);
        ports << QString::fromUtf8(fields[7]);
        results << QString::fromUtf8(fields[4]);
        if (result == "identification")
            QCOMPARE(fields[1], QByteArray());
        else
            QVERIFY2(fields[1] == "00008101" || fields[1] == "00008102", line);
    }
    ports.sort();
    QStringList both = {one.Path(), two.Path()};
    both.sort();
    QCOMPARE(ports, both);
    QVERIFY2(results.contains(result), qPrintable(results.join(' ')));
    QVERIFY(!QFile::exists(b.Path("00008101.KRV")) && !QFile::exists(b.Path("00008102.KRV")));
}

void CliStationTest::incompleteProgramRefusedOnce()
{
    // An operand not given: refused once, before any port is opened; no slot, no event, no
    // history line.
    CliBench b("unused");
    QByteArray program = Program;
    program.replace("Bit1=ent1p", "Bit1=");
    b.Write("p.KRV", program);
    const CliRun r =
        b.Cli({"flash", b.Path("p.KRV"), "--json", "--port", "/dev/ziv8o5-aucun-1", "--port", "/dev/ziv8o5-aucun-2"});
    QCOMPARE(r.code, 1);
    QVERIFY(r.out.isEmpty());
    QCOMPARE(r.err.count("incomplet"), 1);
    QVERIFY2(!r.err.contains("ziv8o5-aucun"), r.err);
    QVERIFY(!QFile::exists(b.Path("ZIV8O5-historique.csv")));
}

void CliStationTest::loopWithSwaps()
{
    // --loop on two blocks of one process: each flashed, swapped once, the new one flashed;
    // Ctrl-C ends the loop with 130, and the history holds the four attempts.
    TBlockProcess blocks({"--count", "2", "--busy-ms", "50", "--serial", "00009001"});
    const QString second = blocks.NextLine();
    CliBench b(blocks.Path());
    b.Write("p.KRV", Program);
    const std::unique_ptr<CliProcess> p =
        b.Start({"flash", b.Path("p.KRV"), "--loop", "--json", "--port", blocks.Path(), "--port", second});
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(b.Path("00009001.KRV")) && QFile::exists(b.Path("00009002.KRV")), 20000);
    blocks.Tell("bloc 1 remplacer 3000 00009101");
    blocks.Tell("bloc 2 remplacer 3000 00009102");
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(b.Path("00009101.KRV")) && QFile::exists(b.Path("00009102.KRV")), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(b.Read("ZIV8O5-historique.csv").count('\n'), qsizetype(5), 10000);
    p->InterruptAfter("", 0);
    const CliRun r = p->Finish();
    QCOMPARE(r.code, 130);
    QCOMPARE(b.Read("ZIV8O5-historique.csv").count('\n'), qsizetype(5));
    // One last event per line of the history.
    int results = 0, finals = 0;
    for (const QJsonObject& e : Events(r.out)) {
        results += e.contains("result") && e["result"].toString() == "ok";
        finals += e["phase"].toString() == "fin";
    }
    QCOMPARE(results, 4);
    QCOMPARE(finals, 4);
    // The summary counts blocks and attempts.
    QVERIFY2(r.err.contains("4 bloc(s) flashé(s) sur 4 ; 4 essai(s) : 4 bon(s), 0 échec(s), 0 arrêté(s)."),
             r.err.constData());
}

// The checksum rule of the one-port flash holds on every slot: a block whose identification
// alone lacks the tool's checksum is never flashed ok; one that computes none is, and its
// event, its line and the history say that nothing was checked.
void CliStationTest::checksumsOneRule()
{
    TBlockProcess markers({"--busy-ms", "50", "--serial", "00007011", "--fault", "bad-sum=M", "--corrupt", "1B0",
                           "--fault", "damaged=K01"});
    TBlockProcess none({"--busy-ms", "50", "--serial", "00007012", "--fault", "bad-sum"});
    CliBench b(markers.Path());
    b.Write("p.KRV", Program);
    const CliRun r = b.Cli({"flash", b.Path("p.KRV"), "--json", "--port", markers.Path(), "--port", none.Path()});
    QCOMPARE(r.code, 1);
    const QMap<int, QJsonObject> last = Last(Events(r.out));
    QCOMPARE(last[1]["result"].toString(), QString("identification"));
    QCOMPARE(last[1]["fault"].toString(), QString("poste"));
    QVERIFY2(last[1]["reason"].toString().contains("sans la somme de contrôle attendue"),
             qPrintable(last[1]["reason"].toString()));
    QVERIFY(!QFile::exists(b.Path("00007011.KRV")));
    QCOMPARE(last[1]["checksums_checked"].toBool(), true);
    QCOMPARE(last[2]["result"].toString(), QString("ok"));
    QVERIFY(QFile::exists(b.Path("00007012.KRV")));
    QCOMPARE(last[2]["checksums_checked"].toBool(), false);
    QVERIFY(last[2]["warning"].toString().startsWith("Sommes de contrôle du bloc non vérifiées"));
    QVERIFY2(r.err.contains("[2 " + none.Path().toUtf8() + "] Sommes de contr"), r.err);
    QVERIFY2(!r.err.contains("[1 " + markers.Path().toUtf8() + "] Sommes de contr"), r.err);
    int lines = 0;
    for (const QByteArray& line : b.Read("ZIV8O5-historique.csv").split('\n'))
        if (line.trimmed().contains(";" + markers.Path().toUtf8() + ";")) {
            ++lines;
            QVERIFY2(line.contains(";identification;"), line);
        }
    QCOMPARE(lines, 1);
}

ZIV_TEST(CliStationTest)
#include "CliStationTest.moc"
