// "Transitive" (effect id 8): two background pictures slide across the frame, each from a start
// to an end offset at its own speed and drawn on every n-th row only, so they cross like blinds;
// then an optional remap or smoothing, and a sprite on top. The show's tool for transitions.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "effects/effects.h"
#include "effects/kit/kernels.h"
#include "effects/kit/labels.h"
#include "effects/kit/remap.h"
#include "effects/kit/sprites.h"
#include "effects/spectrumstate.h"
#include "engine/banks.h"
#include "engine/screen.h"
#include "engine/soundanalysis.h"

namespace transitive {

ProgressRecord Progress{};

void Reset() { Progress = ProgressRecord{}; }

}  // namespace transitive

namespace {

constexpr float FullProgress = 4096.0f;

struct Slide {
    int startX, startY, endX, endY;
    int speedX, speedY;
};

// Parameters first .. first + 5 of one picture, in the order of their labels.
Slide SlideParams(int first) {
    Slide s;
    s.startX = ParamLabelInt(first, "Pos SX", 640, 128, true, true, false, false);
    s.startY = ParamLabelInt(first + 1, "Pos SY", 480, 128, true, true, false, false);
    s.endX = ParamLabelInt(first + 2, "Pos DX", 640, 128, true, true, false, false);
    s.endY = ParamLabelInt(first + 3, "Pos DY", 480, 128, true, true, false, false);
    s.speedX = ParamLabelInt(first + 4, "Vit X", 256, 128, true, true, false, false);
    s.speedY = ParamLabelInt(first + 5, "Vit Y", 256, 128, true, true, false, false);
    return s;
}

// One picture: its offset between start and end by the progress before this frame's step, then
// the step (no time factor; a negative speed runs it back toward the start), then every `step`-th
// row of the part of `picture` that the offset leaves inside the frame. The offsets are clamped
// so that every copied row lies inside both the frame and the picture.
void SlidePicture(Slide s, float& progressX, float& progressY, int step, const uint16_t* picture) {
    s.startX = std::clamp(s.startX, -639, 639);
    s.endX = std::clamp(s.endX, -639, 639);
    s.startY = std::clamp(s.startY, -479, 479);
    s.endY = std::clamp(s.endY, -479, 479);
    int x = s.startX, y = s.startY;
    if (s.speedX != 0 || s.speedY != 0) {
        // Exact in single precision: the products stay below 2^24 and 4096 is a power of two.
        x = static_cast<int>(static_cast<float>(s.startX) + static_cast<float>(s.endX - s.startX) * progressX / FullProgress);
        y = static_cast<int>(static_cast<float>(s.startY) + static_cast<float>(s.endY - s.startY) * progressY / FullProgress);
        progressX = std::clamp(progressX + static_cast<float>(s.speedX), 0.0f, FullProgress);
        progressY = std::clamp(progressY + static_cast<float>(s.speedY), 0.0f, FullProgress);
    }
    const int width = 640 - std::abs(x), height = 480 - std::abs(y);
    if (width <= 0 || height <= 0) return;
    const int frameLeft = std::max(x, 0), sourceLeft = std::max(-x, 0);
    const int frameTop = std::max(y, 0), sourceTop = std::max(-y, 0);
    // The last `step` rows of the band are not drawn.
    for (int r = frameTop; r < frameTop + height - step; r += step)
        std::memcpy(screen::FramePixels + r * 640 + frameLeft, picture + (sourceTop + r - frameTop) * 640 + sourceLeft,
                    sizeof(uint16_t) * width);
}

}  // namespace

void FxTransitiveInit() {
    // The effect draws no trace or bars itself; the effects after it find these settings.
    auto& scope = analysis::ScopeSettings;
    scope.ScopeX = 0;
    scope.ScopeY = 0;
    scope.ScopeWidth = 640;
    scope.ScopeAmplitude = 480;
    scope.ScopeColor = 0xFFF0;
    scope.BarCount = 512;
    scope.BarStep = 1;
    scope.BarsX = 64;
    scope.BarBaseline = 240;
    scope.Mirror = 1;
    scope.BarScheme = 1;
    transitive::Reset();
}

void FxTransitiveRender() {
    const int mode = ParamLabelInt(0, "Mode", 8, 0, false, true, false, false);
    const Slide first = SlideParams(1);
    const Slide second = SlideParams(7);
    const int step1 = ParamLabelInt(13, "Step 1", 32, 0, false, true, false, false) + 1;
    const int step2 = ParamLabelInt(14, "Step 2", 32, 0, false, true, false, false) + 1;
    const int image1 = ParamLabelInt(15, "Img 1", 1, 0, false, true, false, false);
    const int image2 = ParamLabelInt(16, "Img 2", 1, 0, false, true, false, false);
    const int posX = ParamLabelInt(17, "Pos X", 1024, 128, true, true, false, false);
    const int posY = ParamLabelInt(18, "Pos Y", 1024, 128, true, true, false, false);
    const int size = ParamLabelInt(19, "Size ", 256, 0, true, true, false, false);
    const int rotation = ParamLabelInt(20, "Rotation", 256, 0, true, true, true, false);
    const int trans = ParamLabelInt(21, "Trans", 31, 0, false, true, false, true);
    const int32_t blackSet = fx::BlackSwitch(22);

    uint16_t* frame = screen::FramePixels;
    if (mode == 0) std::memset(frame, 0, sizeof(uint16_t) * 640 * 480);
    else if (mode == 1) std::memcpy(frame, banks::BackgroundImages[0], sizeof banks::BackgroundImages[0]);
    else if (mode == 2) std::memcpy(frame, banks::BackgroundImages[1], sizeof banks::BackgroundImages[1]);

    auto& progress = transitive::Progress;
    SlidePicture(first, progress.X1, progress.Y1, step1, banks::BackgroundImages[image1]);
    SlidePicture(second, progress.X2, progress.Y2, step2, banks::BackgroundImages[image2]);

    // The remaps go through whatever map the shared table holds.
    switch (mode) {
        case 3: ScatterRemap(); break;
        case 4: SmoothFrame(); break;
        case 5: ScatterRemap(), SmoothFrame(); break;
        case 6: GatherRemap(), SmoothFrame(); break;
        case 7: SmoothFrame(), SmoothFrame(); break;
        default: break;
    }
    // The sprite's centre is in frame coordinates, without the (320, 240) offset.
    sprites::DrawSprite(posX, posY, size, blackSet, 0, rotation, trans, 20);
}

void FxTransitiveLeave() {}
