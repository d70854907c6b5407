// release: the released programs, where the settings keep them (the server when one is
// set, else the station's database). A program file is released by its digest, a release
// revoked by its digest or a prefix of it, with why; the list is printed.
#include "cli/CliConsole.h"
#include "cli/CliProgram.h"
#include "cli/Commands.h"
#include "link/ProgramDigest.h"
#include "link/ProgramImage.h"
#include "model/Dictionary.h"
#include "model/Digest.h"
#include "model/IniFile.h"
#include "records/FlashRecord.h"
#include "records/ReleaseList.h"
#include "station/ReleaseGate.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

namespace ziv::cli {

namespace {

// Who releases or revokes: the login's name.
QString Who()
{
    // The first of USER, USERNAME and LOGNAME that is set and not empty names the person; with
    // USER unset and USERNAME set, USERNAME wins. When none is set, the name of the home folder
    // stands in.
    for (const char* name : {"USER", "USERNAME", "LOGNAME"})
        if (const QString user = qEnvironmentVariable(name); !user.isEmpty())
            return user;
    return QDir::home().dirName();
}

// Converts the UTC time to local time and formats it as day/month/year hour:minute with the
// default locale.
QString LocalTime(const QDateTime& utc) { return QLocale().toString(utc.toLocalTime(), "dd/MM/yyyy HH:mm"); }

// A time that is not valid, such as a revocation that has no time, becomes an empty string instead
// of a formatted invalid date.
QString TimeText(const QDateTime& utc) { return utc.isValid() ? RecordTimeText(utc) : QString(); }

// Writes one compact JSON object per release, ending in a newline. Every key is written even when
// its value is empty, so a reader can count on the same fields for revoked and unrevoked releases.
QByteArray JsonLine(const TRelease& r)
{
    QJsonObject o;
    o["digest"] = r.Digest;
    o["name"] = r.Name;
    o["program_number"] = r.ProgramNumber;
    o["note"] = r.Note;
    o["released_by"] = r.ReleasedBy;
    o["released_at"] = TimeText(r.ReleasedAt);
    o["revoked_by"] = r.RevokedBy;
    o["revoked_at"] = TimeText(r.RevokedAt);
    o["revoke_note"] = r.RevokeNote;
    return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
}

QByteArray HumanLine(const TRelease& r)
{
    QStringList f;
    // The columns are short digest, name, program number, local release time, releaser and note,
    // joined by two spaces.
    f << ShortDigest(r.Digest) << r.Name << QString::number(r.ProgramNumber) << LocalTime(r.ReleasedAt) << r.ReleasedBy
      << r.Note;
    // The revocation text is appended only to revoked releases, so an active release has six
    // columns.
    if (r.Revoked())
        f << DicoText("LiberationListeRevoque", "révoqué le %1 par %2 : %3", LocalTime(r.RevokedAt), r.RevokedBy,
                      r.RevokeNote);
    return f.join(QStringLiteral("  ")).toLocal8Bit() + '\n';
}

// Reading can fail outright, or succeed with no source at all; both cases return 1. A list from
// the station's copy is still printed and returns 0, after a warning on standard error. The
// warning stays off standard output, so JSON output holds only release lines.
int List(const TRecordSettings& settings, bool json)
{
    TReleaseList list;
    QString error;
    if (!ReadReleaseList(settings, &list, &error)) {
        Err(error);
        return 1;
    }
    // None means the server gave no list and the station holds no copy, so there is nothing to
    // print.
    if (list.Source == TReleaseList::TSource::None) {
        Err(DicoText("LiberationListeJamaisRecue",
                     "Le serveur ne donne pas la liste des programmes libérés et ce poste n'en a aucune copie : %1",
                     list.ServerError));
        return 1;
    }
    // The warning gives the fetch time, its age relative to now and the server's error with its
    // whitespace collapsed.
    if (list.Source == TReleaseList::TSource::Copy)
        Err(DicoText("LiberationListeCopie", "Copie du poste : %1",
                     DicoText("LiberationCopieAgee", "liste des programmes libérés du %1, il y a %2 : %3",
                              LocalTime(list.FetchedAt), AgeInWords(list.FetchedAt, QDateTime::currentDateTimeUtc()),
                              list.ServerError.simplified())));
    for (const TRelease& r : list.Releases)
        Out(json ? JsonLine(r) : HumanLine(r));
    return 0;
}

int Revoke(const TRecordSettings& settings, const QString& digest, const QString& note)
{
    QString error;
    // The digest or prefix is passed on exactly as typed, and RevokeProgram resolves it.
    if (!RevokeProgram(settings, digest, Who(), note, &error)) {
        Err(error);
        return 1;
    }
    Err(DicoText("LiberationRevoquee", "Programme révoqué : %1 ; il n'est plus flashé.", digest));
    return 0;
}

// Reads Operands[0] without a check; ReleaseCommand only calls this when there is exactly one
// operand.
int Release(const TCliContext& context, const TRecordSettings& settings)
{
    const QString path = context.Operands[0];
    TProgramme programme;
    // A file that cannot be loaded ends with 2, the same code as wrong usage.
    if (!LoadProgram(path, programme))
        return 2;
    // What flash would refuse to send is no program to release: the checks of flash, then
    // the digest.
    TAdressage table;
    TRelease r;
    // When the flash checks fail, Digest stays empty and control falls to the incomplete-program
    // exit. When the checks pass but no digest comes out, the refusal reason is printed first,
    // then the same exit.
    if (LoadSendableProgram(path, context.Addressing, programme, table)) {
        r.Digest = ProgramDigest(programme, table);
        if (r.Digest.isEmpty())
            Err(DownloadRefusal(programme, table));
    }
    if (r.Digest.isEmpty()) {
        Err(DicoText("LiberationIncomplet", "%1 n'est pas libéré : le programme est incomplet.",
                     QFileInfo(path).fileName()));
        return 1;
    }
    r.Name = QFileInfo(path).fileName();
    r.ProgramNumber = HexToInt(programme.Parametres[0]);
    r.Note = context.Options.Note;
    r.ReleasedBy = Who();
    QString error;
    if (!ReleaseProgram(settings, r, &error)) {
        Err(error);
        return 1;
    }
    // The digest goes alone to standard output and the readable message to standard error, so a
    // script can capture the digest.
    Out(r.Digest.toLatin1() + '\n');
    Err(DicoText("LiberationFaite", "Programme libéré : %1 (%2), numéro %3.", r.Name, ShortDigest(r.Digest),
                 r.ProgramNumber));
    return 0;
}

} // namespace

// Usage errors return 2; otherwise the result comes from List, Revoke or Release. The checks run
// in this order: --list first, then --json (allowed only with --list), then --revoke, and last the
// file.
int ReleaseCommand(const TCliContext& context)
{
    const TCliOptions& o = context.Options;
    const TRecordSettings settings = ReadRecordSettings(TIniFile(o.SettingsPath));
    // True only for exactly one operand. Zero or two operands both count as no file, and reach the
    // "which program" error.
    const bool file = context.Operands.size() == 1;
    const auto wrong = [](const QString& why) {
        Err(why);
        return 2;
    };
    if (o.List) {
        if (file || !o.Revoke.isEmpty() || !o.Note.isEmpty())
            return wrong(DicoText("LiberationListeSeule", "--list ne se combine qu'avec --json."));
        return List(settings, o.Json);
    }
    if (o.Json)
        return wrong(DicoText("LiberationJsonListe", "--json ne va qu'avec --list."));
    if (!o.Revoke.isEmpty()) {
        if (file)
            return wrong(DicoText("LiberationRevoqueSansFichier",
                                  "--revoke nomme le programme par son empreinte : pas de fichier."));
        // The note is trimmed first, so a note made only of spaces is refused.
        if (o.Note.trimmed().isEmpty())
            return wrong(DicoText("RevocationSansNote", "Une révocation dit pourquoi : la note est obligatoire."));
        return Revoke(settings, o.Revoke, o.Note);
    }
    if (!file)
        return wrong(DicoText("LiberationQuoi", "Quel programme ? release FICHIER.KRV, --revoke EMPREINTE ou --list."));
    return Release(context, settings);
}

} // namespace ziv::cli
