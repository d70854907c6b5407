// Finding the block and following its adapter: the port list and what it says of each
// port, the probe of several pseudo-terminals at once (a block, a silent one, an echo,
// noise, a port held by another user), the adapter unplugged and plugged back, and the
// line's figures counted exactly against a block with injected faults.
#include "common/CliSupport.h"
#include "common/FakePorts.h"
#include "common/LinkDoubles.h"
#include "common/Programs.h"
#include "common/PtySupport.h"
#include "common/TestClock.h"
#include "common/TestRegistry.h"
#include "link/Jobs.h"
#include "link/LinkSession.h"
#include "link/PortProbe.h"
#include "link/PortWatch.h"
#include "link/RS232.h"
#include "sim/port/VirtualPort.h"
#include "station/FlashStation.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest/QtTest>

using namespace ziv;
using namespace ziv::test;

namespace {

TLineSettings PtyLine()
{
    TLineSettings line;
    line.Speed = "9600";
    line.DataBits = "8";
    line.Parity = "Aucune";
    line.StopBits = "1";
    return line;
}

const TProbeResult* ResultOf(const std::vector<TProbeResult>& results, const QString& port)
{
    for (const TProbeResult& r : results)
        if (FromCp1252(r.Port) == port)
            return &r;
    return nullptr;
}

} // namespace

class PortsTest : public QObject {
    Q_OBJECT
private slots:
    // The line's figures, exchange by exchange, against a block whose faults are known:
    // identification, battery voltage, one working-memory byte.
    void healthCountsExact_data()
    {
        QTest::addColumn<QString>("faults");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<QList<int>>("expected"); // exchanges, at once, after retry, unanswered, silent, damaged
        // clang-format off
        QTest::newRow("clean line")             << ""                    << 10 << QList<int>{3, 3, 0, 0, 0, 0};
        QTest::newRow("two replies lost")       << "drop:2=A"            << 10 << QList<int>{3, 2, 1, 0, 2, 0};
        QTest::newRow("identification retried") << "drop:1=M"            << 10 << QList<int>{3, 2, 1, 0, 1, 0};
        QTest::newRow("reply damaged")          << "damaged:1=A"         << 10 << QList<int>{3, 2, 1, 0, 0, 1};
        QTest::newRow("checksum wrong")         << "bad-sum:2=a"         << 10 << QList<int>{3, 2, 1, 0, 0, 2};
        QTest::newRow("another echo")           << "wrong-echo:1=a"      << 10 << QList<int>{3, 2, 1, 0, 0, 1};
        QTest::newRow("noise")                  << "noise:3=A"           << 10 << QList<int>{3, 2, 1, 0, 0, 3};
        QTest::newRow("voltage never given")    << "drop=A"              << 3  << QList<int>{3, 2, 0, 1, 3, 0};
        QTest::newRow("silence and damage")     << "drop:1=A;damaged:1=A"   << 10 << QList<int>{3, 2, 1, 0, 1, 1};
        // clang-format on
    }
    void healthCountsExact()
    {
        QFETCH(QString, faults);
        QFETCH(int, attempts);
        QFETCH(QList<int>, expected);
        auto block = std::make_shared<sim::TVirtualBlock>();
        block->BusyMs = 0;
        block->Line = {9600, 7, true, 1};
        for (const QString& text : faults.split(';', Qt::SkipEmptyParts)) {
            sim::TFaultRule rule;
            std::string error;
            QVERIFY2(sim::ParseFaultRule(text.toStdString(), &rule, &error), error.c_str());
            block->Faults.push_back(rule);
        }
        TRecordingHost host;
        TTestClock clock;
        TLinkSession session(host, VirtualPortName, std::make_unique<TVirtualBlockPort>(block, &clock));
        session.SetClock(clock);
        session.SetTiming(500, attempts);
        QCOMPARE(session.Health().Exchanges, 0);
        session.Run("mesures", TJobOf<TNoResult>([](TRS232& link, ILinkHost&, TJobStatus&, TNoResult&) {
                        link.Identify();
                        link.ReadTensionBat();
                        link.ReadValue("a20");
                    }));
        const TLineHealth h = session.Health();
        const QList<int> got{h.Exchanges, h.AnsweredAtOnce, h.AnsweredAfterRetry, h.Unanswered, h.Silent, h.Damaged};
        QCOMPARE(got, expected);
        // One round trip an answered exchange, each the time of a frame and its reply on
        // the emulated line (at least 16 bytes at about a millisecond each).
        QCOMPARE(h.RoundTrips, h.AnsweredAtOnce + h.AnsweredAfterRetry);
        QVERIFY(h.LastRoundTripMs >= 10);
        QVERIFY(h.MeanRoundTripMs() >= 10);
        clock.Release();
    }

    // The share of retries gives the light's colour; the text names every figure.
    void healthLevels_data()
    {
        QTest::addColumn<int>("atOnce");
        QTest::addColumn<int>("afterRetry");
        QTest::addColumn<int>("unanswered");
        QTest::addColumn<int>("failedInRow"); // attempts without a good reply since the last one
        QTest::addColumn<int>("level");
        // clang-format off
        QTest::newRow("none yet")             << 0  << 0  << 0  << 0 << int(TLineHealth::TLevel::Good);
        QTest::newRow("under 5 %")            << 96 << 4  << 0  << 0 << int(TLineHealth::TLevel::Good);
        QTest::newRow("5 %")                  << 95 << 5  << 0  << 0 << int(TLineHealth::TLevel::Fair);
        QTest::newRow("20 % with unanswered") << 80 << 10 << 10 << 0 << int(TLineHealth::TLevel::Poor);
        QTest::newRow("an attempt failing")   << 99 << 0  << 0  << 1 << int(TLineHealth::TLevel::Fair);
        QTest::newRow("no reply now")         << 99 << 0  << 1  << 3 << int(TLineHealth::TLevel::NoReply);
        QTest::newRow("no reply, poor line")  << 70 << 20 << 10 << 5 << int(TLineHealth::TLevel::NoReply);
        // clang-format on
    }
    void healthLevels()
    {
        QFETCH(int, atOnce);
        QFETCH(int, afterRetry);
        QFETCH(int, unanswered);
        QFETCH(int, failedInRow);
        QFETCH(int, level);
        TLineHealth h;
        h.FailedInRow = failedInRow;
        h.AnsweredAtOnce = atOnce;
        h.AnsweredAfterRetry = afterRetry;
        h.Unanswered = unanswered;
        h.Exchanges = atOnce + afterRetry + unanswered;
        QCOMPARE(int(h.Level()), level);
        const QString text = DescribeLineHealth(h);
        QVERIFY(text.contains(QStringLiteral("Échanges : %1").arg(h.Exchanges)));
        QVERIFY(text.contains(QStringLiteral("Répondus après une reprise : %1").arg(afterRetry)));
    }

    // The level is the line's as it is now: a block that stops answering after a long good
    // run is said at once (the shares over the whole link still say good), until it
    // answers again.
    void healthSaysTheBlockIsGone()
    {
        auto block = std::make_shared<sim::TVirtualBlock>();
        block->BusyMs = 0;
        TRecordingHost host;
        TTestClock clock;
        TLinkSession session(host, VirtualPortName, std::make_unique<TVirtualBlockPort>(block, &clock));
        session.SetClock(clock);
        const TJobOf<TNoResult> readOnce = [](TRS232& link, ILinkHost&, TJobStatus& r, TNoResult&) {
            r.Ok = !link.ReadValue("a20").empty();
        };
        QVERIFY(session
                    .Run("mesures", TJobOf<TNoResult>([](TRS232& link, ILinkHost&, TJobStatus& r, TNoResult&) {
                             r.Ok = link.Identify();
                             for (int i = 0; i < 30; ++i)
                                 r.Ok = r.Ok && !link.ReadValue("a20").empty();
                         }))
                    .Status.Ok);
        QCOMPARE(int(session.Health().Level()), int(TLineHealth::TLevel::Good));
        block->Silent = true;
        QVERIFY(!session.Run("mesure", readOnce).Status.Ok);
        TLineHealth h = session.Health();
        QCOMPARE(h.Unanswered, 1);
        QVERIFY(h.RetryPercent() < 5);
        QCOMPARE(int(h.Level()), int(TLineHealth::TLevel::NoReply));
        block->Silent = false;
        QVERIFY(session.Run("mesure", readOnce).Status.Ok);
        h = session.Health();
        QCOMPARE(h.FailedInRow, 0);
        QCOMPARE(int(h.Level()), int(TLineHealth::TLevel::Good));
    }

    // "ABANDONNER" on a port where nothing answers: the identification given up counts no
    // exchange, but its silent attempts say that the line gives nothing.
    void healthAfterAbandonOnADeadPort()
    {
        auto block = std::make_shared<sim::TVirtualBlock>();
        block->Silent = true;
        TRecordingHost host;
        host.abortWhen = [&host] { return !host.windows.empty() && host.windows.back().shown; };
        TTestClock clock;
        TLinkSession session(host, VirtualPortName, std::make_unique<TVirtualBlockPort>(block, &clock));
        session.SetClock(clock);
        const TJobStatus r = session.Run("identification", jobs::Identify()).Status;
        QVERIFY(!r.Ok);
        QVERIFY(r.Cancelled);
        const TLineHealth h = session.Health();
        QVERIFY(h.Silent >= 1);
        QVERIFY2(h.Level() != TLineHealth::TLevel::Good, qPrintable(DescribeLineHealth(h, "; ")));
    }

    // A port lost in the middle of a job: the job ends at once, without its attempts, and
    // the session takes no other.
    void portLostEndsTheJob()
    {
        const int timeoutMs = 200;
        auto block = std::make_shared<sim::TVirtualBlock>();
        block->Silent = true;
        TRecordingHost host;
        TTestClock clock;
        TLinkSession session(host, VirtualPortName, std::make_unique<TVirtualBlockPort>(block, &clock));
        session.SetClock(clock);
        session.SetTiming(timeoutMs, 10);
        bool ended = false;
        TJobStatus result;
        clock.Hold();
        QVERIFY(session.Start("voltage", jobs::ReadVoltage(), nullptr, [&](const TJobStatus& r, const std::string&) {
            result = r;
            ended = true;
        }));
        // The job is in its second attempt.
        while (block->FramesReceived() < 2) {
            QVERIFY(clock.WaitHeld());
            clock.Step();
        }
        QVERIFY(clock.WaitHeld());
        const int sent = block->FramesReceived();
        const qint64 at = clock.NowMs();
        session.MarkPortLost();
        clock.Release(); // the read under way ends
        QTRY_VERIFY_WITH_TIMEOUT(ended, 10000);
        QCOMPARE(block->FramesReceived(), sent);
        QVERIFY2(clock.NowMs() - at <= timeoutMs, QByteArray::number(clock.NowMs() - at));
        QVERIFY(result.PortLost);
        QVERIFY(result.Cancelled);
        QVERIFY(!result.Ok);
        QString refusal;
        QVERIFY(!session.Start("voltage", jobs::ReadVoltage(), nullptr, {}, &refusal));
        QCOMPARE(refusal, TLinkSession::PortLostText(VirtualPortName));
        QVERIFY(refusal.startsWith(QStringLiteral("Port perdu")));
    }

    // The port list says what each adapter is, and warns of two that cannot be told apart.
    void portDescriptions()
    {
        const TPortInfo a =
            UsbAdapter("/dev/ttyUSB0", "usb-FTDI_FT232R_USB_UART-if00-port0", "pci-0000:00:14.0-usb-0:1:1.0-port0");
        const TPortInfo b =
            UsbAdapter("/dev/ttyUSB1", "usb-FTDI_FT232R_USB_UART-if00-port0", "pci-0000:00:14.0-usb-0:2:1.0-port0");
        const TPortInfo c =
            UsbAdapter("/dev/ttyUSB2", "usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0", "pci-0:3", "A1B2C3");
        TPortInfo builtIn;
        builtIn.Name = "/dev/ttyS0";
        const std::vector<TPortInfo> ports{a, b, c, builtIn};
        QCOMPARE(DescribePort(c), QStringLiteral("FT232R USB UART (FTDI), USB 0403:6001, n° A1B2C3"));
        QCOMPARE(DescribePort(builtIn), QString());
        const QString full = DescribePortInFull(a, ports);
        QVERIFY(full.contains(QStringLiteral("Connecteur : pci-0000:00:14.0-usb-0:1:1.0-port0")));
        QVERIFY(full.contains(QStringLiteral("Nom stable : usb-FTDI_FT232R_USB_UART-if00-port0")));
        QVERIFY2(full.contains(QStringLiteral("/dev/ttyUSB1 porte le même nom stable")), qPrintable(full));
        QVERIFY(full.contains(QStringLiteral("celui du connecteur pci-0000:00:14.0-usb-0:1:1.0-port0")));
        // Of the same kind, without a serial number, and the system gave the name to one only.
        TPortInfo unnamed = b;
        unnamed.StableName.clear();
        QCOMPARE(SameStableName(a, {a, unnamed, c}).size(), size_t(1));
        QVERIFY(SameStableName(c, ports).empty());
        QVERIFY(!DescribePortInFull(c, ports).contains(QStringLiteral("Attention")));
        // Only the USB adapters and the configured port are probed.
        QCOMPARE(PortsToProbe(ports, "/dev/ttyS0"),
                 (std::vector<std::string>{"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyUSB2", "/dev/ttyS0"}));
        QCOMPARE(PortsToProbe(ports, "/dev/ttyUSB1"),
                 (std::vector<std::string>{"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyUSB2"}));
    }

    // Adapters unplugged and plugged back: the followed one is lost at the first look
    // without it and back under its new name when the same adapter returns; another
    // adapter does not pass for it.
    void adapterFollowed_data()
    {
        QTest::addColumn<bool>("sharedName"); // a second adapter has the same stable name
        QTest::addColumn<QString>("returnsAs"); // name, stable name, connector of what comes back
        QTest::addColumn<QString>("returnsStable");
        QTest::addColumn<QString>("returnsConnector");
        QTest::addColumn<bool>("back");
        // clang-format off
        QTest::newRow("same name")            << false << "/dev/ttyUSB0" << "usb-A" << "pci-1" << true;
        QTest::newRow("renamed, same stable") << false << "/dev/ttyUSB3" << "usb-A" << "pci-4" << true;
        QTest::newRow("other socket, other adapter") << false << "/dev/ttyUSB3" << "usb-C" << "pci-4" << false;
        QTest::newRow("same socket, other adapter")  << false << "/dev/ttyUSB3" << "usb-C" << "pci-1" << true;
        QTest::newRow("shared name, other socket")   << true  << "/dev/ttyUSB3" << "usb-A" << "pci-4" << false;
        QTest::newRow("shared name, same socket")    << true  << "/dev/ttyUSB3" << "usb-A" << "pci-1" << true;
        // clang-format on
    }
    void adapterFollowed()
    {
        QFETCH(bool, sharedName);
        QFETCH(QString, returnsAs);
        QFETCH(QString, returnsStable);
        QFETCH(QString, returnsConnector);
        QFETCH(bool, back);
        TFakePortEnumerator ports;
        ports.Plug(UsbAdapter("/dev/ttyUSB0", "usb-A", "pci-1"));
        ports.Plug(UsbAdapter("/dev/ttyUSB1", sharedName ? "usb-A" : "usb-B", "pci-2"));
        TPortWatch watch(ports, 0);
        QSignalSpy lost(&watch, &TPortWatch::AdapterLost);
        QSignalSpy returned(&watch, &TPortWatch::AdapterBack);
        QVERIFY(watch.Follow(0, "/dev/ttyUSB0"));
        QVERIFY(!watch.Follow(1, "/dev/pts/99")); // not in the list: nothing to follow
        watch.Poll();
        QCOMPARE(lost.count(), 0);
        ports.Unplug("/dev/ttyUSB0");
        watch.Poll();
        QCOMPARE(lost.count(), 1);
        QCOMPARE(lost.at(0).at(0).toInt(), 0);
        QVERIFY(watch.Lost(0));
        watch.Poll();
        QCOMPARE(lost.count(), 1); // said once
        ports.Plug(UsbAdapter(returnsAs.toStdString(), returnsStable.toStdString(), returnsConnector.toStdString()));
        watch.Poll();
        QCOMPARE(returned.count(), back ? 1 : 0);
        QCOMPARE(watch.Lost(0), !back);
        if (back)
            QCOMPARE(returned.at(0).at(1).value<std::string>(), returnsAs.toStdString());
    }

    // The probe against four pseudo-terminals and a port held elsewhere: only the block is
    // taken for one, each other says what it did, and nothing but the identification is
    // written (how long it takes is the probe benchmark's).
    void probeFindsOnlyTheBlock()
    {
        TBlockProcess block({"--serial", "00012345"});
        TBlockProcess silent({"--silent"});
        TBlockProcess noisy({"--noisy"});
        TLoopbackPty echo(TLoopbackPty::Echo);
        TLoopbackPty noise(TLoopbackPty::Noise);
        TLoopbackPty held(TLoopbackPty::Echo);
        for (const QString& path : {block.Path(), silent.Path(), noisy.Path(), echo.Path(), noise.Path(), held.Path()})
            QVERIFY2(!path.isEmpty(), "a pseudo-terminal did not open");
        QSerialPort holder(held.Path());
        QVERIFY(holder.open(QIODevice::ReadWrite)); // another user of the port

        const std::vector<std::string> ports{ToCp1252(silent.Path()), ToCp1252(echo.Path()),  ToCp1252(block.Path()),
                                             ToCp1252(noisy.Path()),  ToCp1252(noise.Path()), ToCp1252(held.Path())};
        const std::vector<TProbeResult> results = ProbePorts(ports, PtyLine());
        QCOMPARE(results.size(), ports.size());

        struct Expected {
            QString path;
            TProbeVerdict verdict;
        };
        const Expected expected[] = {{block.Path(), TProbeVerdict::Block}, {silent.Path(), TProbeVerdict::Silent},
                                     {noisy.Path(), TProbeVerdict::Noise}, {echo.Path(), TProbeVerdict::Echo},
                                     {noise.Path(), TProbeVerdict::Noise}, {held.Path(), TProbeVerdict::NotOpened}};
        for (const Expected& e : expected) {
            const TProbeResult* r = ResultOf(results, e.path);
            QVERIFY(r);
            QVERIFY2(r->Verdict == e.verdict, qPrintable(e.path + ": " + ProbeVerdictName(r->Verdict)));
        }
        QCOMPARE(ResultOf(results, block.Path())->Serial, std::string("00012345"));
        QVERIFY(ProbeResultText(*ResultOf(results, block.Path())).contains(QStringLiteral("00012345")));
        QVERIFY(ProbeResultText(*ResultOf(results, held.Path())).contains(QStringLiteral("occupé")));
        // What the ports that are no block received: identifications only; the echo one only
        // once (what comes back is no reply worth asking again), the held one nothing.
        const QByteArray identify = BuildFrameForTest();
        QCOMPARE(echo.BytesReceived(), identify.size());
        QCOMPARE(noise.BytesReceived() % identify.size(), 0);
        QVERIFY(noise.Received().startsWith(identify));
        QCOMPARE(noise.Received(), identify.repeated(noise.BytesReceived() / identify.size()));
        QCOMPARE(held.BytesReceived(), 0);
    }

    // None answers: every port given up, none taken for a block.
    void probeOfSilentPorts()
    {
        TBlockProcess silent1({"--silent"});
        TBlockProcess silent2({"--silent"});
        TLoopbackPty noise(TLoopbackPty::Noise);
        const std::vector<std::string> ports{ToCp1252(silent1.Path()), ToCp1252(silent2.Path()), ToCp1252(noise.Path()),
                                             "/dev/ttyZIV-absent"};
        const std::vector<TProbeResult> results = ProbePorts(ports, PtyLine());
        for (const TProbeResult& r : results)
            QVERIFY(r.Verdict != TProbeVerdict::Block);
        QCOMPARE(results[3].Verdict, TProbeVerdict::NotOpened);
        QVERIFY(results[3].Detail.contains(QStringLiteral("n'existe pas")));
    }

    // A slot's adapter unplugged during its flash: the attempt ends within the exchange
    // under way, as a lost port with the block holding an incomplete program; plugged back, the slot opens
    // again and flashes.
    void stationSlotLostAndBack()
    {
        QTemporaryDir dir;
        TFlashSource source;
        QString error;
        const QString path = dir.filePath("prog.KRV");
        QVERIFY(TwoEquations().SaveToFile(path, &error));
        QVERIFY(ReadFlashSource(path, &source, &error));
        TStationOptions options;
        options.Transfer.LogPath = dir.filePath("EnvoiKRV.txt");
        options.Transfer.ResetPauseMs = options.Transfer.WritePauseMs = 0;
        TConfigSysteme config;
        config.LoadAddressing(TIniFile(ZIV_BIN_DIR "/ParamZIV8O5.INI"));
        TFlashStation station(TwoEquations(), source, config.Adressage, options);
        auto block = std::make_shared<sim::TVirtualBlock>();
        block->BusyMs = 0;
        block->Line = {9600, 7, true, 1}; // a flash that lasts a few seconds
        const std::string port = "/dev/ttyUSB0";
        QVERIFY(
            station.AddSlot(port, nullptr, [block](QString*) { return std::make_unique<TVirtualBlockPort>(block); }));
        TFakePortEnumerator ports;
        ports.Plug(UsbAdapter(port, "usb-A", "pci-1"));
        station.WatchPorts(ports, 0);
        std::vector<TSlotEvent> events;
        connect(&station, &TFlashStation::SlotChanged, this, [&](const TSlotEvent& e) { events.push_back(e); });
        const auto sending = [&] {
            return std::any_of(events.begin(), events.end(),
                               [](const TSlotEvent& e) { return e.Phase == TFlashPhase::Sending && e.Percent >= 10; });
        };
        station.StartAll();
        QTRY_VERIFY_WITH_TIMEOUT(sending(), 20000);
        ports.Unplug(port);
        const int sent = block->FramesReceived();
        station.Watch()->Poll();
        QVERIFY(station.WaitAllEnded(20000));
        QVERIFY2(block->FramesReceived() <= sent + 1, QByteArray::number(block->FramesReceived() - sent));
        QCOMPARE(station.Results().size(), size_t(1));
        const TSlotEvent& lost = station.Results().back();
        QVERIFY2(lost.Reason.startsWith(QStringLiteral("Port perdu")), qPrintable(lost.Reason));
        QVERIFY2(lost.Reason.contains(QStringLiteral("programme incomplet")), qPrintable(lost.Reason));
        QVERIFY(station.SlotLost(0));
        QVERIFY(!station.StartSlot(0) || station.WaitAllEnded(2000));
        QCOMPARE(station.Results().size(), size_t(1)); // a lost slot starts nothing

        ports.Plug(UsbAdapter("/dev/ttyUSB4", "usb-A", "pci-1"));
        station.Watch()->Poll();
        QTRY_VERIFY(!station.SlotLost(0));
        QVERIFY(std::any_of(events.begin(), events.end(),
                            [](const TSlotEvent& e) { return e.Note.contains(QStringLiteral("rebranché")); }));
        {
            const auto lock = block->Lock();
            block->Line = {};
        }
        QVERIFY(station.StartSlot(0));
        QVERIFY(station.WaitAllEnded(30000));
        QCOMPARE(station.Results().size(), size_t(2));
        QVERIFY2(station.Results().back().Report.Outcome == TFlashOutcome::Ok,
                 qPrintable(station.Results().back().Reason));
    }

    // ziv8o5 ports: the list with what each port is, the probe of the ports given, and the
    // exit status (0 a block found, 1 none, 2 wrong use).
    void portsCommand_data()
    {
        QTest::addColumn<QStringList>("args"); // BLOC, MUET, ECHO stand for the ports
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("outMentions");
        // clang-format off
        QTest::newRow("block among others") << QStringList{"ports", "--probe", "--port", "MUET", "--port", "BLOC", "--port", "ECHO"}
                                            << 0 << QStringList{"bloc n° 00012345", "ne répond pas", "renvoie ce qu'il reçoit", "BLOC-VIRTUEL"};
        QTest::newRow("no block")           << QStringList{"ports", "--probe", "--port", "MUET", "--port", "ECHO"}
                                            << 1 << QStringList{"ne répond pas"};
        QTest::newRow("json")               << QStringList{"ports", "--probe", "--port", "BLOC", "--json"}
                                            << 0 << QStringList{"\"probe\":\"bloc\"", "\"block_serial\":\"00012345\"", "\"virtual\":true"};
        QTest::newRow("list only")          << QStringList{"ports"} << 0 << QStringList{"BLOC-VIRTUEL"};
        QTest::newRow("an operand")         << QStringList{"ports", "x"} << 2 << QStringList{};
        QTest::newRow("loop")               << QStringList{"ports", "--loop"} << 2 << QStringList{};
        QTest::newRow("probe elsewhere")    << QStringList{"voltage", "--probe"} << 2 << QStringList{};
        // clang-format on
    }
    void portsCommand()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QStringList, outMentions);
        TBlockProcess block({"--serial", "00012345"});
        TBlockProcess silent({"--silent"});
        TLoopbackPty echo(TLoopbackPty::Echo);
        CliBench bench(block.Path());
        for (QString& a : args)
            a = a == "BLOC" ? block.Path() : a == "MUET" ? silent.Path() : a == "ECHO" ? echo.Path() : a;
        const CliRun r = bench.Cli(args);
        const QString out = QString::fromUtf8(r.out);
        QVERIFY2(r.code == code, r.err + r.out);
        for (const QString& m : outMentions)
            QVERIFY2(out.contains(m), qPrintable(out));
        if (code == 0 && args.contains("--json"))
            for (const QByteArray& line : r.out.split('\n'))
                if (!line.isEmpty())
                    QVERIFY2(QJsonDocument::fromJson(line).isObject(), line);
        if (code == 1)
            QVERIFY(QString::fromUtf8(r.err).contains(QStringLiteral("Aucun bloc trouvé")));
    }

    // --verbose: the line's figures at the end of a command, counted on a faulty block.
    void verboseFigures()
    {
        TBlockProcess block({"--fault", "drop:2=A"});
        CliBench bench(block.Path());
        const CliRun r = bench.Cli({"--verbose", "voltage"});
        const QString err = QString::fromUtf8(r.err);
        QVERIFY2(r.code == 0, r.err);
        QVERIFY2(err.contains(QStringLiteral("Santé de la ligne")), r.err);
        QVERIFY2(err.contains(QStringLiteral("Échanges : 2")), r.err);
        QVERIFY2(err.contains(QStringLiteral("Répondus après une reprise : 1")), r.err);
        QVERIFY2(err.contains(QStringLiteral("Essais sans un octet : 2")), r.err);
    }

private:
    static QByteArray BuildFrameForTest()
    {
        return QByteArray("\x02M\x03"
                          "4D",
                          5);
    }
};

ZIV_TEST(PortsTest)
#include "PortsTest.moc"
