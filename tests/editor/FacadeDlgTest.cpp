/*
 * Drives the six/eight-key front-panel naming dialog through its widgets, using a temporary
 * directory as the executable folder so the two panel bitmaps can be found. Each test builds a
 * programme with `Panel`, opens a `TFacadeDlg` on it with a `RecordingPrompt`, and shows it with
 * `Show` so that focus and key clicks reach the edits. It then clicks or types and checks the
 * widgets, the programme's key count and names, and any prompt texts. The pictures are written
 * once in `initTestCase`, and every test except `missingPictureReported` reads them from that
 * shared directory.
 */
#include "editor/FacadeDlg.h"
#include "common/TestRegistry.h"
#include "model/Programme.h"
#include "model/Text.h"
#include "ui/Prompt.h"

#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTemporaryDir>

using namespace ziv;

namespace {

// Prompt stub that keeps the text of each message box and answers every one with Ok, so a test can
// check exactly which messages the dialog raised.
struct RecordingPrompt : IPrompt {
    QStringList texts;
    BoxAnswer MessageBox(const QString&, const QString& text, BoxStyle) override
    {
        texts.append(text);
        return BoxAnswer::Ok;
    }
    QString OpenFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString SaveFileName(const QString&, const QString&, const QString&) override { return {}; }
    // Reports the input as cancelled through `ok` and returns an empty string, so no test depends
    // on typed input from a prompt.
    QString InputText(const QString&, const QString&, const QString&, bool* ok) override
    {
        *ok = false;
        return {};
    }
    void OpenUrl(const QString&) override { }
};

// The two panel pictures, sized as shipped.
void MakePictures(const QString& exeDir)
{
    // The bitmaps go under a Pictos folder of the given directory, where the dialog looks for them
    // by key count. Their widths of 190 and 260 are what `layoutFollowsTheKeyCount` later reads
    // back from the image label to tell which picture is shown.
    QDir(exeDir).mkpath("Pictos");
    QImage six(190, 140, QImage::Format_RGB32);
    six.fill(Qt::gray);
    QVERIFY(six.save(exeDir + "/Pictos/Boitier6t.bmp", "BMP"));
    QImage eight(260, 140, QImage::Format_RGB32);
    eight.fill(Qt::darkGray);
    QVERIFY(eight.save(exeDir + "/Pictos/Boitier8t.bmp", "BMP"));
}

// Builds a programme with the given key count and a distinct name in every slot: bpN for key N,
// lbpN for its LED, and tN for indicator LEDs 2 to 7. That makes 8 + 8 + 6 = 22 names, so a test
// can tell from a name's text which slot it came from.
TProgramme Panel(int keys)
{
    TProgramme p;
    p.Reset();
    p.NbTouches = keys;
    for (int n = 1; n <= 8; ++n) {
        p.Facade[FacadeBP(n)] = "bp" + std::to_string(n);
        p.Facade[FacadeLEDBP(n)] = "lbp" + std::to_string(n);
    }
    // Indicator LEDs are numbered 2 to 7 here, while the dialog's edits run from leLed1 to leLed6.
    // So leLed1 shows t2 and leLed6 shows t7.
    for (int n = 2; n <= 7; ++n)
        p.Facade[FacadeLEDT(n)] = "t" + std::to_string(n);
    return p;
}

// `qFatal` is used instead of `QVERIFY` because `QVERIFY` returns void and cannot leave a function
// that returns a pointer. A missing control therefore aborts the whole run.
template <class W>
W* Child(QWidget& dlg, const QString& name)
{
    auto* w = dlg.findChild<W*>(name);
    if (!w)
        qFatal("no control %s", qPrintable(name));
    return w;
}

QLineEdit* Edit(QWidget& dlg, const QString& name) { return Child<QLineEdit>(dlg, name); }

void Show(QDialog& dlg)
{
    dlg.show();
    // The window must be active before the wait returns, otherwise the `setFocus` calls and key
    // clicks in the tests would not reach the edits and focus-out copying would never fire.
    QApplication::setActiveWindow(&dlg);
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
}

} // namespace

// Holds one temporary directory for all tests, so the pictures written in `initTestCase` stay on
// disk until the object is destroyed.
class FacadeDlgTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        MakePictures(dir_.path());
    }

    void layoutFollowsTheKeyCount()
    {
        TProgramme prog = Panel(8);
        // Copy of the 22 names taken before the dialog opens, to prove at the end that Cancel left
        // them untouched.
        const auto names = prog.Facade;
        RecordingPrompt prompt;
        TFacadeDlg dlg(prog, dir_.path(), prompt);
        QCOMPARE(dlg.windowTitle(), QString("FacadeDlg"));
        QCOMPARE(dlg.size(), QSize(800, 480));
        Show(dlg);
        auto* image = Child<QLabel>(dlg, "Image");
        auto* parametrage = Child<QGroupBox>(dlg, "gbParametrage");
        auto* touches = Child<QGroupBox>(dlg, "gbTouches");
        auto* temoins = Child<QGroupBox>(dlg, "gbLedsTemoins");

        QVERIFY(Child<QRadioButton>(dlg, "rb8Touches")->isChecked());
        // A 260-pixel width means the eight-key picture was loaded. The six-key check further down
        // expects 190.
        QCOMPARE(image->pixmap().size(), QSize(260, 140));
        QCOMPARE(image->pos(), QPoint(5, 24));
        QCOMPARE(parametrage->width(), 481);
        QCOMPARE(touches->height(), 265);
        QVERIFY(temoins->isVisible());
        QVERIFY(Edit(dlg, "eTouche8")->isVisible());
        QCOMPARE(Edit(dlg, "eTouche7")->text(), QString("bp7"));
        QCOMPARE(Edit(dlg, "leLed6")->text(), QString("t7"));
        // `ModeFacade` is 1 for the eight-key panel and 0 for the six-key one, as the checks
        // before and after the switch show.
        QCOMPARE(dlg.ModeFacade, 1);

        // Typed but not validated, then the other panel: the count reaches the program at
        // once, the edits keep what was typed.
        QTest::keyClicks(Edit(dlg, "eTouche1"), "x");
        // The key count is written to the programme on the radio click itself, not at validation,
        // which is why `prog.NbTouches` is already 6 before any button is pressed.
        QTest::mouseClick(Child<QRadioButton>(dlg, "rb6Touches"), Qt::LeftButton);
        QCOMPARE(prog.NbTouches, 6);
        QVERIFY(dlg.SixTouches());
        QCOMPARE(dlg.ModeFacade, 0);
        QCOMPARE(image->pixmap().size(), QSize(190, 140));
        QCOMPARE(parametrage->width(), 281);
        QCOMPARE(touches->height(), 204);
        QVERIFY(!temoins->isVisible());
        QVERIFY(!Edit(dlg, "eTouche7")->isVisible());
        QVERIFY(!Edit(dlg, "eTouche8")->isVisible());
        QVERIFY(!Child<QLabel>(dlg, "lTouche7")->isVisible());
        // The "x" typed before the switch survives in the edit even though the layout was rebuilt
        // for six keys.
        QCOMPARE(Edit(dlg, "eTouche1")->text(), QString("bp1x"));
        // Rows 7 and 8 fall outside the visible part of the group.
        QVERIFY(Edit(dlg, "eLedTouche7")->y() >= touches->height());

        // Cancel keeps the key count picked and the names as they were.
        QTest::mouseClick(Child<QPushButton>(dlg, "pbAbort"), Qt::LeftButton);
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QCOMPARE(prog.NbTouches, 6);
        // The count stays at 6 after Cancel, but the names are still the snapshot: the "x" typed
        // into eTouche1 never reached the programme.
        QVERIFY(prog.Facade == names);
        // No message was raised because both pictures exist in the shared directory.
        QVERIFY(prompt.texts.isEmpty());
    }

    void openingOnSixKeys()
    {
        TProgramme prog = Panel(6);
        RecordingPrompt prompt;
        TFacadeDlg dlg(prog, dir_.path(), prompt);
        Show(dlg);
        QVERIFY(dlg.SixTouches());
        QVERIFY(!Child<QGroupBox>(dlg, "gbLedsTemoins")->isVisible());
        // Opening on six keys hides the indicator group, and switching to eight shows it again and
        // writes 8 back at once.
        QTest::mouseClick(Child<QRadioButton>(dlg, "rb8Touches"), Qt::LeftButton);
        QCOMPARE(prog.NbTouches, 8);
        QVERIFY(Child<QGroupBox>(dlg, "gbLedsTemoins")->isVisible());
    }

    void namesTypedSpacesAndCopiedToLed()
    {
        TProgramme prog = Panel(8);
        RecordingPrompt prompt;
        TFacadeDlg dlg(prog, dir_.path(), prompt);
        Show(dlg);
        QLineEdit* key3 = Edit(dlg, "eTouche3");
        QLineEdit* led3 = Edit(dlg, "eLedTouche3");
        key3->setFocus();
        key3->clear();
        // A typed space arrives as an underscore, so "feu av" becomes "feu_av". The LED edit keeps
        // lbp3 until focus leaves the key edit.
        QTest::keyClicks(key3, "feu av");
        QCOMPARE(key3->text(), QString("feu_av"));
        QCOMPARE(led3->text(), QString("lbp3"));
        // Leaving the key's edit copies its name to its LED.
        Edit(dlg, "eTouche4")->setFocus();
        QCOMPARE(led3->text(), QString("feu_av"));

        // Enter copies too; Enter in the LED edit changes nothing and closes nothing.
        QLineEdit* key5 = Edit(dlg, "eTouche5");
        key5->setFocus();
        QTest::keyClicks(key5, "x");
        // Return in a key edit copies its name to the matching LED edit, as losing focus does.
        // Here "bp5" plus the typed "x" gives bp5x.
        QTest::keyClick(key5, Qt::Key_Return);
        QCOMPARE(Edit(dlg, "eLedTouche5")->text(), QString("bp5x"));
        QLineEdit* led5 = Edit(dlg, "eLedTouche5");
        led5->setFocus();
        QTest::keyClicks(led5, " b");
        QTest::keyClick(led5, Qt::Key_Return);
        // The LED edit took " b" as "_b", but the key edit kept bp5x, so copying runs only from
        // key to LED. The dialog also stays open after Return.
        QCOMPARE(led5->text(), QString("bp5x_b"));
        QCOMPARE(key5->text(), QString("bp5x"));
        QVERIFY(dlg.isVisible());

        // Indicator LEDs: spaces too; ten characters at most everywhere.
        QLineEdit* t2 = Edit(dlg, "leLed1");
        t2->setFocus();
        t2->clear();
        QTest::keyClicks(t2, "a b");
        QCOMPARE(t2->text(), QString("a_b"));
        key5->clear();
        QTest::keyClicks(key5, "abcdefghijk");
        // Eleven letters were typed but only ten remain, so the eleventh keystroke is dropped.
        QCOMPARE(key5->text(), QString("abcdefghij"));

        QTest::mouseClick(Child<QPushButton>(dlg, "pbOk"), Qt::LeftButton);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        // On OK each key and LED name is written under keys of the form BPn, LEDBPn and LEDTn.
        // LEDT7 was never edited and comes back as the t7 set by `Panel`.
        QCOMPARE(prog.FacadeText("BP3"), std::string("feu_av"));
        QCOMPARE(prog.FacadeText("LEDBP3"), std::string("feu_av"));
        QCOMPARE(prog.FacadeText("BP5"), std::string("abcdefghij"));
        QCOMPARE(prog.FacadeText("LEDBP5"), std::string("bp5x_b"));
        QCOMPARE(prog.FacadeText("LEDT2"), std::string("a_b"));
        QCOMPARE(prog.FacadeText("LEDT7"), std::string("t7"));
    }

    // Switching between 6 and 8 keys, either way, keeps every name typed since the dialog opened.
    void keyCountSwitchKeepsTypedNames_data()
    {
        // clang-format off
        QTest::addColumn<int>("keys");
        QTest::newRow("6 to 8 and back") << 6;
        QTest::newRow("8 to 6 and back") << 8;
        // clang-format on
    }
    void keyCountSwitchKeepsTypedNames()
    {
        QFETCH(int, keys);
        TProgramme prog = Panel(keys);
        RecordingPrompt prompt;
        TFacadeDlg dlg(prog, dir_.path(), prompt);
        Show(dlg);
        // `setText` bypasses typing, so these names skip the space and length filters. eTouche8 is
        // filled even when the dialog opens on six keys, where that edit is hidden.
        Edit(dlg, "eTouche1")->setText("Marche");
        Edit(dlg, "eLedTouche2")->setText("Voyant");
        Edit(dlg, "leLed3")->setText("Defaut");
        Edit(dlg, "eTouche8")->setText("Arret");
        // The first click goes to the other panel and the second comes back, so both directions
        // are covered by the two data rows.
        const char* other = keys == 6 ? "rb8Touches" : "rb6Touches";
        const char* back = keys == 6 ? "rb6Touches" : "rb8Touches";
        QTest::mouseClick(Child<QRadioButton>(dlg, other), Qt::LeftButton);
        QCOMPARE(Edit(dlg, "eTouche1")->text(), QString("Marche"));
        QTest::mouseClick(Child<QRadioButton>(dlg, back), Qt::LeftButton);
        // Coming back restores the original count in the programme before OK is pressed.
        QCOMPARE(prog.NbTouches, keys);
        QTest::mouseClick(Child<QPushButton>(dlg, "pbOk"), Qt::LeftButton);
        QCOMPARE(prog.FacadeText("BP1"), std::string("Marche"));
        QCOMPARE(prog.FacadeText("LEDBP2"), std::string("Voyant"));
        // leLed3 maps to indicator LED 4, hence LEDT4.
        QCOMPARE(prog.FacadeText("LEDT4"), std::string("Defaut"));
        QCOMPARE(prog.FacadeText("BP8"), std::string("Arret"));
    }

    // All 22 names are written whatever the key count, hidden ones included, accents kept.
    void validationWritesAllNames()
    {
        TProgramme prog = Panel(6);
        // Stores the name in Windows-1252 to check that the dialog decodes the accent for display
        // and encodes it the same way on OK.
        prog.FacadeText("BP8") = Cp1252("Phare_é");
        RecordingPrompt prompt;
        TFacadeDlg dlg(prog, dir_.path(), prompt);
        Show(dlg);
        QCOMPARE(Edit(dlg, "eTouche8")->text(), QString::fromUtf8("Phare_é"));
        // An emptied name is written as an empty string, not skipped or replaced by the old value.
        Edit(dlg, "eTouche1")->setText("");
        // leLed6 is indicator LED 7, and the accent typed here is expected back under LEDT7 in
        // Windows-1252.
        Edit(dlg, "leLed6")->setText(QString::fromUtf8("Arrêt"));
        QTest::mouseClick(Child<QPushButton>(dlg, "pbOk"), Qt::LeftButton);
        QCOMPARE(prog.FacadeText("BP8"), Cp1252("Phare_é"));
        QCOMPARE(prog.FacadeText("BP1"), std::string());
        QCOMPARE(prog.FacadeText("LEDT7"), Cp1252("Arrêt"));
        // LEDBP8 belongs to a key that is hidden on the six-key panel and was never edited, yet it
        // is still written back as lbp8.
        QCOMPARE(prog.FacadeText("LEDBP8"), std::string("lbp8"));
    }

    void clickAreas_data()
    {
        // clang-format off
        QTest::addColumn<int>("keys");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<QString>("shown"); // "" when the click shows nothing
        // Each row gives a point on the picture and the status-bar text the click should show.
        // Neighbouring points such as 130,71 and 129,70 sit on either side of a boundary between
        // two buttons' areas.
        QTest::newRow("6: 140,30") << 6 << 140 << 30 << "Bouton 1";
        QTest::newRow("6: 130,71") << 6 << 130 << 71 << "Bouton 2";
        QTest::newRow("6: 129,70") << 6 << 129 << 70 << "Bouton 3";
        QTest::newRow("6: 75,100") << 6 << 75 << 100 << "Bouton 4";
        QTest::newRow("6: 74,0") << 6 << 74 << 0 << "Bouton 5";
        QTest::newRow("6: 10,100") << 6 << 10 << 100 << "Bouton 6";
        QTest::newRow("8: 250,10") << 8 << 250 << 10 << "Bouton 1";
        QTest::newRow("8: 208,139") << 8 << 208 << 139 << "Bouton 2";
        QTest::newRow("8: 207,70") << 8 << 207 << 70 << "Bouton 3";
        QTest::newRow("8: 160,71") << 8 << 160 << 71 << "Bouton 4";
        QTest::newRow("8: 159,20") << 8 << 159 << 20 << "Bouton 5";
        QTest::newRow("8: 110,120") << 8 << 110 << 120 << "Bouton 6";
        QTest::newRow("8: 65,5") << 8 << 65 << 5 << "Bouton 7";
        QTest::newRow("8: 70,100") << 8 << 70 << 100 << "Bouton 8";
        // These two points lie outside every button's area on the eight-key picture, so the status
        // bar must keep its earlier text.
        QTest::newRow("8: 40,100") << 8 << 40 << 100 << "";
        QTest::newRow("8: 64,30") << 8 << 64 << 30 << "";
        // clang-format on
    }
    void clickAreas()
    {
        QFETCH(int, keys);
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(QString, shown);
        TProgramme prog = Panel(keys);
        RecordingPrompt prompt;
        TFacadeDlg dlg(prog, dir_.path(), prompt);
        Show(dlg);
        auto* status = Child<QStatusBar>(dlg, "StatusBar");
        // The "avant" message is set first so that a click outside every area can be told apart
        // from a click that shows a button.
        status->showMessage("avant");
        QTest::mouseClick(Child<QLabel>(dlg, "Image"), Qt::LeftButton, {}, QPoint(x, y));
        // An empty expected text means the message must still be "avant".
        QCOMPARE(status->currentMessage(), shown.isEmpty() ? QString("avant") : shown);
    }

    void missingPictureReported()
    {
        // An empty directory has no Pictos folder, so neither panel bitmap can be loaded.
        QTemporaryDir empty;
        TProgramme prog = Panel(8);
        RecordingPrompt prompt;
        TFacadeDlg dlg(prog, empty.path(), prompt);
        Show(dlg);
        // Opening on eight keys raises a single message naming the full path of the eight-key
        // picture. The key count is left at 8.
        QCOMPARE(prompt.texts, QStringList{"Impossible d'ouvrir le fichier " + empty.path() + "/Pictos/Boitier8t.bmp"});
        QCOMPARE(prog.NbTouches, 8);
        QTest::mouseClick(Child<QRadioButton>(dlg, "rb6Touches"), Qt::LeftButton);
        // The switch raises a second message for the six-key picture, and the count is still
        // written to the programme even though the picture is missing.
        QCOMPARE(prompt.texts.size(), 2);
        QCOMPARE(prog.NbTouches, 6);
    }
};

// The moc output is included here because the `Q_OBJECT` class is declared in this source file
// rather than in a header.
ZIV_TEST(FacadeDlgTest)
#include "FacadeDlgTest.moc"
