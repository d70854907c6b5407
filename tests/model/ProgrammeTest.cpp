/*
 * Tests for the program model: TProgramme holds a list of TEquation and the facade, mic and
 * parameter texts; TAdressage maps operand names to hex codes; free helpers parse hex and convert
 * CP1252 text. A program is built with Reset, filled with equations through AddEquation, and
 * checked for byte size and completeness. Equations take their slot count from their type, so the
 * type must be set before slots are written. Address tables find names regardless of case and keep
 * every line added, duplicates included.
 */
#include "model/Programme.h"
#include "common/TestRegistry.h"
#include "model/ConfigSysteme.h"
#include "model/Text.h"

using namespace ziv;

namespace {
// Allocates an equation of the given type on the heap; every caller here passes it to AddEquation.
TEquation* MakeEquation(int type, const std::string& nom = "E")
{
    auto* e = new TEquation;
    e->SetNom(nom);
    e->SetType(type);
    return e;
}
} // namespace

class ProgrammeTest : public QObject {
    Q_OBJECT
private slots:
    void resetKeepsParameters();
    void sizeAndCompleteness();
    void typeWithoutShapeHasNoSlots_data();
    void typeWithoutShapeHasNoSlots();
    void invertOperand_data();
    void invertOperand();
    void hexToInt_data();
    void hexToInt();
    void deleteAndExchange();
    void copyIsDeep();
    void adressage();
    void cp1252RoundTrip();
};

// Reset clears equations, texts, Fonctionnement and Resume back to their defaults, but parameters
// set before it survive.
void ProgrammeTest::resetKeepsParameters()
{
    TProgramme p;
    for (const char* k : {"K00", "K11"})
        QVERIFY(p.Parametre(k).empty()); // a fresh program has empty parameters
    p.Parametre("K0A") = "7F";
    p.AddEquation(MakeEquation(9));
    p.Fonctionnement = {"ligne"};
    p.Resume = "r";
    p.Reset();
    QCOMPARE(p.GetNbEquation(), 0);
    QCOMPARE(p.GetNbOctet(), 0);
    // A program with no equations counts as complete.
    QVERIFY(p.IsComplete());
    QCOMPARE(p.NbTouches, 6);
    QCOMPARE(p.NoSerie, std::string("xxxxxxxx"));
    QCOMPARE(p.FacadeText("BP1"), std::string("NA"));
    QCOMPARE(p.FacadeText("LEDT7"), std::string("NA"));
    QCOMPARE(p.MicText("POW12"), std::string("NC"));
    QCOMPARE(p.MicText("ENTANA"), std::string("NC"));
    QVERIFY(p.Fonctionnement.empty() && p.Resume.empty());
    QCOMPARE(p.Parametre("K0A"), std::string("7F"));
    QVERIFY(p.GetEquation(0) == nullptr);
}

void ProgrammeTest::sizeAndCompleteness()
{
    TProgramme p;
    p.Reset();
    p.AddEquation(MakeEquation(9));
    // Type 9 takes 3 bytes and type 22 takes 16, one more than their slot counts of 2 and 15 in
    // ShapesTest.
    QCOMPARE(p.GetNbOctet(), 3);
    p.AddEquation(MakeEquation(22));
    QCOMPARE(p.GetNbOctet(), 3 + 16);
    // Removing index 1 leaves only the type 9 equation, whose slots are 1 and 2.
    p.DeleteEquation(1);
    TEquation* e = p.GetEquation(0);
    e->SetBit(1, "pow1");
    // Still incomplete while slot 2 is empty; filling it makes the program complete.
    QVERIFY(!p.IsComplete());
    e->SetBit(2, "F");
    QVERIFY(p.IsComplete());
    // Slots outside 1..N are neither read nor written.
    e->SetBit(3, "x");
    e->SetBit(0, "x");
    QCOMPARE(e->GetBit(3), std::string());
    QCOMPARE(e->GetBit(0), std::string());
}

void ProgrammeTest::typeWithoutShapeHasNoSlots_data()
{
    // clang-format off
    QTest::addColumn<int>("type");
    // -1 lies below the first type, 23 is one past the last of the 23 types, and 255 is far out of
    // range.
    QTest::newRow("negative") << -1;
    QTest::newRow("23") << 23;
    QTest::newRow("255") << 255;
    // clang-format on
}

void ProgrammeTest::typeWithoutShapeHasNoSlots()
{
    QFETCH(int, type);
    TProgramme p;
    p.Reset();
    TEquation* e = MakeEquation(type);
    // The type is kept as given even though it has no shape, and no slot can be written.
    QCOMPARE(e->GetType(), type);
    QCOMPARE(e->GetNbBits(), 0);
    QVERIFY(!e->HasShape());
    e->SetBit(1, "pow1");
    QCOMPARE(e->GetBit(1), std::string());
    p.AddEquation(e);
    QVERIFY2(!p.IsComplete(), "an equation without shape can never be sent");
}

void ProgrammeTest::invertOperand_data()
{
    // clang-format off
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    // V and F swap with each other; any other name gains or loses a leading uppercase B, while a
    // lowercase b is not a prefix.
    QTest::newRow("V") << "V" << "F";
    QTest::newRow("F") << "F" << "V";
    QTest::newRow("name") << "pow1" << "Bpow1";
    QTest::newRow("inverted") << "Bpow1" << "pow1";
    QTest::newRow("lower b is a name") << "bouton" << "Bbouton";
    QTest::newRow("empty") << "" << "";
    // clang-format on
}

void ProgrammeTest::invertOperand()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(QString::fromStdString(TEquation::InvertOperand(in.toStdString())), out);
    // Inverting twice must give back the input for every row, the empty name included.
    QCOMPARE(QString::fromStdString(TEquation::InvertOperand(TEquation::InvertOperand(in.toStdString()))), in);
}

void ProgrammeTest::hexToInt_data()
{
    // clang-format off
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("1A") << "1A" << 26;
    QTest::newRow("FF") << "FF" << 255;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("0") << "0" << 0;
    QTest::newRow("100") << "100" << 256;
    // 'a' is not read as a digit, so it repeats the 1 before it: "1a" gives 0x11.
    QTest::newRow("lower case repeats the digit before") << "1a" << 0x11;
    QTest::newRow("first character not a digit") << "xF" << 0x0F;
    // Eight F digits fill all 32 bits of the int, which reads as -1.
    QTest::newRow("eight digits") << "FFFFFFFF" << -1;
    // A ninth digit shifts the leading 1 out of the 32-bit result, leaving 0x23456789.
    QTest::newRow("longer text wraps around") << "123456789" << 0x23456789;
    // clang-format on
}

void ProgrammeTest::hexToInt()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(HexToInt(text.toStdString()), value);
}

void ProgrammeTest::deleteAndExchange()
{
    TProgramme p;
    p.Reset();
    for (const char* n : {"A", "B", "C"})
        p.AddEquation(MakeEquation(9, n));
    // Swapping indexes 1 and 2 puts C at 1; swapping again restores B.
    p.ExchangeEquations(1, 2);
    QCOMPARE(p.GetEquation(1)->GetNom(), std::string("C"));
    p.ExchangeEquations(1, 2);
    QCOMPARE(p.GetEquation(1)->GetNom(), std::string("B"));
    // Deleting index 0 shifts the remaining equations down by one.
    p.DeleteEquation(0);
    QCOMPARE(p.GetNbEquation(), 2);
    QCOMPARE(p.GetEquation(0)->GetNom(), std::string("B"));
    QCOMPARE(p.GetEquation(1)->GetNom(), std::string("C"));
}

void ProgrammeTest::copyIsDeep()
{
    TProgramme p;
    p.Reset();
    p.AddEquation(MakeEquation(12, "A"));
    // The copy duplicates the equations, so renaming or resetting the original leaves it intact.
    TProgramme copy = p;
    p.GetEquation(0)->SetNom("changed");
    p.Reset();
    QCOMPARE(copy.GetNbEquation(), 1);
    QCOMPARE(copy.GetEquation(0)->GetNom(), std::string("A"));
    // Type 12 has 3 slots, matching the shape table.
    QCOMPARE(copy.GetEquation(0)->GetNbBits(), 3);
}

void ProgrammeTest::adressage()
{
    // Lookups by name ignore case, including CP1252 accented letters such as é against É.
    TAdressage a;
    a.Add("pow1", "00");
    a.Add("Bpow1", "80");
    a.Add(Cp1252("Entrée"), "05");
    a.Add("POW1", "77"); // duplicate: the first wins
    a.Add("alias", "00");
    QCOMPARE(a.Value("POW1"), std::string("00"));
    QCOMPARE(a.Value(Cp1252("ENTRÉE")), std::string("05"));
    QCOMPARE(a.Value("absent"), std::string());
    // NameOfValue returns the first line holding that value, so pow1 wins over alias.
    QCOMPARE(a.NameOfValue("00"), std::string("pow1"));
    QCOMPARE(a.NameOfValue("0"), std::string()); // exact comparison
    // SetValue finds the line case-insensitively and keeps its stored spelling; an unknown name is
    // appended at the end.
    a.SetValue("Pow1", "10");
    QCOMPARE(a.Entries()[0], (IniLine{"pow1", "10"}));
    a.SetValue("nouveau", "11");
    QCOMPARE(a.Entries().back(), (IniLine{"nouveau", "11"}));
    // Six lines: the five Adds, the ignored duplicate POW1 among them, plus nouveau.
    QCOMPARE(a.Count(), 6);
}

void ProgrammeTest::cp1252RoundTrip()
{
    const QString text = QString::fromUtf8("Détection € œ Ÿ «»");
    const std::string bytes = ToCp1252(text);
    // Each character maps to exactly one CP1252 byte, so the byte count equals the QString length.
    QCOMPARE(int(bytes.size()), text.size());
    QCOMPARE(static_cast<unsigned char>(bytes[1]), 0xE9);
    // Index 10 is the euro sign, which CP1252 codes as 0x80.
    QCOMPARE(static_cast<unsigned char>(bytes[10]), 0x80);
    QCOMPARE(FromCp1252(bytes), text);
    // Hex2 pads to two uppercase digits but does not cut longer values: 256 gives "100".
    QCOMPARE(Hex2(10), std::string("0A"));
    QCOMPARE(Hex2(256), std::string("100"));
    // Comparison ignores case, so abc sorts before ABD either way round.
    QVERIFY(LessNoCase1252("abc", "ABD") && !LessNoCase1252("ABD", "abc"));
}

ZIV_TEST(ProgrammeTest)
#include "ProgrammeTest.moc"
