// ports: the machine's serial ports and what each one is, as the serial settings dialog
// lists them; with --probe, which of them holds a block.
#include "cli/CliConsole.h"
#include "cli/Commands.h"
#include "link/PortEnumerator.h"
#include "link/PortProbe.h"
#include "model/Dictionary.h"
#include "model/IniFile.h"
#include "model/Text.h"
#include "sim/port/VirtualPort.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace ziv::cli {

namespace {

// A negative id gives an empty string; any other value gives at least four lowercase hex digits,
// zero-padded, e.g. 1027 gives "0403".
QString Hex4(int value) { return value < 0 ? QString() : QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')); }

QJsonObject JsonOf(const TPortInfo& p, const std::vector<TPortInfo>& ports, bool isVirtual, const TProbeResult* probe)
{
    QJsonObject o;
    o.insert("port", FromCp1252(p.Name));
    o.insert("description", p.Description);
    o.insert("manufacturer", p.Manufacturer);
    o.insert("vendor_id", Hex4(p.VendorId));
    o.insert("product_id", Hex4(p.ProductId));
    o.insert("serial_number", p.SerialNumber);
    o.insert("connector", FromCp1252(p.Connector));
    o.insert("stable_name", FromCp1252(p.StableName));
    o.insert("usb", p.IsUsb());
    o.insert("virtual", isVirtual);
    // The other ports that SameStableName pairs with this one, joined by commas; an empty string
    // when there are none.
    o.insert("same_name_as", [&] {
        QStringList names;
        for (const TPortInfo& other : SameStableName(p, ports))
            names << FromCp1252(other.Name);
        return names.join(QLatin1Char(','));
    }());
    if (probe) {
        o.insert("probe", QString::fromLatin1(ProbeVerdictName(probe->Verdict)));
        o.insert("block_serial", FromCp1252(probe->Serial));
        o.insert("detail", probe->Detail);
        o.insert("ms", probe->Ms);
    }
    return o;
}

} // namespace

int PortsCommand(const TCliContext& context)
{
    const TCliOptions& options = context.Options;
    const TIniFile settings(options.SettingsPath);
    const TLineSettings line = ReadLineSettings(settings);

    std::vector<TPortInfo> ports = SystemPortEnumerator()->Ports();
    // The machine's own list is kept apart, so names added from --port are not taken as machine
    // ports when looking up or choosing ports to probe.
    const std::vector<TPortInfo> machine = ports;
    // The ports given with --port are listed too when the machine's list lacks them (a
    // pseudo-terminal, the virtual block).
    std::vector<std::string> given;
    // The --port names are converted to Cp1252 and kept once each, in the order first given.
    for (const QString& p : options.Ports)
        if (std::find(given.begin(), given.end(), ToCp1252(p)) == given.end())
            given.push_back(ToCp1252(p));
    std::vector<std::string> virtuals{VirtualPortName};
    // A given name that is neither on the machine nor the virtual block is appended as an entry
    // holding only its name.
    for (const std::string& name : given)
        if (!FindPort(machine, name) && std::find(virtuals.begin(), virtuals.end(), name) == virtuals.end()) {
            TPortInfo extra;
            extra.Name = name;
            ports.push_back(extra);
        }

    std::vector<TProbeResult> results;
    if (options.Probe)
        results = ProbePorts(given.empty() ? PortsToProbe(machine, line.Port) : given, line);
    // A linear search by port name; null for a port that was not probed, which then shows no probe
    // text or JSON fields.
    const auto probeOf = [&results](const std::string& name) -> const TProbeResult* {
        for (const TProbeResult& r : results)
            if (r.Port == name)
                return &r;
        return nullptr;
    };
    // The virtual block, at the end, as in the dialog.
    std::vector<std::pair<TPortInfo, bool>> listed;
    for (const TPortInfo& p : ports)
        listed.emplace_back(p, false);
    for (const std::string& name : virtuals) {
        TPortInfo v;
        v.Name = name;
        v.Description = DicoText("PortBlocVirtuel", "bloc virtuel, dans l'outil");
        listed.emplace_back(v, true);
    }

    bool found = false;
    for (const auto& [p, isVirtual] : listed) {
        const TProbeResult* probe = probeOf(p.Name);
        // One port whose probe answered Block is enough for success, wherever it sits in the list.
        found = found || (probe && probe->Verdict == TProbeVerdict::Block);
        // JSON mode writes one compact object per line and skips the text layout below.
        if (options.Json) {
            Out(QJsonDocument(JsonOf(p, ports, isVirtual, probe)).toJson(QJsonDocument::Compact) + '\n');
            continue;
        }
        QString text = FromCp1252(p.Name);
        QStringList about;
        if (const QString what = DescribePort(p); !what.isEmpty())
            about << what;
        if (!p.Connector.empty())
            about << DicoText("PortConnecteur", "Connecteur : %1", FromCp1252(p.Connector));
        if (!p.StableName.empty())
            about << DicoText("PortNomStable", "Nom stable : %1", FromCp1252(p.StableName));
        if (!about.isEmpty())
            text += QStringLiteral("  ") + about.join(QStringLiteral(" ; "));
        if (probe)
            text += QStringLiteral("  => ") + ProbeResultText(*probe);
        Out((text + QLatin1Char('\n')).toLocal8Bit());
        // A machine port that shares its stable name with another gets the last line of its full
        // description, indented, as a second line.
        if (!isVirtual && !SameStableName(p, ports).empty())
            Out((QStringLiteral("  ") + DescribePortInFull(p, ports).section(QLatin1Char('\n'), -1) + QLatin1Char('\n'))
                    .toLocal8Bit());
    }
    // Without --probe the listing always exits 0; with it, 1 and a message on stderr when no
    // probed port held a block.
    if (!options.Probe)
        return 0;
    if (!found)
        Err(DicoText("SondeAucunBloc", "Aucun bloc trouvé sur les ports sondés."));
    return found ? 0 : 1;
}

} // namespace ziv::cli
