#include "link/Flash.h"

#include "link/FlashHistory.h"
#include "link/RS232.h"
#include "model/Dictionary.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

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

namespace {

// Why a file could not be written at target, in plain words.
QString WhyNotWritten(const QString& target, qint64 size)
{
    const QFileInfo file(target);
    const QFileInfo folder(file.absolutePath());
    if (!folder.exists())
        return DicoText("DossierInexistant", "le dossier %1 n'existe pas", QDir::toNativeSeparators(folder.filePath()));
    if (!folder.isWritable())
        return DicoText("DossierProtege", "le dossier %1 est protégé en écriture",
                        QDir::toNativeSeparators(folder.filePath()));
    if (file.isDir())
        return DicoText("DossierMemeNom", "un dossier porte déjà ce nom");
    if (file.exists() && !file.isWritable())
        return DicoText("FichierProtege", "le fichier existant est protégé en écriture");
    const QStorageInfo storage(folder.absoluteFilePath());
    if (storage.isValid() && storage.bytesAvailable() >= 0 && storage.bytesAvailable() < size + 4096)
        return DicoText("DisquePlein", "le disque est plein");
    return DicoText("EcritureRefusee", "le système a refusé l'écriture");
}

} // namespace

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
    const qint64 start = link.Clock().NowMs();
    TFlashReport report;
    const auto done = [&](TFlashOutcome outcome) {
        report.Outcome = outcome;
        report.Cancelled = link.CancelRequested();
        report.Seconds = static_cast<double>(link.Clock().NowMs() - start) / 1000.0;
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
    if (!copy.SaveToFile(target, &report.Detail)) {
        report.Detail += QStringLiteral(" : ") + WhyNotWritten(report.CopyPath, copy.ToFileBytes().size());
        return done(TFlashOutcome::Copie);
    }
    programme.NoSerie = copy.NoSerie;
    host.SetStatus("Download terminer correctement !");
    return done(TFlashOutcome::Ok);
}

bool ReadFlashSource(const QString& path, TFlashSource* source, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = DicoText("FichierIllisible", "Impossible de lire le fichier %1 : %2",
                              QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    source->Path = QFileInfo(path).absoluteFilePath();
    source->Sha256 = Sha256Hex(file.readAll());
    return true;
}

TFlashReport FlashProgrammeFile(TRS232& link, ILinkHost& host, TProgramme& programme, const TFlashSource& source,
                                const TAdressage& adressage, const TTransferOptions& options,
                                const std::function<void(const std::string&)>& statusText)
{
    const QDateTime start = QDateTime::currentDateTime();
    const QString folder = QFileInfo(source.Path).absolutePath() + QLatin1Char('/');
    TFlashReport report = FlashProgramme(link, host, programme, folder, adressage, options, statusText);
    AppendFlashHistory(FlashHistoryPath(source.Path), HistoryEntry(report, start, source.Path, source.Sha256),
                       &report.HistoryError);
    return report;
}

} // namespace ziv
