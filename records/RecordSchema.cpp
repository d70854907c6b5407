#include "records/RecordSchema.h"

#include "model/Dictionary.h"
#include "records/RecordChain.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

namespace ziv {

namespace {

// The released programs (records/ReleaseList.h): one row per release, a program released
// again after its revocation getting a new row; at most one row of a digest is in force.
// The station also keeps its copy of the server's list and when it was fetched, and counts
// every change of either list, so that the release gate sees one at a glance (the time of
// a fetch is no change of the list).
QStringList ReleaseSteps(TRecordSide side)
{
    const bool station = side == TRecordSide::Station;
    const QString columns = QStringLiteral("digest TEXT NOT NULL, name TEXT NOT NULL, program_number INTEGER NOT "
                                           "NULL, note TEXT NOT NULL, released_by TEXT NOT NULL, released_at TEXT "
                                           "NOT NULL, revoked_by TEXT NOT NULL DEFAULT '', revoked_at TEXT NOT NULL "
                                           "DEFAULT '', revoke_note TEXT NOT NULL DEFAULT ''");
    QStringList s;
    s << QStringLiteral("CREATE TABLE release (id ") +
            (station ? QStringLiteral("INTEGER PRIMARY KEY") : QStringLiteral("BIGSERIAL PRIMARY KEY")) +
            QStringLiteral(", ") + columns + QLatin1Char(')');
    s << QStringLiteral("CREATE UNIQUE INDEX release_in_force ON release (digest) WHERE revoked_at = ''");
    s << QStringLiteral("CREATE INDEX release_digest ON release (digest)");
    if (!station)
        return s;
    // The copy keeps the server's identifiers.
    s << QStringLiteral("CREATE TABLE release_copy (id INTEGER PRIMARY KEY, ") + columns + QLatin1Char(')');
    s << QStringLiteral("CREATE TABLE release_fetch (server TEXT PRIMARY KEY, fetched_at TEXT NOT NULL, "
                        "tried_at TEXT NOT NULL, error TEXT NOT NULL)");
    s << QStringLiteral("CREATE TABLE release_change (n INTEGER NOT NULL)");
    s << QStringLiteral("INSERT INTO release_change (n) VALUES (0)");
    for (const char* table : {"release", "release_copy"})
        for (const char* event : {"INSERT", "UPDATE", "DELETE"})
            s << QStringLiteral("CREATE TRIGGER %1_%2 AFTER %3 ON %1 BEGIN UPDATE release_change SET n = n + 1; END")
                     .arg(QLatin1String(table), QString::fromLatin1(event).toLower(), QLatin1String(event));
    return s;
}

// The statements that bring the tables from version - 1 to version.
QStringList Step(int version, TRecordSide side)
{
    const bool station = side == TRecordSide::Station;
    if (version == 1) {
        QStringList s;
        s << QStringLiteral("CREATE TABLE flash (") +
                (station ? QStringLiteral("seq INTEGER PRIMARY KEY, id TEXT NOT NULL UNIQUE, ")
                         : QStringLiteral("id TEXT PRIMARY KEY, ")) +
                QStringLiteral("station TEXT NOT NULL, operator TEXT NOT NULL, port TEXT NOT NULL, "
                               "serial TEXT NOT NULL, program TEXT NOT NULL, sha256 TEXT NOT NULL, "
                               "tool_version TEXT NOT NULL, started TEXT NOT NULL, ended TEXT NOT NULL, "
                               "utc_offset INTEGER NOT NULL, day TEXT NOT NULL, result TEXT NOT NULL, "
                               "reason TEXT NOT NULL, mismatches INTEGER NOT NULL, copy_path TEXT NOT NULL") +
                (station ? QString() : QStringLiteral(", received TIMESTAMPTZ NOT NULL DEFAULT now()")) +
                QLatin1Char(')');
        s << QStringLiteral("CREATE INDEX flash_serial ON flash (serial)");
        if (station)
            s << QStringLiteral("CREATE TABLE sent_mark (server TEXT PRIMARY KEY, last_seq INTEGER NOT NULL)");
        return s;
    }
    if (version == 2) {
        return {QStringLiteral("ALTER TABLE flash ADD COLUMN connector TEXT NOT NULL DEFAULT ''"),
                QStringLiteral("ALTER TABLE flash ADD COLUMN fault TEXT NOT NULL DEFAULT ''"),
                QStringLiteral("ALTER TABLE flash ADD COLUMN ms_identification INTEGER NOT NULL DEFAULT -1"),
                QStringLiteral("ALTER TABLE flash ADD COLUMN ms_sending INTEGER NOT NULL DEFAULT -1"),
                QStringLiteral("ALTER TABLE flash ADD COLUMN ms_verification INTEGER NOT NULL DEFAULT -1"),
                QStringLiteral("ALTER TABLE flash ADD COLUMN ms_copy INTEGER NOT NULL DEFAULT -1"),
                QStringLiteral("CREATE INDEX flash_started ON flash (started)"),
                QStringLiteral("CREATE INDEX flash_program ON flash (program)"),
                QStringLiteral("CREATE INDEX flash_sha ON flash (sha256)"),
                QStringLiteral("CREATE INDEX flash_day ON flash (day)")};
    }
    if (version == 3)
        return {QStringLiteral("ALTER TABLE flash ADD COLUMN reason_code TEXT NOT NULL DEFAULT ''")};
    if (version == 4) {
        // The program's digest and the chain. The station's records are numbered again 1, 2,
        // 3 ... in their order (rows deleted before left gaps), the mark of each server moved
        // with them; their chain values are computed after these statements (ChainStationRecords).
        // On the server, the records already there keep no number: the chain of a station
        // starts there at the first record sent with one. The server keeps each station's
        // head itself, as records arrive; a record sent again (ON CONFLICT DO NOTHING) is
        // no arrival, and a head never goes back.
        if (station)
            return {QStringLiteral("ALTER TABLE flash ADD COLUMN digest TEXT NOT NULL DEFAULT ''"),
                    QStringLiteral("ALTER TABLE flash ADD COLUMN chain TEXT NOT NULL DEFAULT ''"),
                    QStringLiteral("CREATE TEMP TABLE renumbered (old INTEGER PRIMARY KEY, new INTEGER NOT NULL)"),
                    QStringLiteral("INSERT INTO renumbered SELECT seq, row_number() OVER (ORDER BY seq) FROM flash"),
                    QStringLiteral("UPDATE flash SET seq = -(SELECT new FROM renumbered WHERE old = flash.seq)"),
                    QStringLiteral("UPDATE flash SET seq = -seq"),
                    QStringLiteral("UPDATE sent_mark SET last_seq = (SELECT count(*) FROM renumbered WHERE old <= "
                                   "sent_mark.last_seq)"),
                    QStringLiteral("DROP TABLE temp.renumbered")};
        return {
            QStringLiteral("ALTER TABLE flash ADD COLUMN digest TEXT NOT NULL DEFAULT ''"),
            QStringLiteral("ALTER TABLE flash ADD COLUMN seq BIGINT"),
            QStringLiteral("ALTER TABLE flash ADD COLUMN chain TEXT NOT NULL DEFAULT ''"),
            QStringLiteral("CREATE INDEX flash_station_seq ON flash (station, seq)"),
            QStringLiteral("CREATE TABLE flash_head (station TEXT PRIMARY KEY, seq BIGINT NOT NULL, "
                           "chain TEXT NOT NULL)"),
            QStringLiteral("CREATE OR REPLACE FUNCTION flash_head_moved() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                           "INSERT INTO flash_head (station, seq, chain) VALUES (NEW.station, NEW.seq, NEW.chain) "
                           "ON CONFLICT (station) DO UPDATE SET seq = EXCLUDED.seq, chain = EXCLUDED.chain "
                           "WHERE flash_head.seq < EXCLUDED.seq; RETURN NULL; END $$"),
            QStringLiteral("CREATE TRIGGER flash_head_moves AFTER INSERT ON flash FOR EACH ROW WHEN (NEW.seq IS "
                           "NOT NULL) EXECUTE FUNCTION flash_head_moved()")};
    }
    if (version == 5)
        return ReleaseSteps(side);
    return {};
}

bool Exec(QSqlDatabase& db, const QString& sql, QString* error)
{
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    if (error)
        *error =
            DicoText("BaseErreurSql", "La base %1 refuse une opération : %2", db.databaseName(), q.lastError().text());
    return false;
}

bool Fail(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}

// Whether the database holds a table of that name.
bool HasTable(QSqlDatabase& db, const QString& name) { return db.tables().contains(name, Qt::CaseInsensitive); }

// Starts the transaction in which the version is read and raised, so that two stations
// (or a station's tool and its command line) opening it at once do it once.
bool Begin(QSqlDatabase& db, TRecordSide side, QString* error)
{
    if (side == TRecordSide::Station)
        return Exec(db, QStringLiteral("BEGIN IMMEDIATE"), error);
    return Exec(db, QStringLiteral("BEGIN"), error) &&
        Exec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)"), error) &&
        Exec(db, QStringLiteral("LOCK TABLE schema_version IN EXCLUSIVE MODE"), error);
}

bool Commit(QSqlDatabase& db, QString* error) { return Exec(db, QStringLiteral("COMMIT"), error); }

bool Rollback(QSqlDatabase& db)
{
    QSqlQuery q(db);
    return q.exec(QStringLiteral("ROLLBACK"));
}

// The version the tables are at; 0 when there are none.
bool ReadVersion(QSqlDatabase& db, int* version, QString* error)
{
    *version = 0;
    if (!HasTable(db, QStringLiteral("schema_version")))
        return true;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT max(version) FROM schema_version"))) {
        if (error)
            *error = DicoText("BaseErreurSql", "La base %1 refuse une opération : %2", db.databaseName(),
                              q.lastError().text());
        return false;
    }
    if (q.next())
        *version = q.value(0).toInt();
    return true;
}

bool Apply(QSqlDatabase& db, TRecordSide side, int from, int to, QString* error)
{
    for (int v = from + 1; v <= to; ++v) {
        for (const QString& sql : Step(v, side))
            if (!Exec(db, sql, error))
                return false;
        if (v == 4 && side == TRecordSide::Station && !ChainStationRecords(db, error))
            return false;
    }
    if (side == TRecordSide::Station && from == 0 &&
        !Exec(db, QStringLiteral("PRAGMA application_id = %1").arg(RecordApplicationId), error))
        return false;
    return Exec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)"), error) &&
        Exec(db, QStringLiteral("DELETE FROM schema_version"), error) &&
        Exec(db, QStringLiteral("INSERT INTO schema_version (version) VALUES (%1)").arg(to), error);
}

} // namespace

bool BringRecordSchemaUpToDate(QSqlDatabase& db, TRecordSide side, QString* error)
{
    if (!Begin(db, side, error)) {
        Rollback(db);
        return false;
    }
    int version = 0;
    if (!ReadVersion(db, &version, error)) {
        Rollback(db);
        return false;
    }
    if (version > RecordSchemaVersion) {
        Rollback(db);
        return Fail(error,
                    DicoText("BaseVersionRecente",
                             "La base des flashages %1 est de la version %2, plus récente que celle de cet outil "
                             "(%3) : mettez l'outil à jour. Les flashages ne sont pas enregistrés dans cette base.",
                             db.databaseName(), version, RecordSchemaVersion));
    }
    if (version == 0) {
        // Tables of someone else's in the file or on the server: they are left alone.
        bool foreign = HasTable(db, QStringLiteral("flash"));
        if (side == TRecordSide::Station) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("PRAGMA application_id")) && q.next()) {
                const int id = q.value(0).toInt();
                foreign = foreign || (id != 0 && id != RecordApplicationId);
            }
            QStringList tables = db.tables();
            tables.removeAll(QStringLiteral("schema_version"));
            foreign = foreign || !tables.isEmpty();
        }
        if (foreign) {
            Rollback(db);
            return Fail(error,
                        DicoText("BaseEtrangere",
                                 "%1 n'est pas une base des flashages de cet outil (elle contient d'autres "
                                 "tables) : elle n'est pas modifiée, et les flashages n'y sont pas enregistrés.",
                                 db.databaseName()));
        }
    }
    if (version == RecordSchemaVersion) {
        Rollback(db);
        return true;
    }
    if (!Apply(db, side, version, RecordSchemaVersion, error) || !Commit(db, error)) {
        Rollback(db);
        return false;
    }
    return true;
}

bool CreateRecordSchemaAt(QSqlDatabase& db, TRecordSide side, int version, QString* error)
{
    if (!Begin(db, side, error) || !Apply(db, side, 0, version, error) || !Commit(db, error)) {
        Rollback(db);
        return false;
    }
    return true;
}

QString RecordColumns()
{
    return QStringLiteral("id, station, operator, port, connector, serial, program, sha256, tool_version, started, "
                          "ended, utc_offset, result, reason, fault, mismatches, ms_identification, ms_sending, "
                          "ms_verification, ms_copy, copy_path, day, reason_code, digest, seq, chain");
}

} // namespace ziv
