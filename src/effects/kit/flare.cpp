#include "effects/kit/flare.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "effects/effects.h"
#include "effects/kit/lanes.h"
#include "effects/kit/lanevectors.h"
#include "engine/screen.h"
#include "engine/show.h"

namespace flare {

float DistanceTable[DistanceRows][DistanceColumns];
float RayAngleTable[RayAngleRows][DistanceColumns];
FlareColor FlareColors[FlareColorSlots];
const FlareColor FlareStartColors[FlareColorSlots] = {
    {10 / 255.0f, 100 / 255.0f, 239 / 255.0f}, {10 / 255.0f, 150 / 255.0f, 245 / 255.0f},
    {15 / 255.0f, 38 / 255.0f, 183 / 255.0f},  {3 / 255.0f, 59 / 255.0f, 164 / 255.0f},
    {3 / 255.0f, 15 / 255.0f, 80 / 255.0f}};
const FlareColor FlareFadeTargets[FlareColorSlots] = {
    {100 / 255.0f, 100 / 255.0f, 239 / 255.0f}, {150 / 255.0f, 150 / 255.0f, 24 / 255.0f},
    {105 / 255.0f, 38 / 255.0f, 18 / 255.0f},   {39 / 255.0f, 59 / 255.0f, 64 / 255.0f},
    {30 / 255.0f, 15 / 255.0f, 4 / 255.0f}};
int32_t FlareFadeCount;
FlareElementRecord FlareElements[FlareElementCount];
FlareLightRecord FlareLight;
float FlareAngle;
float FlareRay;
int32_t FlareBlockSize;
int32_t GlowMaps[3][GlowMapEntries];

namespace {

// Light positions and element centres are kept within +-2^30, so differences of two of them and
// a frame coordinate stay inside int32 whatever size or position a caller passes.
constexpr int64_t CoordinateLimit = int64_t(1) << 30;

int32_t Coordinate(double v) { return int32_t(std::clamp<int64_t>(fx::TruncateToInt(v), -CoordinateLimit, CoordinateLimit)); }
int32_t Coordinate(int64_t v) { return int32_t(std::clamp<int64_t>(v, -CoordinateLimit, CoordinateLimit)); }

// The flare elements: kind, colour x 255, radius as a fraction of the size, and the position on
// the line from the centre (t > 0 away from the light, t < 0 toward and beyond it).
struct ElementPlan {
    int32_t kind;
    int r, g, b;
    double radius;
    double t;
};
constexpr int MirrorElement = 13;  // sits at the light's mirror image through the centre
const ElementPlan ElementPlans[FlareElementCount] = {
    {1, 0, 14, 113, 0.027, 0.6699},   {1, 90, 181, 142, 0.01, 0.2692}, {1, 56, 140, 106, 0.005, -0.0112},
    {2, 9, 39, 29, 0.031, 0.649},     {2, 44, 34, 0, 0.015, 0.4696},   {2, 24, 14, 0, 0.037, 0.4087},
    {2, 42, 19, 0, 0.022, -0.2003},   {2, 0, 9, 17, 0.025, -0.4103},   {2, 0, 4, 10, 0.058, -0.4503},
    {2, 5, 5, 14, 0.017, -0.5112},    {2, 9, 4, 0, 0.2, -1.496},       {2, 9, 4, 0, 0.1, -1.496},
    {3, 34, 19, 0, 0.075, 0.4487},    {3, 14, 26, 0, 0.1, 1.0},        {3, 10, 25, 13, 0.039, -1.301},
    {4, 9, 0, 7, 0.19, 1.309},        {4, 9, 6, 5, 0.195, 1.309},      {4, 7, 4, 0, 0.2, 1.309},
    {4, 7, 4, 0, 0.038, -1.301}};

// What every corner of one frame shares.
struct FrameSetup {
    int32_t lightX, lightY;
    float r1, r2, r3, r4, r5;
    int32_t rayType;
    float rayScale, rayShift;  // ray type 0: sin(acos(c) x scale + shift)
    int32_t elements;
    int32_t step;
    FlareColor slots[FlareColorSlots];
};

// Grows a channel toward 255 by `amount` (0..about 1) of what is left, truncating.
inline void Grow(int32_t& channel, float amount) { channel += int32_t(amount * float(255 - channel)); }

inline void GrowAll(int32_t rgb[3], float v, const FlareColor& c) {
    Grow(rgb[0], v * c.r);
    Grow(rgb[1], v * c.g);
    Grow(rgb[2], v * c.b);
}

// The sun's light at a corner D pixels from it, with dx its horizontal offset from the light.
// Returns whether the corner is lit.
inline bool SunLight(const FrameSetup& f, float D, int32_t dx, int32_t rgb[3]) {
    const float fall = (f.r4 - D) / f.r4;
    const float f2 = fall * fall;
    if (!(f2 > 0.3f)) return false;
    rgb[0] = int32_t(f2 * f.slots[2].r * 255.0f);
    rgb[1] = int32_t(f2 * f.slots[2].g * 255.0f);
    rgb[2] = int32_t(f2 * f.slots[2].b * 255.0f);

    const float c = float(dx) / (D + 0.0001f);
    switch (f.rayType) {
        case 0: FlareRay = 1.0f - std::fabs(std::sin(std::acos(c) * f.rayScale + f.rayShift)); break;
        case 1: FlareRay = std::sin(std::acos(c) * 7.14f + 3.14f); break;
        case 2: FlareRay = std::sin(std::acos(c) * 3.7f + 3.14f); break;
        case 3: FlareRay = c; break;
        default: break;  // the last corner's factor again
    }
    const float w = FlareRay * FlareRay * fall;
    Grow(rgb[0], w * 0.3f);
    Grow(rgb[1], w * 0.4f);
    Grow(rgb[2], w * 0.5f);

    if (D < f.r5) {
        const float g0 = (f.r5 - D) / f.r5;
        const float g = g0 * g0;
        if (g > 0.3f) {
            GrowAll(rgb, g, f.slots[3]);
            if (D < f.r2) {
                const float h0 = (f.r2 - D) / f.r2;
                GrowAll(rgb, h0 * h0, f.slots[1]);
            }
            if (D < f.r3) {
                const float q = std::fabs(D - f.r3) / (0.07f * f.r3);
                if (q < 1.0f) GrowAll(rgb, q, f.slots[4]);
            }
            if (D < f.r1) {
                const float m0 = (f.r1 - D) / f.r1;
                GrowAll(rgb, m0 * m0, f.slots[0]);
            }
        }
    }
    return true;
}

// One element's light at a corner De pixels from its centre. Returns whether it drew.
inline bool ElementLight(const FlareElementRecord& e, float De, int32_t rgb[3]) {
    const float r = float(e.radius);
    if (!(De < r)) return false;
    float v;
    switch (e.kind) {
        case 1:
            v = (r - De) / r;
            if (!(v > 0.4f)) return false;
            break;
        case 2:
            v = std::min((r - De) / (0.15f * r), 1.0f);
            if (!(v > 0.4f)) return false;
            break;
        case 3:
            v = (r - De) / (0.12f * r);
            if (v > 1.0f) v = 1.0f - 0.12f * v;
            if (!(v > 0.4f)) return false;
            break;
        case 4:
            v = std::fabs(De - r) / (0.14f * r);
            if (!(v > 0.4f && v < 1.0f)) return false;
            break;
        default: return false;
    }
    GrowAll(rgb, v, FlareColor{e.r, e.g, e.b});
    return true;
}

inline int32_t GlowAt(const int32_t* map, int64_t index) { return index < 0 ? 0 : map[index]; }

// A pixel's channels as 8-bit samples, lit by a (c' = c (255 - a) / 255 + a), and packed back.
template <bool Rgb565>
inline uint16_t LightPixel(uint16_t p, int32_t a0, int32_t a1, int32_t a2) {
    int32_t c0, c1, c2;
    if constexpr (Rgb565) {
        c0 = (p >> 8) & 0xF8, c1 = (p >> 3) & 0xFC, c2 = (p << 3) & 0xF8;
    } else {
        c0 = (p >> 7) & 0xF8, c1 = (p >> 2) & 0xF8, c2 = (p << 3) & 0xF8;
    }
    // A slot given 256 makes a glow of 256, so every channel is held to 0..255 before packing.
    c0 = std::clamp(c0 * (255 - a0) / 255 + a0, 0, 255);
    c1 = std::clamp(c1 * (255 - a1) / 255 + a1, 0, 255);
    c2 = std::clamp(c2 * (255 - a2) / 255 + a2, 0, 255);
    if constexpr (Rgb565) return uint16_t(((c0 & 0xF8) << 8) | ((c1 & 0xFC) << 3) | (c2 >> 3));
    return uint16_t(((c0 & 0xF8) << 7) | ((c1 & 0xF8) << 2) | (c2 >> 3));
}

// Spreads the glow of the corner at map entry `index` (frame point (X, Y)) over its block. S is
// the block step when it is one of the common ones (its divisions then become multiplications),
// 0 when it is only known at run time.
template <bool Rgb565, int S>
void BlendBlock(int64_t index, int32_t X, int32_t Y, int32_t step) {
    const int32_t s = S ? S : step;
    if constexpr (S == 1) {
        // One pixel a block: both rules below give it the corner up and left.
        uint16_t& p = screen::FramePixels[int64_t(Y) * 640 + (X - 2)];
        const int64_t ul = index - 641;
        p = LightPixel<Rgb565>(p, GlowAt(GlowMaps[0], ul), GlowAt(GlowMaps[1], ul), GlowAt(GlowMaps[2], ul));
        return;
    }
    int32_t C[3], L[3], U[3], UL[3];
    for (int ch = 0; ch < 3; ++ch) {
        const int32_t* map = GlowMaps[ch];
        C[ch] = map[index];
        L[ch] = GlowAt(map, index - s);
        U[ch] = GlowAt(map, index - 640);
        UL[ch] = GlowAt(map, index - 640 - s);
    }
    uint16_t* row = screen::FramePixels + int64_t(Y) * 640 + (X - s - 1);
    if (U[0] - C[0] == UL[0] - L[0] && U[1] - C[1] == UL[1] - L[1] && U[2] - C[2] == UL[2] - L[2]) {
        for (int32_t j = 0; j < s; ++j, row += 640)
            for (int32_t i = 0; i < s; ++i) row[i] = LightPixel<Rgb565>(row[i], UL[0], UL[1], UL[2]);
        return;
    }
    int32_t dR[3], dL[3];
    for (int ch = 0; ch < 3; ++ch) {
        dR[ch] = (U[ch] - C[ch]) / s;
        dL[ch] = (UL[ch] - L[ch]) / s;
    }
    for (int32_t j = 0; j < s; ++j, row += 640) {
        int32_t v[3], d[3];
        for (int ch = 0; ch < 3; ++ch) {
            const int32_t right = C[ch] + (j + 1) * dR[ch], left = L[ch] + (j + 1) * dL[ch];
            v[ch] = right;
            d[ch] = (right - left) / s;
        }
        for (int32_t i = 0; i < s; ++i) {
            v[0] -= d[0], v[1] -= d[1], v[2] -= d[2];
            row[i] = LightPixel<Rgb565>(row[i], v[0], v[1], v[2]);
        }
    }
}

// Moves the light by the position mode and sets up what the corners of this frame share.
FrameSetup BeginFrame(int32_t positionMode, int32_t x, int32_t y, int32_t size, int32_t blockStep, int32_t rayType,
                      int32_t elements) {
    const float F = playback::FrameStep;
    FlareLightRecord& light = FlareLight;
    if (positionMode == 0 || positionMode == 2) {
        FlareAngle += 0.01f * F;
        // The sun grows a step a frame for as long as the show runs; held at the int32 limit.
        light.Size = fx::TruncateToInt(double(light.Size) + double(F));
        light.LightX = Coordinate(std::sin(double(FlareAngle)) * 200 + 320);
        light.LightY = Coordinate(std::cos(double(FlareAngle)) * 100 + 200);
        if (positionMode == 2 && FlareFadeCount <= 253) {
            ++FlareFadeCount;
            for (int k = 0; k < FlareColorSlots; ++k) {
                const FlareColor& a = FlareStartColors[k];
                const FlareColor& b = FlareFadeTargets[k];
                const float t = float(FlareFadeCount) / 255.0f;
                FlareColors[k] = {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
            }
        }
    } else if (positionMode == 1) {
        light.LightX = Coordinate(int64_t(x) + 320);
        light.LightY = Coordinate(int64_t(y) + 200);
        light.Size = size;
    }

    FrameSetup f;
    f.lightX = light.LightX;
    f.lightY = light.LightY;
    const float s = float(light.Size);
    f.r1 = 0.0375f * s;
    f.r2 = 0.078125f * s;
    f.r3 = 0.084375f * s;
    f.r4 = 0.1796875f * s;
    f.r5 = 0.1359375f * s;
    LayoutFlare(640, light.LightX, light.LightY, 480, light.Size);

    f.rayType = rayType;
    // The ray pattern's phase from the slide clock; the shift is reduced to one turn, which
    // leaves the sine as it is and keeps its precision however long the show has run.
    const double T = double(playback::SlideTicks);
    f.rayScale = float(3 * std::sin(T / 30) * std::cos(T / 20) + 7.14);
    f.rayShift = float(std::fmod(T / 10 + 3.14, 2 * 3.14159265358979323846));
    f.elements = std::clamp(elements, 0, FlareElementCount);
    // A block step below 1 draws as 1; from 240 on no corner row fits in the frame.
    f.step = std::clamp(blockStep, 1, 480);
    FlareBlockSize = f.step;
    std::memcpy(f.slots, FlareColors, sizeof f.slots);
    return f;
}

// The entry of the first corner of row Y less s: corner k is at RowBase + (k + 1) s.
inline int64_t RowBase(int32_t Y, int32_t s) { return int64_t(Y) * 640 / s + (1 + s) / s - s; }

// A corner's glow from the sun (when asked) and the listed elements, stored in the maps; its
// block is lit when any light reached it.
template <bool Rgb565, int S>
inline void ShadeCorner(const FrameSetup& f, int32_t X, int32_t Y, int64_t index, bool sun, const int* elements,
                        int elementCount) {
    int32_t rgb[3] = {0, 0, 0};
    bool lit = false;
    if (sun) {
        const float D = Distance(X - f.lightX, Y - f.lightY);
        if (D < f.r4) lit = SunLight(f, D, X - f.lightX, rgb);
    }
    for (int n = 0; n < elementCount; ++n) {
        const FlareElementRecord& e = FlareElements[elements[n]];
        lit |= ElementLight(e, Distance(e.x - X, e.y - Y), rgb);
    }
    GlowMaps[0][index] = rgb[0];
    GlowMaps[1][index] = rgb[1];
    GlowMaps[2][index] = rgb[2];
    if (lit) BlendBlock<Rgb565, S>(index, X, Y, f.step);
}

template <bool Rgb565>
void DrawPlain(const FrameSetup& f) {
    const int32_t s = f.step;
    int all[FlareElementCount];
    for (int k = 0; k < f.elements; ++k) all[k] = k;
    for (int32_t Y = 1; Y < 480 - 2 * s; Y += s) {
        const int64_t base = RowBase(Y, s);
        int32_t k = 0;
        for (int32_t X = 1 + s; X < 640 - s; X += s, ++k)
            ShadeCorner<Rgb565, 0>(f, X, Y, base + int64_t(k + 1) * s, true, all, f.elements);
    }
}

// Where each light can light a corner at all, as a ring of distances (inner, outer) around its
// centre, from the tests the corners apply:
//   sun      f^2 > 0.3 with f = (r4 - D) / r4        D < (1 - sqrt 0.3) r4
//   kind 1   (r - De) / r > 0.4                       De < 0.6 r
//   kind 2   (r - De) / (0.15 r) > 0.4                De < 0.94 r
//   kind 3   0.4 < v < 1, or 1 - 0.12 v > 0.4        0.4 r < De < 0.952 r
//   kind 4   0.4 < (r - De) / (0.14 r) < 1           0.86 r < De < 0.944 r
// Widened by a margin far beyond any rounding, so that every corner outside the ring is one the
// full test leaves unlit.
struct Ring {
    double inner, outer;
};

constexpr double RingMargin = 2.0;        // pixels
constexpr double RingRelative = 1.0 / 1024;

Ring Widen(double inner, double outer) {
    return {inner * (1 - RingRelative) - RingMargin, outer * (1 + RingRelative) + RingMargin};
}

Ring ElementRing(const FlareElementRecord& e) {
    const double r = e.radius;
    if (e.radius <= 0) return {0, -1};
    switch (e.kind) {
        case 1: return Widen(0, 0.6 * r);
        case 2: return Widen(0, 0.94 * r);
        case 3: return Widen(0.4 * r, 0.952 * r);
        case 4: return Widen(0.86 * r, 0.944 * r);
        default: return {0, -1};
    }
}

// A run of corners k = first..last (inclusive) of one row that one light may reach.
struct Span {
    int32_t first, last;
    int source;  // -1 the sun, else the element
};

// Appends the spans of the row at vertical offset dy from a ring's centre cx: one through the
// ring, or two where the row crosses its hole. Corner k sits at X = 1 + s + k s.
inline int AddRingSpans(Span* out, int source, const Ring& ring, double cx, double dy, int32_t s, int32_t corners) {
    const double ady = std::fabs(dy);
    if (!(ring.outer > ady)) return 0;
    const double ho = std::sqrt(ring.outer * ring.outer - ady * ady);
    auto span = [&](double xlo, double xhi) {
        const double lo = std::floor((xlo - 1 - s) / s), hi = std::ceil((xhi - 1 - s) / s);
        const int64_t first = int64_t(std::max(lo, 0.0));
        const int64_t last = int64_t(std::min(hi, double(corners - 1)));
        return Span{int32_t(std::min<int64_t>(first, corners)), int32_t(std::max<int64_t>(last, -1)), source};
    };
    int n = 0;
    if (ring.inner > ady) {
        const double hi = std::sqrt(ring.inner * ring.inner - ady * ady);
        out[n] = span(cx - ho, cx - hi);
        n += out[n].first <= out[n].last;
        out[n] = span(cx + hi, cx + ho);
        n += out[n].first <= out[n].last;
    } else {
        out[n] = span(cx - ho, cx + ho);
        n += out[n].first <= out[n].last;
    }
    return n;
}

// The corners of one run of a row, worked light by light over all of them at once (structure of
// arrays), several at a time: eight lanes in AVX2 registers, four in the ones every x86-64 has.
// Each lane does the same operations in the same order as ShadeCorner does for its corner, so
// the glow is the same to the bit; lanes a light does not reach add nothing. Lanes past the run's
// end compute on padding and are never stored.
constexpr int MaxLanes = 8;
constexpr int RunCapacity = 640 + MaxLanes;

struct RunScratch {
    alignas(32) float D[RunCapacity];     // the corner's distance from the sun
    alignas(32) float De[RunCapacity];    // ... from the element being drawn
    alignas(32) float dx[RunCapacity];    // horizontal offset from the sun
    alignas(32) float fall[RunCapacity];  // (r4 - D) / r4
    alignas(32) float c[RunCapacity];     // the ray's cosine
    alignas(32) float ray[RunCapacity];   // the ray factor of sun-lit corners
    alignas(32) int32_t sun[RunCapacity]; // -1 where the sun lights the corner
    alignas(32) int32_t lit[RunCapacity]; // -1 where any light does
    alignas(32) int32_t rgb[3][RunCapacity];
};
RunScratch Scratch;

using namespace lanes::vectors;

// A lane width: its float, int32 and pixel vectors.
template <int N> struct LaneSet;
template <> struct LaneSet<8> {
    typedef Floats8 F;
    typedef Ints8 I;
    typedef Pixels8 P;
};
template <> struct LaneSet<4> {
    typedef Floats4 F;
    typedef Ints4 I;
    typedef Pixels4 P;
};

template <typename V, typename T>
LANE_HELPER V Load(const T* p) {
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <typename V, typename T>
LANE_HELPER void Store(T* p, V v) {
    std::memcpy(p, &v, sizeof v);
}
template <typename F> LANE_HELPER F Splat(float x) { return F{} + x; }
template <typename I, typename F> LANE_HELPER F ToFloats(I v) { return __builtin_convertvector(v, F); }
// Truncates toward zero, as a scalar conversion does; callers pass only values inside int32.
template <typename F, typename I> LANE_HELPER I ToInts(F v) { return __builtin_convertvector(v, I); }
template <typename F, typename I> LANE_HELPER F Abs(F v) { return F(I(v) & 0x7FFFFFFF); }
template <typename I> LANE_HELPER bool AnyLane(I v) {
    uint64_t halves[sizeof(I) / 8];
    std::memcpy(halves, &v, sizeof halves);
    uint64_t any = 0;
    for (uint64_t h : halves) any |= h;
    return any != 0;
}

// Grow of three channels by amount v x colour where `on`, by nothing elsewhere.
template <typename F, typename I>
LANE_HELPER void GrowLanes(I& r, I& g, I& b, I on, F v, const FlareColor& color) {
    const F zero = Splat<F>(0.0f);
    r += ToInts<F, I>((on ? v * color.r : zero) * ToFloats<I, F>(255 - r));
    g += ToInts<F, I>((on ? v * color.g : zero) * ToFloats<I, F>(255 - g));
    b += ToInts<F, I>((on ? v * color.b : zero) * ToFloats<I, F>(255 - b));
}

// The distances of a run's corners: lane k reads at[k * direction]. Lanes past the run's end
// read padding, or further entries of the table, and are never stored.
struct DistanceRun {
    const float* at;
    int direction;  // 1 or -1
    bool inTable;   // from one row of the table, whose angle row then serves too
};

// The distances of n corners from a point whose offsets from the first corner are (a0, b) and
// step by da per corner. A run along a table row, forward or backward, is read in place where
// its padding lanes stay inside the table; any other is copied into `scratch` with padding.
DistanceRun FindDistances(float* scratch, int32_t a0, int32_t da, int32_t b, int n) {
    const int64_t first = int64_t(a0), last = int64_t(a0) + int64_t(n - 1) * da;
    const bool inTable = b >= DistanceLow && b <= DistanceHigh && std::min(first, last) >= DistanceLow &&
                         std::max(first, last) <= DistanceHigh;
    if (inTable) {
        const int64_t flat = int64_t(b - DistanceLow) * DistanceColumns + (a0 - DistanceLow);
        const float* row = &DistanceTable[0][0] + flat;
        if (da == 1 && flat + n + MaxLanes <= int64_t(DistanceRows) * DistanceColumns) return {row, 1, true};
        if (da == -1 && flat - n - MaxLanes >= 0) return {row, -1, true};
        for (int k = 0; k < n; ++k) scratch[k] = row[int64_t(k) * da];
    } else {
        for (int k = 0; k < n; ++k) scratch[k] = Distance(int32_t(first + int64_t(k) * da), b);
    }
    for (int k = n; k < n + MaxLanes; ++k) scratch[k] = 1e30f;
    return {scratch, 1, inTable};
}

// Lanes k.. of a run of distances.
template <typename F>
LANE_HELPER F LoadDistances(const DistanceRun& run, int k) {
    constexpr int N = int(sizeof(F) / sizeof(float));
    if (run.direction > 0) return Load<F>(run.at + k);
    const F backward = Load<F>(run.at - k - (N - 1));
    if constexpr (N == 8)
        return __builtin_shufflevector(backward, backward, 7, 6, 5, 4, 3, 2, 1, 0);
    else
        return __builtin_shufflevector(backward, backward, 3, 2, 1, 0);
}

// The sun's base colour, fall-off and ray cosine at every corner (SunLight's first part).
template <int N>
LANE_HELPER void SunBaseLanes(RunScratch& w, const DistanceRun& D, int n, float r4, FlareColor sun) {
    typedef typename LaneSet<N>::F F;
    typedef typename LaneSet<N>::I I;
    const F R4 = Splat<F>(r4), zero = Splat<F>(0.0f);
    for (int k = 0; k < n; k += N) {
        const F d = LoadDistances<F>(D, k);
        const F fall = (R4 - d) / R4;
        const F f2 = fall * fall;
        const I on = (d < R4) & (f2 > 0.3f);
        const F m = on ? f2 : zero;
        Store(w.rgb[0] + k, ToInts<F, I>(m * sun.r * 255.0f));
        Store(w.rgb[1] + k, ToInts<F, I>(m * sun.g * 255.0f));
        Store(w.rgb[2] + k, ToInts<F, I>(m * sun.b * 255.0f));
        Store(w.fall + k, fall);
        Store(w.sun + k, on);
        Store(w.lit + k, on);
        Store(w.c + k, Load<F>(w.dx + k) / (d + 0.0001f));
    }
}

// The rays' growth and the glow discs at every sun-lit corner (SunLight's second part).
template <int N>
LANE_HELPER void SunGlowLanes(RunScratch& w, const DistanceRun& D, int n, const FrameSetup& f) {
    typedef typename LaneSet<N>::F F;
    typedef typename LaneSet<N>::I I;
    const F zero = Splat<F>(0.0f);
    const F R1 = Splat<F>(f.r1), R2 = Splat<F>(f.r2), R3 = Splat<F>(f.r3), R5 = Splat<F>(f.r5);
    const F ringWidth = Splat<F>(0.07f * f.r3);
    for (int k = 0; k < n; k += N) {
        const I on = Load<I>(w.sun + k);
        I r = Load<I>(w.rgb[0] + k), g = Load<I>(w.rgb[1] + k), b = Load<I>(w.rgb[2] + k);
        const F ray = Load<F>(w.ray + k);
        const F weight = ray * ray * Load<F>(w.fall + k);
        r += ToInts<F, I>((on ? weight * 0.3f : zero) * ToFloats<I, F>(255 - r));
        g += ToInts<F, I>((on ? weight * 0.4f : zero) * ToFloats<I, F>(255 - g));
        b += ToInts<F, I>((on ? weight * 0.5f : zero) * ToFloats<I, F>(255 - b));

        const F d = LoadDistances<F>(D, k);
        const F g0 = (R5 - d) / R5;
        const F halo = g0 * g0;
        const I inHalo = on & (d < R5) & (halo > 0.3f);
        GrowLanes<F, I>(r, g, b, inHalo, halo, f.slots[3]);
        const F h0 = (R2 - d) / R2;
        GrowLanes<F, I>(r, g, b, inHalo & (d < R2), h0 * h0, f.slots[1]);
        const F q = Abs<F, I>(d - R3) / ringWidth;
        GrowLanes<F, I>(r, g, b, inHalo & (d < R3) & (q < 1.0f), q, f.slots[4]);
        const F m0 = (R1 - d) / R1;
        GrowLanes<F, I>(r, g, b, inHalo & (d < R1), m0 * m0, f.slots[0]);
        Store(w.rgb[0] + k, r);
        Store(w.rgb[1] + k, g);
        Store(w.rgb[2] + k, b);
    }
}

// One element's light at every corner, De from its centre (ElementLight).
template <int N>
LANE_HELPER void ElementGlowLanes(RunScratch& w, const DistanceRun& De, int n, const FlareElementRecord& e) {
    typedef typename LaneSet<N>::F F;
    typedef typename LaneSet<N>::I I;
    const float radius = float(e.radius);
    const F r = Splat<F>(radius), one = Splat<F>(1.0f);
    const F soft = Splat<F>(0.15f * radius), ring = Splat<F>(0.12f * radius), thin = Splat<F>(0.14f * radius);
    const FlareColor color{e.r, e.g, e.b};
    for (int k = 0; k < n; k += N) {
        const F de = LoadDistances<F>(De, k);
        I on = de < r;
        F v;
        switch (e.kind) {
            case 1:
                v = (r - de) / r;
                on &= v > 0.4f;
                break;
            case 2:
                v = (r - de) / soft;
                v = one < v ? one : v;
                on &= v > 0.4f;
                break;
            case 3:
                v = (r - de) / ring;
                v = v > one ? one - 0.12f * v : v;
                on &= v > 0.4f;
                break;
            case 4:
                v = Abs<F, I>(de - r) / thin;
                on &= (v > 0.4f) & (v < one);
                break;
            default: return;
        }
        I red = Load<I>(w.rgb[0] + k), green = Load<I>(w.rgb[1] + k), blue = Load<I>(w.rgb[2] + k);
        GrowLanes<F, I>(red, green, blue, on, v, color);
        Store(w.rgb[0] + k, red);
        Store(w.rgb[1] + k, green);
        Store(w.rgb[2] + k, blue);
        Store(w.lit + k, Load<I>(w.lit + k) | on);
    }
}

// c (255 - a) / 255 + a held to 0..255, for 8-bit samples c and glows |a| <= GlowLaneLimit. The
// quotient goes through single precision: |c (255 - a)| < 2^22 is exact there, and a quotient
// below 2^14 lies at least 1/255 from the next whole number, far more than the rounding of the
// division (at most 2^-11), so truncating it gives the integer division's result.
constexpr int32_t GlowLaneLimit = 16000;
template <typename F, typename I>
LANE_HELPER I LightLanes(I c, I a) {
    const I scaled = c * (255 - a);
    I v = ToInts<F, I>(ToFloats<I, F>(scaled) / 255.0f) + a;
    const I zero = I{}, full = I{} + 255;
    v = v < zero ? zero : v;
    return v > full ? full : v;
}

// One row of one-pixel blocks: pixel i takes the glow a[i] where lit[i] (LightPixel per pixel).
template <int N>
LANE_HELPER void LightRunLanes(uint16_t* pixels, const int32_t* a0, const int32_t* a1, const int32_t* a2,
                               const int32_t* lit, int n, bool rgb565) {
    typedef typename LaneSet<N>::F F;
    typedef typename LaneSet<N>::I I;
    typedef typename LaneSet<N>::P P;
    int k = 0;
    for (; k + N <= n; k += N) {
        const I on = Load<I>(lit + k);
        if (!AnyLane(on)) continue;
        const I g0 = Load<I>(a0 + k), g1 = Load<I>(a1 + k), g2 = Load<I>(a2 + k);
        const I limit = I{} + GlowLaneLimit;
        if (AnyLane((g0 > limit) | (g0 < -limit) | (g1 > limit) | (g1 < -limit) | (g2 > limit) | (g2 < -limit))) {
            for (int i = k; i < k + N; ++i)
                if (lit[i])
                    pixels[i] = rgb565 ? LightPixel<true>(pixels[i], a0[i], a1[i], a2[i])
                                       : LightPixel<false>(pixels[i], a0[i], a1[i], a2[i]);
            continue;
        }
        const I p = __builtin_convertvector(Load<P>(pixels + k), I);
        I out;
        if (rgb565) {
            const I c0 = LightLanes<F, I>((p >> 8) & 0xF8, g0), c1 = LightLanes<F, I>((p >> 3) & 0xFC, g1);
            const I c2 = LightLanes<F, I>((p << 3) & 0xF8, g2);
            out = ((c0 & 0xF8) << 8) | ((c1 & 0xFC) << 3) | (c2 >> 3);
        } else {
            const I c0 = LightLanes<F, I>((p >> 7) & 0xF8, g0), c1 = LightLanes<F, I>((p >> 2) & 0xF8, g1);
            const I c2 = LightLanes<F, I>((p << 3) & 0xF8, g2);
            out = ((c0 & 0xF8) << 7) | ((c1 & 0xF8) << 2) | (c2 >> 3);
        }
        Store(pixels + k, __builtin_convertvector(on ? out : p, P));
    }
    for (; k < n; ++k)
        if (lit[k])
            pixels[k] = rgb565 ? LightPixel<true>(pixels[k], a0[k], a1[k], a2[k])
                               : LightPixel<false>(pixels[k], a0[k], a1[k], a2[k]);
}

// Each kernel is compiled twice: eight lanes for AVX2 and four for any x86-64, picked per call by
// lanes::Active. The lane width changes nothing in the arithmetic.
[[LANES_AVX2]] void SunBaseWide(RunScratch& w, const DistanceRun& D, int n, float r4, FlareColor sun) {
    SunBaseLanes<8>(w, D, n, r4, sun);
}
void SunBaseNarrow(RunScratch& w, const DistanceRun& D, int n, float r4, FlareColor sun) {
    SunBaseLanes<4>(w, D, n, r4, sun);
}
[[LANES_AVX2]] void SunGlowWide(RunScratch& w, const DistanceRun& D, int n, const FrameSetup& f) {
    SunGlowLanes<8>(w, D, n, f);
}
void SunGlowNarrow(RunScratch& w, const DistanceRun& D, int n, const FrameSetup& f) { SunGlowLanes<4>(w, D, n, f); }
[[LANES_AVX2]] void ElementGlowWide(RunScratch& w, const DistanceRun& De, int n, const FlareElementRecord& e) {
    ElementGlowLanes<8>(w, De, n, e);
}
void ElementGlowNarrow(RunScratch& w, const DistanceRun& De, int n, const FlareElementRecord& e) {
    ElementGlowLanes<4>(w, De, n, e);
}
[[LANES_AVX2]] void LightRunWide(uint16_t* pixels, const int32_t* a0, const int32_t* a1, const int32_t* a2,
                             const int32_t* lit, int n, bool rgb565) {
    LightRunLanes<8>(pixels, a0, a1, a2, lit, n, rgb565);
}
void LightRunNarrow(uint16_t* pixels, const int32_t* a0, const int32_t* a1, const int32_t* a2, const int32_t* lit,
                    int n, bool rgb565) {
    LightRunLanes<4>(pixels, a0, a1, a2, lit, n, rgb565);
}

// Corners first..first+n-1 of row Y: the sun (when it reaches the run) and the listed elements,
// stored in the maps, then every lit block blended.
template <bool Rgb565, int S>
void ShadeRun(const FrameSetup& f, int32_t Y, int64_t base, int32_t first, int32_t n, bool sun, const int* elements,
              int elementCount) {
    const int32_t s = S ? S : f.step;
    RunScratch& w = Scratch;
    const bool wide = lanes::Active >= lanes::Form::Avx2;
    const int32_t X0 = 1 + s + first * s;
    const int padded = n + MaxLanes;
    if (sun) {
        const int32_t dy = Y - f.lightY;
        const DistanceRun D = FindDistances(w.D, X0 - f.lightX, s, dy, n);
        const bool inTable = D.inTable;
        for (int k = 0; k < padded; ++k) w.dx[k] = float(X0 - f.lightX + k * s);
        wide ? SunBaseWide(w, D, n, f.r4, f.slots[2]) : SunBaseNarrow(w, D, n, f.r4, f.slots[2]);
        // The ray factor, one corner at a time: only type 0 changes from frame to frame; the
        // others depend on the corner's offset from the sun alone.
        const float* angles =
            inTable ? RayAngleTable[dy < 0 ? -dy : dy] + (X0 - f.lightX - DistanceLow) : nullptr;
        int32_t last = -1;
        for (int k = 0; k < padded; ++k) {
            if (k >= n || !w.sun[k]) {
                w.ray[k] = 0.0f;
                continue;
            }
            last = k;
            const float c = w.c[k];
            switch (f.rayType) {
                case 0: {
                    const float a = angles ? angles[k * s] : std::acos(c);
                    w.ray[k] = 1.0f - std::fabs(std::sin(a * f.rayScale + f.rayShift));
                    break;
                }
                case 1: w.ray[k] = std::sin((angles ? angles[k * s] : std::acos(c)) * 7.14f + 3.14f); break;
                case 2: w.ray[k] = std::sin((angles ? angles[k * s] : std::acos(c)) * 3.7f + 3.14f); break;
                case 3: w.ray[k] = c; break;
                default: w.ray[k] = FlareRay; break;
            }
        }
        if (last >= 0) FlareRay = w.ray[last];
        wide ? SunGlowWide(w, D, n, f) : SunGlowNarrow(w, D, n, f);
    } else {
        for (int k = 0; k < padded; ++k) w.rgb[0][k] = w.rgb[1][k] = w.rgb[2][k] = w.lit[k] = 0;
    }
    for (int m = 0; m < elementCount; ++m) {
        const FlareElementRecord& e = FlareElements[elements[m]];
        const DistanceRun De = FindDistances(w.De, e.x - X0, -s, e.y - Y, n);
        wide ? ElementGlowWide(w, De, n, e) : ElementGlowNarrow(w, De, n, e);
    }

    int32_t* red = GlowMaps[0];
    int32_t* green = GlowMaps[1];
    int32_t* blue = GlowMaps[2];
    const int64_t index0 = base + int64_t(first + 1) * s;
    for (int k = 0; k < n; ++k) {
        const int64_t index = index0 + int64_t(k) * s;
        red[index] = w.rgb[0][k];
        green[index] = w.rgb[1][k];
        blue[index] = w.rgb[2][k];
    }
    if constexpr (S == 1) {
        // Each one-pixel block takes the corner up and left of its own, stored a row earlier.
        const int64_t ul = index0 - 641;
        uint16_t* pixels = screen::FramePixels + int64_t(Y) * 640 + first;
        if (wide)
            LightRunWide(pixels, red + ul, green + ul, blue + ul, w.lit, n, Rgb565);
        else
            LightRunNarrow(pixels, red + ul, green + ul, blue + ul, w.lit, n, Rgb565);
    } else {
        for (int k = 0; k < n; ++k)
            if (w.lit[k]) BlendBlock<Rgb565, S>(index0 + int64_t(k) * s, X0 + k * s, Y, s);
    }
}

// The same frame, visiting with full work only the corners some light can reach. Each row is cut
// at the ends of the lights' spans into runs with one set of lights; a run without light stores 0
// at its corners and leaves its blocks as they are, the others take the lights of their run one
// after the other over all its corners (ShadeRun), the sun first and the elements in their order,
// which gives each corner what the plain form's corner-by-corner order gives it.
template <bool Rgb565, int S>
void DrawFast(const FrameSetup& f) {
    const int32_t s = S ? S : f.step;
    int32_t corners = 0;
    for (int32_t X = 1 + s; X < 640 - s; X += s) ++corners;
    const Ring sunRing = Widen(0, (1 - std::sqrt(0.3)) * double(f.r4));
    Ring rings[FlareElementCount];
    for (int k = 0; k < f.elements; ++k) rings[k] = ElementRing(FlareElements[k]);

    constexpr int MaxSpans = 2 * (FlareElementCount + 1);
    Span spans[MaxSpans];
    int32_t cuts[2 * MaxSpans + 2];
    int32_t* red = GlowMaps[0];
    int32_t* green = GlowMaps[1];
    int32_t* blue = GlowMaps[2];
    for (int32_t Y = 1; Y < 480 - 2 * s; Y += s) {
        const int64_t base = RowBase(Y, s);
        int count = AddRingSpans(spans, -1, sunRing, f.lightX, double(Y) - f.lightY, s, corners);
        for (int k = 0; k < f.elements; ++k)
            count += AddRingSpans(spans + count, k, rings[k], FlareElements[k].x, double(Y) - FlareElements[k].y, s,
                                  corners);
        int cutCount = 0;
        cuts[cutCount++] = 0;
        cuts[cutCount++] = corners;
        for (int n = 0; n < count; ++n) {
            cuts[cutCount++] = spans[n].first;
            cuts[cutCount++] = spans[n].last + 1;
        }
        std::sort(cuts, cuts + cutCount);
        cutCount = int(std::unique(cuts, cuts + cutCount) - cuts);

        for (int c = 0; c + 1 < cutCount; ++c) {
            const int32_t first = cuts[c], end = cuts[c + 1];
            bool sun = false;
            int active[FlareElementCount];
            int n = 0;
            for (int m = 0; m < count; ++m) {
                if (first < spans[m].first || first > spans[m].last) continue;
                if (spans[m].source < 0)
                    sun = true;
                else
                    active[n++] = spans[m].source;
            }
            if (!sun && n == 0) {
                for (int32_t k = first; k < end; ++k) {
                    const int64_t index = base + int64_t(k + 1) * s;
                    red[index] = green[index] = blue[index] = 0;
                }
                continue;
            }
            ShadeRun<Rgb565, S>(f, Y, base, first, end - first, sun, active, n);
        }
    }
}

template <bool Rgb565>
void DrawFastAnyStep(const FrameSetup& f) {
    switch (f.step) {
        case 1: DrawFast<Rgb565, 1>(f); break;
        case 2: DrawFast<Rgb565, 2>(f); break;
        case 3: DrawFast<Rgb565, 3>(f); break;
        case 4: DrawFast<Rgb565, 4>(f); break;
        case 5: DrawFast<Rgb565, 5>(f); break;
        case 6: DrawFast<Rgb565, 6>(f); break;
        case 7: DrawFast<Rgb565, 7>(f); break;
        case 8: DrawFast<Rgb565, 8>(f); break;
        default: DrawFast<Rgb565, 0>(f); break;
    }
}

}  // namespace

float DistanceOutsideTable(int32_t a, int32_t b) {
    const double x = a, y = b;
    return float(std::sqrt(x * x + y * y));
}

void BuildDistanceTable() {
    for (int b = DistanceLow; b <= DistanceHigh; ++b) {
        float* row = DistanceTable[b - DistanceLow];
        for (int a = DistanceLow; a <= DistanceHigh; ++a) row[a - DistanceLow] = DistanceOutsideTable(a, b);
        row[DistanceColumns - 1] = 0;
    }
    // A distance is the same for b and -b, so one angle row serves both.
    for (int b = DistanceLow; b <= 0; ++b) {
        const float* distances = DistanceTable[b - DistanceLow];
        float* row = RayAngleTable[-b];
        for (int a = DistanceLow; a <= DistanceHigh; ++a)
            row[a - DistanceLow] = std::acos(float(a) / (distances[a - DistanceLow] + 0.0001f));
        row[DistanceColumns - 1] = 0;
    }
}

void Reset() {
    std::memset(GlowMaps, 0, sizeof GlowMaps);
    std::memcpy(FlareColors, FlareStartColors, sizeof FlareColors);
    FlareFadeCount = 0;
    FlareAngle = 0;
    FlareRay = 0;
    FlareBlockSize = 1;
    FlareLight.Size = 0;
    // The light where angle 0 of the start-up path puts it.
    FlareLight.LightX = int32_t(std::sin(0.0) * 340 + 20);
    FlareLight.LightY = int32_t(std::cos(0.0) * 200 - 100);
    LayoutFlare(640, FlareLight.LightX, FlareLight.LightY, 480, FlareLight.Size);
}

}  // namespace flare

void SetFlareColor(int32_t slot, int32_t r, int32_t g, int32_t b) {
    if (slot < 0 || slot >= flare::FlareColorSlots) return;
    flare::FlareColors[slot] = {float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f};
}

void LayoutFlare(int32_t width, int32_t lightX, int32_t lightY, int32_t height, int32_t size) {
    using namespace flare;
    const int64_t cx = width / 2, cy = height / 2;
    const double dx = double(cx - lightX), dy = double(cy - lightY);
    for (int k = 0; k < FlareElementCount; ++k) {
        const ElementPlan& plan = ElementPlans[k];
        FlareElementRecord& e = FlareElements[k];
        e.kind = plan.kind;
        e.r = float(plan.r) / 255.0f;
        e.g = float(plan.g) / 255.0f;
        e.b = float(plan.b) / 255.0f;
        e.radius = fx::TruncateToInt(plan.radius * size);
        if (k == MirrorElement) {
            e.x = Coordinate(2 * cx - lightX);
            e.y = Coordinate(2 * cy - lightY);
        } else {
            e.x = Coordinate(double(cx) + plan.t * dx);
            e.y = Coordinate(double(cy) + plan.t * dy);
        }
    }
}

void RenderLensFlare(int32_t positionMode, int32_t x, int32_t y, int32_t size, int32_t blockStep, int32_t rayType,
                     int32_t elements) {
    const flare::FrameSetup f = flare::BeginFrame(positionMode, x, y, size, blockStep, rayType, elements);
    if (screen::Screen.PixelFormatBits == 16)
        flare::DrawFastAnyStep<true>(f);
    else
        flare::DrawFastAnyStep<false>(f);
}

void RenderLensFlarePlain(int32_t positionMode, int32_t x, int32_t y, int32_t size, int32_t blockStep,
                          int32_t rayType, int32_t elements) {
    const flare::FrameSetup f = flare::BeginFrame(positionMode, x, y, size, blockStep, rayType, elements);
    if (screen::Screen.PixelFormatBits == 16)
        flare::DrawPlain<true>(f);
    else
        flare::DrawPlain<false>(f);
}
