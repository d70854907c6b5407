#pragma once
// The tester's answer to a click on an operand of its sheet: why the operand's bit is on
// or off in the block, from the last whole scan, or why it cannot be told.
#include "model/ConfigSysteme.h"

#include <string>

namespace ziv {

class TLiveBits;
class TProgramme;
class TWhyDlg;

// Shows in why the explanation of operand (as the sheet names it) in programme, whose
// operands live codes; generic (may be null) gives the generic names' roles. When the
// block holds another program (otherProgram), or the operand has no bit, or no whole scan
// has been read yet, why says so instead.
void ShowOperandWhy(TWhyDlg& why, const std::string& operand, const TLiveBits& live, const TProgramme& programme,
                    const TAdressage* generic, bool otherProgram);

} // namespace ziv
