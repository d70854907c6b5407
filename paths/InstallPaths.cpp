/*
 * Works out where the tool's files are from the executable's location. PlacesOf gathers the
 * candidate places; FindInstallPaths picks the dictionary, the pictures folder and the shipped
 * settings file, preferring the executable's folder over the data folder, and decides which
 * settings file is in use. PrepareUserSettings must then run before the settings are read: it
 * makes the user's copy from the shipped file when that copy is in use and missing, and falls back
 * to the shipped file when it cannot. SettingsFileToRead and DisplayPath serve readers and
 * messages.
 */
#include "paths/InstallPaths.h"

#include "model/Dictionary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryFile>

#ifndef ZIV_DATA_DIR_FROM_BIN
// Default used when the build defines none; InstalledDataDirFrom cleans it, so an executable in
// /usr/bin gives /usr/share/paramziv8o5.
#define ZIV_DATA_DIR_FROM_BIN "../share/paramziv8o5"
#endif

namespace ziv {

namespace {

const QString kToolFolder = QStringLiteral("ParamZIV8O5");

// A file can be saved in place: the save writes a new file beside it and renames it, so
// the folder must take a new file and the file itself must be writable.
bool CanSaveInPlace(const QString& file)
{
    const QFileInfo info(file);
    // A file that does not exist is not writable, so only an existing file passes.
    if (!info.isWritable())
        return false;
    // QTemporaryFile removes its file when destroyed, so the probe leaves nothing in the folder.
    QTemporaryFile probe(QDir(info.absolutePath()).filePath(QStringLiteral(".ziv-probe-XXXXXX")));
    return probe.open();
}

} // namespace

QString UserConfigFolder()
{
    QString base;
#ifdef Q_OS_WIN
    base = qEnvironmentVariable("APPDATA"); // the roaming profile, as the tool's users expect
#endif
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // An empty result means no user folder; FindInstallPaths then keeps the settings beside the
    // executable.
    if (base.isEmpty())
        return {};
    return QDir(base).filePath(kToolFolder);
}

QString InstalledDataDirFrom(const QString& exeDir)
{
    return QDir::cleanPath(QDir(exeDir).filePath(QStringLiteral(ZIV_DATA_DIR_FROM_BIN)));
}

TInstallPlaces PlacesOf(const QString& exePath, const QString& settingsName)
{
    const QFileInfo exe(exePath);
    TInstallPlaces places;
    places.ExePath = exe.absoluteFilePath();
    // For /opt/x/ParamZIV8O5 the name is "ParamZIV8O5.INI".
    places.SettingsName = settingsName.isEmpty() ? exe.completeBaseName() + QStringLiteral(".INI") : settingsName;
    places.DataDir = InstalledDataDirFrom(exe.absolutePath());
    places.UserConfigDir = UserConfigFolder();
    return places;
}

TInstallPaths FindInstallPaths(const TInstallPlaces& places)
{
    TInstallPaths paths;
    const QDir exeDir = QFileInfo(places.ExePath).absoluteDir();
    paths.ExeDir = exeDir.absolutePath();
    // A data folder equal to the executable's folder counts as none, so nothing is looked up
    // twice.
    const bool hasDataDir = !places.DataDir.isEmpty() && QDir(places.DataDir) != exeDir;
    const QDir dataDir(places.DataDir);

    const QString dicoName = QStringLiteral("Dico.ini");
    // Kept beside the executable even when missing there, unless the data folder holds it.
    paths.DicoPath = exeDir.filePath(dicoName);
    if (!QFileInfo(paths.DicoPath).isFile() && hasDataDir && QFileInfo(dataDir.filePath(dicoName)).isFile())
        paths.DicoPath = dataDir.filePath(dicoName);

    paths.PicturesRoot = paths.ExeDir;
    if (!QFileInfo(exeDir.filePath(QStringLiteral("Pictos"))).isDir() && hasDataDir &&
        QFileInfo(dataDir.filePath(QStringLiteral("Pictos"))).isDir())
        paths.PicturesRoot = dataDir.absolutePath();

    const QString beside = exeDir.filePath(places.SettingsName);
    if (QFileInfo(beside).isFile())
        paths.ShippedSettings = beside;
    else if (hasDataDir && QFileInfo(dataDir.filePath(places.SettingsName)).isFile())
        paths.ShippedSettings = dataDir.filePath(places.SettingsName);

    // The file is used in place only when the shipped file sits beside the executable and can be
    // rewritten there; a shipped file in the data folder is never written.
    if (paths.ShippedSettings == beside && CanSaveInPlace(beside)) {
        paths.SettingsPath = beside;
    } else if (!places.UserConfigDir.isEmpty()) {
        paths.SettingsPath = QDir(places.UserConfigDir).filePath(places.SettingsName);
        paths.UserSettings = true;
    } else {
        // No user folder on this system: the file beside the executable, as before.
        paths.SettingsPath = paths.ShippedSettings.isEmpty() ? beside : paths.ShippedSettings;
    }
    return paths;
}

QString TSettingsCopyFailure::Text() const
{
    return DicoText("ReglagesCopieImpossible",
                    "Impossible de créer le fichier de réglages %1 (%2) : les réglages sont lus dans %3.",
                    DisplayPath(Copy), Reason, DisplayPath(Used));
}

bool PrepareUserSettings(TInstallPaths& paths, TSettingsCopyFailure* failure)
{
    // Nothing to do when the user's copy is not in use, already exists (it is never overwritten),
    // or has no source.
    if (!paths.UserSettings || QFileInfo::exists(paths.SettingsPath) || paths.ShippedSettings.isEmpty())
        return true;
    // Switches the paths to the shipped file so that the caller reads it and its settings are not
    // lost.
    auto fail = [&](const QString& why) {
        if (failure)
            *failure = {paths.SettingsPath, why, paths.ShippedSettings};
        paths.SettingsPath = paths.ShippedSettings;
        paths.UserSettings = false;
        return false;
    };
    QFile shipped(paths.ShippedSettings);
    if (!shipped.open(QIODevice::ReadOnly))
        return fail(shipped.errorString());
    const QByteArray bytes = shipped.readAll();
    if (!QDir().mkpath(QFileInfo(paths.SettingsPath).absolutePath()))
        return fail(DicoText("DossierImpossibleACreer", "dossier impossible à créer"));
    QSaveFile copy(paths.SettingsPath);
    // Without the direct-write fallback the copy is written through a temporary file and renamed,
    // so it appears whole or not at all.
    copy.setDirectWriteFallback(false);
    if (!copy.open(QIODevice::WriteOnly) || copy.write(bytes) != bytes.size() || !copy.commit()) {
        const QString why = copy.errorString();
        // Drops the temporary file of the failed copy.
        copy.cancelWriting();
        return fail(why);
    }
    return true;
}

bool PrepareUserSettings(TInstallPaths& paths, QString* error)
{
    TSettingsCopyFailure failure;
    if (PrepareUserSettings(paths, &failure))
        return true;
    if (error)
        *error = failure.Text();
    return false;
}

QString SettingsFileToRead(const TInstallPaths& paths)
{
    // With no shipped file, the path in use is returned even when missing.
    if (QFileInfo::exists(paths.SettingsPath) || paths.ShippedSettings.isEmpty())
        return paths.SettingsPath;
    return paths.ShippedSettings;
}

QString DisplayPath(const QString& path)
{
#ifndef Q_OS_WIN
    const QString home = QDir::homePath();
    // A home of "/" would match every path; the '/' test keeps "/home/ab2" from matching a home of
    // "/home/ab".
    if (home.size() > 1 && (path == home || path.startsWith(home + QLatin1Char('/'))))
        return QLatin1Char('~') + path.mid(home.size());
#endif
    return QDir::toNativeSeparators(path);
}

} // namespace ziv
