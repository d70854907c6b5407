/*
 * Flashes one program into a block over the serial link and reports how it ended. FlashProgramme
 * goes through identification, the serial number and its checks, the release and admission
 * callbacks, the download with its read-back check, and a copy saved under the serial number. Each
 * exit returns a TFlashReport. A progress callback gets the report whenever the phase, percent or
 * outcome-if-stopped changes, and each phase's time is measured on the link's clock.
 */
#include "link/Flash.h"

#include "link/Port.h"
#include "link/RS232.h"
#include "model/Dictionary.h"
#include "model/Text.h"
#include "model/WriteFailure.h"

namespace ziv {

// Gives the history's name for each outcome; a value outside the enumeration falls through to an
// empty string.
const char* FlashOutcomeName(TFlashOutcome outcome)
{
    switch (outcome) {
    case TFlashOutcome::Ok: return "ok";
    case TFlashOutcome::Identification: return "identification";
    case TFlashOutcome::NumeroSerie: return "numero-serie";
    case TFlashOutcome::Incomplet: return "incomplet";
    case TFlashOutcome::Transfert: return "transfert";
    case TFlashOutcome::Verification: return "verification";
    case TFlashOutcome::Copie: return "copie";
    case TFlashOutcome::NonLibere: return "non-libere";
    }
    return "";
}

QString ChecksumsWarning(const TFlashReport& report)
{
    // Empty unless the link took the replies without checksums.
    return report.ChecksumsUnchecked ? FromCp1252(TRS232::UncheckedChecksumsText()) : QString();
}

// Needs exactly eight characters, all digits, at least one of them non-zero: "00123456" passes,
// while "00000000" and "0012345A" fail.
bool IsValidSerialNumber(const std::string& serial)
{
    if (serial.size() != 8)
        return false;
    bool nonZero = false;
    for (char c : serial) {
        if (c < '0' || c > '9')
            return false;
        nonZero = nonZero || c != '0';
    }
    return nonZero;
}

TFlashReport FlashProgramme(TRS232& link, ILinkHost& host, TProgramme& programme, const QString& folder,
                            const TAdressage& adressage, const TTransferOptions& options,
                            const TFlashProgress& progress, const TAdmitSerial& admit, const TAdmitProgram& release)
{
    const qint64 start = link.Clock().NowMs();
    TFlashReport report;
    // Every exit goes through done, which stamps the outcome, the cancel state, the checksum state
    // and the total seconds from the link. It also fills in the identification time when the flash
    // ended before that time was measured.
    const auto done = [&](TFlashOutcome outcome) {
        report.Outcome = outcome;
        report.Cancelled = link.CancelRequested();
        report.ChecksumsUnchecked = link.Checksums() == TRS232::TChecksums::NotChecked;
        report.Seconds = static_cast<double>(link.Clock().NowMs() - start) / 1000.0;
        if (report.PhaseMs[TFlashPhase::Identifying] < 0) // ended while looking for the block or its number
            report.PhaseMs[TFlashPhase::Identifying] = link.Clock().NowMs() - start;
        return report;
    };
    // The phase under way with its percent, and how the flash would end if it stopped now:
    // told when one of them changes.
    bool told = false;
    const auto tell = [&](TFlashPhase phase, int percent, TFlashOutcome ifStopped) {
        // Nothing is told without a progress callback, and after the first call a repeat of the
        // same phase, percent and outcome is skipped. Because done writes report.Outcome, each
        // call also leaves the would-be outcome in the report.
        if (!progress || (told && phase == report.Phase && percent == report.Percent && ifStopped == report.Outcome))
            return;
        told = true;
        report.Phase = phase;
        report.Percent = percent;
        progress(done(ifStopped));
    };
    tell(TFlashPhase::Identifying, -1, TFlashOutcome::Identification);
    if (!link.Identify()) {
        if (link.MarkersDamaged())
            report.Detail = TRS232::MarkersDamagedText();
        return done(TFlashOutcome::Identification);
    }
    // Markers taken without the tool's checksum may yet be damaged ones: when a later reply
    // shows that the block computes it, it is identified again, under the check.
    const bool identifiedUnchecked = link.Checksums() == TRS232::TChecksums::NotChecked;
    tell(TFlashPhase::Serial, -1, TFlashOutcome::NumeroSerie);
    report.Serial = link.ReadNoSerie();
    // The block is identified again only when the serial exchange switched the link to checked
    // replies and no cancel is pending.
    if (identifiedUnchecked && link.Checksums() == TRS232::TChecksums::Checked && !link.CancelRequested() &&
        !link.Identify(true)) {
        if (link.MarkersDamaged())
            report.Detail = TRS232::MarkersDamagedText();
        return done(TFlashOutcome::Identification);
    }
    report.PhaseMs[TFlashPhase::Identifying] = link.Clock().NowMs() - start;
    // A number refused is kept as the block gave it: the message and the history name it.
    report.SerialGiven = link.SerialGiven();
    // When ReadNoSerie gives nothing, the link's SerialText is kept instead, so that a refused
    // number can still be shown.
    if (report.Serial.empty())
        report.Serial = link.SerialText();
    if (!IsValidSerialNumber(report.Serial))
        return done(TFlashOutcome::NumeroSerie);
    // The program's release is asked before each block: a revocation reaches a running station.
    if (release && !release(&report.Refusal, &report.ReleaseWarning))
        return done(TFlashOutcome::NonLibere);
    if (admit && !admit(report.Serial, &report.Refusal))
        return done(TFlashOutcome::NumeroSerie);
    // Checked after release and admission; like them, it returns before the wait window opens or
    // any record is sent.
    if (!programme.IsComplete())
        return done(TFlashOutcome::Incomplet);
    tell(TFlashPhase::Sending, 0, TFlashOutcome::Transfert);

    std::unique_ptr<IWaitWindow> window = host.CreateWaitWindow();
    window->HideAbort();
    window->SetMessage(host.LookupText("Texte2"));
    window->Show();
    TDownloadReport transfer;
    TTransferOptions withSerial = options;
    withSerial.Serial = report.Serial; // the block verified must be this one
    const qint64 sendingFrom = link.Clock().NowMs();
    qint64 verifyingFrom = -1;
    withSerial.OnProgress = [&](const TDownloadReport& sofar) {
        if (options.OnProgress)
            options.OnProgress(sofar);
        // The first report with every record acknowledged ends the Sending phase and starts the
        // Verifying clock; if that report never comes, verifyingFrom stays -1.
        if (sofar.RecordsSent && verifyingFrom < 0) {
            verifyingFrom = link.Clock().NowMs();
            report.PhaseMs[TFlashPhase::Sending] = verifyingFrom - sendingFrom;
        }
        report.Started = sofar.Started;
        report.RecordsSent = sofar.RecordsSent;
        // The percent is acknowledged records, or checked values, over their totals: 37 of 50
        // records gives 74, and a zero total gives 0 instead of a division.
        if (!sofar.RecordsSent)
            tell(TFlashPhase::Sending, sofar.Records > 0 ? sofar.RecordsAcked * 100 / sofar.Records : 0,
                 TFlashOutcome::Transfert);
        else if (sofar.ValuesChecked == 0) // every record acknowledged: the block restarts
            tell(TFlashPhase::Restarting, -1, TFlashOutcome::Verification);
        else
            tell(TFlashPhase::Verifying, sofar.Values > 0 ? sofar.ValuesChecked * 100 / sofar.Values : 0,
                 TFlashOutcome::Verification);
    };
    const bool ok =
        DownloadProg(link, host, programme, adressage, &report.Refusal, withSerial, &report.Detail, &transfer);
    window->Close();
    if (verifyingFrom < 0)
        report.PhaseMs[TFlashPhase::Sending] = link.Clock().NowMs() - sendingFrom;
    else
        report.PhaseMs[TFlashPhase::Verifying] = link.Clock().NowMs() - verifyingFrom;
    report.Mismatches = transfer.Mismatches;
    report.RecordsSent = transfer.RecordsSent;
    report.Started = transfer.Started;
    report.LineDead = transfer.LineDead;
    report.NotReadBack = transfer.NotReadBack;
    // A block other than the one identified fails as Identification; any other failure is
    // Verification once every record was acknowledged, and Transfert before that.
    if (!ok && transfer.OtherBlock)
        return done(TFlashOutcome::Identification);
    if (!ok)
        return done(transfer.RecordsSent ? TFlashOutcome::Verification : TFlashOutcome::Transfert);

    // The copy; a stop now leaves the history's line as the check left it.
    tell(TFlashPhase::Copy, -1, TFlashOutcome::Verification);
    // The copy is saved from a duplicate, so programme changes only on success, when it takes the
    // saved copy's serial number.
    TProgramme copy(programme);
    // folder must end with its separator: "/data/" with serial "00123456" gives "/data/00123456",
    // which KrvTarget turns into the reported path.
    const QString target = folder + QString::fromLatin1(report.Serial.c_str());
    report.CopyPath = TProgramme::KrvTarget(target);
    const qint64 copyFrom = link.Clock().NowMs();
    const bool saved = copy.SaveToFile(target, &report.Detail);
    report.PhaseMs[TFlashPhase::Copy] = link.Clock().NowMs() - copyFrom;
    if (!saved) {
        // Detail already holds SaveToFile's error; this appends why the file could not be written,
        // judged from the path and the number of bytes to write.
        report.Detail += QStringLiteral(" : ") + WhyNotWritten(report.CopyPath, copy.ToFileBytes().size());
        return done(TFlashOutcome::Copie);
    }
    programme.NoSerie = copy.NoSerie;
    host.SetStatus(ToCp1252(DicoText("StatutDownloadTermine", "Download terminer correctement !")));
    return done(TFlashOutcome::Ok);
}

} // namespace ziv
