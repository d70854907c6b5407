/*
 * Turns the [HISTORIQUE] section into TRecordSettings with its defaults filled in, and the SERVEUR
 * text into TServerParams. ParseServerParams reads the text key by key, fills host, port, dbname
 * and user, rejects a password, and passes every other key on, quoted again, in Options;
 * ServerDisplayName builds the name the user reads from those fields.
 */
#include "records/RecordSettings.h"

#include "model/Dictionary.h"
#include "model/IniFile.h"
#include "model/Text.h"

#include <QDir>
#include <QStandardPaths>
#include <QSysInfo>

namespace ziv {

TRecordSettings ReadRecordSettings(const TIniFile& settings)
{
    TRecordSettings s;
    // Each value is decoded from CP1252 and trimmed, so a value of only spaces counts as empty and
    // takes the default below.
    s.DatabasePath = FromCp1252(settings.ReadString(RecordSection, "BASE", "")).trimmed();
    s.Station = FromCp1252(settings.ReadString(RecordSection, "POSTE", "")).trimmed();
    s.Server = FromCp1252(settings.ReadString(RecordSection, "SERVEUR", "")).trimmed();
    // Case and surrounding spaces are ignored: " Obligatoire" turns the gate on, while an empty or
    // any other value leaves every program allowed.
    s.ReleaseRequired = FromCp1252(settings.ReadString(RecordSection, "LIBERATION", ""))
                            .trimmed()
                            .compare(QStringLiteral("obligatoire"), Qt::CaseInsensitive) == 0;
    if (s.DatabasePath.isEmpty())
        s.DatabasePath = DefaultRecordDatabasePath();
    if (s.Station.isEmpty())
        s.Station = QSysInfo::machineHostName();
    return s;
}

QString DefaultRecordDatabasePath()
{
    // When Qt gives no writable data folder, the database goes under the home folder instead.
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::homePath();
    return base + QStringLiteral("/ParamZIV8O5/ZIV8O5-flashages.sqlite");
}

bool ParseServerParams(const QString& text, TServerParams* params, QString* error)
{
    const auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    TServerParams p;
    QStringList others;
    int i = 0;
    const int n = static_cast<int>(text.size());
    while (i < n) {
        // Blanks between pairs are skipped; a text of only blanks parses to empty fields with just
        // the added timeout in Options.
        while (i < n && text[i].isSpace())
            ++i;
        if (i >= n)
            break;
        const int eq = static_cast<int>(text.indexOf(QLatin1Char('='), i));
        if (eq < 0)
            return fail(DicoText("ServeurMalEcrit",
                                 "Le serveur de [HISTORIQUE] SERVEUR doit s'écrire clé=valeur (host=... port=... "
                                 "dbname=... user=...) : « %1 ».",
                                 text));
        const QString key = text.mid(i, eq - i).trimmed().toLower();
        i = eq + 1;
        // Only spaces, not tabs, are skipped after '='; a quote right after them starts a quoted
        // value.
        while (i < n && text[i] == QLatin1Char(' '))
            ++i;
        QString value;
        if (i < n && text[i] == QLatin1Char('\'')) {
            ++i;
            bool closed = false;
            while (i < n) {
                // Inside quotes a backslash keeps the next character as it is, so 'a\'b' gives
                // a'b; a text that ends before the closing quote fails.
                if (text[i] == QLatin1Char('\\') && i + 1 < n) {
                    value += text[i + 1];
                    i += 2;
                } else if (text[i] == QLatin1Char('\'')) {
                    ++i;
                    closed = true;
                    break;
                } else {
                    value += text[i++];
                }
            }
            if (!closed)
                return fail(DicoText("ServeurMalEcrit",
                                     "Le serveur de [HISTORIQUE] SERVEUR doit s'écrire clé=valeur (host=... port=... "
                                     "dbname=... user=...) : « %1 ».",
                                     text));
        } else {
            while (i < n && !text[i].isSpace())
                value += text[i++];
        }
        if (key.isEmpty())
            return fail(DicoText("ServeurMalEcrit",
                                 "Le serveur de [HISTORIQUE] SERVEUR doit s'écrire clé=valeur (host=... port=... "
                                 "dbname=... user=...) : « %1 ».",
                                 text));
        if (key == QLatin1String("password"))
            return fail(DicoText("ServeurMotDePasse",
                                 "Le mot de passe du serveur ne s'écrit pas dans le fichier de réglages : mettez-le "
                                 "dans le fichier de mots de passe de PostgreSQL (~/.pgpass) ou dans PGPASSWORD."));
        // For a key given twice, the later value wins for host, port, dbname and user, while any
        // other key is passed on each time.
        if (key == QLatin1String("host"))
            p.Host = value;
        else if (key == QLatin1String("port")) {
            bool ok = false;
            p.Port = value.toInt(&ok);
            // The port must be a whole number from 1 to 65535; "5432x" or "0" fails, naming the
            // value.
            if (!ok || p.Port <= 0 || p.Port > 65535)
                return fail(DicoText("ServeurPortInvalide", "Port du serveur invalide : « %1 ».", value));
        } else if (key == QLatin1String("dbname"))
            p.Database = value;
        else if (key == QLatin1String("user"))
            p.User = value;
        else {
            // Backslashes are doubled before quotes are escaped, so the added escapes are not
            // doubled again: the value re'q goes into Options as sslmode='re\'q'.
            QString quoted = value;
            quoted.replace(QLatin1String("\\"), QLatin1String("\\\\"))
                .replace(QLatin1String("'"), QLatin1String("\\'"));
            others << key + QStringLiteral("='") + quoted + QLatin1Char('\'');
        }
    }
    // A server that does not answer is given up soon: the records wait for the next look.
    bool timeout = false;
    // A connect_timeout the user wrote is kept; otherwise 5 is added. Example: "host=srv port=5432
    // dbname=z user=a" gives Options "connect_timeout=5", and params is written only here, on
    // success.
    for (const QString& o : others)
        timeout = timeout || o.startsWith(QLatin1String("connect_timeout="));
    if (!timeout)
        others << QStringLiteral("connect_timeout=5");
    p.Options = others.join(QLatin1Char(';'));
    *params = p;
    return true;
}

QString ServerDisplayName(const TServerParams& params)
{
    // An empty host shows as localhost, and an unset port (-1) is left out. Example: database
    // ziv8o5, host srv-usine, port 5432 gives "ziv8o5 (serveur srv-usine:5432)" with the default
    // text; with no database the user name comes first.
    QString where = params.Host.isEmpty() ? QStringLiteral("localhost") : params.Host;
    if (params.Port > 0)
        where += QLatin1Char(':') + QString::number(params.Port);
    return DicoText("ServeurNom", "%1 (serveur %2)", params.Database.isEmpty() ? params.User : params.Database, where);
}

} // namespace ziv
