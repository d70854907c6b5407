#include "records/RecordChain.h"

namespace ziv {

// FIXME(w-chain): the chain.

QString ChainStart() { return QString(64, QLatin1Char('0')); }
QString ChainValue(const QString&, const TFlashRecord&) { return {}; }

int TChainCheck::ExitCode() const { return 2; }
QString TChainCheck::Verdict() const { return QStringLiteral("not built yet"); }

TChainCheck VerifyRecordChain(const TRecordSettings& settings, const QString& station)
{
    TChainCheck c;
    c.Station = station.isEmpty() ? settings.Station : station;
    c.Local.Error = QStringLiteral("not built yet");
    return c;
}

} // namespace ziv
