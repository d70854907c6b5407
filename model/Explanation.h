#pragma once
// Why a working bit is on or off, read from one snapshot of the working bits.
//
// For each equation that writes the bit (the last one of the cycle wins), each path of its
// rung: the first contact that blocks it, or the path that drives the coil. A blocking
// contact whose bit another equation writes is explained in turn, down to the bits that no
// equation writes: inputs, keys, timers, blinkers and thresholds set by the parameters.
#include "model/Evaluation.h"
#include "model/Programme.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

namespace ziv {

// One line of an explanation; Depth 0 is the bit asked about, 1 what explains it...
struct TWhyLine {
    int Depth = 0;
    QString Text;
};

struct TExplanation {
    int Bit = 0; // 0x00..0x7F
    bool On = false;
    std::vector<int> Writers; // indices of the equations that write the bit, in cycle order
    std::vector<TWhyLine> Lines;
    // The lines, each indented by two spaces per depth.
    QStringList Text() const;
};

// Names of the bits as the user knows them: name(code) for a code 0x00..0x7F (the program's
// own name when it has one); "" when none (the code is then shown in hexadecimal).
using TBitNamer = std::function<std::string(int code)>;
// What a bit that no equation writes is (entrée, touche, temporisation...), from the generic
// name of its code in the settings file; "" when it has none of these roles.
using TBitRole = std::function<QString(int code)>;

// The explanation of bit (0x00..0x7F) on snapshot for the equations of the block's cycle.
TExplanation ExplainBit(int bit, const std::vector<TStoredEquation>& equations, const TWorkingBits& snapshot,
                        const TBitNamer& name, const TBitRole& role = {});

// The role of a bit that no equation writes, from its generic name in the settings file
// (ent1m, signal_bp3, fin_tempo2, signal0, seuil1, V...): "" for any other name.
QString RoleOfGenericName(const std::string& generic);

// The paths of a rung: every series of contact slots that closes it on its own.
std::vector<std::vector<int>> RungPaths(const RungNode& condition);

// A bit written by several equations of a program: only the last one of the cycle counts.
struct TSharedCoil {
    std::string Name; // the coil's operand as the first of them writes it, "B" taken off
    std::vector<int> Equations; // their indices, in program order
};
// The coils that several equations write, by code (an operand and its inverted form write the
// same bit; an operand without code counts by its name), in the order of their first writer.
std::vector<TSharedCoil> SharedCoils(const TProgramme& programme, const TAdressage& table);
// The developer's warning about them, one line each; "" when there is none.
QString SharedCoilsWarning(const std::vector<TSharedCoil>& shared);

// The names closest to name (letter case ignored, by edit distance), at most count, the
// closest first.
std::vector<std::string> ClosestNames(const std::string& name, const std::vector<std::string>& names, int count = 5);

} // namespace ziv
