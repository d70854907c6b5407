/*
 * Builds the port list the tool offers. On Windows, COM1 to COM4 come first. The enumerator's
 * ports follow, sorted and without repeats. The virtual block's port name comes last, unless it is
 * empty or already listed.
 */
#include "app/LinkFactory.h"

#include "link/Port.h"
#include "link/PortEnumerator.h"
#include "model/Text.h"

#include <memory>

namespace ziv {

QString VirtualBlockPortName() { return QString::fromLatin1(VirtualPortName); }

QStringList PortChoices(IPortEnumerator* enumerator)
{
    QStringList ports;
#ifdef Q_OS_WIN
    ports << QStringLiteral("COM1") << QStringLiteral("COM2") << QStringLiteral("COM3") << QStringLiteral("COM4");
#endif
    // Owns the system enumerator only when the caller gave none, keeping it alive until the list
    // is built.
    std::unique_ptr<IPortEnumerator> system;
    if (!enumerator) {
        system = SystemPortEnumerator();
        enumerator = system.get();
    }
    QStringList found;
    for (const TPortInfo& info : enumerator->Ports())
        found << FromCp1252(info.Name); // "/dev/ttyUSB0"; "COM5" on Windows
    found.sort();
    for (const QString& p : found)
        if (!ports.contains(p))
            ports << p;
    const QString virtualPort = VirtualBlockPortName();
    if (!virtualPort.isEmpty() && !ports.contains(virtualPort))
        ports << virtualPort;
    return ports;
}

} // namespace ziv
