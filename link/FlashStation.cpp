#include "link/FlashStation.h"
#include "link/PortWatch.h"
#include "link/RS232.h"

#include "link/Clock.h"
#include "link/FlashRecording.h"
#include "link/ProgramImage.h"
#include "link/RS232.h"
#include "model/Dictionary.h"
#include "model/IniFile.h"
#include "model/Text.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>
#include <atomic>

namespace ziv {

namespace {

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
    const QString canonical = QFileInfo(name).canonicalFilePath();
    return canonical.isEmpty() ? name : canonical;
}

// Why an attempt failed, in the words of its tile.
QString ReasonOf(const TFlashReport& report, const std::string& port)
{
    if (report.Outcome == TFlashOutcome::Ok)
        return {};
    if (!report.Refusal.isEmpty())
        return report.Refusal;
    if (report.Cancelled) {
        if (!report.Started)
            return DicoText("AbandonRienEnvoye", "Abandon demandé : rien n'est envoyé.");
        if (!report.RecordsSent)
            return DicoText("AbandonEnvoiFlash",
                            "Abandon demandé pendant l'envoi : le bloc contient un programme "
                            "incomplet. Flashez-le de nouveau.");
        return DicoText("AbandonVerification",
                        "Abandon demandé pendant la vérification : le programme a été "
                        "envoyé en entier mais n'est pas vérifié.");
    }
    switch (report.Outcome) {
    case TFlashOutcome::Identification:
        if (!report.Detail.isEmpty())
            return report.Detail;
        return DicoText("PosteBlocMuet", "Le bloc ne répond pas sur le port %1.", FromCp1252(port));
    case TFlashOutcome::NumeroSerie:
        if (!report.SerialGiven)
            return DicoText("NoSerieNonDonneRienEnvoye",
                            "Le bloc n'a pas donné son numéro de série. Rien n'est envoyé.");
        return DicoText("NoSerieInvalideRienEnvoye",
                        "Numéro de série donné par le bloc : « %1 » (il faut exactement 8 "
                        "chiffres, pas tous nuls). Rien n'est envoyé.",
                        FromCp1252(report.Serial));
    case TFlashOutcome::Incomplet:
        return DicoText("ProgrammeIncompletRienEnvoye",
                        "Le programme est incomplet : une équation a un opérande vide. Rien n'est envoyé.");
    default: break;
    }
    QString reason = report.Detail;
    if (report.LineDead && report.Started)
        reason += (reason.isEmpty() ? QString() : QStringLiteral(" ")) +
            DicoText("BlocRemisAZero",
                     "Le bloc a été remis à zéro : le programme qu'il contient maintenant "
                     "n'est pas vérifié. Flashez-le de nouveau.");
    return reason;
}

// A line fault before any record was sent: the block was not touched, the attempt may be
// made once more.
bool RetryableLineFault(const TFlashReport& report)
{
    if (report.Cancelled || report.Started || !report.Refusal.isEmpty())
        return false;
    switch (report.Outcome) {
    case TFlashOutcome::Identification: return report.Detail.isEmpty();
    case TFlashOutcome::NumeroSerie: return !report.SerialGiven;
    case TFlashOutcome::Transfert: return true;
    default: return false;
    }
}

// The time an attempt should still take, from what it has done so far on the link's clock.
// Each exchange costs the line's time for its characters (known from the line's settings)
// and a time of its own (the block's answer, the system's), measured on the exchanges of
// the phase under way: the records while they go, then the values read back. Nothing is
// told before two records were acknowledged.
class TTimeLeft {
public:
    TTimeLeft(const std::vector<std::string>& lines, const TLineSettings& line, int writePauseMs)
        : values_(CheckedValues(lines))
        , writePauseMs_(writePauseMs)
    {
        for (const std::string& l : lines)
            recordChars_.push_back(static_cast<int>(l.size()) + FrameChars + WriteReplyChars);
        const double baud = QString::fromStdString(line.Speed).toDouble();
        const int parity = line.Parity == "Paire" || line.Parity == "Impaire" ? 1 : 0;
        const double stop = line.StopBits == "2" ? 2 : line.StopBits == "1.5" ? 1.5 : 1;
        charMs_ = baud > 0 ? (1 + QString::fromStdString(line.DataBits).toInt() + parity + stop) * 1000.0 / baud : 0;
    }

    // The time left in ms after this progress, or -1 when it cannot be told yet.
    qint64 Left(const TDownloadReport& sofar, qint64 now)
    {
        if (!sofar.RecordsSent) {
            for (; counted_ < sofar.RecordsAcked && counted_ < static_cast<int>(recordChars_.size()); ++counted_)
                if (send_.Started())
                    send_.Add(recordChars_[static_cast<size_t>(counted_)]);
            if (sofar.RecordsAcked > 0)
                send_.Mark(now);
            if (!send_.Known())
                return -1;
            double left =
                writePauseMs_ + RestartExchanges * Exchange(send_, ValueChars) + values_ * Exchange(send_, ValueChars);
            for (size_t i = static_cast<size_t>(sofar.RecordsAcked); i < recordChars_.size(); ++i)
                left += Exchange(send_, recordChars_[i]);
            return static_cast<qint64>(left);
        }
        if (sentAt_ < 0)
            sentAt_ = now;
        for (; checked_ < sofar.ValuesChecked; ++checked_)
            if (check_.Started())
                check_.Add(ValueChars);
        if (sofar.ValuesChecked > 0)
            check_.Mark(now);
        const TPace& pace = check_.Known() ? check_ : send_;
        if (!pace.Known())
            return -1;
        double left = (values_ - sofar.ValuesChecked) * Exchange(pace, ValueChars);
        if (sofar.ValuesChecked == 0)
            left += std::max<double>(0, static_cast<double>(sentAt_ + writePauseMs_ - now)) +
                RestartExchanges * Exchange(pace, ValueChars);
        return static_cast<qint64>(left);
    }

private:
    // STX ETX and the checksum around a command; the reply to a record (ACK STX, six
    // characters, ETX and the checksum), to a value read (ACK STX, the echo, two digits,
    // ETX and the checksum).
    static constexpr int FrameChars = 4;
    static constexpr int WriteReplyChars = 11;
    static constexpr int ValueChars = 3 + FrameChars + 10;
    // After the records: the status byte, the restart, the identification, the serial number.
    static constexpr int RestartExchanges = 4;

    // The exchanges of one phase since its first one ended.
    struct TPace {
        qint64 From = -1; // when the first exchange counted ended
        qint64 Last = -1;
        double Chars = 0;
        int Exchanges = 0;
        bool Started() const { return From >= 0; }
        void Mark(qint64 now)
        {
            if (From < 0)
                From = now;
            Last = now;
        }
        void Add(int chars)
        {
            Chars += chars;
            ++Exchanges;
        }
        bool Known() const { return Exchanges > 0; }
    };
    double Exchange(const TPace& pace, int chars) const
    {
        const double spent = static_cast<double>(pace.Last - pace.From);
        const double own = (spent - charMs_ * pace.Chars) / pace.Exchanges;
        // A line faster than its settings say (a block in process): the pace measured.
        const double charMs = own < 0 && pace.Chars > 0 ? spent / pace.Chars : charMs_;
        return std::max(0.0, own) + charMs * chars;
    }

    std::vector<int> recordChars_;
    const int values_;
    const int writePauseMs_;
    double charMs_ = 0;
    TPace send_;
    TPace check_;
    int counted_ = 0;
    int checked_ = 0;
    qint64 sentAt_ = -1;
};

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

TFaultSide FaultSide(const TFlashReport& report)
{
    if (report.Outcome == TFlashOutcome::Ok || report.Cancelled)
        return TFaultSide::None;
    switch (report.Outcome) {
    case TFlashOutcome::Ok: return TFaultSide::None;
    case TFlashOutcome::Verification:
        // A block that went silent during the check, or a value that never came back
        // readable, is the line's; a byte read back wrong, the block's.
        return (report.LineDead && report.Mismatches == 0) || report.NotReadBack ? TFaultSide::Station
                                                                                 : TFaultSide::Block;
    case TFlashOutcome::NumeroSerie: return report.SerialGiven ? TFaultSide::Block : TFaultSide::Station;
    case TFlashOutcome::Incomplet: return TFaultSide::Block;
    case TFlashOutcome::Transfert: // a record not acknowledged, a log not written
    case TFlashOutcome::Identification:
    case TFlashOutcome::Copie: return TFaultSide::Station;
    }
    return TFaultSide::Station;
}

const char* FaultSideName(TFaultSide side)
{
    switch (side) {
    case TFaultSide::None: return "";
    case TFaultSide::Block: return "bloc";
    case TFaultSide::Station: return "poste";
    }
    return "";
}

QString FlashFailureReason(const TFlashReport& report, const std::string& port) { return ReasonOf(report, port); }

const char* SlotPhaseName(TSlotPhase phase)
{
    switch (phase) {
    case TSlotPhase::Stopped: return "arret";
    case TSlotPhase::Waiting: return "attente";
    case TSlotPhase::Identifying: return "identification";
    case TSlotPhase::Serial: return "numero-serie";
    case TSlotPhase::Sending: return "envoi";
    case TSlotPhase::Restarting: return "redemarrage";
    case TSlotPhase::Verifying: return "verification";
    case TSlotPhase::Copy: return "copie";
    case TSlotPhase::Done: return "fin";
    }
    return "";
}

std::vector<std::string> ReadStationPorts(const TIniFile& settings, const QString& byPathFolder)
{
    std::vector<std::string> ports;
    const int count = std::min(settings.ReadInteger(StationSection, "NOMBRE", 0), MaxStationSlots);
    for (int k = 1; k <= count; ++k) {
        const std::string n = std::to_string(k);
        const std::string port = settings.ReadString(StationSection, "PORT" + n, "");
        const std::string connector = settings.ReadString(StationSection, "CONNECTEUR" + n, "");
        const QString link = QDir(byPathFolder).filePath(FromCp1252(connector));
        if (!connector.empty() && QFileInfo::exists(link))
            ports.push_back(ToCp1252(link));
        else if (!port.empty())
            ports.push_back(port);
    }
    return ports;
}

bool WriteStationPorts(const QString& settingsPath, const std::vector<std::string>& ports, QString* error,
                       const QString& byPathFolder)
{
    const int count = std::min(static_cast<int>(ports.size()), MaxStationSlots);
    if (!WriteIniString(settingsPath, StationSection, "NOMBRE", std::to_string(count), error))
        return false;
    for (int k = 1; k <= count; ++k) {
        const std::string& port = ports[static_cast<size_t>(k - 1)];
        const std::string n = std::to_string(k);
        if (!WriteIniString(settingsPath, StationSection, "PORT" + n, port, error) ||
            !WriteIniString(settingsPath, StationSection, "CONNECTEUR" + n, PhysicalConnector(port, byPathFolder),
                            error))
            return false;
    }
    return true;
}

// The host of the slots' sessions: a station shows nothing of the link's own windows and
// status texts; its tiles follow the slots' events.
class TFlashStation::TQuietHost final : public ILinkHost {
public:
    void SetStatus(const std::string&) override { }
    void SetCaption(const std::string&) override { }
    std::string LookupText(const std::string&) override { return {}; }
    std::unique_ptr<IWaitWindow> CreateWaitWindow() override { return std::make_unique<TQuietWindow>(); }
};

struct TFlashStation::TSlot {
    int Index = 0;
    std::string Port;
    std::string Connector;
    QString Identity;
    std::unique_ptr<TLinkSession> Session;
    TFlashStation::OpenPort Open; // how its port opens, when not by name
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
    // The attempt's last event, made on the slot's thread, read once its job has ended.
    TSlotEvent Last;
    bool Attempted = false;
};

TFlashStation::TFlashStation(TProgramme programme, TFlashSource source, TAdressage adressage, TStationOptions options,
                             QObject* parent)
    : QObject(parent)
    , programme_(std::move(programme))
    , source_(std::move(source))
    , adressage_(std::move(adressage))
    , options_(std::move(options))
    , host_(std::make_unique<TQuietHost>())
{
    static const int registered = RegisterTypes();
    (void)registered;
}

TFlashStation::~TFlashStation()
{
    for (auto& slot : slots_)
        slot->Stopping = true;
    // Each session cancels its job and waits for it as it goes.
    slots_.clear();
}

bool TFlashStation::AddSlot(const std::string& port, QString* refusal, const OpenPort& open, ILinkClock* clock)
{
    const QString identity = PortIdentity(port);
    for (const auto& slot : slots_)
        if (slot->Identity == identity) {
            if (refusal)
                *refusal = DicoText("PostePortDejaPris", "Le port %1 est déjà celui de l'emplacement %2.",
                                    FromCp1252(port), slot->Index + 1);
            return false;
        }
    auto slot = std::make_unique<TSlot>();
    slot->Index = static_cast<int>(slots_.size());
    slot->Port = port;
    slot->Identity = identity;
    slot->Connector = PhysicalConnector(port, options_.ByPathFolder);
    slot->Open = open;
    slot->Clock = clock;
    if (open) {
        slot->Session = std::make_unique<TLinkSession>(*host_, port, open);
    } else {
        TLineSettings line = options_.Line;
        line.Port = port;
        slot->Session = std::make_unique<TLinkSession>(*host_, line);
    }
    if (options_.Lookup)
        slot->Session->SetLookup(options_.Lookup);
    if (options_.ReadTimeoutMs > 0 && options_.Attempts > 0)
        slot->Session->SetTiming(options_.ReadTimeoutMs, options_.Attempts);
    if (clock)
        slot->Session->SetClock(*clock);
    slots_.push_back(std::move(slot));
    return true;
}

QString PortLostReason(const TFlashReport& report, const std::string& port)
{
    QString text = TLinkSession::PortLostText(port);
    if (report.Started && report.Outcome != TFlashOutcome::Ok)
        text += QLatin1Char(' ') +
            DicoText("PortPerduFlashage",
                     "Le flashage est interrompu : le bloc contient un "
                     "programme incomplet, flashez-le de nouveau.");
    return text;
}

void TFlashStation::SlotPortLost(int index)
{
    TSlot& slot = *slots_.at(static_cast<size_t>(index));
    slot.Stopping = true;
    slot.Session->MarkPortLost();
    if (!slot.Running) {
        TSlotEvent event;
        event.Slot = slot.Index;
        event.Port = slot.Port;
        event.Connector = slot.Connector;
        event.Phase = TSlotPhase::Stopped;
        event.Note = TLinkSession::PortLostText(slot.Port);
        CountsOf(slot, event);
        Emit(event);
    }
}

bool TFlashStation::SlotLost(int index) const { return slots_.at(static_cast<size_t>(index))->Session->PortLost(); }

void TFlashStation::SlotPortBack(int index, const std::string& port)
{
    TSlot& slot = *slots_.at(static_cast<size_t>(index));
    if (slot.Running) { // its attempt is still ending: once it has
        QTimer::singleShot(100, this, [this, index, port] { SlotPortBack(index, port); });
        return;
    }
    TLineSettings line = options_.Line;
    line.Port = port;
    if (slot.Open)
        slot.Session = std::make_unique<TLinkSession>(*host_, port, slot.Open);
    else
        slot.Session = std::make_unique<TLinkSession>(*host_, line);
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
    event.Phase = TSlotPhase::Stopped;
    event.Note = slot.Session->Valid()
        ? DicoText("PortRetrouve", "Adaptateur rebranché : la liaison est rouverte sur %1.", FromCp1252(port))
        : slot.Session->OpenError();
    CountsOf(slot, event);
    Emit(event);
}

void TFlashStation::WatchPorts(IPortEnumerator& enumerator, int intervalMs)
{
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
    const QString why = ProgramRefusal();
    if (!why.isEmpty()) {
        if (refusal)
            *refusal = why;
        return false;
    }
    bool started = false;
    for (int i = 0; i < SlotCount(); ++i)
        started = StartSlot(i) || started;
    return started;
}

bool TFlashStation::StartSlot(int index, QString* refusal)
{
    TSlot& slot = *slots_.at(static_cast<size_t>(index));
    if (slot.Running)
        return false;
    const QString why = ProgramRefusal();
    if (!why.isEmpty()) {
        if (refusal)
            *refusal = why;
        return false;
    }
    slot.Stopping = false;
    slot.Running = true;
    if (!slot.Session->Valid()) {
        // The port did not open: the slot says why and ends; the others run.
        TSlotEvent event;
        event.Slot = slot.Index;
        event.Port = slot.Port;
        event.Connector = slot.Connector;
        event.Phase = TSlotPhase::Done;
        event.Final = true;
        event.Side = TFaultSide::Station;
        event.Reason = slot.Session->OpenError();
        event.Report.Refusal = event.Reason;
        // Ended is called from the event loop, as for any attempt.
        QTimer::singleShot(0, this, [this, &slot, event] { Ended(slot, event); });
        return true;
    }
    StartAttempt(slot, false);
    return true;
}

void TFlashStation::StopAll()
{
    for (int i = 0; i < SlotCount(); ++i)
        StopSlot(i);
}

void TFlashStation::StopSlot(int index)
{
    TSlot& slot = *slots_.at(static_cast<size_t>(index));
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
    if (!Running())
        return true;
    QEventLoop loop;
    connect(this, &TFlashStation::AllEnded, &loop, &QEventLoop::quit);
    if (timeoutMs >= 0)
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return !Running();
}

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

int TFlashStation::TotalAttempts() const { return TotalGood() + TotalFailed() + TotalStopped(); }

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
    const bool good = report.Outcome == TFlashOutcome::Ok && event.Reason.isEmpty() && report.Refusal.isEmpty();
    // Stopped by the operator (a stop, the window closed): no failure of the block nor of
    // the line. A port lost is the station's failure.
    const bool stopped = !good && report.Cancelled && !slot.Session->PortLost();
    std::lock_guard<std::mutex> lock(countsMutex_);
    ++(good ? slot.Good : stopped ? slot.Stopped : slot.Failed);
    event.OperatorStop = stopped;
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
    results_.push_back(event);
}

void TFlashStation::FillCounts(const TSlot& slot, TSlotEvent& event)
{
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

void TFlashStation::StartAttempt(TSlot& slot, bool afterResult)
{
    slot.Attempted = false;
    QString refusal;
    const bool started = slot.Session->Start(
        QStringLiteral("flashage"), AttemptJob(slot, afterResult), this,
        [this, &slot](const TJobResult&) {
            if (slot.Attempted) {
                Ended(slot, slot.Last);
                return;
            }
            // Stopped while waiting for a block: no attempt, nothing to count.
            TSlotEvent event;
            event.Slot = slot.Index;
            event.Port = slot.Port;
            event.Connector = slot.Connector;
            event.Phase = TSlotPhase::Stopped;
            if (slot.Session->PortLost())
                event.Note = TLinkSession::PortLostText(slot.Port);
            CountsOf(slot, event);
            Emit(event);
            slot.Running = false;
            emit SlotEnded(slot.Index);
            if (!Running())
                emit AllEnded();
        },
        &refusal);
    if (!started) {
        if (slot.Session->PortLost()) {
            TSlotEvent event;
            event.Slot = slot.Index;
            event.Port = slot.Port;
            event.Connector = slot.Connector;
            event.Phase = TSlotPhase::Stopped;
            event.Note = refusal;
            Emit(event);
        }
        slot.Running = false;
        emit SlotEnded(slot.Index);
        if (!Running())
            emit AllEnded();
    }
}

void TFlashStation::Ended(TSlot& slot, const TSlotEvent& final)
{
    TSlotEvent event = final;
    Count(slot, event);
    Emit(event);
    if (options_.Loop && !slot.Stopping && slot.Session->Valid()) {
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
        if (it == serials_.end() || it->second == slot) {
            serials_[serial] = slot;
            return true;
        }
        holder = it->second;
    }
    // Two copies named after one number would replace each other: the second slot sends
    // nothing, and both tiles say why.
    if (refusal)
        *refusal = DicoText("PosteNoSerieDouble",
                            "Le numéro de série %1 est déjà celui du bloc de l'emplacement %2 (%3) : rien n'est "
                            "envoyé. Vérifiez le câblage et les numéros des blocs.",
                            FromCp1252(serial), holder + 1, FromCp1252(SlotPort(holder)));
    TSlotEvent note;
    note.Slot = holder;
    note.Port = SlotPort(holder);
    note.Connector = SlotConnector(holder);
    note.Serial = serial;
    note.Phase = TSlotPhase::Waiting;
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

TLinkSession::Job TFlashStation::AttemptJob(TSlot& slot, bool afterResult)
{
    return [this, s = &slot, afterResult](TRS232& link, ILinkHost& host, TJobResult&) {
        TSlotEvent event;
        event.Slot = s->Index;
        event.Port = s->Port;
        event.Connector = s->Connector;
        qint64 attemptStart = -1; // on the link's clock
        qint64 left = -1;
        const auto tell = [&](TSlotPhase phase, int percent = -1) {
            event.Phase = phase;
            event.Percent = percent;
            event.ElapsedMs = attemptStart < 0 ? -1 : link.Clock().NowMs() - attemptStart;
            event.LeftMs = left;
            Emit(event);
        };
        // One look at the block: whether it answers (its serial number, valid or not).
        const auto answers = [&link] {
            const int attempts = link.Attempts;
            link.Attempts = 1;
            link.ReadNoSerie();
            link.Attempts = attempts;
            return link.LastExchangeAnswered();
        };
        // Until a block answers (false: stopped, or limitMs >= 0 passed first).
        const auto waitPresent = [&](int limitMs) {
            const qint64 t0 = link.Clock().NowMs();
            for (;;) {
                if (link.CancelRequested())
                    return false;
                if (answers())
                    return true;
                if (limitMs >= 0 && link.Clock().NowMs() - t0 >= limitMs)
                    return false;
                if (!link.Pause(options_.PollMs))
                    return false;
            }
        };
        // In the loop, until a block to flash answers (false: stopped). Which block is in the
        // slot is told by its serial number; a look that gets no byte at all is a silence,
        // and two in a row an empty slot; a damaged reply tells nothing.
        const auto waitBlockToFlash = [&] {
            std::string lastGood;
            std::string lastSerial;
            {
                std::lock_guard<std::mutex> lock(countsMutex_);
                lastGood = s->LastGood;
                lastSerial = s->LastSerial;
            }
            // The block of the last attempt, failed, is still there until the slot is seen empty.
            bool away = !afterResult || lastSerial.empty() || lastSerial == lastGood;
            bool toldSame = false;
            bool toldWaiting = !afterResult;
            int silent = 0;
            std::string candidate; // another serial number, read once: a new block when read again
            for (;;) {
                if (link.CancelRequested())
                    return false;
                if (answers()) {
                    silent = 0;
                    const std::string serial = link.SerialText();
                    if (s->Again.exchange(false))
                        return true;
                    if (!lastGood.empty() && serial == lastGood) {
                        candidate.clear();
                        if (!toldSame) {
                            // The block flashed and verified is still, or again, in the slot.
                            TSlotEvent same = event;
                            same.Serial = serial;
                            same.SameBlock = true;
                            same.Phase = TSlotPhase::Waiting;
                            CountsOf(*s, same);
                            Emit(same);
                            toldSame = true;
                            toldWaiting = false;
                        }
                    } else if (!away && serial == lastSerial) {
                        candidate.clear(); // the failed block, not taken away yet
                    } else if (serial == candidate) {
                        return true; // read twice: another block is in the slot
                    } else {
                        candidate = serial;
                        link.ForgetChecksums(); // another block: it shows its own
                        continue; // read it again at once
                    }
                } else if (link.SilentExchanges() > 0) {
                    candidate.clear();
                    // The second look at once, so that a block away for two read time-outs is seen.
                    if (++silent < 2)
                        continue;
                    away = true;
                    link.ForgetChecksums(); // the next block shows its own
                    if (!toldWaiting) {
                        // The slot is empty: what it said of the last block is no longer so.
                        ReleaseSerials(s->Index);
                        tell(TSlotPhase::Waiting);
                        toldWaiting = true;
                        toldSame = false;
                    }
                } else {
                    candidate.clear(); // a damaged reply: a block is there, which one is not known
                }
                if (!link.Pause(options_.PollMs))
                    return false;
            }
        };

        if (options_.Loop) {
            if (!afterResult)
                tell(TSlotPhase::Waiting);
            if (!waitBlockToFlash())
                return;
            // Another block than the last one, or the same one again as the operator asks:
            // the last one's serial number is no longer this slot's.
            ReleaseSerials(s->Index);
        }
        const std::vector<std::string> records = BuildRecordList(programme_, adressage_);
        std::unique_ptr<TTimeLeft> estimate;
        TTransferOptions transfer = options_.Transfer;
        int lastPercent = -1;
        transfer.OnProgress = [&](const TDownloadReport& sofar) {
            left = estimate->Left(sofar, link.Clock().NowMs());
            if (sofar.RecordsSent && sofar.ValuesChecked == 0) {
                // Every record acknowledged: the block restarts before anything is read back.
                if (event.Phase != TSlotPhase::Restarting)
                    tell(TSlotPhase::Restarting);
            } else if (sofar.RecordsSent) {
                // Each value read back, but a tile needs no more than each percent.
                const int percent = sofar.Values > 0 ? sofar.ValuesChecked * 100 / sofar.Values : 0;
                if (event.Phase == TSlotPhase::Verifying && percent == lastPercent)
                    return;
                lastPercent = percent;
                tell(TSlotPhase::Verifying, percent);
            } else if (sofar.Records > 0) {
                tell(TSlotPhase::Sending, sofar.RecordsAcked * 100 / sofar.Records);
            } else {
                tell(TSlotPhase::Sending, 0);
            }
        };
        const auto status = [&](const std::string& text) {
            if (text == ToCp1252(DicoText("StatutFlashageTermine", "Flashage terminé ...")))
                tell(TSlotPhase::Copy);
        };
        // The history line of this attempt as it would be if it ended now, for a process
        // that may be stopped at once.
        QDateTime start;
        const auto stopLine = [&](const TFlashReport& sofar) {
            if (!options_.StopLine)
                return;
            TFlashHistoryEntry entry = HistoryEntry(sofar, start, source_.Path, source_.Sha256);
            entry.Port = s->Port;
            entry.Connector = s->Connector;
            options_.StopLine(s->Index, &entry);
        };
        TFlashOutcome phase = TFlashOutcome::Ok;
        const auto progress = [&](const TFlashReport& sofar) {
            stopLine(sofar);
            if (sofar.Outcome == phase)
                return;
            phase = sofar.Outcome;
            if (phase == TFlashOutcome::Identification)
                tell(TSlotPhase::Identifying);
            else if (phase == TFlashOutcome::NumeroSerie)
                tell(TSlotPhase::Serial);
        };
        const TAdmitSerial admit = [&](const std::string& serial, QString* refusal) {
            event.Serial = serial;
            return ClaimSerial(s->Index, serial, refusal);
        };
        const QString folder = QFileInfo(source_.Path).absolutePath() + QLatin1Char('/');
        for (bool retried = false;; retried = true) {
            start = QDateTime::currentDateTime();
            attemptStart = link.Clock().NowMs();
            left = -1;
            lastPercent = -1;
            phase = TFlashOutcome::Ok;
            estimate = std::make_unique<TTimeLeft>(records, options_.Line, options_.Transfer.WritePauseMs);
            TFlashReport report;
            if (!options_.Loop) {
                // No block yet is an attempt too: its line is an identification's.
                stopLine(report);
            }
            if (!options_.Loop && !waitPresent(options_.WaitMs)) {
                report.Outcome = TFlashOutcome::Identification;
                report.Cancelled = link.CancelRequested();
            } else {
                TProgramme programme = programme_;
                report = FlashProgramme(link, host, programme, folder, adressage_, transfer, status, progress, admit);
            }
            if (options_.StopLine && !options_.StopLine(s->Index, nullptr))
                return; // the process is being stopped: the slot's line is written
            TFlashHistoryEntry entry = HistoryEntry(report, start, source_.Path, source_.Sha256);
            entry.Port = s->Port;
            entry.Connector = s->Connector;
            history_.Append(FlashHistoryPath(source_.Path), entry, &report.HistoryError);
            if (options_.Records)
                RecordFlash(*options_.Records, report, start, source_, s->Port, s->Connector,
                            ReasonOf(report, s->Port));
            event.Serial = report.Serial;
            event.Phase = TSlotPhase::Done;
            event.Percent = -1;
            event.ElapsedMs = link.Clock().NowMs() - attemptStart;
            event.LeftMs = -1;
            event.Final = true;
            event.Report = report;
            event.Side = FaultSide(report);
            event.Reason = link.PortLost() ? PortLostReason(report, s->Port) : ReasonOf(report, s->Port);
            if (!retried && RetryableLineFault(report) && !link.CancelRequested()) {
                // Recorded as it ended, so told as it ended: one last event per record.
                TSlotEvent first = event;
                first.TriedAgain = true;
                Count(*s, first);
                Emit(first);
                event = TSlotEvent();
                event.Slot = s->Index;
                event.Port = s->Port;
                event.Connector = s->Connector;
                event.Retried = true;
                continue;
            }
            s->Last = event;
            s->Attempted = true;
            return;
        }
    };
}

} // namespace ziv
