/*
 * Builds the job closures that the session runs on its own thread: each captures its inputs by
 * value and, given the link, the host and the status, fills the status and its result. Most begin
 * with an identification and return when it fails, leaving Ok false and the result empty. Windows
 * and status texts go through the ILinkHost they are given, so a job never touches widgets itself.
 * TScan's helpers read what a working-memory scan collected.
 */
#include "link/Jobs.h"

#include "link/RS232.h"
#include "model/Dictionary.h"
#include "model/Text.h"

#include <algorithm>

namespace ziv::jobs {

TJobOf<TNoResult> Identify()
{
    return [](TRS232& link, ILinkHost&, TJobStatus& status, TNoResult&) { status.Ok = link.Identify(); };
}

TJobOf<std::string> IdentifyWithSerial()
{
    // The serial number is read only after a successful identification; otherwise it stays "".
    return [](TRS232& link, ILinkHost&, TJobStatus& status, std::string& serial) {
        status.Ok = link.Identify();
        if (status.Ok)
            serial = link.ReadNoSerie();
    };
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
    // Captions set by the link while this host is installed are dropped; every other call goes to
    // the wrapped host.
    void SetCaption(const std::string&) override { }
    std::string LookupText(const std::string& key) override { return host_.LookupText(key); }
    std::unique_ptr<IWaitWindow> CreateWaitWindow() override { return host_.CreateWaitWindow(); }

private:
    ILinkHost& host_;
};

} // namespace

TJobOf<TDownloadResult> DownloadProgramme(TProgramme programme, TAdressage adressage, TTransferOptions options,
                                          bool readSerial)
{
    return [programme = std::move(programme), adressage = std::move(adressage), options = std::move(options),
            readSerial](TRS232& link, ILinkHost& host, TJobStatus& status, TDownloadResult& result) {
        // A failed identification returns with Ok false and no Refusal.
        if (!link.Identify())
            return;
        // The completeness check comes after the identification and before anything is sent.
        if (!programme.IsComplete()) {
            status.Refusal = QString::fromLatin1(IncompleteRefusal);
            return;
        }
        if (readSerial) {
            TKeepCaptionHost quiet(host);
            // The quiet host is a local, so the link gets its own host back right after the read,
            // before quiet goes out of scope.
            link.SetHost(quiet);
            result.Serial = link.ReadNoSerie();
            // When ReadNoSerie gives "", the link's serial text is kept instead.
            if (result.Serial.empty())
                result.Serial = link.SerialText();
            link.SetHost(host);
        }
        std::unique_ptr<IWaitWindow> window = host.CreateWaitWindow();
        window->SetMessage(host.LookupText("Texte2"));
        window->HideAbort();
        window->Show();
        host.SetStatus(ToCp1252(DicoText("StatutDownloadEnCours", "Download en cours ...")));
        // DownloadProg fills Refusal, Detail and Report itself; Ok is its return value.
        status.Ok =
            DownloadProg(link, host, programme, adressage, &status.Refusal, options, &status.Detail, &result.Report);
        if (status.Ok)
            host.SetStatus(ToCp1252(DicoText("StatutDownloadTermine", "Download terminer correctement !")));
        window->Close();
    };
}

TJobOf<TProgramRead> UploadProgramme(TAdressage adressage, bool readSerial, bool hideAbort)
{
    return [adressage = std::move(adressage), readSerial, hideAbort](TRS232& link, ILinkHost& host, TJobStatus& status,
                                                                     TProgramRead& result) {
        if (!link.Identify())
            return;
        std::unique_ptr<IWaitWindow> window = host.CreateWaitWindow();
        window->SetMessage(host.LookupText("Texte6"));
        if (hideAbort)
            window->HideAbort();
        window->Show();
        // Programme is emplaced only after the identification, so an empty optional tells the
        // caller the block was not found.
        TProgramme& programme = result.Programme.emplace();
        programme.Reset();
        // No per-equation callback here; Problems collects what the block did not give.
        status.Ok = UploadProg(link, host, programme, adressage, readSerial, {}, &status.Problems);
        window->Close();
    };
}

TJobOf<TBlockRead> ReadBlockImage(TAdressage adressage, bool identify)
{
    return [adressage = std::move(adressage), identify](TRS232& link, ILinkHost& host, TJobStatus& status,
                                                        TBlockRead& result) {
        if (identify && !link.Identify(true))
            return;
        TProgramme& programme = result.Programme;
        // Image exists only once the block is found, so an absent Image means not found.
        TBlockImage& image = result.Image.emplace();
        programme.Reset();
        int read = 0;
        host.SetStatus(ToCp1252(DicoText("LectureParametresBloc", "Lecture des paramètres du bloc ...")));
        UploadProg(
            link, host, programme, adressage, false,
            [&](const TEquation&) {
                // read counts callbacks, and the total comes from the second parameter as
                // hexadecimal. With Parametres[1] "0C", the third equation shows "équation 3 (12
                // en tout)".
                host.SetStatus(ToCp1252(DicoText("LectureEquationBloc", "Lecture du bloc : équation %1 (%2 en tout)",
                                                 ++read, HexToInt(programme.Parametres[1]))));
            },
            &status.Problems, &image);
        // Ok comes from the image's completeness, not from UploadProg's return.
        status.Ok = image.Complete;
        status.Cancelled = link.CancelRequested();
    };
}

TJobOf<std::string> ReadVoltage()
{
    return [](TRS232& link, ILinkHost&, TJobStatus& status, std::string& value) {
        // No identification: an empty answer alone makes Ok false.
        value = link.ReadTensionBat();
        status.Ok = !value.empty();
    };
}

TJobOf<TNoResult> SetVoltage(std::string value)
{
    return [value = std::move(value)](TRS232& link, ILinkHost&, TJobStatus& status, TNoResult&) {
        status.Ok = link.SetTensionBat(value);
    };
}

TJobOf<std::string> ReadSerial()
{
    return [](TRS232& link, ILinkHost&, TJobStatus& status, std::string& serial) {
        serial = link.ReadNoSerie();
        status.Ok = !serial.empty();
    };
}

QString BlockSilentText() { return TRS232::DeadLineText(); }

int TScan::FirstMissing() const
{
    // Index of the first "" byte, or the size when there is none. For {"01","","03"} it is 1; for
    // all 16 given it is 16.
    return static_cast<int>(std::find(Bytes.begin(), Bytes.end(), std::string()) - Bytes.begin());
}

std::optional<TWorkingBits> TScan::Bits() const
{
    // Bits exist only for exactly 16 bytes with none empty.
    if (Bytes.size() != size_t(WorkingMemoryBytes) || FirstMissing() != WorkingMemoryBytes)
        return std::nullopt;
    TWorkingBits bits;
    for (size_t i = 0; i < Bytes.size(); ++i)
        bits.Bytes[i] = static_cast<uint8_t>(HexToInt(Bytes[i]));
    return bits;
}

TJobOf<TScan> ScanWorkingMemory(TScanOptions options)
{
    return [options = std::move(options)](TRS232& link, ILinkHost&, TJobStatus& status, TScan& scan) {
        // A null Stop never stops the scan.
        const auto stopped = [&options] { return options.Stop && options.Stop->load(); };
        const qint64 t0 = link.Clock().NowMs();
        bool all = true;
        for (int i = 0; i < WorkingMemoryBytes; ++i) {
            if (link.CancelRequested())
                return;
            const std::string b = link.ReadValue("a" + Hex2(WorkingMemoryAddress + i));
            // The byte of an exchange that was cut short is not stored, so Bytes never holds it.
            if (link.CancelRequested())
                return; // the exchange was cut short: its byte is not the block's
            // In Wait mode a missing byte is stored as "" and the scan goes on, but Ok is lost.
            all = all && !b.empty();
            scan.Bytes.push_back(b);
            if (options.OnByte)
                options.OnByte(i, b);
            using When = TScanOptions::TWhenSilent;
            if (b.empty() && options.WhenSilent == When::EndAtMissingByte)
                return;
            if (options.WhenSilent == When::EndOnDeadLine && link.LineDead()) {
                status.Detail = TRS232::DeadLineText();
                return;
            }
            // A block silent for so long has stopped: wait for it (or for "ABANDONNER").
            if (options.WhenSilent != When::EndOnDeadLine && link.Clock().NowMs() - t0 > options.SilenceMs)
                link.Identify();
            // Stop is checked after the byte is stored: Bytes then holds fewer than 16 and Ok is
            // false.
            if (stopped())
                break;
        }
        status.Ok = all && scan.Bytes.size() == size_t(WorkingMemoryBytes);
        if (!options.ReadVoltage || link.CancelRequested())
            return;
        // After a Stop the block is identified again before the voltage; if that fails, no voltage
        // is read.
        if (stopped() && !link.Identify())
            return;
        scan.Voltage = link.ReadTensionBat();
        status.Ok = status.Ok && !scan.Voltage.empty();
        if (options.OnVoltage && !link.CancelRequested())
            options.OnVoltage(scan.Voltage);
    };
}

} // namespace ziv::jobs
