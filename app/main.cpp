// Paramétrage des ZIV8O5: start-up of the tool.
#include "app/Application.h"
#include "app/ToolManual.h"
#include "app/WidgetPrompt.h"
#include "model/Dictionary.h"
#include "paths/InstallPaths.h"
#include "sim/port/VirtualPort.h"
#include "ui/Pictures.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>

namespace {

// --help, and the manual page that the build makes (--man LANGUE): answered before any
// window exists, so that no display is needed. -1 when the arguments ask for neither.
int AnswerManual(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const int man = ziv::manual::ManLanguage(args);
    if (man == -1 && !args.contains(QStringLiteral("--help")) && !args.contains(QStringLiteral("-h")))
        return -1;
    const QCoreApplication core(argc, argv);
    const ziv::TInstallPaths installed = ziv::FindInstallPaths(ziv::PlacesOf(QCoreApplication::applicationFilePath()));
    if (man >= 0)
        return ziv::manual::PrintRoffPage(ziv::ToolManual(), installed.DicoPath, man);
    ziv::LoadCurrentDico(ziv::SettingsFileToRead(installed), installed.DicoPath);
    if (man == -2) {
        std::fprintf(stderr, "%s\n", ziv::manual::UsageText(ziv::ToolManual()).toLocal8Bit().constData());
        return 2;
    }
    std::fputs(ziv::manual::HelpText(ziv::ToolManual()).toLocal8Bit().constData(), stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QElapsedTimer started;
    started.start();
    if (const int manual = AnswerManual(argc, argv); manual >= 0)
        return manual;

    ziv::TApplication app(argc, argv);
    // The menu entry that starts the tool (its icon and name in the desktop's task list).
    ziv::TApplication::setDesktopFileName(QStringLiteral("paramziv8o5"));
    // The tool offers the in-process virtual block as a port.
    ziv::RegisterVirtualBlockPort();
    ziv::TWidgetPrompt prompt;
    app.SetPrompt(&prompt);

    ziv::TToolOptions options;
    options.ExePath = QCoreApplication::applicationFilePath();
    options.Prompt = &prompt;

    ziv::TApplicationWindows windows;
    try {
        windows = ziv::CreateApplicationWindows(options);
    } catch (...) {
        // An error while the windows are created ends the tool before anything is shown.
        prompt.MessageBox(ziv::DicoText("PrincipaleDlg", "Parametrage des ZIV8O5"), ziv::CurrentErrorText(),
                          ziv::BoxStyle::Error);
        return 1;
    }

    ziv::TApplication::setWindowIcon(
        QIcon(ziv::PicturePath(windows.Principale->Host().Context().ExeDir, QLatin1String(ziv::pictos::Icone.name))));
    windows.Principale->show();
    // A program file given on the command line (a double click on a .KRV file) opens in
    // developer mode.
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() > 1)
        windows.Principale->OpenInDeveloperMode(QFileInfo(arguments.at(1)).absoluteFilePath());

    // For the start-up benchmark and the screenshots (scripts/): once the main window is
    // shown, report the time since start (ZIV_EXIT_WHEN_SHOWN=1) or save a picture of the
    // window (ZIV_SCREENSHOT=file.png), then quit.
    const QString screenshot = qEnvironmentVariable("ZIV_SCREENSHOT");
    if (qEnvironmentVariableIntValue("ZIV_EXIT_WHEN_SHOWN") == 1 || !screenshot.isEmpty()) {
        QTimer::singleShot(0, &app, [&] {
            std::fprintf(stderr, "startup_ms=%lld\n", static_cast<long long>(started.elapsed()));
            if (!screenshot.isEmpty())
                windows.Principale->grab().save(screenshot);
            windows.Principale->close();
            QCoreApplication::quit();
        });
    }
    return app.exec();
}
