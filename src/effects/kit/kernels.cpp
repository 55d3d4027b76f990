#include "effects/kit/kernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "effects/kit/colortables.h"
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
// that the compiler turns into vector code; built for wider registers too, the processor choosing
// at start-up (the same integer arithmetic, so the same pixels).
__attribute__((target_clones("avx2", "default"))) void LightenRow(uint16_t* __restrict out) {
    const uint16_t* __restrict texels = RowTexels;
    const int16_t* __restrict lights = RowLights;
    for (int i = 0; i < 256; ++i) out[i] = Lighten(texels[i], lights[i]);
}

// RowPlaces for a frame row whose 16.16 coordinates start at (u, v) and step by (du, dv): the
// texel of (u, v) is (v >> 16) mod 256, (u >> 16) mod 256. Vector code, built twice as above.
__attribute__((target_clones("avx2", "default"))) void PlaceRow(uint32_t u, uint32_t v, uint32_t du, uint32_t dv) {
    uint16_t* __restrict places = RowPlaces;
    for (int x = 0; x < 640; ++x) {
        places[x] = static_cast<uint16_t>(((v >> 8) & 0xFF00) | ((u >> 16) & 0xFF));
        u += du;
        v += dv;
    }
}

// out[i] = Average(above[i], below[i]) for count pixels; the three runs do not overlap.
void AverageRows(uint16_t* __restrict out, const uint16_t* __restrict above, const uint16_t* __restrict below,
                 int count) {
    for (int i = 0; i < count; ++i) out[i] = Average(above[i], below[i]);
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
// row's length; each runs its enclosing pair, the low chain into the frame and the high one aside,
// four stretches at a time so that their serial steps overlap. Last, in order, each stretch's lead
// is redone from the true end of the stretch before, and the fields that turn out to follow the
// high chain are taken from it.
namespace {

constexpr int ChainFirst = 641, ChainLast = Pixels - 2;  // the pixels the horizontal pass writes
constexpr int Stretch = 640, Lead = 5;  // the steps after which the pair is at most 1 apart
constexpr int Stretches = (ChainLast - ChainFirst + Stretch) / Stretch;
constexpr uint32_t HighestLeft = 0xFFDF;  // every field 31

struct ChainRecord {
    uint16_t firstOld[Stretches + 1];  // each stretch's first pixel before the pass, then the pixel past the chain
    int leadEnd[Stretches];            // the last pixel of each stretch's lead
    uint16_t nextOld[Stretches];       // the pixel after it, before the pass
    uint32_t leadLow[Stretches];       // the low chain there
    bool met[Stretches];               // whether the pair met in the lead, so its fields are all known
    uint32_t low[Stretches], high[Stretches];  // the enclosing chains as they run
    int at[Stretches];                 // the next pixel each stretch writes
    uint16_t highRun[Pixels];          // the high chains' pixels where the pair did not meet
};
ChainRecord Chain;

inline int StretchStart(int s) { return ChainFirst + s * Stretch; }
inline int StretchEnd(int s) { return std::min(ChainFirst + (s + 1) * Stretch, ChainLast + 1) - 1; }

// Average on two pixels at once, one in each half of the words.
inline uint32_t AveragePair(uint32_t p, uint32_t q) {
    constexpr uint32_t High = 0xF79EF79E, Low = 0x08410841;
    return ((p & High) >> 1) + ((q & High) >> 1) + (p & q & Low);
}

// The three fields of `bits` in which any bit is set, as a mask of whole fields.
inline uint32_t FieldsOf(uint32_t bits) {
    return ((bits & 0xF800) ? 0xF800u : 0) | ((bits & 0x07C0) ? 0x07C0u : 0) | ((bits & 0x001F) ? 0x001Fu : 0);
}

void SmoothHorizontally(uint16_t* px) {
    ChainRecord& c = Chain;
    for (int s = 0; s < Stretches; ++s) c.firstOld[s] = px[StretchStart(s)];
    c.firstOld[Stretches] = px[ChainLast + 1];

    // The leads, nothing written. The first stretch starts from pixel 640, known already.
    c.low[0] = c.high[0] = c.leadLow[0] = px[ChainFirst - 1];
    c.leadEnd[0] = ChainFirst - 1;
    c.met[0] = true;
    for (int s = 1; s < Stretches; ++s) {
        uint32_t low = 0, high = HighestLeft;
        int j = StretchStart(s);
        for (;; ++j) {
            low = Average(low, px[j + 1]);
            high = Average(high, px[j + 1]);
            if (low == high || j == StretchStart(s) + Lead - 1) break;
        }
        c.leadEnd[s] = j;
        c.nextOld[s] = px[j + 1];
        c.leadLow[s] = c.low[s] = low;
        c.high[s] = high;
        c.met[s] = low == high;
    }
    for (int s = 0; s < Stretches; ++s) c.at[s] = c.leadEnd[s] + 1;

    // The pairs, four stretches in step while all four have pixels left but their last (which
    // reads the next stretch's saved first pixel). Each pair runs as one word, the low chain in
    // its lower half and the high one in its upper half, averaged at once.
    for (int s = 0; s + 4 <= Stretches; s += 4) {
        int steps = INT32_MAX;
        for (int k = 0; k < 4; ++k) steps = std::min(steps, StretchEnd(s + k) - c.at[s + k]);
        uint16_t *p0 = px + c.at[s], *p1 = px + c.at[s + 1], *p2 = px + c.at[s + 2], *p3 = px + c.at[s + 3];
        uint16_t *h0 = c.highRun + c.at[s], *h1 = c.highRun + c.at[s + 1], *h2 = c.highRun + c.at[s + 2],
                 *h3 = c.highRun + c.at[s + 3];
        uint32_t w0 = c.low[s] | c.high[s] << 16, w1 = c.low[s + 1] | c.high[s + 1] << 16;
        uint32_t w2 = c.low[s + 2] | c.high[s + 2] << 16, w3 = c.low[s + 3] | c.high[s + 3] << 16;
        for (int i = 0; i < steps; ++i) {
            w0 = AveragePair(w0, p0[i + 1] * 0x10001u);
            w1 = AveragePair(w1, p1[i + 1] * 0x10001u);
            w2 = AveragePair(w2, p2[i + 1] * 0x10001u);
            w3 = AveragePair(w3, p3[i + 1] * 0x10001u);
            p0[i] = static_cast<uint16_t>(w0), h0[i] = static_cast<uint16_t>(w0 >> 16);
            p1[i] = static_cast<uint16_t>(w1), h1[i] = static_cast<uint16_t>(w1 >> 16);
            p2[i] = static_cast<uint16_t>(w2), h2[i] = static_cast<uint16_t>(w2 >> 16);
            p3[i] = static_cast<uint16_t>(w3), h3[i] = static_cast<uint16_t>(w3 >> 16);
        }
        const uint32_t words[4] = {w0, w1, w2, w3};
        for (int k = 0; k < 4; ++k) {
            c.low[s + k] = words[k] & 0xFFFF;
            c.high[s + k] = words[k] >> 16;
            c.at[s + k] += steps;
        }
    }
    // What is left of each pair, its last pixel included.
    for (int s = 0; s < Stretches; ++s) {
        const int end = StretchEnd(s);
        uint32_t low = c.low[s], high = c.high[s];
        for (int j = c.at[s]; j <= end; ++j) {
            const uint32_t right = j == end ? c.firstOld[s + 1] : px[j + 1];
            low = Average(low, right);
            high = Average(high, right);
            px[j] = static_cast<uint16_t>(low);
            c.highRun[j] = static_cast<uint16_t>(high);
        }
        c.low[s] = low;
        c.high[s] = high;
    }

    // Each stretch's lead from the true end of the one before.
    uint32_t trueEnd = c.low[0];
    for (int s = 1; s < Stretches; ++s) {
        const int lead = c.leadEnd[s], end = StretchEnd(s);
        uint32_t t = trueEnd;
        for (int j = StretchStart(s); j <= lead; ++j) {
            t = Average(t, j == lead ? c.nextOld[s] : px[j + 1]);
            px[j] = static_cast<uint16_t>(t);
        }
        const uint32_t high = c.met[s] ? 0 : FieldsOf(t ^ c.leadLow[s]);
        if (high != 0)
            for (int j = lead + 1; j <= end; ++j)
                px[j] = static_cast<uint16_t>((px[j] & ~high) | (c.highRun[j] & high));
        trueEnd = (c.low[s] & ~high) | (c.high[s] & high);
    }
}

}  // namespace

void SmoothFrame() {
    const int32_t was = SmoothFrameToggle;
    SmoothFrameToggle ^= 1;
    uint16_t* px = screen::FramePixels;
    if (was == 1) {
        // Horizontal: each pixel from its new left and old right neighbour, running on across row
        // ends; row 0, pixel 640 and the last pixel keep their values.
        SmoothHorizontally(px);
    } else {
        // Vertical: each pixel from the smoothed pixel above and the old one below; row 0, pixel
        // 640, the last pixel of row 478 and row 479 keep their values.
        // Taken a row's length at a time: within one stretch the pixels written, the smoothed ones
        // above and the old ones below are three separate runs, which the compiler can average
        // several at once; the stretches go in order, so each reads the one before it smoothed.
        for (int start = 641; start <= Pixels - 642; start += 640) {
            const int count = std::min(640, Pixels - 642 - start + 1);
            AverageRows(px + start, px + start - 640, px + start + 640, count);
        }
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
