// ziv8o5 flash with several ports: the slots run at once against virtual blocks'
// executables, their events followed in JSON, their faults kept to their slots.
#include "CliSupport.h"
#include "PtySupport.h"
#include "common/TestRegistry.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest/QtTest>

using namespace ziv::test;

namespace {
// The JSON events of standard output, each line one object.
QList<QJsonObject> Events(const QByteArray& out)
{
    // Each non-empty line of standard output must parse as a JSON object; any other line aborts
    // the whole run through qFatal, so a stray human-readable line on standard output under --json
    // cannot slip past as a skipped event.
    QList<QJsonObject> events;
    for (const QByteArray& line : out.split('\n')) {
        // Splitting on '\n' leaves an empty element after the final newline, and that element is
        // not an event.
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
    void interruptStopsEverySlot();
    void loopWithSwaps();
};

void CliStationTest::slotsAtOnceInJson()
{
    // Four blocks: two that behave, one that corrupts a byte and one that falls silent after 7
    // frames, so the good slots must still succeed next to the bad ones.
    TBlockProcess good1({"--busy-ms", "50", "--serial", "00007001"});
    TBlockProcess good2({"--busy-ms", "50", "--serial", "00007002"});
    TBlockProcess wrongByte({"--busy-ms", "50", "--serial", "00007003", "--corrupt", "1"});
    TBlockProcess silent({"--busy-ms", "50", "--serial", "00007004", "--silent-after", "7"});
    // The bench settings name good1's port, but the four --port options decide which ports are
    // used.
    CliBench b(good1.Path());
    b.Write("p.KRV", Program);
    const CliRun r = b.Cli({"flash", b.Path("p.KRV"), "--json", "--port", good1.Path(), "--port", good2.Path(),
                            "--port", wrongByte.Path(), "--port", silent.Path()});
    // Exit status 1 because slots 3 and 4 fail, even though slots 1 and 2 succeed.
    QCOMPARE(r.code, 1);
    const QList<QJsonObject> events = Events(r.out);
    // Every event, not only the last, carries these five keys.
    for (const QJsonObject& e : events)
        for (const char* key : {"slot", "port", "serial", "phase", "percent"})
            QVERIFY2(e.contains(key), key);
    const QMap<int, QJsonObject> last = Last(events);
    // One entry for each slot, numbered from 1 in the order of the --port options, as the slot 1
    // port check below confirms.
    QCOMPARE(last.size(), 4);
    for (int slot : {1, 2}) {
        QCOMPARE(last[slot]["result"].toString(), QString("ok"));
        // Each good slot keeps a copy named after its block's serial; for example, slot 2 gives
        // 00007002.KRV.
        QCOMPARE(last[slot]["copy"].toString(), b.Path(QStringLiteral("0000700%1.KRV").arg(slot)));
        QVERIFY(QFile::exists(last[slot]["copy"].toString()));
    }
    // The corrupted byte only shows up when the block is read back, so it is reported at
    // verification as a fault of the block, with a mismatch count.
    QCOMPARE(last[3]["result"].toString(), QString("verification"));
    QCOMPARE(last[3]["fault"].toString(), QString("bloc"));
    QVERIFY(last[3]["mismatches"].toInt() > 0);
    // The block that falls silent stops the transfer itself; that is reported as a station fault,
    // and no copy is kept.
    QCOMPARE(last[4]["result"].toString(), QString("transfert"));
    QCOMPARE(last[4]["fault"].toString(), QString("poste"));
    QCOMPARE(last[4]["copy"].toString(), QString());
    // Final events also carry these keys when a slot failed, with copy then holding an empty
    // string.
    for (const QJsonObject& e : last)
        for (const char* key : {"reason", "mismatches", "duration", "copy"})
            QVERIFY2(e.contains(key), key);
    QCOMPARE(last[1]["port"].toString(), good1.Path());
    // The human lines name their slot; the history has one line a slot, its port last.
    QVERIFY2(r.err.contains("[3 " + wrongByte.Path().toUtf8() + "] verification"), r.err);
    // One header line plus one line for each of the four slots gives 5 lines once the trailing
    // newline is trimmed.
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
    // The port is never reached, because every case is refused as wrong use before anything is
    // opened.
    CliBench b("unused");
    b.Write("p.KRV", Program);
    for (QString& a : args)
        if (a.endsWith(".KRV"))
            a = b.Path(a);
    const CliRun r = b.Cli(args);
    // Status 2 marks wrong use, as distinct from a failed job (1); nothing goes to standard output
    // and no history is started.
    QCOMPARE(r.code, 2);
    QVERIFY(r.out.isEmpty());
    QVERIFY(!QFile::exists(b.Path("ZIV8O5-historique.csv")));
}

void CliStationTest::interruptStopsEverySlot()
{
    // On a line at 9600 baud, Ctrl-C in the middle of the records: every slot ends within
    // a second, none as a success, each saying what its block now holds.
    TBlockProcess one({"--baud", "9600", "--busy-ms", "50", "--serial", "00008001"});
    TBlockProcess two({"--baud", "9600", "--busy-ms", "50", "--serial", "00008002"});
    CliBench b(one.Path());
    b.Write("p.KRV", Program);
    const std::unique_ptr<CliProcess> p =
        b.Start({"flash", b.Path("p.KRV"), "--json", "--port", one.Path(), "--port", two.Path()});
    // The interrupt is sent as soon as the command's standard error shows "envoi 40", which is in
    // the middle of the records at 9600 baud.
    p->InterruptAfter("envoi 40", 0);
    const CliRun r = p->Finish();
    // 130 is the usual status for a process stopped by SIGINT (128 + 2).
    QCOMPARE(r.code, 130);
    QVERIFY2(r.afterInterruptMs < 1000, qPrintable(QString::number(r.afterInterruptMs)));
    const QMap<int, QJsonObject> last = Last(Events(r.out));
    QCOMPARE(last.size(), 2);
    for (const QJsonObject& e : last) {
        QVERIFY(e["result"].toString() != "ok");
        // A stopped slot must say whether its block holds an incomplete program or nothing was
        // sent.
        QVERIFY2(e["reason"].toString().contains("incomplet") || e["reason"].toString().contains("rien n'est envoy"),
                 qPrintable(e["reason"].toString()));
    }
}

void CliStationTest::loopWithSwaps()
{
    // --loop on two blocks of one process: each flashed, swapped once, the new one flashed;
    // Ctrl-C ends the loop with 130, and the history holds the four attempts.
    TBlockProcess blocks({"--count", "2", "--busy-ms", "50", "--serial", "00009001"});
    // With --count 2, the block process prints its second port's path as its next line.
    const QString second = blocks.NextLine();
    CliBench b(blocks.Path());
    b.Write("p.KRV", Program);
    const std::unique_ptr<CliProcess> p =
        b.Start({"flash", b.Path("p.KRV"), "--loop", "--json", "--port", blocks.Path(), "--port", second});
    // The first round is done once both copies, named by the starting serials, exist.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(b.Path("00009001.KRV")) && QFile::exists(b.Path("00009002.KRV")), 20000);
    // The block process is told to swap each block for one with a new serial, which the loop must
    // notice and flash.
    blocks.Tell("bloc 1 remplacer 3000 00009101");
    blocks.Tell("bloc 2 remplacer 3000 00009102");
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(b.Path("00009101.KRV")) && QFile::exists(b.Path("00009102.KRV")), 20000);
    // Header plus four attempts gives five newlines; waiting for them first makes the interrupt
    // land while the loop is idle.
    QTRY_COMPARE_WITH_TIMEOUT(b.Read("ZIV8O5-historique.csv").count('\n'), qsizetype(5), 10000);
    p->InterruptAfter("", 0);
    const CliRun r = p->Finish();
    QCOMPARE(r.code, 130);
    // The interrupt arrives while the loop is idle, so it adds no history line.
    QCOMPARE(b.Read("ZIV8O5-historique.csv").count('\n'), qsizetype(5));
    int results = 0;
    for (const QJsonObject& e : Events(r.out))
        results += e.contains("result") && e["result"].toString() == "ok";
    QCOMPARE(results, 4);
}

ZIV_TEST(CliStationTest)
#include "CliStationTest.moc"
