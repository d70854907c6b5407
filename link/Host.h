#pragma once
// What the link procedures and the windows need from the user interface, behind small
// interfaces: app/ implements them with widgets, tests with recorders and scripted answers.
#include <QString>
#include <QStringList>
#include <memory>
#include <string>

namespace ziv {

// The information window as a link procedure drives it: a blinking message and an
// "ABANDONNER" toggle that stays down once pressed.
class IWaitWindow {
public:
    virtual ~IWaitWindow() = default;
    virtual void SetMessage(const std::string& text) = 0; // Windows-1252
    virtual void HideAbort() = 0;
    virtual void Show() = 0; // modeless; showing again changes nothing
    virtual bool IsShown() const = 0;
    virtual bool AbortDown() const = 0;
    virtual void Close() = 0;
};

// The shared parts of the main window that the link procedures and the editor write to.
class ILinkHost {
public:
    virtual ~ILinkHost() = default;
    virtual void SetStatus(const std::string& text) = 0;  // the main window's status bar
    virtual void SetCaption(const std::string& text) = 0; // the main window's caption
    virtual std::string LookupText(const std::string& key) = 0; // the dictionary
    virtual std::unique_ptr<IWaitWindow> CreateWaitWindow() = 0;
    // Lets the user interface process its pending events.
    virtual void ProcessEvents() = 0;
    // Waits ms milliseconds (measured on a steady clock) while keeping the interface alive.
    virtual void Pause(int ms) = 0;
};

enum class BoxStyle { Warning, Error, Question };
enum class BoxAnswer { Ok, Yes, No };

// Every message box, file dialog and input box of every window goes through this.
class IPrompt {
public:
    virtual ~IPrompt() = default;
    // Warning and Error show OK and answer Ok; Question shows Yes and No.
    virtual BoxAnswer MessageBox(const QString& title, const QString& text, BoxStyle style) = 0;
    // Empty when cancelled. filter as "Programme ZIV8O5 parametrable (*.KRV)".
    virtual QString OpenFileName(const QString& caption, const QString& dir, const QString& filter) = 0;
    virtual QString SaveFileName(const QString& caption, const QString& dir, const QString& filter) = 0;
    // ok false when cancelled.
    virtual QString InputText(const QString& title, const QString& label, const QString& def, bool* ok) = 0;
    virtual void OpenUrl(const QString& url) = 0;
};

} // namespace ziv
