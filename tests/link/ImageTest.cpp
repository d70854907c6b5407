// The program image: the record list, the refusals before anything is sent, the parse
// back, FindOperandName and the program's digest.
#include "common/TestRegistry.h"
#include "link/ProgramDigest.h"
#include "link/ProgramImage.h"
#include "model/Text.h"

using namespace ziv;

namespace {

// Builds the addressing table the tests share. Code "00" is listed twice (pow1, then alias), so
// lookups show that the name listed first wins. "5" is a malformed code that the refusals expect
// to be quoted back. The accented name is stored in Cp1252.
TAdressage SmallTable()
{
    TAdressage t;
    t.Add("ent1p", "14");
    t.Add("Bent1p", "94");
    t.Add("pow1", "00");
    t.Add("Bpow1", "80");
    t.Add("alias", "00"); // shares the code of pow1, listed after it
    t.Add("x05", "05");
    t.Add("y83", "83");
    t.Add("V", "7F");
    t.Add("F", "FF");
    t.Add("bad", "5"); // not two digits
    t.Add(Cp1252("éclairage"), "0B");
    return t;
}

TEquation* Eq(int type, std::vector<std::string> bits, std::string nom = "")
{
    auto* e = new TEquation;
    e->SetType(type);
    for (size_t k = 0; k < bits.size(); ++k)
        e->SetBit(static_cast<int>(k) + 1, bits[k]);
    // When no name is given, the equation takes its last operand as its name: Eq(9, {"x05",
    // "y83"}) is named "y83".
    e->SetNom(nom.empty() && !bits.empty() ? bits.back() : nom);
    return e;
}

// Every parameter is set to "00" so that only K01 differs between tests. Parametres[1] is K01.
TProgramme WithParams(const char* k01 = "00")
{
    TProgramme p;
    p.Reset();
    for (auto& k : p.Parametres)
        k = "00";
    p.Parametres[1] = k01;
    return p;
}

} // namespace

class ImageTest : public QObject {
    Q_OBJECT
private slots:
    void recordsOfEmptyProgram();
    void recordsOfEquations();
    void parameterRecords();
    void parameterBytes_data();
    void parameterBytes();
    void refusals_data();
    void refusals();
    void parseBack();
    void parseStops_data();
    void parseStops();
    void findOperandName();
    void digestOfKnownBytes();
    void digestFollowsWhatIsWritten_data();
    void digestFollowsWhatIsWritten();
};

// Each record is "]:", then a byte count, a four-digit address, a record type and the data. The
// first record carries 0x10 = 16 parameters at 01AF. The second carries 2 parameters at 01BF. The
// last is the end record.
void ImageTest::recordsOfEmptyProgram()
{
    const TProgramme p = WithParams();
    QCOMPARE(
        BuildRecordList(p, SmallTable()),
        (std::vector<std::string>{"]:1001AF0000000000000000000000000000000000", "]:0201BF000000", "]:00000001FF"}));
}

void ImageTest::recordsOfEquations()
{
    TProgramme p = WithParams("02");
    p.AddEquation(Eq(9, {"x05", "y83"}));
    p.AddEquation(Eq(0, {"V", "F", "ent1p", "Bent1p", "pow1", "Bpow1", "V", "F", "V", "F", "pow1"}));
    p.AddEquation(Eq(12, {"V", "Bent1p", Cp1252("éclairage")}));
    const auto lines = BuildRecordList(p, SmallTable());
    // The six records are the two parameter records, one record per equation, and the end record.
    QCOMPARE(lines.size(), size_t(6));
    // The type-9 equation is written at address 0000 as 3 bytes: its type 09, then the codes of
    // x05 and y83.
    QCOMPARE(lines[2], std::string("]:030000000905") + "83");
    // This record holds 12 bytes at address 0003: type 00, then the eleven operand codes in bit
    // order (V, F, ent1p, Bent1p, pow1, Bpow1, V, F, V, F, pow1 give 7F FF 14 94 00 80 7F FF 7F FF
    // 00).
    QCOMPARE(lines[3], std::string("]:0C0003000") + "07FFF149400807FFF7FFF00");
    QCOMPARE(lines[4], std::string("]:04000F000C7F940B")); // after 3 + 12 bytes
    QCOMPARE(lines.back(), std::string("]:00000001FF"));
}

void ImageTest::parameterRecords()
{
    TProgramme p = WithParams();
    for (int i = 0; i < NbParametres; ++i)
        p.Parametres[static_cast<size_t>(i)] = Hex2(i + 1);
    const auto lines = BuildRecordList(p, SmallTable());
    // Hex2(i + 1) fills K00..K11 with 01..12. K00..K0F go to the 01AF record and K10, K11 to the
    // 01BF record.
    QCOMPARE(lines[0], std::string("]:1001AF000102030405060708090A0B0C0D0E0F10"));
    QCOMPARE(lines[1], std::string("]:0201BF001112"));
}

void ImageTest::parameterBytes_data()
{
    // clang-format off
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("sent"); // "" : refused
    QTest::newRow("two digits") << "7E" << "7E";
    QTest::newRow("file default 0") << "0" << "00";
    QTest::newRow("one digit") << "A" << "0A";
    QTest::newRow("never validated") << "" << "00";
    QTest::newRow("lower case") << "7e" << "7E";
    QTest::newRow("FF") << "FF" << "FF";
    QTest::newRow("above FF") << "100" << "";
    QTest::newRow("not hexadecimal") << "1G" << "";
    QTest::newRow("blank inside") << "1 " << "";
    QTest::newRow("decimal word") << "12.5" << "";
    // clang-format on
}

// First checks how ParameterByte normalises the text. Then it puts the same text in K0D and checks
// that DownloadRefusal names K0D when the text is refused. Otherwise it checks that the byte is
// written into the first record.
void ImageTest::parameterBytes()
{
    QFETCH(QString, text);
    QFETCH(QString, sent);
    QCOMPARE(QString::fromStdString(ParameterByte(text.toStdString())), sent);
    TProgramme p = WithParams();
    p.Parametres[0x0D] = text.toStdString();
    const QString refusal = DownloadRefusal(p, SmallTable());
    QCOMPARE(refusal.isEmpty(), !sent.isEmpty());
    if (sent.isEmpty())
        QVERIFY2(refusal.contains("K0D"), qPrintable(refusal));
    else
        QCOMPARE(BuildRecordList(p, SmallTable())[0].substr(10 + 2 * 0x0D, 2), sent.toStdString());
}

void ImageTest::refusals_data()
{
    // clang-format off
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("mentions");
    QTest::newRow("operand without code") << 0 << QStringList{"inconnu_x", "n° 2", "ADRESSAGE"};
    QTest::newRow("code not two digits") << 1 << QStringList{"bad", "« 5 »"};
    QTest::newRow("over 256 bytes") << 2 << QStringList{"259 octets", "256"};
    QTest::newRow("empty operand slot") << 3 << QStringList{"position 2"};
    QTest::newRow("type without shape") << 4 << QStringList{"type inconnu (23)"};
    QTest::newRow("exactly 256 bytes is fine") << 5 << QStringList{};
    // clang-format on
}

void ImageTest::refusals()
{
    QFETCH(int, kind);
    QFETCH(QStringList, mentions);
    TProgramme p = WithParams();
    p.AddEquation(Eq(9, {"x05", "pow1"}));
    switch (kind) {
    // The unknown operand is bit 2, which is why the refusal must mention "n° 2".
    case 0: p.AddEquation(Eq(12, {"V", "inconnu_x", "pow1"}, "Chauffage")); break;
    case 1: p.AddEquation(Eq(9, {"bad", "pow1"})); break;
    case 2:
    case 5:
        // 3 + 16 x 16 = 259 bytes; without the first equation, 256.
        for (int i = 0; i < 16; ++i)
            p.AddEquation(Eq(22, std::vector<std::string>(15, "V")));
        // Index 0 is the type-9 equation added before the switch. Removing its 3 bytes leaves
        // exactly 256, which must not be refused.
        if (kind == 5)
            p.DeleteEquation(0);
        break;
    case 3: p.AddEquation(Eq(12, {"V", "", "pow1"})); break;
    // This equation has a type and no operands at all.
    case 4: {
        auto* e = new TEquation;
        e->SetType(23);
        p.AddEquation(e);
        break;
    }
    }
    const QString refusal = DownloadRefusal(p, SmallTable());
    QCOMPARE(refusal.isEmpty(), mentions.isEmpty());
    for (const QString& m : mentions)
        QVERIFY2(refusal.contains(m), qPrintable(refusal));
}

void ImageTest::parseBack()
{
    // Two equations of types 9 and 12; memory beyond them is never read.
    std::map<int, std::string> memory = {{0, "09"}, {1, "14"}, {2, "00"}, {3, "0C"}, {4, "7F"}, {5, "94"}, {6, "42"}};
    std::vector<int> reads;
    const auto readByte = [&](int a) {
        reads.push_back(a);
        // Any address not in the map reads as FF.
        return memory.count(a) ? memory[a] : std::string("FF");
    };
    TProgramme p = WithParams();
    std::vector<std::string> seen;
    QString stop;
    const int n = ParseEquations(
        readByte, 2, SmallTable(), p, [&](const TEquation& e) { seen.push_back(e.GetNom()); }, &stop);
    QCOMPARE(n, 2);
    QVERIFY(stop.isEmpty());
    QCOMPARE(reads, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    QCOMPARE(p.GetEquation(0)->GetBit(1), std::string("ent1p"));
    QCOMPARE(p.GetEquation(0)->GetBit(2), std::string("pow1")); // not "alias", listed later
    QCOMPARE(p.GetEquation(1)->GetBit(2), std::string("Bent1p"));
    QCOMPARE(p.GetEquation(1)->GetNom(), std::string("")); // code 42 has no name
    QCOMPARE(seen, (std::vector<std::string>{"pow1", ""}));

    TProgramme none = WithParams();
    reads.clear();
    // A count of zero reads nothing. An empty callback and a null stop pointer are accepted.
    QCOMPARE(ParseEquations(readByte, 0, SmallTable(), none, {}, nullptr), 0);
    QVERIFY(reads.empty());
}

void ImageTest::parseStops_data()
{
    // clang-format off
    QTest::addColumn<QString>("typeByte"); // type of the second equation
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("kept");
    QTest::addColumn<QString>("reason");
    QTest::newRow("type 23") << "17" << 3 << 1 << "type 23";
    QTest::newRow("type FF") << "FF" << 2 << 1 << "type 255";
    QTest::newRow("runs past memory") << "09" << 200 << 85 << "256 octets";
    // clang-format on
}

// A type-9 equation takes 3 bytes, so address 0 and every multiple of 3 are type positions. A type
// of 17 or FF is not recognised, so parsing stops after the first equation. With type 09
// throughout, 85 equations fill bytes 0..254. The 86th would end at byte 257, past 256 bytes, so
// 85 are kept.
void ImageTest::parseStops()
{
    QFETCH(QString, typeByte);
    QFETCH(int, count);
    QFETCH(int, kept);
    QFETCH(QString, reason);
    // The first equation is a type 9 at 0x00; then typeByte at every type position.
    const auto readByte = [&](int a) -> std::string {
        if (a == 0)
            return "09";
        if (a % 3 == 0)
            return typeByte.toStdString();
        return "00";
    };
    TProgramme p = WithParams();
    QString stop;
    QCOMPARE(ParseEquations(readByte, count, SmallTable(), p, {}, &stop), kept);
    QCOMPARE(p.GetNbEquation(), kept);
    QVERIFY2(stop.contains(reason), qPrintable(stop));
}

void ImageTest::findOperandName()
{
    const TAdressage t = SmallTable();
    QCOMPARE(FindOperandName(t, "00"), std::string("pow1"));
    QCOMPARE(FindOperandName(t, "0B"), Cp1252("éclairage"));
    // Code "0b" finds no name because the comparison is exact, and the table holds "0B".
    QCOMPARE(FindOperandName(t, "0b"), std::string()); // exact comparison
    QCOMPARE(FindOperandName(t, "77"), std::string());
    TAdressage withEmpty = t;
    withEmpty.Add("vide", "");
    // A name whose code is empty is never returned, even for an empty code.
    QCOMPARE(FindOperandName(withEmpty, ""), std::string()); // an unread byte names nothing
}

ZIV_TEST(ImageTest)
#include "ImageTest.moc"

void ImageTest::digestOfKnownBytes()
{
    // The equation's type and codes, then K00..K11: 09 05 83, 00 02 00 ... 00.
    TProgramme p = WithParams("02");
    p.AddEquation(Eq(9, {"x05", "y83"}));
    // The digest is compared as 64 hexadecimal characters.
    QCOMPARE(ProgramDigest(p, SmallTable()),
             QStringLiteral("c8d42abffb2494070744cace550b319ea4d3430c5c07fd5fc038848b8b22a2f8"));
    // ShortDigest keeps the first 16 characters of the full digest.
    QCOMPARE(ShortDigest(ProgramDigest(p, SmallTable())), QStringLiteral("c8d42abffb249407"));
    // A program that cannot be sent has none.
    p.AddEquation(Eq(9, {"x05", "bad"}));
    // One operand with the malformed code "5" is enough to make the whole digest empty.
    QCOMPARE(ProgramDigest(p, SmallTable()), QString());
}

void ImageTest::digestFollowsWhatIsWritten_data()
{
    QTest::addColumn<int>("change");
    QTest::addColumn<bool>("same");
    QTest::newRow("an equation's name") << 0 << true;
    QTest::newRow("the descriptions and the serial number") << 1 << true;
    QTest::newRow("a parameter written in lower case") << 2 << true;
    QTest::newRow("an operand") << 3 << false;
    QTest::newRow("a parameter") << 4 << false;
    QTest::newRow("two equations swapped") << 5 << false;
    QTest::newRow("an equation's type") << 6 << false;
}

// make(c) builds the same two-equation program each time, with the one change selected by c.
// make(-1) is the baseline. The digest must ignore names, descriptions, the serial number and the
// case of parameter text. It must change with operands, parameter values, equation order and
// equation types.
void ImageTest::digestFollowsWhatIsWritten()
{
    QFETCH(int, change);
    QFETCH(bool, same);
    const auto make = [](int c) {
        TProgramme p = WithParams("03");
        // "7e" and "7E" must give the same digest, since a parameter is sent in upper case.
        p.Parametres[5] = c == 2 ? "7e" : "7E";
        p.Parametres[6] = c == 4 ? "7F" : "7E";
        p.AddEquation(Eq(9, {"x05", c == 3 ? "ent1p" : "y83"}, c == 0 ? "renamed" : ""));
        p.AddEquation(Eq(c == 6 ? 3 : 1, {"ent1p", "Bent1p", "V", "pow1"}));
        if (c == 5)
            p.ExchangeEquations(0, 1);
        if (c == 1) {
            p.Facade[0] = "Marche";
            p.Mic[0] = "Pompe";
            p.NoSerie = "12345678";
            p.Resume = "Pompe de relevage";
            p.Fonctionnement = {"Demarre au niveau haut"};
        }
        return p;
    };
    const QString before = ProgramDigest(make(-1), SmallTable());
    // A baseline of 64 characters shows that this program can be sent, so an unequal digest cannot
    // just be an empty one.
    QCOMPARE(before.size(), 64);
    QCOMPARE(ProgramDigest(make(change), SmallTable()) == before, same);
}
