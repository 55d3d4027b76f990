#pragma once
#include <cstdint>

#include "engine/screen.h"

// Effects that keep a picture of their own (trails that must not pick up the sprite drawn on
// top, for one) point FramePixels at a private 640x480 frame while they draw into it, so every
// kit routine that draws "into FramePixels" lands there. The guard points FramePixels back on
// every path out of the scope, so no later effect, overlay or the text layer ever draws into the
// private frame.
namespace fx {

class PrivateFrameGuard {
public:
    explicit PrivateFrameGuard(uint16_t* privateFrame) : showFrame_(screen::FramePixels) {
        screen::FramePixels = privateFrame;
    }
    ~PrivateFrameGuard() { screen::FramePixels = showFrame_; }
    PrivateFrameGuard(const PrivateFrameGuard&) = delete;
    PrivateFrameGuard& operator=(const PrivateFrameGuard&) = delete;

    // The frame FramePixels pointed at before the guard: where the effect copies its picture.
    uint16_t* ShowFrame() const { return showFrame_; }

private:
    uint16_t* showFrame_;
};

}  // namespace fx
