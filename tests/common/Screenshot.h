#pragma once
// With ZIV_SCREENSHOT_DIR set (a run under xvfb-run), saves a picture of a window there, as
// it stands once the events waiting (layouts, paints) have run.
#include <QCoreApplication>
#include <QString>
#include <QWidget>

namespace ziv::test {

inline void Screenshot(QWidget* window, const QString& name)
{
    const QString dir = qEnvironmentVariable("ZIV_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    window->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace ziv::test
