#include <algorithm>
#include <bitset>

#include "platform/display/display.h"
#include "platform/input/backend.h"
#include "platform/input/input.h"

// The headless input: tests script the pointer, buttons and keys, and Poll takes them as the
// real backend takes the devices.
namespace platform::input::headless {
namespace {
constexpr int KeyCount = 0x10000;  // FLTK key symbols used by the program are all below this

struct Script {
    int mouseX = 0, mouseY = 0;
    int held = 0;     // bit n-1: button n down
    int pressed = 0;  // bit n-1: button n went down since the previous poll
    int clicks = 0;
    std::bitset<KeyCount> keys;
};
Script Scripted;
std::bitset<KeyCount> PolledKeys;

bool ValidKey(int key) { return key >= 0 && key < KeyCount; }

void Poll(PollState& state) {
    state.mouseX = Scripted.mouseX;
    state.mouseY = Scripted.mouseY;
    state.held = Scripted.held;
    state.pressed = Scripted.pressed;
    state.clicks = Scripted.clicks;
    Scripted.pressed = 0;
    PolledKeys = Scripted.keys;
}

bool KeyHeld(int key) { return ValidKey(key) && PolledKeys[key]; }
void ApplyCursor(bool) {}
bool GetCursorPos(int* x, int* y) {
    *x = Scripted.mouseX;
    *y = Scripted.mouseY;
    return true;
}
void SetCursorPos(int x, int y) { HeadlessSetMouse(x, y); }
}  // namespace
}  // namespace platform::input::headless

namespace platform::input {
namespace h = headless;

const Backend HeadlessBackend = {h::Poll, h::KeyHeld, h::ApplyCursor, h::GetCursorPos, h::SetCursorPos};

void ResetHeadless() {
    h::Scripted = h::Script{};
    h::PolledKeys.reset();
}

void HeadlessSetMouse(int x, int y) {
    h::Scripted.mouseX = std::clamp(x, 0, display::FrameWidth - 1);
    h::Scripted.mouseY = std::clamp(y, 0, display::FrameHeight - 1);
}

void HeadlessSetButton(int n, bool held) {
    if (n < 1 || n > 3) return;
    int bit = 1 << (n - 1);
    if (held) {
        h::Scripted.held |= bit;
        h::Scripted.pressed |= bit;
    } else {
        h::Scripted.held &= ~bit;
    }
}

void HeadlessSetClicks(int clicks) { h::Scripted.clicks = clicks; }

void HeadlessSetKey(int key, bool held) {
    if (h::ValidKey(key)) h::Scripted.keys[key] = held;
}

void HeadlessReleaseAll() {
    h::Scripted.held = 0;
    h::Scripted.pressed = 0;
    h::Scripted.clicks = 0;
    h::Scripted.keys.reset();
}

}  // namespace platform::input
