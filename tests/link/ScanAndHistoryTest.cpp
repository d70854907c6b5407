// The tester's scan as a job of the link session, and the flash history file.
#include "common/LinkDoubles.h"
#include "common/TestRegistry.h"
#include "link/Flash.h"
#include "link/FlashHistory.h"
#include "link/Jobs.h"
#include "link/LinkSession.h"
#include "sim/port/VirtualPort.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace ziv;
using namespace ziv::test;

namespace {

// Bench: the test and the port share one virtual block, so the test can set inputs and faults on
// the block and read what it received. The host records, and the session is built over a port to
// that block.
struct Bench {
    std::shared_ptr<sim::TVirtualBlock> block = std::make_shared<sim::TVirtualBlock>();
    TRecordingHost host;
    std::unique_ptr<TLinkSession> session;
    Bench()
    {
        session = std::make_unique<TLinkSession>(host, VirtualPortName, std::make_unique<TVirtualBlockPort>(block));
    }
};

// Gives the read command for each address from from to to, inclusive, as the block receives it.
// Addresses(0x20, 0x22) gives a20, a21 and a22. The result is empty when from is above to.
std::vector<std::string> Addresses(int from, int to)
{
    std::vector<std::string> v;
    for (int a = from; a <= to; ++a)
        v.push_back("a" + Hex2(a));
    return v;
}

} // namespace

class ScanAndHistoryTest : public QObject {
    Q_OBJECT
private slots:
    void scanReadsSixteenBytesThenVoltage();
    void stopEndsAfterTheByteBeingRead();
    void silentBlockIsIdentifiedAfterEachByte();
    void historyAppendsWithHeaderOnce();
    void historyFieldsQuoted();
    void historyNotWritable();
};

// With every byte answered, the scan sends sixteen reads and then A. OnByte is called once per
// byte, in rising order.
void ScanAndHistoryTest::scanReadsSixteenBytesThenVoltage()
{
    Bench b;
    b.block->SetInput("pow9", true);
    b.block->SetInput("pow11", true);
    std::vector<int> order;
    jobs::TScanOptions options;
    options.OnByte = [&order](int i, const std::string&) { order.push_back(i); };
    // Values holds the reply text of each byte, and Value holds the reply to A.
    const TJobResult r = b.session->Run("scan", jobs::ScanWorkingMemory(options));
    QVERIFY(r.Ok);
    QCOMPARE(r.Values.size(), size_t(16));
    QCOMPARE(r.Values[1], std::string("05"));
    QCOMPARE(r.Value, std::string("7E"));
    // No M is expected because no byte went unanswered.
    std::vector<std::string> expected = Addresses(0x20, 0x2F);
    expected.push_back("A");
    QCOMPARE(b.block->Received, expected);
    QCOMPARE(order.size(), size_t(16));
    QVERIFY(std::is_sorted(order.begin(), order.end()));
}

// Stop is checked between bytes, so the byte being read when it is set still completes. The
// stopped scan is not Ok, yet it still sends M and then A.
void ScanAndHistoryTest::stopEndsAfterTheByteBeingRead()
{
    Bench b;
    auto stop = std::make_shared<std::atomic<bool>>(false);
    jobs::TScanOptions options;
    options.Stop = stop;
    // Index 2 is the third byte, so the scan ends with three values after a20, a21 and a22.
    options.OnByte = [stop](int i, const std::string&) {
        if (i == 2)
            stop->store(true); // released while the third byte was read
    };
    const TJobResult r = b.session->Run("scan", jobs::ScanWorkingMemory(options));
    QVERIFY(!r.Ok);
    QCOMPARE(r.Values.size(), size_t(3));
    std::vector<std::string> expected = Addresses(0x20, 0x22);
    expected.push_back("M");
    expected.push_back("A");
    QCOMPARE(b.block->Received, expected);
    // Released before the scan began: the scan still reads the first byte.
    b.block->Received.clear();
    // The stop flag is still true from the first run, so only a20 is read before M and A.
    const TJobResult due = b.session->Run("scan", jobs::ScanWorkingMemory(options));
    QCOMPARE(due.Values.size(), size_t(1));
    QCOMPARE(b.block->Received, (std::vector<std::string>{"a20", "M", "A"}));
}

// The Drop fault leaves a21 unanswered. Values still has sixteen entries, so the scan goes on past
// the silent byte.
void ScanAndHistoryTest::silentBlockIsIdentifiedAfterEachByte()
{
    Bench b;
    // The session is set to two attempts, which matches the two a21 sends checked below.
    b.session->SetTiming(20, 2);
    b.block->Faults.push_back({"a21", sim::FaultKind::Drop});
    jobs::TScanOptions options;
    // A negative SilenceMs is exceeded at once, so M is sent after the very first byte, a20, and
    // again after the silent a21.
    options.SilenceMs = -1; // past the limit at once
    options.ReadVoltage = false;
    const TJobResult r = b.session->Run("scan", jobs::ScanWorkingMemory(options));
    QVERIFY(!r.Ok);
    QCOMPARE(r.Values.size(), size_t(16));
    QCOMPARE(r.Values[1], std::string()); // unread
    QCOMPARE(b.block->Received[0], std::string("a20"));
    QCOMPARE(b.block->Received[1], std::string("M"));
    QCOMPARE(b.block->Received[2], std::string("a21"));
    QCOMPARE(b.block->Received[3], std::string("a21"));
    QCOMPARE(b.block->Received[4], std::string("M"));
}

// Two appends to one path give one header and two rows. Each row ends in CRLF, so splitting on LF
// leaves four pieces, the last empty, and keeps a trailing CR on each line.
void ScanAndHistoryTest::historyAppendsWithHeaderOnce()
{
    QTemporaryDir dir;
    const QString program = dir.filePath("prog.KRV");
    const QString path = FlashHistoryPath(program);
    QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("ZIV8O5-historique.csv"));
    TFlashReport report;
    report.Outcome = TFlashOutcome::Verification;
    report.Serial = "00001234";
    report.Mismatches = 3;
    report.Seconds = 12.34;
    const QDateTime start(QDate(2024, 5, 2), QTime(14, 3, 11));
    QString error;
    QVERIFY(AppendFlashHistory(path, HistoryEntry(report, start, program, "abc"), &error));
    report.Outcome = TFlashOutcome::Ok;
    QVERIFY(AppendFlashHistory(path, HistoryEntry(report, start, program, "abc"), &error));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[0], FlashHistoryHeader() + "\r");
    // Converting to an offset-from-UTC spec makes toString include the offset. The result is
    // longer than the 19 characters of a bare date and time.
    const QByteArray offset = start.toOffsetFromUtc(start.offsetFromUtc()).toString(Qt::ISODate).toLatin1();
    QVERIFY2(offset.size() > 19, offset.constData()); // with its offset from UTC
    // Only the file name of the program goes in the row, the outcome is lower case, and 12.34
    // seconds is written with one decimal.
    QCOMPARE(lines[1], offset + ";00001234;prog.KRV;abc;verification;3;12.3\r");
    QCOMPARE(lines[2], offset + ";00001234;prog.KRV;abc;ok;3;12.3\r");
}

// Fields holding ";" or a quote are wrapped in quotes, and inner quotes are doubled. A bare split
// on ";" therefore gives more than seven pieces, because it cuts inside the quoted fields.
void ScanAndHistoryTest::historyFieldsQuoted()
{
    TFlashHistoryEntry e;
    e.Start = QDateTime(QDate(2024, 1, 1), QTime(0, 0));
    e.Serial = "12;4\"5";
    e.ProgramFile = QString::fromUtf8("ligne ; « été ».KRV");
    e.Result = "numero-serie";
    const QList<QByteArray> fields = FlashHistoryLine(e).split(';');
    const QByteArray line = FlashHistoryLine(e);
    QVERIFY(line.contains(";\"12;4\"\"5\";"));
    QVERIFY(line.contains(QString::fromUtf8(";\"ligne ; « été ».KRV\";").toUtf8()));
    QVERIFY(fields.size() > 7);
}

// A directory at the history path makes the append fail. The error text must name the file.
void ScanAndHistoryTest::historyNotWritable()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("ZIV8O5-historique.csv"));
    QString error;
    QVERIFY(!AppendFlashHistory(dir.filePath("ZIV8O5-historique.csv"), TFlashHistoryEntry(), &error));
    QVERIFY2(error.contains("ZIV8O5-historique.csv"), qPrintable(error));
}

// Registers the test class. The moc include is needed because Q_OBJECT is declared in this source
// file.
ZIV_TEST(ScanAndHistoryTest)
#include "ScanAndHistoryTest.moc"
