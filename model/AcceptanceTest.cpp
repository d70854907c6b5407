/*
 * Parses an acceptance test file, one step per line, into TAcceptanceStep values, and resolves bit
 * names through TAcceptanceNames. ReadAcceptanceTest decodes each line as UTF-8, drops the part
 * from '#' on, and hands the rest to a TLineReader. The reader picks the step kind from the first
 * word, in French or English and compared without case or accents, and returns either the step or
 * an error text. TAcceptanceNames builds its lookups once, when it is constructed: a names table
 * refreshed from the generic addressing and the program, plus the names that the front panel and
 * the connector pins show, each mapped to its code. A faulty line does not stop the reading, so
 * one pass gives every good step and every error.
 */
#include "model/AcceptanceTest.h"

#include "model/Dictionary.h"
#include "model/Programme.h"
#include "model/Text.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <algorithm>
#include <cmath>
#include <optional>
#include <set>

namespace ziv {

namespace {

// A code of two hexadecimal digits, -1 for anything else.
int CodeValue(const std::string& hex)
{
    // Accepts exactly two hexadecimal digits: "0A" gives 10, while "7" and "" give -1.
    if (hex.size() != 2 || !std::isxdigit(static_cast<unsigned char>(hex[0])) ||
        !std::isxdigit(static_cast<unsigned char>(hex[1])))
        return -1;
    return std::stoi(hex, nullptr, 16);
}

// A word as the reader compares it: lower case, without accents ("Vérifier" -> "verifier").
QString Folded(const QString& word)
{
    // Decomposition splits "é" into "e" and a combining accent, and the loop then drops the
    // non-spacing marks.
    const QString decomposed = word.toLower().normalized(QString::NormalizationForm_D);
    QString out;
    for (const QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing)
            out += c;
    return out;
}

// Only the word is folded, so each choice must be written in lower case without accents, as
// "verifier" is.
bool Is(const QString& word, std::initializer_list<const char*> choices)
{
    const QString f = Folded(word);
    return std::any_of(choices.begin(), choices.end(), [&f](const char* c) { return f == QLatin1String(c); });
}

// Edit distance computed with a single row. diagonal keeps the previous row's value at j - 1.
// "pow1" against "pow2" gives 1.
int Distance(const QString& a, const QString& b)
{
    std::vector<int> row(static_cast<size_t>(b.size()) + 1);
    for (size_t j = 0; j < row.size(); ++j)
        row[j] = static_cast<int>(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = static_cast<int>(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int up = row[size_t(j)];
            row[size_t(j)] = std::min({up + 1, row[size_t(j - 1)] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = up;
        }
    }
    return row.back();
}

// "1,5 s", "200ms", "2 S": milliseconds, or nothing.
std::optional<qint64> ReadTime(const QString& text)
{
    // A plain number, optional spaces, then the unit. No sign is accepted.
    static const QRegularExpression form(QStringLiteral("^(\\d+(?:[.,]\\d+)?)\\s*(ms|s)$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const auto m = form.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    // A comma works as the decimal mark: "1,5 s" gives 1.5 and then 1500 ms.
    const double n = m.captured(1).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
    const double ms = m.captured(2).compare(QLatin1String("s"), Qt::CaseInsensitive) == 0 ? n * 1000 : n;
    // Times above 24 hours are rejected, and so are fractions of a millisecond: "1,0005 s" makes
    // 1000.5 and gives nothing.
    if (ms > 24.0 * 3600 * 1000 || ms != std::floor(ms))
        return std::nullopt;
    return static_cast<qint64>(ms);
}

// "12,5", "12.5 V", "13V": volts, or nothing.
std::optional<double> ReadVolts(const QString& text)
{
    // The "V" is optional, so a bare number reads as volts.
    static const QRegularExpression form(QStringLiteral("^(\\d+(?:[.,]\\d+)?)\\s*V?$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const auto m = form.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
}

class TLineReader {
public:
    TLineReader(const TAcceptanceNames& names, int line, const QString& text)
        : names_(names)
        , text_(text)
    {
        step_.Line = line;
        step_.Text = text;
        QString spaced = text;
        // '=' is spaced out so that "ent1p=1" splits into three words, like "ent1p = 1".
        spaced.replace(QLatin1Char('='), QStringLiteral(" = "));
        words_ = spaced.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    }

    // The step, or an error text (without the line number).
    std::optional<TAcceptanceStep> Read(QString* error)
    {
        error_ = error;
        const QString head = words_.value(0);
        if (Is(head, {"mettre", "set"}))
            return ReadSet();
        if (Is(head, {"appuyer", "press"}))
            return ReadPress();
        // "attendre que" or "wait until" reads an expectation from the third word. Otherwise the
        // rest of the line is a plain duration.
        if (Is(head, {"attendre", "wait"}))
            return Is(words_.value(1), {"que", "until"}) ? ReadExpectation(TStepKind::WaitUntil, 2) : ReadWait();
        if (Is(head, {"verifier", "check"})) {
            int at = 1;
            // An optional "la" or "the" may come before the voltage word.
            if (Is(words_.value(at), {"la", "the"}))
                ++at;
            if (Is(words_.value(at), {"tension", "voltage"}))
                return ReadVoltage(at + 1);
            return ReadExpectation(TStepKind::Check, Is(words_.value(1), {"que", "that"}) ? 2 : 1);
        }
        return Fail(DicoText("RecetteEtapeInconnue",
                             "« %1 » n'est pas une étape (mettre, appuyer, attendre, vérifier ; set, press, wait, "
                             "check)",
                             head));
    }

private:
    // Writes through error_, which Read sets, so it may be called only inside Read. Returning
    // nullopt lets a caller write "return Fail(...)".
    std::nullopt_t Fail(const QString& why)
    {
        *error_ = why;
        return std::nullopt;
    }
    std::nullopt_t Form(const char* key, const char* form) { return Fail(DicoText(key, form)); }

    // Joins words [from, to) with single spaces, so a name typed with several spaces is read with
    // one.
    QString Join(qsizetype from, qsizetype to) const { return words_.mid(from, to - from).join(QLatin1Char(' ')); }

    // The bit named words_[from, to): its code in step_, or false after the error.
    bool ReadName(qsizetype from, qsizetype to)
    {
        const QString name = Join(from, to);
        step_.Name = ToCp1252(name);
        // CodeOf looks in the program's table first and then in the names shown on the panel.
        step_.Code = names_.CodeOf(step_.Name);
        if (step_.Code >= 0)
            return true;
        const QStringList close = names_.Closest(step_.Name);
        Fail(close.isEmpty()
                 ? DicoText("RecetteNomInconnu", "le programme n'a pas de bit « %1 »", name)
                 : DicoText("RecetteNomInconnuProches", "le programme n'a pas de bit « %1 » (noms proches : %2)", name,
                            close.join(QStringLiteral(", "))));
        return false;
    }

    bool ReadValue(const QString& word)
    {
        if (word == QLatin1String("0") || word == QLatin1String("1")) {
            step_.Value = word == QLatin1String("1");
            return true;
        }
        Fail(DicoText("RecetteValeur", "la valeur doit être 0 ou 1, pas « %1 »", word));
        return false;
    }

    bool ReadDuration(const QString& text)
    {
        const auto ms = ReadTime(text);
        if (!ms) {
            Fail(text.isEmpty()
                     ? DicoText("RecetteTempsManquant", "il manque la durée (un nombre suivi de ms ou s)")
                     : DicoText("RecetteTemps", "durée « %1 » illisible (un nombre suivi de ms ou s)", text));
            return false;
        }
        step_.Ms = *ms;
        return true;
    }

    std::optional<TAcceptanceStep> ReadSet()
    {
        step_.Kind = TStepKind::Set;
        // "mettre ent1p à 1", "set ent1p to 1", "mettre ent1p = 1": the word before the value
        // joins the two.
        const qsizetype last = words_.size() - 1;
        // In "set ent1p to 1" the last word is index 3 and "to" is index 2, so end is 2 and the
        // name is word 1 alone. In "set ent1p 1" the test last > 2 fails and end is 2 as well.
        const qsizetype end = last > 2 && IsJoin(words_[last - 1]) ? last - 1 : last;
        // Needs at least a name and a value after the command word.
        if (words_.size() < 3 || end < 2)
            return Form("RecetteFormeMettre", "forme attendue : « mettre NOM 0|1 » ou « set NAME 0|1 »");
        if (!ReadName(1, end) || !ReadValue(words_.back()) || !ReadPhysical(false))
            return std::nullopt;
        return step_;
    }

    std::optional<TAcceptanceStep> ReadPress()
    {
        step_.Kind = TStepKind::Press;
        // "appuyer sur NOM" is read like "appuyer NOM".
        const int from = Is(words_.value(1), {"sur"}) ? 2 : 1;
        if (words_.size() <= from)
            return Form("RecetteFormeAppuyer", "forme attendue : « appuyer NOM » ou « press NAME »");
        if (!ReadName(from, words_.size()) || !ReadPhysical(true))
            return std::nullopt;
        return step_;
    }

    // An input or a key for "mettre", a key for "appuyer".
    bool ReadPhysical(bool keyOnly)
    {
        // KeyOf gives 0 when the code is no key. Press leaves Input empty, so only a key lets it
        // pass.
        step_.Key = names_.KeyOf(step_.Code);
        step_.Input = keyOnly ? std::string() : names_.InputOf(step_.Code);
        step_.Shown = names_.ShownNameOf(step_.Code);
        if (step_.Key || !step_.Input.empty())
            return true;
        const QString name = FromCp1252(step_.Name);
        Fail(keyOnly
                 ? DicoText("RecettePasTouche", "« %1 » n'est pas une touche", name)
                 : DicoText("RecetteNiEntreeNiTouche",
                            "« %1 » n'est ni une entrée ni une touche : il ne peut être qu'attendu ou vérifié", name));
        return false;
    }

    std::optional<TAcceptanceStep> ReadWait()
    {
        step_.Kind = TStepKind::Wait;
        // The whole rest of the line is the duration: "attendre 1,5 s" reads "1,5 s", which is
        // 1500 ms.
        if (!ReadDuration(Join(1, words_.size())))
            return std::nullopt;
        return step_;
    }

    // The words between a name and its value: "=", "est", "à", "est à", "is", "to".
    static bool IsJoin(const QString& word) { return word == QLatin1String("=") || Is(word, {"est", "a", "is", "to"}); }

    // NAME = 0|1 (en|within|pendant|for) T, from word at; a check may leave out its time
    // ("vérifier que pow1 est à 1": once, now).
    std::optional<TAcceptanceStep> ReadExpectation(TStepKind kind, int at)
    {
        step_.Kind = kind;
        // The join search starts one word after the name's first word, so the name has at least
        // one word. value then skips every join word in a row, as in "est à". In "attendre que
        // pow1 = 1 en 2 s", join is 3, value is 4, word 5 is "en", and the duration is "2 s".
        qsizetype join = at + 1;
        while (join < words_.size() && !IsJoin(words_[join]))
            ++join;
        qsizetype value = join;
        while (value < words_.size() && IsJoin(words_[value]))
            ++value;
        const bool until = kind == TStepKind::WaitUntil;
        // The step is timed when any word follows the value. A wait-until must be timed.
        const bool timed = value + 1 < words_.size();
        if (join >= words_.size() || value >= words_.size() || (until && !timed) ||
            (timed &&
             !(until ? Is(words_[value + 1], {"en", "within", "in"}) : Is(words_[value + 1], {"pendant", "for"})))) {
            return until
                ? Form("RecetteFormeAttendreQue",
                       "forme attendue : « attendre que NOM = 0|1 en T » ou « wait until NAME = 0|1 within T »")
                : Form("RecetteFormeVerifier",
                       "forme attendue : « vérifier que NOM = 0|1 pendant T » ou « check NAME = 0|1 for T »");
        }
        if (!ReadName(at, join) || !ReadValue(words_[value]))
            return std::nullopt;
        // Ms is 0 for an untimed check, so the runner decides it at the first reading.
        step_.Ms = 0;
        if (timed && !ReadDuration(Join(value + 2, words_.size())))
            return std::nullopt;
        return step_;
    }

    std::optional<TAcceptanceStep> ReadVoltage(int at)
    {
        step_.Kind = TStepKind::Voltage;
        qsizetype et = -1;
        // The last "et" or "and" on the line splits the low bound from the high one.
        for (qsizetype i = at + 1; i < words_.size(); ++i)
            if (Is(words_[i], {"et", "and"}))
                et = i;
        if (!Is(words_.value(at), {"entre", "between"}) || et < 0)
            return Form("RecetteFormeTension",
                        "forme attendue : « vérifier tension entre X et Y » ou « check voltage between X and Y »");
        const QString low = Join(at + 1, et), high = Join(et + 1, words_.size());
        const auto min = ReadVolts(low), max = ReadVolts(high);
        if (!min || !max)
            return Fail(
                DicoText("RecetteTension", "tension « %1 » illisible (en volts, par exemple 12,5)", min ? high : low));
        // Equal bounds are allowed and check a single value.
        if (*min > *max)
            return Fail(DicoText("RecetteTensionOrdre", "la première tension doit être au plus égale à la seconde"));
        step_.MinVolts = *min;
        step_.MaxVolts = *max;
        return step_;
    }

    const TAcceptanceNames& names_;
    QString text_;
    QStringList words_;
    TAcceptanceStep step_;
    QString* error_ = nullptr;
};

} // namespace

namespace {

// A name the program gives a key or an input: not empty and not one that leaves it unused.
bool Named(const std::string& name)
{
    return !name.empty() && name != "NA" && name != "NC" && name != "NC-" && name != "NC+";
}

} // namespace

TAcceptanceNames::TAcceptanceNames(const TAdressage& generic, const TProgramme& programme)
    : generic_(generic)
{
    // Refresh fills table_ from the generic entries and the program. The names added below come
    // after it.
    list_.Refresh(generic.Entries(), programme, table_);
    const auto add = [this](const std::string& name, const std::string& genericName, const std::string& shown) {
        // A name whose generic code is not two hexadecimal digits is skipped.
        const int code = CodeValue(generic_.Value(genericName));
        if (code < 0)
            return;
        // A shown name is added only when it does not already resolve, so names in the table take
        // precedence. shownOf_ gets an entry for every name, keyed by the code's low seven bits.
        if (CodeOf(name) < 0)
            shown_.emplace_back(name, code);
        shownOf_.emplace_back(code & 0x7F, shown);
    };
    // The front panel names a key as the developer typed it (the equations say "signal_"
    // before it); the virtual block's panel shows the same name.
    for (int n = 1; n <= 8; ++n) {
        const std::string& key = programme.Facade[size_t(FacadeBP(n))];
        if (Named(key))
            add(key, "signal_bp" + std::to_string(n), key);
    }
    // A connector names an input by the pin's name alone (the equations add "-" or "+");
    // the virtual block's panel adds the side it is wired to: "Flotteur (0V)", "Flotteur
    // (+bat)". The pin's name alone is the input only when one side bears it.
    for (int n = 1; n <= 4; ++n) {
        const std::string& m = programme.Mic[size_t(MicENTM(n))];
        const std::string& p = programme.Mic[size_t(MicENTP(n))];
        const std::string number = std::to_string(n);
        if (Named(m)) {
            // The name with its side suffix is always added. The bare pin name depends on the
            // other side of the same input.
            add(m + " (0V)", "ent" + number + "m", m);
            if (!(Named(p) && EqualsNoCase1252(m, p)))
                add(m, "ent" + number + "m", m);
        }
        if (Named(p)) {
            add(p + " (+bat)", "ent" + number + "p", p);
            if (!(Named(m) && EqualsNoCase1252(m, p)))
                add(p, "ent" + number + "p", p);
        }
    }
}

int TAcceptanceNames::CodeOf(const std::string& name) const
{
    // An empty name is never a bit.
    if (name.empty())
        return -1;
    const int code = CodeValue(table_.Value(name));
    if (code >= 0)
        return code;
    // Shown names are compared without case, and the first one added wins.
    for (const auto& [shown, shownCode] : shown_)
        if (EqualsNoCase1252(shown, name))
            return shownCode;
    return -1;
}

std::string TAcceptanceNames::ShownNameOf(int code) const
{
    // Only the low seven bits of the codes are compared, and the first match gives the name. A
    // negative code, or no match, gives an empty name.
    for (const auto& [bit, name] : shownOf_)
        if (code >= 0 && bit == (code & 0x7F))
            return name;
    return {};
}

int TAcceptanceNames::KeyOf(int code) const
{
    // Returns the key number, 1 to 8, whose generic code shares the bit's low seven bits, or 0
    // when no key does.
    for (int n = 1; n <= 8; ++n) {
        const int key = CodeValue(generic_.Value("signal_bp" + std::to_string(n)));
        if (key >= 0 && code >= 0 && (key & 0x7F) == (code & 0x7F))
            return n;
    }
    return 0;
}

std::string TAcceptanceNames::InputOf(int code) const
{
    // The "m" side of inputs 1 to 4 is checked before any "p" side, and the generic name found
    // ("ent2p") is returned.
    for (const char side : {'m', 'p'})
        for (int n = 1; n <= 4; ++n) {
            const std::string name = "ent" + std::to_string(n) + side;
            const int input = CodeValue(generic_.Value(name));
            if (input >= 0 && code >= 0 && (input & 0x7F) == (code & 0x7F))
                return name;
        }
    return {};
}

QStringList TAcceptanceNames::Closest(const std::string& name, int count) const
{
    std::set<QString> seen;
    std::vector<std::pair<int, QString>> ranked;
    const QString wanted = FromCp1252(name).toLower();
    const auto consider = [&](const std::string& candidate) {
        const QString c = FromCp1252(candidate);
        // Candidates are kept once, compared without case, whichever list they come from first.
        if (candidate.empty() || !seen.insert(c.toLower()).second)
            return;
        // A name the candidate begins with ("Niveau" for "Niveau (0V)") is as close as a typo.
        const QString lower = c.toLower();
        const int distance = Distance(wanted, lower);
        // A candidate that begins with the typed name counts as at most one edit away.
        ranked.emplace_back(!wanted.isEmpty() && lower.startsWith(wanted) ? std::min(distance, 1) : distance, c);
    };
    for (const auto& [shown, code] : shown_)
        consider(shown);
    for (const std::string& entry : list_.Entries())
        consider(entry);
    for (const IniLine& line : generic_.Entries())
        if (!line.first.empty() && line.first[0] != 'B')
            consider(line.first);
    // The stable sort keeps the order of the lists among candidates at equal distance.
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList out;
    for (const auto& [distance, candidate] : ranked) {
        // Only names that look like it: at most about half of its letters differ.
        if (out.size() == count || distance > std::max<qsizetype>(2, wanted.size() / 2))
            break;
        out << candidate;
    }
    return out;
}

std::string TAcceptanceNames::NameOf(int code) const
{
    // Prefers a name from the list's entries, then any table name with that code, and otherwise
    // "code_" followed by the hexadecimal code.
    const std::string hex = Hex2(code);
    for (const std::string& name : list_.Entries())
        if (table_.Value(name) == hex)
            return name;
    const std::string any = table_.NameOfValue(hex);
    return any.empty() ? "code_" + hex : any;
}

TAcceptanceTest ReadAcceptanceTest(const QByteArray& text, const TAcceptanceNames& names)
{
    TAcceptanceTest test;
    // Lines are split on '\n'. A trailing '\r' is later removed by trimmed().
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        QByteArray bytes = lines[i];
        // The UTF-8 byte order mark is removed, and only at the start of the first line.
        if (i == 0 && bytes.startsWith("\xEF\xBB\xBF"))
            bytes.remove(0, 3);
        // A fresh decoder for each line keeps a decoding error to its own line.
        QStringDecoder decoder(QStringDecoder::Utf8);
        QString line = decoder(bytes);
        if (decoder.hasError()) {
            test.Errors << DicoText("RecetteLigne", "ligne %1 : %2", number,
                                    DicoText("RecetteUtf8", "texte qui n'est pas en UTF-8"));
            continue;
        }
        // Everything from the first '#' is a comment, so a step cannot contain '#'.
        const qsizetype hash = line.indexOf(QLatin1Char('#'));
        if (hash >= 0)
            line.truncate(hash);
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        QString error;
        // Line numbers count every line, blank and comment lines included, so errors point at the
        // file's real lines.
        const std::optional<TAcceptanceStep> step = TLineReader(names, number, line).Read(&error);
        if (step)
            test.Steps.push_back(*step);
        else
            test.Errors << DicoText("RecetteLigne", "ligne %1 : %2", number, error);
    }
    // The empty-file error is added only when there are no steps and no other errors.
    if (test.Steps.empty() && test.Errors.isEmpty())
        test.Errors << DicoText("RecetteVide", "le fichier ne contient aucune étape");
    return test;
}

TAcceptanceTest ReadAcceptanceTestFile(const QString& path, const TAcceptanceNames& names)
{
    QFile file(path);
    // An unreadable file gives a test with no steps and a single error.
    if (!file.open(QIODevice::ReadOnly)) {
        TAcceptanceTest test;
        test.Errors << DicoText("RecetteIllisible", "Impossible de lire le fichier de recette %1.", path);
        return test;
    }
    return ReadAcceptanceTest(file.readAll(), names);
}

QString AcceptanceTestPath(const QString& programPath)
{
    const QFileInfo info(programPath);
    // For a bare file name, path() is ".". So "NOM.KRV" gives "./NOM.recette".
    return info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".recette");
}

} // namespace ziv
