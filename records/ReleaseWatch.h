#pragma once
// The station's released programs as the release gate reads them before each block: kept in
// memory and read again only when the station's list (no server) or its copy of the
// server's list changed. One connection of its own to the station's database, kept open,
// tells at a glance whether anything was written there since the last look (SQLite's
// data_version), then whether the lists changed (release_change); a look costs a few
// microseconds.
#include "records/ReleaseList.h"
#include "records/ReleaseStore.h"

#include <QString>
#include <memory>
#include <mutex>

struct sqlite3;
struct sqlite3_stmt;

namespace ziv {

struct TReleaseSnapshot {
    // Source Station (no server), Copy (the station's copy of the server's list, FetchedAt
    // its time) or None: no list (never fetched from the server, or the database unread).
    TReleaseList List;
    TReleaseFetch Fetch; // with a server: the last fetch of its list
    QString Error; // why the station's database cannot be read, in French
};

class TReleaseWatch {
public:
    // The list of the station's database at databasePath; serverText: the server whose
    // copy is read ("" : the station's own list).
    TReleaseWatch(QString databasePath, QString serverText);
    ~TReleaseWatch();
    TReleaseWatch(const TReleaseWatch&) = delete;
    TReleaseWatch& operator=(const TReleaseWatch&) = delete;

    // The list now. From any thread.
    std::shared_ptr<const TReleaseSnapshot> Now();

private:
    bool Open(QString* error);
    void Close();
    bool Look(QString* error);

    const QString path_;
    const bool server_;
    const QString key_;
    std::mutex mutex_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* dataVersion_ = nullptr;
    sqlite3_stmt* change_ = nullptr;
    sqlite3_stmt* fetch_ = nullptr;
    sqlite3_stmt* rows_ = nullptr;
    qint64 seenVersion_ = -1;
    qint64 seenChange_ = -1;
    std::shared_ptr<const TReleaseSnapshot> snapshot_;
};

} // namespace ziv
