// The program's own operand names: which generic names they replace, the codes they take.
#include "common/TestRegistry.h"
#include "model/ProgramNames.h"
#include "model/Programme.h"

#include <algorithm>

using namespace ziv;

namespace {

// A generic address table in which each plain name is paired with its B-prefixed inverse, plus V
// and F. ProgramOperandNames reads it as the names that the program's texts may replace.
TAdressage Generic()
{
    TAdressage t;
    for (const auto& [name, code] : std::vector<std::pair<std::string, std::string>>{
             {"pow1", "00"}, {"Bpow1", "80"}, {"pow10", "09"}, {"Bpow10", "89"}, {"ent2m", "11"}, {"Bent2m", "91"},
             {"ent2p", "15"}, {"Bent2p", "95"}, {"signal_bp1", "18"}, {"Bsignal_bp1", "98"}, {"signal_bp7", "1E"},
             {"Bsignal_bp7", "9E"}, {"V", "7F"}, {"F", "FF"}})
        t.Add(name, code);
    return t;
}

// Linear search of the offered names.
bool Has(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

class ProgramNamesTest : public QObject {
    Q_OBJECT
private slots:
    void renamesAndCodes();
    void nameOfCode();
};

void ProgramNamesTest::renamesAndCodes()
{
    TProgramme p;
    p.Reset();
    p.FacadeText("BP1") = "Marche";          // key 1 named, key 7 left at NA
    p.MicText("POW10") = "Pompe";            // pow10 named, pow1 left at NC
    // An ENT2M text of NC leaves that input unnamed, while the ENT2P name becomes Niveau+ and
    // still takes the place of both ent2 names below.
    p.MicText("ENT2M") = "NC";
    p.MicText("ENT2P") = "Niveau";
    TAdressage table;
    // The third argument is filled as output: the generic lines plus a line for each renamed
    // operand and its inverse.
    const std::vector<std::string> names = ProgramOperandNames(Generic(), p, table);
    QVERIFY(Has(names, "signal_Marche"));
    QVERIFY(!Has(names, "signal_bp1") && !Has(names, "signal_bp7"));
    QVERIFY(Has(names, "Pompe") && !Has(names, "pow1") && !Has(names, "pow10"));
    QVERIFY(Has(names, "Niveau+") && !Has(names, "ent2m") && !Has(names, "ent2p"));
    // Inverse names are not offered, and operands left at NC or NA drop out of the list.
    QVERIFY(!Has(names, "Bpow1"));
    QCOMPARE(table.Value("signal_Marche"), std::string("18"));
    QCOMPARE(table.Value("Bsignal_Marche"), std::string("98"));
    QCOMPARE(table.Value("Pompe"), std::string("09"));
    // The renamed inverse takes its generic line's code.
    QCOMPARE(table.Value("BNiveau+"), std::string("95"));
    QCOMPARE(table.Value("signal_bp7"), std::string("1E")); // the generic lines stay
    // An unset program keeps the generic names.
    TAdressage plain;
    const std::vector<std::string> generic = ProgramOperandNames(Generic(), TProgramme(), plain);
    QVERIFY(Has(generic, "pow1") && Has(generic, "signal_bp7"));
    // The table gains no lines when nothing is renamed.
    QCOMPARE(plain.Count(), Generic().Count());
}

void ProgramNamesTest::nameOfCode()
{
    TProgramme p;
    p.Reset();
    p.FacadeText("BP1") = "Marche";
    TAdressage table;
    const std::vector<std::string> names = ProgramOperandNames(Generic(), p, table);
    // The renamed line wins over the generic signal_bp1, which shares the same code.
    QCOMPARE(OperandNameOfCode(names, table, 0x18), std::string("signal_Marche"));
    QCOMPARE(OperandNameOfCode(names, table, 0x1E), std::string("signal_bp7")); // not offered, still named
    QCOMPARE(OperandNameOfCode(names, table, 0x7F), std::string("V"));
    // A code found in no line gives an empty string.
    QCOMPARE(OperandNameOfCode(names, table, 0x40), std::string());
}

ZIV_TEST(ProgramNamesTest)
#include "ProgramNamesTest.moc"
