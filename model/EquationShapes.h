#pragma once
// The catalogue of the 23 equation types: each a fixed ladder rung drawn on an 8 x 10 grid
// of cell symbols, with the operand slot each cell shows. Slot N (row 0, column 9) is the
// output coil; contacts hold slots 1 to N-1 in reading order.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ziv {

// Cell symbol codes.
enum SymbolCode : int {
    Empty = 0,
    BranchTee = 1,
    Contact = 2,
    ContactInverted = 3, // chosen by the drawing, never stored in a shape
    Wire = 4,
    BranchClose = 5,
    BranchOpen = 6,
    Coil = 7,
    CoilInverted = 8, // chosen by the drawing, never stored in a shape
    Split = 9,
    BranchJoin = 10,
    Rail = 11,
};

constexpr int ShapeRows = 8;
constexpr int ShapeColumns = 10;
constexpr int NbEquationTypes = 23;

struct EquationShape {
    int Symbol[ShapeRows][ShapeColumns];
    int Slot[ShapeRows][ShapeColumns];
};

// EquationShapes[t] for 0 <= t <= 22.
extern const std::array<EquationShape, NbEquationTypes> EquationShapes;

inline bool IsValidEquationType(int t) { return t >= 0 && t < NbEquationTypes; }
// N of type t (Slot[0][9]); 0 for a type outside 0..22.
int NbBitsOfType(int t);

// The logical structure of a rung, found by following the wires of its grid:
// contacts in series, parallel branches, and the output slot.
struct RungNode {
    enum Kind { ContactSlot, Series, Parallel } kind = ContactSlot;
    int slot = 0; // ContactSlot
    std::vector<RungNode> children; // Series (left to right) or Parallel (top to bottom)
};

struct RungStructure {
    RungNode condition; // what drives the output
    int output = 0; // output slot (N)
};

// Structure of type t, derived from its grid; throws std::logic_error when a grid does
// not form a single series-parallel rung (a mistyped row).
const RungStructure& StructureOfType(int t);
// Text form: numbers are slots, U+00B7 joins series contacts, " + " separates parallel
// branches (each parallel block in parentheses), " → " points to the output. UTF-8.
std::string StructureText(const RungStructure& s);
// Value of the rung's condition, given the state of the contact of each slot.
bool EvaluateRung(const RungNode& node, const std::function<bool(int slot)>& contactClosed);

} // namespace ziv
