#pragma once

// Where the 640x480 frame lands in a window: the largest 4:3 rectangle that fits, centred, with
// black bars on the other sides. Pure arithmetic, shared by the presenter and the pointer mapping.
namespace platform::display {

struct Rect {
    int x, y, w, h;  // window pixels; (x, y) is the top-left corner
};

bool operator==(const Rect& a, const Rect& b);

// The picture rectangle in a window of the given size; empty for an empty window.
Rect PictureRect(int windowWidth, int windowHeight);

// Window pixel -> the frame pixel shown under its centre, clamped to 0..639, 0..479.
void MapWindowToFrame(const Rect& picture, int windowX, int windowY, int* frameX, int* frameY);
// Frame pixel (clamped first) -> the first window pixel that maps back to it, so that a pointer
// warped there reads back as the same frame pixel whenever the picture is at least frame size.
void MapFrameToWindow(const Rect& picture, int frameX, int frameY, int* windowX, int* windowY);

}  // namespace platform::display
