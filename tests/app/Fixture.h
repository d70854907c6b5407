#pragma once
// Test helpers of the shell: a temporary installation folder (executable path, settings
// file, Dico.ini, Pictos), and the scripted prompt.
#include "app/PrincipaleDlg.h"
#include "common/ScriptedPrompt.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QStringList>
#include <QTemporaryDir>
#include <deque>
#include <vector>

namespace ziv::test {

// A folder laid out as the tool's installation: <dir>/ParamZIV8O5, its .INI, Dico.ini, Pictos.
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
    static void Write(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
    }
    static QByteArray Read(const QString& path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return f.readAll();
    }
    void WriteSettings(const QByteArray& bytes) const { Write(SettingsPath(), bytes); }
    void WriteDico(const QByteArray& bytes) const { Write(DicoPath(), bytes); }

    TPrincipaleOptions Options(IPrompt* prompt, QStringList* trace = nullptr) const
    {
        TPrincipaleOptions o;
        o.ExePath = ExePath();
        o.Prompt = prompt;
        if (trace)
            o.Trace = [trace](const QString& step) { *trace << step; };
        return o;
    }

    QTemporaryDir dir;
};

} // namespace ziv::test
