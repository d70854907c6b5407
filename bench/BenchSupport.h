#pragma once
// What the link benchmarks share: a host that shows nothing, a port that counts the bytes
// crossing the line (read from the benchmark's thread while the link's thread works), and
// the cost of the emulated line's own waits on this machine.
#include "link/Clock.h"
#include "link/Host.h"
#include "link/Port.h"
#include "sim/VirtualBlock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace ziv::bench {

// The steady clock, counting the fixed pauses that the link waits on it.
class TPauseCountingClock final : public ILinkClock {
public:
    qint64 NowMs() override { return SteadyClock().NowMs(); }
    void Wait(int ms, const std::function<bool()>& stop) override
    {
        pausedMs += ms;
        SteadyClock().Wait(ms, stop);
    }
    std::atomic<long> pausedMs{0};
};

class TBenchHost final : public ILinkHost {
public:
    class Window final : public IWaitWindow {
    public:
        void SetMessage(const std::string&) override { }
        void HideAbort() override { }
        void Show() override { shown = true; }
        bool IsShown() const override { return shown; }
        bool AbortDown() const override { return false; }
        void Close() override { }
        bool shown = false;
    };
    void SetStatus(const std::string&) override { }
    void SetCaption(const std::string&) override { }
    std::string LookupText(const std::string&) override { return {}; }
    std::unique_ptr<IWaitWindow> CreateWaitWindow() override { return std::make_unique<Window>(); }
};

class TCountingPort final : public ISerialPort {
public:
    explicit TCountingPort(std::unique_ptr<ISerialPort> inner)
        : inner_(std::move(inner))
    {
    }
    bool IsOpen() const override { return inner_->IsOpen(); }
    void Write(const QByteArray& d) override
    {
        bytes += d.size();
        inner_->Write(d);
    }
    QByteArray Read(int n, int ms) override
    {
        const QByteArray r = inner_->Read(n, ms);
        bytes += r.size();
        return r;
    }
    void PurgeReceive() override { inner_->PurgeReceive(); }
    std::atomic<long> bytes{0}; // written and read

private:
    std::unique_ptr<ISerialPort> inner_;
};

// The emulated line alone, without any link code: exchanges of a frame of frameBytes and a
// reply of replyBytes, each reply byte awaited at its moment as the in-process port awaits
// it. On a virtual machine a thread now and then wakes many milliseconds late; this gives
// the part of a measured ratio that is the machine's and not the link's.
struct TLineFloor {
    double median = 0, mean = 0, longestMs = 0; // ratios to the line time, longest exchange
};
inline TLineFloor EmulatedLineAlone(std::chrono::nanoseconds byteTime, int frameBytes, int replyBytes, int exchanges)
{
    using Clock = sim::Clock;
    const auto line = byteTime * (frameBytes + replyBytes);
    std::vector<double> ratios;
    TLineFloor floor;
    for (int e = 0; e < exchanges; ++e) {
        const auto start = Clock::now();
        auto at = start + byteTime * frameBytes;
        for (int b = 0; b < replyBytes; ++b)
            sim::SleepUntilPrecisely(at += byteTime);
        const auto took = Clock::now() - start;
        ratios.push_back(std::chrono::duration<double>(took) / std::chrono::duration<double>(line));
        floor.longestMs = std::max(floor.longestMs, std::chrono::duration<double, std::milli>(took).count());
    }
    std::sort(ratios.begin(), ratios.end());
    double sum = 0;
    for (double r : ratios)
        sum += r;
    floor.median = ratios[ratios.size() / 2];
    floor.mean = sum / double(ratios.size());
    return floor;
}

} // namespace ziv::bench
