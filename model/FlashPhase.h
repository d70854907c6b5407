#pragma once
// What a flash is doing: the one phase that the flash reports with its percent, that a
// station's slot shows and that a record keeps the times of. The windows and the command
// line put it into words in their language.
#include <QtGlobal>

namespace ziv {

enum class TFlashPhase {
    Stopped, // not started, or ended (a station's slot)
    Waiting, // for a block to answer (or, in the loop, to be taken away)
    Identifying,
    Serial, // the serial number read
    Sending, // the records, with the percent acknowledged
    Restarting, // every record acknowledged: the block restarts before its values are read back
    Verifying, // the values read back, with the percent checked
    Copy, // the copy being written
    Done, // the attempt ended
};
// Its name in machine-readable output: "arret", "attente", "identification",
// "numero-serie", "envoi", "redemarrage", "verification", "copie", "fin".
const char* FlashPhaseName(TFlashPhase phase);

// How long the phases of a flash took, in ms on the link's clock (-1: not reached), as a
// record keeps them: the identification with the serial number's reading, the sending, the
// verification with the block's restart, and the copy. Indexed by phase.
class TPhaseTimes {
public:
    static constexpr int Count = 4;
    // The phases kept, in the order of the record's columns.
    static constexpr TFlashPhase Kept[Count] = {TFlashPhase::Identifying, TFlashPhase::Sending, TFlashPhase::Verifying,
                                                TFlashPhase::Copy};

    qint64& operator[](TFlashPhase phase) { return ms_[Index(phase)]; }
    qint64 operator[](TFlashPhase phase) const { return ms_[Index(phase)]; }
    qint64* begin() { return ms_; }
    qint64* end() { return ms_ + Count; }
    const qint64* begin() const { return ms_; }
    const qint64* end() const { return ms_ + Count; }
    bool operator==(const TPhaseTimes&) const = default;

private:
    // The serial number counts in the identification, the restart in the verification; a
    // phase that takes no time of its own (a slot's) has no place.
    static int Index(TFlashPhase phase);
    qint64 ms_[Count] = {-1, -1, -1, -1};
};

} // namespace ziv
