/*
 * Reads, releases and revokes programs in the list of released programs, kept on the server when
 * the settings name one, else in the station's database. OpenList picks that place for a change;
 * Change runs the statement and sorts a failure into Refused or Failed; after a change on the
 * server, RefreshCopy brings the station's copy up to date. ReadReleaseList tries the server first
 * and falls back to the station's copy, noting why the server failed. Find and Matches resolve a
 * digest or prefix by walking the rows, where a later row of a digest outranks an earlier one.
 */
#include "records/ReleaseList.h"

#include "model/Dictionary.h"
#include "model/Digest.h"
#include "records/FlashRecord.h"
#include "records/ReleaseStore.h"
#include "records/StationDatabase.h"

#include <QLocale>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>

namespace ziv {

namespace {

// The length of a whole digest: Find stops at its first match for a text this long, and rejects
// anything longer.
constexpr int DigestDigits = 64;

// Trims and lowercases, so a digest typed in capitals or pasted with spaces matches the stored
// lower-case digests; IsDigest relies on it having run first.
QString Normal(const QString& digest) { return digest.trimmed().toLower(); }

// A text bound as a value: never NULL.
QString Bound(const QString& text) { return text.isNull() ? QStringLiteral("") : text; }

// Exactly 64 characters, each 0-9 or a-f; upper case is rejected, so the text must go through
// Normal first.
bool IsDigest(const QString& text)
{
    if (text.size() != DigestDigits)
        return false;
    for (const QChar c : text)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return false;
    return true;
}

// Returns false so that each caller can end with return Fail(...); error and failure are set only
// when given.
bool Fail(QString* error, TReleaseFailure* failure, TReleaseFailure kind, const QString& why)
{
    if (error)
        *error = why;
    if (failure)
        *failure = kind;
    return false;
}

// Shows a UTC time in local time in the user's locale, for the messages that tell when a program
// was revoked.
QString LocalTime(const QDateTime& utc) { return QLocale().toString(utc.toLocalTime(), "dd/MM/yyyy HH:mm"); }

// The connection to where the list is kept: the server when the settings name one (its
// tables up to date), else the station's database.
bool OpenList(const TRecordSettings& settings, TSqlConnection* c, QString* error)
{
    // Without a server the station's own database holds the list; with one, its release tables
    // must be ready before any change is made.
    if (settings.Server.isEmpty())
        return c->OpenStation(settings.DatabasePath, error);
    if (!c->OpenServer(settings.Server, error))
        return false;
    QSqlDatabase db = c->Db();
    return ServerReleaseTablesReady(db, error);
}

// A change of the server's list reaches the station's copy at once (the gate of this
// station sees it without waiting for the sender). A station that cannot keep it now gets
// it at its next contact.
void RefreshCopy(const TRecordSettings& settings, QSqlDatabase& server)
{
    if (settings.Server.isEmpty())
        return;
    TSqlConnection station;
    // A station that cannot be opened, or a copy that fails, is passed over silently: the change
    // on the server already stands.
    if (!station.OpenStation(settings.DatabasePath, nullptr))
        return;
    QSqlDatabase db = station.Db();
    CopyServerReleases(server, db, ReleaseServerKey(settings.Server), nullptr, nullptr);
}

// Why the server refused the change: its roles decide who releases.
QString RoleRefused(const TRecordSettings& settings, QSqlDatabase& db, const QSqlError& e)
{
    // The role the server actually used, from current_user; when the query fails or gives nothing,
    // the user from the settings is named instead.
    QString role;
    {
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("SELECT current_user")) && q.next())
            role = q.value(0).toString();
    }
    TServerParams p;
    // The result is not checked: p serves only the server's display name and the fallback user.
    ParseServerParams(settings.Server, &p, nullptr);
    return DicoText("LiberationRoleRefuse",
                    "Le serveur %1 refuse la libération et la révocation des programmes au rôle %2 de cette "
                    "connexion : seuls les rôles que le service qualité a autorisés le peuvent (%3).",
                    ServerDisplayName(p), role.isEmpty() ? p.User : role, e.text().trimmed());
}

// Only this native error code counts as a role refusal; any other failure is reported as Failed.
bool Refused(const QSqlError& e) { return e.nativeErrorCode() == QLatin1String("42501"); }

// Runs the prepared change; false, with why, when the list's database refuses it.
bool Change(const TRecordSettings& settings, QSqlDatabase& db, QSqlQuery& q, QString* error, TReleaseFailure* failure)
{
    if (q.exec())
        return true;
    const QSqlError e = q.lastError();
    // A refusal is told apart only on the server, where roles decide who releases; in the
    // station's database every failure is Failed.
    if (!settings.Server.isEmpty() && Refused(e))
        return Fail(error, failure, TReleaseFailure::Refused, RoleRefused(settings, db, e));
    return Fail(error, failure, TReleaseFailure::Failed, ReleaseSqlError(db, e.text()));
}

} // namespace

// Counts distinct digests, so a program released, revoked and released again (two rows) counts
// once; a prefix shorter than MinDigestPrefix gives 0.
int TReleaseList::Matches(const QString& digestOrPrefix) const
{
    const QString p = Normal(digestOrPrefix);
    if (p.size() < MinDigestPrefix)
        return 0;
    QSet<QString> digests;
    for (const TRelease& r : Releases)
        if (r.Digest.startsWith(p))
            digests.insert(r.Digest);
    return int(digests.size());
}

const TRelease* TReleaseList::Find(const QString& digestOrPrefix) const
{
    const QString p = Normal(digestOrPrefix);
    if (p.size() < MinDigestPrefix || p.size() > DigestDigits)
        return nullptr;
    // The latest row of a digest is the one in force (a program released again after its
    // revocation has a new row).
    const TRelease* found = nullptr;
    // Walks from the end, so the latest row of a digest is the one returned.
    for (auto r = Releases.crbegin(); r != Releases.crend(); ++r) {
        if (!r->Digest.startsWith(p))
            continue;
        if (!found) {
            found = &*r;
            // A whole digest cannot be ambiguous, so the first match from the end is the answer.
            if (p.size() == DigestDigits)
                return found;
        } else if (found->Digest != r->Digest) {
            return nullptr; // the prefix names two programs
        }
    }
    return found;
}

const TRelease* TReleaseList::LastOfNumber(int programNumber) const
{
    // From the end: the latest row of that number, whether revoked or not.
    for (auto r = Releases.crbegin(); r != Releases.crend(); ++r)
        if (r->ProgramNumber == programNumber)
            return &*r;
    return nullptr;
}

bool ReadReleaseList(const TRecordSettings& settings, TReleaseList* list, QString* error)
{
    *list = {};
    TSqlConnection station;
    QString stationError;
    // The station is opened in every case: it is the list without a server, the place the copy is
    // kept with one, and the fallback when the server fails; its error is kept for the combined
    // message.
    const bool stationOpen = station.OpenStation(settings.DatabasePath, &stationError);
    if (settings.Server.isEmpty()) {
        if (!stationOpen)
            return Fail(error, nullptr, {}, stationError);
        QSqlDatabase db = station.Db();
        if (!ReadReleaseRows(db, QStringLiteral("release"), &list->Releases, error))
            return false;
        list->Source = TReleaseList::TSource::Station;
        return true;
    }
    const QString key = ReleaseServerKey(settings.Server);
    QString why;
    {
        // The server connection lives only in this block, so it is closed before the fallback to
        // the station's copy.
        TSqlConnection server;
        if (server.OpenServer(settings.Server, &why)) {
            QSqlDatabase db = server.Db();
            if (ServerReleaseTablesReady(db, &why)) {
                // With the station open, CopyServerReleases fills list from the server and keeps
                // the copy in one call; a Source of Server means the list itself was read.
                if (stationOpen) {
                    QSqlDatabase copy = station.Db();
                    // The list read but the copy not kept: the server's list all the same.
                    if (CopyServerReleases(db, copy, key, list, &why) || list->Source == TReleaseList::TSource::Server)
                        return true;
                } else if (ReadReleaseRows(db, QStringLiteral("release"), &list->Releases, &why)) {
                    // The station cannot keep a copy, so the server's rows are read directly and
                    // stamped with the current time.
                    list->Source = TReleaseList::TSource::Server;
                    list->FetchedAt = QDateTime::currentDateTimeUtc();
                    return true;
                }
            }
        }
    }
    // The server away: the station's copy, with why.
    if (!stationOpen)
        return Fail(error, nullptr, {}, why + QLatin1Char(' ') + stationError);
    QSqlDatabase db = station.Db();
    // Any failure on the server side lands here: the station notes why before its copy is read,
    // and why is also handed back in ServerError.
    NoteReleaseFetchFailure(db, key, why);
    TReleaseFetch fetch;
    if (!ReadReleaseFetch(db, key, &fetch, error))
        return false;
    list->ServerError = why;
    if (!fetch.FetchedAt.isValid())
        return true; // None: no list was ever received
    // The copy lives in release_copy, apart from the station's own release table, and keeps the
    // time it was last fetched.
    if (!ReadReleaseRows(db, QStringLiteral("release_copy"), &list->Releases, error))
        return false;
    list->Source = TReleaseList::TSource::Copy;
    list->FetchedAt = fetch.FetchedAt;
    return true;
}

bool ReleaseProgram(const TRecordSettings& settings, const TRelease& release, QString* error, TReleaseFailure* failure)
{
    // Reset first, so a caller sees None on success.
    if (failure)
        *failure = TReleaseFailure::None;
    const QString digest = Normal(release.Digest);
    // The check uses the normalised digest, but the message quotes the text as the caller gave it.
    if (!IsDigest(digest))
        return Fail(error, failure, TReleaseFailure::Failed,
                    DicoText("LiberationEmpreinteInvalide",
                             "« %1 » n'est pas l'empreinte d'un programme (64 chiffres hexadécimaux).",
                             release.Digest));
    TSqlConnection c;
    QString why;
    if (!OpenList(settings, &c, &why))
        return Fail(error, failure, TReleaseFailure::Failed, why);
    QSqlDatabase db = c.Db();
    QSqlQuery q(db);
    // The conflict is on a digest among rows with an empty revoked_at, so a digest in force is
    // left as it is, while a revoked one can be released again as a new row, which Find then takes
    // as the one in force.
    q.prepare(QStringLiteral("INSERT INTO release (digest, name, program_number, note, released_by, released_at) "
                             "VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (digest) WHERE revoked_at = '' DO NOTHING"));
    q.addBindValue(digest);
    q.addBindValue(Bound(release.Name));
    q.addBindValue(release.ProgramNumber);
    q.addBindValue(Bound(release.Note));
    q.addBindValue(Bound(release.ReleasedBy));
    // An empty revoked_at means "in force"; a release with no valid time is stamped with the
    // current UTC time.
    q.addBindValue(RecordTimeText(release.ReleasedAt.isValid() ? release.ReleasedAt : QDateTime::currentDateTimeUtc()));
    if (!Change(settings, db, q, error, failure))
        return false;
    // The copy is refreshed only after the change succeeded.
    RefreshCopy(settings, db);
    return true;
}

bool RevokeProgram(const TRecordSettings& settings, const QString& digestOrPrefix, const QString& revokedBy,
                   const QString& note, QString* error, TReleaseFailure* failure)
{
    if (failure)
        *failure = TReleaseFailure::None;
    // A note of only blanks is rejected before any connection is opened.
    if (note.trimmed().isEmpty())
        return Fail(error, failure, TReleaseFailure::Failed,
                    DicoText("RevocationSansNote", "Une révocation dit pourquoi : la note est obligatoire."));
    TSqlConnection c;
    QString why;
    if (!OpenList(settings, &c, &why))
        return Fail(error, failure, TReleaseFailure::Failed, why);
    QSqlDatabase db = c.Db();
    TReleaseList list;
    // The list is read through the same connection the change goes through, so the prefix is
    // resolved against the list being changed.
    if (!ReadReleaseRows(db, QStringLiteral("release"), &list.Releases, &why))
        return Fail(error, failure, TReleaseFailure::Failed, why);
    const QString prefix = Normal(digestOrPrefix);
    const int matches = list.Matches(prefix);
    // Length is checked before the count, so a short prefix gets its own message rather than "none
    // found" (Matches already gives 0 for it).
    if (prefix.size() < MinDigestPrefix)
        return Fail(error, failure, TReleaseFailure::Unknown,
                    DicoText("EmpreinteTropCourte",
                             "« %1 » : une empreinte se donne en entier ou par ses %2 premiers chiffres au moins.",
                             digestOrPrefix, MinDigestPrefix));
    if (matches == 0)
        return Fail(error, failure, TReleaseFailure::Unknown,
                    DicoText("RevocationInconnue", "Aucun programme libéré n'a l'empreinte %1 : rien n'est révoqué.",
                             digestOrPrefix));
    if (matches > 1)
        return Fail(error, failure, TReleaseFailure::Unknown,
                    DicoText("EmpreinteAmbigue",
                             "%1 est le début des empreintes de %2 programmes libérés : donnez plus de chiffres. Rien "
                             "n'est révoqué.",
                             digestOrPrefix, matches));
    // r is never null here: the prefix is long enough and names exactly one digest, and a text
    // longer than a digest would have matched nothing.
    const TRelease* r = list.Find(prefix);
    // Find gives the latest row of the digest, so a program revoked and never released again is
    // reported as already revoked.
    if (r->Revoked())
        return Fail(error, failure, TReleaseFailure::Unknown,
                    DicoText("RevocationDejaFaite", "%1 (%2) est déjà révoqué, par %3 le %4 : « %5 ».", r->Name,
                             ShortDigest(r->Digest), r->RevokedBy, LocalTime(r->RevokedAt), r->RevokeNote));
    QSqlQuery q(db);
    // The empty revoked_at condition touches only the row in force, so two revocations at once
    // cannot both write.
    q.prepare(QStringLiteral("UPDATE release SET revoked_by = ?, revoked_at = ?, revoke_note = ? WHERE digest = ? AND "
                             "revoked_at = ''"));
    q.addBindValue(Bound(revokedBy));
    q.addBindValue(RecordTimeText(QDateTime::currentDateTimeUtc()));
    q.addBindValue(note);
    q.addBindValue(r->Digest);
    if (!Change(settings, db, q, error, failure))
        return false;
    if (q.numRowsAffected() == 0) // revoked by another meanwhile
        return Fail(error, failure, TReleaseFailure::Unknown,
                    DicoText("RevocationInconnue", "Aucun programme libéré n'a l'empreinte %1 : rien n'est révoqué.",
                             digestOrPrefix));
    RefreshCopy(settings, db);
    return true;
}

} // namespace ziv
