// One rule for the checksums of the block's replies, on the one-port flash and on the
// station alike: a block computes none only if none of its replies carries the tool's
// checksum. The same faulty block is flashed both ways, each on the link's clock, and both
// must end the same way: never a success for a block whose read-back could be damaged
// unseen, a success said to be without checksums for a block that computes none, and a
// value that never came back readable told as such, the line's fault.
#include "common/LinkDoubles.h"
#include "common/Programs.h"
#include "common/TestClock.h"
#include "common/TestRegistry.h"
#include "link/Flash.h"
#include "model/Text.h"
#include "sim/port/VirtualPort.h"
#include "station/FlashRecording.h"
#include "station/FlashStation.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest/QtTest>

using namespace ziv;
using namespace ziv::test;

namespace {

enum TBlockKind {
    Sound, // computes the checksum, stores what it is sent
    // Its identification replies carry a wrong checksum, its other replies the right one; it
    // stores K00 wrong (21 for 20), and every read-back of K00 is damaged back to 20 under
    // the checksum of 21.
    WrongSumOnMarkersOnly,
    WrongSumEverywhere, // computes no checksum: every reply carries a wrong one
    K09NeverReadBack, // computes the checksum; every read-back of K09 comes damaged
};

void Configure(sim::TVirtualBlock& block, TBlockKind kind)
{
    using sim::FaultKind;
    block.BusyMs = 0;
    block.Line = {9600, 7, true, 1};
    switch (kind) {
    case Sound: break;
    case WrongSumOnMarkersOnly:
        block.Faults.push_back({"M", FaultKind::BadSum});
        block.CorruptAddresses = {0x1AF}; // K00
        block.Faults.push_back({"K00", FaultKind::Damaged});
        break;
    case WrongSumEverywhere: block.Faults.push_back({"", FaultKind::BadSum}); break;
    case K09NeverReadBack: block.Faults.push_back({"K09", FaultKind::Damaged}); break;
    }
}

struct TOutcome {
    TFlashReport Report;
    TFaultSide Side = TFaultSide::None;
    QString Reason;
    bool Copy = false;
};

} // namespace

class ChecksumRuleTest : public QObject {
    Q_OBJECT
private slots:
    void bothPathsOneRule_data();
    void bothPathsOneRule();
};

void ChecksumRuleTest::bothPathsOneRule_data()
{
    // clang-format off
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("unchecked"); // flashed without checksums, and said so
    QTest::addColumn<int>("side");       // TFaultSide
    QTest::addColumn<QString>("reason"); // part of the reason, "" for none
    QTest::newRow("sound block") << int(Sound) << true << false << int(TFaultSide::None) << "";
    // Its serial number carries the tool's checksum: checking is on for good, and its
    // identification cannot be believed.
    QTest::newRow("wrong sum on the identification only") << int(WrongSumOnMarkersOnly) << false << false
        << int(TFaultSide::Station) << "sans la somme de contrôle attendue";
    QTest::newRow("wrong sum on every reply") << int(WrongSumEverywhere) << true << true << int(TFaultSide::None) << "";
    QTest::newRow("a value never read back") << int(K09NeverReadBack) << false << false << int(TFaultSide::Station)
        << "Paramètre: K09 Valeur attendu : 29 Valeur non relue";
    // clang-format on
}

void ChecksumRuleTest::bothPathsOneRule()
{
    QFETCH(int, kind);
    QFETCH(bool, ok);
    QFETCH(bool, unchecked);
    QFETCH(int, side);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    const QString path = dir.filePath("prog.KRV");
    TFlashSource source;
    QString error;
    QVERIFY(TwoEquations().SaveToFile(path, &error));
    QVERIFY(ReadFlashSource(path, &source, &error));
    const TAdressage table = sim::TVirtualBlock::ShippedAddressing();
    TTransferOptions transfer;
    transfer.LogPath = dir.filePath("EnvoiKRV.txt");
    const QString copy = dir.filePath("20000001.KRV");

    // The one-port flash.
    TOutcome single;
    TRecordingHost host;
    {
        auto block = std::make_shared<sim::TVirtualBlock>();
        block->NoSerie = "20000001";
        Configure(*block, TBlockKind(kind));
        TRS232 link(host, VirtualPortName, std::make_unique<TVirtualBlockPort>(block, &host.clock));
        link.SetClock(host);
        TProgramme programme = TwoEquations();
        single.Report = FlashProgrammeFile(link, host, programme, source, table, transfer);
        single.Side = FaultSide(single.Report);
        single.Reason = FlashFailureReason(single.Report, link.Port);
        single.Copy = QFile::exists(copy);
        QFile::remove(copy);
    }

    // The station, one slot.
    TOutcome station;
    {
        TStationOptions options;
        options.Transfer = transfer;
        options.Line.Parity = "Paire";
        TFlashStation s(TwoEquations(), source, table, options);
        std::vector<TSlotEvent> finals;
        QObject::connect(&s, &TFlashStation::SlotChanged, &s, [&finals](const TSlotEvent& e) {
            if (e.Final)
                finals.push_back(e);
        });
        auto block = std::make_shared<sim::TVirtualBlock>();
        block->NoSerie = "20000001";
        Configure(*block, TBlockKind(kind));
        TTestClock clock;
        QVERIFY(s.AddSlot(
            LineVirtualPortName(1), nullptr,
            [block, &clock](QString*) { return std::make_unique<TVirtualBlockPort>(block, &clock); }, &clock));
        QVERIFY(s.StartAll());
        QVERIFY(s.WaitAllEnded(60000));
        QCOMPARE(finals.size(), size_t(1));
        station.Report = finals[0].Report;
        station.Side = finals[0].Side;
        station.Reason = finals[0].Reason;
        station.Copy = QFile::exists(copy);
        QCOMPARE(s.TotalGood(), ok ? 1 : 0);
    }

    for (const TOutcome* o : {&single, &station}) {
        const char* which = o == &single ? "one port" : "station";
        QVERIFY2((o->Report.Outcome == TFlashOutcome::Ok) == ok, which);
        QVERIFY2(o->Copy == ok, which);
        QVERIFY2(o->Report.ChecksumsUnchecked == unchecked, which);
        QVERIFY2(int(o->Side) == side, which);
        QVERIFY2(o->Reason.contains(reason), qPrintable(QStringLiteral("%1: %2").arg(which, o->Reason)));
        // A block whose identification cannot be believed is sent nothing.
        if (kind == WrongSumOnMarkersOnly)
            QVERIFY2(!o->Report.Started, which);
        // A value not read back is not one the block wrote otherwise.
        if (kind == K09NeverReadBack)
            QVERIFY2(!o->Reason.contains("Valeur ecrite"), qPrintable(o->Reason));
        // The record says that nothing was checked, as the one-port flash's status bar does.
        const TFlashRecord record = FlashRecordOf(o->Report, QDateTime::currentDateTime(), source, "p", "");
        QCOMPARE(record.Reason.contains(FromCp1252(TRS232::UncheckedChecksumsText())), unchecked);
        QCOMPARE(record.Result, QString(ok ? "ok" : FlashOutcomeName(o->Report.Outcome)));
    }
    if (unchecked)
        QVERIFY(host.HasStatus(FromCp1252(TRS232::UncheckedChecksumsText()).toStdString()));
    // Both paths end alike.
    QCOMPARE(station.Report.Outcome, single.Report.Outcome);
}

ZIV_TEST(ChecksumRuleTest)
#include "ChecksumRuleTest.moc"
