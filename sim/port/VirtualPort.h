#pragma once
// The in-process virtual block behind a port: what the link writes reaches the block at
// once, and the block's replies become readable at the times an emulated line would
// deliver them (the block's TLineTiming; instantly when its Baud is 0).
//
// The port and its block keep the steady clock, or the link's clock when one is given (a
// test's, that moves only when the link waits): a read then waits on that clock for the
// bytes the line brings, or for its whole time limit, and the block's own times (its busy
// time, a late reply, a short key press) pass on it too.
//
// The port name VirtualPortName ("BLOC-VIRTUEL") opens the one block of the process,
// SharedVirtualBlock(), so that the tool runs without hardware and that closing and
// opening the link again (new serial settings) finds the same block with its program.
#include "link/Clock.h"
#include "link/Port.h"
#include "sim/VirtualBlock.h"

#include <deque>
#include <memory>

namespace ziv {

class TVirtualBlockPort final : public ISerialPort {
public:
    // clock, when given, must outlive the port; the block reads it until the port goes.
    explicit TVirtualBlockPort(std::shared_ptr<sim::TVirtualBlock> block, ILinkClock* clock = nullptr);
    ~TVirtualBlockPort() override;
    TVirtualBlockPort(const TVirtualBlockPort&) = delete;
    TVirtualBlockPort& operator=(const TVirtualBlockPort&) = delete;

    bool IsOpen() const override { return true; }
    void Write(const QByteArray& data) override;
    QByteArray Read(int maxBytes, int timeoutMs) override;
    void PurgeReceive() override;

private:
    struct Byte {
        char value;
        sim::Clock::time_point at;
    };
    sim::Clock::time_point Now() const;
    // Read on the given clock: waits there, to the millisecond, instead of sleeping.
    QByteArray ReadOnClock(int maxBytes, int timeoutMs);

    std::shared_ptr<sim::TVirtualBlock> block_;
    ILinkClock* clock_ = nullptr;
    std::deque<Byte> incoming_;
    sim::Clock::time_point lineFree_{};
};

// The block behind the port name VirtualPortName, created on first use.
std::shared_ptr<sim::TVirtualBlock> SharedVirtualBlock();
std::unique_ptr<ISerialPort> OpenVirtualBlockPort(const TLineSettings& settings, QString* error);

// The virtual blocks of a production line: the port names "BLOC-VIRTUEL-1" to
// "BLOC-VIRTUEL-16" each open a block of their own, created on first use, whose serial
// number is 1000000n (10000001 ... 10000016), so that a station can flash one per slot.
inline constexpr int LineVirtualBlocks = 16;
std::string LineVirtualPortName(int n); // n from 1 to LineVirtualBlocks
// The block behind LineVirtualPortName(n); null for another n.
std::shared_ptr<sim::TVirtualBlock> LineVirtualBlock(int n);

// Makes the port name VirtualPortName open the shared block, and the names of
// LineVirtualPortName their own blocks. The programs that offer the virtual block (the
// tool, the command line, the tests) call it once at start.
void RegisterVirtualBlockPort();

} // namespace ziv
