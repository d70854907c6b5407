/*
 * Tests the dialog that edits a TProgramme's description: four multi-line memos (Fonctionnement,
 * ChargesOuvertes, Delestage, CoupureAuto) and the one-line summary eResume. Each test builds a
 * program with Reset, opens the dialog on it and shows it through Show so that keys reach the
 * fields. It then acts by typing or clicking and compares the program's fields with what they held
 * before. VALIDER or Enter outside a memo copies the fields back; ABANDONNER or Escape leaves the
 * program untouched.
 */
#include "app/DescriptifDlg.h"
#include "common/TestRegistry.h"
#include "model/Programme.h"
#include "model/Text.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextLayout>

using namespace ziv;

using Lines = std::vector<std::string>;
// Registering the vector type lets QTest carry whole line lists as a data column in
// linesRoundTrip_data.
Q_DECLARE_METATYPE(Lines)

namespace {

// A missing field ends the whole run with qFatal, so a renamed memo stops the tests instead of
// handing back a null pointer.
QPlainTextEdit* Memo(QWidget& dlg, const char* name)
{
    auto* m = dlg.findChild<QPlainTextEdit*>(name);
    if (!m)
        qFatal("no field %s", name);
    return m;
}

QLineEdit* Resume(QWidget& dlg) { return dlg.findChild<QLineEdit*>("eResume"); }

// The dialog must be the active window before QTest sends key clicks, or Enter and Escape would
// not reach its buttons.
void Show(QDialog& dlg)
{
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
}

} // namespace

class DescriptifDlgTest : public QObject {
    Q_OBJECT
private slots:
    // Whatever the lines, VALIDER without editing gives them back one to one.
    void linesRoundTrip_data()
    {
        // clang-format off
        QTest::addColumn<Lines>("lines");
        QTest::newRow("three lines") << Lines{"Coupure des feux", "apres 10 mn", "si batterie basse"};
        QTest::newRow("empty list") << Lines{};
        QTest::newRow("one empty line") << Lines{""};
        QTest::newRow("empty line inside") << Lines{"a", "", "b"};
        QTest::newRow("empty lines at the end") << Lines{"a", "", ""};
        QTest::newRow("accents") << Lines{Cp1252("Délestage à 11,5 V"), Cp1252("« arrêt »")};
        QTest::newRow("long line") << Lines{std::string(400, 'x') + " fin"};
        // clang-format on
    }
    void linesRoundTrip()
    {
        QFETCH(Lines, lines);
        TProgramme prog;
        prog.Reset();
        prog.Delestage = lines;
        prog.Fonctionnement = {"f1"};
        prog.CoupureAuto = lines;
        prog.Resume = Cp1252("Bloc d'éclairage");
        const TProgramme before = prog;
        TDescriptifDlg dlg(prog);
        Show(dlg);
        // The memo holds one block more than there are lines: three lines give four blocks. The
        // empty list gives one block and a single empty line gives two, so the two cases stay
        // distinct.
        QCOMPARE(Memo(dlg, "Delestage")->document()->blockCount(), int(lines.size()) + 1);
        QCOMPARE(Resume(dlg)->text(), QString::fromUtf8("Bloc d'éclairage"));
        QTest::mouseClick(dlg.findChild<QPushButton*>("pbOk"), Qt::LeftButton);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QVERIFY(prog.Delestage == before.Delestage);
        QVERIFY(prog.CoupureAuto == before.CoupureAuto);
        QVERIFY(prog.Fonctionnement == before.Fonctionnement);
        // Reset leaves ChargesOuvertes empty and this test never fills it, so validating must not
        // invent a line there.
        QVERIFY(prog.ChargesOuvertes.empty());
        QCOMPARE(prog.Resume, before.Resume);
    }

    void longLineWrapsOnScreenOnly()
    {
        TProgramme prog;
        prog.Reset();
        // Three 60-character words joined by spaces are too wide for the memo, so the line has to
        // wrap on screen.
        prog.Fonctionnement = {std::string(60, 'w') + " " + std::string(60, 'w') + " " + std::string(60, 'w')};
        TDescriptifDlg dlg(prog);
        Show(dlg);
        QPlainTextEdit* m = Memo(dlg, "Fonctionnement");
        // The layout of the first block counts the visual lines that wrapping produced; the stored
        // program must still hold a single line.
        QVERIFY(m->document()->firstBlock().layout()->lineCount() > 1);
        QTest::mouseClick(dlg.findChild<QPushButton*>("pbOk"), Qt::LeftButton);
        QCOMPARE(prog.Fonctionnement.size(), size_t(1));
    }

    void typingLinesAndEnter()
    {
        TProgramme prog;
        prog.Reset();
        prog.Resume = "ancien";
        TDescriptifDlg dlg(prog);
        Show(dlg);
        QPlainTextEdit* m = Memo(dlg, "ChargesOuvertes");
        m->setFocus();
        QTest::keyClicks(m, "ligne 1");
        QTest::keyClick(m, Qt::Key_Return);
        QTest::keyClicks(m, "ligne 2");
        QVERIFY(dlg.isVisible()); // Enter in a multi-line field starts a line
        QLineEdit* resume = Resume(dlg);
        resume->setFocus();
        resume->clear();
        QTest::keyClick(resume, Qt::Key_Return); // Enter elsewhere presses VALIDER
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QVERIFY((prog.ChargesOuvertes == Lines{"ligne 1", "ligne 2"}));
        QCOMPARE(prog.Resume, std::string()); // an empty summary is stored empty
    }

    // Five cream groups from top to bottom, then ABANDONNER at the bottom left and VALIDER
    // at the bottom right.
    void layout()
    {
        TProgramme prog;
        prog.Reset();
        TDescriptifDlg dlg(prog);
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Descriptif de fonctionnement du bloc"));
        QCOMPARE(dlg.size(), QSize(539, 600));
        // Each field's object name is paired with the title of the group it must sit in, listed
        // from top to bottom.
        const struct {
            const char* field;
            const char* group;
        } order[] = {{"eResume", "Resumé :"},
                     {"Fonctionnement", "Fonctionnement :"},
                     {"ChargesOuvertes", "Détection de charges ouvertes :"},
                     {"Delestage", "Délestage :"},
                     {"CoupureAuto", "Marche / Arret :"}};
        int lastTop = -1;
        for (const auto& o : order) {
            auto* field = dlg.findChild<QWidget*>(o.field);
            QVERIFY2(field, o.field);
            auto* group = qobject_cast<QGroupBox*>(field->parentWidget());
            QVERIFY2(group, o.field);
            QCOMPARE(group->title(), QString::fromUtf8(o.group));
            QCOMPARE(group->palette().color(QPalette::Window), QColor(255, 251, 240));
            // The strictly rising top edge checks that the groups keep this order down the dialog.
            QVERIFY(group->y() > lastTop);
            lastTop = group->y();
            QVERIFY(group->geometry().bottom() < 529);
        }
        auto* annuler = dlg.findChild<QPushButton*>("pbAnnuler");
        auto* ok = dlg.findChild<QPushButton*>("pbOk");
        QCOMPARE(annuler->text(), QStringLiteral("ABANDONNER"));
        QCOMPARE(ok->text(), QStringLiteral("VALIDER"));
        QCOMPARE(annuler->size(), QSize(233, 65));
        QCOMPARE(ok->size(), QSize(233, 65));
        QVERIFY(annuler->x() < ok->x());
        QCOMPARE(ok->geometry().bottom(), annuler->geometry().bottom());
        // Being the default button is what lets Enter in the summary press VALIDER, which
        // typingLinesAndEnter relies on.
        QVERIFY(ok->isDefault());
    }

    // Both ways of abandoning run through the same test body, with the flag choosing between them.
    void abandonWritesNothing_data()
    {
        // clang-format off
        QTest::addColumn<bool>("escape");
        QTest::newRow("ABANDONNER") << false;
        QTest::newRow("Escape") << true;
        // clang-format on
    }
    void abandonWritesNothing()
    {
        QFETCH(bool, escape);
        TProgramme prog;
        prog.Reset();
        prog.Delestage = {"d1", "d2"};
        prog.Resume = "r";
        TDescriptifDlg dlg(prog);
        Show(dlg);
        QPlainTextEdit* m = Memo(dlg, "Delestage");
        m->setFocus();
        QTest::keyClicks(m, "ajout");
        Resume(dlg)->setText("autre");
        // Escape is sent to the memo, which does not use it for itself, so it reaches the dialog
        // and rejects it.
        if (escape)
            QTest::keyClick(m, Qt::Key_Escape);
        else
            QTest::mouseClick(dlg.findChild<QPushButton*>("pbAnnuler"), Qt::LeftButton);
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        // Neither the text typed into the memo nor the new summary reaches the program.
        QVERIFY((prog.Delestage == Lines{"d1", "d2"}));
        QCOMPARE(prog.Resume, std::string("r"));
    }
};

ZIV_TEST(DescriptifDlgTest)
#include "DescriptifDlgTest.moc"
