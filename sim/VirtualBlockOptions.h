#pragma once
// The options of ziv_virtual_block in one table: each its flags, whether it takes a value,
// and what it sets from it, refusing a value it cannot take. Its manual
// (sim/VirtualBlockManual.cpp) describes the same options in the same order, which
// VirtualBlockOptionsDifference checks.
#include "sim/VirtualBlock.h"

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace ziv::sim {

// What a command line asks for: the first block's settings (the others take them too, with
// the next serial numbers), how many blocks, and a symbolic link to the first one's
// pseudo-terminal ("" for none).
struct TBlockCommandLine {
    TVirtualBlock Block;
    int Count = 1;
    std::string LinkPath;
};

struct TBlockOption {
    enum class TKind {
        Value, // takes the next argument as its value
        Switch, // takes none
        Help, // the manual, on the standard output
    };
    const char* Flags; // as the manual writes them: "--baud", or "--help, -h" for two
    TKind Kind;
    // Sets what the option gives from value ("" for a switch); false when the value is not
    // one it takes, with a message in why when it has one of its own.
    bool (*Set)(TBlockCommandLine& line, const QString& value, std::string* why);
};

// Every option, in the manual's order.
const std::vector<TBlockOption>& BlockOptions();

enum class TBlockCommandUse {
    Run,
    Help, // asked for the manual, before any wrong use
    Wrong, // an option that does not exist, lacks its value or refuses it
};

// Reads the arguments (the program's name left out) into line, in order; stops at the first
// that asks for the manual or is wrong. why gets an option's own message on a wrong value.
TBlockCommandUse ParseBlockCommandLine(const QStringList& args, TBlockCommandLine& line, std::string* why);

} // namespace ziv::sim
