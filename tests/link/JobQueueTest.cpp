// A caller's jobs on the link session, one after the other: each result to its own done,
// the refused ones told why, the waiting ones dropped or refused on demand.
#include "link/JobQueue.h"
#include "common/LinkDoubles.h"
#include "common/TestRegistry.h"
#include "link/LinkSession.h"
#include "link/RS232.h"
#include "sim/port/VirtualPort.h"

#include <QThread>
#include <atomic>

using namespace ziv;
using namespace ziv::test;

namespace {

struct Bench {
    std::shared_ptr<sim::TVirtualBlock> block = std::make_shared<sim::TVirtualBlock>();
    TRecordingHost host;
    std::unique_ptr<TLinkSession> session =
        std::make_unique<TLinkSession>(host, VirtualPortName, std::make_unique<TVirtualBlockPort>(block));
    QObject caller;
    bool linked = true;
    TJobQueue queue{caller, [this] { return linked ? session.get() : nullptr; }};
    QStringList heard; // "name:what", in the order the dones were called
    std::atomic<bool> release{false};

    // A job that gives back its own text.
    TJobOf<std::string> Text(const char* text)
    {
        return [text](TRS232&, ILinkHost&, TJobStatus& status, std::string& result) {
            status.Ok = true;
            result = text;
        };
    }
    // A job that holds the link until released or cancelled.
    TJobOf<TNoResult> Holding()
    {
        return [this](TRS232& link, ILinkHost&, TJobStatus& status, TNoResult&) {
            while (!release.load() && !link.CancelRequested())
                QThread::msleep(1);
            status.Ok = !link.CancelRequested();
            status.Cancelled = link.CancelRequested();
        };
    }
    void Add(const QString& name, TJobOf<std::string> job)
    {
        queue.Enqueue<std::string>(name, std::move(job), [this, name](const TJobStatus& s, const std::string& r) {
            heard << name + ":" + (s.Refusal.isEmpty() ? QString::fromStdString(r) : s.Refusal);
        });
    }
    void AddHolding(const QString& name)
    {
        queue.Enqueue<TNoResult>(name, Holding(), [this, name](const TJobStatus& s, const TNoResult&) {
            heard << name + ":" + (s.Cancelled ? "cancelled" : s.Ok ? "ok" : s.Refusal);
        });
    }
    bool WaitDone()
    {
        return QTest::qWaitFor([this] { return !queue.Pending(); }, 10000);
    }
};

} // namespace

class JobQueueTest : public QObject {
    Q_OBJECT
private slots:
    void jobsRunInTurnEachResultToItsDone();
    void refusedJobsAreToldWhy_data();
    void refusedJobsAreToldWhy();
    void dropAndCancelOnlyWhatIsNamed();
};

void JobQueueTest::jobsRunInTurnEachResultToItsDone()
{
    Bench b;
    int ended = 0;
    b.queue.OnJobEnded = [&ended] { ++ended; };
    b.AddHolding("hold");
    b.Add("one", b.Text("1"));
    b.Add("two", b.Text("2"));
    QCOMPARE(b.queue.Running(), QString("hold"));
    QVERIFY(b.queue.Has([](const QString& n) { return n == "two"; }));
    b.release = true;
    QVERIFY(b.WaitDone());
    QCOMPARE(b.heard, QStringList({"hold:ok", "one:1", "two:2"}));
    QCOMPARE(ended, 3);
    QVERIFY(!b.queue.Has([](const QString&) { return true; }));
}

void JobQueueTest::refusedJobsAreToldWhy_data()
{
    QTest::addColumn<QString>("why"); // what refuses the jobs
    QTest::newRow("no link") << "no link";
    QTest::newRow("another caller holds the link") << "busy";
    QTest::newRow("refused while waiting") << "refuse all";
}

void JobQueueTest::refusedJobsAreToldWhy()
{
    QFETCH(QString, why);
    Bench b;
    QStringList said;
    b.queue.OnRefused = [&said](const QString& refusal) { said << refusal; };
    QString reason;
    if (why == "no link") {
        b.linked = false;
        reason = QString::fromUtf8("Pas de liaison avec le bloc.");
    } else if (why == "busy") {
        QVERIFY(b.session->Start("autre", b.Holding(), nullptr, nullptr));
        reason = TLinkSession::BusyReason("autre");
    } else {
        b.AddHolding("hold");
        reason = QStringLiteral("plus de liaison");
    }
    b.Add("one", b.Text("1"));
    b.Add("two", b.Text("2"));
    if (why == "refuse all")
        b.queue.RefuseAll(reason);
    b.release = true;
    QVERIFY(b.WaitDone());
    QVERIFY(b.session->WaitIdle(10000));
    QStringList expected{"one:" + reason, "two:" + reason};
    if (why == "refuse all")
        expected.append("hold:ok"); // the running job still ends with its own result
    QCOMPARE(b.heard, expected);
    // The session's own refusals are said; a missing link or a caller's reason is for the done.
    QCOMPARE(said, why == "busy" ? QStringList({reason, reason}) : QStringList());
}

void JobQueueTest::dropAndCancelOnlyWhatIsNamed()
{
    Bench b;
    b.AddHolding("hold");
    b.Add("dropped", b.Text("x"));
    b.Add("kept", b.Text("k"));
    b.queue.Drop([](const QString& n) { return n == "dropped"; });
    b.queue.CancelRunning([](const QString& n) { return n == "kept"; }); // not the running one
    QVERIFY(b.session->Busy());
    b.queue.CancelRunning([](const QString& n) { return n == "hold"; });
    QVERIFY(b.WaitDone());
    QCOMPARE(b.heard, QStringList({"hold:cancelled", "kept:k"}));
}

ZIV_TEST(JobQueueTest)
#include "JobQueueTest.moc"
