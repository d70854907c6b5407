#include "records/ReleaseList.h"

#include "model/Digest.h"

namespace ziv {

// FIXME(w-release): the list's storage.

const TRelease* TReleaseList::Find(const QString&) const { return nullptr; }
const TRelease* TReleaseList::LastOfNumber(int) const { return nullptr; }

bool ReadReleaseList(const TRecordSettings&, TReleaseList* list, QString* error)
{
    *list = {};
    if (error)
        *error = QStringLiteral("not built yet");
    return false;
}

bool ReleaseProgram(const TRecordSettings&, const TRelease&, QString* error, TReleaseFailure* failure)
{
    if (failure)
        *failure = TReleaseFailure::Failed;
    if (error)
        *error = QStringLiteral("not built yet");
    return false;
}

bool RevokeProgram(const TRecordSettings&, const QString&, const QString&, const QString&, QString* error,
                   TReleaseFailure* failure)
{
    return ReleaseProgram({}, {}, error, failure);
}

} // namespace ziv
