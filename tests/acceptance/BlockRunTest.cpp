// An acceptance test at a block on the line, as a window starts it: the job asks the person
// through the run's signals and waits for the answer given back to the run, the steps'
// results and the end come queued to the run's thread, and the result is kept for the
// technical file. A run abandoned, stopped, left alone by its window or meeting no block.
#include "acceptance/BlockRun.h"
#include "common/LinkDoubles.h"
#include "common/Programs.h"
#include "common/TestRegistry.h"
#include "model/AcceptanceRun.h"
#include "model/AcceptanceTest.h"
#include "sim/port/VirtualPort.h"

#include <QTemporaryDir>
#include <QThread>
#include <QtTest/QtTest>

using namespace ziv;
using namespace ziv::test;

namespace {

// The pump program stored in a virtual block that stands for a block on a serial line, a
// session over it on the test's clock, and the run.
struct TAtBlock {
    TRecordingHost host;
    TProgramme programme = PumpProgram();
    TAcceptanceNames names{sim::TVirtualBlock::ShippedAddressing(), programme};
    std::shared_ptr<sim::TVirtualBlock> block = std::make_shared<sim::TVirtualBlock>();
    std::unique_ptr<TLinkSession> session;
    std::unique_ptr<TBlockRun> run = std::make_unique<TBlockRun>();
    QTemporaryDir dir;
    std::vector<int> stepsDone;
    std::vector<QThread*> threads; // where each signal of the run came
    QStringList asked;
    int withdrawn = 0;
    int ended = 0;
    bool found = false;
    TAcceptanceReport report;
    QString note;

    TAtBlock()
    {
        block->BusyMs = 0;
        block->NoSerie = "00001234";
        QString error;
        if (!TVirtualBlockTarget(block).Flash(programme, names.Table(), &error))
            qFatal("%s", qPrintable(error));
        // The block was flashed on the target's own clock, which begins an hour past its
        // origin: the line's clock goes on from past there.
        host.clock.Wait(2 * 3600 * 1000, {});
        session = std::make_unique<TLinkSession>(host, "/dev/ttyUSB0",
                                                 std::make_unique<TVirtualBlockPort>(block, &host.clock));
        session->SetClock(host.clock);
        QObject::connect(run.get(), &TBlockRun::StepDone, [this](int index, const TStepResult&) {
            stepsDone.push_back(index);
            threads.push_back(QThread::currentThread());
        });
        QObject::connect(run.get(), &TBlockRun::PersonAsked, [this](const QString& instruction) {
            asked << instruction;
            threads.push_back(QThread::currentThread());
        });
        QObject::connect(run.get(), &TBlockRun::QuestionWithdrawn, [this] { ++withdrawn; });
        QObject::connect(run.get(), &TBlockRun::Ended, [this](bool f, const TAcceptanceReport& r, const QString& n) {
            ++ended;
            found = f;
            report = r;
            note = n;
        });
    }
    ~TAtBlock()
    {
        run.reset();
        session->WaitIdle(10000);
    }
    QString ProgramPath() const { return dir.filePath(QStringLiteral("pompes.KRV")); }
    bool Start(const QByteArray& text)
    {
        const TAcceptanceTest test = ReadAcceptanceTest(text, names);
        if (!test.Errors.isEmpty())
            qFatal("%s", qPrintable(test.Errors.join(QLatin1Char('\n'))));
        QString refusal;
        return run->Start(*session, ProgramPath(), programme, test.Steps, &refusal);
    }
    bool Asked(int count) const
    {
        return QTest::qWaitFor([&] { return asked.size() >= count; }, 10000);
    }
    bool Ended() const
    {
        return QTest::qWaitFor([this] { return ended == 1 && !session->Busy(); }, 10000);
    }
};

} // namespace

class BlockRunTest : public QObject {
    Q_OBJECT
private slots:
    void personAnswersTheJob();
    void abandoned_data();
    void abandoned();
    void runLeftAloneEndsItsJob();
    void noBlockRunsNothing();
};

void BlockRunTest::personAnswersTheJob()
{
    TAtBlock b;
    QVERIFY(b.Start("mettre Flotteur- 1\nattendre que Pompe2 = 1 en 3 s\nvérifier tension entre 12 et 13\n"));
    QVERIFY(b.run->Running());
    QVERIFY(b.Asked(1));
    QCOMPARE(b.asked[0], QStringLiteral("Fermez l'entrée Flotteur (ent2m)"));
    QVERIFY(b.session->Busy()); // the job waits for the person, the run's thread does not
    b.block->SetInput("ent2m", true);
    b.run->Answer(true);
    QVERIFY(b.Ended());
    QVERIFY(!b.run->Running());
    QVERIFY(b.found);
    QCOMPARE(b.report.Outcome, TStepOutcome::Passed);
    QCOMPARE(b.stepsDone, (std::vector<int>{0, 1, 2}));
    for (QThread* thread : b.threads)
        QCOMPARE(thread, QThread::currentThread());
    QCOMPARE(b.withdrawn, 0);

    // Stamped and kept for the technical file.
    QCOMPARE(b.report.Serial, std::string("00001234"));
    QCOMPARE(b.report.Program, QStringLiteral("pompes.KRV"));
    QCOMPARE(b.report.ProgramKey, ProgramDigest(b.programme));
    QCOMPARE(b.report.Target, QStringLiteral("/dev/ttyUSB0"));
    const QString kept = AcceptanceResultPath(b.ProgramPath());
    QCOMPARE(b.note, QStringLiteral("Résultat gardé dans %1.").arg(kept));
    TAcceptanceReport read;
    QVERIFY(LoadAcceptanceResult(kept, &read));
    QCOMPARE(read.Outcome, TStepOutcome::Passed);
    QCOMPARE(read.Serial, std::string("00001234"));
}

void BlockRunTest::abandoned_data()
{
    QTest::addColumn<bool>("stop");
    // The person says "Abandonner": the question has been answered, nothing to withdraw.
    QTest::newRow("person abandons") << false;
    // "Arrêter" while the person is asked: the question no longer waits.
    QTest::newRow("stopped while asked") << true;
}

void BlockRunTest::abandoned()
{
    QFETCH(bool, stop);
    TAtBlock b;
    QVERIFY(b.Start("vérifier tension entre 12 et 13\nappuyer signal_Marche\nattendre 1 s\n"));
    QVERIFY(b.Asked(1));
    QCOMPARE(b.asked[0], QStringLiteral("Appuyez sur la touche Marche puis relâchez-la"));
    if (stop)
        b.run->Stop();
    else
        b.run->Answer(false);
    QVERIFY(b.Ended());
    QVERIFY(b.found);
    QCOMPARE(b.report.Outcome, TStepOutcome::Abandoned);
    QCOMPARE(b.report.Results[0].Outcome, TStepOutcome::Passed);
    QCOMPARE(b.report.Results[1].Outcome, TStepOutcome::Abandoned);
    QCOMPARE(b.report.Results[2].Outcome, TStepOutcome::NotRun);
    QCOMPARE(b.withdrawn, stop ? 1 : 0);
    // An answer that comes late changes nothing.
    b.run->Answer(true);
    QVERIFY(!b.session->Busy());
}

// The window's run goes (its frame closed) while the person is asked: the job ends at once,
// and the link is free for the next job.
void BlockRunTest::runLeftAloneEndsItsJob()
{
    TAtBlock b;
    QVERIFY(b.Start("appuyer signal_Marche\nattendre 1 s\n"));
    QVERIFY(b.Asked(1));
    b.run.reset();
    QVERIFY(b.session->WaitIdle(10000));
    QCOMPARE(b.ended, 0); // nobody is left to be told
    QVERIFY(!QFile::exists(AcceptanceResultPath(b.ProgramPath())));
}

void BlockRunTest::noBlockRunsNothing()
{
    TAtBlock b;
    b.block->Silent = true;
    QVERIFY(b.Start("vérifier tension entre 12 et 13\nattendre 1 s\n"));
    QVERIFY(b.Ended());
    QVERIFY(!b.found);
    QCOMPARE(b.report.Outcome, TStepOutcome::Trouble);
    QCOMPARE(b.report.Trouble, QStringLiteral("Le bloc ne répond pas."));
    QCOMPARE(b.report.Results.size(), size_t(2));
    QCOMPARE(b.report.Results[0].Outcome, TStepOutcome::NotRun);
    QVERIFY(b.note.isEmpty());
    QVERIFY(b.stepsDone.empty());
    QVERIFY(!QFile::exists(AcceptanceResultPath(b.ProgramPath())));
}

ZIV_TEST(BlockRunTest)
#include "BlockRunTest.moc"
