#pragma once

// The demo show the programs play from the stage folder: Data\PREF.BIN, the working show.
namespace stagegen {

// Builds the show in the engine's show arrays and writes it with the engine's pattern writer;
// false (after a message) when the file cannot be written.
bool WriteDemoShow();

}  // namespace stagegen
