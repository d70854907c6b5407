#pragma once
// A serial line on which nothing answers, for tests of what probes ports on threads of their
// own: each read waits its whole time, and what the ports saw is counted in an object shared
// with those threads (which may outlive the test's prober or window).
#include "link/Port.h"

#include <QThread>
#include <atomic>
#include <memory>

namespace ziv::test {

struct TPortsSeen {
    std::atomic<int> Open{0}; // ports open now
    std::atomic<int> Writes{0}; // frames sent, over every port
};

class TSilentPort final : public ISerialPort {
public:
    explicit TSilentPort(std::shared_ptr<TPortsSeen> seen)
        : seen_(std::move(seen))
    {
        ++seen_->Open;
    }
    ~TSilentPort() override { --seen_->Open; }
    bool IsOpen() const override { return true; }
    void Write(const QByteArray&) override { ++seen_->Writes; }
    QByteArray Read(int, int timeoutMs) override
    {
        QThread::msleep(static_cast<unsigned long>(timeoutMs));
        return {};
    }
    void PurgeReceive() override { }

private:
    std::shared_ptr<TPortsSeen> seen_;
};

// Opens a silent line on any port but those named "absent...", which do not open.
inline std::unique_ptr<ISerialPort> OpenSilentPort(const std::shared_ptr<TPortsSeen>& seen, const TLineSettings& line,
                                                   QString* error)
{
    if (line.Port.rfind("absent", 0) == 0) {
        *error = QStringLiteral("no such port");
        return nullptr;
    }
    return std::make_unique<TSilentPort>(seen);
}

} // namespace ziv::test
