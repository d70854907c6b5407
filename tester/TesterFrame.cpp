#include "tester/TesterFrame.h"

#include "document/ProgramDocument.h"
#include "drafting/CellDrawing.h"
#include "tester/BlockAcceptance.h"
#include "tester/Tenths.h"
#include "tester/WhyDlg.h"
#include "ui/CompareDlg.h"
#include "ui/LadderSheet.h"
#include "ui/Pictures.h"
#include "ui/UiPost.h"
#include "ui/WindowStyle.h"

#include "link/Jobs.h"
#include "link/RS232.h"
#include "model/Comparison.h"
#include "model/Dictionary.h"
#include "model/EquationShapes.h"
#include "model/OperandList.h"
#include "model/Programme.h"
#include "model/Text.h"

#include <QDir>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <mutex>
#include <tuple>

namespace ziv {

namespace {
const QColor RunGreen{0, 128, 0};
const char* const StartJob = "testeur-demarrage";
const char* const StopJob = "testeur-arret";
const char* const ScanJob = "testeur-scrutation";
const char* const UploadJob = "testeur-lecture";
const char* const CheckJob = "testeur-programme-du-bloc";
// The run waiting for a block that has stopped answering.
const char* const WaitJob = "testeur-attente";

QString RunToolTip(bool running)
{
    return running ? DicoText("BulleArretTesteur", "Arrêter la scrutation")
                   : DicoText("BulleMarcheTesteur", "Marche / arrêt de la scrutation");
}
} // namespace

TTesterFrame::TTesterFrame(TAppContext& ctx, QWidget* parent)
    : QWidget(parent)
    , ctx_(ctx)
    , sink_(std::make_shared<TUiPost>(this))
{
    setObjectName(QStringLiteral("TesterFrame"));
    resize(792, 600);
    FillBackground(this, clSkyBlue);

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

    // The run button: a flat toggle without caption that stays down until pressed again.
    pbRun_ = new QToolButton(toolbar_);
    pbRun_->setObjectName(QStringLiteral("pbRun"));
    pbRun_->setCheckable(true);
    pbRun_->setAutoRaise(true);
    pbRun_->setToolTip(RunToolTip(false));
    // Four pictures: up, disabled, pressed, down. Down, the run goes on: the button shows
    // the stop sign that stops it, under the mouse too (Qt's "active" mode is the hover).
    QIcon run = GlyphIcon(ctx_.ExeDir, "RunHaut.bmp", QStyle::SP_MediaPlay, style());
    for (const auto& [file, mode, state, fallback] :
         {std::tuple{"RunInactif.bmp", QIcon::Disabled, QIcon::Off, QStyle::SP_MediaPlay},
          std::tuple{"RunInactif.bmp", QIcon::Disabled, QIcon::On, QStyle::SP_MediaStop},
          std::tuple{"RunAppui.bmp", QIcon::Active, QIcon::Off, QStyle::SP_MediaPlay},
          std::tuple{"RunBas.bmp", QIcon::Active, QIcon::On, QStyle::SP_MediaStop},
          std::tuple{"RunBas.bmp", QIcon::Normal, QIcon::On, QStyle::SP_MediaStop}}) {
        const QIcon picture = GlyphIcon(ctx_.ExeDir, file, fallback, style());
        run.addPixmap(picture.pixmap(24, 24), mode, state);
    }
    pbRun_->setIcon(run);
    pbRun_->setIconSize(QSize(24, 24));
    pbRun_->setFixedSize(27, 27);
    QFont runFont = pbRun_->font();
    runFont.setBold(true);
    pbRun_->setFont(runFont);
    SetRunColour(clLime);
    pbRun_->setEnabled(false);
    layout->addWidget(pbRun_);
    connect(pbRun_, &QToolButton::clicked, this, &TTesterFrame::pbRunClick);

    EtatConnexion_ = new QLabel(toolbar_);
    EtatConnexion_->setObjectName(QStringLiteral("EtatConnexion"));
    EtatConnexion_->setFixedSize(25, 23);
    layout->addWidget(EtatConnexion_);
    acceptance_ = new TBlockAcceptance(ctx_, *this, toolbar_);
    // After the toolbar's own controls, which keep their places.
    pbCompareBloc_ = AddToolButton(toolbar_, "pbCompareBloc", DicoText("CompareTitre", "Comparer au bloc"));
    connect(pbCompareBloc_, &QToolButton::clicked, this, &TTesterFrame::pbCompareBlocClick);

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
    dgEquation_->EquationSource = [this] { return ShownEquation(); };
    dgEquation_->SymbolPen = [this](int column, int row, int) { return SymbolPen(column, row); };

    pBas_ = new QFrame(this);
    pBas_->setObjectName(QStringLiteral("pBas"));
    pBas_->setGeometry(4, 432, 785, 113);
    FillBackground(pBas_, clCream);

    gbTensionBat_ = new QGroupBox(QStringLiteral("Tension batterie"), pBas_);
    gbTensionBat_->setObjectName(QStringLiteral("gbTensionBat"));
    gbTensionBat_->setGeometry(8, 8, 201, 97);
    eTensionBat_ = new QLineEdit(QStringLiteral("0"), gbTensionBat_);
    eTensionBat_->setObjectName(QStringLiteral("eTensionBat"));
    eTensionBat_->setReadOnly(true);
    eTensionBat_->setGeometry(16, 32, 121, 37);
    eTensionBat_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont vf = eTensionBat_->font();
    vf.setBold(true);
    vf.setPixelSize(24);
    eTensionBat_->setFont(vf);
    QPalette vp = eTensionBat_->palette();
    vp.setColor(QPalette::Base, Qt::black);
    vp.setColor(QPalette::Text, clLime);
    eTensionBat_->setPalette(vp);
    auto* unit = new QLabel(QStringLiteral("V"), gbTensionBat_);
    unit->setObjectName(QStringLiteral("lbUniteTension"));
    unit->setFont(vf);
    unit->setGeometry(144, 32, 33, 37);

    // Said once the run has compared the block's program with the one shown.
    lbAutreProgramme_ = new QLabel(pBas_);
    lbAutreProgramme_->setObjectName(QStringLiteral("lbAutreProgramme"));
    lbAutreProgramme_->setGeometry(220, 8, 556, 97);
    lbAutreProgramme_->setWordWrap(true);
    lbAutreProgramme_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont warn = lbAutreProgramme_->font();
    warn.setBold(true);
    lbAutreProgramme_->setFont(warn);
    SetColour(lbAutreProgramme_, QPalette::WindowText, clRed);
    lbAutreProgramme_->hide();

    ScruteEtatBit_ = new QTimer(this);
    ScruteEtatBit_->setObjectName(QStringLiteral("ScruteEtatBit"));
    ScruteEtatBit_->setInterval(250);
    ScruteEtatBit_->setSingleShot(true);
    connect(ScruteEtatBit_, &QTimer::timeout, this, &TTesterFrame::ScruteEtatBitTimer);
    lineWatch_ = new QTimer(this);
    lineWatch_->setInterval(50);
    connect(lineWatch_, &QTimer::timeout, this, &TTesterFrame::WatchLine);

    if (ctx_.Translator)
        ctx_.Translator->TranslateControls(this);
    if (!ctx_.Link) {
        pbUploadProg_->hide();
        acceptance_->ShowButton(false);
    }
    if (!ctx_.Link)
        pbCompareBloc_->hide();
    // A coil (or any operand) clicked: why its bit is on or off.
    connect(dgEquation_, &QTableWidget::cellClicked, this, [this](int row, int column) { ShowWhy(column, row); });
    hide();
}

TTesterFrame::~TTesterFrame()
{
    sink_->Detach();
    // A job of this frame that still runs has nobody to report to: it ends at once.
    if (!runningJob_.isEmpty() && runningLink_ && runningLink_->RunningJob() == runningJob_)
        runningLink_->Cancel();
}

QTabBar* TTesterFrame::tcEquation() const { return tcEquation_; }

QTableWidget* TTesterFrame::dgEquation() const { return dgEquation_; }

// ---- The program shown ----

const TProgramme* TTesterFrame::Prog() const { return ctx_.Document ? &ctx_.Document->Programme() : nullptr; }

bool TTesterFrame::HasProgram() const { return Prog() && Prog()->GetNbEquation() > 0; }

const TEquation* TTesterFrame::ShownEquation() const
{
    if (!Prog() || tcEquation_->count() == 0)
        return nullptr;
    return Prog()->GetEquation(tcEquation_->currentIndex());
}

void TTesterFrame::RebuildTabs()
{
    const QSignalBlocker block(tcEquation_);
    FillEquationTabs(tcEquation_, Prog());
    if (tcEquation_->count() > 0)
        tcEquation_->setCurrentIndex(0);
    // The program's own names of keys, LEDs, outputs and inputs light up as their bits.
    codes_ = TAdressage();
    if (ctx_.Config && Prog())
        TOperandList().Refresh(ctx_.Config->Adressage.Entries(), *Prog(), codes_);
    // Another program shown: what the run found of the block's is for the run to say again.
    ShowOtherProgram(false);
    UpdateRunButton();
    RefreshSheet();
}

void TTesterFrame::RefreshSheet()
{
    dgEquation_->viewport()->update();
    tcEquation_->update();
}

void TTesterFrame::tcEquationChange() { RefreshSheet(); }

QPen TTesterFrame::SymbolPen(int column, int row) const
{
    const QPen plain(Qt::black, 1);
    const TEquation* e = ShownEquation();
    if (!e || !e->HasShape() || column < 0 || column >= ShapeColumns || row < 0 || row >= ShapeRows)
        return plain;
    // The shape's own symbol, before the operand turns it into its inverted form.
    const auto& grid = EquationShapes[e->GetType()].Symbol;
    const int symbol = grid[row][column];
    if (symbol == Wire && row == 0) {
        // The coil's wire: the wire cells of the first row between the rung's last contact
        // (or the join of its last branches) and the coil.
        int last = ShapeColumns - 2;
        while (last >= 0 && grid[0][last] == Wire)
            --last;
        return column > last && RungConducts() ? LitPen() : plain;
    }
    if (symbol != Contact && symbol != Coil)
        return plain;
    // An operand the table does not know has no bit: it never lights.
    const std::string code = codes_.Value(CellOperand(*e, column, row));
    if (code.empty())
        return plain;
    if (EtatBit_[static_cast<size_t>(HexToInt(code) & 0xFF)] != 0)
        return LitPen();
    return plain;
}

QPen TTesterFrame::LitPen() const { return QPen(stale_ ? QColor(150, 150, 150) : clRed, 2); }

bool TTesterFrame::RungConducts() const
{
    const TEquation* e = ShownEquation();
    if (!e || !e->HasShape())
        return false;
    return EvaluateRung(StructureOfType(e->GetType()).condition, [this, e](int slot) {
        const std::string code = codes_.Value(e->GetBit(slot));
        return !code.empty() && EtatBit_[static_cast<size_t>(HexToInt(code) & 0xFF)] != 0;
    });
}

void TTesterFrame::TakeProgram(const TProgramme& programme, bool fromBlock)
{
    if (!ctx_.Document)
        return;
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
    if (tcEquation_->count() > 0) {
        const QString title = ctx_.Dico ? ctx_.Dico->Text("TitreMess8") : QString();
        const QString text = ctx_.Dico ? ctx_.Dico->Text("Mess8") : QString();
        if (ctx_.Prompt->MessageBox(title, text, BoxStyle::Question) != BoxAnswer::Yes)
            return;
    }
    const QString path =
        ctx_.Prompt->OpenFileName(DicoText("TitreOuvrir", "Ouvrir"), QString(),
                                  DicoText("FiltreProgramme", "Programme ZIV8O5 parametrable (*.KRV)"));
    if (path.isEmpty())
        return;
    QStringList problems;
    const QString caption = (ctx_.Dico ? ctx_.Dico->Text("Texte5") : QString()) + QDir::toNativeSeparators(path);
    const bool opened = ctx_.Document->Open(path, caption, &problems);
    if (opened && ctx_.Host)
        ctx_.Host->SetCaption(ToCp1252(caption));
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
    if (!ctx_.Link || !ctx_.Document || uploading_)
        return;
    if (tcEquation_->count() > 0 && ctx_.Prompt) {
        const QString title = ctx_.Dico ? ctx_.Dico->Text("TitreMess8") : QString();
        const QString text = ctx_.Dico ? ctx_.Dico->Text("Mess8") : QString();
        if (ctx_.Prompt->MessageBox(title, text, BoxStyle::Question) != BoxAnswer::Yes)
            return;
    }
    // One read-back at a time; a file opened meanwhile would be replaced by it.
    uploading_ = true;
    pbUploadProg_->setEnabled(false);
    pbOuvrirProg_->setEnabled(false);
    const TAdressage table = ctx_.Config ? ctx_.Config->Adressage : TAdressage();
    Enqueue(UploadJob, jobs::UploadProgramme(table, false, false), [this](const TJobResult& r) {
        uploading_ = false;
        pbUploadProg_->setEnabled(true);
        pbOuvrirProg_->setEnabled(true);
        if (!r.Programme) // not identified ("ABANDONNER"): nothing changes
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
        TakeProgram(*r.Programme, true);
        if (!r.Problems.isEmpty() && ctx_.Prompt)
            ctx_.Prompt->MessageBox(DicoText("TitreLireBloc", "Lire le bloc"),
                                    DicoText("LuAvecProblemes", "Le bloc a été lu, mais :") + QStringLiteral("\n\n") +
                                        r.Problems.join('\n'),
                                    BoxStyle::Warning);
    });
}

// ---- The run ----

void TTesterFrame::SetRunColour(const QColor& colour)
{
    QPalette pal = pbRun_->palette();
    pal.setColor(QPalette::ButtonText, colour);
    pbRun_->setPalette(pal);
}

void TTesterFrame::UpdateRunButton()
{
    // A run in progress can always be stopped; a start needs equations to watch, and no
    // start or stop waiting for its identification.
    const bool identifying = runningJob_ == StartJob || runningJob_ == StopJob ||
        std::any_of(queue_.begin(), queue_.end(),
                    [](const TPendingJob& j) { return j.Name == StartJob || j.Name == StopJob; });
    pbRun_->setEnabled(!identifying && (running_ || pbRun_->isChecked() || HasProgram()));
}

void TTesterFrame::ClearEtatBit()
{
    EtatBit_.fill(0);
    lastScan_.reset();
    SetStale(false);
    RefreshSheet();
}

void TTesterFrame::WatchLine()
{
    if (!running_ || !ctx_.Link) {
        lineWatch_->stop();
        return;
    }
    const int silent = ctx_.Link->Health().Silent;
    if (silent > silentAttemptsSeen_)
        SetStale(true);
    silentAttemptsSeen_ = silent;
}

void TTesterFrame::SetStale(bool stale)
{
    if (stale_ == stale)
        return;
    stale_ = stale;
    // The voltage keeps its value, greyed, until the block answers again or is said lost.
    if (!eTensionBat_->text().isEmpty()) {
        QPalette vp = eTensionBat_->palette();
        if (stale)
            vp.setColor(QPalette::Text, QColor(150, 150, 150));
        else
            vp.setColor(QPalette::Text, vp.color(QPalette::Base) == clRed ? clBlack : clLime);
        eTensionBat_->setPalette(vp);
    }
    eTensionBat_->setToolTip(
        stale ? DicoText("ValeursAnciennes", "Valeurs anciennes : le bloc n'a pas répondu à la dernière demande.")
              : QString());
    dgEquation_->setToolTip(eTensionBat_->toolTip());
    RefreshSheet();
}

void TTesterFrame::ClearVoltage()
{
    eTensionBat_->setText(QString());
    QPalette vp = eTensionBat_->palette();
    vp.setColor(QPalette::Base, clBlack);
    vp.setColor(QPalette::Text, clLime);
    eTensionBat_->setPalette(vp);
}

bool TTesterFrame::IsRunJob(const QString& name) const
{
    return name == StartJob || name == StopJob || name == ScanJob || name == WaitJob || name == CheckJob;
}

void TTesterFrame::ShowRunEnded()
{
    running_ = false;
    silent_ = false;
    SetRunColour(RunGreen);
    pbRun_->setToolTip(RunToolTip(false));
    ClearEtatBit();
    UpdateRunButton();
}

void TTesterFrame::EndRun()
{
    ++run_;
    ScruteEtatBit_->stop();
    runUp_->store(true);
    pbRun_->setChecked(false);
    // The run's queued jobs are dropped; a read of the block keeps its turn.
    queue_.erase(
        std::remove_if(queue_.begin(), queue_.end(), [this](const TPendingJob& j) { return IsRunJob(j.Name); }),
        queue_.end());
    // Its job on the line ends within one exchange; its result is then dropped.
    if (IsRunJob(runningJob_) && runningLink_ && runningLink_->RunningJob() == runningJob_)
        runningLink_->Cancel();
    if (running_)
        ShowRunEnded();
    else
        UpdateRunButton();
}

void TTesterFrame::pbRunClick()
{
    if (!ctx_.Link) {
        pbRun_->setChecked(false);
        return;
    }
    const bool down = pbRun_->isChecked();
    runUp_->store(!down);
    if (down) {
        const int run = run_;
        Enqueue(
            StartJob,
            [](TRS232& link, ILinkHost&, TJobResult& r) {
                r.Ok = link.Identify();
                if (r.Ok)
                    r.Value = link.ReadNoSerie(); // shown on the status bar and caption
            },
            [this, run](const TJobResult& r) {
                if (run != run_) // ended meanwhile (the frame closed)
                    return;
                if (!r.Ok) { // "ABANDONNER": the button goes up, nothing else changes
                    pbRun_->setChecked(false);
                    runUp_->store(true);
                    UpdateRunButton();
                    return;
                }
                if (!pbRun_->isChecked()) // withdrawn meanwhile
                    return;
                running_ = true;
                silent_ = false;
                silentAttemptsSeen_ = ctx_.Link ? ctx_.Link->Health().Silent : 0;
                lineWatch_->start();
                SetRunColour(clRed);
                pbRun_->setToolTip(RunToolTip(true));
                // No voltage of an earlier run stands before this run's first reading.
                ClearVoltage();
                UpdateRunButton();
                CheckBlockProgram(run);
            });
    } else if (silent_ || !running_) {
        // A block that does not answer is not asked again: the run ends here.
        EndRun();
    } else {
        // The timer stays armed: the scan that is due still runs and reads one byte.
        const int run = run_;
        Enqueue(StopJob, jobs::Identify(), [this, run](const TJobResult& r) {
            if (run != run_)
                return;
            if (!r.Ok) { // "ABANDONNER" while the block was looked for: the run ends all the same
                EndRun();
                return;
            }
            ShowRunEnded();
        });
    }
    UpdateRunButton();
}

void TTesterFrame::CheckBlockProgram(int run)
{
    ShowOtherProgram(false);
    if (!HasProgram() || !ctx_.Config) {
        ScruteEtatBit_->start();
        return;
    }
    Enqueue(CheckJob, jobs::ReadBlockImage(codes_, false), [this, run](const TJobResult& r) {
        if (run != run_ || !running_)
            return;
        // A read that did not come whole gives no verdict: the run goes on without one.
        if (r.Ok && r.Image && r.Image->Complete && Prog()) {
            const TComparison c = CompareWithBlock(*Prog(), codes_, *r.Image);
            ShowOtherProgram(!c.Identical(), c.Differences());
        }
        if (pbRun_->isChecked())
            ScruteEtatBit_->start();
    });
}

void TTesterFrame::ShowOtherProgram(bool other, int differences)
{
    otherProgram_ = other;
    lbAutreProgramme_->setVisible(other);
    if (!other)
        return;
    const QString text =
        DicoText("TesteurAutreProgramme",
                 "Le bloc contient un autre programme que celui affiché (%1 différence(s)) : les bits allumés sont "
                 "ceux de son programme, pas de ce schéma. « Comparer au bloc » montre les différences.",
                 differences);
    lbAutreProgramme_->setText(text);
    if (ctx_.Host)
        ctx_.Host->SetStatus(ToCp1252(text));
}

void TTesterFrame::ScruteEtatBitTimer()
{
    ScruteEtatBit_->stop();
    if (!ctx_.Link)
        return;
    jobs::TScanOptions options;
    options.Stop = runUp_;
    // A block that stops answering is known after one byte, not after sixteen.
    options.WhenSilent = jobs::TScanOptions::TWhenSilent::EndAtMissingByte;
    // Called on the link's thread: each byte reaches the sheet as soon as it is read.
    std::shared_ptr<TUiPost> sink = sink_;
    options.OnByte = [sink, this](int index, const std::string& value) {
        sink->Post([this, index, value] { ApplyByte(index, value); });
    };
    options.OnVoltage = [sink, this](const std::string& value) { sink->Post([this, value] { GetTensionBat(value); }); };
    const int run = run_;
    Enqueue(ScanJob, jobs::ScanWorkingMemory(std::move(options)), [this, run](const TJobResult& r) {
        if (run == run_)
            ScanDone(r);
        emit ScanEnded();
    });
}

void TTesterFrame::ScanDone(const TJobResult& r)
{
    // The run was ended while the scan ran ("ABANDONNER" in its identification).
    if (r.Cancelled) {
        if (running_)
            EndRun();
        return;
    }
    if (!r.Value.empty() && ctx_.Host)
        ctx_.Host->SetStatus(
            ToCp1252(DicoText("StatutTensionBat", "Tension batterie : %1 V", FormatTenths(HexToInt(r.Value)))));
    // The button went up: the scan stopped where it was, and no other follows.
    if (!running_ || runUp_->load())
        return;
    if (!r.Ok) {
        BlockLost();
        return;
    }
    // A whole scan: the one consistent snapshot that explanations read.
    if (r.Values.size() == size_t(jobs::WorkingMemoryBytes)) {
        TWorkingBits snapshot;
        for (int i = 0; i < jobs::WorkingMemoryBytes; ++i)
            snapshot.Bytes[size_t(i)] = uint8_t(HexToInt(r.Values[size_t(i)]));
        lastScan_ = snapshot;
        lastScanClock_.start();
        SetStale(false);
    }
    // The next scan starts 250 ms after this one ended, while the button is down.
    if (pbRun_->isChecked())
        ScruteEtatBit_->start();
}

void TTesterFrame::BlockLost()
{
    // Nothing the sheet shows is the block's any more. A line that gives only noise is
    // told alike: the block gives nothing the tester can show.
    ClearEtatBit();
    ClearVoltage();
    if (ctx_.Host)
        ctx_.Host->SetStatus(ToCp1252(TRS232::DeadLineText()));
    // The run waits for the block, with the identification window: the block answering
    // again resumes it, "ABANDONNER" ends it.
    silent_ = true;
    const int run = run_;
    Enqueue(WaitJob, jobs::Identify(), [this, run](const TJobResult& w) {
        if (run != run_)
            return;
        if (!w.Ok) {
            EndRun();
            return;
        }
        silent_ = false;
        if (ctx_.Link)
            silentAttemptsSeen_ = ctx_.Link->Health().Silent;
        if (running_ && pbRun_->isChecked())
            ScruteEtatBit_->start();
    });
}

void TTesterFrame::ApplyByte(int index, const std::string& value)
{
    if (index < 0 || index >= jobs::WorkingMemoryBytes)
        return;
    // A byte the block did not give lights nothing, not even the inverse of its bits.
    const bool given = !value.empty();
    const int b = HexToInt(value);
    for (int k = 0; k < 8; ++k) {
        const size_t n = static_cast<size_t>(8 * index + k);
        EtatBit_[n] = static_cast<uint8_t>(given && ((b >> k) & 1));
        EtatBit_[128 + n] = static_cast<uint8_t>(given && EtatBit_[n] == 0);
    }
    dgEquation_->viewport()->update();
    emit ByteShown(index);
}

void TTesterFrame::GetTensionBat(const std::string& value)
{
    if (value.empty()) {
        ClearVoltage();
        return;
    }
    const int v = HexToInt(value);
    eTensionBat_->setText(FormatTenths(v));
    // Low below the lowest of the program's thresholds that are set (K0D to K0F): a higher
    // threshold is one the program switches on, not a battery that runs down.
    int lowest = 0;
    if (const TProgramme* programme = Prog())
        for (int k = 0x0D; k <= 0x0F; ++k)
            if (const int threshold = HexToInt(programme->Parametres[static_cast<size_t>(k)]); threshold > 0)
                lowest = lowest == 0 ? threshold : std::min(lowest, threshold);
    const bool low = v < lowest;
    QPalette vp = eTensionBat_->palette();
    vp.setColor(QPalette::Base, low ? clRed : clBlack);
    vp.setColor(QPalette::Text, low ? clBlack : clLime);
    eTensionBat_->setPalette(vp);
}

void TTesterFrame::WithdrawTransferButtons()
{
    pbUploadProg_->hide();
    acceptance_->ShowButton(false);
    pbCompareBloc_->hide();
    EndRun();
    // A read of the block still waiting for its turn is refused: its caller gives the
    // buttons back that it had taken.
    std::deque<TPendingJob> dropped;
    dropped.swap(queue_);
    for (TPendingJob& job : dropped) {
        TJobResult refused;
        refused.Name = job.Name;
        refused.Refusal = DicoText("PasDeLiaisonCourt", "Pas de liaison avec le bloc.");
        job.Done(refused);
    }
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
    if (!ctx_.Link || !ctx_.Config || !HasProgram())
        return;
    // The comparison reads the block on the link: not while the run or a job of the frame uses it.
    if (running_ || LinkWorkPending()) {
        if (ctx_.Host)
            ctx_.Host->SetStatus(ToCp1252(
                DicoText("CompareArreterRun", "Arrêtez la scrutation avant de comparer le programme au bloc.")));
        return;
    }
    auto* dialog = new TCompareDlg(ctx_, *Prog(), codes_, window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->OpenBlockProgram = [this, dialog](const TProgramme& programme) {
        if (running_ || uploading_)
            return;
        if (ctx_.Prompt) {
            const QString title = ctx_.Dico ? ctx_.Dico->Text("TitreMess8") : QString();
            const QString text = ctx_.Dico ? ctx_.Dico->Text("Mess8") : QString();
            if (ctx_.Prompt->MessageBox(title, text, BoxStyle::Question) != BoxAnswer::Yes)
                return;
        }
        TakeProgram(programme, true);
        dialog->close();
    };
    dialog->show();
    dialog->StartRead();
}

std::string TTesterFrame::BitName(int code) const
{
    // The program's own name when it gives the bit one (added after the generic names).
    const std::string hex = Hex2(code);
    const auto& entries = codes_.Entries();
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        if (it->second == hex)
            return it->first;
    return {};
}

void TTesterFrame::ShowWhy(int column, int row)
{
    const TEquation* e = ShownEquation();
    if (!e || !TakesOperand(EffectiveSymbol(*e, column, row)))
        return;
    const std::string operand = CellOperand(*e, column, row);
    const int code = OperandCode(codes_, operand);
    if (!why_) {
        why_ = new TWhyDlg(window());
        why_->setModal(false);
    }
    const QString name = OperandLabel(operand);
    if (otherProgram_)
        why_->ShowMessage(name,
                          DicoText("PourquoiTesteurAutreProgramme",
                                   "Le bloc contient un autre programme que celui affiché : ses bits ne "
                                   "s'expliquent pas par ce schéma. Lisez le bloc (« Lire le bloc ») ou "
                                   "chargez-y ce programme."));
    else if (code < 0)
        why_->ShowMessage(name, DicoText("PourquoiSansCodeBit", "Cet opérande n'a pas de code : aucun bit du bloc."));
    else if (!lastScan_)
        why_->ShowMessage(
            name,
            DicoText("PourquoiPasDeLecture", "Le bloc n'a pas encore été lu en entier : lancez la scrutation (Run)."));
    else
        why_->ShowExplanation(
            FromCp1252(BitName(code & 0x7F)),
            ExplainBit(
                code & 0x7F, StoredEquations(*Prog(), codes_), *lastScan_, [this](int c) { return BitName(c); },
                [this](int c) {
                    return ctx_.Config ? RoleOfGenericName(ctx_.Config->Adressage.NameOfValue(Hex2(c))) : QString();
                }),
            lastScanClock_.elapsed());
    why_->show();
    why_->raise();
}

void TTesterFrame::pbFermer1Click()
{
    // Closing ends the run, whatever the block does.
    EndRun();
    hide();
    emit FrameClosed();
}

// ---- The frame's jobs, one after the other ----

void TTesterFrame::Enqueue(const QString& name, TLinkSession::Job job, std::function<void(const TJobResult&)> done)
{
    queue_.push_back({name, std::move(job), std::move(done)});
    StartNext();
}

void TTesterFrame::StartNext()
{
    while (runningJob_.isEmpty() && !queue_.empty()) {
        TPendingJob next = std::move(queue_.front());
        queue_.pop_front();
        TLinkSession* link = ctx_.Link;
        QString refusal;
        const auto ended = [this, done = next.Done](const TJobResult& result) { JobEnded(done, result); };
        if (link && link->Start(next.Name, std::move(next.Job), this, ended, &refusal)) {
            runningJob_ = next.Name;
            runningLink_ = link;
            return;
        }
        // Another window's job holds the link (or there is none): this one is not run.
        if (ctx_.Host && !refusal.isEmpty())
            ctx_.Host->SetStatus(ToCp1252(refusal));
        TJobResult refused;
        refused.Name = next.Name;
        refused.Refusal = refusal.isEmpty() ? DicoText("PasDeLiaisonCourt", "Pas de liaison avec le bloc.") : refusal;
        next.Done(refused);
    }
}

void TTesterFrame::JobEnded(const std::function<void(const TJobResult&)>& done, const TJobResult& result)
{
    runningJob_.clear();
    done(result);
    UpdateRunButton();
    StartNext();
}

} // namespace ziv
