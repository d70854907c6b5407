/*
 * Runs an acceptance test at a block on the link and bridges the link's thread and the window's.
 * BlockAcceptanceJob builds the job: it finds the block, reads its serial number and runs the
 * steps through a TBlockTarget. TBlockRun starts that job through the session and hands it an ask
 * callback. That callback marks TPerson as waiting, emits PersonAsked through TRelay, and polls
 * until Answer from the window or a link cancel settles it. TRelay's signals are wired to
 * TBlockRun's own, so they cross threads queued. When the job ends Ok, its report is stamped and
 * kept beside the program before Ended is emitted.
 */
#include "acceptance/BlockRun.h"

#include "link/RS232.h"
#include "model/Dictionary.h"

#include <QFileInfo>
#include <QThread>
#include <atomic>

namespace ziv {

TJobOf<TAcceptanceReport> BlockAcceptanceJob(std::vector<TAcceptanceStep> steps, std::function<bool(TRS232&)> find,
                                             TBlockTarget::Ask ask,
                                             std::function<void(size_t index, const TStepResult&)> onStep)
{
    return [steps = std::move(steps), find = std::move(find), ask = std::move(ask),
            onStep = std::move(onStep)](TRS232& link, ILinkHost& host, TJobStatus& status, TAcceptanceReport& report) {
        // With no block found, each step gets a default result. The outcome is Abandoned if a
        // cancel was asked and Trouble otherwise, and status.Ok is not set here.
        if (!find(link)) {
            report.Steps = steps;
            report.Results.assign(steps.size(), TStepResult());
            report.Outcome = link.CancelRequested() ? TStepOutcome::Abandoned : TStepOutcome::Trouble;
            report.Trouble = DicoText("RecetteBlocMuet", "Le bloc ne répond pas.");
            return;
        }
        // The serial number is read before the target is built, so step times count from after
        // that exchange.
        link.ReadNoSerie();
        const std::string serial = link.SerialText();
        TBlockTarget target(link, host, ask);
        report = RunAcceptanceTest(steps, target, onStep);
        report.Serial = serial;
        // Ok means the block answered and the steps ran, whatever their outcome.
        status.Ok = true;
    };
}

void StampReport(TAcceptanceReport& report, const QString& programPath, const QString& programKey, const QString& port)
{
    // Only the file name is kept, not its folder.
    report.Program = QFileInfo(programPath).fileName();
    report.ProgramKey = programKey;
    report.Target = port;
    report.Date = QDateTime::currentDateTime();
    report.Operator = LoginName();
}

QString KeepBlockResult(const TAcceptanceReport& report, const QString& programPath)
{
    const QString kept = AcceptanceResultPath(programPath);
    // The virtual-block check comes first, so such a run never reaches SaveAcceptanceResult.
    if (OnVirtualBlock(report))
        return DicoText("RecetteVirtuelleNonGardee",
                        "Recette faite sur le bloc virtuel : son résultat n'est pas gardé dans %1, qui ne garde que "
                        "celui d'un bloc.",
                        QFileInfo(kept).fileName());
    QString error;
    return SaveAcceptanceResult(report, kept, &error)
        ? DicoText("RecetteResultatGarde", "Résultat gardé dans %1.", kept)
        : error;
}

// ---- The run for a window ----

class TBlockRun::TPerson {
public:
    // A question is asked: no answer yet.
    void Ask() { state_.store(Waiting); }
    // The answer, when a question waits for one; dropped otherwise.
    void Give(bool goOn)
    {
        int waiting = Waiting;
        // The swap happens only from Waiting, so an answer with no question pending, or a second
        // answer, is dropped. For example, after two quick clicks the first turns Waiting into
        // GoOn, and the second finds GoOn and changes nothing.
        state_.compare_exchange_strong(waiting, goOn ? GoOn : Abandon);
    }
    // On the link's thread: until the answer comes, or a cancel of the link (Abandoned).
    // The person takes seconds: a look every AnswerLookMs is soon enough, and the line,
    // which waits with the person, is not used meanwhile.
    IAcceptanceTarget::TAct Await(TRS232& link)
    {
        for (;;) {
            const int state = state_.load();
            // The answer is checked before the cancel, so one given just before a cancel still
            // counts. The state goes back to Idle so the next Ask starts clean.
            if (state == GoOn || state == Abandon) {
                state_.store(Idle);
                return state == GoOn ? IAcceptanceTarget::TAct::Done : IAcceptanceTarget::TAct::Abandoned;
            }
            if (link.CancelRequested()) {
                state_.store(Idle);
                return IAcceptanceTarget::TAct::Abandoned;
            }
            QThread::msleep(AnswerLookMs);
        }
    }

private:
    // Idle: no question. Waiting: asked, no answer. GoOn and Abandon: the answer, not yet taken by
    // Await.
    enum : int { Idle, Waiting, GoOn, Abandon };
    std::atomic<int> state_{Idle};
};

// The object whose signals the job emits on the link's thread; they reach the run queued.
// It lives as long as the job or the run holds it.
class TBlockRun::TRelay : public QObject {
    Q_OBJECT
signals:
    void StepDone(int index, const ziv::TStepResult& result);
    void PersonAsked(const QString& instruction);
    void QuestionWithdrawn();
};

// The job's lambdas share person_ and relay_, so either may be let go of last on the link's
// thread. deleteLater keeps the relay's deletion on its own thread.
TBlockRun::TBlockRun(QObject* parent)
    : QObject(parent)
    , person_(std::make_shared<TPerson>())
    // Let go of on whichever thread holds it last, deleted on its own.
    , relay_(new TRelay, [](TRelay* relay) { relay->deleteLater(); })
{
    // The relay emits on the link's thread while this object lives on the window's, so the default
    // connection delivers queued.
    connect(relay_.get(), &TRelay::StepDone, this, &TBlockRun::StepDone);
    connect(relay_.get(), &TRelay::PersonAsked, this, &TBlockRun::PersonAsked);
    connect(relay_.get(), &TRelay::QuestionWithdrawn, this, &TBlockRun::QuestionWithdrawn);
}

TBlockRun::~TBlockRun()
{
    if (running_) {
        // A pending question is answered as abandon first, so Await returns even before the cancel
        // is seen.
        person_->Give(false);
        Stop();
    }
}

bool TBlockRun::Start(TLinkSession& session, const QString& programPath, const TProgramme& programme,
                      std::vector<TAcceptanceStep> steps, QString* refusal)
{
    if (running_) {
        if (refusal)
            *refusal = TLinkSession::BusyReason(QStringLiteral("recette"));
        return false;
    }
    // The lambda holds person and relay by shared_ptr, so a job still running after this object is
    // gone does not touch freed memory.
    const auto ask = [person = person_, relay = relay_](TRS232& link, const QString& instruction) {
        person->Ask();
        emit relay->PersonAsked(instruction);
        const IAcceptanceTarget::TAct act = person->Await(link);
        // QuestionWithdrawn is sent only on a cancel, telling the window to drop a question no one
        // will answer.
        if (link.CancelRequested())
            emit relay->QuestionWithdrawn();
        return act;
    };
    const auto onStep = [relay = relay_](size_t index, const TStepResult& result) {
        emit relay->StepDone(static_cast<int>(index), result);
    };
    const auto find = [](TRS232& link) { return link.Identify(true); };
    const QString port = QString::fromStdString(session.Port());
    // The digest is taken now, so later edits to programme do not change the key the report is
    // stamped with.
    const QString key = ProgramDigest(programme);
    session_ = &session;
    running_ = session.Start(
        QStringLiteral("recette"), BlockAcceptanceJob(std::move(steps), find, ask, onStep), this,
        [this, programPath, key, port](const TJobStatus& status, const TAcceptanceReport& result) {
            running_ = false;
            TAcceptanceReport report = result;
            QString note;
            if (status.Ok) {
                StampReport(report, programPath, key, port);
                note = KeepBlockResult(report, programPath);
            }
            emit Ended(status.Ok, report, note);
        },
        refusal);
    return running_;
}

void TBlockRun::Answer(bool goOn) { person_->Give(goOn); }

void TBlockRun::Stop()
{
    // session_ is a QPointer, so a session already destroyed is skipped.
    if (running_ && session_)
        session_->Cancel();
}

} // namespace ziv

#include "BlockRun.moc"
