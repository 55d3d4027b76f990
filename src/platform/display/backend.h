#pragma once
#include <cstdint>

#include "platform/display/picture.h"

// The table each display backend fills in; display.cpp forwards the public calls to the one in use.
namespace platform::display {

struct Backend;

struct Window {
    const Backend* backend;  // the backend that made the window, which also deletes it
    void* toolkit;           // that backend's window object, if it has one
};

struct Backend {
    bool (*displayAvailable)();
    Window* (*createPreviewWindow)();
    void (*makeFullscreen)(Window* window);
    void (*deleteWindow)(Window* window);
    bool (*open)(Window* window);
    void (*close)();
    void (*disconnect)();
    int (*nativePixelBits)();
    void (*present)(const uint16_t* pixels, int pixelFormatBits);
    void (*waitVerticalBlank)();
    void (*pump)();
    Rect (*pictureRect)();  // the picture in the program window now
    void* (*toolkitWindow)();
    int (*takeButtonPresses)();
};

extern const Backend FltkBackend;
extern const Backend HeadlessBackend;

void ResetHeadless();  // back to a fresh headless state: no frame, no counts, 16 bits, Open works

}  // namespace platform::display
