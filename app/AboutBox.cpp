/*
 * A fixed-size about dialog laid out by absolute geometry. It shows the product picture, name,
 * version and the maker's contact lines over coloured panels, and a label styled as a link. The
 * dialog filters that label's events: a left-button release on it asks the prompt to open the
 * maker's web address, and OK accepts the dialog.
 */
#include "app/AboutBox.h"
#include "ui/WindowStyle.h"

#include "model/Dictionary.h"
#include "ui/Pictures.h"
#include "ui/Prompt.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

namespace ziv {

TAboutBox::TAboutBox(IPrompt* prompt, const QString& exeDir, QWidget* parent)
    : QDialog(parent,
              Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                  Qt::WindowCloseButtonHint)
    , prompt_(prompt)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(DicoText("TitreAPropos", "A propos"));
    // The size is fixed because every child is placed at absolute coordinates inside 400 by 253.
    setFixedSize(400, 253);
    FillBackground(this, clSkyBlue);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setGeometry(8, 8, 385, 169);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    FillBackground(panel, clMoneyGreen);

    auto* productImage = new QLabel(panel);
    productImage->setObjectName(QStringLiteral("ProgramIcon"));
    productImage->setGeometry(6, 8, 159, 127);
    productImage->setScaledContents(true);
    // The picture is optional: the label is still built when the file is absent from exeDir.
    productImage->setPixmap(LoadOptionalPicture(exeDir, pictos::Produit.name));

    auto* productName = new QLabel(DicoText("NomProduit", "Paramétrage des ZIV8O5"), panel);
    productName->setObjectName(QStringLiteral("ProductName"));
    productName->move(176, 8);
    productName->adjustSize();

    auto* version = new QLabel(DicoText("VersionProduit", "Version %1", "1.21"), panel);
    version->setObjectName(QStringLiteral("Version"));
    version->move(176, 24);
    version->adjustSize();

    auto* details = new QLabel(panel);
    details->setObjectName(QStringLiteral("Comments"));
    details->setGeometry(173, 40, 205, 95);
    details->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    details->setWordWrap(true);
    details->setText(QString::fromUtf8(MakerName) + QLatin1Char('\n') +
                     DicoText("ServiceTechnique", "Service technique") + QLatin1Char('\n') +
                     DicoText("TelephoneServiceTechnique", "Tél. : %1", "00 00 00 00 00") +
                     QStringLiteral("\ncontact@brenvaux.example.org"));

    lbLabel1_ = new QLabel(QString::fromLatin1(MakerUrlText), panel);
    lbLabel1_->setObjectName(QStringLiteral("Label1"));
    lbLabel1_->move(32, 144);
    StyleAsLink(lbLabel1_);
    // The dialog watches the label's events, since a QLabel has no clicked signal.
    lbLabel1_->installEventFilter(this);

    pbOk_ = new QPushButton(DicoText("BoutonOK", "OK"), this);
    pbOk_->setObjectName(QStringLiteral("OKButton"));
    pbOk_->setGeometry(8, 192, 385, 49);
    pbOk_->setDefault(true);
    connect(pbOk_, &QPushButton::clicked, this, &QDialog::accept);
}

void TAboutBox::Label1Click()
{
    // Without a prompt, the click does nothing.
    if (prompt_)
        prompt_->OpenUrl(QString::fromLatin1(MakerUrl));
}

bool TAboutBox::eventFilter(QObject* watched, QEvent* event)
{
    // Only a left-button release on the link label is consumed; every other event goes on to
    // QDialog.
    if (watched == lbLabel1_ && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        Label1Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace ziv
