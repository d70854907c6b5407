// The flasher with the release gate and the operator rule: on one port and as a station of
// several slots, a program not released, or revoked, is written into no block, each attempt
// recorded as refused and shown with why; with OPERATEUR=obligatoire no block is flashed
// until an operator is given, typed or read from a badge that ends with Enter.
#include "common/GateFixture.h"
#include "common/ScopedLanguage.h"
#include "common/TestRegistry.h"
#include "common/TesterFixture.h"
#include "records/StationDatabase.h"
#include "station/ReleaseGate.h"
#include "tester/FlasherDlg.h"
#include "tester/SlotTile.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>

using namespace ziv;
using namespace ziv::test;

namespace {

// The flasher over a station's settings and database, its blocks in process: slots 0
// (one port, on the window's link) or 2 (a station, each block on a clock of its own).
struct GateFlasher : TesterContext {
    GateStation station;
    TStationRecords records{station.Database(), QStringLiteral("POSTE-Q")};
    std::unique_ptr<TReleaseGate> gate;
    VirtualLink link{host, "49000000"};
    std::vector<std::shared_ptr<sim::TVirtualBlock>> blocks;
    std::vector<std::unique_ptr<TTestClock>> clocks;
    std::vector<std::string> ports;
    std::unique_ptr<TFlasherDlg> dlg;

    GateFlasher(int slotCount, bool operatorRequired, bool withGate = true)
        : station(QByteArray("[RS232]\r\nPORT=BLOC-VIRTUEL\r\nVITESSE=9600\r\n") +
                  (operatorRequired ? "[POSTE_FLASHAGE]\r\nOPERATEUR=obligatoire\r\n" : ""))
    {
        records.Open();
        ctx.Records = &records;
        if (withGate) {
            gate = std::make_unique<TReleaseGate>(station.Settings());
            ctx.Gate = gate.get();
        }
        ctx.SettingsPath = station.SettingsPath();
        ctx.Link = link.session.get();
        TwoEquations().SaveToFile(station.Path("ligne.KRV"));
        for (int i = 1; i <= slotCount; ++i) {
            auto block = std::make_shared<sim::TVirtualBlock>();
            block->NoSerie = "4900000" + std::to_string(i);
            block->Line = {9600, 7, true, 1};
            blocks.push_back(block);
            clocks.push_back(std::make_unique<TTestClock>());
            ports.push_back(LineVirtualPortName(i));
        }
        dlg = std::make_unique<TFlasherDlg>(ctx);
        dlg->TransferOptions.ResetPauseMs = dlg->TransferOptions.WritePauseMs = 0;
        dlg->TransferOptions.LogPath = station.Path("EnvoiKRV.txt");
        dlg->AddStationSlot = [this](TFlashStation& flash, const std::string& port, QString* refusal) {
            const size_t i = static_cast<size_t>(std::find(ports.begin(), ports.end(), port) - ports.begin());
            auto block = blocks.at(i);
            TTestClock* clock = clocks.at(i).get();
            return flash.AddSlot(
                port, refusal, [block, clock](QString*) { return std::make_unique<TVirtualBlockPort>(block, clock); },
                clock);
        };
        if (slotCount > 0 && !dlg->SetStationPorts(ports))
            qFatal("ports refused");
        dlg->show();
        prompt.FileName = station.Path("ligne.KRV");
        QTest::mouseClick(dlg->pbChoisirProg(), Qt::LeftButton);
    }
    ~GateFlasher()
    {
        for (auto& clock : clocks)
            clock->Release();
        dlg.reset();
    }
    // The blocks the flasher flashes: the window's link alone, or the station's.
    std::vector<sim::TVirtualBlock*> Blocks() const
    {
        if (blocks.empty())
            return {link.block.get()};
        std::vector<sim::TVirtualBlock*> all;
        for (const auto& b : blocks)
            all.push_back(b.get());
        return all;
    }
    // FLASHER pressed; true once every block has had an attempt (the station then stopped).
    bool Flash()
    {
        if (blocks.empty()) {
            QSignalSpy ended(dlg.get(), &TFlasherDlg::FlashEnded);
            QTest::mouseClick(dlg->pbFlasher(), Qt::LeftButton);
            return ended.count() > 0 || ended.wait(20000);
        }
        QTest::mouseClick(dlg->pbFlasher(), Qt::LeftButton);
        const bool all = QTest::qWaitFor(
            [this] {
                for (size_t i = 0; i < blocks.size(); ++i) {
                    const TSlotTile* tile = dlg->Tile(static_cast<int>(i));
                    if (tile->Good() + tile->Failed() == 0)
                        return false;
                }
                return true;
            },
            60000);
        QTest::mouseClick(dlg->pbArreterTout(), Qt::LeftButton);
        return all && QTest::qWaitFor([this] { return !dlg->Station()->Running(); }, 60000);
    }
};

bool Written(const sim::TVirtualBlock& block)
{
    const auto lock = block.Lock();
    for (const std::string& command : block.Received)
        if (command != "M" && command != "N")
            return true;
    return std::any_of(block.Program.begin(), block.Program.end(), [](uint8_t v) { return v != 0; });
}

} // namespace

class FlasherGateTest : public QObject {
    Q_OBJECT
private slots:
    void refusedProgramWritesNothing_data();
    void refusedProgramWritesNothing();
    void noStartWithoutOperator_data();
    void noStartWithoutOperator();
};

void FlasherGateTest::refusedProgramWritesNothing_data()
{
    QTest::addColumn<int>("slotCount");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("langue");
    // clang-format off
    QTest::newRow("one port, never released")  << 0 << int(TReleaseState::Never)    << 0;
    QTest::newRow("one port, revoked")         << 0 << int(TReleaseState::Revoked)  << 1;
    QTest::newRow("one port, released")        << 0 << int(TReleaseState::Released) << 0;
    QTest::newRow("two slots, never released") << 2 << int(TReleaseState::Never)    << 0;
    QTest::newRow("two slots, revoked")        << 2 << int(TReleaseState::Revoked)  << 1;
    QTest::newRow("two slots, released")       << 2 << int(TReleaseState::Released) << 0;
    // clang-format on
}

void FlasherGateTest::refusedProgramWritesNothing()
{
    QFETCH(int, slotCount);
    QFETCH(int, state);
    QFETCH(int, langue);
    const TScopedLanguage language(langue);
    const bool released = static_cast<TReleaseState>(state) == TReleaseState::Released;
    GateFlasher f(slotCount, false);
    QString error;
    QVERIFY2(f.station.Leave(static_cast<TReleaseState>(state), TwoEquations(), f.config.Adressage, &error),
             qPrintable(error));
    QVERIFY(f.dlg->pbFlasher()->isEnabled());
    QVERIFY(f.Flash());
    QCoreApplication::processEvents(); // the last queued events reach the tiles

    for (const sim::TVirtualBlock* block : f.Blocks())
        QCOMPARE(Written(*block), released);
    const QVector<TFlashRecord> all = f.station.Records();
    QCOMPARE(all.size(), std::max(1, slotCount));
    const QString digest = GateStation::DigestOf(TwoEquations(), f.config.Adressage);
    for (const TFlashRecord& r : all) {
        QCOMPARE(r.Result, released ? QStringLiteral("ok") : QStringLiteral("non-libere"));
        if (!released)
            QVERIFY2(r.Reason.contains(ShortDigest(digest)), qPrintable(r.Reason));
    }
    if (released)
        return;
    // Shown as the refusal: the status bar and a box on one port, the tile on a station.
    const QString refusal = all.front().Reason;
    if (slotCount == 0) {
        QCOMPARE(f.dlg->sbFlasher()->currentMessage(), refusal);
        QCOMPARE(f.prompt.Boxes.size(), size_t(1));
        QCOMPARE(f.prompt.Boxes[0].Text, refusal);
        QCOMPARE(f.dlg->FlashedBad(), 1);
    } else {
        for (int slot = 0; slot < slotCount; ++slot) {
            const TSlotTile* tile = f.dlg->Tile(slot);
            QVERIFY2(tile->ReasonText().contains(refusal), qPrintable(tile->ReasonText()));
            QCOMPARE(tile->Failed(), 1);
        }
        QCOMPARE(f.dlg->sbFlasher()->currentMessage(), refusal);
    }
    Screenshot(f.dlg.get(), QStringLiteral("flasher-refus-%1-%2").arg(slotCount ? "poste" : "un-port").arg(langue));
}

void FlasherGateTest::noStartWithoutOperator_data()
{
    QTest::addColumn<int>("slotCount");
    QTest::addColumn<int>("langue");
    QTest::newRow("one port") << 0 << 0;
    QTest::newRow("two slots") << 2 << 1;
}

// No gate here: the operator rule alone.
void FlasherGateTest::noStartWithoutOperator()
{
    QFETCH(int, slotCount);
    QFETCH(int, langue);
    const TScopedLanguage language(langue);
    GateFlasher f(slotCount, true, false);
    QVERIFY(f.dlg->OperatorRequired());
    const auto offered = [&f, slotCount] {
        return slotCount == 0 ? f.dlg->pbFlasher()->isEnabled() : f.dlg->Tile(0)->pbDemarrer()->isEnabled();
    };
    QVERIFY(!offered());
    QVERIFY(!f.dlg->pbFlasher()->isEnabled());
    const QString why = DicoText("FlasherOperateurRequis", "");
    QVERIFY(!why.isEmpty());
    QCOMPARE(f.dlg->pbFlasher()->toolTip(), why);
    QCOMPARE(f.dlg->sbFlasher()->currentMessage(), why);
    Screenshot(f.dlg.get(),
               QStringLiteral("flasher-operateur-requis-%1-%2").arg(slotCount ? "poste" : "un-port").arg(langue));
    // Asked anyway (a click that reaches it): nothing starts.
    f.dlg->pbFlasherClick();
    QVERIFY(!f.dlg->Flashing() && !(f.dlg->Station() && f.dlg->Station()->Running()));

    // A badge scanner types the number and presses Enter: the operator is given, and the
    // Enter presses no button of the window.
    const size_t boxes = f.prompt.Boxes.size();
    // "Choisir" pressed by the Enter would find no file, and leave the flasher without a program.
    f.prompt.FileName = f.station.Path("absent.KRV");
    QTest::keyClicks(f.dlg->edOperateur(), QStringLiteral("BADGE-0042"));
    QTest::keyClick(f.dlg->edOperateur(), Qt::Key_Return);
    QVERIFY(offered());
    QCOMPARE(f.dlg->pbFlasher()->toolTip(), QString());
    QVERIFY(!f.dlg->Flashing() && !f.dlg->Station());
    QCOMPARE(f.prompt.Boxes.size(), boxes);
    QVERIFY(f.dlg->windowTitle().contains("ligne.KRV"));
    Screenshot(f.dlg.get(),
               QStringLiteral("flasher-operateur-donne-%1-%2").arg(slotCount ? "poste" : "un-port").arg(langue));
    // The next badge read replaces it.
    QTest::keyClicks(f.dlg->edOperateur(), QStringLiteral("BADGE-0043"));
    QTest::keyClick(f.dlg->edOperateur(), Qt::Key_Enter);
    QCOMPARE(f.dlg->edOperateur()->text(), QStringLiteral("BADGE-0043"));
    QVERIFY(f.Flash());
    const QVector<TFlashRecord> all = f.station.Records();
    QCOMPARE(all.size(), std::max(1, slotCount));
    for (const TFlashRecord& r : all)
        QCOMPARE(r.Operator, QStringLiteral("BADGE-0043"));

    // Closed and opened again: the operator is to be given again.
    f.dlg->hide();
    f.dlg->show();
    QVERIFY(f.dlg->edOperateur()->text().isEmpty());
    QVERIFY(!f.dlg->pbFlasher()->isEnabled());
}

ZIV_TEST(FlasherGateTest)
#include "FlasherGateTest.moc"
