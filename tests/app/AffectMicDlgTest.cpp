/*
 * Drives the connector assignment dialog with real keystrokes, focus moves and clicks. It checks
 * where the dialog's fields sit, what they show from a programme's Mic names, and what VALIDER or
 * ABANDONNER writes back. Wired builds the programme each test starts from; Edit and List find
 * widgets by object name. Show makes the dialog the active window, and TypeAndLeave replaces a
 * field's text and moves focus away so the dialog deals with that field. Each test builds its own
 * programme and dialog, and compares the programme's Mic before and after to see what was written.
 */
#include "app/AffectMicDlg.h"
#include "common/TestRegistry.h"
#include "model/Programme.h"
#include "model/Text.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace ziv;

namespace {

// Gives POW1 to POW12 the distinct names out1 to out12 and the analogue input jauge, so no two
// compared fields clash at the start. The inputs are left as Reset leaves them, which the dialog
// shows and writes back as NC.
TProgramme Wired()
{
    TProgramme p;
    p.Reset();
    for (int n = 1; n <= 12; ++n)
        p.Mic[MicPOW(n)] = "out" + std::to_string(n);
    p.Mic[MicENTANA] = "jauge";
    return p;
}

// Aborts the whole run when a field name is wrong, so a renamed widget fails at once instead of
// being dereferenced as null.
QLineEdit* Edit(QWidget& dlg, const QString& name)
{
    auto* e = dlg.findChild<QLineEdit*>(name);
    if (!e)
        qFatal("no field %s", qPrintable(name));
    return e;
}

QComboBox* List(QWidget& dlg, const QString& name)
{
    auto* c = dlg.findChild<QComboBox*>(name);
    if (!c)
        qFatal("no list %s", qPrintable(name));
    return c;
}

// Focus changes only reach the fields once the dialog is the active window, and TypeAndLeave
// relies on them to make the dialog deal with a field.
void Show(QDialog& dlg)
{
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
}

// Types text into a field in place of its content, then leaves it for another field.
void TypeAndLeave(QWidget& dlg, const QString& field, const QString& text, const QString& next = "eJ3B7")
{
    QLineEdit* e = Edit(dlg, field);
    e->setFocus();
    e->selectAll();
    // Backspace on the whole selection empties the field, so an empty text leaves it empty, as the
    // emptied row needs.
    QTest::keyClick(e, Qt::Key_Backspace);
    QTest::keyClicks(e, text);
    // Leaves for eJ3B7 by default, or for eJ3A7 when eJ3B7 is the field typed into, so focus
    // always moves to another field.
    Edit(dlg, next == field ? "eJ3A7" : next)->setFocus();
}

// A mouse click on the button, as a user gives it, rather than a direct call, so the field being
// edited is dealt with as it would be in use.
void Valider(QWidget& dlg) { QTest::mouseClick(dlg.findChild<QPushButton*>("pbValider"), Qt::LeftButton); }

} // namespace

class AffectMicDlgTest : public QObject {
    Q_OBJECT
private slots:
    // Each connector as its two rows of pins: A fields at 136, B fields at 440, pin n at
    // 32 + 24 (n - 1) in its group; output labels teal, input labels maroon.
    void layout()
    {
        TProgramme prog = Wired();
        TAffectMicDlg dlg(prog);
        const QStringList fields = {"eJ2A1", "eJ2A2", "eJ2A3", "eJ2A5", "eJ2A6", "eJ2A7", "eJ2B1", "eJ2B2", "eJ2B3",
                                    "eJ2B4", "eJ2B5", "eJ2B6", "eJ3A1", "eJ3A2", "eJ3A3", "eJ3A5", "eJ3A6", "eJ3A7",
                                    "eJ3B1", "eJ3B2", "eJ3B3", "eJ3B4", "eJ3B5", "eJ3B6", "eJ3B7"};
        for (const QString& name : fields) {
            const QLineEdit* e = Edit(dlg, name);
            // The last character is the pin, name[3] the row and name[2] the connector, so eJ3B7
            // is expected in gbJ3 at (440, 32 + 24 * 6) = (440, 176).
            const int pin = name.right(1).toInt();
            QCOMPARE(e->pos(), QPoint(name[3] == 'A' ? 136 : 440, 32 + 24 * (pin - 1)));
            QCOMPARE(e->parentWidget()->objectName(), name[2] == '2' ? QStringLiteral("gbJ2") : QStringLiteral("gbJ3"));
        }
        // Pin 4 of row A has no field on either connector.
        QVERIFY(!dlg.findChild<QLineEdit*>("eJ2A4"));
        QVERIFY(!dlg.findChild<QLineEdit*>("eJ3A4"));
        QCOMPARE(dlg.findChild<QPushButton*>("pbAbandonner")->pos(), QPoint(128, 512));
        QCOMPARE(dlg.findChild<QPushButton*>("pbValider")->pos(), QPoint(384, 512));
        const struct {
            const char* label;
            QColor colour;
        } labels[] = {{"A1 - Sortie + POW1 :", QColor(0, 128, 128)}, {"B4 - Ent4 :", QColor(128, 0, 0)},
                      {"A7 - Entrée analog :", QColor(128, 0, 0)},   {"B4 - Sortie POW9 (C0) :", QColor(0, 128, 128)},
                      {"B3 - moins POW7 :", QColor(0, 128, 128)},    {"A6 - Ent1 :", QColor(128, 0, 0)}};
        for (const auto& l : labels) {
            const QLabel* found = nullptr;
            for (const QLabel* c : dlg.findChildren<QLabel*>())
                if (c->text() == QString::fromUtf8(l.label))
                    found = c;
            QVERIFY2(found, l.label);
            QCOMPARE(found->palette().color(QPalette::WindowText), l.colour);
            // The whole caption fits before its field.
            QVERIFY2(found->x() + found->fontMetrics().horizontalAdvance(found->text()) <=
                         (found->x() < 300 ? 136 : 440),
                     l.label);
        }
    }

    void fieldsFilledAndWrittenBack()
    {
        TProgramme prog = Wired();
        // Kept to show that accepting an untouched dialog writes back exactly what it read.
        const auto before = prog.Mic;
        TAffectMicDlg dlg(prog);
        QCOMPARE(dlg.windowTitle(), QString("Affectation des connecteurs"));
        QCOMPARE(dlg.size(), QSize(609, 622));
        Show(dlg);
        const struct {
            const char* field;
            const char* text;
        } shown[] = {
            {"eJ2A1", "out1"},  {"eJ2A2", "out2"},  {"eJ2A3", "out3"},  {"eJ2A5", "out4"}, {"eJ3A1", "out5"},
            {"eJ3A2", "out6"},  {"eJ3A3", "out7"},  {"eJ3A5", "out8"},  {"eJ3B4", "out9"}, {"eJ3A6", "out10"},
            {"eJ3B6", "out11"}, {"eJ3B7", "out12"}, {"eJ3A7", "jauge"}, {"eJ2B1", "out1"}, {"eJ2B5", "out4"},
            {"eJ3B3", "out7"},  {"eJ3B5", "out8"},  {"eJ2A6", "NC"},    {"eJ2B6", "NC"},
        };
        // Read-only B fields show their A field's name: eJ2B1 repeats POW1's out1 and eJ3B3 POW7's
        // out7, while eJ2A6 and eJ2B6, inputs 1 and 3, show NC.
        for (const auto& s : shown)
            QCOMPARE(Edit(dlg, s.field)->text(), QString(s.text));
        for (const char* b : {"eJ2B1", "eJ2B2", "eJ2B3", "eJ2B5", "eJ3B1", "eJ3B2", "eJ3B3", "eJ3B5"}) {
            QVERIFY(Edit(dlg, b)->isReadOnly());
            // These mirror fields can be neither typed into nor reached with Tab.
            QVERIFY(!(Edit(dlg, b)->focusPolicy() & Qt::TabFocus));
        }
        Valider(dlg);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QVERIFY(prog.Mic == before);
    }

    void inputWiring_data()
    {
        // clang-format off
        QTest::addColumn<int>("input");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("m");
        QTest::addColumn<QString>("p");
        QTest::addColumn<int>("shownIndex");
        QTest::addColumn<QString>("shownText");
        QTest::addColumn<int>("chosenIndex");
        QTest::addColumn<QString>("writtenM");
        QTest::addColumn<QString>("writtenP");
        // The list reflects which of M and P hold a name other than NC: only M gives 0, only P
        // gives 1, both give 2, and with both set the field shows M, as moins for Ent3. On VALIDER
        // the field's name goes to M for 0, to P for 1 and to both for 2, the other side becoming
        // NC, so Ent4 chosen at 1 writes NC to M and cle to P.
        QTest::newRow("Ent1 none") << 1 << "cbJ2A6CxTension" << "eJ2A6" << "NC" << "NC" << 0 << "NC" << 0 << "NC" << "NC";
        QTest::newRow("Ent2 P to both") << 2 << "cbJ2A7CxTension" << "eJ2A7" << "NC" << "capot" << 1 << "capot" << 2
                                        << "capot" << "capot";
        QTest::newRow("Ent3 both to M") << 3 << "cbJ2B6CxTension" << "eJ2B6" << "moins" << "plus" << 2 << "moins" << 0
                                        << "moins" << "NC";
        QTest::newRow("Ent4 M to P") << 4 << "cbJ2B4CxTension" << "eJ2B4" << "cle" << "NC" << 0 << "cle" << 1 << "NC"
                                     << "cle";
        // Only upper-case NC counts as unwired: a lower-case nc in P selects +Bat. and is written
        // back as a name.
        QTest::newRow("Ent1 lower nc is a name") << 1 << "cbJ2A6CxTension" << "eJ2A6" << "NC" << "nc" << 1 << "nc" << 1
                                                 << "NC" << "nc";
        // clang-format on
    }
    void inputWiring()
    {
        QFETCH(int, input);
        QFETCH(QString, list);
        QFETCH(QString, field);
        QFETCH(QString, m);
        QFETCH(QString, p);
        QFETCH(int, shownIndex);
        QFETCH(QString, shownText);
        QFETCH(int, chosenIndex);
        QFETCH(QString, writtenM);
        QFETCH(QString, writtenP);
        TProgramme prog = Wired();
        prog.Mic[MicENTM(input)] = m.toStdString();
        prog.Mic[MicENTP(input)] = p.toStdString();
        TAffectMicDlg dlg(prog);
        Show(dlg);
        QCOMPARE(List(dlg, list)->currentIndex(), shownIndex);
        // Index and caption are checked together, which also fixes the order of the three
        // captions.
        QCOMPARE(List(dlg, list)->currentText(), (QStringList{"- Bat.", "+Bat.", "+ou- Bat."}[shownIndex]));
        QCOMPARE(Edit(dlg, field)->text(), shownText);
        List(dlg, list)->setCurrentIndex(chosenIndex);
        Valider(dlg);
        QCOMPARE(QString::fromStdString(prog.Mic[MicENTM(input)]), writtenM);
        QCOMPARE(QString::fromStdString(prog.Mic[MicENTP(input)]), writtenP);
        // The other inputs stay unwired.
        for (int other = 1; other <= 4; ++other) {
            if (other == input)
                continue;
            QCOMPARE(prog.Mic[MicENTM(other)], std::string("NC"));
            QCOMPARE(prog.Mic[MicENTP(other)], std::string("NC"));
        }
    }

    void spacesAndFollowingFields()
    {
        TProgramme prog = Wired();
        TAffectMicDlg dlg(prog);
        Show(dlg);
        // Output fields turn spaces into underscores when left; input fields, such as eJ2A6 for
        // Ent1 and eJ2B4 for Ent4, keep them.
        TypeAndLeave(dlg, "eJ2A1", "feu av");
        QCOMPARE(Edit(dlg, "eJ2A1")->text(), QString("feu_av"));
        TypeAndLeave(dlg, "eJ3B7", "a b");
        QCOMPARE(Edit(dlg, "eJ3B7")->text(), QString("a_b"));
        TypeAndLeave(dlg, "eJ2A6", "porte av");
        QCOMPARE(Edit(dlg, "eJ2A6")->text(), QString("porte av"));
        TypeAndLeave(dlg, "eJ2B4", "clef x");
        QCOMPARE(Edit(dlg, "eJ2B4")->text(), QString("clef x"));

        // The B field follows its A field at every keystroke.
        QLineEdit* a2 = Edit(dlg, "eJ3A2");
        a2->setFocus();
        a2->clear();
        QCOMPARE(Edit(dlg, "eJ3B2")->text(), QString());
        for (const QString& typed : {QString("p"), QString("pu"), QString("pu_")}) {
            // Types only the last character of each string, so the A field grows to p, pu, then
            // pu_, and its B field is checked after every key.
            QTest::keyClick(a2, typed.back().toLatin1());
            QCOMPARE(Edit(dlg, "eJ3B2")->text(), typed);
        }
        Valider(dlg);
        // eJ2A1 is POW1, eJ3A2 POW6 and eJ3B7 POW12; the input names go to M because their lists
        // stay at index 0.
        QCOMPARE(prog.Mic[MicPOW(1)], std::string("feu_av"));
        QCOMPARE(prog.Mic[MicPOW(6)], std::string("pu_"));
        QCOMPARE(prog.Mic[MicPOW(12)], std::string("a_b"));
        QCOMPARE(prog.Mic[MicENTM(1)], std::string("porte av"));
        QCOMPARE(prog.Mic[MicENTM(4)], std::string("clef x"));
    }

    // A name that another compared field holds stays as typed: the line under the buttons
    // says why, and VALIDER writes nothing until it changes.
    void uniquenessAndEmptyFields_data()
    {
        // clang-format off
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("refused");
        QTest::newRow("repeats POW1") << "eJ2A2" << "out1" << "out1" << true;
        QTest::newRow("input repeats an output") << "eJ2B6" << "out5" << "out5" << true;
        QTest::newRow("output repeats an input") << "eJ3A5" << "ent" << "ent" << true;
        QTest::newRow("POW9 repeats a compared field") << "eJ3B4" << "out2" << "out2" << true;
        QTest::newRow("analogue repeats a compared field") << "eJ3A7" << "ent" << "ent" << true;
        // The rows are not symmetric: POW9 and the analogue field are refused a compared field's
        // name, yet a compared field may take the name POW9 or the analogue field already holds.
        QTest::newRow("compared repeats POW9") << "eJ2A3" << "out9" << "out9" << false;
        QTest::newRow("compared repeats the analogue input") << "eJ3A1" << "jauge" << "jauge" << false;
        // Names compare with case, so OUT1 does not clash with out1.
        QTest::newRow("case counts") << "eJ2A2" << "OUT1" << "OUT1" << false;
        QTest::newRow("NC itself") << "eJ2A2" << "NC" << "NC" << false;
        // A field left empty becomes NC rather than staying blank.
        QTest::newRow("emptied") << "eJ3A6" << "" << "NC" << false;
        QTest::newRow("own name kept") << "eJ2A1" << "out1" << "out1" << false;
        QTest::newRow("new name") << "eJ3A3" << "pompe" << "pompe" << false;
        // clang-format on
    }
    void uniquenessAndEmptyFields()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, after);
        QFETCH(bool, refused);
        TProgramme prog = Wired();
        // Naming Ent2's M gives the rows an input name to clash with, shown in eJ2A7.
        prog.Mic[MicENTM(2)] = "ent";
        const auto before = prog.Mic;
        TAffectMicDlg dlg(prog);
        Show(dlg);
        TypeAndLeave(dlg, field, typed);
        QCOMPARE(Edit(dlg, field)->text(), after);
        auto* why = dlg.findChild<QLabel*>("lRefus");
        QCOMPARE(why->isVisible(), refused);
        Valider(dlg);
        // A refused VALIDER leaves the dialog open; an accepted one closes it.
        QCOMPARE(dlg.isVisible(), refused);
        if (!refused)
            return;
        // Nothing is written while the refusal stands.
        QVERIFY(prog.Mic == before);
        QVERIFY2(why->text().contains(QString::fromUtf8("VALIDER refusé : « %1 » est le nom de deux").arg(typed)),
                 qPrintable(why->text()));
        // Either of the two changed: the names are accepted.
        TypeAndLeave(dlg, field, "autre");
        QVERIFY(!why->isVisible());
        Valider(dlg);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
    }

    void lowerCaseNcIsNotExempt()
    {
        TProgramme prog = Wired();
        TAffectMicDlg dlg(prog);
        Show(dlg);
        // Two fields at lower-case nc clash like any other pair of equal names.
        TypeAndLeave(dlg, "eJ2A1", "nc");
        TypeAndLeave(dlg, "eJ2A2", "nc");
        QCOMPARE(Edit(dlg, "eJ2A1")->text(), QString("nc"));
        QCOMPARE(Edit(dlg, "eJ2A2")->text(), QString("nc"));
        QVERIFY(dlg.findChild<QLabel*>("lRefus")->isVisible());
        // Several fields at "NC" are fine.
        TypeAndLeave(dlg, "eJ2A2", "NC");
        QVERIFY(!dlg.findChild<QLabel*>("lRefus")->isVisible());
        TypeAndLeave(dlg, "eJ2A3", "NC");
        QCOMPARE(Edit(dlg, "eJ2A3")->text(), QString("NC"));
        // eJ2B3 mirrors eJ2A3, so it follows it to NC.
        QCOMPARE(Edit(dlg, "eJ2B3")->text(), QString("NC"));
    }

    // Clicking VALIDER straight from a field deals with the field first.
    void validerDealsWithTheFieldBeingEdited()
    {
        TProgramme prog = Wired();
        TAffectMicDlg dlg(prog);
        Show(dlg);
        QLineEdit* e = Edit(dlg, "eJ2A2");
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Backspace);
        // Focus is still in the emptied field when VALIDER is clicked; the field is turned into NC
        // before the dialog is accepted, and the other names are untouched.
        Valider(dlg);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(Edit(dlg, "eJ2A2")->text(), QString("NC"));
        QCOMPARE(prog.Mic[MicPOW(2)], std::string("NC"));
        QCOMPARE(prog.Mic[MicPOW(1)], std::string("out1"));
    }

    void abandonWritesNothing()
    {
        TProgramme prog = Wired();
        // Stored in Cp1252, the name is shown decoded in eJ2B6, because Ent3's P alone holds a
        // name. A typed field and a changed list are then both abandoned.
        prog.Mic[MicENTP(3)] = Cp1252("entrée");
        const auto before = prog.Mic;
        TAffectMicDlg dlg(prog);
        Show(dlg);
        QCOMPARE(Edit(dlg, "eJ2B6")->text(), QString::fromUtf8("entrée"));
        TypeAndLeave(dlg, "eJ2A1", "x");
        List(dlg, "cbJ2B6CxTension")->setCurrentIndex(2);
        QTest::mouseClick(dlg.findChild<QPushButton*>("pbAbandonner"), Qt::LeftButton);
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QVERIFY(prog.Mic == before);
    }
};

ZIV_TEST(AffectMicDlgTest)
#include "AffectMicDlgTest.moc"
