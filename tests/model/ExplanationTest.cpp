// Why a bit is on or off, on snapshots: a blocking inverted contact, a path that drives, a
// chain through two equations down to an input, two equations writing one coil, parallel
// paths, an inverted coil, a latch; the closest names to a name that is not known.
#include "model/Explanation.h"
#include "common/TestRegistry.h"
#include "model/Dictionary.h"
#include "model/Text.h"

#include <sstream>

using namespace ziv;

namespace {

// Operand names and the byte codes the tests give them. Code and Name both search this table from
// the start. Every code here is below 0x80, so adding 0x80 can mark an inverted form without
// clashing with another entry.
const std::vector<std::pair<std::string, int>> kNames = {
    {"pow1", 0x00},  {"pow2", 0x01},       {"pow3", 0x02},       {"ent1m", 0x10},  {"ent2m", 0x11},
    {"ent3m", 0x12}, {"ent4m", 0x13},      {"signal_bp1", 0x18}, {"led_b2", 0x21}, {"mem1", 0x30},
    {"mem2", 0x31},  {"fin_tempo1", 0x3C}, {"V", 0x7F}};

// Turns an operand word into its code. An exact name wins first. Otherwise a word longer than one
// letter that starts with 'B' is the inverted form of the rest: "Bent2m" gives 0x11 + 0x80 = 0x91.
// "F" gives 0xFF, and any other word gives -1.
int Code(const std::string& operand)
{
    const bool inverted = operand.size() > 1 && operand[0] == 'B';
    for (const auto& [n, c] : kNames) {
        if (n == operand)
            return c;
        if (inverted && n == operand.substr(1))
            return c + 0x80;
    }
    if (operand == "F")
        return 0xFF;
    return -1;
}

// Reverse lookup for the explanations: it returns the first name holding the code. Inverted codes,
// 0xFF and codes outside the table get an empty name.
std::string Name(int code)
{
    for (const auto& [n, c] : kNames)
        if (c == code)
            return n;
    return {};
}

// Builds a stored equation of the given type from operand words separated by blanks, coded in
// their order. For example, Eq(9, "Bent2m led_b2") holds the codes {0x91, 0x21}. An unknown word
// is stored as -1.
TStoredEquation Eq(int type, const std::string& operands)
{
    TStoredEquation e{type, {}};
    std::istringstream in(operands);
    for (std::string w; in >> w;)
        e.Codes.push_back(Code(w));
    return e;
}

// The program the snapshots come from.
std::vector<TStoredEquation> Program()
{
    // Order matters: the expected texts number equations by their position from 1, and equation 5
    // decides pow2 only because it comes after equation 4.
    return {
        Eq(9, "Bent2m led_b2"), // 1: led_b2 := /ent2m
        Eq(12, "ent1m ent3m mem1"), // 2: mem1 := ent1m . ent3m
        Eq(9, "mem1 pow1"), // 3: pow1 := mem1
        Eq(9, "ent1m pow2"), // 4: pow2 := ent1m
        Eq(9, "ent3m pow2"), // 5: pow2 := ent3m (wins)
        Eq(2, "V ent1m ent2m signal_bp1 ent4m pow3"), // 6: pow3 := V . (ent1m . ent2m + signal_bp1 . ent4m)
        Eq(9, "ent1m Bmem2"), // 7: mem2 := /ent1m (inverted coil)
        Eq(12, "fin_tempo1 F ent4m"), // 8: writes an input: listed as its writer
    };
}

// The snapshot after one cycle with the inputs named on.
TWorkingBits Snapshot(const QString& on)
{
    TWorkingBits bits;
    for (const QString& n : on.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        bits.Write(Code(n.toStdString()), true);
    // V (0x7F) is on in every snapshot because equation 6 starts both its paths with V; with V
    // off, pow3 could never be 1.
    bits.Write(0x7F, true);
    // One run of the whole program, so each bit a test asks about holds the value the last
    // equation writing it gave.
    RunEquations(Program(), bits);
    return bits;
}

} // namespace

class ExplanationTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test and row, so the texts come out in the French the expected strings are
    // written in.
    void init() { SetCurrentDico(nullptr); }

    void explanations_data()
    {
        QTest::addColumn<QString>("on");
        QTest::addColumn<QString>("bit");
        QTest::addColumn<QString>("expected");
        // With ent2m on, the contact /ent2m is open, so led_b2 is 0. The explanation then follows
        // ent2m down to the input that sets it.
        QTest::newRow("inverted contact blocks") << "ent2m"
                                                 << "led_b2"
                                                 << "led_b2 est à 0 : écrit par l'équation n° 1.\n"
                                                    "  led_b2 est à 0 : ent2m (inversé) est à 1\n"
                                                    "    ent2m est à 1 : entrée du connecteur, aucune équation ne "
                                                    "l'écrit.";
        QTest::newRow("path drives") << ""
                                     << "led_b2"
                                     << "led_b2 est à 1 : écrit par l'équation n° 1.\n"
                                        "  led_b2 est à 1 : le chemin ent2m (inversé) est fermé.";
        QTest::newRow("chain through two equations")
            << "ent1m"
            << "pow1"
            << "pow1 est à 0 : écrit par l'équation n° 3.\n"
               "  pow1 est à 0 : mem1 est à 0\n"
               "    mem1 est à 0 : écrit par l'équation n° 2.\n"
               "      mem1 est à 0 : ent3m est à 0\n"
               "        ent3m est à 0 : entrée du connecteur, aucune équation ne l'écrit.";
        // With only ent1m on, equation 4 would give 1 and equation 5 gives 0 (ent3m is off). Both
        // writers are listed, and only the last one is traced as the cause.
        QTest::newRow("two writers, the last wins")
            << "ent1m"
            << "pow2"
            << "pow2 est à 0 : écrit par 2 équations (n° 4, n° 5) ; la dernière, n° 5, l'emporte.\n"
               "  Équation n° 4 : elle donnerait 1, une équation après elle écrit le même bit.\n"
               "    pow2 serait à 1 : le chemin ent1m est fermé.\n"
               "  Équation n° 5 (la dernière) : elle donne 0.\n"
               "    pow2 est à 0 : ent3m est à 0\n"
               "      ent3m est à 0 : entrée du connecteur, aucune équation ne l'écrit.";
        // Each path lacks one contact: ent2m on the first, ent4m on the second. Each missing
        // contact is traced separately, and ent4m leads through equation 8 to fin_tempo1.
        QTest::newRow("parallel paths")
            << "ent1m signal_bp1"
            << "pow3"
            << "pow3 est à 0 : écrit par l'équation n° 6.\n"
               "  pow3 est à 0 : ent2m est à 0 (chemin 1 : V · ent1m · ent2m)\n"
               "    ent2m est à 0 : entrée du connecteur, aucune équation ne l'écrit.\n"
               "  pow3 est à 0 : ent4m est à 0 (chemin 2 : V · signal_bp1 · ent4m)\n"
               "    ent4m est à 0 : écrit par l'équation n° 8.\n"
               "      ent4m est à 0 : fin_tempo1 est à 0\n"
               "        fin_tempo1 est à 0 : fin de temporisation, durée réglée par les paramètres K04 à K07, aucune "
               "équation ne l'écrit.";
        QTest::newRow("inverted coil") << "ent1m"
                                       << "mem2"
                                       << "mem2 est à 0 : écrit par l'équation n° 7.\n"
                                          "  mem2 est à 0 : le chemin ent1m est fermé (bobine inversée).";
        QTest::newRow("a key nobody writes") << "signal_bp1"
                                             << "signal_bp1"
                                             << "signal_bp1 est à 1 : touche de la façade, aucune équation ne "
                                                "l'écrit.";
    }
    void explanations()
    {
        QFETCH(QString, on);
        QFETCH(QString, bit);
        QFETCH(QString, expected);
        // The last argument gives each code its role through its name. The "entrée du connecteur"
        // and "touche de la façade" parts of the expected texts come from that role.
        const TExplanation x = ExplainBit(Code(bit.toStdString()), Program(), Snapshot(on), Name,
                                          [](int code) { return RoleOfGenericName(Name(code)); });
        const QString actual = x.Text().join(QLatin1Char('\n'));
        // Prints the whole text on a mismatch, since QCOMPARE alone does not make a multi-line
        // difference easy to read.
        if (actual != expected.trimmed())
            qWarning("%s", qPrintable(actual));
        QCOMPARE(actual, expected.trimmed());
    }

    // In English the equations' numbers read "no. 5", never "n° 5".
    void sharedCoilInEnglish()
    {
        auto english = std::make_shared<TDico>();
        // Language 1 of the Dico.ini that sits in the build directory.
        english->LoadDico(QStringLiteral(ZIV_BIN_DIR "/Dico.ini"), 1);
        SetCurrentDico(english);
        const QString text = ExplainBit(Code("pow2"), Program(), Snapshot("ent1m"), Name).Text().join('\n');
        // Puts back no dictionary before checking, so a failing check does not leave the English
        // one current.
        SetCurrentDico(nullptr);
        QVERIFY2(text.contains(QStringLiteral("(no. 4, no. 5)")) && !text.contains(QStringLiteral("n°")),
                 qPrintable(text));
    }

    // A snapshot the program cannot give (the block runs another program, or an input
    // changed during the read) is said, not explained away.
    void snapshotThatDisagrees()
    {
        TWorkingBits bits = Snapshot("ent1m");
        // Forces a value that equation 3 cannot give on this snapshot. The second line of the text
        // (index 1) must then be the warning.
        bits.Write(Code("pow1"), true); // pow1 := mem1, and mem1 is 0
        const QStringList text = ExplainBit(Code("pow1"), Program(), bits, Name).Text();
        QCOMPARE(text.value(1),
                 QStringLiteral("  Attention : sur cette lecture, l'équation n° 3 donnerait 0 mais le "
                                "bloc donne 1 : une entrée a changé pendant la lecture, ou le bloc ne "
                                "contient pas ce programme."));
    }

    // A latch (mem1 := ent1m + mem1) is explained once, without looping.
    void latchEndsOnce()
    {
        // One equation with two paths, V · mem1 · V and V · ent1m · V, whose coil mem1 is also
        // read by its own first path.
        const std::vector<TStoredEquation> latch = {Eq(2, "V mem1 V ent1m V mem1")};
        TWorkingBits bits;
        bits.Write(0x7F, true);
        const TExplanation x = ExplainBit(Code("mem1"), latch, bits, Name);
        // Writers holds positions counted from 0, while the text counts equations from 1.
        QCOMPARE(x.Writers, std::vector<int>{0});
        QCOMPARE(x.Text().join(QLatin1Char('\n')),
                 QStringLiteral("mem1 est à 0 : écrit par l'équation n° 1.\n"
                                "  mem1 est à 0 : mem1 est à 0 (chemin 1 : V · mem1 · V)\n"
                                "  mem1 est à 0 : ent1m est à 0 (chemin 2 : V · ent1m · V)\n"
                                "    ent1m est à 0 : aucune équation ne l'écrit."));
    }

    // The largest program (256 bytes of one-contact equations, each reading the bit the
    // one before wrote) is followed down to its first bit. Its time is measured by
    // ziv_bench_compare.
    void longestChain()
    {
        std::vector<TStoredEquation> chain;
        for (int i = 0; i < 85; ++i) // 85 x 3 bytes
            chain.push_back(TStoredEquation{9, {0x20 + i, 0x21 + i}});
        const TExplanation x = ExplainBit(0x20 + 85, chain, TWorkingBits{}, Name);
        // Two lines for each equation (its writer and its cause), plus one for bit 0x20, which no
        // equation writes: 2 × 85 + 1 = 171.
        QCOMPARE(int(x.Lines.size()), 2 * 85 + 1);
        QVERIFY(x.Lines.back().Text.contains(QStringLiteral("aucune équation")));
    }

    // The developer's warning: an operand and its inverted form write one bit; an operand
    // without code counts by its name.
    void sharedCoils_data()
    {
        QTest::addColumn<QString>("coils");
        QTest::addColumn<QString>("warning");
        QTest::newRow("none") << "pow1 pow2 led_b2"
                              << "";
        QTest::newRow("twice") << "pow1 pow2 pow1"
                               << "Attention : pow1 est écrit par les équations n° 1, n° 3 ; seule la dernière "
                                  "(n° 3) compte.";
        QTest::newRow("inverted form") << "Bpow2 pow1 pow2"
                                       << "Attention : pow2 est écrit par les équations n° 1, n° 3 ; seule la "
                                          "dernière (n° 3) compte.";
        QTest::newRow("without code") << "sortie pow1 sortie mem1 sortie"
                                      << "Attention : sortie est écrit par les équations n° 1, n° 3, n° 5 ; seule "
                                         "la dernière (n° 5) compte.";
    }
    void sharedCoils()
    {
        QFETCH(QString, coils);
        QFETCH(QString, warning);
        TAdressage table;
        for (const auto& [n, c] : kNames) {
            // Each name and its B-form go into the table, the inverted one 0x80 higher, so that
            // "Bpow2" and "pow2" can be recognised as one bit.
            table.Add(n, Hex2(c));
            table.Add("B" + n, Hex2(c + 0x80));
        }
        TProgramme p;
        p.Reset();
        // Each coil becomes a type-9 equation from ent1m to that coil, numbered by its order from
        // 1.
        for (const QString& coil : coils.split(QLatin1Char(' '))) {
            auto* e = new TEquation;
            e->SetType(9);
            e->SetBit(1, "ent1m");
            e->SetBit(2, coil.toStdString());
            p.AddEquation(e);
        }
        // The "none" row expects an empty warning when no bit has more than one writer.
        QCOMPARE(SharedCoilsWarning(SharedCoils(p, table)), warning);
    }

    void closestNames()
    {
        const std::vector<std::string> names = {"pow1", "pow2", "ent1m", "led_b2", "mem1", "marche"};
        // The case of "POW3" does not keep pow1 and pow2 from being closest. The last argument is
        // how many names these calls get back.
        QCOMPARE(ClosestNames("POW3", names, 2), (std::vector<std::string>{"pow1", "pow2"}));
        QCOMPARE(ClosestNames("led_b", names, 1), (std::vector<std::string>{"led_b2"}));
        // Two swapped letters still lead to the intended name.
        QCOMPARE(ClosestNames("marhce", names, 1), (std::vector<std::string>{"marche"}));
    }
};

ZIV_TEST(ExplanationTest)
#include "ExplanationTest.moc"
