#pragma once
// The program's identity: the digest of what a flash writes into the block. SHA-256 of the
// equation bytes in the block's order (each equation's type byte, then the code of each
// operand in slot order) followed by the 18 parameter values K00..K11, one byte each.
// Descriptions, names and the copy's serial number do not change it; two files that flash
// the same bytes have the same digest.
#include "model/ConfigSysteme.h"
#include "model/Digest.h"
#include "model/Programme.h"

#include <QString>

namespace ziv {

// The digest in 64 lower-case hexadecimal digits; "" when the program cannot be sent as it
// stands (DownloadRefusal says why).
QString ProgramDigest(const TProgramme& programme, const TAdressage& adressage);

} // namespace ziv
