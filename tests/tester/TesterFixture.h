#pragma once
// The tester's windows against the in-process virtual block: the shared context with the
// shipped addressing table and dictionary, a link session over the block's port, and the
// scripted prompt.
#include "common/LinkDoubles.h"
#include "common/Programs.h"
#include "common/ScriptedPrompt.h"
#include "document/ProgramDocument.h"
#include "link/Jobs.h"
#include "link/LinkSession.h"
#include "model/ConfigSysteme.h"
#include "model/Dictionary.h"
#include "model/EquationShapes.h"
#include "model/Programme.h"
#include "sim/port/VirtualPort.h"
#include "ui/AppContext.h"

#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest/QtTest>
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

// With ZIV_SCREENSHOT_DIR set (a run under xvfb-run), saves a picture of the window there.
inline void Screenshot(QWidget* window, const char* name)
{
    const QString dir = qEnvironmentVariable("ZIV_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QTest::qWait(100);
    window->grab().save(dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}

} // namespace ziv::test
