// The command line's progress lines in the settings file's language: a flash and a read in
// English say nothing in French, and the same commands in French keep the texts of the
// status bar ("Download en cours ...").
#include "common/CliSupport.h"
#include "common/PtySupport.h"
#include "common/TestRegistry.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <algorithm>

using namespace ziv;
using namespace ziv::test;

class CliLanguageTest : public QObject {
    Q_OBJECT
private slots:
    void progressInTheLanguage_data()
    {
        // clang-format off
        QTest::addColumn<int>("langue");
        QTest::addColumn<QStringList>("said");
        QTest::addColumn<QStringList>("notSaid");
        QTest::newRow("English")
            << 1
            << QStringList{"Download in progress ...", "Reading the block ..."}
            << QStringList{"Download en cours", "Lecture du bloc", "Ecriture", "Relecture", "terminer", "n°", "«"};
        QTest::newRow("French")
            << 0
            << QStringList{"Download en cours ...", "Download terminer correctement !", "Lecture du bloc ..."}
            << QStringList{"in progress", "Reading the block"};
        // clang-format on
    }
    void progressInTheLanguage()
    {
        QFETCH(int, langue);
        QFETCH(QStringList, said);
        QFETCH(QStringList, notSaid);
        TBlockProcess block({"--serial", "00004321"});
        CliBench b(block.Path());
        QFile shipped(b.Path("settings.INI"));
        QVERIFY(shipped.open(QIODevice::ReadOnly));
        QByteArray s = shipped.readAll();
        shipped.close();
        QVERIFY(s.contains("[LANGUE]\r\nPAYS=0"));
        s.replace("[LANGUE]\r\nPAYS=0", "[LANGUE]\r\nPAYS=" + QByteArray::number(langue));
        b.Write("settings.INI", s);
        b.Write("p.KRV", Program);
        const CliRun flash = b.Cli({"flash", b.Path("p.KRV")});
        QVERIFY2(flash.code == 0, flash.err);
        const CliRun read = b.Cli({"read", b.Path("back.KRV")});
        QVERIFY2(read.code == 0, read.err);
        const QString err = QString::fromUtf8(flash.err + read.err);
        for (const QString& text : said)
            QVERIFY2(err.contains(text), qPrintable(QStringLiteral("\"%1\" missing from:\n%2").arg(text, err)));
        for (const QString& text : notSaid)
            QVERIFY2(!err.contains(text), qPrintable(QStringLiteral("\"%1\" in:\n%2").arg(text, err)));
        if (langue == 1) // English numbers: no decimal comma
            QVERIFY2(!err.contains(QRegularExpression(QStringLiteral("\\d,\\d"))), qPrintable(err));
    }

    // On a terminal, the texts of each value read back overwrite each other on one line, in
    // either language; the steps around them keep a line each.
    void progressLineOnATerminal_data()
    {
        // clang-format off
        QTest::addColumn<int>("langue");
        QTest::addColumn<QByteArray>("readBack");
        QTest::addColumn<QByteArray>("step");
        QTest::newRow("English") << 1 << QByteArray("Reading back ") << QByteArray("Download in progress ...\r\n");
        QTest::newRow("French")  << 0 << QByteArray("Relecture ")    << QByteArray("Download en cours ...\r\n");
        // clang-format on
    }
    void progressLineOnATerminal()
    {
        QFETCH(int, langue);
        QFETCH(QByteArray, readBack);
        QFETCH(QByteArray, step);
        TBlockProcess block({"--serial", "00004321"});
        CliBench b(block.Path());
        QByteArray s = b.Read("settings.INI");
        s.replace("[LANGUE]\r\nPAYS=0", "[LANGUE]\r\nPAYS=" + QByteArray::number(langue));
        b.Write("settings.INI", s);
        b.Write("p.KRV", Program);
        // script(1) gives the command a terminal and copies what it shows.
        const QStringList args{ZIV_BIN_DIR "/ziv8o5",
                               "--settings",
                               b.Path("settings.INI"),
                               "--log",
                               b.Path("EnvoiKRV.txt"),
                               "--pauses",
                               "0,0",
                               "flash",
                               b.Path("p.KRV")};
        QStringList quoted;
        for (const QString& a : args)
            quoted << QLatin1Char('\'') + a + QLatin1Char('\'');
        QProcess terminal;
        terminal.start(QStringLiteral("script"), {"-q", "-e", "-c", quoted.join(' '), "/dev/null"});
        QVERIFY2(terminal.waitForFinished(60000), "script(1) did not end");
        QCOMPARE(terminal.exitCode(), 0);
        const QByteArray shown = terminal.readAllStandardOutput();
        QVERIFY2(shown.contains(step), shown.constData());
        // Every value read back is shown, each over the one before; at most the first one,
        // shown before the check tells its phase, keeps its line.
        QVERIFY2(shown.count("\r\033[K" + readBack) > 20, shown.constData());
        const QList<QByteArray> lines = shown.split('\n');
        const auto kept = std::count_if(lines.begin(), lines.end(), [&](const QByteArray& line) {
            return line.mid(line.lastIndexOf("\033[K") + 3).startsWith(readBack);
        });
        QVERIFY2(kept <= 1, shown.constData());
    }
};

ZIV_TEST(CliLanguageTest)
#include "CliLanguageTest.moc"
