#pragma once
// The start of the tool: the five windows that live for the whole run, and the guard that
// shows an error raised by an event handler instead of ending the tool.
#include "app/PrincipaleDlg.h"

#include <QApplication>
#include <functional>
#include <memory>

class QDialog;

namespace ziv {

class IPrompt;
class TAboutBox;
class TChoixTypeEquationDlg;
class TEtalonBatDlg;
class TFlasherDlg;

// Created in this order, released in the reverse order.
struct TApplicationWindows {
    std::unique_ptr<TPrincipaleDlg> Principale;
    std::unique_ptr<TChoixTypeEquationDlg> ChoixTypeEquation;
    std::unique_ptr<TAboutBox> AboutBox;
    std::unique_ptr<TFlasherDlg> Flasher;
    std::unique_ptr<TEtalonBatDlg> EtalonBat;

    TApplicationWindows();
    TApplicationWindows(TApplicationWindows&&) noexcept;
    TApplicationWindows& operator=(TApplicationWindows&&) noexcept;
    ~TApplicationWindows();
};

// Creates the main window, then the equation type chooser, the about box, the flasher and
// the calibration dialog. Throws std::runtime_error (UTF-8 text) when one of them cannot
// be created (a picture file that cannot be read...).
TApplicationWindows CreateApplicationWindows(const TToolOptions& options);

// Runs deliver; an exception it throws is shown in an error box with its text and
// swallowed. Returns what deliver returned, false after an exception.
bool DeliverGuarded(const std::function<bool()>& deliver, IPrompt* prompt);

// The text of the exception being handled (UTF-8 what(), or a generic text).
QString CurrentErrorText();

// The application: an error raised by an event handler is shown and the tool goes on.
class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);
    void SetPrompt(IPrompt* prompt) { prompt_ = prompt; }
    bool notify(QObject* receiver, QEvent* event) override;

private:
    IPrompt* prompt_ = nullptr;
};

} // namespace ziv
