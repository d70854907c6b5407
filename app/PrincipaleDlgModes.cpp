// The home screen's modes and buttons: the frames shown and closed, the files dropped, the
// dialogs the buttons open, and the window's close.
#include "app/PrincipaleDlg.h"

#include "app/AboutBox.h"
#include "app/ConfigRSDlg.h"
#include "app/VirtualBlockDlg.h"
#include "document/ProgramDocument.h"
#include "editor/DevelopperFrame.h"
#include "model/Dictionary.h"
#include "model/Programme.h"
#include "sim/port/VirtualPort.h"
#include "tester/TesterFrame.h"

#include <QCloseEvent>
#include <QMimeData>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>

namespace ziv {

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
    if (host_->Closed() || !data || !data->hasUrls() || data->urls().size() != 1 || !data->urls().front().isLocalFile())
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
        host_->ClearJobStatus();
    }
}

void TPrincipaleDlg::pbFlasherClick()
{
    if (flasher_) {
        flasher_->exec();
        host_->ClearJobStatus();
    }
}

void TPrincipaleDlg::pbEtalonnageBatClick()
{
    if (etalonBat_) {
        etalonBat_->exec();
        // The calibration's raw reading ("A = 7E") is no news on the home screen.
        host_->ClearJobStatus();
    }
}

void TPrincipaleDlg::pbBlocVirtuelClick()
{
    if (!blocVirtuel_) {
        blocVirtuel_ =
            new TVirtualBlockDlg(SharedVirtualBlock(), ctx_.Document ? &ctx_.Document->Programme() : nullptr, this);
        blocVirtuel_->setAttribute(Qt::WA_DeleteOnClose);
        blocVirtuel_->setWindowFlag(Qt::Window);
    } else {
        static_cast<TVirtualBlockDlg*>(blocVirtuel_.data())->Rename();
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
    if (ctx_.Prompt)
        ctx_.Prompt->OpenUrl(QString::fromLatin1(MakerUrl));
}

void TPrincipaleDlg::pbConfigPortClick()
{
    // The link is not replaced under a running job: the user waits for it to end.
    if (host_->LinkBusy()) {
        if (ctx_.Prompt)
            ctx_.Prompt->MessageBox(DicoText("TitreConfigRS", "Config RS232"), host_->LinkBusyReason(),
                                    BoxStyle::Warning);
        return;
    }
    // A probe of the ports lets the link's own port go, so that it is probed too; the link
    // opens again when the dialog closes.
    bool released = false;
    TConfigRSOptions dialogOptions;
    dialogOptions.Enumerator = ctx_.Ports;
    dialogOptions.ReleaseLink = [this, &released] { released = host_->ReleaseLink() || released; };
    auto dialog = std::make_unique<TConfigRSDlg>(ctx_.SettingsPath, ctx_.Prompt, this, dialogOptions);
    if (dialog->exec() != QDialog::Accepted) {
        if (released && !host_->Link())
            host_->OpenSerialLink();
        return;
    }
    host_->ReopenLink();
}

// ---- Closing ----

void TPrincipaleDlg::closeEvent(QCloseEvent* event)
{
    // Already on its way out, once the link's job has ended.
    if (host_->WaitingForLink()) {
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
    if (!closeConfirmed_ && !host_->Closed() && host_->Document() && host_->Document()->IsModified() && ctx_.Prompt &&
        ctx_.Prompt->MessageBox(DicoText("TitreQuitter", "Quitter"),
                                DicoText("QuitterNonEnregistre",
                                         "Le programme en cours n'a pas été enregistré : ses modifications "
                                         "seront perdues. Quitter quand même ?"),
                                BoxStyle::Question) == BoxAnswer::No) {
        event->ignore();
        return;
    }
    // A job that still runs on the link is cancelled; the window closes when it has ended
    // (within one exchange), without waiting here.
    if (host_->LinkBusy()) {
        closeConfirmed_ = true;
        event->ignore();
        host_->WhenLinkIdle([this] { close(); });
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
    if (host_->Document() && host_->Document()->IsModified() && ctx_.Prompt &&
        ctx_.Prompt->MessageBox(DicoText("TitreFermerMode", "Fermer le mode"),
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
    if (host_->Closed())
        return;
    developperFrame_->SetDocument(nullptr);
    host_->Close();
    static const char* const names[4] = {"LedRouge", "LedVerte", "LedOrange", "LedRougeEteint"};
    for (int i = 0; i < 4; ++i) {
        leds_[i] = QPixmap();
        host_->Trace(QLatin1String(names[i]));
    }
}

} // namespace ziv
