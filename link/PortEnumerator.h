#pragma once
// The serial ports of the machine and what each one is: its description and maker, the USB
// identifiers of its adapter, and on Linux the connector it is plugged into
// (/dev/serial/by-path) and its stable name (/dev/serial/by-id). The tool lists them for
// the user, probes them for a block and watches them for adapters plugged and unplugged,
// always through the small interface below, so that tests give a list of their own.
#include <QString>
#include <memory>
#include <string>
#include <vector>

namespace ziv {

struct TPortInfo {
    std::string Name; // the name the port opens by: "/dev/ttyUSB0", "COM5" (Windows-1252)
    QString Description; // "FT232R USB UART", "" when the system gives none
    QString Manufacturer;
    QString SerialNumber; // of the USB adapter; cheap adapters have none
    int VendorId = -1; // USB identifiers, -1 when not a USB adapter or not given
    int ProductId = -1;
    std::string Connector; // the /dev/serial/by-path name, "" when none
    std::string StableName; // the /dev/serial/by-id name, "" when none

    bool IsUsb() const { return VendorId >= 0 || !Connector.empty() || !StableName.empty(); }
    // The same adapter as other, seen again maybe under another device name: the same
    // stable name, or the same connector (an adapter whose stable name is shared is only
    // known by its connector).
    bool SameAdapter(const TPortInfo& other) const;
};

class IPortEnumerator {
public:
    virtual ~IPortEnumerator() = default;
    // The ports present now, sorted by name.
    virtual std::vector<TPortInfo> Ports() = 0;
};

// The machine's ports (QSerialPortInfo), with the links of the two folders on Linux.
std::unique_ptr<IPortEnumerator>
SystemPortEnumerator(const QString& byPathFolder = QStringLiteral("/dev/serial/by-path"),
                     const QString& byIdFolder = QStringLiteral("/dev/serial/by-id"));

// One line that says what the port is: "FT232R USB UART (FTDI), USB 0403:6001 n° A1B2C3"...
// "" when nothing is known of it.
QString DescribePort(const TPortInfo& port);
// The same, over several lines, with the connector and the stable name (a tooltip, the
// dialog's details); warns when another port of ports has the same stable name.
QString DescribePortInFull(const TPortInfo& port, const std::vector<TPortInfo>& ports);
// The ports of ports other than port that share its stable name (non-empty).
std::vector<TPortInfo> SameStableName(const TPortInfo& port, const std::vector<TPortInfo>& ports);

// The port of ports named name (its device, or a link to it), or null.
const TPortInfo* FindPort(const std::vector<TPortInfo>& ports, const std::string& name);

} // namespace ziv
