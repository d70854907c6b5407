// The flasher as a station of several slots, each an in-process virtual block on a link
// clock of its own: the tiles' results and counts, the window's totals and yield, "stop
// all" and the closing of the window during a flash, and the ports kept for the next start.
#include "common/ScopedLanguage.h"
#include "common/TestRegistry.h"
#include "common/TesterFixture.h"
#include "model/Dictionary.h"
#include "model/IniFile.h"
#include "tester/FlasherDlg.h"
#include "tester/SlotTile.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>

using namespace ziv;
using namespace ziv::test;

namespace {

struct Station : TesterContext {
    std::vector<std::shared_ptr<sim::TVirtualBlock>> blocks;
    std::vector<std::unique_ptr<TTestClock>> clocks;
    std::vector<std::string> ports;
    std::vector<std::string> blockPorts; // the port of each block
    std::unique_ptr<TFlasherDlg> dlg;
    std::vector<TSlotEvent> events;

    explicit Station(int count)
    {
        ctx.SettingsPath = Path("ParamZIV8O5.INI");
        QFile settings(ctx.SettingsPath);
        settings.open(QIODevice::WriteOnly);
        settings.write("[RS232]\r\nPORT=BLOC-VIRTUEL\r\nVITESSE=9600\r\n");
        settings.close();
        TwoEquations().SaveToFile(Path("ligne.KRV"));
        for (int i = 1; i <= count; ++i) {
            auto block = std::make_shared<sim::TVirtualBlock>();
            block->NoSerie = "3000000" + std::to_string(i);
            block->Line = {9600, 7, true, 1}; // every exchange waits on the slot's clock
            blocks.push_back(block);
            clocks.push_back(std::make_unique<TTestClock>());
            ports.push_back(LineVirtualPortName(i));
            blockPorts.push_back(ports.back());
        }
        dlg = std::make_unique<TFlasherDlg>(ctx);
        dlg->TransferOptions.ResetPauseMs = dlg->TransferOptions.WritePauseMs = 0;
        dlg->TransferOptions.LogPath = Path("EnvoiKRV.txt");
        dlg->AddStationSlot = [this](TFlashStation& station, const std::string& port, QString* refusal) {
            const auto at = std::find(blockPorts.begin(), blockPorts.end(), port);
            if (at == blockPorts.end())
                return station.AddSlot(port, refusal);
            const size_t i = static_cast<size_t>(at - blockPorts.begin());
            auto block = blocks[i];
            TTestClock* clock = clocks[i].get();
            return station.AddSlot(
                port, refusal, [block, clock](QString*) { return std::make_unique<TVirtualBlockPort>(block, clock); },
                clock);
        };
        dlg->show();
    }
    ~Station()
    {
        for (auto& clock : clocks)
            clock->Release();
        dlg.reset(); // stops every slot before the blocks and clocks go
    }
    bool Start()
    {
        QString refusal;
        if (!dlg->SetStationPorts(ports, &refusal))
            qWarning("%s", qPrintable(refusal));
        prompt.FileName = Path("ligne.KRV");
        QTest::mouseClick(dlg->pbChoisirProg(), Qt::LeftButton);
        QTest::mouseClick(dlg->pbFlasher(), Qt::LeftButton);
        if (!dlg->Station())
            return false;
        QObject::connect(dlg->Station(), &TFlashStation::SlotChanged, dlg.get(),
                         [this](const TSlotEvent& e) { events.push_back(e); });
        return true;
    }
    // Every tile has had a result (it may since be waiting for another block).
    bool AllShowAResult() const
    {
        for (int i = 0; i < static_cast<int>(ports.size()); ++i) {
            const TSlotTile* tile = dlg->Tile(i);
            if (tile->Good() + tile->Failed() + tile->Stopped() == 0)
                return false;
        }
        return true;
    }
};

int Count(const sim::TVirtualBlock& block, const std::string& command)
{
    const auto lock = block.Lock();
    return static_cast<int>(std::count(block.Received.begin(), block.Received.end(), command));
}

} // namespace

class FlasherStationTest : public QObject {
    Q_OBJECT
private slots:
    void fourBlocksResultsAndYield();
    void bannerBelongsToTheBlockInTheSlot();
    void tilesInEnglish();
    void stopEndsEverySlot_data();
    void stopEndsEverySlot();
    void portsKeptForTheNextStart();
    void faultsStayInTheirTile_data();
    void faultsStayInTheirTile();
    void incompleteProgramStartsNoSlot();
    void tileShowsProgressAndTimeLeft();
    void historyNotWritten();
    void connectorOnTheTile();
};

void FlasherStationTest::fourBlocksResultsAndYield()
{
    Station s(4);
    s.blocks[2]->CorruptAddresses = {0x01}; // stores a wrong byte
    s.blocks[3]->SilentAfter = 7; // goes silent after the first record
    QVERIFY(s.Start());
    QVERIFY(!s.dlg->pbFermer()->isHidden());
    QTRY_VERIFY_WITH_TIMEOUT(s.AllShowAResult(), 60000);
    // The silent block is no longer a block in its slot: the banner goes back to waiting.
    QTRY_COMPARE_WITH_TIMEOUT(s.dlg->Tile(3)->BannerText(), DicoText("PosteBanniereAttente", "EN ATTENTE"), 60000);
    // The blocks stay in place: the loop flashes none of them twice; "stop all" ends it.
    QTest::mouseClick(s.dlg->pbArreterTout(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!s.dlg->Station()->Running(), 60000);
    QCoreApplication::processEvents(); // the last queued events reach the tiles

    for (int slot : {0, 1}) {
        TSlotTile* tile = s.dlg->Tile(slot);
        QVERIFY(tile->ResultGood());
        QCOMPARE(tile->ResultText(), DicoText("PosteBon", "BON"));
        QCOMPARE(tile->Good(), 1);
        QCOMPARE(tile->Failed(), 0);
        QVERIFY2(tile->ReasonText().contains(QStringLiteral("3000000%1").arg(slot + 1)),
                 qPrintable(tile->ReasonText()));
        QVERIFY(QFile::exists(s.Path(QStringLiteral("3000000%1.KRV").arg(slot + 1))));
    }
    const struct {
        int slot;
        const char* key;
        const char* french;
    } failures[] = {{2, "PosteFauteBloc", "défaut du bloc"}, {3, "PosteFauteLigne", "défaut du poste ou de la ligne"}};
    for (const auto& f : failures) {
        TSlotTile* tile = s.dlg->Tile(f.slot);
        QVERIFY(!tile->ResultGood());
        if (f.slot == 2) {
            QCOMPARE(tile->ResultText(), DicoText("PosteEchec", "ÉCHEC"));
        } else {
            // Its block silent, the slot is empty: the failure is only recalled, with its block.
            QVERIFY(!tile->ResultShown());
            QVERIFY2(tile->ReasonText().contains(DicoText("PosteEchec", "ÉCHEC")) &&
                         tile->ReasonText().contains("30000004"),
                     qPrintable(tile->ReasonText()));
        }
        QCOMPARE(tile->Good(), 0);
        QCOMPARE(tile->Failed(), 1);
        QVERIFY2(tile->ReasonText().contains(DicoText(f.key, f.french)), qPrintable(tile->ReasonText()));
    }
    QCOMPARE(s.dlg->StationGood(), 2);
    QCOMPARE(s.dlg->StationAttempts(), 4);
    QCOMPARE(s.dlg->StationGoodBlocks(), 2);
    QCOMPARE(s.dlg->StationBlocks(), 4);
    const QString totals = s.dlg->lbCompteur()->text();
    QVERIFY2(totals.contains(QStringLiteral("50.0")), qPrintable(totals));
    QVERIFY2(totals.contains(QStringLiteral("2\u00A0bloc")) && totals.contains(QStringLiteral("sur 4")),
             qPrintable(totals));
    // Every slot is free again, and can be started on its own.
    for (int slot = 0; slot < 4; ++slot)
        QVERIFY(s.dlg->Tile(slot)->pbDemarrer()->isEnabled());
    Screenshot(s.dlg.get(), "poste-quatre-emplacements");
}

void FlasherStationTest::bannerBelongsToTheBlockInTheSlot()
{
    // A station of one slot: its block is flashed (large "BON"), then taken away, and
    // another is put in. While the slot is empty, and while the next block is flashed, the
    // large banner shows the phase under way; the last result is recalled small, with its
    // block's serial number.
    Station s(1);
    QVERIFY(s.Start());
    TSlotTile* tile = s.dlg->Tile(0);
    QTRY_VERIFY_WITH_TIMEOUT(tile->ResultShown() && tile->ResultGood(), 60000);
    QCOMPARE(tile->BannerText(), DicoText("PosteBon", "BON"));
    QVERIFY(tile->ReasonText().contains("30000001"));
    // Taken away: the slot is empty for as long as the operator takes.
    s.blocks[0]->TakeAwayAndReplace(24 * 3600 * 1000, "30000099");
    QTRY_COMPARE_WITH_TIMEOUT(tile->BannerText(), DicoText("PosteBanniereAttente", "EN ATTENTE"), 60000);
    QVERIFY(!tile->ResultShown());
    QVERIFY2(tile->ReasonText().contains(DicoText("PosteBon", "BON")) && tile->ReasonText().contains("30000001"),
             qPrintable(tile->ReasonText()));

    // The next block is put in, and flashed one wait of the link at a time: at every step
    // the tile shows, the banner is not the last result.
    TTestClock& clock = *s.clocks[0];
    clock.Hold();
    QVERIFY(clock.WaitHeld());
    s.blocks[0]->TakeAwayAndReplace(0, "30000099");
    QStringList banners;
    bool sawNext = false;
    int steps = 0;
    while (!(tile->ResultShown() && tile->ReasonText().contains("30000099"))) {
        if (tile->StateText().contains("30000099")) {
            sawNext = true;
            if (!banners.contains(tile->BannerText()))
                banners << tile->BannerText();
            QVERIFY2(!tile->ResultShown(), qPrintable(tile->StateText() + " / " + tile->BannerText()));
            QVERIFY2(tile->ReasonText().contains("30000001"), qPrintable(tile->ReasonText()));
        }
        // Between two attempts the slot waits for the window's thread, not for its clock.
        QVERIFY(++steps < 100000);
        clock.Step();
        clock.WaitHeld(20);
        QTest::qWait(1);
    }
    clock.Release();
    QVERIFY(sawNext);
    QVERIFY2(!banners.contains(DicoText("PosteBon", "BON")), qPrintable(banners.join(", ")));
    // (Which phases are seen depends on when the window's refresh comes: each is a phase.)
    const QStringList phases = {
        DicoText("PosteBanniereIdentification", "IDENTIFICATION"), DicoText("PosteBanniereEnvoi", "ENVOI"),
        DicoText("PosteBanniereRedemarrage", "REDÉMARRAGE"), DicoText("PosteBanniereVerification", "VÉRIFICATION"),
        DicoText("PosteBanniereCopie", "COPIE")};
    for (const QString& banner : banners)
        QVERIFY2(phases.contains(banner), qPrintable(banners.join(", ")));
    // Its own result, then.
    QVERIFY(tile->ResultGood());
    QCOMPARE(tile->Good(), 2);
    Screenshot(s.dlg.get(), "poste-un-emplacement");
    QTest::mouseClick(s.dlg->pbArreterTout(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!s.dlg->Station()->Running(), 60000);
}

void FlasherStationTest::tilesInEnglish()
{
    // In English the tiles' banners, their recall of the last result, their counts and the
    // window's totals are English.
    const TScopedLanguage english(1);
    Station s(2);
    s.blocks[1]->CorruptAddresses = {0x01};
    QVERIFY(s.Start());
    QTRY_VERIFY_WITH_TIMEOUT(s.AllShowAResult(), 60000);
    TSlotTile* good = s.dlg->Tile(0);
    TSlotTile* bad = s.dlg->Tile(1);
    QTRY_VERIFY_WITH_TIMEOUT(good->ReasonText().contains("already flashed and verified"), 60000);
    QCOMPARE(good->BannerText(), QStringLiteral("GOOD"));
    QCOMPARE(bad->BannerText(), QStringLiteral("FAILED"));
    QCOMPARE(good->CountsText(), QStringLiteral("Blocks: 1 good out of 1\nAttempts: 1 good, 0 failed, 0 stopped"));
    QVERIFY2(s.dlg->lbCompteur()->text().startsWith("Since opening: 1\u00A0block(s) flashed out of 2."),
             qPrintable(s.dlg->lbCompteur()->text()));
    Screenshot(s.dlg.get(), "poste-anglais");
    s.blocks[0]->TakeAwayAndReplace(24 * 3600 * 1000, "30000099");
    QTRY_COMPARE_WITH_TIMEOUT(good->BannerText(), QStringLiteral("WAITING"), 60000);
    QVERIFY2(good->ReasonText().startsWith("Last result: GOOD, block 30000001."), qPrintable(good->ReasonText()));
    Screenshot(s.dlg.get(), "poste-anglais-attente");
    QTest::mouseClick(s.dlg->pbArreterTout(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!s.dlg->Station()->Running(), 60000);
}

void FlasherStationTest::stopEndsEverySlot_data()
{
    QTest::addColumn<bool>("closeWindow");
    QTest::addColumn<bool>("verifying"); // else in the middle of the records
    // clang-format off
    QTest::newRow("stop all")                        << false << false;
    QTest::newRow("window closed")                   << true  << false;
    QTest::newRow("window closed in the verification") << true << true;
    // clang-format on
}

void FlasherStationTest::stopEndsEverySlot()
{
    QFETCH(bool, closeWindow);
    QFETCH(bool, verifying);
    Station s(4);
    for (auto& clock : s.clocks)
        clock->Hold();
    QVERIFY(s.Start());
    // Every slot is held in the middle of its records, or of the values read back.
    const std::string where = verifying ? "\\02" : "I00";
    for (size_t i = 0; i < 4; ++i) {
        QVERIFY(s.clocks[i]->WaitHeld());
        while (Count(*s.blocks[i], where) == 0 || s.blocks[i]->FramesReceived() < 7) {
            s.clocks[i]->Step();
            QVERIFY(s.clocks[i]->WaitHeld());
        }
    }
    std::vector<qint64> stoppedAt;
    for (auto& clock : s.clocks)
        stoppedAt.push_back(clock->NowMs());
    QCoreApplication::processEvents(); // the slots' events so far reach the window
    if (closeWindow) {
        // The closing asks first, and says what the blocks will hold: "No" keeps every
        // slot going, "Yes" stops them.
        s.prompt.Answers = {BoxAnswer::No, BoxAnswer::Yes};
        s.dlg->close();
        QVERIFY(s.dlg->isVisible());
        QCOMPARE(s.prompt.Boxes.size(), size_t(1));
        QCOMPARE(s.prompt.Boxes[0].Style, BoxStyle::Question);
        QVERIFY2(s.prompt.Boxes[0].Text.contains("1, 2, 3, 4") && s.prompt.Boxes[0].Text.contains("non vérifié"),
                 qPrintable(s.prompt.Boxes[0].Text));
        QVERIFY(s.dlg->Station()->Running());
        s.dlg->close();
    } else {
        QTest::mouseClick(s.dlg->pbArreterTout(), Qt::LeftButton);
    }
    QCOMPARE(s.dlg->isVisible(), !closeWindow);
    for (auto& clock : s.clocks)
        clock->Release();
    QTRY_VERIFY_WITH_TIMEOUT(!s.dlg->Station()->Running(), 60000);
    QCoreApplication::processEvents();
    for (int slot = 0; slot < 4; ++slot) {
        QVERIFY(s.clocks[static_cast<size_t>(slot)]->NowMs() - stoppedAt[static_cast<size_t>(slot)] <= 1000);
        TSlotTile* tile = s.dlg->Tile(slot);
        QVERIFY(tile->ResultShown());
        QVERIFY(!tile->ResultGood());
        QCOMPARE(tile->Good(), 0);
        // Stopped by the operator: no failure.
        QCOMPARE(tile->Failed(), 0);
        QCOMPARE(tile->Stopped(), 1);
        QCOMPARE(tile->ResultText(), DicoText("PosteBanniereArrete", "ARRÊTÉ"));
    }
    QCOMPARE(s.dlg->StationGood(), 0);
    QCOMPARE(s.dlg->StationFailed(), 0);
    QCOMPARE(s.dlg->StationStopped(), 4);
    // No yield from attempts that the operator stopped.
    QVERIFY2(s.dlg->lbCompteur()->text().contains(QStringLiteral("rendement -")),
             qPrintable(s.dlg->lbCompteur()->text()));
    for (const TSlotEvent& e : s.events)
        QVERIFY(!e.Final || e.Report.Outcome != TFlashOutcome::Ok || !e.Reason.isEmpty());
}

void FlasherStationTest::portsKeptForTheNextStart()
{
    Station s(0);
    const std::vector<std::string> three = {LineVirtualPortName(1), LineVirtualPortName(2), LineVirtualPortName(3)};
    QVERIFY(s.dlg->SetStationPorts(three));
    QVERIFY(s.dlg->StationMode());
    QVERIFY(s.dlg->Tile(2) && !s.dlg->Tile(3));
    QCOMPARE(ReadStationPorts(TIniFile(s.ctx.SettingsPath)), three);

    // Refused when chosen, the ports kept stay the last good choice.
    QString refusal;
    QVERIFY(!s.dlg->SetStationPorts({LineVirtualPortName(1), LineVirtualPortName(1)}, &refusal));
    QVERIFY(refusal.contains(FromCp1252(LineVirtualPortName(1))));
    QVERIFY(!s.dlg->SetStationPorts({}, &refusal));
    std::vector<std::string> seventeen(17);
    for (int i = 0; i < 17; ++i)
        seventeen[static_cast<size_t>(i)] = "PORT" + std::to_string(i);
    QVERIFY(!s.dlg->SetStationPorts(seventeen, &refusal));
    QCOMPARE(ReadStationPorts(TIniFile(s.ctx.SettingsPath)), three);
    QCOMPARE(s.dlg->StationPorts(), three);

    // The next start opens with the same slots.
    TFlasherDlg next(s.ctx);
    QCOMPARE(next.StationPorts(), three);
    QVERIFY(next.Tile(2) && !next.Tile(3));
    QVERIFY(next.width() > 502);
}

void FlasherStationTest::faultsStayInTheirTile_data()
{
    QTest::addColumn<bool>("sameSerial"); // else the third slot's port does not open
    // clang-format off
    QTest::newRow("same serial on two slots") << true;
    QTest::newRow("port that does not open")  << false;
    // clang-format on
}

void FlasherStationTest::faultsStayInTheirTile()
{
    QFETCH(bool, sameSerial);
    Station s(3);
    if (sameSerial)
        s.blocks[2]->NoSerie = s.blocks[0]->NoSerie;
    else
        s.ports[2] = "/dev/ziv8o5-no-such-port";
    QVERIFY(s.Start());
    QTRY_VERIFY_WITH_TIMEOUT(s.AllShowAResult(), 60000);
    QTest::mouseClick(s.dlg->pbArreterTout(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!s.dlg->Station()->Running(), 60000);
    QCoreApplication::processEvents();

    // The other slots flash their blocks. Of two blocks with one number, the first to
    // answer is flashed, whichever slot it is on.
    QVERIFY(s.dlg->Tile(1)->ResultGood());
    const int refused = sameSerial && !s.dlg->Tile(0)->ResultGood() ? 0 : 2;
    TSlotTile* faulty = s.dlg->Tile(refused);
    TSlotTile* flashed = s.dlg->Tile(2 - refused);
    QVERIFY(!faulty->ResultGood());
    QCOMPARE(faulty->Failed(), 1);
    QVERIFY2(!faulty->ReasonText().isEmpty(), "the tile says why");
    if (sameSerial) {
        // Nothing was sent to the second block with that number, and both tiles say why.
        QCOMPARE(Count(*s.blocks[static_cast<size_t>(refused)], "I00"), 0);
        QVERIFY(flashed->ResultGood());
        const QString serial = QString::fromStdString(s.blocks[0]->NoSerie);
        QVERIFY2(faulty->ReasonText().contains(serial), qPrintable(faulty->ReasonText()));
        // The flashed block's tile names the other slot, whose block has its number.
        const QString other = FromCp1252(s.ports[static_cast<size_t>(refused)]);
        QVERIFY2(flashed->ReasonText().contains(other), qPrintable(flashed->ReasonText()));
        QVERIFY2(faulty->ReasonText().contains(FromCp1252(s.ports[static_cast<size_t>(2 - refused)])),
                 qPrintable(faulty->ReasonText()));
    } else {
        QVERIFY2(faulty->ReasonText().contains(QStringLiteral("ziv8o5-no-such-port")),
                 qPrintable(faulty->ReasonText()));
    }
    QCOMPARE(s.dlg->StationGood(), 2);
    QCOMPARE(s.dlg->StationAttempts(), 3);
}

void FlasherStationTest::incompleteProgramStartsNoSlot()
{
    Station s(2);
    TProgramme p = TwoEquations();
    p.GetEquation(0)->SetBit(1, "");
    QVERIFY(p.SaveToFile(s.Path("ligne.KRV")));
    QVERIFY(!s.Start());
    QVERIFY2(s.dlg->sbFlasher()->currentMessage().contains(
                 DicoText("ProgrammeIncompletRienEnvoye",
                          "Le programme est incomplet : une équation a un opérande "
                          "vide. Rien n'est envoyé.")),
             qPrintable(s.dlg->sbFlasher()->currentMessage()));
    // One box says it, as the flasher of one port does.
    QCOMPARE(s.prompt.Boxes.size(), size_t(1));
    QCOMPARE(s.prompt.Boxes[0].Text, s.dico.Text("Mess7"));
    // Neither block was asked anything, and no attempt is counted.
    for (const auto& block : s.blocks)
        QCOMPARE(block->FramesReceived(), 0);
    QCOMPARE(s.dlg->StationAttempts(), 0);
    QVERIFY(!s.dlg->Tile(0)->ResultShown());
}

void FlasherStationTest::tileShowsProgressAndTimeLeft()
{
    Station s(2);
    for (auto& clock : s.clocks)
        clock->Hold();
    QVERIFY(s.Start());
    TSlotTile* tile = s.dlg->Tile(0);
    // Until the block has received that many frames beginning so.
    const auto stepUntil = [&](const std::string& prefix, int count) {
        const auto received = [&] {
            const auto lock = s.blocks[0]->Lock();
            return std::count_if(s.blocks[0]->Received.begin(), s.blocks[0]->Received.end(),
                                 [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
        };
        while (received() < count) {
            s.clocks[0]->Step();
            if (!s.clocks[0]->WaitHeld())
                return false;
        }
        return true;
    };
    // Held at the third record: sending, with the time it should still take.
    QVERIFY(s.clocks[0]->WaitHeld());
    QVERIFY(stepUntil("]:", 3));
    QTRY_VERIFY2(tile->StateText().contains(DicoText("PosteEnvoi", "Bloc %1 : envoi %2 %", "30000001", 40)),
                 qPrintable(tile->StateText()));
    QCOMPARE(tile->ProgressValue(), 40);
    QVERIFY2(tile->TimeText().contains(QStringLiteral(", reste 0:")), qPrintable(tile->TimeText()));
    // Held at the fourth value read back: the percent of the values checked.
    QVERIFY(stepUntil("\\", 4));
    QTRY_VERIFY2(tile->StateText().startsWith(QStringLiteral("Bloc 30000001 : vérification ")),
                 qPrintable(tile->StateText()));
    QVERIFY2(tile->StateText().endsWith(QStringLiteral(" %")), qPrintable(tile->StateText()));
    QVERIFY(tile->ProgressValue() > 0 && tile->ProgressValue() < 100);
    QVERIFY2(tile->TimeText().contains(QStringLiteral(", reste 0:")), qPrintable(tile->TimeText()));
    for (auto& clock : s.clocks)
        clock->Release();
    QTRY_VERIFY_WITH_TIMEOUT(s.AllShowAResult(), 60000);
    // The attempt ended: its time alone.
    QVERIFY2(!tile->TimeText().contains(QStringLiteral("reste")), qPrintable(tile->TimeText()));
    QTest::mouseClick(s.dlg->pbArreterTout(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!s.dlg->Station()->Running(), 60000);
}

void FlasherStationTest::historyNotWritten()
{
    // A history that cannot be written while the station flashes: every slot still shows
    // its block flashed, and says that the history line is missing.
    Station s(2);
    QVERIFY(QDir(s.dir.path()).mkdir(FlashHistoryFileName));
    QVERIFY(s.Start());
    QTRY_VERIFY_WITH_TIMEOUT(s.AllShowAResult(), 60000);
    QTest::mouseClick(s.dlg->pbArreterTout(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!s.dlg->Station()->Running(), 60000);
    QCoreApplication::processEvents();
    const QString missing = DicoText("PosteHistoriqueManquant", "La ligne de l'historique manque : %1", "");
    for (int slot : {0, 1}) {
        TSlotTile* tile = s.dlg->Tile(slot);
        QVERIFY(tile->ResultGood());
        QVERIFY2(tile->ReasonText().contains(missing.trimmed()), qPrintable(tile->ReasonText()));
        QVERIFY2(tile->ReasonText().contains(FlashHistoryFileName), qPrintable(tile->ReasonText()));
        QVERIFY(QFile::exists(s.Path(QStringLiteral("3000000%1.KRV").arg(slot + 1))));
    }
    QCOMPARE(s.dlg->StationGood(), 2);
    QCOMPARE(s.dlg->StationAttempts(), 2);
}

void FlasherStationTest::connectorOnTheTile()
{
    // The first slot's port is a device that a folder standing in for /dev/serial/by-path
    // names after its USB connector: the tile, the history and the settings name it.
    QTemporaryDir byPath;
    const QString connector = QStringLiteral("pci-0000:00:14.0-usb-0:2:1.0-port0");
    QVERIFY(QFile::link("/dev/null", byPath.filePath(connector)));
    Station s(2);
    s.ports[0] = s.blockPorts[0] = "/dev/null";
    s.dlg->ByPathFolder = byPath.path();
    QVERIFY(s.Start());
    QVERIFY2(s.dlg->Tile(0)->PortText().contains("/dev/null (" + connector + ")"),
             qPrintable(s.dlg->Tile(0)->PortText()));
    QVERIFY2(!s.dlg->Tile(1)->PortText().contains("("), qPrintable(s.dlg->Tile(1)->PortText()));
    QCOMPARE(TIniFile(s.ctx.SettingsPath).ReadString(StationSection, "CONNECTEUR1", ""), connector.toStdString());
    QTRY_VERIFY_WITH_TIMEOUT(s.AllShowAResult(), 60000);
    QTest::mouseClick(s.dlg->pbArreterTout(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!s.dlg->Station()->Running(), 60000);
    QVERIFY(s.dlg->Tile(0)->ResultGood());
    QFile history(s.Path(FlashHistoryFileName));
    QVERIFY(history.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(history.readAll());
    QVERIFY2(text.contains(";30000001;") && text.contains(";/dev/null;" + connector + "\r\n"), qPrintable(text));
    QVERIFY2(text.contains(";BLOC-VIRTUEL-2;\r\n"), qPrintable(text));
}

ZIV_TEST(FlasherStationTest)
#include "FlasherStationTest.moc"
