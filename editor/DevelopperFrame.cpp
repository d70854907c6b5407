#include "editor/DevelopperFrame.h"

#include "document/ProgramDocument.h"
#include "editor/FacadeDlg.h"
#include "editor/ParametreBasDlg.h"
#include "link/Jobs.h"
#include "link/LinkSession.h"
#include "model/ConfigSysteme.h"
#include "model/Dictionary.h"
#include "model/EquationShapes.h"
#include "model/IniFile.h"
#include "model/Programme.h"
#include "model/Text.h"
#include "ui/CellDrawing.h"
#include "ui/LabeledEdit.h"
#include "ui/LadderSheet.h"
#include "ui/Pictures.h"
#include "ui/WindowStyle.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>
#include <QUndoStack>

namespace ziv {

namespace {

QToolButton* GlyphButton(QWidget* bar, const char* name, const QIcon& glyph, const QString& hint)
{
    auto* b = new QToolButton(bar);
    b->setObjectName(QLatin1String(name));
    b->setIcon(glyph);
    b->setIconSize(QSize(24, 24));
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setFixedSize(27, 27);
    bar->layout()->addWidget(b);
    return b;
}

QWidget* Toolbar(QWidget* parent, const char* name, int top, int width)
{
    auto* bar = new QFrame(parent);
    bar->setObjectName(QLatin1String(name));
    bar->setGeometry(0, top, width, 29);
    bar->setFrameStyle(QFrame::NoFrame);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(2, 1, 2, 1);
    layout->setSpacing(2);
    layout->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return bar;
}

TLabeledEdit* CounterEdit(QWidget* parent, const char* name, const QString& label, int left, int top)
{
    auto* e = new TLabeledEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(true);
    e->setText(QStringLiteral("0"));
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont f = e->font();
    f.setBold(true);
    f.setPixelSize(19);
    e->setFont(f);
    QPalette pal = e->palette();
    pal.setColor(QPalette::Base, clBlack);
    pal.setColor(QPalette::Text, clLime);
    e->setPalette(pal);
    QFont lf = e->EditLabel()->font();
    lf.setBold(true);
    lf.setPixelSize(16);
    e->SetLabelFont(lf);
    e->EditLabel()->setText(label);
    e->PlaceWithLabel(left, top, 57, 29);
    return e;
}

QString ProgramFilter() { return DicoText("FiltreProgramme", "Programme ZIV8O5 parametrable (*.KRV)"); }

// A spare table for a frame built without a configuration (the pick list still fills).
TAdressage& SpareAdressage()
{
    static TAdressage spare;
    return spare;
}

} // namespace

TDevelopperFrame::TDevelopperFrame(TAppContext& ctx, QWidget* parent)
    : QWidget(parent)
    , ctx_(ctx)
{
    setObjectName(QStringLiteral("DevelopperFrame"));
    resize(800, 600);
    FillBackground(this, clSkyBlue);

    BuildProgrammeToolbar();
    BuildEquationToolbar();
    BuildSheet();
    BuildInformationPanel();
    BuildMenu();

    // The transfer buttons have nothing to talk to without a link.
    if (!ctx_.Link) {
        pbDownloadProg_->hide();
        pbUploadProg_->hide();
    }
    LoadAddressing();
    if (ctx_.Translator)
        ctx_.Translator->TranslateControls(this);
    if (ctx_.Document)
        SetDocument(ctx_.Document);
    hide();
}

TDevelopperFrame::~TDevelopperFrame() = default;

void TDevelopperFrame::BuildProgrammeToolbar()
{
    tbProgramme_ = Toolbar(this, "tbProgramme", 0, 800);
    pbfermer1_ = GlyphButton(tbProgramme_, "pbfermer1",
                             GlyphIcon(ctx_.ExeDir, "Fermer.bmp", QStyle::SP_DialogCloseButton, style()),
                             DicoText("BulleFermer", "Fermer"));
    connect(pbfermer1_, &QToolButton::clicked, this, &TDevelopperFrame::pbfermer1Click);
    pbNouveauProg_ = AddToolButton(tbProgramme_, "pbNouveauProg", QStringLiteral("Nouveau"));
    connect(pbNouveauProg_, &QToolButton::clicked, this, &TDevelopperFrame::pbNouveauProgClick);
    pbOuvrirProg_ = AddToolButton(tbProgramme_, "pbOuvrirProg", QStringLiteral("Ouvrir"));
    connect(pbOuvrirProg_, &QToolButton::clicked, this, &TDevelopperFrame::pbOuvrirProgClick);
    pbEnregistrerProg_ = AddToolButton(tbProgramme_, "pbEnregistrerProg", QStringLiteral("Enregistrer"));
    pbEnregistrerProg_->setEnabled(false);
    connect(pbEnregistrerProg_, &QToolButton::clicked, this, &TDevelopperFrame::pbEnregistrerProgClick);
    pbDownloadProg_ = AddToolButton(tbProgramme_, "pbDownloadProg", QStringLiteral("Flasher le bloc"));
    pbDownloadProg_->setEnabled(false);
    connect(pbDownloadProg_, &QToolButton::clicked, this, &TDevelopperFrame::pbDownloadProgClick);
    pbUploadProg_ = AddToolButton(tbProgramme_, "pbUploadProg", QStringLiteral("Lire le bloc"));
    connect(pbUploadProg_, &QToolButton::clicked, this, &TDevelopperFrame::pbUploadProgClick);
    EtatConnexion_ = new QLabel(tbProgramme_);
    EtatConnexion_->setObjectName(QStringLiteral("EtatConnexion"));
    EtatConnexion_->setFixedSize(25, 23);
    tbProgramme_->layout()->addWidget(EtatConnexion_);
    pbPrint_ = AddToolButton(tbProgramme_, "pbPrint", QStringLiteral("Configuration"));
    pbPrint_->setEnabled(false);
    connect(pbPrint_, &QToolButton::clicked, this, &TDevelopperFrame::pbPrintClick);
}

void TDevelopperFrame::BuildEquationToolbar()
{
    tbEquation_ = Toolbar(this, "tbEquation", 29, 800);
    pbNewEquation_ = GlyphButton(tbEquation_, "pbNewEquation",
                                 GlyphIcon(ctx_.ExeDir, "AjoutEquation.bmp", QStyle::SP_FileDialogNewFolder, style()),
                                 DicoText("BulleAjoutEquation", "Ajouter une équation"));
    connect(pbNewEquation_, &QToolButton::clicked, this, &TDevelopperFrame::pbAjoutEquationClick);
    pbSuppEquation_ = GlyphButton(tbEquation_, "pbSuppEquation",
                                  GlyphIcon(ctx_.ExeDir, "SuppEquation.bmp", QStyle::SP_TrashIcon, style()),
                                  DicoText("BulleSuppEquation", "Supprimer l'équation"));
    pbSuppEquation_->setEnabled(false);
    connect(pbSuppEquation_, &QToolButton::clicked, this, &TDevelopperFrame::pbSuppEquationClick);
    pbInverseBit_ = GlyphButton(tbEquation_, "pbInverseBit",
                                GlyphIcon(ctx_.ExeDir, "InverseBit.bmp", QStyle::SP_BrowserReload, style()),
                                DicoText("BulleInverseBit", "Inverser l'opérande"));
    pbInverseBit_->hide();
    connect(pbInverseBit_, &QToolButton::clicked, this, &TDevelopperFrame::pbInverseBitClick);
    tbEquation_->hide();
}

void TDevelopperFrame::BuildSheet()
{
    auto* tabs = new TEquationTabBar(this);
    tcEquation_ = tabs;
    tcEquation_->setObjectName(QStringLiteral("tcEquation"));
    tcEquation_->setGeometry(3, 98, 787, 23);
    connect(tcEquation_, &QTabBar::currentChanged, this, &TDevelopperFrame::tcEquationChange);

    dgEquation_ = CreateLadderSheet(this, QRect(3, 120, 786, 307));
    dgEquation_->EquationSource = [this] { return ShownEquation(); };
    connect(dgEquation_, &QTableWidget::currentCellChanged, this,
            [this](int row, int column) { dgEquationSelectCell(column, row); });
    // A click on the current cell selects it again (the pick list comes back after Escape)
    // and gives the pick list the keyboard.
    connect(dgEquation_, &QTableWidget::cellPressed, this, [this](int row, int column) {
        dgEquationSelectCell(column, row);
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

    // The pick list stands on the frame itself, above the grid, over the selected cell.
    // Only Enter writes an operand; what is typed never becomes an entry.
    cbBit_ = new QComboBox(this);
    cbBit_->setObjectName(QStringLiteral("cbBit"));
    cbBit_->setEditable(true);
    cbBit_->setInsertPolicy(QComboBox::NoInsert);
    cbBit_->setFixedWidth(145);
    cbBit_->setMaxVisibleItems(20);
    cbBit_->installEventFilter(this);
    cbBit_->lineEdit()->installEventFilter(this);
    cbBit_->hide();

    for (QWidget* w : std::initializer_list<QWidget*>{dgEquation_, tcEquation_}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this, [this, w](const QPoint& pos) {
            pmEquationPopup();
            pmEquation_->popup(w->mapToGlobal(pos));
        });
    }
}

void TDevelopperFrame::BuildMenu()
{
    pmEquation_ = new QMenu(this);
    pmEquation_->setObjectName(QStringLiteral("pmEquation"));
    // A menu is not among the controls that the dictionary names: its entries have keys of their own.
    auto entry = [this](const char* name, const char* key, const char* caption, void (TDevelopperFrame::*handler)()) {
        QAction* a = pmEquation_->addAction(DicoText(key, caption));
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    miSupprimer_ = entry("miSupprimer", "MenuSupprimer", "Supprimer", &TDevelopperFrame::pbSuppEquationClick);
    miRenommer_ = entry("miRenommer", "MenuRenommer", "Renommer", &TDevelopperFrame::miRenommerClick);
    Deplacergauche_ =
        entry("Deplacergauche", "MenuDeplacerGauche", "Déplacer à gauche", &TDevelopperFrame::DeplacergaucheClick);
    Deplacerdroite_ =
        entry("Deplacerdroite", "MenuDeplacerDroite", "Déplacer à droite", &TDevelopperFrame::DeplacerdroiteClick);
    pmEquation_->addSeparator();
    miAnnuler_ = entry("miAnnuler", "MenuAnnuler", "Annuler", &TDevelopperFrame::Undo);
    miAnnuler_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    miRetablir_ = entry("miRetablir", "MenuRetablir", "Rétablir", &TDevelopperFrame::Redo);
    miRetablir_->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    // The keys work wherever the focus is in the main window while the frame is shown.
    for (QAction* a : {miAnnuler_, miRetablir_}) {
        a->setShortcutContext(Qt::WindowShortcut);
        a->setEnabled(false);
        addAction(a);
    }
}

void TDevelopperFrame::BuildInformationPanel()
{
    pInformation_ = new QFrame(this);
    pInformation_->setObjectName(QStringLiteral("pInformation"));
    pInformation_->setGeometry(4, 432, 785, 113);
    FillBackground(pInformation_, clCream);

    gbConfiguration_ = new QGroupBox(QStringLiteral("Configuration"), pInformation_);
    gbConfiguration_->setObjectName(QStringLiteral("gbConfiguration"));
    gbConfiguration_->setGeometry(8, 8, 273, 97);
    FillBackground(gbConfiguration_, clMoneyGreen);
    auto button = [this](const char* name, const QString& caption, int left, int top) {
        auto* b = new QPushButton(caption, gbConfiguration_);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(left, top, 113, 33);
        b->setEnabled(false);
        return b;
    };
    pbConfigDescriptif_ = button("pbConfigDescriptif", QStringLiteral("Descriptif"), 8, 16);
    pbConfigConnecteur_ = button("pbConfigConnecteur", QStringLiteral("Connecteur"), 152, 16);
    pbConfigFacade_ = button("pbConfigFacade", QStringLiteral("Facade"), 8, 58);
    pbConfigParamK_ = button("pbConfigParamK", QStringLiteral("Parametres Prog."), 152, 58);
    connect(pbConfigDescriptif_, &QPushButton::clicked, this, &TDevelopperFrame::pbConfigDescriptifClick);
    connect(pbConfigConnecteur_, &QPushButton::clicked, this, &TDevelopperFrame::pbConfigConnecteurClick);
    connect(pbConfigFacade_, &QPushButton::clicked, this, &TDevelopperFrame::pbConfigFacadeClick);
    connect(pbConfigParamK_, &QPushButton::clicked, this, &TDevelopperFrame::pbConfigParamKClick);

    gbInfoProgEnCours_ = new QGroupBox(QStringLiteral("Infos sur le programme en cours"), pInformation_);
    gbInfoProgEnCours_->setObjectName(QStringLiteral("gbInfoProgEnCours"));
    gbInfoProgEnCours_->setGeometry(496, 8, 281, 97);
    FillBackground(gbInfoProgEnCours_, clMoneyGreen);
    leNbEquation_ = CounterEdit(gbInfoProgEnCours_, "leNbEquation", QStringLiteral("Nbre d'équations"), 208, 17);
    leNbOctet_ = CounterEdit(gbInfoProgEnCours_, "leNbOctet", QStringLiteral("Nbre d'octets (256 max)"), 208, 57);
}

// ---- Reading the program ----

const TProgramme* TDevelopperFrame::Prog() const { return doc_ ? &doc_->Programme() : nullptr; }

const TEquation* TDevelopperFrame::ShownEquation() const
{
    const TProgramme* p = Prog();
    if (!p || tcEquation_->count() == 0)
        return nullptr;
    return p->GetEquation(tcEquation_->currentIndex());
}

QString TDevelopperFrame::Text(const char* key) const { return ctx_.Dico ? ctx_.Dico->Text(key) : QString(); }

void TDevelopperFrame::SetStatus(const QString& text)
{
    if (ctx_.Host)
        ctx_.Host->SetStatus(ToCp1252(text));
}

void TDevelopperFrame::SetCaption(const QString& text)
{
    if (ctx_.Host)
        ctx_.Host->SetCaption(ToCp1252(text));
}

bool TDevelopperFrame::Ask(const QString& title, const QString& text)
{
    return ctx_.Prompt && ctx_.Prompt->MessageBox(title, text, BoxStyle::Question) == BoxAnswer::Yes;
}

void TDevelopperFrame::Warn(const QString& title, const QString& text, bool error)
{
    if (ctx_.Prompt)
        ctx_.Prompt->MessageBox(title, text, error ? BoxStyle::Error : BoxStyle::Warning);
}

// ---- The document and the views ----

void TDevelopperFrame::SetDocument(TProgramDocument* document)
{
    if (doc_)
        disconnect(doc_, nullptr, this, nullptr);
    doc_ = document;
    HideOperandEditor();
    if (!doc_) {
        UpdateUndoActions();
        return;
    }
    connect(doc_, &TProgramDocument::Changed, this, &TDevelopperFrame::SyncFromDocument);
    connect(doc_, &TProgramDocument::CaptionChanged, this, &TDevelopperFrame::SetCaption);
    QUndoStack* stack = doc_->UndoStack();
    connect(stack, &QUndoStack::canUndoChanged, this, &TDevelopperFrame::UpdateUndoActions);
    connect(stack, &QUndoStack::canRedoChanged, this, &TDevelopperFrame::UpdateUndoActions);
    SyncFromDocument(TProgramDocument::Everything);
}

void TDevelopperFrame::SyncFromDocument(int what)
{
    const int before = tcEquation_->currentIndex();
    SyncTabs();
    if (tcEquation_->currentIndex() != before)
        HideOperandEditor();
    if (what & TProgramDocument::NameSource)
        RefreshNamesIfNeeded();
    UpdateCounters();
    RefreshSheet();
    if (tcEquation_->count() > 0)
        DeriveCommandStates();
    else if (what & TProgramDocument::Equations)
        pbSuppEquation_->setEnabled(false);
    UpdateUndoActions();
}

void TDevelopperFrame::SyncTabs()
{
    const TProgramme* p = Prog();
    const int n = p ? p->GetNbEquation() : 0;
    QSignalBlocker quiet(tcEquation_);
    while (tcEquation_->count() > n)
        tcEquation_->removeTab(tcEquation_->count() - 1);
    for (int i = 0; i < n; ++i) {
        const QString caption = FromCp1252(p->GetEquation(i)->GetNom());
        if (i < tcEquation_->count()) {
            if (tcEquation_->tabText(i) != caption)
                tcEquation_->setTabText(i, caption);
        } else {
            tcEquation_->addTab(caption);
        }
    }
    if (n == 0)
        return;
    int current = doc_ ? doc_->Current() : tcEquation_->currentIndex();
    if (current < 0 || current >= n) {
        current = 0;
        if (doc_)
            doc_->SetCurrentQuietly(0);
    }
    tcEquation_->setCurrentIndex(current);
    tcEquation_->update();
}

void TDevelopperFrame::RebuildTabs()
{
    if (doc_) {
        SyncFromDocument(TProgramDocument::Everything);
        return;
    }
    QSignalBlocker quiet(tcEquation_);
    FillEquationTabs(tcEquation_, Prog());
}

void TDevelopperFrame::RefreshSheet() { dgEquation_->viewport()->update(); }

void TDevelopperFrame::WithdrawTransferButtons()
{
    pbDownloadProg_->hide();
    pbUploadProg_->hide();
}

void TDevelopperFrame::OfferTransferButtons()
{
    pbDownloadProg_->show();
    pbUploadProg_->show();
    DeriveCommandStates();
}

void TDevelopperFrame::DeriveCommandStates()
{
    if (transferRunning_ || tcEquation_->count() == 0)
        return;
    for (QWidget* w : std::initializer_list<QWidget*>{pbEnregistrerProg_, pbDownloadProg_, tbEquation_, pbNewEquation_,
                                                      pbSuppEquation_})
        w->setEnabled(true);
    for (QWidget* w : std::initializer_list<QWidget*>{pbConfigDescriptif_, pbConfigFacade_, pbConfigConnecteur_,
                                                      pbConfigParamK_, pbPrint_})
        w->setEnabled(pbEnregistrerProg_->isEnabled());
}

void TDevelopperFrame::EnableAllCommands()
{
    for (QWidget* w : std::initializer_list<QWidget*>{pbEnregistrerProg_, pbDownloadProg_, pbNewEquation_,
                                                      pbSuppEquation_, pbConfigDescriptif_, pbConfigFacade_,
                                                      pbConfigConnecteur_, pbConfigParamK_, pbPrint_, tbEquation_})
        w->setEnabled(true);
    tbEquation_->show();
}

void TDevelopperFrame::UpdateUndoActions()
{
    const QUndoStack* stack = doc_ ? doc_->UndoStack() : nullptr;
    miAnnuler_->setEnabled(stack && stack->canUndo() && !transferRunning_);
    miRetablir_->setEnabled(stack && stack->canRedo() && !transferRunning_);
}

void TDevelopperFrame::UpdateCounters()
{
    for (TLabeledEdit* e : {leNbEquation_, leNbOctet_}) {
        QPalette pal = e->palette();
        pal.setColor(QPalette::Text, clLime);
        e->setPalette(pal);
    }
    const TProgramme* p = Prog();
    if (!p || p->GetNbEquation() == 0) {
        leNbEquation_->setText(QStringLiteral("0"));
        leNbOctet_->setText(QStringLiteral("0"));
        return;
    }
    const int bytes = p->GetNbOctet();
    if (bytes >= 200) {
        QPalette pal = leNbOctet_->palette();
        pal.setColor(QPalette::Text, bytes >= 250 ? clRed : clYellow);
        leNbOctet_->setPalette(pal);
    }
    leNbOctet_->setText(QString::number(bytes));
    leNbEquation_->setText(QString::number(p->GetNbEquation()));
}

// ---- The sheet ----

void TDevelopperFrame::HideOperandEditor()
{
    cbBit_->hide();
    pbInverseBit_->hide();
}

void TDevelopperFrame::PlaceOperandEditor()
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

void TDevelopperFrame::dgEquationSelectCell(int column, int row)
{
    const TEquation* e = ShownEquation();
    if (!e || !e->HasShape() || column < 0 || row < 0 || column >= ShapeColumns || row >= ShapeRows)
        return;
    if (transferRunning_) {
        HideOperandEditor();
        return;
    }
    const int symbol = EquationShapes[e->GetType()].Symbol[row][column];
    if (!TakesOperand(symbol)) {
        HideOperandEditor();
        return;
    }
    dgEquation_->scrollTo(dgEquation_->model()->index(row, column));
    PlaceOperandEditor();
    cbBit_->setEditText(OperandLabel(CellOperand(*e, column, row)));
    cbBit_->show();
    cbBit_->raise();
    pbInverseBit_->show();
}

void TDevelopperFrame::cbBitKeyPress(int key)
{
    if (key == 27) {
        HideOperandEditor();
        dgEquation_->setFocus();
        return;
    }
    if (key != 13)
        return;
    // An entry is selected when the text is one of the list's names.
    const int entry = cbBit_->findText(cbBit_->currentText(), Qt::MatchFixedString);
    if (entry < 0)
        return;
    const QString text = cbBit_->itemText(entry);
    cbBit_->hide();
    dgEquation_->setFocus();
    const TEquation* e = ShownEquation();
    const int column = dgEquation_->currentColumn();
    const int row = dgEquation_->currentRow();
    if (!doc_ || !e || !e->HasShape() || transferRunning_ || column < 0 || row < 0)
        return;
    const int slot = EquationShapes[e->GetType()].Slot[row][column];
    doc_->SetOperand(tcEquation_->currentIndex(), slot, ToCp1252(text), column == ShapeColumns - 1);
    RefreshSheet();
}

void TDevelopperFrame::dgEquationKeyPress(int key)
{
    if (key == 27 && cbBit_->isVisible())
        HideOperandEditor();
}

void TDevelopperFrame::dgEquationKeyDown(int key, Qt::KeyboardModifiers shift)
{
    if (!(shift & Qt::ControlModifier))
        return;
    if (key == 71 || key == 103)
        DeplacergaucheClick();
    else if (key == 68 || key == 100)
        DeplacerdroiteClick();
}

void TDevelopperFrame::tcEquationChange(int index)
{
    HideOperandEditor();
    if (doc_)
        doc_->SetCurrent(index);
    RefreshSheet();
}

void TDevelopperFrame::pbInverseBitClick()
{
    const TEquation* e = ShownEquation();
    const int column = dgEquation_->currentColumn();
    const int row = dgEquation_->currentRow();
    if (!doc_ || !e || !e->HasShape() || transferRunning_ || column < 0 || row < 0)
        return;
    const int slot = EquationShapes[e->GetType()].Slot[row][column];
    doc_->InvertOperand(tcEquation_->currentIndex(), slot);
    RefreshSheet();
}

void TDevelopperFrame::pmEquationPopup()
{
    const bool tabs = tcEquation_->count() > 0 && !transferRunning_;
    miSupprimer_->setEnabled(tabs);
    miRenommer_->setEnabled(tabs);
    Deplacergauche_->setEnabled(!transferRunning_);
    Deplacerdroite_->setEnabled(!transferRunning_);
    UpdateUndoActions();
}

void TDevelopperFrame::pbfermer1Click()
{
    if (transferRunning_)
        return;
    HideOperandEditor();
    hide();
    emit FrameClosed();
}

bool TDevelopperFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const int code = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ? 13
            : key->key() == Qt::Key_Escape                                           ? 27
                                                                                     : key->key();
        if (watched == cbBit_ || watched == cbBit_->lineEdit()) {
            if (code == 13 || code == 27) {
                cbBitKeyPress(code);
                return true;
            }
        } else if (watched == dgEquation_) {
            if (code == 27) {
                dgEquationKeyPress(code);
                return true;
            }
            if (key->modifiers() & Qt::ControlModifier) {
                dgEquationKeyDown(code, key->modifiers());
                if (code == Qt::Key_G || code == Qt::Key_D)
                    return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- The operand pick list ----

void TDevelopperFrame::FillPickList()
{
    QStringList names;
    names.reserve(int(operands_.Entries().size()));
    for (const std::string& name : operands_.Entries())
        names << FromCp1252(name);
    const QString shown = cbBit_->currentText();
    cbBit_->clear();
    cbBit_->addItems(names);
    if (cbBit_->count() > 0)
        cbBit_->setCurrentIndex(0);
    if (cbBit_->isVisible())
        cbBit_->setEditText(shown);
}

QStringList TDevelopperFrame::PickListEntries() const
{
    QStringList names;
    for (int i = 0; i < cbBit_->count(); ++i)
        names << cbBit_->itemText(i);
    return names;
}

void TDevelopperFrame::LoadAddressing()
{
    TAdressage& table = ctx_.Config ? ctx_.Config->Adressage : SpareAdressage();
    operands_.LoadAddressing(TIniFile(ctx_.SettingsPath).ReadSection("ADRESSAGE"), table);
    FillPickList();
    namesShown_ = QByteArrayLiteral("generic");
}

void TDevelopperFrame::RenameFacadeOperands()
{
    if (const TProgramme* p = Prog()) {
        operands_.RenameFacadeOperands(*p, ctx_.Config ? ctx_.Config->Adressage : SpareAdressage());
        FillPickList();
    }
}

void TDevelopperFrame::RenameConnectorOperands()
{
    if (const TProgramme* p = Prog()) {
        operands_.RenameConnectorOperands(*p, ctx_.Config ? ctx_.Config->Adressage : SpareAdressage());
        FillPickList();
    }
}

namespace {

// What the pick list of a program with its own names is built from.
QByteArray ProgramNamesKey(const TProgramme& p)
{
    QByteArray key("program");
    for (const std::string& text : p.Facade)
        key += '\n' + QByteArray::fromStdString(text);
    for (const std::string& text : p.Mic)
        key += '\n' + QByteArray::fromStdString(text);
    return key;
}

} // namespace

void TDevelopperFrame::RefreshOperandList()
{
    const TProgramme* p = Prog();
    if (!p) {
        LoadAddressing();
        return;
    }
    operands_.Refresh(TIniFile(ctx_.SettingsPath).ReadSection("ADRESSAGE"), *p,
                      ctx_.Config ? ctx_.Config->Adressage : SpareAdressage());
    FillPickList();
    namesShown_ = ProgramNamesKey(*p);
}

void TDevelopperFrame::RefreshNamesIfNeeded()
{
    if (!doc_)
        return;
    if (doc_->Names() == TProgramDocument::OperandNames::Generic) {
        if (namesShown_ != "generic")
            LoadAddressing();
    } else if (namesShown_ != ProgramNamesKey(doc_->Programme())) {
        RefreshOperandList();
    }
}

// ---- Program commands ----

bool TDevelopperFrame::ConfirmReplaceProgram()
{
    if (tcEquation_->count() == 0)
        return true;
    return !ctx_.Prompt ||
        ctx_.Prompt->MessageBox(Text("TitreMess4"), Text("Mess4"), BoxStyle::Question) != BoxAnswer::No;
}

void TDevelopperFrame::pbNouveauProgClick()
{
    if (!doc_ || !ctx_.Prompt || transferRunning_ || !ConfirmReplaceProgram())
        return;
    // The three dialogs fill a new program aside; the program shown changes only when
    // all three are validated, so a cancel anywhere leaves everything as it was.
    TProgramme fresh(doc_->Programme());
    fresh.Reset();
    bool validated = ctx_.EditDescription && ctx_.EditDescription(fresh, this);
    bool six = true;
    if (validated) {
        TFacadeDlg facade(fresh, ctx_.ExeDir, *ctx_.Prompt, this);
        validated = facade.exec() == QDialog::Accepted;
        six = facade.SixTouches();
    }
    if (validated)
        validated = ctx_.EditConnectors && ctx_.EditConnectors(fresh, this);
    if (!validated)
        return;
    fresh.NbTouches = six ? 6 : 8;
    HideOperandEditor();
    doc_->NewProgramme(fresh, Text("Texte3"));
    RefreshOperandList();
    SetCaption(Text("Texte3"));
    EnableAllCommands();
}

void TDevelopperFrame::pbOuvrirProgClick()
{
    if (!doc_ || !ctx_.Prompt || transferRunning_ || !ConfirmReplaceProgram())
        return;
    const QString dir = doc_->FilePath().isEmpty() ? QString() : QFileInfo(doc_->FilePath()).absolutePath();
    const QString path =
        ctx_.Prompt->OpenFileName(DicoText("TitreOuvrirProgramme", "Ouvrir un programme"), dir, ProgramFilter());
    if (path.isEmpty())
        return;
    OpenProgramFile(path);
}

bool TDevelopperFrame::OpenProgramFile(const QString& path)
{
    if (!doc_ || !path.endsWith(QStringLiteral(".KRV")))
        return false;
    const QString caption = Text("Texte5") + QDir::toNativeSeparators(path);
    QStringList problems;
    const bool opened = doc_->Open(path, caption, &problems);
    if (opened) {
        HideOperandEditor();
        tbEquation_->setEnabled(true);
        RefreshOperandList();
        RefreshSheet();
        SetCaption(caption);
        tbEquation_->show();
    }
    if (!problems.isEmpty()) {
        const QString title =
            Text("TitreMess6").isEmpty() ? DicoText("TitreAttention", "Attention") : Text("TitreMess6");
        const QString text = opened
            ? DicoText("FichierLuEnPartie", "Le programme a été ouvert, mais le fichier %1 n'a pas été lu en entier :",
                       QDir::toNativeSeparators(path)) +
                QStringLiteral("\n\n") + problems.join(QLatin1Char('\n'))
            : problems.join(QLatin1Char('\n'));
        Warn(title, text);
    }
    return opened;
}

void TDevelopperFrame::pbEnregistrerProgClick()
{
    if (!doc_ || !ctx_.Prompt || transferRunning_)
        return;
    // Every save passes through the parameters (they also count the equations).
    TProgramme edited(doc_->Programme());
    {
        TParametreBasDlg parametres(edited, *ctx_.Prompt, this, ctx_.ExeDir);
        if (parametres.exec() != QDialog::Accepted)
            return;
    }
    doc_->ChangeParametres(edited);
    UpdateCounters();

    const QString dir = doc_->FilePath().isEmpty() ? QString() : QFileInfo(doc_->FilePath()).absolutePath();
    const QString chosen = ctx_.Prompt->SaveFileName(DicoText("TitreEnregistrerProgramme", "Enregistrer le programme"),
                                                     dir, ProgramFilter());
    if (chosen.isEmpty())
        return;
    const QString target = TProgramme::KrvTarget(chosen);
    // The existing file is not removed first: the new one replaces it whole once written,
    // and a failed write leaves it as it was.
    if (QFileInfo::exists(target) &&
        !Ask(Text("TitreMess6"), QStringLiteral("Le fichier ") + QDir::toNativeSeparators(chosen) + Text("Mess5")))
        return;
    const QString caption = Text("Texte5") + QDir::toNativeSeparators(target);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    const bool saved = doc_->Save(chosen, caption, &error);
    QApplication::restoreOverrideCursor();
    if (!saved) {
        Warn(DicoText("TitreEnregistrer", "Enregistrer"), error, true);
        return;
    }
    SetCaption(caption);
}

void TDevelopperFrame::pbAjoutEquationClick()
{
    if (!doc_ || transferRunning_ || !ctx_.ChooseEquationType)
        return;
    TEquation e;
    const std::string name = "Equation" + std::to_string(doc_->Programme().GetNbEquation() + 1);
    e.SetNom(name);
    // The chooser has no cancel: whatever way it closes, its type is taken.
    e.SetType(ctx_.ChooseEquationType(this));
    const int used = doc_->Programme().GetNbOctet();
    if (used + e.GetNbBits() + 1 > MemoireProgramme) {
        SetStatus(QStringLiteral("Impossible d'ajouter cette équation, mémoire pleine !"));
        return;
    }
    HideOperandEditor();
    doc_->AddEquation(e);
    pbSuppEquation_->setEnabled(true);
    SetStatus(QStringLiteral("Equation ") + FromCp1252(name) + QStringLiteral(" ajoutée !"));
}

void TDevelopperFrame::pbSuppEquationClick()
{
    if (!doc_ || transferRunning_ || tcEquation_->count() == 0)
        return;
    const int i = tcEquation_->currentIndex();
    const QString caption = tcEquation_->tabText(i);
    if (Ask(Text("TitreMess2"), Text("Mess2") + QStringLiteral(" ") + caption + QStringLiteral(" ?"))) {
        HideOperandEditor();
        const int remaining = tcEquation_->count() - 1;
        doc_->DeleteEquation(i, remaining == 0 ? -1 : (i == 0 ? 0 : i - 1));
        UpdateCounters();
        SetStatus(QStringLiteral("Equation ") + caption + QStringLiteral(" supprimée !"));
    }
    if (tcEquation_->count() == 0)
        pbSuppEquation_->setEnabled(false);
}

void TDevelopperFrame::miRenommerClick()
{
    if (!doc_ || !ctx_.Prompt || transferRunning_ || tcEquation_->count() == 0)
        return;
    const int i = tcEquation_->currentIndex();
    bool ok = false;
    const QString name =
        ctx_.Prompt->InputText(DicoText("TitreRenommer", "Renommer l'équation : %1", tcEquation_->tabText(i)),
                               DicoText("InviteNom", "Nom"), QString(), &ok);
    if (ok && !name.isEmpty())
        doc_->RenameEquation(i, ToCp1252(name));
}

void TDevelopperFrame::DeplacergaucheClick()
{
    const int i = tcEquation_->currentIndex();
    if (!doc_ || transferRunning_ || i < 1)
        return;
    doc_->MoveEquation(i, i - 1);
}

void TDevelopperFrame::DeplacerdroiteClick()
{
    const int i = tcEquation_->currentIndex();
    if (!doc_ || transferRunning_ || i < 0 || i >= tcEquation_->count() - 1)
        return;
    doc_->MoveEquation(i, i + 1);
}

void TDevelopperFrame::pbConfigDescriptifClick()
{
    if (!doc_ || transferRunning_ || !ctx_.EditDescription)
        return;
    TProgramme edited(doc_->Programme());
    if (ctx_.EditDescription(edited, this))
        doc_->ChangeDescription(edited);
}

void TDevelopperFrame::pbConfigConnecteurClick()
{
    if (!doc_ || transferRunning_ || !ctx_.EditConnectors)
        return;
    TProgramme edited(doc_->Programme());
    ctx_.EditConnectors(edited, this);
    // The dialog writes only when validated; the list takes the program's names however it closed.
    doc_->ChangeConnectors(edited);
    RefreshOperandList();
}

void TDevelopperFrame::pbConfigFacadeClick()
{
    if (!doc_ || !ctx_.Prompt || transferRunning_)
        return;
    TProgramme edited(doc_->Programme());
    bool six = true;
    {
        TFacadeDlg facade(edited, ctx_.ExeDir, *ctx_.Prompt, this);
        facade.exec();
        six = facade.SixTouches();
    }
    // The key count picked counts even when the dialog was not validated.
    edited.NbTouches = six ? 6 : 8;
    doc_->ChangeFacade(edited);
    RefreshOperandList();
}

void TDevelopperFrame::pbConfigParamKClick()
{
    if (!doc_ || !ctx_.Prompt || transferRunning_)
        return;
    TProgramme edited(doc_->Programme());
    TParametreBasDlg parametres(edited, *ctx_.Prompt, this, ctx_.ExeDir);
    if (parametres.exec() == QDialog::Accepted) {
        doc_->ChangeParametres(edited);
        UpdateCounters();
    }
}

void TDevelopperFrame::pbPrintClick()
{
    if (ctx_.PrintTechnicalFile && !transferRunning_)
        ctx_.PrintTechnicalFile(this);
}

void TDevelopperFrame::Undo()
{
    if (!doc_ || transferRunning_ || !doc_->UndoStack()->canUndo())
        return;
    HideOperandEditor();
    doc_->UndoStack()->undo();
}

void TDevelopperFrame::Redo()
{
    if (!doc_ || transferRunning_ || !doc_->UndoStack()->canRedo())
        return;
    HideOperandEditor();
    doc_->UndoStack()->redo();
}

// ---- The transfers ----

// Runs a job of the link session with the frame locked, and hands its result to done on
// this thread. False, with a box saying why, when the session refuses it.
bool TDevelopperFrame::StartTransfer(const QString& name, TLinkSession::Job job,
                                     std::function<void(const TJobResult&)> done)
{
    if (!ctx_.Link)
        return false;
    DisableForTransfer();
    QString refusal;
    auto finish = [this, done = std::move(done)](const TJobResult& r) {
        EnableAfterTransfer();
        done(r);
    };
    if (ctx_.Link->Start(name, std::move(job), this, std::move(finish), &refusal))
        return true;
    EnableAfterTransfer();
    Warn(name, refusal, false);
    return false;
}

void TDevelopperFrame::pbDownloadProgClick()
{
    if (transferRunning_ || !doc_ || !ctx_.Config)
        return;
    // The job is known by the button's caption (a refusal and a busy link name it).
    StartTransfer(pbDownloadProg_->text(),
                  jobs::DownloadProgramme(doc_->Programme(), ctx_.Config->Adressage, ctx_.Transfer),
                  [this](const TJobResult& r) {
                      if (r.Ok)
                          return;
                      if (r.Refusal == QLatin1String(jobs::IncompleteRefusal)) {
                          Warn(Text("TitreMess7"), Text("Mess7"), true);
                          return;
                      }
                      if (!r.Refusal.isEmpty()) { // nothing was sent (the log file cannot be written...)
                          Warn(Text("TitreMess3"), r.Refusal, true);
                          return;
                      }
                      if (r.Cancelled && r.Detail.isEmpty())
                          return; // "ABANDONNER" during the identification: nothing sent
                      // Where the transfer or its check gave up, after "Erreur de transfert !".
                      if (!r.Detail.isEmpty() && ctx_.Host)
                          ctx_.Host->SetStatus(ToCp1252(QStringLiteral("Erreur de transfert ! ") + r.Detail));
                      Warn(Text("TitreMess3"), Text("Mess3"), true);
                  });
}

void TDevelopperFrame::pbUploadProgClick()
{
    if (transferRunning_ || !doc_ || !ctx_.Config || !ConfirmReplaceProgram())
        return;
    StartTransfer(pbUploadProg_->text(), jobs::UploadProgramme(ctx_.Config->Adressage, true, true),
                  [this, title = pbUploadProg_->text()](const TJobResult& r) {
                      if (!r.Programme)
                          return; // the identification was abandoned: nothing read, nothing said
                      if (!r.Ok) {
                          // A read that did not come whole replaces nothing.
                          Warn(title,
                               DicoText("LectureIncomplete",
                                        "Le programme du bloc n'a pas pu être lu en entier ; "
                                        "le programme affiché est conservé.") +
                                   QStringLiteral("\n\n") + r.Problems.join(QLatin1Char('\n')),
                               true);
                          return;
                      }
                      doc_->ReplaceFromBlock(*r.Programme, window()->windowTitle());
                      ShowReadBack();
                      if (!r.Problems.isEmpty())
                          Warn(title,
                               DicoText("LuAvecProblemes", "Le bloc a été lu, mais :") + QStringLiteral("\n\n") +
                                   r.Problems.join(QLatin1Char('\n')),
                               false);
                  });
}

void TDevelopperFrame::DisableForTransfer()
{
    if (transferRunning_)
        return;
    transferRunning_ = true;
    HideOperandEditor();
    lockedByTransfer_.clear();
    for (QWidget* w : std::initializer_list<QWidget*>{
             pbfermer1_, pbNouveauProg_, pbOuvrirProg_, pbEnregistrerProg_, pbDownloadProg_, pbUploadProg_, pbPrint_,
             tbEquation_, pbConfigDescriptif_, pbConfigConnecteur_, pbConfigFacade_, pbConfigParamK_}) {
        lockedByTransfer_.emplace_back(w, w->isEnabled());
        w->setEnabled(false);
    }
    UpdateUndoActions();
}

void TDevelopperFrame::EnableAfterTransfer()
{
    if (!transferRunning_)
        return;
    transferRunning_ = false;
    for (const auto& [w, enabled] : lockedByTransfer_)
        w->setEnabled(enabled);
    lockedByTransfer_.clear();
    DeriveCommandStates();
    UpdateUndoActions();
}

void TDevelopperFrame::ShowReadBack()
{
    HideOperandEditor();
    LoadAddressing();
    if (tcEquation_->count() > 0) {
        tcEquation_->setCurrentIndex(0);
        if (doc_)
            doc_->SetCurrent(0);
    }
    RefreshSheet();
}

} // namespace ziv
