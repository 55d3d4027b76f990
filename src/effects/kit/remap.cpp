#include "effects/kit/remap.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>

#include <immintrin.h>

#include "effects/kit/lanes.h"
#include "effects/kit/lanevectors.h"
#include "engine/screen.h"

namespace remap {

int32_t RemapTable[PixelCount];
uint16_t RemapScratch[PixelCount];
int32_t LastWaveKind[WaveKindOwners];

void Reset() {
    std::memset(RemapTable, 0, sizeof RemapTable);
    std::memset(RemapScratch, 0, sizeof RemapScratch);
    std::fill(std::begin(LastWaveKind), std::end(LastWaveKind), ZoomWaveKind);
}

static const bool Initialised = (Reset(), true);

}  // namespace remap

using remap::PixelCount;
using remap::RemapScratch;
using remap::RemapTable;

namespace {

// The maps round to single precision at fixed points of their formulas; everything between is
// double precision.
inline double F(double e) { return static_cast<double>(static_cast<float>(e)); }

// Row and column values of kinds 0..4: the row wraps once into 0..479, the column never, so a
// column past either side lands on the neighbouring row. An index below the frame (the left end
// of a few rows near the bottom) becomes 0; one past the end, which a row of exactly 479.0 could
// give, becomes the last pixel, so the table never names a pixel outside the frame.
inline int32_t WrappedEntry(double r, double c) {
    if (r > 479.0) r -= 479.0;
    if (r < 0.0) r += 479.0;
    const int32_t entry = static_cast<int32_t>(r) * 640 + static_cast<int32_t>(c);
    return std::clamp(entry, 0, PixelCount - 1);
}

// x^2 + y^2 as the integer x^2 plus the float y^2, its root rounded to single precision.
inline double Distance(int x, int y) {
    const float sum = static_cast<float>(x * x) + static_cast<float>(y * y);
    return F(std::sqrt(static_cast<double>(sum)));
}

// Kinds 0 and 1: the column moves with a sine of the row and the row with a cosine of the
// column, `amplitude` pixels either way.
void BuildSineWaves(double amplitude) {
    double columnShift[480], rowShift[640];
    for (int row = 0; row < 480; ++row) columnShift[row] = amplitude * F(std::sin(F((row - 240) / 10.0)));
    for (int col = 0; col < 640; ++col) rowShift[col] = amplitude * F(std::cos(F((col - 320) / 10.0)));
    int32_t* entry = RemapTable;
    for (int row = 0; row < 480; ++row) {
        for (int col = 0; col < 640; ++col) {
            // x + 320 and y + 240 are the column and the row themselves.
            const double c = col + columnShift[row];
            const double r = rowShift[col] + row;
            *entry++ = WrappedEntry(r, c);
        }
    }
}

// Kinds 2..4: polar warps around the frame centre.
void BuildPolarWarp(int kind) {
    int32_t* entry = RemapTable;
    for (int row = 0; row < 480; ++row) {
        const int y = row - 240;
        for (int col = 0; col < 640; ++col) {
            const int x = col - 320;
            const double d = Distance(x, y);
            const double q = x / (d + 0.0001);
            double r, c;
            if (kind == 2) {
                const double a = F(std::sin(std::acos(q)));
                c = F(std::sin(a)) * d / 20 + (x + 320);
                r = F(std::cos(a)) * d / 20 + F(y + 240);
            } else {
                const double a = kind == 3 ? F(std::sin(std::asin(q)) * y / 100)
                                           : F(180 * std::sin(0.01 * std::asin(q)));
                c = F(std::cos(a)) * d * 0.98 + 320;
                r = F(std::sin(a)) * d * 0.98 + 240;
            }
            *entry++ = WrappedEntry(r, c);
        }
    }
}

// Kind 5: the right half of a disc of radius 100 around the centre, without wrapping; every
// entry lies within 100 pixels of (320, 240).
void BuildHalfDisc() {
    int32_t* entry = RemapTable;
    for (int row = 0; row < 480; ++row) {
        const int y = row - 240;
        for (int col = 0; col < 640; ++col) {
            const int x = col - 320;
            const int n = std::min(static_cast<int>(Distance(x, y)), 100);
            const double a = F(std::atan(x / (y + 0.0001)));
            const int32_t row = static_cast<int32_t>(F(std::sin(a)) * n + 240);
            *entry++ = row * 640 + static_cast<int32_t>(F(std::cos(a)) * n) + 320;
        }
    }
}

// Kind 6: a centred 607x455 window stretched over the frame. The running sums are accumulated,
// not multiplied, which decides a few rows and columns.
void BuildZoom() {
    constexpr int WindowWidth = 607, WindowHeight = 455;
    constexpr int Left = (640 - WindowWidth) / 2;     // 16
    constexpr int Top = -((WindowHeight - 480) / 2);  // 12
    int32_t columnOffset[640];
    double cs = 0.0;
    for (int col = 0; col < 640; ++col) {
        columnOffset[col] = static_cast<int32_t>(cs) + Left;
        cs += static_cast<double>(WindowWidth) / 640;
    }
    double rs = 0.0;
    int32_t* entry = RemapTable;
    for (int row = 0; row < 480; ++row) {
        const int32_t rowStart = (static_cast<int32_t>(rs) + Top) * 640;
        for (int col = 0; col < 640; ++col) *entry++ = rowStart + columnOffset[col];
        rs += static_cast<double>(WindowHeight) / 480;
    }
}

}  // namespace

void BuildWaveMap(int32_t kind) {
    std::memset(RemapTable, 0, sizeof RemapTable);
    switch (kind) {
        case 0: BuildSineWaves(4.0); break;
        case 1: BuildSineWaves(16.0); break;
        case 2:
        case 3:
        case 4: BuildPolarWarp(kind); break;
        case 5: BuildHalfDisc(); break;
        case 6: BuildZoom(); break;
        default: break;
    }
}

namespace {

// Pixels i..i+3 fetched, then stored as one word (the first pixel lowest): a quarter of the stores.
static_assert(std::endian::native == std::endian::little);
inline void FetchFour(const uint16_t* frame, int i) {
    const uint64_t four = uint64_t{frame[RemapTable[i]]} | uint64_t{frame[RemapTable[i + 1]]} << 16 |
                          uint64_t{frame[RemapTable[i + 2]]} << 32 | uint64_t{frame[RemapTable[i + 3]]} << 48;
    std::memcpy(RemapScratch + i, &four, sizeof four);
}

using namespace lanes::vectors;

// The pixels one 512-bit load takes: the window a block's sources must lie in to be picked from it.
constexpr int WindowPixels = 32;
// After a block whose sources do not lie in one window, the blocks fetched pixel by pixel without
// the test: a map that spreads its sources mostly does so for many blocks on.
constexpr int BlocksWithoutTest = 7;

// Sixteen pixels at a time: where the block's sources lie within a window from the lower of its
// first and last entry (most blocks of a smooth map), the window is loaded at once and the
// sixteen picked out of it; other blocks fetch pixel by pixel. The window is held inside the
// frame, and an entry outside it fails the test, so the wide loads never leave the frame.
[[LANES_AVX512]] void GatherWide(const uint16_t* frame) {
    const __m512i width = _mm512_set1_epi32(WindowPixels);
    int unchecked = 0;  // blocks left to fetch one by one without the test
    for (int i = 0; i < PixelCount; i += 16) {
        if (unchecked > 0) {
            --unchecked;
            for (int k = i; k < i + 16; k += 4) FetchFour(frame, k);
            continue;
        }
        Ints16 at;
        std::memcpy(&at, RemapTable + i, sizeof at);
        const int32_t base = std::clamp(std::min(RemapTable[i], RemapTable[i + 15]), 0, PixelCount - WindowPixels);
        const Ints16 offsets = at - base;
        if (_mm512_cmplt_epu32_mask(__m512i(offsets), width) == 0xFFFF) {
            const Shorts16 picks = __builtin_convertvector(offsets, Shorts16);
            const Shorts32 wide = __builtin_shufflevector(picks, picks, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13,
                                                          14, 15, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
            const Shorts32 picked = Shorts32(_mm512_permutexvar_epi16(__m512i(wide), _mm512_loadu_si512(frame + base)));
            const Shorts16 sixteen = __builtin_shufflevector(picked, picked, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11,
                                                             12, 13, 14, 15);
            std::memcpy(RemapScratch + i, &sixteen, sizeof sixteen);
        } else {
            for (int k = i; k < i + 16; k += 4) FetchFour(frame, k);
            unchecked = BlocksWithoutTest;
        }
    }
}

void GatherNarrow(const uint16_t* frame) {
    for (int i = 0; i < PixelCount; i += 4) FetchFour(frame, i);
}

}  // namespace

static_assert(PixelCount % 16 == 0);

void GatherRemap() {
    const uint16_t* frame = screen::FramePixels;
    lanes::Active == lanes::Form::Avx512 ? GatherWide(frame) : GatherNarrow(frame);
    std::memcpy(screen::FramePixels, RemapScratch, sizeof RemapScratch);
}

void ScatterRemap() {
    std::memset(RemapScratch, 0, sizeof RemapScratch);
    const uint16_t* frame = screen::FramePixels;
    for (int i = 0; i < PixelCount; ++i) RemapScratch[RemapTable[i]] = frame[i];
    std::memcpy(screen::FramePixels, RemapScratch, sizeof RemapScratch);
}
