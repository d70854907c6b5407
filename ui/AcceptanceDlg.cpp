/*
 * Builds the acceptance-test window and the small instruction window it opens for physical steps.
 * SetTest fills the table either with the test's steps or with the errors that stop it. As a run
 * goes, ShowResult fills and colours one row per result, and ShowReport finishes the rows left
 * untouched and writes the summary line. SetRunning is the one switch for the buttons, and turning
 * it on wipes the previous results. The window never runs a step itself: it emits requests, and
 * AskPerson keeps at most one TInstructionDlg alive in question_.
 */
#include "ui/AcceptanceDlg.h"

#include "model/Dictionary.h"
#include "ui/WindowStyle.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace ziv {

namespace {

// Column indices of the steps table, in the order of the header labels. ColumnCount (6) is both
// the table's column count and the end bound of every per-cell loop.
enum Column { ColLine, ColStep, ColOutcome, ColExpected, ColSeen, ColTime, ColumnCount };

const QColor PassedColour = clMoneyGreen;
const QColor FailedColour{255, 150, 150};

} // namespace

// The instruction is enlarged by 4 points, bold and word-wrapped. "Continuer" is the default
// button, so Enter continues, and each button ends in Answer.
TInstructionDlg::TInstructionDlg(const QString& instruction, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ConsigneDlg"));
    setWindowTitle(DicoText("TitreConsigne", "Recette : à faire sur le bloc"));
    FillBackground(this, clCream);
    auto* layout = new QVBoxLayout(this);
    lbConsigne_ = new QLabel(instruction, this);
    lbConsigne_->setObjectName(QStringLiteral("lbConsigne"));
    QFont big = lbConsigne_->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    lbConsigne_->setFont(big);
    lbConsigne_->setWordWrap(true);
    lbConsigne_->setMinimumWidth(360);
    layout->addWidget(lbConsigne_);
    auto* buttons = new QHBoxLayout;
    pbContinuer_ = new QPushButton(DicoText("RecetteContinuer", "Continuer"), this);
    pbContinuer_->setObjectName(QStringLiteral("pbContinuer"));
    pbContinuer_->setDefault(true);
    pbAbandonner_ = new QPushButton(DicoText("RecetteAbandonner", "Abandonner"), this);
    pbAbandonner_->setObjectName(QStringLiteral("pbAbandonner"));
    buttons->addStretch();
    buttons->addWidget(pbContinuer_);
    buttons->addWidget(pbAbandonner_);
    layout->addLayout(buttons);
    connect(pbContinuer_, &QPushButton::clicked, this, [this] { Answer(true); });
    connect(pbAbandonner_, &QPushButton::clicked, this, [this] { Answer(false); });
}

// Gives the window's single answer and then deletes the window. The answered_ flag makes any later
// call a no-op, so an Escape or close after a click, which also arrives here through reject,
// cannot emit Answered twice. deleteLater defers the deletion to the event loop, so the object
// outlives the click handler that called this.
void TInstructionDlg::Answer(bool goOn)
{
    if (answered_)
        return;
    answered_ = true;
    emit Answered(goOn);
    hide();
    deleteLater();
}

// Escape or closing the window counts as abandoning.
void TInstructionDlg::reject() { Answer(false); }

// "Autre recette..." starts hidden until OfferOtherTest shows it. The final SetRunning(false)
// leaves "Lancer" on and "Arrêter" off.
TAcceptanceDlg::TAcceptanceDlg(const QString& title, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("RecetteDlg"));
    setWindowTitle(title);
    FillBackground(this, clSkyBlue);
    resize(760, 420);
    auto* layout = new QVBoxLayout(this);
    lbFichier_ = new QLabel(this);
    lbFichier_->setObjectName(QStringLiteral("lbFichier"));
    layout->addWidget(lbFichier_);
    dgEtapes_ = new QTableWidget(0, ColumnCount, this);
    dgEtapes_->setObjectName(QStringLiteral("dgEtapes"));
    dgEtapes_->setHorizontalHeaderLabels({DicoText("RecetteColLigne", "Ligne"), DicoText("RecetteColEtape", "Étape"),
                                          DicoText("RecetteColResultat", "Résultat"),
                                          DicoText("RecetteColAttendu", "Attendu"), DicoText("RecetteColVu", "Vu"),
                                          DicoText("RecetteColTemps", "Temps")});
    dgEtapes_->verticalHeader()->hide();
    dgEtapes_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dgEtapes_->setSelectionBehavior(QAbstractItemView::SelectRows);
    dgEtapes_->setSelectionMode(QAbstractItemView::SingleSelection);
    dgEtapes_->horizontalHeader()->setSectionResizeMode(ColStep, QHeaderView::Stretch);
    dgEtapes_->setColumnWidth(ColLine, 50);
    dgEtapes_->setColumnWidth(ColOutcome, 90);
    dgEtapes_->setColumnWidth(ColExpected, 120);
    dgEtapes_->setColumnWidth(ColSeen, 70);
    dgEtapes_->setColumnWidth(ColTime, 80);
    layout->addWidget(dgEtapes_);
    lbResultat_ = new QLabel(this);
    lbResultat_->setObjectName(QStringLiteral("lbResultat"));
    QFont bold = lbResultat_->font();
    bold.setBold(true);
    lbResultat_->setFont(bold);
    layout->addWidget(lbResultat_);
    lbNote_ = new QLabel(this);
    lbNote_->setObjectName(QStringLiteral("lbNote"));
    lbNote_->setWordWrap(true);
    layout->addWidget(lbNote_);
    auto* buttons = new QHBoxLayout;
    pbLancer_ = new QPushButton(DicoText("RecetteLancer", "Lancer"), this);
    pbLancer_->setObjectName(QStringLiteral("pbLancer"));
    pbArreter_ = new QPushButton(DicoText("RecetteArreter", "Arrêter"), this);
    pbArreter_->setObjectName(QStringLiteral("pbArreter"));
    pbFermer_ = new QPushButton(DicoText("BulleFermer", "Fermer"), this);
    pbFermer_->setObjectName(QStringLiteral("pbFermer"));
    pbAutreRecette_ = new QPushButton(DicoText("RecetteAutre", "Autre recette..."), this);
    pbAutreRecette_->setObjectName(QStringLiteral("pbAutreRecette"));
    pbAutreRecette_->setToolTip(
        DicoText("BulleRecetteAutre", "Choisir un autre fichier de recette que NOM.recette et le lancer"));
    pbAutreRecette_->hide();
    buttons->addWidget(pbLancer_);
    buttons->addWidget(pbArreter_);
    buttons->addWidget(pbAutreRecette_);
    buttons->addStretch();
    buttons->addWidget(pbFermer_);
    layout->addLayout(buttons);
    // Both requests are ignored while running_ is set, on top of the buttons being disabled then.
    connect(pbLancer_, &QPushButton::clicked, this, [this] {
        // A refused file is read again: it may have been put right meanwhile.
        if (!running_)
            emit RunRequested();
    });
    connect(pbAutreRecette_, &QPushButton::clicked, this, [this] {
        if (!running_)
            emit ChooseTestRequested();
    });
    connect(pbArreter_, &QPushButton::clicked, this, &TAcceptanceDlg::StopRequested);
    connect(pbFermer_, &QPushButton::clicked, this, &QDialog::close);
    // Only a Failed row opens the failure window. ResultOf returns null beyond results_, and
    // results_ is always sized to steps_.size(), so steps_[row] is in range here. On a test with
    // errors both vectors are empty, so nothing opens.
    connect(dgEtapes_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        const TStepResult* r = ResultOf(row);
        if (r && r->Outcome == TStepOutcome::Failed)
            emit FailedStepOpened(steps_[size_t(row)], *r);
    });
    SetRunning(false);
}

// With errors, steps_ and results_ are emptied and the table shows one red error per row in the
// step column only. Without errors, each step gets its line, its text and empty items in the four
// result columns for ShowResult to fill. For example, 2 errors over 5 steps give 2 rows and
// runnable_ false, and ShowResult then ignores every index.
void TAcceptanceDlg::SetTest(const QString& testPath, const TAcceptanceTest& test)
{
    lbFichier_->setText(DicoText("RecetteFichier", "Recette : %1", QFileInfo(testPath).fileName()));
    lbFichier_->setToolTip(testPath);
    steps_ = test.Errors.isEmpty() ? test.Steps : std::vector<TAcceptanceStep>();
    results_.assign(steps_.size(), TStepResult());
    runnable_ = test.Errors.isEmpty();
    dgEtapes_->clearContents();
    if (!runnable_) {
        dgEtapes_->setRowCount(int(test.Errors.size()));
        for (int i = 0; i < test.Errors.size(); ++i) {
            auto* item = new QTableWidgetItem(test.Errors[i]);
            item->setBackground(FailedColour);
            dgEtapes_->setItem(i, ColStep, item);
        }
        lbResultat_->setText(DicoText("RecetteRienLance", "La recette n'est pas lancée."));
    } else {
        dgEtapes_->setRowCount(int(steps_.size()));
        for (size_t i = 0; i < steps_.size(); ++i) {
            dgEtapes_->setItem(int(i), ColLine, new QTableWidgetItem(QString::number(steps_[i].Line)));
            dgEtapes_->setItem(int(i), ColStep, new QTableWidgetItem(steps_[i].Text));
            for (int c = ColOutcome; c < ColumnCount; ++c)
                dgEtapes_->setItem(int(i), c, new QTableWidgetItem);
        }
        lbResultat_->clear();
    }
    SetRunning(running_);
}

// Detail, when present, replaces the seen value, and the time shows only when EndMs is not
// negative. The whole row turns green for Passed, white for NotRun and red otherwise. Indices past
// steps_ are ignored, which also covers a test with errors. The row is scrolled into view so the
// latest result stays visible.
void TAcceptanceDlg::ShowResult(size_t index, const TStepResult& r)
{
    if (index >= steps_.size())
        return;
    results_[index] = r;
    const int row = int(index);
    dgEtapes_->item(row, ColOutcome)->setText(OutcomeText(r.Outcome));
    dgEtapes_->item(row, ColExpected)->setText(WithDecimalMark(r.Expected));
    dgEtapes_->item(row, ColSeen)->setText(r.Detail.isEmpty() ? WithDecimalMark(r.Seen) : r.Detail);
    dgEtapes_->item(row, ColTime)->setText(r.EndMs >= 0 ? SecondsText(r.EndMs) : QString());
    const QColor colour = r.Outcome == TStepOutcome::Passed ? PassedColour
        : r.Outcome == TStepOutcome::NotRun                 ? QColor(Qt::white)
                                                            : FailedColour;
    for (int c = 0; c < ColumnCount; ++c)
        dgEtapes_->item(row, c)->setBackground(colour);
    if (r.Outcome == TStepOutcome::Failed)
        dgEtapes_->item(row, ColStep)
            ->setToolTip(DicoText("RecetteDoubleClic", "Double-clic : l'état des bits au moment de l'échec"));
    dgEtapes_->scrollToItem(dgEtapes_->item(row, ColLine));
}

// Only rows the report marks NotRun go through ShowResult, which whitens them; the other rows keep
// what they got during the run. The loop stops at the shorter of the report and the steps. The
// summary is green only when the report passed, red for any other outcome.
void TAcceptanceDlg::ShowReport(const TAcceptanceReport& report)
{
    for (size_t i = 0; i < report.Results.size() && i < steps_.size(); ++i)
        if (report.Results[i].Outcome == TStepOutcome::NotRun)
            ShowResult(i, report.Results[i]);
    SetColour(lbResultat_, QPalette::WindowText,
              report.Outcome == TStepOutcome::Passed ? QColor(0, 110, 0) : QColor(170, 0, 0));
    lbResultat_->setText(SummaryText(report));
}

// While running, only "Arrêter" is enabled, so Fermer and a new run are blocked. Turning this on
// forgets earlier results, so a double-click opens nothing until new results come, and it empties
// and whitens every cell. item() is null where SetTest created none, as in the error layout, hence
// the checks. Turning it off changes no cell.
void TAcceptanceDlg::SetRunning(bool running)
{
    running_ = running;
    pbLancer_->setEnabled(!running);
    pbAutreRecette_->setEnabled(!running);
    pbArreter_->setEnabled(running);
    pbFermer_->setEnabled(!running);
    if (running) {
        results_.assign(steps_.size(), TStepResult());
        for (int row = 0; row < dgEtapes_->rowCount(); ++row)
            for (int c = ColOutcome; c < ColumnCount; ++c)
                if (QTableWidgetItem* item = dgEtapes_->item(row, c))
                    item->setText(QString());
        for (int row = 0; row < dgEtapes_->rowCount(); ++row)
            for (int c = 0; c < ColumnCount; ++c)
                if (QTableWidgetItem* item = dgEtapes_->item(row, c))
                    item->setBackground(QColor(Qt::white));
        lbResultat_->setText(DicoText("RecetteEnCours", "Recette en cours..."));
        SetColour(lbResultat_, QPalette::WindowText, clBlack);
    }
}

void TAcceptanceDlg::SetNote(const QString& text) { lbNote_->setText(text); }

void TAcceptanceDlg::OfferOtherTest(bool offer) { pbAutreRecette_->setVisible(offer); }

// The window is shown without blocking, after any earlier one is closed. question_ is cleared
// before PersonAnswered is emitted because the window deletes itself after answering, so a slot
// that calls AskPerson again finds nothing to close.
void TAcceptanceDlg::AskPerson(const QString& instruction)
{
    CloseQuestion();
    question_ = new TInstructionDlg(instruction, this);
    connect(question_, &TInstructionDlg::Answered, this, [this](bool goOn) {
        question_ = nullptr;
        emit PersonAnswered(goOn);
    });
    question_->show();
    question_->raise();
}

// Disconnecting from this first means the window's Answered, if it still came, no longer reaches
// PersonAnswered. The window is hidden now and deleted from the event loop.
void TAcceptanceDlg::CloseQuestion()
{
    if (!question_)
        return;
    TInstructionDlg* q = question_;
    question_ = nullptr;
    q->disconnect(this);
    q->hide();
    q->deleteLater();
}

const TStepResult* TAcceptanceDlg::ResultOf(int row) const
{
    if (row < 0 || size_t(row) >= results_.size() || results_[size_t(row)].Outcome == TStepOutcome::NotRun)
        return nullptr;
    return &results_[size_t(row)];
}

void TAcceptanceDlg::closeEvent(QCloseEvent* event)
{
    // A run goes on until it is stopped: the window stays until then.
    if (running_) {
        // StopRequested only asks and leaves running_ unchanged, so each further close is refused
        // in the same way until SetRunning(false).
        emit StopRequested();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace ziv
