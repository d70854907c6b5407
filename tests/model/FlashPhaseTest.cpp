// The one phase of a flash: its names in machine-readable output, and the phases whose
// times a record keeps (the serial number counts in the identification, the restart in the
// verification).
#include "model/FlashPhase.h"
#include "common/TestRegistry.h"

#include <QtTest/QtTest>

using namespace ziv;

class FlashPhaseTest : public QObject {
    Q_OBJECT
private slots:
    void nameAndTime_data()
    {
        // clang-format off
        QTest::addColumn<int>("phase");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kept");   // the phase whose time it counts in, -1 for none
        QTest::newRow("stopped")      << int(TFlashPhase::Stopped)     << "arret"          << -1;
        QTest::newRow("waiting")      << int(TFlashPhase::Waiting)     << "attente"        << -1;
        QTest::newRow("identifying")  << int(TFlashPhase::Identifying) << "identification" << int(TFlashPhase::Identifying);
        QTest::newRow("serial")       << int(TFlashPhase::Serial)      << "numero-serie"   << int(TFlashPhase::Identifying);
        QTest::newRow("sending")      << int(TFlashPhase::Sending)     << "envoi"          << int(TFlashPhase::Sending);
        QTest::newRow("restarting")   << int(TFlashPhase::Restarting)  << "redemarrage"    << int(TFlashPhase::Verifying);
        QTest::newRow("verifying")    << int(TFlashPhase::Verifying)   << "verification"   << int(TFlashPhase::Verifying);
        QTest::newRow("copy")         << int(TFlashPhase::Copy)        << "copie"          << int(TFlashPhase::Copy);
        QTest::newRow("done")         << int(TFlashPhase::Done)        << "fin"            << -1;
        // clang-format on
    }
    void nameAndTime()
    {
        QFETCH(int, phase);
        QFETCH(QString, name);
        QFETCH(int, kept);
        const auto p = static_cast<TFlashPhase>(phase);
        QCOMPARE(QString::fromLatin1(FlashPhaseName(p)), name);
        if (kept < 0)
            return;
        TPhaseTimes times;
        times[p] = 42;
        for (const TFlashPhase k : TPhaseTimes::Kept)
            QCOMPARE(times[k], k == static_cast<TFlashPhase>(kept) ? 42 : -1);
    }
};

ZIV_TEST(FlashPhaseTest)
#include "FlashPhaseTest.moc"
