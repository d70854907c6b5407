#include "records/ReleaseWatch.h"

#include "model/Dictionary.h"
#include "records/FlashRecord.h"
#include "records/StationDatabase.h"

#include <QDir>
#include <QFile>
#include <sqlite3.h>

namespace ziv {

namespace {

// A NULL column gives a null QString; the byte count bounds the text, so no terminator is relied
// on.
QString Text(sqlite3_stmt* s, int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(s, column)) : QString();
}

// A time as the records keep it, "2026-12-13T10:35:57.123Z", read without the general
// parser (a list of a thousand releases is read again in a fraction of a millisecond);
// another text through it.
QDateTime Time(sqlite3_stmt* s, int column)
{
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
    const int n = sqlite3_column_bytes(s, column);
    if (!t || n == 0)
        return {};
    // Reads a fixed number of digits ("07" gives 7); any non-digit makes the fast path give up.
    const auto number = [&](int at, int digits, int* value) {
        *value = 0;
        for (int i = at; i < at + digits; ++i) {
            if (t[i] < '0' || t[i] > '9')
                return false;
            *value = *value * 10 + (t[i] - '0');
        }
        return true;
    };
    int y, mo, d, h, mi, sec, ms;
    if (n == 24 && t[4] == '-' && t[7] == '-' && t[10] == 'T' && t[13] == ':' && t[16] == ':' && t[19] == '.' &&
        t[23] == 'Z' && number(0, 4, &y) && number(5, 2, &mo) && number(8, 2, &d) && number(11, 2, &h) &&
        number(14, 2, &mi) && number(17, 2, &sec) && number(20, 3, &ms)) {
        // Fields that parse but name no date, such as month 02 day 30, make an invalid time and
        // fall to the general parser below, as any other shape does.
        const QDateTime time(QDate(y, mo, d), QTime(h, mi, sec, ms), Qt::UTC);
        if (time.isValid())
            return time;
    }
    return RecordTimeFromText(QString::fromUtf8(t, n), 0).toUTC();
}

} // namespace

// server_ is set by any non-empty text, even one ReleaseServerKey cannot parse, whose key is then
// "".
TReleaseWatch::TReleaseWatch(QString databasePath, QString serverText)
    : path_(std::move(databasePath))
    , server_(!serverText.isEmpty())
    , key_(ReleaseServerKey(serverText))
{
}

TReleaseWatch::~TReleaseWatch() { Close(); }

void TReleaseWatch::Close()
{
    // Finalizing a null statement does nothing, so Close also serves a half-opened watch.
    // Resetting the seen counters to -1 makes the first Look after a reopen read everything.
    for (sqlite3_stmt** s : {&dataVersion_, &change_, &fetch_, &rows_}) {
        sqlite3_finalize(*s);
        *s = nullptr;
    }
    if (db_)
        sqlite3_close(db_);
    db_ = nullptr;
    seenVersion_ = -1;
    seenChange_ = -1;
}

bool TReleaseWatch::Open(QString* error)
{
    // Made, or brought up to date, as every tool of the station opens it.
    {
        // This connection creates or upgrades the tables and closes at the end of the block; the
        // raw handle below opens without SQLITE_OPEN_CREATE, so the file must exist by then.
        TSqlConnection tables;
        if (!tables.OpenStation(path_, error))
            return false;
    }
    const auto failed = [&](const char* why) {
        if (error)
            *error = DicoText("BaseInaccessible",
                              "La base des flashages %1 ne peut pas être ouverte : %2. L'outil fonctionne sans "
                              "enregistrer les flashages dans la base.",
                              QDir::toNativeSeparators(path_), QString::fromUtf8(db_ ? sqlite3_errmsg(db_) : why));
        Close();
        return false;
    };
    if (sqlite3_open_v2(QFile::encodeName(path_).constData(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return failed("open");
    // Its journal files stay when it closes, as every connection of the station's leaves
    // them (records/StationDatabase.cpp).
    int keep = 1;
    sqlite3_file_control(db_, "main", SQLITE_FCNTL_PERSIST_WAL, &keep);
    sqlite3_busy_timeout(db_, 1000);
    const char* table = server_ ? "release_copy" : "release";
    const QByteArray rows = QByteArray("SELECT digest, name, program_number, note, released_by, released_at, "
                                       "revoked_by, revoked_at, revoke_note FROM ") +
        table + " ORDER BY id";
    if (sqlite3_prepare_v2(db_, "PRAGMA data_version", -1, &dataVersion_, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db_, "SELECT n FROM release_change", -1, &change_, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db_, "SELECT fetched_at, tried_at, error FROM release_fetch WHERE server = ?", -1, &fetch_,
                           nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db_, rows.constData(), -1, &rows_, nullptr) != SQLITE_OK)
        return failed("prepare");
    const QByteArray key = key_.toUtf8();
    // Bound once, with SQLite taking its own copy; sqlite3_reset keeps bindings, so every later
    // step of fetch_ reads this server's row.
    sqlite3_bind_text(fetch_, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
    return true;
}

bool TReleaseWatch::Look(QString* error)
{
    const auto failed = [&] {
        if (error)
            *error = DicoText("BaseErreurSql", "La base %1 refuse une opération : %2", QDir::toNativeSeparators(path_),
                              QString::fromUtf8(sqlite3_errmsg(db_)));
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        Close();
        return false;
    };
    if (sqlite3_step(dataVersion_) != SQLITE_ROW) {
        sqlite3_reset(dataVersion_);
        return failed();
    }
    const qint64 version = sqlite3_column_int64(dataVersion_, 0);
    sqlite3_reset(dataVersion_);
    // data_version stays the same while no other connection commits; with a snapshot already held,
    // that snapshot stands.
    if (version == seenVersion_ && snapshot_)
        return true; // nothing written since the last look
    // One reading of the whole: the counter, the fetch and the rows of one moment.
    if (sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        return failed();
    if (sqlite3_step(change_) != SQLITE_ROW) {
        sqlite3_reset(change_);
        return failed();
    }
    const qint64 change = sqlite3_column_int64(change_, 0);
    sqlite3_reset(change_);
    auto next = std::make_shared<TReleaseSnapshot>();
    // When release_change has not moved, the rows are taken from the last snapshot instead of
    // being reread, while the fetch row is still read afresh.
    if (snapshot_ && change == seenChange_)
        next->List.Releases = snapshot_->List.Releases;
    if (server_) {
        const int rc = sqlite3_step(fetch_);
        if (rc == SQLITE_ROW) {
            next->Fetch.FetchedAt = Time(fetch_, 0);
            next->Fetch.TriedAt = Time(fetch_, 1);
            next->Fetch.Error = Text(fetch_, 2);
        }
        sqlite3_reset(fetch_);
        // SQLITE_DONE means this key has no fetch row yet, which leaves Fetch empty.
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            return failed();
    }
    if (!snapshot_ || change != seenChange_) {
        int rc;
        while ((rc = sqlite3_step(rows_)) == SQLITE_ROW) {
            TRelease r;
            r.Digest = Text(rows_, 0);
            r.Name = Text(rows_, 1);
            r.ProgramNumber = sqlite3_column_int(rows_, 2);
            r.Note = Text(rows_, 3);
            r.ReleasedBy = Text(rows_, 4);
            r.ReleasedAt = Time(rows_, 5);
            r.RevokedBy = Text(rows_, 6);
            r.RevokedAt = Time(rows_, 7);
            r.RevokeNote = Text(rows_, 8);
            next->List.Releases << r;
        }
        sqlite3_reset(rows_);
        if (rc != SQLITE_DONE)
            return failed();
    }
    sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    using TSource = TReleaseList::TSource;
    // With a server that was never fetched successfully, FetchedAt is invalid and the source is
    // None, even if release_copy holds rows.
    next->List.Source = !server_ ? TSource::Station : next->Fetch.FetchedAt.isValid() ? TSource::Copy : TSource::None;
    next->List.FetchedAt = next->Fetch.FetchedAt;
    next->List.ServerError = next->Fetch.Error;
    snapshot_ = std::move(next);
    seenVersion_ = version;
    seenChange_ = change;
    return true;
}

std::shared_ptr<const TReleaseSnapshot> TReleaseWatch::Now()
{
    std::lock_guard<std::mutex> lock(mutex_);
    QString error;
    if ((db_ || Open(&error)) && Look(&error))
        return snapshot_;
    // No list to read: the gate refuses, and tries again at its next look.
    auto none = std::make_shared<TReleaseSnapshot>();
    none->Error = error;
    // Dropping the snapshot makes the next successful Look rebuild everything rather than reuse
    // rows read before the failure.
    snapshot_.reset();
    return none;
}

} // namespace ziv
