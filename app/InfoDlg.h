#pragma once
// The information window that the link procedures show while they work with the block:
// one blinking message and an "ABANDONNER" toggle that stays down once pressed. It has
// no close box; only its user closes it.
#include "link/Host.h"

#include <QDialog>
#include <memory>

class QFrame;
class QLabel;
class QPushButton;
class QTimer;

namespace ziv {

class TInfoDlg : public QDialog, public IWaitWindow {
    Q_OBJECT
public:
    explicit TInfoDlg(QWidget* owner = nullptr, const QString& exeDir = {});
    ~TInfoDlg() override;

    // IWaitWindow
    void SetMessage(const std::string& text) override; // Windows-1252
    void HideAbort() override;
    void Show() override;
    bool IsShown() const override;
    bool AbortDown() const override;
    void Close() override;

    void Timer1Timer();

public slots:
    void reject() override; // Escape does not close the window

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormClose();

    QFrame* pnPanel1_;
    QLabel* lbMessage_;
    QPushButton* pbAbandonner_;
    QTimer* timer1_;
    bool closing_ = false;
};

// An information window for a link procedure, owned by the handle it returns: the handle
// deletes the window, unless the window's owner has deleted it first (then the handle's
// calls do nothing and AbortDown is false).
std::unique_ptr<IWaitWindow> MakeWaitWindow(QWidget* owner, const QString& exeDir);

} // namespace ziv
