// The flasher's window with 16 slots, each an in-process line block (BLOC-VIRTUEL-1..16),
// every tile following its slot's events: how late the interface's timer fires while the
// slots flash their blocks. build/bin/ziv_bench_flasher_window [slots]
#include "BenchProgram.h"
#include "bench/BenchHome.h"
#include "document/ProgramDocument.h"
#include "model/ConfigSysteme.h"
#include "model/Programme.h"
#include "sim/VirtualBlock.h"
#include "sim/port/VirtualPort.h"
#include "tester/FlasherDlg.h"
#include "tester/SlotTile.h"
#include "ui/AppContext.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>

using namespace ziv;

namespace {

// A prompt that opens no windows. Open-file requests return File, messages are printed to stderr
// and answered Ok, and save requests and text inputs are refused.
class TFilePrompt final : public IPrompt {
public:
    QString File;
    BoxAnswer MessageBox(const QString&, const QString& text, BoxStyle) override
    {
        std::fprintf(stderr, "%s\n", qPrintable(text));
        return BoxAnswer::Ok;
    }
    // The choice of program in the flasher takes this path with no dialog.
    QString OpenFileName(const QString&, const QString&, const QString&) override { return File; }
    QString SaveFileName(const QString&, const QString&, const QString&) override { return {}; }
    // Reporting ok = false makes the caller treat the input as cancelled, even though def is
    // returned.
    QString InputText(const QString&, const QString&, const QString& def, bool* ok) override
    {
        if (ok)
            *ok = false;
        return def;
    }
    void OpenUrl(const QString&) override { }
};

} // namespace

int main(int argc, char** argv)
{
    const bench::TTemporaryHome home;
    QApplication app(argc, argv);
    RegisterVirtualBlockPort();
    // For example, "40" becomes MaxStationSlots, while "0", "1" or a non-number (atoi gives 0)
    // becomes 2.
    const int count = std::clamp(argc > 1 ? std::atoi(argv[1]) : 16, 2, MaxStationSlots);
    QTemporaryDir dir;
    const QString path = dir.filePath("ligne.KRV");
    QString error;
    // A two-equation program is saved in the temporary folder, and the prompt hands its path to
    // the window.
    if (!bench::BenchProgram(2).SaveToFile(path, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    TConfigSysteme config;
    // The virtual block's own addressing is used to translate the program for the blocks.
    config.Adressage = sim::TVirtualBlock::ShippedAddressing();
    TProgramDocument document;
    TFilePrompt prompt;
    prompt.File = path;
    TAppContext ctx;
    ctx.Document = &document;
    ctx.Config = &config;
    ctx.Prompt = &prompt;
    TFlasherDlg dlg(ctx);
    dlg.TransferOptions.LogPath = dir.filePath("EnvoiKRV.txt");
    std::vector<std::string> ports;
    // Each slot gets its own line block, named from 1 to count.
    for (int i = 1; i <= count; ++i)
        ports.push_back(LineVirtualPortName(i));
    if (!dlg.SetStationPorts(ports, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    dlg.show();
    dlg.pbChoisirProgClick();

    double worstLateMs = 0;
    QElapsedTimer sinceTick;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        // Lateness is the time since the last tick minus the 10 ms period. A tick arriving 35 ms
        // after the one before counts 25 ms, and only the worst value is kept. The timer runs from
        // before the flash, so it also covers the station's start.
        worstLateMs = std::max(worstLateMs, static_cast<double>(sinceTick.nsecsElapsed()) / 1e6 - 10);
        sinceTick.start();
    });
    QElapsedTimer t;
    t.start();
    sinceTick.start();
    tick.start(10);
    dlg.pbFlasherClick();
    // Station() is null when the station did not start.
    if (!dlg.Station()) {
        std::fprintf(stderr, "the station did not start\n");
        return 1;
    }
    // Every slot flashes its block, then waits for it to be taken away: then all are stopped.
    QTimer watch;
    // Polled every 50 ms; the check gives up at the first tile that does not yet show a result.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (int i = 0; i < count; ++i)
            if (!dlg.Tile(i)->ResultShown())
                return;
        dlg.pbArreterToutClick();
        watch.stop();
    });
    watch.start(50);
    // Queued, so quitting is posted to the event loop instead of happening while AllEnded is being
    // emitted.
    QObject::connect(dlg.Station(), &TFlashStation::AllEnded, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    app.exec();
    tick.stop();
    // Only the first slot's reason is printed, whichever slot failed.
    if (dlg.StationGood() != count)
        std::fprintf(stderr, "slot 1: %s\n", qPrintable(dlg.Tile(0)->ReasonText()));
    std::printf("slots %d | good %d / %d | %.1f s | UI timer worst lateness %.1f ms (goal < 100)\n", count,
                dlg.StationGood(), dlg.StationAttempts(), static_cast<double>(t.nsecsElapsed()) / 1e9, worstLateMs);
    // The exit status is 0 only when every slot ended good.
    return dlg.StationGood() == count ? 0 : 1;
}
