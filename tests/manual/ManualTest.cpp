// The manual: how its texts are laid out for the terminal and for roff, and the three
// programs' --help and manual pages as the build makes them, in French and English.
#include "manual/Manual.h"
#include "app/ToolManual.h"
#include "cli/CliManual.h"
#include "common/TestRegistry.h"
#include "model/Dictionary.h"
#include "model/IniFile.h"
#include "model/Text.h"
#include "sim/VirtualBlockManual.h"
#include "sim/VirtualBlockOptions.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>

using namespace ziv;
using namespace ziv::manual;

// QTest::addColumn and QFETCH need these vector types registered with the meta-type system;
// virtualBlockOptionsAsInTheManual_data puts one of each in every row.
Q_DECLARE_METATYPE(std::vector<ziv::sim::TBlockOption>)
Q_DECLARE_METATYPE(std::vector<ziv::manual::TOption>)

namespace {

// The build directory of the programs; Dico.ini and ParamZIV8O5.INI are read from here too, so
// these tests run against what the build produced, not the sources.
const QString kBin = QStringLiteral(ZIV_BIN_DIR);
// The root of the built manual pages: man1/ holds the French ones, en/man1/ the English ones.
const QString kMan = QStringLiteral(ZIV_MAN_DIR);

// The outcome of one run: code is the exit status, -1 when the program did not end normally and -2
// when it never started, in which case err says so.
struct Ran {
    int code = -1;
    QString out, err;
};

// Starts from the test's own environment; each env entry "NAME=value" is split at its first '=',
// so a value may itself hold '=' and "NAME=" sets an empty value.
Ran RunProgram(const QString& program, const QStringList& args, const QByteArray& input = {},
               const QStringList& env = {})
{
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (const QString& pair : env)
        e.insert(pair.section('=', 0, 0), pair.section('=', 1));
    p.setProcessEnvironment(e);
    p.start(program, args);
    // A separate -2 keeps a missing program apart from one that crashed (-1).
    if (!p.waitForStarted(10000))
        return {-2, {}, program + QStringLiteral(" did not start")};
    p.write(input);
    // Closing the write channel gives the program end of file on its standard input, so one that
    // reads it does not wait for more.
    p.closeWriteChannel();
    p.waitForFinished(60000);
    // The exit code counts only on a normal exit; both streams are decoded as UTF-8.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// roff through groff as a terminal shows it, plain text; its warnings on err.
Ran Render(const QByteArray& roff)
{
    // -ww turns on every groff warning, so any warning lands on err, where roffRendersTheTexts
    // expects nothing; -P-cbou and GROFF_NO_SGR=1 keep bold and underline out of the text, and
    // -rLL=200n gives a wide line so fewer phrases are cut.
    return RunProgram(QStringLiteral("groff"), {"-man", "-k", "-ww", "-Tutf8", "-P-cbou", "-rLL=200n"}, roff,
                      {"GROFF_NO_SGR=1"});
}

// A page of two commands whose texts hold what roff and the terminal must not take for
// something else.
const TPage& Fixture()
{
    // Built once and returned by reference; a test that needs other options copies it, as
    // virtualBlockOptionsAsInTheManual does. Every text has a null key, so
    // everyTextInBothLanguages would skip it. The text of "lire" begins with a dot, which a roff
    // line reads as a request, and holds a quote, backslashes, "-n", a hyphenated word and French
    // spacing; "ecrire" has no exits of its own, so its help falls back on the page's; the last
    // field shows as "autre(1)".
    static const TPage page{
        "outil",
        {nullptr, "un outil d'essai"},
        {{nullptr, "[options] COMMANDE"}},
        {nullptr, "Premier paragraphe.\nSecond paragraphe."},
        {{"lire",
          {nullptr, "lire FICHIER [--vite]"},
          {nullptr, "lit un fichier"},
          {nullptr, ".cache est lu, 'a' aussi ; C:\\temp\\x et -n aussi.\nUn pseudo-terminal « marche »."},
          {{"--vite", {}, {nullptr, "sans attendre"}}},
          {{0, {nullptr, "lu"}}, {1, {nullptr, "pas lu"}}}},
         {"ecrire", {nullptr, "ecrire"}, {nullptr, "écrit"}, {}, {}, {}}},
        {{"--port", {nullptr, "NOM"}, {nullptr, "le port"}}},
        {{0, {nullptr, "succès"}}, {2, {nullptr, "mauvais usage"}}},
        {},
        {"autre"},
    };
    return page;
}

// Every text of a page, with what holds it.
void ForEachText(const TPage& page, const std::function<void(const TText&)>& f)
{
    // The value of an option is visited even when empty, as for --vite; callers must accept a text
    // with a null key.
    auto options = [&](const std::vector<TOption>& list) {
        for (const TOption& o : list) {
            f(o.Value);
            f(o.Text);
        }
    };
    auto exits = [&](const std::vector<TExit>& list) {
        for (const TExit& e : list)
            f(e.Text);
    };
    // The option names and command names are plain strings, not texts, so f never sees them.
    f(page.Summary);
    f(page.Text);
    for (const TText& t : page.Synopsis)
        f(t);
    for (const TCommand& c : page.Commands) {
        f(c.Synopsis);
        f(c.Summary);
        f(c.Text);
        options(c.Options);
        exits(c.Exits);
    }
    options(page.Options);
    exits(page.Exits);
    for (const TSection& s : page.Sections) {
        f(s.Heading);
        f(s.Text);
        for (const TItem& i : s.Items) {
            f(i.Term);
            f(i.Text);
        }
    }
}

// One section of the built Dico.ini, keys lowered so that lookups with a lowered TText key match
// whatever case the file uses; try_emplace keeps the first of two keys that differ only in case.
std::map<QString, QString> Section(const char* name)
{
    std::map<QString, QString> entries;
    for (const auto& [key, value] : TIniFile(kBin + QStringLiteral("/Dico.ini")).ReadSection(name))
        entries.try_emplace(FromCp1252(key).toLower(), FromCp1252(value));
    return entries;
}

// The manual's French texts that the English section does not share: none of them may show
// in English.
QStringList FrenchOnlyManualTexts()
{
    // Only the manual's keys (those starting "man" or "usagecli") count. A value is cut at its
    // placeholders (%1 to %9) and at the two characters backslash-n by which the file writes a
    // line break; e.g. "usage : %1\ncommandes" gives "usage :" and "commandes". Pieces shorter
    // than three characters or without a letter are dropped, so punctuation and stray words cannot
    // make a false hit.
    const auto pieces = [](const std::map<QString, QString>& section) {
        QSet<QString> out;
        for (const auto& [key, value] : section)
            if (key.startsWith(QLatin1String("man")) || key.startsWith(QLatin1String("usagecli")))
                for (const QString& piece : value.split(QRegularExpression(QStringLiteral("%\\d|\\\\n")))) {
                    const QString p = piece.trimmed();
                    if (p.size() >= 3 && p.contains(QRegularExpression(QStringLiteral("\\p{L}"))))
                        out << p;
                }
        return out;
    };
    // A French piece is kept only if no English piece is exactly the same, so text both languages
    // share, such as option names, is not reported.
    const QSet<QString> english = pieces(Section("LANGUE1"));
    QStringList french;
    for (const QString& p : pieces(Section("LANGUE0")))
        if (!english.contains(p))
            french << p;
    return french;
}

// Settings that choose a language, for ziv8o5 --settings.
QString SettingsOfLanguage(const QTemporaryDir& dir, int langue)
{
    // Copies the shipped settings with every "PAYS=0" turned into the wanted language; the copy
    // lives in dir, so the path is usable only while dir exists.
    QFile shipped(kBin + QStringLiteral("/ParamZIV8O5.INI"));
    shipped.open(QIODevice::ReadOnly);
    QByteArray s = shipped.readAll();
    s.replace(QByteArray("PAYS=0"), "PAYS=" + QByteArray::number(langue));
    const QString path = dir.filePath(QStringLiteral("settings%1.INI").arg(langue));
    QFile out(path);
    out.open(QIODevice::WriteOnly);
    out.write(s);
    return path;
}

QString Cli() { return kBin + QStringLiteral("/ziv8o5"); }

// The commands that ziv8o5 --help lists (two blanks, then the word).
QStringList ListedCommands(const QString& help, const QString& heading)
{
    // The block runs from the line after the heading to the first blank line; no heading gives an
    // empty list. A line with exactly two leading blanks is an entry, deeper ones continue a
    // description: "  lire    lit un fichier" gives "lire".
    const QString block = help.section(heading + QLatin1Char('\n'), 1).section(QStringLiteral("\n\n"), 0, 0);
    QStringList words;
    for (const QString& line : block.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("  ")) && line.size() > 2 && line[2] != ' ')
            words << line.mid(2).section(' ', 0, 0);
    return words;
}

} // namespace

// In-process tests of the layout functions and of the three manuals' data; the class below runs
// the built programs and pages instead.
class ManualTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test: with no dictionary the texts come out in the code's French, which
    // every expectation below is written in.
    void init() { SetCurrentDico(nullptr); }

    void wrap_data()
    {
        // clang-format off
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("expected");
        // Wrap(text, 4, 2, width): four blanks before the first line, two before each following
        // one, width counting the blanks.
        QTest::newRow("fits") << "un deux trois" << 20 << "    un deux trois";
        // "    un deux" is 11 wide and " trois" would make it 17, more than 14, so the line is
        // cut; "  trois quatre" is exactly 14 and fits.
        QTest::newRow("cut, hanging indent") << "un deux trois quatre" << 14 << "    un deux\n  trois quatre";
        QTest::newRow("word longer than the line stays whole") << "x abcdefghijklmnop y" << 10
                                                               << "    x\n  abcdefghijklmnop\n  y";
        // "    aaaa bbbb" is 13 and would fit, but " ;" cannot open the next line, so "bbbb" goes
        // down with it.
        QTest::newRow("French ; never starts a line") << "aaaa bbbb ; cccc" << 13 << "    aaaa\n  bbbb ; cccc";
        // "« bb »" moves as one word; its blanks do not count as break points.
        QTest::newRow("guillemets keep their word") << "aaaa « bb » c" << 12 << "    aaaa\n  « bb » c";
        // A line break in the text starts a new line with the two-blank indent, not the four-blank
        // one.
        QTest::newRow("paragraphs") << "un\ndeux trois" << 40 << "    un\n  deux trois";
        // clang-format on
    }
    void wrap()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QString, expected);
        QCOMPARE(Wrap(text, 4, 2, width), expected);
    }

    void roffEscape_data()
    {
        // clang-format off
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // \& is a zero-width mark that stops roff from reading the line as a request; it is needed
        // only at the start.
        QTest::newRow("leading dot") << ".cache" << "\\&.cache";
        QTest::newRow("leading quote") << "'a'" << "\\&'a'";
        QTest::newRow("dot inside") << "a .b" << "a .b";
        // \e is roff's printable backslash; a bare backslash would start an escape and be lost.
        QTest::newRow("backslash") << "C:\\temp" << "C:\\etemp";
        // A hyphen that opens an option, even after '[', becomes \- so it shows as a plain minus;
        // one inside a word stays.
        QTest::newRow("options") << "--port et -h, [--json]" << "\\-\\-port et \\-h, [\\-\\-json]";
        QTest::newRow("hyphen in a word") << "pseudo-terminal" << "pseudo-terminal";
        QTest::newRow("French punctuation") << "a ; b : « c » !" << "a\\ ; b\\ : «\\ c\\ »\\ !";
        QTest::newRow("no-break space") << QString::fromUtf8("12\u00A0V") << "12\\ V";
        QTest::newRow("accents stay UTF-8") << QString::fromUtf8("été") << QString::fromUtf8("été");
        // clang-format on
    }
    void roffEscape()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(RoffEscape(text), expected);
    }

    // The list gives one line per command; a command's help gives its own options, then
    // the common ones, and the page's exit statuses when it has none of its own.
    void helpTexts()
    {
        const QString help = HelpText(Fixture());
        QVERIFY2(help.startsWith("usage : outil [options] COMMANDE\n"), qPrintable(help));
        QCOMPARE(ListedCommands(help, "Commandes :"), QStringList({"lire", "ecrire"}));
        QVERIFY2(help.contains("  lire    lit un fichier\n"), qPrintable(help));
        // The page's own text belongs to the manual page, not to --help.
        QVERIFY2(!help.contains("Premier paragraphe"), qPrintable(help)); // described by the page
        QVERIFY2(help.contains("  --port NOM  le port\n"), qPrintable(help));

        const QString lire = CommandHelp(Fixture(), Fixture().Commands[0]);
        // The summary "lit un fichier" is shown capitalised and with a full stop after the usage
        // line.
        QVERIFY2(lire.startsWith("usage : outil [options] lire FICHIER [--vite]\nLit un fichier.\n"), qPrintable(lire));
        QVERIFY2(lire.contains("Options :\n  --vite  sans attendre\n"), qPrintable(lire));
        QVERIFY2(lire.contains("Options communes :\n  --port NOM  le port\n"), qPrintable(lire));
        // "lire" has exits of its own, so the page's are left out.
        QVERIFY2(lire.contains("  1  pas lu\n") && !lire.contains("mauvais usage"), qPrintable(lire));
        const QString ecrire = CommandHelp(Fixture(), Fixture().Commands[1]);
        QVERIFY2(ecrire.contains("  2  mauvais usage\n"), qPrintable(ecrire));

        const QString usage = UsageText(Fixture());
        // The short usage joins the commands' synopses with " | ".
        QVERIFY2(usage.contains("commandes : lire FICHIER [--vite] | ecrire\noptions : --port NOM\n"),
                 qPrintable(usage));
    }

    // What roff shows is the text as written: no line taken for a request, no backslash
    // lost, no warning.
    void roffRendersTheTexts()
    {
        const Ran shown = Render(RoffPage(Fixture()));
        QCOMPARE(shown.err, QString());
        QCOMPARE(shown.code, 0);
        // simplified() folds groff's line breaks and indentation into single blanks, so each
        // phrase can be found whole.
        const QString text = shown.out.simplified();
        for (const char* expected : {"outil - un outil d'essai", "Premier paragraphe.", "Second paragraphe.",
                                     ".cache est lu, 'a' aussi ; C:\\temp\\x et -n aussi.",
                                     "Un pseudo-terminal « marche ».", "outil [options] lire FICHIER [--vite]",
                                     "Lit un fichier.", "--vite sans attendre", "--port NOM le port", "autre(1)"})
            QVERIFY2(text.contains(QString::fromUtf8(expected)), qPrintable(expected + QStringLiteral("\n") + text));
        // The raw roff must hold one .SS subsection per command, in the page's order.
        const QStringList subsections = QString::fromUtf8(RoffPage(Fixture()))
                                            .split('\n')
                                            .filter(QRegularExpression("^\\.SS "))
                                            .replaceInStrings(".SS ", "");
        QCOMPARE(subsections, QStringList({"lire", "ecrire"}));
    }

    // Every text of the three manuals has its key in both languages of the shipped
    // dictionary, and the French one is the code's: no English reader gets French.
    void everyTextInBothLanguages_data()
    {
        // clang-format off
        QTest::addColumn<int>("which");
        QTest::newRow("ziv8o5") << 0;
        QTest::newRow("ParamZIV8O5") << 1;
        QTest::newRow("ziv_virtual_block") << 2;
        // clang-format on
    }
    void everyTextInBothLanguages()
    {
        QFETCH(int, which);
        // which picks the manual, in the order of the rows above.
        const TPage& page = which == 0 ? cli::CliManual() : which == 1 ? ToolManual() : sim::VirtualBlockManual();
        const auto french = Section("LANGUE0");
        const auto english = Section("LANGUE1");
        QStringList faults;
        ForEachText(page, [&](const TText& t) {
            // A text without a key is not in the dictionary and is not checked.
            if (!t.Key)
                return;
            const QString key = QString::fromLatin1(t.Key).toLower();
            // The dictionary writes a line break as the two characters backslash-n, so the code's
            // text is written the same way before the exact comparison.
            const QString code = QString::fromUtf8(t.French).replace('\n', QStringLiteral("\\n"));
            if (!french.count(key) || french.at(key) != code)
                faults << QStringLiteral("%1: French \"%2\" in Dico.ini, \"%3\" in the code")
                              .arg(t.Key, french.count(key) ? french.at(key) : QString(), code);
            if (!english.count(key) || english.at(key).isEmpty())
                faults << QStringLiteral("%1: no English text").arg(t.Key);
        });
        // All faults of the page are gathered first, so one run names every missing or differing
        // key.
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }

    // The virtual block's option table and its manual name the same options in the same
    // order, with a value where one is taken; a drift is named.
    void virtualBlockOptionsAsInTheManual_data()
    {
        using TKind = sim::TBlockOption::TKind;
        // Value takes a value, Switch none; the rows name a value with {nullptr, "N"} and none
        // with {}.
        const sim::TBlockOption baud{"--baud", TKind::Value, nullptr};
        const sim::TBlockOption silent{"--silent", TKind::Switch, nullptr};
        const sim::TBlockOption help{"--help, -h", TKind::Help, nullptr};
        const TOption baudRow{"--baud", {nullptr, "N"}, {nullptr, "la vitesse"}};
        const TOption silentRow{"--silent", {}, {nullptr, "muet"}};
        const TOption helpRow{"--help, -h", {}, {nullptr, "ce mode d'emploi"}};
        // clang-format off
        QTest::addColumn<std::vector<sim::TBlockOption>>("options");
        QTest::addColumn<std::vector<TOption>>("rows");
        QTest::addColumn<QString>("difference"); // what the difference says; "" none
        QTest::newRow("the program's") << sim::BlockOptions() << sim::VirtualBlockManual().Options << "";
        QTest::newRow("alike") << std::vector{baud, silent, help} << std::vector{baudRow, silentRow, helpRow} << "";
        // The first position that differs is named: the table has --silent second where the manual
        // has --help, -h.
        QTest::newRow("a row missing") << std::vector{baud, silent, help} << std::vector{baudRow, helpRow}
                                       << "the table has --silent where the manual has --help, -h";
        QTest::newRow("an option missing") << std::vector{baud, help} << std::vector{baudRow, silentRow, helpRow}
                                           << "the table has --help, -h where the manual has --silent";
        QTest::newRow("another order") << std::vector{silent, baud, help} << std::vector{baudRow, silentRow, helpRow}
                                       << "the table has --silent where the manual has --baud";
        // When all shared positions agree, the longer list's next entry is named.
        QTest::newRow("last row missing") << std::vector{baud, silent} << std::vector{baudRow}
                                          << "the option --silent has no row in the manual";
        QTest::newRow("last option missing") << std::vector{baud} << std::vector{baudRow, silentRow}
                                             << "the manual's row --silent has no option in the table";
        QTest::newRow("value not named") << std::vector{baud} << std::vector{TOption{"--baud", {}, {nullptr, "x"}}}
                                         << "--baud takes a value that the manual does not name";
        QTest::newRow("value named") << std::vector{silent} << std::vector{TOption{"--silent", {nullptr, "N"}, {nullptr, "x"}}}
                                     << "--silent takes no value, the manual names one";
        // clang-format on
    }
    void virtualBlockOptionsAsInTheManual()
    {
        QFETCH(std::vector<sim::TBlockOption>, options);
        QFETCH(std::vector<TOption>, rows);
        QFETCH(QString, difference);
        TPage page = Fixture();
        page.Options = rows;
        // The copied page carries the row's options; contains() lets the message say more than the
        // expected part.
        const QString found = sim::OptionsDifference(options, page);
        if (difference.isEmpty())
            QVERIFY2(found.isEmpty(), qPrintable(found));
        else
            QVERIFY2(found.contains(difference), qPrintable(found));
    }
};

// Runs the built programs, groff and man as processes; needs the build's output in kBin and kMan.
class ManualProgramsTest : public QObject {
    Q_OBJECT
private slots:
    // Asked for, the help is on the standard output with status 0; wrong use gives the
    // short usage on the error output with status 2.
    void cliHelp_data()
    {
        // clang-format off
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("langue");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("out"); // what the standard output starts with; "" none
        QTest::addColumn<QString>("err"); // what the error output holds; "" none
        QTest::newRow("--help") << QStringList{"--help"} << 0 << 0 << "usage : ziv8o5 [options] COMMANDE" << "";
        QTest::newRow("-h") << QStringList{"-h"} << 0 << 0 << "usage : ziv8o5 [options] COMMANDE" << "";
        QTest::newRow("help") << QStringList{"help"} << 0 << 0 << "usage : ziv8o5 [options] COMMANDE" << "";
        QTest::newRow("help flash") << QStringList{"help", "flash"} << 0 << 0
                                    << "usage : ziv8o5 [options] flash FICHIER.KRV [--loop] [--json]" << "";
        QTest::newRow("flash --help") << QStringList{"flash", "--help"} << 0 << 0
                                      << "usage : ziv8o5 [options] flash FICHIER.KRV" << "";
        // --help after the operands still gives the command's help with status 0.
        QTest::newRow("with operands") << QStringList{"pdf", "a.KRV", "b.pdf", "--help"} << 0 << 0
                                       << "usage : ziv8o5 [options] pdf FICHIER.KRV SORTIE.pdf" << "";
        QTest::newRow("English") << QStringList{"--help"} << 1 << 0 << "usage: ziv8o5 [options] COMMAND" << "";
        QTest::newRow("English command") << QStringList{"read", "--help"} << 1 << 0
                                         << "usage: ziv8o5 [options] read OUTPUT.KRV\nReads the block's program" << "";
        QTest::newRow("unknown command") << QStringList{"help", "nothing"} << 0 << 2 << "" << "usage : ziv8o5";
        // An unknown command with --help gives the short usage, with its command list, on the
        // error output.
        QTest::newRow("unknown command, --help") << QStringList{"nothing", "--help"} << 0 << 2 << "" << "commandes :";
        QTest::newRow("two commands") << QStringList{"help", "flash", "bits"} << 0 << 2 << "" << "usage : ziv8o5";
        QTest::newRow("unknown option") << QStringList{"--help", "--nothing"} << 0 << 2 << "" << "usage : ziv8o5";
        QTest::newRow("wrong use, English") << QStringList{"records"} << 1 << 2 << "" << "commands: records FILE.KRV";
        // clang-format on
    }
    void cliHelp()
    {
        QFETCH(QStringList, args);
        QFETCH(int, langue);
        QFETCH(int, code);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QTemporaryDir dir;
        // --settings comes first, so the language is set before the arguments are read.
        const Ran r = RunProgram(Cli(), QStringList{"--settings", SettingsOfLanguage(dir, langue)} + args);
        QCOMPARE(r.code, code);
        // An empty expectation means that stream must be empty, not merely unchecked.
        if (out.isEmpty())
            QVERIFY2(r.out.isEmpty(), qPrintable(r.out));
        else
            QVERIFY2(r.out.startsWith(out), qPrintable(r.out));
        if (err.isEmpty())
            QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
        else
            QVERIFY2(r.err.contains(err), qPrintable(r.err));
    }

    // The list of ziv8o5 --help, the commands that have a help of their own and the
    // subsections of the manual page are the same, in both languages.
    void cliCommandsEverywhere_data()
    {
        // clang-format off
        QTest::addColumn<int>("langue");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("page");
        QTest::newRow("French") << 0 << "Commandes :" << "man1/ziv8o5.1";
        QTest::newRow("English") << 1 << "Commands:" << "en/man1/ziv8o5.1";
        // clang-format on
    }
    void cliCommandsEverywhere()
    {
        QFETCH(int, langue);
        QFETCH(QString, heading);
        QFETCH(QString, page);
        QTemporaryDir dir;
        const QString settings = SettingsOfLanguage(dir, langue);
        const QStringList listed = ListedCommands(RunProgram(Cli(), {"--settings", settings, "--help"}).out, heading);
        // The order counts: the list, the page's subsections and this one must agree position by
        // position.
        QCOMPARE(listed,
                 QStringList({"records", "flash", "read", "voltage", "bits", "pdf", "test", "compare", "why", "ports",
                              "history", "release"}));
        QFile roff(kMan + QLatin1Char('/') + page);
        QVERIFY2(roff.open(QIODevice::ReadOnly), qPrintable(roff.fileName()));
        QStringList subsections;
        for (const QByteArray& line : roff.readAll().split('\n'))
            if (line.startsWith(".SS "))
                subsections << QString::fromUtf8(line.mid(4));
        QCOMPARE(subsections, listed);
        for (const QString& command : listed) {
            const Ran r = RunProgram(Cli(), {"--settings", settings, command, "--help"});
            QCOMPARE(r.code, 0);
            // The command's name after a blank, as in the usage line, shows the help is its own.
            QVERIFY2(r.out.contains(QLatin1Char(' ') + command), qPrintable(r.out));
        }
    }

    // Each built page renders through man without a warning, names itself for whatis,
    // and the English ones hold no French text of the manual.
    void pagesRender_data()
    {
        // clang-format off
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("name");
        for (const char* program : {"ziv8o5", "ParamZIV8O5", "ziv_virtual_block"}) {
            // The French pages head their name section "NOM", the English ones "NAME".
            QTest::addRow("%s, French", program) << QStringLiteral("man1/%1.1").arg(program) << "NOM";
            QTest::addRow("%s, English", program) << QStringLiteral("en/man1/%1.1").arg(program) << "NAME";
            // clang-format on
        }
    }
    void pagesRender()
    {
        QFETCH(QString, page);
        QFETCH(QString, name);
        const QString path = kMan + QLatin1Char('/') + page;
        // A fixed width and plain UTF-8 text keep the output the same on every machine.
        const QStringList env{"LC_ALL=C.UTF-8", "MANWIDTH=80", "MAN_KEEP_FORMATTING=", "GROFF_NO_SGR=1"};
        // -l reads the given file instead of searching the manual path; --warnings has man report
        // groff's warnings, so err must stay empty.
        const Ran shown = RunProgram(QStringLiteral("man"), {"--warnings", "-l", path}, {}, env);
        QCOMPARE(shown.err, QString());
        QCOMPARE(shown.code, 0);
        // The heading on a line of its own, then the indented page name, " - " and a description:
        // e.g. "NAME" then "       ziv8o5 - ...", the form whatis reads.
        QVERIFY2(shown.out.contains(
                     QRegularExpression(QStringLiteral("\n%1\n +%2 +- +\\S").arg(name, QFileInfo(page).baseName()))),
                 qPrintable(shown.out));
        // The compressed copy must be built beside each page.
        QVERIFY(QFileInfo::exists(path + QStringLiteral(".gz")));
        // Only the English pages are searched for the manual's French-only texts.
        if (name == QLatin1String("NAME"))
            for (const QString& french : FrenchOnlyManualTexts())
                QVERIFY2(!shown.out.simplified().contains(french), qPrintable(french));
    }

    // The other two programs: --help on the standard output, wrong use on the error output.
    void otherPrograms_data()
    {
        // clang-format off
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("ParamZIV8O5 --help") << "ParamZIV8O5" << QStringList{"--help"} << 0
                                            << "usage : ParamZIV8O5 [FICHIER.KRV]" << "";
        QTest::newRow("ParamZIV8O5 --man with no number") << "ParamZIV8O5" << QStringList{"--man", "x"} << 2 << ""
                                                          << "usage : ParamZIV8O5";
        QTest::newRow("ziv_virtual_block --help") << "ziv_virtual_block" << QStringList{"--help"} << 0
                                                  << "usage : ziv_virtual_block [OPTIONS]" << "";
        QTest::newRow("ziv_virtual_block wrong use") << "ziv_virtual_block" << QStringList{"--nothing"} << 2 << ""
                                                     << "usage : ziv_virtual_block [OPTIONS]";
        QTest::newRow("ziv_virtual_block bad value") << "ziv_virtual_block" << QStringList{"--count", "99"} << 2 << ""
                                                     << "ziv_virtual_block --help";
        // clang-format on
    }
    void otherPrograms()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, out);
        QFETCH(QString, err);
        // The offscreen platform lets the programs start where no display is available.
        const Ran r = RunProgram(kBin + QLatin1Char('/') + program, args, {}, {"QT_QPA_PLATFORM=offscreen"});
        QCOMPARE(r.code, code);
        QVERIFY2(out.isEmpty() ? r.out.isEmpty() : r.out.startsWith(out), qPrintable(r.out));
        QVERIFY2(err.isEmpty() ? r.err.isEmpty() : r.err.contains(err), qPrintable(r.err));
    }
};

ZIV_TEST(ManualTest)
ZIV_TEST(ManualProgramsTest)
#include "ManualTest.moc"
