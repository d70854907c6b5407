/*
 * Tests the main window, TPrincipaleDlg, with Qt Test. Each slot writes its own Installation's
 * settings and dictionary files and builds a fresh window or window set. A ScriptedPrompt records
 * message boxes, their answers and the URLs asked for, so nothing blocks. The tests reach controls
 * by object name through Control<>, and the link through w.Host().Context().Link. A link opens
 * when the settings use the virtual block's port; kAbsentPortSettings makes the open fail. A modal
 * dialog opened by a click is answered by ClickInNextModal, which has to be armed before that
 * click.
 */
#include "app/PrincipaleDlg.h"
#include "Fixture.h"
#include "app/AboutBox.h"
#include "app/Application.h"
#include "app/ConfigRSDlg.h"
#include "app/LineHealthDlg.h"
#include "app/LinkFactory.h"
#include "common/ModalScript.h"
#include "common/Screenshot.h"
#include "common/TestRegistry.h"
#include "document/ProgramDocument.h"
#include "editor/DevelopperFrame.h"
#include "link/Jobs.h"
#include "link/LinkSession.h"
#include "link/Port.h"
#include "link/RS232.h"
#include "model/ConfigSysteme.h"
#include "model/IniFile.h"
#include "model/Programme.h"
#include "model/Text.h"
#include "sim/port/VirtualPort.h"
#include "tester/TesterFrame.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QThread>
#include <QTimer>
#include <QToolButton>

using namespace ziv;
using namespace ziv::test;

namespace {

// Builds an [RS232] section with CRLF line ends that points at the virtual block's port at 9600
// baud, 8 data bits, no parity and 1 stop bit. serialSettingsReopenTheLink compares the settings
// file byte for byte with this text, so any change here must keep the two in step.
QByteArray VirtualPortSettings()
{
    return "[RS232]\r\nPORT=" + VirtualBlockPortName().toLatin1() +
        "\r\nVITESSE=9600\r\n"
        "BITSDONNEES=8\r\nPARITE=Aucune\r\nBITSARRET=1\r\n";
}

// Only PORT is given, so the other line fields fall back to the defaults that
// startWithoutSettingsFile checks. The device does not exist, so the open fails with the "n'existe
// pas" reason that several tests look for.
const QByteArray kAbsentPortSettings = "[RS232]\r\nPORT=/dev/ziv-absent-main-window\r\n";

// Two language sections. LANGUE0 supplies the French title and message used for the failed-port
// box. LANGUE2 supplies the English ones plus a pbTester caption, which languageFromSettings reads
// back after PAYS=2.
const QByteArray kDico = "[LANGUE0]\r\nTitreMess1=Liaison\r\nMess1=Pas de port\r\n"
                         "[LANGUE2]\r\nTitreMess1=Link\r\nMess1=No port\r\npbTester=TEST\r\n";

// Sets the type and name on a new equation before adding it to p. framesWithLink expects the tab
// texts to follow these names in the order the equations were added.
void AddEquation(TProgramme& p, int type, const char* nom)
{
    auto* e = new TEquation;
    e->SetType(type);
    e->SetNom(nom);
    p.AddEquation(e);
}

// A control of the developer frame, by its name.
QWidget* DevControl(const TPrincipaleDlg& w, const char* name)
{
    // Finds the developer frame first and then the named child inside it. Names that also exist in
    // the tester frame, such as pbUploadProg and pbFermer1, therefore resolve to the developer
    // frame's control.
    return Control<QWidget>(Control<TDevelopperFrame>(&w, "DevelopperFrame"), QLatin1String(name));
}

// The developer frame's equation tab bar. framesWithLink counts its tabs and reads their texts.
QTabBar* DevTabs(const TPrincipaleDlg& w) { return static_cast<QTabBar*>(DevControl(w, "tcEquation")); }

// Clicks the button of the modal dialog that opens next.
void ClickInNextModal(const char* buttonName, std::function<void(QWidget*)> before = {})
{
    // The zero-delay timer is queued before the click that opens the dialog. It fires inside the
    // dialog's own event loop while the dialog is up, so the caller must arm it first and click
    // second. It captures by value because it runs after this function has returned.
    QTimer::singleShot(0, [=] {
        QWidget* modal = QApplication::activeModalWidget();
        // If no modal dialog is open when the timer fires, nothing is clicked, and the test's
        // later checks show the outcome.
        if (!modal)
            return;
        // The before callback runs ahead of the click, so edits such as a new port text are in
        // place when pbOk is pressed.
        if (before)
            before(modal);
        // A button missing from the dialog is skipped silently, which leaves the dialog open.
        if (auto* b = modal->findChild<QPushButton*>(QLatin1String(buttonName)))
            QTest::mouseClick(b, Qt::LeftButton);
    });
}

} // namespace

// Each private slot is one test case, and each builds its own fixtures, so no state is carried
// from one case to the next except the shared virtual block.
class PrincipaleDlgTest : public QObject {
    Q_OBJECT
private slots:
    // The trace list passed to Options records each step. The test checks the creation order first
    // and then, after clearing the list, the release order on close. The inner scope destroys the
    // windows before the final check that no box appeared.
    void creationAndReleaseOrder()
    {
        ScriptedPrompt prompt;
        Installation inst;
        inst.WriteSettings(VirtualPortSettings());
        QStringList trace;
        {
            TApplicationWindows windows = CreateApplicationWindows(inst.Options(&prompt, &trace));
            QCOMPARE(trace,
                     QStringList({"Adressage", "Langue", "Dico", "OpenSerialLink", "LoadLedPictures",
                                  "TDevelopperFrame", "TTesterFrame", "TProgramme", "TranslateControls",
                                  "TChoixTypeEquationDlg", "TAboutBox", "TFlasherDlg", "TEtalonBatDlg"}));
            trace.clear();
            windows.Principale->show();
            // Close is accepted here because no job is running and neither mode frame is open.
            QVERIFY(windows.Principale->close());
            // On release the dictionary goes first, then the link, the program and the
            // configuration, and the four LED pictures go last.
            QCOMPARE(trace,
                     QStringList({"Dico", "TRS232", "TProgramme", "TConfigSysteme", "LedRouge", "LedVerte", "LedOrange",
                                  "LedRougeEteint"}));
            // After close the LED pictures are released and the context no longer holds a link.
            QVERIFY(!windows.Principale->LedsLoaded());
            QVERIFY(windows.Principale->Host().Context().Link == nullptr);
        }
        QVERIFY(prompt.Boxes.empty());
    }

    // Reading an empty TIniFile yields the link defaults: COM1, 9600 baud, 7 data bits, no parity
    // and 1 stop bit.
    void startWithoutSettingsFile()
    {
        // Defaults of the link when the file says nothing.
        const TLineSettings s = ReadLineSettings(TIniFile());
        QCOMPARE(s.Port, std::string("COM1"));
        QCOMPARE(s.Speed, std::string("9600"));
        QCOMPARE(s.DataBits, std::string("7"));
        QCOMPARE(s.Parity, std::string("Aucune"));
        QCOMPARE(s.StopBits, std::string("1"));

        ScriptedPrompt prompt;
        Installation inst;
        inst.WriteDico(kDico);
        // No settings file is written, so the window tries the default port with language 0 and an
        // empty addressing table. Only the dictionary exists.
        TPrincipaleDlg w(inst.Options(&prompt));
        QCOMPARE(w.Host().Langue(), 0);
        QCOMPARE(w.Host().Context().Config->Adressage.Count(), 0);
        QCOMPARE(w.Host().LookupText("Mess1"), std::string("Pas de port"));
        QVERIFY(!QFile::exists(inst.SettingsPath())); // nothing written at start
        // A missing file is no fault: the only box is the one of the port that did not open.
        QCOMPARE(prompt.Boxes.size(), size_t(1));
        // A box text is Mess1, then a blank line, then the reason the port did not open.
        QVERIFY(prompt.Boxes[0].Text.startsWith(QString("Pas de port\n\n")));
    }

    // A directory stands where the user's settings file should be, so the read fails. The window
    // must warn and name the path in native separators, and it must still start with an empty
    // addressing table.
    void unreadableSettingsFileTold()
    {
        ScriptedPrompt prompt;
        Installation inst;
        QVERIFY(QDir().mkpath(inst.UserSettingsPath())); // a folder where the user's file should be
        TPrincipaleDlg w(inst.Options(&prompt));
        QVERIFY(!prompt.Boxes.empty());
        QVERIFY2(prompt.Boxes[0].Text.contains(QString::fromUtf8("ne peut pas être lu")),
                 qPrintable(prompt.Boxes[0].Text));
        QVERIFY(prompt.Boxes[0].Text.contains(QDir::toNativeSeparators(inst.UserSettingsPath())));
        QCOMPARE(prompt.Boxes[0].Style, BoxStyle::Warning);
        QCOMPARE(w.Host().Context().Config->Adressage.Count(), 0);
    }

    // PAYS=2 selects the LANGUE2 section. The lookup of "mess1" finds the entry written as Mess1,
    // and the key written as pow1 is found as POW1. The count of 2 covers pow1 and Bpow1 only.
    void languageFromSettings()
    {
        ScriptedPrompt prompt;
        Installation inst;
        inst.WriteDico(kDico);
        inst.WriteSettings("[LANGUE]\r\nPAYS=2\r\n[ADRESSAGE]\r\npow1=00\r\nBpow1=80\r\n" + VirtualPortSettings());
        TPrincipaleDlg w(inst.Options(&prompt));
        QCOMPARE(w.Host().Langue(), 2);
        QCOMPARE(w.Host().LookupText("mess1"), std::string("No port"));
        QCOMPARE(Control<QPushButton>(&w, "pbTester")->text(), QStringLiteral("TEST"));
        QCOMPARE(w.Host().Context().Config->Adressage.Value("POW1"), std::string("00"));
        QCOMPARE(w.Host().Context().Config->Adressage.Count(), 2);
    }

    // Opening the window with a port that fails: one warning box, no link, and the three buttons
    // that need the link hidden.
    void portThatCannotBeOpened()
    {
        ScriptedPrompt prompt;
        Installation inst;
        inst.WriteDico(kDico);
        inst.WriteSettings(kAbsentPortSettings);
        TPrincipaleDlg w(inst.Options(&prompt));
        w.show();
        // Exactly one box, whose title comes from TitreMess1 of the language 0 dictionary.
        QCOMPARE(prompt.Boxes.size(), size_t(1));
        QCOMPARE(prompt.Boxes[0].Title, QStringLiteral("Liaison"));
        QVERIFY(prompt.Boxes[0].Text.startsWith(QStringLiteral("Pas de port\n\n")));
        QVERIFY(prompt.Boxes[0].Text.contains(QStringLiteral("n'existe pas")));
        QCOMPARE(prompt.Boxes[0].Style, BoxStyle::Warning);
        QVERIFY(w.Host().Context().Link == nullptr);
        QVERIFY(Control<QPushButton>(&w, "pbDevelopper")->isVisible());
        QVERIFY(Control<QPushButton>(&w, "pbHelp")->isVisible());
        QVERIFY(Control<QPushButton>(&w, "pbConfigPort")->isVisible());
        for (QPushButton* b : {Control<QPushButton>(&w, "pbTester"), Control<QPushButton>(&w, "pbFlasher"),
                               Control<QPushButton>(&w, "pbEtalonnageBat")})
            QVERIFY2(!b->isVisible(), qPrintable(b->objectName()));
        // The status bar says which port and why.
        QVERIFY(Control<QStatusBar>(&w, "StatusBar")
                    ->currentMessage()
                    .contains(QStringLiteral("/dev/ziv-absent-main-window")));
        QVERIFY(Control<QStatusBar>(&w, "StatusBar")->currentMessage().contains(QStringLiteral("n'existe pas")));
        // The frames were created without a link.
        QVERIFY(DevControl(w, "pbDownloadProg")->isHidden());
        QVERIFY(DevControl(w, "pbUploadProg")->isHidden());
        QVERIFY(Control<QToolButton>(Control<TTesterFrame>(&w, "TesterFrame"), "pbUploadProg")->isHidden());
        // Developer mode opens even without a link. It offers opening a program, but not
        // downloading one.
        Control<QPushButton>(&w, "pbDevelopper")->click();
        QVERIFY(!DevControl(w, "pbDownloadProg")->isVisible());
        QVERIFY(DevControl(w, "pbOuvrirProg")->isVisible());
        // Neither showing the window nor opening developer mode raises a second warning.
        QCOMPARE(prompt.Boxes.size(), size_t(1)); // warned once
    }

    // With the virtual port, every home button is visible, and the two modes follow the program
    // the document holds.
    void framesWithLink()
    {
        ScriptedPrompt prompt;
        Installation inst;
        inst.WriteSettings(VirtualPortSettings());
        TPrincipaleDlg w(inst.Options(&prompt));
        w.show();
        QVERIFY(w.Host().Context().Link != nullptr);
        QVERIFY(prompt.Boxes.empty());
        for (QPushButton* b : {Control<QPushButton>(&w, "pbDevelopper"), Control<QPushButton>(&w, "pbTester"),
                               Control<QPushButton>(&w, "pbFlasher"), Control<QPushButton>(&w, "pbConfigPort"),
                               Control<QPushButton>(&w, "pbHelp"), Control<QPushButton>(&w, "pbEtalonnageBat")})
            QVERIFY2(b->isVisible(), qPrintable(b->objectName()));

        // Developer mode on an empty program: no tab, no equation toolbar, no close box.
        QTest::mouseClick(Control<QPushButton>(&w, "pbDevelopper"), Qt::LeftButton);
        TDevelopperFrame* dev = Control<TDevelopperFrame>(&w, "DevelopperFrame");
        QVERIFY(dev->isVisible());
        // The frame fills the area above the status bar, which statusAndCaption places at y 553 in
        // a 792-pixel-wide window.
        QCOMPARE(dev->geometry(), QRect(0, 0, 792, 553));
        QCOMPARE(DevTabs(w)->count(), 0);
        QVERIFY(!DevControl(w, "tbEquation")->isVisible());
        QVERIFY(DevControl(w, "pbDownloadProg")->isVisible());
        QVERIFY(!DevControl(w, "pbDownloadProg")->isEnabled());
        QVERIFY(!w.HasCloseBox());
        // While a mode frame is open, close returns false and the window stays visible.
        QVERIFY(!w.close()); // the title bar cannot close it now
        QVERIFY(w.isVisible());
        QTest::mouseClick(DevControl(w, "pbFermer1"), Qt::LeftButton);
        QVERIFY(!dev->isVisible());
        QVERIFY(w.HasCloseBox());
        QVERIFY(w.isVisible());

        // Three equations: three tabs named after them, in program order.
        TProgramme p = w.Host().Document()->Programme();
        AddEquation(p, 9, "pow1");
        AddEquation(p, 0, "Eclairage");
        AddEquation(p, 3, "pow3");
        // The empty path marks a program that no file holds. The frames read it the next time a
        // mode is opened.
        w.Host().Document()->NewProgramme(p, QString());
        QTest::mouseClick(Control<QPushButton>(&w, "pbDevelopper"), Qt::LeftButton);
        QCOMPARE(DevTabs(w)->count(), 3);
        QCOMPARE(DevTabs(w)->tabText(0), QStringLiteral("pow1"));
        QCOMPARE(DevTabs(w)->tabText(1), QStringLiteral("Eclairage"));
        QCOMPARE(DevTabs(w)->tabText(2), QStringLiteral("pow3"));
        QVERIFY(DevControl(w, "tbEquation")->isVisible());
        QTest::mouseClick(DevControl(w, "pbFermer1"), Qt::LeftButton);

        // Tester mode: pbRun follows the program.
        QTest::mouseClick(Control<QPushButton>(&w, "pbTester"), Qt::LeftButton);
        TTesterFrame* tester = Control<TTesterFrame>(&w, "TesterFrame");
        QVERIFY(tester->isVisible());
        QCOMPARE(Control<QTabBar>(tester, "tcEquation")->count(), 3);
        QVERIFY(Control<QToolButton>(tester, "pbRun")->isEnabled());
        QVERIFY(Control<QToolButton>(tester, "pbUploadProg")->isVisible());
        QVERIFY(!w.HasCloseBox());
        QVERIFY(!w.close());
        QTest::mouseClick(Control<QToolButton>(tester, "pbFermer1"), Qt::LeftButton);
        QVERIFY(w.HasCloseBox());
        // Reset empties p. Once it is loaded back, the tester has no tab and pbRun is disabled.
        p.Reset();
        w.Host().Document()->NewProgramme(p, QString());
        QTest::mouseClick(Control<QPushButton>(&w, "pbTester"), Qt::LeftButton);
        QCOMPARE(Control<QTabBar>(tester, "tcEquation")->count(), 0);
        QVERIFY(!Control<QToolButton>(tester, "pbRun")->isEnabled());
        QTest::mouseClick(Control<QToolButton>(tester, "pbFermer1"), Qt::LeftButton);
        // The program that no file holds: dropped once the user says so.
        prompt.Answers = {BoxAnswer::Yes};
        // The program has no file, so close asks before dropping it, and the scripted Yes lets the
        // window close.
        QVERIFY(w.close());
        QVERIFY2(prompt.Boxes.back().Text.contains(QString::fromUtf8("Quitter quand même ?")),
                 qPrintable(prompt.Boxes.back().Text));
    }

    // A picture that cannot be read ends the start with a message naming the file, before
    // anything is shown.
    void missingPictureStopsTheStart_data()
    {
        // clang-format off
        QTest::addColumn<QString>("picture");
        // Each row removes one picture and names the last step the trace should reach before the
        // start fails.
        QTest::addColumn<QString>("lastStep");
        // The missing LED picture stops the start during LoadLedPictures, before the frames are
        // built.
        QTest::newRow("LED") << "LedVerte.bmp" << "LoadLedPictures";
        // The missing equation-type picture lets the start get as far as TranslateControls.
        QTest::newRow("equation type") << "FormeEquations/Type7.bmp" << "TranslateControls";
        // clang-format on
    }
    // CreateApplicationWindows must throw a std::runtime_error whose text starts with the fixed
    // prefix and ends with the picture's native path.
    void missingPictureStopsTheStart()
    {
        QFETCH(QString, picture);
        QFETCH(QString, lastStep);
        ScriptedPrompt prompt;
        Installation inst;
        inst.WriteSettings(VirtualPortSettings());
        // The remove must succeed, which proves the picture existed in the installation before the
        // test.
        QVERIFY(QFile::remove(inst.PicturePath(picture)));
        QStringList trace;
        try {
            CreateApplicationWindows(inst.Options(&prompt, &trace));
            QFAIL("the start went on without the picture");
        } catch (const std::runtime_error& e) {
            const QString text = QString::fromUtf8(e.what());
            QVERIFY2(text.startsWith(QStringLiteral("Impossible d'ouvrir le fichier ")), qPrintable(text));
            QVERIFY2(text.endsWith(QDir::toNativeSeparators(inst.PicturePath(picture))), qPrintable(text));
        }
        // The trace stops at the step where the picture was needed.
        QCOMPARE(trace.last(), lastStep);
        // No main window is left among the top-level widgets after the failed start.
        for (QWidget* w : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<TPrincipaleDlg*>(w));
    }

    // The link is not replaced under a running job: the serial settings are refused, with
    // the job named, until it ends.
    void serialSettingsRefusedDuringJob()
    {
        // The job loops until release is set. Clicking the settings button during that job shows
        // one box naming "lecture" and keeps the same link object.
        ScriptedPrompt prompt;
        Installation inst;
        inst.WriteSettings(VirtualPortSettings());
        TPrincipaleDlg w(inst.Options(&prompt));
        TLinkSession* link = w.Host().Context().Link;
        QVERIFY(link);
        std::atomic<bool> release{false};
        QVERIFY(link->Start("lecture", TJobOf<TNoResult>([&release](TRS232&, ILinkHost&, TJobStatus&, TNoResult&) {
                                while (!release)
                                    QThread::msleep(5);
                            }),
                            nullptr, {}));
        QTest::mouseClick(Control<QPushButton>(&w, "pbConfigPort"), Qt::LeftButton);
        QCOMPARE(prompt.Boxes.size(), size_t(1));
        QVERIFY(prompt.Boxes[0].Text.contains("lecture"));
        QCOMPARE(w.Host().Context().Link, link);
        // The job's lambda holds release by reference, so it is set and WaitIdle is awaited before
        // the test returns and release leaves scope.
        release = true;
        QVERIFY(link->WaitIdle(2000));
    }

    // Closing the window while a job runs on the link: the job is cancelled, and the window
    // closes once it has ended, without waiting on the line meanwhile.
    void closingDuringJobCancelsIt()
    {
        // The job polls CancelRequested every millisecond and records that it saw the cancel
        // request, so the test can tell that close cancelled it rather than waited for it.
        ScriptedPrompt prompt;
        Installation inst;
        inst.WriteSettings(VirtualPortSettings());
        TPrincipaleDlg w(inst.Options(&prompt));
        w.show();
        TLinkSession* link = w.Host().Context().Link;
        QVERIFY(link);
        std::atomic<bool> cancelSeen{false};
        QVERIFY(link->Start("lecture", TJobOf<TNoResult>([&cancelSeen](TRS232& l, ILinkHost&, TJobStatus&, TNoResult&) {
                                while (!l.CancelRequested())
                                    QThread::msleep(1);
                                cancelSeen = true;
                            }),
                            nullptr, {}));
        QVERIFY(!w.close()); // returns at once: the job is asked to stop
        QVERIFY(w.isVisible());
        QVERIFY(!w.close()); // a second close while it ends changes nothing
        // qWaitFor runs the event loop for up to 5 seconds until the window hides itself once the
        // job has ended.
        QVERIFY(QTest::qWaitFor([&] { return !w.isVisible(); }, 5000));
        QVERIFY(cancelSeen);
        QVERIFY(prompt.Boxes.empty());
    }

    // After the serial settings: OK reopens the link at once; a link that cannot be
    // reopened withdraws every button that would reach it. Cancel changes nothing.
    void serialSettingsReopenTheLink()
    {
        // Drives the serial settings dialog three ways: Cancel, OK with the same port, and OK with
        // a port that fails. It then restores a port that opens.
        ScriptedPrompt prompt;
        Installation inst;
        inst.WriteDico(kDico);
        inst.WriteSettings(VirtualPortSettings());
        TPrincipaleDlg w(inst.Options(&prompt));
        w.show();
        TLinkSession* first = w.Host().Context().Link;
        QVERIFY(first);

        ClickInNextModal("pbAnnuler");
        QTest::mouseClick(Control<QPushButton>(&w, "pbConfigPort"), Qt::LeftButton);
        QCOMPARE(w.Host().Context().Link, first);
        QCOMPARE(ReadFile(inst.SettingsPath()), VirtualPortSettings());

        // OK with unchanged settings still leaves a link open and adds no box.
        ClickInNextModal("pbOk");
        QTest::mouseClick(Control<QPushButton>(&w, "pbConfigPort"), Qt::LeftButton);
        QVERIFY(w.Host().Context().Link != nullptr);
        QVERIFY(prompt.Boxes.empty());

        // The port text is changed before OK. The new port is saved even though it fails to open,
        // and every control that needs the link is withdrawn.
        ClickInNextModal("pbOk", [](QWidget* dlg) {
            dlg->findChild<QComboBox*>(QStringLiteral("cbPort"))
                ->setEditText(QStringLiteral("/dev/ziv-absent-main-window"));
        });
        QTest::mouseClick(Control<QPushButton>(&w, "pbConfigPort"), Qt::LeftButton);
        QVERIFY(w.Host().Context().Link == nullptr);
        QCOMPARE(prompt.Boxes.size(), size_t(1));
        QVERIFY(prompt.Boxes[0].Text.startsWith(QStringLiteral("Pas de port")));
        QVERIFY(Control<QPushButton>(&w, "pbConfigPort")->isVisible()); // no dead end: the settings stay at hand
        QVERIFY(!Control<QPushButton>(&w, "pbTester")->isVisible());
        QVERIFY(DevControl(w, "pbDownloadProg")->isHidden());
        QVERIFY(DevControl(w, "pbUploadProg")->isHidden());
        QVERIFY(Control<QToolButton>(Control<TTesterFrame>(&w, "TesterFrame"), "pbUploadProg")->isHidden());
        // The tester's pbRun is disabled, not hidden, when there is no link.
        QVERIFY(!Control<QToolButton>(Control<TTesterFrame>(&w, "TesterFrame"), "pbRun")->isEnabled());
        QCOMPARE(TIniFile(inst.SettingsPath()).ReadString("RS232", "PORT", ""),
                 std::string("/dev/ziv-absent-main-window"));

        // A port that opens brings back everything that needs the link.
        ClickInNextModal("pbOk", [](QWidget* dlg) {
            // Back on the virtual port, the link returns. The box count stays at 1, so a
            // successful reopen adds no box.
            dlg->findChild<QComboBox*>(QStringLiteral("cbPort"))->setEditText(VirtualBlockPortName());
        });
        QTest::mouseClick(Control<QPushButton>(&w, "pbConfigPort"), Qt::LeftButton);
        QVERIFY(w.Host().Context().Link != nullptr);
        QCOMPARE(prompt.Boxes.size(), size_t(1));
        for (QWidget* b : {Control<QPushButton>(&w, "pbConfigPort"), Control<QPushButton>(&w, "pbTester"),
                           Control<QPushButton>(&w, "pbFlasher"), Control<QPushButton>(&w, "pbEtalonnageBat")})
            QVERIFY2(b->isVisible(), qPrintable(b->objectName()));
        QVERIFY(!DevControl(w, "pbDownloadProg")->isHidden());
        QVERIFY(!DevControl(w, "pbUploadProg")->isHidden());
        QVERIFY(!Control<QToolButton>(Control<TTesterFrame>(&w, "TesterFrame"), "pbUploadProg")->isHidden());
    }

    // Settings the port refuses, chosen in the serial settings: the box says why, in the
    // words of the status bar, not only that the port did not open.
    void refusedSettingsSayWhyInTheBox_data()
    {
        // clang-format off
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("why");
        // A refused data-bit count. The reason must quote the value, as the status bar does.
        QTest::newRow("4 data bits")  << "cbBitsDonnees" << "4"                           << QString::fromUtf8("bits de données « 4 »");
        // A port that does not exist. The reason is the same "n'existe pas" seen at startup.
        QTest::newRow("absent port")  << "cbPort"        << "/dev/ziv-absent-main-window" << QString::fromUtf8("n'existe pas");
        // clang-format on
    }
    // Sets the row's field in the settings dialog, presses OK, and expects no link and one box
    // that carries the reason.
    void refusedSettingsSayWhyInTheBox()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, why);
        ScriptedPrompt prompt;
        Installation inst;
        inst.WriteDico(kDico);
        inst.WriteSettings(VirtualPortSettings());
        TPrincipaleDlg w(inst.Options(&prompt));
        w.show();
        ClickInNextModal("pbOk",
                         [field, value](QWidget* dlg) { dlg->findChild<QComboBox*>(field)->setEditText(value); });
        QTest::mouseClick(Control<QPushButton>(&w, "pbConfigPort"), Qt::LeftButton);
        QVERIFY(!w.Host().Context().Link);
        QCOMPARE(prompt.Boxes.size(), size_t(1));
        // The reason starts two characters after the first newline. For "Pas de port\n\nX",
        // indexOf gives 11, mid(13) gives "X", and that text must appear in the status bar
        // message.
        const QString box = prompt.Boxes[0].Text;
        QVERIFY2(box.startsWith(QStringLiteral("Pas de port\n\n")), qPrintable(box));
        QVERIFY2(box.contains(why), qPrintable(box));
        // The same reason as the status bar's.
        QVERIFY2(Control<QStatusBar>(&w, "StatusBar")
                     ->currentMessage()
                     .contains(box.mid(box.indexOf(QLatin1Char('\n')) + 2)),
                 qPrintable(Control<QStatusBar>(&w, "StatusBar")->currentMessage()));
    }

    // What a job said goes with what it was about: another port chosen, a dialog or a mode
    // closed. Why there is no link stays.
    void staleStatusTextsGo()
    {
        // Uses CreateApplicationWindows rather than a bare TPrincipaleDlg. The calibration window
        // it creates, TEtalonBatDlg, is opened by pbEtalonnageBat below.
        ScriptedPrompt prompt;
        Installation inst;
        inst.WriteDico(kDico);
        inst.WriteSettings(VirtualPortSettings());
        TApplicationWindows windows = CreateApplicationWindows(inst.Options(&prompt));
        TPrincipaleDlg& w = *windows.Principale;
        w.show();

        // The flash's success, then another port: the success was another link's.
        w.Host().SetStatus(Cp1252("Download terminer correctement !"));
        // OK with the same port counts as another link, so the earlier success message is cleared.
        ClickInNextModal("pbOk");
        QTest::mouseClick(Control<QPushButton>(&w, "pbConfigPort"), Qt::LeftButton);
        QVERIFY(w.Host().Context().Link);
        QCOMPARE(Control<QStatusBar>(&w, "StatusBar")->currentMessage(), QString());

        // The calibration's raw reading, once its window is closed.
        QVERIFY(w.Host().Context().Link->Run(QStringLiteral("tension"), jobs::ReadVoltage()).Status.Ok);
        QVERIFY2(Control<QStatusBar>(&w, "StatusBar")->currentMessage().startsWith(QStringLiteral("A = ")),
                 qPrintable(Control<QStatusBar>(&w, "StatusBar")->currentMessage()));
        {
            ModalScript closeIt; // cancels the calibration's window
            QTest::mouseClick(Control<QPushButton>(&w, "pbEtalonnageBat"), Qt::LeftButton);
        }
        QCOMPARE(Control<QStatusBar>(&w, "StatusBar")->currentMessage(), QString());

        // A mode's last word, once the mode is closed.
        Control<QPushButton>(&w, "pbDevelopper")->click();
        w.Host().SetStatus(Cp1252("Download terminer correctement !"));
        DevControl(w, "pbFermer1")->setFocus();
        QTest::mouseClick(static_cast<QToolButton*>(DevControl(w, "pbFermer1")), Qt::LeftButton);
        // Closing developer mode hides its frame and clears the status text set while the mode was
        // open.
        QVERIFY(Control<TDevelopperFrame>(&w, "DevelopperFrame")->isHidden());
        QCOMPARE(Control<QStatusBar>(&w, "StatusBar")->currentMessage(), QString());

        // Without a link, its reason stays through all that.
        ClickInNextModal("pbOk", [](QWidget* dlg) {
            // With the port set to the absent one, the status bar holds the reason there is no
            // link.
            dlg->findChild<QComboBox*>(QStringLiteral("cbPort"))
                ->setEditText(QStringLiteral("/dev/ziv-absent-main-window"));
        });
        QTest::mouseClick(Control<QPushButton>(&w, "pbConfigPort"), Qt::LeftButton);
        const QString reason = Control<QStatusBar>(&w, "StatusBar")->currentMessage();
        QVERIFY(reason.contains(QStringLiteral("/dev/ziv-absent-main-window")));
        Control<QPushButton>(&w, "pbDevelopper")->click();
        // A status set in developer mode while there is no link. On close the reason comes back,
        // not an empty bar.
        w.Host().SetStatus(Cp1252("Enregistré."));
        QTest::mouseClick(static_cast<QToolButton*>(DevControl(w, "pbFermer1")), Qt::LeftButton);
        QCOMPARE(Control<QStatusBar>(&w, "StatusBar")->currentMessage(), reason);
    }

    // The caption names the block no longer once it has stopped answering; the light says
    // so at once, red.
    void blockGoneLeavesTheCaption()
    {
        ScriptedPrompt prompt;
        Installation inst;
        inst.WriteDico("[LANGUE0]\r\nTexte7=Bloc n\xB0\xA0\r\nTitreMess1=Liaison\r\nMess1=Pas de port\r\n");
        inst.WriteSettings(VirtualPortSettings());
        TPrincipaleDlg w(inst.Options(&prompt));
        w.show();
        w.Host().SetCaption(Cp1252("Programme : réseau.KRV"));
        TLinkSession* link = w.Host().Context().Link;
        // Reading the serial identifies the block, which puts Texte7 followed by the serial in the
        // window title.
        QVERIFY(link->Run(QStringLiteral("serie"), jobs::ReadSerial()).Status.Ok);
        QVERIFY(w.windowTitle().startsWith(QString::fromUtf8("Bloc n°")));
        // The check is retried until the light turns green after the good exchange.
        QTRY_VERIFY(Control<QLabel>(&w, "SanteLigne")->styleSheet().contains(QColor(0, 170, 0).name()));

        const std::shared_ptr<sim::TVirtualBlock> block = SharedVirtualBlock();
        // The virtual block is shared between tests. This destructor turns Silent back off when
        // the test leaves, including an early return from a failed check.
        struct Speak {
            std::shared_ptr<sim::TVirtualBlock> block;
            ~Speak() { block->Silent = false; }
        } speakAgain{block};
        block->Silent = true;
        link->SetTiming(20, 3); // a silent block costs no second
        const TJobRun<TNoResult> r = link->Run(
            QStringLiteral("tension"), TJobOf<TNoResult>([](TRS232& l, ILinkHost&, TJobStatus& res, TNoResult&) {
                // An empty reply to "a20" counts as a failure. With the block silent the job
                // fails, and the light turns red with the no-reply reason.
                res.Ok = !l.ReadValue("a20").empty();
            }));
        QVERIFY(!r.Status.Ok);
        QTRY_COMPARE(w.windowTitle(), QString::fromUtf8("Programme : réseau.KRV"));
        QVERIFY2(Control<QLabel>(&w, "SanteLigne")->styleSheet().contains(QColor(220, 0, 0).name()),
                 qPrintable(Control<QLabel>(&w, "SanteLigne")->styleSheet()));
        QVERIFY2(Control<QLabel>(&w, "SanteLigne")->toolTip().contains(QStringLiteral("le bloc ne répond pas")),
                 qPrintable(Control<QLabel>(&w, "SanteLigne")->toolTip()));
    }

    // The shell's windows in each language, with the shipped dictionary: the line's health
    // when the block has gone says so in the window's language.
    void shellWindowsInTheirLanguage_data()
    {
        // Each row gives the language index and the level text expected in the line health window
        // when the block does not answer.
        QTest::addColumn<int>("langue");
        QTest::addColumn<QString>("noReply");
        QTest::newRow("fr") << 0 << QString::fromUtf8("Pas de réponse : le bloc ne répond pas");
        QTest::newRow("en") << 1 << QStringLiteral("No reply: the block does not answer");
    }
    // Writes the shipped Dico.ini and the row's PAYS, takes screenshots of each window named after
    // the row tag, and checks the translated level text.
    void shellWindowsInTheirLanguage()
    {
        QFETCH(int, langue);
        QFETCH(QString, noReply);
        const QString tag = QLatin1String(QTest::currentDataTag());
        ScriptedPrompt prompt;
        Installation inst;
        inst.WriteDico(ReadFile(QStringLiteral(ZIV_BIN_DIR "/Dico.ini")));
        inst.WriteSettings("[LANGUE]\r\nPAYS=" + QByteArray::number(langue) + "\r\n" + VirtualPortSettings());
        TPrincipaleDlg w(inst.Options(&prompt));
        w.show();
        Screenshot(&w, QStringLiteral("main-") + tag);

        Control<QPushButton>(&w, "pbDevelopper")->click();
        Screenshot(&w, QStringLiteral("developer-") + tag);
        QTest::mouseClick(static_cast<QToolButton*>(DevControl(w, "pbFermer1")), Qt::LeftButton);

        const std::shared_ptr<sim::TVirtualBlock> block = SharedVirtualBlock();
        // This restores the shared virtual block to answering on exit, as in
        // blockGoneLeavesTheCaption.
        struct Speak {
            std::shared_ptr<sim::TVirtualBlock> block;
            ~Speak() { block->Silent = false; }
        } speakAgain{block};
        block->Silent = true;
        w.Host().Link()->SetTiming(20, 3);
        w.Host().Link()->Run(QStringLiteral("tension"),
                             TJobOf<TNoResult>([](TRS232& l, ILinkHost&, TJobStatus& res, TNoResult&) {
                                 res.Ok = !l.ReadValue("a20").empty();
                             }));
        TLineHealthDlg* health = OpenLineHealth(&w);
        // Refresh is called before the level label is read, so it reflects the failed run just
        // above.
        health->Refresh();
        QCOMPARE(Control<QLabel>(health, "lLevel")->text(), noReply);
        Screenshot(health, QStringLiteral("line-health-") + tag);
        health->close();

        // The settings dialog is built with default options, so it is shown only for its
        // screenshot, without an enumerator or a release hook.
        TConfigRSDlg settings(inst.SettingsPath(), &prompt, &w);
        settings.show();
        Screenshot(&settings, QStringLiteral("serial-settings-") + tag);
    }

    // Started without a link: the serial settings button is there, and a port that opens
    // gives the tool what it would have had with that link from the start.
    void startWithoutLinkThenPortThatOpens()
    {
        ScriptedPrompt prompt;
        Installation inst;
        inst.WriteDico(kDico);
        // The port is absent but the other line fields are given. The window starts without a link
        // and says why in the status bar.
        inst.WriteSettings(
            "[RS232]\r\nPORT=/dev/ziv-absent-main-window\r\nVITESSE=9600\r\nBITSDONNEES=8\r\nPARITE=Aucune\r\n");
        TPrincipaleDlg w(inst.Options(&prompt));
        w.show();
        QVERIFY(w.Host().Context().Link == nullptr);
        QVERIFY(Control<QPushButton>(&w, "pbConfigPort")->isVisible());
        QVERIFY(!Control<QPushButton>(&w, "pbFlasher")->isVisible());
        QVERIFY(DevControl(w, "pbDownloadProg")->isHidden());
        QVERIFY(Control<QStatusBar>(&w, "StatusBar")
                    ->currentMessage()
                    .contains(QStringLiteral("/dev/ziv-absent-main-window")));
        ClickInNextModal("pbOk", [](QWidget* dlg) {
            dlg->findChild<QComboBox*>(QStringLiteral("cbPort"))->setEditText(VirtualBlockPortName());
        });
        QTest::mouseClick(Control<QPushButton>(&w, "pbConfigPort"), Qt::LeftButton);
        // A port that opens brings the link back, clears the reason, and restores the mode buttons
        // and the frames' link buttons.
        QVERIFY(w.Host().Context().Link != nullptr);
        // Why there was no link is said no more.
        QCOMPARE(Control<QStatusBar>(&w, "StatusBar")->currentMessage(), QString());
        QVERIFY(Control<QPushButton>(&w, "pbFlasher")->isVisible() &&
                Control<QPushButton>(&w, "pbTester")->isVisible() &&
                Control<QPushButton>(&w, "pbEtalonnageBat")->isVisible());
        QVERIFY(!DevControl(w, "pbDownloadProg")->isHidden());
        QVERIFY(!Control<QToolButton>(Control<TTesterFrame>(&w, "TesterFrame"), "pbUploadProg")->isHidden());
    }

    // The caption names the block the link last identified: it goes with the link that
    // saw the block, giving back the program's caption, and comes back with the next block
    // identified.
    void captionFollowsTheIdentifiedBlock()
    {
        ScriptedPrompt prompt;
        Installation inst;
        inst.WriteDico("[LANGUE0]\r\nTexte7=Bloc n\xB0\xA0\r\nTitreMess1=Liaison\r\nMess1=Pas de port\r\n");
        inst.WriteSettings(VirtualPortSettings());
        TPrincipaleDlg w(inst.Options(&prompt));
        w.show();
        w.Host().SetCaption(Cp1252("Programme : réseau.KRV"));
        const QString block = QString::fromUtf8("Bloc n°\u00A0");

        TJobRun<std::string> r = w.Host().Context().Link->Run(QStringLiteral("serie"), jobs::ReadSerial());
        QVERIFY(r.Status.Ok);
        // The title is the prefix followed by the serial the job returned.
        QCOMPARE(w.windowTitle(), block + QString::fromStdString(r.Result));

        ClickInNextModal("pbOk", [](QWidget* dlg) {
            dlg->findChild<QComboBox*>(QStringLiteral("cbPort"))
                ->setEditText(QStringLiteral("/dev/ziv-absent-main-window"));
        });
        QTest::mouseClick(Control<QPushButton>(&w, "pbConfigPort"), Qt::LeftButton);
        QVERIFY(!w.Host().Context().Link);
        // With no link, the title goes back to the program's caption.
        QCOMPARE(w.windowTitle(), QString::fromUtf8("Programme : réseau.KRV"));

        ClickInNextModal("pbOk", [](QWidget* dlg) {
            dlg->findChild<QComboBox*>(QStringLiteral("cbPort"))->setEditText(VirtualBlockPortName());
        });
        QTest::mouseClick(Control<QPushButton>(&w, "pbConfigPort"), Qt::LeftButton);
        QVERIFY(w.Host().Context().Link);
        // A reopened link shows the program's caption until a block is identified again.
        QCOMPARE(w.windowTitle(), QString::fromUtf8("Programme : réseau.KRV"));
        r = w.Host().Context().Link->Run(QStringLiteral("serie"), jobs::ReadSerial());
        QVERIFY(r.Status.Ok);
        QCOMPARE(w.windowTitle(), block + QString::fromStdString(r.Result));

        // The program's side sets its caption again: the block's goes.
        w.Host().SetCaption(Cp1252("Nouveau programme"));
        // A caption set by the program's side replaces the block's caption.
        QCOMPARE(w.windowTitle(), QStringLiteral("Nouveau programme"));
    }

    void labelOpensTheWebPage()
    {
        ScriptedPrompt prompt;
        Installation inst;
        inst.WriteSettings(VirtualPortSettings());
        TPrincipaleDlg w(inst.Options(&prompt));
        w.show();
        // Clicking Label2 asks the prompt to open the maker's URL, and the prompt records it in
        // Urls.
        QTest::mouseClick(static_cast<QWidget*>(Control<QLabel>(&w, "Label2")), Qt::LeftButton);
        QCOMPARE(prompt.Urls, QStringList{QString::fromLatin1(MakerUrl)});
    }

    void statusAndCaption()
    {
        ScriptedPrompt prompt;
        Installation inst;
        inst.WriteSettings(VirtualPortSettings());
        TPrincipaleDlg w(inst.Options(&prompt));
        // The window's size is 792 by 574: the 553-pixel client area plus the 21-pixel status bar.
        QCOMPARE(w.windowTitle(), QStringLiteral("Parametrage des ZIV8O5"));
        QCOMPARE(w.size(), QSize(792, 574));
        w.Host().SetStatus(Cp1252("Vérification..."));
        w.Host().SetCaption(Cp1252("Programme : réseau.KRV"));
        QCOMPARE(Control<QStatusBar>(&w, "StatusBar")->currentMessage(), QString::fromUtf8("Vérification..."));
        QCOMPARE(w.windowTitle(), QString::fromUtf8("Programme : réseau.KRV"));
        QCOMPARE(Control<QStatusBar>(&w, "StatusBar")->geometry(), QRect(0, 553, 792, 21));
    }

    // The home screen: where each control stands, what it says, and the mode buttons' face.
    void homeScreenControls_data()
    {
        // clang-format off
        QTest::addColumn<QString>("name");
        // Each row gives a control's name, its geometry, and its text when the control is a push
        // button.
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("caption");
        QTest::newRow("Image") << "Image" << QRect(0, 32, 722, 457) << "";
        QTest::newRow("logo") << "Logo" << QRect(-8, 0, 273, 81) << "";
        // The trailing space is part of the mode buttons' expected text.
        QTest::newRow("pbDevelopper") << "pbDevelopper" << QRect(392, 408, 265, 65) << "DEVELOPPER ";
        QTest::newRow("pbTester") << "pbTester" << QRect(496, 328, 225, 65) << "TESTER ";
        QTest::newRow("pbFlasher") << "pbFlasher" << QRect(592, 248, 193, 65) << "FLASHER ";
        QTest::newRow("pbConfigPort") << "pbConfigPort" << QRect(696, 8, 41, 41) << "";
        QTest::newRow("pbHelp") << "pbHelp" << QRect(744, 8, 41, 41) << "";
        QTest::newRow("pbEtalonnageBat") << "pbEtalonnageBat" << QRect(744, 120, 41, 41) << "";
        QTest::newRow("StatusBar") << "StatusBar" << QRect(0, 553, 792, 21) << "";
        // clang-format on
    }
    // Finds the control by object name, compares its geometry, and checks text and font only for
    // push buttons.
    void homeScreenControls()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(QString, caption);
        ScriptedPrompt prompt;
        Installation inst;
        inst.WriteSettings(VirtualPortSettings());
        TPrincipaleDlg w(inst.Options(&prompt));
        // The main window's background palette is white.
        QCOMPARE(w.palette().color(QPalette::Window), QColor(Qt::white));
        auto* c = w.findChild<QWidget*>(name);
        QVERIFY(c);
        QCOMPARE(c->geometry(), geometry);
        if (auto* b = qobject_cast<QPushButton*>(c)) {
            QCOMPARE(b->text(), caption);
            // Only the captioned mode buttons are checked for the italic 18-point font and the
            // flat face. The icon buttons have an empty caption.
            if (!caption.isEmpty()) {
                QCOMPARE(b->font().family(), QStringLiteral("Comic Sans MS"));
                QCOMPARE(b->font().pointSize(), 18);
                QVERIFY(b->font().italic());
                QVERIFY(b->isFlat());
            }
        }
        // The maker's address: a blue, underlined link text under the logo.
        QCOMPARE(Control<QLabel>(&w, "Label2")->pos(), QPoint(0, 80));
        QCOMPARE(Control<QLabel>(&w, "Label2")->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        QVERIFY(Control<QLabel>(&w, "Label2")->font().underline());
        QCOMPARE(Control<QLabel>(&w, "Label2")->cursor().shape(), Qt::PointingHandCursor);
    }

    // The information window is owned once: its owner may go first, then its handle.
    void waitWindowOutlivedByItsHandle()
    {
        ScriptedPrompt prompt;
        Installation inst;
        inst.WriteSettings(VirtualPortSettings());
        // A unique_ptr lets the window be destroyed in the middle of the test while the wait
        // window handle lives on.
        auto w = std::make_unique<TPrincipaleDlg>(inst.Options(&prompt));
        std::unique_ptr<IWaitWindow> window = w->Host().CreateWaitWindow();
        window->SetMessage("Recherche");
        window->Show();
        QVERIFY(window->IsShown());
        // Once the owner is gone, the handle reports it is not shown and that no abort was asked
        // for. Close and reset must then run without deleting anything twice.
        w.reset();
        QVERIFY(!window->IsShown());
        QVERIFY(!window->AbortDown());
        window->Close();
        window.reset(); // deletes nothing a second time
    }

    // An error raised while an event is handled is shown with its text; the tool goes on.
    void errorInEventHandler()
    {
        // A button whose clicked slot throws std::runtime_error.
        ScriptedPrompt prompt;
        QPushButton button;
        QObject::connect(&button, &QPushButton::clicked,
                         [] { throw std::runtime_error("Impossible d'écrire dans /tmp/x.KRV"); });
        bool delivered = true;
        // DeliverGuarded catches the exception thrown during mouseClick, returns false, and shows
        // the exception text as an Error box.
        const bool result = DeliverGuarded(
            [&] {
                QTest::mouseClick(&button, Qt::LeftButton);
                return delivered;
            },
            &prompt);
        QVERIFY(!result);
        QCOMPARE(prompt.Boxes.size(), size_t(1));
        QCOMPARE(prompt.Boxes[0].Text, QString::fromUtf8("Impossible d'écrire dans /tmp/x.KRV"));
        QCOMPARE(prompt.Boxes[0].Style, BoxStyle::Error);
        // Without an error the result goes through and nothing is shown.
        QVERIFY(DeliverGuarded([] { return true; }, &prompt));
        // The box count stays at 1 after the call that did not throw.
        QCOMPARE(prompt.Boxes.size(), size_t(1));
    }
};

// Registers the test class. The .moc include after it supplies the meta-object code for the
// Q_OBJECT class declared in this .cpp file.
ZIV_TEST(PrincipaleDlgTest)
#include "PrincipaleDlgTest.moc"
