// The developer mode's run on a virtual block, on a thread the run owns: what it reports
// comes queued to the run's thread, in order, then the report; a stop ends a long run, and a
// run destroyed while it goes on stops and waits for its thread.
#include "acceptance/VirtualRun.h"
#include "common/Programs.h"
#include "common/TestRegistry.h"
#include "model/AcceptanceRun.h"
#include "model/AcceptanceTest.h"
#include "sim/VirtualBlock.h"

#include <QThread>
#include <QtTest/QtTest>
#include <memory>

using namespace ziv;

namespace {

struct TThreadRun {
    TProgramme programme = test::PumpProgram();
    TAcceptanceNames names{sim::TVirtualBlock::ShippedAddressing(), programme};
    std::unique_ptr<TVirtualRun> run = std::make_unique<TVirtualRun>();
    std::vector<int> stepsDone;
    std::vector<QThread*> threads; // where each signal of the run came
    int ended = 0;
    TAcceptanceReport report;

    TThreadRun()
    {
        QObject::connect(run.get(), &TVirtualRun::StepDone, [this](int index, const TStepResult&) {
            stepsDone.push_back(index);
            threads.push_back(QThread::currentThread());
        });
        QObject::connect(run.get(), &TVirtualRun::Ended, [this](const TAcceptanceReport& r) {
            ++ended;
            report = r;
            threads.push_back(QThread::currentThread());
        });
    }
    bool Start(const QByteArray& text)
    {
        const TAcceptanceTest test = ReadAcceptanceTest(text, names);
        if (!test.Errors.isEmpty())
            qFatal("%s", qPrintable(test.Errors.join(QLatin1Char('\n'))));
        QString error;
        return run->Start(programme, names.Table(), test.Steps, &error);
    }
    bool Ended() const
    {
        return QTest::qWaitFor([this] { return ended == 1; }, 10000);
    }
};

} // namespace

class VirtualRunThreadTest : public QObject {
    Q_OBJECT
private slots:
    void reportsOnTheRunsThread();
    void stopEndsALongRun();
    void destroyedWhileRunning();
};

void VirtualRunThreadTest::reportsOnTheRunsThread()
{
    TThreadRun r;
    QVERIFY(r.Start("mettre Flotteur- 1\nvérifier que Pompe2 = 0 pendant 2 s\nattendre 1 s\n"));
    QVERIFY(r.run->Running());
    QVERIFY(!r.Start("attendre 1 s\n")); // one run at a time
    QVERIFY(r.Ended());
    QVERIFY(!r.run->Running());
    QCOMPARE(r.report.Outcome, TStepOutcome::Failed);
    QCOMPARE(r.report.Results[1].EndMs, qint64(1020));
    QCOMPARE(r.stepsDone, (std::vector<int>{0, 1}));
    for (QThread* thread : r.threads)
        QCOMPARE(thread, QThread::currentThread());

    // The same run object runs again, on a fresh block.
    QVERIFY(r.Start("mettre Flotteur- 1\nvérifier que Pompe2 = 0 pendant 1 s\n"));
    QVERIFY(QTest::qWaitFor([&r] { return r.ended == 2; }, 10000));
    QCOMPARE(r.report.Outcome, TStepOutcome::Passed);
}

void VirtualRunThreadTest::stopEndsALongRun()
{
    TThreadRun r;
    // A day of block time: minutes of the machine's.
    QVERIFY(r.Start("attendre 86400 s\nattendre 1 s\n"));
    r.run->Stop();
    QVERIFY(r.Ended());
    QCOMPARE(r.report.Outcome, TStepOutcome::Abandoned);
    QCOMPARE(r.report.Results[1].Outcome, TStepOutcome::NotRun);
}

void VirtualRunThreadTest::destroyedWhileRunning()
{
    TThreadRun r;
    QVERIFY(r.Start("attendre 86400 s\n"));
    r.run.reset(); // stops the run and waits for its thread
    QCoreApplication::processEvents();
    QCOMPARE(r.ended, 0);
}

ZIV_TEST(VirtualRunThreadTest)
#include "VirtualRunThreadTest.moc"
