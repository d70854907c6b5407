// An acceptance test on the in-process virtual block: how long MIN minutes of block time
// (10 by default) take, with the fullest program (16 equations of 15 operands), half of it
// waiting, half checking a bit at every cycle. Five runs; the median and the fastest; then
// the same through the developer mode's run object, on its own thread.
#include "BenchProgram.h"
#include "acceptance/AcceptanceTargets.h"
#include "acceptance/VirtualRun.h"
#include "bench/BenchHome.h"
#include "model/AcceptanceRun.h"
#include "model/AcceptanceTest.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace ziv;

int main(int argc, char** argv)
{
    const bench::TTemporaryHome home;
    QCoreApplication app(argc, argv);
    const int minutes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const TProgramme programme = bench::BenchProgram(16);
    const TAcceptanceNames names(sim::TVirtualBlock::ShippedAddressing(), programme);
    const QByteArray text =
        QStringLiteral("attendre %1 s\nvérifier que V = 1 pendant %1 s\n").arg(minutes * 30).toUtf8();
    const TAcceptanceTest test = ReadAcceptanceTest(text, names);
    if (!test.Errors.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(test.Errors.join(QLatin1Char('\n'))));
        return 1;
    }
    std::vector<qint64> times;
    qint64 blockMs = 0;
    for (int run = 0; run < 5; ++run) {
        TVirtualBlockTarget target;
        QString error;
        if (!target.Flash(programme, names.Table(), &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        QElapsedTimer wall;
        wall.start();
        const TAcceptanceReport report = RunAcceptanceTest(test.Steps, target);
        times.push_back(wall.nsecsElapsed() / 1000);
        blockMs = report.DurationMs;
        if (report.Outcome != TStepOutcome::Passed) {
            std::fprintf(stderr, "the run did not pass\n");
            return 1;
        }
    }
    std::sort(times.begin(), times.end());
    const double median = times[2] / 1000.0;
    std::printf("acceptance test on the virtual block: %lld ms of block time (%lld cycles of %d ms)\n",
                static_cast<long long>(blockMs), static_cast<long long>(blockMs / TVirtualBlockTarget::CycleMs),
                TVirtualBlockTarget::CycleMs);
    std::printf("  median %.1f ms, fastest %.1f ms over 5 runs: %.0f times faster than the block\n", median,
                times[0] / 1000.0, blockMs / std::max(median, 0.001));

    // From the start to the report, flash included, as the developer mode's window gets it.
    std::vector<qint64> threaded;
    TVirtualRun run;
    for (int i = 0; i < 5; ++i) {
        QEventLoop loop;
        bool passed = false;
        const auto connection = QObject::connect(&run, &TVirtualRun::Ended, &loop, [&](const TAcceptanceReport& r) {
            passed = r.Outcome == TStepOutcome::Passed;
            loop.quit();
        });
        QElapsedTimer wall;
        wall.start();
        QString error;
        if (!run.Start(programme, names.Table(), test.Steps, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        loop.exec();
        threaded.push_back(wall.nsecsElapsed() / 1000);
        QObject::disconnect(connection);
        if (!passed) {
            std::fprintf(stderr, "the run did not pass\n");
            return 1;
        }
    }
    std::sort(threaded.begin(), threaded.end());
    std::printf("  through the run on its own thread, flash included: median %.1f ms, fastest %.1f ms\n",
                threaded[2] / 1000.0, threaded[0] / 1000.0);
    return 0;
}
