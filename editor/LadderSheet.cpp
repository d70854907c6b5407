/*
 * Builds the sheet table named dgEquation at the given geometry under parent: 8 rows by 10 columns
 * of CellWidth by CellHeight cells, both headers hidden, no grid lines, white base colour.
 */
#include "editor/LadderSheet.h"

#include "editor/CellDrawing.h"
#include "editor/WindowStyle.h"

#include <QHeaderView>
#include <QTableWidget>

namespace ziv {

QTableWidget* CreateLadderSheet(QWidget* parent, const QRect& geometry)
{
    auto* grid = new QTableWidget(8, 10, parent);
    grid->setObjectName(QStringLiteral("dgEquation"));
    grid->setGeometry(geometry);
    for (QHeaderView* header : {grid->horizontalHeader(), grid->verticalHeader()}) {
        header->hide();
        header->setMinimumSectionSize(1);
    }
    grid->horizontalHeader()->setDefaultSectionSize(CellWidth);
    grid->verticalHeader()->setDefaultSectionSize(CellHeight);
    grid->setShowGrid(false);
    // Typing or double-clicking never opens an editor in a cell, and only one cell can be selected
    // at a time.
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    SetColour(grid, QPalette::Base, clWhite);
    return grid;
}

} // namespace ziv
