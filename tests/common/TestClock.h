#pragma once
// The link's clock as tests drive it: its time moves only when the link waits (a read that
// times out moves it by its time limit, a pause by its length, a read on an emulated line
// up to its next byte), so that minutes of line time pass at once and no outcome depends
// on how busy the machine is.
//
// A test may also hold it: every wait of the link then stops where it is, on the link's
// thread, until the test lets it go on (Step, one wait; Release, all). The test so sees a
// job under way at a point it chose, and acts there (a cancel, a button, a tick).
#include "link/Clock.h"

#include <QtGlobal>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace ziv::test {

class TTestClock final : public ILinkClock {
public:
    ~TTestClock() override { Release(); }

    qint64 NowMs() override { return now_.load(); }

    // Moves the time by ms; a wait whose stop is already true ends at once. While held,
    // waits first until the test lets it go on, or its stop becomes true.
    void Wait(int ms, const std::function<bool()>& stop) override
    {
        if (!PassHold(stop))
            return;
        if (stop && stop())
            return;
        now_ += std::max(ms, 0);
    }

    // From now on every wait of the link stops until Step or Release.
    void Hold()
    {
        std::lock_guard lock(mutex_);
        held_ = true;
    }
    // Lets the wait that stands (or the next one) go on; the one after it stops again.
    void Step()
    {
        std::lock_guard lock(mutex_);
        ++steps_;
        changed_.notify_all();
    }
    // Lets every wait go on, now and after.
    void Release()
    {
        std::lock_guard lock(mutex_);
        held_ = false;
        changed_.notify_all();
    }
    // Until a wait of the link stands held that had not been seen by this function yet:
    // true; false when none came within limitMs of real time (a safety net: the job ended,
    // or never waited).
    bool WaitHeld(int limitMs = 10000)
    {
        std::unique_lock lock(mutex_);
        const bool came = changed_.wait_for(lock, std::chrono::milliseconds(limitMs),
                                            [this] { return standing_ > 0 && entered_ > seen_; });
        seen_ = entered_;
        return came;
    }

private:
    // False when the stop ended the wait while it was held.
    bool PassHold(const std::function<bool()>& stop)
    {
        std::unique_lock lock(mutex_);
        if (!held_)
            return true;
        ++entered_;
        ++standing_;
        changed_.notify_all();
        bool stopped = false;
        // A safety net: a test that failed while holding the clock does not hang the link.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (held_ && steps_ == 0 && std::chrono::steady_clock::now() < giveUp) {
            if (stop && stop()) {
                stopped = true;
                break;
            }
            // The stop is asked every few milliseconds, as the steady clock asks it.
            changed_.wait_for(lock, std::chrono::milliseconds(5));
        }
        if (!stopped && held_ && steps_ > 0)
            --steps_;
        --standing_;
        return !stopped;
    }

    std::atomic<qint64> now_{0};
    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    int steps_ = 0; // waits the test has let go on while held
    int standing_ = 0; // waits standing held now
    long entered_ = 0; // waits that have stood held, in all
    long seen_ = 0; // of them, those WaitHeld has reported
};

} // namespace ziv::test
