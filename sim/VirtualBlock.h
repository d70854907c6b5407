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
//
// Its memory, bits, cycle and commands are in VirtualBlock.cpp; its side of the line (frames
// received, replies sent, the faults applied to them, the line's timing) in
// VirtualBlockLine.cpp; the fault rules as the executable's option writes them in
// FaultRule.cpp.
//
// One block may serve the link's thread while a test or a window sets its inputs from
// another: every member function takes the block's lock. The public data members are its
// settings and state, set before the block is in use, or under Lock() afterwards.
#include "model/ConfigSysteme.h"

#include <QByteArray>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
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
    Drop, // the command is carried out, its reply is lost
    Noise, // bytes that are no reply
    WrongEcho, // the reply names another command (another address, no "I" or "]")
    WrongValue, // the value read is not the one held
    Late, // the reply comes LateMs after it should
    Deferred, // the reply is held back and goes out when the next frame arrives, ahead
              // of that frame's own reply: the reply of one exchange comes during the next
    Damaged, // one character of the reply is changed (the one at Position of the text
             // between STX and ETX, -1: the last), its checksum is the true reply's
    Ignored, // the reply says the command was carried out, and nothing changes; an
             // ignored "I00" opens no transfer: the records up to "I01" are acknowledged
             // and not stored, the block keeps its program and parameters
    Lost, // the frame never reaches the block's logic: not carried out, no reply
    BadSum, // the reply is right, one digit of its checksum is not (a noisy byte there)
};

// Applies to commands that begin with CommandPrefix (every command when empty): the
// first After such commands pass untouched, then Count of them get the fault (-1: all).
struct TFaultRule {
    std::string CommandPrefix;
    FaultKind Kind = FaultKind::Drop;
    int Count = -1;
    int After = 0;
    int LateMs = 0;
    int Position = -1; // Damaged: index of the changed character, -1 the last
};

// A fault rule written as the executable's --fault option takes it:
//   KIND[:COUNT[:AFTER[:N]]][=PREFIX]
// KIND is drop, noise, wrong-echo, wrong-value, late, deferred, damaged, ignored, lost or
// bad-sum;
// COUNT -1 (the default) means every command from AFTER on; N is the delay in ms of late
// and the position of damaged; PREFIX (everything after the first '=') the commands it
// applies to, every command when absent. Returns false, with a message, on anything else.
bool ParseFaultRule(const std::string& text, TFaultRule* rule, std::string* error = nullptr);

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

    // The block's time: the steady clock, or the one its caller drives (a test's link
    // clock), so that its busy time, its late replies and its short key presses pass with
    // that clock. An empty function gives the steady clock back. Every member below that
    // takes no time reads this one.
    void SetClock(std::function<Clock::time_point()> now);
    Clock::time_point Now() const;

    // Bytes received from the line; returns the replies of the frames they complete.
    // A frame whose checksum is wrong gets no reply.
    std::vector<TReply> Feed(const QByteArray& bytes) { return Feed(bytes, Now()); }
    std::vector<TReply> Feed(const QByteArray& bytes, Clock::time_point now);
    // One command (the text between STX and ETX): its reply bytes, or empty for none.
    TReply Answer(const std::string& command) { return Answer(command, Now()); }
    TReply Answer(const std::string& command, Clock::time_point now);

    // Runs the stored equations once (no-op while a program is being received or stored).
    void RunCycle() { RunCycle(Now()); }
    void RunCycle(Clock::time_point now);
    bool Running() const { return Running(Now()); }
    bool Running(Clock::time_point now) const;

    // Inputs and bits by name (from the table); false when the name has no code.
    bool SetInput(const std::string& name, bool on);
    bool BitByName(const std::string& name) const;
    // Front panel key n (1..8, its bit signal_bpN): held down or let go; false for another n.
    bool SetKey(int key, bool down);
    // A short press: the key goes down now and is let go at the first cycle holdMs later.
    bool PressKey(int key, int holdMs = 300) { return PressKey(key, holdMs, Now()); }
    bool PressKey(int key, int holdMs, Clock::time_point now);
    bool Bit(int code) const; // 0x00..0x7F, or 0x80.. for the inverse
    int CodeOf(const std::string& name) const; // -1 when the table has no code for it
    uint8_t WorkingByte(int address) const; // the "a" space, status byte included
    uint8_t StatusByte() const { return StatusByte(Now()); }
    uint8_t StatusByte(Clock::time_point now) const;

    // Battery voltage in tenths of a volt as the block measures it (calibration applied).
    int MeasuredVoltage() const;

    // Holds the block's lock (it may be taken again by the same thread): for reading or
    // setting the data members below while another thread may use the block.
    std::unique_lock<std::recursive_mutex> Lock() const { return std::unique_lock(mutex_); }
    // Number of frames the block has answered or stayed silent to (good checksum).
    int FramesReceived() const;

    // The operator takes this block away and connects another one in its place: nothing
    // answers for absentMs, then a fresh block answers with serial number newSerial (empty
    // program and parameters, not busy, no pending transfer). Faults and settings stay.
    void TakeAwayAndReplace(int absentMs, const std::string& newSerial)
    {
        TakeAwayAndReplace(absentMs, newSerial, Now());
    }
    void TakeAwayAndReplace(int absentMs, const std::string& newSerial, Clock::time_point now);
    // Whether the block is taken away (nothing answers) at now.
    bool Away(Clock::time_point now) const;

    // Its own state, open to tests and to the executable front.
    std::array<uint8_t, 256> Program{};
    std::array<uint8_t, 18> Parametres{};
    std::string NoSerie = "00012345"; // sent as it stands after "N", whatever its length
    // Another block that answers once this one restarts: the serial number NoSerie becomes
    // on "CO" (an operator who swaps blocks at the wrong moment). Empty: none.
    std::string SerialAfterRestart;
    int TrueVoltage = 126; // tenths of a volt at the terminals
    int Calibration = 0; // added to the measure; set by "O000" + value
    int BusyMs = 1000; // bit 6 of the status byte stays set this long after "I01"
    bool BusyForever = false;
    bool Silent = false; // answers nothing
    int SilentAfter = -1; // answers that many frames, then nothing (a pulled cable); -1: never
    bool Noisy = false; // answers noise to everything
    // Bytes stored with their low bit flipped, at the addresses the records give them:
    // program bytes 0x00..0xFF, parameters K00..K11 at 0x1AF..0x1C0.
    std::vector<int> CorruptAddresses;
    std::vector<TFaultRule> Faults;
    TLineTiming Line;
    std::vector<std::string> Received; // every command received, in order

private:
    TReply Frame(const std::string& payload) const;
    std::string Process(const std::string& command, Clock::time_point now, bool* known);
    bool StoreRecord(const std::string& record);
    const TFaultRule* TakeFault(const std::string& command);
    void SetBit(int code, bool on);

    TAdressage table_;
    mutable std::map<std::string, int> codes_; // name -> code (-1: none), as CodeOf found it
    std::array<uint8_t, 16> bits_{}; // working memory 0x20..0x2F
    std::map<int, bool> inputs_; // code -> forced value
    std::map<int, Clock::time_point> keyRelease_; // key -> when a short press ends
    bool transfer_ = false;
    Clock::time_point busyUntil_{};
    std::array<Clock::time_point, 4> timerStart_{};
    std::array<bool, 4> timerOn_{};
    QByteArray pending_;
    std::vector<int> faultSeen_;
    uint32_t noiseSeed_ = 12345;
    QByteArray heldReply_; // a deferred reply, sent when the next frame arrives
    bool ignoringTransfer_ = false; // an "I00" was ignored: records are not stored
    int framesReceived_ = 0;
    Clock::time_point awayUntil_{}; // taken away until then
    bool replacing_ = false; // a new block answers once awayUntil_ has passed
    std::string replacementSerial_;
    std::function<Clock::time_point()> now_; // empty: the steady clock
    mutable std::recursive_mutex mutex_;
};

} // namespace ziv::sim
