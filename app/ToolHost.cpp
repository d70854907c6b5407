#include "app/ToolHost.h"

#include "app/InfoDlg.h"
#include "app/LinkFactory.h"
#include "document/ProgramDocument.h"
#include "link/LinkSession.h"
#include "link/PortName.h"
#include "link/PortWatch.h"
#include "model/ConfigSysteme.h"
#include "model/Dictionary.h"
#include "model/IniFile.h"
#include "model/Text.h"
#include "records/RecordSender.h"
#include "records/RecordSettings.h"
#include "records/StationDatabase.h"
#include "sim/port/VirtualPort.h"
#include "station/ReleaseGate.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QWidget>

namespace ziv {

QString SettingsPathOf(const QString& exePath)
{
    const QFileInfo exe(exePath);
    return QDir(exe.absolutePath()).filePath(exe.completeBaseName() + QStringLiteral(".INI"));
}

namespace {

// The host as the link session's host: what the link says goes to the status line, its
// captions as the block's.
class TLinkHostOf final : public ILinkHost {
public:
    explicit TLinkHostOf(TToolHost& host)
        : host_(host)
    {
    }
    void SetStatus(const std::string& text) override { host_.SetStatus(text); }
    void SetCaption(const std::string& text) override { host_.SetBlockCaption(text); }
    std::string LookupText(const std::string& key) override { return host_.LookupText(key); }
    std::unique_ptr<IWaitWindow> CreateWaitWindow() override { return host_.CreateWaitWindow(); }

private:
    TToolHost& host_;
};

} // namespace

TToolHost::TToolHost(const TToolOptions& options, QObject* parent)
    : QObject(parent)
    , options_(options)
    , linkHost_(std::make_unique<TLinkHostOf>(*this))
{
    // Where the files are: beside the executable, else in the installed data folder; the
    // settings file in use may be the user's copy, made now from the shipped one.
    TInstallPlaces places = PlacesOf(options_.ExePath);
    if (!options_.DataDir.isEmpty())
        places.DataDir = options_.DataDir;
    if (!options_.UserConfigDir.isEmpty())
        places.UserConfigDir = options_.UserConfigDir;
    paths_ = FindInstallPaths(places);
    TSettingsCopyFailure settingsCopy;
    const bool settingsCopied = PrepareUserSettings(paths_, &settingsCopy);
    ctx_.ExeDir = paths_.PicturesRoot;
    ctx_.SettingsPath = paths_.SettingsPath;
    ctx_.StationPortChoices = [] {
        QStringList ports = PortChoices();
        for (int n = 1; n <= LineVirtualBlocks; ++n)
            ports << FromCp1252(LineVirtualPortName(n));
        return ports;
    };
    ctx_.Host = this;
    ctx_.Prompt = options_.Prompt;
    ctx_.Translator = &translator_;
    // The port list, watched for the link's adapter being unplugged and plugged back, from
    // when the window has been drawn: listing the machine's ports takes longer than the
    // rest of the start (StartPortWatch).
    enumerator_ = options_.Enumerator;
    if (!enumerator_) {
        ownEnumerator_ = SystemPortEnumerator();
        enumerator_ = ownEnumerator_.get();
    }
    ctx_.Ports = enumerator_;

    // The system configuration; the addressing table and the language.
    config_ = std::make_unique<TConfigSysteme>();
    ctx_.Config = config_.get();
    {
        const TIniFile settings(ctx_.SettingsPath);
        config_->LoadAddressing(settings);
        Trace(QStringLiteral("Adressage"));
        langue_ = ReadLangue(settings);
        Trace(QStringLiteral("Langue"));
    }

    // The dictionary of that language, which is also the one of every text said without a
    // window (the port's reasons, the link session's refusals...).
    dico_ = std::make_shared<TDico>();
    dico_->LoadDico(paths_.DicoPath, langue_);
    SetCurrentDico(dico_);
    translator_.SetDico(dico_.get());
    ctx_.Dico = dico_.get();
    Trace(QStringLiteral("Dico"));
    // Qt's boxes, buttons and file dialogs in the same language, and the numbers and dates
    // of every window.
    QString missingTranslation;
    if (!qtTranslations_.Install(langue_, QString(), &missingTranslation))
        qWarning("Qt translation not found: %s", qPrintable(missingTranslation));
    // What went wrong with the settings file, in that language (an unreadable file gives
    // the language 0).
    if (!settingsCopied)
        ShowStatus(settingsCopy.Text());
    WarnIfSettingsUnreadable();

    // The link, before the frames: a frame created without a link hides its transfer buttons.
    OpenSerialLink();
    // The station's database of flash records: without it the tool works, and says so.
    OpenRecords();
    // The one program, held by the document that every change goes through: the frames
    // and the dialogs of every mode read it from there.
    document_ = std::make_unique<TProgramDocument>();
    ctx_.Document = document_.get();
}

TToolHost::~TToolHost()
{
    if (records_)
        records_->SetOnAppended({});
    ctx_.Sender = nullptr;
    ctx_.Records = nullptr;
    ctx_.Gate = nullptr;
    ReleaseCurrentDico();
}

void TToolHost::Trace(const QString& step) const
{
    if (options_.Trace)
        options_.Trace(step);
}

void TToolHost::ReleaseCurrentDico()
{
    if (dico_ && CurrentDico().get() == dico_.get())
        SetCurrentDico(nullptr);
}

// A settings file that is there but cannot be read (a folder, no permission) would leave the
// tool without its addressing table and its port without a word: say so at start.
void TToolHost::WarnIfSettingsUnreadable()
{
    const QFileInfo info(ctx_.SettingsPath);
    if (!info.exists() && !info.isSymLink())
        return;
    QString why;
    if (info.isDir())
        why = DicoText("ReglagesEstUnDossier", "c'est un dossier");
    else {
        QFile file(ctx_.SettingsPath);
        if (file.open(QIODevice::ReadOnly))
            return;
        why = file.errorString();
    }
    if (options_.Prompt)
        options_.Prompt->MessageBox(DicoText("TitreReglagesIllisibles", "Paramétrage des ZIV8O5"),
                                    DicoText("ReglagesIllisibles",
                                             "Le fichier de réglages %1 ne peut pas être lu (%2). L'outil démarre "
                                             "sans table d'adressage et avec les réglages de liaison par défaut.",
                                             QDir::toNativeSeparators(ctx_.SettingsPath), why),
                                    BoxStyle::Warning);
}

void TToolHost::OpenRecords()
{
    const TRecordSettings settings = ReadRecordSettings(TIniFile(ctx_.SettingsPath));
    recordDatabase_ = settings.DatabasePath;
    records_ = std::make_unique<TStationRecords>(settings.DatabasePath, settings.Station);
    // Without its database each flash says that its record was not kept.
    ctx_.Records = records_.get();
    QString error;
    if (!records_->Open(&error)) {
        ShowStatus(error);
        statusTip_ = error;
        emit StatusTipChanged(error);
    }
    ctx_.RecordServer = settings.Server;
    // The gate reads the list where the records keep it (the sender refreshes the station's
    // copy of the server's list at each contact).
    gate_ = std::make_unique<TReleaseGate>(settings);
    ctx_.Gate = gate_.get();
    if (!settings.Server.isEmpty()) {
        sender_ = std::make_unique<TRecordSender>(settings.DatabasePath, settings.Server);
        ctx_.Sender = sender_.get();
        records_->SetOnAppended([sender = sender_.get()] { sender->Nudge(); });
    }
}

// ---- The status line and the caption ----

void TToolHost::ShowStatus(const QString& text)
{
    status_ = text;
    emit StatusChanged(text);
}

void TToolHost::SetStatus(const std::string& text) { ShowStatus(FromCp1252(text)); }

void TToolHost::ClearJobStatus() { ShowStatus(linkReason_); }

void TToolHost::SetCaption(const std::string& text) { SetOwnCaption(FromCp1252(text)); }

void TToolHost::SetOwnCaption(const QString& text)
{
    ownCaption_ = text;
    blockCaption_ = false;
    emit CaptionChanged(ownCaption_);
}

void TToolHost::SetBlockCaption(const std::string& text)
{
    blockCaption_ = true;
    blockCaptionText_ = FromCp1252(text);
    emit CaptionChanged(blockCaptionText_);
}

void TToolHost::DropBlockCaption()
{
    if (!blockCaption_)
        return;
    blockCaption_ = false;
    emit CaptionChanged(ownCaption_);
}

std::string TToolHost::LookupText(const std::string& key) { return dico_ ? dico_->LookupText(key) : std::string(); }

std::unique_ptr<IWaitWindow> TToolHost::CreateWaitWindow()
{
    // Owned by the modal dialog in front, if any, so that its "ABANDONNER" button can be
    // pressed while that dialog blocks the other windows.
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner)
        owner = window_;
    return MakeWaitWindow(owner, ctx_.ExeDir);
}

// ---- The link ----

void TToolHost::OfferLink(bool offered, std::optional<bool> virtualBlock)
{
    linkOffered_ = offered;
    if (virtualBlock)
        virtualBlockOffered_ = *virtualBlock;
    emit LinkOfferChanged();
}

void TToolHost::DropLink()
{
    ctx_.Link = nullptr;
    link_.reset();
}

void TToolHost::OpenSerialLink(const std::string& port, bool quiet)
{
    Trace(QStringLiteral("OpenSerialLink"));
    TLineSettings settings = ReadLineSettings(TIniFile(ctx_.SettingsPath));
    if (!port.empty())
        settings.Port = port;
    link_ = std::make_unique<TLinkSession>(*linkHost_, settings);
    adapterLost_ = false;
    // Its adapter is watched from now on (a port the list does not hold is not).
    if (portWatch_)
        portWatch_->Follow(0, settings.Port);
    if (link_->Valid()) {
        // Why there was no link is no longer so.
        if (!linkReason_.isEmpty() && status_ == linkReason_)
            ShowStatus(QString());
        linkReason_.clear();
        // The jobs look their texts up on the link's thread: they get a copy of the dictionary.
        link_->SetLookup([dico = dico_ ? *dico_ : TDico()](const std::string& key) { return dico.LookupText(key); });
        ctx_.Link = link_.get();
        // After each job, the light says at once how the line did, and a block that no
        // longer answers is no longer named in the caption.
        connect(link_.get(), &TLinkSession::Idle, this, &TToolHost::OnLinkJobEnded);
        // A link that opens after a start without one gives back what needs it.
        OfferLink(true, settings.Port == VirtualPortName);
        emit LinkJobEnded();
        return;
    }
    const QString reason = link_->OpenError();
    DropLink();

    // The box says why too: the status line under it is easily missed.
    if (options_.Prompt && !quiet) {
        QString text = dico_ ? dico_->Text("Mess1") : QString();
        if (!reason.isEmpty())
            text += (text.isEmpty() ? QString() : QStringLiteral("\n\n")) + reason;
        options_.Prompt->MessageBox(dico_ ? dico_->Text("TitreMess1") : QString(), text, BoxStyle::Warning);
    }
    // Without a link the home screen offers the developer mode, the about box and the serial
    // settings, through which the user may give a port that opens.
    OfferLink(false, false);
    emit LinkJobEnded();

    // Say why in plain words (the reason names the port).
    linkReason_ = reason.isEmpty()
        ? DicoText("PasDeLiaisonSur", "Pas de liaison avec le bloc sur %1", ShownPortName(settings.Port))
        : DicoText("PasDeLiaison", "Pas de liaison avec le bloc : %1", reason);
    ShowStatus(linkReason_);
}

void TToolHost::OnLinkJobEnded()
{
    emit LinkJobEnded();
    if (link_ && link_->Health().Level() == TLineHealth::TLevel::NoReply)
        DropBlockCaption();
}

std::optional<TLineHealth> TToolHost::LineHealth() const
{
    if (link_ && link_->Valid())
        return link_->Health();
    return std::nullopt;
}

QString TToolHost::ShownLinkPort() const { return link_ ? ShownPortName(link_->Port()) : QString(); }

bool TToolHost::LinkBusy() const { return link_ && link_->Busy(); }

QString TToolHost::LinkBusyReason() const
{
    return LinkBusy() ? TLinkSession::BusyReason(link_->RunningJob()) : QString();
}

bool TToolHost::ReleaseLink()
{
    if (!link_ || link_->Busy())
        return false;
    DropLink();
    return true;
}

void TToolHost::ReopenLink()
{
    // A job that started while the settings were changed is cancelled; the port is
    // reopened with the new settings once it has ended. Nobody waits meanwhile.
    WhenLinkIdle([this] {
        // Close the current port before the new one opens: it may be the same port.
        DropLink();
        // The block the caption named, and what the status line said of it, were seen
        // through the link that goes.
        DropBlockCaption();
        ShowStatus(QString());
        OpenSerialLink();
    });
}

void TToolHost::WhenLinkIdle(std::function<void()> then)
{
    if (!link_ || !link_->Busy()) {
        then();
        return;
    }
    ++waitingForLink_;
    link_->Cancel();
    // Queued: the session has finished delivering its job's result before it goes.
    connect(
        link_.get(), &TLinkSession::Idle, this,
        [this, then = std::move(then)] {
            --waitingForLink_;
            then();
        },
        Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
}

TPortWatch* TToolHost::PortWatch()
{
    StartPortWatch();
    return portWatch_;
}

void TToolHost::StartPortWatch()
{
    if (portWatch_ || closed_)
        return;
    portWatch_ = new TPortWatch(*enumerator_, options_.PortWatchMs, this);
    connect(portWatch_, &TPortWatch::AdapterLost, this, [this](int key, const std::string&) {
        if (key == 0)
            LinkAdapterLost();
    });
    connect(portWatch_, &TPortWatch::AdapterBack, this, [this](int key, const std::string& name) {
        if (key == 0)
            LinkAdapterBack(name);
    });
    if (link_)
        portWatch_->Follow(0, link_->Port());
}

void TToolHost::LinkAdapterLost()
{
    if (closed_ || !link_ || adapterLost_)
        return;
    adapterLost_ = true;
    const std::string port = link_->Port();
    // The running job ends at once, without its attempts; nothing else is started.
    const QString running = link_->RunningJob();
    link_->MarkPortLost();
    QString text = TLinkSession::PortLostText(port);
    if (running.contains(QLatin1String("flash"), Qt::CaseInsensitive))
        text += QLatin1Char(' ') +
            DicoText("PortPerduFlashage",
                     "Le flashage est interrompu : le bloc contient un programme incomplet, flashez-le de nouveau.");
    linkReason_ = text;
    ShowStatus(text);
    OfferLink(false);
    // The link goes once its job has ended; the watch still follows its adapter.
    WhenLinkIdle([this, text] {
        DropLink();
        DropBlockCaption();
        // What the job said on its way out does not hide why it ended.
        ShowStatus(text);
        emit LinkJobEnded();
    });
}

void TToolHost::LinkAdapterBack(const std::string& name)
{
    if (closed_ || !adapterLost_ || waitingForLink_ > 0)
        return;
    if (link_) { // the lost link has not gone yet: its job is still ending
        QTimer::singleShot(100, this, [this, name] { LinkAdapterBack(name); });
        return;
    }
    OpenSerialLink(name, true);
    if (link_)
        ShowStatus(
            DicoText("PortRetrouve", "Adaptateur rebranché : la liaison est rouverte sur %1.", ShownPortName(name)));
    else
        adapterLost_ = true; // it did not open: the next look tries again
}

// ---- Closing ----

void TToolHost::Close()
{
    if (closed_)
        return;
    closed_ = true;
    translator_.SetDico(nullptr);
    ctx_.Dico = nullptr;
    ReleaseCurrentDico();
    dico_.reset();
    Trace(QStringLiteral("Dico"));
    DropLink();
    Trace(QStringLiteral("TRS232"));
    ctx_.Document = nullptr;
    document_.reset();
    Trace(QStringLiteral("TProgramme"));
    ctx_.Config = nullptr;
    config_.reset();
    Trace(QStringLiteral("TConfigSysteme"));
}

} // namespace ziv
