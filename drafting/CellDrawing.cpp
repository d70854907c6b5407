/*
 * Turns an equation's shape table and operand texts into what a ladder sheet draws. A symbol code
 * indexes a fixed table of strokes, which DrawSymbol offsets by the cell's corner. EffectiveSymbol
 * takes the shape's symbol and lets the cell's operand (through CellOperand) change it.
 * OperandTexts places the names with a font's metrics and shortens those that would run into a
 * later name; SheetCellRect and SheetCellAt map between cells and pixels of one 75 x 100 grid.
 */
#include "drafting/CellDrawing.h"

#include "model/EquationShapes.h"
#include "model/Programme.h"
#include "model/Text.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <array>

namespace ziv {

namespace {

std::vector<SymbolStroke> ContactStrokes()
{
    return {{{0, 75}, {17, 75}}, {{17, 51}, {17, 99}}, {{33, 51}, {33, 99}}, {{33, 75}, {100, 75}}};
}

std::vector<SymbolStroke> CoilStrokes()
{
    return {{{0, 75}, {12, 75}}, {{36, 75}, {75, 75}}, {{16, 51}, {12, 75}, {16, 99}}, {{32, 51}, {36, 76}, {32, 100}}};
}

// Works on its own copy of strokes, so the inverted symbol gains its slash while the base shape
// stays as it was.
std::vector<SymbolStroke> With(std::vector<SymbolStroke> strokes, SymbolStroke extra)
{
    strokes.push_back(std::move(extra));
    return strokes;
}

// Indexed by symbol code, so the entries must stay in code order: TakesOperand relies on the
// contacts being 2 and 3 and the coils 7 and 8. The table is built on the first call.
const std::array<std::vector<SymbolStroke>, 12>& AllStrokes()
{
    static const std::array<std::vector<SymbolStroke>, 12> strokes = {{
        {}, // Empty
        {{{25, 0}, {25, 100}}, {{25, 75}, {75, 75}}}, // BranchTee
        ContactStrokes(), // Contact
        With(ContactStrokes(), {{20, 97}, {30, 53}}), // ContactInverted
        {{{0, 75}, {75, 75}}}, // Wire
        {{{0, 75}, {25, 75}}, {{25, 75}, {25, 0}}}, // BranchClose
        {{{25, 0}, {25, 75}}, {{25, 75}, {75, 75}}}, // BranchOpen
        CoilStrokes(), // Coil
        With(CoilStrokes(), {{19, 97}, {29, 55}}), // CoilInverted
        {{{0, 75}, {75, 75}}, {{25, 75}, {25, 100}}}, // Split
        {{{25, 0}, {25, 100}}, {{0, 75}, {25, 75}}}, // BranchJoin
        {{{25, 0}, {25, 100}}}, // Rail
    }};
    return strokes;
}

bool InGrid(int column, int row) { return column >= 0 && column < ShapeColumns && row >= 0 && row < ShapeRows; }

} // namespace

const std::vector<SymbolStroke>& SymbolStrokes(int code)
{
    const auto& all = AllStrokes();
    // A code outside the table falls back to the empty stroke list, so DrawSymbol draws nothing
    // for it.
    if (code < 0 || code >= static_cast<int>(all.size()))
        return all[Empty];
    return all[code];
}

void DrawSymbol(QPainter& p, int code, int L, int T)
{
    for (const SymbolStroke& stroke : SymbolStrokes(code)) {
        for (size_t k = 1; k < stroke.size(); ++k)
            p.drawLine(QPoint(L, T) + stroke[k - 1], QPoint(L, T) + stroke[k]);
    }
}

std::string CellOperand(const TEquation& e, int column, int row)
{
    if (!e.HasShape() || !InGrid(column, row))
        return {};
    // Per cell, the shape table gives the operand slot it shows; 0 means the cell has none.
    const int slot = EquationShapes[e.GetType()].Slot[row][column];
    return slot == 0 ? std::string() : e.GetBit(slot);
}

int EffectiveSymbol(const TEquation& e, int column, int row)
{
    if (!e.HasShape() || !InGrid(column, row))
        return Empty;
    int s = EquationShapes[e.GetType()].Symbol[row][column];
    const std::string x = CellOperand(e, column, row);
    // The tests run in order, so "V" and "F" override the "B" rule: a Coil cell with "Bout"
    // becomes CoilInverted, but a Coil cell with "V" becomes ContactInverted.
    if (x.empty())
        return s;
    if (s == Contact && x[0] == 'B')
        s = ContactInverted;
    if (s == Coil && x[0] == 'B')
        s = CoilInverted;
    if (x == "V")
        s = ContactInverted;
    if (x == "F")
        s = Contact;
    return s;
}

QString OperandLabel(const std::string& operand)
{
    // Only one leading "B" is removed, so "BBx" is shown as "Bx".
    if (!operand.empty() && operand[0] == 'B')
        return FromCp1252(operand.substr(1));
    return FromCp1252(operand);
}

QRect SheetCellRect(int column, int row, QPoint scroll)
{
    return {column * CellWidth - scroll.x(), row * CellHeight - scroll.y(), CellWidth, CellHeight};
}

QPoint SheetCellAt(QPoint point, QPoint scroll)
{
    // A negative coordinate is rejected before dividing, because integer division would turn -30 /
    // 75 into column 0. Example: point (80, 250) with no scroll gives column 1, row 2.
    const QPoint at = point + scroll;
    if (at.x() < 0 || at.y() < 0)
        return {-1, -1};
    const int column = at.x() / CellWidth;
    const int row = at.y() / CellHeight;
    if (!InGrid(column, row))
        return {-1, -1};
    return {column, row};
}

std::vector<TOperandText> OperandTexts(const TEquation& e, const QFontMetrics& fm,
                                       const std::function<QRect(int column, int row)>& cellRect)
{
    std::vector<TOperandText> texts;
    if (!e.HasShape())
        return texts;
    // Per name, the height its letters take above the baseline (none for a blank name).
    std::vector<std::pair<int, int>> ink;
    for (int i = 0; i < ShapeColumns; ++i) {
        for (int j = 0; j < ShapeRows; ++j) {
            const std::string x = CellOperand(e, i, j);
            if (x.empty())
                continue;
            TOperandText t;
            t.Column = i;
            t.Row = j;
            t.Label = OperandLabel(x);
            t.Box = QRect(OperandTextPosition(cellRect(i, j), i), QSize(fm.horizontalAdvance(t.Label), fm.height()));
            const QRect letters = fm.tightBoundingRect(t.Label);
            const int baseline = t.Box.top() + fm.ascent();
            // The ink spans are pushed at the same time as texts, so ink[a] belongs to texts[a].
            ink.emplace_back(letters.isEmpty() ? baseline : baseline + letters.top(), baseline);
            texts.push_back(t);
        }
    }
    // Each name is compared with the later names of its row that start at or before its right
    // edge. A width of 120 at x 0 meets a name at x 75 and is cut to 73; a name at x 150 is
    // skipped. A cut only ever narrows the box, so the nearest name that meets it decides the
    // width.
    for (size_t a = 0; a < texts.size(); ++a) {
        TOperandText& t = texts[a];
        for (size_t b = 0; b < texts.size(); ++b) {
            const TOperandText& next = texts[b];
            if (next.Row != t.Row || next.Column <= t.Column || next.Box.left() > t.Box.right())
                continue;
            const bool meet = ink[a].first < ink[b].second && ink[b].first < ink[a].second;
            if (meet && next.Box.left() - 2 - t.Box.left() < t.Box.width()) {
                t.Box.setWidth(std::max(0, next.Box.left() - 2 - t.Box.left()));
                t.Whole = false;
            }
        }
    }
    return texts;
}

void DrawOperandTexts(QPainter& p, const TEquation& e, const std::function<QRect(int column, int row)>& cellRect)
{
    for (const TOperandText& t : OperandTexts(e, p.fontMetrics(), cellRect))
        p.drawText(t.Box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, t.Label);
}

std::pair<int, int> UsedRows(const TEquation& e)
{
    int first = -1, last = -1;
    // Scans row by row: first is the lowest row that has any drawn symbol and last the highest.
    // Blank rows between them still fall inside the range.
    for (int j = 0; j < ShapeRows; ++j)
        for (int i = 0; i < ShapeColumns; ++i)
            if (EffectiveSymbol(e, i, j) != Empty) {
                if (first < 0)
                    first = j;
                last = j;
            }
    return {first, last};
}

} // namespace ziv
