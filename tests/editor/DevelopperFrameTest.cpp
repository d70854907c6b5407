// The developer frame with its three parts on one document, without the main window: where
// its controls stand, a new program through its dialogs, the equation commands from the
// sheet's menu and keys, undo and redo of every kind of change, a program built, saved,
// flashed and read back, and the lock of a transfer.
#include "EditorFixture.h"
#include "common/TestRegistry.h"
#include "link/Jobs.h"
#include "link/ProgramImage.h"
#include "ui/LabeledEdit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QUndoStack>

using namespace ziv;
using namespace ziv::test;

namespace {

// Records which windows were translated.
class RecordingTranslator : public ITranslator {
public:
    void TranslateControls(QWidget* window) override { Windows << window->objectName(); }
    QStringList Windows;
};

QString Caption(QWidget* w)
{
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return b->text();
    if (auto* g = qobject_cast<QGroupBox*>(w))
        return g->title();
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    return {};
}

// What a user sees of the program: the tabs, the equation shown, the counters, the pick list.
struct View {
    QStringList Tabs;
    int Current;
    QString Equations, Octets;
    QStringList PickList;
    bool operator==(const View&) const = default;
};

View ViewOf(const Editor& ed)
{
    return {ed.Tabs(), ed.tabs->currentIndex(), ed.Get<QLineEdit>("leNbEquation")->text(),
            ed.Get<QLineEdit>("leNbOctet")->text(), ed.PickList()};
}

// The new program's dialogs: the description validated; on the front panel key 1 named,
// and key 8 with 8 keys; on the connectors POW1 and POW2 named, input 2 on both poles.
void AnswerNewProgramme(Editor& ed, ModalScript& script, bool eightKeys)
{
    ed.seen = &script.Seen;
    ed.describe = [](TProgramme&) { return true; };
    script.Add([eightKeys](QDialog* d) {
        if (eightKeys)
            Click(Child<QRadioButton>(d, "rb8Touches"));
        Child<QLineEdit>(d, "eTouche1")->setText("Marche");
        if (eightKeys)
            Child<QLineEdit>(d, "eTouche8")->setText("Arret");
        Press(d, kFacadeOk);
    });
    ed.connectors = [](TProgramme& p) {
        p.Mic[size_t(MicPOW(1))] = "Pompe";
        p.Mic[size_t(MicPOW(2))] = "Vanne";
        p.Mic[size_t(MicENTM(2))] = "Niveau";
        p.Mic[size_t(MicENTP(2))] = "Niveau";
        return true;
    };
}

using Names = QStringList;
using Action = std::function<void(Editor&, ModalScript&)>;

} // namespace

class DevelopperFrameTest : public QObject {
    Q_OBJECT
private slots:
    // Where each control stands in the frame, what it says, its first state.
    void controls_data()
    {
        // clang-format off
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("hidden");
        QTest::newRow("pbFermer1")          << "pbFermer1"          << QRect(2, 1, 27, 27)      << "" << true << false;
        QTest::newRow("pbNouveauProg")      << "pbNouveauProg"      << QRect(31, 1, 70, 27)     << "Nouveau" << true << false;
        QTest::newRow("pbOuvrirProg")       << "pbOuvrirProg"       << QRect(103, 1, 54, 27)    << "Ouvrir" << true << false;
        QTest::newRow("pbEnregistrerProg")  << "pbEnregistrerProg"  << QRect(159, 1, 83, 27)    << "Enregistrer" << false << false;
        QTest::newRow("pbDownloadProg")     << "pbDownloadProg"     << QRect(244, 1, 103, 27)   << "Flasher le bloc" << false << false;
        QTest::newRow("pbUploadProg")       << "pbUploadProg"       << QRect(349, 1, 82, 27)    << "Lire le bloc" << true << false;
        QTest::newRow("EtatConnexion")      << "EtatConnexion"      << QRect(433, 3, 25, 23)    << "" << true << false;
        QTest::newRow("pbPrint")            << "pbPrint"            << QRect(460, 1, 72, 27)    << "Imprimer" << false << false;
        QTest::newRow("tbEquation")         << "tbEquation"         << QRect(0, 29, 800, 29)    << "" << true << true;
        QTest::newRow("pbNewEquation")      << "pbNewEquation"      << QRect()                  << "" << true << false;
        QTest::newRow("pbSuppEquation")     << "pbSuppEquation"     << QRect()                  << "" << false << false;
        QTest::newRow("pbInverseBit")       << "pbInverseBit"       << QRect()                  << "" << true << true;
        QTest::newRow("tcEquation")         << "tcEquation"         << QRect(3, 98, 787, 23)    << "" << true << false;
        QTest::newRow("dgEquation")         << "dgEquation"         << QRect(3, 120, 786, 307)  << "" << true << false;
        QTest::newRow("cbBit")              << "cbBit"              << QRect()                  << "" << true << true;
        QTest::newRow("pInformation")       << "pInformation"       << QRect(4, 432, 785, 113)  << "" << true << false;
        QTest::newRow("gbConfiguration")    << "gbConfiguration"    << QRect(12, 440, 273, 97)  << "Configuration" << true << false;
        QTest::newRow("pbConfigDescriptif") << "pbConfigDescriptif" << QRect(20, 456, 113, 33)  << "Descriptif" << false << false;
        QTest::newRow("pbConfigConnecteur") << "pbConfigConnecteur" << QRect(164, 456, 113, 33) << "Connecteur" << false << false;
        QTest::newRow("pbConfigFacade")     << "pbConfigFacade"     << QRect(20, 498, 113, 33)  << "Facade" << false << false;
        QTest::newRow("pbConfigParamK")     << "pbConfigParamK"     << QRect(164, 498, 113, 33) << "Parametres Prog." << false << false;
        QTest::newRow("gbInfoProgEnCours")  << "gbInfoProgEnCours"  << QRect(500, 440, 281, 97)
                                            << "Infos sur le programme en cours" << true << false;
        QTest::newRow("leNbEquation")       << "leNbEquation"       << QRect(708, 457, 57, 29)  << "0" << true << false;
        QTest::newRow("leNbOctet")          << "leNbOctet"          << QRect(708, 497, 57, 29)  << "0" << true << false;
        // clang-format on
    }
    void controls()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(QString, caption);
        QFETCH(bool, enabled);
        QFETCH(bool, hidden);
        EditorContext c;
        c.ConnectBlock();
        TDevelopperFrame frame(c.ctx);
        QCOMPARE(frame.size(), QSize(800, 600));
        frame.show();
        QTest::qWait(0); // the toolbars lay out their buttons
        auto* w = frame.findChild<QWidget*>(name);
        QVERIFY(w);
        if (!geometry.isNull())
            QCOMPARE(QRect(w->mapTo(&frame, QPoint()), w->size()), geometry);
        QCOMPARE(Caption(w), caption);
        QCOMPARE(w->isEnabled(), enabled);
        QCOMPARE(w->isHidden(), hidden);
    }

    // Without a link the transfer buttons are hidden; the frame is translated once; the
    // close button hides it and says so.
    void withoutLink()
    {
        EditorContext c;
        RecordingTranslator translator;
        c.ctx.Translator = &translator;
        TDevelopperFrame frame(c.ctx);
        QVERIFY(Child<QWidget>(&frame, "pbDownloadProg")->isHidden());
        QVERIFY(Child<QWidget>(&frame, "pbUploadProg")->isHidden());
        QCOMPARE(translator.Windows, QStringList{frame.objectName()});
        QCOMPARE(Child<TLabeledEdit>(&frame, "leNbEquation")->EditLabel()->text(),
                 QString::fromUtf8("Nbre d'équations"));
        auto* grid = Child<TLadderSheet>(&frame, "dgEquation");
        QCOMPARE(grid->columnCount(), 10);
        QCOMPARE(grid->rowCount(), 8);
        QCOMPARE(grid->columnWidth(0), 75);
        QCOMPARE(grid->rowHeight(0), 100);
        QCOMPARE(Child<QComboBox>(&frame, "cbBit")->width(), 145);
        frame.ShowForEditing();
        QVERIFY(frame.isVisible());
        int closed = 0;
        connect(&frame, &TDevelopperFrame::FrameClosed, [&] { ++closed; });
        Click(Child<QWidget>(&frame, "pbFermer1"));
        QVERIFY(frame.isHidden());
        QCOMPARE(closed, 1);
        // A link opened later brings the buttons back.
        frame.OfferTransferButtons();
        QVERIFY(!Child<QWidget>(&frame, "pbUploadProg")->isHidden());
        frame.WithdrawTransferButtons();
        QVERIFY(Child<QWidget>(&frame, "pbUploadProg")->isHidden());
    }

    // "Nouveau" through its three dialogs: the program's key, output and input names replace
    // the generic ones in the pick list and reach the addressing table.
    void newProgrammeNamesThePickList_data()
    {
        // clang-format off
        QTest::addColumn<bool>("eightKeys");
        QTest::addColumn<Names>("present");
        QTest::addColumn<Names>("absent");
        QTest::newRow("6 keys") << false << Names{"signal_Marche", "Pompe", "Vanne", "Niveau-", "Niveau+", "V"}
                                << Names{"signal_bp1", "signal_bp7", "signal_bp8", "pow1", "pow3", "ent2m",
                                         "ent2p", "signal_Arret", "ent1p"};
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
        QVERIFY(ed.PickList().contains("signal_bp1")); // generic names at start
        ModalScript script;
        AnswerNewProgramme(ed, script, eightKeys);
        ed.Click("pbNouveauProg");
        QVERIFY(script.Done());
        QCOMPARE(script.Seen, QStringList({"description", "FacadeDlg", "connectors"}));
        const QStringList list = ed.PickList();
        for (const QString& name : present)
            QVERIFY2(list.contains(name), qPrintable(name));
        for (const QString& name : absent)
            QVERIFY2(!list.contains(name), qPrintable(name));
        const TAdressage& table = ed.config.Adressage;
        QCOMPARE(table.Value("signal_Marche"), table.Value("signal_bp1"));
        QCOMPARE(table.Value("Bsignal_Marche"), table.Value("Bsignal_bp1"));
        QCOMPARE(table.Value("BNiveau+"), table.Value("Bent2p"));
        QCOMPARE(ed.doc.Programme().NbTouches, eightKeys ? 8 : 6);
        QCOMPARE(ed.Caption(), QString("Nouveau programme *")); // never saved
        QVERIFY(ed.Tabs().isEmpty());
        for (const char* name :
             {"pbEnregistrerProg", "pbDownloadProg", "pbNewEquation", "pbSuppEquation", "pbConfigDescriptif",
              "pbConfigFacade", "pbConfigConnecteur", "pbConfigParamK", "pbPrint"})
            QVERIFY2(ed.Get(name)->isEnabled(), name);
        QVERIFY(ed.Get("tbEquation")->isVisible());

        // Leaving and coming back keeps the equation toolbar of the new, still empty program.
        ed.Click("pbFermer1");
        ed.frame->ShowForEditing();
        QVERIFY(ed.Get("tbEquation")->isVisible());

        // The front panel again, cancelled after a key was renamed there: the key count
        // picked stays, the list is refreshed all the same.
        script.Add([eightKeys](QDialog* d) {
            Click(Child<QRadioButton>(d, eightKeys ? "rb6Touches" : "rb8Touches"));
            Child<QLineEdit>(d, "eTouche2")->setText("Stop");
            Press(d, kFacadeCancel);
        });
        ed.Click("pbConfigFacade");
        QCOMPARE(ed.doc.Programme().NbTouches, eightKeys ? 6 : 8);
        QVERIFY(!ed.PickList().contains("signal_Stop"));
        script.Add([](QDialog* d) {
            Child<QLineEdit>(d, "eTouche2")->setText("Stop");
            Press(d, kFacadeOk);
        });
        ed.Click("pbConfigFacade");
        QVERIFY(ed.PickList().contains("signal_Stop"));
        QVERIFY(!ed.PickList().contains("signal_bp2"));
    }

    // A cancel in any of the three dialogs of "Nouveau" leaves everything as it was.
    void newProgrammeRollback_data()
    {
        // clang-format off
        QTest::addColumn<int>("cancelAt");
        QTest::newRow("description") << 0;
        QTest::newRow("front panel") << 1;
        QTest::newRow("connectors")  << 2;
        // clang-format on
    }
    void newProgrammeRollback()
    {
        QFETCH(int, cancelAt);
        Editor ed;
        ed.OpenProgramme(ProgrammeOf({{9, "A"}, {12, "B"}}));
        ed.tabs->setCurrentIndex(1);
        ed.SetOperand(0, 0, "pow3");
        const QByteArray bytes = ed.Bytes();
        const View view = ViewOf(ed);
        const QString caption = ed.Caption();
        const int steps = ed.doc.UndoStack()->count();

        ModalScript script;
        ed.seen = &script.Seen;
        ed.describe = [cancelAt](TProgramme& p) {
            p.Resume = "Autre";
            return cancelAt != 0;
        };
        if (cancelAt >= 1)
            script.Add([cancelAt](QDialog* d) {
                Click(Child<QRadioButton>(d, "rb8Touches"));
                Child<QLineEdit>(d, "eTouche1")->setText("Autre");
                Press(d, cancelAt == 1 ? kFacadeCancel : kFacadeOk);
            });
        ed.connectors = [](TProgramme& p) {
            p.Mic[size_t(MicPOW(1))] = "Autre";
            return false;
        };
        ed.prompt.Answers = {BoxAnswer::Yes};
        ed.Click("pbNouveauProg");
        QVERIFY(script.Done());
        QCOMPARE(script.Seen, QStringList({"description", "FacadeDlg", "connectors"}).mid(0, cancelAt + 1));
        QCOMPARE(ed.prompt.Boxes.back().Text, QString("Remplacer le programme ?"));
        QCOMPARE(ed.Bytes(), bytes);
        QVERIFY(ViewOf(ed) == view);
        QCOMPARE(ed.Caption(), caption);
        QCOMPARE(ed.doc.UndoStack()->count(), steps);
        QVERIFY(ed.Get("pbEnregistrerProg")->isEnabled());
        QCOMPARE(ed.doc.Programme().NbTouches, 6);

        // Answered No: no dialog at all.
        ed.prompt.Answers = {BoxAnswer::No};
        ed.Click("pbNouveauProg");
        QCOMPARE(script.Seen.size(), cancelAt + 1);
        QCOMPARE(ed.Bytes(), bytes);
    }

    void deleteEquation()
    {
        Editor ed;
        ed.OpenProgramme(ProgrammeOf({{9, "A"}, {12, "B"}, {9, "C"}, {9, "D"}}));
        ed.prompt.Answers = {BoxAnswer::No};
        ed.Click("pbSuppEquation");
        QCOMPARE(ed.prompt.Boxes.back().Title, QString("Suppression"));
        QCOMPARE(ed.prompt.Boxes.back().Text, QString("Supprimer l'equation A ?"));
        QCOMPARE(ed.Tabs(), QStringList({"A", "B", "C", "D"}));

        // The first tab: the new first tab is shown.
        ed.prompt.Answers = {BoxAnswer::Yes};
        ed.Click("pbSuppEquation");
        QCOMPARE(ed.Tabs(), QStringList({"B", "C", "D"}));
        QCOMPARE(ed.tabs->currentIndex(), 0);
        QCOMPARE(ed.Status(), QString::fromUtf8("Equation A supprimée !"));
        QCOMPARE(ed.Get<QLineEdit>("leNbOctet")->text(), QString("10"));
        // Undone, the status bar no longer says it is deleted.
        ed.Undo();
        QCOMPARE(ed.Tabs(), QStringList({"A", "B", "C", "D"}));
        QCOMPARE(ed.Status(), QString::fromUtf8("Modification annulée"));
        ed.Redo();
        QCOMPARE(ed.Status(), QString::fromUtf8("Modification rétablie"));

        // From the popup menu: the tab before is shown.
        ed.tabs->setCurrentIndex(2);
        ed.prompt.Answers = {BoxAnswer::Yes};
        ed.Choose("miSupprimer");
        QCOMPARE(ed.prompt.Boxes.back().Text, QString("Supprimer l'equation D ?"));
        QCOMPARE(ed.Tabs(), QStringList({"B", "C"}));
        QCOMPARE(ed.tabs->currentIndex(), 1);
        ed.prompt.Answers = {BoxAnswer::Yes};
        ed.Click("pbSuppEquation");
        QCOMPARE(ed.Tabs(), QStringList({"B"}));

        // The only tab: no tab, an empty sheet, nothing more to delete.
        ed.prompt.Answers = {BoxAnswer::Yes};
        ed.Click("pbSuppEquation");
        QVERIFY(ed.Tabs().isEmpty());
        QVERIFY(!ed.Get("pbSuppEquation")->isEnabled());
        QVERIFY(ed.Get("pbEnregistrerProg")->isEnabled());
        QVERIFY(!ed.grid->EquationSource());
        QCOMPARE(ed.Get<QLineEdit>("leNbOctet")->text(), QString("0"));
        QCOMPARE(ed.MenuStates(), QList<bool>({false, false, true, true, true, false}));

        // Equation numbers repeat: the next one added after a delete is Equation1 again.
        ed.AddEquation(9);
        QCOMPARE(ed.Tabs(), QStringList({"Equation1"}));
        QVERIFY(ed.Get("pbSuppEquation")->isEnabled());
    }

    void renameEquation()
    {
        Editor ed;
        ed.OpenProgramme(ProgrammeOf({{9, "A"}, {12, "B"}}));
        ed.tabs->setCurrentIndex(1);
        ed.prompt.Input = "";
        ed.Choose("miRenommer");
        QCOMPARE(ed.Tabs(), QStringList({"A", "B"}));
        ed.prompt.Input = "Moteur";
        ed.prompt.InputOk = false;
        ed.Choose("miRenommer");
        QCOMPARE(ed.Tabs(), QStringList({"A", "B"}));
        ed.prompt.InputOk = true;
        ed.Choose("miRenommer");
        QCOMPARE(ed.Tabs(), QStringList({"A", "Moteur"}));
        QCOMPARE(ed.doc.Programme().GetEquation(1)->GetNom(), std::string("Moteur"));
    }

    // Control + G / D and the menu entries; nothing past either end; the file follows.
    void moveEquations()
    {
        Editor ed;
        ed.OpenProgramme(ProgrammeOf({{9, "A"}, {12, "B"}, {0, "C"}}));
        ed.Choose("Deplacergauche");
        QCOMPARE(ed.Tabs(), QStringList({"A", "B", "C"}));
        QVERIFY(!ed.doc.IsModified());
        ed.Key(Qt::Key_D);
        QCOMPARE(ed.Tabs(), QStringList({"B", "A", "C"}));
        QCOMPARE(ed.tabs->currentIndex(), 1);
        ed.Key(Qt::Key_D);
        ed.Key(Qt::Key_D); // already last
        QCOMPARE(ed.Tabs(), QStringList({"B", "C", "A"}));
        QCOMPARE(ed.tabs->currentIndex(), 2);
        QCOMPARE(ed.Shown()->GetType(), 9); // the moved equation stays on the sheet
        ed.Key(Qt::Key_G);
        QCOMPARE(ed.Tabs(), QStringList({"B", "A", "C"}));
        ed.Key(Qt::Key_G, Qt::NoModifier); // without Control: nothing
        QCOMPARE(ed.Tabs(), QStringList({"B", "A", "C"}));
        ed.Choose("Deplacerdroite");
        QCOMPARE(ed.Tabs(), QStringList({"B", "C", "A"}));

        ModalScript script;
        ed.Save(script, ed.File("moved.KRV"));
        const QByteArray file = ReadFile(ed.File("moved.KRV"));
        QVERIFY(file.contains("[EQUATION0]\r\nNom=B\r\nType=12"));
        QVERIFY(file.contains("[EQUATION2]\r\nNom=A\r\nType=9"));
    }

    // Each kind of change, undone with Control+Z and redone with Control+Y or
    // Control+Shift+Z: the program, the tabs, the tab shown, the counters and the pick list
    // come back exactly, and the file saved after the undo is the file before the change.
    void undoRedo_data()
    {
        // clang-format off
        QTest::addColumn<Action>("action");
        QTest::newRow("operand") << Action([](Editor& ed, ModalScript&) { ed.SetOperand(0, 0, "pow3"); });
        QTest::newRow("output") << Action([](Editor& ed, ModalScript&) { ed.SetOperand(9, 0, "pow4"); });
        QTest::newRow("inversion") << Action([](Editor& ed, ModalScript&) {
            ed.SelectCell(0, 0);
            ed.Click("pbInverseBit");
        });
        QTest::newRow("add") << Action([](Editor& ed, ModalScript&) { ed.AddEquation(22); });
        QTest::newRow("delete") << Action([](Editor& ed, ModalScript&) {
            ed.prompt.Answers = {BoxAnswer::Yes};
            ed.Click("pbSuppEquation");
        });
        QTest::newRow("rename") << Action([](Editor& ed, ModalScript&) {
            ed.prompt.Input = "Moteur";
            ed.Choose("miRenommer");
        });
        QTest::newRow("move") << Action([](Editor& ed, ModalScript&) { ed.Key(Qt::Key_G); });
        QTest::newRow("description") << Action([](Editor& ed, ModalScript&) {
            ed.describe = [](TProgramme& p) {
                p.Resume = "Eclairage";
                return true;
            };
            ed.Click("pbConfigDescriptif");
        });
        QTest::newRow("front panel") << Action([](Editor& ed, ModalScript& script) {
            script.Add([](QDialog* d) {
                Child<QLineEdit>(d, "eTouche3")->setText("Phare");
                Press(d, kFacadeOk);
            });
            ed.Click("pbConfigFacade");
        });
        QTest::newRow("connectors") << Action([](Editor& ed, ModalScript&) {
            ed.connectors = [](TProgramme& p) {
                p.Mic[size_t(MicPOW(3))] = "Pompe";
                return true;
            };
            ed.Click("pbConfigConnecteur");
        });
        QTest::newRow("parameters") << Action([](Editor& ed, ModalScript& script) {
            script.Add([](QDialog* d) {
                Child<QLineEdit>(d, "eTemp1")->setText("42");
                Press(d, kParametresOk);
            });
            ed.Click("pbConfigParamK");
        });
        QTest::newRow("new program") << Action([](Editor& ed, ModalScript& script) {
            AnswerNewProgramme(ed, script, true);
            ed.prompt.Answers = {BoxAnswer::Yes};
            ed.Click("pbNouveauProg");
        });
        // clang-format on
    }
    void undoRedo()
    {
        QFETCH(Action, action);
        Editor ed;
        QVERIFY(QDir(ed.dir.path()).mkpath("a") && QDir(ed.dir.path()).mkpath("b"));
        TProgramme base = ProgrammeOf({{9, "A"}, {9, "B"}});
        base.FacadeText("BP1") = "Marche";
        base.GetEquation(1)->SetBit(1, "pow1");
        ed.OpenProgramme(base, "a/prog.KRV");
        ed.tabs->setCurrentIndex(1);
        const QByteArray before = ed.Bytes();
        const View viewBefore = ViewOf(ed);

        ModalScript script;
        action(ed, script);
        QVERIFY(script.Done());
        const QByteArray after = ed.Bytes();
        const View viewAfter = ViewOf(ed);
        QVERIFY(after != before);
        QVERIFY(ed.doc.IsModified());

        ed.Undo();
        QCOMPARE(ed.Bytes(), before);
        QVERIFY(ViewOf(ed) == viewBefore);
        QVERIFY(!ed.doc.IsModified());
        ed.Redo();
        QCOMPARE(ed.Bytes(), after);
        QVERIFY(ViewOf(ed) == viewAfter);
        ed.Undo();
        ed.Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(ed.Bytes(), after);
        QVERIFY(ViewOf(ed) == viewAfter);

        // Undone again from the popup menu, then saved under the same name elsewhere: the
        // same file byte for byte.
        ed.Choose("miAnnuler");
        QCOMPARE(ed.MenuStates().mid(4), QList<bool>({false, true}));
        QVERIFY(ed.doc.Save(ed.File("b/prog.KRV"), "x", nullptr));
        QCOMPARE(ReadFile(ed.File("b/prog.KRV")), ReadFile(ed.File("a/prog.KRV")));
    }

    // A program built through the frame, saved, opened again and saved again: the two
    // files hold the same program. Flashed into the block and read back, the same equations
    // and parameters come back, under the generic names of the bits they use.
    void roundTrip()
    {
        Editor ed;
        ModalScript script;
        AnswerNewProgramme(ed, script, false);
        ed.Click("pbNouveauProg");
        ed.AddEquation(9);
        ed.SetOperand(0, 0, "signal_Marche");
        ed.SetOperand(9, 0, "Pompe");
        ed.AddEquation(22);
        for (int j = 0; j < ShapeRows; ++j)
            for (int i = 0; i < ShapeColumns; ++i)
                if (EquationShapes[22].Slot[j][i] != 0)
                    ed.SetOperand(i, j, i == 9 ? "Vanne" : (j % 2 ? "Niveau+" : "V"));
        QVERIFY(ed.doc.Programme().IsComplete());
        ed.SelectCell(0, 0);
        ed.Click("pbInverseBit");
        ed.Key(Qt::Key_G);
        QCOMPARE(ed.Tabs(), QStringList({"Vanne", "Pompe"}));

        QVERIFY(QDir(ed.dir.path()).mkpath("un") && QDir(ed.dir.path()).mkpath("deux"));
        script.Add([](QDialog* d) {
            Child<QLineEdit>(d, "eTemp1")->setText("25");
            Click(Child<QCheckBox>(d, "cbPermPow3"));
            Press(d, kParametresOk);
        });
        ed.prompt.FileName = ed.File("un/prog");
        ed.Click("pbEnregistrerProg");
        const QByteArray first = ReadFile(ed.File("un/prog.KRV"));
        QVERIFY(first.contains("K01=02"));
        QVERIFY(first.contains("BP1=Marche"));

        ed.prompt.FileName = ed.File("un/prog.KRV");
        ed.prompt.Answers = {BoxAnswer::Yes};
        ed.Click("pbOuvrirProg");
        QCOMPARE(ed.Tabs(), QStringList({"Vanne", "Pompe"}));
        ed.Save(script, ed.File("deux/prog.KRV"));
        QVERIFY(script.Done());
        QCOMPARE(ReadFile(ed.File("deux/prog.KRV")), first);

        ed.prompt.Boxes.clear();
        ed.Click("pbDownloadProg");
        QTRY_VERIFY_WITH_TIMEOUT(ed.Get("pbOuvrirProg")->isEnabled(), 20000);
        QVERIFY(ed.prompt.Boxes.empty());
        QCOMPARE(ed.Status(), QString("Download terminer correctement !"));
        const TProgramme sent = ed.doc.Programme();
        const std::vector<std::string> sentImage = BuildRecordList(sent, ed.config.Adressage);
        QCOMPARE(sentImage.size(), size_t(5));
        QCOMPARE(ed.block->Program[0], uint8_t(22));

        ed.prompt.Answers = {BoxAnswer::Yes}; // replace the program shown
        ed.Click("pbUploadProg");
        QTRY_VERIFY_WITH_TIMEOUT(ed.Get("pbOuvrirProg")->isEnabled(), 20000);
        QCOMPARE(ed.prompt.Boxes.size(), size_t(1)); // the question only
        const TProgramme& back = ed.doc.Programme();
        QCOMPARE(back.Parametres, sent.Parametres);
        QCOMPARE(BuildRecordList(back, ed.config.Adressage), sentImage);
        QCOMPARE(ed.Tabs().size(), 2);
        ed.Save(script, ed.File("deux/relu.KRV"));
        TProgramme reread;
        QVERIFY(reread.LoadFromFile(ed.File("deux/relu.KRV")).isEmpty());
        QCOMPARE(reread.Parametres, sent.Parametres);
        QCOMPARE(BuildRecordList(reread, ed.config.Adressage), sentImage);
    }

    // While a transfer runs the whole frame is locked: no command, no edit, no closing;
    // however it ends, everything comes back as it was.
    void transferLocksTheFrame()
    {
        Editor ed;
        // A complete program, so that the download goes as far as the reset of the block.
        TProgramme complete = ProgrammeOf({{9, "A"}, {12, "B"}});
        for (int e = 0; e < 2; ++e) {
            TEquation* equation = complete.GetEquation(e);
            for (int k = 1; k < equation->GetNbBits(); ++k)
                equation->SetBit(k, "ent1p");
            equation->SetBit(equation->GetNbBits(), e == 0 ? "pow1" : "pow2");
        }
        QVERIFY(complete.IsComplete());
        ed.OpenProgramme(complete);
        ed.tabs->setCurrentIndex(1);
        ed.SetOperand(0, 0, "pow1");
        QVERIFY(ed.doc.Programme().IsComplete());
        const QStringList controls = {"pbFermer1",          "pbNouveauProg",      "pbOuvrirProg",   "pbEnregistrerProg",
                                      "pbDownloadProg",     "pbUploadProg",       "pbPrint",        "tbEquation",
                                      "pbConfigDescriptif", "pbConfigConnecteur", "pbConfigFacade", "pbConfigParamK"};
        for (const QString& name : controls)
            QVERIFY2(ed.Get(qPrintable(name))->isEnabled(), qPrintable(name));

        // A download that stays in its pause after the reset.
        ed.ctx.Transfer.ResetPauseMs = 60000;
        ed.Click("pbDownloadProg");
        for (const QString& name : controls)
            QVERIFY2(!ed.Get(qPrintable(name))->isEnabled(), qPrintable(name));
        const QByteArray bytes = ed.Bytes();
        ed.Undo();
        ed.Key(Qt::Key_G);
        ed.SelectCell(0, 0);
        QVERIFY(!ed.pickList->isVisible());
        QCOMPARE(ed.MenuStates(), QList<bool>({false, false, false, false, false, false}));
        QCOMPARE(ed.Bytes(), bytes);

        // Cancelled once the block has been reset (the link says so after the "R"), however
        // long the job took to get there.
        QTRY_VERIFY_WITH_TIMEOUT(ed.host.HasStatus("RAZ du bloc ..."), 20000);
        ed.link->Cancel();
        QTRY_VERIFY_WITH_TIMEOUT(ed.Get("pbOuvrirProg")->isEnabled(), 5000);
        for (const QString& name : controls)
            QVERIFY2(ed.Get(qPrintable(name))->isEnabled(), qPrintable(name));
        QCOMPARE(ed.prompt.Boxes.size(), size_t(1));
        QCOMPARE(ed.prompt.Boxes.back().Style, BoxStyle::Error); // the block was reset: its program is lost
        ed.Undo();
        QVERIFY(ed.Bytes() != bytes);
    }

    // A program read back from the block: generic names, first tab, counters, commands
    // offered; one step that undo takes back, to the tab shown before.
    void readBackIsOneStep()
    {
        Editor ed;
        TProgramme block = ProgrammeOf({{9, "x"}, {12, "y"}, {9, "z"}});
        for (const auto& [equation, operands] : std::vector<std::pair<int, std::vector<std::string>>>{
                 {0, {"ent1p", "pow7"}}, {1, {"V", "Bent3m", "pow8"}}, {2, {"ent2p", "pow9"}}})
            for (size_t k = 0; k < operands.size(); ++k)
                block.GetEquation(equation)->SetBit(int(k) + 1, operands[k]);
        QVERIFY(ed.link->Run("charge", jobs::DownloadProgramme(block, ed.config.Adressage, ed.ctx.Transfer)).Status.Ok);
        TProgramme shown = ProgrammeOf({{9, "A"}, {12, "B"}});
        shown.FacadeText("BP1") = "Marche";
        ed.OpenProgramme(shown);
        ed.tabs->setCurrentIndex(1);
        const QByteArray bytes = ed.Bytes();
        QVERIFY(ed.PickList().contains("signal_Marche"));

        ed.prompt.Answers = {BoxAnswer::Yes};
        ed.Click("pbUploadProg");
        QTRY_VERIFY_WITH_TIMEOUT(ed.Get("pbOuvrirProg")->isEnabled(), 20000);
        QCOMPARE(ed.Tabs(), QStringList({"pow7", "pow8", "pow9"}));
        QCOMPARE(ed.tabs->currentIndex(), 0);
        QVERIFY(ed.PickList().contains("signal_bp1"));
        QVERIFY(!ed.PickList().contains("signal_Marche"));
        QCOMPARE(ed.Get<QLineEdit>("leNbOctet")->text(), QString("10"));
        QVERIFY(ed.Get("pbEnregistrerProg")->isEnabled());
        ed.Undo();
        QCOMPARE(ed.Bytes(), bytes);
        QCOMPARE(ed.Tabs(), QStringList({"A", "B"}));
        QCOMPARE(ed.tabs->currentIndex(), 1);
        QVERIFY(ed.PickList().contains("signal_Marche"));
    }
};

ZIV_TEST(DevelopperFrameTest)
#include "DevelopperFrameTest.moc"
