// A program file against a block's read-back: the alignment of the equations (edited,
// added, removed, moved, a longer program in the block), the parameters, the verdict and
// the lines that say each difference.
#include "model/Comparison.h"
#include "common/TestRegistry.h"
#include "model/Dictionary.h"
#include "model/Text.h"

#include <sstream>

using namespace ziv;

namespace {

TAdressage Table()
{
    TAdressage t;
    for (const auto& [name, code] : std::vector<std::pair<const char*, const char*>>{{"pow1", "00"},
                                                                                     {"pow2", "01"},
                                                                                     {"ent1m", "10"},
                                                                                     {"Bent1m", "90"},
                                                                                     {"ent2m", "11"},
                                                                                     {"ent3m", "12"},
                                                                                     {"Bent3m", "92"},
                                                                                     {"led_b2", "21"},
                                                                                     {"mem1", "30"},
                                                                                     {"V", "7F"},
                                                                                     {"F", "FF"}})
        t.Add(name, code);
    return t;
}

TEquation* Equation(int type, const std::string& operands, const std::string& name)
{
    auto* e = new TEquation;
    e->SetType(type);
    std::istringstream in(operands);
    int k = 1;
    for (std::string w; in >> w;)
        e->SetBit(k++, w);
    e->SetNom(name);
    return e;
}

// Three equations: pow1 := ent1m; pow2 := ent1m . ent2m . /ent3m; led_b2 := mem1 . V.
TProgramme File()
{
    TProgramme p;
    p.Reset();
    p.AddEquation(Equation(9, "ent1m pow1", "sortie 1"));
    p.AddEquation(Equation(1, "ent1m ent2m Bent3m pow2", "sortie 2"));
    p.AddEquation(Equation(12, "mem1 V led_b2", "voyant"));
    for (auto& k : p.Parametres)
        k = "00";
    p.Parametres[1] = "3";
    p.Parametres[4] = "0a";
    return p;
}

// The block's image: the file's equations in the order the words give ("1'": the second
// with its slot 2 changed to ent1m, "2t": the third as a type 9, "x": an equation the file
// does not have), and the file's parameters with those of overrides ("K05=07").
TBlockImage Block(const std::string& words, const std::string& overrides)
{
    const TProgramme file = File();
    const std::vector<TStoredEquation> stored = StoredEquations(file, Table());
    TBlockImage image;
    std::istringstream in(words);
    for (std::string w; in >> w;) {
        if (w == "x") {
            image.Equations.push_back({9, {0x11, 0x30}});
            continue;
        }
        TStoredEquation e = stored[size_t(w[0] - '0')];
        if (w.size() > 1 && w[1] == '\'')
            e.Codes[1] = 0x10;
        if (w.size() > 1 && w[1] == 't')
            e = {9, {0x30, 0x21}};
        image.Equations.push_back(e);
    }
    image.Parametres = {"00", "03", "00", "00", "0A", "00", "00", "00", "00",
                        "00", "00", "00", "00", "00", "00", "00", "00", "00"};
    std::istringstream o(overrides);
    for (std::string w; o >> w;)
        image.Parametres[size_t(std::stoi(w.substr(1, 2), nullptr, 16))] = w.substr(4);
    return image;
}

// One letter per row: = same, o operands, t type, f file only, b block only, m moved.
QString Kinds(const TComparison& c)
{
    QString out;
    for (const TEquationRow& r : c.Rows)
        out += QLatin1Char("=otfbm"[r.Kind]);
    return out;
}

} // namespace

class ComparisonTest : public QObject {
    Q_OBJECT
private slots:
    void init() { SetCurrentDico(nullptr); }

    void alignment_data()
    {
        QTest::addColumn<QString>("block");
        QTest::addColumn<QString>("parameters");
        QTest::addColumn<QString>("kinds");
        QTest::addColumn<int>("differences");
        QTest::addColumn<QString>("firstLine");
        // clang-format off
        QTest::newRow("identical")      << "0 1 2"     << ""        << "==="   << 0 << "";
        QTest::newRow("one operand")    << "0 1' 2"    << ""        << "=o="   << 1
            << "Équation n° 2 « sortie 2 » (n° 2 dans le bloc), position 2 : fichier « ent2m » (code 11), bloc code 10 « ent1m ».";
        QTest::newRow("one parameter")  << "0 1 2"     << "K05=07"  << "==="   << 1 << "Paramètre K05 : fichier 00, bloc 07.";
        QTest::newRow("type differs")   << "0 1 2t"    << ""        << "==t"   << 1
            << "Équation n° 3 « voyant » (n° 3 dans le bloc) : type 12 dans le fichier, type 9 dans le bloc.";
        QTest::newRow("added in block") << "0 x 1 2"   << "K01=04"  << "=b=="  << 2
            << "Équation n° 2 du bloc (type 9) : dans le bloc seulement.";
        QTest::newRow("removed")        << "0 2"       << "K01=02"  << "=f="   << 2
            << "Équation n° 2 « sortie 2 » : dans le fichier seulement.";
        QTest::newRow("moved")          << "1 2 0"     << ""        << "m==m"  << 1
            << "Équation n° 1 « sortie 1 » : le bloc la tient à la place n° 3.";
        QTest::newRow("longer in block")<< "0 1 2 x x" << "K01=05"  << "===bb" << 3
            << "Équation n° 4 du bloc (type 9) : dans le bloc seulement.";
        QTest::newRow("empty block")    << ""          << "K01=00"  << "fff"   << 4
            << "Équation n° 1 « sortie 1 » : dans le fichier seulement.";
        QTest::newRow("edited and added") << "0 1' x 2" << "K01=04" << "=ob="  << 3 << "";
        // clang-format on
    }
    void alignment()
    {
        QFETCH(QString, block);
        QFETCH(QString, parameters);
        QFETCH(QString, kinds);
        QFETCH(int, differences);
        QFETCH(QString, firstLine);
        const TProgramme file = File();
        const TComparison c = CompareWithBlock(file, Table(), Block(block.toStdString(), parameters.toStdString()));
        QCOMPARE(Kinds(c), kinds);
        QCOMPARE(c.Differences(), differences);
        QCOMPARE(c.Identical(), differences == 0);
        const QStringList lines = DifferenceLines(c, file);
        QCOMPARE(lines.isEmpty(), differences == 0);
        if (!firstLine.isEmpty())
            QCOMPARE(lines.value(0), firstLine);
        QCOMPARE(VerdictText(c),
                 differences == 0
                     ? QStringLiteral("Le bloc contient le programme de ce fichier.")
                     : QStringLiteral("Le bloc ne contient pas ce programme : %1 différence(s).").arg(differences));
    }

    // A parameter the block did not give, or one the file holds as no byte, is a
    // difference, never taken as equal.
    void unreadableParameters()
    {
        TProgramme file = File();
        file.Parametres[2] = "xyz";
        TBlockImage image = Block("0 1 2", "");
        image.Parametres[3] = "";
        const TComparison c = CompareWithBlock(file, Table(), image);
        QVERIFY(c.Parameters[2].Differs);
        QVERIFY(c.Parameters[3].Differs);
        QCOMPARE(c.Differences(), 2);
        QVERIFY(DifferenceLines(c, file).contains(QStringLiteral("Paramètre K02 : fichier ?, bloc 00.")));
    }

    // An operand of the file without code can never match the block.
    void operandWithoutCode()
    {
        TProgramme file = File();
        file.Equations[0]->SetBit(1, "inconnu");
        const TComparison c = CompareWithBlock(file, Table(), Block("0 1 2", ""));
        QCOMPARE(Kinds(c), QStringLiteral("o=="));
        QCOMPARE(c.Rows[0].Operands[0].FileCode, -1);
        QCOMPARE(c.Rows[0].Operands[0].BlockCode, 0x10);
    }
};

ZIV_TEST(ComparisonTest)
#include "ComparisonTest.moc"
