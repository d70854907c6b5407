#pragma once
// The names under which a program shows the block's bits: the generic names of the
// settings file's [ADRESSAGE] table, with the program's own key, LED, output and input
// names in place of the generic ones (the operand list of the developer mode). Plain
// functions, without widgets: the tester, the flasher and the command line use them.
#include "model/ConfigSysteme.h"

#include <string>
#include <vector>

namespace ziv {

class TProgramme;

// Returns the operand names that the program offers, in list order (sorted without regard
// to case, a renamed entry keeping its place), and fills table: a copy of generic (the
// [ADRESSAGE] lines) where each name the program gives, and its "B" form, has the code of
// the generic name it replaces. The keys and LEDs left at "NA" and the pins left at "NC"
// are not offered; their generic lines stay in the table.
std::vector<std::string> ProgramOperandNames(const TAdressage& generic, const TProgramme& programme,
                                             TAdressage& table);

// The name of a bit code (0x00..0xFF) for a reader: the first offered name with that code
// in the table, else the first name of the table with that code, else "".
std::string OperandNameOfCode(const std::vector<std::string>& names, const TAdressage& table, int code);

} // namespace ziv
