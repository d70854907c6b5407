/*
 * Checks the shape table of the 23 equation types. Each type's grid is tested against the layout
 * rules and its slot count. The structure found by following its wires is rendered as text and
 * compared with a catalogue. Invalid types are rejected, and one rung is evaluated against sets of
 * closed slots. Type numbers double as indexes into EquationShapes, NbBitsOfType and
 * StructureOfType.
 */
#include "common/TestRegistry.h"
#include "model/EquationShapes.h"

using namespace ziv;

class ShapesTest : public QObject {
    Q_OBJECT
private slots:
    void gridRules_data();
    void gridRules();
    void structureMatchesCatalogue_data();
    void structureMatchesCatalogue();
    void typesWithoutShape();
    void evaluatesParallelBranches();
};

void ShapesTest::gridRules_data()
{
    // clang-format off
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("n");
    // Expected slot count N for types 0 to 22, the coil's slot included.
    const int ns[NbEquationTypes] = {11, 4, 6, 4, 9, 7, 5, 8, 5, 2, 9, 8, 3, 6, 7, 8, 8, 5, 12, 11, 14, 14, 15};
    for (int t = 0; t < NbEquationTypes; ++t)
        QTest::addRow("type %d", t) << t << ns[t];
    // clang-format on
}

// The rules every shape keeps: the coil alone in column 9 holding slot N, contacts holding
// 1..N-1 in reading order, nothing else holding a slot, no row used below an empty one.
void ShapesTest::gridRules()
{
    QFETCH(int, type);
    QFETCH(int, n);
    // The type indexes the table directly; the data rows only give 0..NbEquationTypes-1.
    const EquationShape& s = EquationShapes[size_t(type)];
    QCOMPARE(NbBitsOfType(type), n);
    QCOMPARE(s.Symbol[0][9], int(Coil));
    QCOMPARE(s.Slot[0][9], n);
    // Next slot a contact must hold, counted row by row and left to right.
    int expected = 1;
    bool emptyRowSeen = false;
    for (int r = 0; r < ShapeRows; ++r) {
        bool rowUsed = false;
        for (int c = 0; c < ShapeColumns; ++c) {
            const int sym = s.Symbol[r][c];
            rowUsed |= sym != Empty;
            // Stored grids hold only plain contacts and coils; the inverted symbols and Rail never
            // appear in them.
            QVERIFY(sym != ContactInverted && sym != CoilInverted && sym != Rail);
            // Column 9 belongs to the coil on row 0 only; lower rows must leave it empty.
            if (c == 9 && r > 0)
                QCOMPARE(sym, int(Empty));
            if (sym == Contact)
                QCOMPARE(s.Slot[r][c], expected++);
            else if (!(r == 0 && c == 9))
                QCOMPARE(s.Slot[r][c], 0);
        }
        QVERIFY2(!(rowUsed && emptyRowSeen), "a used row below an empty one");
        // Once an empty row is seen, any later used row fails the check above.
        emptyRowSeen |= !rowUsed;
    }
    QCOMPARE(expected, n); // contacts + 1 == N
}

void ShapesTest::structureMatchesCatalogue_data()
{
    // clang-format off
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("structure");
    // Catalogue text: · joins contacts in series, + joins parallel branches, and the number after
    // → is the coil's slot.
    const char* rows[NbEquationTypes] = {
        "1·2·3·(4·5 + 6·7 + 8·9·10) → 11",
        "1·2·3 → 4",
        "1·(2·3 + 4·5) → 6",
        "(1 + 2·3) → 4",
        "(1 + 2 + 3 + 4 + 5 + 6 + 7 + 8) → 9",
        "1·(2 + 3·4 + 5·6) → 7",
        "1·2·3·4 → 5",
        "(1·2 + 3·4 + 5·6·7) → 8",
        "(1·2 + 3·4) → 5",
        "1 → 2",
        "1·2·3·4·5·6·7·8 → 9",
        "1·2·3·(4·5 + 6·7) → 8",
        "1·2 → 3",
        "1·2·3·4·5 → 6",
        "1·2·3·4·5·6 → 7",
        "1·(2 + 3 + 4·5 + 6·7) → 8",
        "1·2·(3 + 4·5 + 6·7) → 8",
        "1·(2 + 3 + 4) → 5",
        "1·(2·3 + 4·5 + 6·7 + 8·9 + 10·11) → 12",
        "1·(2·3·4 + 5·6·7 + 8·9·10) → 11",
        "1·(2·3 + 4·5 + 6·7 + 8·9·10 + 11·12·13) → 14",
        "1·(2·3·4 + 5·6·7 + 8·9·10 + 11·12·13) → 14",
        "1·(2 + 3·4·5 + 6·7·8 + 9·10·11 + 12·13·14) → 15",
    };
    for (int t = 0; t < NbEquationTypes; ++t)
        QTest::addRow("type %d", t) << t << QString::fromUtf8(rows[t]);
    // clang-format on
}

// Following the wires of each grid must give the rung of the catalogue: a mistyped grid
// row breaks or changes it.
void ShapesTest::structureMatchesCatalogue()
{
    QFETCH(int, type);
    QFETCH(QString, structure);
    // StructureOfType builds the rung tree from the grid, and StructureText renders it for
    // comparison.
    QCOMPARE(QString::fromStdString(StructureText(StructureOfType(type))), structure);
}

void ShapesTest::typesWithoutShape()
{
    for (int t : {-1, 23, 255}) {
        QVERIFY(!IsValidEquationType(t));
        QCOMPARE(NbBitsOfType(t), 0);
        // Unlike NbBitsOfType, which returns 0 for these types, StructureOfType throws
        // out_of_range.
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, StructureOfType(t));
    }
}

void ShapesTest::evaluatesParallelBranches()
{
    // Type 0: 1·2·3·(4·5 + 6·7 + 8·9·10)
    const RungNode& rung = StructureOfType(0).condition;
    // Builds a predicate that reports a slot as closed when it is in the given list.
    auto closed = [](QList<int> on) { return std::function<bool(int)>([on](int s) { return on.contains(s); }); };
    // Series 1·2·3 plus the complete branch 6·7 closes the rung.
    QVERIFY(EvaluateRung(rung, closed({1, 2, 3, 6, 7})));
    QVERIFY(EvaluateRung(rung, closed({1, 2, 3, 8, 9, 10})));
    // No branch is complete here: 4 lacks 5, 6 lacks 7, and 8·9 lacks 10.
    QVERIFY(!EvaluateRung(rung, closed({1, 2, 3, 4, 6, 8, 9})));
    // Every branch is closed, but open slot 1 breaks the series.
    QVERIFY(!EvaluateRung(rung, closed({2, 3, 4, 5, 6, 7, 8, 9, 10})));
}

ZIV_TEST(ShapesTest)
#include "ShapesTest.moc"
