#pragma once
// The tables of the flash records, one schema for the station's database (SQLite) and the
// factory's server (PostgreSQL), with a version and the steps that bring an older one up to
// date. The station's table numbers its records in the order they were written (seq) and
// keeps, per server, the last one that server has.
#include <QString>

class QSqlDatabase;

namespace ziv {

// 1: the first records. 2: connector, whose fault, the phases' times, indexes for the
// history's filters. 3: the reason's code (records/ReasonCode.h).
// 4: the program's digest and the chain of the records (records/RecordChain.h). 5: the
// released programs (records/ReleaseList.h).
inline constexpr int RecordSchemaVersion = 5;

// SQLite's application_id of a station's database: the file is ours.
inline constexpr int RecordApplicationId = 0x5A495638; // "ZIV8"

enum class TRecordSide { Station, Server };

// Creates the tables in an empty database, or brings older ones to RecordSchemaVersion, in
// one transaction. False, with error in French, for a database of a newer version (another
// tool's), one whose tables are not ours, or a failure of the database itself.
bool BringRecordSchemaUpToDate(QSqlDatabase& db, TRecordSide side, QString* error);
// The tables as they were at version (tests bring them up to date from there).
bool CreateRecordSchemaAt(QSqlDatabase& db, TRecordSide side, int version, QString* error);

// The columns of a record, in the order the queries give them, and how many.
QString RecordColumns();
inline constexpr int RecordColumnCount = 26;

} // namespace ziv
