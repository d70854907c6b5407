/*
 * Encodes as UTF-8 and quotes only when needed: a;"b becomes "a;""b".
 */
#include "model/Csv.h"

namespace ziv {

QByteArray CsvField(const QString& text)
{
    QByteArray f = text.toUtf8();
    if (f.contains(';') || f.contains('"') || f.contains('\n') || f.contains('\r')) {
        f.replace("\"", "\"\"");
        f = '"' + f + '"';
    }
    return f;
}

} // namespace ziv
