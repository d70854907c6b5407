/*
 * Keeps the names the pick list offers in a TOperandList and rebuilds them only when their source
 * changes. builtFrom_ remembers either the generic marker or a key made from the program's front
 * panel and connector texts. Update compares that key before reading the settings file. Names
 * converts the list from Cp1252 and sorts it with NaturalLess, and WhyNotOffered chooses its
 * message from what the list says a typed name was replaced by.
 */
#include "editor/PickListNames.h"

#include "model/ConfigSysteme.h"
#include "model/Dictionary.h"
#include "model/IniFile.h"
#include "model/Programme.h"
#include "model/Text.h"

#include <algorithm>

namespace ziv {

namespace {

// What the pick list of a program with its own names is built from.
QByteArray ProgramNamesKey(const TProgramme& p)
{
    // The key starts with "program", so it never equals GenericNames. Each Facade and Mic text
    // follows after a line break, so changing, adding or removing any of them changes the key.
    QByteArray key("program");
    for (const std::string& text : p.Facade)
        key += '\n' + QByteArray::fromStdString(text);
    for (const std::string& text : p.Mic)
        key += '\n' + QByteArray::fromStdString(text);
    return key;
}

const QByteArray GenericNames("generic");

// Where a key, LED, output or input that the program leaves unassigned gets its name.
bool NamedOnFrontPanel(const QString& generic)
{
    // The match ignores letter case. Names starting with signal_bp or led_ send the user to the
    // Facade dialog; any other name goes to Connecteur.
    return generic.startsWith(QStringLiteral("signal_bp"), Qt::CaseInsensitive) ||
        generic.startsWith(QStringLiteral("led_"), Qt::CaseInsensitive);
}

} // namespace

// Names in the order people read them: letter case ignored, and the numbers in them
// compared as numbers (mem2 before mem10).
bool NaturalLess(const QString& a, const QString& b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype ei = i, ej = j;
            while (ei < a.size() && a[ei].isDigit())
                ++ei;
            while (ej < b.size() && b[ej].isDigit())
                ++ej;
            // Leading zeros do not count; a longer number is the larger one.
            QStringView na = QStringView(a).mid(i, ei - i), nb = QStringView(b).mid(j, ej - j);
            while (na.size() > 1 && na.front() == u'0')
                na = na.mid(1);
            while (nb.size() > 1 && nb.front() == u'0')
                nb = nb.mid(1);
            // Example: a007 against a7 compares 7 with 7, finds them equal and goes on; a12
            // against a9 stops at lengths 2 and 1, so a9 comes first.
            if (na.size() != nb.size())
                return na.size() < nb.size();
            if (const int c = na.compare(nb); c != 0)
                return c < 0;
            i = ei;
            j = ej;
            continue;
        }
        const QChar ca = a[i].toCaseFolded(), cb = b[j].toCaseFolded();
        if (ca != cb)
            return ca < cb;
        ++i;
        ++j;
    }
    // When one name runs out first, the one with less left over comes first: mem before mem1.
    if ((a.size() - i) != (b.size() - j))
        return a.size() - i < b.size() - j;
    return a < b; // names that differ only in case or zeros: always the same order
}

bool TPickListNames::Update(bool programNames, const TProgramme& programme, const QString& settingsPath,
                            TAdressage& table)
{
    // The settings file is read only when a rebuild actually happens.
    const auto section = [&settingsPath] { return TIniFile(settingsPath).ReadSection("ADRESSAGE"); };
    if (!programNames) {
        // builtFrom_ starts empty, so the first call always builds the names.
        if (builtFrom_ == GenericNames)
            return false;
        operands_.LoadAddressing(section(), table);
        builtFrom_ = GenericNames;
    } else {
        const QByteArray key = ProgramNamesKey(programme);
        if (builtFrom_ == key)
            return false;
        operands_.Refresh(section(), programme, table);
        builtFrom_ = key;
    }
    return true;
}

QStringList TPickListNames::Names() const
{
    QStringList names;
    names.reserve(int(operands_.Entries().size()));
    for (const std::string& name : operands_.Entries())
        names << FromCp1252(name);
    // stable_sort keeps names that are identical in their list order.
    std::stable_sort(names.begin(), names.end(), NaturalLess);
    return names;
}

QString TPickListNames::WhyNotOffered(const QString& text) const
{
    if (text.isEmpty())
        return DicoText("OperandeVide", "Choisir un opérande dans la liste.");
    // The lookup is done on Cp1252 bytes; an empty result means the list never held the name.
    const QString replaced = FromCp1252(operands_.ReplacedBy(ToCp1252(text)));
    if (replaced.isEmpty())
        return DicoText("OperandeInconnu", "« %1 » n'est pas un opérande de la liste.", text);
    // NA exactly, or any text starting with NC, marks a name the program leaves unassigned.
    if (replaced == QLatin1String("NA") || replaced.startsWith(QLatin1String("NC")))
        return NamedOnFrontPanel(text)
            ? DicoText("OperandeNonAffecteFacade",
                       "« %1 » n'est pas proposé : le programme ne l'affecte pas (%2). Lui donner un nom dans "
                       "« Facade ».",
                       text, replaced)
            : DicoText("OperandeNonAffecteConnecteur",
                       "« %1 » n'est pas proposé : le programme ne l'affecte pas (%2). Lui donner un nom dans "
                       "« Connecteur ».",
                       text, replaced);
    return DicoText("OperandeRenomme", "« %1 » s'appelle « %2 » dans ce programme.", text, replaced);
}

} // namespace ziv
