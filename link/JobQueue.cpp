/*
 * The queue's bookkeeping: Enqueue, in the header, pushes a pending job and calls StartNext, which
 * pops jobs until one starts on the session or none are left, answering each refused one through
 * its Refuse at once. A started job's done wrapper clears running_, calls the caller's done, then
 * Ended, which calls OnJobEnded and starts the next job. running_ and runningLink_ record the job
 * in flight, so a cancel only reaches the session while it still runs this caller's job of that
 * name.
 */
#include "link/JobQueue.h"

#include "model/Dictionary.h"

#include <algorithm>

namespace ziv {

TJobQueue::TJobQueue(const QObject& receiver, std::function<TLinkSession*()> link)
    : receiver_(receiver)
    , link_(std::move(link))
{
}

TJobQueue::~TJobQueue()
{
    // runningLink_ is a QPointer: a session destroyed in the meantime reads as null and is not
    // touched.
    if (!running_.isEmpty() && runningLink_ && runningLink_->RunningJob() == running_)
        runningLink_->Cancel();
}

bool TJobQueue::Has(const std::function<bool(const QString& name)>& which) const
{
    return (!running_.isEmpty() && which(running_)) ||
        std::any_of(queue_.begin(), queue_.end(), [&which](const TPending& j) { return which(j.Name); });
}

void TJobQueue::Drop(const std::function<bool(const QString& name)>& which)
{
    queue_.erase(std::remove_if(queue_.begin(), queue_.end(), [&which](const TPending& j) { return which(j.Name); }),
                 queue_.end());
}

void TJobQueue::RefuseAll(const QString& why)
{
    std::deque<TPending> dropped;
    // The waiting jobs are moved out first, so a done that enqueues again adds to the emptied
    // queue_ instead of to the deque being walked.
    dropped.swap(queue_);
    for (TPending& job : dropped)
        job.Refuse(Refused(job.Name, why));
}

void TJobQueue::CancelRunning(const std::function<bool(const QString& name)>& which)
{
    // Within one exchange; the session may run another caller's job of that name by now.
    if (!running_.isEmpty() && which(running_) && runningLink_ && runningLink_->RunningJob() == running_)
        runningLink_->Cancel();
}

TJobStatus TJobQueue::Refused(const QString& name, const QString& why)
{
    TJobStatus refused;
    refused.Name = name;
    refused.Refusal = why;
    return refused;
}

void TJobQueue::StartNext()
{
    // A refused job is answered and the next is tried at once. With jobs A and B waiting while
    // another caller's job holds the session, both are refused in turn with the busy text and the
    // loop ends on an empty queue.
    while (running_.isEmpty() && !queue_.empty()) {
        TPending next = std::move(queue_.front());
        queue_.pop_front();
        // The session is asked for anew at each start; null means there is none.
        TLinkSession* link = link_ ? link_() : nullptr;
        QString refusal;
        if (link && next.Start(*link, &refusal)) {
            running_ = next.Name;
            runningLink_ = link;
            return;
        }
        // Another caller's job holds the link (or there is none): this one is not run.
        if (OnRefused && !refusal.isEmpty())
            OnRefused(refusal);
        next.Refuse(Refused(
            next.Name, refusal.isEmpty() ? DicoText("PasDeLiaisonCourt", "Pas de liaison avec le bloc.") : refusal));
    }
}

void TJobQueue::Ended()
{
    if (OnJobEnded)
        OnJobEnded();
    StartNext();
}

} // namespace ziv
