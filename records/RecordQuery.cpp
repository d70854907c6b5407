/*
 * Turns a TRecordFilter into a parameterised WHERE clause and runs it on the flash table, to get
 * whole records, a count, or per-day yield totals, then formats records as CSV or JSON lines.
 * WhereOf and BindAll always go together: the clause holds one "?" per value, and BindAll binds
 * the values by position in the same order. RecordAt decodes a row whose columns follow
 * RecordColumns(), so any query that selects records must list them in that order.
 */
#include "records/RecordQuery.h"

#include "model/Csv.h"
#include "model/Dictionary.h"
#include "records/RecordSchema.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace ziv {

namespace {

bool IsSha256(const QString& text)
{
    // Exactly 64 hexadecimal digits, in either case, and nothing else; the expression is compiled
    // once for all calls.
    static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]{64}$"));
    return hex.match(text).hasMatch();
}

QString LocalTimeText(const QDateTime& time) { return time.isValid() ? time.toString(Qt::ISODateWithMs) : QString(); }

// Always returns false, so callers can write "return SqlFailed(...)"; the message is only filled
// in when error is non-null.
bool SqlFailed(const QSqlQuery& q, const QSqlDatabase& db, QString* error)
{
    if (error)
        *error =
            DicoText("BaseErreurSql", "La base %1 refuse une opération : %2", db.databaseName(), q.lastError().text());
    return false;
}

} // namespace

bool TRecordFilter::IsEmpty() const
{
    return Serial.isEmpty() && Program.isEmpty() && Result.isEmpty() && Station.isEmpty() && Operator.isEmpty() &&
        !Since.isValid() && !Until.isValid();
}

TSqlWhere WhereOf(const TRecordFilter& f)
{
    QStringList terms;
    TSqlWhere w;
    // Keeps each SQL term and its value at the same position, which is what lets BindAll bind by
    // index.
    const auto add = [&](const char* sql, const QVariant& value) {
        terms << QString::fromLatin1(sql);
        w.Values << value;
    };
    if (!f.Serial.isEmpty())
        add("serial = ?", f.Serial);
    if (!f.Program.isEmpty()) {
        // A 64-digit hex text is compared with the stored digest in lower case, so upper- and
        // lower-case input find the same rows; anything else is cut to its file name, e.g.
        // "dir/x.hex" gives program = "x.hex".
        if (IsSha256(f.Program))
            add("sha256 = ?", f.Program.toLower());
        else
            add("program = ?", QFileInfo(f.Program).fileName());
    }
    if (!f.Result.isEmpty())
        add("result = ?", f.Result);
    if (!f.Station.isEmpty())
        add("station = ?", f.Station);
    if (!f.Operator.isEmpty())
        add("operator = ?", f.Operator);
    // Both bounds compare the day column as ISO text, inclusive at each end.
    if (f.Since.isValid())
        add("day >= ?", f.Since.toString(Qt::ISODate));
    if (f.Until.isValid())
        add("day <= ?", f.Until.toString(Qt::ISODate));
    // Terms are joined with AND: a filter with Serial "A1" and Result "ok" gives " WHERE serial =
    // ? AND result = ?" with Values ["A1", "ok"]; an empty filter gives an empty Sql and no
    // values.
    if (!terms.isEmpty())
        w.Sql = QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
    return w;
}

void BindAll(QSqlQuery& query, const QVariantList& values)
{
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values[i]);
}

// Reads the columns strictly in RecordColumns() order from index c, advancing c once per column; a
// SELECT with extra leading columns passes their count as c.
TFlashRecord RecordAt(const QSqlQuery& q, int c)
{
    TFlashRecord r;
    r.Id = q.value(c++).toString();
    r.Station = q.value(c++).toString();
    r.Operator = q.value(c++).toString();
    r.Port = q.value(c++).toString();
    r.Connector = q.value(c++).toString();
    r.Serial = q.value(c++).toString();
    r.Program = q.value(c++).toString();
    r.Sha256 = q.value(c++).toString();
    r.ToolVersion = q.value(c++).toString();
    const QString started = q.value(c++).toString();
    const QString ended = q.value(c++).toString();
    const int offset = q.value(c++).toInt();
    // Start and End are both rebuilt with the row's single stored utc_offset.
    r.Start = RecordTimeFromText(started, offset);
    r.End = RecordTimeFromText(ended, offset);
    r.Result = q.value(c++).toString();
    r.Reason = q.value(c++).toString();
    r.Fault = q.value(c++).toString();
    r.Mismatches = q.value(c++).toInt();
    // One column per PhaseMs element, lined up with ms_identification, ms_sending, ms_verification
    // and ms_copy in RecordColumns().
    for (qint64& ms : r.PhaseMs)
        ms = q.value(c++).toLongLong();
    r.CopyPath = q.value(c++).toString();
    // Skipping it keeps c aligned for the four columns after it.
    ++c; // the day, from the start
    r.ReasonCode = q.value(c++).toString();
    r.Digest = q.value(c++).toString();
    r.Seq = q.value(c++).toLongLong();
    r.Chain = q.value(c++).toString();
    return r;
}

// Appends to records without clearing them; rows come out by start time, with id breaking ties,
// and a non-negative limit caps them, so 0 returns none.
bool ReadRecords(QSqlDatabase& db, const TRecordFilter& filter, QVector<TFlashRecord>* records, QString* error,
                 int limit)
{
    const TSqlWhere where = WhereOf(filter);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    QString sql = QStringLiteral("SELECT ") + RecordColumns() + QStringLiteral(" FROM flash") + where.Sql +
        QStringLiteral(" ORDER BY started, id");
    if (limit >= 0)
        sql += QStringLiteral(" LIMIT %1").arg(limit);
    if (!q.prepare(sql))
        return SqlFailed(q, db, error);
    BindAll(q, where.Values);
    if (!q.exec())
        return SqlFailed(q, db, error);
    while (q.next())
        records->push_back(RecordAt(q));
    return true;
}

qint64 CountRecords(QSqlDatabase& db, const TRecordFilter& filter, QString* error)
{
    const TSqlWhere where = WhereOf(filter);
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral("SELECT count(*) FROM flash") + where.Sql))
        return SqlFailed(q, db, error) ? 0 : -1;
    BindAll(q, where.Values);
    if (!q.exec() || !q.next())
        return SqlFailed(q, db, error) ? 0 : -1;
    return q.value(0).toLongLong();
}

bool ReadYield(QSqlDatabase& db, const TRecordFilter& filter, QVector<TYieldRow>* rows, QString* error)
{
    const TSqlWhere where = WhereOf(filter);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // Good counts only rows whose result is exactly 'ok'; groups come newest day first.
    if (!q.prepare(QStringLiteral("SELECT day, program, sha256, count(*), "
                                  "sum(CASE WHEN result = 'ok' THEN 1 ELSE 0 END) FROM flash") +
                   where.Sql + QStringLiteral(" GROUP BY day, program, sha256 ORDER BY day DESC, program, sha256")))
        return SqlFailed(q, db, error);
    BindAll(q, where.Values);
    if (!q.exec())
        return SqlFailed(q, db, error);
    while (q.next()) {
        TYieldRow row;
        row.Day = q.value(0).toString();
        row.Program = q.value(1).toString();
        row.Sha256 = q.value(2).toString();
        row.Attempts = q.value(3).toLongLong();
        row.Good = q.value(4).toLongLong();
        rows->push_back(row);
    }
    return true;
}

QByteArray RecordCsvHeader()
{
    // Twenty-three names, one per field that RecordCsvLine writes, in the same order; changing one
    // needs the same change in the other.
    return "id;poste;operateur;port;connecteur;numero_serie;fichier;sha256;version;debut;fin;resultat;raison;"
           "defaut;differences;ms_identification;ms_envoi;ms_verification;ms_copie;copie;empreinte;numero;chaine";
}

QByteArray RecordCsvLine(const TFlashRecord& r)
{
    QByteArrayList f;
    // Text fields go through CsvField, while numbers are written bare; times are local ISO texts
    // with milliseconds, or empty when invalid.
    f << CsvField(r.Id) << CsvField(r.Station) << CsvField(r.Operator) << CsvField(r.Port) << CsvField(r.Connector)
      << CsvField(r.Serial) << CsvField(r.Program) << CsvField(r.Sha256) << CsvField(r.ToolVersion)
      << CsvField(LocalTimeText(r.Start)) << CsvField(LocalTimeText(r.End)) << CsvField(r.Result) << CsvField(r.Reason)
      << CsvField(r.Fault) << QByteArray::number(r.Mismatches);
    for (const qint64 ms : r.PhaseMs)
        f << QByteArray::number(ms);
    f << CsvField(r.CopyPath) << CsvField(r.Digest) << QByteArray::number(r.Seq) << CsvField(r.Chain);
    return f.join(';');
}

QByteArray RecordJsonLine(const TFlashRecord& r)
{
    QJsonObject o;
    o["id"] = r.Id;
    o["station"] = r.Station;
    o["operator"] = r.Operator;
    o["port"] = r.Port;
    o["connector"] = r.Connector;
    o["serial"] = r.Serial;
    o["program"] = r.Program;
    o["sha256"] = r.Sha256;
    o["tool_version"] = r.ToolVersion;
    o["start"] = LocalTimeText(r.Start);
    o["end"] = LocalTimeText(r.End);
    o["result"] = r.Result;
    o["reason"] = r.Reason;
    o["fault"] = r.Fault;
    o["mismatches"] = r.Mismatches;
    QJsonObject phases;
    phases["identification"] = r.PhaseMs[TFlashPhase::Identifying];
    phases["sending"] = r.PhaseMs[TFlashPhase::Sending];
    phases["verification"] = r.PhaseMs[TFlashPhase::Verifying];
    phases["copy"] = r.PhaseMs[TFlashPhase::Copy];
    o["phases_ms"] = phases;
    o["copy"] = r.CopyPath;
    o["digest"] = r.Digest;
    o["seq"] = r.Seq;
    o["chain"] = r.Chain;
    // Compact output has no line breaks, so the appended newline gives exactly one object per
    // line.
    return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
}

} // namespace ziv
