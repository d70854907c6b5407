#pragma once
// A flash attempt into the station's database of records (records/): the record made of
// the attempt's report, kept by the station's one writer. The database failing never
// changes the attempt's outcome: the report says that the record was not kept.
#include "link/Flash.h"
#include "records/FlashRecord.h"
#include "station/FlashSource.h"

#include <QDateTime>
#include <string>

namespace ziv {

class TStationRecords;

// The record of an attempt that started at start and ends now; reason is why it failed,
// as the flasher tells it ("" : the report's own Refusal or Detail).
TFlashRecord FlashRecordOf(const TFlashReport& report, const QDateTime& start, const TFlashSource& source,
                           const std::string& port, const std::string& connector, const QString& reason = {});

// Keeps the attempt's record; when it cannot, report.RecordError says why.
void RecordFlash(TStationRecords& records, TFlashReport& report, const QDateTime& start, const TFlashSource& source,
                 const std::string& port, const std::string& connector, const QString& reason = {});

} // namespace ziv
