/*
 * Drives TChoixTypeEquationDlg through its QTableWidget "dgTypeEquation" and its "pbFermer"
 * button. A temporary exe directory gets 23 pictures, each white with a red square, so a grab of
 * the grid can tell picture pixels from the cell background. A missing picture makes the
 * constructor throw. The tests check the fixed layout, that mouse releases on a row and the
 * navigation keys set TypeChoisi, that Return, double click and FERMER close the dialog, and that
 * the pick survives hiding and showing again.
 */
#include "editor/ChoixTypeEquationDlg.h"
#include "common/TestRegistry.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <stdexcept>

using namespace ziv;

namespace {

// An exe dir with the 23 type pictures: a white background and a red square at (20, 20).
void MakePictures(const QString& exeDir)
{
    QDir(exeDir).mkpath("Pictos/FormeEquations");
    // One picture per type, Type0 to Type22, matching the grid's 23 rows; the 10-pixel red square
    // covers (20, 20) to (29, 29), so (25, 25) of a row is always red.
    for (int t = 0; t < 23; ++t) {
        QImage img(205, 80, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        p.fillRect(20, 20, 10, 10, Qt::red);
        p.end();
        QVERIFY(img.save(exeDir + QStringLiteral("/Pictos/FormeEquations/Type%1.bmp").arg(t), "BMP"));
    }
}

QTableWidget* Grid(QWidget& dlg) { return dlg.findChild<QTableWidget*>("dgTypeEquation"); }

void ReleaseOn(QWidget& dlg, const QPoint& pos, Qt::MouseButton button = Qt::LeftButton)
{
    // Press and release go to the viewport, whose coordinates RowRect returns; the release alone
    // makes the pick.
    QWidget* vp = Grid(dlg)->viewport();
    QTest::mousePress(vp, button, {}, pos);
    QTest::mouseRelease(vp, button, {}, pos);
}

} // namespace

class ChoixTypeEquationDlgTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

private slots:
    void initTestCase()
    {
        // dir_ lives as long as the test object, so the pictures are built once for every test.
        QVERIFY(dir_.isValid());
        MakePictures(dir_.path());
    }

    void missingPictureStopsTheBuild()
    {
        QTemporaryDir other;
        MakePictures(other.path());
        const QString missing = other.path() + "/Pictos/FormeEquations/Type22.bmp";
        // Only Type22 is removed, so the exception's message must name exactly that path.
        QVERIFY(QFile::remove(missing));
        try {
            TChoixTypeEquationDlg dlg(other.path());
            QFAIL("no error for a missing picture");
        } catch (const std::runtime_error& e) {
            QCOMPARE(QString::fromUtf8(e.what()), "Impossible d'ouvrir le fichier " + missing);
        }
    }

    void layoutOffersAllTypes()
    {
        TChoixTypeEquationDlg dlg(dir_.path());
        QCOMPARE(dlg.windowTitle(), QString("Choix d'un type d'equation"));
        QCOMPARE(dlg.size(), QSize(250, 600));
        QCOMPARE(Grid(dlg)->geometry(), QRect(6, 7, 230, 434));
        QCOMPARE(Grid(dlg)->rowCount(), 23);
        QCOMPARE(Grid(dlg)->columnCount(), 1);
        auto* fermer = dlg.findChild<QPushButton*>("pbFermer");
        QCOMPARE(fermer->geometry(), QRect(8, 512, 225, 49));
        QCOMPARE(fermer->text(), QString("&FERMER"));
        QCOMPARE(dlg.TypeChoisi, 0);
    }

    // The picture's background is not painted: the selected cell's highlight shows through.
    void picturesDrawnTransparently()
    {
        TChoixTypeEquationDlg dlg(dir_.path());
        dlg.show();
        const QImage shot = Grid(dlg)->viewport()->grab().toImage();
        const QRect cell0 = dlg.RowRect(0), cell1 = dlg.RowRect(1);
        QCOMPARE(shot.pixelColor(cell0.topLeft() + QPoint(25, 25)), QColor(Qt::red));
        QCOMPARE(shot.pixelColor(cell1.topLeft() + QPoint(25, 25)), QColor(Qt::red));
        // (100, 60) lies on the picture's white background. It shows the highlight on the selected
        // row 0 and the base colour on row 1, so the white is not painted.
        QCOMPARE(shot.pixelColor(cell0.topLeft() + QPoint(100, 60)), dlg.palette().color(QPalette::Highlight));
        QCOMPARE(shot.pixelColor(cell1.topLeft() + QPoint(100, 60)), dlg.palette().color(QPalette::Base));
        // The 5-pixel grid line below row 0.
        QVERIFY(shot.pixelColor(cell0.bottomLeft() + QPoint(50, 3)) != dlg.palette().color(QPalette::Base));
    }

    void mouseReleasePicks()
    {
        TChoixTypeEquationDlg dlg(dir_.path());
        dlg.show();
        ReleaseOn(dlg, dlg.RowRect(3).center());
        QCOMPARE(dlg.TypeChoisi, 3);
        // Any button counts.
        ReleaseOn(dlg, dlg.RowRect(1).center(), Qt::RightButton);
        QCOMPARE(dlg.TypeChoisi, 1);
        // Right of the column, outside every cell: no change.
        ReleaseOn(dlg, QPoint(220, dlg.RowRect(4).center().y()));
        QCOMPARE(dlg.TypeChoisi, 1);
        // The last rows, scrolled into view.
        Grid(dlg)->scrollToBottom();
        ReleaseOn(dlg, dlg.RowRect(22).center());
        QCOMPARE(dlg.TypeChoisi, 22);
        ReleaseOn(dlg, dlg.RowRect(19).center());
        QCOMPARE(dlg.TypeChoisi, 19);
        QTest::mouseClick(dlg.findChild<QPushButton*>("pbFermer"), Qt::LeftButton);
        QVERIFY(!dlg.isVisible());
        // FERMER hides the dialog as accepted and leaves the last pick in place.
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dlg.TypeChoisi, 19);
    }

    void keyboardMovePicksAndEnterCloses()
    {
        TChoixTypeEquationDlg dlg(dir_.path());
        dlg.show();
        QTableWidget* grid = Grid(dlg);
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Down);
        QTest::keyClick(grid, Qt::Key_Down);
        QTest::keyClick(grid, Qt::Key_Down);
        QCOMPARE(dlg.TypeChoisi, 3);
        QTest::keyClick(grid, Qt::Key_Up);
        QCOMPARE(dlg.TypeChoisi, 2);
        QTest::keyClick(grid, Qt::Key_End);
        QCOMPARE(dlg.TypeChoisi, 22);
        QVERIFY(grid->viewport()->rect().intersects(dlg.RowRect(22)));
        QTest::keyClick(grid, Qt::Key_Home);
        QCOMPARE(dlg.TypeChoisi, 0);
        QTest::keyClick(grid, Qt::Key_PageDown);
        // A page's length depends on the viewport height, so PageDown is only checked to move
        // down.
        QVERIFY(dlg.TypeChoisi > 0);
        const int picked = dlg.TypeChoisi;
        QTest::keyClick(grid, Qt::Key_Return);
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.TypeChoisi, picked);
    }

    void doubleClickPicksAndCloses()
    {
        TChoixTypeEquationDlg dlg(dir_.path());
        dlg.show();
        QTest::mouseDClick(Grid(dlg)->viewport(), Qt::LeftButton, {}, dlg.RowRect(2).center());
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.TypeChoisi, 2);
    }

    // Between uses the chooser is only hidden: the pick and the highlight stay.
    void pickPersistsBetweenUses()
    {
        TChoixTypeEquationDlg dlg(dir_.path());
        dlg.show();
        ReleaseOn(dlg, dlg.RowRect(4).center());
        dlg.accept();
        // exec() blocks in its own event loop; the zero timer runs inside it, checks that row 4 is
        // still current after the earlier accept, and closes the dialog with FERMER.
        QTimer::singleShot(0, &dlg, [&dlg] {
            QCOMPARE(Grid(dlg)->currentRow(), 4);
            QTest::mouseClick(dlg.findChild<QPushButton*>("pbFermer"), Qt::LeftButton);
        });
        dlg.exec();
        QCOMPARE(dlg.TypeChoisi, 4);
    }
};

ZIV_TEST(ChoixTypeEquationDlgTest)
#include "ChoixTypeEquationDlgTest.moc"
