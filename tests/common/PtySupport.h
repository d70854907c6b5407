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

#include <atomic>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace ziv::test {

// A pseudo-terminal that is no block: what is written to it comes back (a loop-back plug,
// a modem that echoes), or each frame gets bytes that are no reply (noise).
class TLoopbackPty {
public:
    enum TMode { Echo, Noise };
    explicit TLoopbackPty(TMode mode)
        : mode_(mode)
    {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
            return;
        path_ = QString::fromLocal8Bit(::ptsname(master_));
        // Held open, so that the master side does not read a hang-up between two users.
        slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
        thread_ = std::thread([this] { Serve(); });
    }
    ~TLoopbackPty()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (slave_ >= 0)
            ::close(slave_);
        if (master_ >= 0)
            ::close(master_);
    }
    const QString& Path() const { return path_; }
    int BytesReceived() const { return received_.load(); }
    QByteArray Received() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return bytes_;
    }

private:
    void Serve()
    {
        char buffer[256];
        unsigned seed = 7;
        while (!stop_) {
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN))
                continue;
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n <= 0)
                continue;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                bytes_.append(buffer, static_cast<int>(n));
            }
            received_ += static_cast<int>(n);
            if (mode_ == Echo) {
                (void)!::write(master_, buffer, static_cast<size_t>(n));
            } else {
                char noise[7];
                for (char& c : noise) {
                    seed = seed * 1103515245u + 12345u;
                    c = static_cast<char>(0x80 | (seed >> 16));
                }
                (void)!::write(master_, noise, sizeof noise);
            }
        }
    }
    TMode mode_;
    int master_ = -1, slave_ = -1;
    QString path_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int> received_{0};
    mutable std::mutex mutex_;
    QByteArray bytes_;
};

} // namespace ziv::test
