#include "ui/LadderSheet.h"

#include "ui/CellDrawing.h"
#include "ui/WindowStyle.h"
#include "model/Programme.h"
#include "model/Text.h"

#include <QHeaderView>
#include <QTabBar>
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
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    SetColour(grid, QPalette::Base, clWhite);
    return grid;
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
