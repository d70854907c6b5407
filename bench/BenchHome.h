#pragma once
// A benchmark leaves the user's folders alone: for its run, its home, data and settings
// folders are a temporary folder of its own, removed at its end (what the tool writes there
// by default, the station's database of records among others, goes with it).
#include <QByteArray>
#include <QTemporaryDir>

namespace ziv::bench {

class TTemporaryHome {
public:
    TTemporaryHome()
    {
        const QByteArray path = dir_.path().toLocal8Bit();
        qputenv("HOME", path);
        qputenv("XDG_DATA_HOME", path + "/.local/share");
        qputenv("XDG_CONFIG_HOME", path + "/.config");
        qputenv("XDG_CACHE_HOME", path + "/.cache");
    }

private:
    QTemporaryDir dir_;
};

} // namespace ziv::bench
