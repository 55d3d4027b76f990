/*
 * Keeps the sprite cloud, the ghost cloud and the private ghost frame for the whole run and draws
 * one frame of either cloud into screen::FramePixels. Unless RunSpriteCloud is told to store, a
 * Run call turns its cloud's angles by FrameStep, prepares the frame, then projects before
 * drawing, so drawing reads screen positions from that same call's projection. The Init calls
 * refill records from the platform random generator, and Reset puts every global in clouds back to
 * its program-start value.
 */
#include "effects/kit/clouds.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "effects/effects.h"
#include "effects/kit/colortables.h"
#include "effects/kit/raster.h"
#include "effects/kit/rotation.h"
#include "effects/kit/sprites.h"
#include "engine/banks.h"
#include "engine/screen.h"
#include "engine/show.h"
#include "platform/random/random.h"

namespace clouds {

SpriteRecord SpriteCloud[SpriteRecords];
int32_t SpriteCount = 128;
CloudAngles SpriteAngles;
float SpriteLift = 11.0f;

GhostRecord GhostCloud[GhostRecords];
CloudAngles GhostAngles;
int32_t GhostDistance;
int32_t GhostShown;

uint16_t GhostFrame[640 * 480];

void Reset() {
    std::memset(SpriteCloud, 0, sizeof SpriteCloud);
    SpriteCount = 128;
    SpriteAngles = {};
    SpriteLift = 11.0f;
    std::memset(GhostCloud, 0, sizeof GhostCloud);
    GhostAngles = {};
    GhostDistance = 0;
    GhostShown = 0;
    std::memset(GhostFrame, 0, sizeof GhostFrame);
}

}  // namespace clouds

using namespace clouds;

namespace {

constexpr int LastBackground = banks::BackgroundSlots - 1;
constexpr int LastTexture = banks::TextureSlots - 1;

int Rand() { return platform::random::Rand(); }

// A float's integer part, truncating toward zero, held to the int64 range (NaN gives 0).
int64_t TruncateToInt64(float v) {
    // NaN is the only value unequal to itself.
    if (!(v == v)) return 0;
    // The bound is 2^63, exact in float; casting values at or past it would be undefined.
    if (v >= 9223372036854775808.0f) return INT64_MAX;
    if (v <= -9223372036854775808.0f) return INT64_MIN;
    return static_cast<int64_t>(v);
}

// texBase + Texture held to the texture bank, in 64 bits so a hostile base cannot overflow.
int32_t TextureSlot(int32_t texBase, int16_t texture) {
    // texBase 2 with Texture 3 asks for slot 5, lowered to LastTexture when the bank is smaller; a
    // negative sum gives slot 0.
    return int32_t(std::clamp<int64_t>(int64_t(texBase) + texture, 0, LastTexture));
}

// A projected coordinate, truncated toward zero and held to the int32 range: a point just in
// front of the eye projects to a huge value, which must not overflow the conversion.
int32_t Project(float along, float focal, float depth) { return fx::TruncateToInt(along * focal / depth); }

// A screen coordinate moved by `by`, held to the int32 range.
int32_t Offset(int32_t at, int32_t by) {
    return int32_t(std::clamp<int64_t>(int64_t(at) + by, INT32_MIN, INT32_MAX));
}

// Every pixel of FramePixels through ShadeTable at `level`, by the per-field tables.
template <bool Rgb565>
void ShadeFrame(int level) {
    uint16_t* p = screen::FramePixels;
    for (int i = 0; i < screen::PixelCount; ++i) p[i] = tables::ShadeFields<Rgb565>(p[i], level);
}

void DrawFan(int32_t texBase, int32_t dx, int32_t dy, int32_t spread) {
    raster::RasterState.RasterTarget = screen::FramePixels;
    // Walks records 0, 16, 32 and so on while k < GhostShown - 16: with GhostShown 48 it draws
    // pairs (0, 1) and (16, 17), and the other pairs are projected but never drawn.
    for (int k = 0; k < GhostShown - GhostStep; k += GhostStep) {
        const GhostRecord& hub = GhostCloud[k];
        const GhostRecord& point = GhostCloud[k + 1];
        if (hub.ScreenX == GhostHidden) continue;
        // In 64 bits: a saturated projection plus the shift must not overflow.
        const int64_t x0 = int64_t(hub.ScreenX) + dx, y0 = int64_t(hub.ScreenY) + dy;
        const int64_t x2 = int64_t(point.ScreenX) + dx, y2 = int64_t(point.ScreenY) + dy;
        auto inside = [](int64_t x, int64_t y) { return x >= 5 && x <= 635 && y >= 5 && y <= 475; };
        if (!inside(x0, y0) || !inside(x2, y2)) continue;
        // Corners: the hub, a point 16 left of and above it, and the far point pushed right and
        // down by spread.
        sprites::DrawTexturedTriangle(int32_t(x0), int32_t(y0), int32_t(x0 - 16), int32_t(y0 - 16),
                                      int32_t(x2 + spread), int32_t(y2 + spread), TextureSlot(texBase, hub.Texture));
    }
}

}  // namespace

void InitSpriteCloud(int32_t a, int32_t b, int32_t dstLevel, int32_t shift) {
    (void)a, (void)b, (void)dstLevel;
    // Holds the shift so that the right shift below stays defined: a shift of 40 acts as 31.
    const int s = std::clamp(shift, 0, 31);
    for (SpriteRecord& r : SpriteCloud) {
        r.X = float(16000 - Rand());
        r.Y = float(16000 - Rand());
        r.Z = float(16000 - Rand());
        r.Angle = (16000 - Rand()) >> 8;
        r.AngleStep = (16000 - Rand()) >> s;
        r.Texture = int16_t(Rand() >> 13);
    }
    SpriteAngles = {};
    SpriteLift = 11.0f;
}

void RunSpriteCloud(int32_t store, int32_t texBase, int32_t background, int32_t dstLevel, float da, float db, float dc,
                    int32_t count, int32_t outLevel, float spinScale) {
    SpriteCount = std::clamp(count, 0, SpriteRecords);
    // SpriteCount is stored before this return, so a store call only changes how many sprites
    // later frames project and draw.
    if (store != 0) return;
    const float f = playback::FrameStep;
    SpriteAngles.A += f * da;
    SpriteAngles.B -= f * db;
    SpriteAngles.C += f * dc;

    raster::RasterState.RasterTarget = screen::FramePixels;
    if (background == -1) {
        std::memset(screen::FramePixels, 0, screen::PixelCount * sizeof(uint16_t));
    } else if (background < -1) {
        // -2 brightens at level 0, -23 keeps the picture (level 21), -33 and below black it out.
        const int level = int(std::min<int64_t>(-2 - int64_t(background), tables::BlackLevel));
        if (tables::ColorFieldTables.rgb565) ShadeFrame<true>(level);
        else ShadeFrame<false>(level);
    } else {
        std::memcpy(screen::FramePixels, banks::BackgroundImages[std::min(background, LastBackground)],
                    sizeof banks::BackgroundImages[0]);
    }
    // At FrameStep 1 the lift climbs 11, 15, and on up to 499, then reaches 503 on the 123rd frame
    // and stops.
    if (SpriteLift < 500.0f) SpriteLift += 4.0f * f;
    ProjectSpriteCloud();
    DrawSpriteCloud(texBase, dstLevel, outLevel, spinScale);
}

void ProjectSpriteCloud() {
    const rotation::Rotation r = rotation::MakeRotation(SpriteAngles.A, SpriteAngles.B, SpriteAngles.C);
    for (int i = 0; i < SpriteCount; ++i) {
        SpriteRecord& p = SpriteCloud[i];
        float x, y, z;
        rotation::Turn(r, p.X, p.Y, p.Z, x, y, z);
        p.ViewZ = z;
        // Only points past the turning centre are shown; x and y swap roles on screen, and the
        // lift is added to the row coordinate.
        if (z > 0.0f) {
            p.ViewX = y;
            p.ViewY = x + SpriteLift;
            // The eye sits 50000 behind the centre, so e always exceeds 50000 for a shown point
            // and the division stays bounded.
            const float e = z + SpriteCameraDistance;
            p.ScreenX = Project(p.ViewX, SpriteFocal, e);
            p.ScreenY = Project(p.ViewY, SpriteFocal, e);
        } else {
            // ScreenY keeps its last value; drawing checks ScreenX alone.
            p.ScreenX = SpriteHidden;
        }
    }
}

void DrawSpriteCloud(int32_t texBase, int32_t dstLevel, int32_t outLevel, float spinScale) {
    raster::RasterState.RasterTarget = screen::FramePixels;
    for (int i = 0; i < SpriteCount; ++i) {
        SpriteRecord& p = SpriteCloud[i];
        if (p.ScreenX == SpriteHidden) continue;
        // Unreduced, in 64 bits: 256 steps are not exactly one turn of the sprite, so folding the
        // angle would move its corners, and a long show at full spin could overflow an int32 angle.
        p.Angle = TruncateToInt64(float(p.AngleStep) * spinScale + float(p.Angle));
        // ViewZ 3200 gives 100 and a size of 156; ViewZ 100 gives 3, raised to 8, for a size of
        // 248; sizes run from 96 to 248.
        const int32_t s = std::clamp(fx::TruncateToInt(p.ViewZ) >> 5, 8, 160);
        sprites::DrawSprite(Offset(p.ScreenX, 320), Offset(p.ScreenY, 200), 256 - s, 0, TextureSlot(texBase, p.Texture), p.Angle,
                            dstLevel, outLevel);
    }
}

void InitGhostCloud() {
    // Fills pairs (0, 1) to (2044, 2045); records 2046 and 2047 are never written here and keep
    // their zeroed values.
    for (int k = 0; k + 1 < GhostRecords - 2; k += 2) {
        GhostRecord& hub = GhostCloud[k];
        GhostRecord& point = GhostCloud[k + 1];
        hub.X = hub.Y = hub.Z = 0.0f;
        hub.Texture = int16_t((Rand() * 4) >> 15);
        point.X = float((16000 - Rand()) >> 3);
        point.Y = float((16000 - Rand()) >> 3);
        point.Z = float((16000 - Rand()) >> 3);
    }
    GhostAngles = {};
}

void RunGhostCloud(int32_t mode, int32_t texBase, int32_t background, int32_t distance, int32_t dstLevel, int32_t dx,
                   int32_t dy) {
    // Grows by 16 a call: from 0 it reaches the 2032 cap on the 127th call.
    if (GhostShown < GhostRecords - GhostStep) GhostShown += GhostStep;
    if (background >= 0)
        std::memcpy(screen::FramePixels, banks::BackgroundImages[std::min(background, LastBackground)],
                    sizeof banks::BackgroundImages[0]);
    // Set before drawing, so every triangle of this frame blends at dstLevel.
    raster::RasterState.DstLevel = dstLevel;
    GhostDistance = distance;
    const float f = playback::FrameStep;
    GhostAngles.A += 0.0126f * f;
    GhostAngles.B -= 0.0108f * f;
    GhostAngles.C += 0.0112f * f;
    ProjectGhostCloud();
    if (mode == 0) DrawGhostCloudWide(texBase, dx, dy);
    else if (mode == 1) DrawGhostCloud(texBase, dx, dy);
}

void ProjectGhostCloud() {
    const rotation::Rotation r = rotation::MakeRotation(GhostAngles.A, GhostAngles.B, GhostAngles.C);
    for (GhostRecord& p : GhostCloud) {
        float x, y, z;
        rotation::Turn(r, p.X, p.Y, p.Z, x, y, z);
        // The 6000 offset plus GhostDistance sets how far away the cloud sits; a negative distance
        // can put points behind the eye.
        p.ViewZ = z + GhostDepthOffset;
        const float d = p.ViewZ + float(GhostDistance);
        if (d > 0.0f) {
            p.ViewX = y;
            p.ViewY = x + GhostLift;
            p.ScreenX = Project(p.ViewX, GhostFocal, d);
            p.ScreenY = Project(p.ViewY, GhostFocal, d);
        } else {
            // Both coordinates are marked, unlike the sprite cloud.
            p.ScreenX = p.ScreenY = GhostHidden;
        }
    }
}

// The narrow fan pushes the far corner by 8, the wide one below by 16.
void DrawGhostCloud(int32_t texBase, int32_t dx, int32_t dy) { DrawFan(texBase, dx, dy, 8); }

void DrawGhostCloudWide(int32_t texBase, int32_t dx, int32_t dy) { DrawFan(texBase, dx, dy, 16); }
