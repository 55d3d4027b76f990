#pragma once

// The table each input backend fills in; input.cpp keeps the polled state and the cursor counter
// and forwards to the backend in use.
namespace platform::input {

struct PollState {
    int mouseX = 0, mouseY = 0;  // frame pixels
    int held = 0;                // bit n-1: button n down at the poll
    int pressed = 0;             // bit n-1: button n went down since the previous poll
    int clicks = 0;
};

struct Backend {
    void (*poll)(PollState& state);
    bool (*keyHeld)(int key);
    void (*applyCursor)(bool visible);  // may be called again with an unchanged value
    bool (*getCursorPos)(int* x, int* y);  // false when it cannot tell; the polled position is used
    void (*setCursorPos)(int x, int y);
};

extern const Backend FltkBackend;
extern const Backend HeadlessBackend;

void ResetHeadless();  // nothing held, pointer at 0,0, no clicks

}  // namespace platform::input
