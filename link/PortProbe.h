#pragma once
// Looking for the block on several ports at once: each port is opened exclusively on a
// thread of its own (a port that another program holds does not open, and nothing is
// written to it), is sent the identification, and, when the block's marker comes back,
// the serial number request; nothing else is ever written to a probed port. What came back
// says what stands on the line: the block, an echo of what was sent (a modem, a loop-back
// plug), bytes that are no reply (noise), or nothing.
#include "link/Port.h"
#include "link/PortEnumerator.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ziv {

enum class TProbeVerdict { Block, Echo, Noise, Silent, NotOpened };
const char* ProbeVerdictName(TProbeVerdict verdict); // "bloc", "echo", "bruit", "silence", "non-ouvert"

struct TProbeResult {
    std::string Port; // Windows-1252
    TProbeVerdict Verdict = TProbeVerdict::Silent;
    std::string Serial; // the block's serial number as it gave it ("" when it gave none)
    QString Detail; // why the port did not open
    qint64 Ms = 0; // time spent on the port
    bool Cancelled = false; // the probe was cancelled before the port had said what it is
};
// What the probe found on the port, in a short sentence of the dictionary's language.
QString ProbeResultText(const TProbeResult& result);

struct TProbeOptions {
    int ReplyMs = 500; // how long one reply is waited for
    int Attempts = 2; // identifications sent to a port that stays silent or sends noise
    // Opens a port (tests, the in-process blocks); unset: OpenSerialPort.
    std::function<std::unique_ptr<ISerialPort>(const TLineSettings&, QString* error)> Open;
};

// Probes every port of ports at once, with the line settings of line (its Port unused),
// and returns their results in the order of ports. Returns once every port has answered or
// given up: at most Attempts * ReplyMs (plus the serial number of a block) after the last
// port opened.
std::vector<TProbeResult> ProbePorts(const std::vector<std::string>& ports, const TLineSettings& line,
                                     const TProbeOptions& options = {});

// The probe as a service of the windows: Start probes the ports each on a thread of its own
// and reports each port's result as it comes (Probed), then every result in the order of
// the ports with the time taken (Finished), on the thread the object lives in. Cancel ends
// the probes at their next exchange (within one short read) and Finished follows. The
// object may go while its probes end: they are cancelled and report to nobody.
class TPortProber : public QObject {
    Q_OBJECT
public:
    explicit TPortProber(QObject* parent = nullptr);
    ~TPortProber() override;

    // False, and nothing started, while a probe runs.
    bool Start(const std::vector<std::string>& ports, const TLineSettings& line, const TProbeOptions& options = {});
    void Cancel();
    bool Running() const { return run_ != nullptr; }

signals:
    void Probed(const ziv::TProbeResult& result);
    void Finished(const std::vector<ziv::TProbeResult>& results, qint64 ms);

private:
    struct TRun;
    void Delivered(const std::shared_ptr<TRun>& run, size_t index, const TProbeResult& result);
    std::shared_ptr<TRun> run_;
};

// The ports that may hold a block: the USB adapters of ports, then the configured port
// when it is not one of them (empty: none).
std::vector<std::string> PortsToProbe(const std::vector<TPortInfo>& ports, const std::string& configured);

} // namespace ziv
