// "Recette du bloc" of the tester: the acceptance test run at the block on the link, the
// person asked for each physical step in a window of its own (Continuer, Abandonner) while
// the link's thread waits, the expectations read from the block's working memory, and the
// result kept beside the program.
#include "tester/BlockAcceptance.h"
#include "common/Controls.h"
#include "common/TestRegistry.h"
#include "common/TesterFixture.h"
#include "model/AcceptanceRun.h"
#include "model/AcceptanceTest.h"
#include "tester/TesterFrame.h"
#include "ui/AcceptanceDlg.h"

#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableWidget>
#include <QToolButton>

using namespace ziv;
using namespace ziv::test;

namespace {

// A block on a serial line, played by a virtual block behind the port name given.
struct Bench : TesterBench {
    explicit Bench(const std::string& port = "/dev/ttyUSB0")
        : TesterBench(port)
    {
        TProgramme pump = PumpProgram();
        if (!pump.SaveToFile(Path("pompes.KRV")))
            qFatal("pompes.KRV not written");
        QStringList problems;
        if (!document.Open(Path("pompes.KRV"), QStringLiteral("pompes"), &problems))
            qFatal("pompes.KRV not opened");
        const TAcceptanceNames names(config.Adressage, Programme());
        OpenFrame(Programme(), names.Table(), false);
    }
    TBlockAcceptance& Acceptance() const { return *frame->BlockAcceptance(); }
    void ClickRecetteBloc() const { Control<QToolButton>(frame.get(), "pbRecetteBloc")->click(); }
    // The acceptance window, null before the first run.
    TAcceptanceDlg* Window() const { return FindControl<TAcceptanceDlg>(frame.get(), "RecetteDlg"); }
    QPushButton* Button(const char* name) const { return Control<QPushButton>(Window(), name); }
    QTableWidget* Steps() const { return Control<QTableWidget>(Window(), "dgEtapes"); }
    QString Result() const { return Control<QLabel>(Window(), "lbResultat")->text(); }
    QString Note() const { return Control<QLabel>(Window(), "lbNote")->text(); }
    void Write(const QByteArray& tests) const
    {
        QFile f(Path("pompes.recette"));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(tests);
    }
    // The question that asks the person now (one answered or withdrawn is hidden, then goes).
    TInstructionDlg* OpenQuestion() const
    {
        for (TInstructionDlg* q : Window() ? Window()->findChildren<TInstructionDlg*>() : QList<TInstructionDlg*>())
            if (q->isVisible())
                return q;
        return nullptr;
    }
    // The question, once it has come.
    TInstructionDlg* Question() const
    {
        return QTest::qWaitFor([this] { return OpenQuestion(); }, 10000) ? OpenQuestion() : nullptr;
    }
    bool Ended() const
    {
        return QTest::qWaitFor([this] { return !Acceptance().Running() && !link.session->Busy(); }, 10000);
    }
};

} // namespace

class BlockAcceptanceTest : public QObject {
    Q_OBJECT
private slots:
    void personDoesThePhysicalSteps();
    void abandonEndsTheRunAtOnce();
    void refusedWhileTheBlockIsWatched();
    void aVirtualRunKeepsTheBlocksResult();
};

void BlockAcceptanceTest::personDoesThePhysicalSteps()
{
    // Who ran it is the account's login name, even where the environment does not say it.
    const QByteArray user = qgetenv("USER");
    qunsetenv("USER");
    const auto restore = qScopeGuard([user] { qputenv("USER", user); });
    Bench b;
    b.Write("mettre Flotteur- 1\nattendre que Pompe2 = 1 en 3 s\nvérifier que Pompe2 = 1 pendant 0 s\n"
            "vérifier tension entre 12 et 13\nvérifier que Pompe1 = 1 pendant 1 s\n");
    b.ClickRecetteBloc();
    TInstructionDlg* question = b.Question();
    QVERIFY(question);
    QCOMPARE(Control<QLabel>(question, "lbConsigne")->text(), QStringLiteral("Fermez l'entrée Flotteur (ent2m)"));
    QVERIFY(b.link.session->Busy()); // the link's thread waits for the person, the window does not
    QVERIFY(!b.Button("pbFermer")->isEnabled());
    b.link.block->SetInput("ent2m", true); // the person closes the input...
    Control<QPushButton>(question, "pbContinuer")->click(); // ...and says so
    QVERIFY(b.Ended());
    QTableWidget* table = b.Steps();
    for (int row = 0; row < 4; ++row)
        QCOMPARE(table->item(row, 2)->text(), QStringLiteral("réussie"));
    QCOMPARE(table->item(3, 4)->text(), QStringLiteral("12,6 V"));
    QCOMPARE(table->item(4, 2)->text(), QStringLiteral("échouée")); // nobody pressed "Marche"
    QCOMPARE(table->item(4, 4)->text(), QStringLiteral("0"));
    QVERIFY(b.Result().startsWith(QStringLiteral("Recette échouée : 4 étape(s)")));

    // Kept beside the program, with the block's serial number, for the technical file.
    TAcceptanceReport kept;
    QVERIFY(LoadAcceptanceResult(b.Path("pompes.recette-resultat"), &kept));
    QCOMPARE(kept.Serial, std::string("00001234"));
    QCOMPARE(kept.Outcome, TStepOutcome::Failed);
    QCOMPARE(kept.Results.size(), size_t(5));
    QVERIFY(ResultAppliesTo(kept, b.Programme()));
    QCOMPARE(kept.Target, QStringLiteral("/dev/ttyUSB0"));
    QVERIFY(!kept.Operator.isEmpty());
    QCOMPARE(kept.Operator, LoginName());
    QVERIFY(b.Note().startsWith(QStringLiteral("Résultat gardé")));
}

void BlockAcceptanceTest::abandonEndsTheRunAtOnce()
{
    Bench b;
    b.Write("vérifier tension entre 12 et 13\nappuyer signal_Marche\nattendre 1 s\n");
    b.ClickRecetteBloc();
    TInstructionDlg* question = b.Question();
    QVERIFY(question);
    QCOMPARE(Control<QLabel>(question, "lbConsigne")->text(),
             QStringLiteral("Appuyez sur la touche Marche puis relâchez-la"));
    Control<QPushButton>(question, "pbAbandonner")->click();
    QVERIFY(b.Ended());
    QCOMPARE(b.Steps()->item(0, 2)->text(), QStringLiteral("réussie"));
    QCOMPARE(b.Steps()->item(1, 2)->text(), QStringLiteral("abandonnée"));
    QCOMPARE(b.Steps()->item(2, 2)->text(), QStringLiteral("non faite"));
    QCOMPARE(b.Result(), QStringLiteral("Recette abandonnée : 1 étape(s) réussie(s) avant l'abandon."));

    // "Arrêter" while the person is asked: the question goes, the run ends.
    b.Button("pbLancer")->click();
    QVERIFY(b.Question());
    b.Button("pbArreter")->click();
    QVERIFY(b.Ended());
    QVERIFY(!b.OpenQuestion());
    QCOMPARE(b.Steps()->item(1, 2)->text(), QStringLiteral("abandonnée"));
}

void BlockAcceptanceTest::refusedWhileTheBlockIsWatched()
{
    Bench b;
    b.Write("attendre 1 s\n");
    Control<QToolButton>(b.frame.get(), "pbRun")->click();
    QVERIFY(QTest::qWaitFor([&b] { return b.frame->Running(); }, 10000));
    b.ClickRecetteBloc();
    QCOMPARE(b.prompt.Boxes.size(), size_t(1));
    QCOMPARE(b.prompt.Boxes[0].Text, QStringLiteral("Arrêtez d'abord la scrutation du bloc."));
    QVERIFY(!b.Window());
    Control<QToolButton>(b.frame.get(), "pbRun")->click();
    QVERIFY(QTest::qWaitFor([&b] { return !b.frame->Running() && !b.frame->LinkWorkPending(); }, 10000));
}

// "Recette du bloc" at the in-process virtual block: shown in the window, never kept in
// place of a block's result (the technical file would print it as that block's).
void BlockAcceptanceTest::aVirtualRunKeepsTheBlocksResult()
{
    Bench b(VirtualPortName);
    b.Write("vérifier tension entre 12 et 13\n");
    const QString kept = b.Path("pompes.recette-resultat");
    b.ClickRecetteBloc();
    QVERIFY(b.Ended());
    QCOMPARE(b.Steps()->item(0, 2)->text(), QStringLiteral("réussie"));
    QVERIFY(!QFile::exists(kept));

    TAcceptanceReport block;
    block.Program = QStringLiteral("pompes.KRV");
    block.ProgramKey = ProgramDigest(b.Programme());
    block.Target = QStringLiteral("/dev/ttyUSB0");
    block.Serial = "00012345";
    block.Outcome = TStepOutcome::Passed;
    QVERIFY(SaveAcceptanceResult(block, kept));
    QFile file(kept);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    b.Button("pbLancer")->click();
    QVERIFY(b.Ended());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    QCOMPARE(b.Note(),
             QStringLiteral("Recette faite sur le bloc virtuel : son résultat n'est pas gardé dans "
                            "pompes.recette-resultat, qui ne garde que celui d'un bloc."));
}

ZIV_TEST(BlockAcceptanceTest)
#include "BlockAcceptanceTest.moc"
