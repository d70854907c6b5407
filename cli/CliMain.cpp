// ziv8o5: the block's programs from the command line, on the same link code as the tool.
// What each command does, its options and its exit statuses are in its manual row
// (cli/CliManual.cpp), which `ziv8o5 --help`, `ziv8o5 COMMANDE --help` and the manual
// page print. Progress goes to standard error; the exit status is 0 only on success (1
// failure, 2 wrong use, 130 interrupted).
#include "cli/CliConsole.h"
#include "cli/CliManual.h"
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
    Slots = 16, // takes several --port (one slot each), --loop, --json and --operator
    JUnit = 32, // takes --junit
    JsonOutput = 64, // takes --json
    NoVerdict2 = 128, // as cmp: trouble before any verdict (settings without table) exits 2
    Listing = 256, // takes several --port, --probe and --json
    Records = 512, // takes the history's filters, --csv, --json, --push and --verify
    Releases = 1024, // takes --note, --revoke, --list and --json
};

// A command: its word, how many operands it takes, what it needs and what runs it. Its
// synopsis and description are its row of the manual (cli/CliManual.cpp).
struct TCommand {
    const char* Word;
    int MinOperands, MaxOperands;
    unsigned Needs;
    int (*Run)(const TCliContext&);
};

// clang-format off
const TCommand Commands[] = {
    {"records", 1, 1, Addressing,                RecordsCommand},
    {"flash",   1, 1, Addressing | Port | Slots, FlashCommand},
    {"read",    1, 1, Addressing | Port,         ReadCommand},
    {"voltage", 0, 0, Port,                      VoltageCommand},
    {"bits",    0, 1, Port | Watch,              BitsCommand},
    {"pdf",     2, 2, Fonts,                     PdfCommand},
    {"test",    1, 2, Addressing | JUnit,        TestCommand},
    {"compare", 1, 1, Addressing | Port | JsonOutput | NoVerdict2, CompareCommand},
    {"why",     1, 2, Addressing | Port,         WhyCommand},
    {"ports",   0, 0, Listing,                   PortsCommand},
    {"history", 0, 0, Records,                   HistoryCommand},
    {"release", 0, 1, Releases,                  ReleaseCommand},
};
// clang-format on

const TCommand* FindCommand(const QString& word)
{
    for (const TCommand& command : Commands)
        if (word == QLatin1String(command.Word))
            return &command;
    return nullptr;
}

// A command line that cannot be run: the usage on the error output, exit 2.
int Usage()
{
    Err(manual::UsageText(CliManual()));
    return 2;
}

// The command table and the manual's rows name the same commands in the same order; false
// after a message naming the first difference.
bool ManualMatchesCommands()
{
    const std::vector<manual::TCommand>& rows = CliManual().Commands;
    const size_t count = std::size(Commands);
    for (size_t i = 0; i < std::max(count, rows.size()); ++i) {
        const char* word = i < count ? Commands[i].Word : nullptr;
        const char* row = i < rows.size() ? rows[i].Word : nullptr;
        if (!word || !row || qstrcmp(word, row) != 0) {
            Err(QStringLiteral("ziv8o5: the command %1 has no row in the manual (cli/CliManual.cpp), in order")
                    .arg(QString::fromLatin1(word ? word : row)));
            return false;
        }
    }
    return true;
}

// --help, "COMMANDE --help" or "help COMMANDE": on the standard output, exit 0; a command
// that does not exist is wrong use.
int Help(const TCliOptions& options)
{
    QStringList words = options.Words;
    if (words.value(0) == QLatin1String("help")) {
        words.removeFirst();
        if (words.size() > 1)
            return Usage();
    }
    if (words.isEmpty()) {
        Out(manual::HelpText(CliManual()).toLocal8Bit());
        return 0;
    }
    const manual::TCommand* command = manual::FindCommand(CliManual(), words[0]);
    if (!command)
        return Usage();
    Out(manual::CommandHelp(CliManual(), *command).toLocal8Bit());
    return 0;
}

// The command's operands and options fit its row.
bool FitsCommand(const TCliOptions& options, const TCommand& command)
{
    const qsizetype operands = options.Words.size() - 1;
    return operands >= command.MinOperands && operands <= command.MaxOperands &&
        (!options.Watch || (command.Needs & Watch)) && (!options.Loop || (command.Needs & Slots)) &&
        (options.Operator.isEmpty() || (command.Needs & Slots)) &&
        (!options.Json || (command.Needs & (Slots | JsonOutput | Listing | Records | Releases))) &&
        (!options.Probe || (command.Needs & Listing)) && (options.JUnitPath.isEmpty() || (command.Needs & JUnit)) &&
        (!options.HistoryOptions || (command.Needs & Records)) &&
        (!options.ReleaseOptions || (command.Needs & Releases));
}

// A command that draws texts needs fonts, hence a GUI application; it runs on the
// offscreen platform, so that no display is needed. Its help draws nothing.
std::unique_ptr<QCoreApplication> CreateApplication(int& argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const TCliOptions options = ParseOptions(args, {});
    const TCommand* command = FindCommand(options.Command());
    if (!command || !(command->Needs & Fonts) || options.Help || options.ManLanguage >= 0)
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
    if (options.ManLanguage >= 0) // the manual page, made by the build
        return ManualMatchesCommands() ? manual::PrintRoffPage(CliManual(), installed.DicoPath, options.ManLanguage)
                                       : 1;
    if (!options.WrongUse && (options.Help || options.Command() == QLatin1String("help")))
        return Help(options);
    const TCommand* command = FindCommand(options.Command());
    if (options.WrongUse || !command || !FitsCommand(options, *command))
        return Usage();

    TAdressage addressing;
    if (!LoadAddressing(options.SettingsPath, *command, &addressing))
        return (command->Needs & NoVerdict2) ? 2 : 1;
    return command->Run({options, options.Operands(), installed.DicoPath, addressing});
}
