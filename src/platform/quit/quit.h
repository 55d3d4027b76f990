#pragma once

#include <csignal>

// A quit asked for from outside the program (a signal from a session manager, a terminal or
// `kill`): one flag, set by the thread that waits for the quit signals and read wherever the
// program waits. The main loop reads it between passes, the start-up prompt between frames, and an
// open dialog while it waits, closing as if cancelled.
namespace platform::quit {

// The signals that ask for the quit.
constexpr int Signals[] = {SIGTERM, SIGINT, SIGHUP};

// How long after the first quit signal further ones do not end the program: it is saving and
// ending by then, and a repeated ^C or a session manager's SIGTERM followed by SIGHUP must not cut
// that short. They still start the ExitBoundSeconds bound.
constexpr long long RepeatIgnoredMs = 2000;

// How long after the first further quit signal the program ends at the latest, whatever it is
// doing: a save that never returns (a hung network mount), a stuck dialog or thread. Long enough
// for a healthy disk to finish the exit writes many times over, well short of the 90 s a service
// manager waits before SIGKILL.
constexpr unsigned ExitBoundSeconds = 10;

// Blocks the quit signals in the calling thread, so that each one that comes waits, queued, for
// the thread CatchSignals starts, which takes it as the first or a further quit signal. A SIGHUP
// or SIGINT ignored when the program started (nohup, a background job of a non-interactive shell)
// is unblocked instead and stays ignored, so the kernel drops it; SIGTERM is always blocked, also
// when the parent started the program with it ignored. Each program runs it in its first step, a
// small static executable that starts the program proper, so before the dynamic loader links the
// program's libraries: the mask and the signals queued are kept across exec, so a signal from the
// first moment on is taken.
void BlockSignals();

// Makes SIGTERM, SIGINT and SIGHUP ask for the quit. Call it first in main, before anything starts
// a thread: it blocks them (BlockSignals) in the calling thread, so every thread started afterwards
// (the toolkit's, the sound library's, ours) blocks them too, and starts one thread of our own that
// waits for them and is the only one to take them, a signal that came before it included. Returns
// 0, or the error that kept that thread from starting (a full pids cgroup): then nothing takes the
// quit signals, and the program must not run on.
//
// The first quit signal, of any caught kind, only sets the flag. A further one within
// RepeatIgnoredMs of it does not end the program. A later one ends the program with that signal's
// own default action, as for a program that does not stop, except while writing is held
// (HoldWriting): then it ends the program as soon as the last hold is released, so no signal cuts
// a save short. Any further signal, early or late, also starts the ExitBoundSeconds bound: a
// program still running then is ended with the first further signal's default action, from the
// waiting thread, whatever the other threads are doing, after the SayAtBound text, if any, has gone
// to standard error: given a fifth of a second at most, so standard error that does not take it (a
// full pipe nobody reads, a terminal stopped with ^S) cannot hold the program. A thread asleep in
// the kernel where no signal wakes it (a write to a frozen file system) is then the only one left,
// and it ends, without going on, as soon as its call returns.
//
// Called again (tests), it takes the dispositions as they are then; the waiting thread stays.
int CatchSignals();

// Whether a quit has been asked for.
bool Requested();

// Brackets writing that a late quit signal must not cut short: a file's save, and the whole run
// from the end of start-up until the exit steps have written the working show. A signal that would
// end the program waits for the last ReleaseWriting (or the bound). The holds nest; only the
// program thread takes them.
void HoldWriting();
void ReleaseWriting();

// The text standard error gets when the bound ends the program, from then on; nullptr: none. The
// waiting thread writes it as it is, with write calls alone, whatever another thread holds, so it
// is made beforehand and must stay as it is (and in memory) until the process ends. When the bound
// runs out the waiting thread takes the text then standing, once, and says that one: from then on
// SayAtBound replaces nothing and returns false, so the program thread, about to do what would
// make the text said untrue (rename a saved show into place), knows not to. True otherwise.
bool SayAtBound(const char* text);
// The text now standing; nullptr when none, or once the bound has taken it.
const char* TextAtBound();

// For tests: run by the waiting thread once the bound has taken its text, before it says it and
// ends the program. nullptr (the start-up value, and after Reset): none.
void SetBeforeSaying(void (*hook)());

// No quit asked for, nothing held, no text for the bound; the caught signals stay caught and the
// waiting thread waits on. For tests, before they send their signals.
void Reset();

// For tests: sends `signal` to the process, as `kill` does, and returns true once the waiting
// thread has acted on it (a signal that ends the program does not return), false when it has not
// within 5 s (a signal that is not caught).
bool SendAndWait(int signal);

}  // namespace platform::quit
