#pragma once
// What the link procedures need from their host, behind small interfaces: the windows
// implement them with widgets, the command line with its standard error, tests with recorders.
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

} // namespace ziv
