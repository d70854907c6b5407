#pragma once
// Writing a program into the block and checking it (Transfer.cpp), and reading a program
// back (Upload.cpp).
//
// These procedures wait on the line: in the tool they run as jobs of the link session, on
// its thread. They assume the block has been identified and, for the download, that the
// caller has checked IsComplete; status texts go to host.SetStatus, messages for boxes come
// back to the caller. A cancel asked on the link (RequestCancel) ends them at the next
// exchange or pause, as a failure whose detail says so.
#include "link/Host.h"
#include "link/RS232.h"
#include "model/ConfigSysteme.h"
#include "model/Programme.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

namespace ziv {

struct TDownloadReport;
struct TBlockImage;

struct TTransferOptions {
    int ResetPauseMs = 2000; // after "R"
    int WritePauseMs = 4000; // before the first poll of the status byte
    int StatusPollLimitMs = 30000; // the poll gives up ("Erreur de transfert !") after this
    QString LogPath; // "" : DefaultLogPath()
    // The serial number the block gave before the download: when set, the block found
    // again after the restart must give the same one before anything is read back.
    std::string Serial;
    // Called on the link's thread as the download goes (the block reset, each record
    // acknowledged, every record acknowledged, each value read back as it was sent), with
    // what it has done so far.
    std::function<void(const TDownloadReport&)> OnProgress;
};

// Where the record list of the last download is written: EnvoiKRV.txt in the folder
// ParamZIV8O5 of the user's data folder (GenericDataLocation: ~/.local/share/ParamZIV8O5
// on Linux, %LOCALAPPDATA%\ParamZIV8O5 on Windows).
QString DefaultLogPath();

// Writes the record list, CR LF after each line, replacing the file; creates its folder.
bool WriteRecordLog(const QString& path, const std::vector<std::string>& lines, QString* error);

// Resets the block, sends the program's record list and verifies it. Returns true when
// every record was acknowledged and the read-back matched.
// Before anything is sent, a program that cannot be sent as it stands
// (DownloadRefusal) or a log file that cannot be written makes it return false with
// refusal set to the reason, in French; nothing reaches the block then. After a failed
// transfer refusal stays empty, the status bar shows "Erreur de transfert !" and detail
// (when given) says where the transfer or the verification stopped: a record not
// acknowledged, a block that no longer answers (TRS232::DeadLineText), a cancel (and
// then, once the block was reset, that it holds an incomplete program), or the value
// that differed.
// What a download did, for the callers that tell a failed transfer from a failed check.
struct TDownloadReport {
    bool Started = false; // the block was reset: its program is no longer what it was
    int RecordsAcked = 0; // records the block acknowledged
    int Records = 0; // records in the list
    bool RecordsSent = false; // every record was acknowledged: a failure came from the check
    int ValuesChecked = 0; // values read back as they were sent
    int Values = 0; // values the check reads back: every equation byte, then the 18 parameters
    int Mismatches = 0; // read-back values (program bytes and parameters) that differed
    // The check failed on what it could not read, not on a value the block gave: every read
    // back of a value came damaged or not at all, or the block found again after its restart
    // answered only with damaged identifications. Nothing says the block holds another value.
    bool NotReadBack = false;
    bool LineDead = false; // stopped because the block no longer answered
    // After the restart the block did not give the serial number of TTransferOptions
    // (another block answers, or none is given): nothing was read back.
    bool OtherBlock = false;
};

bool DownloadProg(TRS232& link, ILinkHost& host, const TProgramme& programme, const TAdressage& adressage,
                  QString* refusal = nullptr, const TTransferOptions& options = {}, QString* detail = nullptr,
                  TDownloadReport* report = nullptr);

// Waits for the block to end its write (status byte 0x7A, bit 6), identifies it again
// and reads back every equation byte of the record list, then the 18 parameters K00 to
// K11, comparing each with its record; a value that differs, or that does not come back
// (every attempt of its read silent or damaged), is read again. Ten such failures in all,
// a status bit that stays set past StatusPollLimitMs, a block not found again, or a dead
// line (TRS232::LineDead) fail it; detail then says which: the value the block gave
// instead, or that the value could not be read back (progress->NotReadBack). With
// options.Serial, the block found again must give that serial number first (otherBlock
// is set when it does not). With progress, its Values is set and its ValuesChecked
// counted, and options.OnProgress is called with it after each value read back right.
// mismatches counts the values read back that differed, not those that did not come.
bool VerifyProg(TRS232& link, ILinkHost& host, const std::vector<std::string>& lines,
                const TTransferOptions& options = {}, QString* detail = nullptr, int* mismatches = nullptr,
                bool* otherBlock = nullptr, TDownloadReport* progress = nullptr);

// The values VerifyProg reads back from a record list.
int CheckedValues(const std::vector<std::string>& lines);

// The detail of a procedure ended by a cancel.
QString CancelledDetail();

// Resets programme and reads it back from the block: the 18 parameters, the serial
// number when readSerial, then K01 equations; onEquation is called after each equation
// has been appended (the frames add its tab there). Returns true when every value came;
// problems lists, in French, the values the block did not give, why the parse ended
// early (a type above 22, the end of program memory), or that the block no longer
// answers (the read stops there) or the read was cancelled. Codes that the addressing
// table does not know do not fail the read: they are named, all of them, in one more
// warning at the end of problems (their operands stay empty).
// image, when given, gets what the block holds as it gave it: the parameters, and the
// equations read whole with their codes (those the table does not know too), up to where
// the read stopped, so that it also tells how far a read that failed got.
bool UploadProg(TRS232& link, ILinkHost& host, TProgramme& programme, const TAdressage& adressage, bool readSerial,
                const std::function<void(const TEquation&)>& onEquation = {}, QStringList* problems = nullptr,
                TBlockImage* image = nullptr);

} // namespace ziv
