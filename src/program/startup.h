#pragma once
#include <cstdint>

// Start-up stages behind the loading picture, and the engine's part of the exit.

void ShowLoadingScreen();
bool StartEngine();
void StartupStage(int stage);
// The engine's part of the exit, ShutdownEngine, in two steps: SaveWorkingShowAtExit makes the
// running effect and the slide's movies leave and writes the working show; ReleaseEngine lets go
// of the rest of the engine.
void SaveWorkingShowAtExit();
void ReleaseEngine();
void ShutdownEngine();

// What standard error says when the quit's bound ends the program after start-up and before the
// exit steps have written the working show: until the rename that puts the saved show at its name
// is asked for, that the edits are lost; from then until it returns, that the show holds either its
// old or its new contents. ShutdownEngine changes it and takes it back once the show is written.
extern const char* const UnsavedShowText;
extern const char* const ShowBeingPutInPlaceText;
