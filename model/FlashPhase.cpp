/*
 * Gives each flash phase its machine-readable name and its column among the phase times a record
 * keeps. Index folds the serial number's reading into identification and the restart into
 * verification, so four columns cover six working phases.
 */
#include "model/FlashPhase.h"

namespace ziv {

const char* FlashPhaseName(TFlashPhase phase)
{
    switch (phase) {
    case TFlashPhase::Stopped: return "arret";
    case TFlashPhase::Waiting: return "attente";
    case TFlashPhase::Identifying: return "identification";
    case TFlashPhase::Serial: return "numero-serie";
    case TFlashPhase::Sending: return "envoi";
    case TFlashPhase::Restarting: return "redemarrage";
    case TFlashPhase::Verifying: return "verification";
    case TFlashPhase::Copy: return "copie";
    case TFlashPhase::Done: return "fin";
    }
    // Reached only for a value outside the enumeration, which gets an empty name.
    return "";
}

int TPhaseTimes::Index(TFlashPhase phase)
{
    switch (phase) {
    case TFlashPhase::Identifying:
    case TFlashPhase::Serial: return 0;
    case TFlashPhase::Sending: return 1;
    case TFlashPhase::Restarting:
    case TFlashPhase::Verifying: return 2;
    case TFlashPhase::Copy: return 3;
    case TFlashPhase::Stopped:
    case TFlashPhase::Waiting:
    case TFlashPhase::Done: break;
    }
    // Stopped, Waiting and Done have no column. Debug builds stop here; other builds fall through
    // to column 0, the identification.
    Q_ASSERT_X(false, "TPhaseTimes", "a phase without a time of its own");
    return 0;
}

} // namespace ziv
