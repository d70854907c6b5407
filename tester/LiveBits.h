#pragma once
// What the tester's sheet shows of a running block: the live state table of its working
// bits as the scans read them, byte by byte, the last whole scan (the one consistent
// snapshot that explanations read), and the codes of the shown program's operands. It
// tells which symbols of an equation are lit; the frame draws them.
#include "model/ConfigSysteme.h"
#include "model/Evaluation.h"

#include <QElapsedTimer>
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace ziv {

class TEquation;
class TProgramme;

class TLiveBits {
public:
    // The codes of the shown program's operands: the addressing table generic with the
    // program's own key, LED, output and input names (without both, no operand lights).
    void SetProgram(const TAdressage* generic, const TProgramme* programme);
    const TAdressage& Codes() const { return codes_; }

    // A byte of the working memory read (index 0..15, two hexadecimal digits). A byte the
    // block did not give ("") lights nothing, not even the inverse of its bits.
    void ApplyByte(int index, const std::string& value);
    // Nothing lit, no snapshot.
    void Clear();
    // The live state table: 0..127 the working bits, 128 + n the inverse of bit n.
    int Bit(int index) const { return index >= 0 && index < 256 ? bits_[static_cast<size_t>(index)] : 0; }

    // True when the symbol of a cell of e is lit: a contact or coil whose bit is on, and
    // the wire from the rung's last contact to its coil while the rung conducts.
    bool SymbolLit(const TEquation& e, int column, int row) const;
    // True when the lit contacts close e's rung.
    bool RungConducts(const TEquation& e) const;

    // The working memory as the last whole scan gave it; none before the first.
    void SetSnapshot(const TWorkingBits& snapshot);
    const std::optional<TWorkingBits>& Snapshot() const { return snapshot_; }
    qint64 SnapshotAgeMs() const { return snapshotClock_.elapsed(); }

    // The name the program gives a working bit (its own, else the generic one), "" when none.
    std::string BitName(int code) const;

private:
    bool CodeLit(const std::string& code) const;

    std::array<uint8_t, 256> bits_{};
    TAdressage codes_;
    std::optional<TWorkingBits> snapshot_;
    QElapsedTimer snapshotClock_;
};

} // namespace ziv
