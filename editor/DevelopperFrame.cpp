/*
 * Builds developer mode. It creates two stacked toolbars made of button rows, and the sheet,
 * commands, transfers and tests parts each add their buttons to the rows they are given. The frame
 * routes the sheet's requests to the commands part and ties the transfers' running state to Lock.
 * shown_ is the document on screen; the frame follows its change signals to refresh the
 * shared-coil warning and the digest label. SetDocument switches that following and passes the
 * document to every part, with an owned spare document standing in when none is given.
 */
#include "editor/DevelopperFrame.h"

#include "document/ProgramDocument.h"
#include "editor/EditorSupport.h"
#include "editor/EquationSheet.h"
#include "editor/ProgramCommands.h"
#include "editor/ProgramTests.h"
#include "editor/Transfers.h"
#include "link/ProgramDigest.h"
#include "model/ConfigSysteme.h"
#include "model/Dictionary.h"
#include "model/Explanation.h"
#include "model/OperandList.h"
#include "ui/AppContext.h"
#include "ui/Pictures.h"
#include "ui/WindowStyle.h"

#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

namespace ziv {

namespace {

// Each toolbar is a 29-pixel-high frameless strip with a left-aligned horizontal layout; the two
// are placed at y = 0 and y = 29.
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

// A row of a toolbar that a part fills with its buttons: spaced as the toolbar's own.
QBoxLayout* Row(QWidget* bar)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    // The cast relies on the bar having the QHBoxLayout that Toolbar gives it.
    static_cast<QBoxLayout*>(bar->layout())->addLayout(row);
    return row;
}

} // namespace

TDevelopperFrame::TDevelopperFrame(TAppContext& ctx, QWidget* parent)
    : QWidget(parent)
    , ctx_(ctx)
    , spare_(new TProgramDocument(this))
{
    setObjectName(QStringLiteral("DevelopperFrame"));
    resize(800, 600);
    FillBackground(this, clSkyBlue);
    // Chosen before the parts are created, because each part is built on this document.
    TProgramDocument& document = ctx_.Document ? *ctx_.Document : *spare_;

    // The program toolbar: the close button, the file commands, the transfers, the print.
    QWidget* programmeBar = Toolbar(this, "tbProgramme", 0, 800);
    pbFermer1_ = AddGlyphButton(static_cast<QBoxLayout*>(programmeBar->layout()), "pbFermer1",
                                GlyphIcon(ctx_.ExeDir, "Fermer.bmp", QStyle::SP_DialogCloseButton, style()),
                                DicoText("BulleFermer", "Fermer"));
    connect(pbFermer1_, &QToolButton::clicked, this, &TDevelopperFrame::pbFermer1Click);
    // Rows are added left to right: close, file, transfers, print, then the comparison row. The
    // tests share that last row, since testRow is the same layout as compareRow.
    TCommandPlaces places;
    places.File = Row(programmeBar);
    QBoxLayout* transferRow = Row(programmeBar);
    places.Print = Row(programmeBar);
    // After the print button, so that the toolbar's other controls keep their places: the
    // comparison with the block and the program's acceptance test, in one row.
    QBoxLayout* compareRow = Row(programmeBar);
    QBoxLayout* testRow = compareRow;
    // The equation toolbar: add and delete an equation, invert an operand.
    tbEquation_ = Toolbar(this, "tbEquation", 29, 800);
    places.Equation = Row(tbEquation_);
    QBoxLayout* inversionRow = Row(tbEquation_);

    // The sheet puts its inversion button in the equation toolbar's second row.
    sheet_ = CreateEquationSheet(ctx_, document, inversionRow, this);
    sheet_->move(3, 98);
    commands_ = CreateProgramCommands(ctx_, document, places, this);
    commands_->move(4, 432);
    transfers_ = CreateTransfers(ctx_, document, transferRow, this, compareRow);
    tests_ = new TProgramTests(ctx_, document, testRow, this);

    // Deleting, renaming, moving, undoing and redoing asked for in the sheet are carried out by
    // the commands part.
    connect(sheet_, &IEquationSheet::DeleteRequested, commands_, &IProgramCommands::DeleteEquation);
    connect(sheet_, &IEquationSheet::RenameRequested, commands_, &IProgramCommands::RenameEquation);
    connect(sheet_, &IEquationSheet::MoveRequested, commands_, &IProgramCommands::MoveEquation);
    connect(sheet_, &IEquationSheet::UndoRequested, commands_, &IProgramCommands::Undo);
    connect(sheet_, &IEquationSheet::RedoRequested, commands_, &IProgramCommands::Redo);
    // Once editing starts, the download is offered and the equation toolbar appears. The check
    // below does the same for a document that is already being edited when the frame is built.
    connect(commands_, &IProgramCommands::EditingStarted, this, [this] {
        transfers_->OfferDownload();
        tbEquation_->show();
    });
    connect(transfers_, &ITransfers::RunningChanged, this, &TDevelopperFrame::Lock);
    if (commands_->Editing())
        transfers_->OfferDownload();
    else
        tbEquation_->hide();

    // Two equations that write one coil: only the last one counts, a frequent mistake. Said
    // in the free band between the toolbars and the sheet, in full sight: the main window's
    // status bar covers the frame below its lower panel.
    lbMemeBobine_ = new QLabel(this);
    lbMemeBobine_->setObjectName(QStringLiteral("lMemeBobine"));
    lbMemeBobine_->setGeometry(8, 59, 784, 38);
    lbMemeBobine_->setWordWrap(true);
    lbMemeBobine_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont warningFont = lbMemeBobine_->font();
    warningFont.setBold(true);
    lbMemeBobine_->setFont(warningFont);
    SetColour(lbMemeBobine_, QPalette::WindowText, clMaroon);
    lbEmpreinte_ = new QLabel(this);
    lbEmpreinte_->setObjectName(QStringLiteral("lbEmpreinte"));
    lbEmpreinte_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lbEmpreinte_->hide();
    // shown_ must be set before Follow and UpdateCoilWarning, since both use it.
    shown_ = &document;
    Follow(*shown_, true);
    UpdateCoilWarning();

    if (ctx_.Translator)
        ctx_.Translator->TranslateControls(this);
    // The frame starts hidden; ShowForEditing is what shows it.
    hide();
}

void TDevelopperFrame::UpdateCoilWarning()
{
    // Without a configuration, a default table is used and not refreshed. Otherwise a copy of the
    // configured addressing is refreshed against the program before the coils are compared.
    TAdressage table = ctx_.Config ? ctx_.Config->Adressage : TAdressage();
    if (ctx_.Config)
        TOperandList().Refresh(ctx_.Config->Adressage.Entries(), shown_->Programme(), table);
    const QString warning = SharedCoilsWarning(SharedCoils(shown_->Programme(), table));
    lbMemeBobine_->setText(warning);
    lbMemeBobine_->setToolTip(warning);
    // An empty warning means no coil is shared, and the label hides.
    lbMemeBobine_->setVisible(!warning.isEmpty());
}

void TDevelopperFrame::Follow(TProgramDocument& document, bool follow)
{
    if (!follow) {
        disconnect(&document, nullptr, this, nullptr);
        return;
    }
    connect(&document, &TProgramDocument::Changed, this, &TDevelopperFrame::UpdateCoilWarning);
    connect(&document, &TProgramDocument::Changed, this, &TDevelopperFrame::UpdateDigest);
    connect(&document, &TProgramDocument::ModifiedChanged, this, &TDevelopperFrame::UpdateDigest);
    connect(&document, &TProgramDocument::CaptionChanged, this, &TDevelopperFrame::UpdateDigest);
}

void TDevelopperFrame::UpdateDigest()
{
    // lbEmpreinte_ is a QPointer: it turns null when the status bar that owns it is destroyed
    // before the frame.
    if (!lbEmpreinte_)
        return;
    // The program as its file holds it: a program edited since is not what a flash of the
    // file gives; one that cannot be sent has none.
    QString digest;
    // The isHidden test means the call from hideEvent clears the digest, so the label disappears
    // with the frame.
    if (!isHidden() && !shown_->FilePath().isEmpty() && !shown_->IsModified()) {
        TAdressage table = ctx_.Config ? ctx_.Config->Adressage : TAdressage();
        if (ctx_.Config)
            TOperandList().Refresh(ctx_.Config->Adressage.Entries(), shown_->Programme(), table);
        digest = ProgramDigest(shown_->Programme(), table);
    }
    // The text and tooltip are rewritten even when the digest is empty, and the label is then
    // hidden.
    lbEmpreinte_->setText(DicoText("DevEmpreinte", "Empreinte %1", ShortDigest(digest)));
    lbEmpreinte_->setToolTip(DicoText("DevEmpreinteBulle",
                                      "Empreinte du programme de %1 (ce qu'un flashage écrit dans le bloc) : %2",
                                      QFileInfo(shown_->FilePath()).fileName(), digest));
    lbEmpreinte_->setVisible(!digest.isEmpty());
}

void TDevelopperFrame::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Showing the frame brings the digest back for a saved program.
    UpdateDigest();
}

void TDevelopperFrame::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    UpdateDigest();
}

TDevelopperFrame::~TDevelopperFrame()
{
    // The parts go before the spare document they may show.
    delete tests_;
    delete transfers_;
    delete commands_;
    delete sheet_;
}

void TDevelopperFrame::SetDocument(TProgramDocument* document)
{
    TProgramDocument& shown = document ? *document : *spare_;
    // Signals are reconnected only when the document really changes. Reconnecting the same one
    // would add duplicate connections and update twice per change.
    if (shown_ != &shown) {
        Follow(*shown_, false);
        shown_ = &shown;
        Follow(*shown_, true);
    }
    // Both labels are refreshed even when the same document is given again.
    UpdateCoilWarning();
    UpdateDigest();
    sheet_->SetDocument(shown);
    commands_->SetDocument(shown);
    transfers_->SetDocument(shown);
    tests_->SetDocument(shown);
}

void TDevelopperFrame::ShowForEditing()
{
    sheet_->Redraw();
    commands_->Redraw();
    // The toolbar's visibility follows the editing state each time the frame is shown.
    tbEquation_->setVisible(commands_->Editing());
    show();
    raise();
}

bool TDevelopperFrame::OpenProgramFile(const QString& path) { return commands_->OpenProgramFile(path); }

bool TDevelopperFrame::OpenChosenFile(const QString& path)
{
    // Short-circuits, so no replace question is asked while a transfer runs.
    return !transfers_->Running() && commands_->OpenChosenFile(path);
}

bool TDevelopperFrame::Busy() const { return transfers_->Running(); }

void TDevelopperFrame::WithdrawTransferButtons() { transfers_->ShowButtons(false); }

void TDevelopperFrame::OfferTransferButtons() { transfers_->ShowButtons(true); }

void TDevelopperFrame::Lock(bool locked)
{
    // Called on each RunningChanged: closing, the equation toolbar and every part are disabled
    // together while a transfer runs.
    pbFermer1_->setEnabled(!locked);
    tbEquation_->setEnabled(!locked);
    tests_->SetLocked(locked);
    sheet_->SetLocked(locked);
    commands_->SetLocked(locked);
}

void TDevelopperFrame::pbFermer1Click()
{
    // Checked here as well as by the disabled button, so a close cannot happen during a transfer.
    if (transfers_->Running())
        return;
    hide();
    emit FrameClosed();
}

} // namespace ziv
