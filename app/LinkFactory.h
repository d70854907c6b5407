#pragma once
// Where the shell meets the serial link: the port name of the in-process virtual block, and
// the ports the tool offers.
#include <QString>
#include <QStringList>

namespace ziv {

class IPortEnumerator;

// The port name under which the link reaches the virtual block, in process.
QString VirtualBlockPortName();

// The ports offered: the serial ports found on this machine (enumerator; null: the
// machine's own), then the virtual block; on Windows COM1 to COM4 come first, as they
// always did.
QStringList PortChoices(IPortEnumerator* enumerator = nullptr);

} // namespace ziv
