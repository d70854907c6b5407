#pragma once
// The program file that a flash gives the block, as the history and the records name it.
#include <QByteArray>
#include <QString>

namespace ziv {

// The program file as it was read for flashing: its path and the SHA-256 of its bytes, and
// the digest of the program it gives the block (link/ProgramDigest.h; a station fills it in
// when it is not given).
struct TFlashSource {
    QString Path;
    QByteArray Sha256; // lower-case hexadecimal
    QString Digest;
};
// Reads the file's bytes for their digest; false, with error in French, when it cannot.
bool ReadFlashSource(const QString& path, TFlashSource* source, QString* error);

} // namespace ziv
