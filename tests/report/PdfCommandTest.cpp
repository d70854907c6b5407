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

struct Run {
    int code = -1;
    QString err;
};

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
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromLocal8Bit(p.readAllStandardError())};
    }
    QTemporaryDir dir;
};

const char* const Program = "[BLOC]\r\nNO_SERIE=00424242\r\nRESUME=Treuil et guindeau du Pétrel\r\n"
                            "[PARAMETRES]\r\nK00=07\r\nK01=00\r\n"
                            "[FACADE]\r\nTYPE=6\r\nBP1=Guindeau\r\nLEDBP1=GuindeauOK\r\nBP7=Invisible\r\n"
                            "[MIC]\r\nPOW1=Moteur_treuil\r\nPOW12=Projecteur\r\nENT1P=NC\r\nENT1M=Fin_course\r\n"
                            "[FONCTIONNEMENT]\r\nNB_LIGNE=1\r\nLIGNE0=Le treuil s'arrête en fin de course.\r\n";

} // namespace

class PdfCommandTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(HavePdfToText(), "pdftotext (poppler-utils) is missing: run scripts/deps.sh"); }

    void writesThreePages_data()
    {
        // clang-format off
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("printedOn");
        QTest::newRow("French") << "fr.INI" << QString::fromUtf8("Bloc de puissance ZIV8O5 paramétrable")
                                << QString::fromUtf8("Imprimé le :");
        QTest::newRow("English") << "en.INI" << QStringLiteral("ZIV8O5 programmable power block")
                                 << QStringLiteral("Printed on:");
        // clang-format on
    }
    void writesThreePages()
    {
        QFETCH(QString, settings);
        QFETCH(QString, title);
        QFETCH(QString, printedOn);
        Bench b;
        b.Write(QStringLiteral("PETREL.KRV"), QByteArray::fromStdString(Cp1252(Program)));
        const Run r = b.Cli({"pdf", b.Path("PETREL.KRV"), b.Path("petrel.pdf")}, settings);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        const QVector<PdfPage> pages = ReadPdfWords(b.Path("petrel.pdf"));
        QCOMPARE(pages.size(), 3);
        for (int n = 1; n <= 3; ++n) {
            QVERIFY2(pages[n - 1].Contains(title), qPrintable(pages[n - 1].AllText()));
            QVERIFY(pages[n - 1].Contains(QString::fromUtf8("N° : 00424242")));
            QVERIFY(pages[n - 1].Contains(printedOn));
        }
        QVERIFY(pages[0].Contains(QString::fromUtf8("Treuil et guindeau du Pétrel")));
        QVERIFY(pages[0].Contains(QString::fromUtf8("Le treuil s'arrête en fin de course.")));
        QVERIFY(pages[1].Contains(QStringLiteral("Guindeau")));
        QVERIFY(pages[1].Contains(QStringLiteral("GuindeauOK")));
        QVERIFY(!pages[1].Contains(QStringLiteral("Invisible"))); // key 7 on a 6-key panel
        QVERIFY(pages[2].Contains(QStringLiteral("Moteur_treuil")));
        QVERIFY(pages[2].Contains(QStringLiteral("Projecteur")));
        QVERIFY(pages[2].Contains(QStringLiteral("Fin_course (0V)")));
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
        QTest::newRow("folder missing") << "PETREL.KRV" << "absent/out.pdf" << QString::fromUtf8("Impossible d'écrire");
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
        QDir(b.dir.path()).mkdir(QStringLiteral("dossier"));
        const QStringList before = QDir(b.dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
        const Run r = b.Cli({"pdf", b.Path(program), b.Path(output)});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QCOMPARE(QDir(b.dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), before);
        QVERIFY(QFileInfo(b.Path("dossier")).isDir());
    }

    void wrongUse()
    {
        Bench b;
        QCOMPARE(b.Cli({"pdf", b.Path("PETREL.KRV")}).code, 2);
        QCOMPARE(b.Cli({"pdf", b.Path("a"), b.Path("b"), b.Path("c")}).code, 2);
    }
};

ZIV_TEST(PdfCommandTest)
#include "PdfCommandTest.moc"
