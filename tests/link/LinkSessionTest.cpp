// The link session: jobs on the link's thread, the user-interface thread never held, one
// job at a time, a cancel that ends the job within one exchange.
#include "link/LinkSession.h"
#include "common/LinkDoubles.h"
#include "common/Programs.h"
#include "common/TestRegistry.h"
#include "link/Flash.h"
#include "link/Jobs.h"
#include "link/RS232.h"
#include "sim/port/VirtualPort.h"

#include <QTemporaryDir>
#include <QTimer>
#include <future>

using namespace ziv;
using namespace ziv::test;

namespace {

// A block behind a session, on the link's test clock: the block emulates the 9600 baud 7E1
// line and every wait passes at once (how long they take in real time is the link
// benchmark's).
struct Bench {
    std::shared_ptr<sim::TVirtualBlock> block = std::make_shared<sim::TVirtualBlock>();
    TRecordingHost host;
    TTestClock clock;
    std::unique_ptr<TLinkSession> session;
    QTemporaryDir dir;
    TTransferOptions options;

    explicit Bench(int timeoutMs = 500, int attempts = 10)
    {
        block->BusyMs = 0;
        block->Line = {9600, 7, true, 1};
        session =
            std::make_unique<TLinkSession>(host, VirtualPortName, std::make_unique<TVirtualBlockPort>(block, &clock));
        session->SetClock(clock);
        session->SetTiming(timeoutMs, attempts);
        session->SetLookup([](const std::string& key) { return "<" + key + ">"; });
        options.LogPath = dir.path() + "/EnvoiKRV.txt";
        options.ResetPauseMs = options.WritePauseMs = 0;
    }
    ~Bench() { clock.Release(); }
    // Answers the identification, then nothing.
    void SilentAfterIdentification()
    {
        for (const char* c : {"K", "N", "\\", "a", "A", "R", "I", "]", "C"})
            block->Faults.push_back({c, sim::FaultKind::Drop});
    }
};

// With the link's clock held: lets its waits go on, one at a time, until one stands after
// the block has received frames frames; false when none came.
bool HeldAfterFrames(Bench& b, int frames)
{
    while (b.clock.WaitHeld()) {
        if (b.block->FramesReceived() >= frames)
            return true;
        b.clock.Step();
    }
    return false;
}

} // namespace

class LinkSessionTest : public QObject {
    Q_OBJECT
private slots:
    void uploadFromSilentBlockKeepsInterfaceAlive();
    void secondJobRefusedWhileOneRuns();
    void cancelEndsIdentificationWithinOneExchange();
    void abandonOnWaitWindowCancels();
    void jobsThroughSession();
    void flashOutcomes_data();
    void flashOutcomes();
    void closingSessionDuringJob();
    void resultGoesOnlyToItsCaller();
    void callerDestroyedMidJobGetsNothing();
};

void LinkSessionTest::uploadFromSilentBlockKeepsInterfaceAlive()
{
    // The parameter reads wait out their attempts on the link's thread until the line is
    // found dead (three unanswered reads); while the link waits, this thread runs its
    // events.
    const int timeoutMs = 400, attempts = 2;
    Bench b(timeoutMs, attempts);
    b.SilentAfterIdentification();
    b.clock.Hold();
    TJobStatus r;
    bool ended = false;
    QVERIFY(b.session->Start("upload", jobs::UploadProgramme(sim::TVirtualBlock::ShippedAddressing(), true, true),
                             nullptr, [&](const TJobStatus& status, const jobs::TProgramRead&) {
                                 r = status;
                                 ended = true;
                             }));
    QVERIFY(HeldAfterFrames(b, 2)); // a parameter read waits
    bool ran = false;
    QTimer::singleShot(0, [&ran] { ran = true; });
    QTRY_VERIFY(ran);
    b.clock.Release();
    QTRY_VERIFY_WITH_TIMEOUT(ended, 20000);
    QVERIFY(!r.Ok);
    QCOMPARE(r.Problems, QStringList{QString::fromUtf8("Le bloc ne répond plus.")});
    QCOMPARE(b.block->Received.size(), size_t(1 + 3 * attempts)); // "M", then K00, K01, K02
    // The information window was shown and closed on this thread.
    QCOMPARE(b.host.windows.size(), size_t(2));
    QVERIFY(b.host.windows[1].shown && b.host.windows[1].closed);
    QCOMPARE(b.host.windows[1].message, std::string("<Texte6>"));
    // Each read waited its time limit on the link's clock.
    QVERIFY2(b.clock.NowMs() >= 3 * attempts * timeoutMs, qPrintable(QString::number(b.clock.NowMs())));
}

void LinkSessionTest::secondJobRefusedWhileOneRuns()
{
    Bench b;
    b.block->Silent = true;
    b.clock.Hold();
    TJobStatus first;
    QVERIFY(b.session->Start("identification", jobs::Identify(), nullptr,
                             [&](const TJobStatus& r, const TNoResult&) { first = r; }));
    QVERIFY(b.clock.WaitHeld()); // its first attempt waits for the silent block
    QVERIFY(b.session->Busy());
    QString why;
    QVERIFY(!b.session->Start("tension", jobs::ReadVoltage(), nullptr, {}, &why));
    QVERIFY2(why.contains(QString::fromUtf8("en cours")) && why.contains("identification"), qPrintable(why));
    const TJobStatus refused = b.session->Run("tension", jobs::ReadVoltage()).Status;
    QVERIFY(!refused.Ok);
    QVERIFY(!refused.Refusal.isEmpty());
    QCOMPARE(b.block->Received, std::vector<std::string>{"M"}); // the refused jobs sent nothing
    b.session->Cancel();
    b.clock.Release();
    QVERIFY(b.session->WaitIdle(5000));
    QVERIFY(first.Cancelled);
    // Once it has ended, the next job runs.
    b.block->Silent = false;
    const TJobRun<std::string> next = b.session->Run("tension", jobs::ReadVoltage());
    QVERIFY(next.Status.Ok);
    QCOMPARE(next.Result, std::string("7E"));
}

void LinkSessionTest::cancelEndsIdentificationWithinOneExchange()
{
    // A cancel in the middle of an attempt ends the job at that attempt's read, with
    // nothing sent after it and no attempt that was left.
    const int timeoutMs = 500;
    Bench b(timeoutMs);
    b.block->Silent = true;
    b.clock.Hold();
    TJobStatus result;
    bool ended = false;
    QVERIFY(b.session->Start("identification", jobs::Identify(), nullptr, [&](const TJobStatus& r, const TNoResult&) {
        result = r;
        ended = true;
    }));
    QVERIFY(HeldAfterFrames(b, 2)); // inside the second attempt
    const int sent = b.block->FramesReceived();
    const qint64 at = b.clock.NowMs();
    b.session->Cancel();
    b.clock.Release();
    QVERIFY(b.session->WaitIdle(10000));
    QVERIFY(ended);
    QVERIFY(!result.Ok);
    QVERIFY(result.Cancelled);
    QCOMPARE(result.Name, QString("identification"));
    QVERIFY(b.host.windows[0].closed);
    QCOMPARE(b.block->FramesReceived(), sent);
    QVERIFY2(b.clock.NowMs() - at <= timeoutMs, qPrintable(QString::number(b.clock.NowMs() - at)));
}

void LinkSessionTest::abandonOnWaitWindowCancels()
{
    // "ABANDONNER" pressed on the window of this thread stops the job on the other.
    Bench b;
    b.block->Silent = true;
    int asked = 0; // down as soon as the window is looked at
    b.host.abortWhen = [&] { return ++asked > 0; };
    b.clock.Hold();
    TJobStatus result;
    QVERIFY(b.session->Start("identification", jobs::Identify(), nullptr,
                             [&](const TJobStatus& r, const TNoResult&) { result = r; }));
    QVERIFY(b.clock.WaitHeld()); // the first attempt
    b.clock.Step();
    QVERIFY(b.clock.WaitHeld()); // the second: the first went unanswered, the window shows
    QVERIFY(QTest::qWaitFor([&] { return asked > 0; }, 10000));
    b.clock.Release();
    QVERIFY(b.session->WaitIdle(5000));
    QVERIFY(result.Cancelled);
    QCOMPARE(b.block->Received.size(), size_t(2)); // no attempt after the one it crossed
    QVERIFY(b.host.windows[0].shown);
    QVERIFY(b.host.windows[0].closed);
    QCOMPARE(b.host.windows[0].message, std::string("<Texte1>"));
}

void LinkSessionTest::jobsThroughSession()
{
    // The download, its check and the read-back, with what they show, in order.
    Bench b;
    const TProgramme p = TwoEquations();
    const TAdressage table = sim::TVirtualBlock::ShippedAddressing();
    QStringList started;
    QObject::connect(b.session.get(), &TLinkSession::Started, [&](const QString& n) { started << n; });
    const TJobRun<jobs::TDownloadResult> down =
        b.session->Run("download", jobs::DownloadProgramme(p, table, b.options));
    QVERIFY2(down.Status.Ok, qPrintable(down.Status.Detail));
    QCOMPARE(down.Result.Report.Mismatches, 0);
    QCOMPARE(b.host.statuses.front(), std::string("Download en cours ..."));
    QCOMPARE(b.host.statuses[1], std::string("RAZ du bloc ..."));
    QCOMPARE(b.host.statuses.back(), std::string("Download terminer correctement !"));
    // The identification's window, then the transfer's window with "Texte2" and no "ABANDONNER".
    QCOMPARE(b.host.windows.size(), size_t(3));
    QVERIFY(b.host.windows[1].abortHidden && b.host.windows[1].closed);
    QCOMPARE(b.host.windows[1].message, std::string("<Texte2>"));

    const TJobRun<jobs::TProgramRead> up = b.session->Run("upload", jobs::UploadProgramme(table, true, false));
    QVERIFY(up.Status.Ok);
    QCOMPARE(up.Result.Programme->Parametres, p.Parametres);
    QCOMPARE(up.Result.Programme->GetNbEquation(), 2);
    QCOMPARE(up.Result.Programme->GetEquation(1)->Bits, p.GetEquation(1)->Bits);
    QCOMPARE(b.host.captions.back(), std::string("<Texte7>") + b.block->NoSerie);
    QCOMPARE(started, QStringList({"download", "upload"}));

    // An incomplete program: identified, then refused before anything is sent.
    TProgramme holes = p;
    holes.GetEquation(0)->SetBit(1, "");
    const size_t before = b.block->Received.size();
    const TJobStatus refused = b.session->Run("download", jobs::DownloadProgramme(holes, table, b.options)).Status;
    QVERIFY(!refused.Ok);
    QCOMPARE(refused.Refusal, QString(jobs::IncompleteRefusal));
    QCOMPARE(b.block->Received.size(), before + 1); // the "M" of the identification
}

void LinkSessionTest::flashOutcomes_data()
{
    // clang-format off
    QTest::addColumn<QString>("serial");
    QTest::addColumn<bool>("blankOperand");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("good") << "00001234" << false << "ok";
    QTest::newRow("zeros") << "00000000" << false << "numero-serie";
    QTest::newRow("letters") << "1234ABCD" << false << "numero-serie";
    QTest::newRow("incomplete") << "00001235" << true << "incomplet";
    // clang-format on
}

void LinkSessionTest::flashOutcomes()
{
    QFETCH(QString, serial);
    QFETCH(bool, blankOperand);
    QFETCH(QString, outcome);
    Bench b;
    b.block->NoSerie = serial.toStdString();
    TProgramme p = TwoEquations();
    if (blankOperand)
        p.GetEquation(1)->SetBit(2, "");
    const QString folder = b.dir.path() + "/";
    TFlashReport report;
    b.session->Run("flash", TJobOf<TNoResult>([&](TRS232& link, ILinkHost& host, TJobStatus&, TNoResult&) {
                       report =
                           FlashProgramme(link, host, p, folder, sim::TVirtualBlock::ShippedAddressing(), b.options);
                   }));
    QCOMPARE(QString(FlashOutcomeName(report.Outcome)), outcome);
    const QString copy = folder + serial + ".KRV";
    QCOMPARE(QFile::exists(copy), outcome == "ok");
    if (outcome == "ok") {
        QCOMPARE(report.CopyPath, copy);
        QCOMPARE(p.NoSerie, serial.toStdString());
    } else {
        // Nothing but the identification and the serial number reached the block.
        QCOMPARE(b.block->Received, (std::vector<std::string>{"M", "N"}));
    }
}

void LinkSessionTest::closingSessionDuringJob()
{
    // Closing the session while a job waits on a silent block ends the job: the close
    // returns and the job's wait window is closed (how soon, in real time, is the waits
    // benchmark's).
    Bench b(500);
    b.block->Silent = true;
    QVERIFY(b.session->Start("identification", jobs::Identify(), nullptr, {}));
    QTRY_VERIFY(b.block->FramesReceived() >= 1);
    b.session.reset();
    QVERIFY(b.host.windows.empty() || b.host.windows.back().closed);
}

void LinkSessionTest::resultGoesOnlyToItsCaller()
{
    // Two windows take turns on one session: each hears its own jobs' results, of the job's
    // own type, in order, and never the other's, even with jobs of the same name.
    Bench b;
    QObject first, second;
    QStringList heardByFirst, heardBySecond;
    struct TReading {
        std::string Text;
    };
    const auto value = [](const char* v) {
        return TJobOf<TReading>([v](TRS232&, ILinkHost&, TJobStatus& status, TReading& reading) {
            status.Ok = true;
            reading.Text = v;
        });
    };
    const auto recordInto = [](QStringList& heard) {
        return [&heard](const TJobStatus& status, const TReading& reading) {
            heard << status.Name + "=" + QString::fromStdString(reading.Text);
        };
    };
    QVERIFY(b.session->Start("tension", value("1"), &first, recordInto(heardByFirst)));
    QVERIFY(b.session->WaitIdle(5000));
    QVERIFY(b.session->Start("tension", value("2"), &second, recordInto(heardBySecond)));
    QVERIFY(b.session->WaitIdle(5000));
    QVERIFY(b.session->Start("lecture", value("3"), &first, recordInto(heardByFirst)));
    QVERIFY(b.session->WaitIdle(5000));
    QCOMPARE(heardByFirst, QStringList({"tension=1", "lecture=3"}));
    QCOMPARE(heardBySecond, QStringList({"tension=2"}));
    // Run gives the status and the result together.
    const TJobRun<TReading> ran = b.session->Run("lecture", value("4"));
    QVERIFY(ran.Status.Ok);
    QCOMPARE(ran.Result.Text, std::string("4"));
}

void LinkSessionTest::callerDestroyedMidJobGetsNothing()
{
    // The window that started a job is closed while it runs: the job ends, nobody is
    // called, and the session takes the next job.
    Bench b;
    auto window = std::make_unique<QObject>();
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    int heard = 0;
    QVERIFY(b.session->Start("lecture", TJobOf<TNoResult>([released](TRS232&, ILinkHost&, TJobStatus& r, TNoResult&) {
                                 released.wait();
                                 r.Ok = true;
                             }),
                             window.get(), [&heard](const TJobStatus&, const TNoResult&) { ++heard; }));
    window.reset();
    release.set_value();
    QVERIFY(b.session->WaitIdle(5000));
    QCOMPARE(heard, 0);
    QVERIFY(b.session->Run("tension", jobs::ReadVoltage()).Status.Ok);
}

ZIV_TEST(LinkSessionTest)
#include "LinkSessionTest.moc"
