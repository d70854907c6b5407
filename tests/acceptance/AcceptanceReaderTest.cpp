// The acceptance test files as a person writes them: every step in French and English,
// names of the program or generic, and each line that cannot be read refused with its number.
#include "acceptance/AcceptanceTargets.h"
#include "common/Programs.h"
#include "common/TestRegistry.h"
#include "model/AcceptanceTest.h"
#include "model/Text.h"
#include "sim/VirtualBlock.h"

using namespace ziv;

// Lets TStepKind be a column type of the QTest data tables and be compared by QTEST.
Q_DECLARE_METATYPE(ziv::TStepKind)

namespace {

// The shipped addressing with the pump program, built once at the first call and shared by the
// tests that use no shown names.
const TAcceptanceNames& Names()
{
    static const TProgramme pump = test::PumpProgram();
    static const TAcceptanceNames names(sim::TVirtualBlock::ShippedAddressing(), pump);
    return names;
}

// A program named as the windows show it: key 1 "Touche_1" on the front panel, input 1
// "Entrée_1" on its 0V pin, input 3 "Niveau" on both pins, output 1 "Sortie_1".
const TAcceptanceNames& ShownNames()
{
    // Built once by a lambda run at the first call: the pump program with names put on a key and
    // on connector pins. The accented name is stored as CP1252, the program's text encoding.
    static const TProgramme programme = [] {
        TProgramme p = test::PumpProgram();
        p.Facade[size_t(FacadeBP(1))] = "Touche_1";
        p.Mic[size_t(MicENTM(1))] = ToCp1252(QStringLiteral("Entrée_1"));
        // Both pins of input 3 get the same name, so the name alone cannot tell them apart;
        // shownNamesAreOffered relies on this.
        p.Mic[size_t(MicENTM(3))] = "Niveau";
        p.Mic[size_t(MicENTP(3))] = "Niveau";
        p.Mic[size_t(MicPOW(1))] = "Sortie_1";
        return p;
    }();
    static const TAcceptanceNames names(sim::TVirtualBlock::ShippedAddressing(), programme);
    return names;
}

} // namespace

// Each slot is a test; a slot ending in _data fills the rows its namesake runs once per row.
class AcceptanceReaderTest : public QObject {
    Q_OBJECT
private slots:
    void steps_data();
    void steps();
    void refusals_data();
    void refusals();
    void commentsAndBlankLines();
    void unknownNameGivesClosestNames();
    void namesTheWindowsShow_data();
    void namesTheWindowsShow();
    void shownNamesAreOffered();
};

// Each row is one line of a file and the step it must give. Columns a kind does not use hold 0,
// -1, 0.0 or "", and steps still compares most of them.
void AcceptanceReaderTest::steps_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<TStepKind>("kind");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("value");
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("input");
    // Codes of the shipped table: ent2m 11, signal_bp1 18, signal_bp3 1A, pow1 00, pow2 01.
    // clang-format off
    QTest::newRow("mettre entree")    << "mettre Flotteur- 1"                       << TStepKind::Set       << 0x11 << true  << qint64(0)    << 0.0  << 0.0  << 0 << "ent2m";
    // Upper-case SET is read as mettre, and the generic name ent2m gives the same code 0x11 as
    // Flotteur- above.
    QTest::newRow("set generic")      << "SET ent2m 0"                              << TStepKind::Set       << 0x11 << false << qint64(0)    << 0.0  << 0.0  << 0 << "ent2m";
    // Key holds the key's number: signal_Arret has code 0x1A (signal_bp3) and key 3, and its input
    // stays empty because it is a key.
    QTest::newRow("mettre touche")    << "Mettre signal_Arret 1"                    << TStepKind::Set       << 0x1A << true  << qint64(0)    << 0.0  << 0.0  << 3 << "";
    // Bent1m gives 0x90 with input ent1m: the code of ent1m (0x10, see namesTheWindowsShow) plus
    // 0x80.
    QTest::newRow("mettre inverse")   << "mettre Bent1m 1"                          << TStepKind::Set       << 0x90 << true  << qint64(0)    << 0.0  << 0.0  << 0 << "ent1m";
    QTest::newRow("appuyer")          << "appuyer signal_Marche"                    << TStepKind::Press     << 0x18 << false << qint64(0)    << 0.0  << 0.0  << 1 << "";
    // The word "sur" after appuyer is accepted and gives the same step as without it.
    QTest::newRow("appuyer sur")      << "Appuyer sur signal_bp1"                   << TStepKind::Press     << 0x18 << false << qint64(0)    << 0.0  << 0.0  << 1 << "";
    QTest::newRow("press")            << "press signal_Marche"                      << TStepKind::Press     << 0x18 << false << qint64(0)    << 0.0  << 0.0  << 1 << "";
    QTest::newRow("attendre ms")      << "attendre 250 ms"                          << TStepKind::Wait      << -1   << false << qint64(250)  << 0.0  << 0.0  << 0 << "";
    // A decimal comma and no space before the unit: 1,5 s gives 1500 ms.
    QTest::newRow("wait s comma")     << "WAIT 1,5s"                                << TStepKind::Wait      << -1   << false << qint64(1500) << 0.0  << 0.0  << 0 << "";
    // The duration after "en" becomes Ms (2 s gives 2000), and Pompe2 resolves to pow2, 0x01.
    QTest::newRow("attendre que")     << "attendre que Pompe2 = 1 en 2 s"           << TStepKind::WaitUntil << 0x01 << true  << qint64(2000) << 0.0  << 0.0  << 0 << "";
    QTest::newRow("wait until")       << "wait until pompe2=0 within 300ms"         << TStepKind::WaitUntil << 0x01 << false << qint64(300)  << 0.0  << 0.0  << 0 << "";
    QTest::newRow("verifier que")     << "Vérifier que Pompe1 = 1 pendant 10 s"     << TStepKind::Check     << 0x00 << true  << qint64(10000)<< 0.0  << 0.0  << 0 << "";
    // vérifier without its accent is read like the accented word, and a zero duration is accepted.
    QTest::newRow("verifier sans accent") << "verifier que pow1 = 0 pendant 0 s"    << TStepKind::Check     << 0x00 << false << qint64(0)    << 0.0  << 0.0  << 0 << "";
    // A decimal point works as well as a comma: 0.5 s gives 500 ms.
    QTest::newRow("check")            << "check Pompe1 = 1 for 0.5 s"               << TStepKind::Check     << 0x00 << true  << qint64(500)  << 0.0  << 0.0  << 0 << "";
    // Voltages take a decimal comma and need no unit.
    QTest::newRow("tension virgule")  << "vérifier tension entre 11,5 et 13,8"      << TStepKind::Voltage   << -1   << false << qint64(0)    << 11.5 << 13.8 << 0 << "";
    // A "V" after a voltage, with or without a space, is accepted.
    QTest::newRow("voltage point V")  << "check voltage between 11.5 V and 14V"     << TStepKind::Voltage   << -1   << false << qint64(0)    << 11.5 << 14.0 << 0 << "";
    // Equal bounds are accepted; only a first bound above the second is refused (see refusals).
    QTest::newRow("la tension")       << "vérifier la tension entre 12 et 12"       << TStepKind::Voltage   << -1   << false << qint64(0)    << 12.0 << 12.0 << 0 << "";
    // clang-format on
}

void AcceptanceReaderTest::steps()
{
    QFETCH(QString, line);
    // The row is read as a whole file of one line, so the step's Line is 1 and its Text is the
    // line itself.
    const TAcceptanceTest test = ReadAcceptanceTest(line.toUtf8(), Names());
    QVERIFY2(test.Errors.isEmpty(), qPrintable(test.Errors.join(QLatin1Char('\n'))));
    QCOMPARE(test.Steps.size(), size_t(1));
    const TAcceptanceStep& step = test.Steps[0];
    QCOMPARE(step.Line, 1);
    QCOMPARE(step.Text, line);
    QTEST(step.Kind, "kind");
    QFETCH(TStepKind, kind);
    // Wait and Voltage rows hold -1 as code, and it is not compared for them.
    if (kind != TStepKind::Wait && kind != TStepKind::Voltage)
        QTEST(step.Code, "code");
    // Value is compared only for kinds whose line gives 0 or 1; Press rows hold false but are not
    // checked on it.
    if (kind == TStepKind::Set || kind == TStepKind::WaitUntil || kind == TStepKind::Check)
        QTEST(step.Value, "value");
    // Ms, volts, key and input are compared for every row, so a kind that does not use them must
    // leave them at 0, 0.0 and "".
    QTEST(step.Ms, "ms");
    QTEST(step.MinVolts, "low");
    QTEST(step.MaxVolts, "high");
    QTEST(step.Key, "key");
    QTEST(QString::fromStdString(step.Input), "input");
}

// Each row is a text and the start of the single error it must give. Errors name lines by their
// number in the file, with blank lines counted.
void AcceptanceReaderTest::refusals_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    // clang-format off
    QTest::newRow("unknown step")   << "attendre 1 s\nsauter Pompe1"              << "ligne 2 : « sauter » n'est pas une étape";
    QTest::newRow("value 2")        << "mettre Flotteur- 2"                      << "ligne 1 : la valeur doit être 0 ou 1, pas « 2 »";
    QTest::newRow("missing value")  << "\n\nset Flotteur-"                       << "ligne 3 : forme attendue : « mettre NOM 0|1 »";
    // An output's name cannot be set: the error says it is neither an input nor a key.
    QTest::newRow("output set")     << "mettre Pompe1 1"                         << "ligne 1 : « Pompe1 » n'est ni une entrée ni une touche";
    QTest::newRow("press an input") << "appuyer Flotteur-"                       << "ligne 1 : « Flotteur- » n'est pas une touche";
    QTest::newRow("press nothing")  << "press"                                   << "ligne 1 : forme attendue : « appuyer NOM »";
    // A duration needs its unit: a bare 5 is refused.
    QTest::newRow("no unit")        << "attendre 5"                              << "ligne 1 : durée « 5 » illisible";
    QTest::newRow("no time")        << "wait"                                    << "ligne 1 : il manque la durée";
    QTest::newRow("bad unit")       << "attendre que Pompe1 = 1 en 2 min"        << "ligne 1 : durée « 2 min » illisible";
    QTest::newRow("no en")          << "attendre que Pompe1 = 1 pendant 2 s"     << "ligne 1 : forme attendue : « attendre que NOM = 0|1 en T »";
    QTest::newRow("no equals")      << "check Pompe1 1 for 2 s"                  << "ligne 1 : forme attendue : « vérifier que NOM = 0|1 pendant T »";
    // Milliseconds must be whole: 0,5 ms is refused, while 1,5 s is read.
    QTest::newRow("fraction of ms") << "wait 0,5 ms"                             << "ligne 1 : durée « 0,5 ms » illisible";
    QTest::newRow("voltage form")   << "vérifier tension 12 13"                  << "ligne 1 : forme attendue : « vérifier tension entre X et Y »";
    QTest::newRow("voltage text")   << "check voltage between douze and 13"      << "ligne 1 : tension « douze » illisible";
    QTest::newRow("voltage order")  << "vérifier tension entre 14 et 12"         << "ligne 1 : la première tension doit être au plus égale à la seconde";
    QTest::newRow("not utf-8")      << QString::fromLatin1("attendre 1 s\nmettre \xE9 1") << "ligne 2 : texte qui n'est pas en UTF-8";
    // Only a comment and blank lines: the error concerns the whole file, so it has no line number.
    QTest::newRow("no step")        << "# rien\n\n"                              << "le fichier ne contient aucune étape";
    // clang-format on
}

void AcceptanceReaderTest::refusals()
{
    QFETCH(QString, text);
    QFETCH(QString, error);
    // Latin-1 bytes for the row that tests a text that is not UTF-8.
    const QByteArray bytes = QTest::currentDataTag() == QByteArray("not utf-8") ? text.toLatin1() : text.toUtf8();
    const TAcceptanceTest test = ReadAcceptanceTest(bytes, Names());
    QCOMPARE(test.Errors.size(), 1);
    // Only the start is compared, so the reader may add detail after the expected text.
    QVERIFY2(test.Errors[0].startsWith(error), qPrintable(test.Errors[0]));
}

void AcceptanceReaderTest::commentsAndBlankLines()
{
    // CRLF line ends, a comment after a step, a comment glued to the value, a line of spaces and a
    // tab, and a step in capitals must all read without error.
    const QByteArray text = "# Recette de la station de pompage\r\n"
                            "\r\n"
                            "  appuyer signal_Marche   # démarre la pompe 1\r\n"
                            "ATTENDRE QUE POMPE1 = 1 EN 100 MS\r\n"
                            "   \t\r\n"
                            "mettre Flotteur- 1#sans espace avant le commentaire\r\n"
                            "wait until Pompe2 = 1 within 2 s\r\n";
    const TAcceptanceTest test = ReadAcceptanceTest(text, Names());
    QVERIFY2(test.Errors.isEmpty(), qPrintable(test.Errors.join(QLatin1Char('\n'))));
    QCOMPARE(test.Steps.size(), size_t(4));
    QCOMPARE(test.Steps[0].Line, 3);
    // Text keeps the step without its leading spaces or its trailing comment.
    QCOMPARE(test.Steps[0].Text, QStringLiteral("appuyer signal_Marche"));
    QCOMPARE(test.Steps[1].Line, 4);
    // POMPE1 in capitals resolves to pow1, code 0x00, so names are matched whatever their case.
    QCOMPARE(test.Steps[1].Code, 0x00);
    QCOMPARE(test.Steps[2].Line, 6);
    // In "1#sans…" the 1 before # is still read as the value.
    QCOMPARE(test.Steps[2].Value, true);
    QCOMPARE(test.Steps[3].Line, 7);

    // Every line that cannot be read is told, not only the first, and no step runs then.
    const TAcceptanceTest bad = ReadAcceptanceTest("mettre x 1\nattendre 1 s\nwait 3 h\n", Names());
    QCOMPARE(bad.Errors.size(), 2);
    QVERIFY(bad.Errors[0].startsWith(QStringLiteral("ligne 1 ")));
    QVERIFY(bad.Errors[1].startsWith(QStringLiteral("ligne 3 ")));
}

void AcceptanceReaderTest::unknownNameGivesClosestNames()
{
    const TAcceptanceTest test = ReadAcceptanceTest("attendre 1 s\nattendre que Pompe3 = 1 en 1 s\n", Names());
    QCOMPARE(test.Errors.size(), 1);
    const QString e = test.Errors[0];
    QVERIFY2(e.startsWith(QStringLiteral("ligne 2 : le programme n'a pas de bit « Pompe3 » (noms proches : ")),
             qPrintable(e));
    // The close names are not checked in order, only that Pompe1 and Pompe2 are among them.
    QVERIFY2(e.contains(QStringLiteral("Pompe1")) && e.contains(QStringLiteral("Pompe2")), qPrintable(e));

    // A name like nothing the program has: no list of unrelated names.
    const TAcceptanceTest far = ReadAcceptanceTest("mettre zzzzzzzzzzzz 1", Names());
    // The whole list is compared, so no "noms proches" part may follow when no name is close.
    QCOMPARE(far.Errors, QStringList{QStringLiteral("ligne 1 : le programme n'a pas de bit « zzzzzzzzzzzz »")});
}

// A test written from what the windows show: a key by its front-panel name, an input by its
// connector's name (alone, or with the side the virtual panel shows), and the sentences
// people write ("mettre ent1p à 1"). The person at a block is asked for the key by its name
// on the panel, whatever name the line gave it.
void AcceptanceReaderTest::namesTheWindowsShow_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("value");
    QTest::addColumn<qint64>("ms");
    // The tag "instruction" holds what PhysicalInstruction must give, or "" for rows whose step is
    // checked only on code, value and time.
    QTest::addColumn<QString>("instruction"); // to the person at a block; "" for an expectation
    // Codes of the shipped table: ent1m 10, ent1p 14, ent3p 16, signal_bp1 18, pow1 00.
    // clang-format off
    QTest::newRow("key, panel name")      << "appuyer Touche_1"                   << 0x18 << false << qint64(0)    << "Appuyez sur la touche Touche_1 puis relâchez-la";
    // The panel name, the equation name (signal_ plus the panel name) and the generic name of the
    // same key all give 0x18 and the same instruction, which uses the panel name.
    QTest::newRow("key, equation name")   << "appuyer signal_Touche_1"            << 0x18 << false << qint64(0)    << "Appuyez sur la touche Touche_1 puis relâchez-la";
    QTest::newRow("key, generic name")    << "press signal_bp1"                   << 0x18 << false << qint64(0)    << "Appuyez sur la touche Touche_1 puis relâchez-la";
    // mettre with 1 on a key gives value true and a "hold the key" instruction rather than "press
    // and release". The lower-case touche_1 still matches.
    QTest::newRow("key held")             << "mettre touche_1 1"                  << 0x18 << true  << qint64(0)    << "Appuyez sur la touche Touche_1 et maintenez-la enfoncée";
    QTest::newRow("input, connector")     << "mettre Entrée_1 1"                  << 0x10 << true  << qint64(0)    << "Fermez l'entrée Entrée_1 (ent1m)";
    // "(0V)" picks the ent1m pin, and value 0 turns the instruction into "Ouvrez".
    QTest::newRow("input, panel side")    << "mettre Entrée_1 (0V) 0"             << 0x10 << false << qint64(0)    << "Ouvrez l'entrée Entrée_1 (ent1m)";
    QTest::newRow("input, equation name") << "mettre Entrée_1- 1"                 << 0x10 << true  << qint64(0)    << "Fermez l'entrée Entrée_1 (ent1m)";
    // "(+bat)" picks ent3p, 0x16, where Niveau alone would match both pins.
    QTest::newRow("both pins, +bat side") << "set Niveau (+bat) 1"                << 0x16 << true  << qint64(0)    << "Fermez l'entrée Niveau (ent3p)";
    // A pin with no name shown is told by its generic name alone, with nothing in brackets.
    QTest::newRow("mettre à")             << "mettre ent1p à 1"                   << 0x14 << true  << qint64(0)    << "Fermez l'entrée ent1p";
    QTest::newRow("set to")               << "set ent1p to 1"                     << 0x14 << true  << qint64(0)    << "Fermez l'entrée ent1p";
    // "=", "à" and "to" between name and value are read the same way.
    QTest::newRow("mettre =")             << "mettre Entrée_1 = 1"                << 0x10 << true  << qint64(0)    << "Fermez l'entrée Entrée_1 (ent1m)";
    QTest::newRow("vérifier est à")       << "vérifier que pow1 est à 1"          << 0x00 << true  << qint64(0)    << "";
    // The output's shown name Sortie_1 resolves to pow1, 0x00.
    QTest::newRow("check is")             << "check that Sortie_1 is 0"           << 0x00 << false << qint64(0)    << "";
    QTest::newRow("vérifier est pendant") << "vérifier que Sortie_1 est 1 pendant 2 s" << 0x00 << true << qint64(2000) << "";
    QTest::newRow("attendre que est à")   << "attendre que pow1 est à 1 en 1 s"   << 0x00 << true  << qint64(1000) << "";
    // clang-format on
}

void AcceptanceReaderTest::namesTheWindowsShow()
{
    QFETCH(QString, line);
    QFETCH(QString, instruction);
    // Uses the shown names, so panel and connector names resolve as well as equation and generic
    // ones.
    const TAcceptanceTest test = ReadAcceptanceTest(line.toUtf8(), ShownNames());
    QVERIFY2(test.Errors.isEmpty(), qPrintable(test.Errors.join(QLatin1Char('\n'))));
    QCOMPARE(test.Steps.size(), size_t(1));
    const TAcceptanceStep& step = test.Steps[0];
    QTEST(step.Code, "code");
    QTEST(step.Value, "value");
    QTEST(step.Ms, "ms");
    // Only rows with an instruction check what the person at a block is told.
    if (!instruction.isEmpty())
        QCOMPARE(PhysicalInstruction(step), instruction);
}

// A name that is not quite right is answered with the names the windows show.
void AcceptanceReaderTest::shownNamesAreOffered()
{
    // Reads one line with the shown names and returns its first error, or an empty string when
    // there is none.
    const auto errorOf = [](const char* line) {
        const TAcceptanceTest test = ReadAcceptanceTest(line, ShownNames());
        return test.Errors.value(0);
    };
    const QString key = errorOf("appuyer Touche_2");
    // The names offered begin with Touche_1, the key's panel name, so shown names are among those
    // proposed.
    QVERIFY2(
        key.startsWith(QStringLiteral("ligne 1 : le programme n'a pas de bit « Touche_2 » (noms proches : Touche_1")),
        qPrintable(key));
    // Both pins of input 3 bear "Niveau": the name alone does not say which.
    const QString both = errorOf("mettre Niveau 1");
    // Both pins are offered with their side, in the forms a line can use, as the "(+bat)" row
    // reads.
    QVERIFY2(both.contains(QStringLiteral("Niveau (0V)")) && both.contains(QStringLiteral("Niveau (+bat)")),
             qPrintable(both));
}

ZIV_TEST(AcceptanceReaderTest)
#include "AcceptanceReaderTest.moc"
