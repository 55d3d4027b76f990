#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_File_Icon.H>

#include <string>

#include "platform/display/display.h"

// The real file chooser: FLTK's, with the system's file icons.
namespace platform::dialogs {

std::string ChooseFileFltk(const char* title, const char* pattern) {
    // FLTK ends the process when it cannot open a display: without one the chooser cancels.
    if (display::IsHeadless() || !display::DisplayAvailable()) return {};
    static bool iconsLoaded = false;
    if (!iconsLoaded) {
        Fl_File_Icon::load_system_icons();
        iconsLoaded = true;
    }
    const char* chosen = fl_file_chooser(title, pattern, "", 0);
    // The chooser's text lives in its own buffer until the next call: copy it now.
    return chosen ? std::string(chosen) : std::string();
}

}  // namespace platform::dialogs
