// Timings of the comparison with a block and of the explanation of a bit, printed as ratios
// measured in one run.
//
// 1. A compare of an identical 256-byte program against the in-process block emulating
//    9600 baud 7E1: its time against the line time and pauses of a plain read-back of the
//    same block (bytes counted on the port), and against the read-back's own time.
// 2. The explanation of a bit from one snapshot for the largest programs (85 one-contact
//    equations chained through each other, 16 equations of the largest type), and one
//    cycle of the evaluation.
#include "BenchProgram.h"
#include "BenchSupport.h"
#include "bench/BenchHome.h"
#include "link/Jobs.h"
#include "link/LinkSession.h"
#include "link/ProgramImage.h"
#include "link/RS232.h"
#include "link/Transfer.h"
#include "model/Comparison.h"
#include "model/Explanation.h"
#include "sim/port/VirtualPort.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace ziv;
using namespace ziv::bench;

namespace {

struct TFigures {
    double totalMs = 0, lineMs = 0, pausesMs = 0;
    bool ok = false;
};

// One job on a fresh session over the block, timed from the user-interface thread.
TFigures Time(const std::shared_ptr<sim::TVirtualBlock>& block, double byteMs, const TJobOf<TNoResult>& job)
{
    TBenchHost host;
    TPauseCountingClock clock;
    TCountingPort* counter = nullptr;
    auto session = std::make_unique<TLinkSession>(host, "bench", [&](QString*) -> std::unique_ptr<ISerialPort> {
        auto counting = std::make_unique<TCountingPort>(std::make_unique<TVirtualBlockPort>(block));
        counter = counting.get();
        return counting;
    });
    session->SetClock(clock);
    QElapsedTimer t;
    t.start();
    const TJobRun<TNoResult> r = session->Run("bench", job);
    TFigures f;
    f.totalMs = t.nsecsElapsed() / 1e6;
    f.ok = r.Status.Ok;
    f.lineMs = counter->bytes.load() * byteMs;
    f.pausesMs = double(clock.pausedMs.load());
    return f;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void CompareCost()
{
    sim::TLineTiming line;
    line.Baud = 9600;
    line.DataBits = 7;
    line.Parity = true;
    line.StopBits = 1;
    const double byteMs = std::chrono::duration<double, std::milli>(line.ByteTime()).count();
    const TAdressage& table = sim::TVirtualBlock::ShippedAddressing();
    const TProgramme p = BenchProgram(16);
    auto block = std::make_shared<sim::TVirtualBlock>();
    block->BusyMs = 0;
    // The block holds the program, as a download leaves it.
    {
        TBenchHost host;
        TRS232 link(host, "bench", std::make_unique<TVirtualBlockPort>(block));
        TTransferOptions options;
        options.ResetPauseMs = options.WritePauseMs = 0;
        options.LogPath = QDir::tempPath() + "/ziv-bench-compare-EnvoiKRV.txt";
        if (!link.Identify() || !DownloadProg(link, host, p, table, nullptr, options)) {
            std::printf("the program could not be stored in the block\n");
            return;
        }
    }
    block->Line = line;
    const int runs = 5;
    std::vector<double> readRatio, compareRatio, compareToRead, readMs, compareMs;
    bool ok = true;
    for (int i = 0; i < runs; ++i) {
        const TFigures read = Time(block, byteMs, [&](TRS232& link, ILinkHost& h, TJobStatus& r, TNoResult&) {
            TProgramme back;
            r.Ok = link.Identify() && UploadProg(link, h, back, table, false) && back.GetNbOctet() == 256;
        });
        bool identical = false;
        const TFigures compare = Time(block, byteMs, [&](TRS232& link, ILinkHost& h, TJobStatus& r, TNoResult&) {
            if (!link.Identify())
                return;
            jobs::TBlockRead read;
            jobs::ReadBlockImage(table, false)(link, h, r, read);
            identical = r.Ok && CompareWithBlock(p, table, *read.Image).Identical();
        });
        ok = ok && read.ok && compare.ok && identical;
        readMs.push_back(read.totalMs);
        compareMs.push_back(compare.totalMs);
        readRatio.push_back(read.totalMs / (read.lineMs + read.pausesMs));
        compareRatio.push_back(compare.totalMs / (read.lineMs + read.pausesMs));
        compareToRead.push_back(compare.totalMs / read.totalMs);
        if (i == 0)
            std::printf("   line time of a read-back %.0f ms, its pauses %.0f ms; line time of a compare %.0f ms\n",
                        read.lineMs, read.pausesMs, compare.lineMs);
    }
    std::printf("1. Compare of an identical 256-byte program, 9600 baud 7E1 emulated, in process (%d runs): %s\n", runs,
                ok ? "identical each time" : "FAILED");
    std::printf("   read-back: median %.0f ms, / (line time + pauses) = %.4f\n", Median(readMs), Median(readRatio));
    std::printf("   compare  : median %.0f ms, / (read-back's line time + pauses) = %.4f (target 1.02), "
                "/ read-back's time = %.4f\n",
                Median(compareMs), Median(compareRatio), Median(compareToRead));
    const TLineFloor floor = EmulatedLineAlone(line.ByteTime(), 7, 10, 300);
    std::printf("   the emulated line alone (the same waits, no link), one exchange: median ratio %.4f, mean %.4f\n\n",
                floor.median, floor.mean);
}

// Median time of fn in microseconds over n calls.
template <typename F>
double MicrosPerCall(int n, F fn)
{
    std::vector<double> v;
    for (int i = 0; i < n; ++i) {
        QElapsedTimer t;
        t.start();
        fn();
        v.push_back(t.nsecsElapsed() / 1e3);
    }
    return Median(v);
}

void ExplanationCost()
{
    const auto name = [](int code) { return "bit" + std::to_string(code); };
    std::vector<TStoredEquation> chain;
    for (int i = 0; i < 85; ++i) // 255 bytes: each equation reads the bit the one before wrote
        chain.push_back(TStoredEquation{9, {0x20 + i, 0x21 + i}});
    TWorkingBits bits;
    const double chainUs = MicrosPerCall(1000, [&] { (void)ExplainBit(0x20 + 85, chain, bits, name); });
    const TAdressage& table = sim::TVirtualBlock::ShippedAddressing();
    const std::vector<TStoredEquation> full = StoredEquations(BenchProgram(16), table);
    bits.Write(0x7F, true);
    RunEquations(full, bits);
    int worst = 0;
    double fullUs = 0;
    for (int b = 0; b < NbWorkingBits; ++b) {
        const double us = MicrosPerCall(200, [&] { (void)ExplainBit(b, full, bits, name); });
        if (us > fullUs) {
            fullUs = us;
            worst = b;
        }
    }
    const double cycleUs = MicrosPerCall(1000, [&] { RunEquations(full, bits); });
    std::printf("2. Explanation from one snapshot (median of the calls; target under 1 ms)\n");
    std::printf("   85 equations chained (255 bytes), the last bit : %.1f us\n", chainUs);
    std::printf("   16 equations of type 22 (256 bytes), worst bit %02X: %.1f us\n", worst, fullUs);
    std::printf("   one cycle of the 16 equations of type 22       : %.1f us\n", cycleUs);
}

} // namespace

int main(int argc, char** argv)
{
    const bench::TTemporaryHome home;
    QCoreApplication app(argc, argv);
    CompareCost();
    ExplanationCost();
    return 0;
}
