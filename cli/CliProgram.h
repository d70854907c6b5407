#pragma once
// The program file a command sends or names its bits after, read and checked before any
// port is opened: its faults are told first.
#include "model/ConfigSysteme.h"
#include "model/Programme.h"

#include <QString>

namespace ziv::cli {

// Reads the program file. Whatever would make the block receive something else than the
// file means (no program at all, an equation the reader had to leave out) is refused with
// a message; false then.
bool LoadProgram(const QString& path, TProgramme& programme);

// The addressing table with the program's own names: the operands a program names after
// its keys, LEDs and pins have the codes of the bits they stand for.
TAdressage TableWithNames(const TAdressage& generic, const TProgramme& programme);

// LoadProgram, then the checks of a program before it is sent (an empty operand, an
// operand without code, an equation count K01 that disagrees with the equations), in the
// order the user best mends them. table gets the program's names; false after a message.
bool LoadSendableProgram(const QString& path, const TAdressage& generic, TProgramme& programme, TAdressage& table);

} // namespace ziv::cli
