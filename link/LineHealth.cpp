/*
 * Turns a TLineHealth into its dictionary texts, one figure per entry, joined with the separator.
 */
#include "link/LineHealth.h"

#include "model/Dictionary.h"

#include <QStringList>

namespace ziv {

QString DescribeLineHealth(const TLineHealth& h, const QString& separator)
{
    // The round-trip figures use -1 for "none yet", shown as "-": before any answer the line reads
    // "dernier - ms, moyen - ms".
    const auto ms = [](qint64 v) { return v < 0 ? QStringLiteral("-") : QString::number(v); };
    return QStringList{
        DicoText("SanteEchanges", "Échanges : %1", h.Exchanges),
        DicoText("SanteDuPremierCoup", "Répondus du premier coup : %1", h.AnsweredAtOnce),
        DicoText("SanteApresReprise", "Répondus après une reprise : %1", h.AnsweredAfterRetry),
        DicoText("SanteSansReponse", "Sans réponse : %1", h.Unanswered),
        DicoText("SanteSilences", "Essais sans un octet : %1", h.Silent),
        DicoText("SanteAbimees", "Réponses abîmées (somme ou écho) : %1", h.Damaged),
        DicoText("SanteAllerRetour", "Aller-retour : dernier %1 ms, moyen %2 ms", ms(h.LastRoundTripMs),
                 ms(h.MeanRoundTripMs())),
        DicoText("SanteReprises", "Part des reprises : %1 %", h.RetryPercent()),
    }
        .join(separator);
}

} // namespace ziv
