/*
 * Draws one equation into the widget at a single scale, with the sheet's cell geometry and symbol
 * drawing but no scroll offset. SetEquation and SetEmptyText store their value and ask for a
 * repaint. paintEvent then either writes the empty text centred or scales the painter and paints,
 * in order, the marked cells, the symbols, the two rails and the operand names. Scale is worked
 * out again at each paint and in CellAt, so the drawing follows the widget's size, and CellAt maps
 * points back to cells by the same factor.
 */
#include "ui/LadderPicture.h"

#include "drafting/CellDrawing.h"
#include "model/EquationShapes.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

namespace ziv {

TLadderPicture::TLadderPicture(QWidget* parent)
    : QWidget(parent)
{
    // Auto fill makes Qt paint the palette's Window colour, set to white below, behind everything
    // paintEvent draws.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setMinimumSize(200, 120);
}

void TLadderPicture::SetEquation(std::optional<TEquation> equation)
{
    equation_ = std::move(equation);
    update();
}

void TLadderPicture::SetEmptyText(const QString& text)
{
    emptyText_ = text;
    update();
}

QBrush TLadderPicture::MarkFill() { return QBrush(QColor(255, 214, 150)); }
QBrush TLadderPicture::MarkHatch() { return QBrush(QColor(160, 40, 0), Qt::BDiagPattern); }

// The whole grid's width, and the height down to the last row used, fit the widget.
double TLadderPicture::Scale() const
{
    // With no equation, or no used row (last row -1), one row is still assumed, so CellAt always
    // has a factor to divide by.
    int rows = 1;
    if (equation_)
        rows = std::max(1, UsedRows(*equation_).second + 1);
    // One factor serves both axes, so cells keep their shape. Example with the 75 x 100 cells the
    // sheet uses: last used row 3 gives 4 rows; a 400 x 300 widget gives min(400/754, 300/404) =
    // min(0.53, 0.74) = 0.53.
    return std::min(double(width()) / (ShapeColumns * CellWidth + 4), double(height()) / (rows * CellHeight + 4));
}

QPoint TLadderPicture::CellAt(QPoint point) const
{
    const double s = Scale();
    // A widget with no width or height yet gives a zero scale, which cannot be divided by.
    if (s <= 0)
        return {-1, -1};
    // Dividing by the scale undoes the painter's scaling, and no scroll offset is passed, matching
    // the unscrolled rectangles used in paintEvent.
    return SheetCellAt(QPoint(int(point.x() / s), int(point.y() / s)));
}

void TLadderPicture::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!equation_) {
        p.setPen(Qt::darkGray);
        p.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, emptyText_);
        return;
    }
    const TEquation& e = *equation_;
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(Scale(), Scale());
    const auto cellRect = [](int i, int j) { return SheetCellRect(i, j); };
    // Marks are painted first so that the symbols and names are drawn over them; the one-unit
    // inset keeps the outlines of neighbouring marked cells apart.
    if (Marked)
        for (int j = 0; j < ShapeRows; ++j)
            for (int i = 0; i < ShapeColumns; ++i)
                if (Marked(i, j)) {
                    const QRect cell = cellRect(i, j).adjusted(1, 1, -1, -1);
                    p.fillRect(cell, MarkFill());
                    // The hatch brush draws only its lines, so the fill from the line before stays
                    // visible between them.
                    p.fillRect(cell, MarkHatch());
                    p.setPen(QPen(QColor(160, 40, 0), 3));
                    p.setBrush(Qt::NoBrush);
                    p.drawRect(cell);
                }
    for (int j = 0; j < ShapeRows; ++j)
        for (int i = 0; i < ShapeColumns; ++i) {
            const int symbol = EffectiveSymbol(e, i, j);
            if (symbol == Empty)
                continue;
            p.setPen(QPen(Qt::black, 2));
            DrawSymbol(p, symbol, cellRect(i, j).left(), cellRect(i, j).top());
        }
    // first is negative when no row is used, and then no rails are drawn.
    if (const auto [first, last] = UsedRows(e); first >= 0) {
        p.setPen(QPen(Qt::black, 3));
        const int top = cellRect(0, first).top() + CellHeight / 2;
        const int bottom = cellRect(0, last).bottom();
        const int left = cellRect(0, first).left() + 1;
        const int right = cellRect(ShapeColumns - 1, first).right() + 1;
        p.drawLine(left, top, left, bottom);
        p.drawLine(right, top, right, bottom);
    }
    // The names come last, over the symbols. Their pixel size is in scaled units, so they shrink
    // with the picture.
    QFont f = font();
    f.setPixelSize(15);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::black);
    DrawOperandTexts(p, e, cellRect);
}

} // namespace ziv
