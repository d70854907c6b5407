/*
 * Runs acceptance steps one at a time against an IAcceptanceTarget, records each step's result,
 * and turns a finished report into a summary line, JUnit XML or a JSON file kept beside the
 * program. RunAcceptanceTest builds a TStepRunner for each step, which writes into the report's
 * result slot with the same index as the step, and it stops at the first outcome other than Passed
 * before calling Restore on the target. The number helpers read the decimal mark from the current
 * dictionary on every call, so they follow whichever language is loaded. SaveAcceptanceResult and
 * LoadAcceptanceResult share the JSON field names and the words of OutcomeWord, so the two must
 * change together.
 */
#include "model/AcceptanceRun.h"

#include "model/Dictionary.h"
#include "model/Programme.h"
#include "model/Text.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QXmlStreamWriter>
#include <algorithm>
#ifdef Q_OS_UNIX
#include <pwd.h>
#include <unistd.h>
#endif

namespace ziv {

// A linear scan over the results. For example, results Passed, Passed, Failed, NotRun give
// Count(Passed) = 2 and Count(NotRun) = 1.
int TAcceptanceReport::Count(TStepOutcome outcome) const
{
    return static_cast<int>(std::count_if(Results.begin(), Results.end(),
                                          [outcome](const TStepResult& r) { return r.Outcome == outcome; }));
}

QChar DecimalMark()
{
    // The dictionary entry decides. Anything but exactly "." gives a comma, and that includes a
    // missing key, which falls back to ",".
    const QString mark = DicoText("MarqueDecimale", ",");
    return mark == QLatin1String(".") ? QLatin1Char('.') : QLatin1Char(',');
}

QString SecondsText(qint64 ms)
{
    // Splits the milliseconds into whole seconds and three zero-padded thousandths: 1250 gives
    // "1,250 s" and 5 gives "0,005 s". JUnitXml clamps the value at 0 before calling this.
    return QStringLiteral("%1%2%3 s").arg(ms / 1000).arg(DecimalMark()).arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

QString VoltsText(double volts)
{
    // Formats with one decimal using a point, then swaps the point for the interface's mark. For
    // example, 12.6 gives "12,6 V" in French.
    return QString::number(volts, 'f', 1).replace(QLatin1Char('.'), DecimalMark()) + QStringLiteral(" V");
}

QString WithDecimalMark(const QString& text)
{
    const QChar mark = DecimalMark();
    QString out = text;
    // A comma or dot is replaced only when it has a digit on each side. In "12.0 V .. 13.5 V" the
    // two decimal points change, while the ".." separator stays because its dots sit next to
    // spaces. The loop starts at 1 and stops before the last character so that both neighbours
    // exist.
    for (qsizetype i = 1; i + 1 < out.size(); ++i)
        if ((out[i] == QLatin1Char(',') || out[i] == QLatin1Char('.')) && out[i - 1].isDigit() && out[i + 1].isDigit())
            out[i] = mark;
    return out;
}

QString OutcomeText(TStepOutcome outcome)
{
    switch (outcome) {
    case TStepOutcome::NotRun: return DicoText("RecetteNonFaite", "non faite");
    case TStepOutcome::Passed: return DicoText("RecetteReussie", "réussie");
    case TStepOutcome::Failed: return DicoText("RecetteEchouee", "échouée");
    case TStepOutcome::Trouble: return DicoText("RecetteIncident", "incident");
    case TStepOutcome::Abandoned: return DicoText("RecetteAbandonnee", "abandonnée");
    }
    // Reached only for a value outside the enumeration.
    return {};
}

QString SummaryText(const TAcceptanceReport& report)
{
    // A failed run always has exactly one failed step, because the run stops there. Stopping at
    // the 4th of 6 steps after 3 passes reads "3 étape(s) réussie(s), une échouée, 2 non
    // faite(s)". Abandoned and NotRun share the abandon text.
    switch (report.Outcome) {
    case TStepOutcome::Passed:
        return DicoText("RecetteToutReussi", "Recette réussie : %1 étape(s).", report.Count(TStepOutcome::Passed));
    case TStepOutcome::Failed:
        return DicoText("RecetteEchec", "Recette échouée : %1 étape(s) réussie(s), une échouée, %2 non faite(s).",
                        report.Count(TStepOutcome::Passed), report.Count(TStepOutcome::NotRun));
    case TStepOutcome::Trouble:
        return DicoText("RecetteIncidentArret", "Recette interrompue par un incident : %1", report.Trouble);
    case TStepOutcome::Abandoned:
    case TStepOutcome::NotRun: break;
    }
    return DicoText("RecetteAbandon", "Recette abandonnée : %1 étape(s) réussie(s) avant l'abandon.",
                    report.Count(TStepOutcome::Passed));
}

namespace {

// Runs one step; its outcome stays NotRun only when the run must stop without a verdict.
class TStepRunner {
public:
    // Holds references to the target, the step and the report's result slot. RunAcceptanceTest
    // builds it as a temporary, so these references outlive it.
    TStepRunner(IAcceptanceTarget& target, const TAcceptanceStep& step, TStepResult& result)
        : target_(target)
        , step_(step)
        , r_(result)
    {
    }

    void Run()
    {
        // StartMs is taken before the step acts, because Wait and the timed expectations measure
        // from it.
        r_.StartMs = target_.NowMs();
        switch (step_.Kind) {
        case TStepKind::Set:
        case TStepKind::Press: {
            // answer is read only when the target answers Done. Otherwise AnswerMs keeps -1, its
            // value for a step without a physical answer.
            qint64 answer = -1;
            if (Ok(target_.Act(step_, &answer, &r_.Detail))) {
                r_.AnswerMs = answer;
                r_.Outcome = TStepOutcome::Passed;
            }
            break;
        }
        case TStepKind::Wait:
            // The wait targets an absolute block time. A step that starts at 1200 ms with Ms 500
            // waits until 1500 ms.
            if (Ok(target_.WaitUntil(r_.StartMs + step_.Ms, &r_.Detail)))
                r_.Outcome = TStepOutcome::Passed;
            break;
        case TStepKind::WaitUntil:
        case TStepKind::Check: Expect(); break;
        case TStepKind::Voltage: {
            // Expected is filled before the reading, so a failed read still reports the range that
            // was expected.
            r_.Expected = VoltsText(step_.MinVolts) + QStringLiteral(" .. ") + VoltsText(step_.MaxVolts);
            int tenths = 0;
            if (!Ok(target_.ReadVoltage(&tenths, &r_.Detail)))
                break;
            // The target gives tenths of a volt: 126 reads as 12.6 V.
            const double volts = tenths / 10.0;
            r_.Seen = VoltsText(volts);
            // The slack absorbs floating-point error when a reading equals a bound. For example,
            // 125 / 10.0 is compared against a MinVolts of 12.5 parsed from text.
            const double slack = 1e-9;
            r_.Outcome = volts >= step_.MinVolts - slack && volts <= step_.MaxVolts + slack ? TStepOutcome::Passed
                                                                                            : TStepOutcome::Failed;
            break;
        }
        }
        // EndMs is set for every outcome, including trouble and abandon, because the switch never
        // returns early.
        r_.EndMs = target_.NowMs();
    }

private:
    bool Ok(IAcceptanceTarget::TAct act)
    {
        // Abandoned and Trouble become the step's outcome here. Done is the only value that
        // returns true, so every caller that stops on false leaves the outcome as this method set
        // it.
        if (act == IAcceptanceTarget::TAct::Abandoned)
            r_.Outcome = TStepOutcome::Abandoned;
        else if (act == IAcceptanceTarget::TAct::Trouble)
            r_.Outcome = TStepOutcome::Trouble;
        return act == IAcceptanceTarget::TAct::Done;
    }

    // Wait until: passes at the first reading that shows the value, fails when none did
    // by the step's time. Check: fails at the first reading that does not show it, passes
    // once a reading at the step's time or later still did.
    void Expect()
    {
        // The value is tested before the deadline, so a reading at the deadline that shows the
        // value still passes a wait-until, and one that differs still fails a check. A check with
        // Ms 0 is decided by its first reading, because elapsed is then already true.
        const bool until = step_.Kind == TStepKind::WaitUntil;
        r_.Expected = QString::number(step_.Value ? 1 : 0);
        for (;;) {
            // The time is taken before the read, so BitsAtMs is when the reading was requested.
            const qint64 at = target_.NowMs();
            if (!Ok(target_.ReadBits(&r_.Bits, &r_.Detail)))
                return;
            // The last reading is kept even when the step then fails or the next read stops the
            // loop.
            r_.HasBits = true;
            r_.BitsAtMs = at;
            const bool value = r_.Bits.Read(step_.Code);
            r_.Seen = QString::number(value ? 1 : 0);
            const bool elapsed = at - r_.StartMs >= step_.Ms;
            if (until && value == step_.Value) {
                r_.Outcome = TStepOutcome::Passed;
                return;
            }
            if (!until && value != step_.Value) {
                r_.Outcome = TStepOutcome::Failed;
                return;
            }
            if (elapsed) {
                r_.Outcome = until ? TStepOutcome::Failed : TStepOutcome::Passed;
                return;
            }
            // The loop moves on only after a successful Next. Trouble or abandon here ends the
            // step with the outcome that Ok set.
            if (!Ok(target_.Next(&r_.Detail)))
                return;
        }
    }

    IAcceptanceTarget& target_;
    const TAcceptanceStep& step_;
    TStepResult& r_;
};

} // namespace

// Outcome starts as Passed, so an empty step list gives a passed report with no results.
TAcceptanceReport RunAcceptanceTest(const std::vector<TAcceptanceStep>& steps, IAcceptanceTarget& target,
                                    const std::function<void(size_t, const TStepResult&)>& onStep)
{
    TAcceptanceReport report;
    report.Steps = steps;
    // Results are sized up front, so the steps after a stop stay NotRun. JUnitXml reports them as
    // skipped and SummaryText counts them as not run.
    report.Results.resize(steps.size());
    report.Outcome = TStepOutcome::Passed;
    for (size_t i = 0; i < steps.size(); ++i) {
        TStepResult& result = report.Results[i];
        TStepRunner(target, steps[i], result).Run();
        // The callback is called before the stop test, so the step that ends the run is reported
        // as well.
        if (onStep)
            onStep(i, result);
        if (result.Outcome != TStepOutcome::Passed) {
            report.Outcome = result.Outcome;
            // The report's Trouble text is the stopping step's Detail. It may be empty for a plain
            // failure.
            report.Trouble = result.Detail;
            break;
        }
    }
    // The target's clock counts from the start of the run, so the time it shows here is the run's
    // length.
    report.DurationMs = target.NowMs();
    // Restore runs once on every path, after the last step that ran and before the report is
    // returned.
    target.Restore();
    return report;
}

QByteArray JUnitXml(const TAcceptanceReport& report)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    // completeBaseName drops only the last suffix: "NOM.KRV" gives "NOM".
    const QString suite = QFileInfo(report.Program).completeBaseName();
    xml.writeStartElement(QStringLiteral("testsuites"));
    xml.writeStartElement(QStringLiteral("testsuite"));
    xml.writeAttribute(QStringLiteral("name"), suite);
    xml.writeAttribute(QStringLiteral("tests"), QString::number(report.Results.size()));
    xml.writeAttribute(QStringLiteral("failures"), QString::number(report.Count(TStepOutcome::Failed)));
    // Both trouble and abandon count as JUnit errors, and steps not run count as skipped.
    xml.writeAttribute(QStringLiteral("errors"),
                       QString::number(report.Count(TStepOutcome::Trouble) + report.Count(TStepOutcome::Abandoned)));
    xml.writeAttribute(QStringLiteral("skipped"), QString::number(report.Count(TStepOutcome::NotRun)));
    xml.writeAttribute(QStringLiteral("time"), QString::number(report.DurationMs / 1000.0, 'f', 3));
    // The timestamp attribute is left out when the report has no valid date, for example one
    // loaded with an unreadable date.
    if (report.Date.isValid())
        xml.writeAttribute(QStringLiteral("timestamp"), report.Date.toString(Qt::ISODate));
    for (size_t i = 0; i < report.Results.size(); ++i) {
        const TAcceptanceStep& step = report.Steps[i];
        const TStepResult& r = report.Results[i];
        xml.writeStartElement(QStringLiteral("testcase"));
        xml.writeAttribute(QStringLiteral("name"), QStringLiteral("%1: %2").arg(step.Line).arg(step.Text));
        xml.writeAttribute(QStringLiteral("classname"), QStringLiteral("recette.") + suite);
        // A step that never started or ended has -1 times, and it gets a duration of 0.
        const qint64 ms = r.EndMs >= 0 && r.StartMs >= 0 ? r.EndMs - r.StartMs : 0;
        xml.writeAttribute(QStringLiteral("time"), QString::number(ms / 1000.0, 'f', 3));
        // This message is built for every step but written only for a failure. Its end time is
        // clamped at 0, so a step without EndMs shows "0,000 s".
        const QString seen = DicoText("RecetteAttenduVu", "attendu %1, vu %2 à %3", WithDecimalMark(r.Expected),
                                      WithDecimalMark(r.Seen), SecondsText(std::max<qint64>(r.EndMs, 0)));
        switch (r.Outcome) {
        case TStepOutcome::Failed:
            xml.writeStartElement(QStringLiteral("failure"));
            xml.writeAttribute(QStringLiteral("message"), seen);
            xml.writeAttribute(QStringLiteral("type"), QStringLiteral("echec"));
            xml.writeEndElement();
            break;
        case TStepOutcome::Trouble:
        case TStepOutcome::Abandoned:
            xml.writeStartElement(QStringLiteral("error"));
            // The outcome's own word is used when the step gave no detail.
            xml.writeAttribute(QStringLiteral("message"), r.Detail.isEmpty() ? OutcomeText(r.Outcome) : r.Detail);
            xml.writeAttribute(QStringLiteral("type"),
                               r.Outcome == TStepOutcome::Trouble ? QStringLiteral("incident")
                                                                  : QStringLiteral("abandon"));
            xml.writeEndElement();
            break;
        case TStepOutcome::NotRun: xml.writeEmptyElement(QStringLiteral("skipped")); break;
        case TStepOutcome::Passed: break;
        }
        // Closes the testcase element. The two closings after the loop end testsuite and then
        // testsuites.
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

QString ProgramDigest(const TProgramme& programme)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const auto& e : programme.Equations) {
        // Each equation adds "type,operand,...;", so type 3 with operands a and b adds "3,a,b;".
        // Equation order changes the digest.
        std::string text = std::to_string(e->GetType());
        for (const std::string& bit : e->Bits)
            text += ',' + bit;
        text += ';';
        hash.addData(QByteArrayView(text.data(), qsizetype(text.size())));
    }
    for (const std::string& k : programme.Parametres) {
        // Parameters are trimmed and upper-cased, so their case and surrounding spaces do not
        // change the digest.
        const std::string text = QString::fromStdString(k).trimmed().toUpper().toStdString() + ';';
        hash.addData(QByteArrayView(text.data(), qsizetype(text.size())));
    }
    return QString::fromLatin1(hash.result().toHex());
}

bool ResultAppliesTo(const TAcceptanceReport& result, const TProgramme& programme)
{
    if (result.ProgramKey != ProgramDigest(programme))
        return false;
    const std::string& serial = programme.NoSerie;
    // A serial names a block only when it is exactly eight decimal digits and not all zeros.
    // "00012345" must match the result's serial, while "00000000" or any other form accepts a
    // result from any block.
    const bool namesBlock = serial.size() == 8 &&
        std::all_of(serial.begin(), serial.end(), [](char c) { return c >= '0' && c <= '9'; }) && serial != "00000000";
    return !namesBlock || serial == result.Serial;
}

bool IsVirtualBlockPort(const QString& port)
{
    // The names under which the link reaches the virtual block of the process.
    static const QLatin1String virtualPort("BLOC-VIRTUEL");
    // An empty port counts as virtual. The comparison ignores case and needs the hyphen, so
    // "bloc-virtuel-2" matches and "BLOC-VIRTUEL2" does not.
    return port.isEmpty() || port.compare(virtualPort, Qt::CaseInsensitive) == 0 ||
        port.startsWith(virtualPort + QLatin1Char('-'), Qt::CaseInsensitive);
}

bool OnVirtualBlock(const TAcceptanceReport& report) { return IsVirtualBlockPort(report.Target); }

QString LoginName()
{
#ifdef Q_OS_UNIX
    // Looks up the effective user's account and uses its name only when it is not empty. Otherwise
    // it falls back to USER and then USERNAME, and the result may still be empty.
    if (const passwd* account = ::getpwuid(::geteuid()); account && account->pw_name && *account->pw_name)
        return QString::fromLocal8Bit(account->pw_name);
#endif
    const QString user = qEnvironmentVariable("USER");
    return user.isEmpty() ? qEnvironmentVariable("USERNAME") : user;
}

QString AcceptanceResultPath(const QString& programPath)
{
    const QFileInfo info(programPath);
    // For a bare file name, path() is ".". So "NOM.KRV" gives "./NOM.recette-resultat".
    return info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".recette-resultat");
}

namespace {

// Fixed ASCII words for the kept file, the same in every language, unlike OutcomeText.
const char* OutcomeWord(TStepOutcome o)
{
    switch (o) {
    case TStepOutcome::NotRun: return "non-faite";
    case TStepOutcome::Passed: return "reussie";
    case TStepOutcome::Failed: return "echouee";
    case TStepOutcome::Trouble: return "incident";
    case TStepOutcome::Abandoned: return "abandonnee";
    }
    return "";
}

TStepOutcome OutcomeOfWord(const QString& word)
{
    // NotRun is not in the list, so "non-faite" and any unknown or missing word both read as
    // NotRun.
    for (TStepOutcome o : {TStepOutcome::Passed, TStepOutcome::Failed, TStepOutcome::Trouble, TStepOutcome::Abandoned})
        if (word == QLatin1String(OutcomeWord(o)))
            return o;
    return TStepOutcome::NotRun;
}

} // namespace

bool SaveAcceptanceResult(const TAcceptanceReport& report, const QString& path, QString* error)
{
    QJsonObject root;
    root[QStringLiteral("programme")] = report.Program;
    root[QStringLiteral("empreinte")] = report.ProgramKey;
    root[QStringLiteral("port")] = report.Target;
    // The serial's bytes are converted from CP1252 so that JSON holds text. LoadAcceptanceResult
    // converts them back.
    root[QStringLiteral("numero_serie")] = FromCp1252(report.Serial);
    root[QStringLiteral("date")] = report.Date.toString(Qt::ISODate);
    root[QStringLiteral("operateur")] = report.Operator;
    root[QStringLiteral("resultat")] = QLatin1String(OutcomeWord(report.Outcome));
    root[QStringLiteral("incident")] = report.Trouble;
    root[QStringLiteral("duree_ms")] = report.DurationMs;
    QJsonArray steps;
    for (size_t i = 0; i < report.Results.size(); ++i) {
        const TStepResult& r = report.Results[i];
        QJsonObject s;
        // Only each step's line and text are kept. Its kind, start time and working bits are not
        // written.
        s[QStringLiteral("ligne")] = report.Steps[i].Line;
        s[QStringLiteral("etape")] = report.Steps[i].Text;
        s[QStringLiteral("resultat")] = QLatin1String(OutcomeWord(r.Outcome));
        s[QStringLiteral("attendu")] = r.Expected;
        s[QStringLiteral("vu")] = r.Seen;
        s[QStringLiteral("fin_ms")] = r.EndMs;
        s[QStringLiteral("reponse_ms")] = r.AnswerMs;
        s[QStringLiteral("detail")] = r.Detail;
        steps.append(s);
    }
    root[QStringLiteral("etapes")] = steps;
    // QSaveFile writes to a temporary file that commit puts in place, so a failure leaves any
    // earlier file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(root).toJson()) < 0 || !file.commit()) {
        // The same message is used whether open, write or commit failed.
        if (error)
            *error =
                DicoText("RecetteResultatNonEcrit", "Le résultat de la recette n'a pas pu être écrit dans %1.", path);
        return false;
    }
    return true;
}

bool LoadAcceptanceResult(const QString& path, TAcceptanceReport* report)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parse);
    // Any failure returns before report is touched, because the result is assigned whole only at
    // the end.
    if (parse.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject root = doc.object();
    TAcceptanceReport r;
    r.Program = root[QStringLiteral("programme")].toString();
    r.ProgramKey = root[QStringLiteral("empreinte")].toString();
    r.Target = root[QStringLiteral("port")].toString();
    r.Serial = ToCp1252(root[QStringLiteral("numero_serie")].toString());
    // An unreadable or missing date gives an invalid QDateTime.
    r.Date = QDateTime::fromString(root[QStringLiteral("date")].toString(), Qt::ISODate);
    r.Operator = root[QStringLiteral("operateur")].toString();
    r.Outcome = OutcomeOfWord(root[QStringLiteral("resultat")].toString());
    r.Trouble = root[QStringLiteral("incident")].toString();
    // Missing numbers take defaults: 0 for the duration here, and -1 for each step's end and
    // answer times below, their values for "not known".
    r.DurationMs = root[QStringLiteral("duree_ms")].toInteger();
    for (const QJsonValue& v : root[QStringLiteral("etapes")].toArray()) {
        const QJsonObject s = v.toObject();
        // A loaded step gets back only its line and text. Its other fields keep their defaults.
        TAcceptanceStep step;
        step.Line = s[QStringLiteral("ligne")].toInt();
        step.Text = s[QStringLiteral("etape")].toString();
        TStepResult result;
        result.Outcome = OutcomeOfWord(s[QStringLiteral("resultat")].toString());
        result.Expected = s[QStringLiteral("attendu")].toString();
        result.Seen = s[QStringLiteral("vu")].toString();
        result.EndMs = s[QStringLiteral("fin_ms")].toInteger(-1);
        result.AnswerMs = s[QStringLiteral("reponse_ms")].toInteger(-1);
        result.Detail = s[QStringLiteral("detail")].toString();
        r.Steps.push_back(step);
        r.Results.push_back(result);
    }
    *report = r;
    return true;
}

} // namespace ziv
