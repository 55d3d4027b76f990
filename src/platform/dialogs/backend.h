#pragma once

// The table each dialogs backend fills in; dialogs.cpp forwards to the one in use.
namespace platform::dialogs {

struct Backend {
    void (*messageBox)(const char* title, const char* text);  // never null pointers
};

extern const Backend FltkBackend;
extern const Backend HeadlessBackend;

}  // namespace platform::dialogs
