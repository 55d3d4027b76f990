#pragma once
#include <cstddef>
#include <string>

// Modal dialogs of the program. Texts are Windows-1252 bytes; they are shown as data, never
// used as a format string. A quit (platform/quit) closes an open dialog as if it had been
// cancelled, and once one has been asked for no dialog opens: choosers and inputs answer false,
// and a box's title and text go to stderr.
namespace platform::dialogs {

// A box with the title, the text and an OK button, returning when it is closed. Without a
// display the title and text go to stderr instead.
void MessageBox(const char* title, const char* text);

// The modal file chooser over the show window: the title, the filter ("*.ptr"), no name filled in;
// a new name may be typed. True with the chosen path, as the file system spells it, copied into
// `path`; false when cancelled, and when the path does not fit in `size` bytes.
bool ChooseFile(const char* title, const char* pattern, char* path, size_t size);

// The modal one-line text input: the label and the default text, both Windows-1252. True with the
// entered text, converted to Windows-1252 and cut to size - 1 bytes, in `text`; false when cancelled.
bool InputText(const char* label, const char* defaultText, char* text, size_t size);

// Converts Windows-1252 bytes to UTF-8 (0x80..0x9F included; undefined bytes become U+FFFD).
std::string Cp1252ToUtf8(const char* text);
// Converts UTF-8 to Windows-1252 bytes, one byte a character; characters it has no byte for, and
// broken sequences, become '?'.
std::string Utf8ToCp1252(const char* text);

// Backends: the real one (FLTK) and a headless one that records the boxes without showing them
// (title and text as given, before conversion). UseHeadless starts with no boxes recorded.
void UseReal();
void UseHeadless();
int HeadlessBoxCount();
const std::string& HeadlessLastTitle();
const std::string& HeadlessLastText();
void HeadlessClear();
// Scripted answers for the headless choosers and inputs, taken in order; nullptr answers
// "cancelled", and so does a dialog with nothing queued. HeadlessClear empties the queue.
void HeadlessQueueFile(const char* path);
void HeadlessQueueText(const char* text);
// What the last chooser and input were shown with, and how many were shown.
int HeadlessChooserCount();
const std::string& HeadlessLastChooserTitle();
const std::string& HeadlessLastChooserPattern();
int HeadlessInputCount();
const std::string& HeadlessLastInputLabel();
const std::string& HeadlessLastInputDefault();

}  // namespace platform::dialogs
