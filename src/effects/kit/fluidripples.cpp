#include "effects/kit/fluidripples.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "effects/kit/colortables.h"
#include "effects/kit/rendertables.h"
#include "effects/kit/water.h"
#include "engine/banks.h"
#include "engine/screen.h"
#include "platform/random/random.h"

namespace ripples {

int32_t FluidPage = 0;
bool DoublePrecisionDropRoot = false;

static_assert(PageStride + UsedEntries <= water::BlockEntries, "both fluid pages lie inside the water block");

int32_t* FluidPages(int page) { return water::HeightBlock + PageStride * (page & 1); }

void Reset() {
    FluidPage = 0;
    DoublePrecisionDropRoot = false;
}

}  // namespace ripples

namespace {

using ripples::FluidPages;

constexpr int Pixels = 640 * 480;

// Heights wrap as 32-bit two's complement values: sums and differences go through uint32, and a
// right shift of the result is arithmetic.
inline int32_t Add(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
inline int32_t Sub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }

// x + (s^2 >> shift) as the renderer's unsigned 32-bit coordinate sum. Like all height arithmetic
// the square wraps in 32 bits (formed unsigned, where wrapping is defined) and is shifted as a
// signed value, so a steep slope whose square passes 2^31 moves the source backwards.
inline uint32_t SquareSum(int32_t base, int32_t s, int shift) {
    const int32_t square = int32_t(uint32_t(s) * uint32_t(s));
    return uint32_t(base) + uint32_t(square >> shift);
}

// The level of a shaded mode: the low 8 bits of the expression, unsigned, above 31 black.
inline int LevelOf(int32_t expression) {
    const uint32_t level = uint32_t(expression) & 0xFF;
    return level > 31 ? 31 : int(level);
}

inline uint32_t Abs32(int32_t v) { return v < 0 ? 0u - uint32_t(v) : uint32_t(v); }

// v mod n, skipping the division for the common case of a sum already inside the frame.
inline uint32_t Wrap(uint32_t v, uint32_t n) { return v < n ? v : v % n; }

// The rows firstRow, firstRow + rowStep, ... below endRow of FramePixels, in place and in
// visiting order (a source pixel already rewritten by this pass gives its new value).
template <int Mode, bool Rgb565>
void RefractRows(const int32_t* h, int firstRow, int rowStep, int endRow) {
    uint16_t* frame = screen::FramePixels;
    for (int y = firstRow; y < endRow; y += rowStep) {
        const int32_t* row = h + 640 * y;
        uint16_t* out = frame + 640 * y;
        for (int x = 0; x < 640; ++x) {
            const int32_t a = Sub(row[x], row[x + 1]);
            const int32_t b = Sub(row[x], row[x + 640]);
            uint32_t cx, cy;
            int level = -1;  // unshaded
            if constexpr (Mode == 0 || Mode == 1 || Mode == 2) {
                cx = SquareSum(x, a, 10);
                cy = SquareSum(y, b, 10);
                if constexpr (Mode == 1) level = LevelOf(20 - (Add(a, b) >> 6));
                if constexpr (Mode == 2) level = LevelOf(15 - (Add(a, b) >> 7));
            } else if constexpr (Mode == 3) {
                cx = uint32_t(x + (a >> 10));
                cy = uint32_t(y + (b >> 10));
            } else if constexpr (Mode == 4 || Mode == 5 || Mode == 7) {
                cx = Abs32(x + (a >> 4));
                cy = Abs32(y + (b >> 4));
                if constexpr (Mode == 5) level = LevelOf(Sub(Sub(15, a), b) >> 8);
                if constexpr (Mode == 7) level = LevelOf(int32_t(15u - (Abs32(Add(a, b)) >> 9)));
            } else if constexpr (Mode == 6) {
                const int32_t b47 = b & 47;
                cx = uint32_t(x);
                cy = uint32_t(y + (b47 >> 4));
                level = LevelOf(15 - (((a != 0 ? 1 : 0) + b47) >> 5));
            } else if constexpr (Mode == 8) {
                cx = SquareSum(x, a & 255, 10);
                cy = SquareSum(y, b & 255, 10);
                level = 15;
            } else {
                const int32_t as = int8_t(uint8_t(a & 255)), bs = int8_t(uint8_t(b & 255));
                cx = SquareSum(x, as, 12);
                cy = SquareSum(y, bs, 12);
                level = LevelOf(15 - ((as + bs) >> 4));
            }
            const uint16_t source = frame[tables::RowPixelOffsets[Wrap(cy, 480u)] + int32_t(Wrap(cx, 640u))];
            out[x] = level < 0 ? source : tables::ShadeFields<Rgb565>(source, level);
        }
    }
}

template <bool Rgb565>
void Refract(int32_t mode, const int32_t* h, int32_t page) {
    switch (mode) {
        case 0: RefractRows<0, Rgb565>(h, 0, 1, 480); break;
        case 1: RefractRows<1, Rgb565>(h, 0, 1, 480); break;
        case 2: RefractRows<2, Rgb565>(h, page, 2, 478); break;  // every other row, never 478 or 479
        case 3: RefractRows<3, Rgb565>(h, 0, 1, 480); break;
        case 4: RefractRows<4, Rgb565>(h, 0, 1, 480); break;
        case 5: RefractRows<5, Rgb565>(h, 0, 1, 480); break;
        case 6: RefractRows<6, Rgb565>(h, 0, 1, 480); break;
        case 7: RefractRows<7, Rgb565>(h, 0, 1, 480); break;
        case 8: RefractRows<8, Rgb565>(h, 0, 1, 480); break;
        case 9: RefractRows<9, Rgb565>(h, 0, 1, 480); break;
        default: break;  // renders nothing
    }
}

// The cone and the disc share their offsets: rows y + i in 1..478, columns x + j in 1..638,
// inside the circle i^2 + j^2 < r^2.
template <typename Rise>
void ForEachDropEntry(int32_t x, int32_t y, int32_t r, int32_t page, Rise rise) {
    int32_t* p = FluidPages(page);
    const int64_t r2 = int64_t(r) * r;
    const int64_t iBegin = std::max<int64_t>(-int64_t(r), 1 - int64_t(y)), iEnd = std::min<int64_t>(r, 479 - int64_t(y));
    const int64_t jBegin = std::max<int64_t>(-int64_t(r), 1 - int64_t(x)), jEnd = std::min<int64_t>(r, 639 - int64_t(x));
    for (int64_t i = iBegin; i < iEnd; ++i) {
        for (int64_t j = jBegin; j < jEnd; ++j) {
            const int64_t d2 = i * i + j * j;
            if (d2 >= r2) continue;
            int32_t& entry = p[(y + i) * 640 + (x + j)];
            entry = Add(entry, rise(d2));
        }
    }
}

}  // namespace

void ResetFluid(int32_t background) {
    std::memset(FluidPages(0), 0, sizeof(int32_t) * ripples::UsedEntries);
    std::memset(FluidPages(1), 0, sizeof(int32_t) * ripples::UsedEntries);
    if (background >= 0 && background < banks::BackgroundSlots)
        std::memcpy(screen::FramePixels, banks::BackgroundImages[background], sizeof(uint16_t) * Pixels);
    else
        std::memset(screen::FramePixels, 0, sizeof(uint16_t) * Pixels);
}

// Entries 0..640 and 307,201.. are read but never written: a still border above and below.
void StepFluid(int32_t page) { water::StepHeightsWidest<641, 307200, 12>(FluidPages(page), FluidPages(page ^ 1)); }

void DropFluid(int32_t x, int32_t y, int32_t radius, int32_t strength, int32_t page) {
    const bool doubleRoot = ripples::DoublePrecisionDropRoot;
    ForEachDropEntry(x, y, radius, page, [&](int64_t d2) {
        double root = std::sqrt(double(d2));
        if (!doubleRoot) root = double(float(root));
        // |radius - root| < |radius| and the product stays well inside the int64 range.
        return int32_t(int64_t((double(radius) - root) * double(strength)));
    });
}

void DropFluidFlat(int32_t x, int32_t y, int32_t radius, int32_t height, int32_t page) {
    ForEachDropEntry(x, y, radius, page, [&](int64_t) { return height; });
}

void RenderFluid(int32_t renderMode, int32_t dropMode, int32_t radius, int32_t strength) {
    using platform::random::Rand;
    ripples::FluidPage ^= 1;
    const int32_t page = ripples::FluidPage;
    if (radius < 1) radius = 1;
    if (strength < 1) strength = 1;
    if (radius > ripples::MaxRadius) radius = ripples::MaxRadius;
    if (strength > ripples::MaxStrength) strength = ripples::MaxStrength;

    if (tables::ColorFieldTables.rgb565)
        Refract<true>(renderMode, FluidPages(page), page);
    else
        Refract<false>(renderMode, FluidPages(page), page);

    switch (dropMode) {
        case 0: {
            const int x = Rand() % 630;
            DropFluid(x, Rand() % 470, radius, strength, page);
            break;
        }
        case 1:
            for (int k = 0; k < 8; ++k) {
                const int x = Rand() % 630 + 1;
                DropFluid(x, Rand() % 470 + 1, radius, strength, page);
            }
            break;
        case 2: DropFluid(320, 240, radius, strength, page); break;
        case 3: DropFluidFlat(320, 240, radius, strength, page); break;
        default: break;
    }

    StepFluid(page ^ 1);
    StepFluid(page);
    StepFluid(page ^ 1);
}
