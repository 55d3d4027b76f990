#pragma once
#include <cstdint>

// "Morpheus"'s state for the whole run of the program.
namespace morpheus {

// The pattern, delay and size the per-frame hook last built the morph with (0, 0, 0 at start).
extern int32_t BuiltType, BuiltPersistance, BuiltParam;
// Frames of the effect drawn, never reset by a slide change; wraps after 2^32 frames.
extern int32_t FrameCounter;

void Reset();

}  // namespace morpheus
