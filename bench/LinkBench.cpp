// Timings of the link against the virtual block, printed as ratios measured in one run.
//
// 1. One exchange over a pseudo-terminal against the block's executable: a reply of
//    p + 5 bytes, and a reply shorter than p + 5 bytes (a read that must not wait for
//    the 500 ms time-out).
// 2. Download, verification and read-back of a 256-byte program with the block emulating
//    9600 baud, 7 data bits, even parity, 1 stop bit: total time divided by the line time
//    of the bytes exchanged plus the fixed pauses.
#include "BenchProgram.h"
#include "BenchSupport.h"
#include "bench/BenchHome.h"
#include "link/LinkSession.h"
#include "link/RS232.h"
#include "link/Transfer.h"
#include "model/Text.h"
#include "sim/port/VirtualPort.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

using namespace ziv;
using namespace ziv::bench;

namespace {

struct TBlockProcess {
    QProcess process;
    QString path;
    explicit TBlockProcess(const QStringList& args)
    {
        process.start(QCoreApplication::applicationDirPath() + "/ziv_virtual_block", args);
        if (process.waitForStarted(5000) && process.waitForReadyRead(5000))
            path = QString::fromLocal8Bit(process.readLine()).trimmed();
    }
    ~TBlockProcess()
    {
        process.write("quitter\n");
        if (!process.waitForFinished(2000))
            process.kill();
        process.waitForFinished(2000);
    }
};

void ExchangeCost()
{
    TBlockProcess block({"--busy-ms", "0"});
    TBenchHost host;
    TLineSettings s;
    s.Port = ToCp1252(block.path);
    s.DataBits = "8";
    QString error;
    TRS232 link(host, s.Port, OpenSerialPort(s, &error));
    if (!link.Valid) {
        std::printf("pty: %s\n", qPrintable(error));
        return;
    }
    const int n = 1000;
    const auto run = [&](int p) {
        QElapsedTimer t;
        t.start();
        int empty = 0;
        for (int i = 0; i < n; ++i) {
            link.SendFrame("\\00");
            empty += link.ReadReply(p).empty();
        }
        return std::make_pair(t.nsecsElapsed() / 1e6 / n, empty);
    };
    run(5); // warm up
    const auto full = run(5);
    const auto shorter = run(9);
    std::printf("1. One exchange over a pseudo-terminal (%d exchanges each, block without line emulation)\n", n);
    std::printf("   reply of p + 5 bytes (\\00, p = 5, 10 bytes)        : %.3f ms per exchange (%d unanswered)\n",
                full.first, full.second);
    std::printf("   reply shorter than p + 5 (\\00 read with p = 9)     : %.3f ms per exchange (%d unanswered)\n",
                shorter.first, shorter.second);
    std::printf("   a read that waited for p + 5 bytes or 500 ms would cost 500 ms for the shorter reply\n\n");
}

struct TFlashFigures {
    double totalMs = 0, lineMs = 0, pausesMs = 0;
    long bytes = 0;
    bool ok = false;
};

// The flash, its check and the read-back as one job of a link session, timed from the
// user-interface thread: the start of the job to its result.
TFlashFigures Flash(std::function<std::unique_ptr<ISerialPort>()> openPort, double byteMs)
{
    TBenchHost host;
    TPauseCountingClock clock;
    TCountingPort* counter = nullptr;
    // The port is opened on the session's thread, where it is used.
    auto session = std::make_unique<TLinkSession>(host, "bench", [&](QString*) -> std::unique_ptr<ISerialPort> {
        auto counting = std::make_unique<TCountingPort>(openPort());
        counter = counting.get();
        return counting;
    });
    session->SetClock(clock);
    const TProgramme p = BenchProgram(16);
    QTemporaryDir dir;
    TTransferOptions options;
    options.LogPath = dir.path() + "/EnvoiKRV.txt";
    const TAdressage& table = sim::TVirtualBlock::ShippedAddressing();
    TFlashFigures f;
    QElapsedTimer t;
    t.start();
    const TJobRun<TNoResult> r =
        session->Run("bench", TJobOf<TNoResult>([&](TRS232& link, ILinkHost& h, TJobStatus& result, TNoResult&) {
                         result.Ok = link.Identify() && DownloadProg(link, h, p, table, nullptr, options);
                         TProgramme back;
                         result.Ok = result.Ok && UploadProg(link, h, back, table, true) && back.GetNbOctet() == 256;
                     }));
    f.totalMs = t.nsecsElapsed() / 1e6;
    f.ok = r.Status.Ok;
    f.bytes = counter->bytes.load();
    f.lineMs = f.bytes * byteMs;
    f.pausesMs = static_cast<double>(clock.pausedMs.load());
    return f;
}

// Spread of single exchanges at the emulated speed: the median shows the link's own
// overhead, the tail the scheduler of a busy machine.
void ExchangeSpread(const char* title, std::unique_ptr<ISerialPort> port, double byteMs)
{
    TBenchHost host;
    TRS232 link(host, "bench", std::move(port));
    std::vector<double> v;
    const int n = 300;
    for (int i = 0; i < n; ++i) {
        QElapsedTimer t;
        t.start();
        link.ReadValue("\\00");
        v.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(v.begin(), v.end());
    double sum = 0;
    for (double x : v)
        sum += x;
    const double line = 17 * byteMs; // 7-byte frame, 10-byte reply
    std::printf("   %s, one exchange (line time %.3f ms): median %.3f ms (ratio %.4f), mean %.3f ms (%.4f), "
                "90%% under %.3f ms, longest %.3f ms\n",
                title, line, v[n / 2], v[n / 2] / line, sum / n, sum / n / line, v[n * 9 / 10], v.back());
}

void Report(const char* title, const TFlashFigures& f)
{
    std::printf("   %s: %s\n", title, f.ok ? "image written, verified and read back" : "FAILED");
    std::printf("     total %.0f ms; bytes on the line %ld -> line time %.0f ms; fixed pauses %.0f ms\n", f.totalMs,
                f.bytes, f.lineMs, f.pausesMs);
    std::printf("     total / (line time + pauses) = %.4f   (without the pauses: %.4f)\n",
                f.totalMs / (f.lineMs + f.pausesMs), (f.totalMs - f.pausesMs) / f.lineMs);
}

void FlashCost()
{
    sim::TLineTiming line;
    line.Baud = 9600;
    line.DataBits = 7;
    line.Parity = true;
    line.StopBits = 1;
    const double byteMs = std::chrono::duration<double, std::milli>(line.ByteTime()).count();
    std::printf("2. Flash, verification and read-back of a 256-byte program, 9600 baud 7E1 emulated "
                "(%.4f ms a byte)\n",
                byteMs);
    {
        TBlockProcess block(
            {"--baud", "9600", "--data-bits", "7", "--parity", "paire", "--stop-bits", "1", "--busy-ms", "1000"});
        TLineSettings s;
        s.Port = ToCp1252(block.path);
        s.DataBits = "8";
        QString error;
        Report("over a pseudo-terminal", Flash([&] { return OpenSerialPort(s, &error); }, byteMs));
        ExchangeSpread("over a pseudo-terminal", OpenSerialPort(s, &error), byteMs);
    }
    {
        auto block = std::make_shared<sim::TVirtualBlock>();
        block->Line = line;
        block->BusyMs = 1000;
        Report("in process", Flash([&] { return std::make_unique<TVirtualBlockPort>(block); }, byteMs));
        ExchangeSpread("in process", std::make_unique<TVirtualBlockPort>(block), byteMs);
    }
    const TLineFloor floor = EmulatedLineAlone(line.ByteTime(), 7, 10, 300);
    std::printf("   the emulated line alone (the same waits, no link), one exchange: median ratio %.4f, mean %.4f, "
                "longest %.3f ms\n",
                floor.median, floor.mean, floor.longestMs);
    std::printf("   (a mean above its median is this machine waking threads late, which the flash ratios above\n"
                "   carry too)\n");
}

} // namespace

int main(int argc, char** argv)
{
    const bench::TTemporaryHome home;
    QCoreApplication app(argc, argv);
    ExchangeCost();
    FlashCost();
    return 0;
}
