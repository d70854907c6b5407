#include "common/TestRegistry.h"

#ifdef ZIV_TEST_VIRTUAL_PORT
#include "sim/port/VirtualPort.h"
#endif

#include <QApplication>
#include <cstring>

// Runs every registered test class, or only the one named by the first argument
// (the remaining arguments go to Qt Test).
int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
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
