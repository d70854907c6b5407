#pragma once
// A program file against what a block holds: equation by equation, aligned even where an
// equation was added, removed or moved, and the parameters K00 to K11.
//
// Only what the block stores can be compared: the equations' types and operand codes and
// the 18 parameters. Names, descriptions and the texts of the front panel and connectors
// live in the file alone.
#include "model/ConfigSysteme.h"
#include "model/Evaluation.h"
#include "model/Programme.h"

#include <QString>
#include <QStringList>
#include <array>
#include <string>
#include <vector>

namespace ziv {

// What a block holds, as read back from it.
struct TBlockImage {
    // K00..K11 as the block gave them (two hexadecimal digits), "" for one not given.
    std::array<std::string, NbParametres> Parametres{};
    // The equations read whole, in memory order.
    std::vector<TStoredEquation> Equations;
    // Every value asked was given and the read went to its end: only then may the image be
    // compared. Otherwise it tells how far the read got.
    bool Complete = false;
};

// One operand position where the file and the block disagree.
struct TOperandDifference {
    int Slot = 0; // 1..N
    std::string FileOperand; // the file's operand (Windows-1252)
    int FileCode = -1; // its code, -1 when the table has none
    int BlockCode = -1;
    std::string BlockName; // the name the file gives the block's code, "" when none
};

// One row of the alignment.
struct TEquationRow {
    enum TKind {
        Same, // the same equation at both ends
        Edited, // same type, some operands differ
        Type, // the types differ
        OnlyInFile,
        OnlyInBlock,
        Moved, // the same equation elsewhere in the other program (Other gives where)
    };
    TKind Kind = Same;
    int FileIndex = -1; // 0-based, -1 when the file has none on this row
    int BlockIndex = -1;
    int Other = -1; // Moved: the index of the same equation at the other end
    int FileType = -1, BlockType = -1; // -1 at the end that has no equation on this row
    std::vector<TOperandDifference> Operands;
};

struct TParameterRow {
    int Index = 0; // 0..17 (K00..K11)
    std::string File; // the file's value as it goes to the block ("" : not a byte)
    std::string Block; // as the block gave it
    bool Differs = false;
};

struct TComparison {
    std::vector<TEquationRow> Rows; // every row, the same ones too, in reading order
    std::array<TParameterRow, NbParametres> Parameters{};
    // Differing operand positions, types, equations at one end only, moved equations
    // (once per pair) and parameters.
    int Differences() const;
    bool Identical() const { return Differences() == 0; }
};

// Compares the file's program, its operands coded by table (the addressing table with the
// program's own names), with what the block holds.
TComparison CompareWithBlock(const TProgramme& file, const TAdressage& table, const TBlockImage& block);

// The name the file gives code: an operand of its equations that has it, else the table's
// first name for it; "" when neither has one.
std::string NameOfBlockCode(int code, const TProgramme& file, const TAdressage& table);
// The block's equation with the file's names (an unnamed code written "#" and its two
// digits), for drawing beside the file's.
TEquation BlockEquation(const TStoredEquation& stored, const TProgramme& file, const TAdressage& table);
// A program made of what the block holds, its operands named by table (the generic names,
// as "Lire le bloc" gives them); each equation is named after its coil.
TProgramme ProgramFromImage(const TBlockImage& image, const TAdressage& table);
// The operand slots of a row that differ (all of the equation's for a row that is not the
// same equation at both ends with some operands changed); empty for a row that is the same.
std::vector<int> DifferingSlots(const TEquationRow& row);

// The one-line verdict: the block holds this program, or N differences.
QString VerdictText(const TComparison& comparison);
// Each difference, one line each, in the current language.
QStringList DifferenceLines(const TComparison& comparison, const TProgramme& file);
// What cannot be compared, said once.
QString NotComparedText();
// How far a read that did not end got, for a read that gives no verdict.
QString ReadStoppedText(const TBlockImage& image);

} // namespace ziv
