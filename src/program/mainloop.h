#pragma once
#include "engine/soundsource.h"
#include "platform/display/display.h"

// The program: start-up up to the right click, the main loop until Shift+Escape, the exit steps,
// and the error paths. Both programs run it with their own sound source.
namespace mainloop {

extern platform::display::Window* MainWindow;

// The whole program. Returns 0 after a normal end, -1 after an integer error code (its text
// shown in a box titled "Warning"), 1 when a thread the sound needs could not be made at start-up
// (standard error names it), -2 after any other exception. An error after start-up first saves the
// working show and closes the sound, as the normal end does.
int Main(const SoundSource& source);

// SIGTERM, SIGINT and SIGHUP end the program as Shift+Escape does: an open dialog closes as if
// cancelled, the main loop (or the start-up prompt) stops at the end of its pass and the exit
// steps run. Further signals end it as platform::quit::CatchSignals says. Call it first in main,
// before anything starts a thread. False, with the reason on standard error, when the thread that
// takes the signals could not be made: the program must end then, since nothing would answer them.
bool QuitOnSignals();

// The pieces of Main, for the headless harness. Startup and RunPass throw integer error codes;
// Startup also throws platform::sound::ThreadNotMade.
void Startup(const SoundSource& source);
void RunPass();
void Exit();
// The steps that keep the performer's work: the engine's shutdown (which saves the working show)
// and the closing of the sound source. Run once, by Exit, the error paths or the exit handler. Exit
// runs them with the program window deleted, the X connection closed and the sound server let go
// of as soon as the working show is written, before anything that may wait; the error paths keep
// the display for their message.
void SaveAndCloseSound();

// The key commands of one pass.
void ApplyKeyCommands();

// The system cursor, one step of its show counter each.
void ShowMouseCursor();
void HideMouseCursor();

// The running sound source's recording level (livestage) or music volume (musicstage), 0..255;
// nothing before start-up has chosen a source.
void SetInputLevel(int level);

// The prompt of the start-up wait.
constexpr const char* RightClickPrompt = "Right Click to continue...";

void Reset();

}  // namespace mainloop
