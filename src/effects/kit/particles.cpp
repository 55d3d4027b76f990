#include "effects/kit/particles.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "effects/kit/colortables.h"
#include "effects/kit/lanes.h"
#include "effects/kit/lanevectors.h"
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
// Compiled twice like the field's steps: sixteen pixels a step with AVX2, eight without.
template <bool Rgb565>
[[gnu::always_inline]] inline void FadeFrameLanes(uint16_t* __restrict frame) {
    for (int i = 0; i < 640 * 480; ++i) frame[i] = tables::FadeFields<Rgb565>(frame[i]);
}
[[LANES_AVX2]] void FadeFrameWide(uint16_t* __restrict frame, bool rgb565) {
    rgb565 ? FadeFrameLanes<true>(frame) : FadeFrameLanes<false>(frame);
}
void FadeFrameNarrow(uint16_t* __restrict frame, bool rgb565) {
    rgb565 ? FadeFrameLanes<true>(frame) : FadeFrameLanes<false>(frame);
}

// The four shades of a dot, for a level L = 0..31, as one word per colour field:
// S(L/8) | S(L/4) << 16 | S(L/3) << 32 | S(L/2) << 48, each S the field's part from the small field
// tables. A colour's four shades are then the OR of its three fields' words: three reads a dot
// instead of twelve. The words are rebuilt whenever the field tables they came from change.
struct ShadeQuads {
    uint16_t red[tables::LevelCount][32], green[tables::LevelCount][64], blue[tables::LevelCount][32];  // the source
    uint64_t quadRed[32][32], quadGreen[32][64], quadBlue[32][32];
    bool built;
};
ShadeQuads Quads;

void UpdateShadeQuads() {
    const tables::ColorFields& f = tables::ColorFieldTables;
    if (Quads.built && std::memcmp(Quads.red, f.shadeRed, sizeof Quads.red) == 0 &&
        std::memcmp(Quads.green, f.shadeGreen, sizeof Quads.green) == 0 &&
        std::memcmp(Quads.blue, f.shadeBlue, sizeof Quads.blue) == 0)
        return;
    std::memcpy(Quads.red, f.shadeRed, sizeof Quads.red);
    std::memcpy(Quads.green, f.shadeGreen, sizeof Quads.green);
    std::memcpy(Quads.blue, f.shadeBlue, sizeof Quads.blue);
    auto quad = [](const auto& table, int level, int field) {
        return uint64_t(table[level / 8][field]) | uint64_t(table[level / 4][field]) << 16 |
               uint64_t(table[level / 3][field]) << 32 | uint64_t(table[level / 2][field]) << 48;
    };
    for (int level = 0; level < 32; ++level)
        for (int field = 0; field < 64; ++field) {
            if (field < 32) {
                Quads.quadRed[level][field] = quad(f.shadeRed, level, field);
                Quads.quadBlue[level][field] = quad(f.shadeBlue, level, field);
            }
            Quads.quadGreen[level][field] = quad(f.shadeGreen, level, field);
        }
    Quads.built = true;
}

// The particles as dots, in particle order.
template <bool Rgb565>
void DrawDots(int32_t rawMap) {
    uint16_t* frame = screen::FramePixels;
    const float distance = float(Cloud.Distance);
    UpdateShadeQuads();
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
        const int red = Rgb565 ? c >> 11 : (c >> 10) & 0x1F;
        const int green = Rgb565 ? (c >> 5) & 0x3F : (c >> 5) & 0x1F;
        const uint64_t shades =
            Quads.quadRed[level][red] | Quads.quadGreen[level][green] | Quads.quadBlue[level][c & 0x1F];
        const uint64_t a = shades & 0xFFFF, b = (shades >> 16) & 0xFFFF, d = (shades >> 32) & 0xFFFF,
                       e = shades >> 48;
        uint16_t* centre = frame + sy * 640 + sx;
        if (size < 4) {
            // The whole disc, written a row at a time: rows of 7, 7, 5 and 3 pixels from the middle
            // out, each as two overlapping moves of the same values. The moves are packed in
            // registers: built in a small array they would be read back before the array's stores
            // can be forwarded, which stalls every dot.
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
        centre[0] = uint16_t(a);
        if (size < 32) centre[-1] = centre[1] = centre[-640] = centre[640] = uint16_t(b);
        if (size < 16) centre[-641] = centre[-639] = centre[639] = centre[641] = uint16_t(d);
        if (size < 8)
            for (const auto& r : Ring2) centre[r[1] * 640 + r[0]] = uint16_t(e);
    }
}

using namespace lanes::vectors;

// Eight particles at a time, each field in a vector of eight lanes. Every lane goes through the
// same float operations in the same order as one particle would on its own, and every branch of
// the per-particle steps becomes a choice between two lanes' values, so the results are the same
// bits, whichever of the two compiled copies runs.
constexpr int Lanes = 8;

struct Block {
    Floats8 X, Y, Z, VX, VY, VZ, ViewX, ViewY, ViewZ;
    Ints8 ScreenX, ScreenY, Resting;
};

// Built in registers, lane by lane: vectors read back from eight single stores would wait for
// the stores to drain.
#define PARTICLE_LANES(field) {p[0].field, p[1].field, p[2].field, p[3].field, p[4].field, p[5].field, p[6].field, p[7].field}
[[gnu::always_inline]] inline void LoadBlock(const Particle* p, Block& b) {
    b.X = Floats8 PARTICLE_LANES(X), b.Y = Floats8 PARTICLE_LANES(Y), b.Z = Floats8 PARTICLE_LANES(Z);
    b.VX = Floats8 PARTICLE_LANES(VX), b.VY = Floats8 PARTICLE_LANES(VY), b.VZ = Floats8 PARTICLE_LANES(VZ);
    b.Resting = Ints8 PARTICLE_LANES(Resting);
}
#undef PARTICLE_LANES

[[gnu::always_inline]] inline void StoreMoved(const Block& b, Particle* p) {
    for (int k = 0; k < Lanes; ++k) {
        p[k].X = b.X[k], p[k].Y = b.Y[k], p[k].Z = b.Z[k];
        p[k].VX = b.VX[k], p[k].VY = b.VY[k], p[k].VZ = b.VZ[k];
        p[k].Resting = b.Resting[k];
    }
}

[[gnu::always_inline]] inline void StoreProjected(const Block& b, Particle* p) {
    for (int k = 0; k < Lanes; ++k) {
        p[k].ViewX = b.ViewX[k], p[k].ViewY = b.ViewY[k], p[k].ViewZ = b.ViewZ[k];
        p[k].ScreenX = b.ScreenX[k], p[k].ScreenY = b.ScreenY[k];
    }
}

// The map bytes at eight indices, built in registers like a block's fields.
[[gnu::always_inline]] inline void MapLanes(const uint8_t* map, const Ints8& at, Ints8& h) {
    h = Ints8{map[at[0]], map[at[1]], map[at[2]], map[at[3]], map[at[4]], map[at[5]], map[at[6]], map[at[7]]};
}

// SaturateToInt on every lane. (Vectors pass by reference here: a vector passed by value would
// take a different calling convention in the plain and the wide copy.)
[[gnu::always_inline]] inline void SaturateLanes(const Floats8& v, Ints8& r) {
    const Ints8 nan = v != v;
    const Ints8 high = v >= 2147483520.0f;
    const Ints8 low = v <= -2147483648.0f;
    const Floats8 safe = (nan | high | low) != 0 ? Floats8{} : v;
    r = __builtin_convertvector(safe, Ints8);
    r = high != 0 ? Ints8{} + INT32_MAX : r;
    r = low != 0 ? Ints8{} + INT32_MIN : r;
}

// The falling step of MoveParticleField for eight particles.
[[gnu::always_inline]] inline void FallLanes(Block& b, const uint8_t* map, float gravity) {
    b.X += b.VX;
    b.Z += b.VZ;
    Ints8 z, x;
    SaturateLanes(b.Z, z), SaturateLanes(b.X, x);
    const Ints8 row = ((z >> 7) - 128) & 255;
    const Ints8 column = ((x >> 7) - 128) & 255;
    const Ints8 at = (255 - row) * 256 + column;
    Ints8 h;
    MapLanes(map, at, h);
    b.Y += b.VY;
    b.VY = b.Resting == 0 ? b.VY + gravity : b.VY;
    const Ints8 parked = b.Y > 15000.0f;
    b.Resting = parked != 0 ? Ints8{} + 1 : b.Resting;
    b.Y = parked != 0 ? Floats8{} - 5000.0f : b.Y;
    b.VY = parked != 0 ? Floats8{} : b.VY;
    const Floats8 floorY = __builtin_convertvector(7000 - 32 * h, Floats8);
    const Ints8 bounce = (floorY - b.VY < b.Y) & (b.Y < floorY + b.VY);
    const Floats8 up = -b.VY / 3.0f;
    b.Y = bounce != 0 ? floorY : b.Y;
    b.VY = bounce != 0 ? up : b.VY;
    b.VX = bounce != 0 ? b.VX * 0.5f : b.VX;
    b.VZ = bounce != 0 ? b.VZ * 0.5f : b.VZ;
    const Ints8 sink = bounce & (h == 0) & (b.VY > -1.5f) & (b.VY < 1.5f);
    b.Y = sink != 0 ? Floats8{} + 7010.0f : b.Y;
    b.VY = sink != 0 ? Floats8{} : b.VY;
}

// The settling step of MoveParticleField for eight particles.
[[gnu::always_inline]] inline void SettleLanes(Block& b, const uint8_t* map) {
    Ints8 z, x;
    SaturateLanes(b.Z, z), SaturateLanes(b.X, x);
    const Ints8 row = ((z >> 7) - 128) & 255;
    const Ints8 column = ((x >> 6) - 128) & 255;
    const Ints8 at = row * 256 + column;
    Ints8 h;
    MapLanes(map, at, h);
    b.Y = __builtin_convertvector(7000 - 64 * h, Floats8);
}

// ProjectParticleField for eight particles. A lane whose quotient is not a number converts to
// INT32_MIN, as the processor's own conversion gives.
[[gnu::always_inline]] inline void ProjectLanes(Block& b, const rotation::Rotation& r, float distance) {
    const auto& m = r.M;
    const Floats8 x = b.X * m[0][0] + b.Y * m[0][1] + b.Z * m[0][2];
    const Floats8 y = b.X * m[1][0] + b.Y * m[1][1] + b.Z * m[1][2];
    const Floats8 z = b.X * m[2][0] + b.Y * m[2][1] + b.Z * m[2][2];
    b.ViewZ = z + Cloud.T1;
    b.ViewX = y + Cloud.T3;
    b.ViewY = x + Cloud.T2;
    const Floats8 e = b.ViewZ + distance;
    const Ints8 ahead = e > 0.0f;
    auto screen = [&e, &ahead](const Floats8& v, Ints8& out) {
        Floats8 q = v * 1024.0f / e;
        q = q < -ScreenLimit ? Floats8{} - ScreenLimit : ScreenLimit < q ? Floats8{} + ScreenLimit : q;
        const Ints8 number = q == q;
        out = __builtin_convertvector(number != 0 ? q : Floats8{}, Ints8);
        out = number != 0 ? out : Ints8{} + INT32_MIN;
        out = ahead != 0 ? out : Ints8{} - 321;
    };
    screen(b.ViewX, b.ScreenX);
    screen(b.ViewY, b.ScreenY);
}

enum Step { StepNone, StepFall, StepSettle };

// One block: the move step `move` (with the raw map and the frame's gravity), then, given a turn,
// the projection.
[[gnu::always_inline]] inline void StepBlock(Particle* p, int move, const uint8_t* map, float gravity,
                                             const rotation::Rotation* turn, float distance) {
    Block b;
    LoadBlock(p, b);
    if (move == StepFall) {
        FallLanes(b, map, gravity);
        StoreMoved(b, p);
    }
    if (move == StepSettle) {
        SettleLanes(b, map);
        for (int k = 0; k < Lanes; ++k) p[k].Y = b.Y[k];
    }
    if (turn) {
        ProjectLanes(b, *turn, distance);
        StoreProjected(b, p);
    }
}

// One pass over the field, a block at a time; the last, partial block runs on a padded copy.
[[gnu::always_inline]] inline void StepFieldLanes(int move, const uint8_t* map, float gravity,
                                                  const rotation::Rotation* turn) {
    const float distance = float(Cloud.Distance);
    constexpr int Whole = ParticleCount / Lanes * Lanes;
    for (int i = 0; i < Whole; i += Lanes) StepBlock(ParticleField + i, move, map, gravity, turn, distance);
    Particle tail[Lanes] = {};
    std::copy(ParticleField + Whole, ParticleField + ParticleCount, tail);
    StepBlock(tail, move, map, gravity, turn, distance);
    std::copy(tail, tail + (ParticleCount - Whole), ParticleField + Whole);
}

// The pass compiled twice: with AVX2 each block is one register per field, without it two.
[[LANES_AVX2]] void StepFieldWide(int move, const uint8_t* map, float gravity,
                                                   const rotation::Rotation* turn) {
    StepFieldLanes(move, map, gravity, turn);
}
void StepFieldNarrow(int move, const uint8_t* map, float gravity, const rotation::Rotation* turn) {
    StepFieldLanes(move, map, gravity, turn);
}
void StepField(int move, const uint8_t* map, float gravity, const rotation::Rotation* turn) {
    if (lanes::Active >= lanes::Form::Avx2)
        StepFieldWide(move, map, gravity, turn);
    else
        StepFieldNarrow(move, map, gravity, turn);
}

// MoveParticleField, then, given a turn, ProjectParticleField, in one pass over the field.
void MoveAndProject(int32_t rawMap, const rotation::Rotation* turn) {
    if (rawMap == -1) {
        StepField(StepSettle, banks::RawMaps[0], 0.0f, turn);
        return;
    }
    const uint8_t* map = banks::RawMaps[ClampSlot(rawMap, banks::RawSlots)];
    for (int i = 0; i < 250; ++i) ParticleField[(Rand() * ParticleCount) >> 15].Resting = 0;
    StepField(StepFall, map, 4.81f * playback::FrameStep, turn);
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
        const bool rgb565 = tables::ColorFieldTables.rgb565;
        if (lanes::Active >= lanes::Form::Avx2)
            FadeFrameWide(screen::FramePixels, rgb565);
        else
            FadeFrameNarrow(screen::FramePixels, rgb565);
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

    // MoveParticleField and ProjectParticleField: the move changes nothing the turn depends on.
    const rotation::Rotation turn = rotation::MakeRotation(Cloud.A, Cloud.B, Cloud.C);
    MoveAndProject(rawMap, &turn);
    DrawParticleField(drawMode, rawMap);
}

void MoveParticleField(int32_t rawMap) { MoveAndProject(rawMap, nullptr); }

void ProjectParticleField() {
    const rotation::Rotation turn = rotation::MakeRotation(Cloud.A, Cloud.B, Cloud.C);
    StepField(StepNone, nullptr, 0.0f, &turn);
}

void DrawParticleField(int32_t /*drawMode*/, int32_t rawMap) {
    raster::RasterState.RasterTarget = screen::FramePixels;
    if (tables::ColorFieldTables.rgb565)
        DrawDots<true>(rawMap);
    else
        DrawDots<false>(rawMap);
}

}  // namespace particles
