#pragma once
// The commands of ziv8o5, one function each, and what main gives them.
#include "cli/CliOptions.h"
#include "model/ConfigSysteme.h"
#include "station/FlashFile.h"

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
// test FICHIER.KRV [TESTS.recette] [--port P] [--junit SORTIE.xml]: 0 every step passed,
// 1 a step failed, 2 trouble (the files, the block, the person abandoned), 130 Ctrl-C.
int TestCommand(const TCliContext& context);
// compare FICHIER.KRV [--json]: 0 the block holds the file's program, 1 it differs, 2 no
// verdict (no block, a read that stopped, a file that does not load, wrong use).
int CompareCommand(const TCliContext& context);
// why NOM [FICHIER.KRV]: why the block's bit NOM is on or off (0), 1 when the block could
// not be read, 2 for a name the program does not have (with the closest ones) or a file
// that does not load.
int WhyCommand(const TCliContext& context);
// ports [--probe] [--port P ...] [--json]: the machine's ports and what each one is; with
// --probe, which one holds a block: 0 when one does, 1 when none.
int PortsCommand(const TCliContext& context);
int HistoryCommand(const TCliContext& context); // history [filters] [--csv | --json], history --push
// release FICHIER.KRV [--note TEXTE], release --revoke EMPREINTE --note TEXTE, release --list
// [--json]: 0 done, 1 refused (the server refused the role, an incomplete program, an
// unknown digest) or failed, 2 wrong use or a file that does not load.
int ReleaseCommand(const TCliContext& context);

} // namespace ziv::cli
