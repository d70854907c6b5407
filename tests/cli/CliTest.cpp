// The command-line front end to end: the executable against the virtual block's
// executable over a pseudo-terminal.
#include "common/CliSupport.h"
#include "common/PtySupport.h"
#include "common/TestRegistry.h"
#include "model/Programme.h"
#include "model/Text.h"

#include <QDir>
#include <QFile>

using namespace ziv;
using namespace ziv::test;

namespace {
using Run = CliRun;
} // namespace

class CliTest : public QObject {
    Q_OBJECT
private slots:
    void records();
    void badInputSendsNothing_data();
    void badInputSendsNothing();
    void flashThenRead();
    void flashRefusals();
    void refusalsInEnglish_data();
    void refusalsInEnglish();
    void voltage();
    void interruptWhileWaiting();
    void interruptDuringFlash();
    void flashFaultyBlock_data();
    void flashFaultyBlock();
    void serialNumbers_data();
    void serialNumbers();
    void interruptAnywhere_data();
    void interruptAnywhere();
    void blockOutcomes_data();
    void blockOutcomes();
    void stoppedAtOnce_data();
    void stoppedAtOnce();
    void fileReasons_data();
    void fileReasons();
    void oneMessageForOneFault_data();
    void oneMessageForOneFault();
};

void CliTest::records()
{
    CliBench b("unused");
    b.Write("p.KRV", Program);
    const Run r = b.Cli({"records", b.Path("p.KRV")});
    QCOMPARE(r.code, 0);
    // Missing parameters read as "0" and K0D as "7": they go as two digits.
    QCOMPARE(r.out,
             QByteArray("]:1001AF00"
                        "0702"
                        "0000000000000000000000"
                        "07"
                        "0000"
                        "\r\n"
                        "]:0201BF000000\r\n]:03000000091400\r\n]:040003000C7F9120\r\n]:00000001FF\r\n"));
    b.Write("bad.KRV", Program + "[EQUATION2]\r\nType=9\r\nBit1=inconnu\r\nBit2=pow2\r\n");
    const Run bad = b.Cli({"records", b.Path("bad.KRV")});
    QCOMPARE(bad.code, 1);
    QVERIFY(bad.out.isEmpty());
    QVERIFY2(bad.err.contains("inconnu"), bad.err);
    QCOMPARE(b.Cli({"records", b.Path("none.KRV")}).code, 1);
    QCOMPARE(b.Cli({"records"}).code, 2);
    // Asked for, the usage is no error.
    const Run help = b.Cli({"--help"});
    QCOMPARE(help.code, 0);
    QVERIFY2(help.out.startsWith("usage"), help.out);
    QVERIFY(help.err.isEmpty());
}

void CliTest::badInputSendsNothing_data()
{
    // clang-format off
    QTest::addColumn<QByteArray>("krv");
    QTest::addColumn<QByteArray>("settings"); // "" : the shipped one; "none" : no such file
    QTest::addColumn<QString>("mention");
    QTest::newRow("not a program") << QByteArray("\x7F" "ELF\x01\x01 garbage\n") << QByteArray() << "[PARAMETRES]";
    QTest::newRow("equation type the reader leaves out")
        << QByteArray("[PARAMETRES]\r\nK01=01\r\n[EQUATION0]\r\nType=99\r\nBit1=ent1p\r\nBit2=pow1\r\n")
        << QByteArray() << "type 99";
    QTest::newRow("K01 missing, one equation")
        << QByteArray("[PARAMETRES]\r\nK00=07\r\n[EQUATION0]\r\nType=9\r\nBit1=ent1p\r\nBit2=pow1\r\n")
        << QByteArray() << "K01";
    QTest::newRow("K01 above the equations") << QByteArray("[PARAMETRES]\r\nK01=03\r\n") << QByteArray() << "K01";
    QTest::newRow("operand without code") << Program + "[EQUATION2]\r\nType=9\r\nBit1=inconnu\r\nBit2=pow2\r\n"
                                          << QByteArray() << "inconnu";
    QTest::newRow("parameter not hexadecimal") << QByteArray("[PARAMETRES]\r\nK01=00\r\nK03=ZZ\r\n")
                                               << QByteArray() << "K03";
    QTest::newRow("no settings file") << Program << QByteArray("none") << "introuvable";
    QTest::newRow("settings without table") << Program << QByteArray("[RS232]\r\nPORT=COM1\r\n") << "[ADRESSAGE]";
    // clang-format on
}

// A file or settings that would not give the block the program the file means: a clear
// message, exit status 1, no record list, no log, and the port is never opened (the
// port named here does not exist, so its message would show otherwise).
void CliTest::badInputSendsNothing()
{
    QFETCH(QByteArray, krv);
    QFETCH(QByteArray, settings);
    QFETCH(QString, mention);
    CliBench b("/dev/ziv-nothing-cli");
    b.Write("p.KRV", krv);
    if (settings == "none")
        QFile::remove(b.Path("settings.INI"));
    else if (!settings.isEmpty())
        b.Write("settings.INI", settings);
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
    QCOMPARE(log.readAll(), b.Cli({"records", b.Path("p.KRV")}).out);

    const Run read = b.Cli({"read", b.Path("back.KRV")});
    QVERIFY2(read.code == 0, read.err);
    TProgramme back;
    back.LoadFromFile(b.Path("back.KRV"));
    QCOMPARE(back.Parametres[0], std::string("07"));
    QCOMPARE(back.Parametres[1], std::string("02"));
    QCOMPARE(back.Parametres[2], std::string("00")); // "0" in the file
    QCOMPARE(back.Parametres[0x0D], std::string("07")); // "7" in the file
    QCOMPARE(back.GetEquation(0)->Bits, copy.GetEquation(0)->Bits);
    QCOMPARE(back.GetEquation(1)->Bits, copy.GetEquation(1)->Bits);
    QCOMPARE(back.GetEquation(0)->GetNom(), std::string("pow1"));

    // Read with a table that does not know pow1: the program is kept as read, the empty
    // operand is named and the read does not pass for a success.
    QFile shipped(b.Path("settings.INI"));
    QVERIFY(shipped.open(QIODevice::ReadOnly));
    QByteArray s = shipped.readAll();
    shipped.close();
    s.replace("\r\npow1=00\r\n", "\r\n");
    b.Write("settings.INI", s);
    const Run partial = b.Cli({"read", b.Path("partial.KRV")});
    QCOMPARE(partial.code, 1);
    QVERIFY2(partial.err.contains("position 2"), partial.err);
    TProgramme kept;
    kept.LoadFromFile(b.Path("partial.KRV"));
    QCOMPARE(kept.GetNbEquation(), 2);
    QCOMPARE(kept.GetEquation(0)->GetBit(2), std::string());
}

void CliTest::refusalsInEnglish_data()
{
    // clang-format off
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("krv"); // "" : no file at all
    QTest::addColumn<QString>("english");
    QTest::addColumn<int>("code");
    QTest::newRow("records of a missing file") << "records" << QByteArray() << "This file does not exist!" << 1;
    QTest::newRow("usage") << "--no-such-option" << QByteArray()
                           << "usage: ziv8o5 [options] COMMAND [OPERANDS]\n" << 2;
    QTest::newRow("flash of an incomplete program")
        << "flash" << Program + "[EQUATION2]\r\nType=9\r\nBit1=ent1p\r\nBit2=\r\n"
        << "The program is incomplete: an equation has an empty operand. Nothing is sent." << 1;
    QTest::newRow("records with K01 wrong")
        << "records" << QByteArray("[PARAMETRES]\r\nK01=03\r\n")
        << "Parameter K01 (number of equations) is \"03\" but the program has 0 equation(s): the block would "
           "not run this program. Validate the parameters in the editor and save the program. Nothing is sent." << 1;
    // clang-format on
}

// With the settings file's language set to English, the command line's refusals come from
// the English section of the shipped dictionary, whole, and no French slips in.
void CliTest::refusalsInEnglish()
{
    QFETCH(QString, command);
    QFETCH(QByteArray, krv);
    QFETCH(QString, english);
    QFETCH(int, code);
    CliBench b("/dev/ziv-nothing-cli");
    QFile shipped(b.Path("settings.INI"));
    QVERIFY(shipped.open(QIODevice::ReadOnly));
    QByteArray s = shipped.readAll();
    shipped.close();
    QVERIFY(s.contains("[LANGUE]\r\nPAYS=0"));
    s.replace("[LANGUE]\r\nPAYS=0", "[LANGUE]\r\nPAYS=1");
    b.Write("settings.INI", s);
    if (!krv.isEmpty())
        b.Write("p.KRV", krv);
    const Run r = b.Cli({command, b.Path("p.KRV")});
    QCOMPARE(r.code, code);
    const QString err = QString::fromUtf8(r.err);
    QVERIFY2(err.contains(english), r.err);
    for (const char* french : {"Rien", "n'", "fichier", "programme", "\xC3\xA9"})
        QVERIFY2(!err.contains(QString::fromUtf8(french)), r.err);
    QVERIFY(!QFile::exists(b.Path("EnvoiKRV.txt")));
}

void CliTest::flashRefusals()
{
    {
        TBlockProcess block({"--serial", "00000000"});
        CliBench b(block.Path());
        b.Write("p.KRV", Program);
        const Run r = b.Cli({"flash", b.Path("p.KRV")});
        QCOMPARE(r.code, 1);
        QVERIFY2(QString::fromUtf8(r.err).contains(QString::fromUtf8("« 00000000 »")), r.err);
        QVERIFY(!QFile::exists(b.Path("00000000.KRV")));
        QVERIFY(!QFile::exists(b.Path("EnvoiKRV.txt")));
    }
    {
        TBlockProcess block;
        CliBench b(block.Path());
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
    QCOMPARE(r.out, QByteArray("11,8 V\n"));
    // No time to wait is still one question.
    QCOMPARE(b.Cli({"--wait", "0", "voltage"}).code, 0);
    const Run noPort = b.Cli({"--port", "/dev/ziv-nothing-cli", "voltage"});
    QCOMPARE(noPort.code, 1);
    QVERIFY(noPort.err.contains("n'existe pas"));
}

// Ctrl-C while the identification waits for a silent block ends it long before the wait.
// (A wait that runs out is in CliSilentBlockTest.)
void CliTest::interruptWhileWaiting()
{
    TBlockProcess block({"--silent"});
    CliBench b(block.Path());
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
    QVERIFY(!QFile::exists(b.Path("00001234.KRV")));
}

void CliTest::flashFaultyBlock_data()
{
    // clang-format off
    QTest::addColumn<QStringList>("block");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("mention");
    // The block stores a parameter wrongly: only the parameter read-back sees it.
    QTest::newRow("parameter stored wrong") << QStringList{"--corrupt", "1BC"} << 1
                                            << "Paramètre: K0D Valeur attendu : 07 Valeur ecrite : 06";
    // The reply to the first parameter record comes one frame late, and the frame of the
    // second record never reaches the block: that late reply passes for its acknowledgement.
    QTest::newRow("parameter record lost")
        << QStringList{"--fault", "deferred:2=]:1001AF", "--fault", "lost:1=]:0201BF"} << 1 << "Paramètre: K10";
    // One changed character under the true checksum, in the serial number and in three
    // read-back bytes: tried again, never taken.
    QTest::newRow("damaged replies")
        << QStringList{"--serial", "00004711", "--fault", "damaged:1=N", "--fault", "damaged:3=\\"} << 0
        << "Download terminer correctement !";
    // Identification replies without the tool's checksum, every other reply with it; K01
    // stored wrong (03 for 02) and read back damaged to 02 under the checksum of 03: the
    // identification cannot be believed, nothing is sent.
    QTest::newRow("wrong sum on the identification only")
        << QStringList{"--fault", "bad-sum=M", "--corrupt", "1B0", "--fault", "damaged=K01"} << 1
        << "sans la somme de contrôle attendue";
    // A block that computes no checksum: flashed, and said to be without checksums.
    QTest::newRow("wrong sum on every reply") << QStringList{"--serial", "00004711", "--fault", "bad-sum"} << 0
                                              << "Sommes de contrôle du bloc non vérifiées";
    // A cable pulled in the read-back: CliSilentBlockTest.
    // clang-format on
}

// A flash that the block did not store as sent is never a success; a damaged reply is
// never taken for data.
void CliTest::flashFaultyBlock()
{
    QFETCH(QStringList, block);
    QFETCH(int, code);
    QFETCH(QString, mention);
    TBlockProcess process(QStringList{"--busy-ms", "50"} + block);
    CliBench b(process.Path());
    b.Write("p.KRV", QByteArray(Program).replace("K0D=7\r\n", "K0D=7\r\nK10=11\r\nK11=12\r\n"));
    const Run r = b.Cli({"flash", b.Path("p.KRV")});
    QVERIFY2(r.code == code, r.err);
    QVERIFY2(QString::fromUtf8(r.err).contains(mention), r.err);
    // The virtual block's checksums are checked, unless it computes none (or, for a while,
    // seems to: its identification replies alone lack the tool's checksum).
    if (mention.contains("non v"))
        QVERIFY2(r.err.contains("non v"), r.err);
    else if (!block.contains("bad-sum=M"))
        QVERIFY2(!r.err.contains("non v"), r.err);
    QVERIFY2(r.ms < 3 * 10 * 500 + 5000, qPrintable(QString::number(r.ms)));
    const QStringList copies = QDir(b.dir.path()).entryList({"0*.KRV"});
    if (code == 0) {
        QCOMPARE(copies, QStringList{"00004711.KRV"});
    } else {
        QVERIFY(copies.isEmpty());
        QVERIFY(!r.err.contains("Download terminer correctement !"));
    }
}

void CliTest::serialNumbers_data()
{
    // clang-format off
    QTest::addColumn<QString>("serial");
    QTest::newRow("letters") << "1234ABCD";
    QTest::newRow("a point") << "12345.67";
    QTest::newRow("a slash") << "12/45678";
    QTest::newRow("nine digits") << "123456789";
    QTest::newRow("seven digits") << "1234567";
    QTest::newRow("zeros") << "00000000";
    QTest::newRow("blanks") << " 1234567";
    // clang-format on
}

// A serial number that cannot name the copy: the number as the block gave it, exit 1, and
// nothing is sent (no record list written, no copy).
void CliTest::serialNumbers()
{
    QFETCH(QString, serial);
    TBlockProcess process({"--serial", serial});
    CliBench b(process.Path());
    b.Write("p.KRV", Program);
    const Run r = b.Cli({"flash", b.Path("p.KRV")});
    QCOMPARE(r.code, 1);
    const QString err = QString::fromUtf8(r.err);
    QVERIFY2(err.contains(QString::fromUtf8("« %1 »").arg(serial)), r.err);
    QVERIFY2(err.contains(QString::fromUtf8("Rien n'est envoyé")), r.err);
    QVERIFY2(!err.contains(QString::fromUtf8("n'a pas pu être lu")), r.err); // it was read
    QVERIFY(!QFile::exists(b.Path("EnvoiKRV.txt")));
    QCOMPARE(QDir(b.dir.path()).entryList({"*.KRV"}), QStringList{"p.KRV"}); // no copy
}

void CliTest::interruptAnywhere_data()
{
    // clang-format off
    QTest::addColumn<QStringList>("block");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("after"); // Ctrl-C once this is on standard error...
    QTest::addColumn<int>("delayMs");   // ...and this much later
    QTest::addColumn<QString>("mention");
    QTest::newRow("read-back of a flash") << QStringList{"--fault", "late:-1:0:100=\\"} << "flash"
                                          << "Relecture Ligne" << 300 << "pas vérifié";
    QTest::newRow("parameter read-back") << QStringList{"--fault", "late:-1:0:100=K"} << "flash"
                                         << "Relecture param" << 200 << "pas vérifié";
    QTest::newRow("read") << QStringList{"--fault", "late:-1:0:100=K"} << "read" << "Lecture du bloc" << 250
                          << "rien n'est enregistré";
    // The block falls silent in the middle of the records: Ctrl-C during the retries.
    QTest::newRow("retries on a dead line") << QStringList{"--silent-after", "5"} << "flash" << "RAZ du bloc"
                                            << 700 << "programme incomplet";
    QTest::newRow("retries of a read") << QStringList{"--silent-after", "1"} << "read" << "Lecture du bloc" << 700
                                       << "rien n'est enregistré";
    // clang-format on
}

// Ctrl-C ends the command within a second wherever it is, with exit 130 and a message
// that says what the block holds.
void CliTest::interruptAnywhere()
{
    QFETCH(QStringList, block);
    QFETCH(QString, command);
    QFETCH(QString, after);
    QFETCH(int, delayMs);
    QFETCH(QString, mention);
    TBlockProcess process(QStringList{"--busy-ms", "50", "--serial", "00001234"} + block);
    CliBench b(process.Path());
    b.Write("p.KRV", Program);
    b.Write("out.KRV", "[PARAMETRES]\r\nK00=AA\r\n");
    const QString file = b.Path(command == "read" ? "out.KRV" : "p.KRV");
    const Run r = b.Cli({command, file}, after.toUtf8(), delayMs);
    QVERIFY2(r.code == 130, r.err);
    QVERIFY2(QString::fromUtf8(r.err).contains(mention), r.err);
    qInfo("Ctrl-C to the end of the command: %lld ms", r.afterInterruptMs);
    QVERIFY2(r.afterInterruptMs >= 0 && r.afterInterruptMs < 1000, qPrintable(QString::number(r.afterInterruptMs)));
    QVERIFY(!QFile::exists(b.Path("00001234.KRV")));
    QFile f(b.Path("out.KRV"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("[PARAMETRES]\r\nK00=AA\r\n"));
}

void CliTest::blockOutcomes_data()
{
    // clang-format off
    QTest::addColumn<QStringList>("block");
    QTest::addColumn<QStringList>("command");   // "p.KRV" and "back.KRV" are files of the case's folder
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QStringList>("mentions");  // on standard error
    QTest::addColumn<QString>("file");          // a file of the folder...
    QTest::addColumn<QStringList>("holds");     // ...and what it must hold ("" : the file must not exist)
    const QStringList badFirstSum = {"--fault", "bad-sum:1=M"};
    // One noisy byte in the checksum of the first identification reply: the reply is tried
    // again, checksums stay checked, and a damaged reply later is never taken.
    QTest::newRow("first reply damaged, flash")
        << badFirstSum + QStringList{"--serial", "00004711", "--fault", "damaged:1=N"} << QStringList{"flash", "p.KRV"}
        << 0 << QByteArray() << QStringList{"00004711.KRV"}
        << "ZIV8O5-historique.csv" << QStringList{";00004711;p.KRV;", ";ok;0;"};
    QTest::newRow("first reply damaged, voltage") << badFirstSum + QStringList{"--fault", "damaged:1=A"}
        << QStringList{"voltage"} << 0 << QByteArray("12,6 V\n") << QStringList{} << "" << QStringList{};
    QTest::newRow("first reply damaged, read") << badFirstSum + QStringList{"--fault", "damaged:1=K03"}
        << QStringList{"read", "back.KRV"} << 0 << QByteArray() << QStringList{} << "back.KRV"
        << QStringList{"K03=00"};
    // Another block answers after the restart: nothing verified, no copy, and the history
    // tells the attempt for the block that received the program.
    QTest::newRow("block swapped after the restart")
        << QStringList{"--serial", "00004711", "--serial-after-restart", "00004712"} << QStringList{"flash", "p.KRV"}
        << 1 << QByteArray() << QStringList{"00004711", "00004712"}
        << "ZIV8O5-historique.csv" << QStringList{";00004711;p.KRV;", ";identification;"};
    QTest::newRow("swapped, no copy") << QStringList{"--serial", "00004711", "--serial-after-restart", "00004712"}
        << QStringList{"flash", "p.KRV"} << 1 << QByteArray() << QStringList{"Rien n'est vérifié"}
        << "00004711.KRV" << QStringList{""};
    // A block that no longer gives its number after the restart is not taken for the one
    // that received the program.
    QTest::newRow("serial not given again") << QStringList{"--serial", "00004711", "--fault", "drop:-1:1=N"}
        << QStringList{"flash", "p.KRV"} << 1 << QByteArray() << QStringList{"ne redonne pas", "00004711"}
        << "ZIV8O5-historique.csv" << QStringList{";00004711;p.KRV;", ";identification;"};
    // What the block said of its serial number, as it said it.
    QTest::newRow("serial never given") << QStringList{"--fault", "drop=N"} << QStringList{"flash", "p.KRV"} << 1
        << QByteArray() << QStringList{"n'a pas donné son numéro de série", "Vérifiez"}
        << "ZIV8O5-historique.csv" << QStringList{";;p.KRV;", ";numero-serie;"};
    QTest::newRow("serial zeros") << QStringList{"--serial", "00000000"} << QStringList{"flash", "p.KRV"} << 1
        << QByteArray() << QStringList{"« 00000000 »"}
        << "ZIV8O5-historique.csv" << QStringList{";00000000;p.KRV;", ";numero-serie;"};
    QTest::newRow("serial of nine digits") << QStringList{"--serial", "123456789"} << QStringList{"flash", "p.KRV"}
        << 1 << QByteArray() << QStringList{"« 123456789 »"}
        << "ZIV8O5-historique.csv" << QStringList{";123456789;p.KRV;", ";numero-serie;"};
    QTest::newRow("read, serial zeros") << QStringList{"--serial", "00000000"} << QStringList{"read", "back.KRV"}
        << 1 << QByteArray() << QStringList{"« 00000000 »"} << "back.KRV" << QStringList{"NO_SERIE="};
    // clang-format on
}

// What a command ends with on a block that misleads it: never a success that the block
// did not give, and messages and history that say what the block said.
void CliTest::blockOutcomes()
{
    QFETCH(QStringList, block);
    QFETCH(QStringList, command);
    QFETCH(int, code);
    QFETCH(QByteArray, out);
    QFETCH(QStringList, mentions);
    QFETCH(QString, file);
    QFETCH(QStringList, holds);
    TBlockProcess process(QStringList{"--busy-ms", "50"} + block);
    CliBench b(process.Path());
    b.Write("p.KRV", Program);
    QStringList args;
    for (const QString& word : command)
        args << (word.endsWith(".KRV") ? b.Path(word) : word);
    const Run r = b.Cli(args);
    const QString err = QString::fromUtf8(r.err);
    QVERIFY2(r.code == code, r.err);
    QCOMPARE(r.out, out);
    for (const QString& mention : mentions)
        QVERIFY2(err.contains(mention), r.err);
    QVERIFY2(!r.err.contains("non v"), r.err); // the virtual block's checksums are checked
    if (code != 0)
        QVERIFY(QDir(b.dir.path()).entryList({"0*.KRV", "1*.KRV"}).isEmpty()); // no copy
    if (holds == QStringList{""}) {
        QVERIFY(!QFile::exists(b.Path(file)));
    } else if (!file.isEmpty()) {
        const QString text = QString::fromUtf8(b.Read(file));
        for (const QString& part : holds)
            QVERIFY2(text.contains(part), qPrintable(text));
    }
}

void CliTest::stoppedAtOnce_data()
{
    // clang-format off
    QTest::addColumn<QString>("after");      // the stop once this is on standard error...
    QTest::addColumn<int>("delayMs");        // ...and this much later
    QTest::addColumn<QList<int>>("stops"); // sent one after the other, each once it is seen
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("result");
    // The cable is pulled after the first record: the block is reset, its program incomplete.
    QTest::newRow("second Ctrl-C in the records") << "RAZ du bloc" << 700 << QList<int>{SIGINT, SIGINT} << 130
                                                  << ";transfert;";
    QTest::newRow("SIGTERM in the records") << "RAZ du bloc" << 700 << QList<int>{SIGTERM} << 143 << ";transfert;";
    QTest::newRow("SIGHUP while looking for the serial") << "Lire No de Serie" << 300 << QList<int>{SIGHUP} << 129
                                                         << ";numero-serie;";
    // clang-format on
}

// Stopped at once, however, the command still leaves the attempt's line in the history.
void CliTest::stoppedAtOnce()
{
    QFETCH(QString, after);
    QFETCH(int, delayMs);
    QFETCH(QList<int>, stops);
    QFETCH(int, code);
    QFETCH(QString, result);
    const bool serial = after.startsWith("Lire");
    TBlockProcess process(serial ? QStringList{"--fault", "drop=N"}
                                 : QStringList{"--serial", "00001234", "--silent-after", "5"});
    CliBench b(process.Path());
    b.Write("p.KRV", Program);
    const std::unique_ptr<CliProcess> p = b.Start({"flash", b.Path("p.KRV")});
    p->InterruptAfter(after.toUtf8(), delayMs, stops[0]);
    if (stops.size() > 1)
        p->InterruptAfter("Interruption", 0, stops[1]); // once the first one is seen
    const Run r = p->Finish();
    QVERIFY2(r.code == code, r.err);
    const QString history = QString::fromUtf8(b.Read("ZIV8O5-historique.csv"));
    QVERIFY2(history.startsWith("date;numero_serie;"), qPrintable(history));
    QCOMPARE(history.count("\r\n"), 2);
    QVERIFY2(history.contains(serial ? ";;p.KRV;" : ";00001234;p.KRV;"), qPrintable(history));
    QVERIFY2(history.contains(result), qPrintable(history));
    QVERIFY(!QFile::exists(b.Path("00001234.KRV")));
}

void CliTest::fileReasons_data()
{
    // clang-format off
    QTest::addColumn<QString>("place");      // what the case's folder gets first
    QTest::addColumn<QStringList>("command"); // words ending in .KRV, .pdf or .csv are in the case's folder
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("reason");
    const QString history = "ZIV8O5-historique.csv";
    // The history cannot be written: the flash stands, the reason is the tool's own.
    QTest::newRow("history is a folder") << "folder " + history << QStringList{"flash", "p.KRV"} << 0
                                         << "un dossier porte déjà ce nom";
    QTest::newRow("history on a full disk") << "full " + history << QStringList{"flash", "p.KRV"} << 0
                                            << "le disque est plein";
    QTest::newRow("PDF into a missing folder") << "" << QStringList{"pdf", "p.KRV", "absent/out.pdf"} << 1
                                               << "n'existe pas";
    QTest::newRow("PDF over a folder") << "folder out.pdf" << QStringList{"pdf", "p.KRV", "out.pdf"} << 1
                                       << "un dossier porte déjà ce nom";
    QTest::newRow("PDF of a folder") << "folder in.KRV" << QStringList{"pdf", "in.KRV", "out.pdf"} << 1
                                     << "est un dossier";
    // clang-format on
}

// A file that cannot be written or read: the reason in the tool's language, never the
// system's English text nor a Qt warning.
void CliTest::fileReasons()
{
    QFETCH(QString, place);
    QFETCH(QStringList, command);
    QFETCH(int, code);
    QFETCH(QString, reason);
    TBlockProcess process({"--busy-ms", "50", "--serial", "00001234"});
    CliBench b(process.Path());
    b.Write("p.KRV", Program);
    const QString name = place.section(' ', 1);
    if (place.startsWith("folder"))
        QVERIFY(QDir(b.dir.path()).mkdir(name));
    if (place.startsWith("full"))
        QVERIFY(QFile::link("/dev/full", b.Path(name)));
    QStringList args;
    for (const QString& word : command)
        args << (word.contains('.') ? b.Path(word) : word);
    const Run r = b.Cli(args);
    const QString err = QString::fromUtf8(r.err);
    QVERIFY2(r.code == code, r.err);
    QVERIFY2(err.contains(reason), r.err);
    for (const char* system : {"Is a directory", "No space", "No such file", "seek", "QIODevice"})
        QVERIFY2(!err.contains(QLatin1String(system)), r.err);
    QVERIFY2(!err.contains("Ce fichier n'existe pas"), r.err);
    QVERIFY(!QFile::exists(b.Path("absent")));
}

// A file that no command can take is refused by every command in the same words: the
// words name the fault, not the command that met it. Nothing is sent or written.
void CliTest::oneMessageForOneFault_data()
{
    // clang-format off
    QTest::addColumn<QString>("fault"); // "bytes": a file of random bytes; "missing"; "folder"
    QTest::addColumn<QString>("mention");
    QTest::newRow("random bytes") << "bytes"   << "n'est pas un programme ZIV8O5";
    QTest::newRow("missing file") << "missing" << "n'existe pas";
    QTest::newRow("a folder")     << "folder"  << "est un dossier";
    // clang-format on
}

void CliTest::oneMessageForOneFault()
{
    QFETCH(QString, fault);
    QFETCH(QString, mention);
    CliBench b("/dev/ziv-nothing-cli");
    const QString file = b.Path("p.KRV");
    if (fault == "bytes")
        b.Write("p.KRV",
                QByteArray("\x7F"
                           "ELF\x02\x01\x01\x00 \xE9\xFF garbage\n\x00\x13=7\n"));
    else if (fault == "folder")
        QVERIFY(QDir().mkpath(file));
    const QList<QStringList> commands{{"records", file},     {"flash", file},   {"bits", file},
                                      {"why", "pow1", file}, {"compare", file}, {"pdf", file, b.Path("out.pdf")},
                                      {"test", file}};
    QString first;
    for (const QStringList& command : commands) {
        const Run r = b.Cli(command);
        QVERIFY2(r.code == 1 || r.code == 2, qPrintable(command.join(' ') + ": " + QString::number(r.code)));
        // What the tool says of the file (a graphical command may add Qt's own warnings).
        QStringList lines;
        for (const QString& line : QString::fromUtf8(r.err).split('\n', Qt::SkipEmptyParts))
            if (line.contains(file))
                lines << line;
        const QString said = lines.join('\n');
        QVERIFY2(said.contains(mention), qPrintable(command.join(' ') + ": " + said));
        if (first.isEmpty())
            first = said;
        QCOMPARE(said, first);
        QVERIFY(!QFile::exists(b.Path("out.pdf")));
        QVERIFY(!QFile::exists(b.Path("EnvoiKRV.txt")));
    }
}

ZIV_TEST(CliTest)
#include "CliTest.moc"
