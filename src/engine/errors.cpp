/*
 * Builds a fixed code-to-text map in each ErrorTable and answers lookups from it; codes 0 and 1
 * are general, 0x1001 is graphics, and 0x2000 to 0x2007 are sound.
 */
#include "engine/errors.h"

ErrorTable::ErrorTable() {
    entries_[0] = "General System : Unknow error code";
    entries_[1] = "General System : Throw Test 0x0001";
    entries_[0x1001] = "0x1001 - Graphic Device : Dual Screen not detected - Check if dual screen is supported.";
    entries_[0x2000] = "0x2000 - Sound Device : Unknow error code";
    entries_[0x2001] = "0x2001 - Sound Device : Wrong DLL version of fmod ";
    entries_[0x2002] = "0x2002 - Sound Device : Erreur d'initialisation du syst\xE8me";
    entries_[0x2003] = "0x2003 - Sound Device : No mp3 found !";
    entries_[0x2004] = "Cannot close stream";
    entries_[0x2005] = "MP3 Failed !";
    entries_[0x2006] = "Cannot stop stream";
    entries_[0x2007] = "Cannot Play stream";
}

std::string ErrorTable::Text(int32_t code) const {
    auto found = entries_.find(code);
    // A code missing from the map gets the generic text, not entry 0's text.
    return found != entries_.end() ? found->second : "Unknow error...";
}
