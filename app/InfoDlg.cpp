/*
 * Builds the wait window shown while a link procedure works: a sunken panel holding a bold message
 * that a 500 ms timer blinks, and an ABANDONNER toggle. The user cannot close it; only Close,
 * which sets closing_, lets closeEvent through. MakeWaitWindow wraps the dialog in a handle that
 * reaches it through a QPointer, so calls made after the window's owner has deleted it do nothing.
 */
#include "app/InfoDlg.h"

#include "model/Dictionary.h"
#include "model/Text.h"
#include "ui/Pictures.h"
#include "ui/WindowStyle.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace ziv {

TInfoDlg::TInfoDlg(QWidget* owner, const QString& exeDir)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("InfoDlg"));
    setWindowTitle(DicoText("TitreInformation", "Information :"));
    setFixedSize(504, 117);
    FillBackground(this, clSkyBlue);

    pnPanel1_ = new QFrame(this);
    pnPanel1_->setObjectName(QStringLiteral("Panel1"));
    pnPanel1_->setGeometry(8, 8, 487, 33);
    pnPanel1_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    FillBackground(pnPanel1_, clMoneyGreen);

    lbMessage_ = new QLabel(QStringLiteral("Message..."), pnPanel1_);
    lbMessage_->setObjectName(QStringLiteral("stMessage"));
    QFont f = lbMessage_->font();
    f.setBold(true);
    f.setPixelSize(19);
    lbMessage_->setFont(f);
    lbMessage_->move(1, 1);
    lbMessage_->resize(485, 31);

    pbAbandonner_ = new QPushButton(DicoText("BoutonAbandonner", "ABANDONNER"), this);
    pbAbandonner_->setObjectName(QStringLiteral("pbAbandonner"));
    pbAbandonner_->setGeometry(191, 64, 135, 41);
    pbAbandonner_->setFlat(true);
    pbAbandonner_->setCheckable(true);
    pbAbandonner_->setAutoDefault(false);
    const QPixmap glyph = LoadOptionalPicture(exeDir, pictos::Abandonner.name);
    if (!glyph.isNull()) {
        pbAbandonner_->setIcon(glyph);
        pbAbandonner_->setIconSize(glyph.size());
    }
    // A toggle that a second click does not raise: once down it is the abort request.
    connect(pbAbandonner_, &QPushButton::clicked, this, [this] { pbAbandonner_->setChecked(true); });

    timer1_ = new QTimer(this);
    timer1_->setObjectName(QStringLiteral("Timer1"));
    timer1_->setInterval(500);
    connect(timer1_, &QTimer::timeout, this, &TInfoDlg::Timer1Timer);
    timer1_->start();
}

TInfoDlg::~TInfoDlg() = default;

// Flipping visibility every 500 ms shows the message for half a second and hides it for half a
// second.
void TInfoDlg::Timer1Timer() { lbMessage_->setHidden(!lbMessage_->isHidden()); }

void TInfoDlg::SetMessage(const std::string& text) { lbMessage_->setText(FromCp1252(text)); }

void TInfoDlg::HideAbort() { pbAbandonner_->hide(); }

void TInfoDlg::Show()
{
    if (!isVisible())
        show();
}

bool TInfoDlg::IsShown() const { return isVisible(); }

bool TInfoDlg::AbortDown() const { return pbAbandonner_->isChecked(); }

// closing_ is set first, so any close event that follows is accepted rather than ignored. The
// timer is stopped before the window hides.
void TInfoDlg::Close()
{
    closing_ = true;
    FormClose();
    hide();
}

void TInfoDlg::FormClose() { timer1_->stop(); }

void TInfoDlg::reject()
{
    // No way out for the user: the procedure that showed the window closes it.
}

void TInfoDlg::closeEvent(QCloseEvent* event)
{
    // Close requests from the window system, or from anything other than Close, are ignored.
    if (!closing_) {
        event->ignore();
        return;
    }
    FormClose();
    QDialog::closeEvent(event);
}

namespace {
class TInfoDlgHandle final : public IWaitWindow {
public:
    explicit TInfoDlgHandle(TInfoDlg* dlg)
        : dlg_(dlg)
    {
    }
    // The QPointer reads null once the owner has deleted the dialog, and deleting null does
    // nothing.
    ~TInfoDlgHandle() override { delete dlg_.data(); }
    void SetMessage(const std::string& text) override
    {
        if (dlg_)
            dlg_->SetMessage(text);
    }
    void HideAbort() override
    {
        if (dlg_)
            dlg_->HideAbort();
    }
    void Show() override
    {
        if (dlg_)
            dlg_->Show();
    }
    // A dialog that is already gone counts as not shown and as not aborted.
    bool IsShown() const override { return dlg_ && dlg_->IsShown(); }
    bool AbortDown() const override { return dlg_ && dlg_->AbortDown(); }
    void Close() override
    {
        if (dlg_)
            dlg_->Close();
    }

private:
    QPointer<TInfoDlg> dlg_;
};
} // namespace

std::unique_ptr<IWaitWindow> MakeWaitWindow(QWidget* owner, const QString& exeDir)
{
    // The dialog is created hidden; the procedure calls Show when it needs it.
    return std::make_unique<TInfoDlgHandle>(new TInfoDlg(owner, exeDir));
}

} // namespace ziv
