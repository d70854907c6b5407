#pragma once
// How a station tells a failed attempt: whose fault it is, and why, in the station's
// language, as a slot's tile, the command line and the record say it.
#include "link/Flash.h"

#include <QString>
#include <string>

namespace ziv {

// Whose fault a failed attempt is: the block's (it stored a wrong byte, gave an invalid
// serial number, or its program was refused) or the station's and its line's (no answer,
// a port lost, a block that went silent, a copy not written, a program not released).
enum class TFaultSide { None, Block, Station };
TFaultSide FaultSide(const TFlashReport& report);
const char* FaultSideName(TFaultSide side); // "", "bloc", "poste"
// Why a failed attempt failed, in French, as a slot's tile says it ("" on success).
QString FlashFailureReason(const TFlashReport& report, const std::string& port);
// Why a slot's attempt ended when its port was lost, in French.
QString PortLostReason(const TFlashReport& report, const std::string& port);
// A line fault before any record was sent: the block was not touched, the attempt may be
// made once more.
bool RetryableLineFault(const TFlashReport& report);

} // namespace ziv
