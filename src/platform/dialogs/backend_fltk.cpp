#include <FL/Fl.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_File_Icon.H>
#include <FL/Fl_Window.H>
#include <FL/fl_ask.H>

#include <cstdio>
#include <string>

#include "platform/dialogs/backend.h"
#include "platform/dialogs/dialogs.h"
#include "platform/display/display.h"
#include "platform/quit/quit.h"

// The real dialogs: FLTK's message box, input box and file chooser, or stderr when there is no
// display to put a box on. A quit closes whichever is open as if it had been cancelled; the
// layer above then takes no answer from it.
namespace platform::dialogs::fltk {
namespace {

// How often an open dialog looks at the quit flag. The toolkit's own wait loop runs the dialog; a
// signal that reaches another thread does not end that wait, so the flag is polled on a timer.
constexpr double QuitPollSeconds = 0.05;

// Ends a menu that holds the pointer grab (the chooser's Favorites menu, its "Show:" list): the
// menu runs a wait of its own inside the dialog's, and only its own Escape ends that wait: the key
// marks the menu done, and its wait ends as this timer returns.
void EndGrabbingMenu() {
    Fl_Window* grabbing = Fl::grab();
    if (!grabbing) return;
    Fl::e_keysym = FL_Escape;
    Fl::e_text = const_cast<char*>("");
    Fl::e_length = 0;
    grabbing->handle(FL_KEYBOARD);
}

// Closes every modal window, the dialog and any box it opened itself (the chooser's new-folder
// box), through the window's own callback, as the window manager's close button would: the
// toolkit's boxes and chooser take that as a cancel. One still shown after that is hidden. A menu
// open in the dialog is ended first. The watch goes on until the dialog returns, so whatever the
// dialog opens on its way out is closed too.
void CloseOnQuit(void*) {
    Fl::repeat_timeout(QuitPollSeconds, CloseOnQuit);
    if (!quit::Requested()) return;
    EndGrabbingMenu();
    constexpr int MaxOpen = 8;
    Fl_Window* open[MaxOpen];
    int count = 0;
    for (Fl_Window* w = Fl::first_window(); w && count < MaxOpen; w = Fl::next_window(w))
        if (w->modal()) open[count++] = w;
    for (int i = 0; i < count; ++i) {
        open[i]->do_callback();
        if (open[i]->shown()) open[i]->hide();
    }
}

// Runs a dialog with the quit watch on.
template <class Dialog>
bool Watched(Dialog dialog) {
    Fl::add_timeout(QuitPollSeconds, CloseOnQuit);
    const bool answered = dialog();
    Fl::remove_timeout(CloseOnQuit);
    return answered;
}

bool CanShow() { return !display::IsHeadless() && display::DisplayAvailable(); }

void MessageBox(const char* title, const char* text) {
    std::string utf8Title = Cp1252ToUtf8(title);
    std::string utf8Text = Cp1252ToUtf8(text);
    // FLTK ends the process when it cannot open a display, and a headless display has no window
    // to own a box; either way the message goes to stderr.
    if (!CanShow()) {
        std::fprintf(stderr, "%s: %s\n", utf8Title.c_str(), utf8Text.c_str());
        return;
    }
    Watched([&] {
        // fl_message labels its one button with fl_close; this box's button reads OK.
        const char* closeLabel = fl_close;
        fl_close = "OK";
        fl_message_title(utf8Title.c_str());
        fl_message("%s", utf8Text.c_str());
        fl_close = closeLabel;
        return true;
    });
}

bool ChooseFile(const char* title, const char* pattern, std::string& path) {
    if (!CanShow()) return false;
    Fl_File_Icon::load_system_icons();
    return Watched([&] {
        // The chooser lets a new name be typed (its create mode); the answer is the toolkit's own
        // storage, taken over at once.
        const char* chosen = fl_file_chooser(title, pattern, "", 0);
        if (chosen == nullptr) return false;
        path = chosen;
        return true;
    });
}

bool InputText(const char* label, const char* defaultText, std::string& text) {
    if (!CanShow()) return false;
    return Watched([&] {
        // The toolkit reads the label as a format: it is passed as an argument, never as the format.
        const char* entered = fl_input("%s", defaultText, label);
        if (entered == nullptr) return false;
        text = entered;
        return true;
    });
}

}  // namespace
}  // namespace platform::dialogs::fltk

namespace platform::dialogs {

const Backend FltkBackend = {fltk::MessageBox, fltk::ChooseFile, fltk::InputText};

}  // namespace platform::dialogs
