#pragma once
// The tool's CSV files (the flash history, the records' export): UTF-8, ";" between fields.
#include <QByteArray>
#include <QString>

namespace ziv {

// One field: between quotes, its quotes doubled, when it holds ";", a quote or an end of line.
QByteArray CsvField(const QString& text);

} // namespace ziv
