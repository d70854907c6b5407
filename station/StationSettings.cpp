/*
 * Reads and writes the station's slot list in its settings section as NOMBRE with numbered PORTn
 * and CONNECTEURn keys, and reads whether an operator is required.
 */
#include "station/StationSettings.h"

#include "link/Port.h"
#include "model/Text.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace ziv {

std::vector<std::string> ReadStationPorts(const TIniFile& settings, const QString& byPathFolder)
{
    std::vector<std::string> ports;
    // NOMBRE is capped at MaxStationSlots, and a missing key reads as zero slots.
    const int count = std::min(settings.ReadInteger(StationSection, "NOMBRE", 0), MaxStationSlots);
    for (int k = 1; k <= count; ++k) {
        const std::string n = std::to_string(k);
        const std::string port = settings.ReadString(StationSection, "PORT" + n, "");
        const std::string connector = settings.ReadString(StationSection, "CONNECTEUR" + n, "");
        const QString link = QDir(byPathFolder).filePath(FromCp1252(connector));
        // A connector whose link exists in byPathFolder wins over the port name, so a slot follows
        // its physical connector. A slot with neither is left out, so the list can be shorter than
        // NOMBRE.
        if (!connector.empty() && QFileInfo::exists(link))
            ports.push_back(ToCp1252(link));
        else if (!port.empty())
            ports.push_back(port);
    }
    return ports;
}

bool WriteStationPorts(const QString& settingsPath, const std::vector<std::string>& ports, QString* error,
                       const QString& byPathFolder)
{
    // Ports past MaxStationSlots are not written.
    const int count = std::min(static_cast<int>(ports.size()), MaxStationSlots);
    if (!WriteIniString(settingsPath, StationSection, "NOMBRE", std::to_string(count), error))
        return false;
    for (int k = 1; k <= count; ++k) {
        const std::string& port = ports[static_cast<size_t>(k - 1)];
        const std::string n = std::to_string(k);
        // Each port is saved with the connector found for it. The first failed write stops the
        // loop, leaving the keys already written in place.
        if (!WriteIniString(settingsPath, StationSection, "PORT" + n, port, error) ||
            !WriteIniString(settingsPath, StationSection, "CONNECTEUR" + n, PhysicalConnector(port, byPathFolder),
                            error))
            return false;
    }
    return true;
}

bool OperatorRequired(const TIniFile& settings)
{
    // Only the word obligatoire, in any case and with surrounding spaces ignored, makes an
    // operator required; an absent key reads as not required.
    return QString::fromStdString(settings.ReadString(StationSection, "OPERATEUR", ""))
               .trimmed()
               .compare(QStringLiteral("obligatoire"), Qt::CaseInsensitive) == 0;
}

} // namespace ziv
