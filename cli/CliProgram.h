#pragma once
// The program file a command sends or names its bits after, read and checked before any
// port is opened: its faults are told first.
#include "model/ConfigSysteme.h"
#include "model/Programme.h"

#include <QString>

namespace ziv::cli {

// What a command does with a file that could be read only in part: refuse it, or go on
// after a warning for each problem (a document printed as far as it could be read).
enum class TPartRead { Refused, Warned };

// Reads a program file for any command, with one message for each fault whichever command
// meets it: a folder, a missing file, a file that cannot be read, a file that is no
// program (none of its sections), and the problems met while reading. false after a
// message.
bool ReadProgramFile(const QString& path, TProgramme& programme, TPartRead partRead);

// ReadProgramFile refusing a file read in part: whatever would make the block receive, or
// a command name, something else than the file means is refused.
bool LoadProgram(const QString& path, TProgramme& programme);

// The addressing table with the program's own names: the operands a program names after
// its keys, LEDs and pins have the codes of the bits they stand for.
TAdressage TableWithNames(const TAdressage& generic, const TProgramme& programme);

// LoadProgram, then the checks of a program before it is sent (no [PARAMETRES], an empty operand, an
// operand without code, an equation count K01 that disagrees with the equations), in the
// order the user best mends them. table gets the program's names; false after a message.
bool LoadSendableProgram(const QString& path, const TAdressage& generic, TProgramme& programme, TAdressage& table);

} // namespace ziv::cli
