#pragma once
// The jobs of one caller (a window) on the link session, run one after the other: a job
// queued while another of the caller's runs waits for its turn, so that the caller's jobs
// never overlap and the caller never waits on the line. Each job's result goes to its own
// done, on the caller's thread; a job that cannot start (another caller's job holds the
// link, there is no link) gets, at its turn, a status with the refusal and an empty result.
#include "link/LinkSession.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <deque>
#include <functional>
#include <memory>

namespace ziv {

class TJobQueue {
public:
    // receiver: the caller, which owns the queue (a job's result reaches nobody once it
    // is destroyed); link: the session at each start (null while there is none).
    TJobQueue(const QObject& receiver, std::function<TLinkSession*()> link);
    // The caller's job that still runs has nobody to report to: it ends at once.
    ~TJobQueue();
    TJobQueue(const TJobQueue&) = delete;
    TJobQueue& operator=(const TJobQueue&) = delete;

    // Called after each job's done (the caller updates what depends on its pending jobs).
    std::function<void()> OnJobEnded;
    // Called with the session's refusal of a job, before its done.
    std::function<void(const QString& refusal)> OnRefused;

    template <class R>
    void Enqueue(const QString& name, TJobOf<R> job, TDoneOf<R> done)
    {
        TPending pending;
        pending.Name = name;
        pending.Start = [this, name, job = std::move(job), done](TLinkSession& link, QString* refusal) {
            return link.Start<R>(
                name, job, &receiver_,
                [this, done](const TJobStatus& status, const R& result) {
                    running_.clear();
                    done(status, result);
                    Ended();
                },
                refusal);
        };
        pending.Refuse = [done](const TJobStatus& refused) { done(refused, R{}); };
        queue_.push_back(std::move(pending));
        StartNext();
    }

    // The name of the caller's job that runs, "" when none.
    const QString& Running() const { return running_; }
    // True while a job of the caller runs or waits for its turn.
    bool Pending() const { return !running_.isEmpty() || !queue_.empty(); }
    // True when a job that which names runs or waits for its turn.
    bool Has(const std::function<bool(const QString& name)>& which) const;
    // Drops the waiting jobs that which names: nobody hears of them.
    void Drop(const std::function<bool(const QString& name)>& which);
    // Every waiting job is refused with why: each done gets it, in order.
    void RefuseAll(const QString& why);
    // Asks the running job to stop when which names it; its result still comes.
    void CancelRunning(const std::function<bool(const QString& name)>& which);

private:
    struct TPending {
        QString Name;
        std::function<bool(TLinkSession& link, QString* refusal)> Start;
        std::function<void(const TJobStatus& refused)> Refuse;
    };
    void StartNext();
    void Ended();
    static TJobStatus Refused(const QString& name, const QString& why);

    const QObject& receiver_;
    std::function<TLinkSession*()> link_;
    std::deque<TPending> queue_;
    QString running_;
    QPointer<TLinkSession> runningLink_; // the session that runs it
};

} // namespace ziv
