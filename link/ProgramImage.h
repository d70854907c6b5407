#pragma once
// The block's program image and the record list that carries it.
//
// Program memory 0x00..0xFF holds the equations one after another: the type byte, then
// the code of each operand in slot order (the output last). The parameters K00..K0F sit
// at 0x01AF..0x01BE, K10 and K11 at 0x01BF and 0x01C0.
//
// Record list: "]:1001AF00" + K00..K0F, "]:0201BF00" + K10 K11, one "]:" LL "00" AA "00"
// TT codes... line per equation, and the end record "]:00000001FF".
#include "model/ConfigSysteme.h"
#include "model/Programme.h"

#include <QString>
#include <functional>
#include <string>
#include <vector>

namespace ziv {

// Why the program cannot be sent as it stands, in French, naming the equation and the
// operand or the parameter at fault; "" when it can. Refused: an equation type without
// shape, an empty operand slot, an operand without a two-digit code in the table, a
// program over 256 bytes, a parameter that is not hexadecimal or is above FF.
QString DownloadRefusal(const TProgramme& programme, const TAdressage& adressage);

// A parameter text as it goes into its record: two upper-case digits ("" -> "00",
// "A" -> "0A", "7e" -> "7E"); "" when the text is no byte.
std::string ParameterByte(const std::string& text);

// The record lines, each beginning with "]". The program must have passed
// DownloadRefusal.
std::vector<std::string> BuildRecordList(const TProgramme& programme, const TAdressage& adressage);

// The name whose code in the table equals code exactly (the first such entry), or "".
std::string FindOperandName(const TAdressage& adressage, const std::string& code);

// Reads count equations back from program memory through readByte (two characters per
// address, "" when unreadable), appending each to programme and calling onEquation after
// it. A type above 22, or an equation that would run past the end of program memory,
// ends the parse: the equations read so far stay, and stopReason says what happened (it
// stays empty otherwise). Returns the number of equations appended.
int ParseEquations(const std::function<std::string(int address)>& readByte, int count, const TAdressage& adressage,
                   TProgramme& programme, const std::function<void(const TEquation&)>& onEquation, QString* stopReason);

} // namespace ziv
