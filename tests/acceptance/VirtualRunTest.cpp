// Acceptance tests run on a fresh in-process virtual block driven on its own clock: the
// verdict of each step, where a failing table stops, what was expected and seen, timings to
// the scan, and minutes of block time in a fraction of a second.
#include "acceptance/AcceptanceTargets.h"
#include "common/Programs.h"
#include "common/TestRegistry.h"
#include "model/AcceptanceRun.h"
#include "model/AcceptanceTest.h"

#include <QElapsedTimer>

using namespace ziv;

namespace {

struct TPumpRun {
    TProgramme programme = test::PumpProgram();
    TAcceptanceNames names{sim::TVirtualBlock::ShippedAddressing(), programme};
    std::shared_ptr<sim::TVirtualBlock> block = std::make_shared<sim::TVirtualBlock>();
    TVirtualBlockTarget target{block};

    TAcceptanceReport Run(const QByteArray& text, std::vector<size_t>* told = nullptr)
    {
        const TAcceptanceTest test = ReadAcceptanceTest(text, names);
        if (!test.Errors.isEmpty())
            qFatal("%s", qPrintable(test.Errors.join(QLatin1Char('\n'))));
        QString error;
        if (!target.Flash(programme, names.Table(), &error))
            qFatal("%s", qPrintable(error));
        return RunAcceptanceTest(test.Steps, target, [told](size_t i, const TStepResult&) {
            if (told)
                told->push_back(i);
        });
    }
};

} // namespace

class VirtualRunTest : public QObject {
    Q_OBJECT
private slots:
    void passingTable();
    void failingTableStopsAtItsStep();
    void timingToTheScan_data();
    void timingToTheScan();
    void inputsAndKeysRestored();
    void tenMinutesOfBlockTimeUnderOneSecond();
    void stopEndsALongWait();
    void programThatCannotBeSentIsRefused();
};

void VirtualRunTest::passingTable()
{
    TPumpRun run;
    std::vector<size_t> told;
    const TAcceptanceReport r = run.Run("appuyer signal_Marche\n"
                                        "attendre que Pompe1 = 1 en 100 ms\n"
                                        "vérifier que Pompe1 = 1 pendant 5 s\n"
                                        "press signal_Arret\n"
                                        "wait until Pompe1 = 0 within 100 ms\n"
                                        "check Pompe2 = 0 for 0 s\n"
                                        "vérifier tension entre 12 et 13\n",
                                        &told);
    QCOMPARE(r.Outcome, TStepOutcome::Passed);
    QCOMPARE(r.Count(TStepOutcome::Passed), 7);
    QCOMPARE(told, (std::vector<size_t>{0, 1, 2, 3, 4, 5, 6}));
    QCOMPARE(r.Results[2].Expected, QStringLiteral("1"));
    QCOMPARE(r.Results[2].Seen, QStringLiteral("1"));
    QVERIFY(r.Results[2].EndMs - r.Results[2].StartMs >= 5000);
    QCOMPARE(r.Results[6].Seen, QStringLiteral("12,6 V"));
    // The press held the key 100 ms, then one cycle let the block see it released.
    QCOMPARE(r.Results[0].EndMs - r.Results[0].StartMs, qint64(TVirtualBlockTarget::PressMs + 10));
}

void VirtualRunTest::failingTableStopsAtItsStep()
{
    TPumpRun run;
    const TAcceptanceReport r = run.Run("mettre Flotteur- 1\n"
                                        "vérifier que Pompe2 = 0 pendant 2 s\n"
                                        "attendre 1 s\n");
    QCOMPARE(r.Outcome, TStepOutcome::Failed);
    QCOMPARE(r.Results[0].Outcome, TStepOutcome::Passed);
    const TStepResult& failed = r.Results[1];
    QCOMPARE(failed.Outcome, TStepOutcome::Failed);
    QCOMPARE(failed.Expected, QStringLiteral("0"));
    QCOMPARE(failed.Seen, QStringLiteral("1"));
    // The float closed at 0 ms is seen at the 10 ms cycle, which starts timer 1 (1 s); it ends
    // at the 1010 ms cycle, after that cycle's equations: Pompe2 follows at 1020 ms.
    QCOMPARE(failed.EndMs, qint64(1020));
    QCOMPARE(r.Results[2].Outcome, TStepOutcome::NotRun);
    // The reading that failed is kept, with its time, for looking at the bits behind it.
    QVERIFY(failed.HasBits);
    QCOMPARE(failed.BitsAtMs, qint64(1020));
    QVERIFY(failed.Bits.Read(0x01)); // pow2
    QVERIFY(failed.Bits.Read(0x44)); // fin_tempo1
    QVERIFY(failed.Bits.Read(0x11)); // ent2m
}

void VirtualRunTest::timingToTheScan_data()
{
    QTest::addColumn<QString>("within");
    QTest::addColumn<bool>("passes");
    QTest::addColumn<qint64>("endMs");
    // Pompe2 comes 1010 ms after the step begins (see above); a reading every 10 ms.
    QTest::newRow("met") << "1010 ms" << true << qint64(1020);
    QTest::newRow("missed by one scan") << "1 s" << false << qint64(1010);
}

void VirtualRunTest::timingToTheScan()
{
    QFETCH(QString, within);
    QFETCH(bool, passes);
    TPumpRun run;
    const TAcceptanceReport r =
        run.Run(("mettre Flotteur- 1\nattendre que Pompe2 = 1 en " + within + "\nattendre 1 s\n").toUtf8());
    QCOMPARE(r.Outcome, passes ? TStepOutcome::Passed : TStepOutcome::Failed);
    QCOMPARE(r.Results[1].Seen, passes ? QStringLiteral("1") : QStringLiteral("0"));
    QTEST(r.Results[1].EndMs, "endMs");
}

void VirtualRunTest::inputsAndKeysRestored()
{
    TPumpRun run;
    run.block->SetInput("ent1p", true); // set before the run and not touched by it: stays
    const TAcceptanceReport r = run.Run("mettre Flotteur- 1\nmettre signal_Arret 1\nmettre ent1p 1\n"
                                        "vérifier que Pompe2 = 1 pendant 0 s\n");
    QCOMPARE(r.Outcome, TStepOutcome::Failed); // Pompe2 is not on yet
    QVERIFY(!run.block->BitByName("ent2m"));
    QVERIFY(!run.block->BitByName("signal_bp3"));
    QVERIFY(run.block->BitByName("ent1p"));
}

void VirtualRunTest::tenMinutesOfBlockTimeUnderOneSecond()
{
    TPumpRun run;
    QElapsedTimer wall;
    wall.start();
    const TAcceptanceReport r = run.Run("appuyer signal_Marche\n"
                                        "mettre Flotteur- 1\n"
                                        "attendre 2 s\n"
                                        "vérifier que Pompe1 = 1 pendant 300 s\n"
                                        "vérifier que Pompe2 = 1 pendant 300 s\n");
    const qint64 elapsed = wall.elapsed();
    QCOMPARE(r.Outcome, TStepOutcome::Passed);
    QVERIFY(r.DurationMs >= 602'000);
    qInfo("%lld ms of block time in %lld ms", static_cast<long long>(r.DurationMs), static_cast<long long>(elapsed));
    QVERIFY2(elapsed < 1000, qPrintable(QString::number(elapsed)));
}

void VirtualRunTest::stopEndsALongWait()
{
    TPumpRun run;
    int looks = 0;
    run.target.SetStop([&looks] { return ++looks == 3; });
    const TAcceptanceReport r = run.Run("attendre 3600 s\nattendre 1 s\n");
    QCOMPARE(r.Outcome, TStepOutcome::Abandoned);
    QCOMPARE(r.Results[0].Outcome, TStepOutcome::Abandoned);
    QCOMPARE(r.Results[1].Outcome, TStepOutcome::NotRun);
    QVERIFY(r.Results[0].EndMs < 10'000);
}

void VirtualRunTest::programThatCannotBeSentIsRefused()
{
    TProgramme p = test::PumpProgram();
    p.GetEquation(0)->SetBit(2, "");
    TVirtualBlockTarget target;
    QString error;
    QVERIFY(!target.Flash(p, TAcceptanceNames(sim::TVirtualBlock::ShippedAddressing(), p).Table(), &error));
    QVERIFY(!error.isEmpty());
}

ZIV_TEST(VirtualRunTest)
#include "VirtualRunTest.moc"
