#include "tester/TesterFrame.h"
#include "ui/LadderSheet.h"
#include "ui/Pictures.h"
#include "ui/WindowStyle.h"

#include "model/Programme.h"
#include "model/Text.h"

#include <QBitmap>
#include <QDir>
#include <QFrame>
#include <QIcon>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTabBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <tuple>

namespace ziv {

TTesterFrame::TTesterFrame(TAppContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx)
{
    setObjectName(QStringLiteral("TesterFrame"));
    resize(792, 600);
    FillBackground(this, clSkyBlue);

    toolbar_ = new QFrame(this);
    toolbar_->setObjectName(QStringLiteral("tbTester"));
    toolbar_->setGeometry(0, 0, 792, 29);
    auto* layout = new QHBoxLayout(toolbar_);
    layout->setContentsMargins(2, 1, 2, 1);
    layout->setSpacing(2);
    layout->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    pbFermer1_ = new QToolButton(toolbar_);
    pbFermer1_->setObjectName(QStringLiteral("pbFermer1"));
    pbFermer1_->setIcon(GlyphIcon(ctx_.ExeDir, "Fermer.bmp", QStyle::SP_DialogCloseButton, style()));
    pbFermer1_->setIconSize(QSize(24, 24));
    pbFermer1_->setToolTip(QStringLiteral("Fermer"));
    pbFermer1_->setAutoRaise(true);
    pbFermer1_->setFixedSize(27, 27);
    layout->addWidget(pbFermer1_);
    connect(pbFermer1_, &QToolButton::clicked, this, &TTesterFrame::pbFermer1Click);

    pbOuvrirProg_ = AddToolButton(toolbar_, "pbOuvrirProg", QStringLiteral("Ouvrir"));
    pbUploadProg_ = AddToolButton(toolbar_, "pbUploadProg", QStringLiteral("Lire le bloc"));

    // The run button: a flat toggle without caption that stays down until pressed again.
    pbRun_ = new QToolButton(toolbar_);
    pbRun_->setObjectName(QStringLiteral("pbRun"));
    pbRun_->setCheckable(true);
    pbRun_->setAutoRaise(true);
    // Four pictures: up, disabled, pressed, down.
    QIcon run = GlyphIcon(ctx_.ExeDir, "RunHaut.bmp", QStyle::SP_MediaPlay, style());
    for (const auto& [file, mode, state] : {std::tuple{"RunInactif.bmp", QIcon::Disabled, QIcon::Off},
                                           std::tuple{"RunInactif.bmp", QIcon::Disabled, QIcon::On},
                                           std::tuple{"RunAppui.bmp", QIcon::Active, QIcon::On},
                                           std::tuple{"RunBas.bmp", QIcon::Normal, QIcon::On}}) {
        const QIcon picture = GlyphIcon(ctx_.ExeDir, file, QStyle::SP_MediaPlay, style());
        run.addPixmap(picture.pixmap(24, 24), mode, state);
    }
    pbRun_->setIcon(run);
    pbRun_->setIconSize(QSize(24, 24));
    pbRun_->setFixedSize(27, 27);
    QFont runFont = pbRun_->font();
    runFont.setBold(true);
    pbRun_->setFont(runFont);
    QPalette runPal = pbRun_->palette();
    runPal.setColor(QPalette::ButtonText, clLime);
    pbRun_->setPalette(runPal);
    pbRun_->setEnabled(false);
    layout->addWidget(pbRun_);

    EtatConnexion_ = new QLabel(toolbar_);
    EtatConnexion_->setObjectName(QStringLiteral("EtatConnexion"));
    EtatConnexion_->setFixedSize(25, 23);
    layout->addWidget(EtatConnexion_);

    tcEquation_ = new QTabBar(this);
    tcEquation_->setObjectName(QStringLiteral("tcEquation"));
    tcEquation_->setGeometry(3, 34, 787, 23);
    tcEquation_->setExpanding(false);
    tcEquation_->setDrawBase(false);
    QPalette tabPal = tcEquation_->palette();
    tabPal.setColor(QPalette::WindowText, clBlue);
    tcEquation_->setPalette(tabPal);

    dgEquation_ = CreateLadderSheet(this, QRect(3, 56, 786, 371));

    pBas_ = new QFrame(this);
    pBas_->setObjectName(QStringLiteral("pBas"));
    pBas_->setGeometry(4, 432, 785, 113);
    FillBackground(pBas_, clCream);

    gbTensionBat_ = new QGroupBox(QStringLiteral("Tension batterie"), pBas_);
    gbTensionBat_->setObjectName(QStringLiteral("gbTensionBat"));
    gbTensionBat_->setGeometry(8, 8, 201, 97);
    eTensionBat_ = new QLineEdit(QStringLiteral("0"), gbTensionBat_);
    eTensionBat_->setObjectName(QStringLiteral("eTensionBat"));
    eTensionBat_->setReadOnly(true);
    eTensionBat_->setGeometry(16, 32, 121, 37);
    eTensionBat_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont vf = eTensionBat_->font();
    vf.setBold(true);
    vf.setPixelSize(24);
    eTensionBat_->setFont(vf);
    QPalette vp = eTensionBat_->palette();
    vp.setColor(QPalette::Base, Qt::black);
    vp.setColor(QPalette::Text, clLime);
    eTensionBat_->setPalette(vp);
    auto* unit = new QLabel(QStringLiteral("V"), gbTensionBat_);
    unit->setObjectName(QStringLiteral("lbUniteTension"));
    unit->setFont(vf);
    unit->setGeometry(144, 32, 33, 37);

    ScruteEtatBit_ = new QTimer(this);
    ScruteEtatBit_->setObjectName(QStringLiteral("ScruteEtatBit"));
    ScruteEtatBit_->setInterval(250);

    if (ctx_.Translator)
        ctx_.Translator->TranslateControls(this);
    if (!ctx_.Link)
        pbUploadProg_->hide();
    hide();
}

TTesterFrame::~TTesterFrame() = default;

void TTesterFrame::RebuildTabs()
{
    FillEquationTabs(tcEquation_, ctx_.Programme);
}

void TTesterFrame::RefreshSheet()
{
    dgEquation_->viewport()->update();
}

void TTesterFrame::WithdrawTransferButtons()
{
    pbUploadProg_->hide();
    pbRun_->setChecked(false);
    pbRun_->setEnabled(false);
}

void TTesterFrame::OfferTransferButtons()
{
    pbUploadProg_->show();
}

void TTesterFrame::pbFermer1Click()
{
    hide();
    emit FrameClosed();
}

} // namespace ziv
