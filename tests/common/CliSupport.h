#pragma once
// Runs the command-line executable in a folder of its own, with the shipped settings file
// pointed at a port (the virtual block's pseudo-terminal, or a port that does not exist).
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <csignal>
#include <memory>

namespace ziv::test {

// A program of two equations, with K01 and K0D as a hand-written file may give them.
inline const QByteArray Program = "[PARAMETRES]\r\nK00=07\r\nK01=02\r\nK0D=7\r\n"
                                  "[EQUATION0]\r\nNom=Pompe\r\nType=9\r\nBit1=ent1p\r\nBit2=pow1\r\n"
                                  "[EQUATION1]\r\nNom=x\r\nType=12\r\nBit1=V\r\nBit2=Bent2m\r\nBit3=led_b1\r\n";

struct CliRun {
    int code = -1;
    QByteArray out, err;
    qint64 ms = 0;
    qint64 afterInterruptMs = -1; // from Ctrl-C to the end of the command
};

// One run of ziv8o5, started at once, so that runs that only wait may go side by side.
class CliProcess {
public:
    explicit CliProcess(const QStringList& args)
    {
        clock_.start();
        process_.start(ZIV_BIN_DIR "/ziv8o5", args);
        process_.waitForStarted();
    }
    // Ctrl-C (or another signal) once the command has written text on its standard error,
    // and delayMs more.
    void InterruptAfter(const QByteArray& text, int delayMs, int signal = SIGINT)
    {
        while (!err_.contains(text) && process_.state() == QProcess::Running && clock_.elapsed() < 20000) {
            process_.waitForReadyRead(100);
            err_ += process_.readAllStandardError();
        }
        if (delayMs > 0) {
            process_.waitForFinished(delayMs);
            err_ += process_.readAllStandardError();
        }
        interruptedAt_ = clock_.elapsed();
        // An ended command has no process id: kill(0) would reach the test itself.
        if (process_.state() == QProcess::Running && process_.processId() > 0)
            ::kill(static_cast<pid_t>(process_.processId()), signal);
    }
    // Waits for the end of the command.
    CliRun Finish()
    {
        process_.waitForFinished(60000);
        err_ += process_.readAllStandardError();
        const qint64 ms = clock_.elapsed();
        return {process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1,
                process_.readAllStandardOutput(), err_, ms, interruptedAt_ < 0 ? -1 : ms - interruptedAt_};
    }

private:
    QProcess process_;
    QElapsedTimer clock_;
    QByteArray err_;
    qint64 interruptedAt_ = -1;
};

class CliBench {
public:
    explicit CliBench(const QString& ptyPath)
    {
        QFile shipped(ZIV_BIN_DIR "/ParamZIV8O5.INI");
        shipped.open(QIODevice::ReadOnly);
        QByteArray s = shipped.readAll();
        s.replace("PORT=BLOC-VIRTUEL", "PORT=" + ptyPath.toLocal8Bit());
        s.replace("BITSDONNEES=7", "BITSDONNEES=8");
        s.replace("PARITE=Paire", "PARITE=Aucune");
        QFile out(Path("settings.INI"));
        out.open(QIODevice::WriteOnly);
        out.write(s);
    }
    QString Path(const QString& name) const { return dir.path() + "/" + name; }
    void Write(const QString& name, const QByteArray& content) const
    {
        QFile f(Path(name));
        f.open(QIODevice::WriteOnly);
        f.write(content);
    }
    QByteArray Read(const QString& name) const
    {
        QFile f(Path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The command with this bench's settings, record list and no download pauses.
    std::unique_ptr<CliProcess> Start(const QStringList& args) const
    {
        return std::make_unique<CliProcess>(
            QStringList{"--settings", Path("settings.INI"), "--log", Path("EnvoiKRV.txt"), "--pauses", "0,0"} + args);
    }
    // interruptAfter: Ctrl-C is sent once the command has written this on its standard
    // error, and delayMs more.
    CliRun Cli(const QStringList& args, const QByteArray& interruptAfter = {}, int delayMs = 0) const
    {
        const std::unique_ptr<CliProcess> p = Start(args);
        if (!interruptAfter.isEmpty())
            p->InterruptAfter(interruptAfter, delayMs);
        return p->Finish();
    }
    QTemporaryDir dir;
};

} // namespace ziv::test
