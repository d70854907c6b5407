#pragma once
// The virtual block: a stand-in for the ZIV8O5 that answers the link's commands with
// replies of exactly p + 5 bytes, stores the program and parameters it is sent between
// "I00" and "I01", and runs the stored equations cyclically on its 128 working bits.
//
// It knows which code is which bit from the [ADRESSAGE] table of the shipped settings
// file (built into this library), the same table the tool reads: codes 0x00 to 0x7F are
// the working bits (byte 0x20 + code / 8, bit code % 8 of its working memory), a code
// with 0x80 added names the inverse of the bit, "V" names a bit that is always on.
//
// Bits with a meaning of their own (by name in the table):
//   ent1m..ent4m, ent1p..ent4p, signal_bp1..signal_bp8   inputs, set from outside
//   tempo1..tempo4        timer commands (outputs of equations); fin_tempo1..fin_tempo4
//                         come on once the command has been on for K04 x 100 ms,
//                         K05 x 100 ms, K06 x 1 s, K07 x 1 min
//   signal0, signal1      blink: K08 ms on / K09 ms off, K0A x 8 ms on / K0B x 8 ms off
//   seuil1..seuil3        on while the battery voltage is below K0D, K0E, K0F (0.1 V)
// Every other bit (outputs, LEDs, memory bits) is whatever the equations make of it.
#include "model/ConfigSysteme.h"

#include <QByteArray>
#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ziv::sim {

using Clock = std::chrono::steady_clock;

// Timing of bytes on an emulated serial line. Baud 0: bytes take no time.
struct TLineTiming {
    int Baud = 0;
    int DataBits = 8;
    bool Parity = false;
    double StopBits = 1;
    // Time of one character: start bit, data bits, parity bit, stop bits.
    std::chrono::nanoseconds ByteTime() const;
};

enum class FaultKind {
    Drop,       // no reply at all
    Noise,      // bytes that are no reply
    WrongEcho,  // the reply names another command (another address, no "I" or "]")
    WrongValue, // the value read is not the one held
    Late,       // the reply comes LateMs after it should
};

// Applies to commands that begin with CommandPrefix (every command when empty): the
// first After such commands pass untouched, then Count of them get the fault (-1: all).
struct TFaultRule {
    std::string CommandPrefix;
    FaultKind Kind = FaultKind::Drop;
    int Count = -1;
    int After = 0;
    int LateMs = 0;
};

// Waits until t: sleeps, then spins the last fraction of a millisecond, so that emulated
// line times do not take the scheduler's wake-up delay on top.
void SleepUntilPrecisely(Clock::time_point t);

// One reply, to be sent DelayMs after the frame that asked for it has been received.
struct TReply {
    QByteArray Bytes;
    int DelayMs = 0;
};

class TVirtualBlock {
public:
    // Learns the bit map from the built-in settings file.
    TVirtualBlock();
    explicit TVirtualBlock(const TAdressage& table);
    // The [ADRESSAGE] table of the shipped settings file, as built into this library.
    static const TAdressage& ShippedAddressing();

    // Bytes received from the line; returns the replies of the frames they complete.
    // A frame whose checksum is wrong gets no reply.
    std::vector<TReply> Feed(const QByteArray& bytes, Clock::time_point now = Clock::now());
    // One command (the text between STX and ETX): its reply bytes, or empty for none.
    TReply Answer(const std::string& command, Clock::time_point now = Clock::now());

    // Runs the stored equations once (no-op while a program is being received or stored).
    void RunCycle(Clock::time_point now = Clock::now());
    bool Running(Clock::time_point now = Clock::now()) const;

    // Inputs and bits by name (from the table); false when the name has no code.
    bool SetInput(const std::string& name, bool on);
    bool BitByName(const std::string& name) const;
    // Front panel key n (1..8, its bit signal_bpN): held down or let go; false for another n.
    bool SetKey(int key, bool down);
    // A short press: the key goes down now and is let go at the first cycle holdMs later.
    bool PressKey(int key, int holdMs = 300, Clock::time_point now = Clock::now());
    bool Bit(int code) const; // 0x00..0x7F, or 0x80.. for the inverse
    int CodeOf(const std::string& name) const; // -1 when the table has no code for it
    uint8_t WorkingByte(int address) const;     // the "a" space, status byte included
    uint8_t StatusByte(Clock::time_point now = Clock::now()) const;

    // Battery voltage in tenths of a volt as the block measures it (calibration applied).
    int MeasuredVoltage() const;

    // Its own state, open to tests and to the executable front.
    std::array<uint8_t, 256> Program{};
    std::array<uint8_t, 18> Parametres{};
    std::string NoSerie = "00012345";
    int TrueVoltage = 126;   // tenths of a volt at the terminals
    int Calibration = 0;     // added to the measure; set by "O000" + value
    int BusyMs = 1000;       // bit 6 of the status byte stays set this long after "I01"
    bool BusyForever = false;
    bool Silent = false;     // answers nothing
    bool Noisy = false;      // answers noise to everything
    std::vector<int> CorruptAddresses; // program bytes stored with their low bit flipped
    std::vector<TFaultRule> Faults;
    TLineTiming Line;
    std::vector<std::string> Received; // every command received, in order

private:
    TReply Frame(const std::string& payload) const;
    std::string Process(const std::string& command, Clock::time_point now, bool* known);
    bool StoreRecord(const std::string& record);
    const TFaultRule* TakeFault(const std::string& command);
    void SetBit(int code, bool on);
    std::vector<int> ParsedProgram() const;

    TAdressage table_;
    std::array<uint8_t, 16> bits_{}; // working memory 0x20..0x2F
    std::map<int, bool> inputs_;     // code -> forced value
    std::map<int, Clock::time_point> keyRelease_; // key -> when a short press ends
    bool transfer_ = false;
    Clock::time_point busyUntil_{};
    std::array<Clock::time_point, 4> timerStart_{};
    std::array<bool, 4> timerOn_{};
    QByteArray pending_;
    std::vector<int> faultSeen_;
    uint32_t noiseSeed_ = 12345;
};

} // namespace ziv::sim
