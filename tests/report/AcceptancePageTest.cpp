// The technical file's page "Recette": the last acceptance test run at a block, kept beside
// the program, printed when it was made for that program and that block, read back from the
// PDF that ziv8o5 pdf writes.
#include "common/Programs.h"
#include "common/TestRegistry.h"
#include "model/AcceptanceRun.h"
#include "report/PdfText.h"

#include <QProcess>
#include <QTemporaryDir>

using namespace ziv;
using namespace ziv::test;

namespace {

TAcceptanceReport KeptRun(const TProgramme& programme, const QString& port, const QString& who)
{
    TAcceptanceReport r;
    r.Program = QStringLiteral("POMPES.KRV");
    r.ProgramKey = ProgramDigest(programme);
    r.Target = port;
    r.Serial = "00012345";
    r.Date = QDateTime(QDate(2026, 12, 13), QTime(9, 30, 5));
    r.Operator = who;
    r.Outcome = TStepOutcome::Failed;
    const QString texts[] = {QStringLiteral("appuyer signal_Marche"), QStringLiteral("attendre que Pompe1 = 1 en 1 s"),
                             QStringLiteral("attendre que Pompe2 = 1 en 2 s"), QStringLiteral("attendre 1 s")};
    for (int i = 0; i < 4; ++i) {
        TAcceptanceStep step;
        step.Line = i + 2;
        step.Text = texts[i];
        r.Steps.push_back(step);
        TStepResult result;
        result.Outcome = i < 2 ? TStepOutcome::Passed : i == 2 ? TStepOutcome::Failed : TStepOutcome::NotRun;
        if (i == 1 || i == 2) {
            result.Expected = QStringLiteral("1");
            result.Seen = i == 1 ? QStringLiteral("1") : QStringLiteral("0");
        }
        if (i < 3)
            result.EndMs = 1000 * (i + 1) + 20;
        r.Results.push_back(result);
    }
    return r;
}

} // namespace

class AcceptancePageTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(HavePdfToText(), "pdftotext (poppler-utils) is missing: run scripts/deps.sh"); }
    void pageWhenTheRunApplies_data();
    void pageWhenTheRunApplies();
};

void AcceptancePageTest::pageWhenTheRunApplies_data()
{
    QTest::addColumn<int>("langue");
    QTest::addColumn<QString>("programSerial"); // the serial number the program file holds
    QTest::addColumn<bool>("otherProgram"); // the run was made with other equations
    QTest::addColumn<QString>("port"); // where the run was made
    QTest::addColumn<QString>("who"); // who ran it, as kept
    QTest::addColumn<QStringList>("page"); // texts of the last page; empty: no such page
    // clang-format off
    QTest::newRow("same block") << 0 << "00012345" << false << "/dev/ttyUSB0" << "jeanne" << QStringList{
        "Recette", "Bloc n° : 00012345", "Date : 13/12/26, 09:30:05", "Faite par : jeanne", "Résultat : échouée",
        "Ligne Étape Résultat Attendu Vu Temps", "2 appuyer signal_Marche réussie",
        "4 attendre que Pompe2 = 1 en 2 s échouée 1 0 3,020 s", "5 attendre 1 s non faite"};
    QTest::newRow("never flashed") << 0 << "xxxxxxxx" << false << "/dev/ttyUSB0" << "jeanne"
                                   << QStringList{"Recette", "Bloc n° : 00012345"};
    QTest::newRow("English") << 1 << "00012345" << false << "/dev/ttyUSB0" << "jeanne" << QStringList{
        "Acceptance test", "Block S/N: 00012345", "Run by: jeanne", "Result: failed",
        "Line Step Result Expected Seen Time", "4 attendre que Pompe2 = 1 en 2 s failed 1 0 3.020 s"};
    QTest::newRow("another block") << 0 << "00099999" << false << "/dev/ttyUSB0" << "jeanne" << QStringList{};
    QTest::newRow("other equations") << 0 << "00012345" << true << "/dev/ttyUSB0" << "jeanne" << QStringList{};
    // Kept by an earlier version, which kept the virtual block's runs and no login name.
    QTest::newRow("virtual block") << 0 << "xxxxxxxx" << false << "BLOC-VIRTUEL" << "" << QStringList{
        "Recette sur le bloc virtuel", "Faite par : (nom non noté)"};
    QTest::newRow("virtual block, English") << 1 << "xxxxxxxx" << false << "BLOC-VIRTUEL-3" << "" << QStringList{
        "Acceptance test on the virtual block", "Run by: (not recorded)"};
    // clang-format on
}

void AcceptancePageTest::pageWhenTheRunApplies()
{
    QFETCH(int, langue);
    QFETCH(QString, programSerial);
    QFETCH(bool, otherProgram);
    QFETCH(QString, port);
    QFETCH(QString, who);
    QFETCH(QStringList, page);
    QTemporaryDir dir;
    TProgramme programme = PumpProgram();
    TProgramme ran = PumpProgram();
    if (otherProgram)
        ran.GetEquation(1)->SetBit(1, "ent1m");
    QVERIFY(SaveAcceptanceResult(KeptRun(ran, port, who), dir.filePath("POMPES.recette-resultat")));
    programme.NoSerie = programSerial.toStdString();
    QFile program(dir.filePath("POMPES.KRV"));
    QVERIFY(program.open(QIODevice::WriteOnly));
    QByteArray bytes = programme.ToFileBytes();
    program.write(bytes);
    program.close();
    // SaveToFile names the program after its file; a program read back from a block keeps
    // the block's number, which the file holds as NO_SERIE.
    QFile shipped(ZIV_BIN_DIR "/ParamZIV8O5.INI");
    QVERIFY(shipped.open(QIODevice::ReadOnly));
    QByteArray settings = shipped.readAll();
    settings.replace("PAYS=0", "PAYS=" + QByteArray::number(langue));
    QFile s(dir.filePath("s.INI"));
    QVERIFY(s.open(QIODevice::WriteOnly));
    s.write(settings);
    s.close();

    QProcess p;
    p.start(ZIV_BIN_DIR "/ziv8o5",
            {"--settings", dir.filePath("s.INI"), "pdf", dir.filePath("POMPES.KRV"), dir.filePath("out.pdf")});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 0);
    const QVector<PdfPage> pages = ReadPdfWords(dir.filePath("out.pdf"));
    const int withoutPage = 5; // 3, one program page, the parameters
    QCOMPARE(pages.size(), withoutPage + (page.isEmpty() ? 0 : 1));
    for (const QString& text : page)
        QVERIFY2(pages.last().Contains(text), qPrintable(text + QStringLiteral(" | ") + pages.last().AllText()));
    if (!page.isEmpty())
        QVERIFY(pages.last().Contains(QStringLiteral("6/6")));
}

ZIV_TEST(AcceptancePageTest)
#include "AcceptancePageTest.moc"
