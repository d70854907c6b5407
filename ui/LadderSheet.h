#pragma once
// The ladder sheet grid and the equation tabs shared by the developer and tester frames: 10 columns by 8 rows of
// 75 x 100 pixel cells, no headers, no grid lines, white background.
#include <QRect>

class QTabBar;
class QTableWidget;
class QWidget;

namespace ziv {

class TProgramme;

QTableWidget* CreateLadderSheet(QWidget* parent, const QRect& geometry);

// Rebuilds the equation tabs: one tab per equation of the program, in program order,
// captioned with the equation's name.
void FillEquationTabs(QTabBar* tabs, const TProgramme* programme);

} // namespace ziv
