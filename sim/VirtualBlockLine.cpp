#include "sim/VirtualBlock.h"

#include "model/Programme.h"
#include "model/Text.h"
#include "sim/BlockText.h"

#include <algorithm>
#include <thread>
#include <utility>

namespace ziv::sim {

namespace {

// The character a damaged reply carries instead of c: a neighbouring hexadecimal digit
// ('1' becomes '0', '0' becomes '1', 'A' becomes '9'), any other character with its low
// bit flipped.
char Altered(char c)
{
    if (c == '0')
        return '1';
    if (c == 'A')
        return '9';
    if (IsHex(c))
        return static_cast<char>(c - 1);
    return static_cast<char>(c ^ 0x01);
}

} // namespace

void SleepUntilPrecisely(Clock::time_point t)
{
    const auto margin = std::chrono::microseconds(400);
    if (t - Clock::now() > margin)
        std::this_thread::sleep_until(t - margin);
    while (Clock::now() < t)
        std::this_thread::yield();
}

std::chrono::nanoseconds TLineTiming::ByteTime() const
{
    if (Baud <= 0)
        return std::chrono::nanoseconds(0);
    const double bits = 1.0 + DataBits + (Parity ? 1.0 : 0.0) + StopBits;
    return std::chrono::nanoseconds(static_cast<long long>(bits * 1e9 / Baud));
}

TReply TVirtualBlock::Frame(const std::string& payload) const
{
    TReply r;
    r.Bytes.append(char(0x06));
    r.Bytes.append(char(0x02));
    r.Bytes.append(payload.data(), static_cast<int>(payload.size()));
    r.Bytes.append(char(0x03));
    unsigned char x = 0;
    for (char c : payload)
        x ^= static_cast<unsigned char>(c);
    r.Bytes.append(Hex2(x).c_str());
    return r;
}

const TFaultRule* TVirtualBlock::TakeFault(const std::string& command)
{
    faultSeen_.resize(Faults.size(), 0);
    for (size_t i = 0; i < Faults.size(); ++i) {
        TFaultRule& rule = Faults[i];
        if (command.compare(0, rule.CommandPrefix.size(), rule.CommandPrefix) != 0)
            continue;
        const int seen = faultSeen_[i]++;
        if (seen < rule.After)
            continue;
        if (rule.Count >= 0 && seen >= rule.After + rule.Count)
            continue;
        return &rule;
    }
    return nullptr;
}

TReply TVirtualBlock::Answer(const std::string& command, Clock::time_point now)
{
    const auto lock = Lock();
    Received.push_back(command);
    if (command.empty())
        return {};
    ++framesReceived_;
    if (Away(now))
        return {};
    if (replacing_) {
        // The block put in place of the one taken away: its own number, nothing stored.
        replacing_ = false;
        NoSerie = replacementSerial_;
        Program.fill(0);
        Parametres.fill(0);
        transfer_ = false;
        ignoringTransfer_ = false;
        busyUntil_ = {};
        heldReply_.clear();
    }
    if (Silent || (SilentAfter >= 0 && framesReceived_ > SilentAfter))
        return {};
    // A reply held back from the previous frame goes out now, ahead of this one's.
    const QByteArray held = std::exchange(heldReply_, QByteArray());
    const auto withHeld = [&held](TReply r) {
        r.Bytes.prepend(held);
        return r;
    };
    const TFaultRule* fault = TakeFault(command);
    const FaultKind kind = fault ? fault->Kind : FaultKind::Drop;
    if (fault && kind == FaultKind::Lost)
        return withHeld({});

    RunCycle(now);
    bool known = false;
    std::string payload;
    if (fault && kind == FaultKind::Ignored) {
        // The reply of a command carried out, from a block that then forgets it.
        const auto program = Program;
        const auto parametres = Parametres;
        const auto bits = bits_;
        const bool transfer = transfer_, ignoring = ignoringTransfer_;
        const auto busyUntil = busyUntil_;
        const int calibration = Calibration;
        const auto timerOn = timerOn_;
        const auto timerStart = timerStart_;
        payload = command[0] == ']' ? std::string("]OK000") : Process(command, now, &known);
        Program = program;
        Parametres = parametres;
        bits_ = bits;
        transfer_ = transfer;
        busyUntil_ = busyUntil;
        Calibration = calibration;
        timerOn_ = timerOn;
        timerStart_ = timerStart;
        ignoringTransfer_ = command == "I00" ? true : ignoring;
    } else {
        payload = Process(command, now, &known);
    }
    RunCycle(now);

    const bool valueRead = command.size() == 3 && (command[0] == 'a' || command[0] == '\\' || command[0] == 'K');
    if (Noisy || (fault && kind == FaultKind::Noise)) {
        QByteArray noise;
        for (size_t i = 0; i < payload.size() + 5; ++i) {
            noiseSeed_ = noiseSeed_ * 1103515245u + 12345u;
            noise.append(static_cast<char>((noiseSeed_ >> 16) & 0xFF));
        }
        if (noise[0] == char(0x06))
            noise[0] = 0x15;
        return withHeld({noise, 0});
    }
    if (fault && kind == FaultKind::Drop)
        return withHeld({});
    if (fault && kind == FaultKind::WrongEcho) {
        if (valueRead && payload.size() >= 3) {
            char& c = payload[2];
            c = c == 'F' ? '0' : c == '9' ? 'A' : static_cast<char>(c + 1);
        } else {
            payload = Pad("?", payload.size(), '0');
        }
    } else if (fault && kind == FaultKind::WrongValue) {
        if (valueRead && payload.size() == 5)
            payload = payload.substr(0, 3) + Hex2(HexToInt(payload.substr(3)) ^ 0x55);
        else
            payload = Pad("?", payload.size(), '0');
    }
    TReply reply = Frame(payload);
    if (fault && kind == FaultKind::Damaged && !payload.empty()) {
        const int at =
            fault->Position >= 0 && fault->Position < int(payload.size()) ? fault->Position : int(payload.size()) - 1;
        char& c = reply.Bytes[2 + at]; // after ACK and STX; the checksum stays the true one
        c = Altered(c);
    }
    if (fault && kind == FaultKind::BadSum) {
        char& c = reply.Bytes[reply.Bytes.size() - 1]; // the checksum's last digit
        c = Altered(c);
    }
    if (fault && kind == FaultKind::Late)
        reply.DelayMs = fault->LateMs;
    if (fault && kind == FaultKind::Deferred) {
        heldReply_ = reply.Bytes;
        return withHeld({});
    }
    return withHeld(reply);
}

std::vector<TReply> TVirtualBlock::Feed(const QByteArray& bytes, Clock::time_point now)
{
    const auto lock = Lock();
    std::vector<TReply> replies;
    pending_.append(bytes);
    for (;;) {
        const int start = pending_.indexOf(char(0x02));
        if (start < 0) {
            pending_.clear();
            break;
        }
        pending_.remove(0, start);
        const int end = pending_.indexOf(char(0x03), 1);
        if (end < 0) {
            // A frame that lost its ETX: the STX of a later frame starts afresh.
            const int restart = pending_.lastIndexOf(char(0x02));
            if (restart > 0)
                pending_.remove(0, restart);
            else if (pending_.size() > 4096)
                pending_.clear(); // noise after an STX: no frame is that long
            break;
        }
        // No command holds an STX: one before the ETX ends a frame that lost its own ETX.
        const int last = pending_.lastIndexOf(char(0x02), end);
        if (last > 0) {
            Received.push_back(std::string(pending_.constData() + 1, static_cast<size_t>(last - 1)));
            pending_.remove(0, last);
            continue;
        }
        const std::string command(pending_.constData() + 1, static_cast<size_t>(end - 1));
        // The checksum is two hexadecimal digits: an STX in their place starts the next
        // frame, this one was cut before its checksum.
        const int sumEnd = std::min(end + 3, int(pending_.size()));
        const int next = pending_.indexOf(char(0x02), end + 1);
        if (next > 0 && next < sumEnd) {
            Received.push_back(command);
            pending_.remove(0, next);
            continue;
        }
        if (pending_.size() < end + 3)
            break;
        const std::string sum(pending_.constData() + end + 1, 2);
        pending_.remove(0, end + 3);
        unsigned char x = 0;
        for (char c : command)
            x ^= static_cast<unsigned char>(c);
        if (sum != Hex2(x)) {
            Received.push_back(command);
            continue; // a damaged frame gets no answer
        }
        TReply r = Answer(command, now);
        if (!r.Bytes.isEmpty())
            replies.push_back(r);
    }
    return replies;
}

} // namespace ziv::sim
