/*
 * Explains one bit of a snapshot. ExplainBit indexes the equations whose coil writes each bit,
 * then TExplainer walks from the bit asked about. Bit states the value and lists its writers.
 * Writer evaluates one writer's rung and reports, path by path, the first open contact. For the
 * winning writer only, it follows that contact's bit back through Bit. The seen set stops any bit
 * being explained twice. RungPaths flattens a rung into its series paths. SharedCoils and its
 * warning find coils that several equations write, and ClosestNames ranks names by case-folded
 * edit distance.
 */
#include "model/Explanation.h"

#include "model/Dictionary.h"
#include "model/Text.h"

#include <algorithm>
#include <set>

namespace ziv {

namespace {

// Holds references to the caller's equations, snapshot, namer and role, and appends to the
// caller's TExplanation lines, so it must not outlive ExplainBit's call.
struct TExplainer {
    const std::vector<TStoredEquation>& equations;
    const TWorkingBits& bits;
    const TBitNamer& name;
    const TBitRole& role;
    std::vector<TWhyLine>& lines;
    // Bits already explained or being explained. Bit inserts its bit before recursing, so a
    // contact that reads an ancestor's bit (a latch or a loop) is not followed again and the walk
    // ends.
    std::set<int> seen;
    // The writers of each bit, found once.
    std::vector<std::vector<int>> writers = std::vector<std::vector<int>>(NbWorkingBits);

    QString BitName(int bit) const
    {
        // A null namer or an empty name falls back to the hexadecimal form, e.g. "bit 3F".
        const std::string n = name ? name(bit) : std::string();
        return n.empty() ? QStringLiteral("bit %1").arg(QString::fromLatin1(Hex2(bit).c_str())) : FromCp1252(n);
    }
    QString ContactName(int code) const
    {
        if (code < 0)
            return DicoText("PourquoiSansCode", "un opérande sans code");
        // Code 0xFF is the inverse of bit 0x7F. When that bit is named "V" (the constant 1 of
        // RoleOfGenericName), its inverse is shown as F.
        if (code == 0xFF && name && name(0x7F) == "V")
            return QStringLiteral("F");
        const QString n = BitName(code & 0x7F);
        return code >= 0x80 ? DicoText("PourquoiInverse", "%1 (inversé)", n) : n;
    }
    static QString Value(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

    void Bit(int bit, int depth)
    {
        // Writers lists equation indices in cycle order, so its last element is the one whose
        // write the block holds after a cycle.
        const bool on = bits.Read(bit);
        const std::vector<int>& w = writers[size_t(bit)];
        seen.insert(bit);
        if (w.empty()) {
            const QString r = role ? role(bit) : QString();
            lines.push_back({depth,
                             r.isEmpty()
                                 ? DicoText("PourquoiPasEcrit", "%1 est à %2 : aucune équation ne l'écrit.",
                                            BitName(bit), Value(on))
                                 : DicoText("PourquoiPasEcritRole", "%1 est à %2 : %3, aucune équation ne l'écrit.",
                                            BitName(bit), Value(on), r)});
            return;
        }
        if (w.size() == 1) {
            lines.push_back({depth,
                             DicoText("PourquoiUnEcrivain", "%1 est à %2 : écrit par l'équation n° %3.", BitName(bit),
                                      Value(on), w[0] + 1)});
        } else {
            QStringList numbers;
            for (int i : w)
                numbers << DicoText("NumeroEquation", "n° %1", i + 1);
            lines.push_back(
                {depth,
                 DicoText("PourquoiEcrivains",
                          "%1 est à %2 : écrit par %3 équations (%4) ; la dernière, n° %5, "
                          "l'emporte.",
                          BitName(bit), Value(on), int(w.size()), numbers.join(QStringLiteral(", ")), w.back() + 1)});
        }
        // The last equation, on this snapshot, gives another value than the block holds: an
        // input changed while the memory was read, or the block runs another program.
        const TStoredEquation& lastWriter = equations[size_t(w.back())];
        // The value the last writer would store is its rung XOR the coil's inversion. For example,
        // a closed rung with coil 0x85 stores 0; if bit 05 reads 1, the warning is given.
        if ((RungCloses(lastWriter, bits) != (lastWriter.OutputCode() >= 0x80)) != on)
            lines.push_back({depth + 1,
                             DicoText("PourquoiIncoherent",
                                      "Attention : sur cette lecture, l'équation n° %1 donnerait %2 mais "
                                      "le bloc donne %3 : une entrée a changé pendant la lecture, ou le "
                                      "bloc ne contient pas ce programme.",
                                      w.back() + 1, Value(!on), Value(on))});
        // Every writer is explained, not just the winner. Only the last is flagged last, and
        // several makes Writer head each one with its own number and result.
        for (size_t k = 0; k < w.size(); ++k)
            Writer(bit, w[k], k + 1 == w.size(), w.size() > 1, depth + 1);
    }

    void Writer(int bit, int index, bool last, bool several, int depth)
    {
        const TStoredEquation& e = equations[size_t(index)];
        const TRungState state = EvaluateRungState(e, bits);
        const bool inverted = e.OutputCode() >= 0x80;
        // XOR of rung and coil inversion: an inverted coil on an open rung gives 1.
        const bool value = state.Conducts != inverted;
        if (several)
            lines.push_back({depth,
                             last ? DicoText("PourquoiDerniere", "Équation n° %1 (la dernière) : elle donne %2.",
                                             index + 1, Value(value))
                                  : DicoText("PourquoiSansEffet",
                                             "Équation n° %1 : elle donnerait %2, une équation après elle "
                                             "écrit le même bit.",
                                             index + 1, Value(value))});
        // With several writers, the path lines sit one level under that equation's heading.
        const int pathDepth = several ? depth + 1 : depth;
        // Only a known type whose code count matches its shape is walked, so the shape's slots
        // index Codes and ContactClosed within range.
        if (!IsValidEquationType(e.Type) || int(e.Codes.size()) != NbBitsOfType(e.Type)) {
            lines.push_back(
                {pathDepth,
                 DicoText("PourquoiSansForme", "L'équation n° %1 est d'un type inconnu (%2).", index + 1, e.Type)});
            return;
        }
        const std::vector<std::vector<int>> paths = RungPaths(StructureOfType(e.Type).condition);
        const QString coil = BitName(bit);
        // "would be" where this equation's value is not what the bit holds: a later one writes
        // it after, or the snapshot disagrees with the program.
        const bool holds = last && value == bits.Read(bit);
        const QString coilNote =
            inverted ? QLatin1Char(' ') + DicoText("PourquoiBobineInversee", "(bobine inversée)") : QString();
        for (size_t p = 0; p < paths.size(); ++p) {
            QStringList names;
            // The first slot of the path, in path order, whose contact is open. It stays -1 when
            // every contact is closed and the path drives the coil.
            int blocking = -1;
            for (int slot : paths[p]) {
                const int code = e.Codes[size_t(slot - 1)];
                names << ContactName(code);
                // ContactClosed is indexed by slot number, so index 0 is never read here.
                if (blocking < 0 && !state.ContactClosed[size_t(slot)])
                    blocking = slot;
            }
            // A path is labelled with its number and contacts only when the rung has more than one
            // path.
            const QString where = paths.size() > 1 ? QLatin1Char(' ') +
                    DicoText("PourquoiChemin", "(chemin %1 : %2)", int(p) + 1, names.join(QStringLiteral(" · ")))
                                                   : QString();
            if (blocking < 0) {
                lines.push_back(
                    {pathDepth,
                     holds ? DicoText("PourquoiCheminFerme", "%1 est à %2 : le chemin %3 est fermé%4.", coil,
                                      Value(value), names.join(QStringLiteral(" · ")), coilNote)
                           : DicoText("PourquoiCheminFermeSerait", "%1 serait à %2 : le chemin %3 est fermé%4.", coil,
                                      Value(value), names.join(QStringLiteral(" · ")), coilNote)});
                continue;
            }
            const int code = e.Codes[size_t(blocking - 1)];
            lines.push_back(
                {pathDepth,
                 holds ? DicoText("PourquoiBloque", "%1 est à %2 : %3 est à %4%5%6", coil, Value(value),
                                  ContactName(code), Value(code >= 0 && bits.Read(code & 0x7F)), where, coilNote)
                       : DicoText("PourquoiBloqueSerait", "%1 serait à %2 : %3 est à %4%5%6", coil, Value(value),
                                  ContactName(code), Value(code >= 0 && bits.Read(code & 0x7F)), where, coilNote)});
            // What holds the blocking contact, followed down (only for the equation that wins).
            if (last && code >= 0 && !(code == 0xFF && ContactName(code) == QLatin1String("F"))) {
                const int b = code & 0x7F;
                // Already-explained bits are skipped, so each bit is explained once even when
                // several paths are blocked by it.
                if (!seen.count(b))
                    Bit(b, pathDepth + 1);
            }
        }
    }
};

// A contact gives one path of its slot. A parallel concatenates its children's paths. A series
// takes every combination of one path per child, e.g. series(1, parallel(2, 3)) gives {1,2} and
// {1,3}. Path counts multiply along a series.
void CollectPaths(const RungNode& node, std::vector<std::vector<int>>& out)
{
    switch (node.kind) {
    case RungNode::ContactSlot: out = {{node.slot}}; return;
    case RungNode::Parallel: {
        std::vector<std::vector<int>> all;
        for (const RungNode& c : node.children) {
            std::vector<std::vector<int>> sub;
            CollectPaths(c, sub);
            all.insert(all.end(), sub.begin(), sub.end());
        }
        out = std::move(all);
        return;
    }
    case RungNode::Series: {
        // Starting from one empty path lets the first child's paths copy through. A series without
        // children yields one empty path, and a parallel without children yields none.
        std::vector<std::vector<int>> acc = {{}};
        for (const RungNode& c : node.children) {
            std::vector<std::vector<int>> sub, next;
            CollectPaths(c, sub);
            for (const auto& head : acc)
                for (const auto& tail : sub) {
                    next.push_back(head);
                    next.back().insert(next.back().end(), tail.begin(), tail.end());
                }
            acc = std::move(next);
        }
        out = std::move(acc);
        return;
    }
    }
}

// Levenshtein distance with one row. For example, "ent1" against "ENT2" gives 1 once the case is
// folded.
int EditDistance(const std::string& a, const std::string& b)
{
    std::vector<int> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = int(j);
    for (size_t i = 1; i <= a.size(); ++i) {
        // Keeps the previous row's value at j-1 before row[0] and row[j] are overwritten.
        int diagonal = row[0];
        row[0] = int(i);
        for (size_t j = 1; j <= b.size(); ++j) {
            const int up = row[j];
            const bool same = FoldCase1252(a[i - 1]) == FoldCase1252(b[j - 1]);
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
            diagonal = up;
        }
    }
    return row[b.size()];
}

} // namespace

QStringList TExplanation::Text() const
{
    QStringList out;
    for (const TWhyLine& l : Lines)
        out << QString(2 * l.Depth, QLatin1Char(' ')) + l.Text;
    return out;
}

std::vector<std::vector<int>> RungPaths(const RungNode& condition)
{
    std::vector<std::vector<int>> out;
    CollectPaths(condition, out);
    return out;
}

TExplanation ExplainBit(int bit, const std::vector<TStoredEquation>& equations, const TWorkingBits& snapshot,
                        const TBitNamer& name, const TBitRole& role)
{
    TExplanation x;
    // An inverted code asks about its bit: 0x85 becomes 0x05.
    x.Bit = bit & 0x7F;
    x.On = snapshot.Read(x.Bit);
    TExplainer explainer{equations, snapshot, name, role, x.Lines, {}};
    // Equations are scanned in order, so each list is in cycle order. Operands without code (-1)
    // write nothing and are skipped, and an inverted coil counts for the same bit as its plain
    // form.
    for (size_t i = 0; i < equations.size(); ++i) {
        const int out = equations[i].OutputCode();
        if (out >= 0)
            explainer.writers[size_t(out & 0x7F)].push_back(int(i));
    }
    // Filled before the walk, since Bit only reads writers.
    x.Writers = explainer.writers[size_t(x.Bit)];
    explainer.Bit(x.Bit, 0);
    return x;
}

QString RoleOfGenericName(const std::string& generic)
{
    // rfind at position 0 tests for a prefix only.
    const auto starts = [&generic](const char* prefix) { return generic.rfind(prefix, 0) == 0; };
    if (generic == "V")
        return DicoText("RoleConstante", "constante, toujours à 1");
    if (starts("signal_bp"))
        return DicoText("RoleTouche", "touche de la façade");
    // "ent" followed by exactly two characters, such as "ent1m".
    if (starts("ent") && generic.size() == 5)
        return DicoText("RoleEntree", "entrée du connecteur");
    if (starts("fin_tempo"))
        return DicoText("RoleTempo", "fin de temporisation, durée réglée par les paramètres K04 à K07");
    if (generic == "signal0" || generic == "signal1")
        return DicoText("RoleClignotant", "clignotant réglé par les paramètres K08 à K0B");
    if (starts("seuil"))
        return DicoText("RoleSeuil", "seuil de tension de la batterie, réglé par les paramètres K0D à K0F");
    return {};
}

std::vector<std::string> ClosestNames(const std::string& name, const std::vector<std::string>& names, int count)
{
    std::vector<std::pair<int, std::string>> scored;
    for (const std::string& n : names)
        scored.push_back({EditDistance(name, n), n});
    // The stable sort keeps the order of names among equal distances.
    std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> out;
    for (const auto& s : scored) {
        if (int(out.size()) >= count)
            break;
        // Repeated names are skipped, so up to count distinct names are returned. A count of zero
        // or less gives none.
        if (std::find(out.begin(), out.end(), s.second) == out.end())
            out.push_back(s.second);
    }
    return out;
}

std::vector<TSharedCoil> SharedCoils(const TProgramme& programme, const TAdressage& table)
{
    std::vector<TSharedCoil> all;
    std::vector<std::string> keys;
    for (int i = 0; i < programme.GetNbEquation(); ++i) {
        const TEquation& e = *programme.Equations[size_t(i)];
        // The coil is the operand of the equation's last slot; an equation without one is left
        // out.
        const std::string coil = e.GetBit(e.GetNbBits());
        if (coil.empty())
            continue;
        const int code = OperandCode(table, coil);
        std::string plain = coil;
        // With a code, the first character goes when the code is inverted. Without one, a leading
        // 'B' goes from a name longer than one character.
        if (code >= 0 ? code >= 0x80 : (plain.size() > 1 && plain[0] == 'B'))
            plain = plain.substr(1);
        // Coded coils are keyed by their bit, so a name and its inverted form share "#05". Uncoded
        // ones are keyed by the stripped name.
        const std::string key = code >= 0 ? "#" + Hex2(code & 0x7F) : plain;
        // keys and all run in step, so the found position indexes the coil's entry.
        const auto at = std::find(keys.begin(), keys.end(), key);
        if (at == keys.end()) {
            keys.push_back(key);
            all.push_back({plain, {i}});
        } else {
            all[size_t(at - keys.begin())].Equations.push_back(i);
        }
    }
    std::vector<TSharedCoil> shared;
    // Only coils with more than one writer are kept, in the order of their first writer.
    for (TSharedCoil& c : all)
        if (c.Equations.size() > 1)
            shared.push_back(std::move(c));
    return shared;
}

QString SharedCoilsWarning(const std::vector<TSharedCoil>& shared)
{
    QStringList lines;
    for (const TSharedCoil& c : shared) {
        QStringList numbers;
        for (int i : c.Equations)
            numbers << DicoText("NumeroEquation", "n° %1", i + 1);
        lines << DicoText("BobinePartagee",
                          "Attention : %1 est écrit par les équations %2 ; seule la dernière (n° %3) compte.",
                          FromCp1252(c.Name), numbers.join(QStringLiteral(", ")), c.Equations.back() + 1);
    }
    // Without shared coils the join is empty.
    return lines.join(QLatin1Char('\n'));
}

} // namespace ziv
