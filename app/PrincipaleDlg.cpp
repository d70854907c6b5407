#include "app/PrincipaleDlg.h"
#include "link/PortName.h"
#include "ui/WindowStyle.h"

#include "app/AboutBox.h"
#include "app/AffectMicDlg.h"
#include "app/BlocVirtuelDlg.h"
#include "app/ConfigRSDlg.h"
#include "app/DescriptifDlg.h"
#include "app/InfoDlg.h"
#include "app/LineHealthDlg.h"
#include "document/ProgramDocument.h"
#include "editor/DevelopperFrame.h"
#include "link/LinkSession.h"
#include "link/PortWatch.h"
#include "link/RS232.h"
#include "model/ConfigSysteme.h"
#include "model/Dictionary.h"
#include "model/IniFile.h"
#include "model/Programme.h"
#include "model/Text.h"
#include "records/RecordSender.h"
#include "records/RecordSettings.h"
#include "records/StationDatabase.h"
#include "sim/port/VirtualPort.h"
#include "tester/HistoriqueDlg.h"
#include "tester/TesterFrame.h"
#include "ui/Pictures.h"
#include "ui/TechnicalFilePrint.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

namespace ziv {

QString SettingsPathOf(const QString& exePath)
{
    const QFileInfo exe(exePath);
    return QDir(exe.absolutePath()).filePath(exe.completeBaseName() + QStringLiteral(".INI"));
}

namespace {

constexpr Qt::WindowFlags kBaseFlags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
constexpr Qt::WindowFlags kCloseBoxFlags = Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

// The main window as the link session's host: what the link says goes to the window, its
// captions as the block's.
class TLinkHostOf final : public ILinkHost {
public:
    explicit TLinkHostOf(TPrincipaleDlg& window)
        : window_(window)
    {
    }
    void SetStatus(const std::string& text) override { window_.SetStatus(text); }
    void SetCaption(const std::string& text) override { window_.SetBlockCaption(text); }
    std::string LookupText(const std::string& key) override { return window_.LookupText(key); }
    std::unique_ptr<IWaitWindow> CreateWaitWindow() override { return window_.CreateWaitWindow(); }

private:
    TPrincipaleDlg& window_;
};

} // namespace

TPrincipaleDlg::TPrincipaleDlg(const TPrincipaleOptions& options)
    : QWidget(nullptr, kBaseFlags | kCloseBoxFlags)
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
    exeDir_ = paths_.PicturesRoot;
    ctx_.ExeDir = exeDir_;
    ctx_.SettingsPath = paths_.SettingsPath;
    ctx_.StationPortChoices = [] {
        QStringList ports = TConfigRSDlg::PortChoices();
        for (int n = 1; n <= LineVirtualBlocks; ++n)
            ports << FromCp1252(LineVirtualPortName(n));
        return ports;
    };
    ctx_.Host = this;
    ctx_.Prompt = options_.Prompt;
    ctx_.Translator = &translator_;
    // The shell's dialogs that the developer mode opens on the program.
    ctx_.EditDescription = [](TProgramme& prog, QWidget* owner) {
        TDescriptifDlg dialog(prog, owner);
        return dialog.exec() == QDialog::Accepted;
    };
    ctx_.EditConnectors = [](TProgramme& prog, QWidget* owner) {
        TAffectMicDlg dialog(prog, owner);
        return dialog.exec() == QDialog::Accepted;
    };

    // 1. The window and its controls.
    BuildControls();
    // The port list, watched for the link's adapter being unplugged and plugged back, from
    // when the window has been drawn: listing the machine's ports takes longer than the
    // rest of the start (StartPortWatch).
    IPortEnumerator* enumerator = options_.Enumerator;
    if (!enumerator) {
        ownEnumerator_ = SystemPortEnumerator();
        enumerator = ownEnumerator_.get();
    }
    enumerator_ = enumerator;
    ctx_.Ports = enumerator;

    // 2. The system configuration; 3. the addressing table and the language.
    config_ = std::make_unique<TConfigSysteme>();
    ctx_.Config = config_.get();
    {
        const TIniFile settings(ctx_.SettingsPath);
        config_->LoadAddressing(settings);
        Trace(QStringLiteral("Adressage"));
        langue_ = ReadLangue(settings);
        Trace(QStringLiteral("Langue"));
    }

    // 4. The dictionary of that language, which is also the one of every text said
    // without a window (the port's reasons, the link session's refusals...).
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
        statusBar_->showMessage(settingsCopy.Text());
    WarnIfSettingsUnreadable();

    // 5. The link, before the frames: a frame created without a link hides its transfer buttons.
    OpenSerialLink();

    // The station's database of flash records: without it the tool works, and says so.
    OpenRecords();

    // 6. The LED pictures; a missing one ends the creation.
    LoadLedPictures();

    // The one program, held by the document that every change goes through: the frames
    // and the dialogs of every mode read it from there.
    document_ = std::make_unique<TProgramDocument>();
    ctx_.Document = document_.get();

    // 7. The two mode frames, not shown yet.
    developperFrame_ = new TDevelopperFrame(ctx_, this);
    connect(developperFrame_, &TDevelopperFrame::FrameClosed, this, &TPrincipaleDlg::FrameClosed);
    Trace(QStringLiteral("TDevelopperFrame"));
    testerFrame_ = new TTesterFrame(ctx_, this);
    connect(testerFrame_, &TTesterFrame::FrameClosed, this, &TPrincipaleDlg::FrameClosed);
    Trace(QStringLiteral("TTesterFrame"));

    // 8. The printing of the program's technical file (its PDF offered beside the program's
    // file). The frames took the document when they were made.
    ctx_.PrintTechnicalFile = [this](QWidget* owner) {
        if (ctx_.Document && ctx_.Prompt)
            PrintTechnicalFile(owner, ctx_.Document->Programme(), ctx_.Dico, *ctx_.Prompt, ctx_.Document->FilePath());
    };
    Trace(QStringLiteral("TProgramme"));

    // 9. The captions and the tooltips from the dictionary, the block's picture with its
    // words in the same language.
    translator_.TranslateControls(this);
    const QPixmap bloc = LoadOptionalPicture(exeDir_, PictureForLanguage(exeDir_, pictos::Bloc.name, langue_));
    if (!bloc.isNull())
        image_->setPixmap(bloc.scaled(image_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    SetHints();
    ownCaption_ = windowTitle();
    Trace(QStringLiteral("TranslateControls"));
}

TPortWatch* TPrincipaleDlg::PortWatch()
{
    StartPortWatch();
    return portWatch_;
}

void TPrincipaleDlg::StartPortWatch()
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

void TPrincipaleDlg::paintEvent(QPaintEvent* event)
{
    // Once the window has been drawn, what the first screen did not need.
    if (!portWatch_ && !laterStartPosted_) {
        laterStartPosted_ = true;
        QTimer::singleShot(0, this, &TPrincipaleDlg::StartPortWatch);
    }
    QWidget::paintEvent(event);
}

void TPrincipaleDlg::OpenRecords()
{
    const TRecordSettings settings = ReadRecordSettings(TIniFile(ctx_.SettingsPath));
    records_ = std::make_unique<TStationRecords>(settings.DatabasePath, settings.Station);
    // Without its database each flash says that its record was not kept.
    ctx_.Records = records_.get();
    QString error;
    if (!records_->Open(&error)) {
        statusBar_->showMessage(error);
        statusBar_->setToolTip(error);
    }
    ctx_.RecordServer = settings.Server;
    if (!settings.Server.isEmpty()) {
        sender_ = std::make_unique<TRecordSender>(settings.DatabasePath, settings.Server);
        ctx_.Sender = sender_.get();
        records_->SetOnAppended([sender = sender_.get()] { sender->Nudge(); });
    }
    ctx_.ShowHistory = [this, path = settings.DatabasePath, server = settings.Server](QWidget* owner) {
        THistoriqueDlg dialog(ctx_, path, server, owner);
        dialog.exec();
    };
}

void TPrincipaleDlg::pbHistoriqueClick()
{
    if (ctx_.ShowHistory)
        ctx_.ShowHistory(this);
}

TPrincipaleDlg::~TPrincipaleDlg()
{
    // The frames hold the context: they go before what it points to.
    delete developperFrame_;
    delete testerFrame_;
    if (records_)
        records_->SetOnAppended({});
    ctx_.Sender = nullptr;
    ctx_.Records = nullptr;
    ReleaseCurrentDico();
}

void TPrincipaleDlg::ReleaseCurrentDico()
{
    if (dico_ && CurrentDico().get() == dico_.get())
        SetCurrentDico(nullptr);
}

void TPrincipaleDlg::Trace(const QString& step) const
{
    if (options_.Trace)
        options_.Trace(step);
}

void TPrincipaleDlg::BuildControls()
{
    setObjectName(QStringLiteral("PrincipaleDlg"));
    ownCaption_ = QStringLiteral("Parametrage des ZIV8O5");
    setWindowTitle(ownCaption_);
    setFixedSize(ClientWidth, ClientHeight);
    setAcceptDrops(true); // a program file dropped on the window opens in developer mode
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    image_ = new QLabel(this);
    image_->setObjectName(QStringLiteral("Image"));
    image_->setGeometry(0, 32, 722, 457);
    image_->setAlignment(Qt::AlignCenter);

    logo_ = new QLabel(this);
    logo_->setObjectName(QStringLiteral("Logo"));
    logo_->setGeometry(-8, 0, 273, 81);
    logo_->setPixmap(LoadOptionalPicture(exeDir_, pictos::Logo.name));

    label2_ = new QLabel(QString::fromLatin1(MakerUrlText), this);
    label2_->setObjectName(QStringLiteral("Label2"));
    label2_->move(0, 80);
    StyleAsLink(label2_);
    label2_->installEventFilter(this);

    // The staircase of the three modes, rising to the right.
    pbDevelopper_ =
        ModeButton("pbDevelopper", QStringLiteral("DEVELOPPER "), pictos::Developper.name, 392, 408, 265, 65);
    pbTester_ = ModeButton("pbTester", QStringLiteral("TESTER "), pictos::Tester.name, 496, 328, 225, 65);
    pbFlasher_ = ModeButton("pbFlasher", QStringLiteral("FLASHER "), pictos::Flasher.name, 592, 248, 193, 65);
    connect(pbDevelopper_, &QPushButton::clicked, this, &TPrincipaleDlg::pbDevelopperClick);
    connect(pbTester_, &QPushButton::clicked, this, &TPrincipaleDlg::pbTesterClick);
    connect(pbFlasher_, &QPushButton::clicked, this, &TPrincipaleDlg::pbFlasherClick);

    // Their tooltips come with the dictionary (SetHints).
    pbConfigPort_ = PictureButton("pbConfigPort", pictos::ConfigPort.name, 696, 8);
    pbHelp_ = PictureButton("pbHelp", pictos::Aide.name, 744, 8);
    pbEtalonnageBat_ = PictureButton("pbEtalonnageBat", pictos::EtalonnageBat.name, 744, 120);
    pbHistorique_ = new QPushButton(this);
    pbHistorique_->setObjectName(QStringLiteral("pbHistorique"));
    pbHistorique_->setGeometry(648, 8, 41, 41);
    pbHistorique_->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    pbHistorique_->setIconSize(QSize(28, 28));
    connect(pbHistorique_, &QPushButton::clicked, this, &TPrincipaleDlg::pbHistoriqueClick);
    connect(pbConfigPort_, &QPushButton::clicked, this, &TPrincipaleDlg::pbConfigPortClick);
    connect(pbHelp_, &QPushButton::clicked, this, &TPrincipaleDlg::pbHelpClick);
    connect(pbEtalonnageBat_, &QPushButton::clicked, this, &TPrincipaleDlg::pbEtalonnageBatClick);
    pbBlocVirtuel_ = new QPushButton(DicoText("pbBlocVirtuel", "Bloc virtuel"), this);
    pbBlocVirtuel_->setObjectName(QStringLiteral("pbBlocVirtuel"));
    pbBlocVirtuel_->setGeometry(540, 214, 175, 26); // under the block's card, above the mode buttons
    pbBlocVirtuel_->hide();
    connect(pbBlocVirtuel_, &QPushButton::clicked, this, &TPrincipaleDlg::pbBlocVirtuelClick);

    statusBar_ = new QStatusBar(this);
    statusBar_->setObjectName(QStringLiteral("StatusBar"));
    statusBar_->setSizeGripEnabled(false);
    statusBar_->setGeometry(0, ClientHeight - StatusBarHeight, ClientWidth, StatusBarHeight);
    QPalette barPal = statusBar_->palette();
    barPal.setColor(QPalette::Window, QColor(240, 240, 240));
    statusBar_->setPalette(barPal);
    statusBar_->setAutoFillBackground(true);
    // The line's health: green, yellow or red by the share of retries, its figures in the
    // tooltip; a click opens its window.
    healthLight_ = new QLabel(statusBar_);
    healthLight_->setObjectName(QStringLiteral("SanteLigne"));
    healthLight_->setFixedSize(14, 14);
    healthLight_->setCursor(Qt::PointingHandCursor);
    healthLight_->installEventFilter(this);
    statusBar_->addPermanentWidget(healthLight_);
    auto* healthTimer = new QTimer(this);
    healthTimer->setInterval(500);
    connect(healthTimer, &QTimer::timeout, this, &TPrincipaleDlg::UpdateHealthLight);
    healthTimer->start();

    // Centred on the screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(ClientWidth / 2, ClientHeight / 2));
    }
}

QPushButton* TPrincipaleDlg::ModeButton(const char* name, const QString& caption, const char* picture, int left,
                                        int top, int width, int height)
{
    auto* b = new QPushButton(caption, this);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(left, top, width, height);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    QFont f(QStringLiteral("Comic Sans MS"), 18);
    f.setItalic(true);
    b->setFont(f);
    const QPixmap glyph = LoadOptionalPicture(exeDir_, QLatin1String(picture));
    if (!glyph.isNull()) {
        b->setIcon(glyph);
        b->setIconSize(glyph.size().boundedTo(QSize(height - 8, height - 8)));
    }
    return b;
}

QPushButton* TPrincipaleDlg::PictureButton(const char* name, const char* picture, int left, int top)
{
    auto* b = new QPushButton(this);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(left, top, 41, 41);
    const QPixmap glyph = LoadOptionalPicture(exeDir_, QLatin1String(picture));
    if (!glyph.isNull()) {
        b->setIcon(glyph);
        b->setIconSize(QSize(33, 33));
    }
    return b;
}

void TPrincipaleDlg::SetHints()
{
    pbConfigPort_->setToolTip(DicoText("BulleConfigPort", "Liaison série"));
    pbHelp_->setToolTip(DicoText("BulleAide", "A propos"));
    pbEtalonnageBat_->setToolTip(DicoText("BulleEtalonnageBat", "Etalonnage batterie"));
    pbHistorique_->setToolTip(DicoText("BulleHistorique", "Historique des flashages"));
}

void TPrincipaleDlg::SetDialogs(QDialog* aboutBox, QDialog* flasher, QDialog* etalonBat)
{
    aboutBox_ = aboutBox;
    flasher_ = flasher;
    etalonBat_ = etalonBat;
}

// A settings file that is there but cannot be read (a folder, no permission) would leave the
// tool without its addressing table and its port without a word: say so at start.
void TPrincipaleDlg::WarnIfSettingsUnreadable()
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

// ---- The serial link and the pictures ----

void TPrincipaleDlg::OfferLinkButtons(bool offered)
{
    pbFlasher_->setVisible(offered);
    pbTester_->setVisible(offered);
    pbEtalonnageBat_->setVisible(offered);
    if (offered) {
        if (developperFrame_)
            developperFrame_->OfferTransferButtons();
        if (testerFrame_)
            testerFrame_->OfferTransferButtons();
    } else {
        // Frames created before this point (the link was reopened) lose what needs the link.
        if (developperFrame_)
            developperFrame_->WithdrawTransferButtons();
        if (testerFrame_)
            testerFrame_->WithdrawTransferButtons();
    }
}

void TPrincipaleDlg::OpenSerialLink(const std::string& port, bool quiet)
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
    UpdateHealthLight();
    QString reason;
    if (link_->Valid()) {
        // Why there was no link is no longer so.
        if (!linkReason_.isEmpty() && statusBar_->currentMessage() == linkReason_)
            statusBar_->clearMessage();
        linkReason_.clear();
        // The jobs look their texts up on the link's thread: they get a copy of the dictionary.
        link_->SetLookup([dico = dico_ ? *dico_ : TDico()](const std::string& key) { return dico.LookupText(key); });
        ctx_.Link = link_.get();
        // After each job, the light says at once how the line did, and a block that no
        // longer answers is no longer named in the caption.
        connect(link_.get(), &TLinkSession::Idle, this, &TPrincipaleDlg::LinkJobEnded);
        // A link that opens after a start without one gives back what needs it.
        OfferLinkButtons(true);
        pbBlocVirtuel_->setVisible(settings.Port == VirtualPortName);
        return;
    }
    reason = link_->OpenError();
    link_.reset();
    ctx_.Link = nullptr;

    // The box says why too: the status bar under it is easily missed.
    if (options_.Prompt && !quiet) {
        QString text = dico_ ? dico_->Text("Mess1") : QString();
        if (!reason.isEmpty())
            text += (text.isEmpty() ? QString() : QStringLiteral("\n\n")) + reason;
        options_.Prompt->MessageBox(dico_ ? dico_->Text("TitreMess1") : QString(), text, BoxStyle::Warning);
    }
    // Without a link the home screen offers the developer mode, the about box and the serial
    // settings, through which the user may give a port that opens.
    OfferLinkButtons(false);
    pbBlocVirtuel_->hide();

    // Say why in plain words (the reason names the port).
    linkReason_ = reason.isEmpty()
        ? DicoText("PasDeLiaisonSur", "Pas de liaison avec le bloc sur %1", ShownPortName(settings.Port))
        : DicoText("PasDeLiaison", "Pas de liaison avec le bloc : %1", reason);
    statusBar_->showMessage(linkReason_);
}

void TPrincipaleDlg::LinkAdapterLost()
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
    statusBar_->showMessage(text);
    OfferLinkButtons(false);
    // The link goes once its job has ended; the watch still follows its adapter.
    WhenLinkIdle([this, text] {
        ctx_.Link = nullptr;
        link_.reset();
        DropBlockCaption();
        // What the job said on its way out does not hide why it ended.
        statusBar_->showMessage(text);
        UpdateHealthLight();
    });
}

void TPrincipaleDlg::LinkAdapterBack(const std::string& name)
{
    if (closed_ || !adapterLost_ || waitingForLink_ > 0)
        return;
    if (link_) { // the lost link has not gone yet: its job is still ending
        QTimer::singleShot(100, this, [this, name] { LinkAdapterBack(name); });
        return;
    }
    OpenSerialLink(name, true);
    if (link_)
        statusBar_->showMessage(
            DicoText("PortRetrouve", "Adaptateur rebranché : la liaison est rouverte sur %1.", ShownPortName(name)));
    else
        adapterLost_ = true; // it did not open: the next look tries again
}

void TPrincipaleDlg::UpdateHealthLight()
{
    if (!healthLight_)
        return;
    const std::optional<TLineHealth> health =
        link_ && link_->Valid() ? std::optional<TLineHealth>(link_->Health()) : std::nullopt;
    const QColor colour = LineHealthColour(health);
    healthLight_->setStyleSheet(
        QStringLiteral("background-color: %1; border: 1px solid #606060; border-radius: 7px;").arg(colour.name()));
    healthLight_->setToolTip(health ? DicoText("SanteTitre", "Santé de la ligne %1 :", ShownPortName(link_->Port())) +
                                     QLatin1Char('\n') + LineHealthLevelText(health) + QLatin1Char('\n') +
                                     DescribeLineHealth(*health)
                                    : LineHealthLevelText(health));
}

TLineHealthDlg* TPrincipaleDlg::ShowLineHealth()
{
    if (!healthDlg_)
        healthDlg_ = new TLineHealthDlg(
            [this]() -> std::optional<TLineHealth> {
                if (link_ && link_->Valid())
                    return link_->Health();
                return std::nullopt;
            },
            this);
    if (!healthDlg_->isVisible()) {
        // At the lower right of the main window, where the information window of a transfer,
        // in the middle, does not cover it.
        healthDlg_->adjustSize();
        const QRect frame = geometry();
        healthDlg_->move(frame.right() - healthDlg_->width() - 16, frame.bottom() - healthDlg_->height() - 40);
    }
    healthDlg_->show();
    healthDlg_->raise();
    return healthDlg_;
}

void TPrincipaleDlg::LoadLedPictures()
{
    Trace(QStringLiteral("LoadLedPictures"));
    static const char* const files[4] = {"LedRouge.bmp", "LedVerte.bmp", "LedOrange.bmp", "LedRougeEteint.bmp"};
    for (int i = 0; i < 4; ++i)
        leds_[i] = LoadTransparentPicture(exeDir_, QLatin1String(files[i]));
}

// ---- The modes ----

bool TPrincipaleDlg::HasCloseBox() const { return windowFlags().testFlag(Qt::WindowCloseButtonHint); }

void TPrincipaleDlg::SetCloseBox(bool on)
{
    if (HasCloseBox() == on)
        return;
    const bool visible = isVisible();
    const QPoint where = pos();
    setWindowFlag(Qt::WindowCloseButtonHint, on);
    setWindowFlag(Qt::WindowSystemMenuHint, on);
    // Changing the flags of a top-level window hides it.
    if (visible) {
        move(where);
        show();
    }
}

bool TPrincipaleDlg::FrameShown() const
{
    return (developperFrame_ && !developperFrame_->isHidden()) || (testerFrame_ && !testerFrame_->isHidden());
}

void TPrincipaleDlg::pbDevelopperClick()
{
    SetCloseBox(false);
    developperFrame_->setGeometry(0, 0, ClientWidth, ClientHeight - StatusBarHeight);
    developperFrame_->ShowForEditing();
}

void TPrincipaleDlg::pbTesterClick()
{
    SetCloseBox(false);
    testerFrame_->setGeometry(0, 0, ClientWidth, ClientHeight - StatusBarHeight);
    testerFrame_->RebuildTabs(); // the run button too: a start needs equations
    testerFrame_->show();
    testerFrame_->raise();
    testerFrame_->RefreshSheet();
}

void TPrincipaleDlg::OpenInDeveloperMode(const QString& path)
{
    pbDevelopperClick();
    developperFrame_->OpenProgramFile(path);
}

bool TPrincipaleDlg::OpenDroppedFile(const QString& path)
{
    if (!testerFrame_->isHidden() || developperFrame_->Busy())
        return false;
    if (developperFrame_->isHidden())
        pbDevelopperClick();
    return developperFrame_->OpenChosenFile(path);
}

QString TPrincipaleDlg::DroppableFile(const QMimeData* data) const
{
    if (closed_ || !data || !data->hasUrls() || data->urls().size() != 1 || !data->urls().front().isLocalFile())
        return {};
    if (!testerFrame_->isHidden() || developperFrame_->Busy())
        return {};
    return data->urls().front().toLocalFile();
}

void TPrincipaleDlg::dragEnterEvent(QDragEnterEvent* event)
{
    if (!DroppableFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TPrincipaleDlg::dropEvent(QDropEvent* event)
{
    const QString path = DroppableFile(event->mimeData());
    if (path.isEmpty())
        return;
    event->acceptProposedAction();
    // Opened once the drop has ended: the questions and warnings it may bring must not hold
    // the program the file came from.
    QMetaObject::invokeMethod(
        this, [this, path] { OpenDroppedFile(path); }, Qt::QueuedConnection);
}

void TPrincipaleDlg::FrameClosed()
{
    if (!FrameShown()) {
        SetCloseBox(true);
        // What the mode's jobs said belongs to the mode.
        ClearJobStatus();
    }
}

void TPrincipaleDlg::pbFlasherClick()
{
    if (flasher_) {
        flasher_->exec();
        ClearJobStatus();
    }
}

void TPrincipaleDlg::pbEtalonnageBatClick()
{
    if (etalonBat_) {
        etalonBat_->exec();
        // The calibration's raw reading ("A = 7E") is no news on the home screen.
        ClearJobStatus();
    }
}

void TPrincipaleDlg::pbBlocVirtuelClick()
{
    if (!blocVirtuel_) {
        blocVirtuel_ =
            new TBlocVirtuelDlg(SharedVirtualBlock(), ctx_.Document ? &ctx_.Document->Programme() : nullptr, this);
        blocVirtuel_->setAttribute(Qt::WA_DeleteOnClose);
        blocVirtuel_->setWindowFlag(Qt::Window);
    } else {
        static_cast<TBlocVirtuelDlg*>(blocVirtuel_.data())->Rename();
    }
    blocVirtuel_->show();
    blocVirtuel_->raise();
}

void TPrincipaleDlg::pbHelpClick()
{
    if (aboutBox_)
        aboutBox_->exec();
}

void TPrincipaleDlg::Label2Click()
{
    if (options_.Prompt)
        options_.Prompt->OpenUrl(QString::fromLatin1(MakerUrl));
}

void TPrincipaleDlg::pbConfigPortClick()
{
    // The link is not replaced under a running job: the user waits for it to end.
    if (link_ && link_->Busy()) {
        if (options_.Prompt)
            options_.Prompt->MessageBox(DicoText("TitreConfigRS", "Config RS232"),
                                        TLinkSession::BusyReason(link_->RunningJob()), BoxStyle::Warning);
        return;
    }
    // A probe of the ports lets the link's own port go, so that it is probed too; the link
    // opens again when the dialog closes.
    bool released = false;
    TConfigRSOptions dialogOptions;
    dialogOptions.Enumerator = enumerator_;
    dialogOptions.ReleaseLink = [this, &released] {
        if (!link_ || link_->Busy())
            return;
        ctx_.Link = nullptr;
        link_.reset();
        released = true;
    };
    auto dialog = std::make_unique<TConfigRSDlg>(ctx_.SettingsPath, options_.Prompt, this, dialogOptions);
    if (dialog->exec() != QDialog::Accepted) {
        if (released && !link_)
            OpenSerialLink();
        return;
    }
    // A job that started while the dialog was open is cancelled; the port is reopened
    // with the new settings once it has ended. The window does not wait meanwhile.
    WhenLinkIdle([this] {
        // Close the current port before the new one opens: it may be the same port.
        ctx_.Link = nullptr;
        link_.reset();
        // The block the caption named, and what the status bar said of it, were seen
        // through the link that goes.
        DropBlockCaption();
        statusBar_->clearMessage();
        OpenSerialLink();
    });
}

void TPrincipaleDlg::WhenLinkIdle(std::function<void()> then)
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

// ---- Closing ----

void TPrincipaleDlg::closeEvent(QCloseEvent* event)
{
    // Already on its way out, once the link's job has ended.
    if (waitingForLink_ > 0) {
        event->ignore();
        return;
    }
    // In a mode the window is not closed: the title bar's close (or the keys that close a
    // window) closes the mode, as the mode's own close button does.
    if (FrameShown()) {
        event->ignore();
        CloseShownMode();
        return;
    }
    // Changes that no file holds: the user says whether to quit all the same.
    if (!closeConfirmed_ && !closed_ && document_ && document_->IsModified() && options_.Prompt &&
        options_.Prompt->MessageBox(DicoText("TitreQuitter", "Quitter"),
                                    DicoText("QuitterNonEnregistre",
                                             "Le programme en cours n'a pas été enregistré : ses modifications "
                                             "seront perdues. Quitter quand même ?"),
                                    BoxStyle::Question) == BoxAnswer::No) {
        event->ignore();
        return;
    }
    // A job that still runs on the link is cancelled; the window closes when it has ended
    // (within one exchange), without waiting here.
    if (link_ && link_->Busy()) {
        closeConfirmed_ = true;
        event->ignore();
        WhenLinkIdle([this] { close(); });
        return;
    }
    FormClose();
    event->accept();
}

void TPrincipaleDlg::CloseShownMode()
{
    QWidget* frame = developperFrame_->isHidden() ? static_cast<QWidget*>(testerFrame_) : developperFrame_;
    auto* close = frame->findChild<QToolButton*>(QStringLiteral("pbFermer1"));
    // While the mode cannot be closed (a transfer runs) its button says so by being disabled.
    if (!close || !close->isEnabled())
        return;
    if (document_ && document_->IsModified() && options_.Prompt &&
        options_.Prompt->MessageBox(DicoText("TitreFermerMode", "Fermer le mode"),
                                    DicoText("FermerModeNonEnregistre",
                                             "Le programme en cours n'a pas été enregistré. Fermer le mode quand "
                                             "même ? Le programme reste dans l'outil, mais il sera perdu si l'outil "
                                             "est quitté sans l'enregistrer."),
                                    BoxStyle::Question) != BoxAnswer::Yes)
        return;
    close->click();
}

void TPrincipaleDlg::FormClose()
{
    if (closed_)
        return;
    closed_ = true;
    translator_.SetDico(nullptr);
    ctx_.Dico = nullptr;
    ReleaseCurrentDico();
    dico_.reset();
    Trace(QStringLiteral("Dico"));
    ctx_.Link = nullptr;
    link_.reset();
    Trace(QStringLiteral("TRS232"));
    developperFrame_->SetDocument(nullptr);
    ctx_.Document = nullptr;
    document_.reset();
    Trace(QStringLiteral("TProgramme"));
    ctx_.Config = nullptr;
    config_.reset();
    Trace(QStringLiteral("TConfigSysteme"));
    static const char* const names[4] = {"LedRouge", "LedVerte", "LedOrange", "LedRougeEteint"};
    for (int i = 0; i < 4; ++i) {
        leds_[i] = QPixmap();
        Trace(QLatin1String(names[i]));
    }
}

bool TPrincipaleDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == healthLight_ && event->type() == QEvent::MouseButtonRelease) {
        ShowLineHealth();
        return true;
    }
    if (watched == label2_ && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        Label2Click();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- What the link procedures and the editor use ----

void TPrincipaleDlg::SetStatus(const std::string& text) { statusBar_->showMessage(FromCp1252(text)); }

void TPrincipaleDlg::SetCaption(const std::string& text)
{
    ownCaption_ = FromCp1252(text);
    blockCaption_ = false;
    setWindowTitle(ownCaption_);
}

void TPrincipaleDlg::SetBlockCaption(const std::string& text)
{
    blockCaption_ = true;
    setWindowTitle(FromCp1252(text));
}

void TPrincipaleDlg::DropBlockCaption()
{
    if (!blockCaption_)
        return;
    blockCaption_ = false;
    setWindowTitle(ownCaption_);
}

void TPrincipaleDlg::LinkJobEnded()
{
    UpdateHealthLight();
    if (link_ && link_->Health().Level() == TLineHealth::TLevel::NoReply)
        DropBlockCaption();
}

void TPrincipaleDlg::ClearJobStatus()
{
    // Why there is no link stays said.
    if (linkReason_.isEmpty())
        statusBar_->clearMessage();
    else
        statusBar_->showMessage(linkReason_);
}

std::string TPrincipaleDlg::LookupText(const std::string& key)
{
    return dico_ ? dico_->LookupText(key) : std::string();
}

std::unique_ptr<IWaitWindow> TPrincipaleDlg::CreateWaitWindow()
{
    // Owned by the modal dialog in front, if any, so that its "ABANDONNER" button can be
    // pressed while that dialog blocks the other windows.
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner)
        owner = this;
    return MakeWaitWindow(owner, exeDir_);
}

} // namespace ziv
