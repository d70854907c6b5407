// A station of several slots, each an in-process virtual block on a link clock of its own:
// a fault stays in its slot, and is told as the block's or the line's; the same serial
// number on two slots, the hands-free loop (a block known by its serial number, whatever
// the line does), and a stop of every slot at once.
#include "station/FlashStation.h"
#include "common/LinkDoubles.h"
#include "common/Programs.h"
#include "common/SlotBlocks.h"
#include "common/TestClock.h"
#include "common/TestRegistry.h"
#include "link/Jobs.h"
#include "model/IniFile.h"
#include "sim/port/VirtualPort.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest/QtTest>

using namespace ziv;
using namespace ziv::test;

namespace {

// A program file in a folder of its own, and blocks with their clocks.
struct TStationFixture : TSlotBlocks {
    QTemporaryDir dir;
    TFlashSource source;
    std::vector<TSlotEvent> events;

    TStationFixture()
    {
        TProgramme p = TwoEquations();
        QString error;
        const QString path = dir.filePath("prog.KRV");
        if (!p.SaveToFile(path, &error) || !ReadFlashSource(path, &source, &error))
            qFatal("%s", qPrintable(error));
    }
    TStationOptions Options(bool loop = false) const
    {
        TStationOptions o;
        o.Loop = loop;
        o.Transfer.LogPath = dir.filePath("EnvoiKRV.txt");
        o.Line.Parity = "Paire"; // the blocks' line below
        return o;
    }
    void Record(TFlashStation& station)
    {
        QObject::connect(&station, &TFlashStation::SlotChanged, &station,
                         [this](const TSlotEvent& e) { events.push_back(e); });
    }
    std::vector<TSlotEvent> Finals(int slot) const
    {
        std::vector<TSlotEvent> out;
        for (const TSlotEvent& e : events)
            if (e.Final && e.Slot == slot)
                out.push_back(e);
        return out;
    }
    QList<QByteArray> HistoryLines() const
    {
        QFile f(dir.filePath(FlashHistoryFileName));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QList<QByteArray> lines = f.readAll().split('\n');
        lines.removeAll(QByteArray());
        for (QByteArray& l : lines)
            l = l.trimmed();
        return lines;
    }
    static int Count(const sim::TVirtualBlock& block, const std::string& command)
    {
        const auto lock = block.Lock();
        return static_cast<int>(std::count(block.Received.begin(), block.Received.end(), command));
    }
};

// Equations of 15 operands each, 16 bytes of program memory apiece.
TProgramme LongProgram(int equations)
{
    TProgramme p;
    p.Reset();
    for (auto& k : p.Parametres)
        k = "00";
    p.Parametres[1] = Hex2(equations);
    const char* names[] = {"pow1", "Bpow2", "ent1m",  "Bent4p",      "mem3",   "Bmem16",   "signal_bp8", "led_t7",
                           "V",    "F",     "tempo2", "Bfin_tempo4", "seuil3", "Bsignal1", "led_b5"};
    for (int e = 0; e < equations; ++e) {
        std::vector<std::string> bits;
        for (int k = 1; k <= 15; ++k)
            bits.push_back(names[(k + e) % 15]);
        p.AddEquation(Eq(22, bits));
    }
    return p;
}

// A line that hangs: from HangFrom for HangMs (on the link's clock) nothing goes through
// (every read waits its time limit out, every frame written is held); then the frames held
// reach the block at once, and their replies come ahead of the next one's.
struct THang {
    std::atomic<qint64> From{-1};
    std::atomic<int> Ms{0};
};

class THangingPort final : public ISerialPort {
public:
    THangingPort(std::unique_ptr<ISerialPort> inner, ILinkClock& clock, std::shared_ptr<THang> hang)
        : inner_(std::move(inner))
        , clock_(clock)
        , hang_(std::move(hang))
    {
    }
    bool IsOpen() const override { return true; }
    void Write(const QByteArray& data) override
    {
        if (Hanging()) {
            held_ += data;
            return;
        }
        Flush();
        inner_->Write(data);
    }
    QByteArray Read(int maxBytes, int timeoutMs) override
    {
        if (Hanging()) {
            clock_.Wait(timeoutMs, {});
            return {};
        }
        Flush();
        return inner_->Read(maxBytes, timeoutMs);
    }
    void PurgeReceive() override
    {
        if (!Hanging())
            inner_->PurgeReceive();
    }

private:
    bool Hanging() const
    {
        const qint64 from = hang_->From.load();
        const qint64 now = clock_.NowMs();
        return from >= 0 && now >= from && now < from + hang_->Ms.load();
    }
    void Flush()
    {
        if (held_.isEmpty())
            return;
        inner_->Write(held_);
        held_.clear();
    }
    std::unique_ptr<ISerialPort> inner_;
    ILinkClock& clock_;
    std::shared_ptr<THang> hang_;
    QByteArray held_;
};

} // namespace

class FlashStationTest : public QObject {
    Q_OBJECT
private slots:
    void faultsStayInTheirSlots();
    void portsChosenTwiceOrMissing();
    void sameSerialOnTwoSlots();
    void loopFlashesEachNewBlockOnce();
    void blockLeftInPlaceThroughASilence();
    void loopKnowsTheBlockByItsSerial_data();
    void loopKnowsTheBlockByItsSerial();
    void stopAllEndsEverySlot_data();
    void stopAllEndsEverySlot();
    void progressAndTimeLeft_data();
    void progressAndTimeLeft();
    void incompleteProgramStartsNoSlot();
    void lineFaultBeforeAnyRecordIsTriedOnceMore();
    void historyNotWritten();
    void slotOverASessionGiven_data();
    void slotOverASessionGiven();
    void connectorOfAPort();
    void portsKeptInTheSettings();
};

void FlashStationTest::faultsStayInTheirSlots()
{
    TStationFixture f;
    TFlashStation station(TwoEquations(), f.source, sim::TVirtualBlock::ShippedAddressing(), f.Options());
    f.Record(station);
    f.AddBlock(station, "20000001");
    f.AddBlock(station, "20000002");
    f.AddBlock(station, "20000003").CorruptAddresses = {0x01}; // stores a wrong byte
    f.AddBlock(station, "20000004").SilentAfter = 7; // goes silent after the first record
    station.StartAll();
    QVERIFY(station.WaitAllEnded(60000));

    for (int slot : {0, 1}) {
        const auto finals = f.Finals(slot);
        QCOMPARE(finals.size(), size_t(1));
        QCOMPARE(finals[0].Report.Outcome, TFlashOutcome::Ok);
        QCOMPARE(finals[0].Side, TFaultSide::None);
        QVERIFY(QFile::exists(f.dir.filePath(QStringLiteral("2000000%1.KRV").arg(slot + 1))));
        QCOMPARE(station.Good(slot), 1);
        QCOMPARE(station.Failed(slot), 0);
    }
    const TSlotEvent wrongByte = f.Finals(2).at(0);
    QCOMPARE(wrongByte.Report.Outcome, TFlashOutcome::Verification);
    QCOMPARE(wrongByte.Side, TFaultSide::Block);
    QVERIFY(wrongByte.Report.Mismatches > 0);
    QVERIFY2(!wrongByte.Reason.isEmpty(), "the mismatch is told");
    const TSlotEvent silent = f.Finals(3).at(0);
    QCOMPARE(silent.Report.Outcome, TFlashOutcome::Transfert);
    QCOMPARE(silent.Side, TFaultSide::Station);
    QVERIFY(!silent.Retried); // records had been sent: nothing is tried behind the user's back
    QVERIFY(!QFile::exists(f.dir.filePath("20000003.KRV")));
    QVERIFY(!QFile::exists(f.dir.filePath("20000004.KRV")));
    QCOMPARE(station.TotalGood(), 2);
    QCOMPARE(station.TotalAttempts(), 4);

    // The phases a tile shows came in order, with the percent of the records sent.
    int lastPercent = -1;
    bool verified = false;
    for (const TSlotEvent& e : f.events)
        if (e.Slot == 0 && e.Phase == TFlashPhase::Sending) {
            QVERIFY(e.Percent >= lastPercent);
            lastPercent = e.Percent;
        } else if (e.Slot == 0 && e.Phase == TFlashPhase::Verifying) {
            verified = true;
        }
    QCOMPARE(lastPercent, 100);
    QVERIFY(verified);

    // One history line a slot, whole, with the slot's port last.
    const QList<QByteArray> lines = f.HistoryLines();
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines[0], QByteArray("date;numero_serie;fichier;sha256;resultat;differences;duree_s;port;connecteur"));
    QStringList seen;
    for (const QByteArray& l : lines.mid(1)) {
        const QList<QByteArray> fields = l.split(';');
        QCOMPARE(fields.size(), 9);
        QCOMPARE(fields[8], QByteArray()); // a virtual block has no connector
        seen << QString::fromUtf8(fields[1] + " " + fields[4] + " " + fields[7]);
    }
    seen.sort();
    QCOMPARE(seen,
             QStringList({"20000001 ok BLOC-VIRTUEL-1", "20000002 ok BLOC-VIRTUEL-2",
                          "20000003 verification BLOC-VIRTUEL-3", "20000004 transfert BLOC-VIRTUEL-4"}));
}

void FlashStationTest::portsChosenTwiceOrMissing()
{
    TStationFixture f;
    TFlashStation station(TwoEquations(), f.source, sim::TVirtualBlock::ShippedAddressing(), f.Options());
    f.Record(station);
    f.AddBlock(station, "20000001");
    QString refusal;
    QVERIFY(!station.AddSlot(LineVirtualPortName(1), &refusal));
    QVERIFY2(refusal.contains("BLOC-VIRTUEL-1"), qPrintable(refusal));
    // A device is one port under any of its names.
    QVERIFY(station.AddSlot("/dev/null", &refusal));
    QVERIFY(QFile::link("/dev/null", f.dir.filePath("lien")));
    QVERIFY(!station.AddSlot(f.dir.filePath("lien").toStdString(), &refusal));
    QCOMPARE(station.SlotCount(), 2);

    // A port that does not open says why in its slot; the other slot flashes its block.
    TFlashStation other(TwoEquations(), f.source, sim::TVirtualBlock::ShippedAddressing(), f.Options());
    f.events.clear();
    f.Record(other);
    QVERIFY(other.AddSlot("/dev/ziv-aucun-port", &refusal));
    f.AddBlock(other, "20000009");
    other.StartAll();
    QVERIFY(other.WaitAllEnded(60000));
    const TSlotEvent missing = f.Finals(0).at(0);
    QCOMPARE(missing.Side, TFaultSide::Station);
    QVERIFY2(missing.Reason.contains("ziv-aucun-port"), qPrintable(missing.Reason));
    QCOMPARE(f.Finals(1).at(0).Report.Outcome, TFlashOutcome::Ok);
    QCOMPARE(other.Failed(0), 1);
}

void FlashStationTest::sameSerialOnTwoSlots()
{
    TStationFixture f;
    TFlashStation station(TwoEquations(), f.source, sim::TVirtualBlock::ShippedAddressing(), f.Options());
    f.Record(station);
    sim::TVirtualBlock& a = f.AddBlock(station, "30000000");
    sim::TVirtualBlock& b = f.AddBlock(station, "30000000");
    station.StartAll();
    QVERIFY(station.WaitAllEnded(60000));

    // One slot flashes; the other is refused before anything is sent to its block, and
    // both say why.
    const TSlotEvent first = f.Finals(0).at(0);
    const TSlotEvent second = f.Finals(1).at(0);
    const bool firstWon = first.Report.Outcome == TFlashOutcome::Ok;
    const TSlotEvent& refused = firstWon ? second : first;
    const int winner = firstWon ? 0 : 1;
    QCOMPARE((firstWon ? first : second).Report.Outcome, TFlashOutcome::Ok);
    QCOMPARE(refused.Report.Outcome, TFlashOutcome::NumeroSerie);
    QVERIFY2(refused.Reason.contains("30000000") && refused.Reason.contains(QString::number(winner + 1)),
             qPrintable(refused.Reason));
    const sim::TVirtualBlock& refusedBlock = firstWon ? b : a;
    QCOMPARE(TStationFixture::Count(refusedBlock, "I00"), 0);
    QCOMPARE(TStationFixture::Count(refusedBlock, "R"), 0);
    bool noted = false;
    for (const TSlotEvent& e : f.events)
        noted = noted || (e.Slot == winner && e.Note.contains("30000000"));
    QVERIFY(noted);
}

void FlashStationTest::loopFlashesEachNewBlockOnce()
{
    TStationFixture f;
    TFlashStation station(TwoEquations(), f.source, sim::TVirtualBlock::ShippedAddressing(), f.Options(true));
    f.Record(station);
    f.AddBlock(station, "40000001");
    f.AddBlock(station, "40000002");
    // After each of the first two results, the operator swaps the slot's block.
    std::map<int, int> results;
    connect(&station, &TFlashStation::SlotChanged, &station, [&](const TSlotEvent& e) {
        if (!e.Final)
            return;
        const int n = ++results[e.Slot];
        if (n <= 2)
            f.blocks[static_cast<size_t>(e.Slot)]->TakeAwayAndReplace(
                3000, "4" + std::to_string(n) + "00000" + std::to_string(e.Slot + 1));
    });
    station.StartAll();
    QTRY_VERIFY_WITH_TIMEOUT(results[0] == 3 && results[1] == 3, 60000);
    // The last blocks stay in place: the slots wait for them to go, and flash nothing more.
    for (auto& clock : f.clocks) {
        const qint64 t0 = clock->NowMs();
        QTRY_VERIFY_WITH_TIMEOUT(clock->NowMs() > t0 + 60000, 60000);
    }
    station.StopAll();
    QVERIFY(station.WaitAllEnded(60000));
    for (int slot : {0, 1}) {
        QCOMPARE(station.Good(slot), 3);
        QCOMPARE(station.Failed(slot), 0);
        QCOMPARE(TStationFixture::Count(*f.blocks[static_cast<size_t>(slot)], "I00"), 3);
        const std::string s = std::to_string(slot + 1);
        for (const std::string& serial : {"4000000" + s, "4100000" + s, "4200000" + s})
            QVERIFY2(QFile::exists(f.dir.filePath(QString::fromStdString(serial) + ".KRV")), serial.c_str());
    }
    QCOMPARE(f.HistoryLines().size(), 7);
}

void FlashStationTest::blockLeftInPlaceThroughASilence()
{
    // Every slot has flashed its block, the blocks stay in place, the line hangs for 10 s
    // and then hands over the replies it held: the same blocks answer, and none is flashed
    // again; the tiles are told so. The counts are of two blocks, each once.
    TStationFixture f;
    TFlashStation station(TwoEquations(), f.source, sim::TVirtualBlock::ShippedAddressing(), f.Options(true));
    f.Record(station);
    std::vector<std::shared_ptr<THang>> hangs;
    for (int i = 1; i <= 2; ++i) {
        auto block = std::make_shared<sim::TVirtualBlock>();
        block->NoSerie = "4500000" + std::to_string(i);
        block->Line = {9600, 7, true, 1};
        f.blocks.push_back(block);
        f.clocks.push_back(std::make_unique<TTestClock>());
        TTestClock* clock = f.clocks.back().get();
        hangs.push_back(std::make_shared<THang>());
        auto hang = hangs.back();
        QVERIFY(station.AddSlot(
            LineVirtualPortName(i), nullptr,
            [block, clock, hang](QString*) {
                return std::make_unique<THangingPort>(std::make_unique<TVirtualBlockPort>(block, clock), *clock, hang);
            },
            clock));
    }
    // The hang begins a little after each result, while the slot looks at its block.
    connect(&station, &TFlashStation::SlotChanged, &station, [&](const TSlotEvent& e) {
        if (e.Final && e.Good == 1) {
            const size_t i = static_cast<size_t>(e.Slot);
            hangs[i]->Ms = 10000;
            hangs[i]->From = f.clocks[i]->NowMs() + 1500;
        }
    });
    station.StartAll();
    QTRY_VERIFY_WITH_TIMEOUT(station.TotalGood() >= 2, 60000);
    for (size_t i = 0; i < 2; ++i) {
        const qint64 t0 = f.clocks[i]->NowMs();
        QTRY_VERIFY_WITH_TIMEOUT(f.clocks[i]->NowMs() > t0 + 60000, 60000);
        QVERIFY(f.clocks[i]->NowMs() > hangs[i]->From + hangs[i]->Ms); // the hang is over
    }
    station.StopAll();
    QVERIFY(station.WaitAllEnded(60000));

    for (int slot : {0, 1}) {
        QCOMPARE(TStationFixture::Count(*f.blocks[static_cast<size_t>(slot)], "I00"), 1);
        QCOMPARE(station.Good(slot), 1);
        QCOMPARE(station.Failed(slot), 0);
        // The slot saw its block go silent, then said that the block back was the same one.
        bool ended = false, empty = false, same = false;
        for (const TSlotEvent& e : f.events) {
            if (e.Slot != slot)
                continue;
            if (e.Final)
                ended = true;
            else if (ended && e.Phase == TFlashPhase::Waiting && !e.SameBlock)
                empty = true;
            else if (empty && e.SameBlock)
                same = e.Serial == "4500000" + std::to_string(slot + 1);
        }
        QVERIFY(empty);
        QVERIFY(same);
    }
    QCOMPARE(station.TotalGoodBlocks(), 2);
    QCOMPARE(station.TotalBlocks(), 2);
    QCOMPARE(f.HistoryLines().size(), 3);
}

void FlashStationTest::loopKnowsTheBlockByItsSerial_data()
{
    // What happens in the slot once its first block is flashed and verified.
    QTest::addColumn<QString>("fault"); // on the replies to the looks at the block ("N")
    QTest::addColumn<int>("count"); // that many of them
    QTest::addColumn<int>("swapMs"); // then the block is swapped, away that long (-1: not swapped)
    QTest::addColumn<int>("flashes"); // the blocks the slot flashes in all
    // clang-format off
    QTest::newRow("damaged replies, the same block")   << "damaged" << 6 << -1   << 1;
    QTest::newRow("wrong checksums, the same block")   << "bad-sum" << 6 << -1   << 1;
    QTest::newRow("noise, the same block")             << "noise"   << 6 << -1   << 1;
    QTest::newRow("swapped at once")                   << ""        << 0 << 0    << 2;
    QTest::newRow("swapped within a second")           << ""        << 0 << 700  << 2;
    QTest::newRow("damaged replies, then swapped")     << "damaged" << 3 << 200  << 2;
    QTest::newRow("swapped slowly")                    << ""        << 0 << 5000 << 2;
    // clang-format on
}

// Which block is in the slot is told by its serial number: damaged replies neither take a
// block away nor bring another; a block put in at once, unseen going, is flashed.
void FlashStationTest::loopKnowsTheBlockByItsSerial()
{
    QFETCH(QString, fault);
    QFETCH(int, count);
    QFETCH(int, swapMs);
    QFETCH(int, flashes);
    TStationFixture f;
    TFlashStation station(TwoEquations(), f.source, sim::TVirtualBlock::ShippedAddressing(), f.Options(true));
    f.Record(station);
    sim::TVirtualBlock& block = f.AddBlock(station, "46000001");
    connect(&station, &TFlashStation::SlotChanged, &station, [&](const TSlotEvent& e) {
        if (!e.Final || e.Good != 1 || e.Report.Serial != "46000001")
            return;
        const auto lock = block.Lock();
        if (!fault.isEmpty()) {
            sim::TFaultRule rule;
            QVERIFY(sim::ParseFaultRule(QStringLiteral("%1:%2=N").arg(fault).arg(count).toStdString(), &rule));
            block.Faults.push_back(rule);
        }
        if (swapMs >= 0)
            block.TakeAwayAndReplace(swapMs, "46000002");
    });
    station.StartAll();
    QTRY_VERIFY_WITH_TIMEOUT(station.TotalGood() >= 1, 60000);
    const qint64 t0 = f.clocks[0]->NowMs();
    QTRY_VERIFY_WITH_TIMEOUT(f.clocks[0]->NowMs() > t0 + 60000, 60000);
    station.StopAll();
    QVERIFY(station.WaitAllEnded(60000));

    QCOMPARE(TStationFixture::Count(block, "I00"), flashes);
    QCOMPARE(station.Good(0), flashes);
    QCOMPARE(station.Failed(0), 0);
    QCOMPARE(station.TotalGoodBlocks(), flashes);
    if (flashes == 2)
        QVERIFY(QFile::exists(f.dir.filePath("46000002.KRV")));
    QCOMPARE(f.HistoryLines().size(), 1 + flashes);
}

void FlashStationTest::stopAllEndsEverySlot_data()
{
    QTest::addColumn<QString>("where"); // the command the blocks have received when stopped
    QTest::addColumn<int>("frames"); // and how many frames
    QTest::addColumn<QString>("reason"); // what the slot says its block holds
    // clang-format off
    QTest::newRow("in the records")      << "I00" << 7  << "incomplet";
    QTest::newRow("in the verification") << "\\02" << 0 << "pas vérifié";
    // clang-format on
}

void FlashStationTest::stopAllEndsEverySlot()
{
    QFETCH(QString, where);
    QFETCH(int, frames);
    QFETCH(QString, reason);
    TStationFixture f;
    TFlashStation station(TwoEquations(), f.source, sim::TVirtualBlock::ShippedAddressing(), f.Options());
    f.Record(station);
    for (int i = 1; i <= 4; ++i)
        f.AddBlock(station, "5000000" + std::to_string(i));
    for (auto& clock : f.clocks)
        clock->Hold();
    station.StartAll();
    // Every slot is held where the row says.
    for (size_t i = 0; i < 4; ++i) {
        QVERIFY(f.clocks[i]->WaitHeld());
        while (TStationFixture::Count(*f.blocks[i], where.toStdString()) == 0 ||
               f.blocks[i]->FramesReceived() < frames) {
            f.clocks[i]->Step();
            QVERIFY(f.clocks[i]->WaitHeld());
        }
    }
    std::vector<qint64> stoppedAt;
    for (auto& clock : f.clocks)
        stoppedAt.push_back(clock->NowMs());
    station.StopAll();
    for (auto& clock : f.clocks)
        clock->Release();
    QVERIFY(station.WaitAllEnded(60000));
    for (int slot = 0; slot < 4; ++slot) {
        QVERIFY2(f.clocks[static_cast<size_t>(slot)]->NowMs() - stoppedAt[static_cast<size_t>(slot)] <= 1000,
                 qPrintable(QString::number(f.clocks[static_cast<size_t>(slot)]->NowMs())));
        const TSlotEvent e = f.Finals(slot).at(0);
        QVERIFY(e.Report.Cancelled);
        QVERIFY(e.Report.Outcome != TFlashOutcome::Ok);
        QVERIFY2(e.Reason.contains(reason), qPrintable(e.Reason)); // what the block now holds
        // The operator's stop: neither the block's failure nor the line's.
        QVERIFY(e.OperatorStop);
        QCOMPARE(station.Good(slot), 0);
        QCOMPARE(station.Failed(slot), 0);
        QCOMPARE(station.Stopped(slot), 1);
    }
    QCOMPARE(f.HistoryLines().size(), 5);
}

void FlashStationTest::progressAndTimeLeft_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("dataBits");
    QTest::addColumn<bool>("parity");
    QTest::addColumn<int>("lateMs"); // every reply this much late: a block slow to answer
    QTest::addColumn<int>("blockBaud"); // the block's line, when not what the settings say
    // clang-format off
    QTest::newRow("9600 7E1")                << 9600  << 7 << true  << 0  << 9600;
    QTest::newRow("2400 7E1")                << 2400  << 7 << true  << 0  << 2400;
    QTest::newRow("19200 8N1, slow answers") << 19200 << 8 << false << 40 << 19200;
    QTest::newRow("faster than the settings") << 9600 << 7 << true  << 0  << 0;
    // clang-format on
}

// The percent of the records sent, then of the values read back, and the time left as the
// progress tells it: on the link's clock, the attempt ends when it said it would.
void FlashStationTest::progressAndTimeLeft()
{
    QFETCH(int, baud);
    QFETCH(int, dataBits);
    QFETCH(bool, parity);
    QFETCH(int, lateMs);
    QFETCH(int, blockBaud);
    TStationFixture f;
    TStationOptions options = f.Options();
    options.Line.Speed = std::to_string(baud);
    options.Line.DataBits = std::to_string(dataBits);
    options.Line.Parity = parity ? "Paire" : "Aucune";
    TFlashStation station(LongProgram(8), f.source, sim::TVirtualBlock::ShippedAddressing(), options);
    f.Record(station);
    sim::TVirtualBlock& block = f.AddBlock(station, "80000001");
    block.Line = {blockBaud, dataBits, parity, 1};
    if (lateMs > 0)
        block.Faults.push_back({"", sim::FaultKind::Late, -1, 0, lateMs});
    QVERIFY(station.StartAll());
    QVERIFY(station.WaitAllEnded(60000));
    const TSlotEvent last = f.Finals(0).at(0);
    QCOMPARE(last.Report.Outcome, TFlashOutcome::Ok);
    const qint64 total = last.ElapsedMs;
    QVERIFY(total > 0);

    int sending = -1, verifying = -1; // the last percent of each phase
    int sendingEvents = 0, toldSending = 0, toldVerifying = 0;
    for (const TSlotEvent& e : f.events) {
        if (e.Final)
            continue;
        if (e.Phase == TFlashPhase::Sending) {
            QVERIFY(e.Percent >= sending);
            sending = e.Percent;
            // Nothing is told before two records were acknowledged.
            if (++sendingEvents <= 2)
                QCOMPARE(e.LeftMs, qint64(-1));
        } else if (e.Phase == TFlashPhase::Verifying) {
            QVERIFY(e.Percent >= verifying);
            verifying = e.Percent;
        } else if (e.Phase != TFlashPhase::Copy && e.Phase != TFlashPhase::Restarting) {
            QCOMPARE(e.LeftMs, qint64(-1));
        }
        if (e.LeftMs < 0)
            continue;
        QVERIFY2(std::abs(e.ElapsedMs + e.LeftMs - total) <= total / 20,
                 qPrintable(QStringLiteral("%1 %2 %: %3 + %4 ms left, the attempt took %5 ms")
                                .arg(FlashPhaseName(e.Phase))
                                .arg(e.Percent)
                                .arg(e.ElapsedMs)
                                .arg(e.LeftMs)
                                .arg(total)));
        ++(e.Phase == TFlashPhase::Sending ? toldSending : toldVerifying);
    }
    QCOMPARE(sending, 100);
    QCOMPARE(verifying, 100);
    QVERIFY(toldSending > 0);
    QVERIFY(toldVerifying > 0);
}

void FlashStationTest::incompleteProgramStartsNoSlot()
{
    // Refused once, before any slot starts: no block is asked anything, nothing is counted.
    TStationFixture f;
    TProgramme incomplete = TwoEquations();
    incomplete.GetEquation(0)->SetBit(1, "");
    TFlashStation station(incomplete, f.source, sim::TVirtualBlock::ShippedAddressing(), f.Options());
    f.Record(station);
    f.AddBlock(station, "90000001");
    f.AddBlock(station, "90000002");
    QString refusal;
    QVERIFY(!station.StartAll(&refusal));
    QVERIFY2(refusal.contains("incomplet"), qPrintable(refusal));
    QVERIFY(!station.StartSlot(1));
    QVERIFY(!station.Running());
    QCoreApplication::processEvents();
    QVERIFY(f.events.empty());
    for (const auto& block : f.blocks)
        QCOMPARE(block->FramesReceived(), 0);
    QCOMPARE(station.TotalAttempts(), 0);
    QVERIFY(f.HistoryLines().isEmpty());
}

void FlashStationTest::lineFaultBeforeAnyRecordIsTriedOnceMore()
{
    // The serial number's reply lost once, then the line is good: the slot tries again by
    // itself and flashes; each try has its history line.
    TStationFixture f;
    TStationOptions options = f.Options();
    options.Attempts = 1;
    options.ReadTimeoutMs = 500;
    options.WaitMs = 2000;
    TFlashStation station(TwoEquations(), f.source, sim::TVirtualBlock::ShippedAddressing(), options);
    f.Record(station);
    // The look for the block is answered, the flash's own serial number request is not.
    f.AddBlock(station, "60000001").Faults.push_back({"N", sim::FaultKind::Drop, 1, 1});
    // A block that never answers: tried twice, then told as the line's fault.
    f.AddBlock(station, "60000002").Silent = true;
    station.StartAll();
    QVERIFY(station.WaitAllEnded(60000));
    // One last event per attempt recorded: a line controller counting them counts what the
    // history holds.
    const auto first = f.Finals(0);
    QCOMPARE(first.size(), size_t(2));
    QVERIFY(first[0].TriedAgain);
    QCOMPARE(first[0].Report.Outcome, TFlashOutcome::NumeroSerie);
    QVERIFY(first[1].Retried && !first[1].TriedAgain);
    QCOMPARE(first[1].Report.Outcome, TFlashOutcome::Ok);
    const auto none = f.Finals(1);
    QCOMPARE(none.size(), size_t(2));
    QVERIFY(none[0].TriedAgain);
    QVERIFY(none[1].Retried);
    QCOMPARE(none[1].Report.Outcome, TFlashOutcome::Identification);
    QCOMPARE(none[1].Side, TFaultSide::Station);
    QCOMPARE(f.HistoryLines().size(), 5);
    QCOMPARE(station.Results().size(), size_t(4));
    // The block is one, flashed once; its attempts are two.
    QCOMPARE(station.Good(0), 1);
    QCOMPARE(station.TotalGoodBlocks(), 1);
    QCOMPARE(station.TotalBlocks(), 1);
    QCOMPARE(station.TotalAttempts(), 4);
}

void FlashStationTest::historyNotWritten()
{
    // A history that cannot be written: every slot still tells its flash, and that its
    // line is missing.
    TStationFixture f;
    QVERIFY(QDir(f.dir.path()).mkdir(FlashHistoryFileName));
    TFlashStation station(TwoEquations(), f.source, sim::TVirtualBlock::ShippedAddressing(), f.Options());
    f.Record(station);
    f.AddBlock(station, "70000001");
    f.AddBlock(station, "70000002");
    station.StartAll();
    QVERIFY(station.WaitAllEnded(60000));
    for (int slot : {0, 1}) {
        const TSlotEvent e = f.Finals(slot).at(0);
        QCOMPARE(e.Report.Outcome, TFlashOutcome::Ok);
        QVERIFY2(e.Report.HistoryError.contains(FlashHistoryFileName), qPrintable(e.Report.HistoryError));
    }
    QCOMPARE(station.TotalGood(), 2);
}

void FlashStationTest::slotOverASessionGiven_data()
{
    QTest::addColumn<bool>("serialLost");
    QTest::addColumn<TFlashOutcome>("outcome");
    QTest::newRow("flashed") << false << TFlashOutcome::Ok;
    // A line fault before any record ends the one port's attempt: it is not made once more.
    QTest::newRow("serial number lost once") << true << TFlashOutcome::NumeroSerie;
}

void FlashStationTest::slotOverASessionGiven()
{
    // The flasher of one port: its one slot uses the link it is given, whose host shows
    // what the link does; the session is still its owner's afterwards.
    QFETCH(bool, serialLost);
    QFETCH(TFlashOutcome, outcome);
    TStationFixture f;
    TRecordingHost host;
    auto block = std::make_shared<sim::TVirtualBlock>();
    block->BusyMs = 0;
    block->NoSerie = "80000001";
    if (serialLost)
        block->Faults.push_back({"N", sim::FaultKind::Drop, 1, 0});
    TTestClock clock;
    TLinkSession session(host, VirtualPortName, std::make_unique<TVirtualBlockPort>(block, &clock));
    session.SetClock(clock);
    session.SetTiming(500, 1);
    TStationOptions options = f.Options();
    options.OnePort = true;
    TFlashStation station(TwoEquations(), f.source, sim::TVirtualBlock::ShippedAddressing(), options);
    f.Record(station);
    QVERIFY(station.AddSlot(session));
    QString refusal;
    QVERIFY(!station.AddSlot(session, &refusal)); // one port, one slot
    QVERIFY(!refusal.isEmpty());

    // The owner's job holds the link: the slot does not start, and says why.
    std::atomic<bool> release{false};
    QVERIFY(session.Start("occupé", TJobOf<TNoResult>([&release](TRS232&, ILinkHost&, TJobStatus&, TNoResult&) {
                              while (!release)
                                  std::this_thread::yield();
                          }),
                          &station, [](const TJobStatus&, const TNoResult&) {}));
    QVERIFY(!station.StartAll(&refusal));
    QCOMPARE(refusal, TLinkSession::BusyReason(QStringLiteral("occupé")));
    QVERIFY(!station.Running());
    release = true;
    QVERIFY(session.WaitIdle(10000));

    QVERIFY(station.StartAll());
    QVERIFY(station.WaitAllEnded(60000));
    const auto finals = f.Finals(0);
    QCOMPARE(finals.size(), size_t(1));
    QCOMPARE(finals[0].Report.Outcome, outcome);
    QVERIFY(!finals[0].TriedAgain);
    QVERIFY(!host.statuses.empty()); // the link's texts went to the session's host
    // One line, without the port's columns.
    const QList<QByteArray> lines = f.HistoryLines();
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], QByteArray("date;numero_serie;fichier;sha256;resultat;differences;duree_s"));
    QCOMPARE(lines[1].split(';').size(), 7);
    QCOMPARE(session.Run("tension", jobs::ReadVoltage()).Status.Ok, true);
}

void FlashStationTest::connectorOfAPort()
{
    // The connector is the name of the link of the by-path folder that leads to the port's
    // device, whichever name the port is given by.
    QTemporaryDir byPath;
    const QString connector = "pci-0000:00:14.0-usb-0:2:1.0-port0";
    QVERIFY(QFile::link("/dev/null", byPath.filePath(connector)));
    QVERIFY(QFile::link("/dev/zero", byPath.filePath("pci-0000:00:14.0-usb-0:3:1.0-port0")));
    QCOMPARE(PhysicalConnector("/dev/null", byPath.path()), connector.toStdString());
    QCOMPARE(PhysicalConnector(byPath.filePath(connector).toStdString(), byPath.path()), connector.toStdString());
    QCOMPARE(PhysicalConnector("/dev/full", byPath.path()), std::string());
    QCOMPARE(PhysicalConnector("BLOC-VIRTUEL-1", byPath.path()), std::string());
    QCOMPARE(PhysicalConnector("/dev/null", byPath.filePath("absent")), std::string());
}

void FlashStationTest::portsKeptInTheSettings()
{
    // The chosen ports come back in their order; one whose connector is there again comes
    // back by that connector, whatever name its device has now.
    QTemporaryDir dir;
    const QString byPath = dir.filePath("by-path");
    QVERIFY(QDir().mkpath(byPath));
    const QString connector = "pci-0000:00:14.0-usb-0:2:1.0-port0";
    QVERIFY(QFile::link("/dev/null", byPath + "/" + connector));
    const QString settings = dir.filePath("ParamZIV8O5.INI");
    QFile file(settings);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[RS232]\r\nPORT=BLOC-VIRTUEL\r\n");
    file.close();
    QString error;
    QVERIFY2(WriteStationPorts(settings, {"/dev/null", "BLOC-VIRTUEL-2"}, &error, byPath), qPrintable(error));
    QCOMPARE(ReadStationPorts(TIniFile(settings), byPath),
             std::vector<std::string>({(byPath + "/" + connector).toStdString(), "BLOC-VIRTUEL-2"}));
    // The adapter is gone from that connector: the slot keeps its port's name.
    QVERIFY(QFile::remove(byPath + "/" + connector));
    QCOMPARE(ReadStationPorts(TIniFile(settings), byPath), std::vector<std::string>({"/dev/null", "BLOC-VIRTUEL-2"}));
    // Fewer slots later: only those come back; [RS232] is left as it was.
    QVERIFY(WriteStationPorts(settings, {"BLOC-VIRTUEL-3"}, &error, byPath));
    QCOMPARE(ReadStationPorts(TIniFile(settings), byPath), std::vector<std::string>({"BLOC-VIRTUEL-3"}));
    QCOMPARE(TIniFile(settings).ReadString("RS232", "PORT", ""), std::string("BLOC-VIRTUEL"));
}

ZIV_TEST(FlashStationTest)
#include "FlashStationTest.moc"
