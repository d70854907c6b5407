#include "link/Jobs.h"

#include "link/RS232.h"
#include "model/Comparison.h"
#include "model/Dictionary.h"
#include "model/Text.h"

namespace ziv::jobs {

TLinkSession::Job Identify()
{
    return [](TRS232& link, ILinkHost&, TJobResult& r) { r.Ok = link.Identify(); };
}

namespace {

// A host that keeps the window's caption: the serial number read for a record is not the
// name of what the window shows.
class TKeepCaptionHost final : public ILinkHost {
public:
    explicit TKeepCaptionHost(ILinkHost& host)
        : host_(host)
    {
    }
    void SetStatus(const std::string& text) override { host_.SetStatus(text); }
    void SetCaption(const std::string&) override { }
    std::string LookupText(const std::string& key) override { return host_.LookupText(key); }
    std::unique_ptr<IWaitWindow> CreateWaitWindow() override { return host_.CreateWaitWindow(); }

private:
    ILinkHost& host_;
};

} // namespace

TLinkSession::Job DownloadProgramme(TProgramme programme, TAdressage adressage, TTransferOptions options,
                                    bool readSerial)
{
    return [programme = std::move(programme), adressage = std::move(adressage), options = std::move(options),
            readSerial](TRS232& link, ILinkHost& host, TJobResult& r) {
        if (!link.Identify())
            return;
        if (!programme.IsComplete()) {
            r.Refusal = QString::fromLatin1(IncompleteRefusal);
            return;
        }
        if (readSerial) {
            TKeepCaptionHost quiet(host);
            link.SetHost(quiet);
            r.Value = link.ReadNoSerie();
            if (r.Value.empty())
                r.Value = link.SerialText();
            link.SetHost(host);
        }
        std::unique_ptr<IWaitWindow> window = host.CreateWaitWindow();
        window->SetMessage(host.LookupText("Texte2"));
        window->HideAbort();
        window->Show();
        host.SetStatus(ToCp1252(DicoText("StatutDownloadEnCours", "Download en cours ...")));
        TDownloadReport report;
        r.Ok = DownloadProg(link, host, programme, adressage, &r.Refusal, options, &r.Detail, &report);
        r.Count = report.Mismatches;
        if (r.Ok)
            host.SetStatus(ToCp1252(DicoText("StatutDownloadTermine", "Download terminer correctement !")));
        window->Close();
    };
}

TLinkSession::Job UploadProgramme(TAdressage adressage, bool readSerial, bool hideAbort)
{
    return [adressage = std::move(adressage), readSerial, hideAbort](TRS232& link, ILinkHost& host, TJobResult& r) {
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
        r.Programme = programme;
        window->Close();
    };
}

TLinkSession::Job ReadBlockImage(TAdressage adressage, bool identify)
{
    return [adressage = std::move(adressage), identify](TRS232& link, ILinkHost& host, TJobResult& r) {
        if (identify && !link.Identify(true))
            return;
        auto programme = std::make_shared<TProgramme>();
        auto image = std::make_shared<TBlockImage>();
        programme->Reset();
        int read = 0;
        host.SetStatus(ToCp1252(DicoText("LectureParametresBloc", "Lecture des paramètres du bloc ...")));
        UploadProg(
            link, host, *programme, adressage, false,
            [&](const TEquation&) {
                host.SetStatus(ToCp1252(DicoText("LectureEquationBloc", "Lecture du bloc : équation %1 (%2 en tout)",
                                                 ++read, HexToInt(programme->Parametres[1]))));
            },
            &r.Problems, image.get());
        r.Ok = image->Complete;
        r.Cancelled = link.CancelRequested();
        r.Programme = programme;
        r.Image = image;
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

TLinkSession::Job ScanWorkingMemory(TScanOptions options)
{
    return [options = std::move(options)](TRS232& link, ILinkHost&, TJobResult& r) {
        const auto stopped = [&options] { return options.Stop && options.Stop->load(); };
        const qint64 t0 = link.Clock().NowMs();
        bool all = true;
        for (int i = 0; i < WorkingMemoryBytes; ++i) {
            if (link.CancelRequested())
                return;
            const std::string b = link.ReadValue("a" + Hex2(WorkingMemoryAddress + i));
            if (link.CancelRequested())
                return; // the exchange was cut short: its byte is not the block's
            all = all && !b.empty();
            r.Values.push_back(b);
            r.Count = i + 1;
            if (options.OnByte)
                options.OnByte(i, b);
            using When = TScanOptions::TWhenSilent;
            if (b.empty() && options.WhenSilent == When::EndAtMissingByte)
                return;
            if (options.WhenSilent == When::EndOnDeadLine && link.LineDead()) {
                r.Detail = TRS232::DeadLineText();
                return;
            }
            // A block silent for so long has stopped: wait for it (or for "ABANDONNER").
            if (options.WhenSilent != When::EndOnDeadLine && link.Clock().NowMs() - t0 > options.SilenceMs)
                link.Identify();
            if (stopped())
                break;
        }
        r.Ok = all && r.Count == WorkingMemoryBytes;
        if (!options.ReadVoltage || link.CancelRequested())
            return;
        if (stopped() && !link.Identify())
            return;
        r.Value = link.ReadTensionBat();
        r.Ok = r.Ok && !r.Value.empty();
        if (options.OnVoltage && !link.CancelRequested())
            options.OnVoltage(r.Value);
    };
}

} // namespace ziv::jobs
