#include "platform/display/picture.h"

#include <algorithm>
#include <cstdint>

#include "platform/display/display.h"

namespace platform::display {

bool operator==(const Rect& a, const Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

// Window sizes come from the window system; the products are taken in 64 bits so that no size
// can overflow them.
Rect PictureRect(int windowWidth, int windowHeight) {
    if (windowWidth <= 0 || windowHeight <= 0) return {0, 0, 0, 0};
    int64_t w = windowWidth, h = windowHeight;
    if (w * FrameHeight >= h * FrameWidth) {
        // Wider than 4:3: full height, bars left and right.
        int pw = static_cast<int>(h * FrameWidth / FrameHeight);
        return {(windowWidth - pw) / 2, 0, pw, windowHeight};
    }
    int ph = static_cast<int>(w * FrameHeight / FrameWidth);
    return {0, (windowHeight - ph) / 2, windowWidth, ph};
}

namespace {
// The frame pixel under the centre of a window pixel, which is also the texel nearest-neighbour
// sampling picks: floor((2 * (pos - origin) + 1) * frameSize / (2 * size)). int64 keeps it from
// overflowing for any window size.
int ToFrame(int pos, int origin, int size, int frameSize) {
    if (size <= 0 || pos < origin) return 0;
    int64_t f = (2 * (int64_t(pos) - origin) + 1) * frameSize / (2 * int64_t(size));
    return static_cast<int>(std::min<int64_t>(f, frameSize - 1));
}

// The first window pixel whose centre falls in frame pixel f: the smallest p with
// (2p + 1) * frameSize >= 2 * f * size.
int ToWindow(int f, int origin, int size, int frameSize) {
    f = std::clamp(f, 0, frameSize - 1);
    int64_t num = 2 * int64_t(f) * std::max(size, 0) - frameSize;
    int64_t den = 2 * int64_t(frameSize);
    return origin + static_cast<int>(num <= 0 ? 0 : (num + den - 1) / den);
}
}  // namespace

void MapWindowToFrame(const Rect& picture, int windowX, int windowY, int* frameX, int* frameY) {
    *frameX = ToFrame(windowX, picture.x, picture.w, FrameWidth);
    *frameY = ToFrame(windowY, picture.y, picture.h, FrameHeight);
}

void MapFrameToWindow(const Rect& picture, int frameX, int frameY, int* windowX, int* windowY) {
    *windowX = ToWindow(frameX, picture.x, picture.w, FrameWidth);
    *windowY = ToWindow(frameY, picture.y, picture.h, FrameHeight);
}

}  // namespace platform::display
