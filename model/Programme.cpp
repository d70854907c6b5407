/*
 * Reads and writes a program file: serial number and summary, parameters, front panel texts,
 * connector texts, four descriptions made of numbered lines, and a run of numbered equations.
 * LoadFromIni resets the program to the same defaults the reader uses for missing keys, then fills
 * it and returns the problems found for the user. ToFileBytes writes the same sections back with
 * CR LF line ends and values passed through IniValueText, so a saved file loads back to the same
 * program. SaveToFile writes a .KRV file beside the given path and takes the serial number from
 * the file name. Equations are owned through unique_ptr, and copying a program copies each
 * equation.
 */
#include "model/Programme.h"

#include "model/Dictionary.h"
#include "model/EquationShapes.h"
#include "model/IniFile.h"
#include "model/Text.h"

#include <QDir>
#include <QFileInfo>
#include <limits>
#include <stdexcept>

namespace ziv {

// Key names in index order: entry i is the file key of Parametres[i]; FacadeKeys and MicKeys do
// the same for Facade and Mic, and KeyIndex searches them.
const std::array<const char*, NbParametres> ParametreKeys = {"K00", "K01", "K02", "K03", "K04", "K05",
                                                             "K06", "K07", "K08", "K09", "K0A", "K0B",
                                                             "K0C", "K0D", "K0E", "K0F", "K10", "K11"};

const std::array<const char*, NbFacade> FacadeKeys = {
    "BP1",    "BP2",    "BP3",    "BP4",    "BP5",    "BP6",   "BP7",   "BP8",   "LEDBP1", "LEDBP2", "LEDBP3",
    "LEDBP4", "LEDBP5", "LEDBP6", "LEDBP7", "LEDBP8", "LEDT2", "LEDT3", "LEDT4", "LEDT5",  "LEDT6",  "LEDT7"};

const std::array<const char*, NbMic> MicKeys = {"POW1",  "POW2",  "POW3",  "POW4",  "POW5",  "POW6",  "POW7",
                                                "POW8",  "POW9",  "POW10", "POW11", "POW12", "ENT1P", "ENT2P",
                                                "ENT3P", "ENT4P", "ENT1M", "ENT2M", "ENT3M", "ENT4M", "ENTANA"};

namespace {

// Section names in the order of the lists arrays in LoadFromIni and ToFileBytes: Fonctionnement,
// ChargesOuvertes, Delestage, CoupureAuto.
const char* const kDescriptionSections[4] = {"FONCTIONNEMENT", "CHARGES_OUVERTES", "DELESTAGE", "COUPURE_AUTO"};

// More lines than any description holds: a larger NB_LIGNE is a damaged file.
constexpr int kMaxDescriptionLines = 10000;

int DigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

template <size_t N>
int KeyIndex(const std::array<const char*, N>& keys, const std::string& key)
{
    for (size_t i = 0; i < N; ++i)
        if (key == keys[i])
            return int(i);
    // An unknown key makes Parametre, FacadeText and MicText throw instead of returning some other
    // entry.
    throw std::out_of_range("unknown program key " + key);
}

// Integer key as the reader takes it: a missing, empty or non-numeric value gives def. A
// whole number too large for an int is a number all the same: it comes back as INT_MAX
// (INT_MIN when negative), out of every range, instead of passing for a missing value.
int ReadWholeNumber(const TIniFile& ini, const std::string& section, const std::string& key, int def)
{
    const std::string text = ini.ReadString(section, key, "");
    // A lone sign is not a number. "123456789012" is all digits but does not fit, so it gives
    // INT_MAX, which the NB_LIGNE limit then reports; "12a" is not all digits and falls through to
    // ReadInteger, giving def.
    size_t i = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    const bool digits = i < text.size() && text.find_first_not_of("0123456789", i) == std::string::npos;
    bool fits = false;
    QByteArray::fromStdString(text).toInt(&fits);
    if (digits && !fits)
        return text[0] == '-' ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
    return ini.ReadInteger(section, key, def);
}

} // namespace

int HexToInt(const std::string& text)
{
    // Unsigned arithmetic: a text longer than eight digits wraps around instead of
    // overflowing a signed integer.
    unsigned result = 0;
    int previous = 0;
    for (char c : text) {
        // A character that is not a digit or upper-case A..F counts as the digit before it (0 at
        // the start): "1G" reads as 0x11 and "G" as 0.
        int d = DigitValue(c);
        if (d < 0)
            d = previous;
        previous = d;
        result = result * 16u + unsigned(d);
    }
    return static_cast<int>(result);
}

// --- TEquation ------------------------------------------------------------------------

void TEquation::SetType(int t)
{
    Type = t;
    NbBits = NbBitsOfType(t);
    // Changing the type empties every bit, sized to the new type's bit count.
    Bits.assign(size_t(NbBits), std::string());
}

bool TEquation::HasShape() const { return IsValidEquationType(Type); }

std::string TEquation::GetBit(int k) const
{
    return k >= 1 && k <= int(Bits.size()) ? Bits[size_t(k - 1)] : std::string();
}

void TEquation::SetBit(int k, const std::string& text)
{
    if (k >= 1 && k <= int(Bits.size()))
        Bits[size_t(k - 1)] = text;
}

std::string TEquation::InvertOperand(const std::string& text)
{
    if (text.empty())
        return text;
    if (text == "V")
        return "F";
    if (text == "F")
        return "V";
    // The "B" prefix toggles the inverted form: "Bsignal_Marche" gives "signal_Marche" and back
    // again; V and F swap, and empty stays empty.
    if (text[0] == 'B')
        return text.substr(1);
    return "B" + text;
}

// --- TProgramme -----------------------------------------------------------------------

TProgramme::TProgramme(const TProgramme& other)
    : Parametres(other.Parametres)
    , Facade(other.Facade)
    , Mic(other.Mic)
    , NbTouches(other.NbTouches)
    , Fonctionnement(other.Fonctionnement)
    , ChargesOuvertes(other.ChargesOuvertes)
    , Delestage(other.Delestage)
    , CoupureAuto(other.CoupureAuto)
    , NoSerie(other.NoSerie)
    , Resume(other.Resume)
{
    // Each equation is copied into a new object, so the two programs never share one.
    Equations.reserve(other.Equations.size());
    for (const auto& e : other.Equations)
        Equations.push_back(std::make_unique<TEquation>(*e));
}

TProgramme& TProgramme::operator=(const TProgramme& other)
{
    if (this != &other) {
        TProgramme copy(other);
        *this = std::move(copy);
    }
    return *this;
}

void TProgramme::Reset()
{
    // The same defaults LoadFromIni uses for missing keys: "NA" for keys and LEDs, "NC" for
    // connector pins, NbTouches 6.
    NoSerie = "xxxxxxxx";
    Resume.clear();
    Equations.clear();
    Facade.fill("NA");
    NbTouches = 6;
    Mic.fill("NC");
    Fonctionnement.clear();
    ChargesOuvertes.clear();
    Delestage.clear();
    CoupureAuto.clear();
}

int TProgramme::AddEquation(TEquation* e)
{
    Equations.emplace_back(e);
    // Returns the index of the added equation, which the program now owns.
    return GetNbEquation() - 1;
}

void TProgramme::ExchangeEquations(int i, int j)
{
    // Out-of-range indexes leave the list as it is; GetEquation does the range check.
    if (GetEquation(i) && GetEquation(j))
        std::swap(Equations[size_t(i)], Equations[size_t(j)]);
}

void TProgramme::DeleteEquation(int i)
{
    if (GetEquation(i))
        Equations.erase(Equations.begin() + i);
}

TEquation* TProgramme::GetEquation(int i) const
{
    return i >= 0 && i < GetNbEquation() ? Equations[size_t(i)].get() : nullptr;
}

int TProgramme::GetNbOctet() const
{
    int bytes = 0;
    // Each equation takes one byte per bit plus one: equations of 3 and 5 bits give 4 + 6 = 10.
    for (const auto& e : Equations)
        bytes += e->GetNbBits() + 1;
    return bytes;
}

bool TProgramme::IsComplete() const
{
    for (const auto& e : Equations) {
        if (!e->HasShape())
            return false; // an equation without shape cannot be sent
        for (int k = 1; k <= e->GetNbBits(); ++k)
            if (e->GetBit(k).empty())
                return false;
    }
    return true;
}

std::string& TProgramme::Parametre(const std::string& key) { return Parametres[size_t(KeyIndex(ParametreKeys, key))]; }
std::string& TProgramme::FacadeText(const std::string& key) { return Facade[size_t(KeyIndex(FacadeKeys, key))]; }
std::string& TProgramme::MicText(const std::string& key) { return Mic[size_t(KeyIndex(MicKeys, key))]; }

QStringList TProgramme::LoadFromFile(const QString& path)
{
    QStringList problems;
    const TIniFile ini(path);
    // The unreadable file is reported, yet still loaded as empty, so the program ends reset to its
    // defaults.
    if (ini.ReadFailed())
        problems << DicoText("FichierImpossibleAOuvrir", "Impossible d'ouvrir le fichier %1",
                             QDir::toNativeSeparators(path));
    return problems + LoadFromIni(ini);
}

QStringList TProgramme::LoadFromBytes(const QByteArray& bytes) { return LoadFromIni(TIniFile::FromBytes(bytes)); }

QStringList TProgramme::LoadFromIni(const TIniFile& ini)
{
    QStringList problems;
    // Reset first, so nothing of the previous program survives in keys the file lacks.
    Reset();
    NoSerie = ini.ReadString("BLOC", "NO_SERIE", "xxxxxxxx");
    Resume = ini.ReadString("BLOC", "RESUME", "");
    for (int i = 0; i < NbParametres; ++i)
        Parametres[size_t(i)] = ini.ReadString("PARAMETRES", ParametreKeys[size_t(i)], "0");
    NbTouches = ini.ReadInteger("FACADE", "TYPE", 6);
    for (int i = 0; i < NbFacade; ++i)
        Facade[size_t(i)] = ini.ReadString("FACADE", FacadeKeys[size_t(i)], "NA");
    for (int i = 0; i < NbMic; ++i)
        Mic[size_t(i)] = ini.ReadString("MIC", MicKeys[size_t(i)], "NC");

    std::vector<std::string>* lists[4] = {&Fonctionnement, &ChargesOuvertes, &Delestage, &CoupureAuto};
    for (int d = 0; d < 4; ++d) {
        int n = ReadWholeNumber(ini, kDescriptionSections[d], "NB_LIGNE", 0);
        // A negative count reads no lines; a count above the limit is reported and cut, e.g.
        // NB_LIGNE=20000 reads LIGNE0..LIGNE9999.
        if (n > kMaxDescriptionLines) {
            problems << DicoText(
                "NbLigneHorsLimites", "%1 : NB_LIGNE=%2 est hors limites, seules les %3 premières lignes sont lues.",
                QString::fromLatin1(kDescriptionSections[d]),
                FromCp1252(ini.ReadString(kDescriptionSections[d], "NB_LIGNE", "")), kMaxDescriptionLines);
            n = kMaxDescriptionLines;
        }
        // A missing LIGNEi key still gives an empty line, so the list gets exactly n entries.
        for (int i = 0; i < n; ++i)
            lists[d]->push_back(ini.ReadString(kDescriptionSections[d], "LIGNE" + std::to_string(i), ""));
    }

    // Equations follow one another from EQUATION0; the first section that names no
    // equation (neither Nom nor Type) ends the list. An empty name is a name.
    int n = 0;
    for (;; ++n) {
        const std::string section = "EQUATION" + std::to_string(n);
        if (!ini.KeyExists(section, "Nom") && !ini.KeyExists(section, "Type"))
            break;
        const std::string nom = ini.ReadString(section, "Nom", "");
        const int type = ReadWholeNumber(ini, section, "Type", 0);
        // A section with a bad type is reported and skipped, but n still moves on, so the next
        // section is read; a later save renumbers the rest without a gap.
        if (!IsValidEquationType(type)) {
            problems << DicoText(
                "TypeInexistant", "%1 : le type %2 n'existe pas (0 à 22), l'équation « %3 » n'est pas chargée.",
                QString::fromLatin1(section.c_str()), FromCp1252(ini.ReadString(section, "Type", "")), FromCp1252(nom));
            continue;
        }
        auto e = std::make_unique<TEquation>();
        e->SetNom(nom);
        e->SetType(type);
        for (int k = 1; k <= e->GetNbBits(); ++k)
            e->SetBit(k, ini.ReadString(section, "Bit" + std::to_string(k), ""));
        AddEquation(e.release());
    }

    // Equation sections beyond the gap are not read; the user hears of them.
    int unread = 0;
    for (const std::string& name : ini.SectionNames()) {
        const std::string folded = [&name] {
            std::string f = name;
            for (char& c : f)
                c = FoldCase1252(c);
            return f;
        }();
        // Only sections named EQUATION followed by one or more digits, letter case aside, are
        // considered; "EQUATION" alone or "EQUATIONx" is passed over.
        if (folded.size() <= 8 || folded.compare(0, 8, "EQUATION") != 0 ||
            folded.find_first_not_of("0123456789", 8) != std::string::npos)
            continue;
        const std::string digits = folded.substr(8);
        // A section counts as read only in its plain form below n: "EQUATION01" and numbers of ten
        // or more digits are never looked up by the loop, and the nine-digit cap also keeps
        // std::stoi from overflowing. With EQUATION0, EQUATION1 and EQUATION3, n is 2, so
        // EQUATION3 is counted as unread.
        const bool read = digits.size() <= 9 && (digits == "0" || digits[0] != '0') && std::stoi(digits) < n;
        if (!read && (ini.KeyExists(name, "Nom") || ini.KeyExists(name, "Type")))
            ++unread;
    }
    if (unread > 0)
        problems << DicoText("SectionsNonChargees",
                             "La section EQUATION%1 manque ou ne nomme aucune équation : %2 section(s) d'équation "
                             "plus loin dans le fichier ne sont pas chargées.",
                             n, unread);
    return problems;
}

QString TProgramme::KrvTarget(const QString& path)
{
    const QFileInfo info(path);
    const QString dir = info.path();
    const QString name = info.completeBaseName() + QStringLiteral(".KRV");
    // A bare file name gives a bare target: "prog.ini" gives "prog.KRV", while "./prog.ini" gives
    // "./prog.KRV". completeBaseName drops only the last suffix, so "a.b.ini" gives "a.b.KRV".
    if (dir == QStringLiteral(".") && !path.startsWith(QStringLiteral("./")))
        return name;
    // A file at the root of a drive: its folder already ends with the separator.
    return dir.endsWith(QLatin1Char('/')) ? dir + name : dir + QLatin1Char('/') + name;
}

QByteArray TProgramme::ToFileBytes() const
{
    std::string out;
    auto section = [&out](const std::string& name) {
        // Every section after the first is preceded by a blank line.
        if (!out.empty())
            out += "\r\n";
        out += "[" + name + "]\r\n";
    };
    auto key = [&out](const std::string& name, const std::string& value) {
        out += name + "=" + IniValueText(value) + "\r\n"; // reads back as it stands
    };

    section("BLOC");
    key("NO_SERIE", NoSerie);
    key("RESUME", Resume);
    section("PARAMETRES");
    for (int i = 0; i < NbParametres; ++i)
        key(ParametreKeys[size_t(i)], Parametres[size_t(i)]);
    section("FACADE");
    key("TYPE", std::to_string(NbTouches));
    for (int i = 0; i < NbFacade; ++i)
        key(FacadeKeys[size_t(i)], Facade[size_t(i)]);
    section("MIC");
    for (int i = 0; i < NbMic; ++i)
        key(MicKeys[size_t(i)], Mic[size_t(i)]);
    const std::vector<std::string>* lists[4] = {&Fonctionnement, &ChargesOuvertes, &Delestage, &CoupureAuto};
    for (int d = 0; d < 4; ++d) {
        section(kDescriptionSections[d]);
        // NB_LIGNE is written from the list's size, so it always matches the LIGNE keys that
        // follow.
        key("NB_LIGNE", std::to_string(lists[d]->size()));
        for (size_t i = 0; i < lists[d]->size(); ++i)
            key("LIGNE" + std::to_string(i), (*lists[d])[i]);
    }
    for (int m = 0; m < GetNbEquation(); ++m) {
        const TEquation& e = *Equations[size_t(m)];
        // Equations are numbered from 0 in list order, so the saved file has no gap and every
        // equation reads back.
        section("EQUATION" + std::to_string(m));
        key("Nom", e.GetNom());
        key("Type", std::to_string(e.GetType()));
        for (int k = 1; k <= e.GetNbBits(); ++k)
            key("Bit" + std::to_string(k), e.GetBit(k));
    }
    return QByteArray::fromStdString(out);
}

bool TProgramme::SaveToFile(const QString& path, QString* error)
{
    const QString target = KrvTarget(path);
    const std::string previous = NoSerie;
    // The serial number becomes the file's base name converted with ToCp1252, e.g. "1234.ini"
    // gives NO_SERIE=1234; it is set before ToFileBytes so the file carries it.
    NoSerie = ToCp1252(QFileInfo(path).completeBaseName());
    if (WriteFileAtomically(target, ToFileBytes(), error))
        return true;
    NoSerie = previous; // nothing was written: the program stays as it was
    return false;
}

bool TProgramme::HoldsProgramSections(const QString& path)
{
    const TIniFile file(path);
    for (const char* section : {"BLOC", "PARAMETRES", "FACADE", "MIC", "EQUATION0", "EQUATION1"})
        if (!file.ReadSection(section).empty())
            return true;
    return false;
}

} // namespace ziv
