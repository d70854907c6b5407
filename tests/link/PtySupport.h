#pragma once
// Starts the virtual block's executable on a pseudo-terminal for the duration of a test.
#include <QProcess>
#include <QString>
#include <QStringList>

namespace ziv::test {

class TBlockProcess {
public:
    explicit TBlockProcess(const QStringList& args = {})
    {
        process_.setProgram(QStringLiteral(ZIV_BIN_DIR "/ziv_virtual_block"));
        process_.setArguments(args);
        process_.start();
        if (process_.waitForStarted(10000) && process_.waitForReadyRead(10000))
            path_ = QString::fromLocal8Bit(process_.readLine()).trimmed();
    }
    ~TBlockProcess()
    {
        process_.write("quitter\n");
        if (!process_.waitForFinished(2000)) {
            process_.kill();
            process_.waitForFinished(2000);
        }
    }
    const QString& Path() const { return path_; }
    // The next line of its standard output (the other paths of --count N).
    QString NextLine()
    {
        if (!process_.canReadLine())
            process_.waitForReadyRead(10000);
        return QString::fromLocal8Bit(process_.readLine()).trimmed();
    }
    // The block goes away as an unplugged device does.
    void Kill()
    {
        process_.kill();
        process_.waitForFinished(2000);
    }
    // Sends one line to the block's standard input and returns its answer line.
    QString Ask(const QString& line)
    {
        process_.write((line + "\n").toLocal8Bit());
        process_.waitForReadyRead(10000);
        return QString::fromLocal8Bit(process_.readLine()).trimmed();
    }
    void Tell(const QString& line)
    {
        process_.write((line + "\n").toLocal8Bit());
        process_.waitForBytesWritten(1000);
    }

private:
    QProcess process_;
    QString path_;
};

} // namespace ziv::test
