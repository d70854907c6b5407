// The virtual block's front panel keys, as tests and the executable press them.
#include "common/TestRegistry.h"
#include "sim/VirtualBlock.h"

using namespace ziv::sim;

class KeyPressTest : public QObject {
    Q_OBJECT
private slots:
    void heldAndShortPresses();
};

void KeyPressTest::heldAndShortPresses()
{
    TVirtualBlock block;
    const auto t0 = Clock::now();
    // A key set down stays down with no time limit: a cycle run ten seconds later still shows
    // signal_bp3 on.
    QVERIFY(block.SetKey(3, true));
    block.RunCycle(t0 + std::chrono::seconds(10));
    QVERIFY(block.BitByName("signal_bp3")); // held until let go
    QVERIFY(block.SetKey(3, false));
    // The cycle at t0 is earlier than the one before, yet the released key still reads off.
    block.RunCycle(t0);
    QVERIFY(!block.BitByName("signal_bp3"));

    // A 300 ms press from t0 keeps the bit on at 299 ms and clears it at exactly 300 ms.
    QVERIFY(block.PressKey(8, 300, t0));
    block.RunCycle(t0 + std::chrono::milliseconds(299));
    QVERIFY(block.BitByName("signal_bp8"));
    block.RunCycle(t0 + std::chrono::milliseconds(300));
    QVERIFY(!block.BitByName("signal_bp8"));
    // Key 9 and key 0 are refused; keys 3 and 8 above are accepted.
    QVERIFY(!block.SetKey(9, true));
    QVERIFY(!block.PressKey(0));
}

ZIV_TEST(KeyPressTest)
#include "KeyPressTest.moc"
