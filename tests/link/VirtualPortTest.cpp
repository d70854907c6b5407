// The in-process block's port on the link's clock: a read waits there for the bytes of the
// emulated line, for a late reply or for its whole time limit, and the block's own times
// pass on that clock while the port is open.
#include "sim/port/VirtualPort.h"
#include "common/LinkDoubles.h"
#include "common/PtySupport.h"
#include "common/TestClock.h"
#include "common/TestRegistry.h"
#include "link/Frame.h"
#include "link/RS232.h"

#include <QtTest/QtTest>

using namespace ziv;
using namespace ziv::test;

namespace {
// Reads until n bytes have come, each read within limitMs; stops at an empty read.
QByteArray ReadBytes(ISerialPort& port, int n, int limitMs)
{
    QByteArray got;
    while (got.size() < n) {
        const QByteArray r = port.Read(n - static_cast<int>(got.size()), limitMs);
        if (r.isEmpty())
            break;
        got += r;
    }
    return got;
}
} // namespace

class VirtualPortTest : public QObject {
    Q_OBJECT
private slots:
    void readsWaitOnTheClock();
    void blockTimesOnTheClock();
    void lineBlocksAndTheirSwap();
    void lineBlocksOverTerminals();
};

void VirtualPortTest::lineBlocksAndTheirSwap()
{
    // Each port name of a line opens a block of its own, with its own serial number.
    RegisterVirtualBlockPort();
    TLineSettings settings;
    QString error;
    settings.Port = LineVirtualPortName(3);
    auto port3 = OpenSerialPort(settings, &error);
    QVERIFY2(port3, qPrintable(error));
    settings.Port = "BLOC-VIRTUEL-17";
    QVERIFY(!OpenSerialPort(settings, &error));
    QCOMPARE(LineVirtualBlock(3)->NoSerie, std::string("10000003"));
    QCOMPARE(LineVirtualBlock(16)->NoSerie, std::string("10000016"));
    QVERIFY(LineVirtualBlock(0) == nullptr);
    TRecordingHost host;
    TRS232 viaName(host, settings.Port, std::move(port3));
    QCOMPARE(viaName.ReadNoSerie(), std::string("10000003"));

    // Taken away and replaced: silent for the time given, then another block answers,
    // with its own number and nothing stored.
    TTestClock clock;
    auto block = std::make_shared<sim::TVirtualBlock>();
    block->NoSerie = "10000002";
    block->Program[0] = 0x42;
    TRS232 link(host, "BLOC-VIRTUEL-2", std::make_unique<TVirtualBlockPort>(block, &clock));
    link.SetClock(clock);
    link.Attempts = 2;
    QCOMPARE(link.ReadNoSerie(), std::string("10000002"));
    block->TakeAwayAndReplace(3000, "20000002");
    QCOMPARE(link.ReadNoSerie(), std::string());
    QVERIFY(block->Away(block->Now()));
    clock.Wait(3000, {});
    QCOMPARE(link.ReadNoSerie(), std::string("20000002"));
    QCOMPARE(link.ReadValue("\\00"), std::string("00"));
}

void VirtualPortTest::lineBlocksOverTerminals()
{
    // --count 2: two terminals, two blocks, numbered from --serial on; "bloc N" on the
    // standard input addresses one of them.
    TBlockProcess process({"--count", "2", "--serial", "00004321"});
    const QString second = process.NextLine();
    QVERIFY(!process.Path().isEmpty());
    QVERIFY(second.startsWith("/dev/"));
    QVERIFY(second != process.Path());
    TRecordingHost host;
    TRS232 first(host, process.Path().toStdString(), "Aucune", "9600", "8", "1");
    TRS232 other(host, second.toStdString(), "Aucune", "9600", "8", "1");
    QVERIFY(first.Valid && other.Valid);
    QCOMPARE(first.ReadNoSerie(), std::string("00004321"));
    QCOMPARE(other.ReadNoSerie(), std::string("00004322"));
    process.Tell("bloc 2 remplacer 1500 00009999");
    QCOMPARE(process.Ask("bloc 3 remplacer 1 1"), QString("bloc inconnu : 3"));
    QCOMPARE(other.ReadNoSerie(), std::string("00009999"));
    QVERIFY(other.LastExchangeAttempts() > 1); // it was away first
    QCOMPARE(first.ReadNoSerie(), std::string("00004321"));
}

void VirtualPortTest::readsWaitOnTheClock()
{
    TTestClock clock;
    auto block = std::make_shared<sim::TVirtualBlock>();
    block->Line = {9600, 7, true, 1}; // ten bits a byte: 1.0417 ms
    block->Faults.push_back({"A", sim::FaultKind::Late, 1, 0, 300});
    TVirtualBlockPort port(block, &clock);

    // The frame of "A" (5 bytes) crosses the line, the reply waits 300 ms, then its ten
    // bytes cross it: 315.6 ms, the last wait rounded up to the millisecond.
    port.Write(BuildFrame("A"));
    const QByteArray late = ReadBytes(port, 10, 500);
    QCOMPARE(late.mid(1, 6),
             QByteArray("\x02"
                        "A007E"));
    QCOMPARE(clock.NowMs(), qint64(316));

    // A read whose limit ends before the first byte gives nothing after its limit; the
    // next one gets the byte at its moment on the line (5 + 1 bytes after the frame left).
    port.Write(BuildFrame("A"));
    QVERIFY(port.Read(10, 3).isEmpty());
    QCOMPARE(clock.NowMs(), qint64(316 + 3));
    QCOMPARE(port.Read(1, 100), QByteArray("\x06"));
    QCOMPARE(clock.NowMs(), qint64(316 + 7));
    clock.Wait(3, {}); // three more bytes have come meanwhile
    port.PurgeReceive(); // what has come is dropped, what is still on the line is not
    QCOMPARE(ReadBytes(port, 9, 100).size(), 6);

    // A silent block costs each read its whole limit, and nothing more.
    block->Silent = true;
    port.Write(BuildFrame("A"));
    const qint64 before = clock.NowMs();
    QVERIFY(port.Read(10, 500).isEmpty());
    QCOMPARE(clock.NowMs(), before + 500);
}

void VirtualPortTest::blockTimesOnTheClock()
{
    TTestClock clock;
    auto block = std::make_shared<sim::TVirtualBlock>();
    block->BusyMs = 1000;
    // The payload of the reply of payload length p.
    const auto ask = [&](ISerialPort& port, const std::string& command, int p) {
        port.Write(BuildFrame(command));
        return ReadBytes(port, p + 5, 500).mid(2, p).toStdString();
    };
    {
        TVirtualBlockPort port(block, &clock);
        QCOMPARE(block->Now().time_since_epoch(), std::chrono::milliseconds(0));
        // The busy time after "I01" and a short key press pass on the link's clock alone.
        QCOMPARE(ask(port, "I00", 6), std::string("II0000"));
        QCOMPARE(ask(port, "I01", 6), std::string("II0100"));
        clock.Wait(999, {});
        QCOMPARE(ask(port, "a7A", 5), std::string("a7A40"));
        clock.Wait(1, {});
        QCOMPARE(ask(port, "a7A", 5), std::string("a7A00"));
        QVERIFY(block->PressKey(8));
        clock.Wait(299, {});
        block->RunCycle();
        QVERIFY(block->BitByName("signal_bp8"));
        clock.Wait(1, {});
        block->RunCycle();
        QVERIFY(!block->BitByName("signal_bp8"));
    }
    // The port gone, the block is back on the steady clock.
    const auto now = sim::Clock::now();
    QVERIFY(block->Now() >= now && block->Now() - now < std::chrono::seconds(1));
}

ZIV_TEST(VirtualPortTest)
#include "VirtualPortTest.moc"
