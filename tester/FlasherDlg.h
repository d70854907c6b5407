#pragma once
// The flasher: writes a saved program file into blocks, one after the other, keeping a
// copy of each flashed program under the block's serial number and a line per attempt in
// the flash history. Created once at start, it keeps its state between showings.
#include "link/Flash.h"
#include "link/LinkSession.h"
#include "model/ConfigSysteme.h"
#include "ui/AppContext.h"

#include <QDialog>
#include <QPointer>
#include <memory>
#include <set>
#include <string>

class QLabel;
class QPushButton;
class QStatusBar;

namespace ziv {

class TUiPost;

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
    const TFlashReport* LastReport() const { return report_.get(); }

    void FormShow();
    void pbChoisirProgClick();
    void pbFlasherClick();
    void pbImprimerClick();

    // The pauses and the log of the download (tests shorten the pauses).
    TTransferOptions TransferOptions;

signals:
    // A flash has ended, its boxes shown (LastReport tells how).
    void FlashEnded();

public slots:
    void reject() override; // no closing while a block is being flashed

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FlashFinished(const TFlashReport& r);
    void SetButtons(bool idle);
    void ShowCounts();
    void Box(const char* titleKey, const char* textKey);
    void Refuse(const QString& text);
    // The document still holds the chosen file, unedited, and the file still has the bytes read.
    bool StillTheChosenProgram() const;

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
    std::shared_ptr<TFlashReport> report_;
    std::shared_ptr<TUiPost> post_;
};

} // namespace ziv
