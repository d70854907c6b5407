// The frame layer: bytes of the frames sent, and the reading of replies, which ends as
// soon as its result can no longer change and still returns what a read of p + 5 bytes
// or 500 ms returns.
#include "link/Frame.h"
#include "common/LinkDoubles.h"
#include "common/TestRegistry.h"
#include "link/RS232.h"

using namespace ziv;
using namespace ziv::test;

class FrameTest : public QObject {
    Q_OBJECT
private slots:
    void frameBytes_data();
    void frameBytes();
    void reply_data();
    void reply();
    void earlyEndNeverChangesTheResult();
};

void FrameTest::frameBytes_data()
{
    // clang-format off
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("M") << QByteArray("M") << QByteArray::fromHex("024D03344 4");
    QTest::newRow("I00") << QByteArray("I00") << QByteArray::fromHex("02493030033439");
    QTest::newRow("end record") << QByteArray("]:00000001FF")
                                << QByteArray::fromHex("025D3A303030303030303146460336 36");
    QTest::newRow("checksum below 0x10") << QByteArray("CO") << QByteArray::fromHex("02434F03304 3");
    // XOR of "O0007E" is 0x0D, so the frame ends 30 44 (not 37 32).
    QTest::newRow("calibration 126") << QByteArray("O0007E") << QByteArray::fromHex("024F3030303745033044");
    QTest::newRow("checksum zero") << QByteArray("AA") << QByteArray::fromHex("024141033030");
    // clang-format on
}

void FrameTest::frameBytes()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, bytes);
    QCOMPARE(BuildFrame(command.toStdString()).toHex(' '), bytes.toHex(' '));
}

void FrameTest::reply_data()
{
    // clang-format off
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("p");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("early"); // the read ends before the time-out

    const auto hex = [](const char* h) { return QByteArray::fromHex(h); };
    QTest::newRow("ack I") << hex("060249033439") << 6 << QByteArray("I") << true;
    QTest::newRow("02 06 start") << hex("020649033439") << 6 << QByteArray() << false;
    QTest::newRow("leading blank") << hex("06022041033431") << 5 << QByteArray("A") << true;
    QTest::newRow("nine payload bytes, no ETX in 11")
        << hex("0602") + QByteArray("ABCDEFGHI") + hex("033431") << 6 << QByteArray() << true;
    QTest::newRow("silence") << QByteArray() << 6 << QByteArray() << false;
    QTest::newRow("noise") << hex("15FF4103417F0203") << 6 << QByteArray() << false;
    QTest::newRow("ACK alone") << hex("06") << 6 << QByteArray() << false;
    QTest::newRow("value of p + 5 bytes") << ReplyBytes("\\7F2B") << 5 << QByteArray("\\7F2B") << true;
    QTest::newRow("ETX beyond p + 5") << hex("0602") + QByteArray("\\7F2BXYZ") + hex("033030") << 5
                                      << QByteArray() << true;
    QTest::newRow("ETX is the last byte counted") << hex("0602") + QByteArray("\\7F2BXY") + hex("033030") << 5
                                                  << QByteArray("\\7F2BXY") << true;
    QTest::newRow("short reply, ends at its checksum") << ReplyBytes("N1234") << 9 << QByteArray("N1234") << true;
    QTest::newRow("ETX without checksum") << hex("06024903") << 6 << QByteArray("I") << false;
    QTest::newRow("ETX and one checksum character") << hex("0602490334") << 6 << QByteArray("I") << false;
    QTest::newRow("empty payload") << hex("0602033439") << 6 << QByteArray() << false;
    QTest::newRow("control bytes before payload") << hex("0602011F414203 3030") << 6 << QByteArray("AB") << true;
    QTest::newRow("blank inside payload") << hex("06024120420330 30") << 6 << QByteArray("A B") << true;
    QTest::newRow("two replies back to back") << ReplyBytes("I") + ReplyBytes("]") << 6 << QByteArray("I") << true;
    QTest::newRow("trailing bytes after a whole reply") << ReplyBytes("A007E") + hex("FFFFFF") << 5
                                                        << QByteArray("A007E") << true;
    QTest::newRow("only blanks") << hex("0602202020202020202020") << 6 << QByteArray() << true;
    // clang-format on
}

void FrameTest::reply()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, p);
    QFETCH(QByteArray, payload);
    QFETCH(bool, early);

    // The rule itself, on what a read of p + 5 bytes gathers.
    QCOMPARE(QByteArray::fromStdString(ReplyPayload(bytes, p)), payload);

    // Through the link, the reply whole, byte by byte and in two halves.
    const std::vector<std::vector<QByteArray>> splits = [&] {
        std::vector<std::vector<QByteArray>> s;
        s.push_back({bytes});
        std::vector<QByteArray> single;
        for (char c : bytes)
            single.push_back(QByteArray(1, c));
        s.push_back(single);
        s.push_back({bytes.left(bytes.size() / 2), bytes.mid(bytes.size() / 2)});
        return s;
    }();
    for (const auto& chunks : splits) {
        TRecordingHost host;
        auto port = std::make_unique<TScriptedPort>(host.clock);
        TScriptedPort* raw = port.get();
        TRS232 link(host, "test", std::move(port));
        link.SetClock(host);
        link.ReadTimeoutMs = 120;
        // The framing alone, on a link that checks no checksum: three identification
        // replies without the tool's have shown a block that computes none.
        for (int i = 0; i < 3; ++i)
            raw->Script({QByteArray("\x06\x02ROZI8Z\x03"
                                    "00")});
        QVERIFY(link.Identify());
        QCOMPARE(link.Checksums(), TRS232::TChecksums::NotChecked);
        TScriptedPort::Reply r;
        for (const auto& c : chunks)
            if (!c.isEmpty())
                r.chunks.push_back(c);
        raw->replies.push_back(r);
        link.SendFrame("X");
        const std::string got = link.ReadReply(p);
        QCOMPARE(QByteArray::fromStdString(got), payload);
        // An early read never waits on an empty line; the others run to the time-out.
        QCOMPARE(raw->emptyReads == 0, early);
        QCOMPARE(host.NowMs(), early ? qint64(0) : qint64(120));
        QCOMPARE(raw->log.back(), QByteArray("P")); // what is left is purged
    }
}

// For every byte sequence over the bytes that matter (ACK, STX, ETX, a blank and a
// letter), up to one byte past p + 5: wherever the early end allows the read to stop,
// the payload of what has come equals the payload of the full read.
void FrameTest::earlyEndNeverChangesTheResult()
{
    const char alphabet[] = {0x06, 0x02, 0x03, 0x20, 'A'};
    long checked = 0;
    for (int p = 0; p <= 2; ++p) {
        const int maxLen = p + 6;
        std::vector<int> digits(static_cast<size_t>(maxLen), 0);
        long total = 1;
        for (int i = 0; i < maxLen; ++i)
            total *= 5;
        for (long n = 0; n < total; ++n) {
            long v = n;
            QByteArray seq(maxLen, '\0');
            for (int i = 0; i < maxLen; ++i, v /= 5)
                seq[i] = alphabet[v % 5];
            const std::string full = ReplyPayload(seq, p);
            for (int k = 0; k <= maxLen; ++k) {
                const QByteArray prefix = seq.left(k);
                if (!ReplyComplete(prefix, p))
                    continue;
                ++checked;
                if (ReplyPayload(prefix, p) != full)
                    QFAIL(qPrintable(QString("p=%1 stop after %2 of %3").arg(p).arg(k).arg(QString(seq.toHex(' ')))));
                break;
            }
        }
    }
    QVERIFY(checked > 10000);
}

ZIV_TEST(FrameTest)
#include "FrameTest.moc"
