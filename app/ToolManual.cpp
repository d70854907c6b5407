/*
 * Builds the tool's manual page, the source of its --help text and its manual page, once on the
 * first call as a function-local static, and hands every caller a reference to that same object.
 * Each text is written as a pair of a key and a French text; the pairs whose key is null carry
 * only their literal text, such as the option names and the file paths.
 */
#include "app/ToolManual.h"

namespace ziv {

// The static is built on the first call, and C++ makes that first construction happen once even
// when calls race. It lives until the program exits, so the reference returned stays valid for
// every caller. The fields are given by position in the order that manual::TPage declares, so
// adding or moving an entry has to follow that order.
const manual::TPage& ToolManual()
{
    // clang-format off
    static const manual::TPage page{
        "ParamZIV8O5",
        {"ManOutilResume", "écrire, flasher, tester et documenter les programmes des blocs ZIV8O5"},
        {{"ManOutilSynopsis", "[FICHIER.KRV]"}, {nullptr, "--help"}},
        {"ManOutilTexte",
         "Paramétrage des ZIV8O5 est l'outil de bureau avec lequel les techniciens écrivent les programmes "
         "à contacts du bloc de puissance ZIV8O5, les flashent dans les blocs par la liaison RS232 et les "
         "vérifient, les relisent, surveillent un bloc en marche, étalonnent la mesure de sa batterie et "
         "impriment le dossier technique d'un programme.\n"
         "Un fichier de programme donné sur la ligne de commande (un double clic sur un fichier .KRV) "
         "s'ouvre en mode développeur.\n"
         "Sans bloc, le port BLOC-VIRTUEL du fichier de réglages livré est un bloc virtuel qui tourne dans "
         "l'outil. Sous Linux, un port série appartient au groupe dialout : l'utilisateur doit en faire "
         "partie."},
        {},
        {{"--help, -h", {}, {"ManOutilOptHelp", "ce mode d'emploi"}}},
        {{0, {"ManOutilSortie0", "l'outil a été quitté"}},
         {1, {"ManOutilSortie1", "les fenêtres n'ont pas pu être créées ; un message dit pourquoi"}}},
        {{{"ManFichiers", "Fichiers"}, {},
          {{{nullptr, "ParamZIV8O5.INI"},
            {"ManFichierReglages",
             "le fichier de réglages en service : à côté de l'exécutable quand ce dossier peut être écrit et "
             "le contient, sinon la copie de l'utilisateur ~/.config/ParamZIV8O5/ParamZIV8O5.INI, faite au "
             "premier démarrage à partir de celui qui est livré (/usr/share/paramziv8o5). La langue est PAYS "
             "de sa section [LANGUE] : 0 français, 1 anglais."}},
           {{nullptr, "Dico.ini"},
            {"ManFichierDico", "les textes de l'outil, une section par langue, en Windows-1252"}},
           {{nullptr, "~/.local/share/ParamZIV8O5/EnvoiKRV.txt"},
            {"ManFichierEnvoi", "la liste des enregistrements du dernier téléchargement"}},
           {{nullptr, "ZIV8O5-historique.csv"},
            {"ManFichierHistorique", "l'historique des flashages, à côté du programme flashé, avec la copie "
                                     "<numéro de série>.KRV de chaque bloc flashé"}}}}},
        {"ziv8o5", "ziv_virtual_block"},
    };
    // clang-format on
    return page;
}

} // namespace ziv
