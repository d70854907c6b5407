#pragma once
// A port's name as the windows show it, and back. The settings file, the records and the
// command line keep the names the ports have; only what a person reads is put into words.
#include <QString>
#include <string>

namespace ziv {

// The in-process virtual blocks in the tool's language ("BLOC-VIRTUEL" reads "Virtual
// block" in English, "BLOC-VIRTUEL-3" reads "Virtual block 3"); any other port as it is
// named.
QString ShownPortName(const QString& port);
QString ShownPortName(const std::string& port);

// The port that a name shown or typed stands for: ShownPortName's inverse, so that "Virtual
// block 3" typed in English is kept as BLOC-VIRTUEL-3; any other text as it is.
QString PortOfShownName(const QString& shown);

} // namespace ziv
