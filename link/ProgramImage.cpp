/*
 * Checks whether a program can be sent (DownloadRefusal), turns it into the block's record lines
 * (BuildRecordList), and reads equations back from program memory (ParseEquations).
 * DownloadRefusal and BuildRecordList both go through ParameterByte, so a parameter is written
 * exactly as it was checked. BuildRecordList checks nothing itself and copies each operand's code
 * from the table as it stands, so it relies on DownloadRefusal having passed. Reading back maps
 * each code to a name through FindOperandName.
 */
#include "link/ProgramImage.h"

#include "model/Dictionary.h"
#include "model/EquationShapes.h"
#include "model/Text.h"

namespace ziv {

namespace {

bool IsUpperHexByte(const std::string& text)
{
    // Only upper-case digits pass, so an operand code "7e" is refused, whereas a parameter "7e" is
    // accepted and upper-cased.
    if (text.size() != 2)
        return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

QString EquationLabel(const TEquation& e, int index)
{
    return DicoText("ImageEquation", "L'équation n° %1 « %2 »", index + 1, FromCp1252(e.GetNom()));
}

} // namespace

std::string ParameterByte(const std::string& text)
{
    // Longer texts are refused even when they start with zeros: "00FF" gives "".
    if (text.size() > 2)
        return {};
    std::string t = text;
    for (char& c : t) {
        if (c >= 'a' && c <= 'f')
            c = static_cast<char>(c - 'a' + 'A');
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return {};
    }
    // Left padding: "" becomes "00" and "A" becomes "0A".
    while (t.size() < 2)
        t.insert(t.begin(), '0');
    return t;
}

QString DownloadRefusal(const TProgramme& programme, const TAdressage& adressage)
{
    // Parameters are checked first, then each equation's type and operands in slot order, then the
    // size. Only the first fault found is reported.
    for (int i = 0; i < NbParametres; ++i) {
        const std::string& text = programme.Parametres[static_cast<size_t>(i)];
        if (ParameterByte(text).empty())
            return DicoText("ImageParametreInvalide",
                            "Le paramètre %1 vaut « %2 » : il faut une valeur hexadécimale de 00 à FF.",
                            ParametreKeys[static_cast<size_t>(i)], FromCp1252(text));
    }
    for (int i = 0; i < programme.GetNbEquation(); ++i) {
        const TEquation& e = *programme.Equations[static_cast<size_t>(i)];
        if (!IsValidEquationType(e.GetType()) || !e.HasShape())
            return DicoText("ImageTypeInconnu",
                            "%1 est d'un type inconnu (%2) : le bloc ne connaît que les types 0 à 22.",
                            EquationLabel(e, i), e.GetType());
        // Slots are numbered from 1 to GetNbBits, and the last one is the output.
        for (int k = 1; k <= e.GetNbBits(); ++k) {
            const std::string operand = e.GetBit(k);
            if (operand.empty())
                return DicoText("ImageOperandeVide", "%1 n'a pas d'opérande à la position %2.", EquationLabel(e, i), k);
            const std::string code = adressage.Value(operand);
            if (code.empty())
                return DicoText("ImageOperandeSansCode",
                                "%1 utilise l'opérande « %2 », qui n'a pas de code dans la table "
                                "d'adressage [ADRESSAGE].",
                                EquationLabel(e, i), FromCp1252(operand));
            if (!IsUpperHexByte(code))
                return DicoText("ImageCodeInvalide",
                                "%1 utilise l'opérande « %2 », dont le code « %3 » dans la table "
                                "d'adressage n'est pas un octet hexadécimal (00 à FF).",
                                EquationLabel(e, i), FromCp1252(operand), FromCp1252(code));
        }
    }
    // The size is checked last, so an oversize program that also has a bad operand reports the
    // operand.
    if (programme.GetNbOctet() > MemoireProgramme)
        return DicoText("ImageTropGrand", "Le programme occupe %1 octets : la mémoire du bloc n'en contient que %2.",
                        programme.GetNbOctet(), MemoireProgramme);
    return {};
}

std::vector<std::string> BuildRecordList(const TProgramme& programme, const TAdressage& adressage)
{
    std::vector<std::string> lines;
    // Parameters K00..K0F: sixteen bytes starting at 01AF, which the length field 10 counts.
    std::string line = "]:1001AF00";
    for (int i = 0; i < 16; ++i)
        line += ParameterByte(programme.Parametres[static_cast<size_t>(i)]);
    lines.push_back(line);
    lines.push_back("]:0201BF00" + ParameterByte(programme.Parametres[16]) + ParameterByte(programme.Parametres[17]));
    int address = 0;
    for (const auto& e : programme.Equations) {
        const int n = e->GetNbBits();
        // LL counts the type byte plus the n operand bytes, and AA is the equation's start
        // address. For example, a first equation with three operands gives "]:04000000" followed
        // by its type, and the next equation starts at 04.
        line = "]:" + Hex2(n + 1) + "00" + Hex2(address) + "00" + Hex2(e->GetType());
        for (int k = 1; k <= n; ++k)
            line += adressage.Value(e->GetBit(k));
        lines.push_back(line);
        // The running address stays inside program memory only because DownloadRefusal has limited
        // the program's size.
        address += n + 1;
    }
    lines.push_back("]:00000001FF");
    return lines;
}

std::string FindOperandName(const TAdressage& adressage, const std::string& code)
{
    // An unreadable byte ("") gives no name without consulting the table.
    if (code.empty())
        return {};
    return adressage.NameOfValue(code);
}

int ParseEquations(const std::function<std::string(int address)>& readByte, int count, const TAdressage& adressage,
                   TProgramme& programme, const std::function<void(const TEquation&)>& onEquation, QString* stopReason)
{
    // The address walks memory the way BuildRecordList lays it out: one type byte, then n operand
    // bytes.
    int address = 0;
    int added = 0;
    for (int e = 0; e < count; ++e) {
        // Stops before reading a type when the previous equation ended exactly at the end of
        // memory.
        if (address >= MemoireProgramme) {
            if (stopReason)
                *stopReason = QString::fromUtf8("Lecture arrêtée après %1 équation(s) sur %2 : la mémoire "
                                                "programme du bloc (256 octets) est épuisée.")
                                  .arg(added)
                                  .arg(count);
            break;
        }
        const int type = HexToInt(readByte(address));
        const int n = NbBitsOfType(type);
        // The n == 0 test also stops on a type that has no operands.
        if (!IsValidEquationType(type) || n == 0) {
            if (stopReason)
                *stopReason = QString::fromUtf8("Lecture arrêtée après %1 équation(s) sur %2 : le bloc donne le "
                                                "type %3 à l'adresse %4, qui n'existe pas (0 à 22).")
                                  .arg(added)
                                  .arg(count)
                                  .arg(type)
                                  .arg(QString::fromStdString(Hex2(address)));
            break;
        }
        // The last operand sits at address + n and must lie inside memory. With a 256-byte memory,
        // a type at 250 with five operands ends at 255 and passes; with six operands it would need
        // 256 and stops.
        if (address + n >= MemoireProgramme) {
            if (stopReason)
                *stopReason = QString::fromUtf8("Lecture arrêtée après %1 équation(s) sur %2 : l'équation à "
                                                "l'adresse %3 dépasserait la mémoire programme du bloc "
                                                "(256 octets).")
                                  .arg(added)
                                  .arg(count)
                                  .arg(QString::fromStdString(Hex2(address)));
            break;
        }
        ++address;
        auto eq = std::make_unique<TEquation>();
        eq->SetType(type);
        for (int k = 1; k <= n; ++k) {
            // An operand code missing from the table leaves its slot empty instead of stopping the
            // parse.
            eq->SetBit(k, FindOperandName(adressage, readByte(address)));
            ++address;
        }
        // The equation is named after its output operand, the last slot.
        eq->SetNom(eq->GetBit(n));
        TEquation* raw = eq.release();
        programme.AddEquation(raw);
        ++added;
        // onEquation sees each equation only after it has been appended to programme.
        if (onEquation)
            onEquation(*raw);
    }
    return added;
}

} // namespace ziv
