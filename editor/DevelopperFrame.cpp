#include "editor/DevelopperFrame.h"
#include "ui/LadderSheet.h"
#include "ui/Pictures.h"
#include "ui/WindowStyle.h"

#include "ui/LabeledEdit.h"
#include "model/Programme.h"
#include "model/Text.h"

#include <QBitmap>
#include <QComboBox>
#include <QDir>
#include <QIcon>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QTableWidget>
#include <QToolButton>

namespace ziv {

namespace {

QToolButton* GlyphButton(QWidget* bar, const char* name, const QIcon& glyph, const QString& hint)
{
    auto* b = new QToolButton(bar);
    b->setObjectName(QLatin1String(name));
    b->setIcon(glyph);
    b->setIconSize(QSize(24, 24));
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setFixedSize(27, 27);
    bar->layout()->addWidget(b);
    return b;
}

QWidget* Toolbar(QWidget* parent, const char* name, int top, int width)
{
    auto* bar = new QFrame(parent);
    bar->setObjectName(QLatin1String(name));
    bar->setGeometry(0, top, width, 29);
    bar->setFrameStyle(QFrame::NoFrame);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(2, 1, 2, 1);
    layout->setSpacing(2);
    layout->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return bar;
}

TLabeledEdit* CounterEdit(QWidget* parent, const char* name, const QString& label, int left, int top)
{
    auto* e = new TLabeledEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(true);
    e->setText(QStringLiteral("0"));
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont f = e->font();
    f.setBold(true);
    f.setPixelSize(19);
    e->setFont(f);
    QPalette pal = e->palette();
    pal.setColor(QPalette::Base, clBlack);
    pal.setColor(QPalette::Text, clLime);
    e->setPalette(pal);
    QFont lf = e->EditLabel()->font();
    lf.setBold(true);
    lf.setPixelSize(16);
    e->SetLabelFont(lf);
    e->EditLabel()->setText(label);
    e->PlaceWithLabel(left, top, 57, 29);
    return e;
}

} // namespace

TDevelopperFrame::TDevelopperFrame(TAppContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx)
{
    setObjectName(QStringLiteral("DevelopperFrame"));
    resize(800, 600);
    FillBackground(this, clSkyBlue);

    BuildProgrammeToolbar();
    BuildEquationToolbar();
    BuildSheet();
    BuildInformationPanel();

    // The transfer buttons have nothing to talk to without a link.
    if (!ctx_.Link) {
        pbDownloadProg_->hide();
        pbUploadProg_->hide();
    }
    if (ctx_.Translator)
        ctx_.Translator->TranslateControls(this);
    hide();
}

TDevelopperFrame::~TDevelopperFrame() = default;

void TDevelopperFrame::BuildProgrammeToolbar()
{
    tbProgramme_ = Toolbar(this, "tbProgramme", 0, 800);
    pbfermer1_ = GlyphButton(tbProgramme_, "pbfermer1",
                             GlyphIcon(ctx_.ExeDir, "Fermer.bmp", QStyle::SP_DialogCloseButton, style()),
                             QStringLiteral("Fermer"));
    connect(pbfermer1_, &QToolButton::clicked, this, &TDevelopperFrame::pbfermer1Click);
    pbNouveauProg_ = AddToolButton(tbProgramme_, "pbNouveauProg", QStringLiteral("Nouveau"));
    pbOuvrirProg_ = AddToolButton(tbProgramme_, "pbOuvrirProg", QStringLiteral("Ouvrir"));
    pbEnregistrerProg_ = AddToolButton(tbProgramme_, "pbEnregistrerProg", QStringLiteral("Enregistrer"));
    pbEnregistrerProg_->setEnabled(false);
    pbDownloadProg_ = AddToolButton(tbProgramme_, "pbDownloadProg", QStringLiteral("Flasher le bloc"));
    pbDownloadProg_->setEnabled(false);
    pbUploadProg_ = AddToolButton(tbProgramme_, "pbUploadProg", QStringLiteral("Lire le bloc"));
    EtatConnexion_ = new QLabel(tbProgramme_);
    EtatConnexion_->setObjectName(QStringLiteral("EtatConnexion"));
    EtatConnexion_->setFixedSize(25, 23);
    tbProgramme_->layout()->addWidget(EtatConnexion_);
    pbPrint_ = AddToolButton(tbProgramme_, "pbPrint", QStringLiteral("Configuration"));
    pbPrint_->setEnabled(false);
}

void TDevelopperFrame::BuildEquationToolbar()
{
    tbEquation_ = Toolbar(this, "tbEquation", 29, 800);
    pbNewEquation_ = GlyphButton(tbEquation_, "pbNewEquation",
                                 GlyphIcon(ctx_.ExeDir, "AjoutEquation.bmp", QStyle::SP_FileDialogNewFolder, style()),
                                 QStringLiteral("Ajouter une équation"));
    pbSuppEquation_ = GlyphButton(tbEquation_, "pbSuppEquation",
                                  GlyphIcon(ctx_.ExeDir, "SuppEquation.bmp", QStyle::SP_TrashIcon, style()),
                                  QStringLiteral("Supprimer l'équation"));
    pbSuppEquation_->setEnabled(false);
    pbInverseBit_ = GlyphButton(tbEquation_, "pbInverseBit",
                                GlyphIcon(ctx_.ExeDir, "InverseBit.bmp", QStyle::SP_BrowserReload, style()),
                                QStringLiteral("Inverser l'opérande"));
    pbInverseBit_->hide();
    tbEquation_->hide();
}

void TDevelopperFrame::BuildSheet()
{
    tcEquation_ = new QTabBar(this);
    tcEquation_->setObjectName(QStringLiteral("tcEquation"));
    tcEquation_->setGeometry(3, 98, 787, 23);
    tcEquation_->setExpanding(false);
    tcEquation_->setDrawBase(false);

    dgEquation_ = CreateLadderSheet(this, QRect(3, 120, 786, 307));

    // The pick list stands on the frame itself, above the grid, over the selected cell.
    cbBit_ = new QComboBox(this);
    cbBit_->setObjectName(QStringLiteral("cbBit"));
    cbBit_->setEditable(true);
    cbBit_->setInsertPolicy(QComboBox::InsertAlphabetically);
    cbBit_->setFixedWidth(145);
    cbBit_->hide();

    pmEquation_ = new QMenu(this);
    pmEquation_->setObjectName(QStringLiteral("pmEquation"));
    for (const char* entry : {"Supprimer", "Renommer", "Déplacer à gauche", "Déplacer à droite"})
        pmEquation_->addAction(QString::fromUtf8(entry));
}

void TDevelopperFrame::BuildInformationPanel()
{
    pInformation_ = new QFrame(this);
    pInformation_->setObjectName(QStringLiteral("pInformation"));
    pInformation_->setGeometry(4, 432, 785, 113);
    FillBackground(pInformation_, clCream);

    gbConfiguration_ = new QGroupBox(QStringLiteral("Configuration"), pInformation_);
    gbConfiguration_->setObjectName(QStringLiteral("gbConfiguration"));
    gbConfiguration_->setGeometry(8, 8, 273, 97);
    FillBackground(gbConfiguration_, clMoneyGreen);
    auto button = [this](const char* name, const QString& caption, int left, int top) {
        auto* b = new QPushButton(caption, gbConfiguration_);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(left, top, 113, 33);
        b->setEnabled(false);
        return b;
    };
    pbConfigDescriptif_ = button("pbConfigDescriptif", QStringLiteral("Descriptif"), 8, 16);
    pbConfigConnecteur_ = button("pbConfigConnecteur", QStringLiteral("Connecteur"), 152, 16);
    pbConfigFacade_ = button("pbConfigFacade", QStringLiteral("Facade"), 8, 58);
    pbConfigParamK_ = button("pbConfigParamK", QStringLiteral("Parametres Prog."), 152, 58);

    gbInfoProgEnCours_ = new QGroupBox(QStringLiteral("Infos sur le programme en cours"), pInformation_);
    gbInfoProgEnCours_->setObjectName(QStringLiteral("gbInfoProgEnCours"));
    gbInfoProgEnCours_->setGeometry(496, 8, 281, 97);
    FillBackground(gbInfoProgEnCours_, clMoneyGreen);
    leNbEquation_ = CounterEdit(gbInfoProgEnCours_, "leNbEquation", QStringLiteral("Nbre d'équations"), 208, 17);
    leNbOctet_ = CounterEdit(gbInfoProgEnCours_, "leNbOctet", QStringLiteral("Nbre d'octets (256 max)"), 208, 57);
}

void TDevelopperFrame::RebuildTabs()
{
    FillEquationTabs(tcEquation_, ctx_.Programme);
}

void TDevelopperFrame::RefreshSheet()
{
    dgEquation_->viewport()->update();
}

void TDevelopperFrame::WithdrawTransferButtons()
{
    pbDownloadProg_->hide();
    pbUploadProg_->hide();
}

void TDevelopperFrame::pbfermer1Click()
{
    hide();
    emit FrameClosed();
}

} // namespace ziv
