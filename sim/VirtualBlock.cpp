#include "sim/VirtualBlock.h"

#include "model/EquationShapes.h"
#include "model/Evaluation.h"
#include "model/IniFile.h"
#include "model/Programme.h"
#include "model/Text.h"

#include <QFile>
#include <algorithm>
#include <thread>
#include <utility>

// The built-in copy of the shipped settings file (a resource of this static library).
static void InitSimResources() { Q_INIT_RESOURCE(ziv_sim_data); }

namespace ziv::sim {

namespace {

constexpr int ParamBase = 0x1AF; // K00; K00..K0F, then K10 at 0x1BF and K11 at 0x1C0
constexpr int StatusAddress = 0x7A;
constexpr uint8_t StatusBusy = 0x40;

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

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

bool ParseInt(const std::string& text, int* value)
{
    if (text.empty() || text.size() > 9)
        return false;
    size_t i = text[0] == '-' ? 1 : 0;
    if (i == text.size() || text.find_first_not_of("0123456789", i) != std::string::npos)
        return false;
    *value = std::stoi(text);
    return true;
}

struct TFaultName {
    const char* name;
    FaultKind kind;
};
constexpr TFaultName kFaultNames[] = {
    {"drop", FaultKind::Drop},
    {"noise", FaultKind::Noise},
    {"wrong-echo", FaultKind::WrongEcho},
    {"wrong-value", FaultKind::WrongValue},
    {"late", FaultKind::Late},
    {"deferred", FaultKind::Deferred},
    {"damaged", FaultKind::Damaged},
    {"ignored", FaultKind::Ignored},
    {"lost", FaultKind::Lost},
    {"bad-sum", FaultKind::BadSum},
};

} // namespace

bool ParseFaultRule(const std::string& text, TFaultRule* rule, std::string* error)
{
    const auto fail = [&](const std::string& why) {
        if (error)
            *error = "défaut « " + text + " » : " + why;
        return false;
    };
    TFaultRule r;
    const size_t eq = text.find('=');
    if (eq != std::string::npos)
        r.CommandPrefix = text.substr(eq + 1);
    std::vector<std::string> fields;
    const std::string head = text.substr(0, eq);
    for (size_t start = 0;;) {
        const size_t colon = head.find(':', start);
        fields.push_back(head.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    if (fields.size() > 4)
        return fail("trop de champs (TYPE[:NOMBRE[:APRES[:N]]][=PREFIXE])");
    const TFaultName* found = nullptr;
    for (const TFaultName& f : kFaultNames)
        if (fields[0] == f.name)
            found = &f;
    if (!found)
        return fail("type inconnu (drop, noise, wrong-echo, wrong-value, late, deferred, damaged, ignored, lost, "
                    "bad-sum)");
    r.Kind = found->kind;
    int n = 0;
    if (fields.size() > 1) {
        if (!ParseInt(fields[1], &r.Count) || r.Count < -1)
            return fail("nombre invalide");
    }
    if (fields.size() > 2) {
        if (!ParseInt(fields[2], &r.After) || r.After < 0)
            return fail("nombre de commandes avant le défaut invalide");
    }
    if (fields.size() > 3) {
        if (!ParseInt(fields[3], &n) || n < -1 || (r.Kind != FaultKind::Late && r.Kind != FaultKind::Damaged))
            return fail("le quatrième champ est le retard (late) ou la position (damaged)");
        if (r.Kind == FaultKind::Late)
            r.LateMs = std::max(n, 0);
        else
            r.Position = n;
    }
    *rule = r;
    return true;
}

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

void TVirtualBlock::SetClock(std::function<Clock::time_point()> now)
{
    const auto lock = Lock();
    now_ = std::move(now);
}

Clock::time_point TVirtualBlock::Now() const
{
    const auto lock = Lock();
    return now_ ? now_() : Clock::now();
}

int TVirtualBlock::FramesReceived() const
{
    const auto lock = Lock();
    return framesReceived_;
}

int TVirtualBlock::CodeOf(const std::string& name) const
{
    // Each cycle looks a score of names up: their codes are kept once found, the table
    // never changes.
    const auto lock = Lock();
    if (const auto known = codes_.find(name); known != codes_.end())
        return known->second;
    const int code = StrictHex(table_.Value(name));
    return codes_[name] = code >= 0 && code <= 0xFF ? code : -1;
}

bool TVirtualBlock::Bit(int code) const
{
    const auto lock = Lock();
    return TWorkingBits{bits_}.Read(code);
}

void TVirtualBlock::SetBit(int code, bool on)
{
    TWorkingBits bits{bits_};
    bits.Write(code, on);
    bits_ = bits.Bytes;
}

bool TVirtualBlock::SetInput(const std::string& name, bool on)
{
    const auto lock = Lock();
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
    const auto lock = Lock();
    keyRelease_.erase(key);
    return SetInput("signal_bp" + std::to_string(key), down);
}

bool TVirtualBlock::PressKey(int key, int holdMs, Clock::time_point now)
{
    const auto lock = Lock();
    if (!SetKey(key, true))
        return false;
    keyRelease_[key] = now + std::chrono::milliseconds(holdMs);
    return true;
}

bool TVirtualBlock::BitByName(const std::string& name) const { return Bit(CodeOf(name)); }

uint8_t TVirtualBlock::StatusByte(Clock::time_point now) const
{
    const auto lock = Lock();
    const bool busy = now < busyUntil_ || (BusyForever && busyUntil_ != Clock::time_point{});
    return busy ? StatusBusy : 0;
}

uint8_t TVirtualBlock::WorkingByte(int address) const
{
    const auto lock = Lock();
    if (address >= 0x20 && address <= 0x2F)
        return bits_[address - 0x20];
    if (address == StatusAddress)
        return StatusByte();
    return 0;
}

int TVirtualBlock::MeasuredVoltage() const
{
    const auto lock = Lock();
    return std::clamp(TrueVoltage + Calibration, 0, 255);
}

bool TVirtualBlock::Running(Clock::time_point now) const
{
    const auto lock = Lock();
    return !transfer_ && (StatusByte(now) & StatusBusy) == 0;
}

void TVirtualBlock::RunCycle(Clock::time_point now)
{
    const auto lock = Lock();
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

    const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    const auto blink = [ms](int high, int low) { return high + low > 0 && ms % (high + low) < high; };
    SetBit(CodeOf("signal0"), blink(Parametres[8], Parametres[9]));
    SetBit(CodeOf("signal1"), blink(Parametres[0x0A] * 8, Parametres[0x0B] * 8));
    for (int k = 0; k < 3; ++k)
        SetBit(CodeOf("seuil" + std::to_string(k + 1)), MeasuredVoltage() < Parametres[0x0D + k]);

    TWorkingBits bits{bits_};
    RunEquations(StoredEquations(Program, Parametres[1]), bits);
    bits_ = bits.Bytes;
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
    if (ignoringTransfer_)
        return true; // the transfer was never opened: acknowledged, not stored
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
        const bool corrupt = std::find(CorruptAddresses.begin(), CorruptAddresses.end(), a) != CorruptAddresses.end();
        const auto stored = static_cast<uint8_t>(corrupt ? bytes[i] ^ 0x01 : bytes[i]);
        if (inProgram)
            Program[a] = stored;
        else
            Parametres[a - ParamBase] = stored;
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
        ignoringTransfer_ = false;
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
        ignoringTransfer_ = false;
        busyUntil_ = BusyForever ? Clock::time_point::max() : now + std::chrono::milliseconds(BusyMs);
        return ack();
    }
    if (command == "CO") {
        if (!SerialAfterRestart.empty())
            NoSerie = std::exchange(SerialAfterRestart, std::string());
        return ack();
    }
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
        return "N" + NoSerie;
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

void TVirtualBlock::TakeAwayAndReplace(int absentMs, const std::string& newSerial, Clock::time_point now)
{
    const auto lock = Lock();
    awayUntil_ = now + std::chrono::milliseconds(std::max(absentMs, 0));
    replacing_ = true;
    replacementSerial_ = newSerial;
}

bool TVirtualBlock::Away(Clock::time_point now) const
{
    const auto lock = Lock();
    return replacing_ && now < awayUntil_;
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
