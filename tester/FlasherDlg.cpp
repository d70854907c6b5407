#include "tester/FlasherDlg.h"
#include "document/ProgramDocument.h"
#include "tester/SlotTile.h"
#include "ui/Pictures.h"

#include "link/Port.h"
#include "link/ProgramImage.h"
#include "model/Dictionary.h"
#include "model/IniFile.h"
#include "model/OperandList.h"
#include "model/Programme.h"
#include "model/Text.h"
#include "records/StationDatabase.h"

#include <QCloseEvent>
#include <QHideEvent>
#include <QLocale>

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStatusBar>
#include <QStyle>
#include <algorithm>
#include <map>

namespace ziv {

namespace {
QString ChoisirProgText() { return DicoText("pbChoisirProg", "CHOISIR UN PROGRAMME A FLASHER"); }
} // namespace

TFlasherDlg::TFlasherDlg(TAppContext& ctx, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
    , ctx_(ctx)
{
    setObjectName(QStringLiteral("FlasherDlg"));
    setWindowTitle(DicoText("TitreFlasher", "Flasher"));
    setFixedSize(502, 335);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    QFont bold = font();
    bold.setBold(true);
    pbChoisirProg_ = new QPushButton(ChoisirProgText(), this);
    pbChoisirProg_->setObjectName(QStringLiteral("pbChoisirProg"));
    pbChoisirProg_->setGeometry(8, 8, 486, 49);
    pbChoisirProg_->setFont(bold);
    connect(pbChoisirProg_, &QPushButton::clicked, this, &TFlasherDlg::pbChoisirProgClick);

    pbFlasher_ = new QPushButton(QStringLiteral("FLASHER"), this);
    pbFlasher_->setObjectName(QStringLiteral("pbFlasher"));
    pbFlasher_->setGeometry(8, 72, 402, 113);
    QFont big = bold;
    big.setPixelSize(32);
    pbFlasher_->setFont(big);
    pbFlasher_->setEnabled(false);
    connect(pbFlasher_, &QPushButton::clicked, this, &TFlasherDlg::pbFlasherClick);

    pbImprimer_ = new QPushButton(this);
    pbImprimer_->setObjectName(QStringLiteral("pbImprimer"));
    pbImprimer_->setGeometry(418, 72, 76, 113);
    pbImprimer_->setToolTip(DicoText("BulleImprimer", "Imprimer le dossier technique"));
    pbImprimer_->setIcon(GlyphIcon(ctx_.ExeDir, "Imprimer.bmp", QStyle::SP_FileIcon, style()));
    pbImprimer_->setIconSize(QSize(48, 48));
    pbImprimer_->setEnabled(false);
    connect(pbImprimer_, &QPushButton::clicked, this, &TFlasherDlg::pbImprimerClick);

    lbCompteur_ = new QLabel(this);
    lbCompteur_->setObjectName(QStringLiteral("lbCompteur"));
    lbCompteur_->setGeometry(8, 196, 486, 49);
    lbCompteur_->setAlignment(Qt::AlignCenter);
    lbCompteur_->setWordWrap(true); // the counts take two lines when they must
    QFont counts = bold;
    counts.setPixelSize(16);
    lbCompteur_->setFont(counts);

    pbFermer_ = new QPushButton(QStringLiteral("&FERMER"), this);
    pbFermer_->setObjectName(QStringLiteral("pbFermer"));
    pbFermer_->setGeometry(8, 256, 486, 49);
    pbFermer_->setFont(bold);
    connect(pbFermer_, &QPushButton::clicked, this, &QDialog::reject);

    sbFlasher_ = new QStatusBar(this);
    sbFlasher_->setObjectName(QStringLiteral("sbFlasher"));
    sbFlasher_->setSizeGripEnabled(false);
    sbFlasher_->setGeometry(0, 314, 502, 21);
    // The end of a flash ("Flashage terminé : bloc n° …, copie ….KRV") whole beside the
    // bar's own controls: a smaller type; and a message the bar still has to cut is whole
    // in its tooltip.
    QFont barFont = sbFlasher_->font();
    barFont.setPixelSize(11);
    sbFlasher_->setFont(barFont);
    connect(sbFlasher_, &QStatusBar::messageChanged, sbFlasher_,
            [this](const QString& text) { sbFlasher_->setToolTip(text); });

    pbPostes_ = new QPushButton(DicoText("PostesBouton", "Postes..."), this);
    pbPostes_->setObjectName(QStringLiteral("pbPostes"));
    pbPostes_->setToolTip(DicoText("PostesBulle", "Choisir les ports du poste de flashage (1 à 16 blocs à la fois)"));
    pbPostes_->setFlat(true);
    pbPostes_->setFont(sbFlasher_->font());
    pbPostes_->setStyleSheet(QStringLiteral("padding: 0 2px")); // the bar's room goes to its messages
    pbPostes_->setMaximumHeight(19);
    sbFlasher_->addPermanentWidget(pbPostes_);
    connect(pbPostes_, &QPushButton::clicked, this, &TFlasherDlg::pbPostesClick);

    pbArreterTout_ = new QPushButton(DicoText("PosteArreterTout", "ARRÊTER TOUT"), this);
    pbArreterTout_->setObjectName(QStringLiteral("pbArreterTout"));
    pbArreterTout_->setFont(bold);
    pbArreterTout_->setEnabled(false);
    pbArreterTout_->hide();
    connect(pbArreterTout_, &QPushButton::clicked, this, &TFlasherDlg::pbArreterToutClick);

    progressTimer_ = new QTimer(this);
    progressTimer_->setSingleShot(true);
    progressTimer_->setInterval(100);
    connect(progressTimer_, &QTimer::timeout, this, &TFlasherDlg::ShowPendingProgress);
    AddRecordControls();

    qRegisterMetaType<TSlotEvent>();
    if (!ctx_.SettingsPath.isEmpty()) {
        for (const std::string& port : ReadStationPorts(TIniFile(ctx_.SettingsPath), ByPathFolder))
            ports_.push_back(port);
    }
    LayOut();
    ShowCounts();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

TFlasherDlg::~TFlasherDlg()
{
    if (station_) {
        disconnect(station_.get(), nullptr, this, nullptr);
        station_.reset(); // stops every slot and waits for them
    }
    if (single_ && single_->Running()) {
        // The flash ends on its own, its line written, and the station goes with its end
        // (or with the link, should the link go first).
        disconnect(single_.get(), nullptr, this, nullptr);
        TFlashStation* running = single_.release();
        running->setParent(ctx_.Link);
        connect(running, &TFlashStation::AllEnded, running, &QObject::deleteLater);
    }
}

bool TFlasherDlg::StationMode() const
{
    if (ports_.size() >= 2)
        return true;
    // One port: the single flasher on the main window's link, unless it is another port.
    if (ports_.size() == 1 && ctx_.Link)
        return ports_.front() != ctx_.Link->Port();
    return ports_.size() == 1;
}

void TFlasherDlg::FormShow()
{
    if (ctx_.Translator)
        ctx_.Translator->TranslateControls(this);
    // The counts are those of this showing: a shift, a batch.
    good_ = bad_ = 0;
    blocks_.clear();
    stationGood_ = stationFailed_ = stationStopped_ = 0;
    stationGoodBlocks_.clear();
    stationBlocks_.clear();
    if (station_ && !station_->Running()) {
        station_.reset();
        LayOut();
    }
    ShowCounts();
    // Nor does it show how the last flash of an earlier showing ended.
    if (!flashing_)
        sbFlasher_->clearMessage();
}

void TFlasherDlg::showEvent(QShowEvent* event)
{
    if (!event->spontaneous()) {
        FormShow();
        // Asked for first: a badge read now goes into the field.
        if (!OperatorGiven())
            edOperateur_->setFocus();
        ApplyOperatorRule();
    }
    QDialog::showEvent(event);
}

void TFlasherDlg::hideEvent(QHideEvent* event)
{
    // The operator stays until changed or the window closes.
    if (!event->spontaneous() && operatorRequired_) {
        edOperateur_->clear();
        if (ctx_.Records && !flashing_ && !(station_ && station_->Running()))
            ctx_.Records->SetOperator({});
    }
    QDialog::hideEvent(event);
}

void TFlasherDlg::reject()
{
    // The station's slots are stopped by the closing (each ends within a second); the
    // single flasher does not close while its block is being flashed.
    if (!MayCloseStation())
        return;
    StopStation();
    if (!flashing_)
        QDialog::reject();
}

void TFlasherDlg::closeEvent(QCloseEvent* event)
{
    if (!MayCloseStation()) {
        event->ignore();
        return;
    }
    StopStation();
    if (flashing_)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void TFlasherDlg::ShowCounts()
{
    if (StationMode()) {
        // The yield is that of the attempts that ended on a result: the operator's stops
        // are neither.
        const int ended = stationGood_ + stationFailed_;
        lbCompteur_->setText(
            DicoText("PosteTotauxBlocs",
                     "Depuis l'ouverture : %1\u00A0bloc(s) flashé(s) sur %2. "
                     "Essais : %3\u00A0bon(s), %4\u00A0échec(s), %5\u00A0arrêté(s), "
                     "rendement %6\u00A0%",
                     StationGoodBlocks(), StationBlocks(), stationGood_, stationFailed_, stationStopped_,
                     ended ? QLocale().toString(100.0 * stationGood_ / ended, 'f', 1) : QStringLiteral("-")));
        return;
    }
    // Flashes are counted, not blocks: the same block flashed twice counts two flashes of one block.
    lbCompteur_->setText(DicoText("FlasherCompteurFlashages",
                                  "Depuis l'ouverture : %1\u00A0flashage(s) réussi(s) (%2\u00A0bloc(s)), "
                                  "%3\u00A0échec(s)",
                                  good_, static_cast<int>(blocks_.size()), bad_));
}

void TFlasherDlg::SetButtons(bool idle)
{
    pbChoisirProg_->setEnabled(idle);
    pbFlasher_->setEnabled(idle && !source_.Path.isEmpty());
    pbPostes_->setEnabled(idle);
    if (StationMode()) {
        // The station's window closes at any time: the closing stops every slot.
        pbFermer_->setEnabled(true);
        pbArreterTout_->setEnabled(!idle);
        if (idle)
            for (TSlotTile* tile : tiles_) {
                tile->pbDemarrer()->setEnabled(!source_.Path.isEmpty());
                tile->pbArreter()->setEnabled(false);
            }
    } else {
        pbFermer_->setEnabled(idle);
    }
    ApplyOperatorRule();
}

void TFlasherDlg::Box(const char* titleKey, const char* textKey)
{
    if (ctx_.Prompt)
        ctx_.Prompt->MessageBox(ctx_.Dico ? ctx_.Dico->Text(titleKey) : QString(),
                                ctx_.Dico ? ctx_.Dico->Text(textKey) : QString(), BoxStyle::Error);
}

void TFlasherDlg::Refuse(const QString& text, const QString& path)
{
    // The refused file is no longer the one to flash: the title names none, the box names it.
    ShowNoProgram();
    pbFlasher_->setEnabled(false);
    pbImprimer_->setEnabled(false);
    sbFlasher_->showMessage(DicoText("FlasherRefuse", "Ce programme ne peut pas être flashé."));
    const QString title = path.isEmpty()
        ? windowTitle()
        : (ctx_.Dico ? ctx_.Dico->Text("Texte8") : QString()) + QDir::toNativeSeparators(path);
    if (ctx_.Prompt)
        ctx_.Prompt->MessageBox(title, text, BoxStyle::Error);
}

void TFlasherDlg::ShowNoProgram()
{
    source_ = TFlashSource();
    setWindowTitle(DicoText("TitreFlasher", "Flasher"));
}

void TFlasherDlg::pbChoisirProgClick()
{
    if (!ctx_.Prompt || !ctx_.Document || flashing_ || (station_ && station_->Running()))
        return;
    const QString path = ctx_.Prompt->OpenFileName(
        ChoisirProgText(), repertoireProg_, DicoText("FiltreProgramme", "Programme ZIV8O5 parametrable (*.KRV)"));
    if (path.isEmpty())
        return;
    // The station flashes the program it was started with: another choice makes another.
    station_.reset();
    const QFileInfo info(path);
    if (!info.isFile()) {
        sbFlasher_->showMessage(DicoText("FlasherFichierInexistant", "Ce fichier n'existe pas!"));
        ShowNoProgram();
        pbFlasher_->setEnabled(false);
        pbImprimer_->setEnabled(false);
        return;
    }
    const QString full = QDir::toNativeSeparators(info.absoluteFilePath());
    sbFlasher_->clearMessage();
    repertoireProg_ = QDir::toNativeSeparators(info.absolutePath() + QLatin1Char('/'));

    // The digest of the bytes read now goes into the history of every block flashed with them.
    TFlashSource source;
    QString error;
    if (!ReadFlashSource(path, &source, &error)) {
        Refuse(error, full);
        return;
    }
    // The program in memory becomes the file's: the other modes show it too.
    QStringList problems;
    const QString caption = (ctx_.Dico ? ctx_.Dico->Text("Texte5") : QString()) + full;
    if (!ctx_.Document->Open(path, caption, &problems)) {
        // The program shown stays, and so does the caption that names its file.
        Refuse(problems.join('\n'), full);
        return;
    }
    setWindowTitle((ctx_.Dico ? ctx_.Dico->Text("Texte8") : QString()) + full);
    const TProgramme& programme = ctx_.Document->Programme();
    pbImprimer_->setEnabled(true);
    codes_ = TAdressage();
    if (ctx_.Config)
        TOperandList().Refresh(ctx_.Config->Adressage.Entries(), programme, codes_);

    // A file that would not give the block the program it means is not flashed.
    if (!problems.isEmpty()) {
        Refuse(
            DicoText("FlasherLuEnPartie", "Le fichier %1 n'a pas pu être lu en entier ; il n'est pas flashé :", full) +
                QLatin1Char('\n') + problems.join('\n'),
            full);
        pbImprimer_->setEnabled(true);
        return;
    }
    if (programme.IsComplete()) {
        QString refusal = DownloadRefusal(programme, codes_);
        const int count = HexToInt(ParameterByte(programme.Parametres[1]));
        if (refusal.isEmpty() && count != programme.GetNbEquation())
            refusal = DicoText("K01Incoherent",
                               "Le paramètre K01 (nombre d'équations) vaut « %1 » mais le "
                               "programme a %2 équation(s) : le bloc n'exécuterait pas ce programme.",
                               FromCp1252(programme.Parametres[1]), programme.GetNbEquation());
        if (!refusal.isEmpty()) {
            Refuse(refusal, full);
            pbImprimer_->setEnabled(true);
            return;
        }
    }
    source_ = source;
    pbFlasher_->setEnabled(true);
    SetButtons(true);
}

void TFlasherDlg::pbFlasherClick()
{
    if (flashing_ || !ctx_.Document || source_.Path.isEmpty())
        return;
    if (!OperatorGiven()) {
        sbFlasher_->showMessage(OperatorMissingText());
        edOperateur_->setFocus();
        return;
    }
    if (!ctx_.Link && !StationMode()) {
        sbFlasher_->showMessage(DicoText("PasDeLiaisonCourt", "Pas de liaison avec le bloc."));
        return;
    }
    // The program in memory is what goes into the block, and the history names the chosen
    // file with the digest of its bytes: both must still be what was chosen and checked.
    if (!StillTheChosenProgram()) {
        Refuse(DicoText("FlasherProgrammeChange",
                        "Le programme en mémoire n'est plus celui du fichier %1 tel qu'il a été choisi (modifié, "
                        "remplacé ou réenregistré depuis) : choisissez de nouveau le programme à flasher.",
                        QDir::toNativeSeparators(source_.Path)));
        return;
    }
    if (StationMode()) {
        if (station_ && station_->Running())
            return;
        if (!station_)
            StartStation();
        if (!station_)
            return;
        QString refusal;
        if (!station_->StartAll(&refusal)) {
            sbFlasher_->showMessage(refusal);
            return;
        }
        SetButtons(false);
        sbFlasher_->clearMessage();
        return;
    }
    StartSingle();
}

bool TFlasherDlg::StillTheChosenProgram() const
{
    const TProgramDocument& doc = *ctx_.Document;
    if (doc.IsModified() || QFileInfo(doc.FilePath()).absoluteFilePath() != source_.Path)
        return false;
    TFlashSource now;
    QString error;
    return ReadFlashSource(source_.Path, &now, &error) && now.Sha256 == source_.Sha256;
}

void TFlasherDlg::pbImprimerClick()
{
    if (ctx_.PrintTechnicalFile)
        ctx_.PrintTechnicalFile(this);
}

} // namespace ziv
