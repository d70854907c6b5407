/*
 * Turns the argument list into a TCliOptions in one left-to-right pass: each option either sets a
 * flag or takes the next argument as its value, and every other argument not starting with "--" is
 * kept in Words, with the command word first. Faults never stop the pass; they only set WrongUse,
 * so the caller gets every option given and decides what to refuse. HistoryOptions and
 * ReleaseOptions record that an option of that group appeared, so a command can check that its
 * options belong to it.
 */
#include "cli/CliOptions.h"

namespace ziv::cli {

namespace {

// "RAZ,ECRITURE": the download's two fixed pauses in ms.
bool ParsePauses(const QString& text, TTransferOptions* options)
{
    // Exactly two comma-separated fields are needed: "100,50" gives 100 and 50, while "100" or
    // "100,50,20" leaves both pauses untouched and fails, because ok1 and ok2 stay false.
    const QStringList p = text.split(',');
    bool ok1 = false, ok2 = false;
    if (p.size() == 2) {
        options->ResetPauseMs = p[0].toInt(&ok1);
        options->WritePauseMs = p[1].toInt(&ok2);
    }
    return ok1 && ok2;
}

} // namespace

TCliOptions ParseOptions(const QStringList& args, const QString& settingsPath)
{
    TCliOptions o;
    o.SettingsPath = settingsPath;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // An option that takes a value but is the last argument fails this test and falls through
        // to the startsWith("--") branch, so it becomes wrong use instead of reading past the
        // list.
        const bool hasValue = i + 1 < args.size();
        if (a == "--help" || a == "-h") {
            o.Help = true;
        } else if (a == "--port" && hasValue) {
            // Port keeps only the last --port, while Ports keeps every one in order, so "--port A
            // --port B" gives Port B and Ports [A, B].
            o.Port = args[++i];
            o.Ports << o.Port;
        } else if (a == "--operator" && hasValue) {
            o.Operator = args[++i].trimmed();
            if (o.Operator.isEmpty())
                o.WrongUse = true;
        } else if (a == "--settings" && hasValue) {
            o.SettingsPath = args[++i];
        } else if (a == "--log" && hasValue) {
            o.Transfer.LogPath = args[++i];
        } else if (a == "--wait" && hasValue) {
            bool ok = false;
            o.WaitSeconds = args[++i].toInt(&ok);
            if (!ok || o.WaitSeconds < 0)
                o.WrongUse = true;
        } else if (a == "--pauses" && hasValue) {
            if (!ParsePauses(args[++i], &o.Transfer))
                o.WrongUse = true;
        } else if (a == "--junit" && hasValue) {
            o.JUnitPath = args[++i];
        } else if (a == "--man" && hasValue) {
            bool ok = false;
            o.ManLanguage = args[++i].toInt(&ok);
            if (!ok || o.ManLanguage < 0)
                o.WrongUse = true;
        } else if (a == "--watch") {
            o.Watch = true;
        } else if (a == "--probe") {
            o.Probe = true;
        } else if (a == "--verbose") {
            o.Verbose = true;
        } else if (a == "--loop") {
            o.Loop = true;
        } else if (a == "--json") {
            o.Json = true;
        } else if ((a == "--serial" || a == "--program" || a == "--sha" || a == "--since" || a == "--until" ||
                    a == "--result" || a == "--station") &&
                   hasValue) {
            const QString value = args[++i];
            // --sha and --program both fill Program, and a second one of either over a non-empty
            // value is wrong use; every other filter here simply takes the later value.
            QString* field = a == "--serial"         ? &o.Serial
                : (a == "--program" || a == "--sha") ? &o.Program
                : a == "--since"                     ? &o.Since
                : a == "--until"                     ? &o.Until
                : a == "--result"                    ? &o.Result
                                                     : &o.Station;
            // --program and --sha name the same thing: one of them only.
            if (field == &o.Program && !o.Program.isEmpty())
                o.WrongUse = true;
            *field = value;
            o.HistoryOptions = true;
        } else if (a == "--csv") {
            o.Csv = true;
            o.HistoryOptions = true;
        } else if (a == "--push") {
            o.Push = true;
            o.HistoryOptions = true;
        } else if ((a == "--note" || a == "--revoke") && hasValue) {
            (a == "--note" ? o.Note : o.Revoke) = args[++i];
            o.ReleaseOptions = true;
        } else if (a == "--list") {
            o.List = true;
            o.ReleaseOptions = true;
        } else if (a == "--verify") {
            o.Verify = true;
            o.HistoryOptions = true;
        } else if (a.startsWith("--")) {
            // Only the "--" prefix is caught here: a single-dash word other than -h, such as a
            // negative number, goes to Words as an operand.
            o.WrongUse = true;
        } else {
            o.Words << a;
        }
    }
    return o;
}

} // namespace ziv::cli
