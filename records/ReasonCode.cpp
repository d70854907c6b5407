#include "records/ReasonCode.h"

#include "model/Dictionary.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <map>
#include <mutex>
#include <vector>

namespace ziv {

namespace {

// A text of the dictionary as a pattern: its words as they stand, each %N any text.
struct TPattern {
    std::string Key;
    QRegularExpression Match;
    std::vector<int> Places; // the N of each capture, in order
    int Literal = 0; // how many characters are the text's own
};

// Texts with fewer characters of their own than this would take any reason.
constexpr int MinLiteral = 12;

std::vector<TPattern> PatternsOf(const TDico& dico)
{
    std::vector<TPattern> patterns;
    static const QRegularExpression place(QStringLiteral("%([1-9])"));
    for (const IniLine& line : dico.Entries()) {
        const QString text = DicoText(line.first.c_str(), "");
        if (text.isEmpty())
            continue;
        TPattern p;
        p.Key = line.first;
        QString regex = QStringLiteral("^");
        qsizetype at = 0;
        auto it = place.globalMatch(text);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            regex += QRegularExpression::escape(text.mid(at, m.capturedStart() - at));
            p.Literal += static_cast<int>(m.capturedStart() - at);
            regex += QStringLiteral("(.*?)");
            p.Places.push_back(m.captured(1).toInt());
            at = m.capturedEnd();
        }
        regex += QRegularExpression::escape(text.mid(at)) + QLatin1Char('$');
        p.Literal += static_cast<int>(text.size() - at);
        if (p.Literal < MinLiteral)
            continue;
        p.Match = QRegularExpression(regex, QRegularExpression::DotMatchesEverythingOption);
        patterns.push_back(std::move(p));
    }
    return patterns;
}

// The patterns of the current dictionary, made once for it.
std::shared_ptr<const std::vector<TPattern>> CurrentPatterns(std::shared_ptr<const TDico>* dico)
{
    static std::mutex mutex;
    static std::weak_ptr<const TDico> madeFor;
    static std::shared_ptr<const std::vector<TPattern>> made;
    *dico = CurrentDico();
    std::lock_guard<std::mutex> lock(mutex);
    if (!*dico)
        return nullptr;
    if (madeFor.lock() != *dico || !made) {
        made = std::make_shared<const std::vector<TPattern>>(PatternsOf(**dico));
        madeFor = *dico;
    }
    return made;
}

QJsonArray Code(const std::vector<TPattern>& patterns, const QString& text, int depth);

// The code of text made by one text of the dictionary (the one with most words of its
// own), its places coded in turn; an empty object when none makes it.
QJsonObject WholeCode(const std::vector<TPattern>& patterns, const QString& text, int depth)
{
    const TPattern* best = nullptr;
    QRegularExpressionMatch found;
    for (const TPattern& p : patterns) {
        if (best && p.Literal <= best->Literal)
            continue;
        QRegularExpressionMatch m = p.Match.match(text);
        if (m.hasMatch()) {
            best = &p;
            found = m;
        }
    }
    if (!best)
        return {};
    QJsonObject o;
    o[QStringLiteral("k")] = QString::fromStdString(best->Key);
    QJsonObject args;
    for (size_t i = 0; i < best->Places.size(); ++i)
        args[QString::number(best->Places[i])] = Code(patterns, found.captured(static_cast<int>(i) + 1), depth + 1);
    o[QStringLiteral("a")] = args;
    return o;
}

QJsonObject Literal(const QString& text)
{
    QJsonObject o;
    o[QStringLiteral("t")] = text;
    return o;
}

// text as parts: a text of the dictionary, or sentences that are each one, or as it stands.
QJsonArray Code(const std::vector<TPattern>& patterns, const QString& text, int depth)
{
    if (text.isEmpty() || depth > 3)
        return {Literal(text)};
    const QJsonObject whole = WholeCode(patterns, text, depth);
    if (!whole.isEmpty())
        return {whole};
    if (depth == 0) {
        // Sentences said one after the other: each coded on its own, the blank between kept.
        for (qsizetype i = 1; i + 1 < text.size(); ++i) {
            if (!text[i].isSpace() || !QStringLiteral(".!)»").contains(text[i - 1]))
                continue;
            const QJsonObject first = WholeCode(patterns, text.left(i), depth);
            if (first.isEmpty())
                continue;
            QJsonArray parts{first, Literal(text.mid(i, 1))};
            for (const QJsonValue& v : Code(patterns, text.mid(i + 1), depth))
                parts.append(v);
            return parts;
        }
    }
    return {Literal(text)};
}

bool Render(const QJsonArray& parts, QString* out)
{
    for (const QJsonValue& v : parts) {
        const QJsonObject o = v.toObject();
        if (o.contains(QStringLiteral("t"))) {
            *out += o.value(QStringLiteral("t")).toString();
            continue;
        }
        const QByteArray key = o.value(QStringLiteral("k")).toString().toUtf8();
        const QString text = DicoText(key.constData(), "");
        if (key.isEmpty() || text.isEmpty())
            return false;
        const QJsonObject args = o.value(QStringLiteral("a")).toObject();
        // %N replaced in one pass: a replacement holding "%2" is not replaced again.
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] == QLatin1Char('%') && i + 1 < text.size() && text[i + 1] >= QLatin1Char('1') &&
                text[i + 1] <= QLatin1Char('9') && args.contains(QString(text[i + 1]))) {
                if (!Render(args.value(QString(text[i + 1])).toArray(), out))
                    return false;
                ++i;
            } else {
                *out += text[i];
            }
        }
    }
    return true;
}

} // namespace

QString ReasonCodeOf(const QString& reason)
{
    std::shared_ptr<const TDico> dico;
    const auto patterns = CurrentPatterns(&dico);
    if (!patterns || reason.isEmpty())
        return {};
    const QJsonArray parts = Code(*patterns, reason, 0);
    if (parts.size() == 1 && parts[0].toObject().contains(QStringLiteral("t")))
        return {}; // no text of the dictionary in it
    return QString::fromUtf8(QJsonDocument(parts).toJson(QJsonDocument::Compact));
}

QString ReasonInLanguage(const QString& code, const QString& recorded)
{
    if (code.isEmpty())
        return recorded;
    const QJsonDocument doc = QJsonDocument::fromJson(code.toUtf8());
    QString text;
    if (!doc.isArray() || !Render(doc.array(), &text))
        return recorded;
    return text;
}

} // namespace ziv
