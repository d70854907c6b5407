#pragma once
// The link's time: a steady millisecond clock and a sleep. The link measures its read
// time-outs and its fixed pauses with it; tests and fuzzers give it one they control.
#include <QtGlobal>
#include <functional>

namespace ziv {

class ILinkClock {
public:
    virtual ~ILinkClock() = default;
    virtual qint64 NowMs() = 0;
    // Waits ms milliseconds, or less once stop() is true (asked at least every 50 ms).
    virtual void Wait(int ms, const std::function<bool()>& stop) = 0;
};

// The system's steady clock (one instance for the process).
ILinkClock& SteadyClock();

} // namespace ziv
