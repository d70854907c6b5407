#include "tester/LiveBits.h"

#include "drafting/CellDrawing.h"
#include "model/EquationShapes.h"
#include "model/OperandList.h"
#include "model/Programme.h"
#include "model/Text.h"

namespace ziv {

void TLiveBits::SetProgram(const TAdressage* generic, const TProgramme* programme)
{
    codes_ = TAdressage();
    if (generic && programme)
        TOperandList().Refresh(generic->Entries(), *programme, codes_);
}

void TLiveBits::ApplyByte(int index, const std::string& value)
{
    if (index < 0 || index >= NbWorkingBytes)
        return;
    const bool given = !value.empty();
    const int b = HexToInt(value);
    for (int k = 0; k < 8; ++k) {
        const size_t n = static_cast<size_t>(8 * index + k);
        bits_[n] = static_cast<uint8_t>(given && ((b >> k) & 1));
        bits_[128 + n] = static_cast<uint8_t>(given && bits_[n] == 0);
    }
}

void TLiveBits::Clear()
{
    bits_.fill(0);
    snapshot_.reset();
}

void TLiveBits::SetSnapshot(const TWorkingBits& snapshot)
{
    snapshot_ = snapshot;
    snapshotClock_.start();
}

bool TLiveBits::CodeLit(const std::string& code) const
{
    // An operand the table does not know has no bit: it never lights.
    return !code.empty() && bits_[static_cast<size_t>(HexToInt(code) & 0xFF)] != 0;
}

bool TLiveBits::SymbolLit(const TEquation& e, int column, int row) const
{
    if (!e.HasShape() || column < 0 || column >= ShapeColumns || row < 0 || row >= ShapeRows)
        return false;
    // The shape's own symbol, before the operand turns it into its inverted form.
    const auto& grid = EquationShapes[e.GetType()].Symbol;
    const int symbol = grid[row][column];
    if (symbol == Wire && row == 0) {
        // The coil's wire: the wire cells of the first row between the rung's last contact
        // (or the join of its last branches) and the coil.
        int last = ShapeColumns - 2;
        while (last >= 0 && grid[0][last] == Wire)
            --last;
        return column > last && RungConducts(e);
    }
    if (symbol != Contact && symbol != Coil)
        return false;
    return CodeLit(codes_.Value(CellOperand(e, column, row)));
}

bool TLiveBits::RungConducts(const TEquation& e) const
{
    if (!e.HasShape())
        return false;
    return EvaluateRung(StructureOfType(e.GetType()).condition,
                        [this, &e](int slot) { return CodeLit(codes_.Value(e.GetBit(slot))); });
}

std::string TLiveBits::BitName(int code) const
{
    // The program's own name when it gives the bit one (added after the generic names).
    const std::string hex = Hex2(code);
    const auto& entries = codes_.Entries();
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        if (it->second == hex)
            return it->first;
    return {};
}

} // namespace ziv
