/*
 * Turns a failed write or read into a reason the user can act on. The file system's present state
 * is tested in a fixed order, the first match winning, and each reason comes from the dictionary
 * with a French text used when it lacks the key.
 */
#include "model/WriteFailure.h"

#include "model/Dictionary.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <cerrno>

namespace ziv {

QString WhyNotWritten(const QString& target, qint64 size, int systemError)
{
    const QFileInfo file(target);
    const QFileInfo folder(file.absolutePath());
    // Tested first: on a missing folder the writability tests below would wrongly report
    // protection.
    if (!folder.exists())
        return DicoText("DossierInexistant", "le dossier %1 n'existe pas", QDir::toNativeSeparators(folder.filePath()));
    if (!folder.isDir())
        return DicoText("CheminPasDossier", "%1 n'est pas un dossier", QDir::toNativeSeparators(folder.filePath()));
    // A folder at the target's path, seen now or reported by the failed call.
    if (file.isDir() || systemError == EISDIR)
        return DicoText("DossierMemeNom", "un dossier porte déjà ce nom");
    if (systemError == ENOSPC
#ifdef EDQUOT
        || systemError == EDQUOT
#endif
    )
        return DicoText("DisquePlein", "le disque est plein");
    if (!folder.isWritable())
        return DicoText("DossierProtege", "le dossier %1 est protégé en écriture",
                        QDir::toNativeSeparators(folder.filePath()));
    if (file.exists() && !file.isWritable())
        return DicoText("FichierProtege", "le fichier existant est protégé en écriture");
    const QStorageInfo storage(folder.absoluteFilePath());
    // Without a disk-full errno, free space below size plus a 4096-byte margin still counts as a
    // full disk: size 1000 with 3000 bytes free gives it. An invalid or negative reading skips
    // this test.
    if (storage.isValid() && storage.bytesAvailable() >= 0 && storage.bytesAvailable() < size + 4096)
        return DicoText("DisquePlein", "le disque est plein");
    // Nothing seen explains the failure.
    return DicoText("EcritureRefusee", "le système a refusé l'écriture");
}

QString WhyNotRead(const QString& path)
{
    const QFileInfo file(path);
    if (file.isDir())
        return DicoText("EstUnDossier", "c'est un dossier");
    if (!file.exists())
        return DicoText("FichierAbsent", "le fichier n'existe pas");
    if (!file.isReadable())
        return DicoText("FichierProtegeLecture", "le fichier est protégé en lecture");
    return DicoText("LectureRefusee", "le système a refusé la lecture");
}

int LastSystemError() { return errno; }

} // namespace ziv
