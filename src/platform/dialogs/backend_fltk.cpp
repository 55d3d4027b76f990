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
}  // namespace
}  // namespace platform::dialogs::fltk

namespace platform::dialogs {

const Backend FltkBackend = {fltk::MessageBox};

}  // namespace platform::dialogs
