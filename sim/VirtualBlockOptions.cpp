/*
 * Turns the program's arguments into a TBlockCommandLine through a single table of options. Each
 * row pairs the flags with a kind and a setter. Most setters are small templates that write an
 * int, a text or true into a member named by a member pointer; the others are written out for
 * values that need checking or parsing. ParseBlockCommandLine walks the arguments in order, finds
 * each one's row by flag, takes the next argument as the value when the row wants one, and lets
 * the setter store it. A repeated plain option therefore overwrites the earlier one, while
 * --corrupt and --fault accumulate.
 */
#include "sim/VirtualBlockOptions.h"

#include <algorithm>

namespace ziv::sim {

namespace {

using TKind = TBlockOption::TKind;

// What the options set: a number, a text or a switch of the block or of its line, and the
// values that take more than a conversion.
template <auto Member>
bool BlockInt(TBlockCommandLine& l, const QString& value, std::string*)
{
    // The member is written even when the text is not a number (toInt then gives 0); only the
    // false return stops the parse.
    bool ok = false;
    l.Block.*Member = value.toInt(&ok);
    return ok;
}

template <auto Member>
bool LineInt(TBlockCommandLine& l, const QString& value, std::string*)
{
    bool ok = false;
    l.Block.Line.*Member = value.toInt(&ok);
    return ok;
}

template <auto Member>
bool BlockText(TBlockCommandLine& l, const QString& value, std::string*)
{
    // Converted through the local 8-bit encoding; any text is accepted, the empty one included.
    l.Block.*Member = value.toLocal8Bit().toStdString();
    return true;
}

template <auto Member>
bool BlockSwitch(TBlockCommandLine& l, const QString&, std::string*)
{
    l.Block.*Member = true;
    return true;
}

// Stored before the range check: "0" or "17" leaves that number in Count but returns false, so the
// whole command line is Wrong.
bool Count(TBlockCommandLine& l, const QString& value, std::string*)
{
    bool ok = false;
    l.Count = value.toInt(&ok);
    return ok && l.Count >= 1 && l.Count <= 16;
}

bool Link(TBlockCommandLine& l, const QString& value, std::string*)
{
    l.LinkPath = value.toStdString();
    return true;
}

// Case does not matter: "PAIRE" and "Impaire" turn parity on and "aucune" turns it off; any other
// word is refused.
bool Parity(TBlockCommandLine& l, const QString& value, std::string*)
{
    const QString p = value.toLower();
    l.Block.Line.Parity = p != QLatin1String("aucune");
    return p == QLatin1String("aucune") || p == QLatin1String("paire") || p == QLatin1String("impaire");
}

bool StopBits(TBlockCommandLine& l, const QString& value, std::string*)
{
    bool ok = false;
    // Read as a double, so a value such as 1.5 is accepted.
    l.Block.Line.StopBits = value.toDouble(&ok);
    return ok;
}

// Hexadecimal addresses, separated by commas; the list ends at the first that is negative.
bool Corrupt(TBlockCommandLine& l, const QString& value, std::string*)
{
    // ok starts true, so a list cut short by a negative entry still counts as accepted. "1A,-1,3"
    // keeps only 0x1A and returns true, whereas "1A,zz" keeps 0x1A and returns false. Addresses
    // from an earlier --corrupt stay in the list.
    bool ok = true;
    for (const QString& address : value.split(QLatin1Char(','))) {
        const int at = address.trimmed().toInt(&ok, 16);
        if (!ok || at < 0)
            break;
        l.Block.CorruptAddresses.push_back(at);
    }
    return ok;
}

// The rule is added only when ParseFaultRule accepts it, and that function's message goes to why;
// each --fault adds one more rule.
bool Fault(TBlockCommandLine& l, const QString& value, std::string* why)
{
    TFaultRule rule;
    if (!ParseFaultRule(value.toLocal8Bit().toStdString(), &rule, why))
        return false;
    l.Block.Faults.push_back(rule);
    return true;
}

// Flags are split on ", ", so "--help, -h" matches both "--help" and "-h". The match is exact:
// "--baud=9600" matches nothing.
bool Matches(const char* flags, const QString& arg)
{
    return QString::fromLatin1(flags).split(QStringLiteral(", ")).contains(arg);
}

} // namespace

const std::vector<TBlockOption>& BlockOptions()
{
    // clang-format off
    static const std::vector<TBlockOption> options = {
        {"--serial",               TKind::Value,  BlockText<&TVirtualBlock::NoSerie>},
        {"--voltage",              TKind::Value,  BlockInt<&TVirtualBlock::TrueVoltage>},
        {"--busy-ms",              TKind::Value,  BlockInt<&TVirtualBlock::BusyMs>},
        {"--count",                TKind::Value,  Count},
        {"--link",                 TKind::Value,  Link},
        {"--baud",                 TKind::Value,  LineInt<&TLineTiming::Baud>},
        {"--data-bits",            TKind::Value,  LineInt<&TLineTiming::DataBits>},
        {"--parity",               TKind::Value,  Parity},
        {"--stop-bits",            TKind::Value,  StopBits},
        {"--silent",               TKind::Switch, BlockSwitch<&TVirtualBlock::Silent>},
        {"--silent-after",         TKind::Value,  BlockInt<&TVirtualBlock::SilentAfter>},
        {"--noisy",                TKind::Switch, BlockSwitch<&TVirtualBlock::Noisy>},
        {"--busy-forever",         TKind::Switch, BlockSwitch<&TVirtualBlock::BusyForever>},
        {"--corrupt",              TKind::Value,  Corrupt},
        {"--serial-after-restart", TKind::Value,  BlockText<&TVirtualBlock::SerialAfterRestart>},
        {"--fault",                TKind::Value,  Fault},
        {"--help, -h",             TKind::Help,   nullptr},
    };
    // clang-format on
    return options;
}

TBlockCommandUse ParseBlockCommandLine(const QStringList& args, TBlockCommandLine& line, std::string* why)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        // The first row whose flags contain the argument wins. Value arguments are skipped by the
        // ++i below, so a value starting with "--" is never looked up as an option.
        const auto option = std::find_if(BlockOptions().begin(), BlockOptions().end(),
                                         [&](const TBlockOption& o) { return Matches(o.Flags, args[i]); });
        if (option == BlockOptions().end())
            return TBlockCommandUse::Wrong;
        // Help returns at once: "--help --nope" gives Help, but "--nope --help" gives Wrong, since
        // the unknown flag is met first.
        if (option->Kind == TKind::Help)
            return TBlockCommandUse::Help;
        QString value;
        if (option->Kind == TKind::Value) {
            // A Value option given as the last argument has nothing to take, so "--baud" alone is
            // Wrong.
            if (++i == args.size())
                return TBlockCommandUse::Wrong;
            value = args[i];
        }
        if (!option->Set(line, value, why))
            return TBlockCommandUse::Wrong;
    }
    return TBlockCommandUse::Run;
}

} // namespace ziv::sim
