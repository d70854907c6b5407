#include "tester/BlockAcceptance.h"

#include "acceptance/AcceptanceTargets.h"
#include "document/ProgramDocument.h"
#include "link/LinkSession.h"
#include "link/RS232.h"
#include "model/AcceptanceRun.h"
#include "model/AcceptanceTest.h"
#include "model/ConfigSysteme.h"
#include "model/Dictionary.h"
#include "tester/TesterFrame.h"
#include "ui/AppContext.h"
#include "ui/RecetteDlg.h"
#include "ui/WindowStyle.h"

#include <QFileInfo>
#include <QToolButton>
#include <chrono>

namespace ziv {

TBlockAcceptance::TBlockAcceptance(TAppContext& ctx, TTesterFrame& frame, QWidget* toolbar)
    : QObject(&frame)
    , ctx_(ctx)
    , frame_(frame)
{
    button_ = AddToolButton(toolbar, "pbRecetteBloc", DicoText("pbRecetteBloc", "Recette du bloc"));
    button_->setToolTip(DicoText("BulleRecetteBloc", "Joue la recette NOM.recette du programme sur le bloc"));
    connect(button_, &QToolButton::clicked, this, &TBlockAcceptance::RecetteBlocClick);
}

void TBlockAcceptance::RecetteBlocClick()
{
    const auto tell = [this](const QString& text) {
        if (ctx_.Prompt)
            ctx_.Prompt->MessageBox(DicoText("TitreRecette", "Recette"), text, BoxStyle::Information);
    };
    if (running_)
        return;
    if (!ctx_.Link)
        return tell(DicoText("RecetteSansLiaison", "Aucun port n'est ouvert : la recette se fait sur un bloc relié."));
    if (frame_.Running() || frame_.LinkWorkPending())
        return tell(DicoText("RecetteArreterScrutation", "Arrêtez d'abord la scrutation du bloc."));
    if (!ctx_.Document || ctx_.Document->FilePath().isEmpty())
        return tell(DicoText("RecetteOuvrirDabord",
                             "Ouvrez d'abord le programme du bloc : sa recette est le fichier NOM.recette à côté "
                             "de NOM.KRV."));
    if (!window_) {
        window_ = new TRecetteDlg(DicoText("TitreRecetteBloc", "Recette du bloc"), &frame_);
        window_->setAttribute(Qt::WA_DeleteOnClose);
        connect(window_, &TRecetteDlg::RunRequested, this, &TBlockAcceptance::Run);
        connect(window_, &TRecetteDlg::StopRequested, this, [this] {
            if (running_ && ctx_.Link)
                ctx_.Link->Cancel();
        });
        connect(window_, &TRecetteDlg::PersonAnswered, this, [answer = answer_](bool goOn) {
            const std::lock_guard lock(answer->Mutex);
            if (!answer->Waiting)
                return;
            answer->Answered = true;
            answer->GoOn = goOn;
            answer->Given.notify_all();
        });
    }
    window_->show();
    window_->raise();
    Run();
}

void TBlockAcceptance::Run()
{
    if (running_ || !window_ || !ctx_.Link || !ctx_.Document)
        return;
    const QString programPath = ctx_.Document->FilePath();
    const TProgramme programme = ctx_.Document->Programme();
    const TAdressage generic = ctx_.Config ? ctx_.Config->Adressage : sim::TVirtualBlock::ShippedAddressing();
    const TAcceptanceNames names(generic, programme);
    const QString path = AcceptanceTestPath(programPath);
    const TAcceptanceTest test = ReadAcceptanceTestFile(path, names);
    window_->SetTest(path, test);
    window_->SetNote(QString());
    if (!test.Errors.isEmpty())
        return;

    auto report = std::make_shared<TAcceptanceReport>();
    const QPointer<TBlockAcceptance> self = this;
    const auto answer = answer_;
    TLinkSession::Job job = [self, answer, report, steps = test.Steps](TRS232& link, ILinkHost& host, TJobResult& r) {
        const auto post = [self](std::function<void(TRecetteDlg&)> call) {
            QMetaObject::invokeMethod(
                self.data(),
                [self, call] {
                    if (self && self->window_)
                        call(*self->window_);
                },
                Qt::QueuedConnection);
        };
        if (!link.Identify(true)) {
            report->Results.assign(steps.size(), TStepResult());
            report->Steps = steps;
            report->Outcome = link.CancelRequested() ? TStepOutcome::Abandoned : TStepOutcome::Trouble;
            report->Trouble = DicoText("RecetteBlocMuet", "Le bloc ne répond pas.");
            return;
        }
        link.ReadNoSerie();
        const std::string serial = link.SerialText();
        TBlockTarget target(link, host, [&](const QString& instruction) {
            {
                const std::lock_guard lock(answer->Mutex);
                answer->Waiting = true;
                answer->Answered = false;
            }
            post([instruction](TRecetteDlg& w) { w.AskPerson(instruction); });
            std::unique_lock lock(answer->Mutex);
            while (!answer->Answered) {
                if (link.CancelRequested()) {
                    answer->Waiting = false;
                    post([](TRecetteDlg& w) { w.CloseQuestion(); });
                    return IAcceptanceTarget::TAct::Abandoned;
                }
                answer->Given.wait_for(lock, std::chrono::milliseconds(50));
            }
            answer->Waiting = false;
            return answer->GoOn ? IAcceptanceTarget::TAct::Done : IAcceptanceTarget::TAct::Abandoned;
        });
        *report = RunAcceptanceTest(steps, target, [post](size_t i, const TStepResult& result) {
            post([i, result](TRecetteDlg& w) { w.ShowResult(i, result); });
        });
        report->Serial = serial;
        r.Ok = true;
    };
    const QString port = QString::fromStdString(ctx_.Link->Port());
    const QString key = ProgramDigest(programme);
    QString refusal;
    const bool started = ctx_.Link->Start(
        QStringLiteral("recette"), job, this,
        [this, report, programPath, port, key](const TJobResult& r) {
            running_ = false;
            button_->setEnabled(true);
            if (!window_)
                return;
            window_->CloseQuestion();
            window_->SetRunning(false);
            window_->ShowReport(*report);
            if (!r.Ok)
                return; // the block was not found: nothing ran
            report->Program = QFileInfo(programPath).fileName();
            report->ProgramKey = key;
            report->Target = port;
            report->Date = QDateTime::currentDateTime();
            report->Operator = LoginName();
            const QString kept = AcceptanceResultPath(programPath);
            if (OnVirtualBlock(*report)) {
                // Only a block's run is kept for the technical file: the virtual block's
                // says nothing of a block, and must not take the place of one that does.
                window_->SetNote(DicoText("RecetteVirtuelleNonGardee",
                                          "Recette faite sur le bloc virtuel : son résultat n'est pas gardé dans %1, "
                                          "qui ne garde que celui d'un bloc.",
                                          QFileInfo(kept).fileName()));
                return;
            }
            QString error;
            window_->SetNote(SaveAcceptanceResult(*report, kept, &error)
                                 ? DicoText("RecetteResultatGarde", "Résultat gardé dans %1.", kept)
                                 : error);
        },
        &refusal);
    if (!started) {
        window_->SetNote(refusal);
        return;
    }
    running_ = true;
    button_->setEnabled(false);
    window_->SetRunning(true);
}

} // namespace ziv
