#pragma once
// The tester's run: the watch of a block's live bits, below the window that shows it.
//
// A start identifies the block (its serial number on the status bar and caption), compares
// what it holds with the shown program, then scans its working memory 250 ms after each
// scan has ended, until a stop. Every exchange is a job of the run's queue (TJobQueue), so
// that a scan never overlaps another job of the tester and the window never waits on the
// line; the bytes of a scan are handed over one by one as the link reads them.
//
// A block that stops answering during a run is said on the status bar, and the run waits
// for it with the identification window: the block coming back resumes the run, one
// "ABANDONNER" ends it.
#include "link/JobQueue.h"
#include "model/Evaluation.h"
#include "ui/AppContext.h"

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

class QTimer;

namespace ziv {

class TLiveBits;
class TUiPost;
namespace jobs {
struct TScan;
}

class TTesterRun : public QObject {
    Q_OBJECT
public:
    // ctx and live (the codes of the shown program) must outlive the run.
    TTesterRun(TAppContext& ctx, const TLiveBits& live, QObject* parent);
    ~TTesterRun() override;

    // The tester's jobs on the link, the run's and the others (a read of the block).
    TJobQueue& Jobs() { return jobs_; }
    const TJobQueue& Jobs() const { return jobs_; }

    // The run button went down: the block is identified, then watched.
    void Start();
    // The run button went up: the scan in progress ends after its byte, and the run after
    // an identification (at once when the block does not answer).
    void Stop();
    // Ends the run at once, whatever it was doing: its job on the link is cancelled, its
    // queued jobs dropped, the scans stopped.
    void End();
    // One scan now (the timer's tick): the bytes, then the voltage; the next is armed when
    // it ends, while the run goes on.
    void Scan();

    // True between a start whose identification succeeded and the end of the run.
    bool Running() const { return running_; }
    // True while the run waits for a block that has stopped answering.
    bool WaitingForBlock() const { return silent_; }
    // True while a start or a stop waits for its identification.
    bool Identifying() const;

    // Called on the user-interface thread as the scans read: a byte of the working memory
    // (index 0..15, "" when not given) and the voltage.
    std::function<void(int index, const std::string& value)> OnByte;
    std::function<void(const std::string& value)> OnVoltage;

signals:
    // The identification of a start was abandoned: the button goes up, nothing else changes.
    void StartAbandoned();
    // The block was found: the run goes on.
    void Started();
    // The run has ended (wasRunning: after its start had found the block).
    void Ended(bool wasRunning);
    // The comparison of the block's program with the one shown (other false: the same, or
    // no verdict).
    void OtherProgram(bool other, int differences);
    // A whole scan: the one consistent snapshot that explanations read.
    void Snapshot(const ziv::TWorkingBits& bits);
    // An exchange of the run went unanswered: what is shown is old.
    void LineSilent();
    // The block did not give a value of a scan: the run waits for it.
    void BlockLost();
    // A scan has ended (its voltage shown, the next one armed when the run goes on).
    void ScanEnded();

private:
    void CheckBlockProgram(int run);
    void ScanDone(const TJobStatus& status, const jobs::TScan& scan);
    void WaitForBlock();
    void WatchLine();
    void Finish();

    TAppContext& ctx_;
    const TLiveBits& live_;
    QTimer* scanTimer_ = nullptr;
    QTimer* lineWatch_ = nullptr;
    bool running_ = false;
    bool silent_ = false;
    int silentAttemptsSeen_ = 0;
    // Counts the runs ended by End: a job's result that belongs to an earlier run is dropped.
    int run_ = 0;
    // Raised when the run button goes up: the scan in progress ends after its byte.
    std::shared_ptr<std::atomic<bool>> runUp_ = std::make_shared<std::atomic<bool>>(true);
    std::shared_ptr<TUiPost> sink_;
    TJobQueue jobs_;
};

} // namespace ziv
