#pragma once
#include <string>

// The table each dialogs backend fills in; dialogs.cpp forwards to the one in use.
namespace platform::dialogs {

struct Backend {
    void (*messageBox)(const char* title, const char* text);  // never null pointers
    // The chosen path (UTF-8, as the file system spells it) or false when cancelled.
    bool (*chooseFile)(const char* title, const char* pattern, std::string& path);
    // Label and default in UTF-8; the entered text in UTF-8, or false when cancelled.
    bool (*inputText)(const char* label, const char* defaultText, std::string& text);
};

extern const Backend FltkBackend;
extern const Backend HeadlessBackend;

}  // namespace platform::dialogs
