// Paramétrage des ZIV8O5: start-up of the tool.
#include "app/Application.h"
#include "app/WidgetPrompt.h"
#include "model/Dictionary.h"
#include "sim/port/VirtualPort.h"
#include "ui/Pictures.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv)
{
    QElapsedTimer started;
    started.start();

    ziv::TApplication app(argc, argv);
    // The menu entry that starts the tool (its icon and name in the desktop's task list).
    ziv::TApplication::setDesktopFileName(QStringLiteral("paramziv8o5"));
    // The tool offers the in-process virtual block as a port.
    ziv::RegisterVirtualBlockPort();
    ziv::TWidgetPrompt prompt;
    app.SetPrompt(&prompt);

    ziv::TPrincipaleOptions options;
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
        QIcon(ziv::PicturePath(windows.Principale->Context().ExeDir, QLatin1String(ziv::pictos::Icone.name))));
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
