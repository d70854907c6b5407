#pragma once
// Test helpers of the shell: a temporary installation folder (executable path, settings
// file, Dico.ini, Pictos), and the scripted prompt.
#include "app/LineHealthDlg.h"
#include "app/PrincipaleDlg.h"
#include "common/Controls.h"
#include "common/Files.h"
#include "common/ScriptedPrompt.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest/QtTest>
#include <deque>
#include <unistd.h>
#include <vector>

namespace ziv::test {

// A folder laid out as the tool's installation: <dir>/ParamZIV8O5, its .INI, Dico.ini, Pictos.
// The installed data folder and the user's configuration folder are kept in a second
// temporary folder, empty until a test fills them: a test never reads or writes the real
// user's settings.
class Installation {
public:
    Installation()
    {
        QDir(dir.path()).mkpath(QStringLiteral("Pictos/FormeEquations"));
        for (const char* led : {"LedRouge.bmp", "LedVerte.bmp", "LedOrange.bmp", "LedRougeEteint.bmp"})
            WritePicture(QLatin1String(led));
        for (int t = 0; t <= 22; ++t)
            WritePicture(QStringLiteral("FormeEquations/Type%1.bmp").arg(t));
    }
    QString ExePath() const { return dir.filePath(QStringLiteral("ParamZIV8O5")); }
    QString SettingsPath() const { return dir.filePath(QStringLiteral("ParamZIV8O5.INI")); }
    QString DicoPath() const { return dir.filePath(QStringLiteral("Dico.ini")); }
    QString PicturePath(const QString& name) const { return dir.filePath(QStringLiteral("Pictos/") + name); }

    void WritePicture(const QString& name) const
    {
        QImage image(16, 16, QImage::Format_RGB32);
        image.fill(Qt::white);
        for (int i = 4; i < 12; ++i)
            for (int j = 4; j < 12; ++j)
                image.setPixelColor(i, j, Qt::red);
        image.save(PicturePath(name), "BMP");
    }
    QString DataDir() const { return home.filePath(QStringLiteral("share/paramziv8o5")); }
    QString UserConfigDir() const { return home.filePath(QStringLiteral("config/ParamZIV8O5")); }
    QString UserSettingsPath() const { return UserConfigDir() + QStringLiteral("/ParamZIV8O5.INI"); }

    void WriteSettings(const QByteArray& bytes) const { WriteFile(SettingsPath(), bytes); }
    void WriteDico(const QByteArray& bytes) const { WriteFile(DicoPath(), bytes); }

    TToolOptions Options(IPrompt* prompt, QStringList* trace = nullptr) const
    {
        TToolOptions o;
        o.ExePath = ExePath();
        o.DataDir = DataDir();
        o.UserConfigDir = UserConfigDir();
        o.Prompt = prompt;
        if (trace)
            o.Trace = [trace](const QString& step) { *trace << step; };
        return o;
    }

    QTemporaryDir dir;
    QTemporaryDir home;
};

// The line's health window, opened as the user opens it: a click on the status bar's light.
inline TLineHealthDlg* OpenLineHealth(QWidget* window)
{
    QTest::mouseClick(Control<QLabel>(window, QStringLiteral("SanteLigne")), Qt::LeftButton);
    return Control<TLineHealthDlg>(window, QStringLiteral("LineHealthDlg"));
}

// Makes a folder unwritable, also for root (immutable attribute), when the system allows
// it; false when it does not (the caller skips its test).
inline bool MakeUnwritable(const QString& dir)
{
    if (geteuid() == 0) {
        if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), dir}) != 0)
            return false;
    } else if (!QFile::setPermissions(dir, QFile::ReadOwner | QFile::ExeOwner)) {
        return false;
    }
    QFile probe(dir + QStringLiteral("/probe"));
    if (probe.open(QIODevice::WriteOnly)) {
        probe.remove();
        return false;
    }
    return true;
}

inline void MakeWritable(const QString& dir)
{
    if (geteuid() == 0)
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), dir});
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace ziv::test
