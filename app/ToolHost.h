#pragma once
// The tool's host: what every mode shares, apart from any window. It owns the configuration,
// the dictionary and the translations, the link session and the watch of its adapter, the
// station's records, their sender and the release gate, and the one program document; it is the link's host
// and the frames' (their TAppContext). The home screen shows what it says (the status line,
// the caption, whether the link is offered) from its state and its signals.
#include "app/Dico.h"
#include "link/Host.h"
#include "link/LineHealth.h"
#include "link/PortEnumerator.h"
#include "paths/InstallPaths.h"
#include "ui/AppContext.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace ziv {

class TConfigSysteme;
class TLinkSession;
class TPortWatch;
class TProgramDocument;
class TRecordSender;
class TReleaseGate;
class TStationRecords;

struct TToolOptions {
    QString ExePath; // full path of the executable: its files are looked for beside it first
    QString DataDir; // the installed data folder; empty: the one compiled in
    QString UserConfigDir; // the user's folder for the settings file; empty: the platform's
    IPrompt* Prompt = nullptr; // every message box of the windows
    // Called with the name of each creation and release step as it runs.
    std::function<void(const QString& step)> Trace;
    // The ports of the machine, watched for the link's adapter (null: the machine's own),
    // every PortWatchMs (<= 0: only when a test calls PortWatch()->Poll()).
    IPortEnumerator* Enumerator = nullptr;
    int PortWatchMs = 1000;
};

class TToolHost : public QObject, public ILinkHost {
    Q_OBJECT
public:
    // Finds the tool's files, reads the settings file (addressing table, language), loads
    // the dictionary, opens the link and the records, and makes the empty program.
    explicit TToolHost(const TToolOptions& options, QObject* parent = nullptr);
    ~TToolHost() override;

    // ILinkHost: the status line, the program's caption, the dictionary, the information
    // window of an identification (owned by the modal dialog in front, else by the window).
    void SetStatus(const std::string& text) override;
    void SetCaption(const std::string& text) override;
    std::string LookupText(const std::string& key) override;
    std::unique_ptr<IWaitWindow> CreateWaitWindow() override;
    // The window that the information windows belong to, and whose caption this is.
    void SetWindow(QWidget* window) { window_ = window; }

    // The status line's text and tooltip, as last said.
    QString Status() const { return status_; }
    QString StatusTip() const { return statusTip_; }
    void ShowStatus(const QString& text);
    // Back on the home screen: what the jobs of a closed mode or dialog said goes; why
    // there is no link stays.
    void ClearJobStatus();
    // The caption: the program's, or the block's that the link identified last.
    QString Caption() const { return blockCaption_ ? blockCaptionText_ : ownCaption_; }
    void SetOwnCaption(const QString& text);
    void SetBlockCaption(const std::string& text);
    // The caption names the block no more (the link went, or the block stopped answering).
    void DropBlockCaption();

    // ---- The link ----
    TLinkSession* Link() const { return link_.get(); }
    // What needs the link is offered (the link opened, and its adapter is there); the panel
    // of the in-process virtual block is offered while the link is that block.
    bool LinkOffered() const { return linkOffered_; }
    bool VirtualBlockOffered() const { return virtualBlockOffered_; }
    // Opens the link on the settings' port (or on port, when given: an adapter back under
    // another name). quiet: no message box when it does not open.
    void OpenSerialLink(const std::string& port = {}, bool quiet = false);
    // The link's figures (nothing without a link) and its port as the windows show it.
    std::optional<TLineHealth> LineHealth() const;
    QString ShownLinkPort() const;
    // Why the link cannot be replaced now (a job runs), "" when it can.
    QString LinkBusyReason() const;
    bool LinkBusy() const;
    // The serial settings: the link lets its port go for a probe (true when it did), and
    // opens again once the settings have changed (after its job, cancelled, has ended).
    bool ReleaseLink();
    void ReopenLink();
    // Runs then once the link has no job: at once when idle, else after cancelling the
    // running job, when it has ended (the caller goes on meanwhile).
    void WhenLinkIdle(std::function<void()> then);
    bool WaitingForLink() const { return waitingForLink_ > 0; }
    // The watch of the machine's ports, started once the window has been drawn (or now).
    TPortWatch* PortWatch();
    void StartPortWatch();
    bool PortWatchStarted() const { return portWatch_ != nullptr; }
    // The link's adapter was unplugged, or came back under name.
    void LinkAdapterLost();
    void LinkAdapterBack(const std::string& name);

    // ---- What the modes share ----
    TAppContext& Context() { return ctx_; }
    TProgramDocument* Document() const { return document_.get(); }
    const TDico* Dico() const { return dico_.get(); }
    ITranslator& Translator() { return translator_; }
    int Langue() const { return langue_; }
    QString SettingsPath() const { return ctx_.SettingsPath; }
    QString PicturesDir() const { return ctx_.ExeDir; }
    IPrompt* Prompt() const { return options_.Prompt; }
    // The station's database of records and the factory's server ("" : none).
    QString RecordDatabase() const { return recordDatabase_; }
    QString RecordServer() const { return ctx_.RecordServer; }
    // The release gate that every way of flashing asks (it says whether the settings want it).
    const TReleaseGate* Gate() const { return gate_.get(); }

    // Releases the dictionary, the link, the program and the configuration, in that order.
    void Close();
    bool Closed() const { return closed_; }
    void Trace(const QString& step) const;

signals:
    void StatusChanged(const QString& text);
    void StatusTipChanged(const QString& tip);
    void CaptionChanged(const QString& caption);
    // LinkOffered or VirtualBlockOffered changed.
    void LinkOfferChanged();
    // A job of the link has ended: the line's figures have moved.
    void LinkJobEnded();

private:
    void OpenRecords();
    void WarnIfSettingsUnreadable();
    void ReleaseCurrentDico();
    void OfferLink(bool offered, std::optional<bool> virtualBlock = std::nullopt);
    void DropLink();
    void OnLinkJobEnded();

    TToolOptions options_;
    TAppContext ctx_;
    TInstallPaths paths_;
    QPointer<QWidget> window_;

    std::unique_ptr<TConfigSysteme> config_;
    int langue_ = 0;
    std::shared_ptr<TDico> dico_; // also the current dictionary of the process while the host lives
    TTranslator translator_{nullptr};
    TQtTranslations qtTranslations_; // Qt's own texts in the same language
    std::unique_ptr<ILinkHost> linkHost_; // this host, for the link: its captions are the block's
    std::unique_ptr<TLinkSession> link_;
    std::unique_ptr<TStationRecords> records_;
    std::unique_ptr<TRecordSender> sender_;
    std::unique_ptr<TReleaseGate> gate_;
    QString recordDatabase_;
    std::unique_ptr<TProgramDocument> document_;

    QString status_;
    QString statusTip_;
    QString linkReason_; // the status line's text saying why there is no link
    QString ownCaption_; // the caption set by the program's side
    QString blockCaptionText_;
    bool blockCaption_ = false; // the caption names a block
    bool linkOffered_ = false;
    bool virtualBlockOffered_ = false;
    bool closed_ = false;
    int waitingForLink_ = 0; // actions put off until the link's job has ended

    std::unique_ptr<IPortEnumerator> ownEnumerator_;
    IPortEnumerator* enumerator_ = nullptr;
    TPortWatch* portWatch_ = nullptr;
    bool adapterLost_ = false; // the link's adapter is unplugged: the link waits for it
};

// The settings file of an executable: its full path with the extension replaced by ".INI".
QString SettingsPathOf(const QString& exePath);

} // namespace ziv
