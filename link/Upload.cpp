#include "link/Transfer.h"

#include "link/ProgramImage.h"
#include "model/Comparison.h"
#include "model/Dictionary.h"
#include "model/EquationShapes.h"
#include "model/Text.h"

#include <algorithm>
#include <map>

namespace ziv {

namespace {

// What the block gave for each program byte asked, by address ("" when it gave nothing).
using TBytesRead = std::map<int, std::string>;

// Once cancelled, or once the line is dead, an upload asks nothing more.
bool UploadStopped(TRS232& link) { return link.CancelRequested() || link.LineDead(); }

// The 18 parameters, into programme; those the block did not give are named in problems.
void UploadParameters(TRS232& link, TProgramme& programme, QStringList& problems)
{
    for (int i = 0; i < NbParametres && !UploadStopped(link); ++i) {
        const std::string key = ParametreKeys[static_cast<size_t>(i)];
        const std::string v = link.ReadValue(key);
        programme.Parametres[static_cast<size_t>(i)] = v;
        if (v.empty())
            problems << DicoText("ParametreNonDonne", "Le bloc n'a pas donné le paramètre %1.", key.c_str());
    }
}

// The K01 equations the parameters announce, read byte by byte as their parse asks for
// them, into programme. bytes gets what each address gave, unread the addresses that gave
// nothing; the reason the parse ended early, if it did, is returned.
QString UploadEquations(TRS232& link, const TAdressage& adressage, TProgramme& programme,
                        const std::function<void(const TEquation&)>& onEquation, TBytesRead& bytes, QStringList& unread)
{
    const int count = HexToInt(programme.Parametres[1]);
    const auto readByte = [&](int address) {
        if (UploadStopped(link))
            return std::string(); // no more exchanges: the read is lost anyway
        const std::string v = link.ReadValue("\\" + Hex2(address));
        bytes[address] = v;
        if (v.empty())
            unread << QString::fromStdString(Hex2(address));
        return v;
    };
    QString stop;
    if (!UploadStopped(link))
        ParseEquations(
            readByte, count, adressage, programme,
            [&](const TEquation& e) {
                if (onEquation)
                    onEquation(e);
            },
            &stop);
    return stop;
}

// What the block gave, as it gave it: the parameters, and each equation whose bytes all
// came, in memory order, up to the first that did not.
TBlockImage ImageAsRead(const TProgramme& programme, const TBytesRead& bytes)
{
    TBlockImage image;
    for (int i = 0; i < NbParametres; ++i)
        image.Parametres[static_cast<size_t>(i)] = programme.Parametres[static_cast<size_t>(i)];
    const auto byteAt = [&bytes](int address) {
        const auto b = bytes.find(address);
        return b == bytes.end() || b->second.size() != 2 ? -1 : HexToInt(b->second);
    };
    int address = 0;
    for (int e = 0; e < programme.GetNbEquation(); ++e) {
        TStoredEquation stored;
        stored.Type = byteAt(address);
        const int n = NbBitsOfType(stored.Type);
        for (int k = 1; k <= n; ++k)
            stored.Codes.push_back(byteAt(address + k));
        if (stored.Type < 0 || n == 0 || std::find(stored.Codes.begin(), stored.Codes.end(), -1) != stored.Codes.end())
            break;
        image.Equations.push_back(std::move(stored));
        address += 1 + n;
    }
    return image;
}

// Operands whose code the table does not know: one warning naming them all, empty when
// there is none.
QString UnknownCodes(const TProgramme& programme, const TBytesRead& bytes)
{
    QStringList unknown;
    int address = 0;
    for (int i = 0; i < programme.GetNbEquation(); ++i) {
        const TEquation& e = *programme.GetEquation(i);
        for (int k = 1; k <= e.GetNbBits(); ++k) {
            const auto b = bytes.find(address + k);
            if (e.GetBit(k).empty() && b != bytes.end() && !b->second.empty())
                unknown << DicoText("CodeInconnuPosition", "équation n° %1, position %2 : code %3", i + 1, k,
                                    QString::fromLatin1(b->second.c_str()));
        }
        address += 1 + e.GetNbBits();
    }
    if (unknown.isEmpty())
        return {};
    return DicoText("CodesInconnus", "Codes que la table d'adressage ne connaît pas (opérandes laissés vides) : %1.",
                    unknown.join(QStringLiteral(" ; ")));
}

} // namespace

bool UploadProg(TRS232& link, ILinkHost& /*host*/, TProgramme& programme, const TAdressage& adressage, bool readSerial,
                const std::function<void(const TEquation&)>& onEquation, QStringList* problems, TBlockImage* image)
{
    QStringList found;
    programme.Reset();
    UploadParameters(link, programme, found);
    if (readSerial && !UploadStopped(link)) {
        programme.NoSerie = link.ReadNoSerie();
        if (!link.LastExchangeAnswered())
            found << DicoText("NoSerieNonDonne", "Le bloc n'a pas donné son numéro de série.");
    }
    TBytesRead bytes;
    QStringList unread;
    const QString stop = UploadEquations(link, adressage, programme, onEquation, bytes, unread);
    if (image) {
        *image = ImageAsRead(programme, bytes);
        image->Complete = !UploadStopped(link) && unread.isEmpty() &&
            std::none_of(image->Parametres.begin(), image->Parametres.end(),
                         [](const std::string& v) { return v.empty(); });
    }
    if (UploadStopped(link)) {
        // Once cancelled, or once the line is dead, what was read means nothing.
        if (problems)
            *problems = QStringList{link.CancelRequested() ? CancelledDetail() : TRS232::DeadLineText()};
        return false;
    }
    if (!unread.isEmpty())
        found << DicoText("OctetsProgrammeNonDonnes", "Le bloc n'a pas donné l'octet de programme aux adresses %1.",
                          unread.join(QStringLiteral(", ")));
    if (!stop.isEmpty())
        found << stop;
    const bool ok = found.isEmpty();
    // The warning on unknown codes does not fail the read.
    if (const QString unknown = UnknownCodes(programme, bytes); !unknown.isEmpty())
        found << unknown;
    if (problems)
        *problems = found;
    return ok;
}

} // namespace ziv
