#include "effects/kit/particles.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "effects/kit/colortables.h"
#include "effects/kit/raster.h"
#include "effects/kit/rotation.h"
#include "engine/banks.h"
#include "engine/screen.h"
#include "engine/show.h"
#include "platform/random/random.h"

namespace particles {

Particle ParticleField[ParticleCount];
CloudRecord Cloud = StartCloud;

namespace {

using platform::random::Rand;

// A projection is held to this many pixels either side of the centre: far outside the drawing
// window, and small enough that the integer arithmetic after it cannot overflow.
constexpr float ScreenLimit = 100000.0f;

// Float to int32, truncating toward zero and saturating, so a value from a hostile distance or a
// point at the eye cannot make the conversion undefined.
int32_t SaturateToInt(float v) {
    if (!(v == v)) return 0;
    if (v >= 2147483520.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(v);
}

int32_t ClampSlot(int32_t slot, int32_t slots) { return std::clamp(slot, 0, slots - 1); }

// Walks the grid in particle order: rows of 64-unit steps in x from -8000 to 8000, 256 apart in z,
// wrapping after 63 rows.
template <typename Visit>
void WalkGrid(Visit visit) {
    int32_t x = -8000, z = -8000;
    for (int i = 0; i < ParticleCount; ++i) {
        x += 64;
        if (x > 8000) {
            x = -8000;
            z += 256;
        }
        if (z > 8000) z = -8000;
        visit(ParticleField[i], x, z);
    }
}

uint16_t GridTexel(const uint16_t* texture, int32_t x, int32_t z) {
    const int32_t row = ((z + 8000) / 64) & 255;
    const int32_t column = ((x + 8000) / 64) & 255;
    return texture[row * 256 + column];
}

// FadeTable over the whole frame, computed rather than looked up so that it runs as vector code.
template <bool Rgb565>
void FadeFrame(uint16_t* __restrict frame) {
    for (int i = 0; i < 640 * 480; ++i) frame[i] = tables::FadeFields<Rgb565>(frame[i]);
}

// The particles as dots, the shades computed from the small field tables: a row of ShadeTable per
// particle would miss the cache for nearly every one of them.
template <bool Rgb565>
void DrawDots(int32_t rawMap) {
    uint16_t* frame = screen::FramePixels;
    const float distance = float(Cloud.Distance);
    static constexpr int8_t Ring2[12][2] = {{0, -2}, {0, 2},  {-2, 0}, {2, 0},  {-2, -1}, {-2, 1},
                                            {2, -1}, {2, 1},  {-1, -2}, {1, -2}, {-1, 2},  {1, 2}};
    for (const Particle& p : ParticleField) {
        const int32_t sx = p.ScreenX + 320;
        const int32_t sy = p.ScreenY + 200;
        if (sx < 5 || sx > 635 || sy < 5 || sy > 475) continue;
        // Clamped before doubling so a huge distance cannot overflow; the level is 0..31 anyway.
        const int32_t q = std::clamp(SaturateToInt(p.ViewZ + distance) >> 10, -1024, 1024);
        const int32_t level = std::clamp(2 * q, 0, 31);
        const int32_t size = rawMap == -1 ? q >> 2 : q >> 4;
        const uint16_t c = p.Colour;
        auto shade = [c](int32_t l) { return tables::ShadeFields<Rgb565>(c, l); };
        uint16_t* centre = frame + sy * 640 + sx;
        if (size < 4) {
            // The whole disc, written a row at a time: rows of 7, 7, 5 and 3 pixels from the middle
            // out, each as two overlapping moves of the same values. The moves are packed in
            // registers: built in a small array they would be read back before the array's stores
            // can be forwarded, which stalls every dot.
            const uint64_t a = shade(level / 8), b = shade(level / 4), d = shade(level / 3), e = shade(level / 2);
            const uint64_t c4 = c;
            auto put4 = [](uint16_t* at, uint64_t p0, uint64_t p1, uint64_t p2, uint64_t p3) {
                const uint64_t v = p0 | p1 << 16 | p2 << 32 | p3 << 48;
                std::memcpy(at, &v, 8);
            };
            const uint32_t pair = uint32_t(c) * 0x10001u;
            put4(centre - 3, c4, e, b, a), put4(centre, a, b, e, c4);
            for (uint16_t* row : {centre - 640, centre + 640}) put4(row - 3, c4, e, d, b), put4(row, b, d, e, c4);
            for (uint16_t* row : {centre - 1280, centre + 1280}) put4(row - 2, c4, e, e, e), put4(row - 1, e, e, e, c4);
            for (uint16_t* row : {centre - 1920, centre + 1920})
                std::memcpy(row - 1, &pair, 4), std::memcpy(row, &pair, 4);
            continue;
        }
        centre[0] = shade(level / 8);
        if (size < 32) {
            const uint16_t v = shade(level / 4);
            centre[-1] = centre[1] = centre[-640] = centre[640] = v;
        }
        if (size < 16) {
            const uint16_t v = shade(level / 3);
            centre[-641] = centre[-639] = centre[639] = centre[641] = v;
        }
        if (size < 8) {
            const uint16_t v = shade(level / 2);
            for (const auto& d : Ring2) centre[d[1] * 640 + d[0]] = v;
        }
    }
}

}  // namespace

void Reset() {
    for (Particle& p : ParticleField) p = Particle{};
    Cloud = StartCloud;
}

void InitParticleField(int32_t slot) {
    Cloud.A = -0.00628f;
    Cloud.B = Cloud.C = 0.0f;
    Cloud.T1 = -500.0f;
    Cloud.T2 = -5110.0f;
    Cloud.T3 = 0.0f;
    Cloud.Distance = 20000;
    Cloud.Clock = 100;
    const uint16_t* texture = banks::TextureImages[ClampSlot(slot, banks::TextureSlots)];
    WalkGrid([&](Particle& p, int32_t x, int32_t z) {
        p.X = float(x);
        p.Y = -5000.0f;
        p.Z = float(z);
        p.VX = p.VY = p.VZ = 0.0f;
        p.Resting = 1;
        p.Colour = GridTexel(texture, x, z);
    });
}

void ColorParticleField(int32_t slot) {
    const uint16_t* texture = banks::TextureImages[ClampSlot(slot, banks::TextureSlots)];
    WalkGrid([&](Particle& p, int32_t x, int32_t z) { p.Colour = GridTexel(texture, x, z); });
}

void RunParticleField(int32_t /*phase*/, int32_t background, int32_t rawMap, int32_t period, int32_t drawMode,
                      int32_t distance) {
    const float f = playback::FrameStep;
    raster::RasterState.RasterTarget = screen::FramePixels;
    const float r = Cloud.Speed;
    Cloud.A += f * r * Cloud.SA;
    Cloud.B += f * r * Cloud.SB;
    Cloud.C += f * r * Cloud.SC;
    if (background != -1) {
        uint16_t* frame = screen::FramePixels;
        if (tables::ColorFieldTables.rgb565)
            FadeFrame<true>(frame);
        else
            FadeFrame<false>(frame);
    }
    Cloud.T2 += f * Cloud.DY;
    Cloud.T1 += f * Cloud.DZ;
    Cloud.T3 += f * Cloud.DX;

    // The speed climbs to 4, then falls to 0 (or just below); a re-seed turns it round.
    if (Cloud.SpeedDir == 1) {
        if (Cloud.Speed < 4.0f) Cloud.Speed += 0.05f;
        if (Cloud.Speed >= 4.0f) Cloud.SpeedDir = -1;
    }
    if (Cloud.SpeedDir == -1 && Cloud.Speed > 0.0f) Cloud.Speed -= 0.2f;

    // The clock wraps instead of overflowing; a period of 0 or less never re-seeds.
    const double next = std::trunc(double(Cloud.Clock) + f);
    Cloud.Clock = static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(next)));
    if (period > 0) {
        const int32_t m = Cloud.Clock % period;
        if (m >= 1 && m <= 9) {
            Cloud.T2 = -110.0f;
            Cloud.T1 = -500.0f;
            Cloud.T3 = 0.0f;
            Cloud.SpeedDir = -Cloud.SpeedDir;
            Cloud.Clock = static_cast<int32_t>(static_cast<uint32_t>(Cloud.Clock) + 20u);
            Cloud.DZ = float((18000 - Rand()) >> 13);
            Cloud.DY = float((18000 - Rand()) >> 13);
            Cloud.DX = float((18000 - Rand()) >> 13);
            Cloud.SA = float((8000 - Rand()) >> 8) * 0.0001f;
            Cloud.SB = float((8000 - Rand()) >> 8) * 0.0001f;
            Cloud.SC = float((8000 - Rand()) >> 8) * 0.0001f;
            Cloud.Distance = Rand() + 10000;
        }
    }
    if (distance != -1) Cloud.Distance = distance;

    MoveParticleField(rawMap);
    ProjectParticleField();
    DrawParticleField(drawMode, rawMap);
}

void MoveParticleField(int32_t rawMap) {
    if (rawMap == -1) {
        const uint8_t* map = banks::RawMaps[0];
        for (Particle& p : ParticleField) {
            const int32_t row = ((SaturateToInt(p.Z) >> 7) - 128) & 255;
            const int32_t column = ((SaturateToInt(p.X) >> 6) - 128) & 255;
            p.Y = float(7000 - 64 * map[row * 256 + column]);
        }
        return;
    }
    const uint8_t* map = banks::RawMaps[ClampSlot(rawMap, banks::RawSlots)];
    for (int i = 0; i < 250; ++i) ParticleField[(Rand() * ParticleCount) >> 15].Resting = 0;
    const float gravity = 4.81f * playback::FrameStep;
    for (Particle& p : ParticleField) {
        p.X += p.VX;
        p.Z += p.VZ;
        // The map is read upside down, and X is scaled by 128 here, by 64 when settling.
        const int32_t row = ((SaturateToInt(p.Z) >> 7) - 128) & 255;
        const int32_t column = ((SaturateToInt(p.X) >> 7) - 128) & 255;
        const int32_t h = map[(255 - row) * 256 + column];
        p.Y += p.VY;
        if (p.Resting == 0) p.VY += gravity;
        if (p.Y > 15000.0f) {
            p.Resting = 1;
            p.Y = -5000.0f;
            p.VY = 0.0f;
        }
        // Only a particle moving down can bounce; on a floor of height 0 a slow one sinks through.
        const float floorY = float(7000 - 32 * h);
        if (floorY - p.VY < p.Y && p.Y < floorY + p.VY) {
            p.Y = floorY;
            p.VY = -p.VY / 3.0f;
            p.VX *= 0.5f;
            p.VZ *= 0.5f;
            if (h == 0 && p.VY > -1.5f && p.VY < 1.5f) {
                p.Y = 7010.0f;
                p.VY = 0.0f;
            }
        }
    }
}

void ProjectParticleField() {
    const rotation::Rotation turn = rotation::MakeRotation(Cloud.A, Cloud.B, Cloud.C);
    const float distance = float(Cloud.Distance);
    for (Particle& p : ParticleField) {
        float x, y, z;
        rotation::Turn(turn, p.X, p.Y, p.Z, x, y, z);
        // The turn's second row feeds the screen x, its first row the screen y.
        p.ViewZ = z + Cloud.T1;
        p.ViewX = y + Cloud.T3;
        p.ViewY = x + Cloud.T2;
        const float e = p.ViewZ + distance;
        if (e > 0.0f) {
            // Saturated: a point just in front of the eye lands far off screen, not at an undefined int.
            p.ScreenX = int32_t(std::clamp(p.ViewX * 1024.0f / e, -ScreenLimit, ScreenLimit));
            p.ScreenY = int32_t(std::clamp(p.ViewY * 1024.0f / e, -ScreenLimit, ScreenLimit));
        } else {
            p.ScreenX = p.ScreenY = -321;
        }
    }
}

void DrawParticleField(int32_t /*drawMode*/, int32_t rawMap) {
    raster::RasterState.RasterTarget = screen::FramePixels;
    if (tables::ColorFieldTables.rgb565)
        DrawDots<true>(rawMap);
    else
        DrawDots<false>(rawMap);
}

}  // namespace particles
