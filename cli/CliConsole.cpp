#include "cli/CliConsole.h"

#include <csignal>
#include <cstdio>
#ifdef _WIN32
#include <io.h>
#define write _write
using ssize_t = long long;
#else
#include <unistd.h>
#endif

namespace ziv::cli {

namespace {

volatile std::sig_atomic_t g_interrupted = 0;
volatile std::sig_atomic_t g_identifying = 0;
QByteArray g_interruptNote;

void OnInterrupt(int)
{
    if (g_interrupted)
        _exit(130);
    g_interrupted = 1;
    if (!g_identifying) {
        // Only async-signal-safe calls here.
        const ssize_t ignored = ::write(2, g_interruptNote.constData(), size_t(g_interruptNote.size()));
        (void)ignored;
    }
}

} // namespace

void Err(const QString& text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

void Out(const QByteArray& bytes)
{
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

void SetInterruptNote(const QByteArray& note) { g_interruptNote = note; }

void CatchInterrupt() { std::signal(SIGINT, OnInterrupt); }

bool Interrupted() { return g_interrupted != 0; }

void SetIdentifying(bool identifying) { g_identifying = identifying ? 1 : 0; }

int InterruptedOr(int code) { return g_interrupted ? 130 : code; }

} // namespace ziv::cli
