// history: the flash records, from the server when the settings name one, else from the
// station's database; --push sends to the server what it does not have yet; --verify walks
// the records' chain.
#include "cli/CliConsole.h"
#include "cli/Commands.h"
#include "model/Dictionary.h"
#include "model/IniFile.h"
#include "records/RecordChain.h"
#include "records/RecordQuery.h"
#include "records/RecordSchema.h"
#include "records/RecordSender.h"
#include "records/RecordSettings.h"
#include "records/StationDatabase.h"

#include <QDir>

namespace ziv::cli {

namespace {

// A date of --since or --until: YYYY-MM-DD.
bool ParseDay(const QString& text, QDate* day)
{
    // An empty option counts as success and leaves the filter's date as it was
    // default-constructed, so a filter given no --since or --until keeps no bound on that side.
    if (text.isEmpty())
        return true;
    *day = QDate::fromString(text, Qt::ISODate);
    // Qt::ISODate parsing yields an invalid date for any other form, such as a day written 31/12
    // or a month 13, and that case exits through the message below.
    if (day->isValid())
        return true;
    Err(DicoText("DateInvalide", "Date invalide : « %1 » (AAAA-MM-JJ attendu).", text));
    return false;
}

// One line per record, fields joined by two spaces in the local 8-bit encoding: start time to the
// second, station, serial, program and result, then the reason only when it is not empty.
QByteArray HumanLine(const TFlashRecord& r)
{
    QStringList f;
    f << r.Start.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) << r.Station << r.Serial << r.Program << r.Result;
    if (!r.Reason.isEmpty())
        f << r.Reason;
    return f.join(QStringLiteral("  ")).toLocal8Bit() + '\n';
}

int Push(const TRecordSettings& settings)
{
    // Pushing needs a server to send to, so an empty server setting ends the command with 1 before
    // the station database is touched.
    if (settings.Server.isEmpty()) {
        Err(DicoText("HistoriquePasDeServeur",
                     "Aucun serveur dans [HISTORIQUE] SERVEUR du fichier de réglages : rien à envoyer."));
        return 1;
    }
    TRecordPusher pusher(settings.DatabasePath, settings.Server);
    QString error;
    qint64 sent = 0;
    const bool ok = pusher.Push(&error, &sent);
    // Pending is asked even after a failed push, but it may write into error only when the push
    // succeeded, so the push's own failure text is the one kept; a negative count is shown as "?".
    const qint64 left = pusher.Pending(ok ? &error : nullptr);
    Err(DicoText("HistoriqueEnvoyes", "%1 flashage(s) envoyé(s) au serveur, %2 en attente.", sent,
                 left < 0 ? QStringLiteral("?") : QString::number(left)));
    // Exit 1 whenever the push failed or records remain, e.g. 5 sent and 2 left gives 1; the error
    // text is printed only if one was set.
    if (!ok || left != 0) {
        if (!error.isEmpty())
            Err(error);
        return 1;
    }
    return 0;
}

// The chain of the station's records (of --station's on the server): the verdict, then
// what was walked.
int Verify(const TRecordSettings& settings, const QString& station)
{
    const TChainCheck check = VerifyRecordChain(settings, station);
    const int code = check.ExitCode();
    // Exit code 2 sends the verdict to stderr and skips the walk summary; any other code prints
    // the verdict on stdout, then one line for each side that was checked.
    if (code == 2) {
        Err(check.Verdict());
        return code;
    }
    Out(check.Verdict().toLocal8Bit() + '\n');
    if (check.Local.Checked)
        Out(DicoText("ChaineWalkPoste", "Base du poste : %1 flashage(s), dernier n° %2.", check.Local.Records,
                     check.Local.HeadSeq)
                .toLocal8Bit() +
            '\n');
    if (check.Server.Checked)
        Out(DicoText("ChaineWalkServeur", "Serveur, poste %1 : %2 flashage(s) numérotés, dernier n° reçu %3.",
                     check.Station, check.Server.Records, check.ServerHeadSeq)
                .toLocal8Bit() +
            '\n');
    return code;
}

} // namespace

int HistoryCommand(const TCliContext& context)
{
    const TCliOptions& o = context.Options;
    const TRecordSettings settings = ReadRecordSettings(TIniFile(o.SettingsPath));
    // Verify is tested before push, so a command line with both gets the --verify message; each
    // misuse exits 2 before any database is opened.
    if (o.Verify) {
        if (o.Push || o.Csv || o.Json || !o.Serial.isEmpty() || !o.Program.isEmpty() || !o.Since.isEmpty() ||
            !o.Until.isEmpty() || !o.Result.isEmpty()) {
            Err(DicoText("HistoriqueVerifSeul", "--verify ne se combine qu'avec --station."));
            return 2;
        }
        return Verify(settings, o.Station);
    }
    if (o.Push) {
        if (o.Csv || o.Json || !o.Serial.isEmpty() || !o.Program.isEmpty() || !o.Since.isEmpty() ||
            !o.Until.isEmpty() || !o.Result.isEmpty() || !o.Station.isEmpty()) {
            Err(DicoText("HistoriquePushSeul", "--push ne se combine avec aucun filtre ni format."));
            return 2;
        }
        return Push(settings);
    }
    if (o.Csv && o.Json) {
        Err(DicoText("HistoriqueUnFormat", "--csv ou --json, pas les deux."));
        return 2;
    }
    TRecordFilter filter;
    filter.Serial = o.Serial;
    filter.Program = o.Program;
    filter.Result = o.Result;
    filter.Station = o.Station;
    // The || stops at the first bad date, so --until is not checked when --since is already
    // invalid; either failure exits 2 after its message.
    if (!ParseDay(o.Since, &filter.Since) || !ParseDay(o.Until, &filter.Until))
        return 2;

    TSqlConnection connection;
    QString error;
    // A named server is read instead of the station's database, never both.
    const bool opened = settings.Server.isEmpty() ? connection.OpenStation(settings.DatabasePath, &error)
                                                  : connection.OpenServer(settings.Server, &error);
    if (!opened) {
        Err(error);
        return 1;
    }
    QSqlDatabase db = connection.Db();
    // Only the server's schema is brought up to date before reading; the station database is read
    // as it was opened.
    if (!settings.Server.isEmpty() && !BringRecordSchemaUpToDate(db, TRecordSide::Server, &error)) {
        Err(error);
        return 1;
    }
    QVector<TFlashRecord> records;
    if (!ReadRecords(db, filter, &records, &error)) {
        Err(error);
        return 1;
    }
    // The CSV header comes first, even when no record matches, with CR LF line ends; JSON lines
    // are written as RecordJsonLine returns them, with no newline added here.
    if (o.Csv)
        Out(RecordCsvHeader() + "\r\n");
    for (const TFlashRecord& r : records) {
        if (o.Csv)
            Out(RecordCsvLine(r) + "\r\n");
        else if (o.Json)
            Out(RecordJsonLine(r));
        else
            Out(HumanLine(r));
    }
    // No matching record is not an error: the command still exits 0.
    return 0;
}

} // namespace ziv::cli
