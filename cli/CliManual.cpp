// The manual of ziv8o5. A command's entry is one row of the table below, with its texts'
// keys in Dico.ini (French and English sections): its synopsis (the word first), one short
// line for the list of commands, its description, its own options and its exit statuses
// (none: the common ones). The build refuses a command of CliMain.cpp without its row.
#include "cli/CliManual.h"

namespace ziv::cli {

using manual::TCommand;
using manual::TExit;
using manual::TOption;
using manual::TPage;

namespace {

// The exit statuses that every command shares.
const TExit WrongUse{2,
                     {"ManCliSortie2",
                      "mauvais usage : commande, opérande ou option inconnus ou en trop, valeur "
                      "invalide ; l'usage court est écrit sur la sortie d'erreur"}};
// Exit 130 is 128 plus the number of SIGINT, the shell's usual status for a process ended by
// Ctrl-C. The command rows for flash, read, voltage, bits, test, compare, why and release list it,
// as does the common list at the end of the page. The rows for records, pdf, ports and history
// leave it out, so their help does not offer it.
const TExit Interrupted{130, {"ManCliSortie130", "interrompu par Ctrl-C"}};
// Exit 143 is 128 plus the number of SIGTERM. The manual lists it only for flash, read, voltage
// and bits, and in the common list. Test, compare, why and release stop at Interrupted, so a
// change to how those commands end on SIGTERM needs their rows changed as well.
const TExit Stopped{143, {"ManCliSortie143", "arrêté net par SIGTERM pendant qu'il parle au bloc"}};
// Exit 129 is 128 plus the number of SIGHUP. It goes with Stopped: every row that lists one lists
// the other, next to each other after Interrupted. Keep the two together when a row is added or
// edited, so the help describes both signals alike.
const TExit Hangup{129, {"ManCliSortie129", "arrêté net par SIGHUP pendant qu'il parle au bloc"}};
// This is the status-1 row for commands that have no status-1 text of their own; only the voltage
// and bits rows use it. Its wording covers every failure before a result: a refused file, a port
// that does not open, a silent block or a wrong answer. A command that needs a narrower meaning
// for 1 gives its own {1, {key, text}} row instead, as read and flash do.
const TExit NoBlock{1,
                    {"ManCliSortieBloc",
                     "échec : fichier refusé, port qui ne s'ouvre pas, bloc qui ne répond pas "
                     "ou réponse fausse ; le message dit pourquoi"}};

} // namespace

// The page is a function-local static, built on the first call and then returned by reference for
// the rest of the run. Each text is a Dico.ini key paired with its French wording. The command
// rows must follow the order and words of the Commands table in CliMain.cpp, because
// ManualMatchesCommands walks both by index and stops the manual page with exit 1 at the first
// mismatch. The rows only describe: whether a command accepts an option is decided by its Needs
// bits in FitsCommand. So an option added here must also get the matching bit there, and the
// reverse. Exit lists may repeat a status, as history does for --verify; the texts tell the
// repeated rows apart.
const TPage& CliManual()
{
    // clang-format off
    static const TPage page{
        "ziv8o5",
        {"ManCliResume", "les programmes du bloc ZIV8O5 en ligne de commande"},
        {{"ManCliSynopsis", "[options] COMMANDE [OPÉRANDES]"},
         {"ManCliSynopsisAide", "[COMMANDE] --help"},
         {"ManCliSynopsisHelp", "help COMMANDE"}},
        {"ManCliTexte",
         "ziv8o5 flashe, relit, surveille et documente les programmes du bloc ZIV8O5 avec le code de "
         "liaison de l'outil Paramétrage des ZIV8O5, pour les postes de production et les scripts.\n"
         "Le port et les réglages de la ligne viennent du fichier de réglages en service de l'outil "
         "(ParamZIV8O5.INI à côté de l'exécutable, sinon la copie de l'utilisateur "
         "~/.config/ParamZIV8O5/ParamZIV8O5.INI, sinon celui qui est livré) ; --port et --settings les "
         "remplacent. Les messages suivent la langue de ce fichier (PAYS de la section [LANGUE] : 0 "
         "français, 1 anglais).\n"
         "La progression et les messages vont sur la sortie d'erreur, les résultats sur la sortie "
         "standard. Ctrl-C arrête toute commande au prochain point sûr, en moins d'une seconde ; un "
         "second Ctrl-C l'arrête net."},
        {
            {"records",
             {"UsageCliRecords", "records FICHIER.KRV"},
             {"ManCliRecordsResume", "écrit la liste des enregistrements qu'un flashage enverrait"},
             {"ManCliRecordsTexte",
              "Lit le programme et la table d'adressage [ADRESSAGE] du fichier de réglages, puis écrit sur "
              "la sortie standard les enregistrements tels que le journal du téléchargement les garde, CR LF "
              "après chacun. N'ouvre aucun port.\n"
              "Un fichier qui ne donnerait pas au bloc le programme qu'il décrit (pas de section "
              "[PARAMETRES], une équation que la lecture a dû laisser, K01 différent du nombre d'équations, "
              "un opérande sans code) est refusé, comme par flash."},
             {},
             {{0, {"ManCliRecordsSortie0", "la liste est écrite"}},
              {1, {"ManCliRecordsSortie1", "fichier absent, illisible ou refusé, ou fichier de réglages sans table "
                                           "[ADRESSAGE] : rien n'est écrit"}},
              WrongUse}},
            {"flash",
             {"UsageCliFlash", "flash FICHIER.KRV [--loop] [--json] [--operator NOM]"},
             {"ManCliFlashResume", "flashe un programme dans le bloc et le vérifie"},
             {"ManCliFlashTexte",
              "Lit et contrôle le fichier avant d'ouvrir le port, identifie le bloc, lit son numéro de série "
              "(exactement 8 chiffres, pas tous nuls, sinon rien n'est envoyé), envoie le programme, "
              "redémarre le bloc, vérifie que c'est toujours le même bloc, puis relit et compare le "
              "programme et ses paramètres. La copie <numéro de série>.KRV est gardée à côté du fichier.\n"
              "Chaque essai ajoute une ligne à l'historique des flashages ZIV8O5-historique.csv, à côté du "
              "fichier, même quand la commande est arrêtée net (second Ctrl-C, SIGTERM, SIGHUP). Un "
              "historique qui ne peut pas être écrit est signalé et ne change pas le code de sortie.\n"
              "Avec plusieurs --port, le programme est flashé dans un bloc par port à la fois, chaque port "
              "étant un emplacement avec sa propre liaison ; chaque ligne commence par [N PORT] et un bilan "
              "les termine. Le même port deux fois est un mauvais usage."},
             {{"--port", {"ManArgNom", "NOM"},
               {"ManCliFlashPort", "répété : un emplacement par port, tous flashés à la fois"}},
              {"--loop", {},
               {"ManCliFlashLoop", "flashe bloc après bloc sur chaque emplacement : après chaque résultat, attend "
                                   "que le bloc soit retiré puis qu'un autre réponde ; se termine par Ctrl-C"}},
              {"--json", {},
               {"ManCliFlashJson", "chaque événement de chaque emplacement en un objet JSON par ligne sur la "
                                   "sortie standard (slot, port, serial, phase, percent ; le dernier ajoute "
                                   "result, reason, fault, mismatches, duration, copy, history...)"}},
              {"--operator", {"ManArgNom", "NOM"},
               {"ManCliFlashOperateur",
                "qui flashe, gardé dans chaque enregistrement (par défaut : le nom de connexion)"}}},
             {{0, {"ManCliFlashSortie0", "chaque bloc est flashé et vérifié, sa copie écrite"}},
              {1, {"ManCliFlashSortie1", "un bloc n'est pas flashé ou pas vérifié : le message dit ce qu'il contient "
                                         "maintenant"}},
              WrongUse, Interrupted, Stopped, Hangup}},
            {"read",
             {"UsageCliRead", "read SORTIE.KRV"},
             {"ManCliReadResume", "relit le programme du bloc et l'enregistre"},
             {"ManCliReadTexte",
              "Identifie le bloc, relit son programme, ses paramètres et son numéro de série, et les "
              "enregistre dans SORTIE.KRV (l'extension .KRV est ajoutée quand elle manque). Une lecture qui "
              "échoue n'écrit rien : le fichier nommé garde son contenu."},
             {},
             {{0, {"ManCliReadSortie0", "le programme du bloc est enregistré"}},
              {1, {"ManCliReadSortie1", "bloc muet, lecture fausse ou fichier qui ne peut pas être écrit ; aussi "
                                        "quand le programme est enregistré avec un avertissement"}},
              WrongUse, Interrupted, Stopped, Hangup}},
            {"voltage",
             {"UsageCliVoltage", "voltage"},
             {"ManCliVoltageResume", "écrit la tension de la batterie du bloc"},
             {"ManCliVoltageTexte", "Identifie le bloc et écrit sa tension de batterie, par exemple « 12,6 V »."},
             {},
             {{0, {"ManCliVoltageSortie0", "la tension est écrite"}}, NoBlock, WrongUse, Interrupted, Stopped, Hangup}},
            {"bits",
             {"UsageCliBits", "bits [FICHIER.KRV] [--watch]"},
             {"ManCliBitsResume", "écrit les bits de travail du bloc qui sont à 1, par leur nom"},
             {"ManCliBitsTexte",
              "Lit les 16 octets de la mémoire de travail du bloc et écrit, un par ligne, chaque bit qui est "
              "à 1 : par les noms génériques de la table [ADRESSAGE] du fichier de réglages ou, avec un "
              "programme, par ses propres noms de touches, de LED, de sorties et d'entrées.\n"
              "Un octet que le bloc ne donne pas, ou un bloc qui ne répond plus, arrête la commande avec le "
              "code 1 : rien n'est écrit que le bloc n'ait dit."},
             {{"--watch", {},
               {"ManCliBitsWatch", "relit toutes les 250 ms et n'écrit que les changements, chaque ligne une heure "
                                   "locale à la milliseconde suivie de +nom (à 1) ou -nom (à 0), jusqu'à Ctrl-C"}}},
             {{0, {"ManCliBitsSortie0", "les bits sont écrits"}}, NoBlock, WrongUse, Interrupted, Stopped, Hangup}},
            {"pdf",
             {"UsageCliPdf", "pdf FICHIER.KRV SORTIE.pdf"},
             {"ManCliPdfResume", "écrit le dossier technique d'un programme en PDF"},
             {"ManCliPdfTexte",
              "Écrit toutes les pages du dossier technique du programme en un seul PDF dont les textes sont "
              "du vrai texte, dans la langue du fichier de réglages, et dit sur la sortie d'erreur où et en "
              "combien de pages. N'ouvre aucun port et n'a pas besoin d'écran. Le fichier est écrit en entier "
              "ou pas du tout."},
             {},
             {{0, {"ManCliPdfSortie0", "le PDF est écrit"}},
              {1, {"ManCliPdfSortie1", "programme absent, illisible ou qui n'en est pas un, ou sortie qui ne peut "
                                       "pas être écrite"}},
              WrongUse}},
            {"test",
             {"UsageCliTest", "test FICHIER.KRV [TESTS.recette] [--port P] [--junit SORTIE.xml]"},
             {"ManCliTestResume", "passe la recette d'un programme sur un bloc virtuel ou au bloc"},
             {"ManCliTestTexte",
              "Lit la recette du programme (NOM.recette à côté de NOM.KRV, sauf si un autre fichier est "
              "donné), une étape par ligne, et la passe : sans --port sur un bloc virtuel neuf, dans le "
              "processus, qui tourne sur sa propre horloge ; avec --port au bloc de ce port, où chaque étape "
              "physique est demandée sur le terminal (Entrée quand c'est fait, a puis Entrée pour abandonner). "
              "Une ligne illisible est refusée avec son numéro avant que rien ne tourne.\n"
              "Chaque étape est écrite sur la sortie standard avec son résultat, l'attendu et le vu. Au bloc, "
              "le résultat est gardé dans NOM.recette-resultat pour le dossier technique."},
             {{"--junit", {"ManArgSortieXml", "SORTIE.xml"},
               {"ManCliTestJunit", "écrit aussi les résultats en XML JUnit, un cas de test par étape"}}},
             {{0, {"ManCliTestSortie0", "toutes les étapes sont passées"}},
              {1, {"ManCliTestSortie1", "une étape a échoué : le comportement du bloc"}},
              {2, {"ManCliTestSortie2", "ennui : fichier illisible, ligne refusée, mauvais usage, bloc muet, "
                                        "abandon de la personne, fichier JUnit qui ne peut pas être écrit"}},
              Interrupted}},
            {"compare",
             {"UsageCliCompare", "compare FICHIER.KRV [--json]"},
             {"ManCliCompareResume", "dit si le bloc contient le programme du fichier"},
             {"ManCliCompareTexte",
              "Relit le bloc comme read, sans rien changer au bloc ni au fichier, puis écrit d'abord un "
              "verdict d'une ligne, ensuite chaque différence équation par équation (alignées même quand "
              "une a été ajoutée ou retirée), les paramètres K00 à K11 du fichier et du bloc, et une fois ce "
              "qui ne peut pas être comparé (noms, descriptions, textes de la façade et des connecteurs)."},
             {{"--json", {},
               {"ManCliCompareJson", "le résultat en un seul objet JSON sur la sortie standard"}}},
             {{0, {"ManCliCompareSortie0", "le bloc contient ce programme"}},
              {1, {"ManCliCompareSortie1", "le bloc contient un autre programme"}},
              {2, {"ManCliCompareSortie2", "pas de verdict : bloc muet ou lecture interrompue (le message dit "
                                           "jusqu'où), fichier qui ne se charge pas, mauvais usage"}},
              Interrupted}},
            {"why",
             {"UsageCliWhy", "why NOM [FICHIER.KRV]"},
             {"ManCliWhyResume", "explique pourquoi un bit du bloc est à 0 ou à 1"},
             {"ManCliWhyTexte",
              "Lit les équations du bloc et une image de sa mémoire de travail, puis explique le bit NOM : "
              "pour chaque chemin de son équation, le premier contact qui le bloque ou le chemin qui le "
              "commande, en suivant les bits écrits par d'autres équations jusqu'aux entrées, touches et "
              "paramètres ; chaque équation qui écrit la même bobine est citée. Avec un fichier, ses noms "
              "sont employés, et un avertissement dit si le bloc ne contient pas ce programme."},
             {},
             {{0, {"ManCliWhySortie0", "l'explication est écrite"}},
              {1, {"ManCliWhySortie1", "le bloc n'a pas pu être lu en entier"}},
              {2, {"ManCliWhySortie2", "nom inconnu du programme (les noms les plus proches sont écrits), "
                                       "fichier qui ne se charge pas, ou mauvais usage"}},
              Interrupted}},
            {"ports",
             {"UsageCliPorts", "ports [--probe] [--port P]... [--json]"},
             {"ManCliPortsResume", "liste les ports série et cherche le bloc"},
             {"ManCliPortsTexte",
              "Écrit chaque port série de la machine avec ce qu'il est (description, fabricant, identifiants "
              "USB, numéro de série, connecteur physique et nom stable), puis le bloc virtuel. Avec --probe, "
              "envoie l'identification aux adaptateurs USB et au port du fichier de réglages (avec --port, à "
              "ces ports seulement), tous à la fois, et dit lequel porte un bloc et son numéro de série, et ce "
              "qu'ont fait les autres. Rien d'autre n'est écrit sur un port sondé."},
             {{"--probe", {}, {"ManCliPortsProbe", "cherche le bloc sur les ports"}},
              {"--port", {"ManArgNom", "NOM"}, {"ManCliPortsPort", "répété : les seuls ports à sonder"}},
              {"--json", {}, {"ManCliPortsJson", "un objet JSON par port et par ligne"}}},
             {{0, {"ManCliPortsSortie0", "un bloc a été trouvé (toujours 0 sans --probe)"}},
              {1, {"ManCliPortsSortie1", "aucun bloc sur les ports sondés"}},
              WrongUse}},
            {"history",
             {"UsageCliHistory", "history [--serial S] [--program FICHIER.KRV | --sha HASH] [--since DATE] "
                                 "[--until DATE] [--result R] [--station S] [--csv | --json] | history --push | "
                                 "history --verify [--station S]"},
             {"ManCliHistoryResume", "écrit les enregistrements des flashages, ou les envoie au serveur"},
             {"ManCliHistoryTexte",
              "Écrit les essais de flashage qui répondent aux filtres, du plus ancien au plus récent, depuis "
              "le serveur de l'usine quand la section [HISTORIQUE] en nomme un (SERVEUR), sinon depuis la base "
              "du poste (BASE). Les dates sont des jours AAAA-MM-JJ, bornes comprises.\n"
              "Avec --push, envoie au serveur ce qu'il n'a pas encore, pour une tâche planifiée.\n"
              "Avec --verify, parcourt la chaîne des flashages du poste (avec --station, ceux de ce poste sur "
              "le serveur), et la copie du serveur quand un serveur est réglé, et compare le dernier numéro du "
              "poste à celui que le serveur a reçu. Écrit « intact », ou « modifié à partir du n° » du premier "
              "flashage qui ne s'enchaîne pas et ce qui a été trouvé : un flashage modifié, un numéro qui "
              "manque, des flashages dans le désordre, ou les flashages du poste qui s'arrêtent avant le dernier "
              "numéro reçu par le serveur. Un flashage supprimé sur le poste avant d'avoir atteint le serveur ne "
              "laisse pas de trace ; les flashages d'avant la chaîne ne sont garantis qu'à partir du moment où "
              "la base a été mise à jour."},
             {{"--serial", {"ManArgSerie", "S"}, {"ManCliHistorySerial", "un numéro de série de bloc"}},
              {"--program", {"ManArgFichierKrv", "FICHIER.KRV"}, {"ManCliHistoryProgram", "le nom du fichier programme"}},
              {"--sha", {"ManArgHash", "HASH"}, {"ManCliHistorySha", "le SHA-256 du fichier programme"}},
              {"--since", {"ManArgDate", "DATE"}, {"ManCliHistorySince", "à partir de ce jour"}},
              {"--until", {"ManArgDate", "DATE"}, {"ManCliHistoryUntil", "jusqu'à ce jour"}},
              {"--result", {"ManArgResultat", "R"}, {"ManCliHistoryResult", "un résultat (ok, verification...)"}},
              {"--station", {"ManArgPoste", "S"}, {"ManCliHistoryStation", "un nom de poste"}},
              {"--csv", {}, {"ManCliHistoryCsv", "en CSV avec une ligne d'en-tête"}},
              {"--json", {}, {"ManCliHistoryJson", "un objet JSON par ligne"}},
              {"--push", {}, {"ManCliHistoryPush", "envoie au serveur les enregistrements en attente"}},
              {"--verify", {}, {"ManCliHistoryVerify", "vérifie la chaîne des flashages"}}},
             {{0, {"ManCliHistorySortie0", "fait ; avec --push, plus rien n'attend"}},
              {1, {"ManCliHistorySortie1", "base ou serveur illisible ; avec --push, des enregistrements attendent "
                                           "encore ou aucun serveur n'est réglé"}},
              {0, {"ManCliHistoryVerifSortie0", "avec --verify : chaque flashage s'enchaîne"}},
              {1, {"ManCliHistoryVerifSortie1", "avec --verify : un flashage ne s'enchaîne pas (le premier numéro "
                                                "et ce qui a été trouvé sont écrits)"}},
              {2, {"ManCliHistoryVerifSortie2", "avec --verify : impossible de le dire (pas de base, serveur "
                                                "injoignable)"}},
              WrongUse}},
            {"release",
             {"UsageCliRelease", "release FICHIER.KRV [--note TEXTE] | release --revoke EMPREINTE --note TEXTE | "
                                 "release --list [--json]"},
             {"ManCliReleaseResume", "libère un programme, révoque sa libération ou écrit la liste"},
             {"ManCliReleaseTexte",
              "Libère le programme du fichier : son empreinte (SHA-256 de ce que le flashage écrit dans le bloc, "
              "que les descriptions et les noms ne changent pas), son nom, son numéro (K00), la note, qui (le nom "
              "de connexion) et quand sont gardés dans la liste des programmes libérés, sur le serveur de l'usine "
              "quand la section [HISTORIQUE] en nomme un (SERVEUR), sinon dans la base du poste. Un programme déjà "
              "libéré le reste tel quel. Avec LIBERATION=obligatoire, seuls les programmes libérés sont flashés.\n"
              "Sur le serveur, ses rôles décident qui libère et révoque ; sans serveur, chacun le peut.\n"
              "L'empreinte se donne en entier ou par ses 16 premiers chiffres au moins, s'ils ne désignent qu'un "
              "programme."},
             {{"--note", {"ManArgTexte", "TEXTE"},
               {"ManCliReleaseNote", "pourquoi : facultative pour une libération, obligatoire pour une révocation"}},
              {"--revoke", {"ManArgEmpreinte", "EMPREINTE"},
               {"ManCliReleaseRevoke", "révoque la libération du programme de cette empreinte"}},
              {"--list", {}, {"ManCliReleaseList", "écrit la liste des programmes libérés et révoqués"}},
              {"--json", {},
               {"ManCliReleaseJson", "avec --list, un objet JSON par ligne (digest, name, program_number, note, "
                                     "released_by, released_at, revoked_by, revoked_at, revoke_note)"}}},
             {{0, {"ManCliReleaseSortie0", "fait"}},
              {1, {"ManCliReleaseSortie1", "refusé, le message dit pourquoi : le serveur refuse le rôle, le programme "
                                           "est incomplet, l'empreinte est inconnue ou déjà révoquée ; ou base ou "
                                           "serveur injoignable"}},
              {2, {"ManCliReleaseSortie2", "mauvais usage : révocation sans note, option inconnue, fichier qui ne se "
                                           "charge pas"}},
              Interrupted}},
        },
        {{"--port", {"ManArgNom", "NOM"},
          {"ManCliOptPort", "le port du bloc (/dev/ttyUSB0, COM1, BLOC-VIRTUEL, un pseudo-terminal...) au lieu de "
                            "celui du fichier de réglages"}},
         {"--settings", {"ManArgFichierIni", "FICHIER.INI"},
          {"ManCliOptSettings", "le fichier de réglages à lire : port, ligne, table d'adressage, langue"}},
         {"--wait", {"ManArgSecondes", "SECONDES"},
          {"ManCliOptWait", "combien de temps l'identification cherche le bloc (10 par défaut)"}},
         {"--log", {"ManArgFichier", "FICHIER"},
          {"ManCliOptLog", "où flash écrit la liste des enregistrements envoyés (par défaut "
                           "~/.local/share/ParamZIV8O5/EnvoiKRV.txt)"}},
         {"--pauses", {"ManArgPauses", "RAZ,ECRITURE"},
          {"ManCliOptPauses", "les deux pauses fixes du téléchargement en ms (2000,4000 par défaut) ; plus courtes "
                              "seulement pour le bloc virtuel"}},
         {"--verbose", {},
          {"ManCliOptVerbose", "écrit à la fin les chiffres de santé de la ligne (échanges, reprises, silences, "
                               "réponses abîmées, temps d'aller-retour)"}},
         {"--help, -h", {}, {"ManCliOptHelp", "ce mode d'emploi ; après une commande, celui de la commande"}}},
        {{0, {"ManCliSortie0", "succès"}},
         {1, {"ManCliSortie1", "échec ; le message sur la sortie d'erreur dit pourquoi"}},
         WrongUse, Interrupted, Stopped, Hangup},
        {},
        {"ParamZIV8O5", "ziv_virtual_block"},
    };
    // clang-format on
    return page;
}

} // namespace ziv::cli
