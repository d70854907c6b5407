#pragma once
// Where the tool finds its files, and which settings file it reads and writes. No widget
// here: the main window, the serial settings dialog and the command line share it.
//
// The dictionary, the pictures and the shipped settings file are looked for beside the
// executable first (a build folder, a folder copied as a whole, as on Windows), then in
// the installed data folder (compiled in, relative to the executable, so that a moved
// installation still finds it).
//
// The settings file in use (read at start, written by the serial settings dialog) is the
// one beside the executable when that folder is writable and already holds it; otherwise
// the user's copy in the user's configuration folder, made from the shipped file on the
// first start and from then on read as well as written.
#include <QString>

namespace ziv {

// The places the lookup chooses from.
struct TInstallPlaces {
    QString ExePath; // full path of the executable
    QString SettingsName; // file name of the settings file ("ParamZIV8O5.INI")
    QString DataDir; // the installed data folder; empty: none
    QString UserConfigDir; // the tool's folder in the user's configuration folder; empty: none
};

// What the lookup chose.
struct TInstallPaths {
    QString ExeDir;
    QString DicoPath; // Dico.ini (beside the executable when found nowhere)
    QString PicturesRoot; // the folder that holds Pictos/
    QString ShippedSettings; // the settings file shipped with the tool; empty: none found
    QString SettingsPath; // the settings file the tool reads and writes
    bool UserSettings = false; // SettingsPath is the user's copy
};

// The places of the installation of the executable at exePath: the settings file named
// after the executable (or settingsName), the data folder compiled in, the user's folder.
TInstallPlaces PlacesOf(const QString& exePath, const QString& settingsName = {});

// The tool's folder in the user's configuration folder: ~/.config/ParamZIV8O5 on Linux
// (XDG_CONFIG_HOME is honoured), %APPDATA%\ParamZIV8O5 on Windows.
QString UserConfigFolder();

// The installed data folder as the build compiled it in, relative to the executable's folder.
QString InstalledDataDirFrom(const QString& exeDir);

// Chooses the paths. Looks at the files and tries a write beside the executable; leaves
// nothing behind.
TInstallPaths FindInstallPaths(const TInstallPlaces& places);

// Why the user's copy of the settings file could not be made.
struct TSettingsCopyFailure {
    QString Copy; // the copy that was wanted
    QString Reason; // the platform's words
    QString Used; // the shipped file used instead
    // The message, in the language of the current dictionary when it is built.
    QString Text() const;
};

// When the settings file in use is the user's copy and it does not exist yet, makes it
// from the shipped file (nothing to do without one: the first save creates it). When the
// copy cannot be made, failure (or error, as a message) says why and the shipped file is
// used instead (read, and written if it can be), so that nothing of it is lost. Returns
// false on that failure.
bool PrepareUserSettings(TInstallPaths& paths, TSettingsCopyFailure* failure);
bool PrepareUserSettings(TInstallPaths& paths, QString* error);

// The settings file a reader should open: the one in use once it exists, else the shipped
// one (a command line started before the tool ever ran).
QString SettingsFileToRead(const TInstallPaths& paths);

// A path as a user reads it: native separators, the home folder as "~" on Linux.
QString DisplayPath(const QString& path);

} // namespace ziv
