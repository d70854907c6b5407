#pragma once
// The serial port as the link uses it: opened with the five settings texts of the [RS232]
// section, a blocking write, a read of up to n bytes within a time limit, and a purge of
// what has been received. One implementation drives a real port through QSerialPort, one
// serves the in-process virtual block; tests script their own.
#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <string>

namespace ziv {

// The five texts of the [RS232] section (Windows-1252), as the settings file holds them.
struct TLineSettings {
    std::string Port = "COM1";
    std::string Parity = "Aucune"; // "Aucune", "Paire", "Impaire"; any other text keeps the port's own
    std::string Speed = "9600"; // decimal
    std::string DataBits = "7"; // decimal, 5 to 8
    std::string StopBits = "1"; // "1", "1.5", "2"; any other text keeps the port's own
};

class TIniFile;

// The five texts of section [RS232] (keys PORT, PARITE, VITESSE, BITSDONNEES, BITSARRET),
// each absent key taking its text from defaults. The start-up and the command line use the
// defaults above; the serial settings dialog shows "Paire" for a missing parity.
TLineSettings ReadLineSettings(const TIniFile& settings, const TLineSettings& defaults = TLineSettings());

class ISerialPort {
public:
    virtual ~ISerialPort() = default;
    virtual bool IsOpen() const = 0;
    // Hands the whole of data to the line; returns when it has left the port's buffers.
    virtual void Write(const QByteArray& data) = 0;
    // Up to maxBytes bytes: returns as soon as at least one byte is there, or empty once
    // timeoutMs has passed without any.
    virtual QByteArray Read(int maxBytes, int timeoutMs) = 0;
    // Discards every byte received and not read yet.
    virtual void PurgeReceive() = 0;
};

// Name of the port that reaches the in-process virtual block instead of a device.
inline constexpr const char* VirtualPortName = "BLOC-VIRTUEL";

// Opens the port of the settings. On failure returns null and sets error to a French
// sentence that says why in plain words (no such port, access refused, port busy,
// settings refused or not numbers).
std::unique_ptr<ISerialPort> OpenSerialPort(const TLineSettings& settings, QString* error);

// The connector a port is plugged into, as the folder /dev/serial/by-path names it on Linux
// (the name of the link there that leads to the port's device, e.g.
// "pci-0000:00:14.0-usb-0:2:1.0-port0"), so that a station's slot can be told by the
// socket an adapter sits in, whatever name the system gave the adapter at its last start.
// "" where none leads to it (a built-in port, a pseudo-terminal, the virtual block, Windows).
std::string PhysicalConnector(const std::string& port,
                              const QString& byPathFolder = QStringLiteral("/dev/serial/by-path"));

// Extra port names that open something else than a device (the virtual block registers
// itself this way). A factory returns null and sets error when it cannot open.
using PortFactory = std::function<std::unique_ptr<ISerialPort>(const TLineSettings&, QString* error)>;
void RegisterPortFactory(const std::string& portName, PortFactory factory);
void UnregisterPortFactory(const std::string& portName);

} // namespace ziv
