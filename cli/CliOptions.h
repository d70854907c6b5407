#pragma once
// The command line as the user typed it: the options and the words that are left.
#include "link/Transfer.h"

#include <QString>
#include <QStringList>

namespace ziv::cli {

struct TCliOptions {
    QString Port; // --port: "" keeps the settings file's (the last one given)
    QStringList Ports; // every --port, in order: flash runs one slot on each
    bool Loop = false; // --loop: flash block after block on each slot, until Ctrl-C
    bool Json = false; // --json: flash's events as JSON lines on standard output
    QString Operator; // --operator: who flashes, kept in every record ("": the login name)
    QString SettingsPath; // --settings, else the tool's settings file in use
    int WaitSeconds = 10; // --wait: how long the identification looks for the block
    TTransferOptions Transfer; // --log (LogPath) and --pauses (ResetPauseMs, WritePauseMs)
    bool Watch = false; // --watch
    QString JUnitPath; // --junit: test's results as JUnit XML
    bool Probe = false; // --probe: ports looks for the block on the ports
    bool Verbose = false; // --verbose: the line's figures at the end of the command
    bool Help = false; // --help or -h
    int ManLanguage = -1; // --man LANGUE (hidden, for the build): the manual page in that language
    bool WrongUse = false; // an unknown option or a value that is not valid
    QStringList Words; // the command word and its operands, in order
    // history: the records a filter keeps (--serial, --program or --sha, --since, --until,
    // --result, --station), as CSV (--csv) or JSON lines (--json); --push sends instead;
    // --verify checks the records' chain (of --station's records).
    QString Serial;
    QString Program;
    QString Since;
    QString Until;
    QString Result;
    QString Station;
    bool Csv = false;
    bool Push = false;
    bool Verify = false;
    bool HistoryOptions = false; // one of the options above was given
    // release: the note (--note), the digest to revoke (--revoke), the list (--list).
    QString Note;
    QString Revoke;
    bool List = false;
    bool ReleaseOptions = false; // one of the options above was given

    QString Command() const { return Words.value(0); }
    QStringList Operands() const { return Words.mid(1); }
};

// Reads the arguments (the program's name left out); settingsPath is the settings file
// when --settings does not name one. A later option overrides an earlier one; an option
// that is not known or lacks its value, and a value that is not valid, are wrong use.
TCliOptions ParseOptions(const QStringList& args, const QString& settingsPath);

} // namespace ziv::cli
