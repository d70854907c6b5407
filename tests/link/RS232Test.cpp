// The exchanges of the link over a scripted port: retries, echoes, the purge before each
// frame, identification and the three command wrappers; opening failures.
#include "link/RS232.h"
#include "common/LinkDoubles.h"
#include "common/TestRegistry.h"
#include "link/Frame.h"
#include "sim/port/VirtualPort.h"

#include <QTemporaryDir>

using namespace ziv;
using namespace ziv::test;

namespace {
struct Fixture {
    TRecordingHost host;
    TScriptedPort* port = nullptr;
    std::unique_ptr<TRS232> link;
    explicit Fixture(int timeoutMs = 20)
    {
        auto p = std::make_unique<TScriptedPort>(host.clock);
        port = p.get();
        link = std::make_unique<TRS232>(host, "test", std::move(p));
        link->ReadTimeoutMs = timeoutMs;
        link->SetClock(host);
    }
    int FramesSent() const { return static_cast<int>(port->writes.size()); }
};
} // namespace

class RS232Test : public QObject {
    Q_OBJECT
private slots:
    void retryingExchanges_data();
    void retryingExchanges();
    void staleReplyIsPurgedBeforeEachFrame();
    void silenceCostsTheReadTimeOut();
    void identify();
    void identifyAbortsOnSilence();
    void readTensionBat();
    void setTensionBat_data();
    void setTensionBat();
    void checksums();
    void deadLine();
    void readNoSerie_data();
    void readNoSerie();
    void openFailures_data();
    void openFailures();
    void portsByName();
};

void RS232Test::retryingExchanges_data()
{
    // clang-format off
    QTest::addColumn<QString>("op");       // W(riteLine), S(endCommand), V(alue)
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("payloads"); // one per attempt; "-" is silence
    QTest::addColumn<QString>("result");   // "true"/"false" or the value
    QTest::addColumn<int>("frames");

    QTest::newRow("command acked at once") << "S" << "I00" << QStringList{"I"} << "true" << 1;
    QTest::newRow("command ack anywhere") << "S" << "R" << QStringList{"xxIxx"} << "true" << 1;
    QTest::newRow("command acked at third") << "S" << "CO" << QStringList{"-", "E", "II0000"} << "true" << 3;
    QTest::newRow("command never acked") << "S" << "R" << QStringList{} << "false" << 10;
    QTest::newRow("line acked") << "W" << "]:00000001FF" << QStringList{"]OK000"} << "true" << 1;
    QTest::newRow("line: I is no ack") << "W" << "]:00000001FF" << QStringList{"I", "]"} << "true" << 2;
    QTest::newRow("line never acked") << "W" << "]:00000001FF" << QStringList{} << "false" << 10;
    QTest::newRow("value") << "V" << "K00" << QStringList{"K0012"} << "12" << 1;
    QTest::newRow("value of program byte") << "V" << "\\7F" << QStringList{"\\7F2B"} << "2B" << 1;
    QTest::newRow("echo mismatch then good") << "V" << "K00" << QStringList{"K0112", "K0034"} << "34" << 2;
    QTest::newRow("two-character reply fails") << "V" << "K00" << QStringList{"K0", "K0"} << "" << 10;
    // A value is exactly two hexadecimal digits after the echo; anything else is a failed
    // attempt (these rows once took "", "4" and "2" at the first attempt).
    QTest::newRow("echo only is no value") << "V" << "a7A" << QStringList{"a7A", "a7A00"} << "00" << 2;
    QTest::newRow("one character value") << "V" << "a7A" << QStringList{"a7A4", "a7A04"} << "04" << 2;
    QTest::newRow("three characters after the echo") << "V" << "K01" << QStringList{"K012"} << "" << 10;
    QTest::newRow("value not hexadecimal") << "V" << "K01" << QStringList{"K01G2", "K01 2", "K0102"} << "02" << 3;
    QTest::newRow("lower case value") << "V" << "\\10" << QStringList{"\\107e"} << "7E" << 1;
    QTest::newRow("never answered") << "V" << "a20" << QStringList{} << "" << 10;
    // clang-format on
}

void RS232Test::retryingExchanges()
{
    QFETCH(QString, op);
    QFETCH(QString, command);
    QFETCH(QStringList, payloads);
    QFETCH(QString, result);
    QFETCH(int, frames);
    Fixture f;
    for (const QString& p : payloads) {
        if (p == "-")
            f.port->Silence();
        else
            f.port->Script({ReplyBytes(p.toStdString())});
    }
    const std::string cmd = command.toStdString();
    QString got;
    if (op == "W")
        got = f.link->WriteLine(cmd) ? "true" : "false";
    else if (op == "S")
        got = f.link->SendCommand(cmd) ? "true" : "false";
    else
        got = QString::fromStdString(f.link->ReadValue(cmd));
    QCOMPARE(got, result);
    QCOMPARE(f.FramesSent(), frames);
    for (const auto& w : f.port->writes)
        QCOMPARE(w, BuildFrame(cmd));
    QVERIFY(f.host.statuses.empty()); // the exchanges show nothing
}

void RS232Test::staleReplyIsPurgedBeforeEachFrame()
{
    Fixture f;
    // A reply "]" that came late for an earlier exchange waits in the receive buffer; the
    // block refuses this record. It must not pass for an acknowledgement.
    f.port->Script({ReplyBytes("?ERR00")});
    f.port->pending.push_back(ReplyBytes("]OK000"));
    f.port->Script({ReplyBytes("?ERR00")});
    QVERIFY(!f.link->WriteLine("]:0201BF000000"));
    // Every frame is preceded by a purge.
    for (size_t i = 0; i < f.port->log.size(); ++i)
        if (f.port->log[i].startsWith("W:"))
            QCOMPARE(f.port->log[i - 1], QByteArray("P"));
}

void RS232Test::silenceCostsTheReadTimeOut()
{
    // The read waits its whole time limit on the link's clock, and no more; an exchange
    // that is never answered costs its attempts that much each, and nothing else.
    Fixture f(500);
    f.link->SendFrame("M");
    QCOMPARE(f.link->ReadReply(6), std::string());
    QCOMPARE(f.host.NowMs(), qint64(500));
    QCOMPARE(f.port->emptyReads, 1);
    QVERIFY(!f.link->SendCommand("R"));
    QCOMPARE(f.host.NowMs(), qint64(500 + 10 * 500));
    QVERIFY(f.host.pauses.empty()); // waits of the line, no pauses
}

void RS232Test::identify()
{
    {
        // Answered at once: the window is never shown.
        Fixture f;
        f.port->Script({ReplyBytes("ROZI8Z")});
        QVERIFY(f.link->Identify());
        QCOMPARE(f.host.windows.size(), size_t(1));
        QVERIFY(!f.host.windows[0].shown);
        QVERIFY(f.host.windows[0].closed);
        QCOMPARE(f.FramesSent(), 1);
    }
    {
        // Silence, a foreign reply, then the marker inside a longer payload, whose checksum
        // lies beyond what is read: three of them in a row are a block that computes none.
        Fixture f;
        f.port->Silence();
        f.port->Script({ReplyBytes("ZZZZZZ")});
        f.port->Silence();
        for (int i = 0; i < 3; ++i)
            f.port->Script({ReplyBytes("xROZI8Z")});
        int asked = 0; // "ABANDONNER" is looked at before every attempt
        f.host.abortWhen = [&] { return ++asked < 0; };
        QVERIFY(f.link->Identify());
        QCOMPARE(f.FramesSent(), 6);
        QVERIFY(f.host.windows[0].shown);
        QCOMPARE(f.host.windows[0].showCount, 1);
        QCOMPARE(f.host.windows[0].message, std::string("<Texte1>"));
        QCOMPARE(asked, 6);
    }
}

void RS232Test::identifyAbortsOnSilence()
{
    Fixture f;
    int passes = 0;
    f.host.abortWhen = [&] { return passes++ >= 3; };
    QVERIFY(!f.link->Identify());
    QCOMPARE(f.FramesSent(), 3);
    QVERIFY(f.host.windows[0].closed);
}

void RS232Test::readTensionBat()
{
    Fixture f;
    f.port->Script({ReplyBytes("B007E")});
    f.port->Script({ReplyBytes("A007E")});
    QCOMPARE(f.link->ReadTensionBat(), std::string("7E"));
    QCOMPARE(f.FramesSent(), 2);
    QCOMPARE(f.host.statuses, (std::vector<std::string>{"Lire tension batterie", "A = 7E"}));

    Fixture silent;
    QCOMPARE(silent.link->ReadTensionBat(), std::string());
    QCOMPARE(silent.FramesSent(), 10);
    QCOMPARE(silent.host.statuses, (std::vector<std::string>{"Lire tension batterie"}));
}

void RS232Test::setTensionBat_data()
{
    // clang-format off
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("reply"); // "" : silence
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("ok");
    QTest::newRow("126") << "126" << "1" << "O0007E" << true;
    QTest::newRow("256") << "256" << "2" << "O000100" << true;
    QTest::newRow("0 wants 0") << "0" << "0" << "O00000" << true;
    QTest::newRow("0 refused on 1") << "0" << "1" << "O00000" << false;
    QTest::newRow("silent") << "126" << "" << "O0007E" << false;
    QTest::newRow("leading zero") << "0126" << "1" << "O0007E" << true;
    QTest::newRow("leading blank") << " 126" << "1" << "O0007E" << true;
    // clang-format on
}

void RS232Test::setTensionBat()
{
    QFETCH(QString, value);
    QFETCH(QString, reply);
    QFETCH(QString, command);
    QFETCH(bool, ok);
    Fixture f;
    for (int i = 0; i < 10 && !reply.isEmpty(); ++i)
        f.port->Script({ReplyBytes(reply.toStdString())});
    QCOMPARE(f.link->SetTensionBat(value.toStdString()), ok);
    QCOMPARE(f.port->writes.front(), BuildFrame(command.toStdString()));
    QCOMPARE(f.host.statuses.front(), std::string("Set tension batterie"));
}

namespace {
// ACK STX payload ETX and the checksum text given.
QByteArray WithSum(const std::string& payload, const std::string& sum)
{
    return QByteArray("\x06\x02") + payload.c_str() + '\x03' + sum.c_str();
}
std::string SumOf(const std::string& payload) { return Hex2(FrameChecksum(payload)); }
} // namespace

void RS232Test::checksums()
{
    using Sums = TRS232::TChecksums;
    const std::string unchecked = TRS232::UncheckedChecksumsText();
    {
        // The identification reply carries the XOR of its payload: every later reply is
        // checked, and a damaged one is tried again like a silent one.
        Fixture f;
        QCOMPARE(f.link->Checksums(), Sums::Unknown);
        f.port->Script({ReplyBytes("ROZI8Z")});
        QVERIFY(f.link->Identify());
        QCOMPARE(f.link->Checksums(), Sums::Checked);
        f.port->Script({WithSum("K0013", SumOf("K0012"))}); // one character changed on the way
        f.port->Script({ReplyBytes("K0012")});
        QCOMPARE(f.link->ReadValue("K00"), std::string("12"));
        f.port->Script({WithSum("N00004710", SumOf("N00004711"))});
        f.port->Script({ReplyBytes("N00004711")});
        QCOMPARE(f.link->ReadNoSerie(), std::string("00004711"));
        f.port->Script({QByteArray("\x06\x02I\x03")}); // no checksum characters at all
        f.port->Script({WithSum("I", "4g")}); // not hexadecimal
        f.port->Script({WithSum("I", "49")});
        QVERIFY(f.link->SendCommand("R"));
        QCOMPARE(f.FramesSent(), 1 + 2 + 2 + 3);
        // Leading blanks dropped from the payload may be in the sum or not; lower case digits pass.
        f.port->Script({WithSum(" I", SumOf("I"))});
        QVERIFY(f.link->SendCommand("I00"));
        f.port->Script({WithSum(" I", SumOf(" I"))});
        QVERIFY(f.link->SendCommand("I00"));
        // A sum beyond the p + 5 bytes read cannot be checked: no reply.
        f.port->Script({WithSum(" K0107", SumOf("K0107"))});
        f.port->Script({ReplyBytes("K0108")});
        QCOMPARE(f.link->ReadValue("K01"), std::string("08"));
        f.port->Script({WithSum("K02ab", QString::fromStdString(SumOf("K02ab")).toLower().toStdString())});
        QCOMPARE(f.link->ReadValue("K02"), std::string("AB"));
        QVERIFY(std::find(f.host.statuses.begin(), f.host.statuses.end(), unchecked) == f.host.statuses.end());

        // A damaged marker reply is tried again. Once the block has shown that it computes
        // the checksum, markers without it never turn the check off: Attempts of them in a
        // row end the identification, said to be damaged, not silent.
        f.port->Script({WithSum("ROZI8Z", "00")});
        f.port->Script({ReplyBytes("ROZI8Z")});
        QVERIFY(f.link->Identify());
        QCOMPARE(f.link->Checksums(), Sums::Checked);
        QVERIFY(!f.link->MarkersDamaged());
        for (int i = 0; i < 12; ++i)
            f.port->Script({WithSum("ROZI8Z", "00")});
        const int before = f.FramesSent();
        QVERIFY(!f.link->Identify());
        QCOMPARE(f.FramesSent() - before, f.link->Attempts);
        QVERIFY(f.link->MarkersDamaged());
        QCOMPARE(f.link->Checksums(), Sums::Checked);
        f.port->Script({WithSum("K0013", "00")});
        QCOMPARE(f.link->ReadValue("K00"), std::string(""));
        QVERIFY(std::find(f.host.statuses.begin(), f.host.statuses.end(), unchecked) == f.host.statuses.end());
    }
    {
        // Markers without the tool's checksum turn the check off only until a reply carries
        // it: from then on, a reply whose checksum differs is damage, a value read back too.
        Fixture f;
        for (int i = 0; i < 3; ++i)
            f.port->Script({WithSum("ROZI8Z", "00")});
        QVERIFY(f.link->Identify());
        QCOMPARE(f.link->Checksums(), Sums::NotChecked);
        f.port->Script({ReplyBytes("N20000001")});
        QCOMPARE(f.link->ReadNoSerie(), std::string("20000001"));
        QCOMPARE(f.link->Checksums(), Sums::Checked);
        f.port->Script({WithSum("K0020", SumOf("K0021"))}); // stored 21, one digit damaged back to 20
        f.port->Script({ReplyBytes("K0021")});
        QCOMPARE(f.link->ReadValue("K00"), std::string("21"));
        for (int i = 0; i < 12; ++i)
            f.port->Script({WithSum("ROZI8Z", "00")});
        QVERIFY(!f.link->Identify());
        QVERIFY(f.link->MarkersDamaged());
    }
    {
        // The rule holds whatever the command: a block that looks answered first by its
        // serial number, with a wrong checksum each time, is one that computes none after
        // three such replies, as it would be after three identifications.
        Fixture f;
        f.link->Attempts = 1;
        for (int i = 0; i < 3; ++i)
            f.port->Script({WithSum("N20000001", "00")});
        QCOMPARE(f.link->ReadNoSerie(), std::string());
        QCOMPARE(f.link->ReadNoSerie(), std::string());
        QCOMPARE(f.link->Checksums(), Sums::Unknown);
        QCOMPARE(f.link->ReadNoSerie(), std::string("20000001"));
        QCOMPARE(f.link->Checksums(), Sums::NotChecked);
        QCOMPARE(std::count(f.host.statuses.begin(), f.host.statuses.end(), unchecked), 1);
    }
    {
        // One noisy byte in the first identification reply proves nothing: it is tried
        // again, and until the link has decided, a reply whose checksum differs is no reply.
        Fixture f;
        f.port->Script({WithSum("K0013", SumOf("K0012"))});
        f.port->Script({ReplyBytes("K0012")});
        QCOMPARE(f.link->ReadValue("K00"), std::string("12"));
        f.port->Script({WithSum("ROZI8Z", "00")});
        f.port->Script({ReplyBytes("ROZI8Z")});
        QVERIFY(f.link->Identify());
        QCOMPARE(f.link->Checksums(), Sums::Checked);
        f.port->Script({WithSum("N00004710", SumOf("N00004711"))});
        f.port->Script({ReplyBytes("N00004711")});
        QCOMPARE(f.link->ReadNoSerie(), std::string("00004711"));
        QVERIFY(f.host.statuses.end() == std::find(f.host.statuses.begin(), f.host.statuses.end(), unchecked));
    }
    {
        // A block whose reply does not carry the tool's checksum, three times in a row:
        // nothing is checked, as before, and the status bar says so once for the link.
        Fixture f;
        for (int i = 0; i < 3; ++i)
            f.port->Script({WithSum("ROZI8Z", "00")});
        QVERIFY(f.link->Identify());
        QCOMPARE(f.FramesSent(), 3);
        QCOMPARE(f.link->Checksums(), Sums::NotChecked);
        QCOMPARE(f.host.statuses, std::vector<std::string>{unchecked});
        f.port->Script({WithSum("K0013", "00")});
        QCOMPARE(f.link->ReadValue("K00"), std::string("13"));
        f.port->Script({WithSum("xROZI8Z", "7F")});
        QVERIFY(f.link->Identify());
        QCOMPARE(f.host.statuses, std::vector<std::string>{unchecked});
    }
}

void RS232Test::deadLine()
{
    Fixture f;
    QVERIFY(!f.link->SendCommand("R"));
    QVERIFY(!f.link->ReadValue("K00").size());
    QCOMPARE(f.link->SilentExchanges(), 2);
    QVERIFY(!f.link->LineDead());
    // Bytes that make no reply are still a line that lives.
    f.port->Script({QByteArray("\x15garbage")});
    QVERIFY(!f.link->SendCommand("R"));
    QCOMPARE(f.link->SilentExchanges(), 0);
    for (int i = 0; i < 3; ++i)
        QVERIFY(!f.link->WriteLine("]:00000001FF"));
    QVERIFY(f.link->LineDead());
    QVERIFY(!f.link->LastExchangeAnswered());
    // A block looked for again in a procedure is not waited for on a dead line...
    int frames = f.FramesSent();
    QVERIFY(!f.link->Identify(true));
    QCOMPARE(f.FramesSent(), frames);
    // (the identification that starts an operation always asks), and after two silent
    // exchanges it has the time of one exchange to answer.
    f.port->Script({ReplyBytes("ROZI8Z")});
    QVERIFY(f.link->Identify());
    QCOMPARE(f.link->SilentExchanges(), 0);
    QVERIFY(!f.link->SendCommand("R"));
    QVERIFY(!f.link->SendCommand("R"));
    frames = f.FramesSent();
    QVERIFY(!f.link->Identify(true));
    QCOMPARE(f.FramesSent() - frames, f.link->Attempts);
    QVERIFY(f.link->LineDead());
    // An answer brings it back; an exchange cut by a cancel is not counted.
    f.port->Script({ReplyBytes("I")});
    QVERIFY(f.link->SendCommand("R"));
    QVERIFY(f.link->LastExchangeAnswered());
    f.link->RequestCancel();
    QVERIFY(!f.link->SendCommand("R"));
    QCOMPARE(f.link->SilentExchanges(), 0);
}

void RS232Test::readNoSerie_data()
{
    // clang-format off
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("caption"); // "-" : caption untouched
    QTest::newRow("good") << "N01234567" << "01234567" << "<Texte7>01234567";
    QTest::newRow("short") << "N1234" << "" << "<Texte7>";
    QTest::newRow("zeros") << "N00000000" << "" << "<Texte7>00000000";
    QTest::newRow("letters") << "NABCDEFGH" << "" << "<Texte7>ABCDEFGH";
    QTest::newRow("leading zeros kept") << "N00012345" << "00012345" << "<Texte7>00012345";
    QTest::newRow("sign and blank") << "N -000012" << " -000012" << "<Texte7> -000012";
    QTest::newRow("number then letters") << "N12AB0000" << "12AB0000" << "<Texte7>12AB0000";
    // Nine characters are not cut to eight.
    QTest::newRow("nine characters") << "N123456789" << "" << "<Texte7>";
    QTest::newRow("silent") << "" << "" << "-";
    // clang-format on
}

void RS232Test::readNoSerie()
{
    QFETCH(QString, payload);
    QFETCH(QString, serial);
    QFETCH(QString, caption);
    Fixture f;
    if (!payload.isEmpty())
        f.port->Script({ReplyBytes(payload.toStdString())});
    QCOMPARE(QString::fromStdString(f.link->ReadNoSerie()), serial);
    if (caption == "-") {
        QVERIFY(f.host.captions.empty());
        QCOMPARE(f.host.statuses, (std::vector<std::string>{"Lire No de Serie"}));
    } else {
        QCOMPARE(QString::fromStdString(f.host.captions.back()), caption);
        QCOMPARE(QString::fromStdString(f.host.statuses.back()), "<Texte6>" + caption.mid(8));
    }
}

void RS232Test::openFailures_data()
{
    // clang-format off
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("speed");
    QTest::addColumn<QString>("bits");
    QTest::addColumn<QString>("reason"); // part of OpenError
    QTest::newRow("no such port") << "/dev/ziv-nothing-rs232" << "9600" << "7" << "n'existe pas";
    QTest::newRow("speed not a number") << "/dev/null" << "96OO" << "7" << "vitesse";
    QTest::newRow("data bits not a number") << "/dev/null" << "9600" << "sept" << "bits de données";
    QTest::newRow("data bits out of range") << "/dev/null" << "9600" << "9" << "bits de données";
    // clang-format on
}

void RS232Test::openFailures()
{
    QFETCH(QString, port);
    QFETCH(QString, speed);
    QFETCH(QString, bits);
    QFETCH(QString, reason);
    TRecordingHost host;
    TRS232 link(host, port.toStdString(), "Paire", speed.toStdString(), bits.toStdString(), "1");
    QVERIFY(!link.Valid);
    QVERIFY2(link.OpenError.contains(reason, Qt::CaseInsensitive), qPrintable(link.OpenError));
    QCOMPARE(link.Port, port.toStdString());
    // Nothing is used afterwards: an exchange on the unopened link fails without waiting.
    link.SetClock(host);
    QVERIFY(!link.SendCommand("R"));
    QCOMPARE(host.NowMs(), qint64(0));
}

void RS232Test::portsByName()
{
    TRecordingHost host;
    {
        // The virtual block of the process, under its port name, with any line settings;
        // the numbers must still be numbers.
        SharedVirtualBlock()->NoSerie = "00007777";
        TRS232 link(host, VirtualPortName, "Paire", "9600", "7", "1");
        QVERIFY2(link.Valid, qPrintable(link.OpenError));
        QVERIFY(link.Identify());
        QCOMPARE(link.ReadNoSerie(), std::string("00007777"));
        TRS232 bad(host, VirtualPortName, "Paire", "vite", "7", "1");
        QVERIFY(!bad.Valid);
    }
    {
        // A name registered by someone else opens what its factory gives.
        TScriptedPort* opened = nullptr;
        RegisterPortFactory("ESSAI", [&](const TLineSettings& s, QString*) -> std::unique_ptr<ISerialPort> {
            if (s.Parity != "Impaire")
                return nullptr;
            auto p = std::make_unique<TScriptedPort>(host.clock);
            opened = p.get();
            return p;
        });
        TRS232 link(host, "ESSAI", "Impaire", "19200", "8", "2");
        QVERIFY(link.Valid);
        QVERIFY(opened != nullptr);
        TRS232 refused(host, "ESSAI", "Paire", "19200", "8", "2");
        QVERIFY(!refused.Valid);
        UnregisterPortFactory("ESSAI");
    }
}

ZIV_TEST(RS232Test)
#include "RS232Test.moc"
