#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include "platform/display/display.h"
#include "platform/input/backend.h"

// The real input: the pointer and buttons through FLTK, keys from the X key map, so a key reads
// as held whichever window has the focus.
namespace platform::input::fltk {
namespace {
// FL_Meta_L is looked up as XK_Meta_L, which common X keymaps put on the Alt key as its second
// level; the program means the Super key, so it is asked for by that keysym instead.
constexpr int SuperLKeysym = 0xffeb;  // XK_Super_L

// Never touch FLTK without a real display: it would end the process.
bool Reachable() { return !display::IsHeadless() && display::DisplayAvailable(); }

Fl_Window* ProgramWindow() { return static_cast<Fl_Window*>(display::ToolkitWindow()); }

void PointerInFrame(int* x, int* y) {
    int rootX, rootY;
    Fl::get_mouse(rootX, rootY);
    Fl_Window* window = ProgramWindow();
    if (window) {
        rootX -= window->x_root();
        rootY -= window->y_root();
    }
    display::WindowToFrame(rootX, rootY, x, y);
}

void Poll(PollState& state) {
    if (!Reachable()) return;
    PointerInFrame(&state.mouseX, &state.mouseY);
    int held = Fl::event_state();
    state.held = ((held & FL_BUTTON1) ? 1 : 0) | ((held & FL_BUTTON2) ? 2 : 0) | ((held & FL_BUTTON3) ? 4 : 0);
    state.pressed = display::TakeButtonPresses();
    state.clicks = Fl::event_clicks();
    // One query of the X key map a poll (Fl::get_key asks the server each time it is called);
    // the key reads below use it, with the key events handled since.
    Fl::get_key(FL_Escape);
}

bool KeyHeld(int key) {
    if (key <= 0 || !Reachable()) return false;
    if (key == FL_Meta_L) key = SuperLKeysym;
    return Fl::event_key(key) != 0;
}

// The cursor state last set, and on which X window: a new program window starts with the default.
::Window CursorXid = 0;
bool CursorHidden = false;

void ApplyCursor(bool visible) {
    if (!Reachable()) return;
    Fl_Window* window = ProgramWindow();
    if (!window || !window->shown()) return;
    ::Window xid = fl_xid(window);
    if (xid == CursorXid && CursorHidden == !visible) return;
    window->cursor(visible ? FL_CURSOR_DEFAULT : FL_CURSOR_NONE);
    CursorXid = xid;
    CursorHidden = !visible;
}

bool GetCursorPos(int* x, int* y) {
    if (!Reachable()) return false;
    PointerInFrame(x, y);
    return true;
}

// FLTK 1.3 has no pointer warp, so this asks X directly.
void SetCursorPos(int x, int y) {
    if (!Reachable()) return;
    Fl_Window* window = ProgramWindow();
    if (!window || !window->shown()) return;
    int windowX, windowY;
    display::FrameToWindow(x, y, &windowX, &windowY);
    XWarpPointer(fl_display, None, fl_xid(window), 0, 0, 0, 0, windowX, windowY);
    XFlush(fl_display);
}
}  // namespace
}  // namespace platform::input::fltk

namespace platform::input {

const Backend FltkBackend = {fltk::Poll, fltk::KeyHeld, fltk::ApplyCursor, fltk::GetCursorPos, fltk::SetCursorPos};

}  // namespace platform::input
