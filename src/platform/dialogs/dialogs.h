#pragma once
#include <string>

// Modal dialogs of the program. Texts are Windows-1252 bytes; they are shown as data, never
// used as a format string.
namespace platform::dialogs {

// A box with the title, the text and an OK button, returning when it is closed. Without a
// display the title and text go to stderr instead.
void MessageBox(const char* title, const char* text);

// Converts Windows-1252 bytes to UTF-8 (0x80..0x9F included; undefined bytes become U+FFFD).
std::string Cp1252ToUtf8(const char* text);

// Backends: the real one (FLTK) and a headless one that records the boxes without showing them
// (title and text as given, before conversion). UseHeadless starts with no boxes recorded.
void UseReal();
void UseHeadless();
int HeadlessBoxCount();
const std::string& HeadlessLastTitle();
const std::string& HeadlessLastText();
void HeadlessClear();

}  // namespace platform::dialogs
