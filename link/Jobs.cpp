#include "link/Jobs.h"

#include "link/RS232.h"
#include "model/Text.h"

namespace ziv::jobs {

TLinkSession::Job Identify()
{
    return [](TRS232& link, ILinkHost&, TJobResult& r) { r.Ok = link.Identify(); };
}

TLinkSession::Job DownloadProgramme(TProgramme programme, TAdressage adressage, TTransferOptions options)
{
    return [programme = std::move(programme), adressage = std::move(adressage),
            options = std::move(options)](TRS232& link, ILinkHost& host, TJobResult& r) {
        if (!link.Identify())
            return;
        if (!programme.IsComplete()) {
            r.Refusal = QString::fromLatin1(IncompleteRefusal);
            return;
        }
        std::unique_ptr<IWaitWindow> window = host.CreateWaitWindow();
        window->SetMessage(host.LookupText("Texte2"));
        window->HideAbort();
        window->Show();
        host.SetStatus("Download en cours ...");
        TDownloadReport report;
        r.Ok = DownloadProg(link, host, programme, adressage, &r.Refusal, options, &r.Detail, &report);
        r.Count = report.Mismatches;
        if (r.Ok)
            host.SetStatus("Download terminer correctement !");
        window->Close();
    };
}

TLinkSession::Job UploadProgramme(TAdressage adressage, bool readSerial, bool hideAbort)
{
    return [adressage = std::move(adressage), readSerial, hideAbort](TRS232& link, ILinkHost& host,
                                                                      TJobResult& r) {
        if (!link.Identify())
            return;
        std::unique_ptr<IWaitWindow> window = host.CreateWaitWindow();
        window->SetMessage(host.LookupText("Texte6"));
        if (hideAbort)
            window->HideAbort();
        window->Show();
        auto programme = std::make_shared<TProgramme>();
        programme->Reset();
        r.Ok = UploadProg(link, host, *programme, adressage, readSerial, {}, &r.Problems);
        r.Problems += UnknownCodes(*programme);
        r.Programme = programme;
        window->Close();
    };
}

TLinkSession::Job ReadVoltage()
{
    return [](TRS232& link, ILinkHost&, TJobResult& r) {
        r.Value = link.ReadTensionBat();
        r.Ok = !r.Value.empty();
    };
}

TLinkSession::Job SetVoltage(std::string value)
{
    return [value = std::move(value)](TRS232& link, ILinkHost&, TJobResult& r) { r.Ok = link.SetTensionBat(value); };
}

TLinkSession::Job ReadSerial()
{
    return [](TRS232& link, ILinkHost&, TJobResult& r) {
        r.Value = link.ReadNoSerie();
        r.Ok = !r.Value.empty();
    };
}

QStringList UnknownCodes(const TProgramme& programme)
{
    QStringList found;
    for (int i = 0; i < programme.GetNbEquation(); ++i) {
        const TEquation& e = *programme.GetEquation(i);
        for (int k = 1; k <= e.GetNbBits(); ++k)
            if (e.GetBit(k).empty()) {
                found << QString::fromUtf8("l'équation n° %1 « %2 » a, à la position %3, un code que la table "
                                           "d'adressage ne connaît pas ; l'opérande reste vide.")
                             .arg(i + 1)
                             .arg(FromCp1252(e.GetNom()))
                             .arg(k);
                break;
            }
    }
    return found;
}

} // namespace ziv::jobs
