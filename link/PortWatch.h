#pragma once
// Watching the port list for adapters plugged and unplugged: every second (or when asked)
// the watch reads the list through its enumerator and follows the ports it was given.
// When a followed port's adapter goes, it says so at once; when the same adapter comes back
// (the same stable name, or, for an adapter whose name another shares, the same
// connector), it says under which name, so that its link opens again by itself.
#include "link/PortEnumerator.h"

#include <QObject>
#include <QTimer>
#include <map>
#include <vector>

namespace ziv {

class TPortWatch : public QObject {
    Q_OBJECT
public:
    // enumerator must outlive the watch. intervalMs <= 0: no timer, Poll is called by hand.
    explicit TPortWatch(IPortEnumerator& enumerator, int intervalMs = 1000, QObject* parent = nullptr);

    // One look at the list now.
    void Poll();
    const std::vector<TPortInfo>& Ports() const { return ports_; }

    // Follows the port name under key (one key per link: the main window's, a slot's).
    // A port that is not in the list (a pseudo-terminal, the virtual block) is not followed:
    // nothing can be told of it. False then.
    bool Follow(int key, const std::string& name);
    void Unfollow(int key);
    bool Lost(int key) const;

signals:
    void AdapterLost(int key, const std::string& name);
    // The adapter is back; name is the one to open it by (the name followed when it is
    // there again, else the adapter's new device name).
    void AdapterBack(int key, const std::string& name);

private:
    struct TFollowed {
        std::string Name; // as the link was given it
        TPortInfo Info;
        bool ByConnectorOnly = false; // its stable name is another adapter's too
        bool Lost = false;
    };
    bool Matches(const TFollowed& f, const TPortInfo& p) const;

    IPortEnumerator& enumerator_;
    QTimer timer_;
    std::vector<TPortInfo> ports_;
    std::map<int, TFollowed> followed_;
};

} // namespace ziv
