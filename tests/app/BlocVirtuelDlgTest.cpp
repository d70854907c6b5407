// The virtual block's panel: offered by the home screen only while the link is the
// in-process block; its keys, inputs, lamps and voltage work the block they show.
#include "app/BlocVirtuelDlg.h"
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
    auto block = std::make_shared<sim::TVirtualBlock>();
    block->BusyMs = 0;
    TOperandList list;
    TAdressage table;
    list.Refresh(sim::TVirtualBlock::ShippedAddressing().Entries(), pump, table);
    block->Answer("I00");
    for (const std::string& record : BuildRecordList(pump, table))
        block->Answer(record);
    block->Answer("I01");
    return block;
}

} // namespace

class BlocVirtuelDlgTest : public QObject {
    Q_OBJECT
private slots:
    void offeredOnlyOnTheVirtualBlock_data();
    void offeredOnlyOnTheVirtualBlock();
    void keysInputsLampsAndVoltage();
};

void BlocVirtuelDlgTest::offeredOnlyOnTheVirtualBlock_data()
{
    QTest::addColumn<QByteArray>("port");
    QTest::addColumn<bool>("offered");
    QTest::newRow("virtual block") << VirtualBlockPortName().toLatin1() << true;
    QTest::newRow("a port that does not open") << QByteArray("/dev/ziv-absent-panel") << false;
}

void BlocVirtuelDlgTest::offeredOnlyOnTheVirtualBlock()
{
    QFETCH(QByteArray, port);
    QFETCH(bool, offered);
    ScriptedPrompt prompt;
    Installation inst;
    inst.WriteSettings("[RS232]\r\nPORT=" + port + "\r\nVITESSE=9600\r\nBITSDONNEES=8\r\nPARITE=Aucune\r\n");
    TPrincipaleDlg w(inst.Options(&prompt));
    w.show();
    QCOMPARE(w.pbBlocVirtuel()->isVisible(), offered);
    if (!offered)
        return;
    QTest::mouseClick(w.pbBlocVirtuel(), Qt::LeftButton);
    QVERIFY(w.BlocVirtuel());
    QVERIFY(w.BlocVirtuel()->isVisible());
    QPointer<QDialog> panel = w.BlocVirtuel();
    QTest::mouseClick(w.pbBlocVirtuel(), Qt::LeftButton); // the same window, raised
    QCOMPARE(w.BlocVirtuel(), panel.data());
    panel->close();
    QVERIFY(QTest::qWaitFor([&panel] { return panel.isNull(); }, 2000));
}

void BlocVirtuelDlgTest::keysInputsLampsAndVoltage()
{
    const TProgramme pump = PumpProgram();
    const auto block = PumpBlock(pump);
    TBlocVirtuelDlg panel(block, &pump, nullptr);
    panel.show();
    QCOMPARE(panel.pbTouche(1)->text(), QStringLiteral("Marche"));
    QCOMPARE(panel.pbTouche(2)->text(), QStringLiteral("BP2"));
    QCOMPARE(panel.cbEntree(1)->text(), QStringLiteral("Flotteur (0V)"));
    QCOMPARE(panel.cbEntree(4)->text(), QStringLiteral("ent1p (+bat)"));

    // "Marche" held, then let go: Pompe1 holds itself on; "Arret" stops it.
    QTest::mousePress(panel.pbTouche(1), Qt::LeftButton);
    QVERIFY(block->BitByName("signal_bp1"));
    QTest::mouseRelease(panel.pbTouche(1), Qt::LeftButton);
    QVERIFY(!block->BitByName("signal_bp1"));
    QVERIFY(TBlocVirtuelDlg::Lit(panel.lbSortie(1)));
    QVERIFY(!TBlocVirtuelDlg::Lit(panel.lbSortie(2)));

    // The float closed: Pompe2 comes a second later (timer 1), on the panel's own cycles.
    QTest::mouseClick(panel.cbEntree(1), Qt::LeftButton);
    QVERIFY(block->BitByName("ent2m"));
    QVERIFY(QTest::qWaitFor([&panel] { return TBlocVirtuelDlg::Lit(panel.lbSortie(2)); }, 5000));
    Screenshot(&panel, "bloc-virtuel");
    QTest::mousePress(panel.pbTouche(3), Qt::LeftButton);
    QTest::mouseRelease(panel.pbTouche(3), Qt::LeftButton);
    QVERIFY(!TBlocVirtuelDlg::Lit(panel.lbSortie(1)));

    // The voltage set is the one the block measures.
    panel.seTension()->setValue(11.5);
    QCOMPARE(block->MeasuredVoltage(), 115);
}

ZIV_TEST(BlocVirtuelDlgTest)
#include "BlocVirtuelDlgTest.moc"
