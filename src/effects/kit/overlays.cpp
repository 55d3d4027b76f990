#include "effects/kit/overlays.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <utility>

#include "effects/kit/colortables.h"
#include "effects/kit/lanevectors.h"
#include "effects/kit/raster.h"
#include "effects/kit/sprites.h"
#include "engine/banks.h"
#include "engine/screen.h"
#include "engine/soundanalysis.h"
#include "platform/random/random.h"
#include "platform/sound/sound.h"

namespace {

constexpr int Pixels = 640 * 480;
constexpr int SpectrumLength = 512;

using analysis::ScopeSettings;

// Floor division for the clipping bounds below (the divisor is positive).
int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// A sample as a height in rows: trunc(amplitude x (s + 32768) / 65536), in 64 bits so that any
// amplitude is safe.
int64_t SampleHeight(int64_t amplitude, int32_t sample) { return amplitude * (sample + 32768) / 65536; }

// Where the oscilloscopes start reading: the block after the one the tap writes next.
int32_t ScopeStart() {
    const int32_t total = platform::sound::FSOUND_DSP_GetBufferLengthTotal();
    int32_t position = platform::sound::FSOUND_DSP_GetBufferLength() *
                       (analysis::SoundRingBlock.load(std::memory_order_acquire) + 1);
    if (position >= total) position -= total;
    return position;
}

// The two heights of one oscilloscope column: the samples at trunc(pos) and step further on.
struct Run {
    int64_t low, high;
};
Run ColumnRun(int32_t start, float pos, int32_t step, int64_t amplitude) {
    const int32_t at = start + static_cast<int32_t>(pos);
    const int64_t y0 = SampleHeight(amplitude, analysis::SoundRingSample(at));
    const int64_t y1 = SampleHeight(amplitude, analysis::SoundRingSample(at + step));
    return {std::min(y0, y1), std::max(y0, y1)};
}

// The bar colour `j` rows above the baseline in scheme 9a + 3b + c: each digit picks its
// channel's ramp.
uint16_t BarColor(int scheme, int64_t j) {
    const int64_t e = j + 16, f = 255 - e;
    const int a = scheme / 9, b = scheme / 3 % 3, c = scheme % 3;
    const int64_t red = a == 0 ? 31 : a == 1 ? f / 8 : e / 8;
    const int64_t green = b == 0 ? f / 4 : b == 1 ? e / 4 : 63;
    const int64_t blue = c == 0 ? e / 8 : c == 1 ? f / 8 : 31;
    return static_cast<uint16_t>(((red & 31) << 11) | ((green & 63) << 5) | (blue & 31));
}

}  // namespace

void DrawBeatFlash() {
    analysis::BeatFlashRecord& flash = analysis::BeatFlash;
    if (flash.Red > 0) flash.Red = std::max(flash.Red - 2, 0);
    if (flash.Green > 0) flash.Green = std::max(flash.Green - 4, 0);
    if (flash.Blue > 0) flash.Blue = std::max(flash.Blue - 2, 0);
    // Unsigned, so a channel set out of range elsewhere cannot overflow the packing.
    const uint32_t red = static_cast<uint32_t>(flash.Red), green = static_cast<uint32_t>(flash.Green);
    flash.Color = static_cast<uint16_t>(red * 2048 + green * 32 + static_cast<uint32_t>(flash.Blue));
    uint16_t* frame = screen::FramePixels;
    std::fill_n(frame, 40 * 640, flash.Color);
    std::fill_n(frame + 440 * 640, 40 * 640, flash.Color);
}

void DrawScope() {
    const int32_t start = analysis::SoundRingReadPosition();
    const int32_t width = ScopeSettings.ScopeWidth;
    if (width <= 0) return;
    const float c = static_cast<float>(platform::sound::FSOUND_DSP_GetBufferLength()) / static_cast<float>(width);
    const int32_t step = static_cast<int32_t>(c);
    const int64_t amplitude = ScopeSettings.ScopeAmplitude;
    // Every height lies between these two, whatever the samples.
    const int64_t lowest = std::min<int64_t>({0, SampleHeight(amplitude, -32768), SampleHeight(amplitude, 32767)});
    const uint16_t color = ScopeSettings.ScopeColor;
    uint16_t* frame = screen::FramePixels;
    float pos = 0.0f;
    for (int64_t i = 0; i < width; ++i) {
        // Pixel index 640 (ScopeY + k) + ScopeX + i, drawn only inside 1..307,199.
        const int64_t base = 640 * int64_t{ScopeSettings.ScopeY} + ScopeSettings.ScopeX + i;
        if (base + 640 * lowest > Pixels - 1) break;  // this column and every later one lie past the end
        const Run run = ColumnRun(start, pos, step, amplitude);
        const int64_t first = std::max(run.low, FloorDiv(1 - base + 639, 640));
        const int64_t last = std::min(run.high, FloorDiv(Pixels - 1 - base, 640));
        for (int64_t k = first; k <= last; ++k) frame[640 * k + base] = color;
        pos = pos + c;
    }
}

namespace {

// The offsets d for which a * d + b lies in (-1, limit), that is trunc(a d + b) in 0 .. limit - 1,
// narrowed into [low, high]; widened by a margin of 2 against rounding in the bounds themselves.
// The drawing tests every pixel exactly; this only keeps it from stepping through offsets that
// cannot reach the frame.
void NarrowToFrame(double a, double b, double limit, int64_t& low, int64_t& high) {
    if (a == 0.0) {
        if (!(b > -1.0 && b < limit)) high = low - 1;
        return;
    }
    double from = (-1.0 - b) / a, to = (limit - b) / a;
    if (from > to) std::swap(from, to);
    if (from - 2 > static_cast<double>(low)) low = from - 2 >= 9.0e18 ? INT64_MAX : static_cast<int64_t>(from - 2);
    if (to + 2 < static_cast<double>(high)) high = to + 2 <= -9.0e18 ? INT64_MIN : static_cast<int64_t>(to + 2);
}

}  // namespace

void DrawRotatedScope() {
    const int32_t width = ScopeSettings.ScopeWidth;
    const int64_t hw = width / 2;
    if (hw <= 0) return;
    const int32_t start = ScopeStart();
    const float c = static_cast<float>(platform::sound::FSOUND_DSP_GetBufferLength()) / static_cast<float>(width);
    const int32_t step = static_cast<int32_t>(c);
    const int64_t amplitude = ScopeSettings.ScopeAmplitude;
    const int64_t ha = amplitude / 2;
    const double theta = ScopeSettings.ScopeAngle * 3.14 / 180;
    const double cs = std::cos(theta), sn = std::sin(theta);
    const double cx = static_cast<double>(hw) + ScopeSettings.ScopeX;
    const double cy = static_cast<double>(ha) + ScopeSettings.ScopeY;
    // A point (i, k) lies sqrt(i^2 + (k - ha)^2) from the trace's centre, so columns farther from
    // it than the farthest frame corner cannot reach the frame.
    const double reach = std::hypot(std::max(std::fabs(cx + 1), std::fabs(cx - 640)),
                                    std::max(std::fabs(cy + 1), std::fabs(cy - 480))) + 2;
    const uint16_t color = ScopeSettings.ScopeColor;
    uint16_t* frame = screen::FramePixels;
    float pos = 0.0f;
    for (int64_t i = -hw; i < hw; ++i) {
        if (static_cast<double>(i) > reach) break;
        if (static_cast<double>(i) >= -reach) {
            const Run run = ColumnRun(start, pos, step, amplitude);
            // X = i cos + d sin + hw + ScopeX and Y = i sin - d cos + ha + ScopeY, d = k - ha.
            int64_t low = run.low - ha, high = run.high - ha;
            NarrowToFrame(sn, static_cast<double>(i) * cs + cx, 640.0, low, high);
            NarrowToFrame(-cs, static_cast<double>(i) * sn + cy, 480.0, low, high);
            const double fi = static_cast<double>(i);
            for (int64_t d = low; d <= high; ++d) {
                const double fd = static_cast<double>(d);
                const double x = fi * cs + fd * sn + static_cast<double>(hw) + ScopeSettings.ScopeX;
                const double y = fi * sn - fd * cs + static_cast<double>(ha) + ScopeSettings.ScopeY;
                // trunc(x) in 0..639 and trunc(y) in 0..479, tested before converting.
                if (x > -1.0 && x < 640.0 && y > -1.0 && y < 480.0)
                    frame[static_cast<int>(y) * 640 + static_cast<int>(x)] = color;
            }
        }
        pos = pos + c;
    }
}

void DrawSpectrumBars() {
    uint16_t* frame = screen::FramePixels;
    if (ScopeSettings.BarsClearBottom == 1) std::fill_n(frame + 440 * 640, 40 * 640, uint16_t{0});
    if (ScopeSettings.ClearAll == 1) std::fill_n(frame, Pixels, uint16_t{0});
    const float* spectrum = analysis::SpectrumOrSilence();

    // Settings come from effect parameters: the count is held to the spectrum's 512 bins and the
    // scheme to its 27 entries; positions are clipped pixel by pixel.
    const int count = std::clamp(ScopeSettings.BarCount, 0, SpectrumLength);
    const int scheme = std::clamp(ScopeSettings.BarScheme, 0, 26);
    const int64_t baseline = ScopeSettings.BarBaseline;
    const bool mirror = ScopeSettings.Mirror == 1, doubleWidth = ScopeSettings.DoubleWidth == 1;

    // A bar pixel j rows from the baseline, above it or mirrored below, takes the colour of j
    // whichever bar draws it, so where bars overlap the order does not matter: each column is
    // drawn as its tallest bar.
    int32_t tallest[640] = {};
    double w = 128.0;
    for (int i = 0; i < count; ++i) {
        const double level = spectrum[i] * w;
        w = w + 3;
        // trunc(level), capped at 239; below zero (or not a number) no height.
        const int32_t h = level >= 240.0 ? 239 : level > -1.0 ? static_cast<int32_t>(level) : 0;
        int32_t& peak = analysis::SpectrumPeaks[i];
        int32_t height;
        if (h > peak) {
            peak = h;
            height = h;
        } else {
            peak = peak > 8 ? peak - 8 : 0;
            height = peak;
        }
        const int64_t x = ScopeSettings.BarsX + int64_t{ScopeSettings.BarStep} * i;
        if (x >= 0 && x <= 639) tallest[x] = std::max(tallest[x], height);
        if (doubleWidth && x + 1 >= 0 && x + 1 <= 639) tallest[x + 1] = std::max(tallest[x + 1], height);
    }

    // Each column's bar as the rows it covers inside the frame: baseline - j for j below its
    // height, and with Mirror baseline + j; an empty column covers top 480 to bottom -1.
    alignas(16) int16_t top[640], bottom[640];
    int64_t firstRow = 480, lastRow = -1;
    int firstColumn = 640, lastColumn = -1;
    for (int x = 0; x < 640; ++x) {
        const int64_t height = tallest[x];
        const int64_t from = std::max<int64_t>(baseline - height + 1, 0);
        const int64_t to = std::min<int64_t>(mirror ? baseline + height - 1 : baseline, 479);
        if (height == 0 || from > to) {
            top[x] = 480, bottom[x] = -1;
            continue;
        }
        top[x] = static_cast<int16_t>(from), bottom[x] = static_cast<int16_t>(to);
        firstRow = std::min(firstRow, from), lastRow = std::max(lastRow, to);
        firstColumn = std::min(firstColumn, x), lastColumn = x;
    }

    // Row by row, eight columns at a time: the covered pixels take the row's colour.
    using lanes::vectors::Shorts8, lanes::vectors::Pixels8;
    for (int64_t y = firstRow; y <= lastRow; ++y) {
        const int64_t j = y <= baseline ? baseline - y : y - baseline;
        const uint16_t colour = BarColor(scheme, j);
        uint16_t* row = frame + y * 640;
        const int16_t r = static_cast<int16_t>(y);
        int x = firstColumn;
        for (; x + 8 <= lastColumn + 1; x += 8) {
            Shorts8 from, to;
            Pixels8 p;
            std::memcpy(&from, top + x, sizeof from);
            std::memcpy(&to, bottom + x, sizeof to);
            std::memcpy(&p, row + x, sizeof p);
            const Pixels8 covered = Pixels8((from <= r) & (to >= r));
            p = (p & ~covered) | (colour & covered);
            std::memcpy(row + x, &p, sizeof p);
        }
        for (; x <= lastColumn; ++x)
            if (top[x] <= r && r <= bottom[x]) row[x] = colour;
    }
}

namespace {

// A random 0 .. n - 1.
inline int Draw(int n) { return (platform::random::Rand() * n) >> 15; }

// Dust: now and then a faint sparkle sprite, then up to `amount` grains of a few pixels, some with
// a line to the right and some with a trail drifting down and right.
void DrawDust(uint16_t* frame, int32_t amount, int32_t texture, uint16_t colour) {
    const int sx = Draw(620) + 6, sy = Draw(460) + 6, q = Draw(100);
    if (q > 90) sprites::DrawSprite(sx, sy, q + 128, 0, texture, sx & 255, 28, 20);
    for (int64_t n = 0; n < (platform::random::Rand() * int64_t{amount}) >> 15; ++n) {
        const int x = Draw(620) + 6, y = Draw(460) + 6, u = Draw(100);
        // Offsets in frame indices: p + y lies y pixels to the right, going on on the next row.
        // With x <= 625 and 6 <= y <= 465 every grain pixel lies inside the frame.
        uint16_t* p = frame + 640 * y + x;
        p[0] = colour;
        if (u >= 6 && u <= 29) p[y] = p[1] = p[y + 1] = colour;
        if (u >= 31 && u <= 39) p[y + 2] = p[y + 3] = p[2 * y + 4] = colour;
        if (u >= 41 && u <= 66) {
            p[y] = p[y + 1] = p[y + 2] = p[y + 3] = colour;
            p[2 * y + 4] = p[2 * y + 5] = p[2 * y + 6] = colour;
            p[y + 7] = p[y + 8] = p[9] = p[-y + 10] = colour;
        }
        if (u >= 61 && u <= 66) std::fill_n(p, Draw(50), colour);
        if (u == 98 || u == 99) {
            const int length = Draw(31);
            const uint16_t shade = tables::ShadeTable[colour][31 - length];  // longer trails are brighter
            int32_t tx = 64 * x, ty = 64 * y;  // 1/64 pixel
            for (int s = 0; s < 2 * (length / 2); ++s) {
                tx += platform::random::Rand() >> 9;
                ty += platform::random::Rand() >> 9;
                if ((ty >> 6) > 479) ty = 479 * 64;
                // Near the bottom right the trail would run past the last pixel: those are dropped.
                const int32_t index = (ty >> 6) * 640 + (tx >> 6);
                if (index < Pixels) frame[index] = shade;
            }
        }
    }
}

}  // namespace

void DrawRandomOverlay(int32_t kind, int32_t chance, int32_t amount, int32_t texture, int32_t colour) {
    uint16_t* frame = screen::FramePixels;
    raster::RasterState.RasterTarget = frame;
    const int r = Draw(100);
    if (r > chance || kind < 0 || kind > 6) return;
    const uint16_t pen = static_cast<uint16_t>(colour);
    const uint16_t* picture = banks::BackgroundImages[0];
    const bool copy = kind == 3 || kind == 5 || kind == 6;
    switch (kind) {
        case 0:
        case 3:
            for (int64_t n = int64_t{amount} * 4; n > 0; --n) {
                const int x = Draw(640), y = Draw(479);
                const int p = 640 * y + x;
                frame[p] = copy ? picture[p] : pen;
            }
            break;
        case 1: DrawDust(frame, amount, texture, pen); break;
        case 2:
        case 5:
            for (int32_t n = amount >> 5; n > 0; --n) {
                const int x1 = Draw(640), x2 = Draw(640), y = Draw(479);
                for (int p = 640 * y + x1; p < 640 * y + x2; ++p) frame[p] = copy ? picture[p] : pen;
            }
            break;
        case 4:
        case 6:
            for (int32_t n = amount >> 5; n > 0; --n) {
                const int x = Draw(640), y2 = Draw(480), y1 = Draw(479);
                for (int p = 640 * y1 + x; p < 640 * y2 + x; p += 640) frame[p] = copy ? picture[p] : pen;
            }
            break;
        default: break;
    }
}
