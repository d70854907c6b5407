/*
 * Draws the tester's ladder sheet and equation tabs by hand. TTesterSheet is a read-only table
 * with a cell for each grid position, and it paints nothing from items. After the table's own
 * paint, it asks its owner's EquationSource for the equation, draws each symbol with the pen that
 * SymbolPen gives, then the operand texts, and emits Painted. TTesterTabBar replaces the tab
 * drawing entirely.
 */
#include "tester/SheetWidgets.h"

#include "ui/CellDrawing.h"
#include "ui/WindowStyle.h"
#include "model/EquationShapes.h"
#include "model/Programme.h"

#include <QHeaderView>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

namespace ziv {

TTesterSheet::TTesterSheet(QWidget* parent, const QRect& geometry) : QTableWidget(ShapeRows, ShapeColumns, parent)
{
    setObjectName(QStringLiteral("dgEquation"));
    setGeometry(geometry);
    for (QHeaderView* header : {horizontalHeader(), verticalHeader()}) {
        header->hide();
        // A minimum of 1 keeps the header from enlarging CellWidth or CellHeight to its own
        // default minimum.
        header->setMinimumSectionSize(1);
        header->setSectionResizeMode(QHeaderView::Fixed);
    }
    horizontalHeader()->setDefaultSectionSize(CellWidth);
    verticalHeader()->setDefaultSectionSize(CellHeight);
    setShowGrid(false);
    // Read-only: nothing to pick, nothing to edit.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    // Per-pixel scrolling makes the scroll bar values pixel offsets, which ScrollOffset and
    // CellRect rely on.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SetColour(this, QPalette::Base, clWhite);
    QFont f = font();
    f.setPointSize(8);
    setFont(f);
}

QPoint TTesterSheet::ScrollOffset() const
{
    return {horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

QRect TTesterSheet::CellRect(int column, int row) const
{
    const QPoint s = ScrollOffset();
    // For example, column 2 and row 1 with the sheet scrolled down 10 pixels start at x =
    // 2·CellWidth and y = CellHeight − 10.
    return {column * CellWidth - s.x(), row * CellHeight - s.y(), CellWidth, CellHeight};
}

void TTesterSheet::PaintContent(QPainter& p, const QRect& area) const
{
    // With no source, or a null equation, only the table's own background shows.
    const TEquation* e = EquationSource ? EquationSource() : nullptr;
    if (!e)
        return;
    p.setBrush(Qt::NoBrush);
    const QPen plain(Qt::black, 1);
    for (int j = 0; j < ShapeRows; ++j) {
        for (int i = 0; i < ShapeColumns; ++i) {
            const QRect cell = CellRect(i, j);
            // The contact's lead reaches 25 pixels into the next cell.
            if (!cell.adjusted(0, 0, CellWidth / 3, 0).intersects(area))
                continue;
            const int symbol = EffectiveSymbol(*e, i, j);
            if (symbol == Empty)
                continue;
            p.setPen(SymbolPen ? SymbolPen(i, j, symbol) : plain);
            DrawSymbol(p, symbol, cell.left(), cell.top());
        }
    }
    // The text pen is set after the symbols, so the operand texts are drawn over them.
    p.setPen(palette().color(QPalette::Text));
    p.setFont(font());
    // CellRect is passed in so the texts follow the scroll exactly as the symbols do.
    DrawOperandTexts(p, *e, [this](int i, int j) { return CellRect(i, j); });
}

void TTesterSheet::paintEvent(QPaintEvent* event)
{
    QTableWidget::paintEvent(event);
    {
        // The painter is scoped so it ends before Painted is emitted.
        QPainter p(viewport());
        PaintContent(p, event->rect());
    }
    emit Painted();
}

TTesterTabBar::TTesterTabBar(QWidget* parent) : QTabBar(parent)
{
    setExpanding(false);
    setDrawBase(false);
    setUsesScrollButtons(true);
}

void TTesterTabBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    for (int i = 0; i < count(); ++i) {
        const QRect r = tabRect(i);
        // Tabs scrolled out of the strip are skipped.
        if (!r.isValid() || !r.intersects(rect()))
            continue;
        const bool selected = i == currentIndex();
        if (selected)
            p.fillRect(r, clBlue);
        p.setPen(QColor(128, 128, 128));
        // Shrunk by one pixel so the right and bottom edges stay inside the tab.
        p.drawRect(r.adjusted(0, 0, -1, -1));
        p.setPen(selected ? clLime : clWhite);
        p.drawText(r.adjusted(2, 2, -2, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, tabText(i));
    }
}

} // namespace ziv
