#pragma once
// The link session: the one owner of the serial link, on a thread of its own.
//
// The session opens the port on its thread and runs one job at a time there (an
// identification, a download with its verification, an upload, the serial number, the
// voltage, a scan of the working memory...). A job is a function of the link and of a host;
// what it shows (status bar, caption, the information window) is carried to the host of the
// user-interface thread by queued signals, in order, and its result comes back the same
// way, to the one who started it only. The user-interface thread never waits on the line.
//
// While a job runs, Start refuses another with a reason. Cancel asks the running job to
// stop: the link ends its exchange or pause at the next attempt and the procedures give up.
// The information window's "ABANDONNER" does the same, through the wait window that the
// user-interface host creates.
#include "link/Host.h"
#include "link/Port.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

class QTimer;

namespace ziv {

class TRS232;
struct TLineHealth;
class ILinkClock;

// What every job gives back, whatever its kind. Texts of the block are Windows-1252.
struct TJobStatus {
    QString Name; // the name the job was started with
    bool Ok = false;
    bool Cancelled = false; // ended by Cancel or "ABANDONNER"
    QString Refusal; // nothing was sent, and why
    QString Detail; // where a failure happened
    QStringList Problems; // warnings met on the way (values not given, unknown codes...)
    bool PortLost = false; // ended because the port's adapter was unplugged (then Cancelled too)
};

// A job that gives back a result of its own type R beside its status, run on the session's
// thread; and what the one who started it does with both, on the session's object's thread.
template <class R>
using TJobOf = std::function<void(TRS232& link, ILinkHost& host, TJobStatus& status, R& result)>;
template <class R>
using TDoneOf = std::function<void(const TJobStatus& status, const R& result)>;
// The result of a job that gives back nothing but its status.
struct TNoResult { };
// A job run to its end (Run): its status and its result.
template <class R>
struct TJobRun {
    TJobStatus Status;
    R Result{};
};

class TLinkSession : public QObject {
    Q_OBJECT
public:
    // Opens the port of the settings on the session's thread. uiHost (which must outlive
    // the session) receives, on this object's thread, what the jobs show.
    TLinkSession(ILinkHost& uiHost, const TLineSettings& settings, QObject* parent = nullptr);
    // Over a port opened elsewhere (a test's scripted port, an in-process block): the port
    // is used from the session's thread only. A null port gives a session that is not Valid.
    TLinkSession(ILinkHost& uiHost, const std::string& portName, std::unique_ptr<ISerialPort> port,
                 QObject* parent = nullptr);
    // Over the port that open makes, called on the session's thread (a wrapper around a real
    // port, a benchmark's counting port). A null port gives a session that is not Valid.
    TLinkSession(ILinkHost& uiHost, const std::string& portName,
                 const std::function<std::unique_ptr<ISerialPort>(QString* error)>& open, QObject* parent = nullptr);
    // Cancels the running job, waits for it to end and closes the port.
    ~TLinkSession() override;
    TLinkSession(const TLinkSession&) = delete;
    TLinkSession& operator=(const TLinkSession&) = delete;

    bool Valid() const { return valid_; }
    QString OpenError() const { return openError_; }
    const std::string& Port() const { return port_; }

    // The dictionary lookup that the jobs use (Texte1, Texte6...): called on the session's
    // thread, so it must not touch the windows. Unset, every key gives "".
    void SetLookup(std::function<std::string(const std::string&)> lookup);
    // Read time-out of one reply and attempts of one exchange (tests shorten them); the
    // clock the link measures with. Only while no job runs.
    void SetTiming(int readTimeoutMs, int attempts);
    void SetClock(ILinkClock& clock);

    // Starts a job. False, with refusal set, when another job runs or the port is not open.
    // When it ends, done gets its result on this object's thread, and nobody else does. A
    // receiver (the window that started the job) that is destroyed meanwhile gets nothing:
    // done is then not called. A null receiver: done is always called (a caller that is no
    // object, such as Run); a null done: the result is dropped.
    // The job's result R is made on the session's thread and given to done, with the status,
    // once the job has ended; the job may set any field of the status but Name.
    template <class R>
    bool Start(const QString& name, TJobOf<R> job, const QObject* receiver, std::type_identity_t<TDoneOf<R>> done,
               QString* refusal = nullptr)
    {
        auto result = std::make_shared<R>();
        TDone erasedDone;
        if (done)
            erasedDone = [done = std::move(done), result](const TJobStatus& status) { done(status, *result); };
        return StartJob(
            name,
            [job = std::move(job), result](TRS232& link, ILinkHost& host, TJobStatus& status) {
                job(link, host, status, *result);
            },
            receiver, std::move(erasedDone), refusal);
    }
    bool Busy() const { return busy_.load(); }
    QString RunningJob() const;
    // Asks the running job to stop; it ends within one exchange. Nothing when idle.
    void Cancel();
    // The port's adapter was unplugged: the running job ends at once, as cancelled, with
    // PortLost set in its result; every job after is refused with PortLostText.
    void MarkPortLost();
    bool PortLost() const;
    static QString PortLostText(const std::string& port);
    // The line's figures since this session opened its port (zero when it did not).
    TLineHealth Health() const;

    // Starts a job and runs a local event loop until it ends (the command line, tests):
    // the signals are delivered meanwhile. A refused job comes back at once, not Ok, with
    // its Refusal.
    template <class R>
    TJobRun<R> Run(const QString& name, TJobOf<R> job)
    {
        TJobRun<R> run;
        RunJob(
            name,
            [&run, job = std::move(job)](TRS232& link, ILinkHost& host, TJobStatus& status) {
                job(link, host, status, run.Result);
            },
            &run.Status);
        return run;
    }
    // Runs a local event loop until the running job has ended; true at once when idle.
    // timeoutMs < 0 waits as long as it takes.
    bool WaitIdle(int timeoutMs = -1);

    // Reason given when a job is refused because another one runs.
    static QString BusyReason(const QString& running);

signals:
    void Status(const QByteArray& text); // Windows-1252, for the status bar
    void Caption(const QByteArray& text); // Windows-1252, for the caption
    void Started(const QString& name);
    // A job has ended and its result has gone to its caller: the session takes another.
    void Idle();

    // Carried from the session's thread; connected to the user-interface host.
    void WaitWindowCall(int window, int call, const QByteArray& text);
    void JobEnded(const ziv::TJobStatus& status);

private:
    // A job with its result type erased: the result lives in what the two functions hold.
    using TJob = std::function<void(TRS232& link, ILinkHost& host, TJobStatus& status)>;
    using TDone = std::function<void(const TJobStatus& status)>;
    bool StartJob(const QString& name, TJob job, const QObject* receiver, TDone done, QString* refusal);
    // Starts the job and runs a local event loop until it ends; status gets how it ended.
    void RunJob(const QString& name, TJob job, TJobStatus* status);
    class TWorkerHost;
    void Init(ILinkHost& uiHost);
    void OnWaitWindowCall(int window, int call, const QByteArray& text);
    void OnJobEnded(const ziv::TJobStatus& status);
    void PollAbort();
    void RunOnThread(const std::function<void()>& fn);

    ILinkHost* uiHost_ = nullptr;
    // The caller of the running job.
    QPointer<const QObject> receiver_;
    bool hasReceiver_ = false;
    TDone done_;
    QThread thread_;
    QObject* worker_ = nullptr; // lives on thread_
    std::unique_ptr<TRS232> link_; // used on thread_ only once created
    std::unique_ptr<TWorkerHost> workerHost_;
    std::string port_;
    bool valid_ = false;
    QString openError_;
    std::atomic<bool> busy_{false};
    QString running_;
    // The information windows a job opened, by number, on this object's thread.
    std::map<int, std::unique_ptr<IWaitWindow>> windows_;
    QTimer* abortPoll_ = nullptr;
};

} // namespace ziv

Q_DECLARE_METATYPE(ziv::TJobStatus)
