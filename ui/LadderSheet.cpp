#include "ui/LadderSheet.h"

#include "drafting/CellDrawing.h"
#include "model/EquationShapes.h"
#include "model/Programme.h"
#include "model/Text.h"
#include "ui/WindowStyle.h"

#include <QHeaderView>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionTab>

namespace ziv {

TLadderSheet::TLadderSheet(QWidget* parent, const QRect& geometry)
    : QTableWidget(ShapeRows, ShapeColumns, parent)
{
    setObjectName(QStringLiteral("dgEquation"));
    setGeometry(geometry);
    for (QHeaderView* header : {horizontalHeader(), verticalHeader()}) {
        header->hide();
        header->setMinimumSectionSize(1);
        header->setSectionResizeMode(QHeaderView::Fixed);
    }
    horizontalHeader()->setDefaultSectionSize(CellWidth);
    verticalHeader()->setDefaultSectionSize(CellHeight);
    setShowGrid(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAutoScroll(false);
    SetColour(this, QPalette::Base, clWhite);
    // The selected cell shows as a pale background under the black drawing.
    QPalette pal = palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive})
        pal.setColor(g, QPalette::Highlight, QColor(222, 236, 250));
    setPalette(pal);
    QFont f = font();
    f.setPointSize(8);
    setFont(f);
}

QPoint TLadderSheet::ScrollOffset() const { return {horizontalScrollBar()->value(), verticalScrollBar()->value()}; }

QRect TLadderSheet::CellRect(int column, int row) const { return SheetCellRect(column, row, ScrollOffset()); }

void TLadderSheet::PaintContent(QPainter& p, const QRect& area) const
{
    const TEquation* e = EquationSource ? EquationSource() : nullptr;
    if (!e)
        return;
    const QPoint scroll = ScrollOffset();
    p.setBrush(Qt::NoBrush);
    const QPen plain(Qt::black, 1);
    for (int j = 0; j < ShapeRows; ++j) {
        for (int i = 0; i < ShapeColumns; ++i) {
            const QRect cell = SheetCellRect(i, j, scroll);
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
    p.setPen(palette().color(QPalette::Text));
    p.setFont(font());
    DrawOperandTexts(p, *e, [scroll](int i, int j) { return SheetCellRect(i, j, scroll); });
}

void TLadderSheet::paintEvent(QPaintEvent* event)
{
    QTableWidget::paintEvent(event);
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
        if (!r.isValid() || !r.intersects(rect()))
            continue;
        const bool selected = i == currentIndex();
        if (selected)
            p.fillRect(r, clBlue);
        p.setPen(QColor(128, 128, 128));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        p.setPen(selected ? clLime : clWhite);
        p.drawText(r.adjusted(2, 2, -2, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, tabText(i));
    }
}

void FillEquationTabs(QTabBar* tabs, const TProgramme* programme)
{
    while (tabs->count() > 0)
        tabs->removeTab(tabs->count() - 1);
    if (!programme)
        return;
    for (int i = 0; i < programme->GetNbEquation(); ++i)
        tabs->addTab(FromCp1252(programme->GetEquation(i)->GetNom()));
}

} // namespace ziv
