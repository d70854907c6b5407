// The virtual block's panel: offered by the home screen only while the link is the
// in-process block; its keys, inputs, lamps and voltage work the block they show.
#include "app/VirtualBlockDlg.h"
#include "Fixture.h"
#include "app/LinkFactory.h"
#include "common/Programs.h"
#include "common/Screenshot.h"
#include "common/TestRegistry.h"
#include "link/ProgramImage.h"
#include "model/OperandList.h"
#include "sim/VirtualBlock.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>

using namespace ziv;
using namespace ziv::test;

namespace {

// A block holding the pump program, as a download leaves it.
std::shared_ptr<sim::TVirtualBlock> PumpBlock(const TProgramme& pump)
{
    // The block is shared because the panel drives it and the test then reads its bits and voltage
    // directly, so both must see the same instance.
    auto block = std::make_shared<sim::TVirtualBlock>();
    block->BusyMs = 0;
    TOperandList list;
    TAdressage table;
    // Refreshing the operand list against the block's shipped addressing fills table.
    // BuildRecordList then encodes the pump program with that table, so the records match the
    // block they are fed to.
    list.Refresh(sim::TVirtualBlock::ShippedAddressing().Entries(), pump, table);
    // The program's records are fed between the "I00" and "I01" answers, in the order a download
    // leaves them.
    block->Answer("I00");
    for (const std::string& record : BuildRecordList(pump, table))
        block->Answer(record);
    block->Answer("I01");
    return block;
}

} // namespace

// Two checks: whether the home screen offers the panel depending on the configured port, and
// whether the panel's keys, inputs, lamps and voltage spin box act on the block it shows.
class VirtualBlockDlgTest : public QObject {
    Q_OBJECT
private slots:
    void offeredOnlyOnTheVirtualBlock_data();
    void offeredOnlyOnTheVirtualBlock();
    void keysInputsLampsAndVoltage();
};

// Only the port changes between rows. The in-process block's port name expects the button visible;
// a device path that cannot open expects it hidden.
void VirtualBlockDlgTest::offeredOnlyOnTheVirtualBlock_data()
{
    QTest::addColumn<QByteArray>("port");
    QTest::addColumn<bool>("offered");
    QTest::newRow("virtual block") << VirtualBlockPortName().toLatin1() << true;
    QTest::newRow("a port that does not open") << QByteArray("/dev/ziv-absent-panel") << false;
}

void VirtualBlockDlgTest::offeredOnlyOnTheVirtualBlock()
{
    QFETCH(QByteArray, port);
    QFETCH(bool, offered);
    ScriptedPrompt prompt;
    Installation inst;
    inst.WriteSettings("[RS232]\r\nPORT=" + port + "\r\nVITESSE=9600\r\nBITSDONNEES=8\r\nPARITE=Aucune\r\n");
    TPrincipaleDlg w(inst.Options(&prompt));
    w.show();
    // This is checked after show(), since a child of a hidden window never reports itself visible.
    QCOMPARE(Control<QPushButton>(&w, "pbBlocVirtuel")->isVisible(), offered);
    // When the button is hidden, nothing else applies: there is no panel to open.
    if (!offered)
        return;
    QTest::mouseClick(Control<QPushButton>(&w, "pbBlocVirtuel"), Qt::LeftButton);
    QVERIFY(FindControl<QDialog>(&w, "BlocVirtuelDlg"));
    QVERIFY(FindControl<QDialog>(&w, "BlocVirtuelDlg")->isVisible());
    // A QPointer clears itself when the dialog is destroyed. That lets the wait below see the
    // panel go, where a raw pointer would dangle.
    QPointer<QDialog> panel = FindControl<QDialog>(&w, "BlocVirtuelDlg");
    QTest::mouseClick(Control<QPushButton>(&w, "pbBlocVirtuel"), Qt::LeftButton); // the same window, raised
    // A second click must bring back the very same dialog, not a second one.
    QCOMPARE(FindControl<QDialog>(&w, "BlocVirtuelDlg"), panel.data());
    panel->close();
    // The panel is expected to be destroyed after closing. The test allows it up to 2000 ms for
    // the QPointer to turn null.
    QVERIFY(QTest::qWaitFor([&panel] { return panel.isNull(); }, 2000));
}

void VirtualBlockDlgTest::keysInputsLampsAndVoltage()
{
    const TProgramme pump = PumpProgram();
    const auto block = PumpBlock(pump);
    // The panel has no parent and takes its labels from the pump program. Named keys and inputs
    // show their program names, while unnamed key 2 falls back to "BP2". Each input label carries
    // its connection in brackets.
    TVirtualBlockDlg panel(block, &pump, nullptr);
    panel.show();
    QCOMPARE(Control<QPushButton>(&panel, "pbTouche1")->text(), QStringLiteral("Marche"));
    QCOMPARE(Control<QPushButton>(&panel, "pbTouche2")->text(), QStringLiteral("BP2"));
    QCOMPARE(Control<QCheckBox>(&panel, "cbEntree1")->text(), QStringLiteral("Flotteur (0V)"));
    QCOMPARE(Control<QCheckBox>(&panel, "cbEntree4")->text(), QStringLiteral("ent1p (+bat)"));

    // "Marche" held, then let go: Pompe1 holds itself on; "Arret" stops it.
    QTest::mousePress(Control<QPushButton>(&panel, "pbTouche1"), Qt::LeftButton);
    // The key bit follows the button: it is set only while the mouse is held down and cleared on
    // release.
    QVERIFY(block->BitByName("signal_bp1"));
    QTest::mouseRelease(Control<QPushButton>(&panel, "pbTouche1"), Qt::LeftButton);
    QVERIFY(!block->BitByName("signal_bp1"));
    // Pompe1's lamp stays lit after the key is released, showing the self-hold in the program.
    QVERIFY(TVirtualBlockDlg::Lit(Control<QLabel>(&panel, "lbSortie1")));
    QVERIFY(!TVirtualBlockDlg::Lit(Control<QLabel>(&panel, "lbSortie2")));

    // The float closed: Pompe2 comes a second later (timer 1), on the panel's own cycles.
    QTest::mouseClick(Control<QCheckBox>(&panel, "cbEntree1"), Qt::LeftButton);
    // Ticking the float's checkbox sets the block's inverted float input bit at once.
    QVERIFY(block->BitByName("ent2m"));
    // The second pump waits on a timer that advances only through the panel's own cycles, so the
    // test polls for up to 5 s instead of checking once.
    QVERIFY(QTest::qWaitFor([&panel] { return TVirtualBlockDlg::Lit(Control<QLabel>(&panel, "lbSortie2")); }, 5000));
    // The screenshot is taken with both pump lamps lit.
    Screenshot(&panel, "bloc-virtuel");
    // A full press and release of key 3 is enough to drop the self-held Pompe1.
    QTest::mousePress(Control<QPushButton>(&panel, "pbTouche3"), Qt::LeftButton);
    QTest::mouseRelease(Control<QPushButton>(&panel, "pbTouche3"), Qt::LeftButton);
    QVERIFY(!TVirtualBlockDlg::Lit(Control<QLabel>(&panel, "lbSortie1")));

    // The voltage set is the one the block measures.
    Control<QDoubleSpinBox>(&panel, "seTension")->setValue(11.5);
    // The spin box is in volts while the block measures in tenths, so setting 11.5 must read back
    // as 115.
    QCOMPARE(block->MeasuredVoltage(), 115);
}

ZIV_TEST(VirtualBlockDlgTest)
#include "VirtualBlockDlgTest.moc"
