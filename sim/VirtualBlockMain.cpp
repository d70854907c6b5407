// The virtual block behind a pseudo-terminal: opens one, prints the path of its serial
// side on the first line of standard output, and answers there as the block does. Its
// options (read from the table of VirtualBlockOptions.cpp) and the commands it reads on
// standard input are described in its manual (VirtualBlockManual.cpp: `ziv_virtual_block
// --help`, man ziv_virtual_block).
//
// --count N serves N blocks, each on its own pseudo-terminal and thread, for a production
// line's slots; --baud and the three settings after it emulate the time of the bytes on
// such a line (the pseudo-terminal itself carries 8 data bits without parity).
#include "model/Dictionary.h"
#include "paths/InstallPaths.h"
#include "sim/VirtualBlock.h"
#include "sim/VirtualBlockManual.h"
#include "sim/VirtualBlockOptions.h"

#include <QCoreApplication>
#include <QStringList>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace ziv::sim;

namespace {

// The short usage, on the error output, in the language of the tool's settings file.
void Usage() { std::fprintf(stderr, "%s\n", ziv::manual::UsageText(VirtualBlockManual()).toLocal8Bit().constData()); }

void WriteAll(int fd, const char* data, size_t n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, data, n);
        if (w < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                std::this_thread::sleep_for(std::chrono::microseconds(100));
                continue;
            }
            return;
        }
        data += w;
        n -= static_cast<size_t>(w);
    }
}

void HandleStdinLine(TVirtualBlock& block, const std::string& line, bool* quit)
{
    const QStringList words = QString::fromLocal8Bit(line.c_str()).split(' ', Qt::SkipEmptyParts);
    if (words.isEmpty())
        return;
    if (words[0] == "quitter") {
        *quit = true;
    } else if (words[0] == "entree" && words.size() == 3) {
        if (!block.SetInput(words[1].toStdString(), words[2] == "1"))
            std::fprintf(stdout, "inconnu : %s\n", qPrintable(words[1]));
    } else if (words[0] == "touche" && (words.size() == 2 || words.size() == 3)) {
        const int key = words[1].toInt();
        const bool known = words.size() == 2 ? block.PressKey(key) : block.SetKey(key, words[2] == "1");
        if (!known)
            std::fprintf(stdout, "touche inconnue : %s\n", qPrintable(words[1]));
    } else if (words[0] == "remplacer" && words.size() == 3) {
        bool ok = false;
        const int ms = words[1].toInt(&ok);
        if (ok && ms >= 0)
            block.TakeAwayAndReplace(ms, words[2].toLocal8Bit().toStdString());
        else
            std::fprintf(stdout, "commande inconnue : %s\n", line.c_str());
    } else if (words[0] == "bit" && words.size() == 2) {
        std::fprintf(stdout, "%d\n", block.BitByName(words[1].toStdString()) ? 1 : 0);
    } else {
        std::fprintf(stdout, "commande inconnue : %s\n", line.c_str());
    }
    std::fflush(stdout);
}

struct TTerminal {
    int master = -1;
    int slave = -1;
    std::string slavePath;
};

bool OpenTerminal(TTerminal* t)
{
    t->master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (t->master < 0 || ::grantpt(t->master) != 0 || ::unlockpt(t->master) != 0)
        return false;
    t->slavePath = ::ptsname(t->master);
    // Keep the serial side open ourselves: the line stays up between the tool's sessions
    // and carries raw bytes until the tool sets it up.
    t->slave = ::open(t->slavePath.c_str(), O_RDWR | O_NOCTTY);
    if (t->slave >= 0) {
        termios attributes{};
        if (::tcgetattr(t->slave, &attributes) == 0) {
            ::cfmakeraw(&attributes);
            ::tcsetattr(t->slave, TCSANOW, &attributes);
        }
    }
    return true;
}

// Answers on one terminal as the block does, until quit.
void Serve(TVirtualBlock& block, int master, const std::atomic<bool>& quit)
{
    const auto byteTime = [&block] {
        const auto lock = block.Lock();
        return std::chrono::duration_cast<Clock::duration>(block.Line.ByteTime());
    }();
    Clock::time_point lineFree{};
    char buf[512];
    while (!quit.load()) {
        pollfd fds[1] = {{master, POLLIN, 0}};
        const int n = ::poll(fds, 1, 10);
        if (n < 0 && errno != EINTR)
            break;
        const auto now = Clock::now();
        if (n > 0 && (fds[0].revents & POLLIN)) {
            const ssize_t r = ::read(master, buf, sizeof buf);
            if (r > 0) {
                // Those bytes took their time on the emulated line.
                const auto received = std::max(now, lineFree) + byteTime * static_cast<long>(r);
                lineFree = received;
                auto replies = block.Feed(QByteArray(buf, static_cast<int>(r)), received);
                if (!replies.empty() && byteTime.count() > 0)
                    SleepUntilPrecisely(received);
                auto at = received;
                for (const TReply& reply : replies) {
                    at = std::max(at, received + std::chrono::milliseconds(reply.DelayMs));
                    if (byteTime.count() == 0) {
                        if (reply.DelayMs > 0)
                            std::this_thread::sleep_until(at);
                        WriteAll(master, reply.Bytes.constData(), static_cast<size_t>(reply.Bytes.size()));
                        continue;
                    }
                    for (int i = 0; i < reply.Bytes.size(); ++i) {
                        at += byteTime;
                        // Only the last byte's moment sets the length of the exchange.
                        if (i + 1 == reply.Bytes.size())
                            SleepUntilPrecisely(at);
                        else
                            std::this_thread::sleep_until(at);
                        WriteAll(master, reply.Bytes.constData() + i, 1);
                    }
                }
            }
        }
        block.RunCycle(Clock::now());
    }
}

// The blocks 2 to count, alike to first but for their serial numbers, which follow its own
// (from 10000002 when its own is no number).
std::vector<std::unique_ptr<TVirtualBlock>> OthersAlike(const TVirtualBlock& first, int count)
{
    std::vector<std::unique_ptr<TVirtualBlock>> others;
    bool numbered = false;
    const qulonglong firstSerial = QString::fromLocal8Bit(first.NoSerie.c_str()).toULongLong(&numbered);
    for (int i = 1; i < count; ++i) {
        auto b = std::make_unique<TVirtualBlock>();
        b->Line = first.Line;
        b->BusyMs = first.BusyMs;
        b->TrueVoltage = first.TrueVoltage;
        b->SilentAfter = first.SilentAfter;
        b->CorruptAddresses = first.CorruptAddresses;
        b->Faults = first.Faults;
        b->Silent = first.Silent;
        b->Noisy = first.Noisy;
        b->BusyForever = first.BusyForever;
        const qulonglong serial =
            numbered ? firstSerial + static_cast<qulonglong>(i) : 10000001ULL + static_cast<qulonglong>(i);
        b->NoSerie = QStringLiteral("%1").arg(serial, 8, 10, QLatin1Char('0')).toStdString();
        others.push_back(std::move(b));
    }
    return others;
}

// Reads the commands of the standard input until "quitter" or its end: "bloc N ..."
// addresses block N, any other line the first one.
void ReadCommands(const std::vector<TVirtualBlock*>& blocks, std::atomic<bool>& quit)
{
    std::string stdinLine;
    bool stdinOpen = true;
    char buf[512];
    while (!quit.load() && stdinOpen) {
        pollfd fds[1] = {{0, POLLIN, 0}};
        const int n = ::poll(fds, 1, 100);
        if (n < 0 && errno != EINTR)
            break;
        if (n <= 0 || !(fds[0].revents & (POLLIN | POLLHUP)))
            continue;
        const ssize_t r = ::read(0, buf, sizeof buf);
        if (r <= 0) {
            stdinOpen = false;
            break;
        }
        for (ssize_t i = 0; i < r; ++i) {
            if (buf[i] != '\n') {
                stdinLine += buf[i];
                continue;
            }
            // "bloc N ..." addresses block N; any other line, the first one.
            TVirtualBlock* target = blocks.front();
            std::string command = stdinLine;
            const QStringList words = QString::fromLocal8Bit(stdinLine.c_str()).split(' ', Qt::SkipEmptyParts);
            if (words.size() >= 2 && words[0] == "bloc") {
                const int which = words[1].toInt();
                if (which < 1 || which > int(blocks.size())) {
                    std::fprintf(stdout, "bloc inconnu : %s\n", qPrintable(words[1]));
                    std::fflush(stdout);
                    stdinLine.clear();
                    continue;
                }
                target = blocks[static_cast<size_t>(which - 1)];
                command = words.mid(2).join(' ').toLocal8Bit().toStdString();
            }
            bool stop = false;
            HandleStdinLine(*target, command, &stop);
            if (stop)
                quit.store(true);
            stdinLine.clear();
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Its texts are the tool's: the dictionary and the settings file where the tool finds them.
    const ziv::TInstallPaths installed = ziv::FindInstallPaths(
        ziv::PlacesOf(QCoreApplication::applicationFilePath(), QStringLiteral("ParamZIV8O5.INI")));
    if (const int langue = ziv::manual::ManLanguage(app.arguments().mid(1)); langue >= 0) {
        // The page is made only from a manual that describes the options as they are.
        if (const QString difference = OptionsDifference(BlockOptions(), VirtualBlockManual()); !difference.isEmpty()) {
            std::fprintf(stderr, "ziv_virtual_block: %s (sim/VirtualBlockManual.cpp)\n", qPrintable(difference));
            return 1;
        }
        return ziv::manual::PrintRoffPage(VirtualBlockManual(), installed.DicoPath, langue);
    }
    ziv::LoadCurrentDico(ziv::SettingsFileToRead(installed), installed.DicoPath);
    TBlockCommandLine line;
    std::string why;
    switch (ParseBlockCommandLine(app.arguments().mid(1), line, &why)) {
    case TBlockCommandUse::Run: break;
    case TBlockCommandUse::Help:
        std::fputs(ziv::manual::HelpText(VirtualBlockManual()).toLocal8Bit().constData(), stdout);
        return 0;
    case TBlockCommandUse::Wrong:
        if (!why.empty())
            std::fprintf(stderr, "%s\n", why.c_str());
        Usage();
        return 2;
    }
    TVirtualBlock& block = line.Block;
    const int count = line.Count;
    const std::string& linkPath = line.LinkPath;

    // The first block takes the options; the others are alike, with the next serial numbers.
    const std::vector<std::unique_ptr<TVirtualBlock>> others = OthersAlike(block, count);
    std::vector<TVirtualBlock*> blocks{&block};
    for (const auto& b : others)
        blocks.push_back(b.get());

    std::vector<TTerminal> terminals;
    for (int i = 0; i < count; ++i) {
        TTerminal t;
        if (!OpenTerminal(&t)) {
            std::fprintf(stderr, "Impossible d'ouvrir un pseudo-terminal : %s\n", std::strerror(errno));
            return 1;
        }
        terminals.push_back(t);
    }
    if (!linkPath.empty()) {
        ::unlink(linkPath.c_str());
        if (::symlink(terminals.front().slavePath.c_str(), linkPath.c_str()) != 0)
            std::fprintf(stderr, "Impossible de créer le lien %s : %s\n", linkPath.c_str(), std::strerror(errno));
    }
    for (const TTerminal& t : terminals)
        std::fprintf(stdout, "%s\n", t.slavePath.c_str());
    std::fflush(stdout);

    std::atomic<bool> quit{false};
    std::vector<std::thread> servers;
    for (int i = 0; i < count; ++i)
        servers.emplace_back(
            [&, i] { Serve(*blocks[static_cast<size_t>(i)], terminals[static_cast<size_t>(i)].master, quit); });

    ReadCommands(blocks, quit);
    // Standard input closed: the blocks go on serving until the process is ended.
    for (std::thread& t : servers)
        t.join();
    if (!linkPath.empty())
        ::unlink(linkPath.c_str());
    for (const TTerminal& t : terminals) {
        if (t.slave >= 0)
            ::close(t.slave);
        ::close(t.master);
    }
    return 0;
}
