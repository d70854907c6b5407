// The virtual block: its replies, what it stores, its status byte, its calibration,
// its bit map and the cyclic run of its equations.
#include "common/TestRegistry.h"
#include "model/ConfigSysteme.h"
#include "model/EquationShapes.h"
#include "model/Programme.h"
#include "model/Text.h"
#include "sim/VirtualBlock.h"

#include <set>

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

// The payload of the one reply to command, "" when none; checks the reply's framing.
std::string Ask(TVirtualBlock& b, const std::string& command, Clock::time_point now = Clock::now())
{
    const auto replies = b.Feed(Frame(command), now);
    if (replies.empty())
        return {};
    const QByteArray r = replies.front().Bytes;
    if (r.size() < 5 || r[0] != '\x06' || r[1] != '\x02' || r[r.size() - 3] != '\x03')
        return "<bad frame>";
    return r.mid(2, r.size() - 5).toStdString();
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
    void faultRules();
};

void VirtualBlockTest::replies_data()
{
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
}

void VirtualBlockTest::storesRecordsOnlyDuringTransfer()
{
    TVirtualBlock b;
    QCOMPARE(Ask(b, "]:0300000009140 0"), std::string("?ERR00")); // malformed and outside a transfer
    QCOMPARE(Ask(b, "]:03000000091400"), std::string("?ERR00"));  // outside a transfer
    Ask(b, "I00");
    QCOMPARE(Ask(b, "]:03000000091400"), std::string("]OK000"));
    QCOMPARE(Ask(b, "]:1001AF000102030405060708090A0B0C0D0E0F10"), std::string("]OK000"));
    QCOMPARE(Ask(b, "]:0201BF001112"), std::string("]OK000"));
    QCOMPARE(Ask(b, "]:0300000009"), std::string("?ERR00"));         // fewer bytes than LL
    QCOMPARE(Ask(b, "]:0201C0001112"), std::string("?ERR00"));       // past K11
    QCOMPARE(Ask(b, "]:0200FF000102"), std::string("?ERR00"));       // past program memory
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
    Load(b, {":1001AF0000030000000000000000000000000000", ":0201BF000000",
             ":03000000091400", ":04000300" "0C1891A0", ":06000700" "117F1930FF30", ":00000001FF"});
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
    Load(b, {":1001AF0000010000050000006464000000780000",
             ":0201BF000000", ":03000000091440", ":00000001FF"});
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
    QVERIFY(!b.BitByName("signal1"));  // K0A = K0B = 0: never on

    b.TrueVoltage = 126;
    b.RunCycle(t0);
    QVERIFY(!b.BitByName("seuil1"));
    b.TrueVoltage = 119;
    b.RunCycle(t0);
    QVERIFY(b.BitByName("seuil1"));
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

ZIV_TEST(VirtualBlockTest)
#include "VirtualBlockTest.moc"
