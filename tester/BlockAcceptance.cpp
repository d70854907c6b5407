/*
 * Adds a "Recette du bloc" button to the tester's toolbar that runs the program's acceptance test
 * at the block through a TBlockRun. A click checks that a run can start, telling the user why not
 * in a message box, then opens the acceptance window and calls Run. Run reads the test file beside
 * the program file and hands its steps to the TBlockRun. The run's signals are passed on to the
 * window only while it exists: it deletes itself on close, and the run goes on without it. The
 * button stays disabled from a started run until Ended.
 */
#include "tester/BlockAcceptance.h"

#include "acceptance/BlockRun.h"
#include "document/ProgramDocument.h"
#include "link/LinkSession.h"
#include "model/AcceptanceRun.h"
#include "model/AcceptanceTest.h"
#include "model/ConfigSysteme.h"
#include "model/Dictionary.h"
#include "sim/VirtualBlock.h"
#include "tester/TesterFrame.h"
#include "ui/AcceptanceDlg.h"
#include "ui/AppContext.h"
#include "ui/WindowStyle.h"

#include <QToolButton>

namespace ziv {

TBlockAcceptance::TBlockAcceptance(TAppContext& ctx, TTesterFrame& frame, QWidget* toolbar)
    : QObject(&frame)
    , ctx_(ctx)
    , frame_(frame)
    , run_(new TBlockRun(this))
{
    pbRecetteBloc_ = AddToolButton(toolbar, "pbRecetteBloc", DicoText("pbRecetteBloc", "Recette du bloc"));
    pbRecetteBloc_->setToolTip(DicoText("BulleRecetteBloc", "Joue la recette NOM.recette du programme sur le bloc"));
    connect(pbRecetteBloc_, &QToolButton::clicked, this, &TBlockAcceptance::RecetteBlocClick);
    // window_ is a QPointer and the window is deleted when closed, so each relay checks it before
    // use.
    connect(run_, &TBlockRun::StepDone, this, [this](int index, const TStepResult& result) {
        if (window_)
            window_->ShowResult(size_t(index), result);
    });
    connect(run_, &TBlockRun::PersonAsked, this, [this](const QString& instruction) {
        if (window_)
            window_->AskPerson(instruction);
    });
    connect(run_, &TBlockRun::QuestionWithdrawn, this, [this] {
        if (window_)
            window_->CloseQuestion();
    });
    // The button is enabled again even when the window is gone, so a new run can be asked for.
    connect(run_, &TBlockRun::Ended, this, [this](bool, const TAcceptanceReport& report, const QString& keptNote) {
        pbRecetteBloc_->setEnabled(true);
        if (!window_)
            return;
        window_->CloseQuestion();
        window_->SetRunning(false);
        window_->ShowReport(report);
        if (!keptNote.isEmpty())
            window_->SetNote(keptNote);
    });
}

void TBlockAcceptance::ShowButton(bool shown) { pbRecetteBloc_->setVisible(shown); }

bool TBlockAcceptance::Running() const { return run_->Running(); }

void TBlockAcceptance::RecetteBlocClick()
{
    // Without a prompt the refusal is shown nowhere: the click just does nothing.
    const auto tell = [this](const QString& text) {
        if (ctx_.Prompt)
            ctx_.Prompt->MessageBox(DicoText("TitreRecette", "Recette"), text, BoxStyle::Information);
    };
    if (run_->Running())
        return;
    if (!ctx_.Link)
        return tell(DicoText("RecetteSansLiaison", "Aucun port n'est ouvert : la recette se fait sur un bloc relié."));
    // The run and the block's scrutation both use the link, so the run is refused while the frame
    // scrutinises or still has link work pending.
    if (frame_.Running() || frame_.LinkWorkPending())
        return tell(DicoText("RecetteArreterScrutation", "Arrêtez d'abord la scrutation du bloc."));
    if (!ctx_.Document || ctx_.Document->FilePath().isEmpty())
        return tell(DicoText("RecetteOuvrirDabord",
                             "Ouvrez d'abord le programme du bloc : sa recette est le fichier NOM.recette à côté "
                             "de NOM.KRV."));
    // The window and its connections are made only once, so later clicks reuse it with no
    // duplicate connections.
    if (!window_) {
        window_ = new TAcceptanceDlg(DicoText("TitreRecetteBloc", "Recette du bloc"), &frame_);
        window_->setAttribute(Qt::WA_DeleteOnClose);
        connect(window_, &TAcceptanceDlg::RunRequested, this, &TBlockAcceptance::Run);
        connect(window_, &TAcceptanceDlg::StopRequested, run_, &TBlockRun::Stop);
        connect(window_, &TAcceptanceDlg::PersonAnswered, run_, &TBlockRun::Answer);
    }
    window_->show();
    window_->raise();
    Run();
}

void TBlockAcceptance::Run()
{
    // Run is also reached through the window's RunRequested, so it checks again what the click
    // checked.
    if (run_->Running() || !window_ || !ctx_.Link || !ctx_.Document)
        return;
    const QString programPath = ctx_.Document->FilePath();
    const TProgramme programme = ctx_.Document->Programme();
    // Without a system configuration, the addressing shipped with the virtual block names the
    // test's points.
    const TAdressage generic = ctx_.Config ? ctx_.Config->Adressage : sim::TVirtualBlock::ShippedAddressing();
    const TAcceptanceNames names(generic, programme);
    const QString path = AcceptanceTestPath(programPath);
    const TAcceptanceTest test = ReadAcceptanceTestFile(path, names);
    // The test and an empty note are shown before its errors are looked at; a test with errors
    // starts no run.
    window_->SetTest(path, test);
    window_->SetNote(QString());
    if (!test.Errors.isEmpty())
        return;
    QString refusal;
    // Start's refusal goes into the window's note, and the button stays enabled.
    if (!run_->Start(*ctx_.Link, programPath, programme, test.Steps, &refusal)) {
        window_->SetNote(refusal);
        return;
    }
    pbRecetteBloc_->setEnabled(false);
    window_->SetRunning(true);
}

} // namespace ziv
