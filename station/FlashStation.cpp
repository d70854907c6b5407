/*
 * Flashes one program into many blocks at once, with one slot per serial port, each attempt being
 * a job of that slot's link session. A slot is added either by port, with a session the station
 * owns, or over a session the caller owns. StartSlot and StartAll start an attempt; its end comes
 * back through the session's callback to Ended, which counts it, emits it and, in the loop, starts
 * the next. Attempts run on the links' threads, so the counts and block sets sit under
 * countsMutex_ and the claimed serial numbers under serialsMutex_. A port watch turns an adapter
 * lost or back into SlotPortLost and SlotPortBack.
 */
#include "station/FlashStation.h"

#include "link/PortWatch.h"
#include "link/ProgramDigest.h"
#include "model/Dictionary.h"
#include "model/Text.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

namespace ziv {

namespace {

// Lets TSlotEvent travel through queued signal connections; the constructor runs this once through
// a function-local static.
int RegisterTypes()
{
    qRegisterMetaType<ziv::TSlotEvent>("ziv::TSlotEvent");
    return 0;
}

// A port's identity: the device it leads to, so that one device under two names (a link of
// /dev/serial/by-path and its /dev/ttyUSB0) is one port.
QString PortIdentity(const std::string& port)
{
    const QString name = FromCp1252(port);
    // canonicalFilePath gives "" for a path that does not exist, so such a port is compared by its
    // name as written; a by-path link and the /dev/ttyUSB0 it points to both give /dev/ttyUSB0.
    const QString canonical = QFileInfo(name).canonicalFilePath();
    return canonical.isEmpty() ? name : canonical;
}

// The source with the program's digest, for the records: what the block is given.
TFlashSource WithDigest(TFlashSource source, const TProgramme& programme, const TAdressage& adressage)
{
    // A digest already in the source is kept; only an empty one is computed from the programme and
    // its addressing.
    if (source.Digest.isEmpty())
        source.Digest = ProgramDigest(programme, adressage);
    return source;
}

// A wait window that displays nothing: it only remembers whether it is shown, and its abort button
// is never down.
class TQuietWindow final : public IWaitWindow {
public:
    void SetMessage(const std::string&) override { }
    void HideAbort() override { }
    void Show() override { shown_ = true; }
    bool IsShown() const override { return shown_; }
    bool AbortDown() const override { return false; }
    void Close() override { shown_ = false; }

private:
    bool shown_ = false;
};

} // namespace

// The host of the slots' sessions: a station shows nothing of the link's own windows and
// status texts; its tiles follow the slots' events.
class TFlashStation::TQuietHost final : public ILinkHost {
public:
    void SetStatus(const std::string&) override { }
    void SetCaption(const std::string&) override { }
    // Every key gives an empty text.
    std::string LookupText(const std::string&) override { return {}; }
    std::unique_ptr<IWaitWindow> CreateWaitWindow() override { return std::make_unique<TQuietWindow>(); }
};

TFlashStation::TFlashStation(TProgramme programme, TFlashSource source, TAdressage adressage, TStationOptions options,
                             QObject* parent)
    : QObject(parent)
    , programme_(std::move(programme))
    , source_(WithDigest(std::move(source), programme_, adressage))
    , adressage_(std::move(adressage))
    , options_(std::move(options))
    , host_(std::make_unique<TQuietHost>())
{
    static const int registered = RegisterTypes();
    (void)registered;
}

TFlashStation::~TFlashStation()
{
    // No one hears of the attempts that end now.
    disconnect(this, nullptr, nullptr, nullptr);
    for (auto& slot : slots_) {
        slot->Stopping = true;
        // A session given lives on: the slot's job, which uses this station, ends first.
        if (!slot->Own && slot->Running && slot->Given) {
            slot->Session->Cancel();
            slot->Session->WaitIdle();
        }
    }
    // Each session of the station's own cancels its job and waits for it as it goes.
    slots_.clear();
}

TFlashStation::TSlot* TFlashStation::NewSlot(const std::string& port, QString* refusal)
{
    // The check runs against every existing slot; the refusal shows slot numbers from 1 (Index +
    // 1).
    const QString identity = PortIdentity(port);
    for (const auto& slot : slots_)
        if (slot->Identity == identity) {
            if (refusal)
                *refusal = DicoText("PostePortDejaPris", "Le port %1 est déjà celui de l'emplacement %2.",
                                    FromCp1252(port), slot->Index + 1);
            return nullptr;
        }
    auto slot = std::make_unique<TSlot>();
    // Index is the slot's position in slots_, from 0; slots are never removed, so it stays valid.
    slot->Index = static_cast<int>(slots_.size());
    slot->Port = port;
    slot->Identity = identity;
    slot->Connector = PhysicalConnector(port, options_.ByPathFolder);
    slots_.push_back(std::move(slot));
    return slots_.back().get();
}

bool TFlashStation::AddSlot(const std::string& port, QString* refusal, const OpenPort& open, ILinkClock* clock)
{
    TSlot* slot = NewSlot(port, refusal);
    if (!slot)
        return false;
    // Open and Clock are kept so that SlotPortBack can reopen the port the same way.
    slot->Open = open;
    slot->Clock = clock;
    if (open) {
        slot->Own = std::make_unique<TLinkSession>(*host_, port, open);
    } else {
        TLineSettings line = options_.Line;
        line.Port = port;
        slot->Own = std::make_unique<TLinkSession>(*host_, line);
    }
    slot->Session = slot->Own.get();
    if (options_.Lookup)
        slot->Session->SetLookup(options_.Lookup);
    // Timing is set only when both values are positive; otherwise the link keeps its own.
    if (options_.ReadTimeoutMs > 0 && options_.Attempts > 0)
        slot->Session->SetTiming(options_.ReadTimeoutMs, options_.Attempts);
    if (clock)
        slot->Session->SetClock(*clock);
    return true;
}

// Own stays null here, so SlotPortBack never reopens this slot and the destructor waits on the
// session instead of destroying it.
bool TFlashStation::AddSlot(TLinkSession& session, QString* refusal)
{
    TSlot* slot = NewSlot(session.Port(), refusal);
    if (!slot)
        return false;
    slot->Session = &session;
    slot->Given = &session;
    return true;
}

void TFlashStation::SlotPortLost(int index)
{
    TSlot& slot = *slots_.at(static_cast<size_t>(index));
    // Stopping keeps Ended from starting another attempt in the loop.
    slot.Stopping = true;
    slot.Session->MarkPortLost();
    // A running slot reports the loss through its attempt's end; an idle one has no attempt to
    // report, so it is told here at once.
    if (!slot.Running) {
        TSlotEvent event;
        event.Slot = slot.Index;
        event.Port = slot.Port;
        event.Connector = slot.Connector;
        event.Phase = TFlashPhase::Stopped;
        event.Note = TLinkSession::PortLostText(slot.Port);
        CountsOf(slot, event);
        Emit(event);
    }
}

bool TFlashStation::SlotLost(int index) const { return slots_.at(static_cast<size_t>(index))->Session->PortLost(); }

void TFlashStation::SlotPortBack(int index, const std::string& port)
{
    TSlot& slot = *slots_.at(static_cast<size_t>(index));
    // Retried every 100 ms until the attempt has ended; with this as the context object, no retry
    // fires once the station is gone.
    if (slot.Running) { // its attempt is still ending: once it has
        QTimer::singleShot(100, this, [this, index, port] { SlotPortBack(index, port); });
        return;
    }
    if (!slot.Own)
        return; // a session given: its owner opens it again
    // The line settings are built even when Open is set, where they go unused.
    TLineSettings line = options_.Line;
    line.Port = port;
    if (slot.Open)
        slot.Own = std::make_unique<TLinkSession>(*host_, port, slot.Open);
    else
        slot.Own = std::make_unique<TLinkSession>(*host_, line);
    // The lookup, timing and clock setup below repeats that of AddSlot for the new session.
    slot.Session = slot.Own.get();
    if (options_.Lookup)
        slot.Session->SetLookup(options_.Lookup);
    if (options_.ReadTimeoutMs > 0 && options_.Attempts > 0)
        slot.Session->SetTiming(options_.ReadTimeoutMs, options_.Attempts);
    if (slot.Clock)
        slot.Session->SetClock(*slot.Clock);
    TSlotEvent event;
    event.Slot = slot.Index;
    event.Port = slot.Port;
    event.Connector = slot.Connector;
    event.Phase = TFlashPhase::Stopped;
    // The note says whether the reopen succeeded; a session that failed to open gives its error
    // instead.
    event.Note = slot.Session->Valid()
        ? DicoText("PortRetrouve", "Adaptateur rebranché : la liaison est rouverte sur %1.", FromCp1252(port))
        : slot.Session->OpenError();
    CountsOf(slot, event);
    Emit(event);
}

void TFlashStation::WatchPorts(IPortEnumerator& enumerator, int intervalMs)
{
    // Replaces any earlier watch; only the slots present at this call are followed.
    delete watch_;
    watch_ = new TPortWatch(enumerator, intervalMs, this);
    for (int i = 0; i < SlotCount(); ++i)
        watch_->Follow(i, SlotPort(i));
    connect(watch_, &TPortWatch::AdapterLost, this, [this](int slot, const std::string&) { SlotPortLost(slot); });
    connect(watch_, &TPortWatch::AdapterBack, this,
            [this](int slot, const std::string& port) { SlotPortBack(slot, port); });
}

const std::string& TFlashStation::SlotPort(int slot) const { return slots_.at(static_cast<size_t>(slot))->Port; }
const std::string& TFlashStation::SlotConnector(int slot) const
{
    return slots_.at(static_cast<size_t>(slot))->Connector;
}
int TFlashStation::Good(int slot) const
{
    // The counts are locked because Count may change them on a link's thread.
    std::lock_guard<std::mutex> lock(countsMutex_);
    return slots_.at(static_cast<size_t>(slot))->Good;
}
int TFlashStation::Failed(int slot) const
{
    std::lock_guard<std::mutex> lock(countsMutex_);
    return slots_.at(static_cast<size_t>(slot))->Failed;
}
int TFlashStation::Stopped(int slot) const
{
    std::lock_guard<std::mutex> lock(countsMutex_);
    return slots_.at(static_cast<size_t>(slot))->Stopped;
}

QString TFlashStation::SlotOpenError(int slot) const
{
    const TLinkSession& session = *slots_.at(static_cast<size_t>(slot))->Session;
    // Empty while the session is open.
    return session.Valid() ? QString() : session.OpenError();
}

QString TFlashStation::ProgramRefusal() const
{
    // Every block would be identified and then sent nothing: a failure counted against each
    // block that is no fault of theirs.
    if (!programme_.IsComplete())
        return DicoText("ProgrammeIncompletRienEnvoye",
                        "Le programme est incomplet : une équation a un opérande vide. Rien n'est envoyé.");
    return {};
}

bool TFlashStation::StartAll(QString* refusal)
{
    // Checked once for all slots, so a refused programme starts nothing and counts nothing.
    const QString why = ProgramRefusal();
    if (!why.isEmpty()) {
        if (refusal)
            *refusal = why;
        return false;
    }
    bool started = false;
    for (int i = 0; i < SlotCount(); ++i)
        started = StartSlot(i, refusal) || started;
    return started;
}

bool TFlashStation::StartSlot(int index, QString* refusal)
{
    TSlot& slot = *slots_.at(static_cast<size_t>(index));
    // A running slot is neither restarted nor given a refusal.
    if (slot.Running)
        return false;
    const QString why = ProgramRefusal();
    if (!why.isEmpty()) {
        if (refusal)
            *refusal = why;
        return false;
    }
    // Clears an earlier stop and marks the slot running before any path can reach Ended, which
    // clears Running and emits the end signals.
    slot.Stopping = false;
    slot.Running = true;
    if (!slot.Session->Valid()) {
        // The port did not open: the slot says why and ends; the others run.
        TSlotEvent event;
        event.Slot = slot.Index;
        event.Port = slot.Port;
        event.Connector = slot.Connector;
        event.Phase = TFlashPhase::Done;
        event.Final = true;
        event.Side = TFaultSide::Station;
        event.Reason = slot.Session->OpenError();
        event.Report.Refusal = event.Reason;
        // Ended is called from the event loop, as for any attempt.
        QTimer::singleShot(0, this, [this, &slot, event] { Ended(slot, event); });
        return true;
    }
    return StartAttempt(slot, false, refusal);
}

void TFlashStation::StopAll()
{
    for (int i = 0; i < SlotCount(); ++i)
        StopSlot(i);
}

void TFlashStation::StopSlot(int index)
{
    TSlot& slot = *slots_.at(static_cast<size_t>(index));
    // Stopping keeps Ended from starting the next attempt in the loop; Cancel ends the current
    // one.
    slot.Stopping = true;
    slot.Session->Cancel();
}

bool TFlashStation::Running() const
{
    for (const auto& slot : slots_)
        if (slot->Running)
            return true;
    return false;
}

bool TFlashStation::WaitAllEnded(int timeoutMs)
{
    // No loop is run when nothing is running, since AllEnded would never come.
    if (!Running())
        return true;
    QEventLoop loop;
    connect(this, &TFlashStation::AllEnded, &loop, &QEventLoop::quit);
    // A negative timeout sets no timer, so only AllEnded ends the loop.
    if (timeoutMs >= 0)
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    // False when the timer quit the loop while a slot still runs.
    return !Running();
}

// count is a pointer to a TSlot member; summing under a single lock gives a total of one moment.
int TFlashStation::SumOverSlots(int TSlot::*count) const
{
    std::lock_guard<std::mutex> lock(countsMutex_);
    int n = 0;
    for (const auto& slot : slots_)
        n += (*slot).*count;
    return n;
}

int TFlashStation::TotalGood() const { return SumOverSlots(&TSlot::Good); }

int TFlashStation::TotalFailed() const { return SumOverSlots(&TSlot::Failed); }

int TFlashStation::TotalStopped() const { return SumOverSlots(&TSlot::Stopped); }

// Adds the three totals, each read under its own lock.
int TFlashStation::TotalAttempts() const { return TotalGood() + TotalFailed() + TotalStopped(); }

// Blocks are counted by serial number across slots, so a block flashed on two slots counts once.
int TFlashStation::TotalGoodBlocks() const
{
    std::lock_guard<std::mutex> lock(countsMutex_);
    return static_cast<int>(goodBlocks_.size());
}

int TFlashStation::TotalBlocks() const
{
    std::lock_guard<std::mutex> lock(countsMutex_);
    return static_cast<int>(blocks_.size());
}

void TFlashStation::FlashAgain(int slot) { slots_.at(static_cast<size_t>(slot))->Again = true; }

void TFlashStation::Count(TSlot& slot, TSlotEvent& event)
{
    const TFlashReport& report = event.Report;
    // Good needs an Ok outcome with no reason and no refusal; a cancelled attempt whose port was
    // lost counts as Failed, not Stopped.
    const bool good = report.Outcome == TFlashOutcome::Ok && event.Reason.isEmpty() && report.Refusal.isEmpty();
    // Stopped by the operator (a stop, the window closed): no failure of the block nor of
    // the line. A port lost is the station's failure.
    const bool stopped = !good && report.Cancelled && !slot.Session->PortLost();
    std::lock_guard<std::mutex> lock(countsMutex_);
    // Exactly one of the three counters grows for each attempt.
    ++(good ? slot.Good : stopped ? slot.Stopped : slot.Failed);
    event.OperatorStop = stopped;
    // LastSerial is set even for a serial that does not pass IsValidSerialNumber; only valid ones
    // enter the block sets.
    slot.LastSerial = report.Serial;
    if (IsValidSerialNumber(report.Serial)) {
        slot.Blocks.insert(report.Serial);
        blocks_.insert(report.Serial);
        if (good) {
            slot.GoodBlocks.insert(report.Serial);
            goodBlocks_.insert(report.Serial);
            slot.LastGood = report.Serial;
        } else if (report.Started && report.Serial == slot.LastGood) {
            slot.LastGood.clear(); // flashed again, and no longer holds the verified program
        }
    }
    FillCounts(slot, event);
    // results_ is filled under the same lock as the counts, in the order attempts end.
    results_.push_back(event);
}

void TFlashStation::FillCounts(const TSlot& slot, TSlotEvent& event)
{
    // The caller holds countsMutex_.
    event.Good = slot.Good;
    event.Failed = slot.Failed;
    event.Stopped = slot.Stopped;
    event.GoodBlocks = static_cast<int>(slot.GoodBlocks.size());
    event.Blocks = static_cast<int>(slot.Blocks.size());
}

void TFlashStation::CountsOf(const TSlot& slot, TSlotEvent& event) const
{
    std::lock_guard<std::mutex> lock(countsMutex_);
    FillCounts(slot, event);
}

bool TFlashStation::StartAttempt(TSlot& slot, bool afterResult, QString* why)
{
    QString refusal;
    // The job runs on the slot's session; the end callback gets the attempt's last event, or none
    // when the slot was stopped before a block was there.
    const bool started = slot.Session->Start(
        QStringLiteral("flashage"), AttemptJob(slot, afterResult), this,
        [this, &slot](const TJobStatus&, const TAttemptEnd& last) {
            if (last) {
                Ended(slot, *last);
                return;
            }
            // Stopped while waiting for a block: no attempt, nothing to count.
            TSlotEvent event;
            event.Slot = slot.Index;
            event.Port = slot.Port;
            event.Connector = slot.Connector;
            event.Phase = TFlashPhase::Stopped;
            if (slot.Session->PortLost())
                event.Note = TLinkSession::PortLostText(slot.Port);
            // Such a stop is not counted: the event only carries the current counts.
            CountsOf(slot, event);
            Emit(event);
            slot.Running = false;
            emit SlotEnded(slot.Index);
            if (!Running())
                emit AllEnded();
        },
        &refusal);
    if (!started) {
        // A start refused because the port was lost is reported as a Stopped event and returns
        // true; any other refusal returns false with why.
        if (slot.Session->PortLost()) {
            TSlotEvent event;
            event.Slot = slot.Index;
            event.Port = slot.Port;
            event.Connector = slot.Connector;
            event.Phase = TFlashPhase::Stopped;
            event.Note = refusal;
            Emit(event);
        }
        // In both cases the slot no longer runs, and the end signals go out.
        slot.Running = false;
        emit SlotEnded(slot.Index);
        if (!Running())
            emit AllEnded();
        // A session given may be busy with a job of its owner's: the slot did not start.
        if (!slot.Session->PortLost()) {
            if (why)
                *why = refusal;
            return false;
        }
    }
    return true;
}

void TFlashStation::Ended(TSlot& slot, const TSlotEvent& final)
{
    TSlotEvent event = final;
    // Counting comes before Emit so that the event carries the counts that include this attempt.
    Count(slot, event);
    Emit(event);
    if (options_.Loop && !slot.Stopping && slot.Session->Valid()) {
        // The result is not needed: a refused start has already ended the slot and emitted its
        // signals inside StartAttempt.
        StartAttempt(slot, true);
        return;
    }
    slot.Running = false;
    emit SlotEnded(slot.Index);
    if (!Running())
        emit AllEnded();
}

bool TFlashStation::ClaimSerial(int slot, const std::string& serial, QString* refusal)
{
    int holder = -1;
    {
        std::lock_guard<std::mutex> lock(serialsMutex_);
        const auto it = serials_.find(serial);
        // The first slot to claim a number keeps it; the same slot claiming it again succeeds.
        if (it == serials_.end() || it->second == slot) {
            serials_[serial] = slot;
            return true;
        }
        // The holder is copied under the lock, and the texts are built after it is released.
        holder = it->second;
    }
    // Two copies named after one number would replace each other: the second slot sends
    // nothing, and both tiles say why.
    if (refusal)
        *refusal = DicoText("PosteNoSerieDouble",
                            "Le numéro de série %1 est déjà celui du bloc de l'emplacement %2 (%3) : rien n'est "
                            "envoyé. Vérifiez le câblage et les numéros des blocs.",
                            FromCp1252(serial), holder + 1, FromCp1252(SlotPort(holder)));
    // Both tiles hear of it: the claimant through refusal, the holder through this note; if the
    // slot at index 0 holds a number that the slot at index 2 claims, the refusal names slot 1 and
    // the note names slot 3.
    TSlotEvent note;
    note.Slot = holder;
    note.Port = SlotPort(holder);
    note.Connector = SlotConnector(holder);
    note.Serial = serial;
    note.Phase = TFlashPhase::Waiting;
    note.Note = DicoText("PosteNoSerieDoubleAutre",
                         "Le bloc de l'emplacement %1 (%2) a le même numéro de série %3 : il n'est pas flashé.",
                         slot + 1, FromCp1252(SlotPort(slot)), FromCp1252(serial));
    Emit(note);
    return false;
}

void TFlashStation::ReleaseSerials(int slot)
{
    std::lock_guard<std::mutex> lock(serialsMutex_);
    for (auto it = serials_.begin(); it != serials_.end();)
        it = it->second == slot ? serials_.erase(it) : std::next(it);
}

} // namespace ziv
