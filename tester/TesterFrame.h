#pragma once
// The tester mode: the program's equations on the read-only ladder sheet, the run button
// that watches the block's live bits four times a second, and the battery voltage. The
// main window creates it once and shows it over its home screen.
//
// The frame shows; the run below it (TTesterRun) talks to the block, one job after the
// other, and the live bits (TLiveBits) say what the sheet lights. The bytes of a scan reach
// the sheet one by one as the link reads them.
//
// A block that stops answering during a run is said on the status bar ("Le bloc ne répond
// plus."), its bits and voltage are cleared at once, and the run waits for it with the
// identification window: the block coming back resumes the run, one "ABANDONNER" ends it.
// The frame can be closed at any time; closing ends the run first.
#include "model/Evaluation.h"
#include "tester/LiveBits.h"
#include "ui/AppContext.h"

#include <QPen>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>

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
class TBlockAcceptance;
class TTesterRun;
class TVoltageField;
class TWhyDlg;

class TTesterFrame : public QWidget {
    Q_OBJECT
public:
    // ctx must outlive the frame; without a link "Lire le bloc" is hidden.
    TTesterFrame(TAppContext& ctx, QWidget* parent = nullptr);
    ~TTesterFrame() override;

    // The explanation window of the last clicked operand (null before the first click).
    TWhyDlg* WhyWindow() const { return why_; }
    // The working memory as the last whole scan gave it; none before the first.
    const std::optional<TWorkingBits>& LastScan() const { return live_.Snapshot(); }
    // "Recette du bloc": the program's acceptance test at the block.
    TBlockAcceptance* BlockAcceptance() const { return acceptance_; }

    // The live state table: 0..127 the working bits, 128 + n the inverse of bit n.
    int EtatBit(int index) const { return live_.Bit(index); }
    // True between a start whose identification succeeded and the end of the run (a stop,
    // "ABANDONNER", the frame closed).
    bool Running() const;
    // True while the run waits for a block that has stopped answering.
    bool WaitingForBlock() const;
    // True from the first exchange of the run that goes unanswered until the next whole
    // scan: the bits and voltage shown are old (drawn grey), not the block's now.
    bool ShowsOldValues() const { return stale_; }
    // The block holds another program than the one shown (found when the run started):
    // its bits do not belong to this sheet.
    bool BlockHoldsAnotherProgram() const { return otherProgram_; }
    // True while a job of the frame runs or waits for its turn.
    bool LinkWorkPending() const;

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
    // The scan timer's tick: one scan of the run now.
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
    void BuildToolbar();
    void BuildVoltagePanel();
    const TProgramme* Prog() const;
    const TEquation* ShownEquation() const;
    bool HasProgram() const;
    void ApplyByte(int index, const std::string& value);
    void UpdateRunButton();
    void ClearEtatBit();
    void SetStale(bool stale);
    void ShowOtherProgram(bool other, int differences = 0);
    // The pen of a lit symbol: red, grey once the values shown are old.
    QPen LitPen() const;
    // The voltage field emptied: the value shown is no longer the block's.
    void ClearVoltage();
    // The run's state once it has ended.
    void ShowRunEnded(bool wasRunning);
    // The program replaced by a file or by the block (through the document when there is one).
    void TakeProgram(const TProgramme& programme, bool fromBlock);
    // The document's question before its program is replaced.
    bool ConfirmReplace() const;

    TAppContext& ctx_;
    QWidget* toolbar_ = nullptr;
    QToolButton* pbFermer1_ = nullptr;
    QToolButton* pbOuvrirProg_ = nullptr;
    QToolButton* pbUploadProg_ = nullptr;
    QToolButton* pbRun_ = nullptr;
    QToolButton* pbCompareBloc_ = nullptr;
    TWhyDlg* why_ = nullptr;
    QLabel* lbEtatConnexion_ = nullptr;
    TEquationTabBar* tcEquation_ = nullptr;
    TLadderSheet* dgEquation_ = nullptr;
    QFrame* pnBas_ = nullptr;
    std::unique_ptr<TVoltageField> voltage_;
    TBlockAcceptance* acceptance_ = nullptr;
    QLabel* lbAutreProgramme_ = nullptr;

    // What the sheet lights, and the codes of the shown program's operands.
    TLiveBits live_;
    bool stale_ = false;
    bool otherProgram_ = false;
    bool uploading_ = false;
    // The run, and the frame's jobs on the link, one after the other.
    TTesterRun* run_ = nullptr;
};

} // namespace ziv
