#pragma once
// The flash of one block from a program file: the flash itself (link/Flash.h), then the
// copy named after the block's serial number beside the file, the attempt's line in the
// flash history and, when the station keeps one, its record.
#include "link/Flash.h"

#include <QByteArray>
#include <QString>
#include <functional>

namespace ziv {

class TStationRecords;
struct TFlashHistoryEntry;

// The program file as it was read for flashing: its path and the SHA-256 of its bytes.
struct TFlashSource {
    QString Path;
    QByteArray Sha256; // lower-case hexadecimal
};
// Reads the file's bytes for their digest; false, with error in French, when it cannot.
bool ReadFlashSource(const QString& path, TFlashSource* source, QString* error);

// For a process that may be stopped at once (the command line on a second Ctrl-C): told,
// on the link's thread, the history line that the attempt would leave if it ended now,
// each time that changes; then null, once the attempt's own line is about to be written.
// It returns false there when that line must not be written: the process is being
// stopped and has written the last line it was told.
using TStopLineWatch = std::function<bool(const TFlashHistoryEntry* entry)>;

// FlashProgramme with the copy beside the program file, then one line for the attempt in
// the flash history of that folder (station/FlashHistory.h), whatever its outcome. A history
// that cannot be completed is told in HistoryError and does not change the outcome.
// With records, the attempt also goes into the station's database (station/FlashRecording.h);
// a record not kept is told in RecordError and does not change the outcome either.
TFlashReport FlashProgrammeFile(TRS232& link, ILinkHost& host, TProgramme& programme, const TFlashSource& source,
                                const TAdressage& adressage, const TTransferOptions& options,
                                const std::function<void(const std::string&)>& statusText = {},
                                const TStopLineWatch& stopLine = {}, TStationRecords* records = nullptr);

} // namespace ziv
