/*
 * Builds and animates the pixel morph's records. InitPixelMorph fills one record per pixel with
 * end and start points, speed and delay from a pattern; it reuses any block already held and
 * builds angle tables lazily. StepPixelMorph walks a batch from MorphIndex at a fixed stride,
 * moving and plotting each record. FreePixelMorph and Reset drop the block, after which stepping
 * does nothing until the next init.
 */
#include "effects/kit/morph.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "effects/effects.h"
#include "effects/kit/colortables.h"
#include "engine/banks.h"
#include "engine/screen.h"
#include "engine/show.h"
#include "platform/random/random.h"

namespace morph {

MorphRecord* PixelMorph = nullptr;
int32_t MorphIndex = 0;
int32_t MorphAllocations = 0;

void Reset() {
    FreePixelMorph();
    MorphIndex = 0;
    MorphAllocations = 0;
}

namespace {

using platform::random::Rand;

// A coordinate computed in floating point, truncated toward zero (held to int32).
int32_t Trunc(double v) { return fx::TruncateToInt(v); }

struct Point {
    int32_t x, y;
};

// A point scattered around the pixel by random draws shifted right by `shift`; `withX` adds the
// pixel's x to the first coordinate, `doubleY` counts y twice in the second, `xInY` adds x there.
// The x draw is taken before the y draw.
Point Scatter(int32_t x, int32_t y, int shift, bool withX, bool doubleY, bool xInY) {
    // Two statements fix the draw order, x then y. With withX off, pixel (10, 100) and rx = 50
    // give a first coordinate of 50 + 100 - 352 = -202, so Step never plots it at that point.
    const int32_t rx = Rand() >> shift;
    const int32_t ry = Rand() >> shift;
    return {(withX ? x : 0) + rx + y - 352, (xInY ? x : 0) + ry + (doubleY ? 2 * y : y) - 264};
}

// Each pixel's angle around (320, 240) and the sines and cosines the patterns take of it. They
// depend on the pixel alone, so each is computed once, on the first rebuild that needs it, and
// every rebuild after that only looks it up.
enum AngleKind { Theta, CosTheta, SinTheta, Cos2Theta, Sin2Theta, Cos8Theta, AngleKinds };
double AngleTables[AngleKinds][MorphPixels];
bool AngleTableBuilt[AngleKinds];

// Returns the cached table or fills it once; the sine and cosine kinds fetch Theta through a
// recursive call, so Theta is always built before them.
const double* Angles(AngleKind which) {
    if (AngleTableBuilt[which]) return AngleTables[which];
    double* out = AngleTables[which];
    if (which == Theta) {
        double theta = 0;
        for (int32_t n = 0; n < MorphPixels; ++n) {
            const int32_t x = n % 640, y = n / 640;
            // On the centre column the angle of the pixel before is used again.
            if (x != 320) theta = std::atan2(double(y - 240), double(x - 320));
            out[n] = theta;
        }
    } else {
        const double* theta = Angles(Theta);
        for (int32_t n = 0; n < MorphPixels; ++n) {
            switch (which) {
                case CosTheta: out[n] = std::cos(theta[n]); break;
                case SinTheta: out[n] = std::sin(theta[n]); break;
                case Cos2Theta: out[n] = std::cos(2 * theta[n]); break;
                case Sin2Theta: out[n] = std::sin(2 * theta[n]); break;
                default: out[n] = std::cos(8 * theta[n]); break;
            }
        }
    }
    AngleTableBuilt[which] = true;
    return out;
}

template <bool Rgb565>
bool Step(float v, int32_t count, int32_t step, int32_t fixedSpeed) {
    MorphRecord* records = PixelMorph;
    const float F = playback::FrameStep;
    const float k = 1.0f / 32768.0f;
    // Normalised into 0..307,199 even for a negative step: step -1 gives stride 307,199, which
    // walks backwards one record at a time.
    const int64_t stride = ((int64_t(step) % MorphPixels) + MorphPixels) % MorphPixels;
    int64_t d = MorphIndex;
    int32_t arrived = 0;
    uint16_t* frame = screen::FramePixels;
    for (int32_t n = 0; n < count; ++n) {
        // d advances before each visit, so a batch begins one stride past MorphIndex; with d and
        // stride both below MorphPixels, one subtraction keeps d in range.
        d += stride;
        if (d >= MorphPixels) d -= MorphPixels;
        MorphRecord& r = records[d];
        const int32_t u = fixedSpeed != 0 ? fixedSpeed : r.speed;
        // Progress falls by v x speed x FrameStep / 32768, truncated: v 32768, speed 16,768 and
        // FrameStep 1 take 16,768 off, so from 25,600 it drops below 0 on the second visit.
        r.progress = fx::TruncateToInt(float(r.progress) - v * float(u) * F * k);
        int32_t x, y;
        if (r.progress > 0 && r.progress < ThrownProgress) {
            x = fx::TruncateToInt(float(r.ax) + r.stepX * float(r.progress));
            y = fx::TruncateToInt(float(r.ay) + r.stepY * float(r.progress));
        } else {
            // The delay is decremented before it is tested, so a delay of 1 switches on the first
            // visit outside the line.
            if (r.delay > 0) --r.delay;
            // A phase 1 record is parked on its end point and counted as arrived on every later
            // visit, not just the first.
            if (r.phase == 1) {
                r.progress = 0;
                x = r.ax, y = r.ay;
                ++arrived;
            } else if (r.delay == 0) {
                r.phase = 1;
                r.progress = StartProgress;
                x = r.bx, y = r.by;
            } else if (r.progress < 0) {
                r.progress = 0;
                x = r.ax, y = r.ay;
            } else {
                // Thrown far out: it comes back along its line from there; nothing is drawn for
                // it in this step.
                r.progress = ThrownProgress;
                continue;
            }
        }
        // The unsigned casts turn negative coordinates into huge values, so one comparison per
        // axis rejects both sides of the frame.
        if (uint32_t(x) >= 640u || uint32_t(y) >= 480u) continue;
        r.glow = std::min(r.glow + 1, MaxGlow);
        const uint16_t p = banks::BackgroundImages[r.phase][d];
        frame[y * 640 + x] = tables::ShadeFields<Rgb565>(p, r.glow);
    }
    MorphIndex = int32_t(d);
    // True only when arrivals in this call total exactly 307,200, each revisit of a parked record
    // counting again.
    return arrived == MorphPixels;
}

}  // namespace
}  // namespace morph

void InitPixelMorph(int32_t pattern, int32_t delay, int32_t size) {
    using namespace morph;
    if (!PixelMorph) {
        // The () value-initialises all 481 rows to zero; nothrow turns a failed allocation into a
        // return with PixelMorph still null.
        PixelMorph = new (std::nothrow) MorphRecord[MorphRecordCount]();
        if (!PixelMorph) return;
        ++MorphAllocations;
    }
    const int32_t kind = std::clamp(pattern, 0, 15);
    const int16_t wait = int16_t(std::clamp(delay, 0, 32767));
    const double s = size;
    // Only the tables this pattern reads are looked up (and built on their first use).
    const double* theta = kind == 12 ? Angles(Theta) : nullptr;
    const double* cos1 = kind == 4 || kind == 7 || kind >= 15 ? Angles(CosTheta) : nullptr;
    const double* sin1 = kind == 4 || kind == 7 || kind >= 15 ? Angles(SinTheta) : nullptr;
    const double* cos2 = kind == 5 || kind == 6 || kind == 13 || kind == 14 ? Angles(Cos2Theta) : nullptr;
    const double* sin2 = kind == 5 || kind == 13 ? Angles(Sin2Theta) : nullptr;
    const double* cos8 = kind == 6 || kind == 14 ? Angles(Cos8Theta) : nullptr;
    // Patterns 0 to 7 set the start point and keep the end at the pixel's home; 8 to 15 set the
    // end point and start from home.
    for (int32_t n = 0; n < MorphPixels; ++n) {
        const int32_t x = n % 640, y = n / 640;
        MorphRecord& r = PixelMorph[n];
        const Point home{x, y};
        Point a = home, b = home;
        int32_t glow = 0;
        switch (kind) {
            case 0: b = {320, 200}; break;
            case 1: b = Scatter(x, y, 2, false, false, false); break;
            case 2: b = Scatter(x, y, 4, true, true, false); break;
            case 3: b = Scatter(x, y, 8, true, false, true); break;
            case 4: b = {Trunc(s * cos1[n] + 320), Trunc(s * sin1[n] + 240)}; break;
            case 5: b = {Trunc(s * cos2[n] + 320), Trunc(s * sin2[n] + 240)}; break;
            case 6: b = {Trunc(2 * s * cos2[n] + 320), Trunc(s * cos8[n] + 240)}; break;
            case 7: b = {Trunc(256 * s * cos1[n] + 320), Trunc(1024 * s * sin1[n] + 240)}; break;
            case 8: a = {320, 200}; break;
            case 9: a = Scatter(x, y, 2, false, false, false); break;
            case 10: a = Scatter(x, y, 4, true, true, false); break;
            case 11: a = Scatter(x, y, 8, true, false, true); break;
            case 12: {
                // Distance from (320, 240), truncated to whole pixels; the angle is then turned by
                // size / 100 radians, so size 157 turns it by 1.57.
                const double radius = std::trunc(std::sqrt(double((y - 240) * (y - 240) + (x - 320) * (x - 320))));
                a = {Trunc(radius * std::cos(s / 100 + theta[n]) + 320), Trunc(radius * std::sin(s / 100 + theta[n]) + 240)};
                break;
            }
            case 13: a = {Trunc(s * cos2[n] + 320), Trunc(s * sin2[n] + 240)}; break;
            case 14: a = {Trunc(2 * s * cos2[n] + 320), Trunc(s * cos8[n] + 240)}; break;
            default: a = {Trunc(s * cos1[n] + 320), Trunc(4 * s * sin1[n] + 240)}; break;
        }
        if (kind == 5 || kind == 6 || kind == 7 || kind >= 13) glow = platform::random::Rand() >> 12;
        r.ax = a.x, r.ay = a.y, r.bx = b.x, r.by = b.y;
        r.glow = glow;
        r.progress = StartProgress;
        r.speed = platform::random::Rand() / 2 + 16768;
        r.phase = 0;
        r.delay = wait;
        // The difference is taken in 64 bits so it cannot overflow; a = (0, 0), b = (320, 200)
        // gives stepX 0.0125 and stepY 0.0078125.
        r.stepX = float(double(int64_t(b.x) - a.x) / StartProgress);
        r.stepY = float(double(int64_t(b.y) - a.y) / StartProgress);
    }
}

bool StepPixelMorph(int32_t, int32_t, int32_t, int32_t, int32_t speedFactor, int32_t count, int32_t step,
                    int32_t fixedSpeed) {
    if (!morph::PixelMorph) return false;
    const float v = float(speedFactor);
    if (tables::ColorFieldTables.rgb565) return morph::Step<true>(v, count, step, fixedSpeed);
    return morph::Step<false>(v, count, step, fixedSpeed);
}

// The pointer is cleared so that a later init allocates afresh and stepping returns false until
// then.
void FreePixelMorph() {
    delete[] morph::PixelMorph;
    morph::PixelMorph = nullptr;
}
