#include "link/FlashStation.h"

#include "link/Clock.h"
#include "link/FlashRecording.h"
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
        // A block that went silent during the check is the line's; a byte read back wrong,
        // the block's.
        return report.LineDead && report.Mismatches == 0 ? TFaultSide::Station : TFaultSide::Block;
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
    bool Running = false; // on the station's thread
    bool Stopping = false;
    int Good = 0;
    int Failed = 0;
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
    slot->Connector = PhysicalConnector(port);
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

const std::string& TFlashStation::SlotPort(int slot) const { return slots_.at(static_cast<size_t>(slot))->Port; }
const std::string& TFlashStation::SlotConnector(int slot) const
{
    return slots_.at(static_cast<size_t>(slot))->Connector;
}
int TFlashStation::Good(int slot) const { return slots_.at(static_cast<size_t>(slot))->Good; }
int TFlashStation::Failed(int slot) const { return slots_.at(static_cast<size_t>(slot))->Failed; }

QString TFlashStation::SlotOpenError(int slot) const
{
    const TLinkSession& session = *slots_.at(static_cast<size_t>(slot))->Session;
    return session.Valid() ? QString() : session.OpenError();
}

void TFlashStation::StartAll()
{
    for (int i = 0; i < SlotCount(); ++i)
        StartSlot(i);
}

bool TFlashStation::StartSlot(int index)
{
    TSlot& slot = *slots_.at(static_cast<size_t>(index));
    if (slot.Running)
        return false;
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

int TFlashStation::TotalGood() const
{
    int n = 0;
    for (const auto& slot : slots_)
        n += slot->Good;
    return n;
}

int TFlashStation::TotalAttempts() const
{
    int n = 0;
    for (const auto& slot : slots_)
        n += slot->Good + slot->Failed;
    return n;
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
            event.Good = slot.Good;
            event.Failed = slot.Failed;
            Emit(event);
            slot.Running = false;
            emit SlotEnded(slot.Index);
            if (!Running())
                emit AllEnded();
        },
        &refusal);
    if (!started) {
        slot.Running = false;
        emit SlotEnded(slot.Index);
        if (!Running())
            emit AllEnded();
    }
}

void TFlashStation::Ended(TSlot& slot, const TSlotEvent& final)
{
    TSlotEvent event = final;
    if (event.Report.Outcome == TFlashOutcome::Ok && event.Reason.isEmpty() && event.Report.Refusal.isEmpty())
        ++slot.Good;
    else
        ++slot.Failed;
    event.Good = slot.Good;
    event.Failed = slot.Failed;
    results_.push_back(event);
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
        const auto tell = [&](TSlotPhase phase, int percent = -1) {
            event.Phase = phase;
            event.Percent = percent;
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
        // Until the block is taken away: two looks in a row without an answer (the second at
        // once, so a block away for two read time-outs is seen), so that one lost reply does
        // not pass for a new block.
        const auto waitGone = [&] {
            int silent = 0;
            while (silent < 2) {
                if (link.CancelRequested())
                    return false;
                silent = answers() ? 0 : silent + 1;
                if (silent == 0 && !link.Pause(options_.PollMs))
                    return false;
            }
            return true;
        };

        if (options_.Loop) {
            tell(TSlotPhase::Waiting);
            if (afterResult) {
                if (!waitGone())
                    return;
                ReleaseSerials(s->Index);
                tell(TSlotPhase::Waiting);
            }
            if (!waitPresent(-1))
                return;
        }
        TTransferOptions transfer = options_.Transfer;
        transfer.OnProgress = [&](const TDownloadReport& sofar) {
            if (sofar.RecordsSent)
                tell(TSlotPhase::Verifying);
            else if (sofar.Records > 0)
                tell(TSlotPhase::Sending, sofar.RecordsAcked * 100 / sofar.Records);
            else
                tell(TSlotPhase::Sending, 0);
        };
        const auto status = [&](const std::string& text) {
            if (text == ToCp1252(DicoText("StatutFlashageTermine", "Flashage terminé ...")))
                tell(TSlotPhase::Copy);
        };
        TFlashOutcome phase = TFlashOutcome::Ok;
        const auto progress = [&](const TFlashReport& sofar) {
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
            const QDateTime start = QDateTime::currentDateTime();
            TFlashReport report;
            if (!options_.Loop && !waitPresent(options_.WaitMs)) {
                report.Outcome = TFlashOutcome::Identification;
                report.Cancelled = link.CancelRequested();
            } else {
                TProgramme programme = programme_;
                report = FlashProgramme(link, host, programme, folder, adressage_, transfer, status, progress, admit);
            }
            TFlashHistoryEntry entry = HistoryEntry(report, start, source_.Path, source_.Sha256);
            entry.Port = s->Port;
            entry.Connector = s->Connector;
            history_.Append(FlashHistoryPath(source_.Path), entry, &report.HistoryError);
            if (options_.Records)
                RecordFlash(*options_.Records, report, start, source_, s->Port, s->Connector,
                            ReasonOf(report, s->Port));
            event.Serial = report.Serial;
            if (!retried && RetryableLineFault(report) && !link.CancelRequested()) {
                event.Retried = true;
                continue;
            }
            event.Phase = TSlotPhase::Done;
            event.Percent = -1;
            event.Final = true;
            event.Report = report;
            event.Side = FaultSide(report);
            event.Reason = ReasonOf(report, s->Port);
            s->Last = event;
            s->Attempted = true;
            return;
        }
    };
}

} // namespace ziv
