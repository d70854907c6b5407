#include "link/Flash.h"

#include "link/RS232.h"

#include <QElapsedTimer>

namespace ziv {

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
    }
    return "";
}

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
                            const std::function<void(const std::string&)>& statusText)
{
    QElapsedTimer clock;
    clock.start();
    TFlashReport report;
    const auto done = [&](TFlashOutcome outcome) {
        report.Outcome = outcome;
        report.Cancelled = link.CancelRequested();
        report.Seconds = static_cast<double>(clock.elapsed()) / 1000.0;
        return report;
    };
    if (!link.Identify())
        return done(TFlashOutcome::Identification);
    report.Serial = link.ReadNoSerie();
    if (!IsValidSerialNumber(report.Serial))
        return done(TFlashOutcome::NumeroSerie);
    if (!programme.IsComplete())
        return done(TFlashOutcome::Incomplet);

    std::unique_ptr<IWaitWindow> window = host.CreateWaitWindow();
    window->HideAbort();
    window->SetMessage(host.LookupText("Texte2"));
    window->Show();
    if (statusText)
        statusText(host.LookupText("Texte2"));
    TDownloadReport transfer;
    const bool ok = DownloadProg(link, host, programme, adressage, &report.Refusal, options, &report.Detail, &transfer);
    window->Close();
    report.Mismatches = transfer.Mismatches;
    report.RecordsSent = transfer.RecordsSent;
    report.Started = transfer.Started;
    report.LineDead = transfer.LineDead;
    if (!ok)
        return done(transfer.RecordsSent ? TFlashOutcome::Verification : TFlashOutcome::Transfert);

    if (statusText)
        statusText("Flashage termin\xE9 ...");
    TProgramme copy(programme);
    const QString target = folder + QString::fromLatin1(report.Serial.c_str());
    report.CopyPath = TProgramme::KrvTarget(target);
    if (!copy.SaveToFile(target, &report.Detail))
        return done(TFlashOutcome::Copie);
    programme.NoSerie = copy.NoSerie;
    host.SetStatus("Download terminer correctement !");
    return done(TFlashOutcome::Ok);
}

} // namespace ziv
