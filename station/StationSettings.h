#pragma once
// The station's settings: the ports of its slots, kept in the settings file for the next
// start.
#include "model/IniFile.h"

#include <QString>
#include <string>
#include <vector>

namespace ziv {

// The ports a station's slots were on, as the settings file keeps them for the next start,
// in a section of their own: [POSTE_FLASHAGE] NOMBRE=n, then PORT1..PORTn and, for each,
// CONNECTEURk, the USB connector it was plugged into (PhysicalConnector). Read back, a slot
// whose connector is there again opens by that connector's link in byPathFolder, so that it
// stays bound to its socket when the adapters were given other names at the last start;
// else by its port's name. At most 16 slots.
inline constexpr const char* StationSection = "POSTE_FLASHAGE";
inline constexpr int MaxStationSlots = 16;
std::vector<std::string> ReadStationPorts(const TIniFile& settings,
                                          const QString& byPathFolder = QStringLiteral("/dev/serial/by-path"));
// False, with error in French, when the settings file cannot be written.
bool WriteStationPorts(const QString& settingsPath, const std::vector<std::string>& ports, QString* error = nullptr,
                       const QString& byPathFolder = QStringLiteral("/dev/serial/by-path"));

// [POSTE_FLASHAGE] OPERATEUR=obligatoire: the flasher starts no slot until an operator is given.
bool OperatorRequired(const TIniFile& settings);

} // namespace ziv
