// The tester's scan as a job of the link session.
#include "common/LinkDoubles.h"
#include "common/TestRegistry.h"
#include "link/Jobs.h"
#include "link/LinkSession.h"
#include "sim/port/VirtualPort.h"

using namespace ziv;
using namespace ziv::test;

namespace {

// The block on the 9600 baud 7E1 line, on the link's test clock.
struct Bench {
    // Each Bench has its own block, host and clock, so rows and tests share no state.
    std::shared_ptr<sim::TVirtualBlock> block = std::make_shared<sim::TVirtualBlock>();
    TRecordingHost host;
    TTestClock clock;
    std::unique_ptr<TLinkSession> session;
    Bench()
    {
        block->Line = {9600, 7, true, 1};
        // The port and the session are given the same test clock, so the session's waits and the
        // block's emulated line timing are measured on one clock.
        session =
            std::make_unique<TLinkSession>(host, VirtualPortName, std::make_unique<TVirtualBlockPort>(block, &clock));
        session->SetClock(clock);
    }
};

std::vector<std::string> Addresses(int from, int to)
{
    std::vector<std::string> v;
    for (int a = from; a <= to; ++a)
        v.push_back("a" + Hex2(a));
    return v;
}

} // namespace

class ScanTest : public QObject {
    Q_OBJECT
private slots:
    void scanReadsSixteenBytesThenVoltage();
    void stopEndsAfterTheByteBeingRead();
    void silentBlockIsIdentifiedAfterEachByte_data();
    void silentBlockIsIdentifiedAfterEachByte();
};

void ScanTest::scanReadsSixteenBytesThenVoltage()
{
    Bench b;
    b.block->SetInput("pow9", true);
    b.block->SetInput("pow11", true);
    std::vector<int> order;
    jobs::TScanOptions options;
    options.OnByte = [&order](int i, const std::string&) { order.push_back(i); };
    // The typed run separates Status from the scan Result. Bits() parses the bytes into a snapshot
    // only for a complete scan.
    const TJobRun<jobs::TScan> r = b.session->Run("scan", jobs::ScanWorkingMemory(options));
    QVERIFY(r.Status.Ok);
    QCOMPARE(r.Result.Bytes.size(), size_t(16));
    QCOMPARE(r.Result.Bytes[1], std::string("05"));
    QCOMPARE(r.Result.Voltage, std::string("7E"));
    // Byte 1 reads as text 05 and as the number 5 in the snapshot.
    QVERIFY(r.Result.Bits().has_value());
    QCOMPARE(int(r.Result.Bits()->Bytes[1]), 5);
    std::vector<std::string> expected = Addresses(0x20, 0x2F);
    expected.push_back("A");
    QCOMPARE(b.block->Received, expected);
    QCOMPARE(order.size(), size_t(16));
    QVERIFY(std::is_sorted(order.begin(), order.end()));
}

void ScanTest::stopEndsAfterTheByteBeingRead()
{
    Bench b;
    auto stop = std::make_shared<std::atomic<bool>>(false);
    jobs::TScanOptions options;
    options.Stop = stop;
    options.OnByte = [stop](int i, const std::string&) {
        if (i == 2)
            stop->store(true); // released while the third byte was read
    };
    const TJobRun<jobs::TScan> r = b.session->Run("scan", jobs::ScanWorkingMemory(options));
    QVERIFY(!r.Status.Ok);
    QCOMPARE(r.Result.Bytes.size(), size_t(3));
    QVERIFY(!r.Result.Bits()); // no snapshot from a scan stopped half-way
    std::vector<std::string> expected = Addresses(0x20, 0x22);
    expected.push_back("M");
    expected.push_back("A");
    QCOMPARE(b.block->Received, expected);
    // Released before the scan began: the scan still reads the first byte.
    b.block->Received.clear();
    // The stop flag stays set, so this run reads one byte.
    QCOMPARE(b.session->Run("scan", jobs::ScanWorkingMemory(options)).Result.Bytes.size(), size_t(1));
    QCOMPARE(b.block->Received, (std::vector<std::string>{"a20", "M", "A"}));
}

void ScanTest::silentBlockIsIdentifiedAfterEachByte_data()
{
    // clang-format off
    QTest::addColumn<int>("silenceMs");
    QTest::addColumn<QStringList>("head"); // the first commands the block receives
    QTest::addColumn<int>("identifications"); // one after each byte from the limit on
    // At -1, M follows every one of the sixteen bytes. The silent a21 is sent twice before its M.
    QTest::newRow("past the limit at once")
        << -1 << QStringList{"a20", "M", "a21", "a21", "M", "a22", "M"} << 16;
    // Two unanswered attempts of 500 ms on the link's clock take the scan past 1 s.
    QTest::newRow("past the limit in the silent byte")
        << 1000 << QStringList{"a20", "a21", "a21", "M", "a22", "M", "a23", "M"} << 15;
    // clang-format on
}

void ScanTest::silentBlockIsIdentifiedAfterEachByte()
{
    QFETCH(int, silenceMs);
    QFETCH(QStringList, head);
    QFETCH(int, identifications);
    Bench b;
    // Two attempts of 500 ms each, on the test clock, are what carry the scan past a 1000 ms
    // limit.
    b.session->SetTiming(500, 2);
    b.block->Faults.push_back({"a21", sim::FaultKind::Drop});
    jobs::TScanOptions options;
    options.SilenceMs = silenceMs;
    options.ReadVoltage = false;
    const TJobRun<jobs::TScan> r = b.session->Run("scan", jobs::ScanWorkingMemory(options));
    QVERIFY(!r.Status.Ok);
    QCOMPARE(r.Result.Bytes.size(), size_t(16));
    QCOMPARE(r.Result.Bytes[1], std::string()); // unread
    // FirstMissing is the index of the first unread byte, here 1 for the dropped a21.
    QCOMPARE(r.Result.FirstMissing(), 1);
    QVERIFY(!r.Result.Bits());
    QStringList received;
    for (const auto& c : b.block->Received)
        received << QString::fromStdString(c);
    QCOMPARE(received.mid(0, head.size()), head);
    // Counts every M in the commands received, to check how many identifications followed the
    // bytes.
    QCOMPARE(int(received.count("M")), identifications);
}

ZIV_TEST(ScanTest)
#include "ScanTest.moc"
