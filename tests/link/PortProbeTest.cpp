// The probe of the ports as a service: each port's result reported as it comes, then all of
// them in the order of the ports; a cancel ends the probes at their next exchange, also when
// the prober has gone.
#include "link/PortProbe.h"
#include "common/SilentPort.h"
#include "common/TestRegistry.h"

#include <QSignalSpy>
#include <QtTest/QtTest>

using namespace ziv;
using namespace ziv::test;

namespace {

// Ports named "absent..." do not open; the others are silent lines. A probe of such a port
// would take replyMs * 2 without a cancel.
TProbeOptions SilentPorts(const std::shared_ptr<TPortsSeen>& seen, int replyMs)
{
    TProbeOptions options;
    options.ReplyMs = replyMs;
    options.Attempts = 2;
    options.Open = [seen](const TLineSettings& line, QString* error) { return OpenSilentPort(seen, line, error); };
    return options;
}

} // namespace

class PortProbeTest : public QObject {
    Q_OBJECT
private slots:
    // Each port reports as it ends; the whole comes in the order of the ports given.
    void resultsEachThenAll()
    {
        auto seen = std::make_shared<TPortsSeen>();
        TPortProber prober;
        QSignalSpy each(&prober, &TPortProber::Probed);
        std::vector<TProbeResult> all;
        connect(&prober, &TPortProber::Finished, this,
                [&all](const std::vector<TProbeResult>& results, qint64) { all = results; });
        QVERIFY(prober.Start({"silent", "absent"}, TLineSettings(), SilentPorts(seen, 20)));
        QVERIFY(prober.Running());
        QVERIFY(!prober.Start({"other"}, TLineSettings())); // one probe at a time
        QVERIFY(QTest::qWaitFor([&] { return !prober.Running(); }, 10000));
        QCOMPARE(each.count(), 2);
        QCOMPARE(all.size(), size_t(2));
        QCOMPARE(all[0].Port, std::string("silent"));
        QCOMPARE(all[0].Verdict, TProbeVerdict::Silent);
        QVERIFY(!all[0].Cancelled);
        QCOMPARE(all[1].Port, std::string("absent"));
        QCOMPARE(all[1].Verdict, TProbeVerdict::NotOpened);
        QCOMPARE(all[1].Detail, QStringLiteral("no such port"));
        QCOMPARE(seen->Writes.load(), 2); // both attempts on the silent line
        QCOMPARE(seen->Open.load(), 0);

        // No port to probe: the end is reported all the same, once the caller is back.
        QSignalSpy ended(&prober, &TPortProber::Finished);
        QVERIFY(prober.Start({}, TLineSettings()));
        QCOMPARE(ended.count(), 0);
        QVERIFY(ended.wait(5000));
        QVERIFY(all.empty());
    }

    // A cancel, from the prober or by its going away, ends every probe at its next exchange:
    // nothing more is sent and the ports are closed, long before the probe's own time.
    void cancelEndsTheProbes_data()
    {
        QTest::addColumn<bool>("proberGoes");
        QTest::newRow("Cancel") << false;
        QTest::newRow("prober deleted") << true;
    }
    void cancelEndsTheProbes()
    {
        QFETCH(bool, proberGoes);
        auto seen = std::make_shared<TPortsSeen>();
        auto prober = std::make_unique<TPortProber>();
        bool finished = false;
        std::vector<TProbeResult> all;
        connect(prober.get(), &TPortProber::Finished, this, [&](const std::vector<TProbeResult>& results, qint64) {
            finished = true;
            all = results;
        });
        // Two minutes a port without a cancel.
        QVERIFY(prober->Start({"a", "b", "c"}, TLineSettings(), SilentPorts(seen, 60000)));
        QVERIFY(QTest::qWaitFor([&] { return seen->Writes == 3; }, 10000));
        if (proberGoes) {
            prober.reset();
        } else {
            prober->Cancel();
            QVERIFY(QTest::qWaitFor([&] { return finished; }, 10000));
            QCOMPARE(all.size(), size_t(3));
            for (const TProbeResult& r : all)
                QVERIFY2(r.Cancelled && r.Verdict == TProbeVerdict::Silent, r.Port.c_str());
            QVERIFY(!prober->Running());
        }
        QVERIFY(QTest::qWaitFor([&] { return seen->Open == 0; }, 10000));
        QCOMPARE(seen->Writes.load(), 3); // one identification a port, none after the cancel
        QCOMPARE(finished, !proberGoes);
    }
};

ZIV_TEST(PortProbeTest)
#include "PortProbeTest.moc"
