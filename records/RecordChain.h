#pragma once
// The chain of a station's records. The station numbers its records without gaps (seq 1,
// 2, 3 ...) and chains them: a record's chain value is SHA-256 of the previous record's
// chain value followed by the record's fields in a fixed order (ChainValue), so that a
// record changed, a number missing, two records swapped or the last ones cut away are
// found by walking the chain. The server keeps, per station, the last number and chain
// value it received (the head), so that a station's records ending before it show a cut.
//
// A chain value is the lower-case hexadecimal SHA-256 of the previous chain value's 64
// characters followed by the record's fields in the order of ChainedColumns(): seq, id,
// station, operator, port, connector, serial, program, sha256, digest, tool_version,
// started, ended, utc_offset, result, reason, reason_code, fault, mismatches,
// ms_identification, ms_sending, ms_verification, ms_copy, copy_path. Each field is its
// text as the database holds it (numbers in decimal, times as RecordTimeText writes them),
// preceded by its length in characters in decimal and a colon ("5:00042"), so that no two
// different records give the same text; the whole in UTF-8. The first record follows
// ChainStart().
#include "records/FlashRecord.h"
#include "records/RecordSettings.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

class QSqlDatabase;

namespace ziv {

// The chain value before a station's first record.
QString ChainStart();
// The chain value of record (its Seq and fields) after previous.
QString ChainValue(const QString& previous, const TFlashRecord& record);

// The columns a chain value covers, in their order, and how many.
const QStringList& ChainedColumns();
inline constexpr int ChainedColumnCount = 24;
// The chain value after previous of the fields' texts, ChainedColumnCount of them.
QByteArray ChainOfFields(QByteArrayView previous, const QByteArrayView* fields);

// Gives the chain values of every record of a station's database, in the order of their
// numbers, from the fields as the database holds them (an older database, brought up to
// date). False, with error in French.
bool ChainStationRecords(QSqlDatabase& db, QString* error);

// What a walk of one chain found.
enum class TChainBreak {
    None, // every record chains
    Changed, // a record's fields are not those its chain value vouches for
    Missing, // a number is missing
    OutOfOrder, // records out of order
    TailCut, // the station's records end before the head the server holds
};

struct TChainWalk {
    bool Checked = false; // false: it could not be read (Error says why)
    TChainBreak Break = TChainBreak::None;
    qint64 FirstBroken = -1; // the first number that does not chain
    qint64 Records = 0; // records walked
    qint64 HeadSeq = 0; // the last number and chain value
    QString HeadChain;
    QString Error;
};

struct TChainCheck {
    QString Station;
    TChainWalk Local; // the station's database (not walked for another station's records)
    bool ServerAsked = false; // a server is set
    TChainWalk Server; // the server's copy of the station's records
    qint64 ServerHeadSeq = 0; // the head the server keeps for the station
    QString ServerHeadChain;
    // The station's records against the server's head: TailCut when they end before it,
    // Changed when the station's chain no longer leads to it (from HeadBroken on).
    TChainBreak HeadBreak = TChainBreak::None;
    qint64 HeadBroken = -1;
    // The first break found, and its number: the station's, the server's or the heads'.
    TChainBreak FirstBreak() const;
    qint64 FirstBroken() const;
    // 0: every record chains; 1: one does not; 2: it could not tell.
    int ExitCode() const;
    // The verdict in French: "intact", or what was found from which number.
    QString Verdict() const;
};

// Walks the station's chain in the station's database, and the server's copy when the
// settings name a server, and compares the station's head with the server's. station ""
// is the settings' own. parts: how many parts of the station's chain, and of the server's
// copy, are checked at once, each on a thread and connection of its own (0: one for a short
// chain, else one per processor, up to 4).
TChainCheck VerifyRecordChain(const TRecordSettings& settings, const QString& station = {}, int parts = 0);

} // namespace ziv
