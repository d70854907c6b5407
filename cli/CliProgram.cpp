/*
 * Reads program files for the commands and, before anything is sent, checks them without using any
 * port. ReadProgramFile is the single reader, and it reports each fault once on standard error;
 * LoadProgram is its strict form. LoadSendableProgram then adds, in order, the [PARAMETRES] check,
 * the program's own names in the addressing table, and CheckSendable's checks. Every function that
 * refuses prints its own message and returns false, so callers only have to stop.
 */
#include "cli/CliProgram.h"

#include "cli/CliConsole.h"
#include "link/ProgramImage.h"
#include "model/Dictionary.h"
#include "model/IniFile.h"
#include "model/OperandList.h"
#include "model/Text.h"
#include "model/WriteFailure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ziv::cli {

namespace {

// false after a message.
bool CheckSendable(const TProgramme& programme, const TAdressage& adressage)
{
    // The checks run from the most basic fault to the most specific, and each one stops at its
    // first message: an empty operand first, then DownloadRefusal's reason, then the K01 count.
    if (!programme.IsComplete()) {
        Err(DicoText("ProgrammeIncompletRienEnvoye",
                     "Le programme est incomplet : une équation a un opérande vide. Rien n'est envoyé."));
        return false;
    }
    const QString refusal = DownloadRefusal(programme, adressage);
    if (!refusal.isEmpty()) {
        Err(refusal + QStringLiteral(" ") + DicoText("RienEnvoye", "Rien n'est envoyé."));
        return false;
    }
    // The block reads exactly K01 equations: a count that disagrees would make it run,
    // and give back, another program than the one sent.
    if (HexToInt(ParameterByte(programme.Parametres[1])) != programme.GetNbEquation()) {
        Err(DicoText("K01Incoherent",
                     "Le paramètre K01 (nombre d'équations) vaut « %1 » mais le programme a %2 équation(s) : le "
                     "bloc n'exécuterait pas ce programme.",
                     FromCp1252(programme.Parametres[1]), programme.GetNbEquation()) +
            QStringLiteral(" ") +
            DicoText("K01ValiderRienEnvoye",
                     "Validez les paramètres dans l'éditeur et enregistrez le programme. "
                     "Rien n'est envoyé."));
        return false;
    }
    return true;
}

} // namespace

bool ReadProgramFile(const QString& path, TProgramme& programme, TPartRead partRead)
{
    // One message for one fault, whichever command meets it.
    const QString shown = QDir::toNativeSeparators(path);
    // The checks go from the path itself to its content, so a folder or a missing path is named as
    // such and not reported as an unreadable file.
    const QFileInfo info(path);
    if (info.isDir()) {
        Err(DicoText("DossierPasUnProgramme", "%1 est un dossier, pas un programme.", shown));
        return false;
    }
    if (!info.exists()) {
        Err(DicoText("FichierInexistant", "Ce fichier n'existe pas! (%1)", shown));
        return false;
    }
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        Err(DicoText("FichierIllisible", "Impossible de lire le fichier %1 : %2", shown, WhyNotRead(path)));
        return false;
    }
    // The file is opened only to learn whether it can be read; HoldsProgramSections and
    // LoadFromFile then read it by path.
    file.close();
    if (!TProgramme::HoldsProgramSections(path)) {
        Err(DicoText("PasUnProgramme",
                     "%1 n'est pas un programme ZIV8O5 : il n'a aucune des sections [BLOC], [PARAMETRES], "
                     "[FACADE], [MIC].",
                     shown));
        return false;
    }
    // Reset first so that programme starts empty, whatever it held before.
    programme.Reset();
    const QStringList problems = programme.LoadFromFile(path);
    // Warned returns true even when problems were found: the caller goes on with whatever part of
    // the file was read.
    if (partRead == TPartRead::Warned) {
        for (const QString& problem : problems)
            Err(DicoText("AttentionDans", "Attention, dans %1 : %2", shown, problem));
        return true;
    }
    for (const QString& problem : problems)
        Err(DicoText("ErreurDans", "Erreur dans %1 : %2", shown, problem));
    if (!problems.isEmpty()) {
        Err(DicoText("FichierNonLuEnEntier", "Le fichier n'a pas pu être lu en entier."));
        return false;
    }
    return true;
}

bool LoadProgram(const QString& path, TProgramme& programme)
{
    return ReadProgramFile(path, programme, TPartRead::Refused);
}

TAdressage TableWithNames(const TAdressage& generic, const TProgramme& programme)
{
    TAdressage table = generic;
    TOperandList().Refresh(generic.Entries(), programme, table);
    return table;
}

bool LoadSendableProgram(const QString& path, const TAdressage& generic, TProgramme& programme, TAdressage& table)
{
    if (!LoadProgram(path, programme))
        return false;
    // The parameters are what the block is sent first: a file without them (a front panel
    // or connectors alone) has no program to send.
    if (TIniFile(path).ReadSection("PARAMETRES").empty()) {
        Err(DicoText("PasDeParametresRienEnvoye",
                     "%1 n'a pas de section [PARAMETRES] : il n'y a pas de programme à envoyer. Rien n'est envoyé.",
                     QDir::toNativeSeparators(path)));
        return false;
    }
    // The checks run against the table that holds the program's names, so an operand named after a
    // key or LED is judged by its code.
    table = TableWithNames(generic, programme);
    return CheckSendable(programme, table);
}

} // namespace ziv::cli
