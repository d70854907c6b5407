// What the read-back gives a comparison: the block's image as it gave it (codes the table
// does not know included), complete only when every value came, and how far a read that
// stopped got. Against the in-process virtual block on the link's test clock.
#include "common/LinkDoubles.h"
#include "common/TestRegistry.h"
#include "link/Jobs.h"
#include "link/Transfer.h"
#include "model/Comparison.h"
#include "model/Dictionary.h"
#include "sim/port/VirtualPort.h"

using namespace ziv;
using namespace ziv::test;

class BlockImageTest : public QObject {
    Q_OBJECT
private slots:
    void init() { SetCurrentDico(nullptr); }

    void image_data()
    {
        QTest::addColumn<QString>("fault"); // how the block fails, "" for not at all
        QTest::addColumn<bool>("complete");
        QTest::addColumn<int>("equations");
        QTest::addColumn<QString>("stopped");
        QTest::newRow("whole") << "" << true << 3 << "";
        QTest::newRow("type above 22") << "type" << true << 1 << "";
        QTest::newRow("parameter not given") << "K05" << false << 3 << "17 paramètre(s) sur 18 et 3 équation(s) sur 3";
        QTest::newRow("silent during the equations")
            << "silent" << false << 1 << "18 paramètre(s) sur 18 et 1 équation(s) sur 3";
        QTest::newRow("silent during the parameters")
            << "silent-early" << false << 0 << "4 paramètre(s) sur 18 et 0 équation(s) sur 3";
    }
    void image()
    {
        QFETCH(QString, fault);
        QFETCH(bool, complete);
        QFETCH(int, equations);
        QFETCH(QString, stopped);
        auto block = std::make_shared<sim::TVirtualBlock>();
        TRecordingHost host;
        block->BusyMs = 0;
        block->Parametres = {0x10, 3, 0x33};
        // pow1 := ent1p; led_b1 := V . /ent2m (0x6E: a code the table does not know);
        // mem1 := signal_bp1
        block->Program = {9, 0x14, 0x00, 12, 0x7F, 0x91, 0x6E, 9, 0x18, 0x30};
        if (fault == "type")
            block->Program[3] = 23;
        if (fault == "K05")
            block->Faults.push_back({"K05", sim::FaultKind::Drop});
        TRS232 link(host, VirtualPortName, std::make_unique<TVirtualBlockPort>(block, &host.clock));
        link.SetClock(host);
        QVERIFY(link.Identify());
        if (fault == "silent") // the cable pulled after the parameters and four program bytes
            block->SilentAfter = block->FramesReceived() + 18 + 4;
        if (fault == "silent-early")
            block->SilentAfter = block->FramesReceived() + 4;
        TProgramme p;
        TBlockImage image;
        QStringList problems;
        const bool ok =
            UploadProg(link, host, p, sim::TVirtualBlock::ShippedAddressing(), false, {}, &problems, &image);
        QCOMPARE(image.Complete, complete);
        QCOMPARE(int(image.Equations.size()), equations);
        if (equations >= 1)
            QCOMPARE(image.Equations[0], (TStoredEquation{9, {0x14, 0x00}}));
        if (equations >= 2)
            QCOMPARE(image.Equations[1], (TStoredEquation{12, {0x7F, 0x91, 0x6E}}));
        if (fault.isEmpty()) {
            QVERIFY(ok); // the unknown code is a warning, not a failure
            QCOMPARE(image.Parametres[0], std::string("10"));
        }
        if (!stopped.isEmpty())
            QVERIFY2(ReadStoppedText(image).contains(stopped), qPrintable(ReadStoppedText(image)));
    }
};

ZIV_TEST(BlockImageTest)
#include "BlockImageTest.moc"
