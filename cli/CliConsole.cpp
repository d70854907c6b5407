/*
 * Writes command-line output and handles Ctrl-C, SIGTERM and SIGHUP, so that a process stopped at
 * once still appends each running operation's prepared stop line to its file. SetStopLine builds
 * every byte of a line under a mutex and publishes it through one atomic slot per operation. The
 * handlers exchange each slot to null and write what they took, so a line is written at most once.
 * TakeStopLine empties the same slot from the operation's side, and g_stopping tells it whether a
 * handler got there first.
 */
#include "cli/CliConsole.h"

#include <QFile>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <vector>
#ifdef _WIN32
#include <io.h>
// The handler's POSIX calls are mapped to the Windows runtime's names, so the same code builds on
// both.
#define write _write
#define open _open
#define close _close
#define fstat _fstat
#define stat _stat
using ssize_t = long long;
#else
#include <unistd.h>
#endif

namespace ziv::cli {

namespace {

volatile std::sig_atomic_t g_interrupted = 0;
volatile std::sig_atomic_t g_identifying = 0;
QByteArray g_interruptNote;

// The stop line, as the handler writes it: every byte made beforehand.
struct TStopLine {
    QByteArray path; // in the file system's encoding, ended by its zero
    QByteArray header; // with its end of line
    QByteArray head;
    QByteArray tail;
    std::chrono::steady_clock::time_point start;
};
// Each operation's line; arrays of atomics are zeroed as statics.
std::atomic<const TStopLine*> g_stopLine[MaxStopLines];
std::atomic<bool> g_stopping{false};
std::mutex g_stopLinesMutex;
// Every line ever set stays: the handler may be reading one that was just replaced.
std::vector<std::unique_ptr<TStopLine>> g_stopLines;
// The start time of each operation is kept across SetStopLine calls until TakeStopLine clears
// g_stopStarted, so the duration counts from the first SetStopLine of the attempt.
std::chrono::steady_clock::time_point g_stopStart[MaxStopLines];
bool g_stopStarted[MaxStopLines] = {};

// Appends one stop line with only async-signal-safe calls.
void WriteStopLine(const TStopLine* line)
{
    const int fd = ::open(line->path.constData(), O_WRONLY | O_APPEND | O_CREAT, 0666);
    if (fd < 0)
        return;
    // The buffer sits on the stack because the handler may not allocate; add drops every byte past
    // 4096, so an oversized line is cut short, not overflowed.
    char text[4096];
    size_t n = 0;
    const auto add = [&](const char* bytes, size_t count) {
        for (size_t i = 0; i < count && n < sizeof text; ++i)
            text[n++] = bytes[i];
    };
    struct stat info { };
    if (::fstat(fd, &info) == 0 && info.st_size == 0)
        add(line->header.constData(), size_t(line->header.size()));
    add(line->head.constData(), size_t(line->head.size()));
    // The duration in seconds with one decimal, "." as decimal mark.
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - line->start).count();
    // Rounds to the nearest tenth: 1249 ms gives (1249+50)/100 = 12 tenths, written 1.2, and 1250
    // ms gives 13, written 1.3.
    long long tenths = (ms + 50) / 100;
    char digits[24];
    int d = 0;
    const long long whole = tenths / 10;
    long long w = whole;
    // The digits come out lowest first and are copied back in reverse; the do loop writes a single
    // 0 for durations under one second.
    do {
        digits[d++] = static_cast<char>('0' + w % 10);
        w /= 10;
    } while (w > 0 && d < 20);
    while (d > 0)
        add(&digits[--d], 1);
    const char tenth[] = {'.', static_cast<char>('0' + tenths % 10)};
    add(tenth, sizeof tenth);
    add(line->tail.constData(), size_t(line->tail.size()));
    add("\r\n", 2);
    const ssize_t ignored = ::write(fd, text, n);
    (void)ignored;
    ::close(fd);
}

// Appends every operation's stop line, once.
void WriteStopLines()
{
    // This is set before the slots are emptied, so a TakeStopLine that finds its slot empty knows
    // the handler took the line.
    g_stopping.store(true);
    for (auto& slot : g_stopLine)
        if (const TStopLine* line = slot.exchange(nullptr))
            WriteStopLine(line);
}

void OnStop(int signal)
{
    // The exit code is 128 plus the signal, 143 for SIGTERM and 129 for SIGHUP; _exit, unlike
    // exit, is async-signal-safe and runs no destructors.
    WriteStopLines();
    _exit(128 + signal);
}

void OnInterrupt(int)
{
    // On a second Ctrl-C the flag is already set, so the process writes the stop lines and ends at
    // once with 130.
    if (g_interrupted) {
        WriteStopLines();
        _exit(130);
    }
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

void CatchInterrupt()
{
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnStop);
#ifndef _WIN32
    std::signal(SIGHUP, OnStop);
#endif
}

bool Interrupted() { return g_interrupted != 0; }

void SetIdentifying(bool identifying) { g_identifying = identifying ? 1 : 0; }

int InterruptedOr(int code) { return g_interrupted ? 130 : code; }

void SetStopLine(const QString& path, const QByteArray& header, const QByteArray& head, int operation,
                 const QByteArray& tail)
{
    if (operation < 0 || operation >= MaxStopLines)
        return;
    std::lock_guard lock(g_stopLinesMutex);
    // Only the first call after a TakeStopLine fixes the start; later calls keep it, so the
    // duration covers the whole attempt.
    if (!g_stopStarted[operation]) {
        g_stopStarted[operation] = true;
        g_stopStart[operation] = std::chrono::steady_clock::now();
    }
    auto line = std::make_unique<TStopLine>();
    line->path = QFile::encodeName(path);
    line->header = header + "\r\n";
    line->head = head;
    line->tail = tail;
    line->start = g_stopStart[operation];
    // The line is published only once every field is filled, so a handler never reads a half-built
    // line.
    g_stopLine[operation].store(line.get());
    g_stopLines.push_back(std::move(line));
}

bool TakeStopLine(int operation)
{
    // An operation number with no slot never held a line, so the call only reports whether the
    // process is stopping.
    if (operation < 0 || operation >= MaxStopLines)
        return !g_stopping.load();
    std::lock_guard lock(g_stopLinesMutex);
    g_stopStarted[operation] = false;
    // Exchange to null means either this call or a handler gets the line, never both; an empty
    // slot while stopping means the handler already wrote it.
    const bool mine = g_stopLine[operation].exchange(nullptr) != nullptr;
    return mine || !g_stopping.load();
}

} // namespace ziv::cli
