/*
 * Turns a TFlashReport into what a station shows: the French reason for a failure, the side at
 * fault and its short name, whether the attempt may be retried, and the text for a lost port. Each
 * function reads only the report's fields, in a fixed order of precedence. The texts come from
 * DicoText with a key and a French default, and port names pass through FromCp1252.
 */
#include "station/FlashFailure.h"

#include "link/LinkSession.h"
#include "model/Dictionary.h"
#include "model/Text.h"

namespace ziv {

QString FlashFailureReason(const TFlashReport& report, const std::string& port)
{
    if (report.Outcome == TFlashOutcome::Ok)
        return {};
    // A refusal outranks everything after it, cancellation included.
    if (!report.Refusal.isEmpty())
        return report.Refusal;
    // A cancellation is described by how far the attempt got: not started, started with no record
    // sent yet, or records sent and the check under way.
    if (report.Cancelled) {
        if (!report.Started)
            return DicoText("AbandonRienEnvoye", "Abandon demandé : rien n'est envoyé.");
        if (!report.RecordsSent)
            return DicoText("AbandonEnvoiFlash",
                            "Abandon demandé pendant l'envoi : le bloc contient un programme "
                            "incomplet. Flashez-le de nouveau.");
        return DicoText("AbandonVerification",
                        "Abandon demandé pendant la vérification : le programme a été "
                        "envoyé en entier mais n'est pas vérifié.");
    }
    switch (report.Outcome) {
    case TFlashOutcome::Identification:
        // A detail from identification replaces the generic no-answer text.
        if (!report.Detail.isEmpty())
            return report.Detail;
        return DicoText("PosteBlocMuet", "Le bloc ne répond pas sur le port %1.", FromCp1252(port));
    case TFlashOutcome::NumeroSerie:
        if (!report.SerialGiven)
            return DicoText("NoSerieNonDonneRienEnvoye",
                            "Le bloc n'a pas donné son numéro de série. Rien n'est envoyé.");
        return DicoText("NoSerieInvalideRienEnvoye",
                        "Numéro de série donné par le bloc : « %1 » (il faut exactement 8 "
                        "chiffres, pas tous nuls). Rien n'est envoyé.",
                        FromCp1252(report.Serial));
    case TFlashOutcome::Incomplet:
        return DicoText("ProgrammeIncompletRienEnvoye",
                        "Le programme est incomplet : une équation a un opérande vide. Rien n'est envoyé.");
    default: break;
    }
    // Every other outcome, Transfert and Verification among them, gives the report's own detail,
    // followed by the reset note when the line went dead after sending started. With an empty
    // detail the note stands alone, without a leading space.
    QString reason = report.Detail;
    if (report.LineDead && report.Started)
        reason += (reason.isEmpty() ? QString() : QStringLiteral(" ")) +
            DicoText("BlocRemisAZero",
                     "Le bloc a été remis à zéro : le programme qu'il contient maintenant "
                     "n'est pas vérifié. Flashez-le de nouveau.");
    return reason;
}

bool RetryableLineFault(const TFlashReport& report)
{
    // Only an attempt that never started sending, was not cancelled and was not refused may be
    // retried.
    if (report.Cancelled || report.Started || !report.Refusal.isEmpty())
        return false;
    switch (report.Outcome) {
    // An identification with a detail is not a silent block, and a serial number that was given
    // but invalid lies with the block; neither is retried.
    case TFlashOutcome::Identification: return report.Detail.isEmpty();
    case TFlashOutcome::NumeroSerie: return !report.SerialGiven;
    case TFlashOutcome::Transfert: return true;
    default: return false;
    }
}

TFaultSide FaultSide(const TFlashReport& report)
{
    if (report.Outcome == TFlashOutcome::Ok || report.Cancelled)
        return TFaultSide::None;
    switch (report.Outcome) {
    case TFlashOutcome::Ok: return TFaultSide::None;
    case TFlashOutcome::Verification:
        // A block that went silent during the check, or a value that never came back
        // readable, is the line's; a byte read back wrong, the block's.
        return (report.LineDead && report.Mismatches == 0) || report.NotReadBack ? TFaultSide::Station
                                                                                 : TFaultSide::Block;
    case TFlashOutcome::NumeroSerie: return report.SerialGiven ? TFaultSide::Block : TFaultSide::Station;
    case TFlashOutcome::Incomplet: return TFaultSide::Block;
    case TFlashOutcome::Transfert: // a record not acknowledged, a log not written
    case TFlashOutcome::Identification:
    case TFlashOutcome::Copie:
    // The program is not released: the block is not at fault, the station's choice of
    // program is.
    case TFlashOutcome::NonLibere: return TFaultSide::Station;
    }
    // Outcomes not named in the switch fall to the station's side.
    return TFaultSide::Station;
}

const char* FaultSideName(TFaultSide side)
{
    switch (side) {
    case TFaultSide::None: return "";
    case TFaultSide::Block: return "bloc";
    case TFaultSide::Station: return "poste";
    }
    // Reached only for a value outside the three enumerators.
    return "";
}

QString PortLostReason(const TFlashReport& report, const std::string& port)
{
    QString text = TLinkSession::PortLostText(port);
    // The warning about an incomplete program is added only once sending has started and the
    // attempt did not succeed.
    if (report.Started && report.Outcome != TFlashOutcome::Ok)
        text += QLatin1Char(' ') +
            DicoText("PortPerduFlashage",
                     "Le flashage est interrompu : le bloc contient un "
                     "programme incomplet, flashez-le de nouveau.");
    return text;
}

} // namespace ziv
