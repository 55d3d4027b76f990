#pragma once

// A quit asked for from outside the program (a signal from a session manager, a terminal or
// `kill`): one flag, set by the signal handler and read wherever the program waits. The main loop
// reads it between passes, the start-up prompt between frames, and an open dialog while it waits,
// closing as if cancelled.
namespace platform::quit {

// Makes `signal` ask for the quit. The handler only sets the flag, and it is good for one signal:
// the signal's default action comes back with it, so a second one ends a program that does not
// stop.
void CatchSignal(int signal);

// Whether a quit has been asked for.
bool Requested();

// No quit asked for; the caught signals stay caught. For tests.
void Reset();

}  // namespace platform::quit
