// ziv8o5 compare and why against the virtual block's executable over a pseudo-terminal: the
// verdict and exit status as cmp gives them, the differences in words and as JSON, no verdict
// from a block that is missing or stops during the read, a file that does not load; why a
// bit is off, and the closest names to a name the program does not have.
#include "common/CliSupport.h"
#include "common/PtySupport.h"
#include "common/TestRegistry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace ziv::test;

namespace {

// A block holding Program (flashed by the command line itself).
struct FlashedBench {
    // block is declared before bench, so it is built first and bench's initializer can read its
    // path; members are built in declaration order.
    TBlockProcess block;
    CliBench bench;

    // By default the block runs with no busy time.
    explicit FlashedBench(const QStringList& blockArgs = {"--busy-ms", "0"})
        : block(blockArgs)
        , bench(block.Path())
    {
        // Only the file is written here; the block holds the program once Flash() has run.
        bench.Write("p.KRV", Program);
    }
    // Flash() calls bench.Cli directly, without the "--wait 1" that Cli() adds for the commands
    // under test.
    bool Flash() const { return bench.Cli({"flash", bench.Path("p.KRV")}).code == 0; }
    CliRun Cli(const QStringList& args) const { return bench.Cli(QStringList{"--wait", "1"} + args); }
};

} // namespace

class CliCompareTest : public QObject {
    Q_OBJECT
private slots:
    // Each row replaces from by to in the program text to make the file compared with the flashed
    // block, and an empty from compares the program itself. Exit codes follow cmp: 0 when the
    // same, 1 when different.
    void compare_data()
    {
        QTest::addColumn<QByteArray>("from"); // replaced in the flashed program...
        QTest::addColumn<QByteArray>("to"); // ...by this, in the file compared
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("out");
        QTest::newRow("identical") << QByteArray() << QByteArray() << 0
                                   << "Le bloc contient le programme de ce fichier.\n";
        // Only the name differs, so the verdict is still "same", with a note that names and
        // descriptions are not compared.
        QTest::newRow("names only in the file") << QByteArray("Nom=Pompe") << QByteArray("Nom=Pompe principale") << 0
                                                << "Non comparés : les noms, les descriptions";
        // A single operand difference gives the equation, its number in the block, the position
        // and both codes with their names.
        QTest::newRow("one operand") << QByteArray("Bit1=ent1p") << QByteArray("Bit1=ent2p") << 1
                                     << "Équation n° 1 « Pompe » (n° 1 dans le bloc), position 1 : fichier « ent2p » "
                                        "(code 15), bloc code 14 « ent1p ».";
        QTest::newRow("one parameter") << QByteArray("K0D=7") << QByteArray("K0D=8") << 1
                                       << "Paramètre K0D : fichier 08, bloc 07.";
        // The file gains an [EQUATION2] section, which is reported as equation n° 3: sections
        // count from 0, the report from 1.
        QTest::newRow("an equation more in the file")
            << QByteArray("K01=02")
            << QByteArray("K01=03") + "\r\n[EQUATION2]\r\nNom=y\r\nType=9\r\nBit1=V\r\nBit2=pow2" << 1
            << "Équation n° 3 « y » : dans le fichier seulement.";
    }
    void compare()
    {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(int, code);
        QFETCH(QString, out);
        FlashedBench b;
        QVERIFY(b.Flash());
        // replace() changes every occurrence of from, not just the first.
        QByteArray file = Program;
        if (!from.isEmpty())
            file.replace(from, to);
        b.bench.Write("q.KRV", file);
        const CliRun r = b.Cli({"compare", b.bench.Path("q.KRV")});
        QVERIFY2(r.code == code, r.err + r.out);
        const QString text = QString::fromUtf8(r.out);
        QVERIFY2(text.contains(out), qPrintable(text));
        // The verdict comes first.
        QVERIFY(
            text.startsWith(code == 0 ? QStringLiteral("Le bloc contient") : QStringLiteral("Le bloc ne contient")));
        // The parameter table appears whatever the verdict, here with K00 equal on both sides.
        QVERIFY(text.contains(QStringLiteral("Paramètres (fichier/bloc) : K00 07/07")));
    }

    void compareAsJson()
    {
        FlashedBench b;
        QVERIFY(b.Flash());
        QByteArray file = Program;
        file.replace("Bit1=ent1p", "Bit1=ent2p");
        b.bench.Write("q.KRV", file);
        const CliRun r = b.Cli({"compare", b.bench.Path("q.KRV"), "--json"});
        QCOMPARE(r.code, 1);
        // The verdict also comes as JSON, with codes given as strings and names alongside.
        const QJsonObject o = QJsonDocument::fromJson(r.out).object();
        QCOMPARE(o["verdict"].toString(), QStringLiteral("different"));
        QCOMPARE(o["differences"].toInt(), 1);
        const QJsonObject e = o["equations"].toArray().at(0).toObject();
        QCOMPARE(e["kind"].toString(), QStringLiteral("operands"));
        const QJsonObject d = e["operands"].toArray().at(0).toObject();
        QCOMPARE(d["fileOperand"].toString(), QStringLiteral("ent2p"));
        QCOMPARE(d["blockCode"].toString(), QStringLiteral("14"));
        QCOMPARE(d["blockName"].toString(), QStringLiteral("ent1p"));
        // All 18 parameters are listed, not only those that differ.
        QCOMPARE(o["parameters"].toArray().size(), 18);
    }

    // No verdict, exit 2: a block that does not answer, one that stops during the read
    // (the message says how far it got), a file that does not load, wrong use.
    void noVerdict_data()
    {
        QTest::addColumn<QStringList>("blockArgs");
        QTest::addColumn<QString>("file"); // "" : the program
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<QString>("err");
        QTest::newRow("silent block") << QStringList{"--silent"} << QString() << QStringList()
                                      << "Pas de verdict : le bloc n'a pas répondu.";
        // The block falls silent partway through, and the message says how far the read got: 9 of
        // 18 parameters and no equations.
        QTest::newRow("stops during the read")
            << QStringList{"--silent-after", "10"} << QString() << QStringList()
            << "La lecture du bloc s'est arrêtée après 9 paramètre(s) sur 18 et 0 équation(s) sur 0 : pas de verdict.";
        QTest::newRow("not a program") << QStringList() << "[AUTRE]\r\nx=1\r\n"
                                       << QStringList() << "n'est pas un programme ZIV8O5";
        QTest::newRow("missing file") << QStringList() << "-" << QStringList() << "Ce fichier n'existe pas!";
        // The parameters of this file load, but its equation section does not, so it counts as a
        // file that does not load.
        QTest::newRow("file read in part") << QStringList() << "[PARAMETRES]\r\nK01=01\r\n[EQUATION0]\r\nType=40\r\n"
                                           << QStringList() << "Erreur dans";
        // "--watch" is not an option of compare, so it is wrong use.
        QTest::newRow("wrong use") << QStringList() << QString() << QStringList{"--watch"} << "usage";
    }
    void noVerdict()
    {
        QFETCH(QStringList, blockArgs);
        QFETCH(QString, file);
        QFETCH(QStringList, extra);
        QFETCH(QString, err);
        TBlockProcess block(blockArgs);
        CliBench bench(block.Path());
        bench.Write("p.KRV", file.isEmpty() ? Program : file.toUtf8());
        // "-" stands for a path that is never written.
        const QString path = file == QLatin1String("-") ? bench.Path("absent.KRV") : bench.Path("p.KRV");
        const CliRun r = bench.Cli(QStringList{"--wait", "1", "compare", path} + extra);
        QVERIFY2(r.code == 2, r.err);
        QVERIFY2(QString::fromUtf8(r.err).contains(err), r.err);
        // No verdict line reaches standard output, only the reason on standard error.
        QVERIFY(!r.out.startsWith("Le bloc"));
    }

    // A port that does not open is trouble too, as JSON when asked.
    void portThatDoesNotOpen()
    {
        // No block process is needed: the port path does not exist.
        CliBench bench(QStringLiteral("/dev/ziv-no-such-port"));
        bench.Write("p.KRV", Program);
        const CliRun r = bench.Cli({"--wait", "1", "compare", bench.Path("p.KRV"), "--json"});
        QCOMPARE(r.code, 2);
        // Even on trouble, "--json" prints an object on standard output, with verdict "trouble".
        QCOMPARE(QJsonDocument::fromJson(r.out).object()["verdict"].toString(), QStringLiteral("trouble"));
    }

    // Each row sets block inputs, asks why a bit has its value, and expects the explanation as a
    // tree that indents each level by two spaces.
    void why_data()
    {
        QTest::addColumn<QStringList>("inputs");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("off, input open") << QStringList() << "pow1"
                                         << "pow1 est à 0 : écrit par l'équation n° 1.\n"
                                            "  pow1 est à 0 : ent1p est à 0\n"
                                            "    ent1p est à 0 : entrée du connecteur, aucune équation ne l'écrit.\n";
        QTest::newRow("on") << QStringList{"entree ent1p 1"} << "pow1"
                            << "pow1 est à 1 : écrit par l'équation n° 1.\n"
                               "  pow1 est à 1 : le chemin ent1p est fermé.\n";
        // ent2m is wired inverted, so the input at 1 opens the path and led_b1 stays at 0.
        QTest::newRow("inverted contact") << QStringList{"entree ent2m 1"} << "led_b1"
                                          << "led_b1 est à 0 : écrit par l'équation n° 2.\n"
                                             "  led_b1 est à 0 : ent2m (inversé) est à 1\n";
    }
    void why()
    {
        QFETCH(QStringList, inputs);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        FlashedBench b;
        QVERIFY(b.Flash());
        for (const QString& line : inputs)
            b.block.Tell(line);
        b.block.Ask(QStringLiteral("bit ent1p")); // the inputs are taken
        const CliRun r = b.Cli({"why", name, b.bench.Path("p.KRV")});
        QVERIFY2(r.code == 0, r.err);
        const QString text = QString::fromUtf8(r.out);
        // Every answer starts with how long ago the working memory was read.
        QVERIFY2(text.startsWith(QStringLiteral("Lecture de la mémoire de travail il y a ")), qPrintable(text));
        QVERIFY2(text.contains(expected), qPrintable(text));
    }

    // No flash is done: the unknown name is refused by the program file's names, with five close
    // names suggested.
    void whyUnknownName()
    {
        FlashedBench b;
        const CliRun r = b.Cli({"why", "pow13", b.bench.Path("p.KRV")});
        QCOMPARE(r.code, 2);
        QVERIFY2(QString::fromUtf8(r.err).contains(QStringLiteral("Le programme n'a pas de bit « pow13 ». Noms "
                                                                  "proches : pow1, pow3, pow10, pow11, pow12.")),
                 r.err);
    }
};

ZIV_TEST(CliCompareTest)
#include "CliCompareTest.moc"
