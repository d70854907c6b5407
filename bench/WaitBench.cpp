// How long the link's waits take in real time, each against its goal: the tests check
// what the waits do on the link's clock, this program how they fare on the machine's.
//
// 1. A read on a block gone from its pseudo-terminal: it waits its time limit (500 ms),
//    asleep (under 150 ms of processor).
// 2. A cancel, a port lost and a session closed while a job waits on a silent block: the
//    job ends within the read under way (under three read limits).
// 3. A read-back from a block silent after its identification: a 20 ms timer of the
//    calling thread is never late by three quarters of a read limit.
// 4. The probe of silent ports, an echo-less noise and an absent port: all given up within
//    1.5 s.
// Prints each figure; the exit code is 1 when one misses its goal.
#include "BenchSupport.h"
#include "bench/BenchHome.h"
#include "link/Jobs.h"
#include "link/LinkSession.h"
#include "link/PortProbe.h"
#include "link/RS232.h"
#include "model/Text.h"
#include "sim/VirtualBlock.h"
#include "sim/port/VirtualPort.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>
#include <cstdio>
#include <ctime>
#include <functional>

using namespace ziv;
using namespace ziv::bench;

namespace {

int missed = 0;

void Figure(const char* what, qint64 value, const char* unit, bool ok, const char* goal)
{
    std::printf("%-58s %7lld %s  %s (%s)\n", what, static_cast<long long>(value), unit, ok ? "ok" : "MISSED", goal);
    if (!ok)
        ++missed;
}

struct TBlockProcess {
    QProcess process;
    QString path;
    explicit TBlockProcess(const QStringList& args = {})
    {
        process.start(QCoreApplication::applicationDirPath() + "/ziv_virtual_block", args);
        if (process.waitForStarted(5000) && process.waitForReadyRead(5000))
            path = QString::fromLocal8Bit(process.readLine()).trimmed();
    }
    ~TBlockProcess()
    {
        process.write("quitter\n");
        if (!process.waitForFinished(2000))
            process.kill();
        process.waitForFinished(2000);
    }
};

TLineSettings PtyLine(const QString& path)
{
    TLineSettings line;
    line.Port = ToCp1252(path);
    line.Speed = "9600";
    line.DataBits = "8";
    line.Parity = "Aucune";
    line.StopBits = "1";
    return line;
}

void ReadOnGoneBlock()
{
    TBlockProcess block;
    TBenchHost host;
    QString error;
    TRS232 link(host, ToCp1252(block.path), OpenSerialPort(PtyLine(block.path), &error));
    if (!link.Valid || !link.Identify()) {
        std::printf("pty: %s\n", qPrintable(error));
        ++missed;
        return;
    }
    block.process.kill();
    block.process.waitForFinished(2000);
    const std::clock_t cpu = std::clock();
    QElapsedTimer t;
    t.start();
    link.SendFrame("M");
    link.ReadReply(6);
    const qint64 ms = t.elapsed();
    const qint64 cpuMs = static_cast<qint64>((std::clock() - cpu) * 1000.0 / CLOCKS_PER_SEC);
    Figure("read on a gone block: real time", ms, "ms", ms >= 490 && ms < 5000, ">= 500");
    Figure("read on a gone block: processor", cpuMs, "ms", cpuMs < 150, "< 150");
}

// A silent block behind a session with real time and reads of timeoutMs; stop ends the job
// once it is in its second attempt; the time from stop to the job's end.
void EndsWithinOneRead(const char* what, const std::function<void(std::unique_ptr<TLinkSession>&)>& stop)
{
    const int timeoutMs = 500;
    auto block = std::make_shared<sim::TVirtualBlock>();
    block->BusyMs = 0;
    block->Silent = true;
    TBenchHost host;
    auto session = std::make_unique<TLinkSession>(host, VirtualPortName, std::make_unique<TVirtualBlockPort>(block));
    session->SetTiming(timeoutMs, 10);
    session->Start("identification", jobs::Identify(), nullptr, {});
    QElapsedTimer waited;
    waited.start();
    while (block->FramesReceived() < 2 && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QElapsedTimer t;
    t.start();
    stop(session);
    if (session)
        session->WaitIdle(10000);
    Figure(what, t.elapsed(), "ms", t.elapsed() < 3 * timeoutMs, "< 1500");
}

void InterfaceDuringSilentReadBack()
{
    const int timeoutMs = 400, attempts = 2;
    auto block = std::make_shared<sim::TVirtualBlock>();
    block->BusyMs = 0;
    for (const char* c : {"K", "N", "\\", "a", "A", "R", "I", "]", "C"})
        block->Faults.push_back({c, sim::FaultKind::Drop});
    TBenchHost host;
    TLinkSession session(host, VirtualPortName, std::make_unique<TVirtualBlockPort>(block));
    session.SetTiming(timeoutMs, attempts);
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(20);
    QElapsedTimer clock;
    qint64 last = 0, worst = 0;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        worst = std::max(worst, now - last - 20);
        last = now;
    });
    clock.start();
    timer.start();
    session.Run("upload", jobs::UploadProgramme(sim::TVirtualBlock::ShippedAddressing(), true, true));
    Figure("silent read-back: this thread's 20 ms timer, worst delay", worst, "ms", worst < timeoutMs * 3 / 4, "< 300");
}

void ProbeOfSilentPorts()
{
    TBlockProcess silent1({"--silent"});
    TBlockProcess silent2({"--silent"});
    TBlockProcess noisy({"--noisy"});
    const std::vector<std::string> ports{ToCp1252(silent1.path), ToCp1252(silent2.path), ToCp1252(noisy.path),
                                         "/dev/ttyZIV-absent"};
    QElapsedTimer t;
    t.start();
    ProbePorts(ports, PtyLine({}));
    Figure("probe of four ports, none a block", t.elapsed(), "ms", t.elapsed() <= 1500, "<= 1500");
}

} // namespace

int main(int argc, char** argv)
{
    const bench::TTemporaryHome home;
    QCoreApplication app(argc, argv);
    ReadOnGoneBlock();
    EndsWithinOneRead("cancel during a silent identification", [](auto& s) { s->Cancel(); });
    EndsWithinOneRead("port lost during a silent identification", [](auto& s) { s->MarkPortLost(); });
    EndsWithinOneRead("session closed during a silent identification", [](auto& s) { s.reset(); });
    InterfaceDuringSilentReadBack();
    ProbeOfSilentPorts();
    return missed == 0 ? 0 : 1;
}
