/*
 * Checks the sheet drawing helpers by pixels and by geometry. Symbols are painted into a white
 * image with the cell's top-left at (L, T) and then sampled for ink at points given in cell
 * coordinates. InkBox finds the bounding box of all dark pixels; it shows that nothing strays
 * above or left of the cell, that some codes draw nothing, and where operand names land and stop.
 * Further cases check which symbol and operand a cell takes from the equation type and operand
 * text, how a label drops a leading "B", and how cells map to sheet positions and back under
 * scrolling.
 */
#include "common/TestRegistry.h"

#include "drafting/CellDrawing.h"
#include "model/EquationShapes.h"
#include "model/Programme.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <algorithm>

using namespace ziv;

namespace {

// Offset of the cell inside the test image. It is non-zero so that ink drawn left of or above the
// cell lands on pixels InkBox can still see.
constexpr int L = 10;
constexpr int T = 20;

QImage Blank()
{
    // Room for the offset, two cells across, one cell down and a 10-pixel margin, so ink reaching
    // past the cell's right or bottom edge is still inside the image.
    QImage image(L + 2 * CellWidth + 10, T + CellHeight + 10, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

QImage DrawnSymbol(int code)
{
    QImage image = Blank();
    QPainter p(&image);
    p.setPen(QPen(Qt::black, 1));
    DrawSymbol(p, code, L, T);
    return image;
}

// A pixel is ink when its gray level is below 128, so faint antialiased edges count as paper.
bool IsInk(const QImage& image, int x, int y) { return qGray(image.pixel(x, y)) < 128; }

// Bounding box of the ink of an image; null when there is none.
QRect InkBox(const QImage& image)
{
    // Starts as a null rect; uniting a null rect with a 1x1 rect gives that rect, so the result
    // stays null only when no pixel is ink.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (IsInk(image, x, y))
                box |= QRect(x, y, 1, 1);
    return box;
}

using Points = QList<QPoint>;

} // namespace

class CellDrawingTest : public QObject {
    Q_OBJECT

private slots:
    // Points on and off each shape, read from the symbol table (cell coordinates).
    void drawSymbol_data()
    {
        // clang-format off
        QTest::addColumn<int>("code");
        QTest::addColumn<Points>("ink");
        QTest::addColumn<Points>("paper");
        // Points are relative to the cell's top-left; y = 75 is the horizontal line most symbols
        // share. Paper points sit in gaps, such as inside a contact, beside a line or past its
        // end.
        QTest::newRow("BranchTee") << 1 << Points{{25, 0}, {25, 50}, {25, 99}, {50, 75}, {74, 75}}
                                   << Points{{10, 75}, {50, 50}};
        QTest::newRow("Contact") << 2
                                 << Points{{0, 75}, {16, 75}, {17, 51}, {17, 99}, {33, 51}, {33, 99}, {60, 75}, {99, 75}}
                                 << Points{{25, 75}, {17, 49}, {33, 49}, {25, 60}, {102, 75}};
        QTest::newRow("ContactInverted") << 3 << Points{{17, 51}, {33, 99}, {20, 97}, {25, 75}, {30, 53}, {99, 75}}
                                         << Points{{25, 55}, {25, 95}};
        // Paper at (37, 74) and (37, 76) pins the wire to one pixel thick, and (80, 75) shows it
        // ends before x = 80.
        QTest::newRow("Wire") << 4 << Points{{0, 75}, {37, 75}, {74, 75}} << Points{{37, 74}, {37, 76}, {80, 75}};
        QTest::newRow("BranchClose") << 5 << Points{{0, 75}, {25, 75}, {25, 40}, {25, 0}}
                                     << Points{{50, 75}, {25, 90}};
        QTest::newRow("BranchOpen") << 6 << Points{{25, 0}, {25, 75}, {50, 75}, {74, 75}}
                                    << Points{{10, 75}, {25, 90}};
        QTest::newRow("Coil") << 7
                              << Points{{0, 75}, {12, 75}, {16, 51}, {16, 99}, {32, 51}, {36, 76}, {32, 99}, {36, 75}, {74, 75}}
                              << Points{{24, 75}, {20, 75}, {30, 75}, {24, 50}};
        QTest::newRow("CoilInverted") << 8 << Points{{12, 75}, {36, 76}, {19, 97}, {24, 76}, {29, 55}}
                                      << Points{{24, 60}, {24, 95}};
        QTest::newRow("Split") << 9 << Points{{0, 75}, {74, 75}, {25, 90}, {25, 99}} << Points{{25, 60}, {50, 90}};
        QTest::newRow("BranchJoin") << 10 << Points{{25, 0}, {25, 99}, {10, 75}} << Points{{50, 75}, {40, 75}};
        QTest::newRow("Rail") << 11 << Points{{25, 0}, {25, 50}, {25, 99}} << Points{{10, 75}, {50, 75}};
        // clang-format on
    }

    void drawSymbol()
    {
        QFETCH(int, code);
        QFETCH(Points, ink);
        QFETCH(Points, paper);
        const QImage image = DrawnSymbol(code);
        for (const QPoint& q : ink)
            QVERIFY2(IsInk(image, L + q.x(), T + q.y()), qPrintable(QString("no ink at %1,%2").arg(q.x()).arg(q.y())));
        for (const QPoint& q : paper)
            QVERIFY2(!IsInk(image, L + q.x(), T + q.y()), qPrintable(QString("ink at %1,%2").arg(q.x()).arg(q.y())));
        // Nothing is drawn above or left of the cell.
        const QRect box = InkBox(image);
        // Only left and top are bounded, because several shapes reach to x = 99, past the 75-pixel
        // cell width.
        QVERIFY(box.left() >= L);
        QVERIFY(box.top() >= T);
    }

    void drawSymbolNothing_data()
    {
        // clang-format off
        QTest::addColumn<int>("code");
        // Code 0 is the empty cell, and -1 and 12 lie outside the table of codes 1 to 11; all
        // three must leave the image blank.
        QTest::newRow("Empty") << 0;
        QTest::newRow("negative") << -1;
        QTest::newRow("beyond the table") << 12;
        // clang-format on
    }

    void drawSymbolNothing()
    {
        QFETCH(int, code);
        QVERIFY(InkBox(DrawnSymbol(code)).isNull());
    }

    // Type 9: contact of slot 1 in (0, 0), wires in columns 1 to 8, coil of slot 2 in (9, 0).
    void effectiveSymbol_data()
    {
        // clang-format off
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("operand");
        QTest::addColumn<int>("expected");
        // Rows show the rule: a leading capital "B" turns a contact (2) into 3 and a coil (7) into
        // 8. The one-letter operands "V" and "F" give 3 and 2 even in the coil column, while "v",
        // "Vanne" and "bouton" are plain names.
        QTest::newRow("contact, empty") << 0 << "" << 2;
        QTest::newRow("contact, name") << 0 << "Marche" << 2;
        QTest::newRow("contact, inverted name") << 0 << "BMarche" << 3;
        QTest::newRow("contact, B alone") << 0 << "B" << 3;
        QTest::newRow("contact, V") << 0 << "V" << 3;
        QTest::newRow("contact, F") << 0 << "F" << 2;
        QTest::newRow("contact, v is a name") << 0 << "v" << 2;
        QTest::newRow("contact, V begins a name") << 0 << "Vanne" << 2;
        QTest::newRow("contact, b is not an inversion") << 0 << "bouton" << 2;
        QTest::newRow("coil, empty") << 9 << "" << 7;
        QTest::newRow("coil, name") << 9 << "Sortie" << 7;
        QTest::newRow("coil, inverted name") << 9 << "BSortie" << 8;
        QTest::newRow("coil, V") << 9 << "V" << 3;
        QTest::newRow("coil, F") << 9 << "F" << 2;
        QTest::newRow("wire") << 4 << "" << 4;
        // clang-format on
    }

    void effectiveSymbol()
    {
        QFETCH(int, column);
        QFETCH(QString, operand);
        QFETCH(int, expected);
        TEquation e;
        e.SetType(9);
        // Only columns 0 and 9 hold slots in type 9; the wire row leaves the equation without
        // operands.
        if (column == 0 || column == 9)
            e.SetBit(column == 0 ? 1 : 2, operand.toStdString());
        QCOMPARE(EffectiveSymbol(e, column, 0), expected);
    }

    void effectiveSymbolFollowsTheShape()
    {
        // Every cell of every type without operands shows its table symbol.
        for (int t = 0; t < NbEquationTypes; ++t) {
            TEquation e;
            e.SetType(t);
            for (int j = 0; j < ShapeRows; ++j)
                for (int i = 0; i < ShapeColumns; ++i)
                    QCOMPARE(EffectiveSymbol(e, i, j), EquationShapes[t].Symbol[j][i]);
        }
        // The operand of a lower row reaches its own cell: type 0, slot 8 is in (4, 2).
        TEquation e;
        e.SetType(0);
        e.SetBit(8, "BArret");
        // The inverted operand of slot 8 changes only its own cell (4, 2); (4, 0) keeps the plain
        // contact 2.
        QCOMPARE(EffectiveSymbol(e, 4, 2), 3);
        QCOMPARE(EffectiveSymbol(e, 4, 0), 2);
        QCOMPARE(CellOperand(e, 4, 2), std::string("BArret"));
    }

    void outsideTheGridOrWithoutShape()
    {
        TEquation e;
        e.SetType(9);
        e.SetBit(1, "BX");
        // Column -1 or 10 and row 8 lie outside the grid of columns 0 to 9 and rows 0 to 7, giving
        // symbol 0 and no operand. Type 40 has no shape, so it gives 0 everywhere.
        QCOMPARE(EffectiveSymbol(e, -1, 0), 0);
        QCOMPARE(EffectiveSymbol(e, 10, 0), 0);
        QCOMPARE(EffectiveSymbol(e, 0, 8), 0);
        QCOMPARE(CellOperand(e, 0, -1), std::string());
        TEquation unknown;
        unknown.SetType(40);
        QCOMPARE(EffectiveSymbol(unknown, 0, 0), 0);
        QCOMPARE(CellOperand(unknown, 9, 0), std::string());
    }

    void operandLabel_data()
    {
        // clang-format off
        QTest::addColumn<QByteArray>("operand");
        QTest::addColumn<QString>("label");
        QTest::newRow("name") << QByteArray("Marche") << "Marche";
        QTest::newRow("inverted") << QByteArray("BMarche") << "Marche";
        // Only one leading "B" is removed, and "B" alone leaves an empty label. The last row shows
        // the bytes read as Latin-1: 0xE9 becomes "é".
        QTest::newRow("one B only") << QByteArray("BBus") << "Bus";
        QTest::newRow("B alone") << QByteArray("B") << "";
        QTest::newRow("constant") << QByteArray("V") << "V";
        QTest::newRow("8-bit text") << QByteArray("B\xE9t\xE9") << QString::fromUtf8("été");
        // clang-format on
    }

    void operandLabel()
    {
        QFETCH(QByteArray, operand);
        QFETCH(QString, label);
        QCOMPARE(OperandLabel(operand.toStdString()), label);
    }

    // Names stand 30 pixels below the cell top in even columns and 20 in odd ones; an
    // inverted operand is written without its "B".
    void operandTexts()
    {
        // Maps a grid cell to its unscrolled pixel rectangle, 75 by 100 with no offset.
        const auto cellRect = [](int i, int j) { return QRect(i * CellWidth, j * CellHeight, CellWidth, CellHeight); };
        const auto render = [&](const char* first, const char* second) {
            TEquation e;
            e.SetType(12); // contacts of slots 1 and 2 in (0, 0) and (1, 0)
            e.SetBit(1, first);
            e.SetBit(2, second);
            QImage image(10 * CellWidth, 2 * CellHeight, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter p(&image);
            p.setPen(Qt::black);
            DrawOperandTexts(p, e, cellRect);
            return image;
        };
        const QImage even = render("XYZ", "");
        const QRect evenBox = InkBox(even);
        QVERIFY(!evenBox.isNull());
        // A box top between 30 and 45, and a left edge below 5, leave room for the font's ascent
        // and side bearing above and before the name's anchor at (0, 30).
        QVERIFY(evenBox.top() >= 30 && evenBox.top() < 45);
        QVERIFY(evenBox.left() >= 0 && evenBox.left() < 5);

        const QRect oddBox = InkBox(render("", "XYZ"));
        QVERIFY(!oddBox.isNull());
        // Same text and font in column 1, so the box shifts exactly one cell right and 10 pixels
        // up.
        QCOMPARE(oddBox.top(), evenBox.top() - 10);
        QCOMPARE(oddBox.left(), evenBox.left() + CellWidth);

        // "BXYZ" must paint exactly the same pixels as "XYZ".
        QCOMPARE(render("BXYZ", ""), even);
        QVERIFY(InkBox(render("", "")).isNull());
    }

    // Where a cell, its name and the pick list over it stand, scrolled or not.
    void sheetGeometry_data()
    {
        // clang-format off
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("row");
        QTest::addColumn<QPoint>("scroll");
        QTest::addColumn<QRect>("cell");
        QTest::addColumn<QPoint>("text");
        QTest::addColumn<QPoint>("pickList"); // visible area at (3, 120), as on the developer frame
        // Worked rule, from "scrolled down": the cell is (4*75, 5*100 - 430) = (300, 70). The text
        // sits 30 pixels lower in even columns and 20 in odd ones, giving (300, 100). The pick
        // list is the text point plus the visible area's (3, 120) and one more pixel right, giving
        // (304, 220).
        QTest::newRow("first cell") << 0 << 0 << QPoint() << QRect(0, 0, 75, 100) << QPoint(0, 30) << QPoint(4, 150);
        QTest::newRow("odd column") << 1 << 0 << QPoint() << QRect(75, 0, 75, 100) << QPoint(75, 20)
                                    << QPoint(79, 140);
        QTest::newRow("coil") << 9 << 0 << QPoint() << QRect(675, 0, 75, 100) << QPoint(675, 20) << QPoint(679, 140);
        QTest::newRow("lower row") << 4 << 2 << QPoint() << QRect(300, 200, 75, 100) << QPoint(300, 230)
                                   << QPoint(304, 350);
        QTest::newRow("scrolled down") << 4 << 5 << QPoint(0, 430) << QRect(300, 70, 75, 100) << QPoint(300, 100)
                                       << QPoint(304, 220);
        QTest::newRow("last row, scrolled") << 3 << 7 << QPoint(0, 493) << QRect(225, 207, 75, 100)
                                            << QPoint(225, 227) << QPoint(229, 347);
        // clang-format on
    }

    void sheetGeometry()
    {
        QFETCH(int, column);
        QFETCH(int, row);
        QFETCH(QPoint, scroll);
        QFETCH(QRect, cell);
        QFETCH(QPoint, text);
        QFETCH(QPoint, pickList);
        QCOMPARE(SheetCellRect(column, row, scroll), cell);
        QCOMPARE(OperandTextPosition(cell, column), text);
        QCOMPARE(PickListPosition(QPoint(3, 120), cell, column), pickList);
        // Every point of the cell leads back to it.
        QCOMPARE(SheetCellAt(cell.topLeft(), scroll), QPoint(column, row));
        // QRect::bottomRight is inclusive (left + width - 1), so both corners must still map to
        // the same cell.
        QCOMPARE(SheetCellAt(cell.bottomRight(), scroll), QPoint(column, row));
    }

    void cellAtOutsideTheSheet_data()
    {
        // clang-format off
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<QPoint>("scroll");
        // x = 750 starts column 10, past the last column 9. y = 800, and 310 + 493 = 803 when
        // scrolled, fall in row 8, past the last row 7.
        QTest::newRow("right of the last column") << QPoint(750, 10) << QPoint();
        QTest::newRow("below the last row") << QPoint(10, 800) << QPoint();
        QTest::newRow("below the last row, scrolled") << QPoint(10, 310) << QPoint(0, 493);
        QTest::newRow("left") << QPoint(-1, 10) << QPoint();
        // clang-format on
    }

    void cellAtOutsideTheSheet()
    {
        QFETCH(QPoint, point);
        QFETCH(QPoint, scroll);
        QCOMPARE(SheetCellAt(point, scroll), QPoint(-1, -1));
    }

    // A name runs whole over the cells at its right; it is cut, 2 pixels before, only by a
    // later name of its row whose letters stand at its own height: the names of the other
    // columns' parity stand 10 pixels higher or lower, and it passes over them.
    void operandTextsCut_data()
    {
        // clang-format off
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("names"); // by slot; "" leaves the slot empty
        QTest::addColumn<int>("width");         // of the first name's box; 0: whole
        // Type 10: contacts of slots 1 to 8 in columns 0 to 7, the coil of slot 9 in column 9.
        QTest::newRow("alone") << 10 << QStringList{"signal_Marche_longue"} << 0;
        QTest::newRow("staggered neighbour") << 10 << QStringList{"signal_Marche_longue", "Porte"} << 0;
        QTest::newRow("neighbour at its height") << 10 << QStringList{"signal_Marche_longue_et_plus", "", "mem10"} << 2 * CellWidth - 2;
        QTest::newRow("both") << 10 << QStringList{"signal_Marche_longue_et_plus", "Porte", "mem10"} << 2 * CellWidth - 2;
        QTest::newRow("short name") << 10 << QStringList{"a", "", "mem10"} << 0;
        QTest::newRow("blank neighbour") << 10 << QStringList{"signal_Marche_longue_et_plus", "", " "} << 0;
        // clang-format on
    }
    void operandTextsCut()
    {
        QFETCH(int, type);
        QFETCH(QStringList, names);
        QFETCH(int, width);
        TEquation e;
        e.SetType(type);
        // Empty strings leave their slot unset, so they produce no text entry; the count check
        // below relies on this.
        for (int k = 0; k < names.size(); ++k)
            if (!names[k].isEmpty())
                e.SetBit(k + 1, names[k].toStdString());
        QFont font;
        font.setPointSize(8); // as the sheets write them
        const QFontMetrics fm(font);
        const auto texts = OperandTexts(
            e, fm, [](int i, int j) { return QRect(i * CellWidth, j * CellHeight, CellWidth, CellHeight); });
        QCOMPARE(int(texts.size()),
                 int(std::count_if(names.begin(), names.end(), [](const QString& n) { return !n.isEmpty(); })));
        const TOperandText& first = texts.front();
        QCOMPARE(first.Label, names[0]);
        // The first name belongs to column 0, so it is anchored at the even-column offset (0, 30).
        QCOMPARE(first.Box.topLeft(), QPoint(0, 30));
        QCOMPARE(first.Whole, width == 0);
        // A whole name's box is its advance width in the 8-point font; a cut one takes the width
        // of the space up to the cut.
        QCOMPARE(first.Box.width(), width == 0 ? fm.horizontalAdvance(names[0]) : width);
    }

    // The ink of a cut name stops before the next one's.
    void longNameIsCutAtTheNextName()
    {
        const auto cellRect = [](int i, int j) { return QRect(i * CellWidth, j * CellHeight, CellWidth, CellHeight); };
        TEquation e;
        e.SetType(10);
        // Thirty W's run well past two cells in an 8-point font, so the uncut name must show ink
        // beyond x = 150.
        e.SetBit(1, "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW");
        QImage image(10 * CellWidth, 2 * CellHeight, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        QFont font = p.font();
        font.setPointSize(8);
        p.setFont(font);
        p.setPen(Qt::black);
        DrawOperandTexts(p, e, cellRect);
        QVERIFY(InkBox(image).right() > 2 * CellWidth); // alone: whole
        // "N" in slot 3 stands in column 2 at the same height, which cuts the first name.
        e.SetBit(3, "N");
        image.fill(Qt::white);
        DrawOperandTexts(p, e, cellRect);
        p.end();
        image = image.copy(0, 0, 2 * CellWidth, CellHeight); // the first name's part
        QVERIFY(!InkBox(image).isNull());
        // Cropped to the first two cells, the long name's ink must end before x = 149, within the
        // 148-pixel cut box.
        QVERIFY(InkBox(image).right() < 2 * CellWidth - 1);
    }
};

ZIV_TEST(CellDrawingTest)
#include "CellDrawingTest.moc"
