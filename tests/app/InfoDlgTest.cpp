/*
 * Qt Test cases for TInfoDlg, a notice whose message label blinks under a 500 ms timer and whose
 * abort button latches, and for TAboutBox. Show, Close and IsShown drive the notice's life, and
 * Close also stops the timer. Blinking is checked by reading the label's current visibility and
 * waiting up to 800 ms for it to flip, then to flip back. The notice refuses close() and Escape,
 * so only Close ends it. The about box is checked for layout, for opening the maker's address
 * through the prompt, and for closing through OK with an accepted result.
 */
#include "app/InfoDlg.h"
#include "Fixture.h"
#include "app/AboutBox.h"
#include "common/TestRegistry.h"
#include "model/Text.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

using namespace ziv;
using namespace ziv::test;

class InfoDlgTest : public QObject {
    Q_OBJECT
private slots:
    // The abort button is a latch: a second click leaves it down, so one abort request cannot be
    // undone by clicking again.
    void abortToggleStaysDown()
    {
        TInfoDlg d;
        d.Show();
        QVERIFY(d.IsShown());
        QVERIFY(!d.AbortDown());
        QTest::mouseClick(Control<QPushButton>(&d, "pbAbandonner"), Qt::LeftButton);
        QVERIFY(d.AbortDown());
        QTest::mouseClick(Control<QPushButton>(&d, "pbAbandonner"), Qt::LeftButton);
        QVERIFY(d.AbortDown());
        QVERIFY(Control<QPushButton>(&d, "pbAbandonner")->isChecked());
        d.HideAbort();
        QVERIFY(!Control<QPushButton>(&d, "pbAbandonner")->isVisible());
    }

    void messageBlinks()
    {
        TInfoDlg d;
        QCOMPARE(d.windowTitle(), QStringLiteral("Information :"));
        QCOMPARE(d.size(), QSize(504, 117));
        QCOMPARE(Control<QLabel>(&d, "stMessage")->text(), QStringLiteral("Message..."));
        // Geometry, fonts and captions are checked to the pixel, so any layout change must update
        // these values.
        QCOMPARE(d.findChild<QWidget*>(QStringLiteral("Panel1"))->geometry(), QRect(8, 8, 487, 33));
        QCOMPARE(Control<QLabel>(&d, "stMessage")->pos(), QPoint(1, 1));
        QVERIFY(Control<QLabel>(&d, "stMessage")->font().bold());
        QCOMPARE(Control<QLabel>(&d, "stMessage")->font().pixelSize(), 19);
        QCOMPARE(Control<QPushButton>(&d, "pbAbandonner")->geometry(), QRect(191, 64, 135, 41));
        QCOMPARE(Control<QPushButton>(&d, "pbAbandonner")->text(), QStringLiteral("ABANDONNER"));
        QVERIFY(Control<QPushButton>(&d, "pbAbandonner")->isFlat());
        QCOMPARE(Control<QTimer>(&d, "Timer1")->interval(), 500);
        // The timer runs from construction, so the label may already be hidden when the dialog is
        // shown.
        QVERIFY(Control<QTimer>(&d, "Timer1")->isActive()); // from creation, before it is shown
        d.Show();
        d.SetMessage(Cp1252("Écriture du programme..."));
        QCOMPARE(Control<QLabel>(&d, "stMessage")->text(), QString::fromUtf8("Écriture du programme..."));
        // Visibility at this point depends on how many ticks have passed, so it is recorded and
        // only a change is awaited; 800 ms leaves room for one 500 ms tick.
        const bool shown = Control<QLabel>(&d, "stMessage")->isVisible();
        QTRY_COMPARE_WITH_TIMEOUT(Control<QLabel>(&d, "stMessage")->isVisible(), !shown, 800);
        QTRY_COMPARE_WITH_TIMEOUT(Control<QLabel>(&d, "stMessage")->isVisible(), shown, 800);
        // A new message takes the place of the old one and goes on blinking.
        d.SetMessage("Lecture du bloc");
        QCOMPARE(Control<QLabel>(&d, "stMessage")->text(), QStringLiteral("Lecture du bloc"));
        const bool now = Control<QLabel>(&d, "stMessage")->isVisible();
        QTRY_COMPARE_WITH_TIMEOUT(Control<QLabel>(&d, "stMessage")->isVisible(), !now, 800);
        // Close both stops the timer and clears IsShown.
        d.Close();
        QVERIFY(!Control<QTimer>(&d, "Timer1")->isActive());
        QVERIFY(!d.IsShown());
    }

    void userCannotCloseIt()
    {
        TInfoDlg d;
        d.Show();
        QVERIFY(!d.windowFlags().testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!d.windowFlags().testFlag(Qt::WindowSystemMenuHint));
        // close() returns false because the dialog refuses it, and Escape does not reject it
        // either; the timer keeps running afterwards.
        QVERIFY(!d.close());
        QTest::keyClick(&d, Qt::Key_Escape);
        QVERIFY(d.IsShown());
        QVERIFY(Control<QTimer>(&d, "Timer1")->isActive());
    }

    void aboutBox()
    {
        ScriptedPrompt prompt;
        Installation inst;
        // The about box gets the prompt, which records links it is asked to open, and the
        // installation folder.
        TAboutBox box(&prompt, inst.dir.path());
        QCOMPARE(box.windowTitle(), QStringLiteral("A propos"));
        QCOMPARE(box.size(), QSize(400, 253));
        QVERIFY(box.findChild<QLabel*>(QStringLiteral("ProductName"))->text() ==
                QString::fromUtf8("Paramétrage des ZIV8O5"));
        QCOMPARE(box.findChild<QLabel*>(QStringLiteral("Version"))->text(), QStringLiteral("Version 1.21"));
        QCOMPARE(Control<QPushButton>(&box, "OKButton")->geometry(), QRect(8, 192, 385, 49));
        QCOMPARE(box.findChild<QWidget*>(QStringLiteral("Panel1"))->geometry(), QRect(8, 8, 385, 169));
        QCOMPARE(box.findChild<QWidget*>(QStringLiteral("ProgramIcon"))->geometry(), QRect(6, 8, 159, 127));
        QCOMPARE(box.findChild<QWidget*>(QStringLiteral("ProductName"))->pos(), QPoint(176, 8));
        QCOMPARE(box.findChild<QWidget*>(QStringLiteral("Version"))->pos(), QPoint(176, 24));
        QCOMPARE(box.findChild<QWidget*>(QStringLiteral("Comments"))->geometry(), QRect(173, 40, 205, 95));
        QCOMPARE(Control<QLabel>(&box, "Label1")->pos(), QPoint(32, 144));
        QVERIFY(Control<QPushButton>(&box, "OKButton")->isDefault());
        box.show();
        // Clicking the label asks the prompt to open MakerUrl once; the box stays open afterwards.
        QTest::mouseClick(static_cast<QWidget*>(Control<QLabel>(&box, "Label1")), Qt::LeftButton);
        QCOMPARE(prompt.Urls, QStringList{QString::fromLatin1(MakerUrl)});
        QVERIFY(box.isVisible());
        QTest::mouseClick(Control<QPushButton>(&box, "OKButton"), Qt::LeftButton);
        QVERIFY(!box.isVisible());
        // OK is the default button and closes the box with an accepted result.
        QCOMPARE(box.result(), int(QDialog::Accepted));
    }
};

ZIV_TEST(InfoDlgTest)
#include "InfoDlgTest.moc"
