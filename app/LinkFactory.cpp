#include "app/LinkFactory.h"

#include "link/Port.h"

namespace ziv {

QString VirtualBlockPortName() { return QString::fromLatin1(VirtualPortName); }

} // namespace ziv
