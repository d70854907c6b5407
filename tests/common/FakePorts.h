/*
 * Keeps a port list under a mutex, so a test can change it while other threads read it through
 * Ports(), which returns a copy. Plug keeps the list sorted by name, Unplug drops entries by name,
 * and UsbAdapter builds an entry shaped like a USB serial adapter.
 */
#pragma once
// A port list that a test writes: adapters plugged and unplugged at will.
#include "link/PortEnumerator.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace ziv::test {

class TFakePortEnumerator final : public IPortEnumerator {
public:
    std::vector<TPortInfo> Ports() override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return ports_;
    }
    void Plug(const TPortInfo& port)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ports_.push_back(port);
        // Sorting after each push keeps Ports() ordered by Name whatever the plug order; a name
        // plugged twice stays twice.
        std::sort(ports_.begin(), ports_.end(), [](const TPortInfo& a, const TPortInfo& b) { return a.Name < b.Name; });
    }
    void Unplug(const std::string& name)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Every entry with that name is removed; an unknown name leaves the list unchanged.
        ports_.erase(std::remove_if(ports_.begin(), ports_.end(), [&](const TPortInfo& p) { return p.Name == name; }),
                     ports_.end());
    }

private:
    std::mutex mutex_;
    std::vector<TPortInfo> ports_;
};

// A USB serial adapter as the system describes one.
inline TPortInfo UsbAdapter(const std::string& name, const std::string& stableName, const std::string& connector,
                            const QString& serial = {})
{
    TPortInfo p;
    p.Name = name;
    p.Description = QStringLiteral("FT232R USB UART");
    p.Manufacturer = QStringLiteral("FTDI");
    p.VendorId = 0x0403;
    p.ProductId = 0x6001;
    p.SerialNumber = serial;
    p.StableName = stableName;
    p.Connector = connector;
    return p;
}

} // namespace ziv::test
