#pragma once
// Why a file could not be written or read, in the tool's language: the words the user acts
// on (a missing or protected folder, a folder of that name, a full disk), never the
// system's own text.
#include <QString>
#include <QtGlobal>

namespace ziv {

// The reason a write of size bytes to target failed, from what the file system shows now
// and, when given, the system's error number of the failed call (errno; 0 when unknown).
QString WhyNotWritten(const QString& target, qint64 size, int systemError = 0);

// The reason a file could not be read (opened for reading), from what the file system shows.
QString WhyNotRead(const QString& path);

// The system's error number of the call that has just failed, where the platform keeps one
// (errno); 0 elsewhere. Read it at once, before any other call.
int LastSystemError();

} // namespace ziv
