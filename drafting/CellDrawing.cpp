#include "drafting/CellDrawing.h"

#include "model/EquationShapes.h"
#include "model/Programme.h"
#include "model/Text.h"

#include <QFontMetrics>
#include <QPainter>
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

std::vector<SymbolStroke> With(std::vector<SymbolStroke> strokes, SymbolStroke extra)
{
    strokes.push_back(std::move(extra));
    return strokes;
}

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
    const int slot = EquationShapes[e.GetType()].Slot[row][column];
    return slot == 0 ? std::string() : e.GetBit(slot);
}

int EffectiveSymbol(const TEquation& e, int column, int row)
{
    if (!e.HasShape() || !InGrid(column, row))
        return Empty;
    int s = EquationShapes[e.GetType()].Symbol[row][column];
    const std::string x = CellOperand(e, column, row);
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
    const QPoint at = point + scroll;
    if (at.x() < 0 || at.y() < 0)
        return {-1, -1};
    const int column = at.x() / CellWidth;
    const int row = at.y() / CellHeight;
    if (!InGrid(column, row))
        return {-1, -1};
    return {column, row};
}

int OperandTextRoom(const TEquation& e, int column, int row)
{
    for (int k = column + 1; k < ShapeColumns; ++k)
        if (!CellOperand(e, k, row).empty())
            return k - column;
    return 0;
}

void DrawOperandTexts(QPainter& p, const TEquation& e, const std::function<QRect(int column, int row)>& cellRect)
{
    if (!e.HasShape())
        return;
    const int height = QFontMetrics(p.font()).height();
    for (int i = 0; i < ShapeColumns; ++i) {
        for (int j = 0; j < ShapeRows; ++j) {
            const std::string x = CellOperand(e, i, j);
            if (x.empty())
                continue;
            const QRect cell = cellRect(i, j);
            const int room = OperandTextRoom(e, i, j);
            // Alone up to the edge: as wide as the sheet allows, the grid cuts it.
            const int width = room > 0 ? room * CellWidth - 2 : (ShapeColumns - i + 1) * CellWidth;
            const QRect box(OperandTextPosition(cell, i), QSize(width, height));
            p.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, OperandLabel(x));
        }
    }
}

} // namespace ziv
