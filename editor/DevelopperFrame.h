#pragma once
// The developer mode: the program toolbar, the equation toolbar, the equation sheet and the
// information panel. The main window creates it once and shows it over its home screen.
//
// The frame lays out and wires three parts, each of which works on the program document
// alone: the sheet with its pick list (EquationSheet.h), the program commands with the
// information panel (ProgramCommands.h) and the transfers with the block (Transfers.h).
// While a transfer runs the frame is locked: no edit, no command, no closing.
#include <QLabel>
#include <QPointer>
#include <QWidget>

class QLabel;
class QToolButton;

namespace ziv {

struct TAppContext;
class TProgramDocument;
class IEquationSheet;
class IProgramCommands;
class ITransfers;
class TProgramTests;

class TDevelopperFrame : public QWidget {
    Q_OBJECT
public:
    // ctx must outlive the frame. Its link is looked at now: without one the transfer
    // buttons are hidden. Its document, when already set, is the frame's (SetDocument).
    TDevelopperFrame(TAppContext& ctx, QWidget* parent = nullptr);
    ~TDevelopperFrame() override;

    // The document the frame shows and edits. Until it has one, and after it is given
    // null (the main window releases its document), it shows an empty one of its own.
    void SetDocument(TProgramDocument* document);

    // Shows the frame, raised, with what the document holds; the equation toolbar is there
    // once there is a program to work on.
    void ShowForEditing();
    // Opens a program file as "Ouvrir" does once the file is chosen (also the file given
    // on the command line): a name that does not end in ".KRV", a file that cannot be read
    // or that is no program are refused with a warning, leaving the program as it was.
    // True when the file was opened.
    bool OpenProgramFile(const QString& path);
    // The whole of "Ouvrir" with the file already chosen (a file dropped on the window): the
    // question before a program is replaced, then as OpenProgramFile. Refused while a
    // transfer runs. True when the file was opened.
    bool OpenChosenFile(const QString& path);
    // A transfer runs: the frame can neither be closed nor given another program.
    bool Busy() const;

    // The transfer buttons go when the tool has no link any more, and come back with a new one.
    void WithdrawTransferButtons();
    void OfferTransferButtons();
    // "Tester le programme": the acceptance test on a virtual block.
    TProgramTests* ProgramTests() const { return tests_; }

    // The warning shown while two equations write the same coil (hidden when none do).
    QLabel* lMemeBobine() const { return lbMemeBobine_; }
    // The digest of a saved program (link/ProgramDigest.h), its first digits, the whole in
    // its tooltip: for the main window's status bar, shown while the frame is and the
    // program is saved and can be sent.
    QLabel* lbEmpreinte() const { return lbEmpreinte_; }

signals:
    // The frame hid itself: the main window gives its close box back.
    void FrameClosed();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void Lock(bool locked);
    void UpdateCoilWarning();
    void UpdateDigest();
    // Follows the document's changes (or stops following them).
    void Follow(TProgramDocument& document, bool follow);
    void pbFermer1Click();

    TAppContext& ctx_;
    TProgramDocument* spare_; // the document shown while the main window gives none
    QToolButton* pbFermer1_ = nullptr;
    QWidget* tbEquation_ = nullptr;
    IEquationSheet* sheet_ = nullptr;
    IProgramCommands* commands_ = nullptr;
    ITransfers* transfers_ = nullptr;
    TProgramTests* tests_ = nullptr;
    QLabel* lbMemeBobine_ = nullptr;
    QPointer<QLabel> lbEmpreinte_; // in the main window's status bar, which may go first
    TProgramDocument* shown_ = nullptr;
};

} // namespace ziv
