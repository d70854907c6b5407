// A slot's attempt, as a job of its link session: in the loop, the wait for a block to
// flash; then the flash, its history line and its record, and the events that tell them.
#include "link/Clock.h"
#include "link/ProgramImage.h"
#include "link/RS232.h"
#include "model/Dictionary.h"
#include "model/Text.h"
#include "station/FlashRecording.h"
#include "station/FlashStation.h"
#include "station/ReleaseGate.h"
#include "station/TimeLeft.h"

#include <QFileInfo>

namespace ziv {

TJobOf<TFlashStation::TAttemptEnd> TFlashStation::AttemptJob(TSlot& slot, bool afterResult)
{
    return [this, s = &slot, afterResult](TRS232& link, ILinkHost& host, TJobStatus&, TAttemptEnd& end) {
        TSlotEvent event;
        event.Slot = s->Index;
        event.Port = s->Port;
        event.Connector = s->Connector;
        qint64 attemptStart = -1; // on the link's clock
        qint64 left = -1;
        const auto tell = [&](TFlashPhase phase, int percent = -1) {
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
                            same.Phase = TFlashPhase::Waiting;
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
                        tell(TFlashPhase::Waiting);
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
                tell(TFlashPhase::Waiting);
            if (!waitBlockToFlash())
                return;
            // Another block than the last one, or the same one again as the operator asks:
            // the last one's serial number is no longer this slot's.
            ReleaseSerials(s->Index);
        }
        const std::vector<std::string> records = BuildRecordList(programme_, adressage_);
        std::unique_ptr<TTimeLeft> estimate;
        TTransferOptions transfer = options_.Transfer;
        // The time left follows every record and value; the tile, each phase and percent.
        transfer.OnProgress = [&](const TDownloadReport& sofar) { left = estimate->Left(sofar, link.Clock().NowMs()); };
        // The history line of this attempt as it would be if it ended now, for a process
        // that may be stopped at once.
        QDateTime start;
        const auto historyEntry = [&](const TFlashReport& sofar) {
            TFlashHistoryEntry entry = HistoryEntry(sofar, start, source_.Path, source_.Sha256);
            if (!options_.OnePort) {
                entry.Port = s->Port;
                entry.Connector = s->Connector;
            }
            return entry;
        };
        const auto stopLine = [&](const TFlashReport& sofar) {
            if (!options_.StopLine)
                return;
            const TFlashHistoryEntry entry = historyEntry(sofar);
            options_.StopLine(s->Index, &entry);
        };
        const auto progress = [&](const TFlashReport& sofar) {
            stopLine(sofar);
            tell(sofar.Phase, sofar.Percent);
        };
        const TAdmitSerial admit = [&](const std::string& serial, QString* refusal) {
            event.Serial = serial;
            return ClaimSerial(s->Index, serial, refusal);
        };
        // Before each block: the list may have changed since the last one (a revocation).
        const TAdmitProgram release = [this](QString* refusal, QString* warning) {
            if (!options_.Gate || !options_.Gate->Required())
                return true;
            const TReleaseVerdict verdict =
                options_.Gate->Check(programme_, adressage_, QFileInfo(source_.Path).fileName(), source_.Digest);
            *warning = verdict.Warning;
            if (verdict.Allowed)
                return true;
            *refusal = verdict.Refusal.isEmpty()
                ? DicoText("ProgrammeNonLibere", "Ce programme n'est pas libéré : rien n'est envoyé.")
                : verdict.Refusal;
            return false;
        };
        const QString folder = QFileInfo(source_.Path).absolutePath() + QLatin1Char('/');
        for (bool retried = false;; retried = true) {
            start = QDateTime::currentDateTime();
            attemptStart = link.Clock().NowMs();
            left = -1;
            estimate = std::make_unique<TTimeLeft>(records, options_.Line, options_.Transfer.WritePauseMs);
            TFlashReport report;
            if (!options_.Loop) {
                // No block yet is an attempt too: its line is an identification's.
                stopLine(report);
            }
            if (!options_.Loop && !options_.OnePort && !waitPresent(options_.WaitMs)) {
                report.Outcome = TFlashOutcome::Identification;
                report.Cancelled = link.CancelRequested();
            } else {
                TProgramme programme = programme_;
                report = FlashProgramme(link, host, programme, folder, adressage_, transfer, progress, admit, release);
            }
            if (options_.StopLine && !options_.StopLine(s->Index, nullptr))
                return; // the process is being stopped: the slot's line is written
            history_.Append(FlashHistoryPath(source_.Path), historyEntry(report), &report.HistoryError);
            if (options_.Records)
                RecordFlash(*options_.Records, report, start, source_, s->Port, s->Connector,
                            FlashFailureReason(report, s->Port));
            event.Serial = report.Serial;
            event.Phase = TFlashPhase::Done;
            event.Percent = -1;
            event.ElapsedMs = link.Clock().NowMs() - attemptStart;
            event.LeftMs = -1;
            event.Final = true;
            event.Report = report;
            event.Side = FaultSide(report);
            event.Reason = link.PortLost() ? PortLostReason(report, s->Port) : FlashFailureReason(report, s->Port);
            if (!options_.OnePort && !retried && RetryableLineFault(report) && !link.CancelRequested()) {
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
            end = event;
            return;
        }
    };
}

} // namespace ziv
