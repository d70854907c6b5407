/*
 * Simulates a block on the serial line. Process answers each command frame, RunCycle runs one scan
 * of the stored program over the working bits, and the key and input setters act as the block's
 * wiring. Signal names become bit codes through the ADRESSAGE section of the shipped settings
 * file, and each code is cached per name. Program bytes and parameters arrive as records between
 * I00 and I01; I01 then keeps the block busy, and no cycle runs while a transfer is open or the
 * block is busy.
 */
#include "sim/VirtualBlock.h"

#include "model/EquationShapes.h"
#include "model/Evaluation.h"
#include "model/IniFile.h"
#include "model/Programme.h"
#include "model/Text.h"

#include "sim/BlockText.h"

#include <QFile>
#include <algorithm>
#include <utility>

// The built-in copy of the shipped settings file (a resource of this static library).
static void InitSimResources() { Q_INIT_RESOURCE(ziv_sim_data); }

namespace ziv::sim {

namespace {

// A parameter's index in Parametres is its address minus ParamBase, so K11 is index 17, and a
// parameter record must end by 0x1C1.
constexpr int ParamBase = 0x1AF; // K00; K00..K0F, then K10 at 0x1BF and K11 at 0x1C0
constexpr int StatusAddress = 0x7A;
constexpr uint8_t StatusBusy = 0x40;

} // namespace

const TAdressage& TVirtualBlock::ShippedAddressing()
{
    // Built once, on first use. When the resource cannot be opened, the table is empty and every
    // name's code is -1.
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
    // A name whose value is not upper-case hex, or is above 0xFF, is cached as -1 too, so a failed
    // name is not looked up again.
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
    // Kept in inputs_ as well as in the bits, so each cycle can write them back over whatever the
    // equations did.
    inputs_[code] = on;
    SetBit(code, on);
    return true;
}

bool TVirtualBlock::SetKey(int key, bool down)
{
    if (key < 1 || key > 8)
        return false;
    const auto lock = Lock();
    // A direct press or release cancels any pending timed release of that key.
    keyRelease_.erase(key);
    return SetInput("signal_bp" + std::to_string(key), down);
}

bool TVirtualBlock::PressKey(int key, int holdMs, Clock::time_point now)
{
    const auto lock = Lock();
    if (!SetKey(key, true))
        return false;
    // RunCycle releases the key at its first cycle at or after this time.
    keyRelease_[key] = now + std::chrono::milliseconds(holdMs);
    return true;
}

bool TVirtualBlock::BitByName(const std::string& name) const { return Bit(CodeOf(name)); }

uint8_t TVirtualBlock::StatusByte(Clock::time_point now) const
{
    const auto lock = Lock();
    // After I01 with BusyForever, busyUntil_ is the maximum time point, and R resets it to the
    // epoch, so the block stays busy until R.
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
    // Clamped to a byte: with TrueVoltage 250 and Calibration 10, the block reads 255.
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
    // No scan runs while a transfer is open or the block is busy, but the keys above are still
    // released.
    if (!Running(now))
        return;
    const auto forceFixed = [this] {
        for (const auto& [code, on] : inputs_)
            SetBit(code, on);
        SetBit(CodeOf("V"), true);
    };
    // Inputs and V are written before the equations, so the equations read them, and again at the
    // end, so the equations cannot overwrite them.
    forceFixed();

    const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    // A bit is on for high ms of each high+low period. K08 = 50 and K09 = 150 give 50 ms on in
    // every 200, and both zero keep the bit off. For signal1, the times are eight times its
    // parameters.
    const auto blink = [ms](int high, int low) { return high + low > 0 && ms % (high + low) < high; };
    SetBit(CodeOf("signal0"), blink(Parametres[8], Parametres[9]));
    SetBit(CodeOf("signal1"), blink(Parametres[0x0A] * 8, Parametres[0x0B] * 8));
    // Each threshold bit is on while the measured voltage is below K0D, K0E or K0F respectively.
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
            // Timer k+1 ends once its command has been on for Parametres[4+k] units. K06 = 5 ends
            // tempo3 after 5 s, and dropping the command restarts the count.
            done = now - timerStart_[k] >= unit[k] * Parametres[4 + k];
        } else {
            timerOn_[k] = false;
        }
        SetBit(fin, done);
    }

    forceFixed();
}

bool TVirtualBlock::StoreRecord(const std::string& record)
{
    // ":" LL AAAA TT data
    if (ignoringTransfer_)
        return true; // the transfer was never opened: acknowledged, not stored
    // Outside a transfer, or without the colon and the 8-character header, the record is refused.
    if (!transfer_ || record.size() < 9 || record[0] != ':')
        return false;
    const int ll = StrictHex(record.substr(1, 2));
    const int address = StrictHex(record.substr(3, 4));
    const int type = StrictHex(record.substr(7, 2));
    if (ll < 0 || address < 0 || type < 0)
        return false;
    if (type == 1)
        return record == ":00000001FF";
    // A type 0 record must hold exactly ll data bytes: ":02001000AB12" stores 0xAB at 0x10 and
    // 0x12 at 0x11.
    if (type != 0 || record.size() != 9 + 2 * static_cast<size_t>(ll))
        return false;
    std::vector<int> bytes;
    for (int i = 0; i < ll; ++i) {
        const int b = StrictHex(record.substr(9 + 2 * i, 2));
        if (b < 0)
            return false;
        bytes.push_back(b);
    }
    // The whole record must fall within program bytes 0 to 0xFF or within the 18 parameters;
    // otherwise none of it is stored.
    const bool inProgram = address + ll <= 0x100;
    const bool inParams = address >= ParamBase && address + ll <= ParamBase + 18;
    if (!inProgram && !inParams)
        return false;
    for (int i = 0; i < ll; ++i) {
        const int a = address + i;
        const bool corrupt = std::find(CorruptAddresses.begin(), CorruptAddresses.end(), a) != CorruptAddresses.end();
        // A byte at an address listed in CorruptAddresses is stored with its low bit flipped: 0xAB
        // becomes 0xAA.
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
    // The acknowledgement is "I" plus the command, cut or padded with '0' to six characters: R
    // gives "IR0000", and I01 gives "II0100".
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
        // Closing the transfer makes the block busy, so it runs no cycle for BusyMs or, with
        // BusyForever, until R.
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
    // Reads at an address of two hex digits, 0 to 0xFF. "a" reads working bytes, the backslash
    // reads program bytes, and K reads parameters; an index above 17 or a non-hex address gives
    // ?ERR0.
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
        // Calibration is set so that the measured voltage becomes v: "O000C8" gives 200 and
        // replies with its first decimal digit, "2".
        Calibration = v - TrueVoltage;
        return std::to_string(v).substr(0, 1);
    }
    if (command == "N")
        return "N" + NoSerie;
    *known = false;
    return "?";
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

} // namespace ziv::sim
