/*
 * Turns the in-process virtual block's port names into the dictionary texts that windows show, and
 * shown or typed texts back into port names. Only "BLOC-VIRTUEL" and "BLOC-VIRTUEL-n" with n above
 * zero are translated; any other name passes through unchanged either way.
 */
#include "link/PortName.h"

#include "link/Port.h"
#include "model/Dictionary.h"
#include "model/Text.h"

namespace ziv {

namespace {

// The number of a production line's virtual block ("BLOC-VIRTUEL-3" gives 3), else 0.
int LineBlockNumber(const QString& port)
{
    const QString prefix = QLatin1String(VirtualPortName) + QLatin1Char('-');
    if (!port.startsWith(prefix))
        return 0;
    bool ok = false;
    const int n = port.mid(prefix.size()).toInt(&ok);
    // The digits must be exactly QString::number(n), so "BLOC-VIRTUEL-03" or "BLOC-VIRTUEL-+3"
    // give 0 and stay as they are named.
    return ok && n > 0 && port.mid(prefix.size()) == QString::number(n) ? n : 0;
}

QString VirtualBlockShown() { return DicoText("NomPortBlocVirtuel", "BLOC-VIRTUEL"); }

QString LineBlockShown(int n) { return DicoText("NomPortBlocVirtuelN", "BLOC-VIRTUEL-%1", n); }

} // namespace

QString ShownPortName(const QString& port)
{
    if (port == QLatin1String(VirtualPortName))
        return VirtualBlockShown();
    if (const int n = LineBlockNumber(port))
        return LineBlockShown(n);
    return port;
}

QString ShownPortName(const std::string& port) { return ShownPortName(FromCp1252(port)); }

QString PortOfShownName(const QString& shown)
{
    const QString text = shown.trimmed();
    if (text == VirtualBlockShown())
        return QLatin1String(VirtualPortName);
    // "Virtual block 3": the text before the number, then the number.
    const QString pattern = DicoText("NomPortBlocVirtuelN", "BLOC-VIRTUEL-%1");
    // When the translated pattern starts with its number, head is empty and no typed text is
    // mapped back.
    const QString head = pattern.left(pattern.indexOf(QLatin1String("%1")));
    if (!head.isEmpty() && text.startsWith(head)) {
        bool ok = false;
        const int n = text.mid(head.size()).toInt(&ok);
        // A round trip back to the exact shown text is required, so "Virtual block 03" is kept as
        // typed.
        if (ok && n > 0 && LineBlockShown(n) == text)
            return QLatin1String(VirtualPortName) + QLatin1Char('-') + QString::number(n);
    }
    return shown;
}

} // namespace ziv
