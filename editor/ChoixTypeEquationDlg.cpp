/*
 * Shows one picture per equation type in a one-column table and records the chosen row in
 * TypeChoisi. Each row is painted by a delegate that calls back into the dialog's draw method. A
 * pick happens three ways: a mouse release on the viewport, caught by the event filter; a keyboard
 * move, handled by the grid subclass; and a double click, which also accepts the dialog. The close
 * button accepts it as well. The constructor sets TypeChoisi to 0 and selects row 0 to match.
 */
#include "editor/ChoixTypeEquationDlg.h"
#include "model/Dictionary.h"
#include "ui/Pictures.h"

#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <stdexcept>

namespace ziv {

namespace {
// Each row's whole rectangle is filled with this colour before its cell is drawn. The 5-pixel
// strip the cell leaves uncovered on the right and bottom shows as the grid line.
const QColor GridLineColour(192, 192, 192);
}

// Paints one type's picture over its cell's background, then the cell's share of the
// 5-pixel grid lines (right and below), as the grid draws them.
class TypeCellDelegate : public QStyledItemDelegate {
public:
    TypeCellDelegate(const TChoixTypeEquationDlg& dlg, QObject* parent)
        : QStyledItemDelegate(parent)
        , dlg_(dlg)
    {
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QRect all = option.rect;
        // The item rectangle is 210 x 85, so cell keeps only its top-left 205 x 80. For example,
        // row 2 starts at y = 170: its picture covers y 170..249 and grey shows in y 250..254.
        const QRect cell(all.topLeft(), QSize(TChoixTypeEquationDlg::CellWidth, TChoixTypeEquationDlg::CellHeight));
        p->save();
        p->fillRect(all, GridLineColour);
        dlg_.dgTypeEquationDrawCell(*p, index.row(), cell, option.state & QStyle::State_Selected);
        p->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        // Matches the column width and default row height the constructor sets, so every row has
        // room for a picture plus its grid line.
        return {TChoixTypeEquationDlg::CellWidth + TChoixTypeEquationDlg::GridLineWidth,
                TChoixTypeEquationDlg::CellHeight + TChoixTypeEquationDlg::GridLineWidth};
    }

private:
    const TChoixTypeEquationDlg& dlg_;
};

// The grid; a keyboard move of its highlight picks the type as a mouse release does.
class TypeGrid : public QTableWidget {
public:
    TypeGrid(TChoixTypeEquationDlg& dlg, int rows)
        : QTableWidget(rows, 1, &dlg)
        , dlg_(dlg)
    {
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // One column: Home and End go to the first and last type.
        if ((event->key() == Qt::Key_Home || event->key() == Qt::Key_End) && event->modifiers() == Qt::NoModifier) {
            // Without a modifier, the table's Home and End move within the current row, which does
            // nothing with one column. Re-sending the key with Control moves to the first or last
            // row instead.
            QKeyEvent rowKey(event->type(), event->key(), Qt::ControlModifier, event->text());
            QTableWidget::keyPressEvent(&rowKey);
        } else {
            QTableWidget::keyPressEvent(event);
        }
        switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
            // Only navigation keys update the pick, read after the base class has moved the
            // current cell. The guard skips the case where no row is current (-1).
            if (currentRow() >= 0)
                dlg_.TypeChoisi = currentRow();
            break;
        default: break;
        }
    }

private:
    TChoixTypeEquationDlg& dlg_;
};

TChoixTypeEquationDlg::TChoixTypeEquationDlg(const QString& exeDir, QWidget* parent)
    : QDialog(parent)
{
    // Each picture is drawn transparently: its background colour is not painted.
    for (int t = 0; t < NbTypes; ++t)
        pictures_[t] = LoadTransparentPicture(exeDir, QStringLiteral("FormeEquations/Type%1.bmp").arg(t));
    TypeChoisi = 0;

    setObjectName("ChoixTypeEquationDlg");
    setWindowTitle(DicoText("TitreChoixType", "Choix d'un type d'equation"));
    setFixedSize(250, 600);

    // The grid subclass writes TypeChoisi back through the dialog reference it holds.
    auto* grid = new TypeGrid(*this, NbTypes);
    dgTypeEquation = grid;
    dgTypeEquation->setObjectName("dgTypeEquation");
    dgTypeEquation->setGeometry(6, 7, 230, 434);
    dgTypeEquation->horizontalHeader()->hide();
    dgTypeEquation->verticalHeader()->hide();
    dgTypeEquation->setShowGrid(false);
    dgTypeEquation->horizontalHeader()->setMinimumSectionSize(1);
    dgTypeEquation->verticalHeader()->setMinimumSectionSize(1);
    // The column and row sizes are the cell plus the grid-line strip the delegate paints, so the
    // delegate's fixed 205 x 80 cell lines up with every row.
    dgTypeEquation->setColumnWidth(0, CellWidth + GridLineWidth);
    dgTypeEquation->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    dgTypeEquation->verticalHeader()->setDefaultSectionSize(CellHeight + GridLineWidth);
    dgTypeEquation->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    dgTypeEquation->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The vertical bar is always shown, so the viewport width stays the same whatever the scroll
    // position.
    dgTypeEquation->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    dgTypeEquation->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dgTypeEquation->setSelectionMode(QAbstractItemView::SingleSelection);
    dgTypeEquation->setSelectionBehavior(QAbstractItemView::SelectItems);
    dgTypeEquation->setTabKeyNavigation(false);
    dgTypeEquation->setItemDelegate(new TypeCellDelegate(*this, dgTypeEquation));
    dgTypeEquation->setCurrentCell(0, 0);
    // Mouse events go to the viewport, not to the table itself, so the filter is installed on the
    // viewport.
    dgTypeEquation->viewport()->installEventFilter(this);

    pbFermer = new QPushButton(DicoText("pbFermer", "&FERMER"), this);
    pbFermer->setObjectName("pbFermer");
    pbFermer->setGeometry(8, 512, 225, 49);
    // Enter anywhere in the window closes it.
    pbFermer->setDefault(true);
    connect(pbFermer, &QPushButton::clicked, this, &QDialog::accept);

    dgTypeEquation->setFocus();
}

QRect TChoixTypeEquationDlg::RowRect(int r) const
{
    const QRect all = dgTypeEquation->visualRect(dgTypeEquation->model()->index(r, 0));
    // visualRect is in viewport coordinates and already includes scrolling. The result is trimmed
    // to the picture cell the same way the delegate trims it.
    return {all.topLeft(), QSize(CellWidth, CellHeight)};
}

void TChoixTypeEquationDlg::dgTypeEquationDrawCell(QPainter& p, int row, const QRect& cell, bool selected) const
{
    // The picture is drawn transparently, so the highlight or base colour shows through around the
    // rung. The row check keeps pictures_ from being read out of range.
    p.fillRect(cell, selected ? palette().color(QPalette::Highlight) : palette().color(QPalette::Base));
    if (row >= 0 && row < NbTypes)
        p.drawPixmap(cell.topLeft(), pictures_[row]);
}

void TChoixTypeEquationDlg::dgTypeEquationMouseUp(const QPoint& pos)
{
    // A release below the last row gives an invalid index and leaves the pick unchanged.
    const QModelIndex index = dgTypeEquation->indexAt(pos);
    if (index.isValid())
        TypeChoisi = index.row();
}

void TChoixTypeEquationDlg::dgTypeEquationDblClick(const QPoint& pos)
{
    // The release before the double click has picked this cell already; picking it again
    // keeps the result whatever order the events arrive in.
    dgTypeEquationMouseUp(pos);
    accept();
}

bool TChoixTypeEquationDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == dgTypeEquation->viewport()) {
        if (event->type() == QEvent::MouseButtonRelease)
            dgTypeEquationMouseUp(static_cast<QMouseEvent*>(event)->position().toPoint());
        else if (event->type() == QEvent::MouseButtonDblClick)
            dgTypeEquationDblClick(static_cast<QMouseEvent*>(event)->position().toPoint());
    }
    // The filter never consumes the event, so the table still handles selection and scrolling
    // itself.
    return QDialog::eventFilter(watched, event);
}

} // namespace ziv
