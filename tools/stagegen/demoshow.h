#pragma once

// The demo show the programs play from the stage folder: Data\PREF.BIN, the working show, and
// demo-slides.txt at the top of the folder, the list of its slides with their effects.
namespace stagegen {

// Builds the show in the engine's show arrays and writes it with the engine's pattern writer,
// then the slide list; false (after a message) when a file cannot be written.
bool WriteDemoShow();

}  // namespace stagegen
