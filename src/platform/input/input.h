#pragma once

// Mouse, keyboard and cursor, polled once per main-loop pass. Key codes are FLTK key symbols
// (FL_Page_Up, FL_F + n, FL_KP + '-', 'p', ...). Only left modifiers count, and FL_Meta_L means
// the Super ("Windows") key, not the Alt key it shares a keycode with on many X keymaps.
namespace platform::input {

// Samples the pointer and the buttons; call once per pass after display::Pump().
void Poll();

int MouseX();  // frame pixels, 0..639
int MouseY();  // frame pixels, 0..479
// Button n (1 left, 2 middle, 3 right) held at the poll, or pressed and released since the
// previous poll, so a quick click is never lost between two passes.
bool Button(int n);
// The buttons down at the last poll read as up at once, and at every poll until each is let go
// or pressed anew: a press that began on one screen does not act on the next.
void IgnoreHeldButtons();
int Clicks();  // the toolkit's click count: 0 single click, 1 double click, ...
bool KeyHeld(int key);

// The system cursor: a show counter, visible while it is 0 or more.
void ShowCursor();
void HideCursor();
int CursorCounter();
// The pointer position in frame pixels; setting it warps the pointer.
void GetCursorPos(int* x, int* y);
void SetCursorPos(int x, int y);

// Backends: the real one (FLTK, X11) and a headless one driven by the script calls below.
// UseHeadless starts afresh: pointer at 0,0, nothing held or polled, cursor counter 0. A button
// set held and released again before a Poll reads as held for that one poll, as a quick click does.
void UseReal();
void UseHeadless();

void HeadlessSetMouse(int x, int y);
void HeadlessSetButton(int n, bool held);
void HeadlessSetClicks(int clicks);
void HeadlessSetKey(int key, bool held);
void HeadlessReleaseAll();

}  // namespace platform::input
