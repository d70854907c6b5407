/*
 * Plays the acceptance test of the document's program on a virtual block when its button is
 * clicked. The click needs a saved program, because the test file's path comes from the program's
 * path. The click creates one TAcceptanceDlg and reuses it while it lives, then calls Run. Run
 * reads the test file again, shows it, and starts TVirtualRun only when the file has no errors.
 * The run's StepDone and Ended signals fill the window, and the window's requests come back as run
 * again, stop, show a failed step's bits, or choose another test file.
 */
#include "editor/ProgramTests.h"

#include "acceptance/StepExplanation.h"
#include "acceptance/VirtualRun.h"
#include "document/ProgramDocument.h"
#include "editor/EditorSupport.h"
#include "model/AcceptanceRun.h"
#include "model/AcceptanceTest.h"
#include "model/ConfigSysteme.h"
#include "model/Dictionary.h"
#include "sim/VirtualBlock.h"
#include "ui/AcceptanceDlg.h"
#include "ui/AppContext.h"

#include <QFileInfo>
#include <QToolButton>

namespace ziv {

TProgramTests::TProgramTests(TAppContext& ctx, TProgramDocument& document, QBoxLayout* place, QWidget* parent)
    : QObject(parent)
    , ctx_(ctx)
    , document_(&document)
    , parent_(parent)
    , run_(new TVirtualRun(this))
{
    pbTesterProgramme_ =
        AddTextButton(place, "pbTesterProgramme", DicoText("pbTesterProgramme", "Tester le programme"));
    pbTesterProgramme_->setToolTip(
        DicoText("BulleTesterProgramme", "Joue la recette NOM.recette du programme sur un bloc virtuel"));
    connect(pbTesterProgramme_, &QToolButton::clicked, this, &TProgramTests::TesterProgrammeClick);
    // The window deletes itself on close, so the guarded pointer is null after a close during a
    // run, and results are then dropped.
    connect(run_, &TVirtualRun::StepDone, this, [this](int index, const TStepResult& result) {
        if (window_)
            window_->ShowResult(size_t(index), result);
    });
    connect(run_, &TVirtualRun::Ended, this, [this](const TAcceptanceReport& report) {
        if (!window_)
            return;
        window_->ShowReport(report);
        window_->SetRunning(false);
    });
}

void TProgramTests::SetLocked(bool locked) { pbTesterProgramme_->setEnabled(!locked); }

bool TProgramTests::Running() const { return run_->Running(); }

void TProgramTests::TesterProgrammeClick()
{
    // An unsaved program has no path, so there is no test file to find.
    if (document_->FilePath().isEmpty()) {
        if (ctx_.Prompt)
            ctx_.Prompt->MessageBox(DicoText("TitreRecette", "Recette"),
                                    DicoText("RecetteEnregistrerDabord",
                                             "Enregistrez d'abord le programme : sa recette est le fichier "
                                             "NOM.recette à côté de NOM.KRV."),
                                    BoxStyle::Information);
        return;
    }
    if (!window_) {
        // A new window forgets a test file chosen in an earlier one.
        chosenTest_.clear(); // a new window runs NOM.recette
        window_ =
            new TAcceptanceDlg(DicoText("TitreTesterProgramme", "Tester le programme sur un bloc virtuel"), parent_);
        window_->setAttribute(Qt::WA_DeleteOnClose);
        connect(window_, &TAcceptanceDlg::RunRequested, this, &TProgramTests::Run);
        connect(window_, &TAcceptanceDlg::StopRequested, run_, &TVirtualRun::Stop);
        connect(window_, &TAcceptanceDlg::FailedStepOpened, this, &TProgramTests::ShowBitsAt);
        connect(window_, &TAcceptanceDlg::ChooseTestRequested, this, &TProgramTests::ChooseTest);
        window_->OfferOtherTest(true);
    }
    window_->show();
    window_->raise();
    // Each click runs the test again, even when the window was already open; Run does nothing
    // while a run is going.
    Run();
}

void TProgramTests::Run()
{
    if (run_->Running() || !window_)
        return;
    const TProgramme programme = document_->Programme();
    // The configured addressing is used when there is a configuration; otherwise the virtual
    // block's shipped addressing is used.
    const TAdressage generic = ctx_.Config ? ctx_.Config->Adressage : sim::TVirtualBlock::ShippedAddressing();
    const TAcceptanceNames names(generic, programme);
    const QString path = TestPath();
    const TAcceptanceTest test = ReadAcceptanceTestFile(path, names);
    window_->SetTest(path, test);
    window_->SetNote(QString());
    // The errors reach the window with the test through SetTest, and no run starts.
    if (!test.Errors.isEmpty())
        return;
    QString error;
    // A refused start is shown as the window's note, and the window is not set to running.
    if (!run_->Start(programme, names.Table(), test.Steps, &error)) {
        window_->SetNote(error);
        return;
    }
    window_->SetRunning(true);
}

QString TProgramTests::TestPath() const
{
    const QString program = document_->FilePath();
    // A chosen file holds only for the program file it was chosen for. For example, a file chosen
    // for A.KRV is dropped once B.KRV is the document's file, and B's own test path is used.
    return !chosenTest_.isEmpty() && chosenFor_ == program ? chosenTest_ : AcceptanceTestPath(program);
}

void TProgramTests::ChooseTest()
{
    // No new test file can be chosen during a run, since the chosen file is run at once.
    if (run_->Running() || !ctx_.Prompt)
        return;
    const QString path =
        ctx_.Prompt->OpenFileName(DicoText("RecetteAutreTitre", "Autre recette"), QFileInfo(TestPath()).absolutePath(),
                                  DicoText("FiltreRecette", "Recette (*.recette *.txt);;Tous (*)"));
    if (path.isEmpty())
        return;
    chosenTest_ = path;
    chosenFor_ = document_->FilePath();
    Run();
}

void TProgramTests::ShowBitsAt(const TAcceptanceStep& step, const TStepResult& result)
{
    // A step result without bits shows nothing.
    if (!result.HasBits || !ctx_.Prompt)
        return;
    const TAdressage& generic = ctx_.Config ? ctx_.Config->Adressage : sim::TVirtualBlock::ShippedAddressing();
    ctx_.Prompt->MessageBox(DicoText("TitreRecette", "Recette"),
                            StepBitsText(step, result, document_->Programme(), generic), BoxStyle::Information);
}

} // namespace ziv
