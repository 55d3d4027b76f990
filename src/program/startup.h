#pragma once
#include <cstdint>

// Start-up stages behind the loading picture, and the engine's part of the exit.

void ShowLoadingScreen();
bool StartEngine();
void StartupStage(int stage);
void ShutdownEngine();
