// Frames and exchanges of the link over a port that plays the fuzzer's bytes as the
// block's replies, on a clock the target drives, so that nothing really waits: the
// identification (ended by "ABANDONNER" after a few attempts), WriteLine, SendCommand,
// ReadValue, the three command wrappers, the download, its verification and the upload.
//
// Each frame the link writes gets a reply built from the input: silence, raw bytes, or a
// reply close to the one the block would give (its payload changed here and there, its
// checksum right or wrong, cut short, blanks in front, handed out in pieces, or arriving
// only after the next frame). Now and then a read asks the link to stop.
//
// Checked on every run: every frame is STX command ETX and its checksum; a value, a
// voltage and a serial number have their form or are empty; on a link that checks
// checksums, no value is taken from a reply whose checksum differs; an exchange never
// waits longer than its attempts allow; after a cancel nothing more is sent; once the line
// is dead a procedure sends nothing more but the closing "I01"; a procedure that
// succeeds has done all it says (a read cut short by a cancel never does).
#include "link/Frame.h"
#include "link/ProgramImage.h"
#include "link/RS232.h"
#include "link/Transfer.h"
#include "model/Text.h"
#include "sim/VirtualBlock.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QDir>
#include <array>
#include <cstdio>
#include <cstdlib>

using namespace ziv;

namespace {

// ZIV_FUZZ_TRACE=1 prints the frames, the bytes handed back and the status texts (to
// follow one input by hand).
bool Trace()
{
    static const bool on = std::getenv("ZIV_FUZZ_TRACE") != nullptr;
    return on;
}

void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "%s\n", what);
        std::abort();
    }
}

class TFuzzClock final : public ILinkClock {
public:
    qint64 NowMs() override { return now; }
    void Wait(int ms, const std::function<bool()>& stop) override
    {
        if (stop && stop())
            return;
        now += ms;
    }
    qint64 now = 0;
};

class TFuzzWindow final : public IWaitWindow {
public:
    explicit TFuzzWindow(int* polls)
        : polls_(polls)
    {
    }
    void SetMessage(const std::string&) override { }
    void HideAbort() override { }
    void Show() override { shown_ = true; }
    bool IsShown() const override { return shown_; }
    // "ABANDONNER" goes down after the polls the run allows.
    bool AbortDown() const override { return --*polls_ < 0; }
    void Close() override { }

private:
    int* polls_;
    bool shown_ = false;
};

class TFuzzHost final : public ILinkHost {
public:
    void SetStatus(const std::string& text) override
    {
        if (Trace())
            std::fprintf(stderr, "status: %s\n", text.c_str());
    }
    void SetCaption(const std::string&) override { }
    std::string LookupText(const std::string& key) override { return key; }
    std::unique_ptr<IWaitWindow> CreateWaitWindow() override { return std::make_unique<TFuzzWindow>(&polls); }
    int polls = 0;
};

// The block as the input plays it.
class TFuzzPort final : public ISerialPort {
public:
    TFuzzPort(FuzzedDataProvider& in, TFuzzClock& clock)
        : in_(in)
        , clock_(clock)
    {
    }
    bool IsOpen() const override { return true; }

    void Write(const QByteArray& frame) override
    {
        Check(!link->CancelRequested(), "a frame sent after a cancel");
        // STX command ETX and the two digits of the XOR of the command.
        Check(frame.size() >= 4 && frame[0] == STX && frame[frame.size() - 3] == ETX, "a frame without STX or ETX");
        const std::string command(frame.constData() + 1, static_cast<size_t>(frame.size() - 4));
        Check(!command.empty(), "an empty command");
        Check(frame == BuildFrame(command), "a frame whose checksum is not the command's");
        if (watchDeadLine && link->LineDead()) {
            Check(command == "I01" && !closedOnDeadLine, "a frame sent on a dead line");
            closedOnDeadLine = true;
        }
        ++frames;
        if (Trace())
            std::fprintf(stderr, "frame: %s\n", command.c_str());
        handed.clear();
        pending_ = late_;
        late_.clear();
        MakeReply(command);
    }

    QByteArray Read(int maxBytes, int timeoutMs) override
    {
        Check(maxBytes > 0 && timeoutMs > 0, "a read of nothing");
        if (in_.remaining_bytes() > 0 && in_.ConsumeIntegralInRange<int>(0, 63) == 0)
            link->RequestCancel();
        if (pending_.isEmpty()) {
            clock_.now += timeoutMs;
            return {};
        }
        const int n = std::min<int>(maxBytes, in_.ConsumeIntegralInRange<int>(1, std::max(1, int(pending_.size()))));
        const QByteArray out = pending_.left(n);
        pending_.remove(0, n);
        clock_.now += in_.ConsumeIntegralInRange<int>(0, timeoutMs - 1);
        handed += out;
        if (Trace())
            std::fprintf(stderr, "  read: %s\n", out.toHex(' ').constData());
        return out;
    }

    void PurgeReceive() override { pending_.clear(); }

    TRS232* link = nullptr;
    QByteArray handed; // what the reads gave since the last frame
    int frames = 0;
    bool watchDeadLine = false;
    bool closedOnDeadLine = false;

    // Stores a record "]:LLAAAA00..." as the block would.
    void Store(const std::string& record)
    {
        if (record.size() < 10 || record.compare(0, 2, "]:") != 0 || record.compare(8, 2, "00") != 0)
            return;
        const int count = HexToInt(record.substr(2, 2));
        const int address = HexToInt(record.substr(4, 4));
        for (int b = 0; b < count && 10 + 2 * size_t(b) + 2 <= record.size(); ++b)
            if (address + b < int(memory_.size()))
                memory_[size_t(address + b)] = uint8_t(HexToInt(record.substr(10 + 2 * size_t(b), 2)));
    }

private:
    // The payload the block would give to command, from what it was sent.
    std::string TrueReply(const std::string& command)
    {
        const auto held = [&](int address) {
            if (in_.ConsumeIntegralInRange<int>(0, 7) == 0)
                return Hex2(in_.ConsumeIntegral<uint8_t>());
            return Hex2(address >= 0 && address < int(memory_.size()) ? memory_[size_t(address)] : 0);
        };
        const std::string address = command.size() >= 3 ? command.substr(1, 2) : std::string();
        switch (command[0]) {
        case 'M': return "ROZI8Z";
        case ']': Store(command); return "]OK000";
        case 'N': return "N000" + std::to_string(1000 + in_.ConsumeIntegralInRange<int>(0, 8999));
        case 'A': return "A00" + Hex2(in_.ConsumeIntegral<uint8_t>());
        case 'O': return std::to_string(in_.ConsumeIntegralInRange<int>(0, 9));
        case 'a': return command.substr(0, 3) + Hex2(in_.ConsumeIntegral<uint8_t>() & (in_.ConsumeBool() ? 0x40 : 0));
        case '\\': return command.substr(0, 3) + held(HexToInt(address));
        case 'K': return command.substr(0, 3) + held(0x1AF + HexToInt(address));
        default: return "I";
        }
    }

    void MakeReply(const std::string& command)
    {
        if (in_.remaining_bytes() == 0)
            return; // silence, once the input is spent
        const int kind = in_.ConsumeIntegralInRange<int>(0, 7);
        if (kind == 0)
            return;
        if (kind == 1) {
            pending_ = QByteArray::fromStdString(in_.ConsumeRandomLengthString(24));
            return;
        }
        std::string payload = TrueReply(command);
        if (in_.ConsumeIntegralInRange<int>(0, 3) == 0 && !payload.empty())
            payload[in_.ConsumeIntegralInRange<size_t>(0, payload.size() - 1)] =
                static_cast<char>(in_.ConsumeIntegral<uint8_t>());
        if (in_.ConsumeIntegralInRange<int>(0, 7) == 0)
            payload = in_.ConsumeRandomLengthString(12);
        if (in_.ConsumeIntegralInRange<int>(0, 7) == 0)
            payload.insert(0, std::string(static_cast<size_t>(in_.ConsumeIntegralInRange<int>(1, 2)), ' '));
        std::string sum = Hex2(FrameChecksum(payload));
        if (in_.ConsumeIntegralInRange<int>(0, 3) == 0)
            sum = in_.ConsumeBytesAsString(2);
        QByteArray reply;
        reply.append(ACK);
        reply.append(STX);
        reply.append(payload.data(), static_cast<qsizetype>(payload.size()));
        reply.append(ETX);
        reply.append(sum.data(), static_cast<qsizetype>(sum.size()));
        if (in_.ConsumeIntegralInRange<int>(0, 7) == 0)
            reply.truncate(in_.ConsumeIntegralInRange<int>(0, int(reply.size())));
        if (in_.ConsumeIntegralInRange<int>(0, 7) == 0)
            late_ = reply; // comes after the next frame, ahead of its reply
        else
            pending_ += reply;
    }

    FuzzedDataProvider& in_;
    TFuzzClock& clock_;
    QByteArray pending_, late_;
    std::array<uint8_t, 0x1C1> memory_{}; // program memory, then the parameters at 0x1AF
};

// A small record list as BuildRecordList writes it: the two parameter records, equation
// records of the input's bytes, the end record.
std::vector<std::string> RecordList(FuzzedDataProvider& in)
{
    std::string k = "]:1001AF00", k2 = "]:0201BF00";
    for (int i = 0; i < 16; ++i)
        k += Hex2(in.ConsumeIntegral<uint8_t>());
    for (int i = 0; i < 2; ++i)
        k2 += Hex2(in.ConsumeIntegral<uint8_t>());
    std::vector<std::string> lines{k, k2};
    int address = 0;
    const int equations = in.ConsumeIntegralInRange<int>(0, 3);
    for (int e = 0; e < equations && address < 200; ++e) {
        const int n = in.ConsumeIntegralInRange<int>(2, 16);
        std::string line = "]:" + Hex2(n) + "00" + Hex2(address) + "00";
        for (int b = 0; b < n; ++b)
            line += Hex2(in.ConsumeIntegral<uint8_t>());
        lines.push_back(line);
        address += n;
    }
    lines.push_back("]:00000001FF");
    return lines;
}

TProgramme SmallProgram(FuzzedDataProvider& in)
{
    TProgramme p;
    p.Reset();
    for (auto& k : p.Parametres)
        k = Hex2(in.ConsumeIntegral<uint8_t>());
    auto* e = new TEquation;
    e->SetType(9);
    e->SetBit(1, "ent1p");
    e->SetBit(2, "pow1");
    e->SetNom("pow1");
    p.AddEquation(e);
    p.Parametres[1] = "01";
    return p;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const TAdressage& table = sim::TVirtualBlock::ShippedAddressing();
    static const QString logPath = QDir::tempPath() + QStringLiteral("/ziv-fuzz-exchanges-EnvoiKRV.txt");
    FuzzedDataProvider in(data, size);
    TFuzzHost host;
    TFuzzClock clock;
    auto owned = std::make_unique<TFuzzPort>(in, clock);
    TFuzzPort& port = *owned;
    TRS232 link(host, "fuzz", std::move(owned));
    port.link = &link;
    link.SetClock(clock);
    const qint64 exchangeBound = qint64(link.Attempts) * link.ReadTimeoutMs;

    for (int op = 0; op < 12 && in.remaining_bytes() > 0; ++op) {
        link.ClearCancel();
        host.polls = in.ConsumeIntegralInRange<int>(0, 24);
        port.watchDeadLine = false;
        port.closedOnDeadLine = false;
        const qint64 start = clock.now;
        const int kind = in.ConsumeIntegralInRange<int>(0, 10);
        // Checked until decided otherwise, by the replies of the exchange itself as well: a
        // value taken while the check is on came with the tool's checksum.
        const auto checked = [&link] { return link.Checksums() != TRS232::TChecksums::NotChecked; };
        switch (kind) {
        case 0: (void)link.Identify(in.ConsumeBool()); break;
        case 1: {
            const bool ok = link.WriteLine("]:" + in.ConsumeRandomLengthString(20));
            Check(!ok || link.LastExchangeAnswered(), "an acknowledgement not counted as an answer");
            Check(clock.now - start <= exchangeBound, "a line written past its attempts");
            break;
        }
        case 2:
            (void)link.SendCommand(in.PickValueInArray({"R", "I00", "I01", "CO"}));
            Check(clock.now - start <= exchangeBound, "a command past its attempts");
            break;
        case 3: {
            static const char* const commands[] = {"K00", "K11", "\\00", "\\FF", "a7A", "a20"};
            const std::string command =
                in.ConsumeBool() ? std::string(in.PickValueInArray(commands)) : in.ConsumeRandomLengthString(5);
            const std::string v = link.ReadValue(command);
            Check(v.empty() || IsHexByte(v), "a value that is not two hexadecimal digits");
            Check(v.empty() || !checked() || ReplyChecksumMatches(port.handed, 5), "a value from a damaged reply");
            Check(clock.now - start <= exchangeBound, "a value read past its attempts");
            break;
        }
        case 4: {
            const std::string s = link.ReadNoSerie();
            Check(s.empty() || s.size() == 8, "a serial number that is not 8 characters");
            Check(s.empty() || !checked() || ReplyChecksumMatches(port.handed, 9), "a serial from a damaged reply");
            Check(clock.now - start <= exchangeBound, "a serial number read past its attempts");
            break;
        }
        case 5: {
            const std::string v = link.ReadTensionBat();
            Check(v.empty() || IsHexByte(v), "a voltage that is not two hexadecimal digits");
            Check(v.empty() || !checked() || ReplyChecksumMatches(port.handed, 5), "a voltage from a damaged reply");
            Check(clock.now - start <= exchangeBound, "a voltage read past its attempts");
            break;
        }
        case 6:
            (void)link.SetTensionBat(in.ConsumeRandomLengthString(5));
            Check(clock.now - start <= exchangeBound, "a calibration past its attempts");
            break;
        case 7: {
            const std::vector<std::string> lines = RecordList(in);
            if (in.ConsumeBool()) // the block holds them, or what it held
                for (const std::string& line : lines)
                    port.Store(line);
            TTransferOptions options;
            options.StatusPollLimitMs = in.ConsumeIntegralInRange<int>(0, 5000);
            port.watchDeadLine = !link.LineDead();
            QString detail;
            int mismatches = 0;
            const bool ok = VerifyProg(link, host, lines, options, &detail, &mismatches);
            Check(ok == detail.isEmpty(), "a verification whose result and detail disagree");
            Check(mismatches < 10 || !ok, "a verification passed with ten mismatches");
            // (A cancel asked during the last read, once every value has matched, does not
            // undo a check that is complete.)
            break;
        }
        case 8: {
            TProgramme p;
            QStringList problems;
            port.watchDeadLine = !link.LineDead();
            const bool ok = UploadProg(link, host, p, table, in.ConsumeBool(), {}, &problems);
            Check(!ok || problems.size() <= 1, "a read that passed with problems");
            Check(!ok || !link.CancelRequested(), "a cancelled read passed");
            Check(p.GetNbOctet() <= 256, "a program read past program memory");
            break;
        }
        case 9: {
            const TProgramme p = SmallProgram(in);
            TTransferOptions options;
            options.LogPath = logPath;
            options.StatusPollLimitMs = in.ConsumeIntegralInRange<int>(0, 5000);
            TDownloadReport report;
            QString refusal, detail;
            port.watchDeadLine = !link.LineDead();
            const bool ok = DownloadProg(link, host, p, table, &refusal, options, &detail, &report);
            Check(refusal.isEmpty(), "a sendable program refused");
            Check(!ok || (report.RecordsSent && report.RecordsAcked == report.Records), "a download passed short");
            Check(ok || !detail.isEmpty() || link.CancelRequested() || report.RecordsSent,
                  "a failed transfer without its reason");
            break;
        }
        default:
            link.SendFrame(in.ConsumeRandomLengthString(8) + "x");
            (void)link.ReadReply(in.ConsumeIntegralInRange<int>(0, 12));
            break;
        }
    }
    return 0;
}
