#pragma once
// A PostgreSQL server of the test's own, in a temporary folder: initdb, then pg_ctl on a
// free port with its socket in that folder, stopped (and its folder removed) at the end.
// Debian keeps initdb and pg_ctl out of PATH, under /usr/lib/postgresql/<version>/bin. The
// server refuses to run as root: as root it runs as the user postgres, who then owns the
// folder.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QTemporaryDir>
#include <QVersionNumber>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ziv::test {

class PgServer {
public:
    PgServer()
    {
        dir_.setAutoRemove(true);
        bin_ = FindBin();
    }
    ~PgServer() { Stop(); }

    // initdb and the first start; false, with Error(), when the server cannot be had.
    bool Create()
    {
        if (bin_.isEmpty())
            return Fail(QStringLiteral("initdb introuvable sous /usr/lib/postgresql/*/bin (paquet postgresql)"));
        if (!dir_.isValid())
            return Fail(QStringLiteral("dossier temporaire impossible"));
        port_ = FreePort();
        if (geteuid() == 0) {
            const passwd* pw = getpwnam("postgres");
            if (!pw)
                return Fail(QStringLiteral("pas d'utilisateur postgres pour faire tourner le serveur"));
            uid_ = pw->pw_uid;
            gid_ = pw->pw_gid;
            if (chown(QFile::encodeName(dir_.path()).constData(), uid_, gid_) != 0)
                return Fail(QStringLiteral("chown du dossier temporaire impossible"));
        }
        QString out;
        if (!Run(QStringLiteral("initdb"),
                 {"-D", DataDir(), "-U", "ziv", "-A", "trust", "--no-sync", "-E", "UTF8", "--locale=C"}, &out))
            return Fail(QStringLiteral("initdb : ") + out);
        return Start();
    }
    bool Start()
    {
        if (running_)
            return true;
        QString out;
        // No flush to the disk (the machine does not go down in a test); commits stay
        // synchronous, so that a server stopped at once keeps what it acknowledged.
        const QString options = QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off "
                                               "-c full_page_writes=off")
                                    .arg(port_)
                                    .arg(dir_.path());
        if (!Run(QStringLiteral("pg_ctl"),
                 {"-D", DataDir(), "-l", dir_.path() + "/server.log", "-w", "-t", "60", "-o", options, "start"}, &out))
            return Fail(QStringLiteral("pg_ctl start : ") + out + QLatin1Char('\n') + Log());
        running_ = true;
        return true;
    }
    // Stopped at once, connections cut (a server switched off).
    bool Stop()
    {
        if (!running_)
            return true;
        QString out;
        running_ = !Run(QStringLiteral("pg_ctl"), {"-D", DataDir(), "-m", "immediate", "-w", "stop"}, &out);
        return !running_;
    }

    int Port() const { return port_; }
    // The settings' SERVEUR text of this server.
    QString Connection() const
    {
        return QStringLiteral("host=127.0.0.1 port=%1 dbname=postgres user=ziv connect_timeout=3").arg(port_);
    }
    QString Error() const { return error_; }
    // The database emptied of every table, so that each test starts on a server that has none
    // of the tool's (false, with Error(), when it cannot be). Its schema is made again as a new
    // database has it: every login may use it.
    bool Empty()
    {
        const QString name = QStringLiteral("pgserver-empty");
        QString why;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
            db.setHostName(QStringLiteral("127.0.0.1"));
            db.setPort(port_);
            db.setDatabaseName(QStringLiteral("postgres"));
            db.setUserName(QStringLiteral("ziv"));
            QSqlQuery q(db);
            if (!db.open())
                why = db.lastError().text();
            else if (!q.exec(QStringLiteral("DROP SCHEMA public CASCADE")) ||
                     !q.exec(QStringLiteral("CREATE SCHEMA public")) ||
                     !q.exec(QStringLiteral("GRANT USAGE ON SCHEMA public TO PUBLIC")))
                why = q.lastError().text();
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        return why.isEmpty() || Fail(why);
    }
    QString Log() const
    {
        QFile f(dir_.path() + "/server.log");
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll().right(2000)) : QString();
    }

private:
    QString DataDir() const { return dir_.path() + "/data"; }

    static QString FindBin()
    {
        QString best;
        QVersionNumber bestVersion;
        const QDir root(QStringLiteral("/usr/lib/postgresql"));
        for (const QString& version : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QString bin = root.filePath(version + "/bin");
            const QVersionNumber v = QVersionNumber::fromString(version);
            if (QFile::exists(bin + "/initdb") && QFile::exists(bin + "/pg_ctl") && v >= bestVersion) {
                best = bin;
                bestVersion = v;
            }
        }
        return best;
    }

    static int FreePort()
    {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        socklen_t size = sizeof a;
        int port = 0;
        if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &size) == 0)
            port = ntohs(a.sin_port);
        ::close(s);
        return port;
    }

    // Runs one of the server's programs, as postgres when this is root.
    bool Run(const QString& program, const QStringList& args, QString* out)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        // The server's programs are not this process's: no preloaded sanitizer runtime.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("LD_PRELOAD"));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(dir_.path());
        const QString path = bin_ + QLatin1Char('/') + program;
        if (uid_ != 0)
            p.start(QStringLiteral("runuser"), QStringList{"-u", "postgres", "--", path} + args);
        else
            p.start(path, args);
        const bool ended = p.waitForFinished(120000);
        *out = QString::fromLocal8Bit(p.readAll());
        return ended && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    bool Fail(const QString& why)
    {
        error_ = why;
        return false;
    }

    QTemporaryDir dir_;
    QString bin_;
    QString error_;
    int port_ = 0;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    bool running_ = false;
};

} // namespace ziv::test
