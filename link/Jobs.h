#pragma once
// The jobs that the windows and the command line run on the link session. Each takes what
// it needs by value (a copy of the program, of the addressing table), so that the windows
// may go on editing while it runs, and gives back what it read in its TJobResult.
#include "link/LinkSession.h"
#include "link/Transfer.h"
#include "model/ConfigSysteme.h"
#include "model/Programme.h"

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace ziv::jobs {

// Identification: Ok when the block answered; Cancelled after "ABANDONNER".
TLinkSession::Job Identify();

// The developer's "Flasher le bloc": identification, the completeness check (Refusal
// "incomplet" when an operand is empty: nothing is sent), the information window with
// "Texte2" and no "ABANDONNER", "Download en cours ...", the download and its check, and
// "Download terminer correctement !" when Ok. Detail says where a failure happened, Count
// gives the read-back mismatches. With readSerial, the serial number is read after the check
// as a flash reads it (the text the block gave when it is no valid number) into Value, the
// window's caption left as it is.
TLinkSession::Job DownloadProgramme(TProgramme programme, TAdressage adressage, TTransferOptions options,
                                    bool readSerial = false);
inline const char* IncompleteRefusal = "incomplet";

// "Lire le bloc": identification (not Ok and nothing read when it is abandoned), the
// information window with "Texte6" (its "ABANDONNER" hidden when hideAbort), then the
// read-back into a new program given in Programme. Problems lists what the block did not
// give (Ok is then false: the program read is not the block's, and should not replace
// the caller's) and, in one warning at its end, the codes the addressing table does not
// know (Ok stays true). The caller's program is never touched: it replaces it by
// Programme when it wants.
TLinkSession::Job UploadProgramme(TAdressage adressage, bool readSerial, bool hideAbort);

// "Comparer au bloc": identification, then the read-back as "Lire le bloc" makes it (no
// information window: the caller shows its own, and cancels through the session). Image
// gets what the block holds, as far as the read got; Programme the program read, with the
// names of adressage; Ok when every value came (Image->Complete). Status texts say which
// equation is being read. identify false: the caller has found the block already.
TLinkSession::Job ReadBlockImage(TAdressage adressage, bool identify = true);

// The battery voltage (Value: two hexadecimal digits in tenths of a volt, "" when the
// block gives none), without identification.
TLinkSession::Job ReadVoltage();
// Calibrates the voltage to value (decimal text, tenths of a volt).
TLinkSession::Job SetVoltage(std::string value);
// The serial number (Value), "" when the block gives none.
TLinkSession::Job ReadSerial();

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
    // - EndOnDeadLine: the scan ends once the line is dead (TRS232::LineDead), with Detail
    //   set to TRS232::DeadLineText().
    enum class TWhenSilent { Wait, EndAtMissingByte, EndOnDeadLine };
    TWhenSilent WhenSilent = TWhenSilent::Wait;
};
// Values: the bytes read, in address order ("" for a byte not given), fewer than 16 when
// the scan was stopped; Value: the voltage. Ok when every byte was given (and the voltage,
// when asked). A cancel (Cancel(), "ABANDONNER") ends it before the next byte, without voltage.
// With EndAtMissingByte, the last of Values is "" when the block did not give that byte.
TLinkSession::Job ScanWorkingMemory(TScanOptions options);
// Address of the first working-memory byte and their number.
inline constexpr int WorkingMemoryAddress = 0x20;
inline constexpr int WorkingMemoryBytes = 16;

} // namespace ziv::jobs
