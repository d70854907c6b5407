// The flasher as a flashing station: its slots' ports, chosen and kept in the settings; a
// tile per slot that follows the slot's events; the closing's question while blocks are
// being written.
#include "document/ProgramDocument.h"
#include "link/PortName.h"
#include "model/Dictionary.h"
#include "model/IniFile.h"
#include "model/Text.h"
#include "tester/FlasherDlg.h"
#include "tester/SlotTile.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QVBoxLayout>
#include <algorithm>
#include <map>

namespace ziv {

// Returns null for a negative slot or one past the tiles that exist, so an event for a slot with
// no tile (for instance one that arrives after LayOut rebuilt fewer tiles) is quietly dropped by
// ShowSlotEvent.
TSlotTile* TFlasherDlg::Tile(int slot) const
{
    return slot >= 0 && slot < static_cast<int>(tiles_.size()) ? tiles_[static_cast<size_t>(slot)] : nullptr;
}

void TFlasherDlg::LayOut()
{
    // Pending progress refers to tiles that are deleted just below, so it is dropped first;
    // otherwise the progress timer would show it on the wrong tiles or on none.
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
    // Columns: 1 port gives 1, 2 give 2, 3 or 4 give 2, and 5 or more give 4. Rows are the ceiling
    // of n/cols: with 3 ports that is 2 columns and 2 rows, with 6 ports 4 columns and 2 rows.
    // From 9 ports on there are 3 rows, and the tiles shrink to 128 high.
    const int cols = n <= 2 ? n : n <= 4 ? 2 : 4;
    const int rows = (n + cols - 1) / cols;
    const int tileW = 240;
    const int tileH = rows > 2 ? 128 : 160;
    // The width never drops below the single-port window's 502. With 2 columns it is 8 + 2*248 =
    // 504; with 4 columns it is 1000.
    const int w = std::max(502, 8 + cols * (tileW + 8));
    pbChoisirProg_->setGeometry(8, 8, w - 16, 40);
    // The space left beside the print button is shared 3 to 2. For w = 504, buttonsW = 404: flash
    // gets 242, and stop-all starts at 258 with a width of 154.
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
        // Nothing starts without a chosen program and a document, or without an operator. The
        // station is built on the first start, and the buttons are disabled only when the slot
        // really started.
        connect(tile, &TSlotTile::StartAsked, this, [this](int slot) {
            if (source_.Path.isEmpty() || !ctx_.Document)
                return;
            if (!OperatorGiven()) {
                sbFlasher_->showMessage(OperatorMissingText());
                return;
            }
            if (!station_)
                StartStation();
            // StartStation can leave station_ null (an incomplete program or a port refused),
            // hence the second test.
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
    // y moves past every row of tiles; the counter, the close button and the status bar stack
    // below, and the window height y + 113 ends where the status bar ends (y + 92 + 21).
    y += rows * (tileH + 8);
    lbCompteur_->setGeometry(8, y, w - 16, 36);
    pbFermer_->setGeometry(8, y + 44, w - 16, 40);
    sbFlasher_->setGeometry(0, y + 92, w, 21);
    setFixedSize(w, y + 113);
    ShowCounts();
    SetButtons(true);
}

// The checks run in order: a running station, then the count, then duplicates, then saving to the
// settings. Only after all of them pass are the ports replaced. A refusal leaves ports_ and the
// settings file untouched, and refusal may be null. Dropping station_ makes the next start build
// slots on the new ports.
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
        // Only an existing path is resolved through its links. A name that does not exist is
        // compared as typed, so two different spellings of a missing device both pass.
        const QString device = info.exists() ? info.canonicalFilePath() : name;
        // emplace keeps the first entry, so it->second is the earlier of the two names in the
        // message.
        const auto [it, fresh] = seen.emplace(device, port);
        if (!fresh)
            return refuse(
                DicoText("PostesDeuxFois", "Deux postes sur le même port : %1 et %2.", FromCp1252(it->second), name));
    }
    // With no settings path, the chosen ports live only in memory for this window.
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
    // The ports cannot change while a block is being flashed, since the tiles they would rebuild
    // are in use.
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
    // With no ports chosen yet, the main link's port is offered already checked. Current ports
    // that are missing from the choices are appended so that they stay visible and can be
    // unchecked.
    if (current.empty() && ctx_.Link)
        current.push_back(ctx_.Link->Port());
    for (const std::string& port : current)
        if (!choices.contains(FromCp1252(port)))
            choices << FromCp1252(port);
    for (const QString& port : choices) {
        auto* item = new QListWidgetItem(ShownPortName(port), list);
        // The raw port name travels in UserRole; the label shows only the display form, which may
        // differ.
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
    // Capturing by reference holds because exec() blocks until the dialog closes. On a refusal the
    // dialog stays open and shows why, so the operator can correct the ticks.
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
    // LayOut may have resized the window, so it is re-centred on the primary screen.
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
    options.Gate = ctx_.Gate;
    if (const TDico* dico = ctx_.Dico)
        options.Lookup = [dico](const std::string& key) { return dico->LookupText(key); };
    station_ = std::make_unique<TFlashStation>(ctx_.Document->Programme(), source_, codes_, options);
    connect(station_.get(), &TFlashStation::SlotChanged, this, &TFlasherDlg::SlotChanged, Qt::QueuedConnection);
    connect(
        station_.get(), &TFlashStation::AllEnded, this, [this] { SetButtons(true); }, Qt::QueuedConnection);
    // Slots are added in ports_ order, so slot i is tile i. The AddStationSlot hook, when set,
    // replaces the station's own AddSlot. A port that fails to open still gets its slot, with the
    // error on its tile; a refused add discards the whole station.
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
    // In any other phase the slot stays marked only while the event carries a note, is not final
    // and is not for the same block; every other event clears it.
    default:
        if (e.Note.isEmpty() || e.Final || e.SameBlock)
            writing_.erase(e.Slot);
        break;
    }
    // A record or a value read back: the tile shows the latest one at the next refresh.
    if (!e.Final && e.Note.isEmpty() && (e.Phase == TFlashPhase::Sending || e.Phase == TFlashPhase::Verifying)) {
        // Progress is coalesced: only the latest event per slot is kept, and the timer shows it
        // later, which spares the tile one redraw per record.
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
    // Swapping empties the member at once, so progress arriving during the display starts a fresh
    // map; the slots are shown in ascending order.
    pending.swap(pendingProgress_);
    for (const auto& [slot, e] : pending)
        ShowSlotEvent(e);
}

void TFlasherDlg::ShowSlotEvent(const TSlotEvent& e)
{
    if (TSlotTile* tile = Tile(e.Slot)) {
        // The tile's counters are read before and after Show, and only the difference is added to
        // the station totals. For example, good going from 3 to 4 adds 1, and max(0, …) ignores
        // any decrease.
        const int good = tile->Good();
        const int failed = tile->Failed();
        const int stopped = tile->Stopped();
        tile->Show(e);
        ApplyOperatorRule(); // a slot that stops offers its start only with an operator
        // The gate's refusal is long for a tile: the status bar says it too, whole in its tooltip.
        if (e.Final && e.Report.Outcome == TFlashOutcome::NonLibere)
            sbFlasher_->showMessage(e.Reason);
        if (e.Final) {
            stationGood_ += std::max(0, tile->Good() - good);
            stationFailed_ += std::max(0, tile->Failed() - failed);
            stationStopped_ += std::max(0, tile->Stopped() - stopped);
            // Only valid serial numbers count as distinct blocks. A block counts as good only when
            // its tile ends on a good result.
            if (IsValidSerialNumber(e.Report.Serial)) {
                stationBlocks_.insert(e.Report.Serial);
                if (tile->ResultGood())
                    stationGoodBlocks_.insert(e.Report.Serial);
            }
            ShowCounts();
        }
    }
    // Once a stop arrives and no slot is running any more, the buttons are enabled again.
    if (e.Phase == TFlashPhase::Stopped && station_ && !station_->Running())
        SetButtons(true);
}

bool TFlasherDlg::MayCloseStation()
{
    // No question is asked without a running station, without a block being written, or without a
    // prompt to ask it.
    if (!station_ || !station_->Running() || writing_.empty() || !ctx_.Prompt)
        return true;
    QStringList busy;
    // Slots are shown counted from 1: slots 0 and 2 read "1, 3".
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

} // namespace ziv
