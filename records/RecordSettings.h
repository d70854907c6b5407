#pragma once
// Where a station keeps its flash records and where it sends them: the section [HISTORIQUE]
// of the settings file.
//   BASE=    the station's database file; empty: DefaultRecordDatabasePath()
//   POSTE=   the station's name; empty: the machine's name
//   SERVEUR= empty: no server; else a PostgreSQL connection in libpq's key=value form,
//            "host=srv-usine port=5432 dbname=ziv8o5 user=atelier". The password is never
//            written here: libpq takes it from its password file (~/.pgpass) or PGPASSWORD.
//   LIBERATION= "obligatoire": only released programs are flashed (records/ReleaseList.h);
//            anything else: every program is.
#include <QMap>
#include <QString>

namespace ziv {

class TIniFile;

inline constexpr const char* RecordSection = "HISTORIQUE";

struct TRecordSettings {
    QString DatabasePath;
    QString Station;
    QString Server; // as written in the settings ("" : none)
    bool ReleaseRequired = false; // LIBERATION=obligatoire
};

// The settings of a file, the defaults filled in.
TRecordSettings ReadRecordSettings(const TIniFile& settings);
// ZIV8O5-flashages.sqlite in the folder ParamZIV8O5 of the user's data folder
// (~/.local/share/ParamZIV8O5 on Linux, %LOCALAPPDATA%\ParamZIV8O5 on Windows).
QString DefaultRecordDatabasePath();

// A server connection read from its key=value text.
struct TServerParams {
    QString Host;
    int Port = -1;
    QString Database;
    QString User;
    QString Options; // the other keys, for libpq as they were given (connect_timeout...)
};
// False, with error in French, for a text that is not key=value pairs, or that holds a
// password (which would then sit in a file that anyone on the station may read).
bool ParseServerParams(const QString& text, TServerParams* params, QString* error);
// The server's name as the user reads it: "ziv8o5 sur srv-usine:5432".
QString ServerDisplayName(const TServerParams& params);

} // namespace ziv
