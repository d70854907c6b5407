#pragma once
// Reading the flash records, the same on the station's database and on the server: which
// records a filter keeps, and a record out of a query. Outside text (serial numbers, file
// names, operators) reaches SQL only as bound values.
#include "records/FlashRecord.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <QVector>

class QSqlQuery;

namespace ziv {

struct TRecordFilter {
    QString Serial;
    QString Program; // a file name (its folder is left out), or a SHA-256 of 64 hexadecimal digits
    QString Result;
    QString Station;
    QString Operator;
    QDate Since; // the day the attempt started, local time of its station (inclusive)
    QDate Until; // inclusive
    bool IsEmpty() const;
};

// " WHERE ..." ("" when the filter keeps everything), with "?" for each value.
struct TSqlWhere {
    QString Sql;
    QVariantList Values;
};
TSqlWhere WhereOf(const TRecordFilter& filter);
void BindAll(QSqlQuery& query, const QVariantList& values);

// The record at the query's current row, its columns those of RecordColumns() from first.
TFlashRecord RecordAt(const QSqlQuery& query, int first = 0);

// The records the filter keeps, oldest first (at most limit when >= 0). False, with error.
bool ReadRecords(QSqlDatabase& db, const TRecordFilter& filter, QVector<TFlashRecord>* records, QString* error,
                 int limit = -1);
// How many records the filter keeps; -1 on failure.
qint64 CountRecords(QSqlDatabase& db, const TRecordFilter& filter, QString* error = nullptr);

// Attempts and good ones per program (name and digest) and day.
struct TYieldRow {
    QString Day;
    QString Program;
    QString Sha256;
    qint64 Attempts = 0;
    qint64 Good = 0;
};
bool ReadYield(QSqlDatabase& db, const TRecordFilter& filter, QVector<TYieldRow>* rows, QString* error);

// The CSV line of a record and its header (UTF-8, ";" between fields).
QByteArray RecordCsvHeader();
QByteArray RecordCsvLine(const TFlashRecord& record);
// One JSON object of a record, on one line.
QByteArray RecordJsonLine(const TFlashRecord& record);

} // namespace ziv
