// The order of the pick list's names: as people read them, whatever the order the table
// gives them in.
#include "editor/PickListNames.h"
#include "common/TestRegistry.h"

#include <algorithm>

using namespace ziv;

class PickListNamesTest : public QObject {
    Q_OBJECT
private slots:
    // Each row lists names already in the order expected; the test below checks that order, not
    // the row's own sorting.
    void naturalOrder_data()
    {
        // clang-format off
        QTest::addColumn<QStringList>("names"); // in the order expected
        QTest::newRow("numbers as numbers") << QStringList{"mem2", "mem10", "mem100"};
        QTest::newRow("letter case ignored") << QStringList{"ent1m", "ENT1P", "ent2m"};
        QTest::newRow("number inside a name") << QStringList{"signal_bp2", "signal_bp10", "signal_bpa"};
        // The digits are read as numbers, so k007 counts as 7 and falls between 2 and 10.
        QTest::newRow("leading zeros do not count") << QStringList{"k2", "k007", "k10"};
        QTest::newRow("shorter name first") << QStringList{"pow", "pow1", "pow1a"};
        QTest::newRow("same but case or zeros: always one order") << QStringList{"A01", "A1", "a1"};
        // clang-format on
    }
    void naturalOrder()
    {
        QFETCH(QStringList, names);
        for (int i = 0; i + 1 < names.size(); ++i) {
            QVERIFY2(NaturalLess(names[i], names[i + 1]), qPrintable(names[i] + " < " + names[i + 1]));
            // Checking the reverse pair too means a comparison that holds both ways fails here.
            QVERIFY2(!NaturalLess(names[i + 1], names[i]), qPrintable(names[i + 1] + " !< " + names[i]));
        }
        QStringList shuffled = names;
        // Reversed first, so if stable_sort saw two names as equal it would keep them reversed and
        // the comparison would fail.
        std::reverse(shuffled.begin(), shuffled.end());
        std::stable_sort(shuffled.begin(), shuffled.end(), NaturalLess);
        QCOMPARE(shuffled, names);
    }
};

ZIV_TEST(PickListNamesTest)
#include "PickListNamesTest.moc"
