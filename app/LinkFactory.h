#pragma once
// Where the shell meets the serial link: the port name of the in-process virtual block.
#include <QString>

namespace ziv {

// The port name under which the link reaches the virtual block, in process.
QString VirtualBlockPortName();

} // namespace ziv
