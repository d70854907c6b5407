/*
 * Tests the low-level block parameter dialog, which shows the programme's hex-coded parameters as
 * decimal edits and bit-mask check boxes and writes them back in hex on VALIDER. Each test builds
 * `SampleProgramme`, opens `TParametreBasDlg` on it with a `RecordingPrompt`, types through the
 * `Type` helper so the edits' key filtering applies, and presses a button with `Click`. Checks
 * compare `prog.Parametre` strings or the whole `Parametres` array before and after. A failed
 * validation must raise exactly one warning, keep the dialog open and write nothing, and the same
 * dialog must validate once the field is corrected.
 */
#include "editor/ParametreBasDlg.h"
#include "common/TestRegistry.h"
#include "model/Programme.h"
#include "model/Text.h"
#include "ui/Prompt.h"

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

using namespace ziv;

namespace {

// Prompt stub that keeps the title, text and style of every message box. It answers No to
// questions and Ok to everything else.
struct RecordingPrompt : IPrompt {
    struct Box {
        QString title, text;
        BoxStyle style;
    };
    QList<Box> boxes;
    BoxAnswer MessageBox(const QString& title, const QString& text, BoxStyle style) override
    {
        boxes.append({title, text, style});
        return style == BoxStyle::Question ? BoxAnswer::No : BoxAnswer::Ok;
    }
    QString OpenFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString SaveFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString InputText(const QString&, const QString&, const QString&, bool* ok) override
    {
        *ok = false;
        return {};
    }
    void OpenUrl(const QString&) override { }
};

// A program with every parameter set to a distinct value and three equations.
TProgramme SampleProgramme()
{
    // Gives each parameter its own value computed from its index, so a field written to the wrong
    // key would be noticed.
    TProgramme p;
    p.Reset();
    for (int i = 0; i < NbParametres; ++i)
        p.Parametres[i] = Hex2(i + 1);
    // Three equations are added so that validation can be seen to store that count in K01, in
    // place of the older value the test puts there.
    for (int i = 0; i < 3; ++i) {
        auto* e = new TEquation;
        e->SetType(9);
        p.AddEquation(e);
    }
    return p;
}

QLineEdit* Edit(QWidget& dlg, const QString& name)
{
    auto* e = dlg.findChild<QLineEdit*>(name);
    if (!e)
        qFatal("no edit %s", qPrintable(name));
    return e;
}

QCheckBox* Box(QWidget& dlg, const QString& name)
{
    auto* c = dlg.findChild<QCheckBox*>(name);
    if (!c)
        qFatal("no check box %s", qPrintable(name));
    return c;
}

// Selects everything, erases it with Backspace and then types key by key. Unlike `setText`, this
// sends each character through the edit's input filtering.
void Type(QLineEdit* e, const QString& text)
{
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Backspace);
    QTest::keyClicks(e, text);
}

// Presses a push button found by object name, and aborts the run if there is none.
void Click(QWidget& dlg, const char* button)
{
    auto* b = dlg.findChild<QPushButton*>(button);
    if (!b)
        qFatal("no button %s", button);
    QTest::mouseClick(b, Qt::LeftButton);
}

} // namespace

class ParametreBasDlgTest : public QObject {
    Q_OBJECT
private slots:
    // The window, its groups and the place of the controls that stand in rows.
    void layout()
    {
        TProgramme prog = SampleProgramme();
        RecordingPrompt prompt;
        TParametreBasDlg dlg(prog, prompt);
        QCOMPARE(dlg.windowTitle(), QString::fromUtf8("Paramétrage bas niveau du bloc"));
        QCOMPARE(dlg.size(), QSize(634, 602));
        // The window background is checked against the colour set by the dialog.
        QCOMPARE(dlg.palette().color(QPalette::Window), QColor(166, 202, 240));
        QStringList titles;
        for (const QGroupBox* g : dlg.findChildren<QGroupBox*>()) {
            titles << g->title();
            // Outer groups cream, inner ones money green.
            const bool inner = qobject_cast<QGroupBox*>(g->parentWidget()) != nullptr;
            QCOMPARE(g->palette().color(QPalette::Window), inner ? QColor(192, 220, 192) : QColor(255, 251, 240));
        }
        for (const char* t : {"Sorties :", "Détection de charge ouverte :", "Permanentes :",
                              "Détection de problème commande :", "Temporisations :", "Signaux :", "Signal 0",
                              "Signal 1", "Seuils :", "Autres paramètres :", "Informations"})
            QVERIFY2(titles.contains(QString::fromUtf8(t)), t);
        // Every numeric edit sampled here, from the first to the last group, has the same width of
        // 49.
        for (const char* name : {"eNoProg", "eNbEquation", "eTemp1", "eTemp4", "eSig0H", "eSig1L", "eTpsAvCoupure",
                                 "eSeuil1", "eSeuil3", "eK11"})
            QCOMPARE(Edit(dlg, name)->width(), 49);
        // Pow1 on the left to Pow8 on the right, each box above its label.
        for (const char* prefix : {"cbDetectCOPow", "cbPermPow", "cbDetectPbPow"}) {
            for (int k = 1; k < 8; ++k)
                QVERIFY(Box(dlg, prefix + QString::number(k))->x() < Box(dlg, prefix + QString::number(k + 1))->x());
            for (int k = 1; k <= 8; ++k) {
                const QCheckBox* b = Box(dlg, prefix + QString::number(k));
                const QLabel* label = nullptr;
                // Each Pow label is found by its buddy link to the box rather than by name, so the
                // test also checks that the buddies are set.
                for (const QLabel* l : b->parentWidget()->findChildren<QLabel*>())
                    if (l->buddy() == b)
                        label = l;
                QVERIFY(label);
                QCOMPARE(label->text(), QStringLiteral("Pow%1").arg(k));
                QVERIFY(label->y() > b->y());
            }
        }
        QCOMPARE(dlg.findChild<QPushButton*>("pbAbandon")->text(), QStringLiteral("ABANDONNER"));
        QCOMPARE(dlg.findChild<QPushButton*>("pbValider")->text(), QStringLiteral("VALIDER"));
    }

    void masksSpreadAndWrittenBack_data()
    {
        // clang-format off
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("checked"); // box numbers, "" for none
        // A5 has bits 0, 2, 5 and 7 set, and boxes 1, 3, 6 and 8 are expected checked, so box k
        // stands for bit k-1. The rows with 01 and 80 pin down the two ends.
        QTest::newRow("K02 A5") << "K02" << "cbDetectCOPow" << "A5" << "1368";
        QTest::newRow("K03 all") << "K03" << "cbPermPow" << "FF" << "12345678";
        QTest::newRow("K10 none") << "K10" << "cbDetectPbPow" << "00" << "";
        QTest::newRow("K10 bit 0") << "K10" << "cbDetectPbPow" << "01" << "1";
        QTest::newRow("K02 bit 7") << "K02" << "cbDetectCOPow" << "80" << "8";
        // An empty stored value checks no boxes and is written back as "00" on validation.
        QTest::newRow("never set") << "K03" << "cbPermPow" << "" << "";
        // clang-format on
    }
    void masksSpreadAndWrittenBack()
    {
        QFETCH(QString, key);
        QFETCH(QString, prefix);
        QFETCH(QString, stored);
        QFETCH(QString, checked);
        TProgramme prog = SampleProgramme();
        prog.Parametre(key.toStdString()) = stored.toStdString();
        RecordingPrompt prompt;
        TParametreBasDlg dlg(prog, prompt);
        dlg.show();
        for (int k = 1; k <= 8; ++k)
            QCOMPARE(Box(dlg, prefix + QString::number(k))->isChecked(), checked.contains(QString::number(k)));
        Click(dlg, "pbValider");
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        // Validating without any change must write back exactly what was read, or "00" for the
        // empty value.
        const QString expected = stored.isEmpty() ? "00" : stored;
        QCOMPARE(QString::fromStdString(prog.Parametre(key.toStdString())), expected);
    }

    void boxesClickedGiveTheirBits()
    {
        TProgramme prog = SampleProgramme();
        // Setting the three masks explicitly makes the expected results independent of
        // `SampleProgramme`'s values.
        prog.Parametre("K02") = "00";
        prog.Parametre("K03") = "FF";
        prog.Parametre("K10") = "00";
        RecordingPrompt prompt;
        TParametreBasDlg dlg(prog, prompt);
        dlg.show();
        QTest::mouseClick(Box(dlg, "cbDetectCOPow2"), Qt::LeftButton);
        QTest::mouseClick(Box(dlg, "cbDetectCOPow7"), Qt::LeftButton);
        QTest::mouseClick(Box(dlg, "cbPermPow1"), Qt::LeftButton);
        QTest::mouseClick(Box(dlg, "cbDetectPbPow8"), Qt::LeftButton);
        Click(dlg, "pbValider");
        // Boxes 2 and 7 set bits 1 and 6, and 0x02 + 0x40 = 0x42. Unchecking box 1 on FF clears
        // bit 0, giving FE. Box 8 alone gives 80.
        QCOMPARE(prog.Parametre("K02"), std::string("42"));
        QCOMPARE(prog.Parametre("K03"), std::string("FE"));
        QCOMPARE(prog.Parametre("K10"), std::string("80"));
    }

    void numbersShownInDecimalAndWrittenInHex()
    {
        TProgramme prog = SampleProgramme();
        prog.Parametre("K04") = "1A";
        prog.Parametre("K01") = "09"; // count of an older validation
        RecordingPrompt prompt;
        TParametreBasDlg dlg(prog, prompt);
        dlg.show();
        // The hex 1A is shown as the decimal 26.
        QCOMPARE(Edit(dlg, "eTemp1")->text(), QString("26"));
        QCOMPARE(Edit(dlg, "eNbEquation")->text(), QString("9"));
        QCOMPARE(Edit(dlg, "eSig1H")->text(), QString("11")); // K0A as set by SampleProgramme
        // The equation count is shown but cannot be edited, because validation derives it from the
        // programme itself.
        QVERIFY(Edit(dlg, "eNbEquation")->isReadOnly());

        const struct {
            // Each case names the edit, the parameter key it writes to, the decimal text typed and
            // the two-digit uppercase hex expected. For example, "007" is read as 7 and written as
            // 07, and 120 becomes 78.
            const char* edit;
            const char* key;
            const char* typed;
            const char* written;
        } cases[] = {
            {"eNoProg", "K00", "10", "0A"},       {"eTemp1", "K04", "7", "07"},    {"eTemp2", "K05", "255", "FF"},
            {"eTemp3", "K06", "0", "00"},         {"eTemp4", "K07", "007", "07"},  {"eSig0H", "K08", "16", "10"},
            {"eSig0L", "K09", "17", "11"},        {"eSig1H", "K0A", "18", "12"},   {"eSig1L", "K0B", "19", "13"},
            {"eTpsAvCoupure", "K0C", "20", "14"}, {"eSeuil1", "K0D", "120", "78"}, {"eSeuil2", "K0E", "121", "79"},
            {"eSeuil3", "K0F", "122", "7A"},      {"eK11", "K11", "254", "FE"},
        };
        for (const auto& c : cases)
            Type(Edit(dlg, c.edit), c.typed);
        Click(dlg, "pbValider");
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        for (const auto& c : cases)
            QCOMPARE(QString::fromStdString(prog.Parametre(c.key)), QString(c.written));
        // K01 is set from the programme's three equations, not from the displayed 9.
        QCOMPARE(prog.Parametre("K01"), std::string("03")); // the current equation count
        // Valid values, including 0 and 255, must not raise any message.
        QVERIFY(prompt.boxes.isEmpty());
    }

    void typingKeepsDigitsOnly()
    {
        TProgramme prog = SampleProgramme();
        RecordingPrompt prompt;
        TParametreBasDlg dlg(prog, prompt);
        dlg.show();
        QLineEdit* e = Edit(dlg, "eSeuil2");
        // Only the digits are kept as each key arrives, so "1a2 -3,4." leaves 1234.
        Type(e, "1a2 -3,4.");
        QCOMPARE(e->text(), QString("1234"));
        QTest::keyClick(e, Qt::Key_Backspace);
        QCOMPARE(e->text(), QString("123"));
        // Pasted text is held to digits too.
        e->clear();
        // A paste holding any non-digit is refused as a whole rather than filtered, so the cleared
        // edit stays empty.
        e->insert("12x");
        QCOMPARE(e->text(), QString());
    }

    void invalidFieldNamedAndNothingWritten_data()
    {
        // clang-format off
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("named");
        // Each row leaves one field empty or out of range and gives the label the warning must
        // quote. 256 is the first value past two hex digits, and the huge row exceeds any int as
        // well.
        QTest::newRow("empty first field") << "eNoProg" << "" << "N° Prog";
        QTest::newRow("empty late field") << "eSeuil3" << "" << "Seuil3";
        QTest::newRow("256") << "eTemp2" << "256" << "Temp2";
        QTest::newRow("huge") << "eK11" << "99999999999999" << "K11";
        QTest::newRow("signal") << "eSig1L" << "300" << "Signal 1 Low";
        // clang-format on
    }
    void invalidFieldNamedAndNothingWritten()
    {
        QFETCH(QString, edit);
        QFETCH(QString, typed);
        QFETCH(QString, named);
        TProgramme prog = SampleProgramme();
        // Copy of every parameter, to prove that a refused validation wrote none of them, not even
        // fields that were valid.
        const auto before = prog.Parametres;
        RecordingPrompt prompt;
        TParametreBasDlg dlg(prog, prompt);
        dlg.show();
        // The window is made active so that the check on `focusWidget` below can see focus moving
        // to the faulty edit.
        QApplication::setActiveWindow(&dlg);
        // Change other fields and boxes, so that a partial write would show.
        Type(Edit(dlg, "eTemp1"), "200");
        QTest::mouseClick(Box(dlg, "cbPermPow3"), Qt::LeftButton);
        Type(Edit(dlg, edit), typed);
        Click(dlg, "pbValider");
        QCOMPARE(prompt.boxes.size(), 1);
        // The field's label must appear between guillemets, with a space on each side.
        QVERIFY2(prompt.boxes[0].text.contains(QString::fromUtf8("« ") + named + QString::fromUtf8(" »")),
                 qPrintable(prompt.boxes[0].text));
        QCOMPARE(prompt.boxes[0].style, BoxStyle::Warning);
        QVERIFY(dlg.isVisible());
        // The result is still Rejected only because the dialog has not closed yet, and `isVisible`
        // confirms it stays open.
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QVERIFY(prog.Parametres == before);
        QCOMPARE(dlg.focusWidget(), Edit(dlg, edit));

        // Mended, the same dialog validates.
        Type(Edit(dlg, edit), "5");
        Click(dlg, "pbValider");
        // Still one box: the corrected dialog validates without a new message.
        QCOMPARE(prompt.boxes.size(), 1);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        // The 200 typed before the failure is written now, as C8 since 200 = 0xC8, so the earlier
        // edits were kept across the refused attempt.
        QCOMPARE(prog.Parametre("K04"), std::string("C8"));
    }

    void signalsPictureShippedOrDrawn()
    {
        QTemporaryDir exeDir;
        QDir(exeDir.path()).mkpath("Pictos");
        QImage shipped(200, 50, QImage::Format_RGB32);
        shipped.fill(Qt::red);
        QVERIFY(shipped.save(exeDir.path() + "/Pictos/Signaux.bmp", "BMP"));
        TProgramme prog = SampleProgramme();
        RecordingPrompt prompt;
        // With Signaux.bmp present in the given directory, the label shows that bitmap, recognised
        // by its red centre pixel.
        TParametreBasDlg withFile(prog, prompt, nullptr, exeDir.path());
        const QPixmap fromFile = withFile.findChild<QLabel*>("imSignaux")->pixmap();
        QCOMPARE(fromFile.size(), QSize(200, 50));
        QCOMPARE(fromFile.toImage().pixelColor(100, 25), QColor(Qt::red));
        QTemporaryDir empty;
        // Without the file, a picture of the same 200 by 50 size is still shown, and no message
        // box reports the missing file.
        TParametreBasDlg drawn(prog, prompt, nullptr, empty.path());
        QCOMPARE(drawn.findChild<QLabel*>("imSignaux")->pixmap().size(), QSize(200, 50));
        QVERIFY(prompt.boxes.isEmpty());
    }

    void abandonWritesNothing()
    {
        TProgramme prog = SampleProgramme();
        const auto before = prog.Parametres;
        RecordingPrompt prompt;
        TParametreBasDlg dlg(prog, prompt);
        dlg.show();
        Type(Edit(dlg, "eTemp1"), "99");
        QTest::mouseClick(Box(dlg, "cbDetectCOPow1"), Qt::LeftButton);
        // ABANDONNER closes the dialog and discards both the typed number and the clicked box.
        Click(dlg, "pbAbandon");
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QVERIFY(!dlg.isVisible());
        QVERIFY(prog.Parametres == before);
    }
};

// Registers the test class to be run.
ZIV_TEST(ParametreBasDlgTest)
#include "ParametreBasDlgTest.moc"
