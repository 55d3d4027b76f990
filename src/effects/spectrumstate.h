#pragma once
#include <cstdint>

// What the spectrum effects, "4 State", "Transitive" and "VideoMix" carry from frame to frame.
// Static storage for the whole run; each effect's hooks are its only writers, the tests read and
// reset it.

namespace spectros {
// The private picture "Spectros" draws its bars into, so they keep their trails while the sprite
// over the shown copy leaves none. Cleared by the select hook, kept between runs of the effect.
extern uint16_t SpectrosFrame[640 * 480];
void Reset();
}  // namespace spectros

namespace fourstate {
// The "Zoom" value (not the wave kind) the per-frame hook last built the wave map for; 0 at start.
extern int32_t ZoomCache;
void Reset();
}  // namespace fourstate

namespace transitive {
// How far each picture has slid from its start to its end offset, 0..4096 per axis.
struct ProgressRecord {
    float X1, Y1;  // picture 1
    float X2, Y2;  // picture 2
};
extern ProgressRecord Progress;
void Reset();
}  // namespace transitive

namespace videomix {
// Frames until background A is copied into the frame again; the select hook sets it to 0 so the
// first frame copies A.
extern int32_t Countdown;
void Reset();
}  // namespace videomix
