#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_File_Icon.H>
#include <FL/fl_ask.H>

#include <cstdio>
#include <string>

#include "platform/dialogs/backend.h"
#include "platform/dialogs/dialogs.h"
#include "platform/display/display.h"

// The real dialogs: FLTK's message box, or stderr when there is no display to put it on.
namespace platform::dialogs::fltk {
namespace {
void MessageBox(const char* title, const char* text) {
    std::string utf8Title = Cp1252ToUtf8(title);
    std::string utf8Text = Cp1252ToUtf8(text);
    // FLTK ends the process when it cannot open a display, and a headless display has no window
    // to own a box; either way the message goes to stderr.
    if (display::IsHeadless() || !display::DisplayAvailable()) {
        std::fprintf(stderr, "%s: %s\n", utf8Title.c_str(), utf8Text.c_str());
        return;
    }
    // fl_message labels its one button with fl_close; this box's button reads OK.
    const char* closeLabel = fl_close;
    fl_close = "OK";
    fl_message_title(utf8Title.c_str());
    fl_message("%s", utf8Text.c_str());
    fl_close = closeLabel;
}

bool CanShow() { return !display::IsHeadless() && display::DisplayAvailable(); }

bool ChooseFile(const char* title, const char* pattern, std::string& path) {
    if (!CanShow()) return false;
    Fl_File_Icon::load_system_icons();
    // The chooser lets a new name be typed (its create mode); the answer is the toolkit's own
    // storage, taken over at once.
    const char* chosen = fl_file_chooser(title, pattern, "", 0);
    if (chosen == nullptr) return false;
    path = chosen;
    return true;
}

bool InputText(const char* label, const char* defaultText, std::string& text) {
    if (!CanShow()) return false;
    // The toolkit reads the label as a format: it is passed as an argument, never as the format.
    const char* entered = fl_input("%s", defaultText, label);
    if (entered == nullptr) return false;
    text = entered;
    return true;
}
}  // namespace
}  // namespace platform::dialogs::fltk

namespace platform::dialogs {

const Backend FltkBackend = {fltk::MessageBox, fltk::ChooseFile, fltk::InputText};

}  // namespace platform::dialogs
