#include "sim/port/VirtualPort.h"

#include <thread>

namespace ziv {

TVirtualBlockPort::TVirtualBlockPort(std::shared_ptr<sim::TVirtualBlock> block)
    : block_(std::move(block))
{
}

void TVirtualBlockPort::Write(const QByteArray& data)
{
    const auto byteTime = [this] {
        const auto lock = block_->Lock();
        return std::chrono::duration_cast<sim::Clock::duration>(block_->Line.ByteTime());
    }();
    const auto now = sim::Clock::now();
    // The frame reaches the block once its last byte has crossed the line.
    const auto received = std::max(now, lineFree_) + byteTime * static_cast<long>(data.size());
    lineFree_ = received;
    sim::Clock::time_point replyLineFree = received;
    for (const sim::TReply& reply : block_->Feed(data, received)) {
        auto at = std::max(replyLineFree, received + std::chrono::milliseconds(reply.DelayMs));
        for (char c : reply.Bytes) {
            at += byteTime;
            incoming_.push_back({c, at});
        }
        replyLineFree = at;
    }
    std::stable_sort(incoming_.begin(), incoming_.end(), [](const Byte& a, const Byte& b) { return a.at < b.at; });
}

QByteArray TVirtualBlockPort::Read(int maxBytes, int timeoutMs)
{
    const auto deadline = sim::Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    QByteArray out;
    for (;;) {
        const auto now = sim::Clock::now();
        while (!incoming_.empty() && incoming_.front().at <= now && out.size() < maxBytes) {
            out.append(incoming_.front().value);
            incoming_.pop_front();
        }
        if (!out.isEmpty() || maxBytes <= 0 || now >= deadline)
            return out;
        if (incoming_.empty() || incoming_.front().at > deadline) {
            std::this_thread::sleep_until(deadline);
            continue;
        }
        // Hand out at once every byte already due, and wait for the next precisely: on
        // an emulated line the wake-up delay would otherwise add to every exchange.
        sim::SleepUntilPrecisely(incoming_.front().at);
    }
}

void TVirtualBlockPort::PurgeReceive()
{
    const auto now = sim::Clock::now();
    while (!incoming_.empty() && incoming_.front().at <= now)
        incoming_.pop_front();
}

void TVirtualBlockPort::InjectIncoming(const QByteArray& bytes)
{
    const auto now = sim::Clock::now();
    for (char c : bytes)
        incoming_.push_back({c, now});
    std::stable_sort(incoming_.begin(), incoming_.end(), [](const Byte& a, const Byte& b) { return a.at < b.at; });
}

std::shared_ptr<sim::TVirtualBlock> SharedVirtualBlock()
{
    static const std::shared_ptr<sim::TVirtualBlock> block = std::make_shared<sim::TVirtualBlock>();
    return block;
}

std::unique_ptr<ISerialPort> OpenVirtualBlockPort(const TLineSettings&, QString*)
{
    // The in-process block takes any line settings.
    return std::make_unique<TVirtualBlockPort>(SharedVirtualBlock());
}

void RegisterVirtualBlockPort() { RegisterPortFactory(VirtualPortName, OpenVirtualBlockPort); }

} // namespace ziv
