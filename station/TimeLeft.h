#pragma once
#include "link/Port.h"
#include "link/Transfer.h"

#include <QtGlobal>
#include <algorithm>
#include <string>
#include <vector>

namespace ziv {

// The time an attempt should still take, from what it has done so far on the link's clock.
// Each exchange costs the line's time for its characters (known from the line's settings)
// and a time of its own (the block's answer, the system's), measured on the exchanges of
// the phase under way: the records while they go, then the values read back. Nothing is
// told before two records were acknowledged.
class TTimeLeft {
public:
    TTimeLeft(const std::vector<std::string>& lines, const TLineSettings& line, int writePauseMs)
        : values_(CheckedValues(lines))
        , writePauseMs_(writePauseMs)
    {
        for (const std::string& l : lines)
            recordChars_.push_back(static_cast<int>(l.size()) + FrameChars + WriteReplyChars);
        const double baud = QString::fromStdString(line.Speed).toDouble();
        const int parity = line.Parity == "Paire" || line.Parity == "Impaire" ? 1 : 0;
        const double stop = line.StopBits == "2" ? 2 : line.StopBits == "1.5" ? 1.5 : 1;
        charMs_ = baud > 0 ? (1 + QString::fromStdString(line.DataBits).toInt() + parity + stop) * 1000.0 / baud : 0;
    }

    // The time left in ms after this progress, or -1 when it cannot be told yet.
    qint64 Left(const TDownloadReport& sofar, qint64 now)
    {
        if (!sofar.RecordsSent) {
            for (; counted_ < sofar.RecordsAcked && counted_ < static_cast<int>(recordChars_.size()); ++counted_)
                if (send_.Started())
                    send_.Add(recordChars_[static_cast<size_t>(counted_)]);
            if (sofar.RecordsAcked > 0)
                send_.Mark(now);
            if (!send_.Known())
                return -1;
            double left =
                writePauseMs_ + RestartExchanges * Exchange(send_, ValueChars) + values_ * Exchange(send_, ValueChars);
            for (size_t i = static_cast<size_t>(sofar.RecordsAcked); i < recordChars_.size(); ++i)
                left += Exchange(send_, recordChars_[i]);
            return static_cast<qint64>(left);
        }
        if (sentAt_ < 0)
            sentAt_ = now;
        for (; checked_ < sofar.ValuesChecked; ++checked_)
            if (check_.Started())
                check_.Add(ValueChars);
        if (sofar.ValuesChecked > 0)
            check_.Mark(now);
        const TPace& pace = check_.Known() ? check_ : send_;
        if (!pace.Known())
            return -1;
        double left = (values_ - sofar.ValuesChecked) * Exchange(pace, ValueChars);
        if (sofar.ValuesChecked == 0)
            left += std::max<double>(0, static_cast<double>(sentAt_ + writePauseMs_ - now)) +
                RestartExchanges * Exchange(pace, ValueChars);
        return static_cast<qint64>(left);
    }

private:
    // STX ETX and the checksum around a command; the reply to a record (ACK STX, six
    // characters, ETX and the checksum), to a value read (ACK STX, the echo, two digits,
    // ETX and the checksum).
    static constexpr int FrameChars = 4;
    static constexpr int WriteReplyChars = 11;
    static constexpr int ValueChars = 3 + FrameChars + 10;
    // After the records: the status byte, the restart, the identification, the serial number.
    static constexpr int RestartExchanges = 4;

    // The exchanges of one phase since its first one ended.
    struct TPace {
        qint64 From = -1; // when the first exchange counted ended
        qint64 Last = -1;
        double Chars = 0;
        int Exchanges = 0;
        bool Started() const { return From >= 0; }
        void Mark(qint64 now)
        {
            if (From < 0)
                From = now;
            Last = now;
        }
        void Add(int chars)
        {
            Chars += chars;
            ++Exchanges;
        }
        bool Known() const { return Exchanges > 0; }
    };
    double Exchange(const TPace& pace, int chars) const
    {
        const double spent = static_cast<double>(pace.Last - pace.From);
        const double own = (spent - charMs_ * pace.Chars) / pace.Exchanges;
        // A line faster than its settings say (a block in process): the pace measured.
        const double charMs = own < 0 && pace.Chars > 0 ? spent / pace.Chars : charMs_;
        return std::max(0.0, own) + charMs * chars;
    }

    std::vector<int> recordChars_;
    const int values_;
    const int writePauseMs_;
    double charMs_ = 0;
    TPace send_;
    TPace check_;
    int counted_ = 0;
    int checked_ = 0;
    qint64 sentAt_ = -1;
};

} // namespace ziv
