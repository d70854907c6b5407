#pragma once
// The main window: the home screen with the picture of the block, the three mode buttons
// and three small picture buttons; the shared status bar and caption; the mode frames. What
// the modes share (configuration, dictionary, link, records, program) is its host's
// (app/ToolHost.h): the window shows what the host says and forwards what the user asks.
#include "app/ToolHost.h"

#include <QDialog>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <memory>

class QDragEnterEvent;
class QDropEvent;
class QMimeData;
class QLabel;
class QPushButton;
class QStatusBar;

namespace ziv {

class TDevelopperFrame;
class TLineHealthDlg;
class TTesterFrame;

class TPrincipaleDlg : public QWidget {
    Q_OBJECT
public:
    // Creates the tool's host, then the window and its frames. Throws std::runtime_error
    // (UTF-8 text) when a picture file cannot be read.
    explicit TPrincipaleDlg(const TToolOptions& options);
    ~TPrincipaleDlg() override;

    // What the window shows and what the modes share.
    TToolHost& Host() { return *host_; }
    // The long-lived dialogs the home screen opens (created after the main window).
    void SetDialogs(QDialog* aboutBox, QDialog* flasher, QDialog* etalonBat);

    // Developer mode with a program file open, as "Ouvrir" would open it (the file given
    // on the command line).
    void OpenInDeveloperMode(const QString& path);
    // A file dropped on the window, on the home screen or in developer mode: developer mode,
    // and the file opened as "Ouvrir" opens the file chosen (the question before a program
    // is replaced, the refusal of a file that is no program). Refused in tester mode and
    // while a transfer runs. True when the file was opened.
    bool OpenDroppedFile(const QString& path);
    // The title bar has its close box (none while a mode is shown).
    bool HasCloseBox() const;
    // The LED pictures are loaded (from the start until the window closes).
    bool LedsLoaded() const { return !leds_[1].isNull(); }

    // Client area of the home screen, and the part the mode frames cover.
    static constexpr int ClientWidth = 792;
    static constexpr int ClientHeight = 574;
    static constexpr int StatusBarHeight = 21;

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void BuildControls();
    void LoadLedPictures();
    // Shows or withdraws what needs the link: the tester, flasher and calibration buttons,
    // the frames' transfer buttons, the virtual block's button.
    void ShowLinkOffer();
    void ShowStatus(const QString& text);
    // The small light of the line's health in the status bar, and its window.
    void UpdateHealthLight();
    void ShowLineHealth();
    void SetHints();
    void SetCloseBox(bool on);
    void FrameClosed();
    bool FrameShown() const;
    // The title bar's close in a mode: the mode closes as its close button closes it, after
    // a question when the program holds changes that no file has.
    void CloseShownMode();
    // The one local file a drag brings, when it may be dropped now; empty otherwise.
    QString DroppableFile(const QMimeData* data) const;
    void FormClose();

    void pbDevelopperClick();
    void pbTesterClick();
    void pbFlasherClick();
    void pbConfigPortClick();
    void pbHelpClick();
    void pbEtalonnageBatClick();
    // The panel of the in-process virtual block (shown while the link is that block).
    void pbBlocVirtuelClick();
    void pbHistoriqueClick();
    void Label2Click();

    QPushButton* ModeButton(const char* name, const QString& caption, const char* picture, int left, int top, int width,
                            int height);
    QPushButton* PictureButton(const char* name, const char* picture, int left, int top);

    std::unique_ptr<TToolHost> host_;
    TAppContext& ctx_;
    QString exeDir_; // where Pictos/ stands
    QPixmap leds_[4];
    TDevelopperFrame* developperFrame_ = nullptr;
    TTesterFrame* testerFrame_ = nullptr;
    bool closeConfirmed_ = false; // the user agreed to drop the changes; closing waits for the link

    QDialog* aboutBox_ = nullptr;
    QDialog* flasher_ = nullptr;
    QDialog* etalonBat_ = nullptr;

    QLabel* imImage_ = nullptr;
    QLabel* lbLabel2_ = nullptr;
    QPushButton* pbDevelopper_ = nullptr;
    QPushButton* pbTester_ = nullptr;
    QPushButton* pbFlasher_ = nullptr;
    QPushButton* pbConfigPort_ = nullptr;
    QPushButton* pbHelp_ = nullptr;
    QPushButton* pbEtalonnageBat_ = nullptr;
    QPushButton* pbBlocVirtuel_ = nullptr;
    QPointer<QDialog> blocVirtuel_;
    QPushButton* pbHistorique_ = nullptr;
    QStatusBar* sbStatusBar_ = nullptr;
    QLabel* lbHealthLight_ = nullptr;
    TLineHealthDlg* healthDlg_ = nullptr;
    bool laterStartPosted_ = false; // the start of what the first screen does not need is on its way
};

} // namespace ziv
