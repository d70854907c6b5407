/*
 * Compares a program file with the image read from a block and turns the result into text.
 * StoredEquations gives the file's equations as codes. An edit distance weighted by PairCost lines
 * them up with the block's, and each row is then classed as paired, Edited, Type, OnlyInFile,
 * OnlyInBlock or Moved. Parameters are compared as two upper-case hex digits. Differences,
 * VerdictText and DifferenceLines read the finished TComparison. BlockEquation and
 * ProgramFromImage rebuild equations from codes, and ReadStoppedText reports a block read that
 * ended early.
 */
#include "model/Comparison.h"

#include "model/Dictionary.h"
#include "model/Text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>

namespace ziv {

namespace {

// The cost of putting a on the same row as b: 0 when equal; below 2 (an equation removed
// and another added) when they share their type, or their position, so that an edited
// equation stays on its row; a row of such pairs never beats a removal and an addition
// when the equations merely moved.
double PairCost(const TStoredEquation& a, const TStoredEquation& b)
{
    if (a == b)
        return 0;
    // A different type or operand count costs 1.9, still below the 2 of a removal plus an
    // addition, so the rows stay paired and are later classed as Type.
    if (a.Type != b.Type || a.Codes.size() != b.Codes.size())
        return 1.9;
    int differing = 0;
    for (size_t k = 0; k < a.Codes.size(); ++k)
        differing += a.Codes[k] != b.Codes[k];
    // Same type, 4 operands, 1 differing: 0.9 + 0.9 * 1 / 4 = 1.125; all 4 differing gives 1.8;
    // both stay below 2. The max with 1 guards a type without operands.
    return 0.9 + 0.9 * differing / double(std::max<size_t>(a.Codes.size(), 1));
}

// A negative code, one that no name resolved, shows as "?".
QString CodeText(int code) { return code < 0 ? QStringLiteral("?") : QString::fromLatin1(Hex2(code).c_str()); }

QString EquationName(const TProgramme& file, int index)
{
    // An index with no equation gives an empty name rather than failing.
    const TEquation* e = file.GetEquation(index);
    return e ? FromCp1252(e->GetNom()) : QString();
}

} // namespace

// The first operand in the file's equations whose code matches wins, so the name is written as the
// file writes it; otherwise the settings table's name for the value is used; a negative code gives
// "".
std::string NameOfBlockCode(int code, const TProgramme& file, const TAdressage& table)
{
    if (code < 0)
        return {};
    for (const auto& e : file.Equations)
        for (int k = 1; k <= e->GetNbBits(); ++k)
            if (OperandCode(table, e->GetBit(k)) == code)
                return e->GetBit(k);
    return table.NameOfValue(Hex2(code));
}

// The block's equation is named with the file's operand names where possible. A code with no name
// shows as "#" and its hex digits. The equation takes its last operand as its name.
TEquation BlockEquation(const TStoredEquation& stored, const TProgramme& file, const TAdressage& table)
{
    TEquation e;
    e.SetType(stored.Type);
    for (size_t k = 0; k < stored.Codes.size(); ++k) {
        std::string name = NameOfBlockCode(stored.Codes[k], file, table);
        if (name.empty())
            name = "#" + Hex2(stored.Codes[k]);
        e.SetBit(int(k) + 1, name);
    }
    e.SetNom(e.GetBit(e.GetNbBits()));
    return e;
}

// Unlike BlockEquation, names come only from the table, and a negative code leaves its operand
// empty.
TProgramme ProgramFromImage(const TBlockImage& image, const TAdressage& table)
{
    TProgramme p;
    p.Reset();
    for (int i = 0; i < NbParametres; ++i)
        p.Parametres[size_t(i)] = image.Parametres[size_t(i)];
    for (const TStoredEquation& stored : image.Equations) {
        auto* e = new TEquation;
        e->SetType(stored.Type);
        for (size_t k = 0; k < stored.Codes.size(); ++k)
            e->SetBit(int(k) + 1, stored.Codes[k] < 0 ? std::string() : table.NameOfValue(Hex2(stored.Codes[k])));
        e->SetNom(e->GetBit(e->GetNbBits()));
        p.AddEquation(e);
    }
    return p;
}

// Gives the operand slots, counted from 1, that differ. There are none for a row the comparison
// left as it paired it. An Edited row gives the listed slots. Any other row gives every slot up to
// the larger of its two types' operand counts.
std::vector<int> DifferingSlots(const TEquationRow& row)
{
    std::vector<int> differing;
    if (row.Kind == TEquationRow::Same)
        return differing;
    if (row.Kind == TEquationRow::Edited) {
        for (const TOperandDifference& d : row.Operands)
            differing.push_back(d.Slot);
        return differing;
    }
    const int n = std::max(NbBitsOfType(row.FileType), NbBitsOfType(row.BlockType));
    for (int k = 1; k <= n; ++k)
        differing.push_back(k);
    return differing;
}

int TComparison::Differences() const
{
    int n = 0;
    for (const TEquationRow& row : Rows) {
        switch (row.Kind) {
        case TEquationRow::Same: break;
        // An Edited row counts once per listed operand, not once per equation.
        case TEquationRow::Edited: n += static_cast<int>(row.Operands.size()); break;
        case TEquationRow::Type:
        case TEquationRow::OnlyInFile:
        case TEquationRow::OnlyInBlock: ++n; break;
        case TEquationRow::Moved: n += row.FileIndex >= 0 ? 1 : 0; break; // once per pair
        }
    }
    for (const TParameterRow& p : Parameters)
        n += p.Differs;
    return n;
}

TComparison CompareWithBlock(const TProgramme& file, const TAdressage& table, const TBlockImage& block)
{
    TComparison out;
    const std::vector<TStoredEquation> a = StoredEquations(file, table);
    const std::vector<TStoredEquation>& b = block.Equations;
    const size_t n = a.size(), m = b.size();

    // Edit distance: removing or adding an equation costs 1, pairing two costs PairCost.
    std::vector<double> cost((n + 1) * (m + 1), 0);
    // The cost table is (n+1) x (m+1), stored row by row.
    const auto at = [m](size_t i, size_t j) { return i * (m + 1) + j; };
    // The borders hold the cost of removing the first i file equations or adding the first j block
    // ones.
    for (size_t i = 0; i <= n; ++i)
        cost[at(i, 0)] = double(i);
    for (size_t j = 0; j <= m; ++j)
        cost[at(0, j)] = double(j);
    for (size_t i = 1; i <= n; ++i)
        for (size_t j = 1; j <= m; ++j)
            cost[at(i, j)] = std::min({cost[at(i - 1, j - 1)] + PairCost(a[i - 1], b[j - 1]), cost[at(i - 1, j)] + 1,
                                       cost[at(i, j - 1)] + 1});
    std::vector<TEquationRow> rows;
    // The walk goes back from (n, m) to (0, 0). On a tie within eps it prefers a pairing, then a
    // removal, then an addition. Example: file [A, B] of different types, block [B]: cost(2,1) =
    // cost(1,0) + 0 = 1, so B pairs with B, then A comes out as OnlyInFile. Rows are gathered last
    // first, hence the reverse.
    for (size_t i = n, j = m; i > 0 || j > 0;) {
        TEquationRow row;
        constexpr double eps = 1e-9;
        if (i > 0 && j > 0 && std::abs(cost[at(i, j)] - cost[at(i - 1, j - 1)] - PairCost(a[i - 1], b[j - 1])) < eps) {
            row.FileIndex = int(--i);
            row.BlockIndex = int(--j);
        } else if (i > 0 && std::abs(cost[at(i, j)] - cost[at(i - 1, j)] - 1) < eps) {
            row.FileIndex = int(--i);
            row.Kind = TEquationRow::OnlyInFile;
        } else {
            row.BlockIndex = int(--j);
            row.Kind = TEquationRow::OnlyInBlock;
        }
        rows.push_back(row);
    }
    std::reverse(rows.begin(), rows.end());

    for (TEquationRow& row : rows) {
        if (row.FileIndex >= 0)
            row.FileType = a[size_t(row.FileIndex)].Type;
        if (row.BlockIndex >= 0)
            row.BlockType = b[size_t(row.BlockIndex)].Type;
        if (row.FileIndex < 0 || row.BlockIndex < 0)
            continue;
        const TStoredEquation& fa = a[size_t(row.FileIndex)];
        const TStoredEquation& bb = b[size_t(row.BlockIndex)];
        // Identical equations keep the row's default kind and list no operand.
        if (fa == bb)
            continue;
        // This is the same test that made PairCost return 1.9.
        if (fa.Type != bb.Type || fa.Codes.size() != bb.Codes.size()) {
            row.Kind = TEquationRow::Type;
            continue;
        }
        row.Kind = TEquationRow::Edited;
        const TEquation& e = *file.Equations[size_t(row.FileIndex)];
        // An operand is listed when its codes differ, or when the file's code is negative, even if
        // the block's matches it.
        for (size_t k = 0; k < fa.Codes.size(); ++k)
            if (fa.Codes[k] != bb.Codes[k] || fa.Codes[k] < 0)
                row.Operands.push_back({int(k) + 1, e.GetBit(int(k) + 1), fa.Codes[k], bb.Codes[k],
                                        NameOfBlockCode(bb.Codes[k], file, table)});
    }
    // An equation only in the file that the block holds, unpaired, elsewhere: moved.
    for (TEquationRow& fr : rows) {
        if (fr.Kind != TEquationRow::OnlyInFile)
            continue;
        // Only rows still OnlyInBlock are candidates. A matched block row becomes Moved, so no
        // block row is taken twice. Other holds the partner's index on each side.
        for (TEquationRow& br : rows)
            if (br.Kind == TEquationRow::OnlyInBlock && a[size_t(fr.FileIndex)] == b[size_t(br.BlockIndex)]) {
                fr.Kind = br.Kind = TEquationRow::Moved;
                fr.Other = br.BlockIndex;
                br.Other = fr.FileIndex;
                break;
            }
    }
    out.Rows = std::move(rows);

    for (int i = 0; i < NbParametres; ++i) {
        TParameterRow& p = out.Parameters[size_t(i)];
        p.Index = i;
        std::string f = file.Parametres[size_t(i)];
        // As it goes into its record: two upper-case digits.
        if (f.size() <= 2 &&
            std::all_of(f.begin(), f.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); })) {
            for (char& c : f)
                c = char(std::toupper(static_cast<unsigned char>(c)));
            // "a" becomes "0A", and an empty value becomes "00". A longer or non-hex value is
            // cleared, which the next lines count as differing.
            f.insert(0, 2 - f.size(), '0');
        } else {
            f.clear();
        }
        p.File = f;
        p.Block = block.Parametres[size_t(i)];
        // A cleared file value always differs, even from an empty block value.
        p.Differs = f.empty() || p.Block != f;
    }
    return out;
}

QString VerdictText(const TComparison& comparison)
{
    // Any non-zero count gives the "differences" verdict, whatever its kinds.
    const int n = comparison.Differences();
    if (n == 0)
        return DicoText("ComparaisonIdentique", "Le bloc contient le programme de ce fichier.");
    return DicoText("ComparaisonDifferences", "Le bloc ne contient pas ce programme : %1 différence(s).", n);
}

QStringList DifferenceLines(const TComparison& comparison, const TProgramme& file)
{
    QStringList lines;
    for (const TEquationRow& row : comparison.Rows) {
        // Indices are shown from 1.
        const int fi = row.FileIndex + 1, bi = row.BlockIndex + 1;
        switch (row.Kind) {
        case TEquationRow::Same: break;
        case TEquationRow::Edited:
            for (const TOperandDifference& d : row.Operands) {
                const QString block = d.BlockName.empty()
                    ? CodeText(d.BlockCode)
                    : QStringLiteral("%1 « %2 »").arg(CodeText(d.BlockCode), FromCp1252(d.BlockName));
                lines << DicoText("ComparaisonOperande",
                                  "Équation n° %1 « %2 » (n° %3 dans le bloc), position %4 : fichier « %5 » (code %6), "
                                  "bloc code %7.",
                                  fi, EquationName(file, row.FileIndex), bi, d.Slot, FromCp1252(d.FileOperand),
                                  CodeText(d.FileCode), block);
            }
            break;
        case TEquationRow::Type:
            lines << DicoText("ComparaisonType",
                              "Équation n° %1 « %2 » (n° %3 dans le bloc) : type %4 dans le fichier, type %5 dans le "
                              "bloc.",
                              fi, EquationName(file, row.FileIndex), bi, row.FileType, row.BlockType);
            break;
        case TEquationRow::OnlyInFile:
            lines << DicoText("ComparaisonFichierSeul", "Équation n° %1 « %2 » : dans le fichier seulement.", fi,
                              EquationName(file, row.FileIndex));
            break;
        case TEquationRow::OnlyInBlock:
            lines << DicoText("ComparaisonBlocSeul", "Équation n° %1 du bloc (type %2) : dans le bloc seulement.", bi,
                              row.BlockType);
            break;
        // A moved pair is written once, from its file-side row, with the block's place taken from
        // Other.
        case TEquationRow::Moved:
            if (row.FileIndex >= 0)
                lines << DicoText("ComparaisonDeplacee", "Équation n° %1 « %2 » : le bloc la tient à la place n° %3.",
                                  fi, EquationName(file, row.FileIndex), row.Other + 1);
            break;
        }
    }
    // A parameter that could not be read on either side shows as "?".
    for (const TParameterRow& p : comparison.Parameters)
        if (p.Differs)
            lines << DicoText("ComparaisonParametre", "Paramètre %1 : fichier %2, bloc %3.",
                              ParametreKeys[size_t(p.Index)],
                              p.File.empty() ? QStringLiteral("?") : QString::fromLatin1(p.File.c_str()),
                              p.Block.empty() ? QStringLiteral("?") : QString::fromLatin1(p.Block.c_str()));
    return lines;
}

QString NotComparedText()
{
    return DicoText("ComparaisonNonComparable",
                    "Non comparés : les noms, les descriptions et les textes de la façade et des connecteurs ne sont "
                    "que dans le fichier.");
}

// Counts the parameters actually read. The expected equation count comes from parameter 1 read as
// hex, and is "?" when the read stopped before it.
QString ReadStoppedText(const TBlockImage& image)
{
    const int parameters = static_cast<int>(std::count_if(image.Parametres.begin(), image.Parametres.end(),
                                                          [](const std::string& v) { return !v.empty(); }));
    const QString count =
        image.Parametres[1].empty() ? QStringLiteral("?") : QString::number(HexToInt(image.Parametres[1]));
    return DicoText("ComparaisonLectureArretee",
                    "La lecture du bloc s'est arrêtée après %1 paramètre(s) sur %2 et %3 équation(s) sur %4 : pas "
                    "de verdict.",
                    parameters, NbParametres, static_cast<int>(image.Equations.size()), count);
}

} // namespace ziv
