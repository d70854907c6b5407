#pragma once
// What the walks of a chain share (records/RecordChain.h): a record as a walk reads it, the
// walk itself, and the server's side of VerifyRecordChain.
#include "records/RecordChain.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <array>
#include <functional>
#include <limits>

class QSqlDatabase;

namespace ziv {

// Below this many records, a chain is checked in one part.
inline constexpr qint64 ChainPartSize = 100000;

// One record as a walk reads it.
struct TChainRow {
    qint64 Seq = 0;
    std::array<QByteArrayView, ChainedColumnCount> Fields; // valid until the next row
    QByteArrayView Chain;
};
using TNextRow = std::function<bool(TChainRow*)>;

// Where a walk starts and ends: the first number, the chain value before it, and the last
// number (the rows after it belong to another walk).
struct TWalkRange {
    qint64 From = 1;
    QByteArray Previous = ChainStart().toLatin1();
    qint64 To = std::numeric_limits<qint64>::max();
};

// Walks rows in the order of their numbers. anchored: the first record may come after
// number 1 (the server's copy starts at the first record sent with its chain value); it is
// taken as it stands. watchSeq's chain value goes to *watched.
void WalkChain(const TNextRow& next, bool anchored, TChainWalk* walk, TWalkRange range = {}, qint64 watchSeq = 0,
               QByteArray* watched = nullptr);

// The chained columns and the chain value, for a SELECT.
QString ChainSelectColumns();
// Why a database refused, in French.
QString ChainSqlError(const QString& database, const QString& why);

// The server's copy of a station's chain (Records, HeadSeq, the first break), checked in
// partsWanted parts at once (0: as long as it is); serverText opens their connections.
void WalkServerChain(QSqlDatabase& db, const QString& serverText, const QString& station, TChainWalk* walk,
                     int partsWanted);
// The head the server keeps for check->Station; false, with check->Server.Error.
bool ReadServerHead(QSqlDatabase& db, TChainCheck* check);

} // namespace ziv
