#pragma once
// Where the shell meets the serial link: reading the line settings and opening the link.
#include "model/IniFile.h"

#include <QString>
#include <memory>
#include <string>

namespace ziv {

class ILinkHost;
class TRS232;

// The five texts of section [RS232], with the defaults used when the link is opened.
struct TLinkSettings {
    std::string Port = "COM1";
    std::string Vitesse = "9600";
    std::string BitsDonnees = "7";
    std::string Parite = "Aucune";
    std::string BitsArret = "1";
};

TLinkSettings ReadLinkSettings(const TIniFile& settings);

// Opens the link with these settings. Returns null when the port cannot be opened or
// configured; reason then says why in plain words.
std::unique_ptr<TRS232> OpenLink(ILinkHost* host /* not null */, const TLinkSettings& settings, QString* reason);

// The port name under which the link reaches the virtual block, in process.
QString VirtualBlockPortName();

} // namespace ziv
