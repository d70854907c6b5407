/*
 * Finds the symbolic link in byPathFolder that resolves to the same device as port and returns its
 * file name, or an empty string when port does not resolve or no link matches.
 */
#include "link/Port.h"

#include <QDir>
#include <QFileInfo>

namespace ziv {

std::string PhysicalConnector(const std::string& port, const QString& byPathFolder)
{
    const QString device = QFileInfo(QString::fromLocal8Bit(port.c_str())).canonicalFilePath();
    if (device.isEmpty())
        return {};
    const QDir folder(byPathFolder);
    for (const QFileInfo& link : folder.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name))
        if (link.isSymLink() && link.canonicalFilePath() == device)
            return link.fileName().toLocal8Bit().toStdString();
    return {};
}

} // namespace ziv
