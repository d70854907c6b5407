// The one evaluation of the equations: every shape, inverted contacts and coils, the
// constants V and F, parallel paths, the order of a cycle, and the state of each contact
// and branch; checked against the virtual block running the same program bytes.
#include "model/Evaluation.h"
#include "common/TestRegistry.h"
#include "model/Programme.h"
#include "sim/VirtualBlock.h"

#include <sstream>

using namespace ziv;
using namespace ziv::sim;

namespace {

const char* const kInputs[] = {"ent1m",      "ent2m",      "ent3m",      "ent4m",      "ent1p",      "ent2p",
                               "ent3p",      "ent4p",      "signal_bp1", "signal_bp2", "signal_bp3", "signal_bp4",
                               "signal_bp5", "signal_bp6", "signal_bp7", "signal_bp8"};

std::vector<std::string> Words(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

int Code(const std::string& name) { return OperandCode(TVirtualBlock::ShippedAddressing(), name); }

// A virtual block holding the equations, running, with the inputs named in on set.
void LoadBlock(TVirtualBlock& b, const std::vector<TStoredEquation>& equations)
{
    b.Program.fill(0);
    int address = 0;
    for (const TStoredEquation& e : equations) {
        b.Program[size_t(address++)] = uint8_t(e.Type);
        for (int c : e.Codes)
            b.Program[size_t(address++)] = uint8_t(c);
    }
    b.Parametres.fill(0);
    b.Parametres[1] = uint8_t(equations.size());
    b.BusyMs = 0;
}

TWorkingBits Inputs(const std::vector<std::string>& on)
{
    TWorkingBits bits;
    for (const std::string& name : on)
        bits.Write(Code(name), true);
    bits.Write(Code("V"), true);
    return bits;
}

} // namespace

class EvaluationTest : public QObject {
    Q_OBJECT
private slots:
    // Every input combination of every shape: the model's cycle, the virtual block and
    // the rung's structure read directly all agree.
    void everyShapeAgreesWithTheBlock_data()
    {
        QTest::addColumn<int>("type");
        for (int t = 0; t < NbEquationTypes; ++t)
            QTest::addRow("type %d", t) << t;
    }
    void everyShapeAgreesWithTheBlock()
    {
        QFETCH(int, type);
        const int n = NbBitsOfType(type);
        QVERIFY(n - 1 <= 16);
        TStoredEquation e;
        e.Type = type;
        for (int k = 1; k < n; ++k)
            e.Codes.push_back(Code(kInputs[k - 1]));
        e.Codes.push_back(Code("pow1"));
        TVirtualBlock b;
        LoadBlock(b, {e});
        const auto t0 = Clock::now();
        int closed = 0;
        for (int mask = 0; mask < (1 << (n - 1)); ++mask) {
            std::vector<std::string> on;
            for (int k = 1; k < n; ++k) {
                const bool set = (mask >> (k - 1)) & 1;
                b.SetInput(kInputs[k - 1], set);
                if (set)
                    on.push_back(kInputs[k - 1]);
            }
            b.RunCycle(t0);
            TWorkingBits bits = Inputs(on);
            RunEquations({e}, bits);
            const bool expected =
                EvaluateRung(StructureOfType(type).condition, [mask](int slot) { return (mask >> (slot - 1)) & 1; });
            QCOMPARE(bits.Read(Code("pow1")), expected);
            QCOMPARE(b.BitByName("pow1"), expected);
            QCOMPARE(RungCloses(e, Inputs(on)), expected);
            closed += expected;
        }
        QVERIFY(closed > 0); // every shape can close
    }

    // Hand-made rungs: operands (inverted with "B", the constants V and F), the inputs
    // that are on, and what the coil holds after one cycle.
    void namedRungs_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("operands");
        QTest::addColumn<QString>("on");
        QTest::addColumn<bool>("coil");
        // clang-format off
        QTest::newRow("series, all closed")      << 1 << "ent1m ent2m ent3m pow1"    << "ent1m ent2m ent3m" << true;
        QTest::newRow("series, one open")        << 1 << "ent1m ent2m ent3m pow1"    << "ent1m ent3m"       << false;
        QTest::newRow("inverted contact open")   << 1 << "ent1m Bent2m ent3m pow1"   << "ent1m ent2m ent3m" << false;
        QTest::newRow("inverted contact closed") << 1 << "ent1m Bent2m ent3m pow1"   << "ent1m ent3m"       << true;
        QTest::newRow("V always closes")         << 9 << "V pow1"                    << ""                  << true;
        QTest::newRow("F never closes")          << 9 << "F pow1"                    << ""                  << false;
        QTest::newRow("inverted coil")           << 9 << "ent1m Bpow1"               << "ent1m"             << false;
        QTest::newRow("inverted coil, open rung")<< 9 << "ent1m Bpow1"               << ""                  << true;
        // type 2: 1 . (2 . 3 + 4 . 5) -> 6
        QTest::newRow("upper path")              << 2 << "V ent1m ent2m ent3m F pow1"  << "ent1m ent2m"     << true;
        QTest::newRow("lower path")              << 2 << "V F F ent3m ent4m pow1"      << "ent3m ent4m"     << true;
        QTest::newRow("both paths half closed")  << 2 << "V ent1m ent2m ent3m ent4m pow1" << "ent1m ent4m"  << false;
        QTest::newRow("series before branches")  << 2 << "F V V V V pow1"              << ""                << false;
        // type 4: eight parallel contacts
        QTest::newRow("eight in parallel, one")  << 4 << "F F F F F F F ent1p pow1"   << "ent1p"             << true;
        QTest::newRow("eight in parallel, none") << 4 << "F F F F F F F ent1p pow1"   << ""                  << false;
        // clang-format on
    }
    void namedRungs()
    {
        QFETCH(int, type);
        QFETCH(QString, operands);
        QFETCH(QString, on);
        QFETCH(bool, coil);
        TStoredEquation e;
        e.Type = type;
        for (const std::string& w : Words(operands.toStdString())) {
            QVERIFY2(Code(w) >= 0, w.c_str());
            e.Codes.push_back(Code(w));
        }
        QCOMPARE(int(e.Codes.size()), NbBitsOfType(type));
        TWorkingBits bits = Inputs(Words(on.toStdString()));
        RunEquations({e}, bits);
        QCOMPARE(bits.Read(Code("pow1")), coil);

        TVirtualBlock b;
        LoadBlock(b, {e});
        for (const std::string& w : Words(on.toStdString()))
            b.SetInput(w, true);
        b.RunCycle();
        QCOMPARE(b.BitByName("pow1"), coil);
    }

    // Equations run in order: a later one reads what an earlier one wrote in the same
    // cycle, an earlier one what a later one wrote in the cycle before.
    void cycleOrder()
    {
        const auto eq = [](const char* in, const char* out) { return TStoredEquation{9, {Code(in), Code(out)}}; };
        const std::vector<TStoredEquation> forward = {eq("ent1m", "mem1"), eq("mem1", "pow1")};
        TWorkingBits bits = Inputs({"ent1m"});
        RunEquations(forward, bits);
        QVERIFY(bits.Read(Code("pow1")));
        const std::vector<TStoredEquation> backward = {eq("mem1", "pow1"), eq("ent1m", "mem1")};
        bits = Inputs({"ent1m"});
        RunEquations(backward, bits);
        QVERIFY(!bits.Read(Code("pow1")));
        RunEquations(backward, bits);
        QVERIFY(bits.Read(Code("pow1")));
        // The same through the virtual block, cycle by cycle.
        TVirtualBlock b;
        LoadBlock(b, backward);
        b.SetInput("ent1m", true);
        b.RunCycle();
        QVERIFY(!b.BitByName("pow1"));
        b.RunCycle();
        QVERIFY(b.BitByName("pow1"));
    }

    // The state of every contact and branch of a rung, without writing the coil.
    void contactAndBranchStates()
    {
        // type 2: 1 . (2 . 3 + 4 . 5) -> 6
        const TStoredEquation e{2,
                                {Code("V"), Code("ent1m"), Code("Bent2m"), Code("ent3m"), Code("ent4m"), Code("pow1")}};
        const TWorkingBits bits = Inputs({"ent1m", "ent3m"});
        const TRungState s = EvaluateRungState(e, bits);
        QCOMPARE(s.ContactClosed, (std::vector<bool>{false, true, true, true, true, false, false}));
        QVERIFY(s.Conducts);
        QCOMPARE(s.Root.Node->kind, RungNode::Series);
        QCOMPARE(s.Root.Children.size(), size_t(2));
        const TNodeState& branches = s.Root.Children[1];
        QCOMPARE(branches.Node->kind, RungNode::Parallel);
        QVERIFY(branches.Children[0].Conducts); // 2 . 3
        QVERIFY(!branches.Children[1].Conducts); // 4 . 5: ent4m is off
        QVERIFY(!bits.Read(Code("pow1"))); // nothing written
        // A type without shape, or a wrong number of codes: an open rung, no crash.
        QVERIFY(!EvaluateRungState(TStoredEquation{40, {1, 2}}, bits).Conducts);
        QVERIFY(!EvaluateRungState(TStoredEquation{9, {Code("V")}}, bits).Conducts);
    }

    // The program memory as the block reads it: K01 equations, ending at a type without
    // shape or at the end of the memory.
    void storedEquationsFromMemory()
    {
        std::array<uint8_t, 256> memory{};
        const uint8_t prog[] = {9, 0x10, 0x00, 1, 0x10, 0x11, 0x12, 0x01, 30, 0x10};
        std::copy(std::begin(prog), std::end(prog), memory.begin());
        QCOMPARE(StoredEquations(memory, 1), (std::vector<TStoredEquation>{{9, {0x10, 0x00}}}));
        QCOMPARE(StoredEquations(memory, 5).size(), size_t(2)); // type 30 ends it
        memory.fill(10); // type 10 takes 10 bytes: 25 fit, the 26th would run past 0xFF
        QCOMPARE(StoredEquations(memory, 40).size(), size_t(25));
        // The file's program gives the codes the table has; an unknown operand gives -1.
        TProgramme p;
        p.Reset();
        auto* e = new TEquation;
        e->SetType(9);
        e->SetBit(1, "Bent1m");
        e->SetBit(2, "nothing");
        p.AddEquation(e);
        QCOMPARE(StoredEquations(p, TVirtualBlock::ShippedAddressing()),
                 (std::vector<TStoredEquation>{{9, {0x90, -1}}}));
    }
};

ZIV_TEST(EvaluationTest)
#include "EvaluationTest.moc"
