/*
 * Draws the ladder grid of one equation over a table view whose items are never painted. The table
 * gives the geometry, the fixed cell sizes and the pixel scrolling, while paintEvent draws
 * everything through PaintContent from what EquationSource returns at that moment. PaintContent,
 * NameAt and CellRect all place cells with SheetCellRect and the current scroll offset, so the
 * drawing, the tooltips and the callers agree on where each cell is. The tab bar draws its own
 * tabs, and FillEquationTabs empties it and refills it from a program.
 */
#include "ui/LadderSheet.h"

#include "drafting/CellDrawing.h"
#include "model/EquationShapes.h"
#include "model/Programme.h"
#include "model/Text.h"
#include "ui/WindowStyle.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionTab>
#include <QStyledItemDelegate>
#include <QToolTip>

namespace ziv {

namespace {

// The sheet draws its cells itself (PaintContent): the view's own painting of a cell (the
// style's panel for the current or the hovered cell) would leave a box on an empty cell.
class TBlankCells : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // An empty paint leaves every item blank, so only what PaintContent draws over the viewport
    // appears.
    void paint(QPainter*, const QStyleOptionViewItem&, const QModelIndex&) const override { }
};

} // namespace

TLadderSheet::TLadderSheet(QWidget* parent, const QRect& geometry)
    : QTableWidget(ShapeRows, ShapeColumns, parent)
{
    setObjectName(QStringLiteral("dgEquation"));
    setGeometry(geometry);
    // Fixed, hidden headers keep every section at the default size set below. A minimum of 1 keeps
    // the header's own minimum from overriding those sizes.
    for (QHeaderView* header : {horizontalHeader(), verticalHeader()}) {
        header->hide();
        header->setMinimumSectionSize(1);
        header->setSectionResizeMode(QHeaderView::Fixed);
    }
    horizontalHeader()->setDefaultSectionSize(CellWidth);
    verticalHeader()->setDefaultSectionSize(CellHeight);
    setShowGrid(false);
    // No editing or selection: a selection is shown only through Highlighted, painted by
    // PaintContent.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setItemDelegate(new TBlankCells(this));
    // Per-pixel scrolling makes the scroll bar values pixel counts, which ScrollOffset hands to
    // SheetCellRect as an offset.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With auto scroll off, dragging the mouse near an edge does not scroll the sheet.
    setAutoScroll(false);
    SetColour(this, QPalette::Base, clWhite);
    QFont f = font();
    f.setPointSize(8);
    setFont(f);
}

QPoint TLadderSheet::ScrollOffset() const { return {horizontalScrollBar()->value(), verticalScrollBar()->value()}; }

QRect TLadderSheet::CellRect(int column, int row) const { return SheetCellRect(column, row, ScrollOffset()); }

void TLadderSheet::PaintContent(QPainter& p, const QRect& area) const
{
    // With no source, or a source that returns null, nothing is drawn over the white base.
    const TEquation* e = EquationSource ? EquationSource() : nullptr;
    if (!e)
        return;
    const QPoint scroll = ScrollOffset();
    p.setBrush(Qt::NoBrush);
    const QPen plain(Qt::black, 1);
    // The selected cell shows as a pale background under the black drawing.
    if (Highlighted)
        for (int j = 0; j < ShapeRows; ++j)
            for (int i = 0; i < ShapeColumns; ++i)
                if (Highlighted(i, j))
                    p.fillRect(SheetCellRect(i, j, scroll), QColor(222, 236, 250));
    for (int j = 0; j < ShapeRows; ++j) {
        for (int i = 0; i < ShapeColumns; ++i) {
            const QRect cell = SheetCellRect(i, j, scroll);
            // The contact's lead reaches 25 pixels into the next cell.
            if (!cell.adjusted(0, 0, CellWidth / 3, 0).intersects(area))
                continue;
            const int symbol = EffectiveSymbol(*e, i, j);
            if (symbol == Empty)
                continue;
            // SymbolPen picks each cell's pen from its column, row and symbol. Without it, every
            // symbol is drawn with the plain black pen.
            p.setPen(SymbolPen ? SymbolPen(i, j, symbol) : plain);
            DrawSymbol(p, symbol, cell.left(), cell.top());
        }
    }
    // The power rails: left of the first column and right of the coil's, from the first
    // rung's contacts down to the bottom of the last row used.
    if (const auto [first, last] = UsedRows(*e); first >= 0) {
        p.setPen(QPen(Qt::black, 2));
        const int top = SheetCellRect(0, first, scroll).top() + CellHeight / 2;
        const int bottom = SheetCellRect(0, last, scroll).bottom();
        const int left = SheetCellRect(0, first, scroll).left() + 1;
        const int right = SheetCellRect(ShapeColumns - 1, first, scroll).right() + 1;
        p.drawLine(left, top, left, bottom);
        p.drawLine(right, top, right, bottom);
    }
    p.setPen(palette().color(QPalette::Text));
    p.setFont(font());
    // The names are written in one pass after the symbols and rails, so they lie on top of them.
    DrawOperandTexts(p, *e, [scroll](int i, int j) { return SheetCellRect(i, j, scroll); });
}

QString TLadderSheet::NameAt(QPoint point) const
{
    const TEquation* e = EquationSource ? EquationSource() : nullptr;
    if (!e)
        return {};
    const QPoint scroll = ScrollOffset();
    // The written name boxes are tried first, because a name may run past its own cell. The first
    // box holding the point gives the name.
    for (const TOperandText& t :
         OperandTexts(*e, QFontMetrics(font()), [scroll](int i, int j) { return SheetCellRect(i, j, scroll); }))
        if (t.Box.contains(point))
            return t.Label;
    // When no box holds the point, the cell under it gives its operand's name.
    const QPoint cell = SheetCellAt(point, scroll);
    return OperandLabel(CellOperand(*e, cell.x(), cell.y()));
}

bool TLadderSheet::viewportEvent(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QTableWidget::viewportEvent(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const QString name = NameAt(help->pos());
    // An empty name hides any tooltip left from an earlier position.
    if (name.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), name, viewport());
    // Returning true marks the tooltip event as handled, so the table does not show an item
    // tooltip of its own.
    return true;
}

void TLadderSheet::paintEvent(QPaintEvent* event)
{
    // The base paint runs first and draws only the background, since the delegate draws nothing.
    // The content is then drawn over it.
    QTableWidget::paintEvent(event);
    // Paint events of a scroll area are for its viewport, so the painter has to open on the
    // viewport.
    QPainter p(viewport());
    PaintContent(p, event->rect());
}

TLadderSheet* CreateLadderSheet(QWidget* parent, const QRect& geometry) { return new TLadderSheet(parent, geometry); }

TEquationTabBar::TEquationTabBar(QWidget* parent)
    : QTabBar(parent)
{
    setExpanding(false);
    setDrawBase(false);
    setUsesScrollButtons(true);
}

void TEquationTabBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    for (int i = 0; i < count(); ++i) {
        const QRect r = tabRect(i);
        // Tabs scrolled out of the visible strip are skipped.
        if (!r.isValid() || !r.intersects(rect()))
            continue;
        const bool selected = i == currentIndex();
        if (selected)
            p.fillRect(r, clBlue);
        p.setPen(QColor(128, 128, 128));
        // The -1 adjustment keeps the right and bottom edges of the outline inside the tab's
        // rectangle.
        p.drawRect(r.adjusted(0, 0, -1, -1));
        p.setPen(selected ? clLime : clWhite);
        p.drawText(r.adjusted(2, 2, -2, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, tabText(i));
    }
}

void FillEquationTabs(QTabBar* tabs, const TProgramme* programme)
{
    // Tabs are removed from the end, so the index of the next tab to remove stays valid.
    while (tabs->count() > 0)
        tabs->removeTab(tabs->count() - 1);
    // A null program leaves the bar with no tab.
    if (!programme)
        return;
    for (int i = 0; i < programme->GetNbEquation(); ++i)
        tabs->addTab(FromCp1252(programme->GetEquation(i)->GetNom()));
}

} // namespace ziv
