/*
 * Builds and runs the main window around its tool host. The constructor creates the host first,
 * then fills the shared context with the dialogs the modes call. It then builds the controls,
 * wires the host's signals to the status bar, caption, link offer and health light, loads the LED
 * pictures, and creates both mode frames. A missing LED picture throws out of the constructor. The
 * destructor frees the frames and dialogs before the host, because they hold its context. The
 * first paint posts the start of the port watch, and an event filter turns clicks on the health
 * light and the link label into actions.
 */
#include "app/PrincipaleDlg.h"
#include "ui/WindowStyle.h"

#include "app/AboutBox.h"
#include "app/AffectMicDlg.h"
#include "app/DescriptifDlg.h"
#include "app/LineHealthDlg.h"
#include "document/ProgramDocument.h"
#include "editor/DevelopperFrame.h"
#include "model/Dictionary.h"
#include "model/Programme.h"
#include "sim/port/VirtualPort.h"
#include "tester/HistoriqueDlg.h"
#include "tester/TesterFrame.h"
#include "ui/Pictures.h"
#include "ui/TechnicalFilePrint.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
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

namespace {

// The close box and system menu are kept apart from the base flags so that SetCloseBox can switch
// them off while a mode is shown.
constexpr Qt::WindowFlags kBaseFlags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
constexpr Qt::WindowFlags kCloseBoxFlags = Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

} // namespace

// The header declares host_ before ctx_ and exeDir_, so the host exists when the context reference
// and the pictures folder are taken from it.
TPrincipaleDlg::TPrincipaleDlg(const TToolOptions& options)
    : QWidget(nullptr, kBaseFlags | kCloseBoxFlags)
    , host_(std::make_unique<TToolHost>(options))
    , ctx_(host_->Context())
    , exeDir_(host_->PicturesDir())
{
    host_->SetWindow(this);
    // The shell's dialogs that the developer mode opens on the program, and the history of
    // the records.
    ctx_.EditDescription = [](TProgramme& prog, QWidget* owner) {
        TDescriptifDlg dialog(prog, owner);
        return dialog.exec() == QDialog::Accepted;
    };
    ctx_.EditConnectors = [](TProgramme& prog, QWidget* owner) {
        TAffectMicDlg dialog(prog, owner);
        return dialog.exec() == QDialog::Accepted;
    };
    // Reads the host's record database and server at each call, so later changes to them are seen.
    ctx_.ShowHistory = [this](QWidget* owner) {
        THistoriqueDlg dialog(ctx_, host_->RecordDatabase(), host_->RecordServer(), owner);
        dialog.exec();
    };

    // The window and its controls, showing what the host says.
    BuildControls();
    connect(host_.get(), &TToolHost::StatusChanged, this, &TPrincipaleDlg::ShowStatus);
    connect(host_.get(), &TToolHost::StatusTipChanged, sbStatusBar_, &QWidget::setToolTip);
    connect(host_.get(), &TToolHost::CaptionChanged, this, &QWidget::setWindowTitle);
    connect(host_.get(), &TToolHost::LinkOfferChanged, this, &TPrincipaleDlg::ShowLinkOffer);
    connect(host_.get(), &TToolHost::LinkJobEnded, this, &TPrincipaleDlg::UpdateHealthLight);
    // The host already set its status, tooltip and link offer while it was built, before these
    // connections existed, so the current values are pulled once here.
    ShowStatus(host_->Status());
    sbStatusBar_->setToolTip(host_->StatusTip());
    UpdateHealthLight();
    // Both frame pointers are still null, so only the buttons are set and the frame part returns
    // early.
    ShowLinkOffer(); // the frames, made with the link or without, know already

    // The LED pictures; a missing one ends the creation.
    LoadLedPictures();

    // The two mode frames, not shown yet.
    developperFrame_ = new TDevelopperFrame(ctx_, this);
    // FrameClosed gives back the close box and clears the job status only when neither frame
    // remains shown.
    connect(developperFrame_, &TDevelopperFrame::FrameClosed, this, &TPrincipaleDlg::FrameClosed);
    // The developer mode's program digest, beside the line's health while the frame shows.
    sbStatusBar_->insertPermanentWidget(0, developperFrame_->lbEmpreinte());
    host_->Trace(QStringLiteral("TDevelopperFrame"));
    testerFrame_ = new TTesterFrame(ctx_, this);
    connect(testerFrame_, &TTesterFrame::FrameClosed, this, &TPrincipaleDlg::FrameClosed);
    host_->Trace(QStringLiteral("TTesterFrame"));

    // The printing of the program's technical file (its PDF offered beside the program's
    // file). The frames took the document when they were made.
    ctx_.PrintTechnicalFile = [this](QWidget* owner) {
        // Does nothing unless both a document and a prompt are present.
        if (ctx_.Document && ctx_.Prompt)
            PrintTechnicalFile(owner, ctx_.Document->Programme(), ctx_.Dico, *ctx_.Prompt, ctx_.Document->FilePath());
    };
    host_->Trace(QStringLiteral("TProgramme"));

    // The captions and the tooltips from the dictionary, the block's picture with its
    // words in the same language.
    host_->Translator().TranslateControls(this);
    // The language picks the picture file. The picture is optional, so when it is missing the
    // label stays empty.
    const QPixmap bloc = LoadOptionalPicture(exeDir_, PictureForLanguage(exeDir_, pictos::Bloc.name, host_->Langue()));
    // Scaled into the label's 722x457 area, keeping its proportions.
    if (!bloc.isNull())
        imImage_->setPixmap(bloc.scaled(imImage_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    SetHints();
    // The host keeps the translated title as its own caption, so a block caption that is dropped
    // falls back to it.
    host_->SetOwnCaption(windowTitle());
    host_->Trace(QStringLiteral("TranslateControls"));
}

TPrincipaleDlg::~TPrincipaleDlg()
{
    // The frames and the dialogs hold the context: they go before the host.
    delete developperFrame_;
    delete testerFrame_;
    delete healthDlg_;
    // The QPointer is null once the dialog has closed itself, since it deletes on close, so this
    // delete is then a no-op.
    delete blocVirtuel_.data();
    // Cut before the host goes, so none of its signals reach this window during its destruction.
    host_->disconnect(this);
    host_.reset();
}

void TPrincipaleDlg::paintEvent(QPaintEvent* event)
{
    // Once the window has been drawn, what the first screen did not need.
    if (!host_->PortWatchStarted() && !laterStartPosted_) {
        laterStartPosted_ = true;
        QTimer::singleShot(0, host_.get(), &TToolHost::StartPortWatch);
    }
    QWidget::paintEvent(event);
}

void TPrincipaleDlg::pbHistoriqueClick()
{
    if (ctx_.ShowHistory)
        ctx_.ShowHistory(this);
}

void TPrincipaleDlg::BuildControls()
{
    setObjectName(QStringLiteral("PrincipaleDlg"));
    setWindowTitle(QStringLiteral("Parametrage des ZIV8O5"));
    // The mode frames later cover 792x553 of this 792x574 area; the status bar takes the last 21
    // pixels.
    setFixedSize(ClientWidth, ClientHeight);
    setAcceptDrops(true); // a program file dropped on the window opens in developer mode
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    imImage_ = new QLabel(this);
    imImage_->setObjectName(QStringLiteral("Image"));
    imImage_->setGeometry(0, 32, 722, 457);
    imImage_->setAlignment(Qt::AlignCenter);

    auto* logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("Logo"));
    logo->setGeometry(-8, 0, 273, 81);
    // A missing logo gives a null pixmap and an empty label.
    logo->setPixmap(LoadOptionalPicture(exeDir_, pictos::Logo.name));

    lbLabel2_ = new QLabel(QString::fromLatin1(MakerUrlText), this);
    lbLabel2_->setObjectName(QStringLiteral("Label2"));
    lbLabel2_->move(0, 80);
    StyleAsLink(lbLabel2_);
    // The event filter turns a left-button release on this label into Label2Click.
    lbLabel2_->installEventFilter(this);

    // The staircase of the three modes, rising to the right.
    pbDevelopper_ =
        ModeButton("pbDevelopper", QStringLiteral("DEVELOPPER "), pictos::Developper.name, 392, 408, 265, 65);
    // Each step sits about 100 pixels right and 80 up from the one before, and each button is 32
    // to 40 pixels narrower.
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
    // A standard style icon, since no picture file is used for this button.
    pbHistorique_->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    pbHistorique_->setIconSize(QSize(28, 28));
    connect(pbHistorique_, &QPushButton::clicked, this, &TPrincipaleDlg::pbHistoriqueClick);
    connect(pbConfigPort_, &QPushButton::clicked, this, &TPrincipaleDlg::pbConfigPortClick);
    connect(pbHelp_, &QPushButton::clicked, this, &TPrincipaleDlg::pbHelpClick);
    connect(pbEtalonnageBat_, &QPushButton::clicked, this, &TPrincipaleDlg::pbEtalonnageBatClick);
    pbBlocVirtuel_ = new QPushButton(DicoText("pbBlocVirtuel", "Bloc virtuel"), this);
    pbBlocVirtuel_->setObjectName(QStringLiteral("pbBlocVirtuel"));
    pbBlocVirtuel_->setGeometry(540, 214, 175, 26); // under the block's card, above the mode buttons
    // Shown only when ShowLinkOffer finds the virtual block offered.
    pbBlocVirtuel_->hide();
    connect(pbBlocVirtuel_, &QPushButton::clicked, this, &TPrincipaleDlg::pbBlocVirtuelClick);

    sbStatusBar_ = new QStatusBar(this);
    sbStatusBar_->setObjectName(QStringLiteral("StatusBar"));
    sbStatusBar_->setSizeGripEnabled(false);
    // At the foot of the window: y = 574 - 21 = 553, across the full 792 pixels.
    sbStatusBar_->setGeometry(0, ClientHeight - StatusBarHeight, ClientWidth, StatusBarHeight);
    QPalette barPal = sbStatusBar_->palette();
    barPal.setColor(QPalette::Window, QColor(240, 240, 240));
    sbStatusBar_->setPalette(barPal);
    sbStatusBar_->setAutoFillBackground(true);
    // The line's health: green, yellow or red by the share of retries, its figures in the
    // tooltip; a click opens its window.
    lbHealthLight_ = new QLabel(sbStatusBar_);
    lbHealthLight_->setObjectName(QStringLiteral("SanteLigne"));
    lbHealthLight_->setFixedSize(14, 14);
    lbHealthLight_->setCursor(Qt::PointingHandCursor);
    lbHealthLight_->installEventFilter(this);
    sbStatusBar_->addPermanentWidget(lbHealthLight_);
    auto* healthTimer = new QTimer(this);
    // Polled every 500 ms as well as after each link job, so the light follows the line between
    // jobs.
    healthTimer->setInterval(500);
    connect(healthTimer, &QTimer::timeout, this, &TPrincipaleDlg::UpdateHealthLight);
    healthTimer->start();

    // Centred on the screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Centre of the available area minus half the window (396, 287) gives the top-left corner.
        move(area.center() - QPoint(ClientWidth / 2, ClientHeight / 2));
    }
}

// Flat italic button with an optional icon. The icon is kept within the button's height minus 8,
// so 57x57 for a 65-pixel button.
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

// A 41x41 button whose 33x33 icon leaves 4 pixels on each side; a missing picture leaves it
// without an icon.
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

// Run after TranslateControls, so these four tooltips also come from the dictionary in use.
void TPrincipaleDlg::SetHints()
{
    pbConfigPort_->setToolTip(DicoText("BulleConfigPort", "Liaison série"));
    pbHelp_->setToolTip(DicoText("BulleAide", "A propos"));
    pbEtalonnageBat_->setToolTip(DicoText("BulleEtalonnageBat", "Etalonnage batterie"));
    pbHistorique_->setToolTip(DicoText("BulleHistorique", "Historique des flashages"));
}

// The window only keeps these pointers and never deletes them. A null pointer makes its button do
// nothing.
void TPrincipaleDlg::SetDialogs(QDialog* aboutBox, QDialog* flasher, QDialog* etalonBat)
{
    aboutBox_ = aboutBox;
    flasher_ = flasher;
    etalonBat_ = etalonBat;
}

// ---- What the host says ----

void TPrincipaleDlg::ShowStatus(const QString& text)
{
    // An empty text clears the message rather than showing a blank one.
    if (text.isEmpty())
        sbStatusBar_->clearMessage();
    else
        sbStatusBar_->showMessage(text);
}

void TPrincipaleDlg::ShowLinkOffer()
{
    const bool offered = host_->LinkOffered();
    pbFlasher_->setVisible(offered);
    pbTester_->setVisible(offered);
    pbEtalonnageBat_->setVisible(offered);
    pbBlocVirtuel_->setVisible(host_->VirtualBlockOffered());
    // During construction this runs before the frames exist, so only the home screen's buttons are
    // set.
    if (!developperFrame_ || !testerFrame_)
        return;
    if (offered) {
        developperFrame_->OfferTransferButtons();
        testerFrame_->OfferTransferButtons();
    } else {
        // Frames created before this point (the link was reopened) lose what needs the link.
        developperFrame_->WithdrawTransferButtons();
        testerFrame_->WithdrawTransferButtons();
    }
}

void TPrincipaleDlg::UpdateHealthLight()
{
    // No value when there is no valid link; the colour and level text then show that state.
    const std::optional<TLineHealth> health = host_->LineHealth();
    const QColor colour = LineHealthColour(health);
    // A 7-pixel radius on the 14x14 label draws a round light.
    lbHealthLight_->setStyleSheet(
        QStringLiteral("background-color: %1; border: 1px solid #606060; border-radius: 7px;").arg(colour.name()));
    // With a health, the tooltip names the port, then the level, then the figures. Without one it
    // gives only the level text.
    lbHealthLight_->setToolTip(health ? DicoText("SanteTitre", "Santé de la ligne %1 :", host_->ShownLinkPort()) +
                                       QLatin1Char('\n') + LineHealthLevelText(health) + QLatin1Char('\n') +
                                       DescribeLineHealth(*health)
                                      : LineHealthLevelText(health));
}

void TPrincipaleDlg::ShowLineHealth()
{
    // Created on the first click and kept until the destructor. The dialog gets a function that
    // asks the host for the current health at each call.
    if (!healthDlg_)
        healthDlg_ = new TLineHealthDlg([host = host_.get()] { return host->LineHealth(); }, this);
    // Placed only when hidden, so a window the user has moved stays where it is while open.
    if (!healthDlg_->isVisible()) {
        // At the lower right of the main window, where the information window of a transfer,
        // in the middle, does not cover it.
        healthDlg_->adjustSize();
        const QRect frame = geometry();
        // 16 pixels in from the right edge and 40 up from the bottom, clear of the status bar.
        healthDlg_->move(frame.right() - healthDlg_->width() - 16, frame.bottom() - healthDlg_->height() - 40);
    }
    healthDlg_->show();
    healthDlg_->raise();
}

// LoadTransparentPicture throws when a file cannot be read, and the throw leaves the constructor.
// LedsLoaded tests the green one at index 1.
void TPrincipaleDlg::LoadLedPictures()
{
    host_->Trace(QStringLiteral("LoadLedPictures"));
    static const char* const files[4] = {"LedRouge.bmp", "LedVerte.bmp", "LedOrange.bmp", "LedRougeEteint.bmp"};
    for (int i = 0; i < 4; ++i)
        leds_[i] = LoadTransparentPicture(exeDir_, QLatin1String(files[i]));
}

bool TPrincipaleDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Any button's release on the light opens the health window; the link label reacts only to the
    // left button.
    if (watched == lbHealthLight_ && event->type() == QEvent::MouseButtonRelease) {
        ShowLineHealth();
        // Returning true consumes the event, so the label gets nothing further.
        return true;
    }
    if (watched == lbLabel2_ && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        Label2Click();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace ziv
