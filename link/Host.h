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

// The shared parts of the main window that the link procedures write to. When the link runs
// in a session, the session gives the procedures a host of its own on the link's thread
// and carries every call over to the host of the user-interface thread.
class ILinkHost {
public:
    virtual ~ILinkHost() = default;
    virtual void SetStatus(const std::string& text) = 0; // the main window's status bar
    virtual void SetCaption(const std::string& text) = 0; // the main window's caption
    virtual std::string LookupText(const std::string& key) = 0; // the dictionary
    // The information window of one identification; the caller owns it.
    virtual std::unique_ptr<IWaitWindow> CreateWaitWindow() = 0;
};

} // namespace ziv
