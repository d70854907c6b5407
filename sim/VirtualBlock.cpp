#include "sim/VirtualBlock.h"

#include "model/EquationShapes.h"
#include "model/IniFile.h"
#include "model/Programme.h"
#include "model/Text.h"

#include <QFile>
#include <algorithm>
#include <thread>

// The built-in copy of the shipped settings file (a resource of this static library).
static void InitSimResources()
{
    Q_INIT_RESOURCE(ziv_sim_data);
}

namespace ziv::sim {

namespace {

constexpr int ParamBase = 0x1AF; // K00; K00..K0F, then K10 at 0x1BF and K11 at 0x1C0
constexpr int StatusAddress = 0x7A;
constexpr uint8_t StatusBusy = 0x40;

bool IsHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// Value of a text of upper-case hexadecimal digits, -1 when it is empty or holds another
// character.
int StrictHex(const std::string& text)
{
    if (text.empty() || text.size() > 6)
        return -1;
    int v = 0;
    for (char c : text) {
        if (!IsHex(c))
            return -1;
        v = v * 16 + (c <= '9' ? c - '0' : c - 'A' + 10);
    }
    return v;
}

std::string Pad(std::string text, size_t n, char fill)
{
    text.resize(n, fill);
    return text;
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

const TAdressage& TVirtualBlock::ShippedAddressing()
{
    static const TAdressage table = [] {
        InitSimResources();
        TAdressage t;
        QFile file(QStringLiteral(":/ziv/ParamZIV8O5.INI"));
        if (file.open(QIODevice::ReadOnly)) {
            const TIniFile ini = TIniFile::FromBytes(file.readAll());
            for (const auto& [name, value] : ini.ReadSection("ADRESSAGE"))
                t.Add(name, value);
        }
        return t;
    }();
    return table;
}

TVirtualBlock::TVirtualBlock()
    : TVirtualBlock(ShippedAddressing())
{
}

TVirtualBlock::TVirtualBlock(const TAdressage& table)
    : table_(table)
{
}

int TVirtualBlock::CodeOf(const std::string& name) const
{
    const std::string v = table_.Value(name);
    const int code = StrictHex(v);
    return code >= 0 && code <= 0xFF ? code : -1;
}

bool TVirtualBlock::Bit(int code) const
{
    if (code < 0 || code > 0xFF)
        return false;
    const int c = code & 0x7F;
    const bool on = (bits_[c / 8] >> (c % 8)) & 1;
    return code >= 0x80 ? !on : on;
}

void TVirtualBlock::SetBit(int code, bool on)
{
    if (code < 0 || code > 0xFF)
        return;
    if (code >= 0x80)
        on = !on;
    const int c = code & 0x7F;
    if (on)
        bits_[c / 8] |= static_cast<uint8_t>(1u << (c % 8));
    else
        bits_[c / 8] &= static_cast<uint8_t>(~(1u << (c % 8)));
}

bool TVirtualBlock::SetInput(const std::string& name, bool on)
{
    const int code = CodeOf(name);
    if (code < 0)
        return false;
    inputs_[code] = on;
    SetBit(code, on);
    return true;
}

bool TVirtualBlock::SetKey(int key, bool down)
{
    if (key < 1 || key > 8)
        return false;
    keyRelease_.erase(key);
    return SetInput("signal_bp" + std::to_string(key), down);
}

bool TVirtualBlock::PressKey(int key, int holdMs, Clock::time_point now)
{
    if (!SetKey(key, true))
        return false;
    keyRelease_[key] = now + std::chrono::milliseconds(holdMs);
    return true;
}

bool TVirtualBlock::BitByName(const std::string& name) const
{
    return Bit(CodeOf(name));
}

uint8_t TVirtualBlock::StatusByte(Clock::time_point now) const
{
    const bool busy = now < busyUntil_ || (BusyForever && busyUntil_ != Clock::time_point{});
    return busy ? StatusBusy : 0;
}

uint8_t TVirtualBlock::WorkingByte(int address) const
{
    if (address >= 0x20 && address <= 0x2F)
        return bits_[address - 0x20];
    if (address == StatusAddress)
        return StatusByte();
    return 0;
}

int TVirtualBlock::MeasuredVoltage() const
{
    return std::clamp(TrueVoltage + Calibration, 0, 255);
}

bool TVirtualBlock::Running(Clock::time_point now) const
{
    return !transfer_ && (StatusByte(now) & StatusBusy) == 0;
}

std::vector<int> TVirtualBlock::ParsedProgram() const
{
    // Flat list: type, N, then the N codes, for each equation the block can read.
    std::vector<int> out;
    int address = 0;
    for (int e = 0; e < Parametres[1]; ++e) {
        if (address > 0xFF)
            break;
        const int type = Program[address];
        const int n = NbBitsOfType(type);
        if (n == 0 || address + n > 0xFF)
            break;
        out.push_back(type);
        out.push_back(n);
        for (int k = 1; k <= n; ++k)
            out.push_back(Program[address + k]);
        address += n + 1;
    }
    return out;
}

void TVirtualBlock::RunCycle(Clock::time_point now)
{
    for (auto it = keyRelease_.begin(); it != keyRelease_.end();) {
        if (now < it->second) {
            ++it;
            continue;
        }
        SetInput("signal_bp" + std::to_string(it->first), false);
        it = keyRelease_.erase(it);
    }
    if (!Running(now))
        return;
    const auto forceFixed = [this] {
        for (const auto& [code, on] : inputs_)
            SetBit(code, on);
        SetBit(CodeOf("V"), true);
    };
    forceFixed();

    const long long ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    const auto blink = [ms](int high, int low) {
        return high + low > 0 && ms % (high + low) < high;
    };
    SetBit(CodeOf("signal0"), blink(Parametres[8], Parametres[9]));
    SetBit(CodeOf("signal1"), blink(Parametres[0x0A] * 8, Parametres[0x0B] * 8));
    for (int k = 0; k < 3; ++k)
        SetBit(CodeOf("seuil" + std::to_string(k + 1)), MeasuredVoltage() < Parametres[0x0D + k]);

    const std::vector<int> prog = ParsedProgram();
    for (size_t i = 0; i < prog.size();) {
        const int type = prog[i];
        const int n = prog[i + 1];
        const int* codes = &prog[i + 2];
        const RungStructure& rung = StructureOfType(type);
        const bool on = EvaluateRung(rung.condition, [&](int slot) {
            return slot >= 1 && slot <= n && Bit(codes[slot - 1]);
        });
        SetBit(codes[rung.output - 1], on);
        i += 2 + static_cast<size_t>(n);
    }
    // Timers follow their command as the equations have just set it.
    static const std::array<std::chrono::milliseconds, 4> unit = {
        std::chrono::milliseconds(100), std::chrono::milliseconds(100), std::chrono::milliseconds(1000),
        std::chrono::milliseconds(60000)};
    for (int k = 0; k < 4; ++k) {
        const int cmd = CodeOf("tempo" + std::to_string(k + 1));
        const int fin = CodeOf("fin_tempo" + std::to_string(k + 1));
        bool done = false;
        if (cmd >= 0 && Bit(cmd)) {
            if (!timerOn_[k]) {
                timerOn_[k] = true;
                timerStart_[k] = now;
            }
            done = now - timerStart_[k] >= unit[k] * Parametres[4 + k];
        } else {
            timerOn_[k] = false;
        }
        SetBit(fin, done);
    }

    forceFixed();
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

bool TVirtualBlock::StoreRecord(const std::string& record)
{
    // ":" LL AAAA TT data
    if (!transfer_ || record.size() < 9 || record[0] != ':')
        return false;
    const int ll = StrictHex(record.substr(1, 2));
    const int address = StrictHex(record.substr(3, 4));
    const int type = StrictHex(record.substr(7, 2));
    if (ll < 0 || address < 0 || type < 0)
        return false;
    if (type == 1)
        return record == ":00000001FF";
    if (type != 0 || record.size() != 9 + 2 * static_cast<size_t>(ll))
        return false;
    std::vector<int> bytes;
    for (int i = 0; i < ll; ++i) {
        const int b = StrictHex(record.substr(9 + 2 * i, 2));
        if (b < 0)
            return false;
        bytes.push_back(b);
    }
    const bool inProgram = address + ll <= 0x100;
    const bool inParams = address >= ParamBase && address + ll <= ParamBase + 18;
    if (!inProgram && !inParams)
        return false;
    for (int i = 0; i < ll; ++i) {
        const int a = address + i;
        if (inProgram) {
            const bool corrupt =
                std::find(CorruptAddresses.begin(), CorruptAddresses.end(), a) != CorruptAddresses.end();
            Program[a] = static_cast<uint8_t>(corrupt ? bytes[i] ^ 0x01 : bytes[i]);
        } else {
            Parametres[a - ParamBase] = static_cast<uint8_t>(bytes[i]);
        }
    }
    return true;
}

std::string TVirtualBlock::Process(const std::string& command, Clock::time_point now, bool* known)
{
    *known = true;
    const auto ack = [&command] { return Pad("I" + command, 6, '0'); };
    const auto value = [&command](int v) { return command.substr(0, 3) + Hex2(v); };
    if (command == "M")
        return "ROZI8Z";
    if (command == "R") {
        transfer_ = false;
        busyUntil_ = {};
        bits_.fill(0);
        timerOn_.fill(false);
        return ack();
    }
    if (command == "I00") {
        transfer_ = true;
        return ack();
    }
    if (command == "I01") {
        transfer_ = false;
        busyUntil_ = BusyForever ? Clock::time_point::max() : now + std::chrono::milliseconds(BusyMs);
        return ack();
    }
    if (command == "CO")
        return ack();
    if (command[0] == ']')
        return StoreRecord(command.substr(1)) ? "]OK000" : "?ERR00";
    if (command.size() == 3 && (command[0] == 'a' || command[0] == '\\' || command[0] == 'K')) {
        const int a = StrictHex(command.substr(1));
        if (a >= 0) {
            if (command[0] == 'a')
                return value(a == StatusAddress ? StatusByte(now) : WorkingByte(a));
            if (command[0] == '\\')
                return value(Program[a]);
            if (a < 18)
                return value(Parametres[a]);
        }
        return "?ERR0";
    }
    if (command == "A")
        return "A00" + Hex2(MeasuredVoltage());
    if (command.size() > 4 && command.compare(0, 4, "O000") == 0) {
        const int v = StrictHex(command.substr(4));
        if (v < 0)
            return "?";
        Calibration = v - TrueVoltage;
        return std::to_string(v).substr(0, 1);
    }
    if (command == "N")
        return "N" + Pad(NoSerie, 8, ' ');
    *known = false;
    return "?";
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
    Received.push_back(command);
    if (Silent || command.empty())
        return {};
    RunCycle(now);
    bool known = false;
    std::string payload = Process(command, now, &known);
    RunCycle(now);
    const TFaultRule* fault = TakeFault(command);
    TReply reply;
    const bool valueRead = command.size() == 3 && (command[0] == 'a' || command[0] == '\\' || command[0] == 'K');
    if (Noisy || (fault && fault->Kind == FaultKind::Noise)) {
        QByteArray noise;
        for (size_t i = 0; i < payload.size() + 5; ++i) {
            noiseSeed_ = noiseSeed_ * 1103515245u + 12345u;
            noise.append(static_cast<char>((noiseSeed_ >> 16) & 0xFF));
        }
        if (noise[0] == char(0x06))
            noise[0] = 0x15;
        reply.Bytes = noise;
        return reply;
    }
    if (fault && fault->Kind == FaultKind::Drop)
        return {};
    if (fault && fault->Kind == FaultKind::WrongEcho) {
        if (valueRead && payload.size() >= 3) {
            char& c = payload[2];
            c = c == 'F' ? '0' : c == '9' ? 'A' : static_cast<char>(c + 1);
        } else {
            payload = Pad("?", payload.size(), '0');
        }
    } else if (fault && fault->Kind == FaultKind::WrongValue) {
        if (valueRead && payload.size() == 5)
            payload = payload.substr(0, 3) + Hex2(HexToInt(payload.substr(3)) ^ 0x55);
        else
            payload = Pad("?", payload.size(), '0');
    }
    reply = Frame(payload);
    if (fault && fault->Kind == FaultKind::Late)
        reply.DelayMs = fault->LateMs;
    return reply;
}

std::vector<TReply> TVirtualBlock::Feed(const QByteArray& bytes, Clock::time_point now)
{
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
        if (pending_.size() < end + 3)
            break;
        const std::string command(pending_.constData() + 1, static_cast<size_t>(end - 1));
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
