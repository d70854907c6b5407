#pragma once
// The tester's ladder sheet and equation tabs. They draw with the shared cell drawing
// (ui/CellDrawing.h: EffectiveSymbol, DrawSymbol, DrawOperandTexts) on the shared grid
// settings; they stand here, in one place, until the shared sheet of ui/ takes a pen per
// symbol, and will then give way to it (same members: EquationSource, SymbolPen, CellRect).
#include <QPen>
#include <QTabBar>
#include <QTableWidget>
#include <functional>

namespace ziv {

class TEquation;

class TTesterSheet : public QTableWidget {
    Q_OBJECT
public:
    TTesterSheet(QWidget* parent, const QRect& geometry);

    // The equation to draw, asked at each paint; null draws only the background.
    std::function<const TEquation*()> EquationSource;
    // The pen of the symbol of a cell; null: black, 1 pixel.
    std::function<QPen(int column, int row, int symbol)> SymbolPen;

    // Pixels hidden left and above by the scroll bars.
    QPoint ScrollOffset() const;
    // Rectangle of a cell in the visible area's coordinates.
    QRect CellRect(int column, int row) const;
    // Paints the sheet onto p as it appears in the visible area.
    void PaintContent(QPainter& p, const QRect& area) const;

signals:
    // A paint of the visible area has ended (benchmarks measure how soon a change shows).
    void Painted();

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The owner-drawn equation tabs: the selected tab filled with pure blue and its caption in
// pure green, the others on the strip's background with a white caption, each caption at
// 2 pixels right of and below the tab's corner.
class TTesterTabBar : public QTabBar {
    Q_OBJECT
public:
    explicit TTesterTabBar(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace ziv
