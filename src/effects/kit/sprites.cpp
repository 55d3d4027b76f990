#include "effects/kit/sprites.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "effects/kit/colortables.h"
#include "engine/banks.h"
#include "engine/screen.h"

namespace sprites {

using raster::RasterState;
using raster::RasterVertex;

namespace {

int ClampIndex(int32_t index, int slots) { return index < 0 ? 0 : index >= slots ? slots - 1 : index; }

int32_t ClampToInt32(int64_t value) {
    return value < INT32_MIN ? INT32_MIN : value > INT32_MAX ? INT32_MAX : int32_t(value);
}

void OrderByX(RasterVertex& a, RasterVertex& b, RasterVertex& c) {
    if (a.X > b.X) std::swap(a, b);
    if (b.X > c.X) std::swap(b, c);
    if (a.X > b.X) std::swap(a, b);
}

void FillOrdered(RasterVertex a, RasterVertex b, RasterVertex c, int32_t kind) {
    OrderByX(a, b, c);
    RasterState.Vertices[0] = a;
    RasterState.Vertices[1] = b;
    RasterState.Vertices[2] = c;
    raster::ClipFillTriangle(kind);
}

void Draw(uint16_t* target, int32_t x, int32_t y, int32_t size, int32_t textureSet, int32_t textureIndex,
          int64_t angle, int32_t dstLevel, int32_t outLevel) {
    RasterState.RasterTarget = target;
    RasterState.DstLevel = tables::ClampLevel(dstLevel);
    RasterState.OutLevel = tables::ClampLevel(outLevel);
    RasterState.RasterBumpMap = banks::BumpMaps[0];
    RasterState.RasterLightMap = banks::LightMaps[0];
    RasterVertex p[4];
    SpriteCorners(x, y, size, angle, p);
    RasterState.RasterTexture = SpriteTexture(textureSet, textureIndex);
    // (P00, P10, P11) and (P00, P01, P11); the clipping entry point picks the filler by set.
    FillOrdered(p[0], p[1], p[2], textureSet);
    FillOrdered(p[0], p[3], p[2], textureSet);
}

}  // namespace

const uint16_t* SpriteTexture(int32_t textureSet, int32_t textureIndex) {
    switch (textureSet) {
        case -1:
        case -4: return banks::PreviewTextures[ClampIndex(textureIndex, banks::PreviewSlots)];
        case -3: return banks::PreviewTextures[0];
        default: return banks::TextureImages[ClampIndex(textureIndex, banks::TextureSlots)];
    }
}

void SpriteCorners(int32_t x, int32_t y, int32_t size, int64_t angle, RasterVertex corners[4]) {
    // Whole degrees first, then radians with pi held in single precision; the angle, its sine and
    // its cosine are each rounded to single precision. An angle beyond +-2^63 / 360, far past
    // anything a show turns to, is held there so the degree product stays inside 64 bits.
    constexpr int64_t MaxAngle = INT64_MAX / 360;
    const int64_t degrees = std::clamp(angle, -MaxAngle, MaxAngle) * 360 / 256;
    const float pi = 3.141592f;
    const float theta = float(double(degrees) * double(pi) / 180.0);
    const double s = double(float(std::sin(double(theta))));
    const double c = double(float(std::cos(double(theta))));
    const int32_t h = size / 2;
    // Corners in sprite coordinates (a, b) with their UVs.
    const int32_t a[4] = {-h, h - 1, h - 1, -h};
    const int32_t b[4] = {-h, -h, h - 1, h - 1};
    const int32_t uv0[4] = {0, 255, 255, 0};
    const int32_t uv1[4] = {0, 0, 255, 255};
    for (int k = 0; k < 4; ++k) {
        // |a c + b s| stays below 1.5 * 2^30; only the offset can leave the 32-bit range.
        const int64_t dx = int64_t(std::trunc(a[k] * c + b[k] * s));
        const int64_t dy = int64_t(std::trunc(a[k] * s - b[k] * c));
        corners[k] = {ClampToInt32(x + dx), ClampToInt32(y + dy), uv0[k], uv1[k], uv0[k], uv1[k]};
    }
}

void DrawSprite(int32_t x, int32_t y, int32_t size, int32_t textureSet, int32_t textureIndex, int64_t angle,
                int32_t dstLevel, int32_t outLevel) {
    Draw(screen::FramePixels, x, y, size, textureSet, textureIndex, angle, dstLevel, outLevel);
}

void DrawPanelSprite(int32_t x, int32_t y, int32_t size, int32_t textureSet, int32_t textureIndex, int64_t angle,
                     int32_t dstLevel, int32_t outLevel) {
    Draw(screen::PanelPixels, x, y, size, textureSet, textureIndex, angle, dstLevel, outLevel);
}

void DrawTexturedTriangle(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                          int32_t textureIndex) {
    RasterState.OutLevel = 15;
    RasterState.RasterBumpMap = banks::BumpMaps[0];
    RasterState.RasterLightMap = banks::LightMaps[0];
    RasterState.RasterTexture = banks::TextureImages[ClampIndex(textureIndex, banks::TextureSlots)];
    FillOrdered({x0, y0, 0, 0, 0, 0}, {x1, y1, 255, 0, 255, 0}, {x2, y2, 255, 255, 255, 255}, 0);
}

void DrawLine16(uint16_t* buffer, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint16_t colour) {
    // 64-bit throughout: far-off ends cannot overflow, and within the buffer the results are
    // those of 32-bit arithmetic.
    const int64_t dx = int64_t(x1) - x0;
    const int64_t dy = int64_t(y1) - y0;
    const bool alongY = std::llabs(dy) > std::llabs(dx);
    const int64_t major = alongY ? dy : dx;
    const int64_t minor = alongY ? dx : dy;
    const int64_t majorStart = alongY ? y0 : x0;
    const int64_t minorStart = alongY ? x0 : y0;
    const int64_t majorLimit = alongY ? screen::Height : screen::Width;
    const int64_t minorLimit = alongY ? screen::Width : screen::Height;
    // The minor coordinate in 16.16, starting half a pixel in so that its integer part rounds.
    const int64_t step = major == 0 ? 0 : minor * 65536 / major;
    const int64_t direction = major < 0 ? -1 : 1;
    const int64_t minorStep = major < 0 ? -step : step;
    // Only the run of major positions inside the buffer is walked.
    int64_t first = 0, last = std::llabs(major);
    if (direction > 0) {
        if (majorStart < 0) first = -majorStart;
        if (majorStart + last > majorLimit - 1) last = majorLimit - 1 - majorStart;
    } else {
        if (majorStart > majorLimit - 1) first = majorStart - (majorLimit - 1);
        if (majorStart - last < 0) last = majorStart;
    }
    int64_t position = minorStart * 65536 + 32768 + first * minorStep;
    for (int64_t k = first; k <= last; ++k, position += minorStep) {
        const int64_t m = majorStart + direction * k;
        const int64_t n = position >> 16;
        if (n < 0 || n >= minorLimit) continue;
        const int64_t column = alongY ? n : m;
        const int64_t row = alongY ? m : n;
        buffer[row * screen::Width + column] = colour;
    }
}

}  // namespace sprites
