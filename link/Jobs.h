#pragma once
// The jobs that the windows and the command line run on the link session. Each takes what
// it needs by value (a copy of the program, of the addressing table), so that the windows
// may go on editing while it runs, and gives back what it read in its TJobResult.
#include "link/LinkSession.h"
#include "link/Transfer.h"
#include "model/ConfigSysteme.h"
#include "model/Programme.h"

#include <QString>
#include <string>

namespace ziv::jobs {

// Identification: Ok when the block answered; Cancelled after "ABANDONNER".
TLinkSession::Job Identify();

// The developer's "Flasher le bloc": identification, the completeness check (Refusal
// "incomplet" when an operand is empty: nothing is sent), the information window with
// "Texte2" and no "ABANDONNER", "Download en cours ...", the download and its check, and
// "Download terminer correctement !" when Ok. Detail says where a failure happened, Count
// gives the read-back mismatches.
TLinkSession::Job DownloadProgramme(TProgramme programme, TAdressage adressage, TTransferOptions options);
inline const char* IncompleteRefusal = "incomplet";

// "Lire le bloc": identification (not Ok and nothing read when it is abandoned), the
// information window with "Texte6" (its "ABANDONNER" hidden when hideAbort), then the
// read-back into a new program given in Programme. Problems lists what the block did not
// give (Ok is then false: the program read is not the block's, and should not replace
// the caller's) and, in one warning at its end, the codes the addressing table does not
// know (Ok stays true). The caller's program is never touched: it replaces it by
// Programme when it wants.
TLinkSession::Job UploadProgramme(TAdressage adressage, bool readSerial, bool hideAbort);

// The battery voltage (Value: two hexadecimal digits in tenths of a volt, "" when the
// block gives none), without identification.
TLinkSession::Job ReadVoltage();
// Calibrates the voltage to value (decimal text, tenths of a volt).
TLinkSession::Job SetVoltage(std::string value);
// The serial number (Value), "" when the block gives none.
TLinkSession::Job ReadSerial();

} // namespace ziv::jobs
