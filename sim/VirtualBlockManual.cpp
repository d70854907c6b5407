/*
 * Describes the ziv_virtual_block program as one manual page and checks that page against an
 * option table. VirtualBlockManual builds the page once and returns a reference to it on every
 * call. OptionsDifference walks the page's option rows beside the table and reports the first
 * disagreement in English, or an empty string. Rows are compared by position, not looked up by
 * name, so adding, removing or reordering an option on one side only is reported as a difference.
 */
#include "sim/VirtualBlockManual.h"

#include <algorithm>

namespace ziv::sim {

// The page is built on the first call as a function-local static and lives until the program ends,
// so callers may keep the reference. Its option rows follow the table of BlockOptions flag for
// flag and in the same order. A row names a value ("N", "TEXTE", "CHEMIN"...) exactly when its
// option takes one. Exit statuses 0, 1 and 2 follow, then a section on the commands read from
// standard input. Each text is a pair whose first member is either a name or null, with the French
// wording second.
const manual::TPage& VirtualBlockManual()
{
    // clang-format off
    static const manual::TPage page{
        "ziv_virtual_block",
        {"ManBlocResume", "le bloc ZIV8O5 virtuel, servi sur un pseudo-terminal"},
        {{"ManBlocSynopsis", "[OPTIONS]"}, {nullptr, "--help"}},
        {"ManBlocTexte",
         "Ouvre un pseudo-terminal, écrit le chemin de son côté série sur la première ligne de la sortie "
         "standard et y répond comme le bloc : il garde ce qu'on lui envoie et exécute les équations "
         "enregistrées sur ses 128 bits de travail. Ce chemin se donne comme port, avec 8 bits de données et "
         "sans parité (les pseudo-terminaux de Linux refusent 7 bits avec parité).\n"
         "Les options --silent à --fault font un bloc défaillant, pour essayer l'outil. Il s'arrête par la "
         "commande quitter ou quand il est tué ; son entrée standard fermée, il continue de servir."},
        {},
        {{"--serial", {"ManArgTexte", "TEXTE"},
          {"ManBlocOptSerial", "le numéro de série, envoyé tel qu'il est donné (00012345 par défaut)"}},
         {"--voltage", {nullptr, "N"},
          {"ManBlocOptVoltage", "la tension de la batterie en dixièmes de volt (126 par défaut)"}},
         {"--busy-ms", {nullptr, "N"},
          {"ManBlocOptBusy", "combien de ms le bloc reste occupé après la fin d'un téléchargement (1000 par "
                             "défaut)"}},
         {"--count", {nullptr, "N"},
          {"ManBlocOptCount", "sert N blocs (1 à 16), chacun sur son pseudo-terminal, dont les chemins sont "
                              "écrits un par ligne ; leurs numéros de série suivent celui de --serial, les autres "
                              "options valent pour tous"}},
         {"--link", {"ManArgChemin", "CHEMIN"},
          {"ManBlocOptLink", "fait aussi de CHEMIN un lien symbolique vers le pseudo-terminal"}},
         {"--baud", {nullptr, "N"},
          {"ManBlocOptBaud", "la vitesse de la ligne émulée : les octets y prennent leur temps (0 par défaut : "
                             "aucun) ; --data-bits, --parity et --stop-bits la complètent"}},
         {"--data-bits", {nullptr, "N"}, {"ManBlocOptDataBits", "les bits de données de la ligne émulée (8)"}},
         {"--parity", {nullptr, "aucune|paire|impaire"},
          {"ManBlocOptParity", "la parité de la ligne émulée (aucune)"}},
         {"--stop-bits", {nullptr, "N"}, {"ManBlocOptStopBits", "les bits d'arrêt de la ligne émulée (1)"}},
         {"--silent", {}, {"ManBlocOptSilent", "ne répond jamais"}},
         {"--silent-after", {nullptr, "N"},
          {"ManBlocOptSilentAfter", "répond à N trames, puis plus rien (un câble arraché)"}},
         {"--noisy", {}, {"ManBlocOptNoisy", "répond du bruit"}},
         {"--busy-forever", {}, {"ManBlocOptBusyForever", "le bit d'état 0x40 (occupé) ne retombe jamais"}},
         {"--corrupt", {"ManArgAdresses", "ADRESSE[,ADRESSE...]"},
          {"ManBlocOptCorrupt", "l'octet écrit à cette adresse hexadécimale (0..FF programme, 1AF..1C0 "
                                "paramètres) est gardé avec son bit de poids faible inversé ; répétable"}},
         {"--serial-after-restart", {"ManArgTexte", "TEXTE"},
          {"ManBlocOptSerialAfter", "un autre bloc répond après le redémarrage « CO », avec ce numéro de série"}},
         {"--fault", {"ManArgRegle", "TYPE[:NOMBRE[:APRES[:N]]][=PREFIXE]"},
          {"ManBlocOptFault",
           "une règle de défaut, répétable : NOMBRE commandes (toutes par défaut) reçoivent le défaut TYPE "
           "après les APRES premières, parmi celles qui commencent par PREFIXE (toutes s'il manque). TYPE : "
           "drop, noise, wrong-echo, wrong-value, late (N ms de retard), deferred (la réponse vient pendant "
           "l'échange suivant), damaged (un caractère changé sous l'ancienne somme, N sa position), ignored "
           "(acquitté, pas exécuté), lost, bad-sum. Par exemple --fault deferred:1=K05"}},
         {"--help, -h", {}, {"ManBlocOptHelp", "ce mode d'emploi"}}},
        {{0, {"ManBlocSortie0", "arrêté par la commande quitter"}},
         {1, {"ManBlocSortie1", "aucun pseudo-terminal n'a pu être ouvert"}},
         {2, {"ManBlocSortie2", "option inconnue ou valeur invalide ; l'usage court est écrit sur la sortie "
                                "d'erreur"}}},
        {{{"ManBlocEntree", "Entrée standard"},
          {"ManBlocEntreeTexte", "Une commande par ligne ; une commande inconnue est signalée sur la sortie "
                                 "standard."},
          {{{"ManBlocCmdEntree", "entree NOM 0|1"},
            {"ManBlocCmdEntreeTexte", "met une entrée à 0 ou à 1 (ent1p, signal_bp3...)"}},
           {{"ManBlocCmdTouche", "touche N [0|1]"},
            {"ManBlocCmdToucheTexte", "la touche N (1 à 8) de la façade : un appui de 300 ms, ou tenue (1) et "
                                      "relâchée (0)"}},
           {{"ManBlocCmdBit", "bit NOM"}, {"ManBlocCmdBitTexte", "écrit 0 ou 1"}},
           {{"ManBlocCmdRemplacer", "remplacer MS SERIE"},
            {"ManBlocCmdRemplacerTexte", "le bloc est retiré : rien ne répond pendant MS ms, puis un autre bloc, "
                                         "sans programme, répond à sa place avec le numéro de série SERIE"}},
           {{"ManBlocCmdBloc", "bloc N COMMANDE"},
            {"ManBlocCmdBlocTexte", "la commande pour le bloc N (1 à --count) ; sans elle, le bloc 1"}},
           {{"ManBlocCmdQuitter", "quitter"}, {"ManBlocCmdQuitterTexte", "arrête le programme"}}}}},
        {"ParamZIV8O5", "ziv8o5"},
    };
    // clang-format on
    return page;
}

// Compares position by position up to the longer of the two lists, so an extra entry on either
// side shows up as the first difference past the shorter one. For example, with 17 options and 16
// rows the loop reaches i = 16, finds no row there and names the table's 17th flag. Flags are
// compared as whole strings, so "--help, -h" must be written the same way in both.
QString OptionsDifference(const std::vector<TBlockOption>& options, const manual::TPage& page)
{
    const std::vector<manual::TOption>& rows = page.Options;
    for (size_t i = 0; i < std::max(options.size(), rows.size()); ++i) {
        const char* flags = i < options.size() ? options[i].Flags : nullptr;
        const char* row = i < rows.size() ? rows[i].Flag : nullptr;
        // A missing row is tested before a missing option. At any index at most one of the two is
        // null, because the loop stops at the end of the longer list.
        if (!row)
            return QStringLiteral("the option %1 has no row in the manual").arg(QString::fromLatin1(flags));
        if (!flags)
            return QStringLiteral("the manual's row %1 has no option in the table").arg(QString::fromLatin1(row));
        if (qstrcmp(flags, row) != 0)
            return QStringLiteral("the table has %1 where the manual has %2")
                .arg(QString::fromLatin1(flags), QString::fromLatin1(row));
        // A Value option needs a row with a non-empty value name, while Switch and Help options
        // need an empty one. --baud against {nullptr, "N"} gives true against false and passes.
        // --silent against {} gives false against true and passes. Either pairing reversed fails.
        const bool takesValue = options[i].Kind == TBlockOption::TKind::Value;
        if (takesValue == rows[i].Value.IsEmpty())
            return takesValue ? QStringLiteral("the option %1 takes a value that the manual does not name").arg(row)
                              : QStringLiteral("the option %1 takes no value, the manual names one").arg(row);
    }
    return {};
}

} // namespace ziv::sim
