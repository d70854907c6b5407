// The virtual block behind a pseudo-terminal: opens one, prints the path of its serial
// side on the first line of standard output, and answers there as the block does.
//
//   ziv_virtual_block [--baud N] [--data-bits N] [--parity aucune|paire|impaire]
//                     [--stop-bits N] [--busy-ms N] [--serial TEXT] [--voltage N]
//                     [--serial-after-restart TEXT] [--link PATH] [--silent]
//                     [--silent-after N] [--noisy] [--busy-forever]
//                     [--corrupt ADDR] [--fault KIND[:COUNT[:AFTER[:N]]][=PREFIX]]
//
// --baud and the three settings after it emulate the time of the bytes on such a line
// (the pseudo-terminal itself carries 8 data bits without parity); --link also makes
// PATH a symbolic link to the terminal. A faulty block, to test the tool against:
//   --serial TEXT      the serial number, sent as given whatever it holds
//   --serial-after-restart TEXT
//                      another block answers after "CO": the serial number becomes TEXT
//   --silent           never answers; --silent-after N: answers N frames, then nothing
//   --noisy            answers noise; --busy-forever: the status bit 0x40 never clears
//   --corrupt ADDR     the byte written at ADDR (hexadecimal, as the records address it:
//                      0..FF program, 1AF..1C0 parameters) is stored with its low bit
//                      flipped; repeat it, or give several addresses separated by commas
//   --fault RULE       a fault rule (sim/VirtualBlock.h, ParseFaultRule); repeat it
// On standard input, one command a line:
//   entree NOM 0|1    sets an input (ent1p, signal_bp3...)
//   touche N [0|1]    front panel key N (1..8): a short press, or held down / let go
//   bit NOM           prints 0 or 1
//   quitter           ends
#include "sim/VirtualBlock.h"

#include <QCoreApplication>
#include <QStringList>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>

using namespace ziv::sim;

namespace {

void Usage()
{
    std::fprintf(stderr,
                 "usage : ziv_virtual_block [--baud N] [--data-bits N] [--parity aucune|paire|impaire]\n"
                 "                          [--stop-bits N] [--busy-ms N] [--serial TEXTE] [--voltage N]\n"
                 "                          [--serial-after-restart TEXTE] [--link CHEMIN] [--silent]\n"
                 "                          [--silent-after N] [--noisy]\n"
                 "                          [--busy-forever] [--corrupt ADRESSE[,ADRESSE...]]\n"
                 "                          [--fault TYPE[:NOMBRE[:APRES[:N]]][=PREFIXE]]\n"
                 "TYPE : drop, noise, wrong-echo, wrong-value, late, deferred, damaged, ignored, lost, bad-sum\n");
}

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
    } else if (words[0] == "bit" && words.size() == 2) {
        std::fprintf(stdout, "%d\n", block.BitByName(words[1].toStdString()) ? 1 : 0);
    } else {
        std::fprintf(stdout, "commande inconnue : %s\n", line.c_str());
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TVirtualBlock block;
    std::string linkPath;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size();) {
        const QString a = args[i];
        const bool hasValue = i + 1 < args.size();
        const QString v = hasValue ? args[i + 1] : QString();
        bool ok = true;
        if (a == "--baud" && hasValue)
            block.Line.Baud = v.toInt(&ok);
        else if (a == "--data-bits" && hasValue)
            block.Line.DataBits = v.toInt(&ok);
        else if (a == "--parity" && hasValue) {
            const QString p = v.toLower();
            ok = p == "aucune" || p == "paire" || p == "impaire";
            block.Line.Parity = p != "aucune";
        } else if (a == "--stop-bits" && hasValue)
            block.Line.StopBits = v.toDouble(&ok);
        else if (a == "--busy-ms" && hasValue)
            block.BusyMs = v.toInt(&ok);
        else if (a == "--serial" && hasValue)
            block.NoSerie = v.toLocal8Bit().toStdString();
        else if (a == "--serial-after-restart" && hasValue)
            block.SerialAfterRestart = v.toLocal8Bit().toStdString();
        else if (a == "--voltage" && hasValue)
            block.TrueVoltage = v.toInt(&ok);
        else if (a == "--link" && hasValue)
            linkPath = v.toStdString();
        else if (a == "--silent-after" && hasValue)
            block.SilentAfter = v.toInt(&ok);
        else if (a == "--corrupt" && hasValue) {
            for (const QString& address : v.split(',')) {
                const int at = address.trimmed().toInt(&ok, 16);
                if (!ok || at < 0)
                    break;
                block.CorruptAddresses.push_back(at);
            }
        } else if (a == "--fault" && hasValue) {
            TFaultRule rule;
            std::string why;
            ok = ParseFaultRule(v.toLocal8Bit().toStdString(), &rule, &why);
            if (ok)
                block.Faults.push_back(rule);
            else
                std::fprintf(stderr, "%s\n", why.c_str());
        } else if (a == "--silent" || a == "--noisy" || a == "--busy-forever") {
            (a == "--silent" ? block.Silent : a == "--noisy" ? block.Noisy : block.BusyForever) = true;
            i -= 1; // no value: the step below moves one argument only
        } else {
            Usage();
            return 2;
        }
        if (!ok) {
            Usage();
            return 2;
        }
        i += 2; // the option and its value
    }

    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        std::fprintf(stderr, "Impossible d'ouvrir un pseudo-terminal : %s\n", std::strerror(errno));
        return 1;
    }
    const std::string slavePath = ::ptsname(master);
    // Keep the serial side open ourselves: the line stays up between the tool's sessions
    // and carries raw bytes until the tool sets it up.
    const int slave = ::open(slavePath.c_str(), O_RDWR | O_NOCTTY);
    if (slave >= 0) {
        termios t{};
        if (::tcgetattr(slave, &t) == 0) {
            ::cfmakeraw(&t);
            ::tcsetattr(slave, TCSANOW, &t);
        }
    }
    if (!linkPath.empty()) {
        ::unlink(linkPath.c_str());
        if (::symlink(slavePath.c_str(), linkPath.c_str()) != 0)
            std::fprintf(stderr, "Impossible de créer le lien %s : %s\n", linkPath.c_str(), std::strerror(errno));
    }
    std::fprintf(stdout, "%s\n", slavePath.c_str());
    std::fflush(stdout);

    const auto byteTime = std::chrono::duration_cast<Clock::duration>(block.Line.ByteTime());
    Clock::time_point lineFree{};
    std::string stdinLine;
    bool quit = false;
    bool stdinOpen = true;
    char buf[512];
    while (!quit) {
        pollfd fds[2] = {{master, POLLIN, 0}, {0, POLLIN, 0}};
        const int n = ::poll(fds, stdinOpen ? 2 : 1, 10);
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
        if (stdinOpen && n > 0 && (fds[1].revents & (POLLIN | POLLHUP))) {
            const ssize_t r = ::read(0, buf, sizeof buf);
            if (r <= 0) {
                stdinOpen = false;
            } else {
                for (ssize_t i = 0; i < r; ++i) {
                    if (buf[i] == '\n') {
                        HandleStdinLine(block, stdinLine, &quit);
                        stdinLine.clear();
                    } else {
                        stdinLine += buf[i];
                    }
                }
            }
        }
        block.RunCycle(Clock::now());
    }
    if (!linkPath.empty())
        ::unlink(linkPath.c_str());
    if (slave >= 0)
        ::close(slave);
    ::close(master);
    return 0;
}
