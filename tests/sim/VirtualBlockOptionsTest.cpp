// The virtual block's command line read through its option table: what each option sets,
// and every way a line is refused, as the executable exits on it (0 help, 2 wrong use).
#include "sim/VirtualBlockOptions.h"
#include "common/TestRegistry.h"

using namespace ziv::sim;

namespace {

// What the options set, in one text: the settings a row looks at, whatever their order.
QString Settings(const TBlockCommandLine& l)
{
    // Each setting is written as "name=value " with a trailing space, so a row can match a whole
    // value: "count=1 " does not match inside "count=16 ".
    const TVirtualBlock& b = l.Block;
    const auto yes = [](bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); };
    QStringList corrupt;
    // Addresses are printed in lower-case hexadecimal without padding, so 0x1AF gives "1af" and 0
    // gives "0".
    for (const int at : b.CorruptAddresses)
        corrupt << QString::number(at, 16);
    QStringList faults;
    // Each rule is written as kind number:Count:After=prefix; "lost" given alone reads as Count
    // -1, After 0 and an empty prefix.
    for (const TFaultRule& f : b.Faults)
        faults << QStringLiteral("%1:%2:%3=%4")
                      .arg(int(f.Kind))
                      .arg(f.Count)
                      .arg(f.After)
                      .arg(QString::fromStdString(f.CommandPrefix));
    // The two-string arg at the serial line fills %6 and %7 in one call, and the number args fill
    // the others in order.
    return QStringLiteral("baud=%1 bits=%2 parity=%3 stop=%4 busy=%5 serial=%6 after=%7 volts=%8 count=%9 ")
               .arg(b.Line.Baud)
               .arg(b.Line.DataBits)
               .arg(yes(b.Line.Parity))
               .arg(b.Line.StopBits)
               .arg(b.BusyMs)
               .arg(QString::fromStdString(b.NoSerie), QString::fromStdString(b.SerialAfterRestart))
               .arg(b.TrueVoltage)
               .arg(l.Count) +
        QStringLiteral("link=%1 silentAfter=%2 corrupt=%3 faults=%4 silent=%5 noisy=%6 forever=%7")
            .arg(QString::fromStdString(l.LinkPath))
            .arg(b.SilentAfter)
            .arg(corrupt.join(','), faults.join(','))
            .arg(yes(b.Silent), yes(b.Noisy), yes(b.BusyForever));
}

} // namespace

class VirtualBlockOptionsTest : public QObject {
    Q_OBJECT
private slots:
    void commandLines_data()
    {
        // clang-format off
        QTest::addColumn<QStringList>("args");
        // The parse result is kept as an int, and commandLines casts the returned value to int
        // before comparing it.
        QTest::addColumn<int>("use"); // TBlockCommandUse
        // Each piece must appear somewhere in the settings text; an empty list, as in the help and
        // wrong rows, checks nothing.
        QTest::addColumn<QStringList>("settings"); // what the settings text holds
        QTest::addColumn<QString>("why"); // the option's own message; "" none
        const int run = int(TBlockCommandUse::Run), help = int(TBlockCommandUse::Help), wrong = int(TBlockCommandUse::Wrong);
        // With no options, the settings are baud 0, serial 00012345, one block and not silent.
        QTest::newRow("none") << QStringList{} << run << QStringList{"baud=0 ", "serial=00012345 ", "count=1 ", "silent=false"} << "";
        // "PAIRE" sets parity on, and the stop bits take the fractional 1.5.
        QTest::newRow("line") << QStringList{"--baud", "9600", "--data-bits", "7", "--parity", "PAIRE", "--stop-bits", "1.5"}
                              << run << QStringList{"baud=9600 bits=7 parity=true stop=1.5 "} << "";
        QTest::newRow("no parity") << QStringList{"--parity", "aucune"} << run << QStringList{"parity=false"} << "";
        QTest::newRow("block") << QStringList{"--serial", "ABC", "--serial-after-restart", "00000002", "--voltage", "98", "--busy-ms", "0"}
                               << run << QStringList{"busy=0 serial=ABC after=00000002 volts=98 "} << "";
        QTest::newRow("count and link") << QStringList{"--count", "16", "--link", "/tmp/x"} << run << QStringList{"count=16 link=/tmp/x "} << "";
        QTest::newRow("switches") << QStringList{"--silent", "--noisy", "--busy-forever", "--silent-after", "3"}
                                  << run << QStringList{"silentAfter=3 ", "silent=true noisy=true forever=true"} << "";
        // An option's value is the next word even when it starts with "--", so the serial becomes
        // "--silent" and Silent stays false.
        QTest::newRow("a value that looks like an option") << QStringList{"--serial", "--silent"} << run
                                                           << QStringList{"serial=--silent ", "silent=false"} << "";
        // A --corrupt value is a comma list that allows spaces, and repeated options add to the
        // list in order.
        QTest::newRow("corrupt, repeated") << QStringList{"--corrupt", "1AF, 0", "--corrupt", "ff"} << run << QStringList{"corrupt=1af,0,ff "} << "";
        QTest::newRow("faults, repeated") << QStringList{"--fault", "drop:2:1=K0", "--fault", "lost"} << run
                                          << QStringList{QStringLiteral("faults=%1:2:1=K0,%2:-1:0= ").arg(int(FaultKind::Drop)).arg(int(FaultKind::Lost))} << "";
        QTest::newRow("help") << QStringList{"--help"} << help << QStringList{} << "";
        // Whichever of -h and a wrong option comes first decides the result, as this row and the
        // one two below show.
        QTest::newRow("-h before a wrong option") << QStringList{"-h", "--nothing"} << help << QStringList{} << "";
        QTest::newRow("unknown option") << QStringList{"--nothing"} << wrong << QStringList{} << "";
        QTest::newRow("wrong option before -h") << QStringList{"--nothing", "-h"} << wrong << QStringList{} << "";
        // "--baud" is the last word and has no value; the switch before it takes no value.
        QTest::newRow("value missing") << QStringList{"--busy-forever", "--baud"} << wrong << QStringList{} << "";
        QTest::newRow("not a number") << QStringList{"--voltage", "douze"} << wrong << QStringList{} << "";
        // The count is refused at 17 and at 0, while 16 is accepted.
        QTest::newRow("count above 16") << QStringList{"--count", "17"} << wrong << QStringList{} << "";
        QTest::newRow("count 0") << QStringList{"--count", "0"} << wrong << QStringList{} << "";
        QTest::newRow("unknown parity") << QStringList{"--parity", "marque"} << wrong << QStringList{} << "";
        QTest::newRow("address not hexadecimal") << QStringList{"--corrupt", "1AF,zz"} << wrong << QStringList{} << "";
        // This is the only row whose message is checked: the option's own French text for a fault
        // of unknown kind.
        QTest::newRow("fault of no kind") << QStringList{"--fault", "bogus"} << wrong << QStringList{}
                                          << QString::fromUtf8("défaut « bogus » : type inconnu");
        // clang-format on
    }
    void commandLines()
    {
        QFETCH(QStringList, args);
        QFETCH(int, use);
        QFETCH(QStringList, settings);
        QFETCH(QString, why);
        TBlockCommandLine line;
        std::string message;
        QCOMPARE(int(ParseBlockCommandLine(args, line, &message)), use);
        // The added space makes the last field end in a space like every other field.
        const QString set = Settings(line) + QLatin1Char(' ');
        for (const QString& expected : settings)
            QVERIFY2(set.contains(expected), qPrintable(expected + QStringLiteral(" in ") + set));
        // startsWith with an empty prefix is always true, so an empty why also needs the equality
        // check below to require no message at all.
        QVERIFY2(QString::fromStdString(message).startsWith(why), message.c_str());
        if (why.isEmpty())
            QCOMPARE(message, std::string());
    }
};

ZIV_TEST(VirtualBlockOptionsTest)
#include "VirtualBlockOptionsTest.moc"
