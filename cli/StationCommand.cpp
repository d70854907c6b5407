// flash with several --port, --loop or --json: a station of one slot per port, all at once.
// Human lines on standard error, each after its slot's number and port; with --json, one
// JSON object per event on standard output.
#include "cli/CliConsole.h"
#include "cli/CliLink.h"
#include "cli/CliProgram.h"
#include "cli/CliRecords.h"
#include "cli/Commands.h"
#include "model/Dictionary.h"
#include "model/IniFile.h"
#include "model/Text.h"
#include "station/FlashStation.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <map>

namespace ziv::cli {

namespace {

// Every slot needs its own stop line, so the table of stop lines must be at least as large as the
// number of slots.
static_assert(MaxStopLines >= MaxStationSlots, "a stop line for every slot");

QByteArray JsonLine(const TSlotEvent& e)
{
    QJsonObject o;
    // Slots are numbered from 1 for people and scripts, so internal slot 0 prints as 1.
    o["slot"] = e.Slot + 1;
    o["port"] = FromCp1252(e.Port);
    o["connector"] = FromCp1252(e.Connector);
    o["serial"] = FromCp1252(e.Serial);
    o["phase"] = QString::fromLatin1(FlashPhaseName(e.Phase));
    o["percent"] = e.Percent;
    if (!e.Note.isEmpty())
        o["note"] = e.Note;
    if (e.SameBlock)
        o["same_block"] = true;
    if (e.Final) {
        // Success needs both the Ok outcome and an empty Reason; an Ok outcome that carries a
        // reason counts as a failure here, so no copy path is given.
        const bool ok = e.Report.Outcome == TFlashOutcome::Ok && e.Reason.isEmpty();
        o["result"] = QString::fromLatin1(FlashOutcomeName(e.Report.Outcome));
        o["reason"] = e.Reason;
        o["fault"] = QString::fromLatin1(FaultSideName(e.Side));
        o["mismatches"] = e.Report.Mismatches;
        // The duration is rounded to one decimal through text, for example 12.345 becomes "12.3"
        // and then 12.3.
        o["duration"] = QString::number(e.Report.Seconds, 'f', 1).toDouble();
        o["copy"] = ok ? e.Report.CopyPath : QString();
        o["history"] = e.Report.HistoryError;
        o["record"] = e.Report.RecordError;
        o["retried"] = e.Retried;
        // The key states whether checksums were checked, the inverse of ChecksumsUnchecked; the
        // warning text is added only when they were not.
        o["checksums_checked"] = !e.Report.ChecksumsUnchecked;
        if (e.Report.ChecksumsUnchecked)
            o["warning"] = ChecksumsWarning(e.Report);
        if (!e.Report.ReleaseWarning.isEmpty())
            o["release_warning"] = e.Report.ReleaseWarning;
        o["tried_again"] = e.TriedAgain;
        o["stopped"] = e.OperatorStop;
        o["good"] = e.Good;
        o["failed"] = e.Failed;
        o["stopped_count"] = e.Stopped;
        o["good_blocks"] = e.GoodBlocks;
        o["blocks"] = e.Blocks;
    }
    return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
}

// The human line of an event, "" for one not worth a line (each percent of the records
// or of the values checked: a line at each quarter).
QString HumanLine(const TSlotEvent& e, int* lastQuarter)
{
    // The quarters of the verification are counted apart from those of the records.
    const auto newQuarter = [&](int first) {
        // Percent/25 maps 0–24 to 0, 25–49 to 1 and so on up to 100 giving 4. Sending starts at 0
        // and verifying at 10, so their quarters never collide. Trace with lastQuarter at -1:
        // Sending 3% gives 0 and prints; 20% gives 0 again and is skipped; 25% gives 1 and prints;
        // then Verifying 0% gives 10 and prints. A negative percent never prints.
        const int quarter = first + e.Percent / 25;
        if (e.Percent < 0 || quarter == *lastQuarter)
            return false;
        *lastQuarter = quarter;
        return true;
    };
    // The order sets precedence: a repeated block, then any note, then the final result, and only
    // then the phase.
    if (e.SameBlock)
        return DicoText("PosteMemeBloc", "Bloc %1 déjà flashé et vérifié : il n'est pas flashé de nouveau.",
                        FromCp1252(e.Serial));
    if (!e.Note.isEmpty())
        return e.Note;
    // A success shows the copy path. A failure that is retried at once shows its outcome and
    // reason with a retry notice. Any other failure adds the faulting side in parentheses, when
    // that side is the block or the station.
    if (e.Final) {
        if (e.Report.Outcome == TFlashOutcome::Ok && e.Reason.isEmpty())
            return DicoText("CopieEnregistree", "Copie enregistrée : %1", e.Report.CopyPath);
        if (e.TriedAgain)
            return QStringLiteral("%1 : %2 %3")
                .arg(QString::fromLatin1(FlashOutcomeName(e.Report.Outcome)), e.Reason,
                     DicoText("PosteNouvelEssai", "Nouvel essai ..."));
        const QString side = e.Side == TFaultSide::Block ? DicoText("PosteFauteBloc", "défaut du bloc")
            : e.Side == TFaultSide::Station ? DicoText("PosteFauteLigne", "défaut du poste ou de la ligne")
                                            : QString();
        return QStringLiteral("%1 : %2%3")
            .arg(QString::fromLatin1(FlashOutcomeName(e.Report.Outcome)), e.Reason,
                 side.isEmpty() ? QString() : QStringLiteral(" (") + side + QLatin1Char(')'));
    }
    switch (e.Phase) {
    case TFlashPhase::Waiting: return DicoText("PosteEnAttente", "En attente d'un bloc ...");
    case TFlashPhase::Identifying: return DicoText("PosteIdentification", "Identification ...");
    // The Serial and Done phases print no line; the final event already carries the result.
    case TFlashPhase::Serial: return {};
    case TFlashPhase::Sending:
        if (!newQuarter(0))
            return {};
        return DicoText("PosteEnvoi", "Bloc %1 : envoi %2 %", FromCp1252(e.Serial), e.Percent);
    case TFlashPhase::Restarting:
        return DicoText("PosteRedemarrage", "Bloc %1 : redémarrage du bloc ...", FromCp1252(e.Serial));
    case TFlashPhase::Verifying:
        if (!newQuarter(10))
            return {};
        return DicoText("PosteVerificationPourcent", "Bloc %1 : vérification %2 %", FromCp1252(e.Serial), e.Percent);
    case TFlashPhase::Copy: return DicoText("PosteCopie", "Bloc %1 : copie ...", FromCp1252(e.Serial));
    case TFlashPhase::Stopped: return DicoText("PosteArrete", "Arrêté.");
    case TFlashPhase::Done: return {};
    }
    // Reached only for a phase value outside the listed cases.
    return {};
}

} // namespace

int FlashOnSlots(const TCliContext& context, const TFlashSource& source, const TProgramme& programme,
                 const TAdressage& table)
{
    const TCliOptions& options = context.Options;

    // The host is built from the settings path, the dictionary and the wait; its Lookup is handed
    // to the station.
    const TCliHost host(options.SettingsPath, context.DicoPath, options.WaitSeconds);
    TStationOptions settings;
    settings.Line = ReadLineSettings(TIniFile(options.SettingsPath));
    settings.Transfer = options.Transfer;
    settings.Loop = options.Loop;
    // The option is in seconds and the station wants milliseconds, so 5 becomes 5000.
    settings.WaitMs = options.WaitSeconds * 1000;
    settings.Lookup = host.Lookup();
    // Stopped at once (a second Ctrl-C, SIGTERM, SIGHUP), the tool still leaves the line of
    // every slot's attempt.
    const QString history = FlashHistoryPath(source.Path);
    // Called with a null entry, it returns whatever TakeStopLine gives for that slot. Called with
    // an entry, it writes that slot's line into the source's history file and returns true. The
    // history path is captured by value, so the callback does not depend on this stack frame.
    settings.StopLine = [history](int slot, const TFlashHistoryEntry* entry) {
        if (!entry)
            return TakeStopLine(slot);
        SetStopLine(history, FlashHistoryHeader(true), FlashHistoryLineHead(*entry), slot,
                    FlashHistoryLineTail(*entry));
        return true;
    };
    // The station gets its records and its flash gate from this object. Finish is called only
    // after every slot has ended.
    TCliRecords records(options.SettingsPath);
    records.SetOperator(options.Operator);
    settings.Records = records.Records();
    settings.Gate = records.FlashGate();
    TFlashStation station(programme, source, table, settings);
    // Without --port, the one port from the line settings is used.
    QStringList ports = options.Ports;
    if (ports.isEmpty())
        ports << FromCp1252(settings.Line.Port);
    // Too many ports returns 2 before any slot is added.
    if (ports.size() > MaxStationSlots) {
        Err(DicoText("PostesNombre", "Choisissez de 1 à %1 ports.", MaxStationSlots));
        return 2;
    }
    for (const QString& port : ports) {
        QString refusal;
        // The first refused port returns 2; the slots added before it are never started.
        if (!station.AddSlot(ToCp1252(port), &refusal)) {
            Err(refusal);
            return 2;
        }
    }

    // One lastQuarter per slot, created at -1 on the slot's first event, so each slot's progress
    // is thinned on its own.
    std::map<int, int> quarters;
    // With --json, every event also goes to standard output as JSON. The human lines still go to
    // standard error, each prefixed with its slot and port, for example "[1 COM3]".
    QObject::connect(&station, &TFlashStation::SlotChanged, &station, [&](const TSlotEvent& e) {
        if (options.Json)
            Out(JsonLine(e));
        const QString line = HumanLine(e, &quarters.try_emplace(e.Slot, -1).first->second);
        if (!line.isEmpty())
            Err(QStringLiteral("[%1 %2] %3").arg(e.Slot + 1).arg(FromCp1252(e.Port), line));
        // A final event can add extra lines under the same prefix: history error, release warning,
        // checksum warning and record error.
        if (e.Final && !e.Report.HistoryError.isEmpty())
            Err(QStringLiteral("[%1 %2] %3").arg(e.Slot + 1).arg(FromCp1252(e.Port), e.Report.HistoryError));
        if (e.Final && !e.Report.ReleaseWarning.isEmpty())
            Err(QStringLiteral("[%1 %2] %3").arg(e.Slot + 1).arg(FromCp1252(e.Port), e.Report.ReleaseWarning));
        if (e.Final && e.Report.ChecksumsUnchecked)
            Err(QStringLiteral("[%1 %2] %3").arg(e.Slot + 1).arg(FromCp1252(e.Port), ChecksumsWarning(e.Report)));
        if (e.Final && !e.Report.RecordError.isEmpty())
            Err(QStringLiteral("[%1 %2] %3").arg(e.Slot + 1).arg(FromCp1252(e.Port), e.Report.RecordError));
    });
    CatchInterrupt();
    // Interrupted is polled every 50 ms by this timer, which asks the station to stop all slots.
    QTimer interruptWatch;
    QObject::connect(&interruptWatch, &QTimer::timeout, &station, [&station] {
        if (Interrupted())
            station.StopAll();
    });
    interruptWatch.start(50);
    QString refusal;
    // When the station fails to start, the command returns 1.
    if (!station.StartAll(&refusal)) {
        Err(refusal);
        return 1;
    }
    station.WaitAllEnded();

    // By block and by attempt: a block flashed twice is one block; a stop is no failure.
    Err(DicoText("PosteBilanBlocs", "%1 bloc(s) flashé(s) sur %2 ; %3 essai(s) : %4 bon(s), %5 échec(s), %6 arrêté(s).",
                 station.TotalGoodBlocks(), station.TotalBlocks(), station.TotalAttempts(), station.TotalGood(),
                 station.TotalFailed(), station.TotalStopped()));
    // The records are finished before the interrupt check, so they are closed even after a stop.
    records.Finish();
    // 130 is the exit code for an interrupted run.
    if (Interrupted())
        return 130;
    // Every slot flashed its blocks: an attempt tried again at once is not a failure of its own.
    std::vector<bool> good(static_cast<size_t>(station.SlotCount()), false);
    for (const TSlotEvent& e : station.Results()) {
        if (e.TriedAgain)
            continue;
        // A good result needs at least one good attempt, the Ok outcome, no reason and no operator
        // stop.
        if (e.Good > 0 && e.Report.Outcome == TFlashOutcome::Ok && e.Reason.isEmpty() && !e.OperatorStop)
            good[static_cast<size_t>(e.Slot)] = true;
        else
            return 1;
    }
    for (bool slotGood : good)
        if (!slotGood)
            return 1;
    return 0;
}

} // namespace ziv::cli
