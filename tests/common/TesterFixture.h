#pragma once
// The tester's windows against the in-process virtual block: the shared context with the
// shipped addressing table and dictionary, a link session over the block's port, the
// scripted prompt, and the tester's frame over them.
#include "common/Controls.h"
#include "common/LinkDoubles.h"
#include "common/Programs.h"
#include "common/Screenshot.h"
#include "common/ScriptedPrompt.h"
#include "common/TestClock.h"
#include "document/ProgramDocument.h"
#include "link/Jobs.h"
#include "link/LinkSession.h"
#include "model/ConfigSysteme.h"
#include "model/Dictionary.h"
#include "model/EquationShapes.h"
#include "model/Programme.h"
#include "sim/port/VirtualPort.h"
#include "tester/TesterFrame.h"
#include "ui/AppContext.h"
#include "ui/LadderSheet.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QUndoStack>
#include <QtTest/QtTest>
#include <chrono>
#include <memory>

namespace ziv::test {

// The block's serial side as the windows see it: a session over the block's port, both on
// the link's test clock.
struct VirtualLink {
    std::shared_ptr<sim::TVirtualBlock> block = std::make_shared<sim::TVirtualBlock>();
    TTestClock clock;
    std::unique_ptr<TLinkSession> session;

    // portName: the name the session gives its port; another than VirtualPortName makes the
    // block stand for a block on a serial line.
    explicit VirtualLink(ILinkHost& host, const std::string& serial = "00001234",
                         const std::string& portName = VirtualPortName)
    {
        block->BusyMs = 0;
        block->NoSerie = serial;
        session = std::make_unique<TLinkSession>(host, portName, std::make_unique<TVirtualBlockPort>(block, &clock));
        session->SetClock(clock);
        session->SetLookup([](const std::string& key) { return "<" + key + ">"; });
    }
    ~VirtualLink() { clock.Release(); }
    // The block as the 9600 baud 7E1 line carries it: a scan then lasts about 300 ms of the
    // clock, with a wait for each byte.
    void Emulate9600()
    {
        block->Line.Baud = 9600;
        block->Line.DataBits = 7;
        block->Line.Parity = true;
    }
    // Stores programme in the block as a download does (pauses shortened).
    bool Store(const TProgramme& programme, const TAdressage& table, const QString& logPath)
    {
        TTransferOptions options;
        options.ResetPauseMs = options.WritePauseMs = 0;
        options.LogPath = logPath;
        return session->Run("charge", jobs::DownloadProgramme(programme, table, options)).Status.Ok;
    }
    // The commands the block has received since the mark (read while the link is idle).
    std::vector<std::string> Since(size_t mark) const
    {
        return {block->Received.begin() + static_cast<std::ptrdiff_t>(std::min(mark, block->Received.size())),
                block->Received.end()};
    }
};

struct TesterContext {
    TRecordingHost host;
    ScriptedPrompt prompt;
    TConfigSysteme config;
    TDico dico;
    TProgramDocument document; // the one program, as the windows change it
    TAppContext ctx;
    QTemporaryDir dir;

    TesterContext()
    {
        config.Adressage = sim::TVirtualBlock::ShippedAddressing();
        dico.LoadDico(QStringLiteral(ZIV_BIN_DIR "/Dico.ini"), 0);
        ctx.Document = &document;
        ctx.Config = &config;
        ctx.Host = &host;
        ctx.Prompt = &prompt;
        ctx.Dico = &dico;
    }
    QString Path(const QString& name) const { return dir.filePath(name); }
    const TProgramme& Programme() const { return document.Programme(); }
    // The program the windows show, as a new program of the document.
    void Show(const TProgramme& programme) { document.NewProgramme(programme, QStringLiteral("essai")); }
};

// The position of an operand slot on the sheet of an equation type.
inline QPoint SlotCell(int type, int slot)
{
    for (int j = 0; j < ShapeRows; ++j)
        for (int i = 0; i < ShapeColumns; ++i)
            if (EquationShapes[type].Slot[j][i] == slot)
                return {i, j};
    return {-1, -1};
}

// The tester's frame over the virtual block, the block holding a program stored first; the
// frame goes before the link, once the link's job has ended.
struct TesterBench : TesterContext {
    VirtualLink link;
    std::unique_ptr<TTesterFrame> frame;

    // port: the name the session gives the block's port (see VirtualLink).
    explicit TesterBench(const std::string& port = VirtualPortName)
        : link(host, "00001234", port)
    {
    }
    ~TesterBench()
    {
        frame.reset();
        link.clock.Release();
        link.session->WaitIdle(5000);
    }
    // Stores stored in the block under table, then opens the frame on the program shown.
    // testScans: the scans are the test's (the timer is armed as the run arms it, and never
    // fires), on a frame of the main window's size.
    void OpenFrame(const TProgramme& stored, const TAdressage& table, bool testScans = true)
    {
        ctx.Link = link.session.get();
        ctx.ExeDir = QStringLiteral(ZIV_BIN_DIR); // the run button's pictures
        if (!link.Store(stored, table, Path("EnvoiKRV.txt")))
            qFatal("the program could not be stored in the virtual block");
        frame = std::make_unique<TTesterFrame>(ctx);
        if (testScans) {
            Control<QTimer>(frame.get(), "ScruteEtatBit")->setInterval(std::chrono::hours(1));
            frame->setGeometry(0, 0, 792, 553);
        }
        frame->RebuildTabs();
        frame->show();
    }
    // The run button pressed: true once the run has compared the block's program with the
    // one shown, before its first scan.
    bool Start()
    {
        Control<QToolButton>(frame.get(), "pbRun")->click();
        return QTest::qWaitFor([this] { return frame->Running() && !frame->LinkWorkPending(); }, 10000);
    }
    // The armed timer fires: one scan, until it has ended.
    bool Scan()
    {
        if (!Control<QTimer>(frame.get(), "ScruteEtatBit")->isActive())
            return false;
        QSignalSpy ended(frame.get(), &TTesterFrame::ScanEnded);
        frame->ScruteEtatBitTimer();
        return !ended.isEmpty() || ended.wait(10000);
    }
    bool Idle()
    {
        return QTest::qWaitFor([this] { return !frame->LinkWorkPending() && !link.session->Busy(); }, 10000);
    }
    void ClickSheet(QPoint cell)
    {
        auto* sheet = Control<TLadderSheet>(frame.get(), "dgEquation");
        const QRect r = sheet->CellRect(cell.x(), cell.y());
        QTest::mouseClick(sheet->viewport(), Qt::LeftButton, {}, r.center());
    }
};

} // namespace ziv::test
