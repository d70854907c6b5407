#pragma once
// An acceptance test run at a block on the line: a job of the link session that finds the
// block, reads its serial number and runs the steps (TBlockTarget), the person at the block
// doing each physical step; its report is the job's result.
//
// TBlockRun starts that job for a window and tells it what happens by queued signals: each
// step's result as soon as it is known, each question for the person, a question that no
// longer waits, and the end with the report, stamped with who, where and when, and what
// became of the result kept beside the program. The person's answer goes back to the job
// through Answer; the job waits for it on its own, never on the window.
#include "acceptance/AcceptanceTargets.h"
#include "link/LinkSession.h"
#include "model/AcceptanceRun.h"
#include "model/AcceptanceTest.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace ziv {

class TProgramme;

// The job: find says whether the block answers (a job that finds none ends not Ok, its
// report giving every step not run and why); ask asks the person on the link's thread;
// onStep (may be null) gets each step's result there.
TJobOf<TAcceptanceReport> BlockAcceptanceJob(std::vector<TAcceptanceStep> steps, std::function<bool(TRS232&)> find,
                                             TBlockTarget::Ask ask,
                                             std::function<void(size_t index, const TStepResult&)> onStep = {});

// Who, where and when, for the technical file: the program file's name, the digest of the
// program that was run (ProgramDigest), the port (or "" for the in-process virtual block),
// the date and the login name.
void StampReport(TAcceptanceReport& report, const QString& programPath, const QString& programKey, const QString& port);
// Keeps the result of a run at a block beside the program (NOM.recette-resultat) and says
// so, or why it could not. A run on the virtual block is not kept (it says nothing of a
// block, and must not take the place of one that does): the sentence says that instead.
QString KeepBlockResult(const TAcceptanceReport& report, const QString& programPath);

class TBlockRun : public QObject {
    Q_OBJECT
public:
    // How long the job sleeps between two looks for the person's answer.
    static constexpr int AnswerLookMs = 20;

    explicit TBlockRun(QObject* parent = nullptr);
    // A run still going on is abandoned.
    ~TBlockRun() override;
    TBlockRun(const TBlockRun&) = delete;
    TBlockRun& operator=(const TBlockRun&) = delete;

    // Starts the steps at the block of session, for the program of programPath as it stands
    // (programme). False, with refusal set, when the session refuses the job.
    bool Start(TLinkSession& session, const QString& programPath, const TProgramme& programme,
               std::vector<TAcceptanceStep> steps, QString* refusal);
    bool Running() const { return running_; }
    // The person's answer to the question asked: go on, or abandon the run.
    void Answer(bool goOn);
    // Abandons the run: a question that waits goes away, the job ends within one exchange.
    void Stop();

signals:
    void StepDone(int index, const ziv::TStepResult& result);
    void PersonAsked(const QString& instruction);
    void QuestionWithdrawn();
    // found: the block answered and the steps ran. keptNote: what became of the kept
    // result ("" when nothing ran).
    void Ended(bool found, const ziv::TAcceptanceReport& report, const QString& keptNote);

private:
    class TPerson;
    class TRelay;
    std::shared_ptr<TPerson> person_;
    std::shared_ptr<TRelay> relay_;
    QPointer<TLinkSession> session_;
    bool running_ = false;
};

} // namespace ziv
