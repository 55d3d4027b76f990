#pragma once

// A quit asked for from outside the program (a signal from a session manager, a terminal or
// `kill`): one flag, set by the signal handler and read wherever the program waits. The main loop
// reads it between passes, the start-up prompt between frames, and an open dialog while it waits,
// closing as if cancelled.
namespace platform::quit {

// How long after the first quit signal further ones are ignored: the program is saving and ending
// by then, and a repeated ^C or a session manager's SIGTERM followed by SIGHUP must not cut that
// short.
constexpr long long RepeatIgnoredMs = 2000;

// How long after the first further quit signal the program ends at the latest, whatever it is
// doing: a save that never returns (a hung network mount), a stuck dialog or thread. Long enough
// for a healthy disk to finish the exit writes many times over, well short of the 90 s a service
// manager waits before SIGKILL.
constexpr unsigned ExitBoundSeconds = 10;

// Makes `signal` ask for the quit. A SIGHUP or SIGINT ignored when the program started (nohup, a
// background job of a non-interactive shell) stays ignored; SIGTERM is always caught.
//
// The first quit signal, of any caught kind, only sets the flag. A further one within
// RepeatIgnoredMs of it is ignored. A later one ends the program with that signal's own default
// action, as for a program that does not stop, except while writing is held (HoldWriting): then it
// ends the program as soon as the last hold is released, so no signal cuts a save short. Any
// further signal, early or late, also starts the ExitBoundSeconds bound: a program still running
// then is ended with the first further signal's default action.
void CatchSignal(int signal);

// Whether a quit has been asked for.
bool Requested();

// Brackets writing that a late quit signal must not cut short: a file's save, and the whole run
// from the end of start-up until the exit steps have written the working show. A signal that would
// end the program waits for the last ReleaseWriting (or the bound). The brackets nest; only the program
// thread holds them.
void HoldWriting();
void ReleaseWriting();

// No quit asked for, nothing held, no bound running; the caught signals stay caught. For tests.
void Reset();

}  // namespace platform::quit
