#pragma once
// The manual of the three programs: for each, a table of its synopsis, description,
// options, commands and exit codes, whose texts come from the dictionary in the tool's
// language (the French text of the code when the dictionary lacks a key). The same table
// gives what `--help` prints and the manual page (roff) that the build makes with the
// hidden option `--man LANGUE`.
//
// In a text, "\n" (a backslash and an n, as Dico.ini holds it, or a line break in the
// code's French) starts a new paragraph.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace ziv::manual {

// A text of the manual: its key in the dictionary and its French text; without a key, a
// text that no language changes (a file name).
struct TText {
    const char* Key = nullptr;
    const char* French = nullptr;

    bool IsEmpty() const { return !French || !*French; }
    // The text in the current dictionary's language, its "\n" made line breaks.
    QString Text() const;
};

// An option: its flag, the name of its value ("" for none) and what it does.
struct TOption {
    const char* Flag;
    TText Value;
    TText Text;
};

// An exit status and when a program or command ends with it.
struct TExit {
    int Code;
    TText Text;
};

// A term and what it means (a command read on standard input, a file...).
struct TItem {
    TText Term;
    TText Text;
};

// A section of its own (files, standard input...): a heading, a text, a list of items.
struct TSection {
    TText Heading;
    TText Text;
    std::vector<TItem> Items;
};

// A command of a program that has several: `program [options] Synopsis`, the synopsis
// starting with the command's word.
struct TCommand {
    const char* Word;
    TText Synopsis;
    TText Summary; // one short line, for the list of commands
    TText Text; // the whole description
    std::vector<TOption> Options; // its own options (the common ones are the page's)
    std::vector<TExit> Exits; // its exit statuses; none: the page's
};

// The manual of one program.
struct TPage {
    const char* Program;
    TText Summary; // what the program is, in a few words (the page's NAME line)
    std::vector<TText> Synopsis; // the ways to call it, each after the program's name
    TText Text;
    std::vector<TCommand> Commands;
    std::vector<TOption> Options; // with commands: the options that all of them take
    std::vector<TExit> Exits;
    std::vector<TSection> Sections;
    std::vector<const char*> SeeAlso; // other pages of section 1
};

const TCommand* FindCommand(const TPage& page, const QString& word);

// What `program --help` prints: the synopsis, the description (for a program without
// commands) or the list of commands with one line each, the options and the exit codes.
QString HelpText(const TPage& page);
// What `program COMMAND --help` prints: everything about that command.
QString CommandHelp(const TPage& page, const TCommand& command);
// The short usage of a command line that cannot be run.
QString UsageText(const TPage& page);
// The manual page, in roff (man macros), in UTF-8 as its first line declares.
QByteArray RoffPage(const TPage& page);

// `text` cut into lines of at most width characters (a word longer than that stays
// whole), each after indent spaces, the first after firstIndent; paragraphs kept apart.
QString Wrap(const QString& text, int firstIndent, int indent, int width = 79);
// A text as roff reads it back: backslashes, option dashes, leading dots and quotes, and
// no-break spaces escaped.
QString RoffEscape(const QString& text);

// The hidden option that prints the manual page: `--man LANGUE`, LANGUE the dictionary's
// language number (0 French, 1 English). Gives the language, -1 when args (the program's
// arguments, its name left out) do not ask for it, -2 when its value is not a number.
int ManLanguage(const QStringList& args);
// Loads the dictionary's section of that language as the current dictionary and prints
// the page on standard output; the exit status: 0, or 1 (with a message) when the
// dictionary lacks that language, so that a build never installs a page without texts.
int PrintRoffPage(const TPage& page, const QString& dicoPath, int langue);

} // namespace ziv::manual
