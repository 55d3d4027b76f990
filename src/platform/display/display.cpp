/*
 * Forwards each public display call to the backend that Current points to, which is FLTK until
 * UseHeadless switches it and resets the headless state. MakeFullscreen and DeleteWindow go
 * through the window's own backend, so a window made before a switch is still handled by its
 * maker. Open refuses any window not made by the current backend.
 */
#include "platform/display/display.h"

#include "platform/display/backend.h"
#include "platform/display/picture.h"

namespace platform::display {
namespace {
const Backend* Current = &FltkBackend;
}

bool DisplayAvailable() { return Current->displayAvailable(); }
Window* CreatePreviewWindow() { return Current->createPreviewWindow(); }
void MakeFullscreen(Window* window) {
    if (window) window->backend->makeFullscreen(window);
}
void DeleteWindow(Window* window) {
    if (window) window->backend->deleteWindow(window);
}

bool Open(Window* window) { return window && window->backend == Current && Current->open(window); }
void Close() { Current->close(); }
void Disconnect() { Current->disconnect(); }
int NativePixelBits() { return Current->nativePixelBits(); }
void Present(const uint16_t* pixels, int pixelFormatBits) {
    // A null frame is dropped without reaching the backend.
    if (pixels) Current->present(pixels, pixelFormatBits);
}
void WaitVerticalBlank() { Current->waitVerticalBlank(); }
void Pump() { Current->pump(); }

void WindowToFrame(int windowX, int windowY, int* frameX, int* frameY) {
    // The picture rectangle is asked for on every call, so the mapping follows the window's
    // current size.
    MapWindowToFrame(Current->pictureRect(), windowX, windowY, frameX, frameY);
}
void FrameToWindow(int frameX, int frameY, int* windowX, int* windowY) {
    MapFrameToWindow(Current->pictureRect(), frameX, frameY, windowX, windowY);
}
void* ToolkitWindow() { return Current->toolkitWindow(); }
int TakeButtonPresses() { return Current->takeButtonPresses(); }

void UseReal() { Current = &FltkBackend; }
void UseHeadless() {
    Current = &HeadlessBackend;
    ResetHeadless();
}
bool IsHeadless() { return Current == &HeadlessBackend; }

}  // namespace platform::display
