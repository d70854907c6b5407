#pragma once
// The tables of the released programs (records/RecordSchema.cpp): the list where it is kept
// (table release, on the server or the station), and the station's copy of the server's
// list (release_copy) with the time it was fetched (release_fetch). Shared by the list's
// commands, the records' sender that refreshes the copy, and the release gate.
#include "records/ReleaseList.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QVector>

namespace ziv {

// The rows of table ("release" or "release_copy") in the order they were released.
bool ReadReleaseRows(QSqlDatabase& db, const QString& table, QVector<TRelease>* rows, QString* error);

// Which server a copy is of: its host, port and database, whatever the other settings of
// the connection ("" for a text that is no connection).
QString ReleaseServerKey(const QString& serverText);

// The last fetch of the server's list into the station's copy.
struct TReleaseFetch {
    QDateTime FetchedAt; // the last one that succeeded (UTC); invalid: none ever did
    QDateTime TriedAt; // the last try (UTC)
    QString Error; // why the last try failed, in French; "" when it succeeded
};
bool ReadReleaseFetch(QSqlDatabase& station, const QString& key, TReleaseFetch* fetch, QString* error);

// Reads the server's list and makes it the station's copy (rewritten only when it changed),
// noting the time. list gets the server's list. False, with error, when the server cannot
// give it (the copy stays and the failure is noted) or the station cannot keep it.
bool CopyServerReleases(QSqlDatabase& server, QSqlDatabase& station, const QString& key, TReleaseList* list,
                        QString* error);
// Notes on the station that the server's list could not be fetched now, and why.
void NoteReleaseFetchFailure(QSqlDatabase& station, const QString& key, const QString& why);

// Whether a server's tables are ready for the list: at this tool's version, else brought up
// to date (which needs the right to create tables; reading or releasing on tables that are
// up to date needs only the rights on them).
bool ServerReleaseTablesReady(QSqlDatabase& server, QString* error);

// The text of a SQL failure, in French, naming the database.
QString ReleaseSqlError(const QSqlDatabase& db, const QString& why);

} // namespace ziv
