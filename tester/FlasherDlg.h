#pragma once
// The flasher: writes a saved program file into blocks, one after the other, keeping a
// copy of each flashed program under the block's serial number and a line per attempt in
// the flash history. Created once at start, it keeps its state between showings.
//
// On one port (the main window's, by default) it flashes one block at each press through
// the main window's link. On several ports, chosen with pbPostes and kept in the settings
// for the next start, it is a flashing station: a tile per slot, each slot a link of its
// own that flashes block after block as the operator swaps them.
#include "link/Flash.h"
#include "link/LinkSession.h"
#include "model/ConfigSysteme.h"
#include "station/FlashStation.h"
#include "ui/AppContext.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;

namespace ziv {

struct TSendStatus;
class TSlotTile;

class TFlasherDlg : public QDialog {
    Q_OBJECT
public:
    TFlasherDlg(TAppContext& ctx, QWidget* parent = nullptr);
    ~TFlasherDlg() override;

    QPushButton* pbChoisirProg() const { return pbChoisirProg_; }
    QPushButton* pbFlasher() const { return pbFlasher_; }
    QPushButton* pbImprimer() const { return pbImprimer_; }
    QPushButton* pbFermer() const { return pbFermer_; }
    QStatusBar* sbFlasher() const { return sbFlasher_; }
    QLabel* lbCompteur() const { return lbCompteur_; }
    bool Flashing() const { return flashing_; }
    int FlashedGood() const { return good_; }
    int FlashedBad() const { return bad_; }
    const TFlashReport* LastReport() const { return report_ ? &*report_ : nullptr; }

    // The station's ports (none or one: the single flasher on the main window's link).
    QPushButton* pbPostes() const { return pbPostes_; }
    QPushButton* pbArreterTout() const { return pbArreterTout_; }
    const std::vector<std::string>& StationPorts() const { return ports_; }
    // Takes 1 to 16 ports for the slots and keeps them in the settings; false, with why in
    // refusal, for none, more than 16 or the same port twice (under two names as well).
    bool SetStationPorts(const std::vector<std::string>& ports, QString* refusal = nullptr);
    bool StationMode() const;
    TFlashStation* Station() const { return station_.get(); }
    TSlotTile* Tile(int slot) const;
    int StationGood() const { return stationGood_; }
    int StationFailed() const { return stationFailed_; }
    int StationStopped() const { return stationStopped_; }
    // Every attempt, stopped ones included.
    int StationAttempts() const { return stationGood_ + stationFailed_ + stationStopped_; }
    // Blocks by serial number: flashed and verified, and all those an attempt was made on.
    int StationGoodBlocks() const { return static_cast<int>(stationGoodBlocks_.size()); }
    int StationBlocks() const { return static_cast<int>(stationBlocks_.size()); }
    void pbPostesClick();
    void pbArreterToutClick();
    // Adds a station's slot on a port (tests give in-process blocks on clocks of their own).
    std::function<bool(TFlashStation&, const std::string& port, QString* refusal)> AddStationSlot;

    void FormShow();
    void pbChoisirProgClick();
    void pbFlasherClick();
    void pbImprimerClick();

    // The pauses and the log of the download (tests shorten the pauses).
    TTransferOptions TransferOptions;
    // Where the slots' connectors are looked for (tests give a folder of their own).
    QString ByPathFolder = QStringLiteral("/dev/serial/by-path");

    // The records: the operator's name (typed once, kept in every record), the state of the
    // sending to the factory's server (hidden without one), the history window.
    QLineEdit* edOperateur() const { return edOperateur_; }
    // [POSTE_FLASHAGE] OPERATEUR=obligatoire: no block is flashed until an operator is given
    // in edOperateur (typed, or a badge read by a scanner that types it and presses Enter);
    // the start buttons say why they are not offered. The operator stays until changed or
    // the window closes.
    bool OperatorRequired() const { return operatorRequired_; }
    bool OperatorGiven() const;
    QLabel* lbServeur() const { return lbServeur_; }
    QPushButton* pbHistorique() const { return pbHistorique_; }
    void ShowSendStatus(const TSendStatus& status);

signals:
    // A flash has ended, its boxes shown (LastReport tells how).
    void FlashEnded();

public slots:
    void reject() override; // no closing while a block is being flashed

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FlashFinished(const TFlashReport& r);
    void StartSingle();
    void SingleChanged(const TSlotEvent& e);
    void AddRecordControls();
    void OperatorEdited(const QString& name);
    // The start buttons as the operator rule allows them, with why not in their tooltips.
    void ApplyOperatorRule();
    QString OperatorMissingText() const;
    void LayOut();
    void StartStation();
    void StopStation();
    void SlotChanged(const TSlotEvent& e);
    void ShowSlotEvent(const TSlotEvent& e);
    void ShowPendingProgress();
    void ShowStationCounts();
    void SetButtons(bool idle);
    void ShowCounts();
    void Box(const char* titleKey, const char* textKey);
    // Refuses the program: no program to flash; the box is titled with path when given.
    void Refuse(const QString& text, const QString& path = {});
    // The document still holds the chosen file, unedited, and the file still has the bytes read.
    bool StillTheChosenProgram() const;
    // While a slot's block is being written or checked, the closing asks first: true to close
    // (the slots are then stopped).
    bool MayCloseStation();
    // No program chosen: the title names none.
    void ShowNoProgram();

    TAppContext& ctx_;
    QPushButton* pbChoisirProg_ = nullptr;
    QPushButton* pbFlasher_ = nullptr;
    QPushButton* pbImprimer_ = nullptr;
    QPushButton* pbFermer_ = nullptr;
    QLabel* lbCompteur_ = nullptr;
    QStatusBar* sbFlasher_ = nullptr;

    QString repertoireProg_;
    TFlashSource source_; // the chosen file as it was read
    TAdressage codes_; // the addressing table with the chosen program's own names
    bool flashing_ = false;
    int good_ = 0;
    int bad_ = 0;
    std::set<std::string> blocks_; // the serial numbers of the blocks flashed since the showing
    std::optional<TFlashReport> report_;

    QPushButton* pbPostes_ = nullptr;
    QPushButton* pbArreterTout_ = nullptr;
    std::vector<std::string> ports_;
    std::vector<TSlotTile*> tiles_;
    std::unique_ptr<TFlashStation> station_;
    // The flash of one block on the main window's link: a station of one slot over it.
    std::unique_ptr<TFlashStation> single_;
    TFlashPhase singlePhase_ = TFlashPhase::Stopped;
    // The latest progress of each slot not shown yet: the tiles follow it a few times a
    // second, however fast the blocks answer.
    std::map<int, TSlotEvent> pendingProgress_;
    QTimer* progressTimer_ = nullptr;
    QLineEdit* edOperateur_ = nullptr;
    bool operatorRequired_ = false;
    QLabel* lbServeur_ = nullptr;
    QPushButton* pbHistorique_ = nullptr;
    int stationGood_ = 0;
    int stationFailed_ = 0;
    int stationStopped_ = 0;
    std::set<std::string> stationGoodBlocks_;
    std::set<std::string> stationBlocks_;
    std::set<int> writing_; // the slots whose block is being written or checked
};

} // namespace ziv
