/*
 * Runs link jobs on a thread of its own and brings their effects back to the session object's
 * thread. The constructors create the TRS232 with the worker host, StartJob marks the session busy
 * and posts the job to worker_, and the job's end returns as the queued JobEnded signal to
 * OnJobEnded, which frees the session and calls done. The job's host calls travel as queued
 * Status, Caption and WaitWindowCall signals, in emission order. Information windows are recreated
 * on the user-interface host by id and polled every 50 ms, their abort toggle becoming the link's
 * cancel flag.
 */
#include "link/LinkSession.h"

#include "link/RS232.h"
#include "model/Dictionary.h"
#include "model/Text.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>
#include <mutex>

namespace ziv {

namespace {
// The codes that WaitWindowCall carries as its call argument.
enum WaitCall { WaitCreate, WaitMessage, WaitHideAbort, WaitShow, WaitClose };

int RegisterTypes()
{
    // Registers TJobStatus by name for the queued JobEnded connection; the static in Init makes
    // this happen once.
    qRegisterMetaType<ziv::TJobStatus>("ziv::TJobStatus");
    return 0;
}
} // namespace

// The host of the jobs, on the session's thread: carries every call to the user-interface
// host through the session's queued signals.
class TLinkSession::TWorkerHost final : public ILinkHost {
public:
    explicit TWorkerHost(TLinkSession& session)
        : session_(session)
    {
    }

    // Emitted on the link's thread and delivered queued; the text travels as raw bytes, its
    // encoding unchanged.
    void SetStatus(const std::string& text) override { emit session_.Status(QByteArray::fromStdString(text)); }
    void SetCaption(const std::string& text) override { emit session_.Caption(QByteArray::fromStdString(text)); }
    std::string LookupText(const std::string& key) override
    {
        // The mutex guards lookup_, which SetLookup may replace while a job reads it; with no
        // lookup the text is "".
        std::lock_guard<std::mutex> lock(mutex_);
        return lookup_ ? lookup_(key) : std::string();
    }
    std::unique_ptr<IWaitWindow> CreateWaitWindow() override;

    void SetLookup(std::function<std::string(const std::string&)> lookup)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        lookup_ = std::move(lookup);
    }

    TLinkSession& session_;
    // Window ids for this session, pre-incremented so the first window is 1.
    int nextWindow_ = 0;

private:
    std::mutex mutex_;
    std::function<std::string(const std::string&)> lookup_;
};

namespace {
// The information window as a job sees it: its calls go to the window that the
// user-interface host opened; its "ABANDONNER" is the link's cancel flag, which the
// session raises when the real window's button goes down.
class TProxyWaitWindow final : public IWaitWindow {
public:
    TProxyWaitWindow(TLinkSession& session, TRS232* link, int id)
        : session_(session)
        , link_(link)
        , id_(id)
    {
        // Creation is emitted first so the user-interface window exists before the message and
        // show calls, which arrive after it in order.
        emit session_.WaitWindowCall(id_, WaitCreate, {});
    }
    ~TProxyWaitWindow() override
    {
        // A window the job left open is closed when the proxy goes, so the real window does not
        // stay.
        if (!closed_)
            Close();
    }
    void SetMessage(const std::string& text) override
    {
        emit session_.WaitWindowCall(id_, WaitMessage, QByteArray::fromStdString(text));
    }
    void HideAbort() override { emit session_.WaitWindowCall(id_, WaitHideAbort, {}); }
    void Show() override
    {
        shown_ = true;
        emit session_.WaitWindowCall(id_, WaitShow, {});
    }
    bool IsShown() const override { return shown_; }
    // AbortDown reads the link's cancel flag, which PollAbort raises from the real window's
    // button.
    bool AbortDown() const override { return link_ && link_->CancelRequested(); }
    void Close() override
    {
        closed_ = true;
        emit session_.WaitWindowCall(id_, WaitClose, {});
    }

private:
    TLinkSession& session_;
    TRS232* link_;
    int id_;
    bool shown_ = false;
    bool closed_ = false;
};
} // namespace

std::unique_ptr<IWaitWindow> TLinkSession::TWorkerHost::CreateWaitWindow()
{
    return std::make_unique<TProxyWaitWindow>(session_, session_.link_.get(), ++nextWindow_);
}

TLinkSession::TLinkSession(ILinkHost& uiHost, const TLineSettings& settings, QObject* parent)
    : QObject(parent)
    , port_(settings.Port)
{
    Init(uiHost);
    // The port is opened on the session's thread, where it is used: a serial port must live
    // on the thread that waits on it. Opening does not wait on the line.
    RunOnThread([this, settings] {
        link_ = std::make_unique<TRS232>(*workerHost_, settings.Port, settings.Parity, settings.Speed,
                                         settings.DataBits, settings.StopBits);
    });
    valid_ = link_->Valid;
    openError_ = link_->OpenError;
}

TLinkSession::TLinkSession(ILinkHost& uiHost, const std::string& portName, std::unique_ptr<ISerialPort> port,
                           QObject* parent)
    : QObject(parent)
    , port_(portName)
{
    Init(uiHost);
    link_ = std::make_unique<TRS232>(*workerHost_, portName, std::move(port));
    valid_ = link_->Valid;
    openError_ = link_->OpenError;
}

TLinkSession::TLinkSession(ILinkHost& uiHost, const std::string& portName,
                           const std::function<std::unique_ptr<ISerialPort>(QString* error)>& open, QObject* parent)
    : QObject(parent)
    , port_(portName)
{
    Init(uiHost);
    QString error;
    // open runs on the link's thread; error is captured by reference, which holds because the call
    // blocks. Its text takes precedence over the link's own open error.
    RunOnThread([&] { link_ = std::make_unique<TRS232>(*workerHost_, portName, open(&error)); });
    valid_ = link_->Valid;
    openError_ = error.isEmpty() ? link_->OpenError : error;
}

void TLinkSession::Init(ILinkHost& uiHost)
{
    static const int registered = RegisterTypes();
    (void)registered;
    uiHost_ = &uiHost;
    workerHost_ = std::make_unique<TWorkerHost>(*this);
    thread_.setObjectName(QStringLiteral("liaison"));
    // worker_ has no parent so that it can move to the thread; it is deleted once the thread
    // finishes.
    worker_ = new QObject;
    worker_->moveToThread(&thread_);
    connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_.start();

    // Signals emitted on the session's thread reach this object's thread queued, in order.
    connect(
        this, &TLinkSession::Status, this, [this](const QByteArray& t) { uiHost_->SetStatus(t.toStdString()); },
        Qt::QueuedConnection);
    connect(
        this, &TLinkSession::Caption, this, [this](const QByteArray& t) { uiHost_->SetCaption(t.toStdString()); },
        Qt::QueuedConnection);
    connect(this, &TLinkSession::WaitWindowCall, this, &TLinkSession::OnWaitWindowCall, Qt::QueuedConnection);
    connect(this, &TLinkSession::JobEnded, this, &TLinkSession::OnJobEnded, Qt::QueuedConnection);

    // The timer lives on this object's thread and only runs while a window is shown.
    abortPoll_ = new QTimer(this);
    abortPoll_->setInterval(50);
    connect(abortPoll_, &QTimer::timeout, this, &TLinkSession::PollAbort);
}

TLinkSession::~TLinkSession()
{
    // Cancel first so that the running job ends soon; the link's reset is queued behind it on the
    // link's thread.
    if (link_)
        link_->RequestCancel();
    // The link (and its port) goes on the thread that used it, after the running job.
    QMetaObject::invokeMethod(
        worker_, [this] { link_.reset(); }, Qt::QueuedConnection);
    thread_.quit();
    thread_.wait();
    // Whichever reset ran, link_ is null after this line.
    link_.reset();
    for (auto& [id, window] : windows_)
        window->Close();
}

void TLinkSession::RunOnThread(const std::function<void()>& fn)
{
    QMetaObject::invokeMethod(worker_, fn, Qt::BlockingQueuedConnection);
}

void TLinkSession::SetLookup(std::function<std::string(const std::string&)> lookup)
{
    workerHost_->SetLookup(std::move(lookup));
}

void TLinkSession::SetTiming(int readTimeoutMs, int attempts)
{
    // Timing is not changed while a job runs, since the link's thread reads these fields.
    if (Busy())
        return;
    link_->ReadTimeoutMs = readTimeoutMs;
    link_->Attempts = attempts;
}

void TLinkSession::SetClock(ILinkClock& clock)
{
    if (!Busy())
        link_->SetClock(clock);
}

QString TLinkSession::BusyReason(const QString& running)
{
    return DicoText("LiaisonOccupee", "Une opération avec le bloc est en cours (%1) : attendez qu'elle se termine.",
                    running);
}

QString TLinkSession::RunningJob() const { return Busy() ? running_ : QString(); }

bool TLinkSession::StartJob(const QString& name, TJob job, const QObject* receiver, TDone done, QString* refusal)
{
    // Busy is checked before the open failure and the lost port; the first failing check gives the
    // refusal.
    if (busy_.load()) {
        if (refusal)
            *refusal = BusyReason(running_);
        return false;
    }
    if (!valid_) {
        if (refusal)
            *refusal = openError_;
        return false;
    }
    if (link_->PortLost()) {
        if (refusal)
            *refusal = PortLostText(port_);
        return false;
    }
    busy_.store(true);
    running_ = name;
    receiver_ = receiver;
    // hasReceiver_ tells no receiver (RunJob, done always runs) from a receiver destroyed since
    // (done skipped).
    hasReceiver_ = receiver != nullptr;
    done_ = std::move(done);
    link_->ClearCancel();
    emit Started(name);
    QMetaObject::invokeMethod(
        worker_,
        [this, name, job = std::move(job)] {
            TJobStatus status;
            status.Name = name;
            job(*link_, *workerHost_, status);
            // Name is set again in case the job overwrote it.
            status.Name = name;
            if (link_->CancelRequested())
                status.Cancelled = true;
            // A lost port also counts as a cancel.
            if (link_->PortLost()) {
                status.PortLost = true;
                status.Cancelled = true;
            }
            emit JobEnded(status);
        },
        Qt::QueuedConnection);
    return true;
}

void TLinkSession::Cancel()
{
    if (busy_.load())
        link_->RequestCancel();
}

void TLinkSession::MarkPortLost()
{
    if (link_)
        link_->MarkPortLost();
}

bool TLinkSession::PortLost() const { return link_ && link_->PortLost(); }

QString TLinkSession::PortLostText(const std::string& port)
{
    return DicoText("PortPerdu", "Port perdu : l'adaptateur du port %1 a été débranché.", FromCp1252(port));
}

TLineHealth TLinkSession::Health() const { return link_ ? link_->Health() : TLineHealth(); }

void TLinkSession::OnJobEnded(const TJobStatus& status)
{
    // Every call of the job came before this one: its windows are closed by now. The
    // session is free before done runs, so that done may start the next job.
    busy_.store(false);
    running_.clear();
    // done is moved out before it is called, so a done that starts a new job can store its own
    // done_.
    TDone done = std::move(done_);
    done_ = nullptr;
    const bool receiverGone = hasReceiver_ && receiver_.isNull();
    receiver_ = nullptr;
    hasReceiver_ = false;
    if (done && !receiverGone)
        done(status);
    emit Idle();
}

void TLinkSession::OnWaitWindowCall(int window, int call, const QByteArray& text)
{
    switch (call) {
    // Later calls carrying an id that has no window are ignored.
    case WaitCreate: windows_[window] = uiHost_->CreateWaitWindow(); break;
    case WaitMessage:
        if (auto it = windows_.find(window); it != windows_.end())
            it->second->SetMessage(text.toStdString());
        break;
    case WaitHideAbort:
        if (auto it = windows_.find(window); it != windows_.end())
            it->second->HideAbort();
        break;
    case WaitShow:
        if (auto it = windows_.find(window); it != windows_.end()) {
            it->second->Show();
            // Polling starts with the first shown window and stops once the last one closes.
            abortPoll_->start();
        }
        break;
    case WaitClose:
        if (auto it = windows_.find(window); it != windows_.end()) {
            it->second->Close();
            windows_.erase(it);
        }
        if (windows_.empty())
            abortPoll_->stop();
        break;
    }
}

void TLinkSession::PollAbort()
{
    // "ABANDONNER" is a toggle that stays down: once seen, the job is asked to stop.
    for (const auto& [id, window] : windows_)
        if (window->AbortDown()) {
            Cancel();
            return;
        }
}

// Blocks the caller in a nested event loop until the job ends; queued events, JobEnded among them,
// are still handled. A refusal returns at once with Refusal set.
void TLinkSession::RunJob(const QString& name, TJob job, TJobStatus* status)
{
    QString refusal;
    status->Name = name;
    QEventLoop loop;
    bool done = false;
    auto finish = [&](const TJobStatus& s) {
        *status = s;
        done = true;
        loop.quit();
    };
    if (!StartJob(name, std::move(job), nullptr, finish, &refusal)) {
        status->Refusal = refusal;
        return;
    }
    if (!done)
        loop.exec();
}

// A negative timeout waits with no limit; the result says whether the session is idle.
bool TLinkSession::WaitIdle(int timeoutMs)
{
    if (!Busy())
        return true;
    QEventLoop loop;
    connect(this, &TLinkSession::Idle, &loop, &QEventLoop::quit);
    if (timeoutMs >= 0)
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return !Busy();
}

} // namespace ziv
