// The command-line front end to end: the executable against the virtual block's
// executable over a pseudo-terminal.
#include "PtySupport.h"
#include "common/TestRegistry.h"
#include "model/Programme.h"
#include "model/Text.h"

#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <thread>

using namespace ziv;
using namespace ziv::test;

namespace {

// The result of one run: code stays -1 unless the process exited normally, and ms is the wall time
// from start to finish.
struct Run {
    int code = -1;
    QByteArray out, err;
    qint64 ms = 0;
};

class CliBench {
public:
    // Starts from the shipped settings, points PORT at the pseudo-terminal and switches the line
    // from 7 data bits with even parity to 8 bits with no parity, then writes the result as
    // settings.INI in the temporary directory.
    explicit CliBench(const QString& ptyPath)
    {
        QFile shipped(ZIV_BIN_DIR "/ParamZIV8O5.INI");
        shipped.open(QIODevice::ReadOnly);
        QByteArray s = shipped.readAll();
        s.replace("PORT=BLOC-VIRTUEL", "PORT=" + ptyPath.toLocal8Bit());
        s.replace("BITSDONNEES=7", "BITSDONNEES=8");
        s.replace("PARITE=Paire", "PARITE=Aucune");
        QFile out(Path("settings.INI"));
        out.open(QIODevice::WriteOnly);
        out.write(s);
    }
    QString Path(const QString& name) const { return dir.path() + "/" + name; }
    void Write(const QString& name, const QByteArray& content) const
    {
        QFile f(Path(name));
        f.open(QIODevice::WriteOnly);
        f.write(content);
    }
    // interruptAfter: Ctrl-C is sent once the command has written this on its standard error.
    Run Cli(QStringList args, const QByteArray& interruptAfter = {}) const
    {
        // Every run gets the bench settings, a log inside the bench and pauses of "0,0" ahead of
        // the test's own arguments.
        args = QStringList{"--settings", Path("settings.INI"), "--log", Path("EnvoiKRV.txt"), "--pauses", "0,0"} + args;
        QProcess p;
        QElapsedTimer t;
        t.start();
        p.start(ZIV_BIN_DIR "/ziv8o5", args);
        p.waitForStarted();
        QByteArray err;
        if (!interruptAfter.isEmpty()) {
            // Standard error is polled in 100 ms steps until the text appears, the process ends or
            // 20 s pass; SIGINT is sent after the loop in every case, even if the text never came.
            while (!err.contains(interruptAfter) && p.state() == QProcess::Running && t.elapsed() < 20000) {
                p.waitForReadyRead(100);
                err += p.readAllStandardError();
            }
            ::kill(static_cast<pid_t>(p.processId()), SIGINT);
        }
        p.waitForFinished(20000);
        // Standard error read during the polling is kept, and the rest is appended once the
        // process has finished.
        err += p.readAllStandardError();
        // A crash or a kill gives -1 instead of an exit code, so the status checks fail.
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(), err,
                t.elapsed()};
    }
    // The directory and everything written into it are removed with the bench.
    QTemporaryDir dir;
};

// Three parameters, with K0D written as "7", and two equations; the second has three operands.
const QByteArray Program = "[PARAMETRES]\r\nK00=07\r\nK01=02\r\nK0D=7\r\n"
                           "[EQUATION0]\r\nNom=Pompe\r\nType=9\r\nBit1=ent1p\r\nBit2=pow1\r\n"
                           "[EQUATION1]\r\nNom=x\r\nType=12\r\nBit1=V\r\nBit2=Bent2m\r\nBit3=led_b1\r\n";

} // namespace

class CliTest : public QObject {
    Q_OBJECT
private slots:
    void records();
    void badInputSendsNothing_data();
    void badInputSendsNothing();
    void flashThenRead();
    void flashRefusals();
    void voltage();
    void giveUpWaiting();
    void interruptDuringFlash();
};

void CliTest::records()
{
    CliBench b("unused");
    b.Write("p.KRV", Program);
    const Run r = b.Cli({"records", b.Path("p.KRV")});
    QCOMPARE(r.code, 0);
    // Missing parameters read as "0" and K0D as "7": they go as two digits.
    QCOMPARE(r.out, QByteArray("]:1001AF00" "0702" "0000000000000000000000" "07" "0000" "\r\n"
                               "]:0201BF000000\r\n]:03000000091400\r\n]:040003000C7F9120\r\n]:00000001FF\r\n"));
    // A single operand the table cannot code fails the whole command, and none of the records are
    // printed.
    b.Write("bad.KRV", Program + "[EQUATION2]\r\nType=9\r\nBit1=inconnu\r\nBit2=pow2\r\n");
    const Run bad = b.Cli({"records", b.Path("bad.KRV")});
    QCOMPARE(bad.code, 1);
    QVERIFY(bad.out.isEmpty());
    QVERIFY2(bad.err.contains("inconnu"), bad.err);
    // A missing file is a failed job (1); a missing argument is wrong use (2).
    QCOMPARE(b.Cli({"records", b.Path("none.KRV")}).code, 1);
    QCOMPARE(b.Cli({"records"}).code, 2);
}

void CliTest::badInputSendsNothing_data()
{
    QTest::addColumn<QByteArray>("krv");
    QTest::addColumn<QByteArray>("settings"); // "" : the shipped one; "none" : no such file
    QTest::addColumn<QString>("mention");
    // Bytes that are not a program at all; the message names the section it expected.
    QTest::newRow("not a program") << QByteArray("\x7F" "ELF\x01\x01 garbage\n") << QByteArray() << "[PARAMETRES]";
    QTest::newRow("equation type the reader leaves out")
        << QByteArray("[PARAMETRES]\r\nK01=01\r\n[EQUATION0]\r\nType=99\r\nBit1=ent1p\r\nBit2=pow1\r\n")
        << QByteArray() << "type 99";
    QTest::newRow("K01 missing, one equation")
        << QByteArray("[PARAMETRES]\r\nK00=07\r\n[EQUATION0]\r\nType=9\r\nBit1=ent1p\r\nBit2=pow1\r\n")
        << QByteArray() << "K01";
    // K01 disagreeing with the equations the file holds is refused by name.
    QTest::newRow("K01 above the equations") << QByteArray("[PARAMETRES]\r\nK01=03\r\n") << QByteArray() << "K01";
    QTest::newRow("operand without code") << Program + "[EQUATION2]\r\nType=9\r\nBit1=inconnu\r\nBit2=pow2\r\n"
                                          << QByteArray() << "inconnu";
    QTest::newRow("parameter not hexadecimal") << QByteArray("[PARAMETRES]\r\nK01=00\r\nK03=ZZ\r\n")
                                               << QByteArray() << "K03";
    QTest::newRow("no settings file") << Program << QByteArray("none") << "introuvable";
    // A settings file that exists but has no [ADRESSAGE] table.
    QTest::newRow("settings without table") << Program << QByteArray("[RS232]\r\nPORT=COM1\r\n") << "[ADRESSAGE]";
}

// A file or settings that would not give the block the program the file means: a clear
// message, exit status 1, no record list, no log, and the port is never opened (the
// port named here does not exist, so its message would show otherwise).
void CliTest::badInputSendsNothing()
{
    QFETCH(QByteArray, krv);
    QFETCH(QByteArray, settings);
    QFETCH(QString, mention);
    // A path that does not exist, so any attempt to open the port would show up in the message
    // checked below.
    CliBench b("/dev/ziv-nothing-here");
    b.Write("p.KRV", krv);
    if (settings == "none")
        QFile::remove(b.Path("settings.INI"));
    else if (!settings.isEmpty())
        b.Write("settings.INI", settings);
    // Both commands get the same input, and neither may leave a log.
    for (const char* command : {"records", "flash"}) {
        const Run r = b.Cli({command, b.Path("p.KRV")});
        QCOMPARE(r.code, 1);
        QVERIFY(r.out.isEmpty());
        QVERIFY2(QString::fromUtf8(r.err).contains(mention), r.err);
        QVERIFY2(!r.err.contains("n'existe pas sur"), r.err);
        QVERIFY(!QFile::exists(b.Path("EnvoiKRV.txt")));
    }
}

void CliTest::flashThenRead()
{
    // A 50 ms busy time keeps the run short; the serial decides the name of the kept copy.
    TBlockProcess block({"--busy-ms", "50", "--serial", "00001234"});
    CliBench b(block.Path());
    b.Write("p.KRV", Program);
    const Run flash = b.Cli({"flash", b.Path("p.KRV")});
    QVERIFY2(flash.code == 0, flash.err);
    QVERIFY(flash.err.contains("Download terminer correctement !"));
    TProgramme copy;
    copy.LoadFromFile(b.Path("00001234.KRV"));
    QCOMPARE(copy.NoSerie, std::string("00001234"));
    QCOMPARE(copy.GetNbEquation(), 2);
    QFile log(b.Path("EnvoiKRV.txt"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    // The log holds exactly the records that the records command prints for the same file.
    QCOMPARE(log.readAll(), b.Cli({"records", b.Path("p.KRV")}).out);

    const Run read = b.Cli({"read", b.Path("back.KRV")});
    QVERIFY2(read.code == 0, read.err);
    TProgramme back;
    back.LoadFromFile(b.Path("back.KRV"));
    QCOMPARE(back.Parametres[0], std::string("07"));
    QCOMPARE(back.Parametres[1], std::string("02"));
    // Values written in the file with one digit come back from the block as two digits.
    QCOMPARE(back.Parametres[2], std::string("00"));    // "0" in the file
    QCOMPARE(back.Parametres[0x0D], std::string("07")); // "7" in the file
    QCOMPARE(back.GetEquation(0)->Bits, copy.GetEquation(0)->Bits);
    QCOMPARE(back.GetEquation(1)->Bits, copy.GetEquation(1)->Bits);
    // The read-back's first equation reports pow1 as its name, where the flashed file named it
    // Pompe.
    QCOMPARE(back.GetEquation(0)->GetNom(), std::string("pow1"));

    // Read with a table that does not know pow1: the program is kept as read, the empty
    // operand is named and the read does not pass for a success.
    QFile shipped(b.Path("settings.INI"));
    QVERIFY(shipped.open(QIODevice::ReadOnly));
    QByteArray s = shipped.readAll();
    shipped.close();
    // Removing pow1 from the table leaves its code with no name, so the read cannot name that
    // operand.
    s.replace("\r\npow1=00\r\n", "\r\n");
    b.Write("settings.INI", s);
    const Run partial = b.Cli({"read", b.Path("partial.KRV")});
    QCOMPARE(partial.code, 1);
    // The message gives the position of the operand that could not be named.
    QVERIFY2(partial.err.contains("position 2"), partial.err);
    TProgramme kept;
    kept.LoadFromFile(b.Path("partial.KRV"));
    QCOMPARE(kept.GetNbEquation(), 2);
    QCOMPARE(kept.GetEquation(0)->GetBit(2), std::string());
}

void CliTest::flashRefusals()
{
    {
        // A block whose serial is all zeros is refused before anything is sent: no copy and no
        // log.
        TBlockProcess block({"--serial", "00000000"});
        CliBench b(block.Path());
        b.Write("p.KRV", Program);
        const Run r = b.Cli({"flash", b.Path("p.KRV")});
        QCOMPARE(r.code, 1);
        // The message is accepted in either CP1252 or UTF-8.
        QVERIFY2(r.err.contains(Cp1252("numéro de série").c_str()) || r.err.contains("numéro de série"), r.err);
        QVERIFY(!QFile::exists(b.Path("00000000.KRV")));
        QVERIFY(!QFile::exists(b.Path("EnvoiKRV.txt")));
    }
    {
        TBlockProcess block;
        CliBench b(block.Path());
        // The equation lacks its second operand, and flash refuses the file as incomplete.
        b.Write("inc.KRV", "[PARAMETRES]\r\nK01=01\r\n[EQUATION0]\r\nType=9\r\nBit1=ent1p\r\n");
        const Run r = b.Cli({"flash", b.Path("inc.KRV")});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains("incomplet"), r.err);
    }
}

void CliTest::voltage()
{
    TBlockProcess block({"--voltage", "118"});
    CliBench b(block.Path());
    const Run r = b.Cli({"voltage"});
    QCOMPARE(r.code, 0);
    // The block reports tenths of a volt, so 118 is printed as 11,8 V, with a decimal comma.
    QCOMPARE(r.out, QByteArray("11,8 V\n"));
    // No time to wait is still one question.
    QCOMPARE(b.Cli({"--wait", "0", "voltage"}).code, 0);
    // --port overrides the port named in the settings.
    const Run noPort = b.Cli({"--port", "/dev/ziv-nothing-here", "voltage"});
    QCOMPARE(noPort.code, 1);
    QVERIFY(noPort.err.contains("n'existe pas"));
}

void CliTest::giveUpWaiting()
{
    // The block never answers, so --wait 1 gives up after about a second; the bounds leave room
    // for start-up time.
    TBlockProcess block({"--silent"});
    CliBench b(block.Path());
    const Run r = b.Cli({"--wait", "1", "voltage"});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.ms >= 950 && r.ms < 8000, qPrintable(QString::number(r.ms)));
    QVERIFY2(r.err.contains("ne r"), r.err);

    // The interrupt is sent while the command is still waiting, long before 30 s are up.
    const Run stopped = b.Cli({"--wait", "30", "voltage"}, QByteArray("abandon apr"));
    QCOMPARE(stopped.code, 130);
    QVERIFY(stopped.ms < 10000);
}

void CliTest::interruptDuringFlash()
{
    // Ctrl-C while the block is still writing: the transfer runs to a safe point, no
    // verification is claimed, no copy is kept, and the status says it was stopped.
    TBlockProcess block({"--busy-ms", "1000", "--serial", "00001234"});
    CliBench b(block.Path());
    b.Write("p.KRV", Program);
    const Run r = b.Cli({"flash", b.Path("p.KRV")}, QByteArray("Attente fin ecriture RAM"));
    QCOMPARE(r.code, 130);
    QVERIFY2(r.err.contains("Interruption"), r.err);
    QVERIFY2(r.err.contains("pas vérifié"), r.err);
    // An interrupted flash keeps no copy under the block's serial.
    QVERIFY(!QFile::exists(b.Path("00001234.KRV")));
}

ZIV_TEST(CliTest)
#include "CliTest.moc"
