#include "platform/input/input.h"

#include "platform/input/backend.h"

namespace platform::input {
namespace {
const Backend* Current = &FltkBackend;
PollState Polled;
int CursorShows = 0;  // visible while 0 or more
int Ignored = 0;      // bit n-1: button n reads as up until it is let go or pressed anew
}  // namespace

void Poll() {
    Current->poll(Polled);
    Ignored &= Polled.held & ~Polled.pressed;
    // Also applies a hide or show the window could not take yet (it was not shown at the time).
    Current->applyCursor(CursorShows >= 0);
}

int MouseX() { return Polled.mouseX; }
int MouseY() { return Polled.mouseY; }
bool Button(int n) { return n >= 1 && n <= 3 && (((Polled.held | Polled.pressed) & ~Ignored) >> (n - 1) & 1); }
void IgnoreHeldButtons() { Ignored |= Polled.held | Polled.pressed; }
int Clicks() { return Polled.clicks; }
bool KeyHeld(int key) { return Current->keyHeld(key); }

void ShowCursor() {
    if (++CursorShows == 0) Current->applyCursor(true);
}
void HideCursor() {
    if (--CursorShows == -1) Current->applyCursor(false);
}
int CursorCounter() { return CursorShows; }

void GetCursorPos(int* x, int* y) {
    if (!Current->getCursorPos(x, y)) {
        *x = Polled.mouseX;
        *y = Polled.mouseY;
    }
}
void SetCursorPos(int x, int y) { Current->setCursorPos(x, y); }

void UseReal() { Current = &FltkBackend; }
void UseHeadless() {
    Current = &HeadlessBackend;
    ResetHeadless();
    Polled = PollState{};
    CursorShows = 0;
    Ignored = 0;
}

}  // namespace platform::input
