#pragma once
// One flash attempt as the station's database and the factory's server keep it. The record
// is made on the station, with an identifier of its own (a UUID), so that sending it twice
// to the server is harmless.
#include "model/FlashPhase.h"

#include <QDateTime>
#include <QString>

namespace ziv {

struct TFlashRecord {
    QString Id; // UUID, without braces
    QString Station; // the station's name
    QString Operator; // "" when none was typed
    QString Port;
    QString Connector;
    QString Serial; // as the block gave it, "" when none was read
    QString Program; // the program file's name, without its folder
    QString Sha256; // lower-case hexadecimal digest of the file as flashed
    QString Digest; // the program's digest (link/ProgramDigest.h), "" when it has none
    QString ToolVersion;
    QDateTime Start; // kept in UTC, with the local offset of the start
    QDateTime End;
    QString Result; // ok, verification, transfert, identification, numero-serie, incomplet, copie
    QString Reason; // why it failed, in the station's language; "" on success
    QString ReasonCode; // the texts that said it (records/ReasonCode.h); "" when none did
    QString Fault; // "bloc", "poste" or ""
    int Mismatches = 0;
    TPhaseTimes PhaseMs; // in milliseconds, -1 for a phase not reached
    QString CopyPath;
    // The station's number of the record (1, 2, 3 ... without gaps) and its chain value
    // (records/RecordChain.h); given by the station's database when the record is kept.
    qint64 Seq = 0;
    QString Chain;
};

// A new identifier for a record.
QString NewRecordId();
// The version of the tool that writes the records.
QString RecordToolVersion();

// How a time is kept: UTC to the millisecond, "2026-12-13T10:35:57.123Z", so that the text
// sorts as the time does; the local offset is kept beside it in seconds.
QString RecordTimeText(const QDateTime& time);
QDateTime RecordTimeFromText(const QString& text, int offsetSeconds);

} // namespace ziv
