#pragma once
// The block's port for one command: the link runs on its own thread, as in the tool; the
// command's thread prints what the link shows and passes Ctrl-C on to it.
#include "link/Host.h"
#include "link/LinkSession.h"
#include "model/Dictionary.h"

#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

namespace ziv {
class TRS232;
}

namespace ziv::cli {

struct TCliOptions;

// Status texts on standard error, on the main thread; the dictionary beside the executable
// when there is one, with the few texts the command line needs when there is none.
class TCliHost final : public ILinkHost {
public:
    TCliHost(const QString& settingsPath, const QString& dicoPath, int waitSeconds);
    void SetStatus(const std::string& text) override;
    // Quiet: the link's progress texts ("Lire No de Serie", "A = 7E") are not printed, for a
    // command whose own lines say what happens (the steps of an acceptance test).
    void SetQuiet(bool quiet) { quiet_ = quiet; }
    // Transient: the texts that follow each record sent and each value read back (as the
    // flash's phase tells) overwrite each other on a terminal, in any language.
    void SetTransient(bool transient) { transient_ = transient; }
    void SetCaption(const std::string& text) override { SetStatus(text); }
    std::string LookupText(const std::string& key) override { return Lookup(dico_, key); }
    std::unique_ptr<IWaitWindow> CreateWaitWindow() override;
    // A lookup that the link's thread may use: it holds its own copy of the texts.
    std::function<std::string(const std::string&)> Lookup() const;

private:
    static std::string Lookup(const TDico& dico, const std::string& key);
    int wait_;
    bool tty_ = false;
    bool quiet_ = false;
    bool transient_ = false;
    TDico dico_;
};

// The port of the settings file (or --port), with Ctrl-C caught and passed on to the link.
class TCliLink {
public:
    // Catches Ctrl-C, then opens the port; null after the message that says why it did not
    // open.
    static std::unique_ptr<TCliLink> Open(const TCliOptions& options, const QString& dicoPath);
    // With --verbose, says how the line did (TLineHealth) on standard error.
    ~TCliLink();
    TLinkSession& Session() { return *session_; }
    TCliHost& Host() { return host_; }
    const std::string& PortName() const { return line_.Port; }

private:
    TCliLink(const TCliOptions& options, const QString& dicoPath);
    TCliHost host_;
    TLineSettings line_;
    std::unique_ptr<TLinkSession> session_;
    QTimer interruptWatch_;
    bool verbose_ = false;
};

// Identification with the messages of the command line, as the first step of a job;
// false after a message.
bool FindBlock(TRS232& link, int waitSeconds);

} // namespace ziv::cli
