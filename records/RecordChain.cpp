/*
 * Computes chain values and judges what a chain check found. ChainValue takes the database texts
 * of a record's chained columns from RecordValues, using positions that ChainedPositions works out
 * once. It hands them, with the previous value, to ChainOfFields, which writes each field after
 * its length and hashes the whole with HexSha256. TChainCheck gathers three results: the station's
 * walk, the server's walk and the comparison of heads. FirstBreak and FirstBroken pick the lowest
 * broken number among them, and ExitCode and Verdict are built on those two.
 */
#include "records/RecordChain.h"

#include "model/Dictionary.h"
#include "records/RecordSchema.h"
#include "records/StationDatabase.h"

#include <QVariantList>
#include <array>
#include <cstring>
// The low-level SHA-256 functions, deprecated in OpenSSL 3 in favour of EVP but kept.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/sha.h>
#include <vector>

namespace ziv {

namespace {

// The lower-case hexadecimal SHA-256 of bytes. OpenSSL's own SHA-256 functions, not its EVP
// interface: they allocate nothing, where EVP keeps a state per thread that a thread ending
// at the wrong moment leaves behind, and they are as fast (a walk hashes a million records).
QByteArray HexSha256(const char* bytes, size_t size)
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256_CTX ctx;
    SHA256_Init(&ctx);
    SHA256_Update(&ctx, bytes, size);
    SHA256_Final(digest, &ctx);
    // Each digest byte becomes two digits, high half first: byte 0x3f gives "3" then "f".
    static const char digits[] = "0123456789abcdef";
    QByteArray hex(SHA256_DIGEST_LENGTH * 2, Qt::Uninitialized);
    for (int i = 0; i < SHA256_DIGEST_LENGTH; ++i) {
        hex[2 * i] = digits[digest[i] >> 4];
        hex[2 * i + 1] = digits[digest[i] & 15];
    }
    return hex;
}

// Where each chained column sits among RecordColumns().
const std::array<int, ChainedColumnCount>& ChainedPositions()
{
    // Worked out once, on first use; indexOf gives -1 for a chained column that RecordColumns()
    // lacks.
    static const std::array<int, ChainedColumnCount> positions = [] {
        std::array<int, ChainedColumnCount> p{};
        // Split on the same ", " separator as ChainedColumns, so the names compare as whole
        // strings.
        const QStringList all = RecordColumns().split(QStringLiteral(", "));
        for (int i = 0; i < ChainedColumnCount; ++i)
            p[static_cast<size_t>(i)] = static_cast<int>(all.indexOf(ChainedColumns()[i]));
        return p;
    }();
    return positions;
}

// None gives an empty text; only TailCut puts a number, the server's head, into its text.
QString BreakText(TChainBreak what, qint64 serverHead)
{
    switch (what) {
    case TChainBreak::None: break;
    case TChainBreak::Changed: return DicoText("ChaineModifie", "un flashage a été modifié");
    case TChainBreak::Missing: return DicoText("ChaineManque", "un numéro manque (un flashage a été supprimé)");
    case TChainBreak::OutOfOrder: return DicoText("ChaineDesordre", "des flashages ne sont plus dans leur ordre");
    case TChainBreak::TailCut:
        return DicoText("ChaineFinCoupee",
                        "les flashages du poste s'arrêtent avant le n° %1 que le serveur a reçu (la fin a été "
                        "supprimée)",
                        serverHead);
    }
    return {};
}

} // namespace

// Sixty-four zeros, the length of a hexadecimal SHA-256, so the first record is hashed after a
// previous value as long as any other.
QString ChainStart() { return QString(64, QLatin1Char('0')); }

const QStringList& ChainedColumns()
{
    // This order is the order the fields are hashed in. Reordering or adding a column changes
    // every chain value, and the count must stay equal to ChainedColumnCount (24).
    static const QStringList columns =
        QStringLiteral("seq, id, station, operator, port, connector, serial, program, sha256, "
                       "digest, tool_version, started, ended, utc_offset, result, reason, "
                       "reason_code, fault, mismatches, ms_identification, ms_sending, "
                       "ms_verification, ms_copy, copy_path")
            .split(QStringLiteral(", "));
    return columns;
}

QByteArray ChainOfFields(QByteArrayView previous, const QByteArrayView* fields)
{
    // The bytes hashed, laid out in one buffer kept from one record to the next.
    thread_local std::vector<char> bytes;
    // Twelve bytes per field beyond its own cover its length's digits and the colon, as long as
    // the length has at most 11 digits.
    size_t size = static_cast<size_t>(previous.size());
    for (int i = 0; i < ChainedColumnCount; ++i)
        size += 12 + static_cast<size_t>(fields[i].size());
    // The buffer only grows, so once the longest record has been laid out no later one allocates;
    // thread_local gives each hashing thread its own buffer.
    if (bytes.size() < size)
        bytes.resize(size);
    char* at = bytes.data();
    std::memcpy(at, previous.data(), static_cast<size_t>(previous.size()));
    at += previous.size();
    for (int i = 0; i < ChainedColumnCount; ++i) {
        const QByteArrayView f = fields[i];
        // Its length in characters: the bytes that do not continue a character.
        qsizetype characters = 0;
        // Counted in characters, not bytes: "é" is two UTF-8 bytes but one character, so "café" is
        // written as "4:café".
        for (const char c : f)
            characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        char digits[20];
        int n = 0;
        // Digits come out least significant first and are copied back reversed; the do-while makes
        // an empty field still write "0:".
        do {
            digits[n++] = static_cast<char>('0' + characters % 10);
            characters /= 10;
        } while (characters > 0);
        while (n > 0)
            *at++ = digits[--n];
        *at++ = ':';
        // The copy is skipped for an empty field, whose data pointer may be null.
        if (!f.isEmpty())
            std::memcpy(at, f.data(), static_cast<size_t>(f.size()));
        at += f.size();
    }
    // Only the bytes written for this record are hashed, not the whole buffer, which may be longer
    // from an earlier record.
    return HexSha256(bytes.data(), static_cast<size_t>(at - bytes.data()));
}

QString ChainValue(const QString& previous, const TFlashRecord& record)
{
    // The texts the database will hold: those of the values the record is written with.
    const QVariantList values = RecordValues(record);
    std::array<QByteArray, ChainedColumnCount> texts;
    std::array<QByteArrayView, ChainedColumnCount> fields;
    for (int i = 0; i < ChainedColumnCount; ++i) {
        // A position of -1 gives an empty QVariant from value(), and so an empty field.
        texts[static_cast<size_t>(i)] = values.value(ChainedPositions()[static_cast<size_t>(i)]).toString().toUtf8();
        fields[static_cast<size_t>(i)] = texts[static_cast<size_t>(i)];
    }
    // The previous value and the result are hexadecimal, so Latin-1 in both directions loses
    // nothing.
    return QString::fromLatin1(ChainOfFields(previous.toLatin1(), fields.data()));
}

TChainBreak TChainCheck::FirstBreak() const
{
    TChainBreak first = TChainBreak::None;
    qint64 at = -1;
    // A source counts only when it found a break. Only a strictly lower number replaces the one
    // held, so on a tie the earlier source in the list (station, heads, server) wins. Example:
    // station Changed at 7 and server Missing at 5 give Missing.
    for (const auto& [what, where] :
         {std::pair{Local.Break, Local.FirstBroken}, {HeadBreak, HeadBroken}, {Server.Break, Server.FirstBroken}})
        if (what != TChainBreak::None && (at < 0 || where < at)) {
            first = what;
            at = where;
        }
    return first;
}

qint64 TChainCheck::FirstBroken() const
{
    qint64 at = -1;
    // The same choice as FirstBreak, so the two always describe one break; -1 when nothing broke.
    for (const auto& [what, where] :
         {std::pair{Local.Break, Local.FirstBroken}, {HeadBreak, HeadBroken}, {Server.Break, Server.FirstBroken}})
        if (what != TChainBreak::None && (at < 0 || where < at))
            at = where;
    return at;
}

int TChainCheck::ExitCode() const
{
    if (FirstBreak() != TChainBreak::None)
        return 1;
    // The station's walk is wanted when it ran or failed with an error; with neither, as for
    // another station's records, it is not required.
    const bool localWanted = Local.Checked || !Local.Error.isEmpty();
    // Any wanted walk that did not finish leaves the answer unknown.
    if ((localWanted && !Local.Checked) || (ServerAsked && !Server.Checked))
        return 2;
    // With no break and nothing failed, 0 still needs at least one walk to have run.
    return Local.Checked || Server.Checked ? 0 : 2;
}

QString TChainCheck::Verdict() const
{
    const TChainBreak what = FirstBreak();
    if (what != TChainBreak::None) {
        // Where it was found: the station's records, or the server's copy of them.
        const bool onServer = Local.Break == TChainBreak::None && HeadBreak == TChainBreak::None;
        // headsOnly: the station's chain is whole, and its break against the server's head comes
        // no later than any break in the server's copy.
        const bool headsOnly = Local.Break == TChainBreak::None && HeadBreak != TChainBreak::None &&
            (Server.Break == TChainBreak::None || HeadBroken <= Server.FirstBroken);
        QString why = BreakText(what, ServerHeadSeq);
        // A Changed found only against the heads means the station's records are no longer those
        // the server received, so it gets its own wording.
        if (headsOnly && what == TChainBreak::Changed)
            why = DicoText("ChaineAutreQueServeur", "les flashages du poste ne sont plus ceux que le serveur a reçus");
        // %1 is the lowest broken number, %2 the reason and %3 the copy it was found in; a
        // heads-only break is reported against the station's base.
        return DicoText("ChaineVerdictModifie", "modifié à partir du n° %1 : %2 (%3)", FirstBroken(), why,
                        onServer && !headsOnly ? DicoText("ChaineSurServeur", "copie du serveur")
                                               : DicoText("ChaineSurPoste", "base du poste"));
    }
    if (ExitCode() == 2)
        return DicoText("ChaineVerdictInconnu", "vérification impossible : %1",
                        !Local.Checked && !Local.Error.isEmpty() ? Local.Error : Server.Error);
    return DicoText("ChaineVerdictIntact", "intact");
}

} // namespace ziv
