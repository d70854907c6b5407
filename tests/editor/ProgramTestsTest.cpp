// "Tester le programme" of the developer mode: the test file beside the program run on a
// virtual block, the table of steps turning green or red, why the failed step's bit had its
// value on a double-click, and what keeps a test from running.
#include "editor/ProgramTests.h"
#include "EditorFixture.h"
#include "common/Controls.h"
#include "common/Programs.h"
#include "common/Screenshot.h"
#include "common/TestRegistry.h"
#include "model/Dictionary.h"
#include "sim/VirtualBlock.h"
#include "ui/AcceptanceDlg.h"

#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableWidget>
#include <QToolButton>

using namespace ziv;
using namespace ziv::test;

namespace {

const QColor Green(192, 220, 192);
const QColor Red(255, 150, 150);

struct PumpEditor : Editor {
    PumpEditor()
        : Editor(false)
    {
        // The shipped settings file: its table has the timers and their ends.
        QFile::remove(File("ParamZIV8O5.INI"));
        QFile::copy(QStringLiteral(ZIV_BIN_DIR "/ParamZIV8O5.INI"), File("ParamZIV8O5.INI"));
        config.LoadAddressing(File("ParamZIV8O5.INI"));
    }
    TProgramTests& Tests() const { return *frame->ProgramTests(); }
    // The acceptance window, null before the first run and once closed.
    TAcceptanceDlg* Window() const { return FindControl<TAcceptanceDlg>(frame.get(), "RecetteDlg"); }
    QPushButton* Button(const char* name) const { return Control<QPushButton>(Window(), name); }
    QTableWidget* Steps() const { return Control<QTableWidget>(Window(), "dgEtapes"); }
    QString Result() const { return Control<QLabel>(Window(), "lbResultat")->text(); }
    void ClickTesterProgramme() const { Control<QToolButton>(frame.get(), "pbTesterProgramme")->click(); }
    // Runs the test file as "Tester le programme" does, until the run has ended.
    bool RunTests()
    {
        ClickTesterProgramme();
        return QTest::qWaitFor([this] { return Window() && !Tests().Running(); }, 10000);
    }
    QColor Colour(int row) const { return Steps()->item(row, 0)->background().color(); }
    QString Cell(int row, int column) const { return Steps()->item(row, column)->text(); }
};

} // namespace

class ProgramTestsTest : public QObject {
    Q_OBJECT
private slots:
    void tableTurnsGreenOrRed();
    void failedStepExplainsItsBit();
    void whatKeepsATestFromRunning();
    void englishNumbers();
};

void ProgramTestsTest::tableTurnsGreenOrRed()
{
    PumpEditor e;
    e.Load(PumpProgram(), QStringLiteral("pompes.KRV"));
    WriteFile(e.File("pompes.recette"),
              "# station de pompage\n"
              "mettre Flotteur- 1\n"
              "vérifier que Pompe2 = 0 pendant 2 s\n"
              "attendre 1 s\n");
    QVERIFY(e.RunTests());
    QVERIFY(e.Window()->isVisible());
    QCOMPARE(e.Steps()->rowCount(), 3);
    QCOMPARE(e.Cell(0, 0), QStringLiteral("2"));
    QCOMPARE(e.Cell(1, 1), QStringLiteral("vérifier que Pompe2 = 0 pendant 2 s"));
    QCOMPARE(e.Colour(0), Green);
    QCOMPARE(e.Colour(1), Red);
    QCOMPARE(e.Cell(1, 2), QStringLiteral("échouée"));
    QCOMPARE(e.Cell(1, 3), QStringLiteral("0"));
    QCOMPARE(e.Cell(1, 4), QStringLiteral("1"));
    QCOMPARE(e.Cell(1, 5), QStringLiteral("1,020 s"));
    QCOMPARE(e.Cell(2, 2), QStringLiteral("non faite"));
    QVERIFY(e.Result().startsWith(QStringLiteral("Recette échouée : 1 étape(s) réussie(s)")));
    Screenshot(e.Window(), "developpeur-recette");

    // The file mended, "Lancer" runs it again: every row green.
    WriteFile(e.File("pompes.recette"), "mettre Flotteur- 1\nvérifier que Pompe2 = 0 pendant 1 s\nattendre 1 s\n");
    e.Button("pbLancer")->click();
    QVERIFY(QTest::qWaitFor([&e] { return !e.Tests().Running(); }, 10000));
    for (int row = 0; row < 3; ++row)
        QCOMPARE(e.Colour(row), Green);
    QCOMPARE(e.Result(), QStringLiteral("Recette réussie : 3 étape(s)."));
}

void ProgramTestsTest::failedStepExplainsItsBit()
{
    // The texts of the dictionary the tool ships, whose lines are broken by "\n" in the file.
    auto french = std::make_shared<TDico>();
    french->LoadDico(QStringLiteral(ZIV_BIN_DIR "/Dico.ini"), 0);
    SetCurrentDico(french);
    const auto restore = qScopeGuard([] { SetCurrentDico(nullptr); });
    PumpEditor e;
    e.Load(PumpProgram(), QStringLiteral("pompes.KRV"));
    WriteFile(e.File("pompes.recette"), "mettre Flotteur- 1\nvérifier que Pompe2 = 0 pendant 2 s\n");
    QVERIFY(e.RunTests());
    QTableWidget* table = e.Steps();
    QVERIFY(QTest::qWaitForWindowExposed(e.Window()));
    const QRect passed = table->visualItemRect(table->item(0, 1));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, passed.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, passed.center());
    QVERIFY(e.prompt.Boxes.empty()); // a passed step has nothing to explain
    const QRect failed = table->visualItemRect(table->item(1, 1));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, failed.center(), 700);
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, failed.center());
    QCOMPARE(e.prompt.Boxes.size(), size_t(1));
    // Why the step's bit was 1 when it failed: the equation that wrote it, and its closed path.
    QCOMPARE(e.prompt.Boxes[0].Text,
             QStringLiteral("Ligne 2 : vérifier que Pompe2 = 0 pendant 2 s\nÀ 1,020 s :\n"
                            "Pompe2 est à 1 : écrit par l'équation n° 3.\n"
                            "  Pompe2 est à 1 : le chemin fin_tempo1 est fermé."));
}

void ProgramTestsTest::whatKeepsATestFromRunning()
{
    PumpEditor e;
    // A program never saved has no test file beside it.
    e.ClickTesterProgramme();
    QCOMPARE(e.prompt.Boxes.size(), size_t(1));
    QVERIFY(e.prompt.Boxes[0].Text.startsWith(QStringLiteral("Enregistrez d'abord le programme")));
    QVERIFY(!e.Window());

    // A line that cannot be read: the table lists why; "Lancer" reads the file again once it
    // has been put right, without the window being closed.
    e.Load(PumpProgram(), QStringLiteral("pompes.KRV"));
    WriteFile(e.File("pompes.recette"), "attendre 1 s\nmettre Pompe3 1\n");
    QVERIFY(e.RunTests());
    QCOMPARE(e.Steps()->rowCount(), 1);
    QVERIFY2(e.Cell(0, 1).startsWith(QStringLiteral("ligne 2 : le programme n'a pas de bit « Pompe3 »")),
             qPrintable(e.Cell(0, 1)));
    QCOMPARE(e.Result(), QStringLiteral("La recette n'est pas lancée."));
    QVERIFY(e.Button("pbLancer")->isEnabled());
    WriteFile(e.File("pompes.recette"), "attendre 1 s\nmettre Flotteur- 1\n");
    e.Button("pbLancer")->click();
    QVERIFY(QTest::qWaitFor([&e] { return !e.Tests().Running(); }, 10000));
    QCOMPARE(e.Result(), QStringLiteral("Recette réussie : 2 étape(s)."));

    // Another test file than NOM.recette, chosen in the window, runs at once and at "Lancer".
    WriteFile(e.File("essai.recette"), "attendre 2 s\n");
    e.prompt.FileName = e.File("essai.recette");
    QVERIFY(e.Button("pbAutreRecette")->isVisible());
    e.Button("pbAutreRecette")->click();
    QVERIFY(QTest::qWaitFor([&e] { return !e.Tests().Running(); }, 10000));
    QCOMPARE(e.Window()->findChild<QLabel*>(QStringLiteral("lbFichier"))->text(),
             QStringLiteral("Recette : essai.recette"));
    QCOMPARE(e.Cell(0, 1), QStringLiteral("attendre 2 s"));
    QCOMPARE(e.Result(), QStringLiteral("Recette réussie : 1 étape(s)."));

    // No test file at all (a window opened again runs NOM.recette).
    QFile::remove(e.File("pompes.recette"));
    e.Button("pbFermer")->click();
    QTRY_VERIFY(!e.Window()); // the closed window is gone before the button is pressed again
    QVERIFY(e.RunTests());
    QVERIFY(e.Cell(0, 1).startsWith(QStringLiteral("Impossible de lire le fichier de recette")));
}

// In English the table's times and volts take a decimal point.
void ProgramTestsTest::englishNumbers()
{
    auto english = std::make_shared<TDico>();
    english->LoadDico(QStringLiteral(ZIV_BIN_DIR "/Dico.ini"), 1);
    SetCurrentDico(english);
    const auto restore = qScopeGuard([] { SetCurrentDico(nullptr); });
    PumpEditor e;
    e.Load(PumpProgram(), QStringLiteral("pompes.KRV"));
    WriteFile(e.File("pompes.recette"),
              "vérifier tension entre 11,5 et 13\nmettre Flotteur- 1\nvérifier que Pompe2 = 0 pendant 2 s\n");
    QVERIFY(e.RunTests());
    QCOMPARE(e.Cell(0, 3), QStringLiteral("11.5 V .. 13.0 V"));
    QCOMPARE(e.Cell(0, 4), QStringLiteral("12.6 V"));
    QCOMPARE(e.Cell(2, 5), QStringLiteral("1.020 s"));
    Screenshot(e.Window(), "developpeur-recette-en");
}

ZIV_TEST(ProgramTestsTest)
#include "ProgramTestsTest.moc"
