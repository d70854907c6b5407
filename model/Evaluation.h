#pragma once
// The equations as the block stores and runs them, on its 128 working bits.
//
// The block runs its equations one after another, each writing its coil before the next
// reads its contacts. A contact reads the bit of its code (0x00..0x7F) or, for a code with
// 0x80 added, the inverse of that bit; a coil with such a code stores the inverse of its
// rung. The virtual block, the tester's explanations and the comparison with a block all
// evaluate through these functions.
#include "model/ConfigSysteme.h"
#include "model/EquationShapes.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ziv {

class TProgramme;

constexpr int NbWorkingBits = 128;
constexpr int NbWorkingBytes = 16;

// The working memory: bit code % 8 of byte code / 8.
struct TWorkingBits {
    std::array<uint8_t, NbWorkingBytes> Bytes{};

    // What a contact of this code reads (0x80.. the inverse); false outside 0x00..0xFF.
    bool Read(int code) const;
    // Stores on in the bit of code (the inverse for a code 0x80..); nothing outside 0..FF.
    void Write(int code, bool on);
};

// An equation as the block stores it: its type and the code of each slot, the coil last.
// A code of -1 stands for an operand without code (it reads false and writes nothing).
struct TStoredEquation {
    int Type = 0;
    std::vector<int> Codes; // Codes[k - 1] is slot k

    int OutputCode() const { return Codes.empty() ? -1 : Codes.back(); }
    bool operator==(const TStoredEquation&) const = default;
};

// The equations the block reads from its program memory: count of them, one after the
// other from address 0, ending early at a type without shape or at an equation that would
// run past the end of the memory.
std::vector<TStoredEquation> StoredEquations(const std::array<uint8_t, 256>& program, int count);

// The program's equations with the codes the table gives their operands (-1 for an operand
// without a two-digit code). An equation of a type without shape keeps its type, no code.
std::vector<TStoredEquation> StoredEquations(const TProgramme& programme, const TAdressage& table);

// The code of an operand in the table, -1 when it has no two-digit hexadecimal code.
int OperandCode(const TAdressage& table, const std::string& operand);

// One contact or branch of a rung and whether it conducts, in the shape of RungNode.
struct TNodeState {
    const RungNode* Node = nullptr;
    bool Conducts = false;
    std::vector<TNodeState> Children;
};

// The state of a rung on a snapshot of the working bits.
struct TRungState {
    bool Conducts = false; // the coil's rung closes (before any inversion of the coil)
    std::vector<bool> ContactClosed; // [slot], slots 1..N-1 (index 0 and the coil: false)
    TNodeState Root;
};

// The rung of e on bits, without writing anything. A type without shape gives an open rung.
TRungState EvaluateRungState(const TStoredEquation& e, const TWorkingBits& bits);

// Whether the rung of e closes on bits.
bool RungCloses(const TStoredEquation& e, const TWorkingBits& bits);

// One cycle of the equations: in order, each writes its coil into bits.
void RunEquations(const std::vector<TStoredEquation>& equations, TWorkingBits& bits);

} // namespace ziv
