#pragma once
// The main window: the home screen with the picture of the block, the three mode buttons
// and three small picture buttons; the shared status bar and caption; the owner of the
// objects that every mode shares (configuration, dictionary, link, program, frames).
#include "app/Dico.h"
#include "link/Host.h"
#include "link/PortEnumerator.h"
#include "paths/InstallPaths.h"
#include "ui/AppContext.h"

#include <QDialog>
#include <QPixmap>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class QDragEnterEvent;
class QDropEvent;
class QMimeData;
class QLabel;
class QPushButton;
class QStatusBar;

namespace ziv {

class TConfigSysteme;
class TDevelopperFrame;
class TProgramDocument;
class TProgramme;
class TLinkSession;
class TLineHealthDlg;
class TPortWatch;
class TTesterFrame;
class TStationRecords;
class TRecordSender;

struct TPrincipaleOptions {
    QString ExePath; // full path of the executable: its files are looked for beside it first
    QString DataDir; // the installed data folder; empty: the one compiled in
    QString UserConfigDir; // the user's folder for the settings file; empty: the platform's
    IPrompt* Prompt = nullptr; // every message box of the windows
    // Called with the name of each creation and release step as it runs.
    std::function<void(const QString& step)> Trace;
    // The ports of the machine, watched for the link's adapter (null: the machine's own),
    // every PortWatchMs (<= 0: only when a test calls PortWatch()->Poll()).
    IPortEnumerator* Enumerator = nullptr;
    int PortWatchMs = 1000;
};

class TPrincipaleDlg : public QWidget, public ILinkHost {
    Q_OBJECT
public:
    // Creates the window and everything it owns. Throws std::runtime_error (UTF-8 text)
    // when a picture file cannot be read.
    explicit TPrincipaleDlg(const TPrincipaleOptions& options);
    ~TPrincipaleDlg() override;

    // The long-lived dialogs the home screen opens (created after the main window).
    void SetDialogs(QDialog* aboutBox, QDialog* flasher, QDialog* etalonBat);

    // ILinkHost
    void SetStatus(const std::string& text) override;
    // The caption the program shows ("Programme : ...", "Nouveau programme").
    void SetCaption(const std::string& text) override;
    // The caption that names the block the link identified ("Bloc n° ..."); it goes when
    // the link is replaced, giving back the program's caption.
    void SetBlockCaption(const std::string& text);
    // The caption names the block no more (the link went, or the block stopped answering).
    void DropBlockCaption();
    std::string LookupText(const std::string& key) override;
    std::unique_ptr<IWaitWindow> CreateWaitWindow() override;

    // Opens the link on the settings' port (or on port, when given: an adapter back under
    // another name). quiet: no message box when it does not open.
    void OpenSerialLink(const std::string& port = {}, bool quiet = false);
    // The watch of the machine's ports, started once the window has been drawn (or now).
    TPortWatch* PortWatch();
    void StartPortWatch();
    TLinkSession* Link() const { return link_.get(); }
    // The link's adapter was unplugged, or came back under name.
    void LinkAdapterLost();
    void LinkAdapterBack(const std::string& name);
    // The small light of the line's health in the status bar, and its window.
    QLabel* HealthLight() const { return healthLight_; }
    void UpdateHealthLight();
    TLineHealthDlg* ShowLineHealth();
    void LoadLedPictures();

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
    void FormClose();
    // Developer mode with a program file open, as "Ouvrir" would open it (the file given
    // on the command line).
    void OpenInDeveloperMode(const QString& path);
    // A file dropped on the window, on the home screen or in developer mode: developer mode,
    // and the file opened as "Ouvrir" opens the file chosen (the question before a program
    // is replaced, the refusal of a file that is no program). Refused in tester mode and
    // while a transfer runs. True when the file was opened.
    bool OpenDroppedFile(const QString& path);

    TAppContext& Context() { return ctx_; }
    TProgramDocument* Document() const { return document_.get(); }
    const TDico* Dico() const { return dico_.get(); }
    int Langue() const { return langue_; }
    QString SettingsPath() const { return ctx_.SettingsPath; }
    bool HasCloseBox() const;

    QLabel* Image() const { return image_; }
    QLabel* Logo() const { return logo_; }
    QLabel* Label2() const { return label2_; }
    QPushButton* pbDevelopper() const { return pbDevelopper_; }
    QPushButton* pbTester() const { return pbTester_; }
    QPushButton* pbFlasher() const { return pbFlasher_; }
    QPushButton* pbConfigPort() const { return pbConfigPort_; }
    QPushButton* pbHelp() const { return pbHelp_; }
    QPushButton* pbEtalonnageBat() const { return pbEtalonnageBat_; }
    QPushButton* pbBlocVirtuel() const { return pbBlocVirtuel_; }
    QDialog* BlocVirtuel() const { return blocVirtuel_; }
    QPushButton* pbHistorique() const { return pbHistorique_; }
    QStatusBar* StatusBar() const { return statusBar_; }
    TDevelopperFrame* DevelopperFrame() const { return developperFrame_; }
    TTesterFrame* TesterFrame() const { return testerFrame_; }

    const QPixmap& LedRouge() const { return leds_[0]; }
    const QPixmap& LedVerte() const { return leds_[1]; }
    const QPixmap& LedOrange() const { return leds_[2]; }
    const QPixmap& LedRougeEteint() const { return leds_[3]; }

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
    // Shows or withdraws what needs the link: the tester, flasher and calibration buttons,
    // the frames' transfer buttons.
    void OfferLinkButtons(bool offered);
    void WarnIfSettingsUnreadable();
    void SetHints();
    void ReleaseCurrentDico();
    void SetCloseBox(bool on);
    void FrameClosed();
    bool FrameShown() const;
    // The title bar's close in a mode: the mode closes as its close button closes it, after
    // a question when the program holds changes that no file has.
    void CloseShownMode();
    // The one local file a drag brings, when it may be dropped now; empty otherwise.
    QString DroppableFile(const QMimeData* data) const;
    // Runs then once the link has no job: at once when idle, else after cancelling the
    // running job, when it has ended (the window goes on meanwhile).
    void WhenLinkIdle(std::function<void()> then);
    // A job of the link has ended: the light follows at once; a block that did not answer
    // leaves the caption.
    void LinkJobEnded();
    // Back on the home screen: the status texts of the jobs of a closed mode or dialog go;
    // why there is no link stays.
    void ClearJobStatus();
    void Trace(const QString& step) const;
    QPushButton* ModeButton(const char* name, const QString& caption, const char* picture, int left, int top, int width,
                            int height);
    QPushButton* PictureButton(const char* name, const char* picture, int left, int top);

    TPrincipaleOptions options_;
    TAppContext ctx_;
    TInstallPaths paths_;
    QString exeDir_; // where Pictos/ stands

    std::unique_ptr<TConfigSysteme> config_;
    int langue_ = 0;
    std::shared_ptr<TDico> dico_; // also the current dictionary of the process while the window lives
    TTranslator translator_{nullptr};
    TQtTranslations qtTranslations_; // Qt's own texts in the same language
    std::unique_ptr<ILinkHost> linkHost_; // this window, for the link: its captions are the block's
    std::unique_ptr<TLinkSession> link_;
    // The station's records and their sender to the factory's server (OpenRecords).
    std::unique_ptr<TStationRecords> records_;
    std::unique_ptr<TRecordSender> sender_;
    void OpenRecords();
    QString linkReason_; // the status bar's text saying why there is no link
    QString ownCaption_; // the caption set by the program's side
    bool blockCaption_ = false; // the caption names a block
    QPixmap leds_[4];
    TDevelopperFrame* developperFrame_ = nullptr;
    TTesterFrame* testerFrame_ = nullptr;
    std::unique_ptr<TProgramDocument> document_; // owns the one program
    bool closed_ = false;
    bool closeConfirmed_ = false; // the user agreed to drop the changes; closing waits for the link
    int waitingForLink_ = 0; // actions put off until the link's job has ended

    QDialog* aboutBox_ = nullptr;
    QDialog* flasher_ = nullptr;
    QDialog* etalonBat_ = nullptr;

    QLabel* image_ = nullptr;
    QLabel* logo_ = nullptr;
    QLabel* label2_ = nullptr;
    QPushButton* pbDevelopper_ = nullptr;
    QPushButton* pbTester_ = nullptr;
    QPushButton* pbFlasher_ = nullptr;
    QPushButton* pbConfigPort_ = nullptr;
    QPushButton* pbHelp_ = nullptr;
    QPushButton* pbEtalonnageBat_ = nullptr;
    QPushButton* pbBlocVirtuel_ = nullptr;
    QPointer<QDialog> blocVirtuel_;
    QPushButton* pbHistorique_ = nullptr;
    QStatusBar* statusBar_ = nullptr;
    QLabel* healthLight_ = nullptr;
    TLineHealthDlg* healthDlg_ = nullptr;
    std::unique_ptr<IPortEnumerator> ownEnumerator_;
    IPortEnumerator* enumerator_ = nullptr;
    TPortWatch* portWatch_ = nullptr;
    bool adapterLost_ = false; // the link's adapter is unplugged: the link waits for it
    bool laterStartPosted_ = false; // the start of what the first screen does not need is on its way
};

// The settings file of an executable: its full path with the extension replaced by ".INI".
QString SettingsPathOf(const QString& exePath);

} // namespace ziv
