#include "records/StationDatabase.h"

#include "model/Dictionary.h"
#include "records/ReasonCode.h"
#include "records/RecordChain.h"
#include "records/RecordSchema.h"
#include "records/RecordSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>
#include <atomic>
#include <sqlite3.h>

namespace ziv {

namespace {

QString NewConnectionName() { return QStringLiteral("ziv_records_") + QUuid::createUuid().toString(QUuid::Id128); }

bool Pragma(QSqlDatabase& db, const QString& sql, QString* answer = nullptr, QSqlError* failure = nullptr)
{
    QSqlQuery q(db);
    if (!q.exec(sql)) {
        if (failure)
            *failure = q.lastError();
        return false;
    }
    if (answer && q.next())
        *answer = q.value(0).toString();
    return true;
}

// Every connection leaves the journal files (-wal, -shm) in place when it closes. SQLite
// removes them when the connection that closes believes it is the last one; a process that
// still has the database open (the tool, while a command line reads it) would then write
// into files no longer on the disk: its records unseen by the others until it quits, and
// any new connection of its own failing with "disk I/O error". Kept, they are shared by
// every process for as long as the database is used.
bool KeepJournalFiles(QSqlDatabase& db)
{
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return false;
    sqlite3* connection = *static_cast<sqlite3* const*>(handle.data());
    int keep = 1;
    return connection && sqlite3_file_control(connection, "main", SQLITE_FCNTL_PERSIST_WAL, &keep) == SQLITE_OK;
}

QString CannotOpen(const QString& path, const QString& why)
{
    return DicoText("BaseInaccessible",
                    "La base des flashages %1 ne peut pas être ouverte : %2. L'outil fonctionne sans "
                    "enregistrer les flashages dans la base.",
                    QDir::toNativeSeparators(path), why);
}

} // namespace

bool TSqlConnection::OpenStation(const QString& path, QString* error, int busyTimeoutMs)
{
    Close();
    const QString why = OpenStationDb(path, busyTimeoutMs);
    if (why.isEmpty())
        return true;
    if (error)
        *error = why;
    Close();
    return false;
}

QString TSqlConnection::OpenStationDb(const QString& path, int busyTimeoutMs)
{
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return CannotOpen(path, DicoText("BasePasUnFichier", "ce n'est pas un fichier"));
    if (!QDir().mkpath(info.absolutePath()))
        return CannotOpen(path, DicoText("BaseDossierImpossible", "son dossier ne peut pas être créé"));
    name_ = NewConnectionName();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
    if (!db.isValid())
        return CannotOpen(path, DicoText("BasePiloteAbsent", "le pilote SQLite de Qt n'est pas installé"));
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
    if (!db.open())
        return CannotOpen(path, db.lastError().text());
    if (!KeepJournalFiles(db))
        return CannotOpen(path, DicoText("BaseJournalNonGarde", "ses fichiers de journal ne peuvent pas être gardés"));
    // The first reading of the file tells a file that is no database, or a damaged one.
    QSqlError failure;
    if (!Pragma(db, QStringLiteral("PRAGMA schema_version"), nullptr, &failure))
        return DicoText("BaseEndommagee",
                        "%1 n'est pas une base des flashages ou elle est endommagée (%2) : elle n'est pas "
                        "modifiée. L'outil fonctionne sans enregistrer les flashages dans la base.",
                        QDir::toNativeSeparators(path), failure.text());
    // The tables first: a file of another tool's, or of a newer version, is left as it is.
    QString schemaError;
    if (!BringRecordSchemaUpToDate(db, TRecordSide::Station, &schemaError))
        return schemaError;
    // Then WAL, so that the tool and a command line write at once.
    QString mode;
    if (!Pragma(db, QStringLiteral("PRAGMA journal_mode = WAL"), &mode, &failure))
        return CannotOpen(path, failure.text());
    Pragma(db, QStringLiteral("PRAGMA synchronous = NORMAL"));
    // A first reading in WAL mode: from now on the connection shows the others that it
    // uses the journal, until it is closed.
    if (!Pragma(db, QStringLiteral("SELECT count(*) FROM sqlite_master"), nullptr, &failure))
        return CannotOpen(path, failure.text());
    return {};
}

bool TSqlConnection::OpenServer(const QString& text, QString* error)
{
    Close();
    TServerParams p;
    if (!ParseServerParams(text, &p, error))
        return false;
    name_ = NewConnectionName();
    QString why;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name_);
        if (!db.isValid()) {
            why = DicoText("ServeurPiloteAbsent", "Le pilote PostgreSQL de Qt n'est pas installé.");
        } else {
            db.setHostName(p.Host);
            db.setPort(p.Port);
            db.setDatabaseName(p.Database);
            db.setUserName(p.User);
            db.setConnectOptions(p.Options);
            if (!db.open())
                why = DicoText("ServeurInjoignable", "Le serveur %1 ne répond pas : %2", ServerDisplayName(p),
                               db.lastError().text().trimmed());
        }
    }
    if (why.isEmpty())
        return true;
    if (error)
        *error = why;
    Close();
    return false;
}

void TSqlConnection::Close()
{
    if (name_.isEmpty())
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(name_, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(name_);
    name_.clear();
}

QString InsertRecordSql(bool server, int rows)
{
    QString one = QStringLiteral("(?");
    for (int i = 1; i < RecordColumnCount; ++i)
        one += QStringLiteral(", ?");
    one += QLatin1Char(')');
    QStringList all;
    for (int i = 0; i < rows; ++i)
        all << one;
    return QStringLiteral("INSERT INTO flash (") + RecordColumns() + QStringLiteral(") VALUES ") +
        all.join(QStringLiteral(", ")) + (server ? QStringLiteral(" ON CONFLICT (id) DO NOTHING") : QString());
}

QVariantList RecordValues(const TFlashRecord& r)
{
    // A text never binds as NULL: an empty one is "".
    const auto text = [](const QString& t) { return t.isNull() ? QVariant(QStringLiteral("")) : QVariant(t); };
    const QDateTime start = r.Start.isValid() ? r.Start : r.End;
    QVariantList v;
    v << text(r.Id) << text(r.Station) << text(r.Operator) << text(r.Port) << text(r.Connector) << text(r.Serial)
      << text(r.Program) << text(r.Sha256) << text(r.ToolVersion) << RecordTimeText(start)
      << RecordTimeText(r.End.isValid() ? r.End : start) << start.offsetFromUtc() << text(r.Result) << text(r.Reason)
      << text(r.Fault) << r.Mismatches;
    for (const qint64 ms : r.PhaseMs)
        v << ms;
    v << text(r.CopyPath) << start.toOffsetFromUtc(start.offsetFromUtc()).date().toString(Qt::ISODate)
      << text(r.ReasonCode) << text(r.Digest) << r.Seq << text(r.Chain);
    return v;
}

QString AppendChained(QSqlDatabase& db, TFlashRecord* record)
{
    // The last number and chain value are read and the record written in one transaction
    // that holds the file from its start: two writers (the tool and a command line) take
    // turns, and neither numbers a record after a state the other has already changed.
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return q.lastError().text();
    QString why;
    if (!q.exec(QStringLiteral("SELECT seq, chain FROM flash ORDER BY seq DESC LIMIT 1"))) {
        why = q.lastError().text();
    } else {
        record->Seq = 1;
        record->Chain = ChainStart();
        if (q.next()) {
            record->Seq = q.value(0).toLongLong() + 1;
            record->Chain = q.value(1).toString();
        }
        q.finish();
        record->Chain = ChainValue(record->Chain, *record);
        if (!q.prepare(InsertRecordSql(false))) {
            why = q.lastError().text();
        } else {
            for (const QVariant& v : RecordValues(*record))
                q.addBindValue(v);
            if (!q.exec())
                why = q.lastError().text();
        }
    }
    q.finish();
    if (why.isEmpty() && q.exec(QStringLiteral("COMMIT")))
        return {};
    if (why.isEmpty())
        why = q.lastError().text();
    q.exec(QStringLiteral("ROLLBACK"));
    record->Seq = 0;
    record->Chain.clear();
    return why;
}

class TStationRecords::TWorker : public QObject {
public:
    using QObject::QObject;
};

TStationRecords::TStationRecords(QString path, QString station, int busyTimeoutMs)
    : path_(std::move(path))
    , station_(std::move(station))
    , busyTimeoutMs_(busyTimeoutMs)
    , thread_(std::make_unique<QThread>())
    , connection_(std::make_unique<TSqlConnection>())
{
    thread_->setObjectName(QStringLiteral("flash-records"));
    auto* worker = new TWorker;
    worker->moveToThread(thread_.get());
    QObject::connect(thread_.get(), &QThread::finished, worker, &QObject::deleteLater);
    worker_ = worker;
    thread_->start();
}

TStationRecords::~TStationRecords()
{
    // The connection goes on the thread that opened it.
    QMetaObject::invokeMethod(
        worker_, [this] { connection_.reset(); }, Qt::BlockingQueuedConnection);
    thread_->quit();
    thread_->wait();
}

bool TStationRecords::Open(QString* error)
{
    bool ok = false;
    QString why;
    QMetaObject::invokeMethod(
        worker_, [&] { ok = connection_->OpenStation(path_, &why, busyTimeoutMs_); }, Qt::BlockingQueuedConnection);
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = ok;
    openError_ = ok ? QString() : why;
    if (error)
        *error = openError_;
    return ok;
}

bool TStationRecords::IsOpen() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return open_;
}

QString TStationRecords::OpenError() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return openError_;
}

void TStationRecords::SetOperator(const QString& name)
{
    std::lock_guard<std::mutex> lock(mutex_);
    operator_ = name.trimmed();
}

QString TStationRecords::Operator() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return operator_;
}

void TStationRecords::SetOnAppended(std::function<void()> told)
{
    std::lock_guard<std::mutex> lock(mutex_);
    onAppended_ = std::move(told);
}

bool TStationRecords::Append(TFlashRecord record, QString* error, TFlashRecord* kept)
{
    std::function<void()> told;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!open_) {
            if (error)
                *error = DicoText("FlashageNonEnregistre",
                                  "Le flashage n'est pas enregistré dans la base des flashages : %1", openError_);
            return false;
        }
        if (record.Operator.isEmpty())
            record.Operator = operator_;
        told = onAppended_;
    }
    if (record.Id.isEmpty())
        record.Id = NewRecordId();
    if (record.Station.isEmpty())
        record.Station = station_;
    if (record.ToolVersion.isEmpty())
        record.ToolVersion = RecordToolVersion();
    // The reason as the texts of the dictionary that said it, for a window of another language.
    if (record.ReasonCode.isEmpty())
        record.ReasonCode = ReasonCodeOf(record.Reason);
    bool ok = false;
    QString why;
    const auto write = [&] {
        QSqlDatabase db = connection_->Db();
        why = AppendChained(db, &record);
        ok = why.isEmpty();
    };
    QMetaObject::invokeMethod(worker_, write, Qt::BlockingQueuedConnection);
    if (!ok) {
        if (error)
            *error =
                DicoText("FlashageNonEnregistre", "Le flashage n'est pas enregistré dans la base des flashages : %1",
                         DicoText("BaseEcritureImpossible", "%1 ne peut pas être écrite (%2)",
                                  QDir::toNativeSeparators(path_), why));
        return false;
    }
    if (kept)
        *kept = record;
    if (told)
        told();
    return true;
}

} // namespace ziv
