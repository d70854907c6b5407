/*
 * Reads a program file whole to fill a TFlashSource with its absolute path and the SHA-256 of its
 * bytes. Digest is left as the caller set it.
 */
#include "station/FlashSource.h"

#include "model/Dictionary.h"
#include "model/WriteFailure.h"
#include "station/FlashHistory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ziv {

bool ReadFlashSource(const QString& path, TFlashSource* source, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = DicoText("FichierIllisible", "Impossible de lire le fichier %1 : %2",
                              QDir::toNativeSeparators(path), WhyNotRead(path));
        return false;
    }
    // Path and hash are set only after the open succeeds; on failure the source is left unchanged.
    source->Path = QFileInfo(path).absoluteFilePath();
    source->Sha256 = Sha256Hex(file.readAll());
    return true;
}

} // namespace ziv
