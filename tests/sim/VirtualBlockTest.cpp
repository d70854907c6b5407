// The virtual block: its replies, what it stores, its status byte, its calibration,
// its bit map and the cyclic run of its equations.
#include "sim/VirtualBlock.h"
#include "common/PtySupport.h"
#include "common/TestRegistry.h"
#include "model/ConfigSysteme.h"
#include "model/EquationShapes.h"
#include "model/Programme.h"
#include "model/Text.h"

#include <atomic>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <set>
#include <termios.h>
#include <thread>
#include <unistd.h>

using namespace ziv;
using namespace ziv::sim;

namespace {

QByteArray Frame(const std::string& command)
{
    QByteArray f;
    f.append('\x02');
    f.append(command.c_str());
    f.append('\x03');
    unsigned char x = 0;
    for (char c : command)
        x ^= static_cast<unsigned char>(c);
    f.append(Hex2(x).c_str());
    return f;
}

// The payload of the one reply to command, "" when none; checks the reply's framing. At
// the time given, or the block's own.
std::string Ask(TVirtualBlock& b, const std::string& command, std::optional<Clock::time_point> now = {})
{
    const auto replies = now ? b.Feed(Frame(command), *now) : b.Feed(Frame(command));
    if (replies.empty())
        return {};
    const QByteArray r = replies.front().Bytes;
    if (r.size() < 5 || r[0] != '\x06' || r[1] != '\x02' || r[r.size() - 3] != '\x03')
        return "<bad frame>";
    return r.mid(2, r.size() - 5).toStdString();
}

// Every reply frame in bytes, as payloads ("<bad sum>" appended to one whose checksum is
// not that of its payload).
std::vector<std::string> Payloads(const QByteArray& bytes)
{
    std::vector<std::string> out;
    for (int i = 0; i + 1 < bytes.size(); ++i) {
        if (bytes[i] != '\x06' || bytes[i + 1] != '\x02')
            continue;
        const int end = bytes.indexOf('\x03', i + 2);
        if (end < 0 || end + 2 >= bytes.size())
            break;
        std::string payload = bytes.mid(i + 2, end - i - 2).toStdString();
        unsigned char x = 0;
        for (char c : payload)
            x ^= static_cast<unsigned char>(c);
        if (bytes.mid(end + 1, 2).toStdString() != Hex2(x))
            payload += "<bad sum>";
        out.push_back(payload);
        i = end + 2;
    }
    return out;
}

// All the payloads the block sends when it receives command's frame, in order.
std::vector<std::string> AskAll(TVirtualBlock& b, const std::string& command)
{
    QByteArray bytes;
    for (const TReply& r : b.Feed(Frame(command)))
        bytes += r.Bytes;
    return Payloads(bytes);
}

// Sends an image as the download does.
void Load(TVirtualBlock& b, const std::vector<std::string>& records)
{
    Ask(b, "R");
    Ask(b, "I00");
    for (const auto& r : records)
        Ask(b, "]" + r);
    Ask(b, "I01");
}

} // namespace

class VirtualBlockTest : public QObject {
    Q_OBJECT
private slots:
    void replies_data();
    void replies();
    void damagedFrameGetsNoReply();
    void storesRecordsOnlyDuringTransfer();
    void statusBusyAfterTransfer();
    void calibration();
    void bitMapOfTheShippedTable();
    void runsEquations();
    void timersSignalsThresholds();
    void timesOnTheGivenClock();
    void faultRules();
    void faultsOfAFaultyBlock_data();
    void faultsOfAFaultyBlock();
    void parseFaultRule_data();
    void parseFaultRule();
    void usedFromTwoThreads();
    void faultsOverThePseudoTerminal();
};

void VirtualBlockTest::replies_data()
{
    // clang-format off
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("p");
    QTest::addColumn<QString>("check"); // what the link looks for: prefix or contained text
    QTest::newRow("M") << "M" << 6 << "ROZI8Z";
    QTest::newRow("R") << "R" << 6 << "I";
    QTest::newRow("I00") << "I00" << 6 << "I";
    QTest::newRow("I01") << "I01" << 6 << "I";
    QTest::newRow("CO") << "CO" << 6 << "I";
    QTest::newRow("a7A") << "a7A" << 5 << "a7A";
    QTest::newRow("a20") << "a20" << 5 << "a20";
    QTest::newRow("program byte") << "\\7F" << 5 << "\\7F";
    QTest::newRow("K11") << "K11" << 5 << "K11";
    QTest::newRow("A") << "A" << 5 << "A007E";
    QTest::newRow("N") << "N" << 9 << "N00012345";
    QTest::newRow("calibration") << "O0007E" << 1 << "1";
    // clang-format on
}

void VirtualBlockTest::replies()
{
    QFETCH(QString, command);
    QFETCH(int, p);
    QFETCH(QString, check);
    TVirtualBlock b;
    const auto replies = b.Feed(Frame(command.toStdString()));
    QCOMPARE(replies.size(), size_t(1));
    QCOMPARE(replies[0].Bytes.size(), p + 5); // exactly p + 5 bytes
    const std::string payload = Ask(b, command.toStdString());
    QVERIFY2(QString::fromStdString(payload).startsWith(check) || QString::fromStdString(payload).contains(check),
             payload.c_str());
}

void VirtualBlockTest::damagedFrameGetsNoReply()
{
    TVirtualBlock b;
    QByteArray f = Frame("M");
    f[f.size() - 1] = 'X';
    QVERIFY(b.Feed(f).empty());
    // Noise before a frame and a frame split over two feeds.
    const QByteArray g = QByteArray("\xFF\x41", 2) + Frame("N");
    QVERIFY(b.Feed(g.left(4)).empty());
    QCOMPARE(b.Feed(g.mid(4)).size(), size_t(1));
    // A frame cut before its ETX does not swallow the frame after it, whole or in pieces.
    const QByteArray cut = QByteArray("\x02]:0300", 7) + Frame("N");
    QCOMPARE(b.Feed(cut).size(), size_t(1));
    QVERIFY(b.Feed(cut.left(5)).empty());
    QVERIFY(b.Feed(cut.mid(5, 4)).empty());
    QCOMPARE(b.Feed(cut.mid(9)).size(), size_t(1));
    // A frame cut before its checksum, or after one of its two digits, does not swallow
    // the frame after it, whole or in pieces.
    for (const QByteArray& head : {QByteArray("\x02M\x03", 3),
                                   QByteArray("\x02M\x03"
                                              "4",
                                              4)}) {
        const QByteArray bytes = head + Frame("N");
        QCOMPARE(b.Feed(bytes).size(), size_t(1));
        for (int split = 1; split < bytes.size(); ++split) {
            const auto first = b.Feed(bytes.left(split));
            const auto second = b.Feed(bytes.mid(split));
            QVERIFY2(first.size() + second.size() == 1, qPrintable(QString("split at %1").arg(split)));
        }
    }
    QCOMPARE(b.Received.back(), std::string("N"));
}

void VirtualBlockTest::storesRecordsOnlyDuringTransfer()
{
    TVirtualBlock b;
    QCOMPARE(Ask(b, "]:0300000009140 0"), std::string("?ERR00")); // malformed and outside a transfer
    QCOMPARE(Ask(b, "]:03000000091400"), std::string("?ERR00")); // outside a transfer
    Ask(b, "I00");
    QCOMPARE(Ask(b, "]:03000000091400"), std::string("]OK000"));
    QCOMPARE(Ask(b, "]:1001AF000102030405060708090A0B0C0D0E0F10"), std::string("]OK000"));
    QCOMPARE(Ask(b, "]:0201BF001112"), std::string("]OK000"));
    QCOMPARE(Ask(b, "]:0300000009"), std::string("?ERR00")); // fewer bytes than LL
    QCOMPARE(Ask(b, "]:0201C0001112"), std::string("?ERR00")); // past K11
    QCOMPARE(Ask(b, "]:0200FF000102"), std::string("?ERR00")); // past program memory
    QCOMPARE(Ask(b, "]:00000001FF"), std::string("]OK000"));
    Ask(b, "I01");
    QCOMPARE(Ask(b, "\\00"), std::string("\\0009"));
    QCOMPARE(Ask(b, "\\01"), std::string("\\0114"));
    QCOMPARE(Ask(b, "K0F"), std::string("K0F10"));
    QCOMPARE(Ask(b, "K11"), std::string("K1112"));
    QCOMPARE(Ask(b, "K12"), std::string("?ERR0"));
}

void VirtualBlockTest::statusBusyAfterTransfer()
{
    TVirtualBlock b;
    b.BusyMs = 1000;
    const auto t0 = Clock::now();
    Ask(b, "I00", t0);
    Ask(b, "I01", t0);
    QCOMPARE(Ask(b, "a7A", t0 + std::chrono::milliseconds(999)), std::string("a7A40"));
    QCOMPARE(Ask(b, "a7A", t0 + std::chrono::milliseconds(1000)), std::string("a7A00"));
    Ask(b, "I01", t0);
    Ask(b, "R", t0);
    QCOMPARE(Ask(b, "a7A", t0), std::string("a7A00")); // "R" clears it
    b.BusyForever = true;
    Ask(b, "I01", t0);
    QCOMPARE(Ask(b, "a7A", t0 + std::chrono::hours(1)), std::string("a7A40"));
}

void VirtualBlockTest::calibration()
{
    TVirtualBlock b;
    b.TrueVoltage = 120;
    QCOMPARE(Ask(b, "A"), std::string("A0078"));
    QCOMPARE(Ask(b, "O0007E"), std::string("1")); // 126
    QCOMPARE(Ask(b, "A"), std::string("A007E"));
    b.TrueVoltage = 110; // the calibration stays with the block
    QCOMPARE(Ask(b, "A"), std::string("A0074"));
    QCOMPARE(Ask(b, "O00000"), std::string("0"));
    QCOMPARE(Ask(b, "A"), std::string("A0000"));
}

void VirtualBlockTest::bitMapOfTheShippedTable()
{
    const TAdressage& t = TVirtualBlock::ShippedAddressing();
    std::vector<std::string> names;
    for (int i = 1; i <= 12; ++i)
        names.push_back("pow" + std::to_string(i));
    for (int i = 1; i <= 4; ++i) {
        names.push_back("ent" + std::to_string(i) + "m");
        names.push_back("ent" + std::to_string(i) + "p");
        names.push_back("tempo" + std::to_string(i));
        names.push_back("fin_tempo" + std::to_string(i));
    }
    for (int i = 1; i <= 8; ++i) {
        names.push_back("signal_bp" + std::to_string(i));
        names.push_back("led_b" + std::to_string(i));
    }
    for (int i = 2; i <= 7; ++i)
        names.push_back("led_t" + std::to_string(i));
    for (int i = 1; i <= 16; ++i)
        names.push_back("mem" + std::to_string(i));
    for (const char* n : {"signal0", "signal1", "seuil1", "seuil2", "seuil3"})
        names.push_back(n);
    std::set<int> codes;
    for (const auto& n : names) {
        const std::string v = t.Value(n);
        QVERIFY2(v.size() == 2, n.c_str());
        const int code = HexToInt(v);
        QVERIFY2(code < 0x80, n.c_str());
        QVERIFY2(codes.insert(code).second, n.c_str()); // one bit each
        QCOMPARE(HexToInt(t.Value("B" + n)), code + 0x80);
        QVERIFY(n[0] != 'B');
    }
    QCOMPARE(HexToInt(t.Value("F")), HexToInt(t.Value("V")) + 0x80);
    QCOMPARE(t.Count(), 2 * static_cast<int>(names.size()) + 2);
}

void VirtualBlockTest::runsEquations()
{
    TVirtualBlock b;
    // pow1 := ent1p (type 9); Bled_b1 := signal_bp1 . Bent2m (type 12, inverted coil);
    // mem1 := (signal_bp2 + mem1) . Bent3p ... as type 17: V . (signal_bp2 + mem1 + F) -> mem1
    Load(b,
         {":1001AF0000030000000000000000000000000000", ":0201BF000000", ":03000000091400",
          ":04000300"
          "0C1891A0",
          ":06000700"
          "117F1930FF30",
          ":00000001FF"});
    b.BusyMs = 0;
    Ask(b, "I01");
    const auto t = Clock::now() + std::chrono::seconds(1);
    b.RunCycle(t);
    QVERIFY(!b.BitByName("pow1"));
    QVERIFY(b.BitByName("led_b1")); // inverted coil of a false rung
    QVERIFY(b.BitByName("V"));
    QVERIFY(!b.BitByName("F"));
    b.SetInput("ent1p", true);
    b.SetInput("signal_bp1", true);
    b.RunCycle(t);
    QVERIFY(b.BitByName("pow1"));
    QVERIFY(!b.BitByName("led_b1"));
    QCOMPARE(int(b.WorkingByte(0x20)) & 1, 1);
    // A latch: mem1 holds itself once signal_bp2 has been pressed.
    QVERIFY(!b.BitByName("mem1"));
    b.SetInput("signal_bp2", true);
    b.RunCycle(t);
    b.SetInput("signal_bp2", false);
    b.RunCycle(t);
    QVERIFY(b.BitByName("mem1"));
    // "R" clears the working bits; the inputs come back at the next cycle.
    Ask(b, "R");
    QVERIFY(!b.BitByName("mem1"));
    b.RunCycle(t);
    QVERIFY(b.BitByName("ent1p"));
    QVERIFY(b.BitByName("pow1"));
}

void VirtualBlockTest::timersSignalsThresholds()
{
    TVirtualBlock b;
    // tempo1 := ent1p; K04 = 5 (500 ms); signal0 100 ms on / 100 ms off; seuil1 below 12.0 V.
    Load(b, {":1001AF0000010000050000006464000000780000", ":0201BF000000", ":03000000091440", ":00000001FF"});
    b.BusyMs = 0;
    Ask(b, "I01");
    const auto t0 = Clock::now();
    b.SetInput("ent1p", true);
    b.RunCycle(t0);
    QVERIFY(b.BitByName("tempo1"));
    QVERIFY(!b.BitByName("fin_tempo1"));
    b.RunCycle(t0 + std::chrono::milliseconds(499));
    QVERIFY(!b.BitByName("fin_tempo1"));
    b.RunCycle(t0 + std::chrono::milliseconds(500));
    QVERIFY(b.BitByName("fin_tempo1"));
    b.SetInput("ent1p", false);
    b.RunCycle(t0 + std::chrono::milliseconds(600));
    QVERIFY(!b.BitByName("fin_tempo1"));

    std::set<bool> seen;
    for (int ms = 0; ms < 200; ms += 50) {
        b.RunCycle(t0 + std::chrono::milliseconds(ms));
        seen.insert(b.BitByName("signal0"));
    }
    QCOMPARE(seen.size(), size_t(2)); // it blinks
    QVERIFY(!b.BitByName("signal1")); // K0A = K0B = 0: never on

    b.TrueVoltage = 126;
    b.RunCycle(t0);
    QVERIFY(!b.BitByName("seuil1"));
    b.TrueVoltage = 119;
    b.RunCycle(t0);
    QVERIFY(b.BitByName("seuil1"));
}

void VirtualBlockTest::timesOnTheGivenClock()
{
    // Given a clock, every member that takes no time reads it: the busy time after "I01",
    // a short key press, the timers of the equations.
    TVirtualBlock b;
    Clock::time_point now{};
    b.SetClock([&now] { return now; });
    Load(b, {":1001AF0000010000050000000000000000000000", ":0201BF000000", ":03000000091440", ":00000001FF"});
    b.BusyMs = 1000;
    QCOMPARE(AskAll(b, "I01"), std::vector<std::string>{"II0100"});
    now += std::chrono::milliseconds(999);
    QCOMPARE(AskAll(b, "a7A"), std::vector<std::string>{"a7A40"});
    QVERIFY(!b.Running());
    now += std::chrono::milliseconds(1);
    QCOMPARE(AskAll(b, "a7A"), std::vector<std::string>{"a7A00"});
    QVERIFY(b.Running());

    QVERIFY(b.PressKey(8));
    b.SetInput("ent1p", true); // tempo1 := ent1p, K04 = 5: fin_tempo1 500 ms later
    b.RunCycle();
    now += std::chrono::milliseconds(299);
    b.RunCycle();
    QVERIFY(b.BitByName("signal_bp8"));
    QVERIFY(!b.BitByName("fin_tempo1"));
    now += std::chrono::milliseconds(1);
    b.RunCycle();
    QVERIFY(!b.BitByName("signal_bp8"));
    now += std::chrono::milliseconds(200);
    b.RunCycle();
    QVERIFY(b.BitByName("fin_tempo1"));
}

void VirtualBlockTest::faultRules()
{
    TVirtualBlock b;
    b.Faults.push_back({"\\0", FaultKind::Drop, 2, 1}); // the 2nd and 3rd reads of \0x
    b.Faults.push_back({"K", FaultKind::WrongEcho});
    b.Faults.push_back({"a", FaultKind::WrongValue, 1});
    b.Faults.push_back({"A", FaultKind::Late, 1, 0, 300});
    b.Faults.push_back({"O000", FaultKind::WrongEcho, 1}); // a one-character reply too
    b.Faults.push_back({"M", FaultKind::WrongEcho, 1});
    QCOMPARE(Ask(b, "\\00"), std::string("\\0000"));
    QCOMPARE(Ask(b, "\\01"), std::string());
    QCOMPARE(Ask(b, "\\02"), std::string());
    QCOMPARE(Ask(b, "\\03"), std::string("\\0300"));
    QCOMPARE(Ask(b, "K0F"), std::string("K0000"));
    QCOMPARE(Ask(b, "K00"), std::string("K0100"));
    QCOMPARE(Ask(b, "a21"), std::string("a2155"));
    QCOMPARE(Ask(b, "a21"), std::string("a2100"));
    QCOMPARE(b.Feed(Frame("A")).front().DelayMs, 300);
    QCOMPARE(b.Feed(Frame("A")).front().DelayMs, 0);
    QCOMPARE(Ask(b, "O0007E"), std::string("?"));
    QCOMPARE(Ask(b, "O0007E"), std::string("1"));
    QCOMPARE(Ask(b, "M"), std::string("?00000"));
    QCOMPARE(Ask(b, "M"), std::string("ROZI8Z"));
    b.Silent = true;
    QCOMPARE(Ask(b, "M"), std::string());
    b.Silent = false;
    b.Noisy = true;
    const auto noise = b.Feed(Frame("M"));
    QCOMPARE(noise.size(), size_t(1));
    QVERIFY(noise[0].Bytes[0] != '\x06');
}

void VirtualBlockTest::faultsOfAFaultyBlock_data()
{
    // clang-format off
    // Each row: the block's faults, then commands sent one after another; each answer is
    // every payload the block sent for that command, joined by "|" ("" for none).
    QTest::addColumn<QString>("faults");    // --fault specs separated by spaces
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QString>("afterwards"); // a read after the commands, and its answer

    QTest::newRow("deferred: the reply of one exchange comes during the next")
        << "deferred:1=K05" << QStringList{"K05", "K06", "K07"} << QStringList{"", "K0500|K0600", "K0700"} << "";
    QTest::newRow("deferred twice, then a lost record: the late acknowledgement passes for its own")
        << "deferred:2=]:1001AF lost:1=]:0201BF"
        << QStringList{"I00", "]:1001AF00" "0102030405060708090A0B0C0D0E0F10", "]:1001AF00" "0102030405060708090A0B0C0D0E0F10",
                       "]:0201BF00" "1112", "I01"}
        << QStringList{"II0000", "", "]OK000", "]OK000", "II0100"} << "K10=K1000";
    QTest::newRow("damaged: last character changed, old checksum")
        << "damaged:1=N" << QStringList{"N", "N"} << QStringList{"N00012344<bad sum>", "N00012345"} << "";
    QTest::newRow("damaged at a given position")
        << "damaged:1:0:3=K00" << QStringList{"K00"} << QStringList{"K0010<bad sum>"} << "";
    QTest::newRow("ignored I00: records acknowledged and not stored")
        << "ignored:1=I00"
        << QStringList{"I00", "]:03000000091400", "]:1001AF00" "0102030405060708090A0B0C0D0E0F10", "I01"}
        << QStringList{"II0000", "]OK000", "]OK000", "II0100"} << "K0F=K0F00";
    QTest::newRow("ignored record: acknowledged, not stored, even outside a transfer")
        << "ignored=]" << QStringList{"]:03000000091400"} << QStringList{"]OK000"} << "\\00=\\0000";
    QTest::newRow("lost: no reply, not carried out")
        << "lost:1=O000" << QStringList{"O0007E", "A"} << QStringList{"", "A007E"} << "";
    QTest::newRow("wrong stored parameter byte")
        << "" << QStringList{"I00", "]:0201BF00" "1112", "I01"} << QStringList{"II0000", "]OK000", "II0100"}
        << "K11=K1113";
    // clang-format on
}

void VirtualBlockTest::faultsOfAFaultyBlock()
{
    QFETCH(QString, faults);
    QFETCH(QStringList, commands);
    QFETCH(QStringList, answers);
    QFETCH(QString, afterwards);
    TVirtualBlock b;
    b.CorruptAddresses = {0x1C0}; // K11
    for (const QString& text : faults.split(' ', Qt::SkipEmptyParts)) {
        TFaultRule rule;
        QVERIFY(ParseFaultRule(text.toStdString(), &rule));
        b.Faults.push_back(rule);
    }
    for (int i = 0; i < commands.size(); ++i) {
        const auto got = AskAll(b, commands[i].toStdString());
        QStringList joined;
        for (const auto& p : got)
            joined << QString::fromStdString(p);
        QCOMPARE(joined.join('|'), answers[i]);
    }
    if (!afterwards.isEmpty()) {
        const QStringList parts = afterwards.split('=');
        QCOMPARE(QString::fromStdString(Ask(b, parts[0].toStdString())), parts[1]);
    }
}

void VirtualBlockTest::parseFaultRule_data()
{
    // clang-format off
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("after");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("kind alone: every command") << "drop" << true << int(FaultKind::Drop) << -1 << 0 << 0 << "";
    QTest::newRow("all fields") << "late:2:3:700=K0" << true << int(FaultKind::Late) << 2 << 3 << 700 << "K0";
    QTest::newRow("prefix holds colons and equals")
        << "lost:1=]:0201BF=" << true << int(FaultKind::Lost) << 1 << 0 << 0 << "]:0201BF=";
    QTest::newRow("damaged position") << "damaged:1:0:4=N" << true << int(FaultKind::Damaged) << 1 << 0 << 4 << "N";
    QTest::newRow("unknown kind") << "slow=N" << false << 0 << 0 << 0 << 0 << "";
    QTest::newRow("count not a number") << "drop:x" << false << 0 << 0 << 0 << 0 << "";
    QTest::newRow("negative after") << "drop:1:-2" << false << 0 << 0 << 0 << 0 << "";
    QTest::newRow("fourth field on a kind without one") << "drop:1:0:5" << false << 0 << 0 << 0 << 0 << "";
    QTest::newRow("too many fields") << "late:1:0:5:6" << false << 0 << 0 << 0 << 0 << "";
    // clang-format on
}

void VirtualBlockTest::parseFaultRule()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    TFaultRule rule;
    std::string error;
    QCOMPARE(ParseFaultRule(text.toStdString(), &rule, &error), ok);
    if (!ok) {
        QVERIFY(!error.empty());
        return;
    }
    QFETCH(int, kind);
    QFETCH(int, count);
    QFETCH(int, after);
    QFETCH(int, n);
    QFETCH(QString, prefix);
    QCOMPARE(int(rule.Kind), kind);
    QCOMPARE(rule.Count, count);
    QCOMPARE(rule.After, after);
    QCOMPARE(rule.Kind == FaultKind::Damaged ? rule.Position : rule.LateMs, n);
    QCOMPARE(QString::fromStdString(rule.CommandPrefix), prefix);
}

void VirtualBlockTest::usedFromTwoThreads()
{
    // The link's thread exchanges frames while another thread sets the inputs.
    TVirtualBlock b;
    Load(b, {":1001AF0000010000000000000000000000000000", ":0201BF000000", ":03000000091400", ":00000001FF"});
    b.BusyMs = 0;
    Ask(b, "I01");
    std::atomic<bool> done{false};
    std::thread inputs([&] {
        for (int i = 0; !done; ++i) {
            b.SetInput("ent1p", i % 2 == 0);
            b.SetInput("signal_bp" + std::to_string(1 + i % 8), i % 3 == 0);
            b.RunCycle();
        }
    });
    int answered = 0;
    for (int i = 0; i < 3000; ++i) {
        const std::string r = Ask(b, "a20");
        answered += r.size() == 5 && r.compare(0, 3, "a20") == 0;
    }
    done = true;
    inputs.join();
    QCOMPARE(answered, 3000);
    b.SetInput("ent1p", true);
    b.RunCycle();
    QVERIFY(b.BitByName("pow1"));
}

namespace {
// The serial side of the virtual block's terminal, raw.
class TRawLine {
public:
    explicit TRawLine(const QString& path)
    {
        fd_ = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        termios t{};
        if (fd_ >= 0 && ::tcgetattr(fd_, &t) == 0) {
            ::cfmakeraw(&t);
            ::tcsetattr(fd_, TCSANOW, &t);
        }
    }
    ~TRawLine()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool IsOpen() const { return fd_ >= 0; }
    // Sends command's frame and returns the payloads of what comes back: as soon as the
    // replies expected are in (a reply more shows in the next question's), or, when none
    // is, all that came within 300 ms. A block that takes longer than the limit, on a
    // machine however busy, is a block that did not answer.
    std::vector<std::string> Ask(const std::string& command, size_t expected)
    {
        const QByteArray f = Frame(command);
        if (::write(fd_, f.constData(), size_t(f.size())) != f.size())
            return {"<write failed>"};
        QByteArray got;
        const auto deadline = Clock::now() + std::chrono::milliseconds(expected == 0 ? 300 : 10000);
        while (Clock::now() < deadline && (expected == 0 || Payloads(got).size() < expected)) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) > 0) {
                char buf[256];
                const ssize_t n = ::read(fd_, buf, sizeof buf);
                if (n > 0)
                    got.append(buf, int(n));
            }
        }
        return Payloads(got);
    }

private:
    int fd_ = -1;
};
} // namespace

void VirtualBlockTest::faultsOverThePseudoTerminal()
{
    // The executable's options give the same faults, for tests of the tool over a tty.
    {
        test::TBlockProcess block({"--serial", "12/45678X", "--fault", "damaged:1=N", "--fault", "deferred:1=K00",
                                   "--corrupt", "1AF,05", "--silent-after", "7"});
        QVERIFY(!block.Path().isEmpty());
        TRawLine line(block.Path());
        QVERIFY(line.IsOpen());
        using V = std::vector<std::string>;
        QCOMPARE(line.Ask("N", 1), V{"N12/45678Y<bad sum>"});
        QCOMPARE(line.Ask("N", 1), V{"N12/45678X"});
        QCOMPARE(line.Ask("I00", 1), V{"II0000"});
        QCOMPARE(line.Ask("]:1001AF00"
                          "0102030405060708090A0B0C0D0E0F10",
                          1),
                 V{"]OK000"});
        QCOMPARE(line.Ask("K00", 0), V{});
        QCOMPARE(line.Ask("K01", 2), V({"K0000", "K0102"})); // K00's reply, late; K00 stored as 00
        QCOMPARE(line.Ask("\\05", 1), V{"\\0500"});
        QCOMPARE(line.Ask("M", 0), V{}); // the eighth frame: silent from now on
    }
    {
        test::TBlockProcess block({"--fault", "no-such-fault"});
        QVERIFY(block.Path().isEmpty()); // refused, with its usage
    }
}

ZIV_TEST(VirtualBlockTest)
#include "VirtualBlockTest.moc"
