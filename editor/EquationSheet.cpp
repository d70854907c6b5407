#include "editor/EquationSheet.h"

#include "document/ProgramDocument.h"
#include "drafting/CellDrawing.h"
#include "editor/EditorSupport.h"
#include "editor/PickListNames.h"
#include "model/ConfigSysteme.h"
#include "model/Dictionary.h"
#include "model/EquationShapes.h"
#include "model/Programme.h"
#include "model/Text.h"
#include "ui/AppContext.h"
#include "ui/LadderSheet.h"
#include "ui/Pictures.h"
#include "ui/WindowStyle.h"

#include <QAction>
#include <QBoxLayout>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>
#include <QUndoStack>
#include <utility>

namespace ziv {

namespace {

// A spare table for a sheet built without a configuration (the pick list still fills).
TAdressage& SpareAdressage()
{
    static TAdressage spare;
    return spare;
}

// The editable pick list, which tells an entry chosen in its open list (a click, or Enter
// there) from the text it holds when it loses the focus (to another control, or to its own
// list as the list opens): all come as activated(), only the first right after the list
// has closed.
class TPickList final : public QComboBox {
public:
    using QComboBox::QComboBox;
    // True once: for the activation that follows the list's closing.
    bool ChoosingFromList() { return std::exchange(closing_, false); }
    void hidePopup() override
    {
        // Also called when the pick list hides, its list closed.
        const bool open = view()->isVisible();
        QComboBox::hidePopup();
        if (!open)
            return;
        closing_ = true;
        QMetaObject::invokeMethod(
            this, [this] { closing_ = false; }, Qt::QueuedConnection);
    }

private:
    bool closing_ = false;
};

class TEquationSheet final : public IEquationSheet {
public:
    TEquationSheet(TAppContext& ctx, TProgramDocument& document, QBoxLayout* buttonPlace, QWidget* parent);

    void SetDocument(TProgramDocument& document) override;
    void SetLocked(bool locked) override;
    void Redraw() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void BuildMenu();
    const TEquation* ShownEquation() const;
    // The operand slot (1..N) of the selected cell of the equation shown; 0 when that cell
    // holds none or the sheet cannot be edited now.
    int SelectedSlot() const;
    TAdressage& Table() const { return ctx_.Config ? ctx_.Config->Adressage : SpareAdressage(); }

    void Sync(int what);
    void SyncTabs();
    void UpdateNames();
    void FillPickList();
    void UpdateActions();

    void HideOperandEditor();
    void PlaceOperandEditor();
    void SelectCell(int column, int row);
    void TakePickListEntry();
    void TakeOperand(const QString& text);
    void InvertOperand();
    void TabChanged(int index);

    TAppContext& ctx_;
    TProgramDocument* doc_;
    TPickListNames names_;
    bool locked_ = false;
    bool ownEdit_ = false; // a change made on the selected cell keeps its editor there

    QTabBar* tcEquation_ = nullptr;
    TLadderSheet* dgEquation_ = nullptr;
    TPickList* cbBit_ = nullptr;
    QToolButton* pbInverseBit_ = nullptr;
    QMenu* pmEquation_ = nullptr;
    QAction* miSupprimer_ = nullptr;
    QAction* miRenommer_ = nullptr;
    QAction* miDeplacerGauche_ = nullptr;
    QAction* miDeplacerDroite_ = nullptr;
    QAction* miAnnuler_ = nullptr;
    QAction* miRetablir_ = nullptr;
};

TEquationSheet::TEquationSheet(TAppContext& ctx, TProgramDocument& document, QBoxLayout* buttonPlace, QWidget* parent)
    : IEquationSheet(parent)
    , ctx_(ctx)
    , doc_(&document)
{
    setObjectName(QStringLiteral("EquationSheet"));
    resize(797, 334);

    tcEquation_ = new TEquationTabBar(this);
    tcEquation_->setObjectName(QStringLiteral("tcEquation"));
    tcEquation_->setGeometry(0, 0, 787, 23);
    // The other tabs' white captions on a dark strip, as in the tester, not on light blue.
    QPalette tabPal = tcEquation_->palette();
    tabPal.setColor(QPalette::Window, clTeal);
    tcEquation_->setPalette(tabPal);
    tcEquation_->setAutoFillBackground(true);
    connect(tcEquation_, &QTabBar::currentChanged, this, &TEquationSheet::TabChanged);

    dgEquation_ = CreateLadderSheet(this, QRect(0, 22, 786, 307));
    dgEquation_->EquationSource = [this] { return ShownEquation(); };
    // The selected cell shows its pale box while its operand can be chosen or inverted, and
    // only then: no box is left on an empty cell, another equation's cell or a closed edit.
    dgEquation_->Highlighted = [this](int column, int row) {
        return !pbInverseBit_->isHidden() && column == dgEquation_->currentColumn() && row == dgEquation_->currentRow();
    };
    connect(dgEquation_, &QTableWidget::currentCellChanged, this,
            [this](int row, int column) { SelectCell(column, row); });
    // A click on the current cell selects it again (the pick list comes back after Escape)
    // and gives the pick list the keyboard.
    connect(dgEquation_, &QTableWidget::cellPressed, this, [this](int row, int column) {
        SelectCell(column, row);
        if (cbBit_->isVisible()) {
            cbBit_->setFocus();
            cbBit_->lineEdit()->selectAll();
        }
    });
    dgEquation_->installEventFilter(this);
    connect(dgEquation_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (cbBit_->isVisible())
            PlaceOperandEditor();
    });

    // The pick list stands above the grid, over the selected cell. Only Enter writes an
    // operand; what is typed never becomes an entry.
    cbBit_ = new TPickList(this);
    cbBit_->setObjectName(QStringLiteral("cbBit"));
    cbBit_->setEditable(true);
    cbBit_->setInsertPolicy(QComboBox::NoInsert);
    cbBit_->setFixedWidth(145);
    cbBit_->setMaxVisibleItems(20);
    cbBit_->installEventFilter(this);
    cbBit_->lineEdit()->installEventFilter(this);
    cbBit_->hide();
    // An entry chosen in the open list is taken at once, as Enter takes a name typed; the
    // text left in the pick list when it loses the focus is not.
    connect(cbBit_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && cbBit_->isVisible() && cbBit_->ChoosingFromList())
            TakeOperand(cbBit_->itemText(index));
    });

    pbInverseBit_ = AddGlyphButton(buttonPlace, "pbInverseBit",
                                   GlyphIcon(ctx_.ExeDir, "InverseBit.bmp", QStyle::SP_BrowserReload, style()),
                                   DicoText("BulleInverseBit", "Inverser l'opérande"));
    pbInverseBit_->hide();
    connect(pbInverseBit_, &QToolButton::clicked, this, &TEquationSheet::InvertOperand);

    BuildMenu();
    SetDocument(document);
}

void TEquationSheet::BuildMenu()
{
    pmEquation_ = new QMenu(this);
    pmEquation_->setObjectName(QStringLiteral("pmEquation"));
    // A menu is not among the controls that the dictionary names: its entries have keys of their own.
    auto entry = [this](const char* name, const char* key, const char* caption, auto request) {
        QAction* a = pmEquation_->addAction(DicoText(key, caption));
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, request);
        return a;
    };
    miSupprimer_ = entry("miSupprimer", "MenuSupprimer", "Supprimer", [this] { emit DeleteRequested(); });
    miRenommer_ = entry("miRenommer", "MenuRenommer", "Renommer", [this] { emit RenameRequested(); });
    miDeplacerGauche_ =
        entry("Deplacergauche", "MenuDeplacerGauche", "Déplacer à gauche", [this] { emit MoveRequested(-1); });
    miDeplacerDroite_ =
        entry("Deplacerdroite", "MenuDeplacerDroite", "Déplacer à droite", [this] { emit MoveRequested(1); });
    pmEquation_->addSeparator();
    miAnnuler_ = entry("miAnnuler", "MenuAnnuler", "Annuler", [this] { emit UndoRequested(); });
    miAnnuler_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    miRetablir_ = entry("miRetablir", "MenuRetablir", "Rétablir", [this] { emit RedoRequested(); });
    miRetablir_->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    for (QAction* a : {miAnnuler_, miRetablir_}) {
        a->setShortcutContext(Qt::WindowShortcut);
        a->setEnabled(false);
        addAction(a);
    }
    connect(pmEquation_, &QMenu::aboutToShow, this, [this] {
        const bool tabs = tcEquation_->count() > 0 && !locked_;
        miSupprimer_->setEnabled(tabs);
        miRenommer_->setEnabled(tabs);
        miDeplacerGauche_->setEnabled(!locked_);
        miDeplacerDroite_->setEnabled(!locked_);
        UpdateActions();
    });
    for (QWidget* w : std::initializer_list<QWidget*>{dgEquation_, tcEquation_}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this,
                [this, w](const QPoint& pos) { pmEquation_->popup(w->mapToGlobal(pos)); });
    }
}

// ---- The document ----

const TEquation* TEquationSheet::ShownEquation() const
{
    if (tcEquation_->count() == 0)
        return nullptr;
    return doc_->Programme().GetEquation(tcEquation_->currentIndex());
}

void TEquationSheet::SetDocument(TProgramDocument& document)
{
    disconnect(doc_, nullptr, this, nullptr);
    disconnect(doc_->UndoStack(), nullptr, this, nullptr);
    doc_ = &document;
    HideOperandEditor();
    connect(doc_, &TProgramDocument::Changed, this, &TEquationSheet::Sync);
    QUndoStack* stack = doc_->UndoStack();
    connect(stack, &QUndoStack::canUndoChanged, this, &TEquationSheet::UpdateActions);
    connect(stack, &QUndoStack::canRedoChanged, this, &TEquationSheet::UpdateActions);
    Redraw();
}

void TEquationSheet::Redraw() { Sync(TProgramDocument::Everything); }

void TEquationSheet::Sync(int what)
{
    if (!ownEdit_)
        HideOperandEditor();
    SyncTabs();
    if (what & TProgramDocument::NameSource)
        UpdateNames();
    dgEquation_->viewport()->update();
    UpdateActions();
}

void TEquationSheet::SyncTabs()
{
    const TProgramme& p = doc_->Programme();
    const int n = p.GetNbEquation();
    QSignalBlocker quiet(tcEquation_);
    while (tcEquation_->count() > n)
        tcEquation_->removeTab(tcEquation_->count() - 1);
    for (int i = 0; i < n; ++i) {
        const QString caption = FromCp1252(p.GetEquation(i)->GetNom());
        if (i < tcEquation_->count()) {
            if (tcEquation_->tabText(i) != caption)
                tcEquation_->setTabText(i, caption);
        } else {
            tcEquation_->addTab(caption);
        }
    }
    if (n == 0)
        return;
    int current = doc_->Current();
    if (current < 0 || current >= n) {
        current = 0;
        doc_->SetCurrentQuietly(0);
    }
    tcEquation_->setCurrentIndex(current);
    tcEquation_->update();
}

// The pick list's names, built again only when what they come from has changed.
void TEquationSheet::UpdateNames()
{
    if (names_.Update(doc_->Names() == TProgramDocument::OperandNames::Program, doc_->Programme(), ctx_.SettingsPath,
                      Table()))
        FillPickList();
}

void TEquationSheet::FillPickList()
{
    const QString shown = cbBit_->currentText();
    cbBit_->clear();
    cbBit_->addItems(names_.Names());
    if (cbBit_->count() > 0)
        cbBit_->setCurrentIndex(0);
    if (cbBit_->isVisible())
        cbBit_->setEditText(shown);
}

void TEquationSheet::UpdateActions()
{
    const QUndoStack* stack = doc_->UndoStack();
    miAnnuler_->setEnabled(stack->canUndo() && !locked_);
    miRetablir_->setEnabled(stack->canRedo() && !locked_);
}

void TEquationSheet::SetLocked(bool locked)
{
    locked_ = locked;
    if (locked_)
        HideOperandEditor();
    UpdateActions();
}

// ---- The pick list ----

void TEquationSheet::HideOperandEditor()
{
    cbBit_->hide();
    pbInverseBit_->hide();
    dgEquation_->viewport()->update();
}

void TEquationSheet::hideEvent(QHideEvent* event)
{
    HideOperandEditor();
    IEquationSheet::hideEvent(event);
}

void TEquationSheet::PlaceOperandEditor()
{
    const int column = dgEquation_->currentColumn();
    const int row = dgEquation_->currentRow();
    const QRect cell = dgEquation_->CellRect(column, row);
    const QRect area = dgEquation_->viewport()->rect();
    // Scrolled out of sight: the pick list goes with its cell.
    if (!area.intersects(cell.adjusted(0, OperandTextOffset(column), 0, 0))) {
        HideOperandEditor();
        return;
    }
    cbBit_->move(PickListPosition(dgEquation_->viewport()->mapTo(this, QPoint(0, 0)), cell, column));
}

void TEquationSheet::SelectCell(int column, int row)
{
    const TEquation* e = ShownEquation();
    if (!e || !e->HasShape() || column < 0 || row < 0 || column >= ShapeColumns || row >= ShapeRows)
        return;
    const int symbol = EquationShapes[e->GetType()].Symbol[row][column];
    if (locked_ || !TakesOperand(symbol)) {
        HideOperandEditor();
        return;
    }
    dgEquation_->scrollTo(dgEquation_->model()->index(row, column));
    PlaceOperandEditor();
    // The list opens at the cell's name.
    const QString label = OperandLabel(CellOperand(*e, column, row));
    if (const int at = cbBit_->findText(label, Qt::MatchFixedString); at >= 0)
        cbBit_->setCurrentIndex(at);
    cbBit_->setEditText(label);
    cbBit_->show();
    cbBit_->raise();
    dgEquation_->viewport()->update();
    pbInverseBit_->show();
}

// Enter in the pick list: a text that is one of the list's names (in any letter case)
// becomes the operand of the selected cell. What the user typed counts, not what the list
// completed it to: "V" is "V", not the first longer name that begins with it. A text the
// list does not hold stays in the pick list, and the status bar says why it is not offered.
void TEquationSheet::TakePickListEntry()
{
    const QLineEdit* edit = cbBit_->lineEdit();
    const QString text = cbBit_->currentText();
    QString typed = text;
    if (edit->hasSelectedText() && edit->selectionStart() > 0 && edit->selectionEnd() == text.size())
        typed = text.left(edit->selectionStart());
    int entry = cbBit_->findText(typed, Qt::MatchFixedString);
    if (entry < 0)
        entry = cbBit_->findText(text, Qt::MatchFixedString);
    if (entry < 0) {
        ShowStatus(ctx_, names_.WhyNotOffered(typed.trimmed()));
        return;
    }
    TakeOperand(cbBit_->itemText(entry));
}

// The name becomes the operand of the selected cell; the output also names its equation.
// The pick list closes; the inversion button stays for the cell.
void TEquationSheet::TakeOperand(const QString& text)
{
    ShowStatus(ctx_, QString());
    cbBit_->hide();
    dgEquation_->setFocus();
    const int slot = SelectedSlot();
    if (slot == 0)
        return;
    ownEdit_ = true;
    doc_->SetOperand(tcEquation_->currentIndex(), slot, ToCp1252(text),
                     dgEquation_->currentColumn() == ShapeColumns - 1);
    ownEdit_ = false;
}

int TEquationSheet::SelectedSlot() const
{
    const TEquation* e = ShownEquation();
    const int column = dgEquation_->currentColumn();
    const int row = dgEquation_->currentRow();
    if (!e || !e->HasShape() || locked_ || column < 0 || row < 0)
        return 0;
    return EquationShapes[e->GetType()].Slot[row][column];
}

void TEquationSheet::InvertOperand()
{
    const int slot = SelectedSlot();
    if (slot == 0)
        return;
    ownEdit_ = true;
    doc_->InvertOperand(tcEquation_->currentIndex(), slot);
    ownEdit_ = false;
}

void TEquationSheet::TabChanged(int index)
{
    HideOperandEditor();
    doc_->SetCurrent(index);
    dgEquation_->viewport()->update();
}

bool TEquationSheet::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return IEquationSheet::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    const bool escape = key->key() == Qt::Key_Escape;
    if (watched == cbBit_ || watched == cbBit_->lineEdit()) {
        if (escape) {
            HideOperandEditor();
            dgEquation_->setFocus();
            return true;
        }
        if (enter) {
            TakePickListEntry();
            return true;
        }
    } else if (watched == dgEquation_) {
        if (escape) {
            HideOperandEditor();
            return true;
        }
        if (key->modifiers() & Qt::ControlModifier) {
            if (key->key() == Qt::Key_G) {
                emit MoveRequested(-1);
                return true;
            }
            if (key->key() == Qt::Key_D) {
                emit MoveRequested(1);
                return true;
            }
        }
    }
    return IEquationSheet::eventFilter(watched, event);
}

} // namespace

IEquationSheet* CreateEquationSheet(TAppContext& ctx, TProgramDocument& document, QBoxLayout* buttonPlace,
                                    QWidget* parent)
{
    return new TEquationSheet(ctx, document, buttonPlace, parent);
}

} // namespace ziv
