#pragma once
// Flashing a program into a block, as the flasher dialog and the command line do it: one
// function for both, run as a job of the link session.
#include "link/Transfer.h"
#include "model/ConfigSysteme.h"
#include "model/FlashPhase.h"
#include "model/Programme.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <string>

namespace ziv {

class TRS232;
class ILinkHost;

// How a flash ended; the names are those of the flash history.
// NonLibere: the program is not one that may be flashed (not released, or revoked); nothing
// was written to the block.
enum class TFlashOutcome { Ok, Identification, NumeroSerie, Incomplet, Transfert, Verification, Copie, NonLibere };
const char* FlashOutcomeName(TFlashOutcome outcome); // "ok", "identification", ...

struct TFlashReport {
    TFlashOutcome Outcome = TFlashOutcome::Identification;
    bool Cancelled = false; // the identification was abandoned, or a cancel came later
    std::string Serial; // as the block gave it (may be invalid; "" when it gave none)
    bool SerialGiven = false; // the block answered with a serial number, valid or not
    QString CopyPath; // the copy named after the serial number (when Ok or Copie)
    QString Refusal; // nothing was sent, and why (log not writable, program not released...)
    // Said beside a flash that the program's release allowed (the list of released programs
    // is an old copy); "" when there is nothing to say.
    QString ReleaseWarning;
    QString Detail; // where the transfer or the check failed; why the copy failed
    int Mismatches = 0; // read-back bytes that differed
    bool Started = false; // the block was reset: it no longer holds its old program
    bool RecordsSent = false; // the block acknowledged every record
    bool LineDead = false; // the block stopped answering (TRS232::DeadLineText)
    // The check could not read the block back (TDownloadReport::NotReadBack): the line's fault.
    bool NotReadBack = false;
    // The block computes no checksum (TRS232::TChecksums::NotChecked): its replies were
    // taken without one, and a damaged reply could not be told; ChecksumsWarning says so.
    bool ChecksumsUnchecked = false;
    double Seconds = 0; // duration of the whole flash, on the link's clock
    QString HistoryError; // why the flash history could not be completed ("" when it was)
    // How long each phase took on the link's clock, in ms; -1 for a phase not reached.
    TPhaseTimes PhaseMs;
    // Why the attempt is not in the station's database of records ("" when it is, or when
    // the flash was made without one).
    QString RecordError;
    // Where the flash is, or where it ended, with the percent of the records acknowledged
    // (Sending) or of the values read back as they were sent (Verifying); -1 in the others.
    TFlashPhase Phase = TFlashPhase::Identifying;
    int Percent = -1;
};

// What a flash whose replies were taken without checksums says, beside its result ("" when
// they were checked).
QString ChecksumsWarning(const TFlashReport& report);

// A serial number that can name a copy: exactly 8 decimal digits, not all zeros.
bool IsValidSerialNumber(const std::string& serial);

// Identifies the block, reads its serial number (refused unless IsValidSerialNumber:
// nothing is sent, outcome NumeroSerie, the "TitreMess6" / "Mess6" message; a block
// identified without checksums whose serial number carries the tool's is identified again
// under the check: a marker that cannot be believed ends it as Identification, Detail
// TRS232::MarkersDamagedText, nothing sent), checks that every operand is given, then
// shows the information window with "Texte2" (no "ABANDONNER"), downloads the program, reads the serial number again
// after the restart (another one: outcome Identification, Detail names both, nothing verified), verifies the program,
// and saves the copy <folder>/<serial>.KRV (folder ends with its separator). The copy is written from a copy of
// programme; programme's serial number becomes the block's when the copy is saved.
// progress, when given, is told on the link's thread the report so far each time its phase (Phase, Percent) or the
// way the flash would end if it were stopped now (Outcome) changes: the callers put the phase into words.
// admit, when given, is asked about a valid serial number before anything is sent: false (with its reason) ends the
// flash as NumeroSerie with that reason in Refusal (a station whose other slot holds a block of that number).
// release, when given, is asked once the serial number is read and is valid, before admit and before anything is
// sent: false (with its refusal) ends the flash as NonLibere with that refusal in Refusal; true may give a warning
// (ReleaseWarning) to say beside the flash.
using TAdmitSerial = std::function<bool(const std::string& serial, QString* refusal)>;
using TAdmitProgram = std::function<bool(QString* refusal, QString* warning)>;
using TFlashProgress = std::function<void(const TFlashReport& sofar)>;
TFlashReport FlashProgramme(TRS232& link, ILinkHost& host, TProgramme& programme, const QString& folder,
                            const TAdressage& adressage, const TTransferOptions& options,
                            const TFlashProgress& progress = {}, const TAdmitSerial& admit = {},
                            const TAdmitProgram& release = {});

} // namespace ziv
