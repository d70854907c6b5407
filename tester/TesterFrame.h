#pragma once
// The tester mode: the program's equations on the read-only ladder sheet, the run button
// that watches the block's live bits four times a second, and the battery voltage. The
// main window creates it once and shows it over its home screen.
//
// Every exchange with the block is a job of the link session: the frame queues its jobs
// (start, stop, scans, read-back) one after the other, so that a scan never overlaps
// another job and the window never waits on the line. The bytes of a scan reach the sheet
// one by one as the link reads them.
//
// A block that stops answering during a run is said on the status bar ("Le bloc ne répond
// plus."), its bits and voltage are cleared at once, and the run waits for it with the
// identification window: the block coming back resumes the run, one "ABANDONNER" ends it.
// The frame can be closed at any time; closing ends the run first.
#include "link/LinkSession.h"
#include "model/ConfigSysteme.h"
#include "model/Evaluation.h"
#include "ui/AppContext.h"

#include <QElapsedTimer>
#include <QPen>
#include <QPointer>
#include <QWidget>
#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTabBar;
class QTableWidget;
class QTimer;
class QToolButton;

namespace ziv {

class TEquation;
class TEquationTabBar;
class TLadderSheet;
class TUiPost;
class TBlockAcceptance;
class TWhyDlg;

class TTesterFrame : public QWidget {
    Q_OBJECT
public:
    // ctx must outlive the frame; without a link "Lire le bloc" is hidden.
    TTesterFrame(TAppContext& ctx, QWidget* parent = nullptr);
    ~TTesterFrame() override;

    QWidget* tbTester() const { return toolbar_; }
    QToolButton* pbFermer1() const { return pbFermer1_; }
    QToolButton* pbOuvrirProg() const { return pbOuvrirProg_; }
    QToolButton* pbUploadProg() const { return pbUploadProg_; }
    QToolButton* pbRun() const { return pbRun_; }
    QToolButton* pbCompareBloc() const { return pbCompareBloc_; }
    // The explanation window of the last clicked operand (null before the first click).
    TWhyDlg* WhyWindow() const { return why_; }
    // The working memory as the last whole scan gave it; none before the first.
    const std::optional<TWorkingBits>& LastScan() const { return lastScan_; }
    QLabel* EtatConnexion() const { return EtatConnexion_; }
    QTabBar* tcEquation() const;
    QTableWidget* dgEquation() const;
    TLadderSheet* Sheet() const { return dgEquation_; }
    QGroupBox* gbTensionBat() const { return gbTensionBat_; }
    QLineEdit* eTensionBat() const { return eTensionBat_; }
    QTimer* ScruteEtatBit() const { return ScruteEtatBit_; }
    // "Recette du bloc": the program's acceptance test at the block.
    TBlockAcceptance* BlockAcceptance() const { return acceptance_; }

    // The live state table: 0..127 the working bits, 128 + n the inverse of bit n.
    int EtatBit(int index) const { return index >= 0 && index < 256 ? EtatBit_[static_cast<size_t>(index)] : 0; }
    // True between a start whose identification succeeded and the end of the run (a stop,
    // "ABANDONNER", the frame closed).
    bool Running() const { return running_; }
    // True while the run waits for a block that has stopped answering.
    bool WaitingForBlock() const { return silent_; }
    // True from the first exchange of the run that goes unanswered until the next whole
    // scan: the bits and voltage shown are old (drawn grey), not the block's now.
    bool ShowsOldValues() const { return stale_; }
    // The block holds another program than the one shown (found when the run started):
    // its bits do not belong to this sheet.
    bool BlockHoldsAnotherProgram() const { return otherProgram_; }
    QLabel* lbAutreProgramme() const { return lbAutreProgramme_; }
    // True while a job of the frame runs or waits for its turn.
    bool LinkWorkPending() const { return !runningJob_.isEmpty() || !queue_.empty(); }

    // Clears the equation tabs and adds one per equation of the program, in program order;
    // selects the first and takes the program's own operand names.
    void RebuildTabs();
    // Repaints the whole sheet.
    void RefreshSheet();
    // Withdraws what needs the link once the tool has none any more (a run stops).
    void WithdrawTransferButtons();
    // A link opened later (new serial settings): what needs it comes back.
    void OfferTransferButtons();

    void pbOuvrirProgClick();
    void pbUploadProgClick();
    // "Comparer au bloc": the comparison window over the program shown.
    void pbCompareBlocClick();
    // Why the bit of the operand in a cell of the sheet is on or off, from the last whole scan.
    void ShowWhy(int column, int row);
    // Called after the run button has changed state.
    void pbRunClick();
    void pbFermer1Click();
    void ScruteEtatBitTimer();
    void tcEquationChange();
    // Shows a voltage reading (two hexadecimal digits in tenths of a volt); "" (unread)
    // leaves the field empty: no value is shown that the block did not give.
    void GetTensionBat(const std::string& value);

    // The pen of a cell's symbol: red, 2 pixels, for a contact or coil whose bit is on, and
    // for the wire from the rung's last contact to its coil while the rung conducts.
    QPen SymbolPen(int column, int row) const;
    // True when the contacts lit on the sheet close the shown equation's rung.
    bool RungConducts() const;

signals:
    // The frame hid itself: the main window gives its close box back.
    void FrameClosed();
    // A byte of the working memory has reached the state table (index 0..15).
    void ByteShown(int index);
    // A scan has ended (its voltage shown, the timer re-armed when the run goes on).
    void ScanEnded();

private:
    const TProgramme* Prog() const;
    struct TPendingJob {
        QString Name;
        TLinkSession::Job Job;
        std::function<void(const TJobResult&)> Done;
    };

    const TEquation* ShownEquation() const;
    // The name the program gives a working bit (its own, else the generic one).
    std::string BitName(int code) const;
    bool HasProgram() const;
    void ApplyByte(int index, const std::string& value);
    void SetRunColour(const QColor& colour);
    void UpdateRunButton();
    void ClearEtatBit();
    // The line's unanswered attempts, looked at while the run goes on: the first one marks
    // what the sheet and the voltage show as old, before the attempts of the exchange end.
    void WatchLine();
    void SetStale(bool stale);
    // At the start of a run: reads what the block holds and compares it with the program
    // shown, then lets the scans begin.
    void CheckBlockProgram(int run);
    void ShowOtherProgram(bool other, int differences = 0);
    // The pen of a lit symbol: red, grey once the values shown are old.
    QPen LitPen() const;
    // The voltage field emptied: the value shown is no longer the block's.
    void ClearVoltage();
    // Ends the run at once, whatever it was doing: its job on the link is cancelled, its
    // queued jobs dropped, the timer stopped, the bits cleared.
    void EndRun();
    // The run's state once it has ended (a stop or EndRun).
    void ShowRunEnded();
    bool IsRunJob(const QString& name) const;
    // A scan of the run has ended.
    void ScanDone(const TJobResult& r);
    // The block did not give a value of the scan: says so, clears what the sheet showed
    // and waits for the block.
    void BlockLost();
    // The program replaced by a file or by the block (through the document when there is one).
    void TakeProgram(const TProgramme& programme, bool fromBlock);
    void Enqueue(const QString& name, TLinkSession::Job job, std::function<void(const TJobResult&)> done);
    void StartNext();
    void JobEnded(const std::function<void(const TJobResult&)>& done, const TJobResult& result);

    TAppContext& ctx_;
    QWidget* toolbar_ = nullptr;
    QToolButton* pbFermer1_ = nullptr;
    QToolButton* pbOuvrirProg_ = nullptr;
    QToolButton* pbUploadProg_ = nullptr;
    QToolButton* pbRun_ = nullptr;
    QToolButton* pbCompareBloc_ = nullptr;
    TWhyDlg* why_ = nullptr;
    std::optional<TWorkingBits> lastScan_;
    QElapsedTimer lastScanClock_;
    QLabel* EtatConnexion_ = nullptr;
    TEquationTabBar* tcEquation_ = nullptr;
    TLadderSheet* dgEquation_ = nullptr;
    QFrame* pBas_ = nullptr;
    QGroupBox* gbTensionBat_ = nullptr;
    QLineEdit* eTensionBat_ = nullptr;
    QTimer* ScruteEtatBit_ = nullptr;
    TBlockAcceptance* acceptance_ = nullptr;

    std::array<uint8_t, 256> EtatBit_{};
    // The codes of the shown program's operands: the addressing table with the program's
    // own key, LED, output and input names.
    TAdressage codes_;
    bool running_ = false;
    bool silent_ = false;
    bool stale_ = false;
    QTimer* lineWatch_ = nullptr;
    bool otherProgram_ = false;
    QLabel* lbAutreProgramme_ = nullptr;
    int silentAttemptsSeen_ = 0;
    // Counts the runs ended by EndRun: a job's result that belongs to an earlier run is dropped.
    int run_ = 0;
    bool uploading_ = false;
    // Raised when the run button goes up: the scan in progress ends after its byte.
    std::shared_ptr<std::atomic<bool>> runUp_ = std::make_shared<std::atomic<bool>>(true);
    std::shared_ptr<TUiPost> sink_;

    std::deque<TPendingJob> queue_;
    QString runningJob_;
    QPointer<TLinkSession> runningLink_; // the session that runs it
};

} // namespace ziv
