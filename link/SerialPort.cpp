// The port layer on QSerialPort, and the table of port names that open something else.
#include "link/Clock.h"
#include "link/Port.h"
#include "model/Dictionary.h"
#include "model/IniFile.h"
#include "model/Text.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QThread>
#include <algorithm>
#include <map>

namespace ziv {

namespace {

// Built on its first call as a function-local static. It maps a port name to the factory that
// opens that name instead of a real serial port.
std::map<std::string, PortFactory>& Factories()
{
    static std::map<std::string, PortFactory> factories;
    return factories;
}

// Trims surrounding blanks and parses base 10. The value is written only on success, so for "" or
// "12x" the caller's value keeps what it held before.
bool ParseDecimal(const std::string& text, int* value)
{
    bool ok = false;
    const int v = QString::fromLatin1(text.c_str()).trimmed().toInt(&ok, 10);
    if (ok)
        *value = v;
    return ok;
}

// Each method does nothing, or returns empty, until Open has succeeded. Open is reached only
// through OpenSerialPort, after CheckNumbers.
class TQtSerialPort final : public ISerialPort {
public:
    bool Open(const TLineSettings& s, QString* error);

    bool IsOpen() const override { return port_.isOpen(); }

    void Write(const QByteArray& data) override
    {
        if (!port_.isOpen())
            return;
        port_.write(data);
        // A blocking write: wait until everything has gone to the driver and out.
        QElapsedTimer t;
        t.start();
        while (port_.bytesToWrite() > 0 && t.elapsed() < 5000)
            if (!port_.waitForBytesWritten(100))
                break;
        port_.flush();
    }

    QByteArray Read(int maxBytes, int timeoutMs) override
    {
        if (!port_.isOpen() || maxBytes <= 0)
            return {};
        // Waits only when nothing is already buffered and timeoutMs is above zero. A zero time-out
        // is a pure poll, and the result may hold fewer than maxBytes, or none.
        if (port_.bytesAvailable() == 0 && timeoutMs > 0) {
            QElapsedTimer t;
            t.start();
            // A line that has failed (device unplugged, other end hung up) returns at once:
            // pause a little so that the caller's wait does not turn into a busy loop.
            if (!port_.waitForReadyRead(timeoutMs) && port_.bytesAvailable() == 0 && t.elapsed() < timeoutMs)
                QThread::msleep(static_cast<unsigned long>(std::min<qint64>(20, timeoutMs - t.elapsed())));
        }
        return port_.read(maxBytes);
    }

    void PurgeReceive() override
    {
        if (!port_.isOpen())
            return;
        // clear drops what the driver holds, and readAll drops what Qt has already buffered. Both
        // are needed so that no old byte reaches the next read.
        port_.clear(QSerialPort::Input);
        port_.readAll();
    }

    ~TQtSerialPort() override
    {
        if (port_.isOpen()) {
            port_.clear(QSerialPort::AllDirections);
            port_.close();
        }
    }

private:
    QSerialPort port_;
};

// The speed and data-bits texts must be decimal numbers, whatever the port.
bool CheckNumbers(const TLineSettings& s, QString* error)
{
    // Only speed (above 0) and data bits (5 to 8) are checked here. Parity and stop-bit texts are
    // matched later in Open.
    int speed = 0, dataBits = 0;
    if (!ParseDecimal(s.Speed, &speed) || speed <= 0) {
        *error = DicoText("PortVitesseInvalide", "La vitesse « %1 » du port série n'est pas un nombre valable.",
                          FromCp1252(s.Speed));
        return false;
    }
    if (!ParseDecimal(s.DataBits, &dataBits) || dataBits < 5 || dataBits > 8) {
        *error = DicoText("PortBitsDonneesInvalides", "Le nombre de bits de données « %1 » n'est pas valable (5 à 8).",
                          FromCp1252(s.DataBits));
        return false;
    }
    return true;
}

QString OpenFailure(const QSerialPort& port, const QString& name)
{
    // Turns the port's error after a failed open into a French sentence for the status bar.
    switch (port.error()) {
    case QSerialPort::DeviceNotFoundError:
        return DicoText("PortInexistant", "Le port série « %1 » n'existe pas sur cet ordinateur.", name);
    case QSerialPort::PermissionError: {
        // The device file: the port list may not hold a port the user cannot open, so the
        // name itself is the path ("/dev/ttyS0") or names a file of /dev ("ttyS0").
        QString location = QSerialPortInfo(name).systemLocation();
#ifdef Q_OS_UNIX
        if (location.isEmpty())
            location = name.startsWith(QLatin1Char('/')) ? name : QStringLiteral("/dev/") + name;
#endif
        const QFileInfo file(location);
        // A device file that exists but cannot be read or written means the user lacks rights. A
        // file that is missing, or is readable and writable, makes the refusal count as a port in
        // use.
        if (file.exists() && (!file.isReadable() || !file.isWritable()))
#ifdef Q_OS_LINUX
            // Short enough for the main window's status bar, remedy included.
            return DicoText(
                "PortAccesRefuseDialout",
                "Accès refusé au port « %1 » : ajouter l'utilisateur au groupe dialout, puis se reconnecter.", name);
#else
            return DicoText("PortAccesRefuse",
                            "Accès refusé au port série « %1 » : l'utilisateur n'a pas le droit de l'ouvrir.", name);
#endif
        return DicoText("PortOccupe", "Le port série « %1 » est occupé : un autre programme l'utilise déjà.", name);
    }
    case QSerialPort::OpenError: return DicoText("PortDejaOuvert", "Le port série « %1 » est déjà ouvert.", name);
    default:
        return DicoText("PortNonOuvert", "Le port série « %1 » ne peut pas être ouvert : %2", name, port.errorString());
    }
}

bool TQtSerialPort::Open(const TLineSettings& s, QString* error)
{
    const QString name = FromCp1252(s.Port);
    int speed = 0, dataBits = 0;
    // The parse results are not checked: OpenSerialPort has already passed CheckNumbers on these
    // same texts.
    ParseDecimal(s.Speed, &speed);
    ParseDecimal(s.DataBits, &dataBits);
    port_.setPortName(name);
    if (!port_.open(QIODevice::ReadWrite)) {
        *error = OpenFailure(port_, name);
        return false;
    }
    bool ok = port_.setBaudRate(speed) && port_.setDataBits(static_cast<QSerialPort::DataBits>(dataBits));
    // Only "Aucune", "Paire" and "Impaire" set a parity, and only "1", "1.5" and "2" set stop
    // bits. Any other text leaves that setting as the port had it.
    if (s.Parity == "Aucune")
        ok = ok && port_.setParity(QSerialPort::NoParity);
    else if (s.Parity == "Paire")
        ok = ok && port_.setParity(QSerialPort::EvenParity);
    else if (s.Parity == "Impaire")
        ok = ok && port_.setParity(QSerialPort::OddParity);
    if (s.StopBits == "1")
        ok = ok && port_.setStopBits(QSerialPort::OneStop);
    else if (s.StopBits == "1.5")
        ok = ok && port_.setStopBits(QSerialPort::OneAndHalfStop);
    else if (s.StopBits == "2")
        ok = ok && port_.setStopBits(QSerialPort::TwoStop);
    ok = ok && port_.setFlowControl(QSerialPort::NoFlowControl);
    // Any refused setting closes the port again, so a failed Open leaves it not open, with the
    // reason in error.
    if (!ok) {
        *error = DicoText("PortReglagesRefuses",
                          "Le port série « %1 » refuse les réglages demandés (%2 bauds, %3 bits, parité %4, "
                          "%5 bit(s) d'arrêt) : %6",
                          name, FromCp1252(s.Speed), FromCp1252(s.DataBits), FromCp1252(s.Parity),
                          FromCp1252(s.StopBits), port_.errorString());
        port_.close();
        return false;
    }
    // DTR and RTS held on. A pseudo-terminal has no modem lines and refuses them: that
    // costs nothing, since the block never looks at them there.
    port_.setDataTerminalReady(true);
    port_.setRequestToSend(true);
    // Clears the error a refused DTR or RTS may have left. It then drops anything pending in both
    // directions before the first exchange.
    port_.clearError();
    port_.clear(QSerialPort::AllDirections);
    return true;
}

} // namespace

TLineSettings ReadLineSettings(const TIniFile& settings, const TLineSettings& d)
{
    // Each of the five [RS232] keys is read with the matching field of d as its default.
    TLineSettings s;
    s.Port = settings.ReadString("RS232", "PORT", d.Port);
    s.Speed = settings.ReadString("RS232", "VITESSE", d.Speed);
    s.DataBits = settings.ReadString("RS232", "BITSDONNEES", d.DataBits);
    s.Parity = settings.ReadString("RS232", "PARITE", d.Parity);
    s.StopBits = settings.ReadString("RS232", "BITSARRET", d.StopBits);
    return s;
}

namespace {
class TSteadyClock final : public ILinkClock {
public:
    TSteadyClock() { clock_.start(); }
    qint64 NowMs() override { return clock_.elapsed(); }
    // The stop test is checked before every sleep of at most 50 ms, so a cancel is seen within
    // about 50 ms. With ms 120 it sleeps 50, 50, then 20; with ms 0 or less it returns after one
    // stop check.
    void Wait(int ms, const std::function<bool()>& stop) override
    {
        const qint64 end = clock_.elapsed() + ms;
        for (;;) {
            if (stop && stop())
                return;
            const qint64 left = end - clock_.elapsed();
            if (left <= 0)
                return;
            QThread::msleep(static_cast<unsigned long>(std::min<qint64>(left, 50)));
        }
    }

private:
    QElapsedTimer clock_;
};
} // namespace

ILinkClock& SteadyClock()
{
    // One clock for the whole process, started on its first use; NowMs counts from then.
    static TSteadyClock clock;
    return clock;
}

void RegisterPortFactory(const std::string& portName, PortFactory factory)
{
    // A second registration under the same name replaces the first.
    Factories()[portName] = std::move(factory);
}

void UnregisterPortFactory(const std::string& portName) { Factories().erase(portName); }

std::unique_ptr<ISerialPort> OpenSerialPort(const TLineSettings& settings, QString* error)
{
    // A null error is allowed: messages then go to a local text that is thrown away.
    QString dummy;
    if (!error)
        error = &dummy;
    error->clear();
    // The numbers are checked even for registered names, before any factory or real port is tried.
    if (!CheckNumbers(settings, error))
        return nullptr;
    const auto it = Factories().find(settings.Port);
    if (it != Factories().end())
        return it->second(settings, error);
    auto port = std::make_unique<TQtSerialPort>();
    if (!port->Open(settings, error))
        return nullptr;
    return port;
}

} // namespace ziv
