/*
 * Connects the command line to the link layer. TCliLink reads the line settings, lets the options'
 * port replace the configured one, and opens a TLinkSession with TCliHost as its host. TCliHost
 * reports status on standard error, rewriting one line on a terminal, and supplies dictionary
 * texts with built-in French fallbacks. Its wait windows tie the identification wait to Ctrl-C and
 * a time limit. Open's 50 ms timer turns the interrupt flag into a session cancel, and FindBlock
 * runs one identification and explains a failure.
 */
#include "cli/CliLink.h"

#include "cli/CliConsole.h"
#include "cli/CliOptions.h"
#include "link/RS232.h"
#include "model/IniFile.h"
#include "model/Text.h"

#include <QElapsedTimer>
#include <cstdio>
#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#else
#include <unistd.h>
#endif

namespace ziv::cli {

namespace {

// The information window of an identification: its message once on standard error, with
// how long the command waits; Ctrl-C or the end of that time stand for "ABANDONNER".
class TCliWaitWindow final : public IWaitWindow {
public:
    // The clock starts and SetIdentifying is set at construction, so Ctrl-C prints no note during
    // the wait until Close or HideAbort clears it.
    explicit TCliWaitWindow(int waitSeconds)
        : wait_(waitSeconds)
    {
        clock_.start();
        SetIdentifying(true);
    }
    ~TCliWaitWindow() override { Close(); }
    void SetMessage(const std::string& text) override { message_ = text; }
    // The window of a transfer (no "ABANDONNER"): the status lines say what happens, and
    // Ctrl-C stops at the next safe point with its note.
    void HideAbort() override
    {
        abortHidden_ = true;
        SetIdentifying(false);
    }
    void Show() override
    {
        // The message is printed once, and a transfer window, whose abort is hidden, prints
        // nothing.
        if (shown_ || abortHidden_)
            return;
        shown_ = true;
        Err(FromCp1252(message_) + QStringLiteral(" ") +
            DicoText("AbandonApresOuCtrlC", "(abandon après %1 s ou Ctrl-C)", wait_));
    }
    bool IsShown() const override { return shown_; }
    bool AbortDown() const override
    {
        if (abortHidden_)
            return false;
        if (Interrupted())
            return true;
        // The first look comes before the first attempt: "--wait 0" still asks once.
        const bool first = !asked_;
        asked_ = true;
        // With a wait of 5, the first call returns false even if 5 s have passed; later calls
        // return true once 5000 ms have elapsed since construction.
        return !first && clock_.elapsed() >= qint64(wait_) * 1000;
    }
    void Close() override
    {
        if (!abortHidden_)
            SetIdentifying(false);
    }

private:
    bool abortHidden_ = false;
    int wait_;
    QElapsedTimer clock_;
    std::string message_;
    bool shown_ = false;
    // The field is mutable because AbortDown is const but must record its first call.
    mutable bool asked_ = false;
};

} // namespace

TCliHost::TCliHost(const QString& settingsPath, const QString& dicoPath, int waitSeconds)
    : wait_(waitSeconds)
{
    dico_.LoadDico(dicoPath, ReadLangue(TIniFile(settingsPath)));
    // The check is on descriptor 2, so status lines rewrite a single line only when standard error
    // is a terminal.
    tty_ = isatty(2);
}

void TCliHost::SetStatus(const std::string& text)
{
    if (quiet_)
        return;
    const QString s = FromCp1252(text);
    if (tty_) {
        // \r returns to the line start and ESC[K erases it; a transient status leaves out the
        // newline, so the next status overwrites it.
        std::fprintf(stderr, "\r\033[K%s%s", s.toLocal8Bit().constData(), transient_ ? "" : "\n");
        std::fflush(stderr);
    } else {
        Err(s);
    }
}

std::unique_ptr<IWaitWindow> TCliHost::CreateWaitWindow() { return std::make_unique<TCliWaitWindow>(wait_); }

std::function<std::string(const std::string&)> TCliHost::Lookup() const
{
    // The dictionary is captured by copy, so the returned function keeps working after this host
    // is gone.
    return [dico = dico_](const std::string& key) { return Lookup(dico, key); };
}

std::string TCliHost::Lookup(const TDico& dico, const std::string& key)
{
    // Dictionary text wins; the fixed texts below only cover keys for which the dictionary gives
    // an empty text, compared without regard to case.
    const std::string text = dico.LookupText(key);
    if (!text.empty())
        return text;
    if (EqualsNoCase1252(key, "Texte1"))
        return Cp1252("Recherche du bloc ...");
    if (EqualsNoCase1252(key, "Texte6") || EqualsNoCase1252(key, "Texte7"))
        return Cp1252("Bloc n° ");
    if (EqualsNoCase1252(key, "TitreMess6"))
        return Cp1252("Attention");
    if (EqualsNoCase1252(key, "Mess6"))
        return Cp1252("Le numéro de série du bloc n'a pas pu être lu.");
    return {};
}

TCliLink::TCliLink(const TCliOptions& options, const QString& dicoPath)
    : host_(options.SettingsPath, dicoPath, options.WaitSeconds)
    , line_(ReadLineSettings(TIniFile(options.SettingsPath)))
{
    // A port given in the options replaces the settings file's port before the session opens.
    if (!options.Port.isEmpty())
        line_.Port = ToCp1252(options.Port);
    session_ = std::make_unique<TLinkSession>(host_, line_);
    verbose_ = options.Verbose;
}

TCliLink::~TCliLink()
{
    if (verbose_ && session_ && session_->Valid())
        Err(DicoText("SanteTitre", "Santé de la ligne %1 :", FromCp1252(line_.Port)) + QLatin1Char('\n') +
            DescribeLineHealth(session_->Health()));
}

std::unique_ptr<TCliLink> TCliLink::Open(const TCliOptions& options, const QString& dicoPath)
{
    CatchInterrupt();
    std::unique_ptr<TCliLink> link(new TCliLink(options, dicoPath));
    TLinkSession& session = link->Session();
    if (!session.Valid()) {
        Err(session.OpenError());
        return nullptr;
    }
    session.SetLookup(link->host_.Lookup());
    // The signal handler only sets a flag; this timer checks it every 50 ms on the event loop and
    // turns it into a session cancel.
    QObject::connect(&link->interruptWatch_, &QTimer::timeout, [&session] {
        if (Interrupted())
            session.Cancel();
    });
    link->interruptWatch_.start(50);
    return link;
}

bool FindBlock(TRS232& link, int waitSeconds)
{
    const bool found = link.Identify();
    if (found)
        return true;
    // Interrupted separates an abort asked for by the user from a block that stayed silent until
    // the wait ran out.
    if (Interrupted())
        Err(DicoText("AbandonBlocNonTrouve", "Abandon demandé : le bloc n'a pas été trouvé."));
    else
        Err(DicoText("BlocMuetSurPort", "Le bloc ne répond pas sur le port %1 (abandon après %2 s).",
                     FromCp1252(link.Port), waitSeconds));
    return false;
}

} // namespace ziv::cli
