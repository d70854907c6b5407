/*
 * Drives the editor's developer frame through real clicks, keystrokes and scripted dialogs, and
 * checks what the user would see and what lands in files. Each test builds an Editor: a fresh
 * installation holding an addressing table, language strings and pictures, the application windows
 * built around a scripted prompt, and the frame opened in developer mode. Modal dialogs are
 * answered by a ModalScript that polls for the active modal dialog and runs queued steps in order.
 * Message boxes, file names and input boxes are answered from the prompt's queues. Results are
 * judged through the program's file bytes, the View snapshot, status bar text and files written to
 * disk.
 */
#include "editor/DevelopperFrame.h"
#include "Fixture.h"
#include "app/Application.h"
#include "app/LinkFactory.h"
#include "app/PrincipaleDlg.h"
#include "common/TestRegistry.h"
#include "document/ProgramDocument.h"
#include "link/ProgramImage.h"
#include "link/Transfer.h"
#include "model/ConfigSysteme.h"
#include "model/EquationShapes.h"
#include "model/Programme.h"
#include "model/Text.h"
#include "sim/port/VirtualPort.h"
#include "ui/CellDrawing.h"
#include "ui/LabeledEdit.h"
#include "ui/LadderSheet.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QUndoStack>
#include <deque>

using namespace ziv;
using namespace ziv::test;

namespace {

// Every bit with its "B" form (code + 0x80), the constants, and the virtual block's port.
QByteArray Settings()
{
    // Builds the addressing and serial sections the installation is given. Each call to bit writes
    // two entries from one shared counter: the plain name with its code as two upper-case hex
    // digits, and a "B" name with the code plus 0x80. The first bit, pow1, gives "pow1=00" and
    // "Bpow1=80".
    QByteArray s = "[ADRESSAGE]\r\n";
    int code = 0;
    auto bit = [&](const QByteArray& name) {
        // The pad comes before the upper-casing. Code 10 becomes "a", then "0a", then "0A".
        // Without the pad, codes 0 to 15 would be written with a single digit.
        s += name + "=" + QByteArray::number(code, 16).rightJustified(2, '0').toUpper() + "\r\n";
        // No pad is needed here. With code below 0x80, code + 0x80 always has two hex digits; the
        // last code, 41, gives "A9".
        s += "B" + name + "=" + QByteArray::number(code + 0x80, 16).toUpper() + "\r\n";
        // The counter runs across every loop below, so codes follow loop order and no two names
        // share one.
        ++code;
    };
    // Twelve outputs, then four inputs per pole, eight keys, eight and six LEDs: 42 bits in all,
    // codes 0x00 to 0x29.
    for (int n = 1; n <= 12; ++n)
        bit("pow" + QByteArray::number(n));
    for (int n = 1; n <= 4; ++n)
        bit("ent" + QByteArray::number(n) + "m");
    for (int n = 1; n <= 4; ++n)
        bit("ent" + QByteArray::number(n) + "p");
    for (int n = 1; n <= 8; ++n)
        bit("signal_bp" + QByteArray::number(n));
    for (int n = 1; n <= 8; ++n)
        bit("led_b" + QByteArray::number(n));
    // This group starts at 2, so it yields led_t2 to led_t7, six bits.
    for (int n = 2; n <= 7; ++n)
        bit("led_t" + QByteArray::number(n));
    // V and F get fixed codes above the last generated one, 0x29, so they collide with nothing.
    // The sheet test relies on both names being in the table.
    s += "V=7E\r\nF=7F\r\n";
    // The serial section names the virtual block's port, so downloads and read-backs in these
    // tests reach the in-process block.
    s += "[RS232]\r\nPORT=" + VirtualBlockPortName().toLatin1() +
        "\r\nVITESSE=9600\r\nBITSDONNEES=8\r\nPARITE=Aucune\r\nBITSARRET=1\r\n";
    return s;
}

// Language strings the frame looks up by key. The tests compare box titles and texts, and the
// window caption, against these values. For example, the delete question is Mess2 followed by the
// equation's name and " ?".
const QByteArray kDico = "[LANGUE0]\r\nTitreMess2=Suppression\r\nMess2=Supprimer l'equation\r\n"
                         "TitreMess4=Programme en cours\r\nMess4=Remplacer le programme ?\r\n"
                         "Mess5=, existe deja. Le remplacer ?\r\nTitreMess6=Attention\r\n"
                         "Texte3=Nouveau programme\r\nTexte5=Programme :\r\n";

// The prompt of these tests also answers the input box.
class EditorPrompt : public ScriptedPrompt {
public:
    // Ignores the caption, label and default text, and always returns Input. It sets *ok only when
    // a pointer is passed, so a test can simulate Cancel by setting InputOk to false.
    QString InputText(const QString&, const QString&, const QString&, bool* ok) override
    {
        if (ok)
            *ok = InputOk;
        return Input;
    }
    QString Input;
    bool InputOk = true;
};

// Answers the modal dialogs as they open, each with the next step of the script.
class ModalScript : public QObject {
public:
    using Step = std::function<void(QDialog*)>;
    // Polls every 5 ms. Because a QTimer also fires inside a modal dialog's own event loop, the
    // script can answer a dialog while the click that opened it has not yet returned.
    ModalScript()
    {
        timer_.setInterval(5);
        connect(&timer_, &QTimer::timeout, this, &ModalScript::Poll);
        timer_.start();
    }
    void Add(Step step) { steps_.push_back(std::move(step)); }
    // True once every queued step has run. Tests check this to prove each expected dialog actually
    // opened.
    bool Done() const { return steps_.empty(); }
    // Filled in the order dialogs are answered, including dialogs that found no step waiting.
    QStringList Seen; // object names of the dialogs answered

private:
    // Runs one step per newly shown modal dialog. Widgets that are modal but not QDialogs are left
    // alone.
    void Poll()
    {
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // The property marks a dialog already handled. Without it, each 5 ms tick would run
        // another step on the same still-open dialog.
        if (!modal || modal->property("zivAnswered").toBool())
            return;
        modal->setProperty("zivAnswered", true);
        // Clearing the mark when the dialog finishes lets the same dialog object be answered again
        // if it is shown again. The single-shot connection keeps one handler per opening instead
        // of letting them pile up.
        connect(
            modal, &QDialog::finished, modal, [modal] { modal->setProperty("zivAnswered", false); },
            Qt::SingleShotConnection);
        Seen << modal->objectName();
        // A dialog with no step left is rejected, so an unexpected dialog cannot hang the test. It
        // still shows up in Seen, so count checks catch it.
        if (steps_.empty()) {
            modal->reject();
            return;
        }
        // The step is popped before it runs, so Done() already reads true inside the last step.
        const Step step = steps_.front();
        steps_.pop_front();
        step(modal);
    }
    QTimer timer_;
    std::deque<Step> steps_;
};

// Finds a control by object name anywhere under parent. qFatal stops the whole run when the name
// is missing, instead of dereferencing null later.
template <class W>
W* Child(QWidget* parent, const char* name)
{
    auto* w = parent->findChild<W*>(QLatin1String(name));
    if (!w)
        qFatal("no control %s", name);
    return w;
}

// A real mouse click, so the button's clicked signal and the dialog's own handlers run just as
// they would for a user.
void Press(QDialog* d, const char* button) { QTest::mouseClick(Child<QPushButton>(d, button), Qt::LeftButton); }

// The dialogs' answers.
ModalScript::Step Validate(const char* button)
{
    // Captures the pointer only. The button-name constants below have static storage, so the
    // pointer outlives the step.
    return [button](QDialog* d) { Press(d, button); };
}
// Object names of the accept and cancel buttons of the four dialogs. Some accept buttons share a
// name, such as pbOk and pbValider. Separate constants still keep each call site tied to its
// dialog.
const char* const kDescriptionOk = "pbOk";
const char* const kDescriptionCancel = "pbAnnuler";
const char* const kFacadeOk = "pbOk";
const char* const kFacadeCancel = "pbAbort";
const char* const kConnectorsOk = "pbValider";
const char* const kConnectorsCancel = "pbAbandonner";
const char* const kParametresOk = "pbValider";
const char* const kParametresCancel = "pbAbandon";

// An equation with only its type and name set. Every operand is left empty, which is what the
// incomplete-transfer case depends on.
TEquation Equation(int type, const std::string& nom)
{
    TEquation e;
    e.SetType(type);
    e.SetNom(nom);
    return e;
}

// Builds the test program. It resets the program and sets every parameter to "00". It maps outputs
// 1 to 9 in Mic to their generic names, appends the equations in the given order, and then stores
// the equation count in K01.
TProgramme ProgrammeOf(const std::vector<std::pair<int, std::string>>& equations)
{
    TProgramme p;
    p.Reset();
    p.Parametres.fill("00");
    // Outputs 1 to 9 wired under their generic names, so that the pick list offers them.
    for (int n = 1; n <= 9; ++n)
        p.Mic[size_t(MicPOW(n))] = "pow" + std::to_string(n);
    for (const auto& [type, nom] : equations)
        p.AddEquation(new TEquation(Equation(type, nom)));
    // Written after the loop, so it counts every equation. With two equations, K01 is Hex2(2);
    // roundTrip sees "K01=02" in the saved file.
    p.Parametre("K01") = Hex2(p.GetNbEquation());
    return p;
}

// The tool started on the virtual block, in developer mode.
struct Editor {
    // Declared before windows. Members are destroyed in reverse order, so the windows, which were
    // given this prompt's address, go before it.
    EditorPrompt prompt;
    // Owns the temporary directory and the files written for the tool. File() builds paths inside
    // it.
    Installation inst;
    TApplicationWindows windows;
    TPrincipaleDlg* main = nullptr;
    TDevelopperFrame* frame = nullptr;
    TProgramDocument* doc = nullptr;
    // The application's own type chooser, kept so typeChooser can put it back and go through the
    // real type dialog.
    std::function<int(QWidget*)> realChooser;
    // What the stub chooser returns. AddEquation sets it just before clicking, so pbNewEquation
    // adds that type without a dialog.
    int nextType = 9;

    // The settings, language file and pictures are written before the windows are built from the
    // installation's options. The frame and document pointers are taken from the main window
    // afterwards.
    Editor()
    {
        inst.WriteSettings(Settings());
        inst.WriteDico(kDico);
        inst.WritePicture("Boitier6t.bmp");
        inst.WritePicture("Boitier8t.bmp");
        windows = CreateApplicationWindows(inst.Options(&prompt));
        main = windows.Principale.get();
        frame = main->DevelopperFrame();
        doc = main->Document();
        realChooser = main->Context().ChooseEquationType;
        // Captures this, so the Editor must stay at one address for as long as the windows may
        // call the chooser.
        main->Context().ChooseEquationType = [this](QWidget*) { return nextType; };
        main->show();
        // The main window is made active before developer mode is entered. Key() relies on the
        // keyboard shortcuts reaching this window.
        QApplication::setActiveWindow(main);
        main->pbDevelopperClick();
    }

    QString File(const QString& name) const { return inst.dir.filePath(name); }
    // The status bar's current message, where the frame reports adds, deletes and transfer
    // results.
    QString Status() const { return main->StatusBar()->currentMessage(); }
    // Reads the tab captions in display order, which tests compare against equation names.
    QStringList Tabs() const
    {
        QStringList tabs;
        for (int i = 0; i < frame->tcEquation()->count(); ++i)
            tabs << frame->tcEquation()->tabText(i);
        return tabs;
    }
    // The program serialised as its file bytes. This is the tests' measure of "the same program",
    // down to the last byte.
    QByteArray Bytes() const { return doc->Programme().ToFileBytes(); }
    // The equation at the current tab index, meaning the one drawn on the sheet.
    const TEquation* Shown() const { return doc->Programme().GetEquation(frame->tcEquation()->currentIndex()); }

    static void Click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }

    // A program file written aside, then opened with "Ouvrir".
    void OpenProgramme(const TProgramme& p, const QString& name = QStringLiteral("base.KRV"))
    {
        TProgramme copy(p);
        QVERIFY(copy.SaveToFile(File(name)));
        prompt.FileName = File(name);
        // A Yes answer covers the replace question that comes up when a program is already shown.
        // The queue is cleared afterwards, so an unused Yes cannot answer a later box.
        prompt.Answers.push_back(BoxAnswer::Yes); // in case a program is shown
        Click(frame->pbOuvrirProg());
        prompt.Answers.clear();
    }
    void AddEquation(int type)
    {
        nextType = type;
        Click(frame->pbNewEquation());
    }
    // Columns come before rows here, while the model index takes the row first. scrollTo runs
    // before CellRect, so the rectangle is measured after the scroll and lies inside the viewport.
    void SelectCell(int column, int row)
    {
        TLadderSheet* grid = frame->dgEquation();
        grid->scrollTo(grid->model()->index(row, column));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(column, row).center());
    }
    // selectAll makes the typed text replace whatever the list's edit held. Return commits the
    // choice and Escape abandons it, as sheetEditing checks.
    void Type(const QString& text, Qt::Key end = Qt::Key_Return)
    {
        QLineEdit* edit = frame->cbBit()->lineEdit();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, end);
    }
    // Selects the cell, which opens the pick list over it, then types and commits the name.
    void SetOperand(int column, int row, const QString& text)
    {
        SelectCell(column, row);
        Type(text);
    }
    // Sends the key to the sheet, by default with Control. The undo, redo and move shortcuts
    // tested here go through this.
    void Key(int key, Qt::KeyboardModifiers mods = Qt::ControlModifier)
    {
        // Showing a frame gives the main window new flags, which takes its activation.
        if (QApplication::activeWindow() != main) {
            main->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(main));
        }
        QTest::keyClick(frame->dgEquation(), Qt::Key(key), mods);
    }
    // Control+Z undoes and Control+Y redoes. Control+Shift+Z is sent directly in undoRedo.
    void Undo() { Key(Qt::Key_Z); }
    void Redo() { Key(Qt::Key_Y); }
    // Saves with "Enregistrer": parameters validated as shown, then the file name.
    void Save(ModalScript& script, const QString& path)
    {
        script.Add(Validate(kParametresOk));
        prompt.FileName = path;
        Click(frame->pbEnregistrerProg());
    }
};

// What a user sees of the program: the tabs, the equation shown, the counters, the pick list.
struct View {
    QStringList Tabs;
    int Current;
    QString Equations, Octets;
    QStringList PickList;
    bool operator==(const View&) const = default;
};

// Takes a snapshot of the frame's visible state, field for field in the order View declares them.
View ViewOf(const Editor& ed)
{
    return {ed.Tabs(), ed.frame->tcEquation()->currentIndex(), ed.frame->leNbEquation()->text(),
            ed.frame->leNbOctet()->text(), ed.frame->PickListEntries()};
}

// Front panel: key 1 named, and key 8 when there are 8 keys. Connectors: POW1 and POW2
// named, input 2 named on both poles.
void AnswerNewProgramme(ModalScript& script, bool eightKeys)
{
    script.Add(Validate(kDescriptionOk));
    // The key count is switched first, so that key 8's field is available to fill before the
    // dialog is accepted.
    script.Add([eightKeys](QDialog* d) {
        if (eightKeys)
            QTest::mouseClick(Child<QRadioButton>(d, "rb8Touches"), Qt::LeftButton);
        Child<QLineEdit>(d, "eTouche1")->setText("Marche");
        if (eightKeys)
            Child<QLineEdit>(d, "eTouche8")->setText("Arret");
        Press(d, kFacadeOk);
    });
    script.Add([](QDialog* d) {
        // Only the output fields are named here. The pick list then shows Pompe and Vanne instead
        // of the generic output names.
        Child<QLineEdit>(d, "eJ2A1")->setText("Pompe");
        Child<QLineEdit>(d, "eJ2A2")->setText("Vanne");
        // With this setting, the input named below appears in the list as both Niveau- and
        // Niveau+.
        Child<QComboBox>(d, "cbJ2A7CxTension")->setCurrentIndex(2); // "+ou- Bat."
        Child<QLineEdit>(d, "eJ2A7")->setText("Niveau");
        Press(d, kConnectorsOk);
    });
}

using Names = QStringList;

} // namespace

// Qt Test slots, each pairing an optional _data table with a test that builds its own Editor and
// answers dialogs through ModalScript and the prompt.
class DevelopperFrameTest : public QObject {
    Q_OBJECT
private slots:
    // "Nouveau" through its three dialogs: the program's key, output and input names
    // replace the generic ones in the pick list and reach the addressing table.
    void newProgrammeNamesThePickList_data()
    {
        // clang-format off
        QTest::addColumn<bool>("eightKeys");
        // Names that must be in the pick list after "Nouveau".
        QTest::addColumn<Names>("present");
        // Names that must no longer be in the pick list.
        QTest::addColumn<Names>("absent");
        // With six keys, keys 7 and 8 drop out altogether, so naming key 8 cannot happen and
        // signal_Arret must be absent. Only the positive pole ent1p is checked here for input 1.
        QTest::newRow("6 keys") << false << Names{"signal_Marche", "Pompe", "Vanne", "Niveau-", "Niveau+", "V"}
                                << Names{"signal_bp1", "signal_bp7", "signal_bp8", "pow1", "pow3", "ent2m",
                                         "ent2p", "signal_Arret", "ent1p"};
        // With eight keys, key 8's name signal_Arret appears. The generic key names are still
        // absent.
        QTest::newRow("8 keys") << true << Names{"signal_Marche", "signal_Arret", "Pompe", "Niveau-", "Niveau+"}
                                << Names{"signal_bp1", "signal_bp7", "signal_bp8", "pow1", "ent2m", "ent2p"};
        // clang-format on
    }

    void newProgrammeNamesThePickList()
    {
        QFETCH(bool, eightKeys);
        QFETCH(Names, present);
        QFETCH(Names, absent);
        Editor ed;
        QVERIFY(ed.frame->PickListEntries().contains("signal_bp1")); // generic names at start
        ModalScript script;
        AnswerNewProgramme(script, eightKeys);
        Editor::Click(ed.frame->pbNouveauProg());
        // All three steps were consumed, so each dialog opened once.
        QVERIFY(script.Done());
        // Checks the dialogs opened in exactly this order, by object name.
        QCOMPARE(script.Seen, QStringList({"DescriptifDlg", "FacadeDlg", "AffectMicDlg"}));
        const QStringList list = ed.frame->PickListEntries();
        for (const QString& name : present)
            QVERIFY2(list.contains(name), qPrintable(name));
        for (const QString& name : absent)
            QVERIFY2(!list.contains(name), qPrintable(name));
        // A renamed bit takes the code of the generic bit it replaces, in both its plain and "B"
        // forms. Niveau on the positive pole takes the codes of ent2p.
        const TAdressage& table = ed.main->Context().Config->Adressage;
        QCOMPARE(table.Value("signal_Marche"), table.Value("signal_bp1"));
        QCOMPARE(table.Value("Bsignal_Marche"), table.Value("Bsignal_bp1"));
        QCOMPARE(table.Value("BNiveau+"), table.Value("Bent2p"));
        QCOMPARE(ed.doc->Programme().NbTouches, eightKeys ? 8 : 6);
        // The caption of a new program comes from Texte3 of the language file.
        QCOMPARE(ed.main->windowTitle(), QString("Nouveau programme"));
        QVERIFY(ed.Tabs().isEmpty());
        // A new, empty program already enables saving, downloading, editing the equations, every
        // configuration dialog and printing.
        for (QWidget* w : std::initializer_list<QWidget*>{
                 ed.frame->pbEnregistrerProg(), ed.frame->pbDownloadProg(), ed.frame->pbNewEquation(),
                 ed.frame->pbSuppEquation(), ed.frame->pbConfigDescriptif(), ed.frame->pbConfigFacade(),
                 ed.frame->pbConfigConnecteur(), ed.frame->pbConfigParamK(), ed.frame->pbPrint()})
            QVERIFY2(w->isEnabled(), qPrintable(w->objectName()));
        QVERIFY(ed.frame->tbEquation()->isVisible());

        // Leaving and coming back keeps the equation toolbar of the new, still empty program.
        Editor::Click(ed.frame->pbfermer1());
        // Leaves developer mode and enters it again.
        ed.main->pbDevelopperClick();
        QVERIFY(ed.frame->tbEquation()->isVisible());

        // The front panel again, cancelled after a key was renamed there: the key count
        // picked stays, the list is refreshed all the same.
        script.Add([eightKeys](QDialog* d) {
            // Clicks the radio opposite to the current count. With eightKeys true, rb6Touches is
            // clicked and NbTouches becomes 6.
            QTest::mouseClick(Child<QRadioButton>(d, eightKeys ? "rb6Touches" : "rb8Touches"), Qt::LeftButton);
            Child<QLineEdit>(d, "eTouche2")->setText("Stop");
            Press(d, kFacadeCancel);
        });
        Editor::Click(ed.frame->pbConfigFacade());
        // The flipped count stays even though the dialog was cancelled. The name typed before the
        // cancel does not reach the list.
        QCOMPARE(ed.doc->Programme().NbTouches, eightKeys ? 6 : 8);
        QVERIFY(!ed.frame->PickListEntries().contains("signal_Stop"));
        // The same rename, this time accepted: signal_Stop replaces signal_bp2.
        script.Add([](QDialog* d) {
            Child<QLineEdit>(d, "eTouche2")->setText("Stop");
            Press(d, kFacadeOk);
        });
        Editor::Click(ed.frame->pbConfigFacade());
        QVERIFY(ed.frame->PickListEntries().contains("signal_Stop"));
        QVERIFY(!ed.frame->PickListEntries().contains("signal_bp2"));
    }

    // A cancel in any of the three dialogs of "Nouveau" leaves everything as it was.
    void newProgrammeRollback_data()
    {
        // clang-format off
        QTest::addColumn<int>("cancelAt");
        // The row value is the index of the dialog that gets cancelled. 0, 1 and 2 stand for
        // description, front panel and connectors, in the order "Nouveau" opens them.
        QTest::newRow("description") << 0;
        QTest::newRow("front panel") << 1;
        QTest::newRow("connectors") << 2;
        // clang-format on
    }

    // A "Nouveau" that is cancelled part way must leave the program, the view, the caption, the
    // undo history and the Save button exactly as they were.
    void newProgrammeRollback()
    {
        QFETCH(int, cancelAt);
        Editor ed;
        // Two equations with tab 1 shown, plus an operand edit, so there is an undo step and a
        // modified state to preserve.
        ed.OpenProgramme(ProgrammeOf({{9, "A"}, {12, "B"}}));
        ed.frame->tcEquation()->setCurrentIndex(1);
        ed.SetOperand(0, 0, "pow3");
        const QByteArray bytes = ed.Bytes();
        const View view = ViewOf(ed);
        const QString caption = ed.main->windowTitle();
        const int steps = ed.doc->UndoStack()->count();
        const bool save = ed.frame->pbEnregistrerProg()->isEnabled();

        ModalScript script;
        // The description is cancelled only in row 0. Later rows accept it so that the next dialog
        // opens.
        script.Add(Validate(cancelAt == 0 ? kDescriptionCancel : kDescriptionOk));
        // The front panel step is queued only when that dialog is reached, so no step is left
        // over.
        if (cancelAt >= 1)
            script.Add([cancelAt](QDialog* d) {
                QTest::mouseClick(Child<QRadioButton>(d, "rb8Touches"), Qt::LeftButton);
                Child<QLineEdit>(d, "eTouche1")->setText("Autre");
                // Row 1 cancels here. Row 2 accepts the switch to eight keys and the renamed key,
                // and cancels at the connectors instead.
                Press(d, cancelAt == 1 ? kFacadeCancel : kFacadeOk);
            });
        if (cancelAt == 2)
            script.Add([](QDialog* d) {
                Child<QLineEdit>(d, "eJ2A1")->setText("Autre");
                Press(d, kConnectorsCancel);
            });
        // Yes to the "Remplacer le programme ?" question that comes before the first dialog.
        ed.prompt.Answers = {BoxAnswer::Yes};
        Editor::Click(ed.frame->pbNouveauProg());
        QVERIFY(script.Done());
        // One dialog per step reached. Cancelling at the front panel, for example, gives two:
        // description and front panel.
        QCOMPARE(script.Seen.size(), cancelAt + 1);
        QCOMPARE(ed.prompt.Boxes.back().Text, QString("Remplacer le programme ?"));
        QCOMPARE(ed.Bytes(), bytes);
        QVERIFY(ViewOf(ed) == view);
        QCOMPARE(ed.main->windowTitle(), caption);
        QCOMPARE(ed.doc->UndoStack()->count(), steps);
        QCOMPARE(ed.frame->pbEnregistrerProg()->isEnabled(), save);
        // Still six keys, even in row 2, where the front panel was accepted with eight before the
        // connectors were cancelled.
        QCOMPARE(ed.doc->Programme().NbTouches, 6);

        // Answered No: no dialog at all.
        ed.prompt.Answers = {BoxAnswer::No};
        Editor::Click(ed.frame->pbNouveauProg());
        QCOMPARE(script.Seen.size(), cancelAt + 1);
        QCOMPARE(ed.Bytes(), bytes);
    }

    // 256 bytes may be used to the last one.
    void memoryRule_data()
    {
        // clang-format off
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("accepted");
        // Starting at 250 bytes, type 6 adds 6 bytes and reaches exactly 256, which is accepted.
        // Type 2 adds 7 and would reach 257, which is refused.
        QTest::newRow("250 + 5 + 1") << 6 << true;
        QTest::newRow("250 + 6 + 1") << 2 << false;
        // clang-format on
    }

    // Checks that a program may fill exactly 256 bytes and that an add past that is refused.
    void memoryRule()
    {
        QFETCH(int, type);
        QFETCH(bool, accepted);
        Editor ed;
        std::vector<std::pair<int, std::string>> equations;
        // The 21-row case in counters gives 252 bytes for 21 type 0 equations, so each takes 12.
        // Twenty of them take 240, and the two type 1 equations take the remaining 10.
        for (int i = 0; i < 20; ++i)
            equations.push_back({0, "E" + std::to_string(i)});
        equations.push_back({1, "F1"});
        equations.push_back({1, "F2"});
        ed.OpenProgramme(ProgrammeOf(equations));
        QCOMPARE(ed.frame->leNbOctet()->text(), QString("250"));
        ed.AddEquation(type);
        if (accepted) {
            QCOMPARE(ed.frame->leNbOctet()->text(), QString("256"));
            QCOMPARE(ed.Tabs().size(), 23);
            // A new equation is named after its position: the 23rd tab is Equation23.
            QCOMPARE(ed.Tabs().last(), QString("Equation23"));
            QCOMPARE(ed.frame->tcEquation()->currentIndex(), 22);
            QCOMPARE(ed.Status(), QString::fromUtf8("Equation Equation23 ajoutée !"));
        } else {
            QCOMPARE(ed.frame->leNbOctet()->text(), QString("250"));
            QCOMPARE(ed.Tabs().size(), 22);
            // The refused add leaves the tabs, the counter and the modified flag untouched.
            QCOMPARE(ed.Status(), QString::fromUtf8("Impossible d'ajouter cette équation, mémoire pleine !"));
            QVERIFY(!ed.doc->IsModified());
        }
    }

    void counters_data()
    {
        // clang-format off
        QTest::addColumn<QList<int>>("types");
        QTest::addColumn<QString>("bytes");
        QTest::addColumn<QColor>("colour");
        // Sixteen type 0 equations take 192 bytes. Two more equations bring the first rows to 199
        // and 200, and 21 type 0 equations give 252.
        QList<int> t199(16, 0), t200(16, 0), t252(21, 0);
        t199 << 12 << 9;
        t200 << 3 << 9;
        // The byte counter turns from green to yellow between 199 and 200, and shows red at 252.
        QTest::newRow("199") << t199 << "199" << QColor(0, 255, 0);
        QTest::newRow("200") << t200 << "200" << QColor(255, 255, 0);
        QTest::newRow("21 x type 0") << t252 << "252" << QColor(255, 0, 0);
        // clang-format on
    }

    // Reads both counters and their text colours after opening. The equation counter is expected
    // green in every row.
    void counters()
    {
        QFETCH(QList<int>, types);
        QFETCH(QString, bytes);
        QFETCH(QColor, colour);
        Editor ed;
        std::vector<std::pair<int, std::string>> equations;
        for (int t : types)
            equations.push_back({t, "E"});
        ed.OpenProgramme(ProgrammeOf(equations));
        QCOMPARE(ed.frame->leNbOctet()->text(), bytes);
        QCOMPARE(ed.frame->leNbEquation()->text(), QString::number(types.size()));
        QCOMPARE(ed.frame->leNbOctet()->palette().color(QPalette::Text), colour);
        QCOMPARE(ed.frame->leNbEquation()->palette().color(QPalette::Text), QColor(0, 255, 0));
    }

    // Delete with No, then with Yes on the first tab, from the popup on a later tab, and on the
    // last remaining tab.
    void deleteEquation()
    {
        Editor ed;
        ed.OpenProgramme(ProgrammeOf({{9, "A"}, {12, "B"}, {9, "C"}}));
        // With No nothing is removed. The question text joins Mess2, the equation's name and " ?".
        ed.prompt.Answers = {BoxAnswer::No};
        Editor::Click(ed.frame->pbSuppEquation());
        QCOMPARE(ed.prompt.Boxes.back().Title, QString("Suppression"));
        QCOMPARE(ed.prompt.Boxes.back().Text, QString("Supprimer l'equation A ?"));
        QCOMPARE(ed.Tabs(), QStringList({"A", "B", "C"}));

        // The first tab: the new first tab is shown.
        ed.prompt.Answers = {BoxAnswer::Yes};
        Editor::Click(ed.frame->pbSuppEquation());
        QCOMPARE(ed.Tabs(), QStringList({"B", "C"}));
        QCOMPARE(ed.frame->tcEquation()->currentIndex(), 0);
        QCOMPARE(ed.Status(), QString::fromUtf8("Equation A supprimée !"));
        // B and C, of types 12 and 9, take 7 bytes together.
        QCOMPARE(ed.frame->leNbOctet()->text(), QString("7"));

        // From the popup menu: the tab before is shown.
        ed.frame->tcEquation()->setCurrentIndex(1);
        ed.prompt.Answers = {BoxAnswer::Yes};
        // The popup is prepared first, so the entries' enabled states match the tab shown before
        // the delete entry is triggered.
        ed.frame->pmEquationPopup();
        ed.frame->miSupprimer()->trigger();
        QCOMPARE(ed.Tabs(), QStringList({"B"}));

        // The only tab: no tab, an empty sheet, nothing more to delete.
        ed.prompt.Answers = {BoxAnswer::Yes};
        Editor::Click(ed.frame->pbSuppEquation());
        QVERIFY(ed.Tabs().isEmpty());
        QVERIFY(!ed.frame->pbSuppEquation()->isEnabled());
        QVERIFY(ed.frame->pbEnregistrerProg()->isEnabled());
        // With no tab left, the sheet has no equation to draw.
        QVERIFY(!ed.frame->dgEquation()->EquationSource());
        QCOMPARE(ed.frame->leNbOctet()->text(), QString("0"));
        ed.frame->pmEquationPopup();
        QVERIFY(!ed.frame->miSupprimer()->isEnabled());
        QVERIFY(!ed.frame->miRenommer()->isEnabled());
        QVERIFY(ed.frame->Deplacergauche()->isEnabled());

        // Equation numbers repeat: the next one added after a delete is Equation1 again.
        ed.AddEquation(9);
        QCOMPARE(ed.Tabs(), QStringList({"Equation1"}));
        QVERIFY(ed.frame->pbSuppEquation()->isEnabled());
    }

    void renameEquation()
    {
        Editor ed;
        ed.OpenProgramme(ProgrammeOf({{9, "A"}, {12, "B"}}));
        ed.frame->tcEquation()->setCurrentIndex(1);
        // An empty name is refused and the tab keeps "B".
        ed.prompt.Input = "";
        ed.frame->miRenommer()->trigger();
        QCOMPARE(ed.Tabs(), QStringList({"A", "B"}));
        ed.prompt.Input = "Moteur";
        // A name given with Cancel is also refused.
        ed.prompt.InputOk = false;
        ed.frame->miRenommer()->trigger();
        QCOMPARE(ed.Tabs(), QStringList({"A", "B"}));
        ed.prompt.InputOk = true;
        ed.frame->miRenommer()->trigger();
        // An accepted name changes both the tab and the equation stored in the program.
        QCOMPARE(ed.Tabs(), QStringList({"A", "Moteur"}));
        QCOMPARE(ed.doc->Programme().GetEquation(1)->GetNom(), std::string("Moteur"));
    }

    // Control + G / D and the menu entries; nothing past either end; the file follows.
    void moveEquations()
    {
        Editor ed;
        ed.OpenProgramme(ProgrammeOf({{9, "A"}, {12, "B"}, {0, "C"}}));
        // Moving the first tab left does nothing and does not mark the document modified.
        ed.frame->Deplacergauche()->trigger();
        QCOMPARE(ed.Tabs(), QStringList({"A", "B", "C"}));
        QVERIFY(!ed.doc->IsModified());
        // Control+D moves the current tab right, and the current index follows the moved tab.
        ed.Key(Qt::Key_D);
        QCOMPARE(ed.Tabs(), QStringList({"B", "A", "C"}));
        QCOMPARE(ed.frame->tcEquation()->currentIndex(), 1);
        ed.Key(Qt::Key_D);
        ed.Key(Qt::Key_D); // already last
        QCOMPARE(ed.Tabs(), QStringList({"B", "C", "A"}));
        QCOMPARE(ed.frame->tcEquation()->currentIndex(), 2);
        // Type 9 is A's type, so the sheet still shows the moved equation.
        QCOMPARE(ed.Shown()->GetType(), 9); // the moved equation stays on the sheet
        ed.Key(Qt::Key_G);
        QCOMPARE(ed.Tabs(), QStringList({"B", "A", "C"}));
        ed.Key(Qt::Key_G, Qt::NoModifier); // without Control: nothing
        QCOMPARE(ed.Tabs(), QStringList({"B", "A", "C"}));
        // The menu entry behaves like Control+D.
        ed.frame->Deplacerdroite()->trigger();
        QCOMPARE(ed.Tabs(), QStringList({"B", "C", "A"}));

        ModalScript script;
        // Saved after the moves: the file's equation sections follow the new tab order, with B
        // first and A last.
        ed.Save(script, ed.File("moved.KRV"));
        const QByteArray file = Installation::Read(ed.File("moved.KRV"));
        QVERIFY(file.contains("[EQUATION0]\r\nNom=B\r\nType=12"));
        QVERIFY(file.contains("[EQUATION2]\r\nNom=A\r\nType=9"));
    }

    // The pick list over contacts and coils only; Enter takes a name of the list only;
    // the output names the equation; the inversion button.
    void sheetEditing()
    {
        // The sheet editor: where the pick list appears, what Enter accepts, how the output
        // renames the equation, and how the inversion button treats contacts, coils, V and F.
        Editor ed;
        ed.OpenProgramme(ProgrammeOf({}));
        ed.AddEquation(9); // contact (0, 0), wires, coil (9, 0)
        QComboBox* cb = ed.frame->cbBit();
        TLadderSheet* grid = ed.frame->dgEquation();
        ed.SelectCell(0, 0);
        QVERIFY(cb->isVisible());
        QVERIFY(ed.frame->pbInverseBit()->isVisible());
        // The list is placed by PickListPosition, from the viewport's origin in frame coordinates
        // and the selected cell's rectangle.
        QCOMPARE(cb->pos(), PickListPosition(grid->viewport()->mapTo(ed.frame, QPoint()), grid->CellRect(0, 0), 0));
        ed.SelectCell(4, 0); // a wire
        QVERIFY(!cb->isVisible());
        QVERIFY(!ed.frame->pbInverseBit()->isVisible());
        ed.SelectCell(0, 3); // empty
        QVERIFY(!cb->isVisible());

        // A text that no entry holds: Enter does nothing, the list stays open.
        ed.SelectCell(0, 0);
        // "inconnu" matches no entry, so Return leaves the operand empty and the list open.
        ed.Type("inconnu");
        QVERIFY(cb->isVisible());
        QCOMPARE(ed.Shown()->GetBit(1), std::string());
        // Escape abandons even a valid name: the list closes and the operand stays empty.
        ed.Type("pow3", Qt::Key_Escape);
        QVERIFY(!cb->isVisible());
        QCOMPARE(ed.Shown()->GetBit(1), std::string());

        ed.SetOperand(0, 0, "pow3");
        QVERIFY(!cb->isVisible());
        QCOMPARE(ed.Shown()->GetBit(1), std::string("pow3"));
        QCOMPARE(ed.Tabs(), QStringList({"Equation1"}));
        // The coil: its name becomes the equation's.
        ed.SetOperand(9, 0, "POW5"); // letter case of the list's entry
        QCOMPARE(ed.Shown()->GetBit(2), std::string("pow5"));
        QCOMPARE(ed.Tabs(), QStringList({"pow5"}));
        QCOMPARE(ed.Shown()->GetNom(), std::string("pow5"));
        // Selecting the cell again shows its name.
        ed.SelectCell(0, 0);
        QCOMPARE(cb->currentText(), QString("pow3"));

        // Inversion: "B" added and removed, the name shown without it; V and F swap.
        Editor::Click(ed.frame->pbInverseBit());
        QCOMPARE(ed.Shown()->GetBit(1), std::string("Bpow3"));
        QCOMPARE(EffectiveSymbol(*ed.Shown(), 0, 0), int(ContactInverted));
        QVERIFY(cb->isVisible());
        ed.SelectCell(0, 0);
        QCOMPARE(cb->currentText(), QString("pow3"));
        Editor::Click(ed.frame->pbInverseBit());
        QCOMPARE(ed.Shown()->GetBit(1), std::string("pow3"));
        // For V, inversion gives F instead of a "B" form.
        ed.SetOperand(0, 0, "V");
        ed.SelectCell(0, 0);
        Editor::Click(ed.frame->pbInverseBit());
        QCOMPARE(ed.Shown()->GetBit(1), std::string("F"));
        // Choosing a name clears an inversion.
        ed.SelectCell(9, 0);
        Editor::Click(ed.frame->pbInverseBit());
        QCOMPARE(EffectiveSymbol(*ed.Shown(), 9, 0), int(CoilInverted));
        ed.SetOperand(9, 0, "pow5");
        QCOMPARE(ed.Shown()->GetBit(2), std::string("pow5"));

        // Escape in the grid and a tab change hide the pick list.
        ed.SelectCell(0, 0);
        // Escape in the grid closes the pick list.
        QTest::keyClick(grid, Qt::Key_Escape);
        QVERIFY(!cb->isVisible());
        ed.AddEquation(4);
        // Row 6 of a type 4 equation lies below the visible part of the sheet, so SelectCell has
        // to scroll to it.
        ed.SelectCell(3, 6); // a lower row of type 4: the sheet scrolls to it
        QVERIFY(grid->ScrollOffset().y() > 0);
        // Whether the list shows there depends on the shape table: it is visible only if that
        // cell's symbol takes an operand.
        const bool contact = TakesOperand(EquationShapes[4].Symbol[6][3]);
        QCOMPARE(cb->isVisible(), contact);
        // Switching tabs hides the list.
        ed.frame->tcEquation()->setCurrentIndex(0);
        QVERIFY(!cb->isVisible());
    }

    // Each kind of change, undone with Control+Z and redone with Control+Y or
    // Control+Shift+Z: the program, the tabs, the tab shown, the counters and the pick list
    // come back exactly, and the file saved after the undo is the file before the change.
    void undoRedo_data()
    {
        // clang-format off
        using Action = std::function<void(Editor&, ModalScript&)>;
        // Each row makes one change to a two-equation program, using the same Editor and
        // ModalScript the test passes in.
        QTest::addColumn<Action>("action");
        QTest::newRow("operand") << Action([](Editor& ed, ModalScript&) { ed.SetOperand(0, 0, "pow3"); });
        QTest::newRow("output") << Action([](Editor& ed, ModalScript&) { ed.SetOperand(9, 0, "pow4"); });
        QTest::newRow("inversion") << Action([](Editor& ed, ModalScript&) {
            ed.SelectCell(0, 0);
            Editor::Click(ed.frame->pbInverseBit());
        });
        // Adds a type 22 equation through the stub chooser.
        QTest::newRow("add") << Action([](Editor& ed, ModalScript&) { ed.AddEquation(22); });
        // Deletes the equation shown, tab 1, answering Yes to the question.
        QTest::newRow("delete") << Action([](Editor& ed, ModalScript&) {
            ed.prompt.Answers = {BoxAnswer::Yes};
            Editor::Click(ed.frame->pbSuppEquation());
        });
        QTest::newRow("rename") << Action([](Editor& ed, ModalScript&) {
            ed.prompt.Input = "Moteur";
            ed.frame->miRenommer()->trigger();
        });
        // Control+G moves tab 1, B, to the front.
        QTest::newRow("move") << Action([](Editor& ed, ModalScript&) { ed.Key(Qt::Key_G); });
        QTest::newRow("description") << Action([](Editor& ed, ModalScript& script) {
            script.Add([](QDialog* d) {
                Child<QLineEdit>(d, "eResume")->setText("Eclairage");
                Press(d, kDescriptionOk);
            });
            Editor::Click(ed.frame->pbConfigDescriptif());
        });
        QTest::newRow("front panel") << Action([](Editor& ed, ModalScript& script) {
            script.Add([](QDialog* d) {
                Child<QLineEdit>(d, "eTouche3")->setText("Phare");
                Press(d, kFacadeOk);
            });
            Editor::Click(ed.frame->pbConfigFacade());
        });
        QTest::newRow("connectors") << Action([](Editor& ed, ModalScript& script) {
            script.Add([](QDialog* d) {
                Child<QLineEdit>(d, "eJ3A1")->setText("Pompe");
                Press(d, kConnectorsOk);
            });
            Editor::Click(ed.frame->pbConfigConnecteur());
        });
        QTest::newRow("parameters") << Action([](Editor& ed, ModalScript& script) {
            script.Add([](QDialog* d) {
                Child<QLineEdit>(d, "eTemp1")->setText("42");
                Press(d, kParametresOk);
            });
            Editor::Click(ed.frame->pbConfigParamK());
        });
        // A whole new program through all three dialogs, replacing the one shown, has to undo as
        // one step.
        QTest::newRow("new program") << Action([](Editor& ed, ModalScript& script) {
            AnswerNewProgramme(script, true);
            ed.prompt.Answers = {BoxAnswer::Yes};
            Editor::Click(ed.frame->pbNouveauProg());
        });
        // clang-format on
    }

    // One action, then undo, redo, undo again and redo with Control+Shift+Z. Each state must match
    // the bytes and view recorded before or after the action. Last, it undoes from the popup menu
    // and saves the result to a second folder.
    void undoRedo()
    {
        using Action = std::function<void(Editor&, ModalScript&)>;
        QFETCH(Action, action);
        Editor ed;
        // Two folders, so the undone program can be saved under the same file name and compared
        // with the opened file.
        QVERIFY(QDir(ed.inst.dir.path()).mkpath("a") && QDir(ed.inst.dir.path()).mkpath("b"));
        TProgramme base = ProgrammeOf({{9, "A"}, {9, "B"}});
        // A named key and a filled operand, so the view and the bytes hold more than defaults for
        // an action to change.
        base.FacadeText("BP1") = "Marche";
        base.GetEquation(1)->SetBit(1, "pow1");
        ed.OpenProgramme(base, "a/prog.KRV");
        ed.frame->tcEquation()->setCurrentIndex(1);
        const QByteArray before = ed.Bytes();
        const View viewBefore = ViewOf(ed);

        ModalScript script;
        action(ed, script);
        QVERIFY(script.Done());
        const QByteArray after = ed.Bytes();
        const View viewAfter = ViewOf(ed);
        // Every action must change the bytes, or undoing it would prove nothing.
        QVERIFY(after != before);
        QVERIFY(ed.doc->IsModified());

        ed.Undo();
        QCOMPARE(ed.Bytes(), before);
        QVERIFY(ViewOf(ed) == viewBefore);
        // Undoing back to the opened state clears the modified flag.
        QVERIFY(!ed.doc->IsModified());
        ed.Redo();
        QCOMPARE(ed.Bytes(), after);
        QVERIFY(ViewOf(ed) == viewAfter);
        ed.Undo();
        ed.Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(ed.Bytes(), after);
        QVERIFY(ViewOf(ed) == viewAfter);

        // Undone again from the popup menu, then saved under the same name elsewhere: the
        // same file byte for byte.
        ed.frame->pmEquationPopup();
        QVERIFY(ed.frame->miAnnuler()->isEnabled());
        ed.frame->miAnnuler()->trigger();
        ed.frame->pmEquationPopup();
        QVERIFY(ed.frame->miRetablir()->isEnabled());
        QVERIFY(!ed.frame->miAnnuler()->isEnabled());
        // The undone program saved elsewhere must match the opened file byte for byte.
        QVERIFY(ed.doc->Save(ed.File("b/prog.KRV"), "x", nullptr));
        QCOMPARE(Installation::Read(ed.File("b/prog.KRV")), Installation::Read(ed.File("a/prog.KRV")));
    }

    // Closing with an unsaved change asks one question. The test answers No and checks the window
    // stays open with the change kept. After undoing back to the file's content, closing asks
    // nothing.
    void closingWithUnsavedChanges()
    {
        Editor ed;
        ed.OpenProgramme(ProgrammeOf({{9, "A"}}));
        ed.SetOperand(0, 0, "pow1");
        // The frame is closed first, so that the main window's own close is the one being tested.
        Editor::Click(ed.frame->pbfermer1());
        ed.prompt.Boxes.clear();
        ed.prompt.Answers = {BoxAnswer::No};
        // With No, close() returns false.
        QVERIFY(!ed.main->close());
        QCOMPARE(ed.prompt.Boxes.size(), size_t(1));
        QCOMPARE(ed.prompt.Boxes[0].Title, QString("Programme en cours"));
        QCOMPARE(ed.prompt.Boxes[0].Style, BoxStyle::Question);
        QVERIFY(ed.main->isVisible());
        QCOMPARE(ed.doc->Programme().GetEquation(0)->GetBit(1), std::string("pow1"));

        // Undone back to what the file holds: closing asks nothing.
        ed.main->pbDevelopperClick();
        ed.Undo();
        Editor::Click(ed.frame->pbfermer1());
        ed.prompt.Boxes.clear();
        QVERIFY(ed.main->close());
        QVERIFY(ed.prompt.Boxes.empty());
    }

    // "Enregistrer" step by step: cancelled parameters write nothing, ".KRV" is added to a bare
    // name, overwriting asks first, and a write error is reported.
    void saveCommand()
    {
        Editor ed;
        ed.OpenProgramme(ProgrammeOf({{9, "A"}}));
        ModalScript script;
        // The parameters not validated: no file dialog, nothing written.
        script.Add(Validate(kParametresCancel));
        ed.prompt.FileName = ed.File("nouveau");
        Editor::Click(ed.frame->pbEnregistrerProg());
        QVERIFY(!QFile::exists(ed.File("nouveau.KRV")));

        // A name without extension is written with ".KRV".
        ed.Save(script, ed.File("nouveau"));
        QVERIFY(QFile::exists(ed.File("nouveau.KRV")));
        // After saving, the caption is Texte5 followed by the native form of the saved path.
        QCOMPARE(ed.main->windowTitle(), QString("Programme :") + QDir::toNativeSeparators(ed.File("nouveau.KRV")));
        QVERIFY(!ed.doc->IsModified());

        // Onto an existing file: the question; No leaves the file as it was.
        ed.SetOperand(0, 0, "pow2");
        const QByteArray old = Installation::Read(ed.File("nouveau.KRV"));
        ed.prompt.Answers = {BoxAnswer::No};
        ed.Save(script, ed.File("nouveau.KRV"));
        QCOMPARE(ed.prompt.Boxes.back().Title, QString("Attention"));
        // The question text is "Le fichier ", the native path, then Mess5.
        QCOMPARE(ed.prompt.Boxes.back().Text,
                 "Le fichier " + QDir::toNativeSeparators(ed.File("nouveau.KRV")) + ", existe deja. Le remplacer ?");
        QCOMPARE(Installation::Read(ed.File("nouveau.KRV")), old);
        ed.prompt.Answers = {BoxAnswer::Yes};
        ed.Save(script, ed.File("nouveau.KRV"));
        QVERIFY(Installation::Read(ed.File("nouveau.KRV")).contains("Bit1=pow2"));

        // A file that cannot be written: an error box naming it, the caption unchanged.
        const QString caption = ed.main->windowTitle();
        ed.SetOperand(0, 0, "pow3");
        ed.prompt.Boxes.clear();
        // The folder "absent" was never created, so the write fails. The caption and modified flag
        // stay as they were.
        ed.Save(script, ed.File("absent/prog.KRV"));
        QCOMPARE(ed.prompt.Boxes.size(), size_t(1));
        QCOMPARE(ed.prompt.Boxes[0].Style, BoxStyle::Error);
        QVERIFY(ed.prompt.Boxes[0].Text.startsWith(QString::fromUtf8("Impossible d'écrire dans")));
        QVERIFY(ed.prompt.Boxes[0].Text.contains("prog.KRV"));
        QCOMPARE(ed.main->windowTitle(), caption);
        QVERIFY(ed.doc->IsModified());
        // Each Save queued one parameters step, and every one was consumed.
        QVERIFY(script.Done());
    }

    // "Ouvrir": a normal open shows the first tab, a lower-case extension is skipped silently, an
    // unreadable path gives a warning, and a bad section is left out with one warning.
    void openCommand()
    {
        Editor ed;
        ed.OpenProgramme(ProgrammeOf({{9, "A"}, {12, "B"}}));
        QCOMPARE(ed.Tabs(), QStringList({"A", "B"}));
        QCOMPARE(ed.frame->tcEquation()->currentIndex(), 0);
        QVERIFY(ed.frame->tbEquation()->isVisible());
        QVERIFY(ed.frame->pbEnregistrerProg()->isEnabled());
        QCOMPARE(ed.main->windowTitle(), QString("Programme :") + QDir::toNativeSeparators(ed.File("base.KRV")));
        const QByteArray bytes = ed.Bytes();

        // Lower-case extension: ignored without a word.
        ed.prompt.Boxes.clear();
        TProgramme other = ProgrammeOf({{0, "X"}});
        QVERIFY(other.SaveToFile(ed.File("autre.KRV")));
        // Saved with the upper-case extension, then renamed to lower case.
        QVERIFY(QFile::rename(ed.File("autre.KRV"), ed.File("autre.krv")));
        ed.prompt.FileName = ed.File("autre.krv");
        ed.prompt.Answers = {BoxAnswer::Yes};
        Editor::Click(ed.frame->pbOuvrirProg());
        QCOMPARE(ed.Bytes(), bytes);
        // Only the replace question is asked, and the program stays as it was.
        QCOMPARE(ed.prompt.Boxes.size(), size_t(1)); // the question only

        // A file that cannot be read: a warning, the program as it was.
        QVERIFY(QDir(ed.inst.dir.path()).mkdir("dossier.KRV"));
        ed.prompt.Boxes.clear();
        ed.prompt.FileName = ed.File("dossier.KRV");
        ed.prompt.Answers = {BoxAnswer::Yes};
        Editor::Click(ed.frame->pbOuvrirProg());
        QCOMPARE(ed.prompt.Boxes.size(), size_t(2));
        QCOMPARE(ed.prompt.Boxes[1].Style, BoxStyle::Warning);
        QVERIFY(ed.prompt.Boxes[1].Text.contains("Impossible d'ouvrir le fichier"));
        QCOMPARE(ed.Bytes(), bytes);
        QCOMPARE(ed.Tabs(), QStringList({"A", "B"}));

        // A file missing an equation: opened, and one warning says what was left out.
        Installation::Write(ed.File("abime.KRV"),
                            "[EQUATION0]\r\nNom=A\r\nType=9\r\n[EQUATION1]\r\nNom=B\r\n"
                            "Type=40\r\n[EQUATION2]\r\nNom=C\r\nType=12\r\n");
        ed.prompt.Boxes.clear();
        ed.prompt.FileName = ed.File("abime.KRV");
        ed.prompt.Answers = {BoxAnswer::Yes};
        Editor::Click(ed.frame->pbOuvrirProg());
        QCOMPARE(ed.Tabs(), QStringList({"A", "C"}));
        QCOMPARE(ed.prompt.Boxes.size(), size_t(2));
        QVERIFY(ed.prompt.Boxes[1].Text.contains("EQUATION1"));
        // A freshly opened file starts with no undo history.
        QVERIFY(!ed.doc->UndoStack()->canUndo());
    }

    // A program built through the windows, saved, opened again and saved again: the two
    // files hold the same program.
    void roundTrip()
    {
        Editor ed;
        ModalScript script;
        AnswerNewProgramme(script, false);
        // A six-key program with the names from AnswerNewProgramme.
        Editor::Click(ed.frame->pbNouveauProg());
        ed.AddEquation(9);
        ed.SetOperand(0, 0, "signal_Marche");
        ed.SetOperand(9, 0, "Pompe");
        ed.AddEquation(22);
        // Fills every operand slot of the type 22 shape. Column 9 takes Vanne, odd rows take
        // Niveau+, and even rows take V.
        for (int j = 0; j < ShapeRows; ++j)
            for (int i = 0; i < ShapeColumns; ++i)
                if (EquationShapes[22].Slot[j][i] != 0)
                    ed.SetOperand(i, j, i == 9 ? "Vanne" : (j % 2 ? "Niveau+" : "V"));
        QVERIFY(ed.doc->Programme().IsComplete());
        ed.SelectCell(0, 0);
        // Inverts the first contact of the type 22 equation, which is the one shown.
        Editor::Click(ed.frame->pbInverseBit());
        // Control+G moves the type 22 equation, named Vanne after its coil, in front of Pompe.
        ed.Key(Qt::Key_G);
        QCOMPARE(ed.Tabs(), QStringList({"Vanne", "Pompe"}));

        QVERIFY(QDir(ed.inst.dir.path()).mkpath("un") && QDir(ed.inst.dir.path()).mkpath("deux"));
        // The parameters dialog changes a value and ticks a box before being accepted.
        script.Add([](QDialog* d) {
            Child<QLineEdit>(d, "eTemp1")->setText("25");
            QTest::mouseClick(Child<QCheckBox>(d, "cbPermPow3"), Qt::LeftButton);
            Press(d, kParametresOk);
        });
        ed.prompt.FileName = ed.File("un/prog");
        Editor::Click(ed.frame->pbEnregistrerProg());
        const QByteArray first = Installation::Read(ed.File("un/prog.KRV"));
        // K01 holds the equation count, 2. BP1 keeps the front panel name.
        QVERIFY(first.contains("K01=02"));
        QVERIFY(first.contains("BP1=Marche"));

        ed.prompt.FileName = ed.File("un/prog.KRV");
        ed.prompt.Answers = {BoxAnswer::Yes};
        Editor::Click(ed.frame->pbOuvrirProg());
        QCOMPARE(ed.Tabs(), QStringList({"Vanne", "Pompe"}));
        ed.Save(script, ed.File("deux/prog.KRV"));
        QVERIFY(script.Done());
        QCOMPARE(Installation::Read(ed.File("deux/prog.KRV")), first);

        // Flashed into the in-process block and read back: the same equations and
        // parameters come back (under the generic names of the bits they use).
        SharedVirtualBlock()->BusyMs = 0;
        TTransferOptions& transfer = ed.main->Context().Transfer;
        transfer.ResetPauseMs = transfer.WritePauseMs = 0;
        transfer.LogPath = ed.File("EnvoiKRV.txt");
        ed.prompt.Boxes.clear();
        Editor::Click(ed.frame->pbDownloadProg());
        // The transfer runs while the event loop continues, and "Ouvrir" is locked until it ends.
        QVERIFY(ed.frame->TransferRunning());
        QVERIFY(!ed.frame->pbOuvrirProg()->isEnabled());
        // Waits up to 20 seconds for the transfer to end.
        QTRY_VERIFY_WITH_TIMEOUT(!ed.frame->TransferRunning(), 20000);
        QVERIFY(ed.prompt.Boxes.empty());
        QCOMPARE(ed.main->StatusBar()->currentMessage(), QString("Download terminer correctement !"));
        QVERIFY(ed.frame->pbOuvrirProg()->isEnabled());
        const TProgramme sent = ed.doc->Programme();
        // The record list is what the block receives, here five records. The block's first program
        // byte is compared with 22, the type of the equation now first.
        const std::vector<std::string> sentImage = BuildRecordList(sent, ed.main->Context().Config->Adressage);
        QCOMPARE(sentImage.size(), size_t(5));
        QCOMPARE(SharedVirtualBlock()->Program[0], uint8_t(22));

        ed.prompt.Answers = {BoxAnswer::Yes}; // replace the program shown
        // Reads back from the block, answering Yes to replacing the program shown.
        Editor::Click(ed.frame->pbUploadProg());
        QTRY_VERIFY_WITH_TIMEOUT(!ed.frame->TransferRunning(), 20000);
        QCOMPARE(ed.prompt.Boxes.size(), size_t(1)); // the question only
        const TProgramme& back = ed.doc->Programme();
        QCOMPARE(back.Parametres, sent.Parametres);
        QCOMPARE(back.GetNbEquation(), sent.GetNbEquation());
        // The read-back shows the generic names: the image is compared, code for code.
        const TAdressage& table = ed.main->Context().Config->Adressage;
        QCOMPARE(BuildRecordList(back, table), sentImage);
        QCOMPARE(back.NoSerie, SharedVirtualBlock()->NoSerie);
        QCOMPARE(ed.Tabs().size(), 2);
        ed.Save(script, ed.File("deux/relu.KRV"));
        TProgramme reread;
        // LoadFromFile's result is checked to be empty after a successful load.
        QVERIFY(reread.LoadFromFile(ed.File("deux/relu.KRV")).isEmpty());
        QCOMPARE(reread.Parametres, sent.Parametres);
        QCOMPARE(BuildRecordList(reread, table), sentImage);
    }

    // Opening a file given at start-up enters developer mode without a close box and shows the
    // file's program. A missing file gives one warning, and the frame still opens with no tabs.
    void commandLineFile()
    {
        Editor ed;
        // Developer mode is left first, so the start-up path has to show the frame itself.
        Editor::Click(ed.frame->pbfermer1());
        TProgramme p = ProgrammeOf({{9, "A"}});
        QVERIFY(p.SaveToFile(ed.File("ligne.KRV")));
        ed.main->OpenInDeveloperMode(ed.File("ligne.KRV"));
        QVERIFY(ed.frame->isVisible());
        QVERIFY(!ed.main->HasCloseBox());
        QCOMPARE(ed.Tabs(), QStringList({"A"}));

        // A second, separate Editor, so the missing-file case starts with no program open.
        Editor other;
        Editor::Click(other.frame->pbfermer1());
        other.prompt.Boxes.clear();
        other.main->OpenInDeveloperMode(other.File("absent.KRV"));
        QCOMPARE(other.prompt.Boxes.size(), size_t(1));
        QCOMPARE(other.prompt.Boxes[0].Style, BoxStyle::Warning);
        QVERIFY(other.frame->isVisible());
        QVERIFY(other.Tabs().isEmpty());
    }

    // What the transfers rely on: the question before a read-back, the commands locked
    // while a transfer runs, the read-back shown.
    void transfers()
    {
        Editor ed;
        ed.OpenProgramme(ProgrammeOf({{9, "A"}, {12, "B"}}));
        ed.frame->tcEquation()->setCurrentIndex(1);
        ed.prompt.Boxes.clear();
        // No to "Programme en cours" ends the read-back before anything else, with one box asked.
        ed.prompt.Answers = {BoxAnswer::No};
        Editor::Click(ed.frame->pbUploadProg());
        QCOMPARE(ed.prompt.Boxes.size(), size_t(1));
        QCOMPARE(ed.prompt.Boxes[0].Title, QString("Programme en cours"));
        QVERIFY(ed.frame->ConfirmReplaceProgram() == false);

        // An edit, so the blocked undo below has something it could have undone.
        ed.SetOperand(0, 0, "pow1");
        const QList<QWidget*> locked = {ed.frame->pbfermer1(),
                                        ed.frame->pbNouveauProg(),
                                        ed.frame->pbOuvrirProg(),
                                        ed.frame->pbEnregistrerProg(),
                                        ed.frame->pbDownloadProg(),
                                        ed.frame->pbUploadProg(),
                                        ed.frame->pbPrint(),
                                        ed.frame->tbEquation(),
                                        ed.frame->pbConfigDescriptif(),
                                        ed.frame->pbConfigConnecteur(),
                                        ed.frame->pbConfigFacade(),
                                        ed.frame->pbConfigParamK()};
        ed.frame->DisableForTransfer();
        for (QWidget* w : locked)
            QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
        const QByteArray bytes = ed.Bytes();
        // While locked, undo, moving tabs and opening the pick list all do nothing.
        ed.Undo();
        ed.Key(Qt::Key_G);
        ed.SelectCell(0, 0);
        QVERIFY(!ed.frame->cbBit()->isVisible());
        QCOMPARE(ed.Bytes(), bytes);
        ed.frame->EnableAfterTransfer();
        for (QWidget* w : locked)
            QVERIFY2(w->isEnabled(), qPrintable(w->objectName()));

        // A program read back from the block: generic names, first tab, undoable.
        TProgramme block = ProgrammeOf({{0, "pow7"}, {9, "pow8"}, {12, "pow9"}});
        ed.frame->DisableForTransfer();
        // The calls follow the order of a read-back: lock, replace, show, unlock.
        ed.doc->ReplaceFromBlock(block, "Bloc n 1");
        ed.frame->ShowReadBack();
        ed.frame->EnableAfterTransfer();
        QCOMPARE(ed.Tabs(), QStringList({"pow7", "pow8", "pow9"}));
        QCOMPARE(ed.frame->tcEquation()->currentIndex(), 0);
        QVERIFY(ed.frame->PickListEntries().contains("signal_bp1"));
        QCOMPARE(ed.frame->leNbOctet()->text(), QString("19"));
        QVERIFY(ed.frame->pbEnregistrerProg()->isEnabled());
        // The replacement is one undo step. Undoing brings back the earlier program and its tab 1.
        ed.Undo();
        QCOMPARE(ed.Bytes(), bytes);
        QCOMPARE(ed.Tabs(), QStringList({"A", "B"}));
        QCOMPARE(ed.frame->tcEquation()->currentIndex(), 1);
    }

    // What the user is told when a transfer does not go through; the program shown stays.
    void transferFailures_data()
    {
        // clang-format off
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("upload");
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("status");
        // An equation with empty operands: an error box and no particular status text.
        QTest::newRow("incomplete program") << "incomplete" << false << int(BoxStyle::Error) << "";
        // The block answers one exchange with a wrong value. The status text starts with the
        // transfer error and the line reached.
        QTest::newRow("bytes read back wrong") << "wrong" << false << int(BoxStyle::Error)
                                               << "Erreur de transfert ! Ligne: 2 Valeur attendu";
        // A read-back where the block stops answering at one exchange after identifying itself.
        QTest::newRow("block silent after identification") << "silent" << true << int(BoxStyle::Error) << "";
        // clang-format on
    }
    // Injects the row's fault, starts the transfer and waits for it to end. It then checks the box
    // style, the status prefix and the exchanges received, and confirms the program shown and the
    // download button are back.
    void transferFailures()
    {
        QFETCH(QString, fault);
        QFETCH(bool, upload);
        QFETCH(int, style);
        QFETCH(QString, status);
        Editor ed;
        TProgramme p = ProgrammeOf({{9, "A"}});
        // Every row except "incomplete" fills both operands, so only the injected fault can stop
        // the transfer.
        if (fault != "incomplete") {
            p.GetEquation(0)->SetBit(1, "ent1p");
            p.GetEquation(0)->SetBit(2, "pow1");
        }
        ed.OpenProgramme(p);
        const QByteArray before = ed.Bytes();
        auto block = SharedVirtualBlock();
        block->BusyMs = 0;
        // The block is shared between tests, so its log is cleared first and its faults after the
        // run.
        block->Received.clear();
        if (fault == "wrong")
            block->Faults.push_back({"\\", sim::FaultKind::WrongValue});
        if (fault == "silent")
            block->Faults.push_back({"K", sim::FaultKind::Drop});
        ed.main->Context().Link->SetTiming(20, 2);
        TTransferOptions& transfer = ed.main->Context().Transfer;
        transfer.ResetPauseMs = transfer.WritePauseMs = 0;
        transfer.LogPath = ed.File("EnvoiKRV.txt");
        ed.prompt.Boxes.clear();
        ed.prompt.Answers = {BoxAnswer::Yes};
        Editor::Click(upload ? ed.frame->pbUploadProg() : ed.frame->pbDownloadProg());
        QTRY_VERIFY_WITH_TIMEOUT(!ed.frame->TransferRunning(), 20000);
        block->Faults.clear();
        QVERIFY(!ed.prompt.Boxes.empty());
        QCOMPARE(int(ed.prompt.Boxes.back().Style), style);
        if (!status.isEmpty())
            QVERIFY2(ed.main->StatusBar()->currentMessage().startsWith(status),
                     qPrintable(ed.main->StatusBar()->currentMessage()));
        if (fault == "incomplete") // identified, then nothing sent
            QCOMPARE(block->Received, (std::vector<std::string>{"M"}));
        QCOMPARE(ed.Bytes(), before);
        QCOMPARE(ed.Tabs(), QStringList({"A"}));
        QVERIFY(ed.frame->pbDownloadProg()->isEnabled());
    }

    // The add command takes its type from the application's chooser.
    void typeChooser()
    {
        Editor ed;
        ed.main->Context().ChooseEquationType = ed.realChooser;
        ed.OpenProgramme(ProgrammeOf({{9, "A"}}));
        ModalScript script;
        script.Add([](QDialog* d) {
            auto* grid = d->findChild<QTableWidget*>("dgTypeEquation");
            QVERIFY(grid);
            grid->scrollToTop();
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {},
                               grid->visualRect(grid->model()->index(4, 0)).center());
        });
        Editor::Click(ed.frame->pbNewEquation());
        QVERIFY(script.Done());
        QCOMPARE(ed.Shown()->GetType(), 4);
        // The new equation is named Equation2, after its position as the second tab.
        QCOMPARE(ed.Tabs(), QStringList({"A", "Equation2"}));
    }
};

// Registers the test class with the project's test runner.
ZIV_TEST(DevelopperFrameTest)
#include "DevelopperFrameTest.moc"
