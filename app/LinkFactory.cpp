#include "app/LinkFactory.h"

#include "link/RS232.h"

namespace ziv {

TLinkSettings ReadLinkSettings(const TIniFile& settings)
{
    TLinkSettings s;
    s.Port = settings.ReadString("RS232", "PORT", s.Port);
    s.Vitesse = settings.ReadString("RS232", "VITESSE", s.Vitesse);
    s.BitsDonnees = settings.ReadString("RS232", "BITSDONNEES", s.BitsDonnees);
    s.Parite = settings.ReadString("RS232", "PARITE", s.Parite);
    s.BitsArret = settings.ReadString("RS232", "BITSARRET", s.BitsArret);
    return s;
}

std::unique_ptr<TRS232> OpenLink(ILinkHost* host, const TLinkSettings& s, QString* reason)
{
    // The link takes its texts in this order: port, parity, speed, data bits, stop bits.
    auto link = std::make_unique<TRS232>(*host, s.Port, s.Parite, s.Vitesse, s.BitsDonnees, s.BitsArret);
    if (link->Valid)
        return link;
    if (reason)
        *reason = link->OpenError;
    return nullptr;
}

QString VirtualBlockPortName()
{
    return QString::fromLatin1(VirtualPortName);
}

} // namespace ziv
