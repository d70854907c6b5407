#include "link/PortProbe.h"

#include "link/Frame.h"
#include "model/Dictionary.h"
#include "model/Text.h"

#include <QElapsedTimer>
#include <QThread>
#include <algorithm>

namespace ziv {

namespace {

// Bytes received within ms, the read ended early once a whole reply of payload length p came.
QByteArray Gather(ISerialPort& port, int p, int ms)
{
    QByteArray received;
    QElapsedTimer clock;
    clock.start();
    while (received.size() < p + 5) {
        const qint64 left = ms - clock.elapsed();
        if (left <= 0)
            break;
        received += port.Read(p + 5 - static_cast<int>(received.size()), static_cast<int>(left));
        if (ReplyComplete(received, p))
            break;
    }
    return received;
}

TProbeResult ProbeOne(const std::string& name, TLineSettings line, const TProbeOptions& options)
{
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
    for (int attempt = 0; attempt < std::max(1, options.Attempts); ++attempt) {
        port->PurgeReceive();
        port->Write(identify);
        const QByteArray received = Gather(*port, 6, options.ReplyMs);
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
        for (int attempt = 0; attempt < std::max(1, options.Attempts); ++attempt) {
            port->PurgeReceive();
            port->Write(BuildFrame("N"));
            const QByteArray received = Gather(*port, 16, options.ReplyMs);
            const std::string payload = ReplyPayload(received, 16);
            if (!payload.empty() && payload[0] == 'N' && ReplyChecksumMatches(received, 16)) {
                result.Serial = payload.substr(1);
                break;
            }
        }
    }
    port.reset();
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
