// The real serial code over a real pseudo-terminal against the virtual block's executable.
#include "common/LinkDoubles.h"
#include "common/Programs.h"
#include "common/PtySupport.h"
#include "common/TestRegistry.h"
#include "link/Jobs.h"
#include "link/RS232.h"
#include "link/Transfer.h"
#include "sim/VirtualBlock.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace ziv;
using namespace ziv::test;

namespace {

// A user of the system who is not root, made for the time of a test (by root, with useradd)
// and removed after it; runuser runs a command as that user.
class TOtherUser {
public:
    TOtherUser()
        : name_(QStringLiteral("zivtest%1").arg(::getpid()))
    {
        runuser_ = QStandardPaths::findExecutable(QStringLiteral("runuser"));
        if (runuser_.isEmpty())
            runuser_ = QStandardPaths::findExecutable(QStringLiteral("runuser"), {"/usr/sbin", "/sbin"});
        const QString useradd = QStandardPaths::findExecutable(QStringLiteral("useradd"), {"/usr/sbin", "/sbin"});
        if (runuser_.isEmpty() || useradd.isEmpty()) {
            error_ = QStringLiteral("runuser or useradd missing (packages util-linux and passwd)");
            return;
        }
        QProcess add;
        add.start(
            useradd,
            {"--system", "--no-create-home", "--home-dir", "/nonexistent", "--shell", "/usr/sbin/nologin", name_});
        add.waitForFinished(30000);
        made_ = add.exitStatus() == QProcess::NormalExit && add.exitCode() == 0;
        if (!made_)
            error_ = QStringLiteral("useradd %1: %2").arg(name_, QString::fromLocal8Bit(add.readAllStandardError()));
    }
    ~TOtherUser()
    {
        if (!made_)
            return;
        QProcess del;
        del.start(QStandardPaths::findExecutable(QStringLiteral("userdel"), {"/usr/sbin", "/sbin"}), {name_});
        del.waitForFinished(30000);
    }
    bool Made() const { return made_; }
    const QString& Error() const { return error_; }
    const QString& Name() const { return name_; }
    const QString& Runuser() const { return runuser_; }

private:
    QString name_, runuser_, error_;
    bool made_ = false;
};

} // namespace

class PtyTest : public QObject {
    Q_OBJECT
private slots:
    void downloadVerifyUploadOverPty();
    void portBusy();
    void portNotAllowed();
    void blockRunsItsProgram();
    void blockGoneGivesNoReply();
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

// A port the user may not open (not in the dialout group) says so, not "busy", as the
// command line shows it. Root opens any device: under root the command runs as a user made
// for the test, without rights on the port, and removed after it.
void PtyTest::portNotAllowed()
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    QVERIFY(master >= 0);
    QVERIFY(::grantpt(master) == 0 && ::unlockpt(master) == 0);
    const QString slave = QString::fromLocal8Bit(::ptsname(master));
    // Its owner alone may open it: the root's, the other user's to refuse; an ordinary user's own
    // port, with no rights even for the owner.
    QVERIFY(::chmod(::ptsname(master), ::geteuid() == 0 ? 0600 : 0) == 0);
    std::unique_ptr<TOtherUser> other;
    if (::geteuid() == 0) {
        other = std::make_unique<TOtherUser>();
        QVERIFY2(other->Made(), qPrintable(other->Error()));
    }
    QTemporaryDir dir;
    QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) | QFile::ReadOther | QFile::ExeOther);
    QFile settings(dir.filePath("settings.INI"));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write("[RS232]\r\nPORT=" + slave.toLocal8Bit() + "\r\nBITSDONNEES=8\r\nPARITE=Aucune\r\n");
    settings.close();
    QFile::setPermissions(settings.fileName(), settings.permissions() | QFile::ReadOther);
    const QStringList command{ZIV_BIN_DIR "/ziv8o5", "--settings", settings.fileName(), "voltage"};
    QProcess cli;
    cli.setWorkingDirectory(dir.path());
    if (other)
        cli.start(other->Runuser(), QStringList{"-u", other->Name(), "--"} + command);
    else
        cli.start(command.first(), command.mid(1));
    QVERIFY(cli.waitForFinished(60000));
    ::close(master);
    const QString err = QString::fromUtf8(cli.readAllStandardError());
    QVERIFY2(cli.exitCode() != 0, qPrintable(err));
    QVERIFY2(err.contains(QString::fromUtf8("Accès refusé au port « %1 » : ajouter l'utilisateur au groupe dialout, "
                                            "puis se reconnecter.")
                              .arg(slave)),
             qPrintable(err));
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

void PtyTest::blockGoneGivesNoReply()
{
    // The block gone as an unplugged device goes: the read ends with nothing (how long it
    // waits, and how little processor that costs, is the wait benchmark's).
    TBlockProcess block;
    TRecordingHost host;
    TRS232 link(host, block.Path().toStdString(), "Aucune", "9600", "8", "1");
    QVERIFY(link.Valid);
    QVERIFY(link.Identify());
    block.Kill();
    link.SendFrame("M");
    QCOMPARE(link.ReadReply(6), std::string());
}

ZIV_TEST(PtyTest)
#include "PtyTest.moc"
