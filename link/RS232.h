#pragma once
// The serial link to the block: every command wrapped in a checked frame, one reply read
// per frame, the identification loop and the three retrying exchanges on which every
// command of the block is built, and the three small command wrappers that report on the
// main window's status bar.
//
// Texts are Windows-1252 bytes. A link is used by one thread at a time: in the tool, the
// link session's thread (link/LinkSession.h), so that no wait on the line ever holds the
// windows. Another thread may only ask it to stop (RequestCancel): every exchange and
// every pause then ends at its next attempt, and the procedures built on the link give up.
#include "link/Clock.h"
#include "link/Host.h"
#include "link/LineHealth.h"
#include "link/Port.h"

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace ziv {

class TRS232 {
public:
    // Opens the port from the five texts of the [RS232] section. Valid tells whether it
    // opened; when it did not, OpenError says why in French and every exchange fails
    // without waiting.
    TRS232(ILinkHost& host, const std::string& port, const std::string& parity, const std::string& speed,
           const std::string& dataBits, const std::string& stopBits);
    // Over a port opened elsewhere (a test's scripted port, the virtual block). A null
    // port gives a link that is not Valid.
    TRS232(ILinkHost& host, const std::string& portName, std::unique_ptr<ISerialPort> port);
    ~TRS232();
    TRS232(const TRS232&) = delete;
    TRS232& operator=(const TRS232&) = delete;

    // Purges what has been received, then writes STX command ETX and the checksum.
    void SendFrame(const std::string& command);
    // The payload of one reply of payload length p, or "": the read ends when p + 5 bytes
    // have come, when a reply begun with ACK STX has shown its ETX and checksum, or after
    // ReadTimeoutMs; what came is then purged. Unless the block has been found to compute no
    // checksum (NotChecked, see Checksums), a reply whose checksum differs gives "" too.
    std::string ReadReply(int p);
    // Sends "M" until the reply holds "ROZI8Z" (true), or until the waiting window's
    // "ABANDONNER" is down or a cancel is asked (false). The window, with the "Texte1"
    // text, is shown after the first unanswered attempt. With giveUpOnDeadLine (a block
    // looked for again in the middle of a procedure), it also gives up once the line is
    // dead (LineDead), Attempts unanswered attempts in a row counting as one exchange.
    //
    // A marker reply whose checksum is wrong is damaged, as any reply is (see Checksums),
    // and tried again; once the link knows that the block computes the tool's checksum,
    // Attempts such replies in a row end the identification (false): the block answers, but
    // not with a marker that can be believed (MarkersDamaged).
    bool Identify(bool giveUpOnDeadLine = false);
    // Up to Attempts tries each; see the command set.
    bool WriteLine(const std::string& command); // reply holds "]"
    bool SendCommand(const std::string& command); // reply holds "I"
    // The echo of the first 3 characters of the command, then exactly two hexadecimal
    // digits: those digits (in upper case), or "" after the last attempt.
    std::string ReadValue(const std::string& command);

    // Battery voltage, two hexadecimal digits in tenths of a volt, or "".
    std::string ReadTensionBat();
    // Calibrates the voltage to value (decimal text, tenths of a volt). A text that is not
    // a whole number from 0 up is refused without sending anything.
    bool SetTensionBat(const std::string& value);
    // The block's 8-character serial number, or "" when it gives none that holds a
    // non-zero number. A reply of another length (nine characters too) gives "".
    std::string ReadNoSerie();
    // What the last ReadNoSerie got: whether the block answered "N", and the text after
    // it as the block gave it, whatever its length ("" when it did not answer).
    bool SerialGiven() const { return serialGiven_; }
    const std::string& SerialText() const { return serialText_; }

    // Whether the replies' checksums are checked. A block computes none only if none of its
    // replies carries the tool's checksum (the XOR of its payload): until one does
    // (Unknown), a reply whose checksum differs is no reply, and only DeadLineExchanges of
    // them (a block that computes none) turn the check off (NotChecked, said once on the
    // status bar); from then on every reply is taken whatever its checksum. The first reply
    // that carries the tool's checksum turns the check on for good (Checked): a reply whose
    // checksum then differs is damaged, whatever the command, the identification's too.
    enum class TChecksums { Unknown, Checked, NotChecked };
    TChecksums Checksums() const { return checksums_; }
    // The text the status bar shows, once, when they are not checked.
    static std::string UncheckedChecksumsText();
    // For a new block on the same link: what the last one showed of its checksums is forgotten.
    void ForgetChecksums();
    // The last Identify gave up because every marker reply, Attempts in a row, carried a
    // wrong checksum after other replies on the link had carried the tool's.
    bool MarkersDamaged() const { return markersDamaged_; }
    static QString MarkersDamagedText();

    // A dead line: that many exchanges in a row (identification attempts included) got
    // no byte at all. The download, its check and the upload stop there.
    static constexpr int DeadLineExchanges = 3;
    bool LineDead() const { return silentExchanges_ >= DeadLineExchanges; }
    int SilentExchanges() const { return silentExchanges_; }
    // The last exchange got the reply it asked for (ReadNoSerie: any reply beginning
    // with "N", whatever the serial number).
    bool LastExchangeAnswered() const { return lastAnswered_; }
    // Attempts the last exchange made (1 when the first one was answered).
    int LastExchangeAttempts() const { return lastAttempts_; }
    // After an exchange answered only at a later attempt, the reply to an earlier attempt
    // may still be on its way: waits for it at most ReadTimeoutMs (less once one whole
    // reply of payload length p has come) and drops it, so that it is not taken for the
    // reply of the next exchange.
    void DiscardLateReply(int p);
    // The text of a procedure stopped by a dead line.
    static QString DeadLineText();

    // Waits ms milliseconds on the link's clock; false, at once, when a cancel is asked
    // (before or during the wait).
    bool Pause(int ms);

    // The figures of the line so far; safe from any thread.
    TLineHealth Health() const;

    // The port's adapter was unplugged: every exchange and pause ends at once, as on a
    // cancel, and no more are made. Safe from any thread.
    void MarkPortLost()
    {
        portLost_.store(true);
        cancel_.store(true);
    }
    bool PortLost() const { return portLost_.load(); }

    // Asks the running exchange or procedure to stop; safe from any thread. The flag stays
    // until ClearCancel (the session clears it before each job).
    void RequestCancel() { cancel_.store(true); }
    void ClearCancel() { cancel_.store(portLost_.load()); }
    bool CancelRequested() const { return cancel_.load(); }

    // The host the procedures report to.
    ILinkHost& Host() const { return *host_; }
    // What shows the exchanges from now on (a job may show less than its session's host).
    void SetHost(ILinkHost& host) { host_ = &host; }
    // The clock that times the read time-outs and the pauses.
    ILinkClock& Clock() const { return *clock_; }
    void SetClock(ILinkClock& clock) { clock_ = &clock; }

    std::string Port; // the port name given at construction
    bool Valid = true;
    QString OpenError; // why the port did not open, in French; empty when Valid

    // Read time-out of one reply and attempts of one exchange (tests shorten them).
    int ReadTimeoutMs = 500;
    int Attempts = 10;

private:
    // Up to Attempts attempts of command, each read with payload length p, until accept
    // takes a reply; keeps the count of exchanges that got no byte at all.
    bool Exchange(const std::string& command, int p, const std::function<bool(const std::string&)>& accept);
    // One read as ReadReply does it, without the checksum check; received gets the bytes.
    std::string ReadRawReply(int p, QByteArray* received);
    void SetChecksums(TChecksums mode);
    // Whether a reply whose payload came is to be taken, as the checksum rule says; it
    // also moves the rule on (a reply with the tool's checksum turns checking on).
    bool ChecksumTaken(const QByteArray& received, int p);
    // One attempt of an exchange ended: answered (roundTripMs), or not, with or without bytes.
    void CountAttempt(bool answered, bool gotBytes, qint64 roundTripMs);
    void CountExchange(int attempts, bool answered);

    ILinkHost* host_;
    ILinkClock* clock_ = &SteadyClock();
    std::unique_ptr<ISerialPort> port_;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> portLost_{false};
    mutable std::mutex healthMutex_;
    TLineHealth health_;
    TChecksums checksums_ = TChecksums::Unknown;
    int wrongSums_ = 0; // replies without the tool's checksum while Unknown
    bool markersDamaged_ = false;
    bool lastReadGotBytes_ = false;
    bool lastAnswered_ = false;
    int lastAttempts_ = 0;
    int silentExchanges_ = 0;
    bool serialGiven_ = false;
    std::string serialText_;
};

} // namespace ziv
