// The release gate in a station of several slots, each an in-process virtual block on a link
// clock of its own: a program not released, or revoked, is written into no block, and each
// attempt is recorded as refused with why; a revocation reaches a slot that is running.
#include "common/GateFixture.h"
#include "common/LinkDoubles.h"
#include "common/Programs.h"
#include "common/SlotBlocks.h"
#include "common/TestClock.h"
#include "common/TestRegistry.h"
#include "sim/port/VirtualPort.h"
#include "station/FlashStation.h"
#include "station/ReleaseGate.h"

#include <QFile>
#include <QtTest/QtTest>

using namespace ziv;
using namespace ziv::test;

namespace {

// A station over the gate, its program file, and blocks with their clocks.
struct GateBench : TSlotBlocks {
    GateStation station;
    TStationRecords records{station.Database(), QStringLiteral("POSTE-Q")};
    TReleaseGate gate{station.Settings()};
    TFlashSource source;
    std::vector<TSlotEvent> finals;

    GateBench()
    {
        QString error;
        const QString path = station.Path("prog.KRV");
        if (!TwoEquations().SaveToFile(path, &error) || !ReadFlashSource(path, &source, &error) ||
            !records.Open(&error))
            qFatal("%s", qPrintable(error));
        records.SetOperator(QStringLiteral("Anne"));
    }
    ~GateBench()
    {
        for (auto& clock : clocks)
            clock->Release();
    }
    TStationOptions Options(bool loop) const
    {
        TStationOptions o;
        o.Loop = loop;
        o.Transfer.LogPath = station.Path("EnvoiKRV.txt");
        o.Line.Parity = "Paire";
        o.Records = const_cast<TStationRecords*>(&records);
        o.Gate = &gate;
        return o;
    }
    sim::TVirtualBlock& AddBlock(TFlashStation& flash, const std::string& serial)
    {
        sim::TVirtualBlock& block = TSlotBlocks::AddBlock(flash, serial);
        if (blocks.size() == 1) // every slot's events, once
            QObject::connect(&flash, &TFlashStation::SlotChanged, &flash, [this](const TSlotEvent& e) {
                if (e.Final)
                    finals.push_back(e);
            });
        return block;
    }
};

// Whether the block was sent anything but its identification and serial number requests,
// or holds a program.
bool Written(const sim::TVirtualBlock& block)
{
    const auto lock = block.Lock();
    for (const std::string& command : block.Received)
        if (command != "M" && command != "N")
            return true;
    for (uint8_t byte : block.Program)
        if (byte != 0)
            return true;
    return false;
}

} // namespace

class StationGateTest : public QObject {
    Q_OBJECT
private slots:
    void everySlotAsksTheGate_data();
    void everySlotAsksTheGate();
    void revocationReachesARunningSlot();
};

void StationGateTest::everySlotAsksTheGate_data()
{
    QTest::addColumn<int>("state");
    QTest::newRow("never released") << int(TReleaseState::Never);
    QTest::newRow("revoked") << int(TReleaseState::Revoked);
    QTest::newRow("released") << int(TReleaseState::Released);
}

void StationGateTest::everySlotAsksTheGate()
{
    QFETCH(int, state);
    const bool released = static_cast<TReleaseState>(state) == TReleaseState::Released;
    GateBench b;
    const TAdressage table = sim::TVirtualBlock::ShippedAddressing();
    QString error;
    QVERIFY2(b.station.Leave(static_cast<TReleaseState>(state), TwoEquations(), table, &error), qPrintable(error));
    TFlashStation flash(TwoEquations(), b.source, table, b.Options(false));
    b.AddBlock(flash, "47000001");
    b.AddBlock(flash, "47000002");
    QVERIFY(flash.StartAll());
    QVERIFY(flash.WaitAllEnded(60000));

    const QString digest = GateStation::DigestOf(TwoEquations(), table);
    QCOMPARE(b.finals.size(), size_t(2));
    for (const TSlotEvent& e : b.finals) {
        QCOMPARE(e.Report.Outcome, released ? TFlashOutcome::Ok : TFlashOutcome::NonLibere);
        if (!released) {
            // Why, naming the program's digest, on the tile as in the record; the station's fault.
            QVERIFY2(e.Reason.contains(ShortDigest(digest)), qPrintable(e.Reason));
            QCOMPARE(e.Side, TFaultSide::Station);
        }
    }
    for (const auto& block : b.blocks)
        QCOMPARE(Written(*block), released);
    const QVector<TFlashRecord> all = b.station.Records();
    QCOMPARE(all.size(), 2);
    for (const TFlashRecord& r : all) {
        QCOMPARE(r.Result, released ? QStringLiteral("ok") : QStringLiteral("non-libere"));
        QCOMPARE(r.Fault, released ? QString() : QStringLiteral("poste"));
        QCOMPARE(r.Reason, b.finals.front().Reason);
        QCOMPARE(r.Digest, digest);
        QCOMPARE(r.Operator, QStringLiteral("Anne"));
        QVERIFY(r.Serial.startsWith("4700000"));
    }
    QFile history(b.station.Path(QString::fromLatin1(FlashHistoryFileName)));
    QVERIFY(history.open(QIODevice::ReadOnly));
    QCOMPARE(history.readAll().count(released ? ";ok;" : ";non-libere;"), 2);
}

// The gate is asked before each block: the block after a revocation is refused, though the
// slot was started with the program released.
void StationGateTest::revocationReachesARunningSlot()
{
    GateBench b;
    const TAdressage table = sim::TVirtualBlock::ShippedAddressing();
    QString error;
    QVERIFY2(b.station.Leave(TReleaseState::Released, TwoEquations(), table, &error), qPrintable(error));
    TFlashStation flash(TwoEquations(), b.source, table, b.Options(true));
    sim::TVirtualBlock& block = b.AddBlock(flash, "48000001");
    connect(&flash, &TFlashStation::SlotChanged, &flash, [&](const TSlotEvent& e) {
        if (!e.Final || e.Report.Outcome != TFlashOutcome::Ok)
            return;
        QString why;
        QVERIFY2(b.station.Revoke(GateStation::DigestOf(TwoEquations(), table), &why), qPrintable(why));
        const auto lock = block.Lock();
        block.TakeAwayAndReplace(700, "48000002"); // an empty block in its place
    });
    QVERIFY(flash.StartAll());
    QTRY_COMPARE_WITH_TIMEOUT(b.finals.size(), size_t(2), 60000);
    flash.StopAll();
    QVERIFY(flash.WaitAllEnded(60000));

    QCOMPARE(b.finals[0].Report.Outcome, TFlashOutcome::Ok);
    QCOMPARE(b.finals[1].Report.Outcome, TFlashOutcome::NonLibere);
    QCOMPARE(b.finals[1].Report.Serial, std::string("48000002"));
    {
        const auto lock = block.Lock();
        QCOMPARE(static_cast<int>(std::count(block.Received.begin(), block.Received.end(), "I00")), 1);
        QVERIFY(std::all_of(block.Program.begin(), block.Program.end(), [](uint8_t v) { return v == 0; }));
    }
    const QVector<TFlashRecord> all = b.station.Records();
    QCOMPARE(all.size(), 2);
    QCOMPARE(all[1].Result, QStringLiteral("non-libere"));
    QCOMPARE(all[1].Serial, QStringLiteral("48000002"));
}

ZIV_TEST(StationGateTest)
#include "StationGateTest.moc"
