#include "common/TestRegistry.h"

#ifdef ZIV_TEST_VIRTUAL_PORT
#include "sim/port/VirtualPort.h"
#endif

#include <QApplication>
#include <QTemporaryDir>
#include <cstring>

// Runs every registered test class, or only the one named by the first argument
// (the remaining arguments go to Qt Test).
int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A home of the run's own, inherited by the programs the tests start: what a test does
    // not place itself (the station's database, the last record list) never reaches the
    // real home folder.
    QTemporaryDir home;
    if (!home.isValid()) {
        fprintf(stderr, "no temporary home folder: %s\n", qPrintable(home.errorString()));
        return 2;
    }
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + "/.local/share").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toLocal8Bit());
    QApplication app(argc, argv);
#ifdef ZIV_TEST_VIRTUAL_PORT
    ziv::RegisterVirtualBlockPort();
#endif
    const char* only = nullptr;
    if (argc > 1 && argv[1][0] != '-') {
        only = argv[1];
        argv[1] = argv[0];
        ++argv;
        --argc;
    }
    int failures = 0;
    bool ran = false;
    for (const auto& test : ziv::test::registry()) {
        if (only && std::strcmp(only, test.name) != 0)
            continue;
        ran = true;
        failures += test.run(argc, argv) != 0 ? 1 : 0;
    }
    if (only && !ran) {
        fprintf(stderr, "no test class named %s\n", only);
        return 2;
    }
    return failures == 0 ? 0 : 1;
}
