#include "tester/FlasherDlg.h"
#include "document/ProgramDocument.h"
#include "link/PortName.h"
#include "tester/SlotTile.h"
#include "ui/Pictures.h"
#include "ui/UiPost.h"

#include "link/Port.h"
#include "link/ProgramImage.h"
#include "model/Dictionary.h"
#include "model/IniFile.h"
#include "model/OperandList.h"
#include "model/Programme.h"
#include "model/Text.h"
#include "records/RecordSender.h"
#include "records/StationDatabase.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QLocale>
#include <QVBoxLayout>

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
    , post_(std::make_shared<TUiPost>(this))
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
    post_->Detach();
    if (station_) {
        disconnect(station_.get(), nullptr, this, nullptr);
        station_.reset(); // stops every slot and waits for them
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

TSlotTile* TFlasherDlg::Tile(int slot) const
{
    return slot >= 0 && slot < static_cast<int>(tiles_.size()) ? tiles_[static_cast<size_t>(slot)] : nullptr;
}

void TFlasherDlg::LayOut()
{
    pendingProgress_.clear();
    for (TSlotTile* tile : tiles_)
        delete tile;
    tiles_.clear();
    if (!StationMode()) {
        pbArreterTout_->hide();
        setFixedSize(502, 335);
        pbChoisirProg_->setGeometry(8, 8, 486, 49);
        pbFlasher_->setGeometry(8, 72, 402, 113);
        pbImprimer_->setGeometry(418, 72, 76, 113);
        lbCompteur_->setGeometry(8, 196, 486, 49);
        pbFermer_->setGeometry(8, 256, 486, 49);
        sbFlasher_->setGeometry(0, 314, 502, 21);
        ShowCounts();
        return;
    }
    const int n = static_cast<int>(ports_.size());
    const int cols = n <= 2 ? n : n <= 4 ? 2 : 4;
    const int rows = (n + cols - 1) / cols;
    const int tileW = 240;
    const int tileH = rows > 2 ? 128 : 160;
    const int w = std::max(502, 8 + cols * (tileW + 8));
    pbChoisirProg_->setGeometry(8, 8, w - 16, 40);
    const int buttonsW = w - 16 - 76 - 8;
    pbFlasher_->setGeometry(8, 56, buttonsW * 3 / 5, 60);
    pbArreterTout_->setGeometry(8 + buttonsW * 3 / 5 + 8, 56, buttonsW - buttonsW * 3 / 5 - 8, 60);
    pbImprimer_->setGeometry(w - 8 - 76, 56, 76, 60);
    pbArreterTout_->show();
    int y = 124;
    for (int i = 0; i < n; ++i) {
        const std::string& port = ports_[static_cast<size_t>(i)];
        auto* tile = new TSlotTile(i, port, PhysicalConnector(port, ByPathFolder), this);
        tile->setGeometry(8 + (i % cols) * (tileW + 8), y + (i / cols) * (tileH + 8), tileW, tileH);
        tile->show();
        connect(tile, &TSlotTile::StartAsked, this, [this](int slot) {
            if (source_.Path.isEmpty() || !ctx_.Document)
                return;
            if (!station_)
                StartStation();
            if (station_ && station_->StartSlot(slot))
                SetButtons(false);
        });
        connect(tile, &TSlotTile::StopAsked, this, [this](int slot) {
            if (station_)
                station_->StopSlot(slot);
        });
        connect(tile, &TSlotTile::AgainAsked, this, [this](int slot) {
            if (station_)
                station_->FlashAgain(slot);
        });
        tiles_.push_back(tile);
    }
    y += rows * (tileH + 8);
    lbCompteur_->setGeometry(8, y, w - 16, 36);
    pbFermer_->setGeometry(8, y + 44, w - 16, 40);
    sbFlasher_->setGeometry(0, y + 92, w, 21);
    setFixedSize(w, y + 113);
    ShowCounts();
    SetButtons(true);
}

bool TFlasherDlg::SetStationPorts(const std::vector<std::string>& ports, QString* refusal)
{
    const auto refuse = [refusal](const QString& why) {
        if (refusal)
            *refusal = why;
        return false;
    };
    if (station_ && station_->Running())
        return refuse(DicoText("PostesEnCours", "Arrêtez d'abord les blocs en cours de flashage."));
    if (ports.empty() || static_cast<int>(ports.size()) > MaxStationSlots)
        return refuse(DicoText("PostesNombre", "Choisissez de 1 à %1 ports.", MaxStationSlots));
    // The same device under two names (a link of /dev/serial/by-id and its tty) is one port.
    std::map<QString, std::string> seen;
    for (const std::string& port : ports) {
        const QString name = FromCp1252(port);
        const QFileInfo info(name);
        const QString device = info.exists() ? info.canonicalFilePath() : name;
        const auto [it, fresh] = seen.emplace(device, port);
        if (!fresh)
            return refuse(
                DicoText("PostesDeuxFois", "Deux postes sur le même port : %1 et %2.", FromCp1252(it->second), name));
    }
    if (!ctx_.SettingsPath.isEmpty()) {
        QString error;
        if (!WriteStationPorts(ctx_.SettingsPath, ports, &error, ByPathFolder))
            return refuse(error);
    }
    ports_ = ports;
    station_.reset();
    LayOut();
    SetButtons(true);
    return true;
}

void TFlasherDlg::pbPostesClick()
{
    if (flashing_ || (station_ && station_->Running()))
        return;
    QDialog chooser(this);
    chooser.setObjectName(QStringLiteral("PostesDlg"));
    chooser.setWindowTitle(DicoText("PostesTitre", "Ports du poste de flashage"));
    auto* column = new QVBoxLayout(&chooser);
    auto* hint =
        new QLabel(DicoText("PostesAide", "Cochez de 1 à %1 ports, un bloc par port :", MaxStationSlots), &chooser);
    column->addWidget(hint);
    auto* list = new QListWidget(&chooser);
    QStringList choices = ctx_.StationPortChoices ? ctx_.StationPortChoices() : QStringList();
    std::vector<std::string> current = ports_;
    if (current.empty() && ctx_.Link)
        current.push_back(ctx_.Link->Port());
    for (const std::string& port : current)
        if (!choices.contains(FromCp1252(port)))
            choices << FromCp1252(port);
    for (const QString& port : choices) {
        auto* item = new QListWidgetItem(ShownPortName(port), list);
        item->setData(Qt::UserRole, port);
        const bool on = std::find(current.begin(), current.end(), ToCp1252(port)) != current.end();
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    column->addWidget(list);
    auto* why = new QLabel(&chooser);
    why->setStyleSheet(QStringLiteral("color: #b00000"));
    why->setWordWrap(true);
    column->addWidget(why);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &chooser);
    column->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, &chooser, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::accepted, &chooser, [&] {
        std::vector<std::string> chosen;
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->checkState() == Qt::Checked)
                chosen.push_back(ToCp1252(list->item(i)->data(Qt::UserRole).toString()));
        QString refusal;
        if (SetStationPorts(chosen, &refusal))
            chooser.accept();
        else
            why->setText(refusal);
    });
    chooser.resize(360, 420);
    chooser.exec();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

void TFlasherDlg::StartStation()
{
    // Every slot would identify its block and then send nothing: a failure counted against
    // each block that is no fault of theirs.
    if (!ctx_.Document->Programme().IsComplete()) {
        sbFlasher_->showMessage(DicoText("ProgrammeIncompletRienEnvoye",
                                         "Le programme est incomplet : une équation a un opérande vide. Rien "
                                         "n'est envoyé."));
        Box("TitreMess7", "Mess7"); // as the flasher of one port says it
        return;
    }
    TStationOptions options;
    if (!ctx_.SettingsPath.isEmpty())
        options.Line = ReadLineSettings(TIniFile(ctx_.SettingsPath));
    options.Transfer = TransferOptions;
    options.Loop = true;
    options.ByPathFolder = ByPathFolder;
    options.Records = ctx_.Records;
    if (const TDico* dico = ctx_.Dico)
        options.Lookup = [dico](const std::string& key) { return dico->LookupText(key); };
    station_ = std::make_unique<TFlashStation>(ctx_.Document->Programme(), source_, codes_, options);
    connect(station_.get(), &TFlashStation::SlotChanged, this, &TFlasherDlg::SlotChanged, Qt::QueuedConnection);
    connect(
        station_.get(), &TFlashStation::AllEnded, this, [this] { SetButtons(true); }, Qt::QueuedConnection);
    for (size_t i = 0; i < ports_.size(); ++i) {
        QString refusal;
        const bool added =
            AddStationSlot ? AddStationSlot(*station_, ports_[i], &refusal) : station_->AddSlot(ports_[i], &refusal);
        if (!added) {
            // The ports were checked when chosen; a device renamed since is told, and no slot runs.
            sbFlasher_->showMessage(refusal);
            station_.reset();
            return;
        }
        if (!station_->SlotOpenError(static_cast<int>(i)).isEmpty())
            tiles_[i]->ShowProblem(station_->SlotOpenError(static_cast<int>(i)));
    }
    // Each slot follows its adapter: unplugged, its attempt ends; plugged back, it reopens.
    if (ctx_.Ports)
        station_->WatchPorts(*ctx_.Ports);
}

void TFlasherDlg::StopStation()
{
    // Asked to stop: nothing more to ask before closing.
    writing_.clear();
    if (station_)
        station_->StopAll();
}

void TFlasherDlg::pbArreterToutClick() { StopStation(); }

void TFlasherDlg::SlotChanged(const TSlotEvent& e)
{
    // Which slots hold a block being written or checked, for the closing's question.
    switch (e.Phase) {
    case TFlashPhase::Sending:
    case TFlashPhase::Restarting:
    case TFlashPhase::Verifying:
    case TFlashPhase::Copy: writing_.insert(e.Slot); break;
    case TFlashPhase::Identifying:
    case TFlashPhase::Serial: break;
    default:
        if (e.Note.isEmpty() || e.Final || e.SameBlock)
            writing_.erase(e.Slot);
        break;
    }
    // A record or a value read back: the tile shows the latest one at the next refresh.
    if (!e.Final && e.Note.isEmpty() && (e.Phase == TFlashPhase::Sending || e.Phase == TFlashPhase::Verifying)) {
        pendingProgress_[e.Slot] = e;
        if (!progressTimer_->isActive())
            progressTimer_->start();
        return;
    }
    // Any other event comes after the progress before it.
    const auto pending = pendingProgress_.find(e.Slot);
    if (pending != pendingProgress_.end()) {
        const TSlotEvent progress = pending->second;
        pendingProgress_.erase(pending);
        ShowSlotEvent(progress);
    }
    ShowSlotEvent(e);
}

void TFlasherDlg::ShowPendingProgress()
{
    std::map<int, TSlotEvent> pending;
    pending.swap(pendingProgress_);
    for (const auto& [slot, e] : pending)
        ShowSlotEvent(e);
}

void TFlasherDlg::ShowSlotEvent(const TSlotEvent& e)
{
    if (TSlotTile* tile = Tile(e.Slot)) {
        const int good = tile->Good();
        const int failed = tile->Failed();
        const int stopped = tile->Stopped();
        tile->Show(e);
        if (e.Final) {
            stationGood_ += std::max(0, tile->Good() - good);
            stationFailed_ += std::max(0, tile->Failed() - failed);
            stationStopped_ += std::max(0, tile->Stopped() - stopped);
            if (IsValidSerialNumber(e.Report.Serial)) {
                stationBlocks_.insert(e.Report.Serial);
                if (tile->ResultGood())
                    stationGoodBlocks_.insert(e.Report.Serial);
            }
            ShowCounts();
        }
    }
    if (e.Phase == TFlashPhase::Stopped && station_ && !station_->Running())
        SetButtons(true);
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
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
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

bool TFlasherDlg::MayCloseStation()
{
    if (!station_ || !station_->Running() || writing_.empty() || !ctx_.Prompt)
        return true;
    QStringList busy;
    for (int slot : writing_)
        busy << QString::number(slot + 1);
    const BoxAnswer answer = ctx_.Prompt->MessageBox(
        windowTitle(),
        DicoText("PosteFermerPendantFlashage",
                 "Des blocs sont en cours de flashage (emplacement(s) %1). Fermer la fenêtre arrête leur "
                 "flashage : ils garderont un programme incomplet ou non vérifié, et devront être flashés de "
                 "nouveau. Fermer quand même ?",
                 busy.join(QStringLiteral(", "))),
        BoxStyle::Question);
    return answer == BoxAnswer::Yes;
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
        return;
    }
    pbFermer_->setEnabled(idle);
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
    // The link works on a copy; the program in memory takes the serial number once flashed.
    auto programme = std::make_shared<TProgramme>(ctx_.Document->Programme());
    auto report = std::make_shared<TFlashReport>();
    std::shared_ptr<TUiPost> post = post_;
    QStatusBar* bar = sbFlasher_;
    // The progress texts come from the dictionary ("Texte2"), but for the end of the writing,
    // said here in the user's language.
    const QString written = DicoText("FlashageTermine", "Flashage terminé ...");
    TLinkSession::Job job = [programme, report, post, bar, written, source = source_, table = codes_,
                             options = TransferOptions,
                             records = ctx_.Records](TRS232& link, ILinkHost& host, TJobResult& r) {
        const auto status = [post, bar, written](const std::string& text) {
            const QString shown = text.rfind("Flashage", 0) == 0 ? written : FromCp1252(text);
            post->Post([bar, shown] { bar->showMessage(shown); });
        };
        *report = FlashProgrammeFile(link, host, *programme, source, table, options, status, {}, records);
        r.Ok = report->Outcome == TFlashOutcome::Ok;
    };
    QString refusal;
    if (!ctx_.Link->Start(
            QStringLiteral("flasher"), std::move(job), this,
            [this, report](const TJobResult&) {
                report_ = report;
                FlashFinished(*report);
            },
            &refusal)) {
        sbFlasher_->showMessage(refusal);
        return;
    }
    flashing_ = true;
    SetButtons(false);
    sbFlasher_->clearMessage(); // the end of the previous block is not this block's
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

void TFlasherDlg::FlashFinished(const TFlashReport& r)
{
    flashing_ = false;
    switch (r.Outcome) {
    case TFlashOutcome::Ok:
        ++good_;
        blocks_.insert(r.Serial);
        if (ctx_.Document)
            ctx_.Document->SetSerialNumber(r.Serial);
        sbFlasher_->showMessage(DicoText("FlashageTermineBloc", "Flashage terminé : bloc n° %1, copie %2",
                                         FromCp1252(r.Serial), QFileInfo(r.CopyPath).fileName()));
        break;
    case TFlashOutcome::Identification:
        // "ABANDONNER" before anything was sent: nothing to say. After the restart, another
        // block answered (or none): the block named was not the block verified.
        if (r.Started) {
            ++bad_;
            if (ctx_.Prompt)
                ctx_.Prompt->MessageBox(windowTitle(), r.Detail, BoxStyle::Error);
        }
        break;
    case TFlashOutcome::NumeroSerie:
        ++bad_;
        Box("TitreMess6", "Mess6");
        break;
    case TFlashOutcome::Incomplet: Box("TitreMess7", "Mess7"); break;
    case TFlashOutcome::Transfert:
    case TFlashOutcome::Verification:
        if (!r.Refusal.isEmpty()) { // nothing reached the block
            if (ctx_.Prompt)
                ctx_.Prompt->MessageBox(windowTitle(), r.Refusal, BoxStyle::Error);
            break;
        }
        ++bad_;
        Box("TitreMess3", "Mess3");
        break;
    case TFlashOutcome::Copie:
        // The block holds the verified program; its copy is what is missing.
        ++good_;
        blocks_.insert(r.Serial);
        if (ctx_.Document)
            ctx_.Document->SetSerialNumber(r.Serial);
        sbFlasher_->showMessage(DicoText("FlasherSansCopie", "Bloc %1 flashé, mais sa copie n'a pas été enregistrée !",
                                         FromCp1252(r.Serial)));
        if (ctx_.Prompt)
            ctx_.Prompt->MessageBox(windowTitle(),
                                    DicoText("FlasherCopieImpossible",
                                             "Le bloc %1 est flashé et vérifié, mais la "
                                             "copie de son programme n'a pas pu être enregistrée.",
                                             FromCp1252(r.Serial)) +
                                        QLatin1Char('\n') + r.Detail,
                                    BoxStyle::Error);
        break;
    }
    if (!r.HistoryError.isEmpty() && ctx_.Prompt)
        ctx_.Prompt->MessageBox(windowTitle(), r.HistoryError, BoxStyle::Error);
    if (!r.RecordError.isEmpty() && ctx_.Prompt)
        ctx_.Prompt->MessageBox(windowTitle(), r.RecordError, BoxStyle::Error);
    ShowCounts();
    SetButtons(true);
    emit FlashEnded();
}

void TFlasherDlg::AddRecordControls()
{
    edOperateur_ = new QLineEdit(this);
    edOperateur_->setObjectName(QStringLiteral("edOperateur"));
    edOperateur_->setPlaceholderText(DicoText("FlasherOperateur", "Opérateur"));
    edOperateur_->setToolTip(DicoText("FlasherOperateurBulle", "Le nom de l'opérateur, gardé avec chaque flashage"));
    edOperateur_->setFixedWidth(72);
    edOperateur_->setMaximumHeight(19);
    if (ctx_.Records)
        edOperateur_->setText(ctx_.Records->Operator());
    connect(edOperateur_, &QLineEdit::textChanged, this, [this](const QString& name) {
        if (ctx_.Records)
            ctx_.Records->SetOperator(name);
    });
    sbFlasher_->addPermanentWidget(edOperateur_);

    lbServeur_ = new QLabel(this);
    lbServeur_->setObjectName(QStringLiteral("lbServeur"));
    lbServeur_->setMargin(1);
    sbFlasher_->addPermanentWidget(lbServeur_);
    lbServeur_->setVisible(ctx_.Sender != nullptr);
    if (ctx_.Sender) {
        connect(ctx_.Sender, &TRecordSender::StatusChanged, this, &TFlasherDlg::ShowSendStatus, Qt::QueuedConnection);
        ShowSendStatus(ctx_.Sender->Status());
    }

    // A small button: the status bar's room goes to the flasher's messages.
    pbHistorique_ = new QPushButton(this);
    pbHistorique_->setObjectName(QStringLiteral("pbHistorique"));
    pbHistorique_->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    pbHistorique_->setToolTip(
        DicoText("FlasherHistorique", "Historique...") + QLatin1Char(' ') +
        DicoText("FlasherHistoriqueBulle", "Les flashages enregistrés, leurs filtres et le rendement"));
    pbHistorique_->setFlat(true);
    pbHistorique_->setFixedSize(22, 19);
    sbFlasher_->addPermanentWidget(pbHistorique_);
    connect(pbHistorique_, &QPushButton::clicked, this, [this] {
        if (ctx_.ShowHistory)
            ctx_.ShowHistory(this);
    });
}

void TFlasherDlg::ShowSendStatus(const TSendStatus& status)
{
    // Green: the server has every record; yellow: some wait, being sent; red: the server
    // refuses them or cannot be reached, and why.
    // The count alone, in its colour, so that the flasher's own messages keep their room;
    // the words in the tooltip.
    QString text;
    QString why;
    QString colour;
    const qint64 pending = std::max<qint64>(0, status.Pending);
    switch (status.State) {
    case TSendState::Idle:
        text = DicoText("ServeurAJour", "Serveur : %1", pending);
        why = DicoText("ServeurAJourBulle", "Tous les flashages sont sur le serveur.");
        colour = QStringLiteral("#9be39b");
        break;
    case TSendState::Sending:
        text = DicoText("ServeurEnvoi", "Serveur : %1", pending);
        why = DicoText("ServeurEnvoiBulle", "%1 flashage(s) en cours d'envoi au serveur.", pending);
        colour = QStringLiteral("#ffe066");
        break;
    case TSendState::Failed:
        text = DicoText("ServeurEchec", "Serveur : %1 !", pending);
        why = DicoText("ServeurEchecBulle", "%1 flashage(s) en attente : %2", pending, status.Reason);
        colour = QStringLiteral("#ff7b7b");
        break;
    }
    lbServeur_->setText(text);
    lbServeur_->setToolTip(why);
    lbServeur_->setStyleSheet(QStringLiteral("background: %1; padding: 0 3px").arg(colour));
}

void TFlasherDlg::pbImprimerClick()
{
    if (ctx_.PrintTechnicalFile)
        ctx_.PrintTechnicalFile(this);
}

} // namespace ziv
