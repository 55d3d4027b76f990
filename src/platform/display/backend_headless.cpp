/*
 * Fills the backend table with calls that show nothing. Present copies the whole frame into a
 * static buffer and counts it. Wait only counts, and Pump runs an optional hook. The state is
 * file-static: the Headless getters and setters below read or change it, and ResetHeadless puts
 * every field back to its default.
 */
#include <cstring>

#include "platform/display/backend.h"
#include "platform/display/display.h"

// The headless display: frames are kept in memory, nothing is shown and nothing waits.
namespace platform::display::headless {
namespace {
uint16_t Frame[FrameWidth * FrameHeight];
int Presents = 0;
int Waits = 0;
int PixelBits = 16;
bool OpenFails = false;
int Disconnects = 0;
void (*PumpHook)() = nullptr;
// One shared dummy: windows cost nothing here, so none is allocated and none can leak.
Window Dummy{&HeadlessBackend, nullptr};

bool Available() { return true; }
Window* Create() { return &Dummy; }
void MakeFullscreen(Window*) {}
void Delete(Window*) {}
// Fails only after SetHeadlessOpenFails(true). The window is not checked here; display::Open
// rejects windows from another backend first.
bool Open(Window*) { return !OpenFails; }
void Close() {}
void Disconnect() { ++Disconnects; }
int NativeBits() { return PixelBits; }
// The pixel layout is ignored and a full 640x480 frame is copied, so `pixels` must hold all of it.
void Present(const uint16_t* pixels, int) {
    std::memcpy(Frame, pixels, sizeof Frame);
    ++Presents;
}
void Wait() { ++Waits; }
void Pump() {
    if (PumpHook) PumpHook();
}
Rect Picture() { return {0, 0, FrameWidth, FrameHeight}; }
void* Toolkit() { return nullptr; }
int TakePresses() { return 0; }
}  // namespace
}  // namespace platform::display::headless

namespace platform::display {
namespace h = headless;

// Positional initialisation: the entries must stay in the order of the Backend fields.
const Backend HeadlessBackend = {
    h::Available, h::Create, h::MakeFullscreen, h::Delete, h::Open, h::Close, h::Disconnect, h::NativeBits, h::Present,
    h::Wait, h::Pump, h::Picture, h::Toolkit, h::TakePresses};

// Dummy is not touched; it holds no per-run state.
void ResetHeadless() {
    std::memset(h::Frame, 0, sizeof h::Frame);
    h::Presents = 0;
    h::Waits = 0;
    h::PixelBits = 16;
    h::OpenFails = false;
    h::Disconnects = 0;
    h::PumpHook = nullptr;
}

const uint16_t* HeadlessFrame() { return h::Frame; }
int HeadlessPresentCount() { return h::Presents; }
int HeadlessWaitCount() { return h::Waits; }
void SetHeadlessPixelBits(int bits) { h::PixelBits = bits; }
void SetHeadlessOpenFails(bool fails) { h::OpenFails = fails; }
int HeadlessDisconnectCount() { return h::Disconnects; }
void SetHeadlessPumpHook(void (*hook)()) { h::PumpHook = hook; }

}  // namespace platform::display
