/*
 * Checks how a program is written to and read from its .KRV file. SaveToFile and ToFileBytes write
 * bracketed sections with CR LF line ends and Windows-1252 text, and LoadFromFile reads them back,
 * returning a problem list that is empty for a clean file. FullProgram() builds a program touching
 * every field and ComparePrograms() checks field by field. Most tests therefore save, load and
 * compare, and several save again to prove the bytes do not change. Others cover target naming,
 * failing saves that must change nothing, legacy and damaged input, and load time on huge files.
 */
#include "common/Files.h"
#include "common/TestRegistry.h"
#include "model/EquationShapes.h"
#include "model/Programme.h"
#include "model/Text.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <unistd.h>

using namespace ziv;
using namespace ziv::test;

namespace {

// A program using all 23 types, every text field and accented Windows-1252 names.
TProgramme FullProgram()
{
    // Reset first so every field not set below holds its reset value.
    TProgramme p;
    p.Reset();
    for (int i = 0; i < NbParametres; ++i)
        p.Parametres[size_t(i)] = Hex2(i * 13);
    p.NbTouches = 8;
    for (int i = 0; i < NbFacade; ++i)
        p.Facade[size_t(i)] = Cp1252("Touche_é") + std::to_string(i);
    for (int i = 0; i < NbMic; ++i)
        p.Mic[size_t(i)] = Cp1252("Pompe à eau ") + std::to_string(i);
    p.Resume = Cp1252("Résumé : délestage € œ");
    // The empty line, and the line shaped like a key and a section header, check that description
    // lines stay plain text.
    p.Fonctionnement = {Cp1252("Première ligne"), "", "x=y; [pas une section]"};
    p.ChargesOuvertes = {"a"};
    p.CoupureAuto = {Cp1252("Arrêt"), "b"};
    // One equation of each type, so every equation shape is written and read.
    for (int t = 0; t < NbEquationTypes; ++t) {
        auto* e = new TEquation;
        e->SetNom(Cp1252("Équation ") + std::to_string(t));
        e->SetType(t);
        for (int k = 1; k <= e->GetNbBits(); ++k)
            e->SetBit(k, k % 3 == 0 ? "Bpow" + std::to_string(k) : (k % 3 == 1 ? Cp1252("entrée") : "V"));
        p.AddEquation(e);
    }
    return p;
}

// QCOMPARE and QVERIFY return from this helper at the first difference; the calling test is marked
// failed but goes on after the call.
void ComparePrograms(const TProgramme& a, const TProgramme& b)
{
    // Counts are compared first so the loop never indexes past b's equations.
    QCOMPARE(a.GetNbEquation(), b.GetNbEquation());
    for (int i = 0; i < a.GetNbEquation(); ++i) {
        const TEquation& x = *a.GetEquation(i);
        const TEquation& y = *b.GetEquation(i);
        QCOMPARE(x.GetNom(), y.GetNom());
        QCOMPARE(x.GetType(), y.GetType());
        QCOMPARE(x.Bits, y.Bits);
    }
    QVERIFY(a.Parametres == b.Parametres);
    QVERIFY(a.Facade == b.Facade);
    QVERIFY(a.Mic == b.Mic);
    QCOMPARE(a.NbTouches, b.NbTouches);
    QCOMPARE(a.Fonctionnement, b.Fonctionnement);
    QCOMPARE(a.ChargesOuvertes, b.ChargesOuvertes);
    QCOMPARE(a.Delestage, b.Delestage);
    QCOMPARE(a.CoupureAuto, b.CoupureAuto);
    QCOMPARE(a.Resume, b.Resume);
    // NoSerie is compared too, so callers give the expected program the serial number the loaded
    // file carries.
    QCOMPARE(a.NoSerie, b.NoSerie);
}

// Makes a folder unwritable, also for root (immutable attribute), when the system allows it.
bool MakeUnwritable(const QString& dir)
{
    // Permission bits do not stop root, so for root the folder is made immutable; if chattr fails
    // the folder counts as not lockable.
    if (geteuid() == 0) {
        if (QProcess::execute("chattr", {"+i", dir}) != 0)
            return false;
    } else if (!QFile::setPermissions(dir, QFile::ReadOwner | QFile::ExeOwner)) {
        return false;
    }
    // A write that still succeeds means the lock did not take hold; the probe is removed and the
    // caller skips.
    QFile probe(dir + "/probe");
    if (probe.open(QIODevice::WriteOnly)) {
        probe.remove();
        return false;
    }
    return true;
}

// Undoes both kinds of lock so the temporary folder can be removed when the test ends.
void MakeWritable(const QString& dir)
{
    if (geteuid() == 0)
        QProcess::execute("chattr", {"-i", dir});
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

// Round trips, written layout, reading rules, legacy and damaged input, target naming and failing
// saves of the program file; the slots are defined below.
class ProgramFileTest : public QObject {
    Q_OBJECT
private slots:
    void roundTripIsByteIdentical();
    void textsWithBlanksAndQuotesSurvive_data();
    void textsWithBlanksAndQuotesSurvive();
    void writtenLayout();
    void loadsLegacyFile();
    void readingRules_data();
    void readingRules();
    void typeWithoutShapeIsReported();
    void emptyNameSurvivesSaveAndLoad();
    void targetName_data();
    void targetName();
    void targetPath_data();
    void targetPath();
    void overwriteLeavesNoSurplus();
    void failedSaveChangesNothing();
    void manyEquationsLoadInLinearTime();
    void damagedFiles_data();
    void damagedFiles();
    void unreadablePathIsReported();
};

void ProgramFileTest::roundTripIsByteIdentical()
{
    QTemporaryDir dir;
    TProgramme p = FullProgram();
    // A .txt name is saved under the same base name with .KRV, and the base name becomes the
    // serial number.
    QVERIFY(p.SaveToFile(dir.filePath("Pompe.txt")));
    QCOMPARE(p.NoSerie, std::string("Pompe"));
    const QByteArray first = ReadFile(dir.filePath("Pompe.KRV"));
    QVERIFY(!first.isEmpty());

    TProgramme q;
    // An empty problem list means a clean load.
    QVERIFY(q.LoadFromFile(dir.filePath("Pompe.KRV")).isEmpty());
    ComparePrograms(q, p);
    // Saving the loaded copy over the same file must give back exactly the first bytes.
    QVERIFY(q.SaveToFile(dir.filePath("Pompe.KRV")));
    QCOMPARE(ReadFile(dir.filePath("Pompe.KRV")), first);
    QVERIFY(first.contains("Nom=\xc9quation 3\r\n")); // bytes of the code page, not UTF-8
}

void ProgramFileTest::textsWithBlanksAndQuotesSurvive_data()
{
    // clang-format off
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("written"); // the value as it stands in the file
    // As the rows show, a text that starts and ends with the same quote, or starts or ends with a
    // blank, is written inside one more pair of double quotes; a quote at one end only or inside
    // is written as is.
    QTest::newRow("double quotes twice") << QByteArray("\"\"x\"\"") << QByteArray("\"\"\"x\"\"\"");
    QTest::newRow("single quotes") << QByteArray("'x'") << QByteArray("\"'x'\"");
    QTest::newRow("blanks around") << QByteArray("  x\t") << QByteArray("\"  x\t\"");
    QTest::newRow("one blank") << QByteArray(" ") << QByteArray("\" \"");
    QTest::newRow("a quote at one end only") << QByteArray("\"x") << QByteArray("\"x");
    QTest::newRow("quotes inside") << QByteArray("a \"b\" c") << QByteArray("a \"b\" c");
    // clang-format on
}

void ProgramFileTest::textsWithBlanksAndQuotesSurvive()
{
    // Every text goes through the same writer: a description line, a name, an operand,
    // a parameter, a front panel text.
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, written);
    const std::string t = text.toStdString();
    TProgramme p;
    p.Reset();
    p.Resume = t;
    // The same text goes into each kind of field, but only the RESUME line is checked in the
    // bytes; the others are checked by ComparePrograms after reload.
    p.Parametres[3] = t;
    p.Facade[0] = t;
    p.Delestage = {t, "b"};
    auto* e = new TEquation;
    e->SetNom(t);
    // Type 9 has two slots, as readingRules shows, so bits 1 and 2 fill the equation.
    e->SetType(9);
    e->SetBit(1, t);
    e->SetBit(2, "pow1");
    p.AddEquation(e);
    QTemporaryDir dir;
    QVERIFY(p.SaveToFile(dir.filePath("Texte.KRV")));
    const QByteArray first = ReadFile(dir.filePath("Texte.KRV"));
    QVERIFY(first.contains("\r\nRESUME=" + written + "\r\n"));
    TProgramme q;
    QVERIFY(q.LoadFromFile(dir.filePath("Texte.KRV")).isEmpty());
    ComparePrograms(q, p);
    QVERIFY(q.SaveToFile(dir.filePath("Texte.KRV")));
    QCOMPARE(ReadFile(dir.filePath("Texte.KRV")), first); // no change at each save
}

void ProgramFileTest::writtenLayout()
{
    TProgramme p;
    p.Reset();
    auto* e = new TEquation;
    e->SetNom("sortie");
    e->SetType(9);
    e->SetBit(1, "Bent1p");
    e->SetBit(2, "pow1");
    p.AddEquation(e);
    // ToFileBytes gives the file content without writing anything.
    const QByteArray bytes = p.ToFileBytes();
    // A reset program writes NO_SERIE=xxxxxxxx and an empty RESUME, empty parameters, TYPE=6,
    // front panel texts at NA and connector texts at NC.
    QVERIFY(bytes.startsWith("[BLOC]\r\nNO_SERIE=xxxxxxxx\r\nRESUME=\r\n"));
    QVERIFY(bytes.contains("[PARAMETRES]\r\nK00=\r\n"));
    // Parameter keys carry two upper-case hex digits, so K09 is followed by K0A.
    QVERIFY(bytes.contains("K09=\r\nK0A=\r\n"));
    QVERIFY(bytes.contains("[FACADE]\r\nTYPE=6\r\nBP1=NA\r\n"));
    QVERIFY(bytes.contains("LEDBP8=NA\r\nLEDT2=NA\r\n"));
    QVERIFY(bytes.contains("[MIC]\r\nPOW1=NC\r\n"));
    // ENT4P directly precedes ENT1M: all "P" inputs are written before the "M" ones.
    QVERIFY(bytes.contains("ENT4P=NC\r\nENT1M=NC\r\n"));
    QVERIFY(bytes.contains("[COUPURE_AUTO]\r\nNB_LIGNE=0\r\n"));
    // The equation sections come last, so the file ends with this equation's keys.
    QVERIFY(bytes.endsWith("[EQUATION0]\r\nNom=sortie\r\nType=9\r\nBit1=Bent1p\r\nBit2=pow1\r\n"));
    const int order[] = {int(bytes.indexOf("[BLOC]")),           int(bytes.indexOf("[PARAMETRES]")),
                         int(bytes.indexOf("[FACADE]")),         int(bytes.indexOf("[MIC]")),
                         int(bytes.indexOf("[FONCTIONNEMENT]")), int(bytes.indexOf("[CHARGES_OUVERTES]")),
                         int(bytes.indexOf("[DELESTAGE]")),      int(bytes.indexOf("[COUPURE_AUTO]")),
                         int(bytes.indexOf("[EQUATION0]"))};
    // With order[0] at 0 and the array sorted, no indexOf can be -1, so every section is present,
    // in this order, with [BLOC] first.
    QVERIFY(std::is_sorted(std::begin(order), std::end(order)) && order[0] == 0);
}

// A file as the earlier Windows tool wrote it: CR LF, mixed-case keys, accented names.
void ProgramFileTest::loadsLegacyFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Bloc.KRV");
    // Section and key names in mixed case, and text bytes of the code page.
    QVERIFY(WriteFile(path,
                      "[bloc]\r\nno_serie=12345678\r\nResume=Chauffage cabine \xe9t\xe9\r\n"
                      "[Parametres]\r\nk00=01\r\nK0a=FF\r\n"
                      "[facade]\r\ntype=8\r\nbp1=Feux\r\nLedBp1=Feux\r\n"
                      "[Mic]\r\nPow1=Pompe \xe0 eau\r\nEnt2p=Contact\r\n"
                      "[Fonctionnement]\r\nNb_Ligne=2\r\nLigne0=Mise en marche\r\nligne1=Arr\xeat\r\n"
                      "[equation0]\r\nnom=Pompe \xe0 eau\r\ntype=9\r\nbit1=Contact+\r\nBIT2=Pompe \xe0 eau\r\n"));
    TProgramme p;
    QVERIFY(p.LoadFromFile(path).isEmpty());
    QCOMPARE(p.NoSerie, std::string("12345678"));
    QCOMPARE(p.Resume, std::string("Chauffage cabine \xe9t\xe9"));
    // Keys are found regardless of case: k00 and K0a answer to K00 and K0A.
    QCOMPARE(p.Parametre("K00"), std::string("01"));
    QCOMPARE(p.Parametre("K0A"), std::string("FF"));
    // A parameter the file lacks reads as "0", a front panel text as "NA".
    QCOMPARE(p.Parametre("K11"), std::string("0"));
    QCOMPARE(p.NbTouches, 8);
    QCOMPARE(p.FacadeText("BP1"), std::string("Feux"));
    QCOMPARE(p.FacadeText("BP2"), std::string("NA"));
    QCOMPARE(p.MicText("POW1"), std::string("Pompe \xe0 eau"));
    QCOMPARE(p.MicText("ENT2P"), std::string("Contact"));
    // Ligne0 and ligne1 are both read, NB_LIGNE giving the count.
    QCOMPARE(p.Fonctionnement, (std::vector<std::string>{"Mise en marche", "Arr\xeat"}));
    QCOMPARE(p.GetNbEquation(), 1);
    QCOMPARE(p.GetEquation(0)->GetNom(), std::string("Pompe \xe0 eau"));
    QCOMPARE(p.GetEquation(0)->Bits, (std::vector<std::string>{"Contact+", "Pompe \xe0 eau"}));

    QVERIFY(p.SaveToFile(dir.filePath("Copie.KRV")));
    TProgramme q;
    q.LoadFromFile(dir.filePath("Copie.KRV"));
    // The copy's serial number comes from its file name, so the expected program takes "Copie"
    // before comparing.
    p.NoSerie = "Copie";
    ComparePrograms(q, p);
}

void ProgramFileTest::readingRules_data()
{
    // clang-format off
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("names");     // equations loaded
    QTest::addColumn<int>("firstSlots");        // slots of the first equation, -1 when none
    QTest::addColumn<int>("nbTouches");
    QTest::addColumn<int>("descriptionLines");

    // Without a TYPE key the front panel has 6 keys, and without NB_LIGNE the description has no
    // line.
    QTest::newRow("no equation") << QByteArray("[BLOC]\n") << QStringList{} << -1 << 6 << 0;
    // Equations are read from EQUATION0 up while each section exists; EQUATION1 is missing, so
    // EQUATION2 is never read.
    QTest::newRow("gap ends the list")
        << QByteArray("[EQUATION0]\nNom=a\nType=9\n[EQUATION2]\nNom=c\nType=9\n") << QStringList{"a"} << 2 << 6 << 0;
    // Without Type the equation is type 0, which has 11 slots, so Bit11 fits.
    QTest::newRow("missing type gives type 0")
        << QByteArray("[EQUATION0]\nNom=a\nBit11=out\n") << QStringList{"a"} << 11 << 6 << 0;
    QTest::newRow("non-numeric type gives type 0")
        << QByteArray("[EQUATION0]\nNom=a\nType=x\n") << QStringList{"a"} << 11 << 6 << 0;
    // An EQUATION section with neither Nom nor Type ends the list like a missing one; type 12 has
    // 3 slots.
    QTest::newRow("section without Nom nor Type ends the list")
        << QByteArray("[EQUATION0]\nNom=a\nType=12\n[EQUATION1]\nBit1=x\n[EQUATION2]\nNom=c\nType=9\n")
        << QStringList{"a"} << 3 << 6 << 0;
    QTest::newRow("TYPE 8") << QByteArray("[FACADE]\nTYPE=8\n") << QStringList{} << -1 << 8 << 0;
    QTest::newRow("TYPE empty") << QByteArray("[FACADE]\nTYPE=\n") << QStringList{} << -1 << 6 << 0;
    // TYPE keeps any number, not only 6 or 8, while an empty value falls back to 6.
    QTest::newRow("TYPE other number kept") << QByteArray("[FACADE]\nTYPE=7\n") << QStringList{} << -1 << 7 << 0;
    // NB_LIGNE alone sets the line count: 3 lines with only one LIGNE key, 1 line with two.
    QTest::newRow("NB_LIGNE beyond the keys")
        << QByteArray("[FONCTIONNEMENT]\nNB_LIGNE=3\nLIGNE0=a\n") << QStringList{} << -1 << 6 << 3;
    QTest::newRow("NB_LIGNE below the keys")
        << QByteArray("[FONCTIONNEMENT]\nNB_LIGNE=1\nLIGNE0=a\nLIGNE1=b\n") << QStringList{} << -1 << 6 << 1;
    // clang-format on
}

void ProgramFileTest::readingRules()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, names);
    QFETCH(int, firstSlots);
    QFETCH(int, nbTouches);
    QFETCH(int, descriptionLines);
    QTemporaryDir dir;
    QVERIFY(WriteFile(dir.filePath("p.KRV"), content));
    TProgramme p;
    p.LoadFromFile(dir.filePath("p.KRV"));
    QStringList got;
    for (int i = 0; i < p.GetNbEquation(); ++i)
        got << QString::fromStdString(p.GetEquation(i)->GetNom());
    QCOMPARE(got, names);
    // firstSlots is -1 when no equation loads, so GetEquation(0) is only called when one exists.
    if (firstSlots >= 0)
        QCOMPARE(p.GetEquation(0)->GetNbBits(), firstSlots);
    QCOMPARE(p.NbTouches, nbTouches);
    QCOMPARE(int(p.Fonctionnement.size()), descriptionLines);
}

// An equation type that has no shape is left out and reported; the equations after it load.
void ProgramFileTest::typeWithoutShapeIsReported()
{
    QTemporaryDir dir;
    // Types 23 and -4 have no shape: each is skipped and reported, and loading goes on with the
    // next section.
    QVERIFY(WriteFile(dir.filePath("p.KRV"),
                      "[EQUATION0]\nNom=a\nType=9\n[EQUATION1]\nNom=bad\nType=23\nBit1=x\n"
                      "[EQUATION2]\nNom=c\nType=12\n[EQUATION3]\nNom=neg\nType=-4\n"));
    TProgramme p;
    const QStringList problems = p.LoadFromFile(dir.filePath("p.KRV"));
    QCOMPARE(problems.size(), 2);
    // The report names the section, the type and the equation's name.
    QVERIFY(problems[0].contains("EQUATION1") && problems[0].contains("23") && problems[0].contains("bad"));
    QVERIFY(problems[1].contains("EQUATION3"));
    QCOMPARE(p.GetNbEquation(), 2);
    // With EQUATION1 skipped, c is the second loaded equation.
    QCOMPARE(p.GetEquation(1)->GetNom(), std::string("c"));
}

// An equation named after an output that has no name (read back from a block) has an
// empty name; saving and loading must not lose it nor the ones after it.
void ProgramFileTest::emptyNameSurvivesSaveAndLoad()
{
    QTemporaryDir dir;
    TProgramme p;
    p.Reset();
    // The middle equation still has its Type key, so its section does not end the list as one with
    // neither Nom nor Type would.
    for (const char* n : {"a", "", "c"}) {
        auto* e = new TEquation;
        e->SetNom(n);
        e->SetType(9);
        p.AddEquation(e);
    }
    QVERIFY(p.SaveToFile(dir.filePath("p.KRV")));
    TProgramme q;
    QVERIFY(q.LoadFromFile(dir.filePath("p.KRV")).isEmpty());
    QCOMPARE(q.GetNbEquation(), 3);
    QCOMPARE(q.GetEquation(1)->GetNom(), std::string());
    QCOMPARE(q.GetEquation(2)->GetNom(), std::string("c"));
}

void ProgramFileTest::targetName_data()
{
    // clang-format off
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("noSerie");
    // The last extension, in any case, becomes upper-case .KRV, and the name without it becomes
    // the serial number: x.y.txt gives x.y.KRV and x.y.
    QTest::newRow("no extension") << "Pompe" << "Pompe.KRV" << "Pompe";
    QTest::newRow("two dots") << "x.y.txt" << "x.y.KRV" << "x.y";
    QTest::newRow("lower-case krv") << "Bloc.krv" << "Bloc.KRV" << "Bloc";
    QTest::newRow("accented") << QString::fromUtf8("Élévateur.KRV") << QString::fromUtf8("Élévateur.KRV")
                              << QString::fromUtf8("Élévateur");
    // clang-format on
}

void ProgramFileTest::targetName()
{
    QFETCH(QString, given);
    QFETCH(QString, written);
    QFETCH(QString, noSerie);
    QTemporaryDir dir;
    TProgramme p;
    p.Reset();
    QVERIFY(p.SaveToFile(dir.filePath(given)));
    // Exactly one file in the folder: the target, with no temporary file left.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{written});
    // NoSerie holds code-page bytes, so it is converted back before comparing with the accented
    // QString.
    QCOMPARE(FromCp1252(p.NoSerie), noSerie);
}

void ProgramFileTest::targetPath_data()
{
    // clang-format off
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("target");
    QTest::newRow("bare name") << "Pompe.txt" << "Pompe.KRV";
    // Only the file name part changes: the dot in folder b.c is not taken as an extension.
    QTest::newRow("relative folder") << "a/b.c/Pompe" << "a/b.c/Pompe.KRV";
    QTest::newRow("current folder named") << "./Pompe.txt" << "./Pompe.KRV";
    // A file in the root keeps a single separator.
    QTest::newRow("root folder, no doubled separator") << "/Pompe.txt" << "/Pompe.KRV";
    // clang-format on
}

void ProgramFileTest::targetPath()
{
    QFETCH(QString, given);
    QFETCH(QString, target);
    QCOMPARE(TProgramme::KrvTarget(given), target);
}

void ProgramFileTest::overwriteLeavesNoSurplus()
{
    QTemporaryDir dir;
    // The full program writes many equations; the smaller save over it must leave none of them
    // behind.
    TProgramme big = FullProgram();
    QVERIFY(big.SaveToFile(dir.filePath("p.KRV")));
    TProgramme small;
    small.Reset();
    auto* e = new TEquation;
    e->SetNom("seule");
    e->SetType(12);
    small.AddEquation(e);
    QVERIFY(small.SaveToFile(dir.filePath("p.KRV")));
    TProgramme back;
    back.LoadFromFile(dir.filePath("p.KRV"));
    ComparePrograms(back, small);
    // The old file had EQUATION1 onward; its absence shows no old bytes remain past the new
    // content.
    QVERIFY(!ReadFile(dir.filePath("p.KRV")).contains("EQUATION1"));
}

// A save that fails leaves the target and the program untouched, leaves no temporary
// file and says where it could not write, and why.
void ProgramFileTest::failedSaveChangesNothing()
{
    QTemporaryDir dir;
    TProgramme p = FullProgram();
    p.NoSerie = "avant";
    QString error;

    // A missing folder fails, and the message names both the target and the folder with native
    // separators.
    QVERIFY(!p.SaveToFile(dir.filePath("absent/p.KRV"), &error));
    QCOMPARE(error,
             QString::fromUtf8("Impossible d'écrire dans %1 : le dossier %2 n'existe pas")
                 .arg(QDir::toNativeSeparators(dir.filePath("absent/p.KRV")),
                      QDir::toNativeSeparators(dir.filePath("absent"))));
    // A failed save leaves the serial number alone, where a successful one sets it to the file's
    // base name.
    QCOMPARE(p.NoSerie, std::string("avant"));

    QVERIFY(QDir(dir.path()).mkdir("folder.KRV")); // the target is a folder
    QVERIFY(!p.SaveToFile(dir.filePath("folder.KRV"), &error));
    QVERIFY2(error.endsWith(QString::fromUtf8(" : un dossier porte déjà ce nom")), qPrintable(error));
    // Not a single file in the temporary folder: the failed save created nothing beside the
    // blocking folder.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{});

    const QString locked = dir.filePath("locked");
    QVERIFY(QDir(dir.path()).mkdir("locked"));
    QVERIFY(WriteFile(locked + "/old.KRV", "[BLOC]\r\nNO_SERIE=ancien\r\n"));
    // If the folder cannot be locked, it is unlocked again before skipping so the temporary folder
    // can still be removed.
    if (!MakeUnwritable(locked)) {
        MakeWritable(locked);
        QSKIP("cannot make a folder unwritable here");
    }
    // Both saves run and all results are gathered while locked, and the folder is unlocked before
    // any check: a failing check returns at once and would leave a folder that cannot be removed.
    const bool intoFolder = p.SaveToFile(locked + "/new.KRV", &error);
    // error now holds this second save's message, the one checked below.
    const bool overFile = p.SaveToFile(locked + "/old.KRV", &error);
    // Hidden files are listed too, so a leftover temporary file would show.
    const QStringList left = QDir(locked).entryList(QDir::Files | QDir::Hidden);
    const QByteArray old = ReadFile(locked + "/old.KRV");
    MakeWritable(locked);
    QVERIFY(!intoFolder);
    QVERIFY(!overFile);
    QVERIFY2(
        error.startsWith(
            QString::fromUtf8("Impossible d'écrire dans %1 : ").arg(QDir::toNativeSeparators(locked + "/old.KRV"))),
        qPrintable(error));
    QVERIFY2(error.endsWith(QString::fromUtf8("est protégé en écriture")), qPrintable(error));
    QCOMPARE(left, QStringList{"old.KRV"});
    QCOMPARE(old, QByteArray("[BLOC]\r\nNO_SERIE=ancien\r\n"));
    QCOMPARE(p.NoSerie, std::string("avant"));
}

// Every key is found through an index: a damaged or generated file with a hundred thousand
// equation sections loads in a fraction of a second, not in minutes.
void ProgramFileTest::manyEquationsLoadInLinearTime()
{
    QTemporaryDir dir;
    QByteArray content;
    // Each section has a Nom, Type 9 and its two bits.
    const int count = 100000;
    for (int i = 0; i < count; ++i)
        content += "[EQUATION" + QByteArray::number(i) + "]\r\nNom=e" + QByteArray::number(i) +
            "\r\nType=9\r\nBit1=a\r\nBit2=b\r\n";
    QVERIFY(WriteFile(dir.filePath("p.KRV"), content));
    TProgramme p;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(p.LoadFromFile(dir.filePath("p.KRV")).isEmpty());
    // The elapsed time is printed on failure.
    QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(p.GetNbEquation(), count);
    // The last section must load whole, up to its second bit.
    QCOMPARE(p.GetEquation(count - 1)->GetNom(), std::string("e99999"));
    QCOMPARE(p.GetEquation(count - 1)->GetBit(2), std::string("b"));
}

// Broken files load what they hold, keep every byte of it, and say what they could not take.
void ProgramFileTest::damagedFiles_data()
{
    // clang-format off
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QList<QByteArray>>("names"); // names of the equations loaded
    QTest::addColumn<QStringList>("problems");    // a text each reported problem contains
    QTest::addColumn<int>("descriptionLines");

    QByteArray garbage;
    for (int i = 0; i < 4096; ++i)
        garbage += char((i * 7919) % 251); // every kind of byte, no line a section of ours
    // An empty file or pure garbage loads as an empty program with no problem reported.
    QTest::newRow("empty file") << QByteArray() << QList<QByteArray>{} << QStringList{} << 0;
    QTest::newRow("binary garbage") << garbage << QList<QByteArray>{} << QStringList{} << 0;
    // Garbage after a good equation does not cost that equation.
    QTest::newRow("garbage after a good equation")
        << "[EQUATION0]\r\nNom=a\r\nType=9\r\n" + garbage << QList<QByteArray>{"a"} << QStringList{} << 0;
    // The length 30 keeps the bytes after the NUL: 13 for the header line, 9 for the Nom line and
    // 8 for the Type line.
    QTest::newRow("NUL bytes kept")
        << QByteArray("[EQUATION0]\r\nNom=a\0b\r\nType=9\r\n", 30) << QList<QByteArray>{QByteArray("a\0b", 3)}
        << QStringList{} << 0;
    // A header missing its closing bracket still opens EQUATION0.
    QTest::newRow("header without closing bracket")
        << QByteArray("[EQUATION0\r\nNom=a\r\nType=9\r\n") << QList<QByteArray>{"a"} << QStringList{} << 0;
    // Keys before the first header belong to no section; EQUATION0 then has neither Nom nor Type
    // and yields nothing.
    QTest::newRow("keys before any section")
        << QByteArray("Nom=a\r\nType=9\r\n[EQUATION0]\r\n") << QList<QByteArray>{} << QStringList{} << 0;
    QTest::newRow("very long name") << "[EQUATION0]\r\nType=9\r\nNom=" + QByteArray(1 << 20, 'n') + "\r\n"
                                    << QList<QByteArray>{QByteArray(1 << 20, 'n')} << QStringList{} << 0;
    // A type that does not fit an int is reported as written; that equation is skipped and b after
    // it still loads.
    QTest::newRow("type too large for an integer")
        << QByteArray("[EQUATION0]\r\nNom=a\r\nType=99999999999\r\n[EQUATION1]\r\nNom=b\r\nType=9\r\n")
        << QList<QByteArray>{"b"} << QStringList{"99999999999"} << 0;
    QTest::newRow("type far below zero")
        << QByteArray("[EQUATION0]\r\nNom=a\r\nType=-99999999999999999999999\r\n") << QList<QByteArray>{}
        << QStringList{"-99999999999999999999999"} << 0;
    // An NB_LIGNE too large for an integer is reported, and the row expects the description to
    // stop at 10000 lines.
    QTest::newRow("NB_LIGNE too large for an integer")
        << QByteArray("[FONCTIONNEMENT]\r\nNB_LIGNE=99999999999\r\nLIGNE0=a\r\n") << QList<QByteArray>{}
        << QStringList{"NB_LIGNE=99999999999"} << 10000;
    // After the gap at EQUATION1 only a loads, and the later sections are reported together, with
    // their count, in one problem text.
    QTest::newRow("equations after a gap are reported")
        << QByteArray("[EQUATION0]\r\nNom=a\r\nType=9\r\n[equation2]\r\nNom=c\r\n[EQUATION03]\r\nType=9\r\n"
                      "[EQUATION4]\r\nBit1=x\r\n")
        << QList<QByteArray>{"a"} << QStringList{"EQUATION1 manque ou ne nomme aucune \u00e9quation : 2 section(s)"} << 0;
    // A negative NB_LIGNE gives no line and no problem.
    QTest::newRow("NB_LIGNE negative") << QByteArray("[FONCTIONNEMENT]\r\nNB_LIGNE=-5\r\nLIGNE0=a\r\n")
                                       << QList<QByteArray>{} << QStringList{} << 0;
    // clang-format on
}

void ProgramFileTest::damagedFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(QList<QByteArray>, names);
    QFETCH(QStringList, problems);
    QFETCH(int, descriptionLines);
    QTemporaryDir dir;
    QVERIFY(WriteFile(dir.filePath("p.KRV"), content));
    TProgramme p;
    const QStringList got = p.LoadFromFile(dir.filePath("p.KRV"));
    // Sizes are compared first so the loop stays within got.
    QCOMPARE(got.size(), problems.size());
    for (int i = 0; i < problems.size(); ++i)
        QVERIFY2(got[i].contains(problems[i]), qPrintable(got[i]));
    QList<QByteArray> loaded;
    for (int i = 0; i < p.GetNbEquation(); ++i)
        loaded << QByteArray::fromStdString(p.GetEquation(i)->GetNom());
    QCOMPARE(loaded, names);
    QCOMPARE(int(p.Fonctionnement.size()), descriptionLines);

    // What was loaded saves and loads back the same.
    QVERIFY(p.SaveToFile(dir.filePath("q.KRV")));
    TProgramme q;
    QVERIFY(q.LoadFromFile(dir.filePath("q.KRV")).isEmpty());
    // The saved copy's serial number comes from q.KRV, so the expected program takes it.
    p.NoSerie = "q";
    ComparePrograms(q, p);
}

// A path that exists but cannot be read (here a folder) reads as an empty program, and
// the caller learns why; a missing file reads as empty without complaint.
void ProgramFileTest::unreadablePathIsReported()
{
    QTemporaryDir dir;
    // A folder named like a program file exists but cannot be read as one.
    QVERIFY(QDir(dir.path()).mkdir("dossier.KRV"));
    TProgramme p;
    const QStringList problems = p.LoadFromFile(dir.filePath("dossier.KRV"));
    QCOMPARE(problems,
             QStringList{QString::fromUtf8("Impossible d'ouvrir le fichier %1")
                             .arg(QDir::toNativeSeparators(dir.filePath("dossier.KRV")))});
    // The failed load leaves a reset program: no equation and the reset serial number.
    QCOMPARE(p.GetNbEquation(), 0);
    QCOMPARE(p.NoSerie, std::string("xxxxxxxx"));
    // A missing file gives no problem and leaves the reset values, parameters reading "0".
    QVERIFY(p.LoadFromFile(dir.filePath("absent.KRV")).isEmpty());
    QCOMPARE(p.Parametre("K00"), std::string("0"));
}

ZIV_TEST(ProgramFileTest)
#include "ProgramFileTest.moc"
