#pragma once
// Drawing of one cell of a ladder sheet, shared by the developer's sheet, the tester's sheet,
// the program page of the technical file and the pictures of the equation types. A cell is 75 x 100 pixels; the rung
// runs along y = 75 of each row and the rails of parallel branches along x = 25 of their column.
#include <QPoint>
#include <QRect>
#include <QString>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class QFontMetrics;
class QPainter;

namespace ziv {

class TEquation;

constexpr int CellWidth = 75;
constexpr int CellHeight = 100;

// One line drawn through its points in order, in cell coordinates (relative to L, T).
using SymbolStroke = std::vector<QPoint>;

// The strokes of a symbol code; none for Empty or a code outside 0..11.
const std::vector<SymbolStroke>& SymbolStrokes(int code);

// Draws the shape of a symbol code in the cell whose top-left corner is (L, T), with the
// painter's current pen. The contact's right lead reaches 25 pixels into the next cell.
void DrawSymbol(QPainter& p, int code, int L, int T);

// Operand text of the slot that the cell (column, row) shows; "" for a cell without a slot,
// outside the grid or for an equation type without shape.
std::string CellOperand(const TEquation& e, int column, int row);

// The symbol a cell is drawn with: the shape's symbol, turned into the inverted contact or
// coil by an operand beginning with "B", into the inverted contact by "V" (whatever the
// symbol) and into the plain contact by "F". Empty for a cell outside the grid or an
// equation type without shape.
int EffectiveSymbol(const TEquation& e, int column, int row);

// How an operand text is written on the sheet: without one leading "B" (the inversion is
// shown by the symbol). Windows-1252 bytes in, display text out.
QString OperandLabel(const std::string& operand);

// Offset from the cell top of an operand's name: 30 in even columns, 20 in odd ones, so the
// names of neighbouring columns are staggered.
inline int OperandTextOffset(int column) { return column % 2 == 0 ? 30 : 20; }

// Symbols that take an operand: the contacts and the coil, plain or inverted.
inline bool TakesOperand(int symbol) { return symbol == 2 || symbol == 3 || symbol == 7 || symbol == 8; }

// --- Geometry of a sheet, in plain numbers so that every sheet places things alike ---

// Rectangle of the cell (column, row) in the coordinates of a grid's visible area, when
// the grid is scrolled by scroll (pixels hidden left and above).
QRect SheetCellRect(int column, int row, QPoint scroll = {});
// The cell under a point of the visible area; (-1, -1) outside the 10 x 8 cells.
QPoint SheetCellAt(QPoint point, QPoint scroll = {});
// Top-left corner of an operand's name in a cell shown at cell.
inline QPoint OperandTextPosition(const QRect& cell, int column)
{
    return {cell.left(), cell.top() + OperandTextOffset(column)};
}
// Top-left corner of the pick list over the cell shown at cell, in the coordinates of the
// window that holds it, whose visible area begins at areaOrigin: one pixel right of the
// cell's left edge, over the operand's name.
inline QPoint PickListPosition(QPoint areaOrigin, const QRect& cell, int column)
{
    return areaOrigin + QPoint(cell.left() + 1, cell.top() + OperandTextOffset(column));
}

// One operand name as a sheet writes it: its text, the box it is written in (its top-left
// corner at OperandTextPosition, as wide as the room it has) and whether it fits whole.
struct TOperandText {
    int Column = 0;
    int Row = 0;
    QString Label; // the whole name, as OperandLabel gives it
    QRect Box;
    bool Whole = true;
};

// The operand names of an equation as written with the font of fm, column by column.
// cellRect gives the rectangle of a cell (column, row) in the coordinates wanted. A name
// runs whole over the cells at its right; it is cut (2 pixels before) only where a later
// name of its row begins whose letters would meet its own: the names of odd and even
// columns stand 10 pixels apart, so a long name passes over its neighbour's and is cut by
// the next one at its own height. The letters below the baseline do not count.
std::vector<TOperandText> OperandTexts(const TEquation& e, const QFontMetrics& fm,
                                       const std::function<QRect(int column, int row)>& cellRect);

// Writes the operand names of the whole equation with the painter's current font and pen,
// each in its box of OperandTexts.
void DrawOperandTexts(QPainter& p, const TEquation& e, const std::function<QRect(int column, int row)>& cellRect);

// The rows of an equation that hold a symbol: (first, last), or (-1, -1) for none.
std::pair<int, int> UsedRows(const TEquation& e);

} // namespace ziv
