#pragma once
// The code of a recorded reason: which texts of the dictionary made it, with what in their
// places, so that the history shows a reason in the language of its window whatever the
// language of the station that recorded it. The reason's text is kept as it was said; its
// code goes with it. A reason that no text of the dictionary makes has no code and is
// shown as it was said.
#include <QString>

namespace ziv {

// The code of reason, made of the texts of the current dictionary; "" when it has none.
QString ReasonCodeOf(const QString& reason);
// The reason of code in the current language; recorded when code is "" or names a text
// that the current dictionary lacks.
QString ReasonInLanguage(const QString& code, const QString& recorded);

} // namespace ziv
