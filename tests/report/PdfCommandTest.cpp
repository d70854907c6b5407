// ziv8o5 pdf end to end: the executable writes the technical file of a program file without
// a display or a port, in the language of the settings file, whole or not at all.
#include "common/TestRegistry.h"
#include "report/PdfText.h"

#include "model/Text.h"

#include <QProcess>
#include <QTemporaryDir>

using namespace ziv;
using namespace ziv::test;

namespace {

// Holds the outcome of one run of the executable. code is -1 when the process did not end
// normally, so a crash never passes for any expected exit code (0, 1 or 2); err holds what it
// wrote to standard error.
struct Run {
    int code = -1;
    QString err;
};

// Each test makes its own Bench: a fresh temporary folder holding two settings files, fr.INI and
// en.INI, so no file from one row is seen by the next.
class Bench {
public:
    Bench()
    {
        WriteSettings(QStringLiteral("fr.INI"), 0);
        WriteSettings(QStringLiteral("en.INI"), 1);
    }
    QString Path(const QString& name) const { return dir.path() + "/" + name; }
    void Write(const QString& name, const QByteArray& content) const
    {
        QFile f(Path(name));
        f.open(QIODevice::WriteOnly);
        f.write(content);
    }
    // Copies the shipped settings and replaces every "PAYS=0" by the language number. With langue
    // 0 the copy is byte for byte the shipped file.
    void WriteSettings(const QString& name, int langue) const
    {
        QFile shipped(ZIV_BIN_DIR "/ParamZIV8O5.INI");
        shipped.open(QIODevice::ReadOnly);
        QByteArray s = shipped.readAll();
        s.replace("PAYS=0", "PAYS=" + QByteArray::number(langue));
        Write(name, s);
    }
    // No display at all: a platform that needs one is asked for, and must not be used.
    Run Cli(const QStringList& args, const QString& settings = QStringLiteral("fr.INI")) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        p.setProcessEnvironment(env);
        p.start(ZIV_BIN_DIR "/ziv8o5", QStringList{"--settings", Path(settings)} + args);
        p.waitForFinished(30000);
        // The exit code counts only after a normal exit. After a crash the code is -1 whatever the
        // process reported.
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromLocal8Bit(p.readAllStandardError())};
    }
    // Removed with the Bench, together with every file the run wrote in it.
    QTemporaryDir dir;
};

// Written through Cp1252 before the run. BP7 is set on a TYPE=6 panel and must not be printed.
// ENT1P=NC with ENT1M set is an input on the M side only. K03=05 is binary 101, so the outputs are
// Pow1 and Pow3. K02 is absent, so no output is ticked.
const char* const Program = "[BLOC]\r\nNO_SERIE=00424242\r\nRESUME=Treuil et guindeau du Pétrel\r\n"
                            "[PARAMETRES]\r\nK00=07\r\nK01=01\r\nK03=05\r\n"
                            "[FACADE]\r\nTYPE=6\r\nBP1=Guindeau\r\nLEDBP1=GuindeauOK\r\nBP7=Invisible\r\n"
                            "[MIC]\r\nPOW1=Moteur_treuil\r\nPOW12=Projecteur\r\nENT1P=NC\r\nENT1M=Fin_course\r\n"
                            "[FONCTIONNEMENT]\r\nNB_LIGNE=1\r\nLIGNE0=Le treuil s'arrête en fin de course.\r\n"
                            "[EQUATION0]\r\nNom=Treuil\r\nType=9\r\nBit1=Fin_course\r\nBit2=Moteur_treuil\r\n";

} // namespace

class PdfCommandTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(HavePdfToText(), "pdftotext (poppler-utils) is missing: run scripts/deps.sh"); }

    // Every page, in the language of the settings file: the connector headings, the serial
    // number's label, the program and parameters pages; the message names the file and its
    // pages.
    void writesEveryPage_data()
    {
        // clang-format off
        QTest::addColumn<QString>("settings");
        // texts[10], the eleventh entry, is the opening of the message that names the saved file.
        QTest::addColumn<QStringList>("texts"); // title, printed on, serial, J2, J3, program, equation, parameters, K03, none
        QTest::newRow("French") << "fr.INI" << QStringList{
            QString::fromUtf8("Bloc de puissance ZIV8O5 paramétrable"), QString::fromUtf8("Imprimé le :"),
            QString::fromUtf8("N° : 00424242"), "J2 MIC 13 VOIES BLANC", "J3 MIC 13 VOIES NOIR", "Programme",
            QString::fromUtf8("Équation 1 : Treuil (type 9)"), QString::fromUtf8("Paramètres"),
            "Sorties permanentes Pow1 Pow3", QString::fromUtf8("Détection de charge ouverte aucune sortie"),
            QString::fromUtf8("Dossier technique enregistré dans")};
        QTest::newRow("English") << "en.INI" << QStringList{
            "ZIV8O5 programmable power block", "Printed on:", "S/N: 00424242", "J2 MIC 13-WAY WHITE",
            "J3 MIC 13-WAY BLACK", "Program", "Equation 1: Treuil (type 9)", "Parameters",
            "Permanent outputs Pow1 Pow3", "Open load detection no output", "Technical file saved in"};
        // clang-format on
    }
    void writesEveryPage()
    {
        QFETCH(QString, settings);
        QFETCH(QStringList, texts);
        Bench b;
        b.Write(QStringLiteral("PETREL.KRV"), QByteArray::fromStdString(Cp1252(Program)));
        const Run r = b.Cli({"pdf", b.Path("PETREL.KRV"), b.Path("petrel.pdf")}, settings);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // The message's prefix may end with a no-break space or a plain space before the path;
        // either form passes, as long as the page count follows.
        QVERIFY2(r.err.contains(texts[10] + QChar(0x00A0) + b.Path("petrel.pdf") + QStringLiteral(" (5 pages)")) ||
                     r.err.contains(texts[10] + QLatin1Char(' ') + b.Path("petrel.pdf") + QStringLiteral(" (5 pages)")),
                 qPrintable(r.err));
        const QVector<PdfPage> pages = ReadPdfWords(b.Path("petrel.pdf"));
        QCOMPARE(pages.size(), 5);
        // Every one of the 5 pages repeats the title, the printed-on label, the serial number and
        // its own number, n/5.
        for (int n = 1; n <= 5; ++n) {
            QVERIFY2(pages[n - 1].Contains(texts[0]), qPrintable(pages[n - 1].AllText()));
            QVERIFY(pages[n - 1].Contains(texts[1]));
            QVERIFY2(pages[n - 1].Contains(texts[2]), qPrintable(pages[n - 1].AllText()));
            QVERIFY(pages[n - 1].Contains(QStringLiteral("%1/5").arg(n)));
        }
        QVERIFY(pages[0].Contains(QString::fromUtf8("Treuil et guindeau du Pétrel")));
        QVERIFY(pages[0].Contains(QString::fromUtf8("Le treuil s'arrête en fin de course.")));
        QVERIFY(pages[1].Contains(QStringLiteral("Guindeau")));
        QVERIFY(pages[1].Contains(QStringLiteral("GuindeauOK")));
        QVERIFY(!pages[1].Contains(QStringLiteral("Invisible"))); // key 7 on a 6-key panel
        QVERIFY(pages[2].Contains(QStringLiteral("Moteur_treuil")));
        QVERIFY(pages[2].Contains(QStringLiteral("Projecteur")));
        // ENT1M set and ENT1P NC: the input is printed with "(0V)" only.
        QVERIFY(pages[2].Contains(QStringLiteral("Fin_course (0V)")));
        QVERIFY2(pages[2].Contains(texts[3]), qPrintable(pages[2].AllText()));
        QVERIFY2(pages[2].Contains(texts[4]), qPrintable(pages[2].AllText()));
        QVERIFY(pages[3].Contains(texts[5]));
        QVERIFY2(pages[3].Contains(texts[6]), qPrintable(pages[3].AllText()));
        QVERIFY(pages[3].Contains(QStringLiteral("Fin_course")));
        QVERIFY(pages[4].Contains(texts[7]));
        // K03=05 is read as bits 0 and 2, that is Pow1 and Pow3.
        QVERIFY2(pages[4].Contains(texts[8]), qPrintable(pages[4].AllText()));
        // K02 is not in the file, so no output is ticked and the page says so.
        QVERIFY2(pages[4].Contains(texts[9]), qPrintable(pages[4].AllText()));
    }

    // Exit 1 with a message naming the problem, and no file (nor a half file) left behind.
    void failures_data()
    {
        // clang-format off
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing program") << "ABSENT.KRV" << "out.pdf" << "ABSENT.KRV";
        QTest::newRow("not a program") << "notes.txt" << "out.pdf" << "n'est pas un programme";
        // The output's folder does not exist, so the PDF cannot be opened for writing.
        QTest::newRow("folder missing") << "PETREL.KRV" << "absent/out.pdf" << QString::fromUtf8("Impossible d'écrire");
        // The output path names an existing folder, made below before the run.
        QTest::newRow("output is a folder") << "PETREL.KRV" << "dossier" << QString::fromUtf8("Impossible d'écrire");
        // clang-format on
    }
    void failures()
    {
        QFETCH(QString, program);
        QFETCH(QString, output);
        QFETCH(QString, message);
        Bench b;
        b.Write(QStringLiteral("PETREL.KRV"), QByteArray::fromStdString(Cp1252(Program)));
        b.Write(QStringLiteral("notes.txt"), "quelques notes\nsans section\n");
        // Made before the listing is taken, so the folder is part of what must stay unchanged.
        QDir(b.dir.path()).mkdir(QStringLiteral("dossier"));
        // The folder's contents before the run. After a failure they must be the same, with no new
        // file and no partial PDF.
        const QStringList before = QDir(b.dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
        const Run r = b.Cli({"pdf", b.Path(program), b.Path(output)});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QCOMPARE(QDir(b.dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), before);
        // The failing write must leave the folder in place as a folder.
        QVERIFY(QFileInfo(b.Path("dossier")).isDir());
    }

    // The pdf command needs exactly two paths; one or three end with exit code 2. PETREL.KRV is
    // never written here, yet the code is 2, not the 1 of a missing program, so the arguments are
    // judged before any file is read.
    void wrongUse()
    {
        Bench b;
        QCOMPARE(b.Cli({"pdf", b.Path("PETREL.KRV")}).code, 2);
        QCOMPARE(b.Cli({"pdf", b.Path("a"), b.Path("b"), b.Path("c")}).code, 2);
    }
};

ZIV_TEST(PdfCommandTest)
#include "PdfCommandTest.moc"
