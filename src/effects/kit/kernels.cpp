#include "effects/kit/kernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "effects/kit/colortables.h"
#include "effects/kit/lanes.h"
#include "effects/kit/lanevectors.h"
#include "engine/banks.h"
#include "engine/screen.h"
#include "engine/show.h"

namespace kernels {

int32_t SmoothFrameToggle;
uint8_t BackbumpHeights[640 * 480];
char BackbumpCacheName[256];
uint8_t BackbumpCacheMode;
RotoWaveStateRecord RotoWaveState;

void Reset() {
    SmoothFrameToggle = 0;
    std::memset(BackbumpHeights, 0, sizeof BackbumpHeights);
    std::memset(BackbumpCacheName, 0, sizeof BackbumpCacheName);
    BackbumpCacheMode = 0;
    RotoWaveState = RotoWaveStateRecord{};
}

}  // namespace kernels

using namespace kernels;

namespace {

constexpr int Pixels = 640 * 480;

// The average of two pixels field by field, with fields at bits 11-15, 6-10 and 0-4, all three at
// once: (a + b) >> 1 is (a >> 1) + (b >> 1), plus 1 where both lowest bits are set, and no halved
// sum spills into the next field. Bit 5 comes out 0.
inline uint16_t Average(uint32_t p, uint32_t q) {
    constexpr uint32_t High = 0xF79E;  // every field but its lowest bit
    constexpr uint32_t Low = 0x0841;   // the fields' lowest bits
    return static_cast<uint16_t>(((p & High) >> 1) + ((q & High) >> 1) + (p & q & Low));
}

// trunc(value) modulo 2^32 as a signed 32-bit integer: the 16.16 coordinates and the wave
// amplitudes wrap rather than overflow. Infinities and not-a-number (from a non-finite zoom,
// angle or amplitude) give 0.
int32_t WrapToInt32(double value) {
    if (!std::isfinite(value)) return 0;
    double whole = std::trunc(value);
    if (std::fabs(whole) >= 9.0e18) whole = std::fmod(whole, 4294967296.0);  // exact
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(whole)));
}

inline double F(double e) { return static_cast<double>(static_cast<float>(e)); }

// RotoWave's frame depends on a pixel only through the texel coordinates (u, v) that the rotation
// and zoom give it; the rest of the chain (bends, texel, light) is the same for every pixel at the
// same (u, v). So each frame first lights all 65,536 of them into LitTexture, at v * 256 + u, and
// then draws each pixel as one read from it.
alignas(64) uint16_t LitTexture[256 * 256];

// One row of LitTexture between its two passes: the texels the bent coordinates pick and the light
// that each gets. The first pass is a chain of dependent table reads; the second lightens the
// whole row in channel arithmetic that the compiler turns into vector code.
alignas(64) uint16_t RowTexels[256];
alignas(64) int16_t RowLights[256];

// The LitTexture place of each pixel of a frame row.
alignas(64) uint16_t RowPlaces[640];

// An RGB565 texel with `light` added to each 8-bit channel (the 5- or 6-bit field shifted up, low
// bits zero), clamped to 0..255 and put back in its field; light 0 gives the texel back unchanged.
// The light is held to -256..256 first, which changes nothing (every channel is 0..255, so beyond
// those bounds each comes out 0 or 255 all the same) and keeps every sum within 16 bits.
inline uint16_t Lighten(uint16_t texel, int16_t light) {
    const int16_t l = std::clamp<int16_t>(light, -256, 256);
    const int16_t r = std::clamp<int16_t>(static_cast<int16_t>(((texel >> 8) & 0xF8) + l), 0, 255);
    const int16_t g = std::clamp<int16_t>(static_cast<int16_t>(((texel >> 3) & 0xFC) + l), 0, 255);
    const int16_t b = std::clamp<int16_t>(static_cast<int16_t>(((texel & 0x1F) << 3) + l), 0, 255);
    return static_cast<uint16_t>(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3));
}

// out[i] = Lighten(RowTexels[i], RowLights[i]) for the 256 texels of a row, in channel arithmetic
// that the compiler turns into vector code; built portable and for AVX2 (the same integer
// arithmetic, so the same pixels). Each form is a function of its own: inlined, the portable one
// slows the frame loops around its call.
[[gnu::always_inline]] inline void LightenRowLanes(uint16_t* __restrict out) {
    const uint16_t* __restrict texels = RowTexels;
    const int16_t* __restrict lights = RowLights;
    for (int i = 0; i < 256; ++i) out[i] = Lighten(texels[i], lights[i]);
}
[[gnu::noinline]] void LightenRowPortable(uint16_t* __restrict out) { LightenRowLanes(out); }
[[LANES_AVX2]] void LightenRowAvx2(uint16_t* __restrict out) { LightenRowLanes(out); }
void LightenRow(uint16_t* __restrict out) {
    lanes::Active >= lanes::Form::Avx2 ? LightenRowAvx2(out) : LightenRowPortable(out);
}

// RowPlaces for a frame row whose 16.16 coordinates start at (u, v) and step by (du, dv): the
// texel of (u, v) is (v >> 16) mod 256, (u >> 16) mod 256. Vector code, built twice as above.
[[gnu::always_inline]] inline void PlaceRowLanes(uint32_t u, uint32_t v, uint32_t du, uint32_t dv) {
    uint16_t* __restrict places = RowPlaces;
    for (int x = 0; x < 640; ++x) {
        places[x] = static_cast<uint16_t>(((v >> 8) & 0xFF00) | ((u >> 16) & 0xFF));
        u += du;
        v += dv;
    }
}
[[gnu::noinline]] void PlaceRowPortable(uint32_t u, uint32_t v, uint32_t du, uint32_t dv) {
    PlaceRowLanes(u, v, du, dv);
}
[[LANES_AVX2]] void PlaceRowAvx2(uint32_t u, uint32_t v, uint32_t du, uint32_t dv) { PlaceRowLanes(u, v, du, dv); }
void PlaceRow(uint32_t u, uint32_t v, uint32_t du, uint32_t dv) {
    lanes::Active >= lanes::Form::Avx2 ? PlaceRowAvx2(u, v, du, dv) : PlaceRowPortable(u, v, du, dv);
}

// A light-map coordinate: trunc(t) + 128 when it lies in 0..255, else 255 (also for not-a-number,
// from a zero scale).
inline int MapCoordinate(double t) { return (t > -129.0 && t < 128.0) ? static_cast<int>(t) + 128 : 255; }

}  // namespace

// The horizontal pass is one chain through the frame, but a pixel's dependence on where the chain
// came from fades fast. Each field of Average is floor((left + right) / 2), which rises with left,
// so chains started from the lowest and the highest possible left (fields 0 and 31) enclose every
// other, and each step halves their gap rounding up: after five steps they are at most 1 apart in
// each field (or have met). From there each field of the true chain is that of the low chain or
// that of the high one for good, as the fields never mix. So the chain is cut into stretches of a
// row's length, and a group of stretches runs its enclosing pairs side by side, one stretch in each
// lane of a vector: eight pixels of every stretch are loaded and turned so that each vector holds
// one step of all the stretches, the pairs take the eight steps, and both chains are kept step by
// step. Then, in order, each stretch's lead is redone from the true end of the stretch before; the
// fields that turn out to follow the high chain are taken from it, and the steps are turned back
// into rows and stored.
namespace {

constexpr int ChainFirst = 641, ChainLast = Pixels - 2;  // the pixels the horizontal pass writes
constexpr int Stretch = 640, Lead = 5;  // the steps after which the pair is at most 1 apart
constexpr int Stretches = (ChainLast - ChainFirst + Stretch) / Stretch;
constexpr uint16_t HighestLeft = 0xFFDF;  // every field 31

using namespace lanes::vectors;

// A group of eight stretches in one 16-byte vector, or of sixteen in one 32-byte vector, whose
// halves each hold eight and are turned separately (the wide processors interleave within halves).
template <int R> struct StretchLanes;
template <> struct StretchLanes<8> {
    typedef Pixels8 P;
    static LANE_HELPER P Low16(P a, P b) { return __builtin_shufflevector(a, b, 0, 8, 1, 9, 2, 10, 3, 11); }
    static LANE_HELPER P High16(P a, P b) { return __builtin_shufflevector(a, b, 4, 12, 5, 13, 6, 14, 7, 15); }
    static LANE_HELPER P Low32(P a, P b) { return P(__builtin_shufflevector(Words4(a), Words4(b), 0, 4, 1, 5)); }
    static LANE_HELPER P High32(P a, P b) { return P(__builtin_shufflevector(Words4(a), Words4(b), 2, 6, 3, 7)); }
    static LANE_HELPER P Low64(P a, P b) { return P(__builtin_shufflevector(Longs2(a), Longs2(b), 0, 2)); }
    static LANE_HELPER P High64(P a, P b) { return P(__builtin_shufflevector(Longs2(a), Longs2(b), 1, 3)); }
    // Pixels k..k+7 of stretch r in one vector, and back.
    static LANE_HELPER P LoadRow(const uint16_t* const* rows, int r, int k) {
        P v;
        std::memcpy(&v, rows[r] + k, sizeof v);
        return v;
    }
    static LANE_HELPER void StoreRow(uint16_t* const* rows, int r, int k, P v) { std::memcpy(rows[r] + k, &v, sizeof v); }
};
template <> struct StretchLanes<16> {
    typedef Pixels16 P;
    static LANE_HELPER P Low16(P a, P b) {
        return __builtin_shufflevector(a, b, 0, 16, 1, 17, 2, 18, 3, 19, 8, 24, 9, 25, 10, 26, 11, 27);
    }
    static LANE_HELPER P High16(P a, P b) {
        return __builtin_shufflevector(a, b, 4, 20, 5, 21, 6, 22, 7, 23, 12, 28, 13, 29, 14, 30, 15, 31);
    }
    static LANE_HELPER P Low32(P a, P b) { return P(__builtin_shufflevector(Words8(a), Words8(b), 0, 8, 1, 9, 4, 12, 5, 13)); }
    static LANE_HELPER P High32(P a, P b) {
        return P(__builtin_shufflevector(Words8(a), Words8(b), 2, 10, 3, 11, 6, 14, 7, 15));
    }
    static LANE_HELPER P Low64(P a, P b) { return P(__builtin_shufflevector(Longs4(a), Longs4(b), 0, 4, 2, 6)); }
    static LANE_HELPER P High64(P a, P b) { return P(__builtin_shufflevector(Longs4(a), Longs4(b), 1, 5, 3, 7)); }
    // Pixels k..k+7 of stretch r in the lower half and of stretch r + 8 in the upper half, and back.
    static LANE_HELPER P LoadRow(const uint16_t* const* rows, int r, int k) {
        Pixels8 a, b;
        std::memcpy(&a, rows[r] + k, sizeof a);
        std::memcpy(&b, rows[r + 8] + k, sizeof b);
        return __builtin_shufflevector(a, b, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    }
    static LANE_HELPER void StoreRow(uint16_t* const* rows, int r, int k, P v) {
        const Pixels8 a = __builtin_shufflevector(v, v, 0, 1, 2, 3, 4, 5, 6, 7);
        const Pixels8 b = __builtin_shufflevector(v, v, 8, 9, 10, 11, 12, 13, 14, 15);
        std::memcpy(rows[r] + k, &a, sizeof a);
        std::memcpy(rows[r + 8] + k, &b, sizeof b);
    }
};

// Rows of eight pixels turned into columns (within each half), and the same turns them back.
template <int R>
LANE_HELPER void Turn(typename StretchLanes<R>::P (&a)[8]) {
    using L = StretchLanes<R>;
    typename L::P t[8], u[8];
    #pragma GCC unroll 8
    for (int i = 0; i < 4; ++i) {
        t[2 * i] = L::Low16(a[2 * i], a[2 * i + 1]);
        t[2 * i + 1] = L::High16(a[2 * i], a[2 * i + 1]);
    }
    u[0] = L::Low32(t[0], t[2]), u[1] = L::High32(t[0], t[2]), u[2] = L::Low32(t[1], t[3]), u[3] = L::High32(t[1], t[3]);
    u[4] = L::Low32(t[4], t[6]), u[5] = L::High32(t[4], t[6]), u[6] = L::Low32(t[5], t[7]), u[7] = L::High32(t[5], t[7]);
    #pragma GCC unroll 8
    for (int i = 0; i < 4; ++i) {
        a[2 * i] = L::Low64(u[i], u[i + 4]);
        a[2 * i + 1] = L::High64(u[i], u[i + 4]);
    }
}

// The three fields of `bits` in which any bit is set, as a mask of whole fields.
inline uint16_t FieldsOf(uint32_t bits) {
    return static_cast<uint16_t>(((bits & 0xF800) ? 0xF800u : 0) | ((bits & 0x07C0) ? 0x07C0u : 0) |
                                 ((bits & 0x001F) ? 0x001Fu : 0));
}

// Each group's pairs, step by step with a stretch in each lane, and the group's last stretches
// copied aside so that every lane reads and writes a whole stretch.
template <int R> struct GroupScratch {
    typename StretchLanes<R>::P low[Stretch], high[Stretch];
    uint16_t tailIn[R][Stretch + 8];  // pixel 0 unread, then the stretch and the pixel after it
    uint16_t tailOut[R][Stretch];
};
template <int R> GroupScratch<R> Groups;

// One group: lane r reads in[r][1..640] (its stretch's old pixels from the second on, then the
// pixel after the stretch) and writes the smoothed stretch to out[r][0..639]. `before` is the true
// pixel before lane 0's stretch; returns the true last pixel of lane R - 1's.
template <int R>
LANE_HELPER uint16_t SmoothGroup(const uint16_t* const* in, uint16_t* const* out, uint16_t before) {
    using L = StretchLanes<R>;
    using P = typename L::P;
    constexpr uint16_t High = 0xF79E, Low = 0x0841;  // as in Average
    GroupScratch<R>& g = Groups<R>;
    P low = P{} + 0, high = P{} + HighestLeft;
    for (int k = 0; k < Stretch; k += 8) {
        P step[8];
        #pragma GCC unroll 8
        for (int r = 0; r < 8; ++r) step[r] = L::LoadRow(in, r, k + 1);
        Turn<R>(step);
        #pragma GCC unroll 8
        for (int i = 0; i < 8; ++i) {
            const P halfRight = (step[i] & High) >> 1, lowestRight = step[i] & Low;
            low = ((low & High) >> 1) + halfRight + (low & lowestRight);
            high = ((high & High) >> 1) + halfRight + (high & lowestRight);
            g.low[k + i] = low;
            g.high[k + i] = high;
        }
    }

    // The leads from the true ends, in order, and the fields that follow the high chain (none where
    // the pair met, as the true chain lies between the two).
    uint16_t lead[R][Lead];
    P follow;
    uint32_t t = before;
    for (int r = 0; r < R; ++r) {
        for (int j = 0; j < Lead; ++j) lead[r][j] = static_cast<uint16_t>(t = Average(t, in[r][j + 1]));
        const uint16_t f = FieldsOf(t ^ g.low[Lead - 1][r]);
        follow[r] = f;
        t = (g.low[Stretch - 1][r] & ~f) | (g.high[Stretch - 1][r] & f);
    }

    for (int k = 0; k < Stretch; k += 8) {
        P row[8];
        #pragma GCC unroll 8
        for (int i = 0; i < 8; ++i) row[i] = (g.low[k + i] & ~follow) | (g.high[k + i] & follow);
        Turn<R>(row);
        #pragma GCC unroll 8
        for (int r = 0; r < 8; ++r) L::StoreRow(out, r, k, row[r]);
    }
    for (int r = 0; r < R; ++r) std::memcpy(out[r], lead[r], sizeof lead[r]);
    return static_cast<uint16_t>(t);
}

template <int R>
LANE_HELPER void SmoothHorizontallyLanes(uint16_t* px) {
    GroupScratch<R>& g = Groups<R>;
    const uint16_t* in[R];
    uint16_t* out[R];
    uint16_t before = px[ChainFirst - 1];
    int s = 0;
    for (; s + R < Stretches; s += R) {  // whole groups that end before the last stretch
        for (int r = 0; r < R; ++r) in[r] = out[r] = px + ChainFirst + (s + r) * Stretch;
        before = SmoothGroup<R>(in, out, before);
    }
    // The rest, the shorter last stretch among them, through the copies; lanes past the end run on
    // zeros.
    std::memset(g.tailIn, 0, sizeof g.tailIn);
    for (int r = 0; s + r < Stretches; ++r) {
        const int start = ChainFirst + (s + r) * Stretch, end = std::min(start + Stretch - 1, ChainLast);
        std::memcpy(g.tailIn[r], px + start, (end - start + 2) * sizeof(uint16_t));
    }
    for (int r = 0; r < R; ++r) in[r] = g.tailIn[r], out[r] = g.tailOut[r];
    SmoothGroup<R>(in, out, before);
    for (int r = 0; s + r < Stretches; ++r) {
        const int start = ChainFirst + (s + r) * Stretch, end = std::min(start + Stretch - 1, ChainLast);
        std::memcpy(px + start, g.tailOut[r], (end - start + 1) * sizeof(uint16_t));
    }
}

// Vertical: each pixel from the smoothed pixel above and the old one below; row 0, pixel 640, the
// last pixel of row 478 and row 479 keep their values. Taken a row's length at a time: within one
// stretch the pixels written, the smoothed ones above and the old ones below are three separate
// runs, averaged a vector at a time; the stretches go in order, so each reads the one before it
// smoothed.
template <typename P>
LANE_HELPER void SmoothVerticallyLanes(uint16_t* px) {
    constexpr int N = sizeof(P) / sizeof(uint16_t);
    constexpr uint16_t High = 0xF79E, Low = 0x0841;  // as in Average
    for (int start = 641; start <= Pixels - 642; start += 640) {
        const int count = std::min(640, Pixels - 642 - start + 1);
        uint16_t* out = px + start;
        const uint16_t* above = out - 640;
        const uint16_t* below = out + 640;
        int i = 0;
        for (; i + N <= count; i += N) {
            P a, b;
            std::memcpy(&a, above + i, sizeof a);
            std::memcpy(&b, below + i, sizeof b);
            const P mean = ((a & High) >> 1) + ((b & High) >> 1) + (a & b & Low);
            std::memcpy(out + i, &mean, sizeof mean);
        }
        for (; i < count; ++i) out[i] = Average(above[i], below[i]);
    }
}

[[LANES_AVX2]] void SmoothHorizontallyWide(uint16_t* px) { SmoothHorizontallyLanes<16>(px); }
void SmoothHorizontallyNarrow(uint16_t* px) { SmoothHorizontallyLanes<8>(px); }
[[LANES_AVX2]] void SmoothVerticallyWide(uint16_t* px) { SmoothVerticallyLanes<Pixels16>(px); }
void SmoothVerticallyNarrow(uint16_t* px) { SmoothVerticallyLanes<Pixels8>(px); }

}  // namespace

void SmoothFrame() {
    const int32_t was = SmoothFrameToggle;
    SmoothFrameToggle ^= 1;
    uint16_t* px = screen::FramePixels;
    const bool wide = lanes::Active >= lanes::Form::Avx2;
    if (was == 1) {
        // Horizontal: each pixel from its new left and old right neighbour, running on across row
        // ends; row 0, pixel 640 and the last pixel keep their values.
        wide ? SmoothHorizontallyWide(px) : SmoothHorizontallyNarrow(px);
    } else {
        wide ? SmoothVerticallyWide(px) : SmoothVerticallyNarrow(px);
    }
}

void ShadeBackbump(int32_t lightX, int32_t lightY, float scale, int32_t mode) {
    const int slide = playback::CurrentSlide;
    const char* name = show::SlideBackgroundNames[slide][1];
    const bool movie = show::SlideBackgroundMovieNames[slide][1][0] != '\0';
    const uint8_t modeByte = static_cast<uint8_t>(mode & 0xFF);
    if (movie || modeByte != BackbumpCacheMode || std::strncmp(name, BackbumpCacheName, show::NameBytes) != 0) {
        BackbumpCacheMode = modeByte;
        const size_t length = strnlen(name, show::NameBytes);
        std::memcpy(BackbumpCacheName, name, length);
        BackbumpCacheName[length] = '\0';
        const uint16_t* picture = banks::BackgroundImages[1];
        for (int i = 0; i < Pixels; ++i) {
            const uint32_t p = picture[i];
            const uint32_t h = ((p >> 11) + ((p >> 6) & 31) + (p & 31)) / 3 * 8;  // 0..248
            BackbumpHeights[i] = static_cast<uint8_t>(mode == 1 ? 255 - h : h);
        }
    }

    // The light's pull at each column and row is the same for every pixel of it, so both are
    // divided once here. Formed in double precision, so no light position can overflow.
    double pullX[640], pullY[480];
    for (int x = 0; x < 640; ++x) pullX[x] = (static_cast<double>(x) - 320 - lightX) / scale;
    for (int y = 0; y < 480; ++y) pullY[y] = (static_cast<double>(y) - 240 - lightY) / scale;

    const uint8_t* h = BackbumpHeights;
    const uint16_t* light = banks::LightMaps[0];
    const uint16_t* picture = banks::BackgroundImages[0];
    uint16_t* frame = screen::FramePixels;
    for (int y = 1; y <= 478; ++y) {
        for (int x = 0; x < 640; ++x) {
            const int i = y * 640 + x;
            const int u = MapCoordinate(static_cast<double>(h[i + 1] - h[i - 1]) - pullX[x]);
            const int v = MapCoordinate(static_cast<double>(h[i + 640] - h[i - 640]) - pullY[y]);
            const int level = light[v * 256 + u] & 31;  // light maps hold levels 0..31
            frame[i] = tables::ShadeTable[picture[i]][level];
        }
    }
}

void LightenPixels(uint16_t* out, const uint16_t* texels, const int16_t* lights, int count) {
    for (int done = 0; done < count; done += 256) {
        const int n = std::min(count - done, 256);
        std::memcpy(RowTexels, texels + done, size_t(n) * sizeof(uint16_t));
        std::memcpy(RowLights, lights + done, size_t(n) * sizeof(int16_t));
        uint16_t row[256];
        LightenRow(row);
        std::memcpy(out + done, row, size_t(n) * sizeof(uint16_t));
    }
}

void RenderRotoWave(int32_t texture, float zoom, int32_t stepWaveU, float waveU, int32_t stepWaveV, float waveV,
                    int32_t stepRippleU, float rippleU, float shadeU, int32_t stepRippleV, float rippleV,
                    float shadeV, float rotationSpeed, int32_t moveU, int32_t moveV) {
    RotoWaveStateRecord& s = RotoWaveState;
    // A zoom below the floor (or not a number) draws as the floor.
    const float z = zoom >= 0.0001f ? zoom : 0.0001f;
    const double theta = s.Angle * 3.14159265359 / 180;
    const double c = std::cos(theta), sn = std::sin(theta);

    // Pixel (0, 0)'s coordinates, so that texel (128, 128) plus the offsets sits at the centre.
    const double a = 320 / static_cast<double>(z), b = 240 / static_cast<double>(z);
    const uint32_t u0 = static_cast<uint32_t>(WrapToInt32(65536 * F(s.OffsetU + (128 - (c * a - sn * b)))));
    const uint32_t v0 = static_cast<uint32_t>(WrapToInt32(65536 * F(s.OffsetV + (128 - (sn * a + c * b)))));
    const uint32_t dUdx = static_cast<uint32_t>(WrapToInt32(F(65536 * c) / z));
    const uint32_t dVdx = static_cast<uint32_t>(WrapToInt32(F(65536 * sn) / z));
    const uint32_t dUdy = static_cast<uint32_t>(WrapToInt32(-F(65536 * sn) / z));
    const uint32_t dVdy = dUdx;

    // One period of a sine over 256 steps at each amplitude. The wave and ripple tables matter
    // only modulo 256; the shade tables are read a quarter period behind the ripple (k - 64).
    uint8_t waveUTable[256], waveVTable[256], rippleUTable[256], rippleVTable[256];
    int16_t shadeUBehind[256], shadeVBehind[256];
    for (int i = 0; i < 256; ++i) {
        const double sine = std::sin(static_cast<double>(i * 360) * 0.00390625 * 3.14159265359 / 180);
        waveUTable[i] = static_cast<uint8_t>(WrapToInt32(sine * waveU));
        waveVTable[i] = static_cast<uint8_t>(WrapToInt32(sine * waveV));
        rippleUTable[i] = static_cast<uint8_t>(WrapToInt32(sine * rippleU));
        rippleVTable[i] = static_cast<uint8_t>(WrapToInt32(sine * rippleV));
        shadeUBehind[(i + 64) & 255] = static_cast<int16_t>(WrapToInt32(sine * shadeU));
        shadeVBehind[(i + 64) & 255] = static_cast<int16_t>(WrapToInt32(sine * shadeV));
    }

    // The per-pixel chain folded into four tables with this frame's phases. With
    // a = (t1 + u) mod 256 and b = (t2 + v) mod 256, where t1 = WaveU[(v + phase) mod 256] and
    // t2 = WaveV[(u + phase) mod 256]:
    //   column = (RippleU[a + phase] + a) mod 256, row = (RippleV[b + phase] + b) mod 256,
    //   light = ShadeU[a + phase - 64] + ShadeV[b + phase - 64] (a 16-bit sum).
    // bendU[a] holds column in its low byte and its light in the high half; bendV[b] holds row * 256
    // and its light. Their 32-bit sum is the texel index in the low half (no carry: at most
    // 0xFFFF) and the 16-bit light sum in the high half.
    uint8_t waveAlongV[256], waveAlongU[256];
    uint32_t bendU[256], bendV[256];
    for (int i = 0; i < 256; ++i) {
        waveAlongV[i] = waveUTable[(i + s.PhaseWaveU) & 255];
        waveAlongU[i] = waveVTable[(i + s.PhaseWaveV) & 255];
        const int ku = (i + s.PhaseRippleU) & 255, kv = (i + s.PhaseRippleV) & 255;
        bendU[i] = ((rippleUTable[ku] + i) & 255) | static_cast<uint32_t>(static_cast<uint16_t>(shadeUBehind[ku])) << 16;
        bendV[i] = ((rippleVTable[kv] + i) & 255) << 8 | static_cast<uint32_t>(static_cast<uint16_t>(shadeVBehind[kv])) << 16;
    }

    const uint16_t* tex = banks::TextureImages[std::clamp(texture, 0, banks::TextureSlots - 1)];
    for (uint32_t v = 0; v < 256; ++v) {
        const uint32_t waveAtV = waveAlongV[v];
        for (uint32_t u = 0; u < 256; ++u) {
            const uint32_t a = (waveAtV + u) & 255;
            const uint32_t b = (waveAlongU[u] + v) & 255;
            const uint32_t bent = bendU[a] + bendV[b];
            RowTexels[u] = tex[bent & 0xFFFF];
            RowLights[u] = static_cast<int16_t>(bent >> 16);
        }
        LightenRow(LitTexture + v * 256);
    }

    uint16_t* out = screen::FramePixels;
    uint32_t rowU = u0, rowV = v0;
    for (int y = 0; y < 480; ++y) {
        PlaceRow(rowU, rowV, dUdx, dVdx);
        for (int x = 0; x < 640; ++x) out[x] = LitTexture[RowPlaces[x]];
        out += 640;
        rowU += dUdy;
        rowV += dVdy;
    }

    // Phases wrap at 256; unsigned sums, so no step can overflow.
    s.PhaseWaveV = static_cast<uint8_t>(s.PhaseWaveV + static_cast<uint32_t>(stepWaveV));
    s.PhaseWaveU = static_cast<uint8_t>(s.PhaseWaveU + static_cast<uint32_t>(stepWaveU));
    s.PhaseRippleU = static_cast<uint8_t>(s.PhaseRippleU + static_cast<uint32_t>(stepRippleU));
    s.PhaseRippleV = static_cast<uint8_t>(s.PhaseRippleV + static_cast<uint32_t>(stepRippleV));
    s.OffsetU = static_cast<float>(moveU + static_cast<double>(s.OffsetU));
    s.OffsetV = static_cast<float>(moveV + static_cast<double>(s.OffsetV));
    s.Angle = static_cast<float>(s.Angle + static_cast<double>(rotationSpeed));
}
