#pragma once
// How the line has been doing since the link was opened: the figures the link counts at
// each exchange, their level and their words. What the windows show of the line needs this
// alone, not the link itself.
#include <QString>
#include <QtGlobal>

namespace ziv {

// How the line has been doing since the link was opened, counted by the link at each
// exchange (an identification counts as one exchange, however many times it asks).
struct TLineHealth {
    int Exchanges = 0; // exchanges that made at least one attempt
    int AnsweredAtOnce = 0; // the first attempt got the reply asked for
    int AnsweredAfterRetry = 0; // a later attempt did
    int Unanswered = 0; // every attempt failed
    int Silent = 0; // attempts that got no byte at all
    int Damaged = 0; // attempts whose reply was damaged: a wrong checksum, another echo, noise
    qint64 LastRoundTripMs = -1; // from the frame sent to its reply received; -1: none yet
    qint64 TotalRoundTripMs = 0; // over the answered attempts
    int RoundTrips = 0;
    // Attempts in a row, since the last good reply, that got none (silent or damaged): the
    // line as it is now, which the shares over the whole link hide once it has worked well.
    int FailedInRow = 0;

    qint64 MeanRoundTripMs() const { return RoundTrips > 0 ? TotalRoundTripMs / RoundTrips : -1; }
    // The share of exchanges that needed a retry or got no reply, in per cent (0 when none).
    int RetryPercent() const { return Exchanges > 0 ? (AnsweredAfterRetry + Unanswered) * 100 / Exchanges : 0; }
    enum class TLevel { Good, Fair, Poor, NoReply };
    // NoReply while the last NoReplyAttempts attempts or more got no good reply (the block
    // does not answer now, however well the line did before); else Good below 5 % of
    // retries, Poor from 20 %, and at least Fair while an attempt has just failed.
    static constexpr int NoReplyAttempts = 3;
    TLevel Level() const
    {
        if (FailedInRow >= NoReplyAttempts)
            return TLevel::NoReply;
        const int share = RetryPercent();
        const TLevel level = share < 5 ? TLevel::Good : share < 20 ? TLevel::Fair : TLevel::Poor;
        return FailedInRow > 0 && level == TLevel::Good ? TLevel::Fair : level;
    }
};

// The figures one per line (separator "\n") or on one line ("; "), in the dictionary's language.
QString DescribeLineHealth(const TLineHealth& health, const QString& separator = QStringLiteral("\n"));

} // namespace ziv
