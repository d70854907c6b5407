#include "link/PortProbe.h"

#include "link/Frame.h"
#include "model/Dictionary.h"
#include "model/Text.h"

#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <mutex>

namespace ziv {

namespace {

// A cancelled probe ends within one read of this length.
constexpr qint64 kCancelCheckMs = 50;

// Bytes received within ms, the read ended early once a whole reply of payload length p came
// or the probe was cancelled.
QByteArray Gather(ISerialPort& port, int p, int ms, const std::atomic<bool>* cancel)
{
    QByteArray received;
    QElapsedTimer clock;
    clock.start();
    while (received.size() < p + 5) {
        const qint64 left = ms - clock.elapsed();
        if (left <= 0 || (cancel && *cancel))
            break;
        const qint64 slice = cancel ? std::min(left, kCancelCheckMs) : left;
        received += port.Read(p + 5 - static_cast<int>(received.size()), static_cast<int>(slice));
        if (ReplyComplete(received, p))
            break;
    }
    return received;
}

// Probes one port; cancel (may be null) ends the probe before its next exchange.
TProbeResult ProbeOne(const std::string& name, TLineSettings line, const TProbeOptions& options,
                      const std::atomic<bool>* cancel = nullptr)
{
    const auto cancelled = [cancel] { return cancel && *cancel; };
    TProbeResult result;
    result.Port = name;
    QElapsedTimer clock;
    clock.start();
    line.Port = name;
    QString error;
    std::unique_ptr<ISerialPort> port = options.Open ? options.Open(line, &error) : OpenSerialPort(line, &error);
    if (!port) {
        result.Verdict = TProbeVerdict::NotOpened;
        result.Detail = error;
        result.Ms = clock.elapsed();
        return result;
    }
    const QByteArray identify = BuildFrame("M");
    result.Verdict = TProbeVerdict::Silent;
    for (int attempt = 0; attempt < std::max(1, options.Attempts) && !cancelled(); ++attempt) {
        port->PurgeReceive();
        port->Write(identify);
        const QByteArray received = Gather(*port, 6, options.ReplyMs, cancel);
        if (received.isEmpty())
            continue;
        if (ReplyPayload(received, 6).find("ROZI8Z") != std::string::npos) {
            result.Verdict = TProbeVerdict::Block;
            break;
        }
        // What was sent coming back: a loop-back. Nothing more is sent to it.
        if (received.startsWith(identify.left(received.size())) || received.contains(identify)) {
            result.Verdict = TProbeVerdict::Echo;
            break;
        }
        // Noise: one noisy byte may hide a block, so it is asked once more.
        result.Verdict = TProbeVerdict::Noise;
    }
    if (result.Verdict == TProbeVerdict::Block) {
        for (int attempt = 0; attempt < std::max(1, options.Attempts) && !cancelled(); ++attempt) {
            port->PurgeReceive();
            port->Write(BuildFrame("N"));
            const QByteArray received = Gather(*port, 16, options.ReplyMs, cancel);
            const std::string payload = ReplyPayload(received, 16);
            if (!payload.empty() && payload[0] == 'N' && ReplyChecksumMatches(received, 16)) {
                result.Serial = payload.substr(1);
                break;
            }
        }
    }
    port.reset();
    result.Cancelled = cancelled();
    result.Ms = clock.elapsed();
    return result;
}

} // namespace

const char* ProbeVerdictName(TProbeVerdict verdict)
{
    switch (verdict) {
    case TProbeVerdict::Block: return "bloc";
    case TProbeVerdict::Echo: return "echo";
    case TProbeVerdict::Noise: return "bruit";
    case TProbeVerdict::Silent: return "silence";
    case TProbeVerdict::NotOpened: return "non-ouvert";
    }
    return "";
}

QString ProbeResultText(const TProbeResult& r)
{
    switch (r.Verdict) {
    case TProbeVerdict::Block:
        return r.Serial.empty() ? DicoText("SondeBlocSansNumero", "bloc (numéro de série non donné)")
                                : DicoText("SondeBloc", "bloc n° %1", FromCp1252(r.Serial));
    case TProbeVerdict::Echo:
        return DicoText("SondeEcho", "renvoie ce qu'il reçoit (modem, bouchon de bouclage) : pas un bloc");
    case TProbeVerdict::Noise: return DicoText("SondeBruit", "répond des octets qui ne sont pas une réponse : bruit");
    case TProbeVerdict::Silent: return DicoText("SondeSilence", "ne répond pas");
    case TProbeVerdict::NotOpened: return DicoText("SondeNonOuvert", "non sondé : %1", r.Detail);
    }
    return {};
}

std::vector<TProbeResult> ProbePorts(const std::vector<std::string>& ports, const TLineSettings& line,
                                     const TProbeOptions& options)
{
    std::vector<TProbeResult> results(ports.size());
    std::vector<std::unique_ptr<QThread>> threads;
    // One thread a port: each opens, uses and closes its port there.
    for (size_t i = 0; i < ports.size(); ++i) {
        threads.emplace_back(QThread::create(
            [&results, &ports, &line, &options, i] { results[i] = ProbeOne(ports[i], line, options); }));
        threads.back()->setObjectName(QStringLiteral("sonde"));
        threads.back()->start();
    }
    for (auto& thread : threads)
        thread->wait();
    return results;
}

// One probe of the prober: shared with its threads, which outlive the prober when it goes
// first.
struct TPortProber::TRun {
    std::atomic<bool> Cancel{false};
    std::mutex Mutex;
    TPortProber* Owner = nullptr; // null once the prober has gone: nobody to report to
    std::vector<TProbeResult> Results;
    std::vector<bool> Done;
    size_t Left = 0;
    QElapsedTimer Clock;
};

TPortProber::TPortProber(QObject* parent)
    : QObject(parent)
{
}

TPortProber::~TPortProber()
{
    if (!run_)
        return;
    const std::lock_guard lock(run_->Mutex);
    run_->Owner = nullptr;
    run_->Cancel = true;
}

bool TPortProber::Start(const std::vector<std::string>& ports, const TLineSettings& line, const TProbeOptions& options)
{
    if (run_)
        return false;
    auto run = std::make_shared<TRun>();
    run->Owner = this;
    run->Results.resize(ports.size());
    run->Done.resize(ports.size(), false);
    run->Left = ports.size();
    run->Clock.start();
    run_ = run;
    if (ports.empty()) {
        QMetaObject::invokeMethod(
            this, [this, run] { Delivered(run, 0, {}); }, Qt::QueuedConnection);
        return true;
    }
    // One thread a port: each opens, uses and closes its port there, and posts its result
    // to the prober while the prober is there to take it.
    for (size_t i = 0; i < ports.size(); ++i) {
        QThread* thread = QThread::create([run, name = ports[i], line, options, i] {
            const TProbeResult result = ProbeOne(name, line, options, &run->Cancel);
            const std::lock_guard lock(run->Mutex);
            if (TPortProber* owner = run->Owner)
                QMetaObject::invokeMethod(
                    owner, [owner, run, i, result] { owner->Delivered(run, i, result); }, Qt::QueuedConnection);
        });
        thread->setObjectName(QStringLiteral("sonde"));
        connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        thread->start();
    }
    return true;
}

void TPortProber::Cancel()
{
    if (run_)
        run_->Cancel = true;
}

void TPortProber::Delivered(const std::shared_ptr<TRun>& run, size_t index, const TProbeResult& result)
{
    if (run != run_)
        return;
    if (index < run->Results.size() && !run->Done[index]) {
        run->Done[index] = true;
        run->Results[index] = result;
        --run->Left;
        emit Probed(result);
    }
    if (run->Left > 0)
        return;
    run_.reset();
    emit Finished(run->Results, run->Clock.elapsed());
}

std::vector<std::string> PortsToProbe(const std::vector<TPortInfo>& ports, const std::string& configured)
{
    std::vector<std::string> names;
    for (const TPortInfo& p : ports)
        if (p.IsUsb())
            names.push_back(p.Name);
    // The configured port, unless it is one of them (maybe under a link's name).
    const TPortInfo* known = configured.empty() ? nullptr : FindPort(ports, configured);
    if (!configured.empty() && !(known && known->IsUsb()))
        names.push_back(configured);
    return names;
}

} // namespace ziv
