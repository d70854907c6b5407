#pragma once
// What a failed step's row tells on a double-click, from the working memory read when it
// failed: why the step's bit had the value it had (the equations that write it, and the
// contact or path that decided), or, for a step without a bit (a voltage), the bits that
// were on.
#include "model/AcceptanceRun.h"
#include "model/AcceptanceTest.h"
#include "model/ConfigSysteme.h"

#include <QString>

namespace ziv {

class TProgramme;

// "" when the result kept no reading. generic: the settings file's addressing table.
QString StepBitsText(const TAcceptanceStep& step, const TStepResult& result, const TProgramme& programme,
                     const TAdressage& generic);

} // namespace ziv
