#include "acceptance/StepExplanation.h"

#include "model/Dictionary.h"
#include "model/Evaluation.h"
#include "model/Explanation.h"
#include "model/Programme.h"
#include "model/Text.h"

#include <QStringList>

namespace ziv {

namespace {

// A text of the dictionary laid out on several lines: the file writes a line break "\n".
template <typename... Args>
QString LinesText(const char* key, const char* french, const Args&... args)
{
    QString form = DicoText(key, french);
    form.replace(QLatin1String("\\n"), QLatin1String("\n"));
    return QStringView(form).arg(args...);
}

} // namespace

QString StepBitsText(const TAcceptanceStep& step, const TStepResult& result, const TProgramme& programme,
                     const TAdressage& generic)
{
    if (!result.HasBits)
        return QString();
    const TAcceptanceNames names(generic, programme);
    if (step.Code >= 0) {
        // Why the step's bit had the value it had, from the working bits read when it failed.
        const TExplanation why = ExplainBit(
            step.Code & 0x7F, StoredEquations(programme, names.Table()), result.Bits,
            [&names](int c) { return names.NameOf(c); },
            [&generic](int c) { return RoleOfGenericName(generic.NameOfValue(Hex2(c))); });
        return LinesText("RecettePourquoiA", "Ligne %1 : %2\nÀ %3 :\n%4", QString::number(step.Line), step.Text,
                         SecondsText(result.BitsAtMs), why.Text().join(QLatin1Char('\n')));
    }
    QStringList on;
    for (int code = 0; code < 128; ++code)
        if (result.Bits.Read(code))
            on << FromCp1252(names.NameOf(code));
    return LinesText("RecetteBitsA", "Ligne %1 : %2\nBits à 1 à %3 :\n%4", QString::number(step.Line), step.Text,
                     SecondsText(result.BitsAtMs), on.isEmpty() ? QStringLiteral("-") : on.join(QStringLiteral(", ")));
}

} // namespace ziv
