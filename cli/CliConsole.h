#pragma once
// What the command line says and how Ctrl-C reaches it: messages on standard error,
// results on standard output, and the interrupt flag that every command looks at.
#include <QByteArray>
#include <QString>

namespace ziv::cli {

// One line on standard error (progress, refusals, failures).
void Err(const QString& text);
// Bytes on standard output (the command's result), flushed at once.
void Out(const QByteArray& bytes);

// The first Ctrl-C sets the flag and prints note (unless an identification is waiting:
// its own message says how to stop); the second ends the process at once with 130, and
// SIGTERM and SIGHUP with 143 and 129, after the stop line below.
// The note is made before the handler is set, since the handler may only write bytes
// that already exist.
void SetInterruptNote(const QByteArray& note);
void CatchInterrupt();
bool Interrupted();
// While true, Ctrl-C prints no note: the waiting identification says what happens.
void SetIdentifying(bool identifying);

// 130 after Ctrl-C, else code.
int InterruptedOr(int code);

// The line a file gets if the process is stopped at once while an operation runs (a second
// Ctrl-C, SIGTERM, SIGHUP): the flash history's line of the attempt under way, one for each
// of the operations that run at once (a station's slots, by their number below
// MaxStopLines). head is the line up to the duration in seconds, which is counted from the
// first SetStopLine of that operation after a TakeStopLine, and tail what follows the
// duration (the station's port and connector); header goes first when the file is empty.
// Safe from any thread; each call replaces the operation's line before.
inline constexpr int MaxStopLines = 16;
void SetStopLine(const QString& path, const QByteArray& header, const QByteArray& head, int operation = 0,
                 const QByteArray& tail = {});
// Takes the operation's line back, before the operation writes its own: false when the
// process is being stopped and has written it (the operation then writes nothing).
bool TakeStopLine(int operation = 0);

} // namespace ziv::cli
