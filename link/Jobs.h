#pragma once
// The jobs that the windows and the command line run on the link session. Each takes what
// it needs by value (a copy of the program, of the addressing table), so that the windows
// may go on editing while it runs, and gives back what it read as a result of its own type,
// beside the status that every job gives (TJobStatus: Ok, Cancelled, Refusal, Detail,
// Problems). A job that reads nothing gives TNoResult.
#include "link/LinkSession.h"
#include "link/Transfer.h"
#include "model/Comparison.h"
#include "model/ConfigSysteme.h"
#include "model/Evaluation.h"
#include "model/Programme.h"

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ziv::jobs {

// Identification: Ok when the block answered; Cancelled after "ABANDONNER".
TJobOf<TNoResult> Identify();

// Identification, then the serial number, which the status bar and the caption show as the
// block gives it: the start of a watch of the block. The serial number read ("" when the
// block gave none); not Ok when the block was not found.
TJobOf<std::string> IdentifyWithSerial();

// What a download gives back beside its status.
struct TDownloadResult {
    // How far the download and its check got: records acknowledged, values read back,
    // mismatches (values the block gave back wrong)...
    TDownloadReport Report;
    // With readSerial, the serial number read before the send, as a flash reads it: the
    // text the block gave when it is no valid number; "" when it was not read.
    std::string Serial;
};

// The developer's "Flasher le bloc": identification, the completeness check (Refusal
// "incomplet" when an operand is empty: nothing is sent), the information window with
// "Texte2" and no "ABANDONNER", "Download en cours ...", the download and its check, and
// "Download terminer correctement !" when Ok. Detail says where a failure happened. With
// readSerial, the serial number is read after the check as a flash reads it, the window's
// caption left as it is.
TJobOf<TDownloadResult> DownloadProgramme(TProgramme programme, TAdressage adressage, TTransferOptions options,
                                          bool readSerial = false);
inline const char* IncompleteRefusal = "incomplet";

// A program read back from the block.
struct TProgramRead {
    // The program read, with the generic names of the addressing table; none when the
    // block was not found (the identification abandoned): nothing was read.
    std::optional<TProgramme> Programme;
};

// "Lire le bloc": identification (not Ok and nothing read when it is abandoned), the
// information window with "Texte6" (its "ABANDONNER" hidden when hideAbort), then the
// read-back into a new program. The status's Problems lists what the block did not give
// (Ok is then false: the program read is not the block's, and should not replace the
// caller's) and, in one warning at its end, the codes the addressing table does not know
// (Ok stays true). The caller's program is never touched: it replaces it by the program
// read when it wants.
TJobOf<TProgramRead> UploadProgramme(TAdressage adressage, bool readSerial, bool hideAbort);

// What the block holds, read for a comparison.
struct TBlockRead {
    // What the block gave, as far as the read got (Complete when every value came); none
    // when the block was not found.
    std::optional<TBlockImage> Image;
    // The program read, with the names of the addressing table.
    TProgramme Programme;
};

// "Comparer au bloc": identification, then the read-back as "Lire le bloc" makes it (no
// information window: the caller shows its own, and cancels through the session). Ok when
// every value came (Image->Complete). Status texts say which equation is being read.
// identify false: the caller has found the block already.
TJobOf<TBlockRead> ReadBlockImage(TAdressage adressage, bool identify = true);

// The battery voltage (two hexadecimal digits in tenths of a volt, "" when the block gives
// none; Ok when it gave one), without identification.
TJobOf<std::string> ReadVoltage();
// Calibrates the voltage to value (decimal text, tenths of a volt).
TJobOf<TNoResult> SetVoltage(std::string value);
// The serial number, "" when the block gives none (then not Ok).
TJobOf<std::string> ReadSerial();

// The text that says the block no longer answers, as a job stopped by a dead line gives it.
QString BlockSilentText();

// One scan of the block's live bits, as the tester makes it four times a second: the 16
// bytes of working memory 0x20..0x2F ("a20".."a2F"), then the battery voltage.
struct TScanOptions {
    // Called on the link's thread after each byte, with its index (0..15) and its two
    // hexadecimal digits ("" when the block did not give it).
    std::function<void(int index, const std::string& value)> OnByte;
    // Called on the link's thread with the voltage (two digits in tenths of a volt, ""
    // when unread), when it is read.
    std::function<void(const std::string& value)> OnVoltage;
    // Raised from another thread to end the scan after the byte being read (the tester's
    // run button released); the voltage is then read after an identification. Null: never.
    std::shared_ptr<const std::atomic<bool>> Stop;
    bool ReadVoltage = true;
    // Past this time since the scan began, the block is identified again after each byte
    // (a block that has stopped answering: the identification waits for it).
    int SilenceMs = 5000;
    // What a block that stops answering does to the scan:
    // - Wait: past SilenceMs, the identification waits for it (or for "ABANDONNER");
    // - EndAtMissingByte: the scan ends at the first byte the block does not give, without
    //   the voltage, so that the caller learns at once, instead of spending the attempts of
    //   every remaining byte on it (a slow block past SilenceMs is identified as with Wait);
    // - EndOnDeadLine: the scan ends once the line is dead, with Detail set to
    //   BlockSilentText().
    enum class TWhenSilent { Wait, EndAtMissingByte, EndOnDeadLine };
    TWhenSilent WhenSilent = TWhenSilent::Wait;
};

// What one scan read.
struct TScan {
    // The bytes read, in address order ("" for a byte not given), fewer than 16 when the
    // scan was stopped. With EndAtMissingByte, the last is "" when the block did not give it.
    std::vector<std::string> Bytes;
    // The voltage (two hexadecimal digits in tenths of a volt), "" when it was not read.
    std::string Voltage;
    // The index of the first byte the block did not give; Bytes.size() when it gave them all.
    int FirstMissing() const;
    // The working memory, when the scan gave its 16 bytes.
    std::optional<TWorkingBits> Bits() const;
};

// Ok when every byte was given (and the voltage, when asked). A cancel (Cancel(),
// "ABANDONNER") ends it before the next byte, without voltage.
TJobOf<TScan> ScanWorkingMemory(TScanOptions options);
// Address of the first working-memory byte and their number.
inline constexpr int WorkingMemoryAddress = 0x20;
inline constexpr int WorkingMemoryBytes = 16;

} // namespace ziv::jobs
