#pragma once
// The flash of one block from a program file: the flash itself (link/Flash.h), then the
// copy named after the block's serial number beside the file, the attempt's line in the
// flash history and, when the station keeps one, its record.
#include "link/Flash.h"
#include "station/FlashSource.h"

#include <QString>
#include <functional>

namespace ziv {

class TStationRecords;
struct TFlashHistoryEntry;

// For a process that may be stopped at once (the command line on a second Ctrl-C): told,
// on the link's thread, the history line that the attempt would leave if it ended now,
// each time that changes; then null, once the attempt's own line is about to be written.
// It returns false there when that line must not be written: the process is being
// stopped and has written the last line it was told.
using TStopLineWatch = std::function<bool(const TFlashHistoryEntry* entry)>;

// FlashProgramme (progress as there) with the copy beside the program file, then one line for the attempt in
// the flash history of that folder (station/FlashHistory.h), whatever its outcome. A history
// that cannot be completed is told in HistoryError and does not change the outcome.
// With records, the attempt also goes into the station's database (station/FlashRecording.h);
// a record not kept is told in RecordError and does not change the outcome either.
TFlashReport FlashProgrammeFile(TRS232& link, ILinkHost& host, TProgramme& programme, const TFlashSource& source,
                                const TAdressage& adressage, const TTransferOptions& options,
                                const TFlashProgress& progress = {}, const TStopLineWatch& stopLine = {},
                                TStationRecords* records = nullptr);

} // namespace ziv
