#pragma once
// The commands of ziv8o5, one function each, and what main gives them.
#include "cli/CliOptions.h"
#include "link/Flash.h"
#include "model/ConfigSysteme.h"

#include <QString>
#include <QStringList>

namespace ziv::cli {

// What a command runs with: the options, its operands (checked against the command's
// table row), where the dictionary is, and the settings file's addressing table.
struct TCliContext {
    const TCliOptions& Options;
    QStringList Operands;
    QString DicoPath;
    TAdressage Addressing; // the generic names of the [ADRESSAGE] section
};

// Each returns the exit status: 0 success, 1 failure, 130 interrupted.
int RecordsCommand(const TCliContext& context); // records FICHIER.KRV
int PdfCommand(const TCliContext& context); // pdf FICHIER.KRV SORTIE.pdf
int FlashCommand(const TCliContext& context); // flash FICHIER.KRV
// flash FICHIER.KRV --port A --port B ... [--loop] [--json]: one slot per port, all at once,
// with the file as FlashCommand read and checked it.
int FlashOnSlots(const TCliContext& context, const TFlashSource& source, const TProgramme& programme,
                 const TAdressage& table);
int ReadCommand(const TCliContext& context); // read SORTIE.KRV
int VoltageCommand(const TCliContext& context); // voltage
int BitsCommand(const TCliContext& context); // bits [FICHIER.KRV] [--watch]
int HistoryCommand(const TCliContext& context); // history [filters] [--csv | --json], history --push

} // namespace ziv::cli
