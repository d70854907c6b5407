/*
 * Lists the machine's serial ports from QSerialPortInfo and adds what two folders of links say
 * about each: the by-path link gives its connector and the by-id link gives its stable name. Ports
 * are matched to links by canonical device path, and the list comes back sorted by name. The free
 * functions work on such a list: one describes a port in one line or in several, one finds the
 * other ports that cannot be told apart by stable name, and one finds a port by its name or by a
 * link to it.
 */
#include "link/PortEnumerator.h"

#include "model/Dictionary.h"
#include "model/Text.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <algorithm>
#include <map>

namespace ziv {

namespace {

// The device each link of folder leads to, by the device's canonical path.
std::map<QString, std::string> LinksByDevice(const QString& folder)
{
    // Keyed by canonical path, so a device matches whatever link leads to it. When two links lead
    // to one device, emplace keeps the first in name order, since entryInfoList sorts by name. A
    // missing folder gives an empty map.
    std::map<QString, std::string> links;
    const QDir dir(folder);
    for (const QFileInfo& link : dir.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name))
        if (link.isSymLink() && !link.canonicalFilePath().isEmpty())
            links.emplace(link.canonicalFilePath(), link.fileName().toLocal8Bit().toStdString());
    return links;
}

class TSystemPortEnumerator final : public IPortEnumerator {
public:
    TSystemPortEnumerator(QString byPath, QString byId)
        : byPath_(std::move(byPath))
        , byId_(std::move(byId))
    {
    }
    std::vector<TPortInfo> Ports() override
    {
        // Both folders are read again on each call, so the links follow adapters plugged or
        // unplugged since the last call.
        const auto byPath = LinksByDevice(byPath_);
        const auto byId = LinksByDevice(byId_);
        std::vector<TPortInfo> ports;
        for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
            TPortInfo p;
#ifdef Q_OS_WIN
            p.Name = ToCp1252(info.portName());
#else
            p.Name = ToCp1252(info.systemLocation());
#endif
            p.Description = info.description();
            p.Manufacturer = info.manufacturer();
            p.SerialNumber = info.serialNumber();
            if (info.hasVendorIdentifier())
                p.VendorId = info.vendorIdentifier();
            if (info.hasProductIdentifier())
                p.ProductId = info.productIdentifier();
            // Resolved the same way as the map keys, so a device reached through a symlink still
            // finds its links.
            const QString device = QFileInfo(info.systemLocation()).canonicalFilePath();
            if (const auto it = byPath.find(device); it != byPath.end())
                p.Connector = it->second;
            if (const auto it = byId.find(device); it != byId.end())
                p.StableName = it->second;
            ports.push_back(std::move(p));
        }
        // Byte order of the names: "/dev/ttyUSB10" sorts before "/dev/ttyUSB2".
        std::sort(ports.begin(), ports.end(), [](const TPortInfo& a, const TPortInfo& b) { return a.Name < b.Name; });
        return ports;
    }

private:
    QString byPath_;
    QString byId_;
};

// Four lowercase hex digits, zero-padded: 0x403 gives "0403".
QString Hex4(int value) { return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')); }

} // namespace

// Empty names never match, so two ports with neither a stable name nor a connector are never the
// same adapter.
bool TPortInfo::SameAdapter(const TPortInfo& other) const
{
    if (!StableName.empty() && StableName == other.StableName)
        return true;
    return !Connector.empty() && Connector == other.Connector;
}

std::unique_ptr<IPortEnumerator> SystemPortEnumerator(const QString& byPathFolder, const QString& byIdFolder)
{
    return std::make_unique<TSystemPortEnumerator>(byPathFolder, byIdFolder);
}

// The manufacturer joins the description in parentheses unless the description already contains
// it. "FT232R USB UART" with "FTDI" gives "FT232R USB UART (FTDI)"; with no description, the
// manufacturer stands alone. The product id is shown only after a vendor id.
QString DescribePort(const TPortInfo& port)
{
    QStringList parts;
    QString what = port.Description;
    if (!port.Manufacturer.isEmpty() && !what.contains(port.Manufacturer))
        what += what.isEmpty() ? port.Manufacturer : QStringLiteral(" (%1)").arg(port.Manufacturer);
    if (!what.isEmpty())
        parts << what;
    if (port.VendorId >= 0) {
        QString usb = QStringLiteral("USB ") + Hex4(port.VendorId);
        if (port.ProductId >= 0)
            usb += QLatin1Char(':') + Hex4(port.ProductId);
        parts << usb;
    }
    if (!port.SerialNumber.isEmpty())
        parts << DicoText("PortNumeroSerieAdaptateur", "n° %1", port.SerialNumber);
    return parts.join(QStringLiteral(", "));
}

std::vector<TPortInfo> SameStableName(const TPortInfo& port, const std::vector<TPortInfo>& ports)
{
    // The system gives one link of /dev/serial/by-id to adapters that share a name (it is
    // made of the maker, the product and the serial number, which cheap adapters lack): a
    // second adapter of the same kind without a serial number has the same name, or none.
    const auto sameKind = [&port](const TPortInfo& other) {
        // A second adapter of the same kind: both USB, at most one of them holding the shared
        // by-id link, neither with a serial number, and the same ids and description.
        return port.IsUsb() && other.IsUsb() && (port.StableName.empty() || other.StableName.empty()) &&
            port.SerialNumber.isEmpty() && other.SerialNumber.isEmpty() && port.VendorId == other.VendorId &&
            port.ProductId == other.ProductId && port.Description == other.Description;
    };
    std::vector<TPortInfo> same;
    // The port itself is left out by name. Equal stable names count only when the port has one, so
    // two empty names do not match here.
    for (const TPortInfo& other : ports)
        if (other.Name != port.Name &&
            ((!port.StableName.empty() && other.StableName == port.StableName) || sameKind(other)))
            same.push_back(other);
    return same;
}

QString DescribePortInFull(const TPortInfo& port, const std::vector<TPortInfo>& ports)
{
    QStringList lines;
    lines << FromCp1252(port.Name);
    const QString what = DescribePort(port);
    if (!what.isEmpty())
        lines << what;
    if (!port.Connector.empty())
        lines << DicoText("PortConnecteur", "Connecteur : %1", FromCp1252(port.Connector));
    if (!port.StableName.empty())
        lines << DicoText("PortNomStable", "Nom stable : %1", FromCp1252(port.StableName));
    const std::vector<TPortInfo> same = SameStableName(port, ports);
    if (!same.empty()) {
        QStringList others;
        for (const TPortInfo& other : same)
            others << FromCp1252(other.Name);
        // The connector, or the port's own name when it has none, is given as what still tells
        // this port apart.
        lines << DicoText("PortNomStableDouble",
                          "Attention : %1 porte le même nom stable ; ces adaptateurs ne se distinguent pas par leur "
                          "nom. Le port utilisé est celui du connecteur %2.",
                          others.join(QStringLiteral(", ")),
                          port.Connector.empty() ? FromCp1252(port.Name) : FromCp1252(port.Connector));
    }
    return lines.join(QLatin1Char('\n'));
}

const TPortInfo* FindPort(const std::vector<TPortInfo>& ports, const std::string& name)
{
    for (const TPortInfo& p : ports)
        if (p.Name == name)
            return &p;
    // A link to the device (/dev/serial/by-id/..., a link of the user's own).
    const QString device = QFileInfo(FromCp1252(name)).canonicalFilePath();
    // A name that resolves to nothing, such as a typo or "COM5" on Linux, gives an empty path.
    // Stopping here keeps it from matching the ports whose own path is empty too.
    if (device.isEmpty())
        return nullptr;
    for (const TPortInfo& p : ports)
        if (QFileInfo(FromCp1252(p.Name)).canonicalFilePath() == device)
            return &p;
    return nullptr;
}

} // namespace ziv
