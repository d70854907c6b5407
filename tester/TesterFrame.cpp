/*
 * Builds the tester widget: a toolbar, one tab per equation over a read-only ladder sheet, and a
 * cream bottom panel with the voltage field and a red warning. It wires all of these to a
 * TTesterRun, which owns the link jobs and the scan timer and receives live_ by reference. The
 * run's callbacks and signals bring bytes, voltage readings, whole snapshots and end-of-run
 * events; the frame writes them into live_ and repaints. The sheet pulls its equation and pens
 * through lambdas at paint time, so a repaint is enough to show a new tab or new bits. A new
 * program, whether from a file, a block read or the comparison window, goes through TakeProgram or
 * RebuildTabs, which also hand the program to live_ and re-evaluate the run button.
 */
#include "tester/TesterFrame.h"

#include "document/ProgramDocument.h"
#include "drafting/CellDrawing.h"
#include "tester/BlockAcceptance.h"
#include "tester/RunButton.h"
#include "tester/TesterRun.h"
#include "tester/TesterWhy.h"
#include "tester/VoltageField.h"
#include "tester/WhyDlg.h"
#include "ui/CompareDlg.h"
#include "ui/LadderSheet.h"
#include "ui/Pictures.h"
#include "ui/WindowStyle.h"

#include "link/Jobs.h"
#include "model/Dictionary.h"
#include "model/Programme.h"
#include "model/Text.h"

#include <QDir>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>
#include <tuple>

namespace ziv {

namespace {
// Name under which the block read-back is queued; TTesterRun's IsRunJob does not list it, so End's
// Drop and CancelRunning leave this job in place.
const char* const UploadJob = "testeur-lecture";

} // namespace

TTesterFrame::TTesterFrame(TAppContext& ctx, QWidget* parent)
    : QWidget(parent)
    , ctx_(ctx)
{
    setObjectName(QStringLiteral("TesterFrame"));
    resize(792, 600);
    FillBackground(this, clSkyBlue);
    // Created before the widgets: the callbacks and connections below, and UpdateRunButton, all go
    // through run_.
    run_ = new TTesterRun(ctx_, live_, this);
    BuildToolbar();
    tcEquation_ = new TEquationTabBar(this);
    tcEquation_->setObjectName(QStringLiteral("tcEquation"));
    tcEquation_->setGeometry(3, 34, 787, 23);
    // The captions of the other tabs are white: on a dark strip, not on the frame's light blue.
    QPalette tabPal = tcEquation_->palette();
    tabPal.setColor(QPalette::WindowText, clBlue);
    tabPal.setColor(QPalette::Window, clTeal);
    tcEquation_->setPalette(tabPal);
    tcEquation_->setAutoFillBackground(true);
    connect(tcEquation_, &QTabBar::currentChanged, this, &TTesterFrame::tcEquationChange);

    // The developer's sheet, read-only: nothing to select, no pick list.
    dgEquation_ = CreateLadderSheet(this, QRect(3, 56, 786, 371));
    dgEquation_->setSelectionMode(QAbstractItemView::NoSelection);
    dgEquation_->setFocusPolicy(Qt::NoFocus);
    // Read at each paint, so switching tabs needs only a repaint (tcEquationChange calls
    // RefreshSheet).
    dgEquation_->EquationSource = [this] { return ShownEquation(); };
    // The sheet's third argument is ignored; the pen depends only on the cell and on live_.
    dgEquation_->SymbolPen = [this](int column, int row, int) { return SymbolPen(column, row); };

    BuildVoltagePanel();

    // What the run reads and finds reaches the sheet, the voltage and the run button.
    run_->Jobs().OnJobEnded = [this] { UpdateRunButton(); };
    // TTesterRun posts these through its UI sink, so they arrive on the widget's thread, one byte
    // at a time.
    run_->OnByte = [this](int index, const std::string& value) { ApplyByte(index, value); };
    run_->OnVoltage = [this](const std::string& value) { GetTensionBat(value); };
    // An abandoned identification pops the button up and leaves bits and voltage as they were.
    connect(run_, &TTesterRun::StartAbandoned, this, [this] {
        pbRun_->setChecked(false);
        UpdateRunButton();
    });
    connect(run_, &TTesterRun::Started, this, [this] {
        ShowRunButtonState(pbRun_, true);
        // No voltage of an earlier run stands before this run's first reading.
        ClearVoltage();
        UpdateRunButton();
    });
    connect(run_, &TTesterRun::Ended, this, &TTesterFrame::ShowRunEnded);
    connect(run_, &TTesterRun::OtherProgram, this, &TTesterFrame::ShowOtherProgram);
    // Only a whole scan replaces the snapshot and clears the grey "old values" look.
    connect(run_, &TTesterRun::Snapshot, this, [this](const TWorkingBits& bits) {
        live_.SetSnapshot(bits);
        SetStale(false);
    });
    // The first unanswered attempt greys the lit pens before the exchange has ended.
    connect(run_, &TTesterRun::LineSilent, this, [this] { SetStale(true); });
    connect(run_, &TTesterRun::BlockLost, this, [this] {
        ClearEtatBit();
        ClearVoltage();
    });
    connect(run_, &TTesterRun::ScanEnded, this, &TTesterFrame::ScanEnded);

    if (ctx_.Translator)
        ctx_.Translator->TranslateControls(this);
    // Without a link, the read, acceptance and comparison buttons are hidden; OfferTransferButtons
    // shows them again.
    if (!ctx_.Link) {
        pbUploadProg_->hide();
        acceptance_->ShowButton(false);
    }
    if (!ctx_.Link)
        pbCompareBloc_->hide();
    // A coil (or any operand) clicked: why its bit is on or off.
    connect(dgEquation_, &QTableWidget::cellClicked, this, [this](int row, int column) { ShowWhy(column, row); });
    // Starts hidden; the owner shows it, and pbFermer1Click hides it again.
    hide();
}

TTesterFrame::~TTesterFrame() = default;

void TTesterFrame::BuildToolbar()
{
    toolbar_ = new QFrame(this);
    toolbar_->setObjectName(QStringLiteral("tbTester"));
    toolbar_->setGeometry(0, 0, 792, 29);
    auto* layout = new QHBoxLayout(toolbar_);
    layout->setContentsMargins(2, 1, 2, 1);
    layout->setSpacing(2);
    layout->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    pbFermer1_ = new QToolButton(toolbar_);
    pbFermer1_->setObjectName(QStringLiteral("pbFermer1"));
    pbFermer1_->setIcon(GlyphIcon(ctx_.ExeDir, "Fermer.bmp", QStyle::SP_DialogCloseButton, style()));
    pbFermer1_->setIconSize(QSize(24, 24));
    pbFermer1_->setToolTip(DicoText("BulleFermer", "Fermer"));
    pbFermer1_->setAutoRaise(true);
    pbFermer1_->setFixedSize(27, 27);
    layout->addWidget(pbFermer1_);
    connect(pbFermer1_, &QToolButton::clicked, this, &TTesterFrame::pbFermer1Click);

    pbOuvrirProg_ = AddToolButton(toolbar_, "pbOuvrirProg", QStringLiteral("Ouvrir"));
    connect(pbOuvrirProg_, &QToolButton::clicked, this, &TTesterFrame::pbOuvrirProgClick);
    pbUploadProg_ = AddToolButton(toolbar_, "pbUploadProg", QStringLiteral("Lire le bloc"));
    connect(pbUploadProg_, &QToolButton::clicked, this, &TTesterFrame::pbUploadProgClick);

    pbRun_ = CreateRunButton(toolbar_, ctx_.ExeDir);
    layout->addWidget(pbRun_);
    connect(pbRun_, &QToolButton::clicked, this, &TTesterFrame::pbRunClick);

    lbEtatConnexion_ = new QLabel(toolbar_);
    lbEtatConnexion_->setObjectName(QStringLiteral("EtatConnexion"));
    lbEtatConnexion_->setFixedSize(25, 23);
    layout->addWidget(lbEtatConnexion_);
    // The acceptance control gets the frame itself, and its button is hidden or shown together
    // with the other link buttons.
    acceptance_ = new TBlockAcceptance(ctx_, *this, toolbar_);
    // After the toolbar's own controls, which keep their places.
    pbCompareBloc_ = AddToolButton(toolbar_, "pbCompareBloc", DicoText("CompareTitre", "Comparer au bloc"));
    connect(pbCompareBloc_, &QToolButton::clicked, this, &TTesterFrame::pbCompareBlocClick);
}

void TTesterFrame::BuildVoltagePanel()
{
    pnBas_ = new QFrame(this);
    pnBas_->setObjectName(QStringLiteral("pBas"));
    pnBas_->setGeometry(4, 432, 785, 113);
    FillBackground(pnBas_, clCream);

    voltage_ = std::make_unique<TVoltageField>(pnBas_);

    // Said once the run has compared the block's program with the one shown.
    lbAutreProgramme_ = new QLabel(pnBas_);
    lbAutreProgramme_->setObjectName(QStringLiteral("lbAutreProgramme"));
    lbAutreProgramme_->setGeometry(220, 8, 556, 97);
    lbAutreProgramme_->setWordWrap(true);
    lbAutreProgramme_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont warn = lbAutreProgramme_->font();
    warn.setBold(true);
    lbAutreProgramme_->setFont(warn);
    SetColour(lbAutreProgramme_, QPalette::WindowText, clRed);
    lbAutreProgramme_->hide();
}

bool TTesterFrame::Running() const { return run_->Running(); }

bool TTesterFrame::WaitingForBlock() const { return run_->WaitingForBlock(); }

bool TTesterFrame::LinkWorkPending() const { return run_->Jobs().Pending(); }

// ---- The program shown ----

const TProgramme* TTesterFrame::Prog() const { return ctx_.Document ? &ctx_.Document->Programme() : nullptr; }

// A program with zero equations counts as none, which disables starting a run and comparing.
bool TTesterFrame::HasProgram() const { return Prog() && Prog()->GetNbEquation() > 0; }

const TEquation* TTesterFrame::ShownEquation() const
{
    // Null without a document or before any tab exists; the tab index is used directly as the
    // equation index.
    if (!Prog() || tcEquation_->count() == 0)
        return nullptr;
    return Prog()->GetEquation(tcEquation_->currentIndex());
}

void TTesterFrame::RebuildTabs()
{
    // Blocks currentChanged while the tabs are refilled, so the sheet is repainted once, at the
    // end, rather than for each tab.
    const QSignalBlocker block(tcEquation_);
    FillEquationTabs(tcEquation_, Prog());
    if (tcEquation_->count() > 0)
        tcEquation_->setCurrentIndex(0);
    // The program's own names of keys, LEDs, outputs and inputs light up as their bits.
    live_.SetProgram(ctx_.Config ? &ctx_.Config->Adressage : nullptr, Prog());
    // Another program shown: what the run found of the block's is for the run to say again.
    ShowOtherProgram(false);
    UpdateRunButton();
    RefreshSheet();
}

void TTesterFrame::RefreshSheet()
{
    // The sheet paints through its callbacks, so invalidating the viewport is enough to redraw
    // every cell with current bits.
    dgEquation_->viewport()->update();
    tcEquation_->update();
}

void TTesterFrame::tcEquationChange() { RefreshSheet(); }

QPen TTesterFrame::SymbolPen(int column, int row) const
{
    const TEquation* e = ShownEquation();
    // For example, a lit contact draws red at 2 px (grey once stale), an unlit one black at 1 px,
    // and any cell with no shown equation is unlit.
    return e && live_.SymbolLit(*e, column, row) ? LitPen() : QPen(Qt::black, 1);
}

QPen TTesterFrame::LitPen() const { return QPen(stale_ ? QColor(150, 150, 150) : clRed, 2); }

bool TTesterFrame::RungConducts() const
{
    const TEquation* e = ShownEquation();
    return e && live_.RungConducts(*e);
}

bool TTesterFrame::ConfirmReplace() const
{
    // With no prompt service the program is replaced without asking.
    if (!ctx_.Prompt)
        return true;
    const QString title = ctx_.Dico ? ctx_.Dico->Text("TitreMess8") : QString();
    const QString text = ctx_.Dico ? ctx_.Dico->Text("Mess8") : QString();
    // Any answer other than Yes keeps the current program.
    return ctx_.Prompt->MessageBox(title, text, BoxStyle::Question) == BoxAnswer::Yes;
}

void TTesterFrame::TakeProgram(const TProgramme& programme, bool fromBlock)
{
    if (!ctx_.Document)
        return;
    // A block's program and a file's program go to different document calls; both receive the
    // window's current title.
    if (fromBlock)
        ctx_.Document->ReplaceFromBlock(programme, window()->windowTitle());
    else
        ctx_.Document->NewProgramme(programme, window()->windowTitle());
    RebuildTabs();
}

void TTesterFrame::pbOuvrirProgClick()
{
    if (!ctx_.Document || !ctx_.Prompt)
        return;
    // Confirmation is asked only when a program is already shown as tabs.
    if (tcEquation_->count() > 0 && !ConfirmReplace())
        return;
    const QString path =
        ctx_.Prompt->OpenFileName(DicoText("TitreOuvrir", "Ouvrir"), QString(),
                                  DicoText("FiltreProgramme", "Programme ZIV8O5 parametrable (*.KRV)"));
    // An empty path means the dialog was cancelled; nothing is touched.
    if (path.isEmpty())
        return;
    QStringList problems;
    const QString caption = (ctx_.Dico ? ctx_.Dico->Text("Texte5") : QString()) + QDir::toNativeSeparators(path);
    // problems may be filled even when the file opened, for parts it could not read.
    const bool opened = ctx_.Document->Open(path, caption, &problems);
    if (opened && ctx_.Host)
        ctx_.Host->SetCaption(ToCp1252(caption));
    // Rebuilt in every case, so the tabs match whatever the document now holds.
    RebuildTabs();
    // What the reader had to leave out is said: the sheet would not show it.
    if (!opened && ctx_.Prompt)
        ctx_.Prompt->MessageBox(DicoText("TitreOuvrir", "Ouvrir"), problems.join('\n'), BoxStyle::Warning);
    else if (!problems.isEmpty())
        ctx_.Prompt->MessageBox(DicoText("TitreOuvrir", "Ouvrir"),
                                DicoText("FichierLuEnPartieDe", "Le fichier %1 n'a pas pu être lu en entier :", path) +
                                    QLatin1Char('\n') + problems.join('\n'),
                                BoxStyle::Warning);
}

// ---- Reading the block ----

void TTesterFrame::pbUploadProgClick()
{
    // uploading_ keeps a second read from being queued while one is pending.
    if (!ctx_.Link || !ctx_.Document || uploading_)
        return;
    if (tcEquation_->count() > 0 && !ConfirmReplace())
        return;
    // One read-back at a time; a file opened meanwhile would be replaced by it.
    uploading_ = true;
    pbUploadProg_->setEnabled(false);
    pbOuvrirProg_->setEnabled(false);
    // A copy is taken, the default table when there is no configuration, so the job does not
    // depend on ctx_.Config later.
    const TAdressage table = ctx_.Config ? ctx_.Config->Adressage : TAdressage();
    run_->Jobs().Enqueue<jobs::TProgramRead>(
        UploadJob, jobs::UploadProgramme(table, false, false),
        [this](const TJobStatus& r, const jobs::TProgramRead& read) {
            // Reset before any early return, so both buttons come back whatever the outcome.
            uploading_ = false;
            pbUploadProg_->setEnabled(true);
            pbOuvrirProg_->setEnabled(true);
            if (!read.Programme) // not identified ("ABANDONNER"): nothing changes
                return;
            if (!r.Ok) {
                // A read that did not come whole replaces nothing.
                if (ctx_.Prompt)
                    ctx_.Prompt->MessageBox(DicoText("TitreLireBloc", "Lire le bloc"),
                                            DicoText("LectureIncomplete",
                                                     "Le programme du bloc n'a pas pu être lu "
                                                     "en entier ; le programme affiché est conservé.") +
                                                QStringLiteral("\n\n") + r.Problems.join('\n'),
                                            BoxStyle::Warning);
                return;
            }
            // Only a read that came whole replaces the document; problems are reported after the
            // replacement.
            TakeProgram(*read.Programme, true);
            if (!r.Problems.isEmpty() && ctx_.Prompt)
                ctx_.Prompt->MessageBox(DicoText("TitreLireBloc", "Lire le bloc"),
                                        DicoText("LuAvecProblemes", "Le bloc a été lu, mais :") +
                                            QStringLiteral("\n\n") + r.Problems.join('\n'),
                                        BoxStyle::Warning);
        });
}

// ---- The run ----

void TTesterFrame::UpdateRunButton()
{
    // A run in progress can always be stopped; a start needs equations to watch, and no
    // start or stop waiting for its identification.
    pbRun_->setEnabled(!run_->Identifying() && (run_->Running() || pbRun_->isChecked() || HasProgram()));
}

// Empties the state table, drops the stale mark and repaints, so nothing lit remains from the
// ended run.
void TTesterFrame::ClearEtatBit()
{
    live_.Clear();
    SetStale(false);
    RefreshSheet();
}

void TTesterFrame::SetStale(bool stale)
{
    // Only a real change updates the voltage field and tooltip and repaints.
    if (stale_ == stale)
        return;
    stale_ = stale;
    voltage_->SetStale(stale);
    // The sheet's tooltip follows the voltage field's, which reflects its stale state.
    dgEquation_->setToolTip(voltage_->ToolTip());
    RefreshSheet();
}

void TTesterFrame::ClearVoltage() { voltage_->Clear(); }

void TTesterFrame::ShowRunEnded(bool wasRunning)
{
    pbRun_->setChecked(false);
    // Ended(false) comes from End on a run that never started; then only the button is popped up.
    if (wasRunning) {
        ShowRunButtonState(pbRun_, false);
        ClearEtatBit();
    }
    UpdateRunButton();
}

void TTesterFrame::ScruteEtatBitTimer() { run_->Scan(); }

void TTesterFrame::pbRunClick()
{
    // With no link the click is undone and no job is queued.
    if (!ctx_.Link) {
        pbRun_->setChecked(false);
        return;
    }
    // The checked state after the click decides: down starts, up stops.
    if (pbRun_->isChecked())
        run_->Start();
    else
        run_->Stop();
    UpdateRunButton();
}

void TTesterFrame::ShowOtherProgram(bool other, int differences)
{
    // Kept for ShowWhy, which tells the Why window that the bits belong to another program.
    otherProgram_ = other;
    lbAutreProgramme_->setVisible(other);
    if (!other)
        return;
    // differences fills %1; the same text goes to the status bar.
    const QString text =
        DicoText("TesteurAutreProgramme",
                 "Le bloc contient un autre programme que celui affiché (%1 différence(s)) : les bits allumés sont "
                 "ceux de son programme, pas de ce schéma. « Comparer au bloc » montre les différences.",
                 differences);
    lbAutreProgramme_->setText(text);
    if (ctx_.Host)
        ctx_.Host->SetStatus(ToCp1252(text));
}

void TTesterFrame::ApplyByte(int index, const std::string& value)
{
    // Indices outside 0 to WorkingMemoryBytes minus one are ignored and are not signalled.
    if (index < 0 || index >= jobs::WorkingMemoryBytes)
        return;
    live_.ApplyByte(index, value);
    // Only the sheet is repainted per byte; the tab bar is left alone.
    dgEquation_->viewport()->update();
    // Emitted after live_ holds the byte, so a listener reading EtatBit sees it.
    emit ByteShown(index);
}

void TTesterFrame::GetTensionBat(const std::string& value) { voltage_->Show(value, Prog()); }

void TTesterFrame::WithdrawTransferButtons()
{
    pbUploadProg_->hide();
    acceptance_->ShowButton(false);
    pbCompareBloc_->hide();
    // The run ends first, dropping its own jobs, so that the refusal below reaches only the other
    // queued jobs, such as a block read.
    run_->End();
    // A read of the block still waiting for its turn is refused: its caller gives the
    // buttons back that it had taken.
    run_->Jobs().RefuseAll(DicoText("PasDeLiaisonCourt", "Pas de liaison avec le bloc."));
    // Disabled even if a program is shown; there is no link to run on.
    pbRun_->setEnabled(false);
}

void TTesterFrame::OfferTransferButtons()
{
    pbUploadProg_->show();
    acceptance_->ShowButton(true);
    pbCompareBloc_->show();
}

void TTesterFrame::pbCompareBlocClick()
{
    // Needs a link, a configuration and at least one equation to compare.
    if (!ctx_.Link || !ctx_.Config || !HasProgram())
        return;
    // The comparison reads the block on the link: not while the run or a job of the frame uses it.
    if (run_->Running() || run_->Jobs().Pending()) {
        if (ctx_.Host)
            ctx_.Host->SetStatus(ToCp1252(
                DicoText("CompareArreterRun", "Arrêtez la scrutation avant de comparer le programme au bloc.")));
        return;
    }
    // Deleted on close; it receives the shown program and the operand codes live_ holds for it.
    auto* dialog = new TCompareDlg(ctx_, *Prog(), live_.Codes(), window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The replacement is refused while a run is going or a read-back is pending, and still needs
    // the user's confirmation.
    dialog->OpenBlockProgram = [this, dialog](const TProgramme& programme) {
        if (run_->Running() || uploading_)
            return;
        if (!ConfirmReplace())
            return;
        TakeProgram(programme, true);
        dialog->close();
    };
    dialog->show();
    // The read starts after the window is shown.
    dialog->StartRead();
}

void TTesterFrame::ShowWhy(int column, int row)
{
    const TEquation* e = ShownEquation();
    // Cells whose effective symbol takes no operand (wires, empty cells) open nothing.
    if (!e || !TakesOperand(EffectiveSymbol(*e, column, row)))
        return;
    // One non-modal Why window, created on the first click and reused afterwards.
    if (!why_) {
        why_ = new TWhyDlg(window());
        why_->setModal(false);
    }
    ShowOperandWhy(*why_, CellOperand(*e, column, row), live_, *Prog(), ctx_.Config ? &ctx_.Config->Adressage : nullptr,
                   otherProgram_);
    why_->show();
    why_->raise();
}

void TTesterFrame::pbFermer1Click()
{
    // Closing ends the run, whatever the block does.
    run_->End();
    hide();
    // Emitted after hiding, so the main window restores its close box only once the frame is gone.
    emit FrameClosed();
}

} // namespace ziv
