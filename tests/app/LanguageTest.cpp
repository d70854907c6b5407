// One language throughout: the tool's own texts (status bar reasons, tooltips, menus,
// refusals, printing messages) follow the settings file's language, with the shipped
// dictionary; an older dictionary without their keys gives the French texts.
#include "Fixture.h"
#include "app/LinkFactory.h"
#include "app/PrincipaleDlg.h"
#include "common/TestRegistry.h"
#include "editor/DevelopperFrame.h"
#include "link/LinkSession.h"
#include "link/Port.h"
#include "model/Dictionary.h"
#include "model/Programme.h"
#include "model/Text.h"
#include "ui/TechnicalFilePrint.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QToolButton>

using namespace ziv;
using namespace ziv::test;

namespace {

const QString kShippedDico = QStringLiteral(ZIV_BIN_DIR "/Dico.ini");
const QByteArray kAbsentPort = "/dev/ziv-absent-language";

QByteArray Settings(int langue, const QByteArray& rs232)
{
    return "[LANGUE]\r\nPAYS=" + QByteArray::number(langue) + "\r\n[RS232]\r\n" + rs232;
}

QByteArray VirtualPort()
{
    return "PORT=" + VirtualBlockPortName().toLatin1() + "\r\nVITESSE=9600\r\nBITSDONNEES=8\r\n";
}

// The pieces of the French section's texts that a French message would show: each text
// cut at its %1, %2... placeholders, the pieces of at least three characters that hold a
// letter.
QStringList FrenchPieces()
{
    QStringList pieces;
    for (const auto& [key, value] : TIniFile(kShippedDico).ReadSection("LANGUE0"))
        for (const QString& piece : FromCp1252(value).split(QRegularExpression(QStringLiteral("%\\d")))) {
            const QString p = piece.trimmed();
            if (p.size() >= 3 && p.contains(QRegularExpression(QStringLiteral("\\p{L}"))))
                pieces << p;
        }
    return pieces;
}

// A print system without a printer.
class NoPrinter : public ITechnicalFilePrinter {
public:
    TPrintChoice AskOutput(QWidget*) override { return TPrintChoice::Printer; }
    QString DefaultPrinter() override { return {}; }
    bool PrintJob(const QString&, const std::function<void(QPainter&)>&, QString*) override { return false; }
    void Preview(QWidget*, const QString&, int, const std::function<void(QPainter&, int)>&) override { }
};

} // namespace

class LanguageTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(FrenchPieces().size() > 50); }

    // The main window started without its port: the reason in the status bar, the box
    // and the tooltips hold nothing of the French section when the language is English.
    // The French row shows that the check sees French when there is some.
    void noFrenchWithoutPort_data()
    {
        // clang-format off
        QTest::addColumn<int>("langue");
        QTest::addColumn<QByteArray>("rs232");
        QTest::addColumn<bool>("french");
        QTest::newRow("absent port, English") << 1 << "PORT=" + kAbsentPort + "\r\n" << false;
        QTest::newRow("speed not a number, English") << 1 << "PORT=" + kAbsentPort + "\r\nVITESSE=vite\r\n" << false;
        QTest::newRow("absent port, French") << 0 << "PORT=" + kAbsentPort + "\r\n" << true;
        // clang-format on
    }
    void noFrenchWithoutPort()
    {
        QFETCH(int, langue);
        QFETCH(QByteArray, rs232);
        QFETCH(bool, french);
        ScriptedPrompt prompt;
        Installation inst;
        inst.WriteDico(ReadFile(kShippedDico));
        inst.WriteSettings(Settings(langue, rs232));
        TPrincipaleDlg w(inst.Options(&prompt));
        QVERIFY(!w.Host().Context().Link);

        const QString status = Control<QStatusBar>(&w, "StatusBar")->currentMessage();
        QVERIFY2(status.contains(QString::fromLatin1(kAbsentPort)) || rs232.contains("vite"), qPrintable(status));
        QStringList shown{status};
        for (const ShownBox& box : prompt.Boxes)
            shown << box.Title << box.Text;
        // Choosing a good port opens the link at once: the box does not ask for a restart.
        for (const ShownBox& box : prompt.Boxes)
            QVERIFY2(!box.Text.contains(QStringLiteral("relancez")) &&
                         !box.Text.contains(QStringLiteral("start the tool")),
                     qPrintable(box.Text));
        for (const char* name : {"pbConfigPort", "pbHelp", "pbEtalonnageBat"})
            shown << w.findChild<QPushButton*>(QLatin1String(name))->toolTip();

        QStringList found;
        for (const QString& piece : FrenchPieces())
            for (const QString& text : shown)
                if (text.contains(piece))
                    found << piece;
        if (french) {
            QVERIFY2(!found.isEmpty(), qPrintable(status));
        } else {
            QVERIFY2(found.isEmpty(),
                     qPrintable(found.join(QStringLiteral(" | ")) + QStringLiteral(" in: ") +
                                shown.join(QStringLiteral(" | "))));
            QVERIFY2(status.startsWith(QStringLiteral("No link with the block")), qPrintable(status));
        }
    }

    // A few converted texts, each where the user meets it, in both languages.
    void textsFollowTheLanguage_data()
    {
        // clang-format off
        QTest::addColumn<int>("langue");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("undo");
        QTest::addColumn<QString>("portReason");
        QTest::addColumn<QString>("busy");
        QTest::addColumn<QString>("noPrinter");
        QTest::newRow("francais")
            << 0 << QString::fromUtf8("Liaison série") << QStringLiteral("Annuler")
            << QString::fromUtf8("Le port série « /dev/ziv-absent-language » n'existe pas sur cet ordinateur.")
            << QString::fromUtf8("Une opération avec le bloc est en cours (Lire le bloc) : attendez qu'elle se termine.")
            << QString::fromUtf8("Aucune imprimante n'est installée : le dossier technique n'a pas été imprimé.");
        QTest::newRow("english")
            << 1 << QStringLiteral("Serial link") << QStringLiteral("Undo")
            << QString::fromUtf8("The serial port “/dev/ziv-absent-language” does not exist on this computer.")
            << QStringLiteral("An operation with the block is running (Read block): wait for it to end.")
            << QStringLiteral("No printer is installed: the technical file was not printed.");
        // clang-format on
    }
    void textsFollowTheLanguage()
    {
        QFETCH(int, langue);
        QFETCH(QString, hint);
        QFETCH(QString, undo);
        QFETCH(QString, portReason);
        QFETCH(QString, busy);
        QFETCH(QString, noPrinter);
        ScriptedPrompt prompt;
        Installation inst;
        inst.WriteDico(ReadFile(kShippedDico));
        inst.WriteSettings(Settings(langue, VirtualPort()));
        TPrincipaleDlg w(inst.Options(&prompt));
        QVERIFY(w.Host().Context().Link);

        QCOMPARE(w.findChild<QPushButton*>(QStringLiteral("pbConfigPort"))->toolTip(), hint);
        QCOMPARE(
            Control<TDevelopperFrame>(&w, "DevelopperFrame")->findChild<QAction*>(QStringLiteral("miAnnuler"))->text(),
            undo);

        // The port layer, with no window: the reason it gives for a port that is not there.
        QString error;
        TLineSettings absent;
        absent.Port = kAbsentPort.toStdString();
        QVERIFY(!OpenSerialPort(absent, &error));
        QCOMPARE(error, portReason);

        // The link session's refusal names the job by the button's caption.
        QCOMPARE(TLinkSession::BusyReason(Control<TDevelopperFrame>(&w, "DevelopperFrame")
                                              ->findChild<QToolButton*>(QStringLiteral("pbUploadProg"))
                                              ->text()),
                 busy);

        // Printing the technical file with no printer: the refusal, then the offer of a PDF.
        NoPrinter printer;
        TProgramme programme;
        PrintTechnicalFile(nullptr, programme, w.Host().Dico(), prompt, QString(), printer);
        QVERIFY(!prompt.Boxes.empty());
        QVERIFY2(prompt.Boxes.back().Text.startsWith(noPrinter), qPrintable(prompt.Boxes.back().Text));
        QCOMPARE(prompt.Boxes.back().Style, BoxStyle::Question);
    }

    // The window releases the current dictionary with itself: what is said afterwards
    // without a window is French again.
    void currentDictionaryLivesWithTheWindow()
    {
        ScriptedPrompt prompt;
        Installation inst;
        inst.WriteDico(ReadFile(kShippedDico));
        inst.WriteSettings(Settings(1, VirtualPort()));
        {
            TPrincipaleDlg w(inst.Options(&prompt));
            QCOMPARE(DicoText("MenuRetablir", "Rétablir"), QStringLiteral("Redo"));
        }
        QVERIFY(!CurrentDico());
        QCOMPARE(DicoText("MenuRetablir", "Rétablir"), QString::fromUtf8("Rétablir"));
    }

    // Qt's own buttons speak the tool's language while the window lives: its translations
    // are the system's (qt6-translations-l10n), and French must load.
    void qtButtonsFollowTheLanguage_data()
    {
        // clang-format off
        QTest::addColumn<int>("langue");
        QTest::addColumn<QString>("yes");
        QTest::addColumn<QString>("no");
        QTest::addColumn<QString>("cancel");
        QTest::newRow("francais") << 0 << "Oui" << "Non" << "Annuler";
        QTest::newRow("english") << 1 << "Yes" << "No" << "Cancel";
        // clang-format on
    }
    void qtButtonsFollowTheLanguage()
    {
        QFETCH(int, langue);
        QFETCH(QString, yes);
        QFETCH(QString, no);
        QFETCH(QString, cancel);
        const auto shown = [] {
            QMessageBox box;
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            QDialogButtonBox buttons(QDialogButtonBox::Cancel);
            return QStringList{box.button(QMessageBox::Yes)->text().remove(QLatin1Char('&')),
                               box.button(QMessageBox::No)->text().remove(QLatin1Char('&')),
                               buttons.button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&'))};
        };
        QString why;
        {
            TQtTranslations probe;
            QVERIFY2(probe.Install(0, QString(), &why), qPrintable(why));
        }
        {
            ScriptedPrompt prompt;
            Installation inst;
            inst.WriteDico(ReadFile(kShippedDico));
            inst.WriteSettings(Settings(langue, VirtualPort()));
            TPrincipaleDlg w(inst.Options(&prompt));
            QCOMPARE(shown(), QStringList({yes, no, cancel}));
        }
        // They go with the window.
        QCOMPARE(shown(), QStringList({"Yes", "No", "Cancel"}));
        // A folder without them: French cannot load, and says which file it wanted.
        TQtTranslations missing;
        QVERIFY(!missing.Install(0, QStringLiteral("/nonexistent"), &why));
        QVERIFY2(why.contains(QStringLiteral("qtbase_fr.qm")), qPrintable(why));
        QVERIFY(missing.Install(1, QStringLiteral("/nonexistent"))); // Qt speaks English
    }

    // The block on the home screen has words drawn in it: the shipped pictures hold it in
    // both languages, and the window shows the one of its language, or the French one when
    // the language has none.
    void blockPictureInTheLanguage_data()
    {
        // clang-format off
        QTest::addColumn<int>("langue");
        QTest::addColumn<bool>("english");
        QTest::newRow("French") << 0 << false;
        QTest::newRow("English") << 1 << true;
        QTest::newRow("a language without its picture") << 2 << false;
        // clang-format on
    }
    void blockPictureInTheLanguage()
    {
        QFETCH(int, langue);
        QFETCH(bool, english);
        const QString shipped = QStringLiteral(ZIV_BIN_DIR "/Pictos/");
        QImage french(shipped + QStringLiteral("Bloc.bmp"));
        QImage other(shipped + QStringLiteral("LANGUE1/Bloc.bmp"));
        QVERIFY(!french.isNull() && !other.isNull());
        QVERIFY(french != other);

        ScriptedPrompt prompt;
        Installation inst;
        inst.WriteDico(ReadFile(kShippedDico));
        inst.WriteSettings(Settings(langue, "PORT=" + kAbsentPort + "\r\n"));
        // Two plain pictures told apart by their colour.
        QDir(inst.dir.path()).mkpath(QStringLiteral("Pictos/LANGUE1"));
        QImage picture(64, 40, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        picture.setPixelColor(0, 39, Qt::white); // the background, not drawn
        QVERIFY(picture.save(inst.PicturePath(QStringLiteral("Bloc.bmp")), "BMP"));
        picture.fill(Qt::green);
        picture.setPixelColor(0, 39, Qt::white);
        QVERIFY(picture.save(inst.PicturePath(QStringLiteral("LANGUE1/Bloc.bmp")), "BMP"));
        TPrincipaleDlg w(inst.Options(&prompt));
        const QImage shown = Control<QLabel>(&w, "Image")->pixmap().toImage();
        QCOMPARE(shown.pixelColor(shown.rect().center()), english ? QColor(Qt::green) : QColor(Qt::blue));
    }

    // A dictionary of an older version, with none of these keys: today's French texts,
    // whatever the language.
    void olderDictionaryGivesFrench()
    {
        ScriptedPrompt prompt;
        Installation inst;
        inst.WriteDico("[LANGUE1]\r\nTitreMess1=Serial link\r\nMess1=No port\r\npbTester=TEST\r\n");
        inst.WriteSettings(Settings(1, "PORT=" + kAbsentPort + "\r\n"));
        TPrincipaleDlg w(inst.Options(&prompt));
        QCOMPARE(Control<QStatusBar>(&w, "StatusBar")->currentMessage(),
                 QString::fromUtf8("Pas de liaison avec le bloc : Le port série « /dev/ziv-absent-language » n'existe "
                                   "pas sur cet ordinateur."));
        QCOMPARE(w.findChild<QPushButton*>(QStringLiteral("pbHelp"))->toolTip(), QStringLiteral("A propos"));
        QCOMPARE(
            Control<TDevelopperFrame>(&w, "DevelopperFrame")->findChild<QAction*>(QStringLiteral("miRetablir"))->text(),
            QString::fromUtf8("Rétablir"));
        QCOMPARE(Control<TDevelopperFrame>(&w, "DevelopperFrame")
                     ->findChild<QToolButton*>(QStringLiteral("pbNewEquation"))
                     ->toolTip(),
                 QString::fromUtf8("Ajouter une équation"));
        // The keys it has still count; the reason follows, in French.
        QVERIFY(prompt.Boxes.at(0).Text.startsWith(QStringLiteral("No port\n\n")));
    }
};

ZIV_TEST(LanguageTest)
#include "LanguageTest.moc"
