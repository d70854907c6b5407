/*
 * Puts a simulated block behind the serial port interface, with the timing of an emulated line.
 * Write hands a frame to the block at the moment its last byte would arrive, and queues every
 * reply byte with the time it would be received. Read and ReadOnClock hand out only bytes whose
 * time has come, either sleeping on the steady clock or waiting on the link's clock. The queue
 * incoming_ and the time lineFree_ belong to one port, while the block itself can be shared
 * between ports through the process-wide blocks made here.
 */
#include "sim/port/VirtualPort.h"

#include <array>
#include <string>
#include <thread>

namespace ziv {

namespace {
// Turns a millisecond count from the link's clock into a sim::Clock time point counted from that
// clock's epoch.
sim::Clock::time_point TimeOf(qint64 ms) { return sim::Clock::time_point(std::chrono::milliseconds(ms)); }
} // namespace

TVirtualBlockPort::TVirtualBlockPort(std::shared_ptr<sim::TVirtualBlock> block, ILinkClock* clock)
    : block_(std::move(block))
    , clock_(clock)
{
    // From here on the block reads the link's clock for its own times. The lambda holds the raw
    // pointer, which is why the destructor removes it again.
    if (clock_)
        block_->SetClock([clock] { return TimeOf(clock->NowMs()); });
}

TVirtualBlockPort::~TVirtualBlockPort()
{
    if (clock_)
        block_->SetClock({});
}

sim::Clock::time_point TVirtualBlockPort::Now() const { return clock_ ? TimeOf(clock_->NowMs()) : sim::Clock::now(); }

void TVirtualBlockPort::Write(const QByteArray& data)
{
    // The byte time comes from the block's line settings and is read under the block's lock, which
    // is released before Feed is called.
    const auto byteTime = [this] {
        const auto lock = block_->Lock();
        return std::chrono::duration_cast<sim::Clock::duration>(block_->Line.ByteTime());
    }();
    const auto now = Now();
    // The frame reaches the block once its last byte has crossed the line.
    const auto received = std::max(now, lineFree_) + byteTime * static_cast<long>(data.size());
    // A frame written while an earlier one is still crossing waits for it. With a byte time of 1
    // ms, two 5-byte writes at time T are received at T+5 ms and T+10 ms.
    lineFree_ = received;
    sim::Clock::time_point replyLineFree = received;
    // Each reply starts after its own delay, counted from reception, but never before the previous
    // reply's last byte. With reception at T+5 ms, a 3-byte reply with DelayMs 10 gives bytes at
    // T+16, T+17 and T+18 ms, and a following reply with DelayMs 0 starts after T+18.
    for (const sim::TReply& reply : block_->Feed(data, received)) {
        auto at = std::max(replyLineFree, received + std::chrono::milliseconds(reply.DelayMs));
        for (char c : reply.Bytes) {
            at += byteTime;
            incoming_.push_back({c, at});
        }
        replyLineFree = at;
    }
    // Bytes queued by an earlier Write may be due later than these, so the queue is reordered by
    // time. The stable sort keeps bytes with equal times in the order they were queued.
    std::stable_sort(incoming_.begin(), incoming_.end(), [](const Byte& a, const Byte& b) { return a.at < b.at; });
}

QByteArray TVirtualBlockPort::Read(int maxBytes, int timeoutMs)
{
    if (clock_)
        return ReadOnClock(maxBytes, timeoutMs);
    // A negative timeout counts as 0: bytes already due are returned and nothing is waited for.
    const auto deadline = sim::Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    QByteArray out;
    for (;;) {
        const auto now = sim::Clock::now();
        while (!incoming_.empty() && incoming_.front().at <= now && out.size() < maxBytes) {
            out.append(incoming_.front().value);
            incoming_.pop_front();
        }
        // Returns as soon as at least one byte is out, without waiting to fill maxBytes; a
        // maxBytes of 0 or less returns empty at once.
        if (!out.isEmpty() || maxBytes <= 0 || now >= deadline)
            return out;
        // Nothing arrives before the deadline, so it sleeps to the deadline; the next pass takes
        // whatever is due by then and returns.
        if (incoming_.empty() || incoming_.front().at > deadline) {
            std::this_thread::sleep_until(deadline);
            continue;
        }
        // Hand out at once every byte already due, and wait for the next precisely: on
        // an emulated line the wake-up delay would otherwise add to every exchange.
        sim::SleepUntilPrecisely(incoming_.front().at);
    }
}

QByteArray TVirtualBlockPort::ReadOnClock(int maxBytes, int timeoutMs)
{
    const auto deadline = Now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    QByteArray out;
    for (;;) {
        const auto now = Now();
        while (!incoming_.empty() && incoming_.front().at <= now && out.size() < maxBytes) {
            out.append(incoming_.front().value);
            incoming_.pop_front();
        }
        if (!out.isEmpty() || maxBytes <= 0 || now >= deadline)
            return out;
        const auto until = incoming_.empty() ? deadline : std::min(incoming_.front().at, deadline);
        // Whole milliseconds, rounded up: the byte is there once the wait is over.
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
        // Each wait lasts at least 1 ms, so the link's clock always moves forward.
        clock_->Wait(static_cast<int>(std::max<qint64>(ms, 1)), {});
    }
}

void TVirtualBlockPort::PurgeReceive()
{
    // Only bytes already due are dropped; reply bytes still crossing the line stay queued and
    // arrive later.
    const auto now = Now();
    while (!incoming_.empty() && incoming_.front().at <= now)
        incoming_.pop_front();
}

std::shared_ptr<sim::TVirtualBlock> SharedVirtualBlock()
{
    // Created once for the whole process, on the first call; each call returns another shared_ptr
    // to that same block.
    static const std::shared_ptr<sim::TVirtualBlock> block = std::make_shared<sim::TVirtualBlock>();
    return block;
}

std::unique_ptr<ISerialPort> OpenVirtualBlockPort(const TLineSettings&, QString*)
{
    // The in-process block takes any line settings.
    return std::make_unique<TVirtualBlockPort>(SharedVirtualBlock());
}

std::string LineVirtualPortName(int n) { return std::string(VirtualPortName) + "-" + std::to_string(n); }

std::shared_ptr<sim::TVirtualBlock> LineVirtualBlock(int n)
{
    // The 16 blocks are all made on the first call. Block i+1 gets serial number 10000000 + i + 1,
    // so n = 3 gives "10000003".
    static const auto blocks = [] {
        std::array<std::shared_ptr<sim::TVirtualBlock>, LineVirtualBlocks> made;
        for (int i = 0; i < LineVirtualBlocks; ++i) {
            made[i] = std::make_shared<sim::TVirtualBlock>();
            made[i]->NoSerie = std::to_string(10000000 + i + 1);
        }
        return made;
    }();
    if (n < 1 || n > LineVirtualBlocks)
        return nullptr;
    return blocks[n - 1];
}

void RegisterVirtualBlockPort()
{
    RegisterPortFactory(VirtualPortName, OpenVirtualBlockPort);
    // Each factory captures its own n by value, so the port opened under the name ending in -n
    // reaches block n.
    for (int n = 1; n <= LineVirtualBlocks; ++n)
        RegisterPortFactory(LineVirtualPortName(n),
                            [n](const TLineSettings&, QString*) -> std::unique_ptr<ISerialPort> {
                                return std::make_unique<TVirtualBlockPort>(LineVirtualBlock(n));
                            });
}

} // namespace ziv
