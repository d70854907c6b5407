#pragma once
// The ladder sheet grid shared by the developer and tester frames: 10 columns by 8 rows of
// 75 x 100 pixel cells, no headers, no grid lines, white background.
#include <QRect>

class QTableWidget;
class QWidget;

namespace ziv {

QTableWidget* CreateLadderSheet(QWidget* parent, const QRect& geometry);

} // namespace ziv
