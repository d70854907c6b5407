#include "station/ReleaseGate.h"

#include "link/ProgramDigest.h"

namespace ziv {

// FIXME(w-release): the gate.

TReleaseGate::TReleaseGate(TRecordSettings settings)
    : settings_(std::move(settings))
{
}

TReleaseGate::~TReleaseGate() = default;

bool TReleaseGate::FetchNow(QString* error)
{
    if (error)
        *error = QStringLiteral("not built yet");
    return false;
}

TReleaseVerdict TReleaseGate::Check(const TProgramme& programme, const TAdressage& adressage, const QString&) const
{
    TReleaseVerdict v;
    v.Digest = ProgramDigest(programme, adressage);
    return v;
}

} // namespace ziv
