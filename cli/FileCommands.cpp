// The commands that need no block: the record list of a program and its technical file.
#include "cli/CliConsole.h"
#include "cli/CliProgram.h"
#include "cli/Commands.h"
#include "link/ProgramImage.h"
#include "model/Dictionary.h"
#include "model/IniFile.h"
#include "model/WriteFailure.h"
#include "report/PrintMic.h"

#include <QFile>
#include <QFileInfo>

namespace ziv::cli {

// The record list as the download log holds it, CR LF after each line.
int RecordsCommand(const TCliContext& context)
{
    TProgramme programme;
    TAdressage table;
    if (!LoadSendableProgram(context.Operands[0], context.Addressing, programme, table))
        return 1;
    QByteArray text;
    for (const std::string& line : BuildRecordList(programme, table))
        text += QByteArray::fromStdString(line) + "\r\n";
    Out(text);
    return 0;
}

// The technical file of a program file, written whole or not at all, in the language of
// the settings file.
int PdfCommand(const TCliContext& context)
{
    const QString& programPath = context.Operands[0];
    const QString& outputPath = context.Operands[1];
    // The program is printed as far as it could be read, each problem said.
    TProgramme programme;
    if (!ReadProgramFile(programPath, programme, TPartRead::Warned))
        return 1;
    // The PDF replaces a file: a folder or a device of that name is never replaced.
    const QFileInfo output(outputPath);
    if (output.exists() && !output.isFile()) {
        Err(DicoText("EcritureImpossibleCar", "Impossible d'écrire dans %1 : %2", outputPath,
                     output.isDir() ? DicoText("DossierMemeNom", "un dossier porte déjà ce nom")
                                    : DicoText("PasFichierOrdinaire", "ce n'est pas un fichier ordinaire")));
        return 1;
    }
    TDico dico;
    dico.LoadDico(context.DicoPath, ReadLangue(TIniFile(context.Options.SettingsPath)));
    if (dico.Count() == 0)
        Err(DicoText("PasDeTextesLangue",
                     "Attention : pas de textes pour la langue du fichier de réglages dans %1 ; "
                     "le titre et les intitulés restent vides.",
                     context.DicoPath));
    // The last acceptance test run at a block for this program adds its page.
    TAcceptanceReport kept;
    const TAcceptanceReport* acceptance = AcceptanceForTechnicalFile(programme, programPath, &kept) ? &kept : nullptr;
    const QByteArray pdf = TechnicalFilePdf(programme, &dico, {}, acceptance);
    if (pdf.isEmpty()) {
        Err(DicoText("PdfNonDessine", "Le dossier technique n'a pas pu être dessiné : %1 n'est pas écrit.",
                     outputPath));
        return 1;
    }
    if (!WriteFileAtomically(outputPath, pdf)) {
        const int systemError = LastSystemError();
        Err(DicoText("EcritureImpossibleCar", "Impossible d'écrire dans %1 : %2", outputPath,
                     WhyNotWritten(outputPath, pdf.size(), systemError)));
        return 1;
    }
    Err(DicoText("DossierTechniqueEnregistre", "Dossier technique enregistré dans %1 (%2 pages).", outputPath,
                 TechnicalFilePageCount(programme, acceptance)));
    return 0;
}

} // namespace ziv::cli
