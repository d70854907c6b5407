/*
 * Keeps one followed port per key and, on each Poll, rereads the enumerator's list to mark
 * followed ports lost or bring them back. Follow looks the name up in the list from the last read,
 * so the constructor reads it once before any timer tick. Poll changes its entries first and emits
 * every AdapterLost, then every AdapterBack, only after its loop.
 */
#include "link/PortWatch.h"

#include "model/Text.h"

#include <QFileInfo>

namespace ziv {

TPortWatch::TPortWatch(IPortEnumerator& enumerator, int intervalMs, QObject* parent)
    : QObject(parent)
    , enumerator_(enumerator)
{
    // Read now so that Follow can find ports before the first Poll.
    ports_ = enumerator_.Ports();
    if (intervalMs > 0) {
        timer_.setInterval(intervalMs);
        connect(&timer_, &QTimer::timeout, this, &TPortWatch::Poll);
        timer_.start();
    }
}

bool TPortWatch::Follow(int key, const std::string& name)
{
    // A second Follow on the same key replaces the old entry. When the name is not found, the key
    // ends up following nothing.
    Unfollow(key);
    const TPortInfo* info = FindPort(ports_, name);
    if (!info)
        return false;
    TFollowed f;
    f.Name = name;
    f.Info = *info;
    // An adapter with no stable name of its own, or one whose stable name another listed adapter
    // shares, can only be recognised by its connector.
    f.ByConnectorOnly = info->StableName.empty() || !SameStableName(*info, ports_).empty();
    followed_[key] = f;
    return true;
}

void TPortWatch::Unfollow(int key) { followed_.erase(key); }

bool TPortWatch::Lost(int key) const
{
    const auto it = followed_.find(key);
    return it != followed_.end() && it->second.Lost;
}

bool TPortWatch::Matches(const TFollowed& f, const TPortInfo& p) const
{
    if (!f.ByConnectorOnly && p.StableName == f.Info.StableName)
        return true;
    return !f.Info.Connector.empty() && p.Connector == f.Info.Connector;
}

void TPortWatch::Poll()
{
    ports_ = enumerator_.Ports();
    // Signals go after the loop: a receiver may follow or unfollow meanwhile.
    std::vector<std::pair<int, std::string>> lost, back;
    for (auto& [key, f] : followed_) {
        if (!f.Lost) {
            bool present = false;
            // A followed port stays present only under the same device name and, when its
            // connector is known, with Matches agreeing too.
            for (const TPortInfo& p : ports_)
                present = present || (p.Name == f.Info.Name && (f.Info.Connector.empty() || Matches(f, p)));
            if (!present) {
                f.Lost = true;
                lost.emplace_back(key, f.Name);
            }
            continue;
        }
        // For a lost port, the first listed port that Matches is taken as the adapter back,
        // whatever its device name is now.
        for (const TPortInfo& p : ports_)
            if (Matches(f, p)) {
                f.Lost = false;
                f.Info = p;
                // The name the link was given (a stable link) when it is there again.
                const QString device = QFileInfo(FromCp1252(f.Name)).canonicalFilePath();
                const bool sameName = f.Name == p.Name ||
                    (!device.isEmpty() && device == QFileInfo(FromCp1252(p.Name)).canonicalFilePath());
                back.emplace_back(key, sameName ? f.Name : p.Name);
                if (!sameName)
                    f.Name = p.Name;
                break;
            }
    }
    for (const auto& [key, name] : lost)
        emit AdapterLost(key, name);
    for (const auto& [key, name] : back)
        emit AdapterBack(key, name);
}

} // namespace ziv
