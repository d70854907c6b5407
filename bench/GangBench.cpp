// A flashing station of 1, 2, 4, 8 and 16 slots, each a virtual block over a
// pseudo-terminal emulating 9600 baud 7E1: the flash and verification of a 256-byte
// program in every slot at once, against the time of one slot alone. Printed in one run:
// the total time and its ratio to one slot, the CPU time the tool spent per slot, and how
// late a 10 ms timer of the user-interface thread came while the slots ran.
#include "BenchProgram.h"
#include "BenchSupport.h"
#include "bench/BenchHome.h"
#include "sim/port/VirtualPort.h"
#include "station/FlashStation.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <sys/resource.h>

using namespace ziv;
using namespace ziv::bench;

namespace {

double CpuSeconds()
{
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
        static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct TRun {
    double seconds = 0;
    double cpuPerSlot = 0;
    double worstLateMs = 0;
    int good = 0;
};

TRun FlashOnSlots(int count, const TProgramme& programme, const TFlashSource& source, const QString& log)
{
    QProcess blocks;
    blocks.start(QCoreApplication::applicationDirPath() + "/ziv_virtual_block",
                 {"--count", QString::number(count), "--baud", "9600", "--data-bits", "7", "--parity", "paire",
                  "--stop-bits", "1", "--busy-ms", "1000", "--serial", "20000001"});
    QStringList paths;
    blocks.waitForStarted(5000);
    while (paths.size() < count && blocks.waitForReadyRead(5000))
        while (blocks.canReadLine())
            paths << QString::fromLocal8Bit(blocks.readLine()).trimmed();

    TStationOptions options;
    options.Line.DataBits = "8"; // a pseudo-terminal takes no parity
    options.Line.Parity = "Aucune";
    options.Transfer.LogPath = log;
    TRun run;
    {
        TFlashStation station(programme, source, sim::TVirtualBlock::ShippedAddressing(), options);
        for (const QString& path : paths)
            station.AddSlot(path.toStdString());
        // The user-interface thread's timer: how late it fires while the slots run.
        QElapsedTimer sinceTick;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            run.worstLateMs = std::max(run.worstLateMs, static_cast<double>(sinceTick.nsecsElapsed()) / 1e6 - 10);
            sinceTick.start();
        });
        const double cpu0 = CpuSeconds();
        QElapsedTimer t;
        t.start();
        sinceTick.start();
        tick.start(10);
        station.StartAll();
        station.WaitAllEnded();
        tick.stop();
        run.seconds = static_cast<double>(t.nsecsElapsed()) / 1e9;
        run.cpuPerSlot = (CpuSeconds() - cpu0) / count;
        run.good = station.TotalGood();
    }
    blocks.write("quitter\n");
    if (!blocks.waitForFinished(3000))
        blocks.kill();
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    const bench::TTemporaryHome home;
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath("prog.KRV");
    TProgramme programme = BenchProgram(16);
    TFlashSource source;
    QString error;
    if (!programme.SaveToFile(path, &error) || !ReadFlashSource(path, &source, &error)) {
        std::printf("%s\n", qPrintable(error));
        return 1;
    }
    std::printf("Flash and verification of a 256-byte program in every slot at once, each slot a virtual block\n"
                "over a pseudo-terminal at 9600 baud 7E1 emulated (one block process, one thread per block)\n\n");
    std::printf("  slots | flashed | total s | / one slot | CPU s per slot | UI timer worst lateness ms\n");
    double one = 0;
    for (int count : {1, 2, 4, 8, 16}) {
        const TRun r = FlashOnSlots(count, programme, source, dir.filePath("EnvoiKRV.txt"));
        if (count == 1)
            one = r.seconds;
        std::printf("  %5d | %7d | %7.2f | %10.4f | %14.3f | %.1f\n", count, r.good, r.seconds, r.seconds / one,
                    r.cpuPerSlot, r.worstLateMs);
        std::fflush(stdout);
    }
    const TLineFloor floor = EmulatedLineAlone(sim::TLineTiming{9600, 7, true, 1}.ByteTime(), 7, 10, 300);
    std::printf("\n  the emulated line alone, one exchange: median ratio %.4f, mean %.4f, longest %.3f ms\n",
                floor.median, floor.mean, floor.longestMs);
    return 0;
}
