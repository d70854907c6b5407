#pragma once
// The ladder sheet grid and the equation tabs shared by the developer and tester frames: 10 columns by 8 rows of
// 75 x 100 pixel cells, no headers, no grid lines, white background.
#include <QPen>
#include <QRect>
#include <QTabBar>
#include <QTableWidget>
#include <functional>

class QWidget;

namespace ziv {

class TEquation;
class TProgramme;

// The sheet: draws the equation its source gives, cell symbols first, the left and right
// power rails along the rows the equation uses, then the operand names of the whole
// equation in one pass. The content is never stored: every paint asks the source again.
// Scrolls by the pixel to reach the lower rows. The mouse held over a name, or over a cell
// with an operand, shows the whole name in a tooltip (a long name may be cut on the sheet).
class TLadderSheet : public QTableWidget {
    Q_OBJECT
public:
    TLadderSheet(QWidget* parent, const QRect& geometry);

    // The equation to draw, asked at each paint; null draws only the background.
    std::function<const TEquation*()> EquationSource;
    // The pen of the symbol of a cell (the tester lights the live bits); null: black, 1 pixel.
    std::function<QPen(int column, int row, int symbol)> SymbolPen;
    // The cells drawn on the pale background of a selection; null: none. The grid itself
    // shows no selection.
    std::function<bool(int column, int row)> Highlighted;

    // Pixels hidden left and above by the scroll bars.
    QPoint ScrollOffset() const;
    // Rectangle of a cell in the visible area's coordinates.
    QRect CellRect(int column, int row) const;
    // Paints the whole sheet onto p as it would appear in the visible area (benchmarks).
    void PaintContent(QPainter& p, const QRect& area) const;
    // The whole name written at a point of the visible area, or that of the cell there; empty
    // where there is none.
    QString NameAt(QPoint point) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool viewportEvent(QEvent* event) override;
};

// Kept for callers that build the sheet by name; the same as new TLadderSheet.
TLadderSheet* CreateLadderSheet(QWidget* parent, const QRect& geometry);

// The owner-drawn equation tabs: the selected tab filled with pure blue and its caption in
// pure green, the others on the strip's background with a white caption.
class TEquationTabBar : public QTabBar {
    Q_OBJECT
public:
    explicit TEquationTabBar(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Rebuilds the equation tabs: one tab per equation of the program, in program order,
// captioned with the equation's name.
void FillEquationTabs(QTabBar* tabs, const TProgramme* programme);

} // namespace ziv
