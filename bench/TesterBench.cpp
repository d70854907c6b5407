// Timings of the tester against the virtual block emulating a 9600 baud 7E1 line, printed
// as figures measured in one run.
//
// 1. One scan (16 working-memory bytes and the voltage) as a job of the link session, from
//    its start to its result on the user-interface thread, divided by the line time of the
//    bytes it exchanged: median and spread of many scans.
// 2. How long the tester takes to show a change of a bit in the block: from the change to
//    the end of the first paint of the sheet that shows it, median of many changes made at
//    random moments of the scan cycle.
#include "BenchSupport.h"
#include "bench/BenchHome.h"
#include "document/ProgramDocument.h"
#include "link/Jobs.h"
#include "link/LinkSession.h"
#include "model/Programme.h"
#include "sim/port/VirtualPort.h"
#include "tester/TesterFrame.h"
#include "ui/AppContext.h"
#include "ui/LadderSheet.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace ziv;
using namespace ziv::bench;

namespace {

// Calls back at each paint of the widget it watches, as the paint begins (it lasts well
// under a millisecond).
class TPaintWatch final : public QObject {
public:
    explicit TPaintWatch(std::function<void()> onPaint)
        : onPaint_(std::move(onPaint))
    {
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            onPaint_();
        return false;
    }

private:
    std::function<void()> onPaint_;
};

sim::TLineTiming Line7E1()
{
    sim::TLineTiming line;
    line.Baud = 9600;
    line.DataBits = 7;
    line.Parity = true;
    line.StopBits = 1;
    return line;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void ScanCost()
{
    const sim::TLineTiming line = Line7E1();
    const double byteMs = std::chrono::duration<double, std::milli>(line.ByteTime()).count();
    auto block = std::make_shared<sim::TVirtualBlock>();
    block->Line = line;
    TBenchHost host;
    TCountingPort* counter = nullptr;
    TLinkSession session(host, "bench", [&](QString*) -> std::unique_ptr<ISerialPort> {
        auto port = std::make_unique<TCountingPort>(std::make_unique<TVirtualBlockPort>(block));
        counter = port.get();
        return port;
    });
    const int n = 60;
    std::vector<double> ratios, ms, inside;
    long bytesPerScan = 0;
    for (int i = -3; i < n; ++i) { // three scans to warm up
        const long before = counter->bytes.load();
        QElapsedTimer t;
        t.start();
        double within = 0;
        const TJobRun<jobs::TScan> r =
            session.Run("scan",
                        TJobOf<jobs::TScan>([&within, job = jobs::ScanWorkingMemory({})](
                                                TRS232& link, ILinkHost& h, TJobStatus& status, jobs::TScan& scan) {
                            QElapsedTimer in;
                            in.start();
                            job(link, h, status, scan);
                            within = in.nsecsElapsed() / 1e6;
                        }));
        const double elapsed = t.nsecsElapsed() / 1e6;
        bytesPerScan = counter->bytes.load() - before;
        if (!r.Status.Ok) {
            std::printf("   scan FAILED\n");
            return;
        }
        if (i < 0)
            continue;
        ms.push_back(elapsed);
        inside.push_back(within / (bytesPerScan * byteMs));
        ratios.push_back(elapsed / (bytesPerScan * byteMs));
    }
    std::sort(ms.begin(), ms.end());
    std::printf("1. One scan (16 bytes and the voltage), 9600 baud 7E1 emulated, in process, %d scans\n", n);
    std::printf("   bytes on the line per scan %ld -> line time %.1f ms\n", bytesPerScan, bytesPerScan * byteMs);
    std::printf("   scan time: median %.1f ms, fastest %.1f ms, 90%% under %.1f ms, longest %.1f ms\n", Median(ms),
                ms.front(), ms[ms.size() * 9 / 10], ms.back());
    std::printf("   scan time / line time: median %.4f   (target at most 1.02)\n", Median(ratios));
    std::printf("   the same measured inside the job, on the link's thread: median %.4f\n", Median(inside));
    // A scan is 17 exchanges of a 7-byte frame and a 10-byte reply (the voltage's is 10 too).
    const TLineFloor floor = EmulatedLineAlone(line.ByteTime(), 7, 10, 17 * 30);
    std::printf("   the emulated line alone (the same waits, no link), one exchange: median ratio %.4f, mean %.4f, "
                "longest %.3f ms\n\n",
                floor.median, floor.mean, floor.longestMs);
}

void ChangeLatency()
{
    auto block = std::make_shared<sim::TVirtualBlock>();
    block->Line = Line7E1();
    block->BusyMs = 0;
    TBenchHost host;
    TLinkSession session(host, VirtualPortName, std::make_unique<TVirtualBlockPort>(block));
    TConfigSysteme config;
    config.Adressage = sim::TVirtualBlock::ShippedAddressing();
    TProgramme programme;
    programme.Reset();
    for (auto& k : programme.Parametres)
        k = "00";
    programme.Parametres[1] = "01";
    auto* e = new TEquation;
    e->SetType(9);
    e->SetBit(1, "ent1p");
    e->SetBit(2, "pow1");
    e->SetNom("pow1");
    programme.AddEquation(e);
    QTemporaryDir dir;
    TTransferOptions options;
    options.ResetPauseMs = options.WritePauseMs = 0;
    options.LogPath = dir.filePath("EnvoiKRV.txt");
    if (!session.Run("charge", jobs::DownloadProgramme(programme, config.Adressage, options)).Status.Ok) {
        std::printf("2. the program could not be stored\n");
        return;
    }
    TProgramDocument document;
    document.NewProgramme(programme, QString());
    TAppContext ctx;
    ctx.Document = &document;
    ctx.Config = &config;
    ctx.Host = &host;
    ctx.Link = &session;
    TTesterFrame frame(ctx);
    frame.setGeometry(0, 0, 792, 553);
    frame.RebuildTabs();
    frame.show();
    frame.findChild<QToolButton*>(QStringLiteral("pbRun"))->click();
    if (!QTest::qWaitFor([&] { return frame.Running(); }, 5000)) {
        std::printf("2. the run did not start\n");
        return;
    }
    const int code = 0x14; // ent1p
    std::vector<double> ms;
    bool expected = false;
    QElapsedTimer t;
    bool seen = true;
    // The paint of the sheet that draws the contact with the new state of its bit.
    TPaintWatch watch([&] {
        if (!seen && (frame.EtatBit(code) != 0) == expected) {
            seen = true;
            ms.push_back(t.nsecsElapsed() / 1e6);
        }
    });
    frame.findChild<TLadderSheet*>(QStringLiteral("dgEquation"))->viewport()->installEventFilter(&watch);
    const int n = 40;
    for (int i = 0; i < n; ++i) {
        QTest::qWait(static_cast<int>(QRandomGenerator::global()->bounded(600)));
        expected = !expected;
        seen = false;
        t.start();
        block->SetInput("ent1p", expected);
        if (!QTest::qWaitFor([&] { return seen; }, 5000)) {
            std::printf("2. change %d not shown\n", i);
            return;
        }
    }
    frame.findChild<QToolButton*>(QStringLiteral("pbRun"))->click();
    if (!QTest::qWaitFor([&] { return !frame.LinkWorkPending(); }, 5000))
        std::printf("2. the run did not stop\n");
    std::sort(ms.begin(), ms.end());
    std::printf("2. From a bit change in the block to the sheet painted with it (contact red or black again),\n"
                "   9600 baud 7E1 emulated, %d changes at random moments\n",
                n);
    std::printf("   median %.0f ms, fastest %.0f ms, 90%% under %.0f ms, longest %.0f ms\n", Median(ms), ms.front(),
                ms[ms.size() * 9 / 10], ms.back());
    std::printf("   (a scan lasts about 300 ms and the next starts 250 ms after it: a change waits on average\n"
                "   half of that cycle, plus the time to reach its byte)\n");
}

} // namespace

int main(int argc, char** argv)
{
    const bench::TTemporaryHome home;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ScanCost();
    ChangeLatency();
    return 0;
}
