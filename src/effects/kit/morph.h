#pragma once
#include <cstdint>

// The pixel morph: every pixel of a 640x480 picture is a particle flying along a straight line
// between a start and an end point set by one of 16 patterns. It flies first with the colour of
// background 0, waits at its end for a delay, then flies the same line again with the colour of
// background 1 and stays. Each step moves a batch of records visited with a fixed stride.
namespace morph {

constexpr int MorphPixels = 640 * 480;        // records in use, one per pixel
constexpr int MorphRecordCount = 640 * 481;   // records in the block
constexpr int32_t StartProgress = 25600;      // at the start point; 0 is the end point
constexpr int32_t ThrownProgress = 100000;    // a record thrown far out along its line
constexpr int32_t MaxGlow = 20;

struct MorphRecord {
    int32_t ax, ay;        // end point
    int32_t bx, by;        // start point
    int16_t phase;         // 0 flying with background 0, 1 after the switch to background 1
    int16_t delay;         // visits to wait at the end point before the switch
    int32_t progress;      // StartProgress at the start point down to 0 at the end point
    int32_t speed;         // 16,768..33,151
    float stepX, stepY;    // (B - A) / StartProgress per axis
    int32_t glow;          // ShadeTable level 0..20 of the pixel's colour
};

// The records, or null while none are held. Record n belongs to pixel (n mod 640, n / 640).
extern MorphRecord* PixelMorph;
// Where the next batch starts, 0..307,199; kept across patterns and slides.
extern int32_t MorphIndex;
// Blocks allocated during this run: a rebuild reuses the block it has.
extern int32_t MorphAllocations;

// Frees the block; MorphIndex and the count back to 0.
void Reset();

}  // namespace morph

// Builds the records for pattern 0..15 (larger values act as 15, negative ones as 0) with the
// given delay (held to 0..32767) and size. Allocates the block when none is held and otherwise
// rebuilds in place; when the block cannot be had, no records exist and nothing is stepped.
// The angle tables a pattern reads are built on its first use and kept for the whole run.
void InitPixelMorph(int32_t pattern, int32_t delay, int32_t size);

// Moves and plots `count` records, stepping the index by `step` (modulo the picture) before each;
// all at fixedSpeed when it is not 0, else each at its own speed, scaled by speedFactor / 32768.
// a, b, c and background have no effect. True when exactly 307,200 arrivals happened in this call.
// Without records it does nothing and returns false.
bool StepPixelMorph(int32_t a, int32_t b, int32_t c, int32_t background, int32_t speedFactor, int32_t count,
                    int32_t step, int32_t fixedSpeed);

// Releases the block when one is held.
void FreePixelMorph();
