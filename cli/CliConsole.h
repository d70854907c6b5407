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
// its own message says how to stop); the second ends the process at once with 130.
// The note is made before the handler is set, since the handler may only write bytes
// that already exist.
void SetInterruptNote(const QByteArray& note);
void CatchInterrupt();
bool Interrupted();
// While true, Ctrl-C prints no note: the waiting identification says what happens.
void SetIdentifying(bool identifying);

// 130 after Ctrl-C, else code.
int InterruptedOr(int code);

} // namespace ziv::cli
