#pragma once
// What the link benchmarks share: a host that shows nothing, and a port that counts the
// bytes crossing the line (read from the benchmark's thread while the link's thread works).
#include "link/Host.h"
#include "link/Port.h"

#include <atomic>
#include <memory>

namespace ziv::bench {

class TBenchHost final : public ILinkHost {
public:
    class Window final : public IWaitWindow {
    public:
        void SetMessage(const std::string&) override {}
        void HideAbort() override {}
        void Show() override { shown = true; }
        bool IsShown() const override { return shown; }
        bool AbortDown() const override { return false; }
        void Close() override {}
        bool shown = false;
    };
    void SetStatus(const std::string&) override {}
    void SetCaption(const std::string&) override {}
    std::string LookupText(const std::string&) override { return {}; }
    std::unique_ptr<IWaitWindow> CreateWaitWindow() override { return std::make_unique<Window>(); }
};

class TCountingPort final : public ISerialPort {
public:
    explicit TCountingPort(std::unique_ptr<ISerialPort> inner) : inner_(std::move(inner)) {}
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

} // namespace ziv::bench
