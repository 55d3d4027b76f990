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

// Makes `signal` ask for the quit. A SIGHUP or SIGINT ignored when the program started (nohup, a
// background job of a non-interactive shell) stays ignored; SIGTERM is always caught.
//
// The first quit signal, of any caught kind, only sets the flag. A further one within
// RepeatIgnoredMs of it is ignored. A later one ends the program with that signal's own default
// action, as for a program that does not stop, except while a file is being saved: then it ends
// the program as soon as that save is done, so a save is never cut short by a signal.
void CatchSignal(int signal);

// Whether a quit has been asked for.
bool Requested();

// Brackets the writing of a file: a signal that would end the program waits for EndSave. The
// brackets nest; only the program thread saves.
void BeginSave();
void EndSave();

// No quit asked for, no save going on; the caught signals stay caught. For tests.
void Reset();

}  // namespace platform::quit
