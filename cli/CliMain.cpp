// ziv8o5: the block's programs from the command line, on the same link code as the tool.
//
//   ziv8o5 records FICHIER.KRV   prints the record list as the download log holds it
//   ziv8o5 flash FICHIER.KRV     identifies the block, reads its serial number, checks,
//                                writes and verifies the program, and keeps the copy
//                                <serial>.KRV beside the file
//   ziv8o5 read SORTIE.KRV       reads the block's program and saves it
//   ziv8o5 voltage               prints the battery voltage
//   ziv8o5 bits [FICHIER.KRV]    prints the working bits that are on, by name (the program's
//                                own names when a file is given); --watch: every 250 ms,
//                                the changes with a time stamp, until Ctrl-C
//   ziv8o5 test FICHIER.KRV [TESTS.recette]
//                                runs the program's acceptance test (NOM.recette beside it
//                                by default) on a virtual block, or at the block of --port
//                                with the person at the terminal doing the physical steps
//   ziv8o5 compare FICHIER.KRV   does the block hold the file's program? A verdict, then each
//                                difference (0 identical, 1 different, 2 no verdict)
//   ziv8o5 why NOM [FICHIER.KRV] why the block's bit NOM is on or off, from one scan
//   ziv8o5 ports [--probe] [--port P ...] [--json]
//                                lists the serial ports and what each one is; --probe looks
//                                for the block on them (with --port, on those only)
//   ziv8o5 history [filters] [--csv | --json]
//                                prints the flash records (the server's when one is set);
//                                --push sends to the server what it does not have yet
//   ziv8o5 pdf FICHIER.KRV SORTIE.pdf
//                                writes the technical file of the program as a PDF, in the
//                                language of the settings file (no port, no display)
//
// Options: --port NOM, --settings FICHIER.INI (default: the tool's settings file in use),
// --wait SECONDES (identification, default 10), --log FICHIER (the record list, default
// the user's data folder), --pauses RAZ,ECRITURE (the download's fixed pauses in ms,
// default 2000,4000; shorter only for the virtual block).
// Progress goes to standard error; the exit status is 0 only on success (1 failure,
// 2 wrong use, 130 interrupted).
#include "cli/CliConsole.h"
#include "cli/CliOptions.h"
#include "cli/Commands.h"
#include "model/Dictionary.h"
#include "model/IniFile.h"
#include "paths/InstallPaths.h"
#include "sim/port/VirtualPort.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <memory>

using namespace ziv;
using namespace ziv::cli;

namespace {

// What a command needs before it runs; main checks it for every command alike.
enum TNeeds : unsigned {
    Addressing = 1, // a settings file with an [ADRESSAGE] table
    Port = 2, // the block's port: the command opens it itself, once its files are read
    Watch = 4, // takes --watch
    Fonts = 8, // draws texts: a GUI application on the offscreen platform, no display
    Slots = 16, // takes several --port (one slot each), --loop and --json
    JUnit = 32, // takes --junit
    JsonOutput = 64, // takes --json
    NoVerdict2 = 128, // as cmp: trouble before any verdict (settings without table) exits 2
    Listing = 256, // takes several --port, --probe and --json
    Records = 512, // takes the history's filters, --csv, --json and --push
};

struct TCommand {
    const char* Word;
    const char* UsageKey; // its usage line in the dictionary...
    const char* Usage; // ...and in French
    int MinOperands, MaxOperands;
    unsigned Needs;
    int (*Run)(const TCliContext&);
};

// clang-format off
const TCommand Commands[] = {
    {"records", "UsageCliRecords", "records FICHIER.KRV",           1, 1, Addressing,         RecordsCommand},
    {"flash",   "UsageCliFlash",   "flash FICHIER.KRV [--loop] [--json]", 1, 1, Addressing | Port | Slots, FlashCommand},
    {"read",    "UsageCliRead",    "read SORTIE.KRV",               1, 1, Addressing | Port,  ReadCommand},
    {"voltage", "UsageCliVoltage", "voltage",                       0, 0, Port,               VoltageCommand},
    {"bits",    "UsageCliBits",    "bits [FICHIER.KRV] [--watch]",  0, 1, Port | Watch,       BitsCommand},
    {"pdf",     "UsageCliPdf",     "pdf FICHIER.KRV SORTIE.pdf",    2, 2, Fonts,              PdfCommand},
    {"test",    "UsageCliTest",    "test FICHIER.KRV [TESTS.recette] [--port P] [--junit SORTIE.xml]", 1, 2, Addressing | JUnit, TestCommand},
    {"compare", "UsageCliCompare", "compare FICHIER.KRV [--json]",  1, 1, Addressing | Port | JsonOutput | NoVerdict2, CompareCommand},
    {"why",     "UsageCliWhy",     "why NOM [FICHIER.KRV]",         1, 2, Addressing | Port,  WhyCommand},
    {"ports",   "UsageCliPorts",   "ports [--probe] [--port P ...] [--json]", 0, 0, Listing, PortsCommand},
    {"history", "UsageCliHistory", "history [--serial S] [--program FICHIER.KRV | --sha HASH] [--since DATE] "
                                   "[--until DATE] [--result R] [--station S] [--csv | --json] | history --push",
                                                                    0, 0, Records,            HistoryCommand},
};
// clang-format on

const TCommand* FindCommand(const QString& word)
{
    for (const TCommand& command : Commands)
        if (word == QLatin1String(command.Word))
            return &command;
    return nullptr;
}

QString UsageText()
{
    QStringList lines;
    for (const TCommand& command : Commands)
        lines << DicoText(command.UsageKey, command.Usage);
    return DicoText("UsageCli1", "usage : ziv8o5 [options] COMMANDE") + QLatin1Char('\n') +
        DicoText("UsageCli2", "commandes :") + QLatin1Char(' ') + lines.join(QStringLiteral(" | ")) +
        QLatin1Char('\n') +
        DicoText("UsageCli3",
                 "options : --port NOM  --settings FICHIER.INI  --wait SECONDES  --log FICHIER  "
                 "--pauses RAZ,ECRITURE  --verbose");
}

// A command line that cannot be run: the usage on the error output, exit 2.
int Usage()
{
    Err(UsageText());
    return 2;
}

// The command's operands and options fit its row.
bool FitsCommand(const TCliOptions& options, const TCommand& command)
{
    const qsizetype operands = options.Words.size() - 1;
    return operands >= command.MinOperands && operands <= command.MaxOperands &&
        (!options.Watch || (command.Needs & Watch)) && (!options.Loop || (command.Needs & Slots)) &&
        (!options.Json || (command.Needs & (Slots | JsonOutput | Listing | Records))) &&
        (!options.Probe || (command.Needs & Listing)) && (options.JUnitPath.isEmpty() || (command.Needs & JUnit)) &&
        (!options.HistoryOptions || (command.Needs & Records));
}

// A command that draws texts needs fonts, hence a GUI application; it runs on the
// offscreen platform, so that no display is needed.
std::unique_ptr<QCoreApplication> CreateApplication(int& argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const TCommand* command = FindCommand(ParseOptions(args, {}).Command());
    if (!command || !(command->Needs & Fonts))
        return std::make_unique<QCoreApplication>(argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QGuiApplication>(argc, argv);
}

// The settings file's addressing table; false after a message when the file is missing,
// or lacks the table that the command needs.
bool LoadAddressing(const QString& settingsPath, const TCommand& command, TAdressage* table)
{
    if (!QFileInfo(settingsPath).isFile()) {
        Err(DicoText("ReglagesIntrouvables",
                     "Le fichier de réglages %1 est introuvable (--settings pour en donner un autre).", settingsPath));
        return false;
    }
    TConfigSysteme config;
    config.LoadAddressing(TIniFile(settingsPath));
    *table = config.Adressage;
    if ((command.Needs & Addressing) && table->Count() == 0) {
        Err(DicoText("ReglagesSansAdressage",
                     "Le fichier de réglages %1 n'a pas de table d'adressage [ADRESSAGE] : les "
                     "opérandes n'ont pas de code.",
                     settingsPath));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const std::unique_ptr<QCoreApplication> application = CreateApplication(argc, argv);
    RegisterVirtualBlockPort();
    // The tool's settings file: the one in use by the tool (beside it, or the user's copy),
    // else the shipped one; the dictionary where the tool finds it.
    const TInstallPaths installed =
        FindInstallPaths(PlacesOf(QCoreApplication::applicationFilePath(), QStringLiteral("ParamZIV8O5.INI")));
    const TCliOptions options = ParseOptions(QCoreApplication::arguments().mid(1), SettingsFileToRead(installed));
    // The messages follow the settings file's language, as the tool's do: the usage too,
    // so the whole line is read before it is judged.
    LoadCurrentDico(options.SettingsPath, installed.DicoPath);
    SetInterruptNote('\n' +
                     DicoText("InterruptionCli",
                              "Interruption : l'opération s'arrête au prochain point "
                              "sûr (Ctrl-C encore pour arrêter net).")
                         .toLocal8Bit() +
                     '\n');
    if (options.Help && !options.WrongUse) { // asked for: on the standard output, exit 0
        Out((UsageText() + QLatin1Char('\n')).toLocal8Bit());
        return 0;
    }
    const TCommand* command = FindCommand(options.Command());
    if (options.WrongUse || !command || !FitsCommand(options, *command))
        return Usage();

    TAdressage addressing;
    if (!LoadAddressing(options.SettingsPath, *command, &addressing))
        return (command->Needs & NoVerdict2) ? 2 : 1;
    return command->Run({options, options.Operands(), installed.DicoPath, addressing});
}
