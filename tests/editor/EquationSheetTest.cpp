// The equation sheet alone, on the document: the pick list over contacts and coils, the
// names it offers, the inversion, the popup menu and the keys, and the lock of a transfer.
#include "editor/EquationSheet.h"
#include "EditorFixture.h"
#include "common/TestRegistry.h"
#include "drafting/CellDrawing.h"

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <QToolButton>
#include <QUndoStack>

using namespace ziv;
using namespace ziv::test;

namespace {

struct Sheet : EditorContext, SheetDriver {
    PartWindow part;
    IEquationSheet* sheet = nullptr;

    Sheet()
    {
        sheet = CreateEquationSheet(ctx, doc, part.row, &part.window);
        sheet->move(3, 60);
        Attach(&part.window);
    }
    const TEquation* Shown() const { return doc.Programme().GetEquation(tabs->currentIndex()); }
    std::string Operand(int slot) const { return Shown()->GetBit(slot); }
    // An equation added to the document, named as the add command names it.
    void Add(int type)
    {
        TEquation e;
        e.SetType(type);
        e.SetNom("Equation" + std::to_string(doc.Programme().GetNbEquation() + 1));
        doc.AddEquation(e);
    }
};

using Names = QStringList;

} // namespace

class EquationSheetTest : public QObject {
    Q_OBJECT
private slots:
    // The pick list over contacts and coils only; Enter takes a name of the list only; the
    // output names the equation; the inversion button.
    void pickListOverOperands()
    {
        Sheet s;
        s.Add(9); // contact (0, 0), wires, coil (9, 0)
        QComboBox* cb = s.pickList;
        auto* invert = s.Get<QToolButton>("pbInverseBit");
        s.SelectCell(0, 0);
        QVERIFY(cb->isVisible());
        QVERIFY(invert->isVisible());
        QCOMPARE(cb->pos(),
                 PickListPosition(s.grid->viewport()->mapTo(cb->parentWidget(), QPoint()), s.grid->CellRect(0, 0), 0));
        s.SelectCell(4, 0); // a wire
        QVERIFY(!cb->isVisible());
        QVERIFY(!invert->isVisible());
        s.SelectCell(0, 3); // empty
        QVERIFY(!cb->isVisible());

        // A text that no entry holds: Enter does nothing, the list stays open.
        s.SelectCell(0, 0);
        s.Type("inconnu");
        QVERIFY(cb->isVisible());
        QCOMPARE(s.Operand(1), std::string());
        s.Type("pow3", Qt::Key_Escape);
        QVERIFY(!cb->isVisible());
        QCOMPARE(s.Operand(1), std::string());

        s.SetOperand(0, 0, "pow3");
        QVERIFY(!cb->isVisible());
        QVERIFY(invert->isVisible()); // the operand just chosen can be inverted at once
        QCOMPARE(s.Operand(1), std::string("pow3"));
        QCOMPARE(s.Tabs(), QStringList({"Equation1"}));
        // The coil: its name becomes the equation's.
        s.SetOperand(9, 0, "POW5"); // letter case of the list's entry
        QCOMPARE(s.Operand(2), std::string("pow5"));
        QCOMPARE(s.Tabs(), QStringList({"pow5"}));
        QCOMPARE(s.Shown()->GetNom(), std::string("pow5"));
        // Selecting the cell again shows its name.
        s.SelectCell(0, 0);
        QCOMPARE(cb->currentText(), QString("pow3"));

        // Inversion: "B" added and removed, the name shown without it; V and F swap.
        Click(invert);
        QCOMPARE(s.Operand(1), std::string("Bpow3"));
        QCOMPARE(EffectiveSymbol(*s.Shown(), 0, 0), int(ContactInverted));
        QVERIFY(cb->isVisible());
        s.SelectCell(0, 0);
        QCOMPARE(cb->currentText(), QString("pow3"));
        Click(invert);
        QCOMPARE(s.Operand(1), std::string("pow3"));
        s.SetOperand(0, 0, "V");
        s.SelectCell(0, 0);
        Click(invert);
        QCOMPARE(s.Operand(1), std::string("F"));
        // Choosing a name clears an inversion.
        s.SelectCell(9, 0);
        Click(invert);
        QCOMPARE(EffectiveSymbol(*s.Shown(), 9, 0), int(CoilInverted));
        s.SetOperand(9, 0, "pow5");
        QCOMPARE(s.Operand(2), std::string("pow5"));

        // Escape in the grid, a change of the program and a tab change hide the pick list.
        s.SelectCell(0, 0);
        QTest::keyClick(s.grid, Qt::Key_Escape);
        QVERIFY(!cb->isVisible());
        s.SelectCell(0, 0);
        s.doc.UndoStack()->undo();
        QVERIFY(!cb->isVisible());
        s.Add(4);
        s.SelectCell(3, 6); // a lower row of type 4: the sheet scrolls to it
        QVERIFY(s.grid->ScrollOffset().y() > 0);
        const bool contact = TakesOperand(EquationShapes[4].Symbol[6][3]);
        QCOMPARE(cb->isVisible(), contact);
        s.tabs->setCurrentIndex(0);
        QVERIFY(!cb->isVisible());
        QCOMPARE(s.doc.Current(), 0);
    }

    // The pick list offers the generic names of the settings file, or the program's own
    // once the program has them; the addressing table gives the program's names the codes
    // of the generic bits they stand for.
    void namesFollowTheDocument()
    {
        Sheet s;
        const Names generic{"signal_bp1", "signal_bp2", "pow1", "ent2p", "V", "F"};
        for (const QString& name : generic)
            QVERIFY2(s.PickList().contains(name), qPrintable(name));
        TProgramme named = ProgrammeOf({{9, "A"}});
        named.FacadeText("BP1") = "Marche";
        named.Mic[size_t(MicPOW(1))] = "Pompe";
        named.Mic[size_t(MicENTP(2))] = "Niveau";
        named.Mic[size_t(MicENTM(2))] = "Niveau";
        s.doc.NewProgramme(named, "Nouveau programme");
        const QStringList list = s.PickList();
        for (const QString& name : Names{"signal_Marche", "Pompe", "pow2", "Niveau+", "Niveau-"})
            QVERIFY2(list.contains(name), qPrintable(name));
        for (const QString& name : Names{"signal_bp1", "pow1", "ent2p", "ent2m"})
            QVERIFY2(!list.contains(name), qPrintable(name));
        const TAdressage& table = s.config.Adressage;
        QCOMPARE(table.Value("signal_Marche"), table.Value("signal_bp1"));
        QCOMPARE(table.Value("BPompe"), table.Value("Bpow1"));
        QCOMPARE(table.Value("Niveau+"), table.Value("ent2p"));

        // The connectors alone renamed, then undone: the list follows both ways.
        TProgramme wired(s.doc.Programme());
        wired.Mic[size_t(MicPOW(2))] = "Vanne";
        QVERIFY(s.doc.ChangeConnectors(wired));
        QVERIFY(s.PickList().contains("Vanne"));
        QVERIFY(!s.PickList().contains("pow2"));
        QCOMPARE(table.Value("Vanne"), table.Value("pow2"));
        s.doc.UndoStack()->undo();
        QVERIFY(s.PickList().contains("pow2"));
        QVERIFY(!s.PickList().contains("Vanne"));

        // A program read back from the block has the generic names; undone, the program's again.
        s.doc.ReplaceFromBlock(named, "Bloc");
        for (const QString& name : generic)
            QVERIFY2(s.PickList().contains(name), qPrintable(name));
        QVERIFY(!s.PickList().contains("Pompe"));
        s.doc.UndoStack()->undo();
        QVERIFY(s.PickList().contains("Pompe"));
        QVERIFY(!s.PickList().contains("pow1"));
    }

    // An entry chosen with the mouse in the open list is the cell's operand at once: the
    // next cell clicked does not lose it.
    void pickListClickTakesTheEntry()
    {
        Sheet s;
        s.Add(9); // contact (0, 0), coil (9, 0)
        s.SelectCell(0, 0);
        QComboBox* cb = s.pickList;
        // A text typed, then the focus lost (to another control, or to the list as it
        // opens): nothing is written.
        QTest::keyClicks(cb->lineEdit(), "pow2");
        emit cb->lineEdit()->editingFinished();
        QCOMPARE(s.Operand(1), std::string());
        cb->showPopup();
        QAbstractItemView* view = cb->view();
        QVERIFY(QTest::qWaitForWindowExposed(view->window()));
        const QModelIndex entry = cb->model()->index(cb->findText("pow3"), 0);
        view->scrollTo(entry);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(entry).center());
        QCOMPARE(s.Operand(1), std::string("pow3"));
        QVERIFY(!cb->isVisible());
        s.SelectCell(9, 0);
        QCOMPARE(s.Operand(1), std::string("pow3"));
        QCOMPARE(cb->currentText(), QString());
    }

    // Enter takes the name typed when it is an entry, in any letter case, rather than a longer
    // one the list completes it to; a beginning that is no entry takes the completion. Numbers
    // in names sort as numbers.
    void typedNameTaken_data()
    {
        // clang-format off
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("taken");
        QTest::newRow("exact V") << "V"
                                 << "V";
        QTest::newRow("exact v") << "v"
                                 << "V";
        QTest::newRow("exact pow1") << "pow1"
                                    << "pow1";
        QTest::newRow("other case") << "ventil_HALL"
                                    << "Ventil_hall";
        QTest::newRow("completed") << "Vent"
                                   << "Ventil_hall";
        // clang-format on
    }
    void typedNameTaken()
    {
        QFETCH(QString, typed);
        QFETCH(QString, taken);
        Sheet s;
        TProgramme named = ProgrammeOf({{9, "A"}});
        named.Mic[size_t(MicPOW(4))] = "Ventil_hall";
        named.Mic[size_t(MicPOW(10))] = "pow10";
        s.doc.NewProgramme(named, "Nouveau programme");
        const QStringList list = s.PickList();
        QVERIFY(list.indexOf("pow2") < list.indexOf("pow10"));
        QVERIFY(list.indexOf("V") < list.indexOf("Ventil_hall"));
        s.SetOperand(0, 0, typed);
        QCOMPARE(FromCp1252(s.Operand(1)), taken);
    }

    // A name that the list does not offer: nothing is written, the text stays in the pick
    // list, and the status bar says why.
    void whyANameIsNotOffered_data()
    {
        // clang-format off
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("said");
        QTest::newRow("key left NA") << "signal_bp1" << QString::fromUtf8("ne l'affecte pas (NA). Lui donner un nom dans « Facade »");
        QTest::newRow("LED left NA") << "LED_B2" << QString::fromUtf8("« Facade »");
        QTest::newRow("output left NC") << "pow5" << QString::fromUtf8("(NC). Lui donner un nom dans « Connecteur »");
        QTest::newRow("input left NC") << "ent1p" << QString::fromUtf8("« Connecteur »");
        QTest::newRow("output renamed") << "pow1" << QString::fromUtf8("« pow1 » s'appelle « Pompe »");
        QTest::newRow("unknown") << "xyz" << QString::fromUtf8("« xyz » n'est pas un opérande de la liste");
        // clang-format on
    }
    void whyANameIsNotOffered()
    {
        QFETCH(QString, typed);
        QFETCH(QString, said);
        Sheet s;
        TProgramme fresh = ProgrammeOf({{9, "A"}}); // front panel NA, outputs 10 to 12 and inputs NC
        fresh.Mic[size_t(MicPOW(1))] = "Pompe";
        for (int n = 5; n <= 12; ++n)
            fresh.Mic[size_t(MicPOW(n))] = "NC";
        s.doc.NewProgramme(fresh, "Nouveau programme");
        s.SelectCell(0, 0);
        s.Type(typed);
        QVERIFY(s.pickList->isVisible());
        QCOMPARE(s.pickList->currentText(), typed);
        QCOMPARE(s.Operand(1), std::string());
        QVERIFY2(s.Status().contains(said), qPrintable(s.Status()));
        s.Type("Pompe");
        QCOMPARE(s.Operand(1), std::string("Pompe"));
        QCOMPARE(s.Status(), QString());
    }

    // The pale box of the selected cell is there only while its operand is being chosen or
    // can be inverted; a name cut on the sheet is whole in the tooltip of its place.
    void selectionBoxAndWholeNames()
    {
        Sheet s;
        s.Add(10); // contacts in columns 0 to 7, the coil in column 9
        QVERIFY(s.doc.SetOperand(0, 1, "signal_bp1_et_bien_plus_long"));
        QVERIFY(s.doc.SetOperand(0, 3, "mem10"));
        const auto boxes = [&s] {
            QList<QPoint> cells;
            for (int j = 0; j < ShapeRows; ++j)
                for (int i = 0; i < ShapeColumns; ++i)
                    if (s.grid->Highlighted(i, j))
                        cells << QPoint(i, j);
            return cells;
        };
        s.SelectCell(0, 0);
        QCOMPARE(boxes(), QList<QPoint>({{0, 0}}));
        s.SelectCell(0, 3); // empty
        QVERIFY(boxes().isEmpty());
        s.SelectCell(1, 0);
        QTest::keyClick(s.pickList->lineEdit(), Qt::Key_Escape);
        QVERIFY(boxes().isEmpty());
        s.SelectCell(1, 0);
        s.Add(9);
        QVERIFY(boxes().isEmpty());
        // Nor does the view itself paint a box on the current cell, focused and hovered.
        s.grid->setCurrentCell(3, 5);
        QImage cell(CellWidth, CellHeight, QImage::Format_RGB32);
        cell.fill(Qt::white);
        {
            QPainter p(&cell);
            QStyleOptionViewItem option;
            option.initFrom(s.grid->viewport());
            option.rect = cell.rect();
            option.state |= QStyle::State_HasFocus | QStyle::State_MouseOver | QStyle::State_Selected;
            s.grid->itemDelegate()->paint(&p, option, s.grid->model()->index(3, 5));
        }
        QImage blank(cell.size(), cell.format());
        blank.fill(Qt::white);
        QVERIFY(cell == blank);

        s.tabs->setCurrentIndex(0);
        const QPoint name = OperandTextPosition(s.grid->CellRect(0, 0), 0) + QPoint(CellWidth + 20, 5);
        QCOMPARE(s.grid->NameAt(name), QString("signal_bp1_et_bien_plus_long"));
        QCOMPARE(s.grid->NameAt(s.grid->CellRect(2, 0).center()), QString("mem10"));
        QCOMPARE(s.grid->NameAt(s.grid->CellRect(5, 0).center()), QString());
    }

    // The popup menu offers what fits what is shown; its entries and the keys ask the
    // program commands, which the sheet does not carry out itself.
    void menuAndKeysAsk()
    {
        Sheet s;
        QSignalSpy deletes(s.sheet, &IEquationSheet::DeleteRequested);
        QSignalSpy renames(s.sheet, &IEquationSheet::RenameRequested);
        QSignalSpy moves(s.sheet, &IEquationSheet::MoveRequested);
        QSignalSpy undos(s.sheet, &IEquationSheet::UndoRequested);
        QSignalSpy redos(s.sheet, &IEquationSheet::RedoRequested);
        QStringList entries;
        for (QAction* a : s.OpenMenu()->actions())
            entries << (a->isSeparator() ? QStringLiteral("-") : a->text());
        s.Get<QMenu>("pmEquation")->hide();
        QCOMPARE(entries,
                 QStringList({"Supprimer", "Renommer", QString::fromUtf8("Déplacer à gauche"),
                              QString::fromUtf8("Déplacer à droite"), "-", "Annuler", QString::fromUtf8("Rétablir")}));
        // No equation: only moving (which then does nothing).
        QCOMPARE(s.MenuStates(), QList<bool>({false, false, true, true, false, false}));

        s.Add(9);
        QCOMPARE(s.MenuStates(), QList<bool>({true, true, true, true, true, false}));
        s.Choose("miSupprimer");
        s.Choose("miRenommer");
        s.Choose("Deplacergauche");
        s.Choose("Deplacerdroite");
        s.Choose("miAnnuler");
        QCOMPARE(deletes.count(), 1);
        QCOMPARE(renames.count(), 1);
        QCOMPARE(moves.count(), 2);
        QCOMPARE(moves.at(0).at(0).toInt(), -1);
        QCOMPARE(moves.at(1).at(0).toInt(), 1);
        QCOMPARE(undos.count(), 1);
        QCOMPARE(s.Equations(), QStringList({"Equation1"})); // nothing done by the sheet itself

        s.Key(Qt::Key_G);
        s.Key(Qt::Key_D);
        s.Key(Qt::Key_G, Qt::NoModifier); // without Control: nothing
        QCOMPARE(moves.count(), 4);
        QCOMPARE(moves.at(2).at(0).toInt(), -1);
        QCOMPARE(moves.at(3).at(0).toInt(), 1);
        s.Key(Qt::Key_Z);
        QCOMPARE(undos.count(), 2);
        s.Key(Qt::Key_Y);
        QCOMPARE(redos.count(), 0); // nothing to redo: the key is off
        s.doc.UndoStack()->undo();
        s.Key(Qt::Key_Y);
        s.Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(redos.count(), 2);
        QCOMPARE(s.MenuStates(), QList<bool>({false, false, true, true, false, true}));
    }

    // While a transfer runs the sheet shows the program but writes nothing.
    void lockedWhileATransferRuns()
    {
        Sheet s;
        s.Add(9);
        s.Add(12);
        s.SelectCell(0, 0);
        QVERIFY(s.pickList->isVisible());
        s.sheet->SetLocked(true);
        QVERIFY(!s.pickList->isVisible());
        QVERIFY(!s.Get("pbInverseBit")->isVisible());
        s.SelectCell(0, 0);
        QVERIFY(!s.pickList->isVisible());
        QCOMPARE(s.MenuStates(), QList<bool>({false, false, false, false, false, false}));
        s.tabs->setCurrentIndex(0); // the equations can still be looked at
        QCOMPARE(s.doc.Current(), 0);
        const QByteArray bytes = s.Bytes();
        s.sheet->SetLocked(false);
        s.SetOperand(0, 0, "pow1");
        QVERIFY(s.Bytes() != bytes);
        QCOMPARE(s.Operand(1), std::string("pow1"));
    }

    // Hidden with its window, the sheet takes its pick list away.
    void hiddenSheetDropsThePickList()
    {
        Sheet s;
        s.Add(9);
        s.SelectCell(0, 0);
        QVERIFY(s.pickList->isVisible());
        s.sheet->hide();
        s.sheet->show();
        QVERIFY(!s.pickList->isVisible());
    }
};

ZIV_TEST(EquationSheetTest)
#include "EquationSheetTest.moc"
