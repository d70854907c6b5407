#pragma once
// Test doubles for the link: a host that records what the procedures show (and, as the
// link's clock, the pauses they make, on its test clock), and a port that plays scripted
// replies and records what is sent.
#include "common/TestClock.h"
#include "link/Clock.h"
#include "link/Host.h"
#include "link/Port.h"
#include "model/Text.h"

#include <QByteArray>
#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

namespace ziv::test {

struct TRecordedWindow {
    std::string message;
    bool shown = false;
    bool abortHidden = false;
    bool closed = false;
    int showCount = 0;
};

class TTestWaitWindow final : public IWaitWindow {
public:
    TTestWaitWindow(TRecordedWindow* rec, std::function<bool()> abort)
        : rec_(rec)
        , abort_(std::move(abort))
    {
    }
    void SetMessage(const std::string& text) override { rec_->message = text; }
    void HideAbort() override { rec_->abortHidden = true; }
    void Show() override
    {
        rec_->shown = true;
        ++rec_->showCount;
    }
    bool IsShown() const override { return rec_->shown; }
    bool AbortDown() const override { return abort_ && abort_(); }
    void Close() override { rec_->closed = true; }

private:
    TRecordedWindow* rec_;
    std::function<bool()> abort_;
};

class TRecordingHost final : public ILinkHost, public ILinkClock {
public:
    void SetStatus(const std::string& text) override { statuses.push_back(text); }
    void SetCaption(const std::string& text) override { captions.push_back(text); }
    std::string LookupText(const std::string& key) override { return "<" + key + ">"; }
    std::unique_ptr<IWaitWindow> CreateWaitWindow() override
    {
        windows.emplace_back();
        return std::make_unique<TTestWaitWindow>(&windows.back(), abortWhen);
    }
    // ILinkClock: the time of clock, and the pauses of the link recorded on the way. The
    // ports give their waits to clock itself, so that they are no pauses.
    qint64 NowMs() override { return clock.NowMs(); }
    void Wait(int ms, const std::function<bool()>& stop) override
    {
        pauses.push_back(ms);
        clock.Wait(ms, stop);
    }

    std::vector<std::string> statuses, captions;
    std::deque<TRecordedWindow> windows;
    std::function<bool()> abortWhen; // the wait window's "ABANDONNER", asked once per identification attempt
    std::vector<int> pauses;
    TTestClock clock;

    bool HasStatus(const std::string& utf8) const
    {
        const std::string s = Cp1252(utf8.c_str());
        for (const auto& t : statuses)
            if (t == s)
                return true;
        return false;
    }
};

// Each frame written takes the next scripted reply (a list of chunks that the reads hand
// out one by one); an exhausted script answers nothing. Reads with nothing to give wait
// their whole time limit on the link's clock, as a silent line does.
class TScriptedPort final : public ISerialPort {
public:
    struct Reply {
        std::vector<QByteArray> chunks;
    };
    // clock: the link's (its time, not its pauses), which must outlive the port.
    explicit TScriptedPort(ILinkClock& clock)
        : clock_(clock)
    {
    }
    bool IsOpen() const override { return true; }
    void Write(const QByteArray& data) override
    {
        log.push_back("W:" + data);
        writes.push_back(data);
        pending.clear();
        if (!replies.empty()) {
            for (const auto& c : replies.front().chunks)
                pending.push_back(c);
            replies.pop_front();
        }
    }
    QByteArray Read(int maxBytes, int timeoutMs) override
    {
        log.push_back("R");
        if (pending.empty()) {
            ++emptyReads;
            clock_.Wait(timeoutMs, {});
            return {};
        }
        QByteArray& c = pending.front();
        const QByteArray out = c.left(maxBytes);
        c.remove(0, out.size());
        if (c.isEmpty())
            pending.pop_front();
        return out;
    }
    void PurgeReceive() override
    {
        log.push_back("P");
        pending.clear();
        ++purges;
    }

    void Script(std::initializer_list<QByteArray> chunks) { replies.push_back({chunks}); }
    void Silence() { replies.push_back({}); }

    std::deque<Reply> replies;
    std::deque<QByteArray> pending;
    std::vector<QByteArray> writes;
    std::vector<QByteArray> log;
    int purges = 0;
    int emptyReads = 0; // reads that found nothing and waited out their time

private:
    ILinkClock& clock_;
};

// ACK STX payload ETX checksum.
inline QByteArray ReplyBytes(const std::string& payload)
{
    QByteArray r;
    r.append('\x06');
    r.append('\x02');
    r.append(payload.c_str());
    r.append('\x03');
    unsigned char x = 0;
    for (char c : payload)
        x ^= static_cast<unsigned char>(c);
    r.append(Hex2(x).c_str());
    return r;
}

} // namespace ziv::test
