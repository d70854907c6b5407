/*
 * Reads and writes the release tables through Qt SQL: the list in table release, the station's
 * copy of a server's list in release_copy, and each server's last fetch in release_fetch. ReadRows
 * reads both the server's list and the copy. CopyServerReleases compares them by id and by every
 * field, and in one station transaction rewrites the copy only when they differ, then stamps
 * release_fetch. A server that cannot be read goes to NoteReleaseFetchFailure instead, which keeps
 * the copy. Times cross the tables as record time texts, with "" for none.
 */
#include "records/ReleaseStore.h"

#include "model/Dictionary.h"
#include "records/FlashRecord.h"
#include "records/RecordSchema.h"
#include "records/RecordSettings.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace ziv {

namespace {

// The column order every SELECT and INSERT here shares; ReadRows reads values by position in this
// order (0 the id, 9 the revoke note), so any change must keep the readers in step.
const QString ReleaseColumns = QStringLiteral("id, digest, name, program_number, note, released_by, released_at, "
                                              "revoked_by, revoked_at, revoke_note");

// An empty text is the "" that TextOf writes for no time and gives an invalid QDateTime; any other
// text is parsed as a record time and made UTC.
QDateTime TimeOf(const QString& text) { return text.isEmpty() ? QDateTime() : RecordTimeFromText(text, 0).toUTC(); }

// A time as the records keep it; "" for none (a text never binds as NULL).
QString TextOf(const QDateTime& time) { return time.isValid() ? RecordTimeText(time) : QStringLiteral(""); }

// True only when both lists hold the same ids in the same order and each pair of rows agrees on
// all nine kept fields; anything else makes the caller rewrite the copy.
bool SameRows(const QVector<TRelease>& a, const QVector<qint64>& aIds, const QVector<TRelease>& b,
              const QVector<qint64>& bIds)
{
    if (a.size() != b.size() || aIds != bIds)
        return false;
    for (int i = 0; i < a.size(); ++i) {
        const TRelease& x = a[i];
        const TRelease& y = b[i];
        if (x.Digest != y.Digest || x.Name != y.Name || x.ProgramNumber != y.ProgramNumber || x.Note != y.Note ||
            x.ReleasedBy != y.ReleasedBy || x.ReleasedAt != y.ReleasedAt || x.RevokedBy != y.RevokedBy ||
            x.RevokedAt != y.RevokedAt || x.RevokeNote != y.RevokeNote)
            return false;
    }
    return true;
}

// rows is cleared first, but ids is only appended to, so callers pass an empty one. On a failed
// query, error gets a text naming db.
bool ReadRows(QSqlDatabase& db, const QString& table, QVector<TRelease>* rows, QVector<qint64>* ids, QString* error)
{
    rows->clear();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT ") + ReleaseColumns + QStringLiteral(" FROM ") + table +
                QStringLiteral(" ORDER BY id"))) {
        if (error)
            *error = ReleaseSqlError(db, q.lastError().text());
        return false;
    }
    while (q.next()) {
        TRelease r;
        if (ids)
            *ids << q.value(0).toLongLong();
        r.Digest = q.value(1).toString();
        r.Name = q.value(2).toString();
        r.ProgramNumber = q.value(3).toInt();
        r.Note = q.value(4).toString();
        r.ReleasedBy = q.value(5).toString();
        r.ReleasedAt = TimeOf(q.value(6).toString());
        r.RevokedBy = q.value(7).toString();
        r.RevokedAt = TimeOf(q.value(8).toString());
        r.RevokeNote = q.value(9).toString();
        *rows << r;
    }
    return true;
}

// On failure error gets the driver's bare text; CopyServerReleases wraps it with ReleaseSqlError
// once, on its way out.
bool Exec(QSqlQuery& q, QString* error)
{
    if (q.exec())
        return true;
    if (error)
        *error = q.lastError().text();
    return false;
}

} // namespace

QString ReleaseSqlError(const QSqlDatabase& db, const QString& why)
{
    return DicoText("BaseErreurSql", "La base %1 refuse une opération : %2", db.databaseName(), why.trimmed());
}

bool ReadReleaseRows(QSqlDatabase& db, const QString& table, QVector<TRelease>* rows, QString* error)
{
    return ReadRows(db, table, rows, nullptr, error);
}

// Defaults are filled in so that two texts naming one server give one key: with Host empty, Port
// 0, Database empty and User "ops", the key is "localhost:5432/ops". A text ParseServerParams
// rejects gives "".
QString ReleaseServerKey(const QString& serverText)
{
    TServerParams p;
    if (!ParseServerParams(serverText, &p, nullptr))
        return {};
    return QStringLiteral("%1:%2/%3")
        .arg(p.Host.isEmpty() ? QStringLiteral("localhost") : p.Host)
        .arg(p.Port > 0 ? p.Port : 5432)
        .arg(p.Database.isEmpty() ? p.User : p.Database);
}

// fetch is reset first, so a server never fetched leaves every field empty and still returns true;
// false only when the query fails.
bool ReadReleaseFetch(QSqlDatabase& station, const QString& key, TReleaseFetch* fetch, QString* error)
{
    *fetch = {};
    QSqlQuery q(station);
    q.prepare(QStringLiteral("SELECT fetched_at, tried_at, error FROM release_fetch WHERE server = ?"));
    q.addBindValue(key);
    if (!q.exec()) {
        if (error)
            *error = ReleaseSqlError(station, q.lastError().text());
        return false;
    }
    if (q.next()) {
        fetch->FetchedAt = TimeOf(q.value(0).toString());
        fetch->TriedAt = TimeOf(q.value(1).toString());
        fetch->Error = q.value(2).toString();
    }
    return true;
}

bool CopyServerReleases(QSqlDatabase& server, QSqlDatabase& station, const QString& key, TReleaseList* list,
                        QString* error)
{
    QVector<TRelease> rows;
    QVector<qint64> ids;
    QString why;
    // An unreadable server leaves the copy untouched; only the try and its reason are noted.
    if (!ReadRows(server, QStringLiteral("release"), &rows, &ids, &why)) {
        NoteReleaseFetchFailure(station, key, why);
        if (error)
            *error = why;
        return false;
    }
    if (list) {
        *list = {};
        list->Releases = rows;
        list->Source = TReleaseList::TSource::Server;
        list->FetchedAt = QDateTime::currentDateTimeUtc();
    }
    // One transaction: the gate sees the old copy or the new one, never a part.
    if (!station.transaction()) {
        if (error)
            *error = ReleaseSqlError(station, station.lastError().text());
        return false;
    }
    QVector<TRelease> copy;
    QVector<qint64> copyIds;
    bool ok = ReadRows(station, QStringLiteral("release_copy"), &copy, &copyIds, &why);
    // A copy of another server is no copy of this one.
    if (ok) {
        QSqlQuery other(station);
        other.prepare(QStringLiteral("DELETE FROM release_fetch WHERE server <> ?"));
        other.addBindValue(key);
        ok = Exec(other, &why);
        // A release_fetch row of another key means the station's copy came from that server, so
        // the in-memory copy is emptied and SameRows compares the server's rows against nothing.
        if (ok && other.numRowsAffected() > 0) {
            copy.clear();
            copyIds.clear();
        }
    }
    // The delete and the inserts run inside the transaction; the first failure stops the loop,
    // keeps its text in why and leads to the rollback.
    if (ok && !SameRows(rows, ids, copy, copyIds)) {
        QSqlQuery clear(station);
        ok = clear.exec(QStringLiteral("DELETE FROM release_copy"));
        if (!ok)
            why = clear.lastError().text();
        QSqlQuery insert(station);
        ok = ok &&
            insert.prepare(QStringLiteral("INSERT INTO release_copy (") + ReleaseColumns +
                           QStringLiteral(") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        for (int i = 0; ok && i < rows.size(); ++i) {
            const TRelease& r = rows[i];
            insert.addBindValue(ids[i]);
            insert.addBindValue(r.Digest);
            insert.addBindValue(r.Name);
            insert.addBindValue(r.ProgramNumber);
            insert.addBindValue(r.Note);
            insert.addBindValue(r.ReleasedBy);
            insert.addBindValue(TextOf(r.ReleasedAt));
            insert.addBindValue(r.RevokedBy);
            insert.addBindValue(TextOf(r.RevokedAt));
            insert.addBindValue(r.RevokeNote);
            ok = Exec(insert, &why);
        }
    }
    if (ok) {
        // One text serves as both fetched_at and tried_at, and a success clears any error an
        // earlier failed try left.
        const QString now = RecordTimeText(QDateTime::currentDateTimeUtc());
        QSqlQuery note(station);
        note.prepare(QStringLiteral("INSERT INTO release_fetch (server, fetched_at, tried_at, error) VALUES (?, ?, ?, "
                                    "'') ON CONFLICT (server) DO UPDATE SET fetched_at = excluded.fetched_at, "
                                    "tried_at = excluded.tried_at, error = ''"));
        note.addBindValue(key);
        note.addBindValue(now);
        note.addBindValue(now);
        ok = Exec(note, &why);
    }
    if (ok && station.commit())
        return true;
    // ok still true here means the commit itself failed; otherwise why already holds the failing
    // step's text.
    if (ok)
        why = station.lastError().text();
    station.rollback();
    if (error)
        *error = ReleaseSqlError(station, why);
    return false;
}

void NoteReleaseFetchFailure(QSqlDatabase& station, const QString& key, const QString& why)
{
    if (!station.isOpen())
        return;
    QSqlQuery note(station);
    // fetched_at is '' only for a new row: an existing row keeps its last success, so the copy
    // still shows its age. An empty reason is stored as "?", so the row still reads as failed.
    note.prepare(QStringLiteral("INSERT INTO release_fetch (server, fetched_at, tried_at, error) VALUES (?, '', ?, ?) "
                                "ON CONFLICT (server) DO UPDATE SET tried_at = excluded.tried_at, error = "
                                "excluded.error"));
    note.addBindValue(key);
    note.addBindValue(RecordTimeText(QDateTime::currentDateTimeUtc()));
    note.addBindValue(why.isEmpty() ? QStringLiteral("?") : why);
    note.exec();
}

bool ServerReleaseTablesReady(QSqlDatabase& server, QString* error)
{
    {
        QSqlQuery q(server);
        // The query lives in its own scope so it is gone before the update runs; any version other
        // than RecordSchemaVersion, or no table at all, takes the update path.
        if (q.exec(QStringLiteral("SELECT max(version) FROM schema_version")) && q.next() &&
            q.value(0).toInt() == RecordSchemaVersion)
            return true;
    }
    // The failed look above may have left nothing to undo: the bringing up to date starts
    // its own transaction.
    return BringRecordSchemaUpToDate(server, TRecordSide::Server, error);
}

} // namespace ziv
