#include "tester/TesterRun.h"

#include "document/ProgramDocument.h"
#include "tester/LiveBits.h"
#include "tester/Tenths.h"
#include "ui/UiPost.h"

#include "link/Jobs.h"
#include "model/Comparison.h"
#include "model/Dictionary.h"
#include "model/Programme.h"
#include "model/Text.h"

#include <QTimer>

namespace ziv {

namespace {
const char* const StartJob = "testeur-demarrage";
const char* const StopJob = "testeur-arret";
const char* const ScanJob = "testeur-scrutation";
const char* const CheckJob = "testeur-programme-du-bloc";
// The run waiting for a block that has stopped answering.
const char* const WaitJob = "testeur-attente";

bool IsRunJob(const QString& name)
{
    return name == StartJob || name == StopJob || name == ScanJob || name == WaitJob || name == CheckJob;
}
} // namespace

TTesterRun::TTesterRun(TAppContext& ctx, const TLiveBits& live, QObject* parent)
    : QObject(parent)
    , ctx_(ctx)
    , live_(live)
    , sink_(std::make_shared<TUiPost>(this))
    , jobs_(*this, [this] { return ctx_.Link; })
{
    setObjectName(QStringLiteral("TesterRun"));
    jobs_.OnRefused = [this](const QString& refusal) {
        if (ctx_.Host)
            ctx_.Host->SetStatus(ToCp1252(refusal));
    };
    scanTimer_ = new QTimer(this);
    scanTimer_->setObjectName(QStringLiteral("ScruteEtatBit"));
    scanTimer_->setInterval(250);
    scanTimer_->setSingleShot(true);
    connect(scanTimer_, &QTimer::timeout, this, &TTesterRun::Scan);
    lineWatch_ = new QTimer(this);
    lineWatch_->setInterval(50);
    connect(lineWatch_, &QTimer::timeout, this, &TTesterRun::WatchLine);
}

TTesterRun::~TTesterRun() { sink_->Detach(); }

bool TTesterRun::Identifying() const
{
    return jobs_.Has([](const QString& name) { return name == StartJob || name == StopJob; });
}

void TTesterRun::Start()
{
    runUp_->store(false);
    const int run = run_;
    // The serial number read is shown on the status bar and caption.
    jobs_.Enqueue<std::string>(StartJob, jobs::IdentifyWithSerial(),
                               [this, run](const TJobStatus& r, const std::string&) {
                                   if (run != run_) // ended meanwhile (the frame closed)
                                       return;
                                   if (!r.Ok) { // "ABANDONNER": the button goes up, nothing else changes
                                       runUp_->store(true);
                                       emit StartAbandoned();
                                       return;
                                   }
                                   if (runUp_->load()) // withdrawn meanwhile
                                       return;
                                   running_ = true;
                                   silent_ = false;
                                   silentAttemptsSeen_ = ctx_.Link ? ctx_.Link->Health().Silent : 0;
                                   lineWatch_->start();
                                   emit Started();
                                   CheckBlockProgram(run);
                               });
}

void TTesterRun::Stop()
{
    runUp_->store(true);
    if (silent_ || !running_) {
        // A block that does not answer is not asked again: the run ends here.
        End();
        return;
    }
    // The timer stays armed: the scan that is due still runs and reads one byte.
    const int run = run_;
    jobs_.Enqueue<TNoResult>(StopJob, jobs::Identify(), [this, run](const TJobStatus& r, const TNoResult&) {
        if (run != run_)
            return;
        if (!r.Ok) { // "ABANDONNER" while the block was looked for: the run ends all the same
            End();
            return;
        }
        Finish();
    });
}

void TTesterRun::Finish()
{
    running_ = false;
    silent_ = false;
    emit Ended(true);
}

void TTesterRun::End()
{
    ++run_;
    scanTimer_->stop();
    runUp_->store(true);
    // The run's queued jobs are dropped; a read of the block keeps its turn.
    jobs_.Drop(IsRunJob);
    // Its job on the line ends within one exchange; its result is then dropped.
    jobs_.CancelRunning(IsRunJob);
    if (running_)
        Finish();
    else
        emit Ended(false);
}

void TTesterRun::CheckBlockProgram(int run)
{
    emit OtherProgram(false, 0);
    const TProgramme* shown = ctx_.Document ? &ctx_.Document->Programme() : nullptr;
    if (!shown || shown->GetNbEquation() == 0 || !ctx_.Config) {
        scanTimer_->start();
        return;
    }
    jobs_.Enqueue<jobs::TBlockRead>(CheckJob, jobs::ReadBlockImage(live_.Codes(), false),
                                    [this, run](const TJobStatus& r, const jobs::TBlockRead& read) {
                                        if (run != run_ || !running_)
                                            return;
                                        // A read that did not come whole gives no verdict: the run goes on without one.
                                        if (r.Ok && read.Image && read.Image->Complete && ctx_.Document) {
                                            const TComparison c = CompareWithBlock(ctx_.Document->Programme(),
                                                                                   live_.Codes(), *read.Image);
                                            emit OtherProgram(!c.Identical(), c.Differences());
                                        }
                                        if (!runUp_->load())
                                            scanTimer_->start();
                                    });
}

void TTesterRun::Scan()
{
    scanTimer_->stop();
    if (!ctx_.Link)
        return;
    jobs::TScanOptions options;
    options.Stop = runUp_;
    // A block that stops answering is known after one byte, not after sixteen.
    options.WhenSilent = jobs::TScanOptions::TWhenSilent::EndAtMissingByte;
    // Called on the link's thread: each byte reaches the sheet as soon as it is read.
    std::shared_ptr<TUiPost> sink = sink_;
    options.OnByte = [sink, this](int index, const std::string& value) {
        sink->Post([this, index, value] {
            if (OnByte)
                OnByte(index, value);
        });
    };
    options.OnVoltage = [sink, this](const std::string& value) {
        sink->Post([this, value] {
            if (OnVoltage)
                OnVoltage(value);
        });
    };
    const int run = run_;
    jobs_.Enqueue<jobs::TScan>(ScanJob, jobs::ScanWorkingMemory(std::move(options)),
                               [this, run](const TJobStatus& r, const jobs::TScan& scan) {
                                   if (run == run_)
                                       ScanDone(r, scan);
                                   emit ScanEnded();
                               });
}

void TTesterRun::ScanDone(const TJobStatus& r, const jobs::TScan& scan)
{
    // The run was ended while the scan ran ("ABANDONNER" in its identification).
    if (r.Cancelled) {
        if (running_)
            End();
        return;
    }
    if (!scan.Voltage.empty() && ctx_.Host)
        ctx_.Host->SetStatus(
            ToCp1252(DicoText("StatutTensionBat", "Tension batterie : %1 V", FormatTenths(HexToInt(scan.Voltage)))));
    // The button went up: the scan stopped where it was, and no other follows.
    if (!running_ || runUp_->load())
        return;
    if (!r.Ok) {
        WaitForBlock();
        return;
    }
    if (const std::optional<TWorkingBits> snapshot = scan.Bits())
        emit Snapshot(*snapshot);
    // The next scan starts 250 ms after this one ended, while the button is down.
    scanTimer_->start();
}

void TTesterRun::WaitForBlock()
{
    // Nothing the sheet shows is the block's any more. A line that gives only noise is
    // told alike: the block gives nothing the tester can show.
    emit BlockLost();
    if (ctx_.Host)
        ctx_.Host->SetStatus(ToCp1252(jobs::BlockSilentText()));
    // The run waits for the block, with the identification window: the block answering
    // again resumes it, "ABANDONNER" ends it.
    silent_ = true;
    const int run = run_;
    jobs_.Enqueue<TNoResult>(WaitJob, jobs::Identify(), [this, run](const TJobStatus& w, const TNoResult&) {
        if (run != run_)
            return;
        if (!w.Ok) {
            End();
            return;
        }
        silent_ = false;
        if (ctx_.Link)
            silentAttemptsSeen_ = ctx_.Link->Health().Silent;
        if (running_ && !runUp_->load())
            scanTimer_->start();
    });
}

void TTesterRun::WatchLine()
{
    // The line's unanswered attempts, looked at while the run goes on: the first one marks
    // what the sheet and the voltage show as old, before the attempts of the exchange end.
    if (!running_ || !ctx_.Link) {
        lineWatch_->stop();
        return;
    }
    const int silent = ctx_.Link->Health().Silent;
    if (silent > silentAttemptsSeen_)
        emit LineSilent();
    silentAttemptsSeen_ = silent;
}

} // namespace ziv
