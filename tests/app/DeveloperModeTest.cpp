// The developer mode in the main window: the shell's dialogs and equation type chooser that
// the editor gets through the context, the caption, the program file of the command line,
// and closing the window with unsaved changes. The editor itself is tested in tests/editor.
#include "Fixture.h"
#include "app/Application.h"
#include "app/LinkFactory.h"
#include "common/ModalScript.h"
#include "common/RandomBytes.h"
#include "common/TestRegistry.h"
#include "document/ProgramDocument.h"
#include "editor/DevelopperFrame.h"
#include "model/Programme.h"
#include "tester/TesterFrame.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QUndoStack>
#include <QUrl>
#include <deque>

using namespace ziv;
using namespace ziv::test;

namespace {

QByteArray Settings()
{
    return "[ADRESSAGE]\r\npow1=00\r\nBpow1=80\r\npow2=01\r\nBpow2=81\r\nent2m=02\r\nBent2m=82\r\n"
           "ent2p=03\r\nBent2p=83\r\nsignal_bp1=04\r\nBsignal_bp1=84\r\nV=7E\r\nF=7F\r\n"
           "[RS232]\r\nPORT=" +
        VirtualBlockPortName().toLatin1() + "\r\nVITESSE=9600\r\nBITSDONNEES=8\r\nPARITE=Aucune\r\nBITSARRET=1\r\n";
}

const QByteArray kDico = "[LANGUE0]\r\nTitreMess4=Programme en cours\r\nMess4=Remplacer le programme ?\r\n"
                         "Texte3=Nouveau programme\r\nTexte5=Programme :\r\n";

// The tool as started, in developer mode.
struct Tool {
    ScriptedPrompt prompt;
    Installation inst;
    TApplicationWindows windows;
    TPrincipaleDlg* main = nullptr;
    TDevelopperFrame* frame = nullptr;

    Tool()
    {
        inst.WriteSettings(Settings());
        inst.WriteDico(kDico);
        inst.WritePicture("Boitier6t.bmp");
        inst.WritePicture("Boitier8t.bmp");
        windows = CreateApplicationWindows(inst.Options(&prompt));
        main = windows.Principale.get();
        frame = Control<TDevelopperFrame>(main, "DevelopperFrame");
        main->show();
        QApplication::setActiveWindow(main);
        Control<QPushButton>(main, "pbDevelopper")->click();
    }
    void Click(const char* control) const { QTest::mouseClick(Child<QWidget>(frame, control), Qt::LeftButton); }
    QStringList Tabs() const
    {
        auto* tabs = Child<QTabBar>(frame, "tcEquation");
        QStringList names;
        for (int i = 0; i < tabs->count(); ++i)
            names << tabs->tabText(i);
        return names;
    }
    QString File(const QString& name) const { return inst.dir.filePath(name); }
    // A program file of one equation "A" (type 9), written aside.
    void WriteProgram(const QString& name) const
    {
        TProgramme p;
        p.Reset();
        auto* e = new TEquation;
        e->SetType(9);
        e->SetNom("A");
        p.AddEquation(e);
        QVERIFY(p.SaveToFile(File(name)));
    }
    // A file dragged onto the window and let go there: true when the window took the drag.
    bool Drop(const QString& path) const
    {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        const QPoint at(400, 300);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(main, &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(main, &drop);
        QCoreApplication::processEvents(); // the file opens once the drop has ended
        return drop.isAccepted();
    }
    QString BoxTexts() const
    {
        QStringList texts;
        for (const ShownBox& b : prompt.Boxes)
            texts << b.Title + ": " + b.Text;
        return texts.join('\n');
    }
};

} // namespace

class DeveloperModeTest : public QObject {
    Q_OBJECT
private slots:
    // "Nouveau" opens the shell's description, front panel and connector dialogs in turn;
    // the names given there reach the pick list, the caption the window.
    void newProgramThroughTheShellDialogs()
    {
        Tool t;
        ModalScript answers({[](QDialog* d) { Press(d, "pbOk"); },
                             [](QDialog* d) {
                                 Child<QLineEdit>(d, "eTouche1")->setText("Marche");
                                 Press(d, "pbOk");
                             },
                             [](QDialog* d) {
                                 Child<QLineEdit>(d, "eJ2A1")->setText("Pompe");
                                 Child<QComboBox>(d, "cbJ2A7CxTension")->setCurrentIndex(2); // "+ou- Bat."
                                 Child<QLineEdit>(d, "eJ2A7")->setText("Niveau");
                                 Press(d, "pbValider");
                             }});
        t.Click("pbNouveauProg");
        QCOMPARE(answers.Seen, QStringList({"DescriptifDlg", "FacadeDlg", "AffectMicDlg"}));
        QCOMPARE(t.main->windowTitle(), QString("Nouveau programme *")); // never saved
        auto* pickList = Child<QComboBox>(t.frame, "cbBit");
        for (const char* name : {"signal_Marche", "Pompe", "Niveau+", "Niveau-"})
            QVERIFY2(pickList->findText(name) >= 0, name);
        QVERIFY(pickList->findText("pow1") < 0);
    }

    // The add command takes its type from the application's chooser.
    void typeChooser()
    {
        Tool t;
        t.WriteProgram("base.KRV");
        QVERIFY(t.frame->OpenProgramFile(t.File("base.KRV")));
        ModalScript answers({[](QDialog* d) {
            auto* grid = Child<QTableWidget>(d, "dgTypeEquation");
            grid->scrollToTop();
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {},
                               grid->visualRect(grid->model()->index(4, 0)).center());
        }});
        t.Click("pbNewEquation");
        QCOMPARE(answers.Seen, QStringList({"ChoixTypeEquationDlg"}));
        QCOMPARE(t.Tabs(), QStringList({"A", "Equation2"}));
        QCOMPARE(t.main->Host().Document()->Programme().GetEquation(1)->GetType(), 4);
    }

    // Closing the window asks before unsaved changes are lost; undone back to what the file
    // holds, it asks nothing.
    void closingWithUnsavedChanges()
    {
        Tool t;
        t.WriteProgram("base.KRV");
        QVERIFY(t.frame->OpenProgramFile(t.File("base.KRV")));
        TProgramDocument* doc = t.main->Host().Document();
        QVERIFY(doc->SetOperand(0, 1, "pow1"));
        t.Click("pbFermer1");
        t.prompt.Boxes.clear();
        t.prompt.Answers = {BoxAnswer::No};
        QVERIFY(!t.main->close());
        QCOMPARE(t.prompt.Boxes.size(), size_t(1));
        QCOMPARE(t.prompt.Boxes[0].Title, QString("Quitter"));
        QVERIFY(t.prompt.Boxes[0].Text.contains("Quitter quand même ?"));
        QCOMPARE(t.prompt.Boxes[0].Style, BoxStyle::Question);
        QVERIFY(t.main->isVisible());
        QCOMPARE(doc->Programme().GetEquation(0)->GetBit(1), std::string("pow1"));

        Control<QPushButton>(t.main, "pbDevelopper")->click();
        doc->UndoStack()->undo();
        t.Click("pbFermer1");
        t.prompt.Boxes.clear();
        QVERIFY(t.main->close());
        QVERIFY(t.prompt.Boxes.empty());
    }

    // The program file named on the command line opens in developer mode; a file that is
    // not there leaves an empty program, with a warning.
    void commandLineFile()
    {
        Tool t;
        t.Click("pbFermer1");
        t.WriteProgram("ligne.KRV");
        t.main->OpenInDeveloperMode(t.File("ligne.KRV"));
        QVERIFY(t.frame->isVisible());
        QVERIFY(!t.main->HasCloseBox());
        QCOMPARE(t.Tabs(), QStringList({"A"}));
        QCOMPARE(t.main->windowTitle(), "Programme :" + QDir::toNativeSeparators(t.File("ligne.KRV")));

        Tool other;
        other.Click("pbFermer1");
        other.prompt.Boxes.clear();
        other.main->OpenInDeveloperMode(other.File("absent.KRV"));
        QCOMPARE(other.prompt.Boxes.size(), size_t(1));
        QCOMPARE(other.prompt.Boxes[0].Style, BoxStyle::Warning);
        QVERIFY(other.frame->isVisible());
        QVERIFY(other.Tabs().isEmpty());
    }

    // 3,000 random bytes named .KRV given on the command line: refused as the command line
    // refuses them, the empty program and the caption as they were.
    void commandLineFileThatIsNoProgram()
    {
        Tool t;
        t.Click("pbFermer1");
        const QString caption = t.main->windowTitle();
        WriteFile(t.File("bruit.KRV"), RandomBytes(3000));
        t.prompt.Boxes.clear();
        t.main->OpenInDeveloperMode(t.File("bruit.KRV"));
        QCOMPARE(t.prompt.Boxes.size(), size_t(1));
        QCOMPARE(t.prompt.Boxes[0].Style, BoxStyle::Warning);
        QVERIFY2(t.prompt.Boxes[0].Text.contains("n'est pas un programme ZIV8O5"), qPrintable(t.BoxTexts()));
        QVERIFY(t.frame->isVisible());
        QVERIFY(t.Tabs().isEmpty());
        QCOMPARE(t.main->windowTitle(), caption);
        QVERIFY(!t.main->Host().Document()->IsModified());
    }

    // A file dropped on the home screen or in developer mode opens as "Ouvrir" opens the file
    // chosen: the question before a program is replaced, the refusal of a file that is no
    // program, with the program and the caption kept. Not in tester mode.
    void droppedFile()
    {
        Tool t;
        t.WriteProgram("base.KRV");
        QVERIFY(t.frame->OpenProgramFile(t.File("base.KRV")));
        const QString caption = t.main->windowTitle();
        const QByteArray bytes = t.main->Host().Document()->Programme().ToFileBytes();
        t.Click("pbFermer1");
        QVERIFY(t.main->HasCloseBox());

        // Random bytes named .KRV, dropped on the home screen: developer mode, the question,
        // then the refusal.
        WriteFile(t.File("bruit.KRV"), RandomBytes(3000));
        t.prompt.Boxes.clear();
        t.prompt.Answers = {BoxAnswer::Yes};
        QVERIFY(t.Drop(t.File("bruit.KRV")));
        QVERIFY(t.frame->isVisible());
        QCOMPARE(t.prompt.Boxes.size(), size_t(2));
        QCOMPARE(t.prompt.Boxes[0].Title, QString("Programme en cours"));
        QCOMPARE(t.prompt.Boxes[1].Style, BoxStyle::Warning);
        QVERIFY2(t.prompt.Boxes[1].Text.contains("n'est pas un programme ZIV8O5"), qPrintable(t.BoxTexts()));
        QCOMPARE(t.main->Host().Document()->Programme().ToFileBytes(), bytes);
        QCOMPARE(t.main->windowTitle(), caption);

        // A program dropped in developer mode: No keeps the program shown, Yes opens it.
        TProgramme other;
        other.Reset();
        auto* e = new TEquation;
        e->SetType(0);
        e->SetNom("Autre");
        other.AddEquation(e);
        QVERIFY(other.SaveToFile(t.File("autre.KRV")));
        t.prompt.Boxes.clear();
        t.prompt.Answers = {BoxAnswer::No};
        QVERIFY(t.Drop(t.File("autre.KRV")));
        QCOMPARE(t.prompt.Boxes.size(), size_t(1));
        QCOMPARE(t.Tabs(), QStringList({"A"}));
        t.prompt.Answers = {BoxAnswer::Yes};
        QVERIFY(t.Drop(t.File("autre.KRV")));
        QCOMPARE(t.Tabs(), QStringList({"Autre"}));
        QCOMPARE(t.main->windowTitle(), "Programme :" + QDir::toNativeSeparators(t.File("autre.KRV")));

        // In tester mode the window does not take the drag.
        t.Click("pbFermer1");
        Control<QPushButton>(t.main, "pbTester")->click();
        t.prompt.Boxes.clear();
        QVERIFY(!t.Drop(t.File("base.KRV")));
        QVERIFY(t.prompt.Boxes.empty());
        QCOMPARE(t.Tabs(), QStringList({"Autre"}));
    }

    // In a mode the title bar's close closes the mode as its close button does: at once for a
    // saved program; after a question for one with unsaved changes, No keeping the mode.
    void titleBarCloseInAMode()
    {
        Tool t;
        t.WriteProgram("base.KRV");
        QVERIFY(t.frame->OpenProgramFile(t.File("base.KRV")));
        t.prompt.Boxes.clear();
        QVERIFY(!t.main->close());
        QVERIFY(t.prompt.Boxes.empty());
        QVERIFY(!t.frame->isVisible());
        QVERIFY(t.main->isVisible());
        QVERIFY(t.main->HasCloseBox());

        Control<QPushButton>(t.main, "pbDevelopper")->click();
        QVERIFY(t.main->Host().Document()->SetOperand(0, 1, "pow1"));
        t.prompt.Answers = {BoxAnswer::No};
        QVERIFY(!t.main->close());
        QCOMPARE(t.prompt.Boxes.size(), size_t(1));
        QCOMPARE(t.prompt.Boxes[0].Title, QString("Fermer le mode"));
        QCOMPARE(t.prompt.Boxes[0].Style, BoxStyle::Question);
        QVERIFY(t.frame->isVisible());
        QVERIFY(!t.main->HasCloseBox());

        t.prompt.Answers = {BoxAnswer::Yes};
        QVERIFY(!t.main->close());
        QVERIFY(!t.frame->isVisible());
        QVERIFY(t.main->isVisible());
        QCOMPARE(t.main->Host().Document()->Programme().GetEquation(0)->GetBit(1), std::string("pow1"));

        // The tester mode closes the same way.
        Control<QPushButton>(t.main, "pbTester")->click();
        t.prompt.Boxes.clear();
        t.prompt.Answers = {BoxAnswer::No};
        QVERIFY(!t.main->close());
        QVERIFY(Control<TTesterFrame>(t.main, "TesterFrame")->isVisible());
        t.prompt.Answers = {BoxAnswer::Yes};
        QVERIFY(!t.main->close());
        QVERIFY(!Control<TTesterFrame>(t.main, "TesterFrame")->isVisible());
        QCOMPARE(t.prompt.Boxes.size(), size_t(2));
    }
};

ZIV_TEST(DeveloperModeTest)
#include "DeveloperModeTest.moc"
