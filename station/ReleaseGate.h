#pragma once
// The release gate: with [HISTORIQUE] LIBERATION=obligatoire, a program whose digest is not
// released, or was revoked, is flashed into no block. Every way of flashing asks it before
// anything is written to a block (the flasher before each block, on every slot; the
// developer's "Flasher le bloc"; the command line's flash). It reads the list where the
// station keeps it: its own list without a server, else its copy of the server's list,
// which the records' sender refreshes at each contact with the server. A station that
// never received a list refuses (the gate fails closed).
#include "model/ConfigSysteme.h"
#include "model/Programme.h"
#include "records/RecordSettings.h"

#include <QDateTime>
#include <QString>
#include <memory>

namespace ziv {

class TReleaseWatch;

struct TReleaseVerdict {
    bool Allowed = true;
    QString Digest; // the program's digest ("" for a program that cannot be sent)
    // Why it is refused, in French, naming the program, its digest and what to do ("ce
    // programme n'est pas libéré : … ; à faire libérer par le service qualité"); and, for a
    // file changed since its release, the digest of the released program of its number.
    QString Refusal;
    // Said beside an allowed flash: the list is the station's copy, fetched that long ago.
    QString Warning;
};

class TReleaseGate {
public:
    explicit TReleaseGate(TRecordSettings settings);
    ~TReleaseGate();
    TReleaseGate(const TReleaseGate&) = delete;
    TReleaseGate& operator=(const TReleaseGate&) = delete;

    // Whether the settings ask for released programs (else Check allows everything).
    bool Required() const { return settings_.ReleaseRequired; }
    // Fetches the server's list into the station's copy now (the command line before its
    // flash). Waits on the server: never on the window's thread. False, with why, when the
    // server could not give it (the copy stays as it was).
    bool FetchNow(QString* error = nullptr);
    // Whether programme (file name programName) may be flashed now. From any thread; reads
    // the station's list or copy, in well under a millisecond.
    TReleaseVerdict Check(const TProgramme& programme, const TAdressage& adressage, const QString& programName) const;
    // The same, with the program's digest already made (ProgramDigest of programme and
    // adressage): a station makes it once for all its blocks.
    TReleaseVerdict Check(const TProgramme& programme, const TAdressage& adressage, const QString& programName,
                          const QString& digest) const;

    // The copy of the server's list is said old (a Warning) past this age, even when its
    // last fetch did not fail.
    static constexpr qint64 CopyOldAfterSeconds = 600;

private:
    const TRecordSettings settings_;
    const std::unique_ptr<TReleaseWatch> watch_;
};

// How long ago, in words of the current dictionary ("2 h", "moins d'une minute").
QString AgeInWords(const QDateTime& then, const QDateTime& now);

} // namespace ziv
