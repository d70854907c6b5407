#pragma once
// The released programs: the programs that quality allows on the line, known by their
// digest (link/ProgramDigest.h, model/Digest.h). The list lives on the factory's server when the settings
// name one, else in the station's database; a station with a server keeps a copy of the
// server's list with the time it was fetched, and uses that copy while the server is away.
// A program is released until revoked; a revocation keeps who, when and why.
#include "records/RecordSettings.h"

#include <QDateTime>
#include <QString>
#include <QVector>

namespace ziv {

struct TRelease {
    QString Digest; // 64 lower-case hexadecimal digits
    QString Name; // the program's name (its file's name without its folder)
    int ProgramNumber = -1; // K00
    QString Note;
    QString ReleasedBy;
    QDateTime ReleasedAt; // UTC
    QString RevokedBy; // "" while released
    QDateTime RevokedAt; // invalid while released
    QString RevokeNote;
    bool Revoked() const { return RevokedAt.isValid(); }
};

struct TReleaseList {
    QVector<TRelease> Releases; // in the order they were released
    // Where it comes from: the station's own list (no server), the server (just fetched),
    // or the station's copy of the server's list (the server could not be reached).
    enum class TSource { None, Station, Server, Copy };
    TSource Source = TSource::None; // None: no list was ever received (the gate fails closed)
    QDateTime FetchedAt; // for Server and Copy: when the server's list was fetched (UTC)
    QString ServerError; // for Copy: why the server could not give it, in French

    // The release of that digest (the whole digest, or a prefix of at least MinDigestPrefix
    // digits that only one release has), null when none.
    const TRelease* Find(const QString& digestOrPrefix) const;
    // How many programs (distinct digests) digestOrPrefix names: 0 for none or a prefix of
    // fewer than MinDigestPrefix digits, more than 1 for an ambiguous prefix (Find: null).
    int Matches(const QString& digestOrPrefix) const;
    // The last release (revoked or not) of that program number, null when none.
    const TRelease* LastOfNumber(int programNumber) const;
};

// Reads the list as the settings place it: from the server (its copy on the station
// refreshed), else from the station's database. When the server cannot be reached, the
// station's copy with Source Copy and ServerError. False, with error in French, when there is
// no list to read at all (the station's database cannot be opened).
bool ReadReleaseList(const TRecordSettings& settings, TReleaseList* list, QString* error);

// Releases the program with that digest, name, number and note, by releasedBy, where the
// settings place the list. A digest released already (and not revoked) is left as it is.
// False, with error in French: refused (the server refused the login's role), or the
// server or the database failed.
// Unknown: revoking a digest that names no release in force (none, an ambiguous prefix, one
// revoked already).
enum class TReleaseFailure { None, Refused, Unknown, Failed };
bool ReleaseProgram(const TRecordSettings& settings, const TRelease& release, QString* error,
                    TReleaseFailure* failure = nullptr);
// Revokes the release that digestOrPrefix names (as Find), by revokedBy, with note.
bool RevokeProgram(const TRecordSettings& settings, const QString& digestOrPrefix, const QString& revokedBy,
                   const QString& note, QString* error, TReleaseFailure* failure = nullptr);

} // namespace ziv
