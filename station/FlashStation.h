#pragma once
// A flashing station: one program file flashed into as many blocks as it has slots, one
// slot per port, at once. Each slot has a link session of its own, on its own thread, so
// the slots never wait on each other; they share only the history writer and the list of
// serial numbers being flashed. One slot is the flasher of a single port.
//
// Every slot tells what it does by SlotChanged events (phase, percent, serial number, and
// in the attempt's last event its result, whose fault it is and the slot's counts), on
// the station's thread, for a tile per slot or a line of output per event.
#include "link/Flash.h"
#include "link/LinkSession.h"
#include "link/Port.h"
#include "link/Transfer.h"
#include "model/ConfigSysteme.h"
#include "model/FlashPhase.h"
#include "model/Programme.h"
#include "station/FlashFailure.h"
#include "station/FlashFile.h"
#include "station/FlashHistory.h"
#include "station/StationSettings.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ziv {

class ILinkClock;
class IPortEnumerator;
class TPortWatch;
class TStationRecords;
class TReleaseGate;

struct TSlotEvent {
    int Slot = 0; // from 0, in the order the slots were added
    std::string Port; // Windows-1252
    std::string Connector; // the port's connector (PhysicalConnector), "" when none is known
    std::string Serial; // as the block gave it, "" before
    TFlashPhase Phase = TFlashPhase::Stopped; // what the slot is doing
    int Percent = -1; // of the records sent, or of the values checked; -1 when the phase has no measure
    // On the link's clock: since the attempt began, and the time it should still take, as
    // its progress so far tells (-1 until the block has taken enough of it to tell).
    qint64 ElapsedMs = -1;
    qint64 LeftMs = -1;
    // The attempt's last event (Phase Done): its report, whose fault a failure is, and why.
    bool Final = false;
    TFlashReport Report;
    TFaultSide Side = TFaultSide::None;
    QString Reason; // why it failed or was refused, in French; "" on success
    bool Retried = false; // a line fault before any record: the attempt made once more
    // The operator stopped the attempt (a stop, the window closed): counted as stopped,
    // neither a success nor a failure.
    bool OperatorStop = false;
    // This attempt ended on a line fault before any record: it is recorded, and made once
    // more at once (the slot's next events are that of the new attempt).
    bool TriedAgain = false;
    // In the loop, while waiting (Phase Waiting): the block in the slot answers with the
    // serial number of the block the slot last flashed and verified; it is not flashed
    // again unless the operator asks (FlashAgain).
    bool SameBlock = false;
    // For this slot's tile, about another one (the same serial number on two slots).
    QString Note;
    // The slot's counts since it was added: attempts flashed and verified, failed, stopped
    // by the operator (neither a success nor a failure); and blocks, by serial number:
    // those flashed and verified at least once, and all those an attempt was made on.
    int Good = 0;
    int Failed = 0;
    int Stopped = 0;
    int GoodBlocks = 0;
    int Blocks = 0;
};

struct TStationOptions {
    TLineSettings Line; // speed, parity, data and stop bits of every slot (its Port is not used)
    TTransferOptions Transfer;
    // After each result, look at the slot until a block to flash answers there, and flash
    // it; until stopped. The block in the slot is known by its serial number, never by a
    // silence of the line: one that gives the serial number of the block the slot last
    // flashed and verified is not flashed again (a SameBlock event says so) until the
    // operator asks (FlashAgain), whatever happened in between; one that gives another
    // number is a new block, and is flashed, whether the slot saw the last one go or not.
    // The block of a failed attempt is flashed again once it has been away (two looks
    // without a byte). A damaged reply is neither a block nor an absence.
    bool Loop = false;
    // Without the loop, how long (link's clock) a slot waits for its block to answer.
    int WaitMs = 10000;
    // Between two looks at a slot where no block, or the same block, answers.
    int PollMs = 500;
    // Read time-out and attempts of each link (0: the link's own).
    int ReadTimeoutMs = 0;
    int Attempts = 0;
    // The dictionary lookup the jobs use (Texte2...), called on the links' threads.
    std::function<std::string(const std::string&)> Lookup;
    // Where the ports' connectors are looked for (PhysicalConnector).
    QString ByPathFolder = QStringLiteral("/dev/serial/by-path");
    // For a process that may be stopped at once, as TStopLineWatch for each slot: told the
    // history line of the slot's attempt if it ended now, each time that changes, on the
    // slot's thread; then null before the slot writes that line itself (false: it must not).
    std::function<bool(int slot, const TFlashHistoryEntry* entry)> StopLine;
    // The station's database of records, when it keeps one: every attempt goes into it.
    TStationRecords* Records = nullptr;
    // The release gate, when there is one (null: none): asked before each block, once the
    // block is identified and its serial number read, before anything is sent; a program it
    // refuses ends the attempt as NonLibere, nothing written, recorded with its refusal.
    // Asked again before every block, so that a revocation reaches a running slot.
    const TReleaseGate* Gate = nullptr;
    // The flasher of one port (the window's single flasher, the command line on one port):
    // without the loop, the slot does not wait for its block first, the flash identifies it
    // as the link's host shows (its wait window); a line fault ends the attempt, it is not
    // made once more; the history line has no port columns.
    bool OnePort = false;
};

class TFlashStation : public QObject {
    Q_OBJECT
public:
    // Opens a port, on the slot's thread (a test's in-process block); null and error when it
    // cannot.
    using OpenPort = std::function<std::unique_ptr<ISerialPort>(QString* error)>;

    TFlashStation(TProgramme programme, TFlashSource source, TAdressage adressage, TStationOptions options,
                  QObject* parent = nullptr);
    // Stops every slot and waits for them.
    ~TFlashStation() override;

    // Adds a slot on port (opened with the options' line settings, or by open when given;
    // clock, when given, is its link's). False, with refusal, when another slot has that
    // port (the same device under two names as well). A port that does not open still makes
    // a slot: it tells why when started, and the others run.
    bool AddSlot(const std::string& port, QString* refusal = nullptr, const OpenPort& open = {},
                 ILinkClock* clock = nullptr);
    // Adds a slot over a session that the caller owns and keeps open (the main window's link,
    // the command line's), on its port: the slot's link shows what it does through that
    // session's host, and the station never reopens it (a port back is its owner's). The
    // session must outlive the station; the station's end stops the slot's attempt and waits
    // for it.
    bool AddSlot(TLinkSession& session, QString* refusal = nullptr);
    int SlotCount() const { return static_cast<int>(slots_.size()); }
    const std::string& SlotPort(int slot) const;
    const std::string& SlotConnector(int slot) const;
    QString SlotOpenError(int slot) const;

    // Starts every slot (or one): each flashes its block, then ends, or with the loop goes
    // on with the next block. A program that no block can take (an operand not given) starts
    // none: false, with why in refusal, and nothing is counted. A slot over a session given
    // that is busy does not start either (false when it is the only one, with why).
    bool StartAll(QString* refusal = nullptr);
    bool StartSlot(int slot, QString* refusal = nullptr);
    // Why no slot may start with this program, "" when they may.
    QString ProgramRefusal() const;
    // Asks every slot (or one) to stop: the attempt under way ends at its next exchange,
    // as a cancelled failure that says whether the block holds an incomplete program.
    void StopAll();
    void StopSlot(int slot);
    // In the loop: the block in the slot is flashed once more, even if it is the block the
    // slot has just flashed and verified (the operator asks).
    void FlashAgain(int slot);
    bool Running() const;
    // Runs a local event loop until no slot runs (the command line, tests); false when
    // timeoutMs (real time, < 0: no limit) passed first.
    bool WaitAllEnded(int timeoutMs = -1);

    // The slot's adapter was unplugged: its attempt ends at once ("port perdu", and when the
    // block was being flashed, that it holds an incomplete program), and it starts no other.
    void SlotPortLost(int slot);
    // The adapter is back under port: the slot's link opens again; it can be started.
    void SlotPortBack(int slot, const std::string& port);
    bool SlotLost(int slot) const;
    // Follows every slot's port in the port list (every intervalMs; <= 0: when Watch()->Poll()
    // is called) and calls the two above. enumerator must outlive the station.
    void WatchPorts(IPortEnumerator& enumerator, int intervalMs = 1000);
    TPortWatch* Watch() const { return watch_; }

    // Attempts (Good, Failed, Stopped) and blocks (by serial number) of a slot, and of the
    // station: a block flashed on two slots is one block.
    int Good(int slot) const;
    int Failed(int slot) const;
    int Stopped(int slot) const;
    int TotalGood() const;
    int TotalFailed() const;
    int TotalStopped() const;
    int TotalAttempts() const; // every attempt, stopped ones included
    int TotalGoodBlocks() const;
    int TotalBlocks() const;
    // Every attempt's last report, in the order they ended.
    const std::vector<TSlotEvent>& Results() const { return results_; }

signals:
    void SlotChanged(const ziv::TSlotEvent& event);
    void SlotEnded(int slot);
    void AllEnded();

private:
    // A slot, for the station's own files: its port, its session and its counts.
    struct TSlot {
        int Index = 0;
        std::string Port;
        std::string Connector;
        QString Identity;
        std::unique_ptr<TLinkSession> Own; // null for a session the slot is given
        TLinkSession* Session = nullptr; // Own, or the session given
        QPointer<TLinkSession> Given; // the session given, while it lives
        OpenPort Open; // how its port opens, when not by name
        ILinkClock* Clock = nullptr;
        bool Running = false; // on the station's thread
        bool Stopping = false;
        std::atomic<bool> Again{false}; // the operator asks for the block in place to be flashed
        // Under the station's countsMutex_:
        int Good = 0;
        int Failed = 0;
        int Stopped = 0;
        std::set<std::string> GoodBlocks;
        std::set<std::string> Blocks;
        std::string LastGood; // the serial number of the block last flashed and verified here
        std::string LastSerial; // the serial number the last attempt's block gave ("" : none)
    };
    class TQuietHost;
    // The slot for port, unless another slot has it (false, with refusal).
    TSlot* NewSlot(const std::string& port, QString* refusal);
    // False, with why, when the slot's session refused the job (a session given, busy).
    bool StartAttempt(TSlot& slot, bool afterResult, QString* why = nullptr);
    void Ended(TSlot& slot, const TSlotEvent& final);
    // A slot's attempt as a job of its session: its result is the attempt's last event, none
    // when the slot was stopped before a block was there.
    using TAttemptEnd = std::optional<TSlotEvent>;
    TJobOf<TAttemptEnd> AttemptJob(TSlot& slot, bool afterResult);
    // The serial numbers in the slots' hands: a number is the first slot's until its block
    // is taken away or the slot stops.
    bool ClaimSerial(int slot, const std::string& serial, QString* refusal);
    void ReleaseSerials(int slot);
    void Emit(const TSlotEvent& event) { emit SlotChanged(event); }
    // Counts the attempt that ends with event (on any thread), keeps it in Results and
    // gives it the slot's counts.
    void Count(TSlot& slot, TSlotEvent& event);
    // The slot's counts into event (FillCounts: countsMutex_ held).
    static void FillCounts(const TSlot& slot, TSlotEvent& event);
    // One count of every slot, added up.
    int SumOverSlots(int TSlot::*count) const;
    void CountsOf(const TSlot& slot, TSlotEvent& event) const;

    const TProgramme programme_;
    const TFlashSource source_;
    const TAdressage adressage_;
    const TStationOptions options_;
    std::unique_ptr<TQuietHost> host_;
    std::vector<std::unique_ptr<TSlot>> slots_;
    TFlashHistoryWriter history_;
    std::mutex serialsMutex_;
    std::map<std::string, int> serials_; // serial number -> slot
    mutable std::mutex countsMutex_; // the slots' counts, the blocks and results_
    std::set<std::string> goodBlocks_; // serial numbers flashed and verified at least once
    std::set<std::string> blocks_; // serial numbers an attempt was made on
    std::vector<TSlotEvent> results_;
    TPortWatch* watch_ = nullptr;
};

} // namespace ziv

Q_DECLARE_METATYPE(ziv::TSlotEvent)
