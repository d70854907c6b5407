/*
 * Decides whether a program may be flashed by comparing its digest with the station's release
 * list. The gate owns a TReleaseWatch built from the settings' database path and server. Check
 * takes one snapshot from that watch per call and reads only that snapshot. FetchNow reads the
 * list through ReadReleaseList and succeeds only when the server itself answered. Refusal and
 * warning texts go through the dictionary with French defaults, and name the program, a short
 * digest and what to do.
 */
#include "station/ReleaseGate.h"

#include "link/ProgramDigest.h"
#include "link/ProgramImage.h"
#include "model/Dictionary.h"
#include "model/Digest.h"
#include "records/ReleaseWatch.h"

#include <QLocale>

namespace ziv {

namespace {

// Formats a UTC time in the station's local zone with the default locale, as day/month/year
// hours:minutes.
QString LocalTime(const QDateTime& utc) { return QLocale().toString(utc.toLocalTime(), "dd/MM/yyyy HH:mm"); }

// The copy of the server's list that the station uses, said with its time and age when the
// server could not be reached at the last try, or was not heard of for long; "" otherwise.
QString CopyWarning(const TReleaseSnapshot& s, const QDateTime& now)
{
    if (s.List.Source != TReleaseList::TSource::Copy)
        return {};
    // A fetch counts as failed only if the last try reported an error and came no earlier than the
    // last good fetch, so an error older than a newer good fetch is ignored.
    const bool failed = !s.Fetch.Error.isEmpty() && s.Fetch.TriedAt >= s.Fetch.FetchedAt;
    // Example: a copy fetched 720 s ago is past the 600 s limit and warns even with no fetch
    // error.
    const bool old = s.Fetch.FetchedAt.secsTo(now) > TReleaseGate::CopyOldAfterSeconds;
    if (!failed && !old)
        return {};
    const QString why =
        failed ? s.Fetch.Error.simplified() : DicoText("LiberationSansNouvelles", "pas de nouvelles du serveur depuis");
    return DicoText("LiberationCopieAgee", "liste des programmes libérés du %1, il y a %2 : %3",
                    LocalTime(s.Fetch.FetchedAt), AgeInWords(s.Fetch.FetchedAt, now), why);
}

// Why no program can be flashed: the station has no list to go by (the gate fails closed).
QString NoList(const TReleaseSnapshot& s)
{
    // A list that exists but cannot be read is told apart from a station that never received one.
    if (!s.Error.isEmpty())
        return DicoText("LiberationListeIlisible",
                        "aucun programme n'est flashé : la liste des programmes libérés de ce poste ne peut pas être "
                        "lue (%1)",
                        s.Error.simplified());
    return DicoText("LiberationJamaisRecue",
                    "aucun programme n'est flashé : ce poste n'a encore reçu aucune liste des programmes libérés "
                    "du serveur (%1) ; il la reçoit à son prochain contact avec le serveur",
                    s.Fetch.Error.isEmpty() ? DicoText("LiberationPasDeContact", "pas encore de contact")
                                            : s.Fetch.Error.simplified());
}

} // namespace

QString AgeInWords(const QDateTime& then, const QDateTime& now)
{
    // Seconds are clamped at zero, so a then later than now reads as under a minute. Example: 150
    // minutes gives 2 h, and 3000 minutes, past 48 h, gives 3000/1440 = 2 jours, with days
    // rounding down.
    const qint64 minutes = std::max<qint64>(then.secsTo(now), 0) / 60;
    if (minutes < 1)
        return DicoText("AgeMoinsUneMinute", "moins d'une minute");
    if (minutes < 60)
        return DicoText("AgeMinutes", "%1 min", minutes);
    if (minutes < 48 * 60)
        return DicoText("AgeHeures", "%1 h", minutes / 60);
    return DicoText("AgeJours", "%1 jours", minutes / (24 * 60));
}

// settings_ is declared before watch_, so it is already moved in when the watch reads its database
// path and server.
TReleaseGate::TReleaseGate(TRecordSettings settings)
    : settings_(std::move(settings))
    , watch_(std::make_unique<TReleaseWatch>(settings_.DatabasePath, settings_.Server))
{
}

// Defined here, where TReleaseWatch is a complete type, as the unique_ptr's deleter requires.
TReleaseGate::~TReleaseGate() = default;

bool TReleaseGate::FetchNow(QString* error)
{
    if (settings_.Server.isEmpty())
        return true; // the station's own list: nothing to fetch
    TReleaseList list;
    QString why;
    if (!ReadReleaseList(settings_, &list, &why)) {
        if (error)
            *error = why;
        return false;
    }
    // A list read from the station's copy or from nowhere means the server did not answer, so its
    // error is passed on.
    if (list.Source == TReleaseList::TSource::Server)
        return true;
    if (error)
        *error = list.ServerError;
    return false;
}

TReleaseVerdict TReleaseGate::Check(const TProgramme& programme, const TAdressage& adressage,
                                    const QString& programName) const
{
    // Computes the digest on each call; a caller checking many blocks can pass it once through the
    // other overload.
    return Check(programme, adressage, programName, ProgramDigest(programme, adressage));
}

TReleaseVerdict TReleaseGate::Check(const TProgramme& programme, const TAdressage& adressage,
                                    const QString& programName, const QString& digest) const
{
    TReleaseVerdict v;
    v.Digest = digest;
    // With releases not required, the verdict keeps its default Allowed of true and carries only
    // the digest.
    if (!Required())
        return v;
    // Set before any lookup, so every early return below refuses.
    v.Allowed = false;
    const QString name = programName.isEmpty() ? QStringLiteral("?") : programName;
    // Without a digest there is nothing to compare, so the refusal adds why the program cannot be
    // sent.
    if (v.Digest.isEmpty()) {
        v.Refusal = DicoText("LiberationSansEmpreinte",
                             "ce programme ne peut pas être envoyé tel quel, il n'a donc pas d'empreinte à comparer "
                             "aux programmes libérés : %1 (%2)",
                             name, DownloadRefusal(programme, adressage));
        return v;
    }
    // One snapshot serves the whole check, and the shared pointer keeps it alive even if the watch
    // moves on to a newer list.
    const std::shared_ptr<const TReleaseSnapshot> s = watch_->Now();
    if (s->List.Source == TReleaseList::TSource::None) {
        v.Refusal = NoList(*s);
        return v;
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString warning = CopyWarning(*s, now);
    const QString shown = ShortDigest(v.Digest);
    const TRelease* r = s->List.Find(v.Digest);
    // A found, unrevoked release allows the flash, carrying any warning about an aged copy.
    if (r && !r->Revoked()) {
        v.Allowed = true;
        v.Warning = warning;
        return v;
    }
    if (r) {
        v.Refusal = DicoText("LiberationRevoque",
                             "ce programme n'est plus libéré : %1 (%2) a été révoqué par %3 le %4 (« %5 ») ; à faire "
                             "libérer par le service qualité",
                             name, shown, r->RevokedBy, LocalTime(r->RevokedAt), r->RevokeNote);
    } else {
        // The program's number is read as hex from its first parameter. If a release of that
        // number exists, the refusal shows its digest and name, so the operator sees the file
        // changed since release.
        const int number = HexToInt(programme.Parametres[0]);
        const TRelease* same = s->List.LastOfNumber(number);
        v.Refusal = same
            ? DicoText("LiberationFichierChange",
                       "ce programme n'est pas libéré : %1 (%2) ; le programme libéré sous le numéro %3 "
                       "(K00) a l'empreinte %4 (%5) : le fichier a changé depuis sa libération ; à faire "
                       "libérer par le service qualité",
                       name, shown, number, ShortDigest(same->Digest), same->Name)
            : DicoText("LiberationAbsente",
                       "ce programme n'est pas libéré : %1 (%2) ; à faire libérer par le service qualité", name, shown);
    }
    // A list that may lack a recent release says so.
    if (!warning.isEmpty())
        v.Refusal += QStringLiteral(" (") + warning + QLatin1Char(')');
    return v;
}

} // namespace ziv
