// The real serial code over a real pseudo-terminal against the virtual block's executable.
#include "PtySupport.h"
#include "common/LinkDoubles.h"
#include "common/Programs.h"
#include "common/TestRegistry.h"
#include "link/Jobs.h"
#include "link/RS232.h"
#include "link/Transfer.h"
#include "sim/VirtualBlock.h"

#include <QTemporaryDir>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ziv;
using namespace ziv::test;

class PtyTest : public QObject {
    Q_OBJECT
private slots:
    void downloadVerifyUploadOverPty();
    void portBusy();
    void portNotAllowed();
    void blockRunsItsProgram();
    void blockGoneCostsTimeNotProcessor();
};

void PtyTest::downloadVerifyUploadOverPty()
{
    // Through the link session, as the windows do: the port lives on the session's thread.
    TBlockProcess block({"--busy-ms", "100", "--serial", "00004321"});
    QVERIFY(!block.Path().isEmpty());
    TRecordingHost host;
    TLineSettings s;
    s.Port = block.Path().toStdString();
    s.DataBits = "8";
    TLinkSession session(host, s);
    QVERIFY2(session.Valid(), qPrintable(session.OpenError()));
    const TProgramme p = TwoEquations();
    const TAdressage table = sim::TVirtualBlock::ShippedAddressing();
    QTemporaryDir dir;
    TTransferOptions options;
    options.LogPath = dir.path() + "/EnvoiKRV.txt";
    options.ResetPauseMs = 0;
    options.WritePauseMs = 0;
    const TJobStatus down = session.Run("download", jobs::DownloadProgramme(p, table, options)).Status;
    QVERIFY2(down.Ok, qPrintable(down.Refusal + down.Detail));
    QVERIFY(host.HasStatus("Download terminer correctement !"));
    const TJobRun<jobs::TProgramRead> up = session.Run("upload", jobs::UploadProgramme(table, true, true));
    QVERIFY2(up.Status.Ok, qPrintable(up.Status.Problems.join('\n')));
    const TProgramme& back = *up.Result.Programme;
    QCOMPARE(back.NoSerie, std::string("00004321"));
    QCOMPARE(back.Parametres, p.Parametres);
    QCOMPARE(back.GetNbEquation(), 2);
    QCOMPARE(back.GetEquation(1)->Bits, p.GetEquation(1)->Bits);
    QCOMPARE(session.Run("voltage", jobs::ReadVoltage()).Result, std::string("7E"));
}

void PtyTest::portBusy()
{
    TBlockProcess block;
    TRecordingHost host;
    TRS232 first(host, block.Path().toStdString(), "Aucune", "9600", "8", "1");
    QVERIFY2(first.Valid, qPrintable(first.OpenError));
    TRS232 second(host, block.Path().toStdString(), "Aucune", "9600", "8", "1");
    QVERIFY(!second.Valid);
    QVERIFY2(second.OpenError.contains(QString::fromUtf8("occupé")), qPrintable(second.OpenError));
}

// A port the user may not open (not in the dialout group) says so, not "busy". Root opens
// any device: the test runs for other users only.
void PtyTest::portNotAllowed()
{
    if (::geteuid() == 0)
        QSKIP("root may open any device");
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    QVERIFY(master >= 0);
    QVERIFY(::grantpt(master) == 0 && ::unlockpt(master) == 0);
    const std::string slave = ::ptsname(master);
    QVERIFY(::chmod(slave.c_str(), 0) == 0);
    TLineSettings settings;
    settings.Port = slave;
    settings.DataBits = "8";
    QString error;
    QVERIFY(!OpenSerialPort(settings, &error));
    ::close(master);
    QVERIFY2(error.contains(QString::fromUtf8("Accès refusé")), qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("dialout")), qPrintable(error));
}

void PtyTest::blockRunsItsProgram()
{
    // pow1 := ent1p; led_b2 := V . (signal_bp2 + not ent2m + mem4): set the inputs from
    // outside and watch the working bits through the tester's reads.
    TBlockProcess block({"--busy-ms", "0"});
    TRecordingHost host;
    TRS232 link(host, block.Path().toStdString(), "Aucune", "9600", "8", "1");
    QVERIFY(link.Valid);
    TProgramme p;
    p.Reset();
    for (auto& k : p.Parametres)
        k = "00";
    p.Parametres[1] = "01";
    p.AddEquation(Eq(9, {"ent1p", "pow1"}));
    TTransferOptions options;
    QTemporaryDir dir;
    options.LogPath = dir.path() + "/EnvoiKRV.txt";
    options.ResetPauseMs = options.WritePauseMs = 0;
    QVERIFY(DownloadProg(link, host, p, sim::TVirtualBlock::ShippedAddressing(), nullptr, options));
    const auto pow1 = [&] { return HexToInt(link.ReadValue("a20")) & 1; };
    QCOMPARE(pow1(), 0);
    // The block takes its standard input in order: once it has answered "bit", the input
    // before it is set.
    block.Tell("entree ent1p 1");
    QCOMPARE(block.Ask("bit ent1p"), QString("1"));
    QCOMPARE(HexToInt(link.ReadValue("a22")) >> 4 & 1, 1); // ent1p is code 14
    QCOMPARE(pow1(), 1);
    QCOMPARE(block.Ask("bit pow1"), QString("1"));
    block.Tell("entree ent1p 0");
    QCOMPARE(block.Ask("bit ent1p"), QString("0"));
    QCOMPARE(pow1(), 0);
    QCOMPARE(HexToInt(link.ReadValue("a2F")) >> 7, 1); // V, code 7F, always on
}

void PtyTest::blockGoneCostsTimeNotProcessor()
{
    TBlockProcess block;
    TRecordingHost host;
    TRS232 link(host, block.Path().toStdString(), "Aucune", "9600", "8", "1");
    QVERIFY(link.Valid);
    QVERIFY(link.Identify());
    block.Kill();
    const std::clock_t cpu = std::clock();
    QElapsedTimer t;
    t.start();
    link.SendFrame("M");
    QCOMPARE(link.ReadReply(6), std::string());
    const double cpuMs = (std::clock() - cpu) * 1000.0 / CLOCKS_PER_SEC;
    // The read waited its time limit (however busy the machine, never less), and slept
    // while it waited.
    QVERIFY2(t.elapsed() >= 490 && t.elapsed() < 5000, qPrintable(QString::number(t.elapsed())));
    QVERIFY2(cpuMs < 150, qPrintable(QString("%1 ms of processor").arg(cpuMs)));
}

ZIV_TEST(PtyTest)
#include "PtyTest.moc"
