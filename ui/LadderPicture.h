#pragma once
// One equation drawn as the ladder sheet draws it, scaled to fit the widget: for windows that
// show equations side by side (the comparison with a block). Marked cells are filled with a
// colour and hatched, so that they stand out on a screen without colour too.
#include "model/Programme.h"

#include <QWidget>
#include <functional>
#include <optional>

namespace ziv {

class TLadderPicture : public QWidget {
    Q_OBJECT
public:
    explicit TLadderPicture(QWidget* parent = nullptr);

    // The equation shown (none: a blank picture with the text of SetEmptyText).
    void SetEquation(std::optional<TEquation> equation);
    const std::optional<TEquation>& Equation() const { return equation_; }
    void SetEmptyText(const QString& text);
    // The cells to mark (column, row); null: none.
    std::function<bool(int column, int row)> Marked;
    // The fill and hatch of a marked cell.
    static QBrush MarkFill();
    static QBrush MarkHatch();
    // The cell under a point of the widget; (-1, -1) outside.
    QPoint CellAt(QPoint point) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double Scale() const;
    std::optional<TEquation> equation_;
    QString emptyText_;
};

} // namespace ziv
