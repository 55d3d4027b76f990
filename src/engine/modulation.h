#pragma once
#include <cstdint>

// Parameter modulation: every played frame rewrites the current slide's 24 parameter values from
// their sensor modes, sequences, mouse links and synchro links, clamped to the effect's bounds.
namespace modulation {

// Per-parameter state shared by all slides; lives for the whole run, not saved.
extern int32_t BassPeak[24], MediumPeak[24], TreblePeak[24];
// Run positions grow for as long as a slide plays (hours at a gig in "Bass Sequencer"), so they
// are 64-bit and every step taken from them is reduced with a non-negative modulo.
extern int64_t StepAccumulator[24];
extern int32_t StepDirection[24];     // +1, -1 or 0 (stopped)
extern uint8_t RunAtEnd[24], RunAtStart[24];
extern int32_t MouseHold[24];         // frames during which the mouse keeps the value
extern float SmoothPhase[24];         // frames spent on the current step
extern int64_t SmoothLastStep[24];
extern int32_t ShownSequenceStep[24]; // -1, or the step 0..82 used this frame
extern int32_t LastMouseX, LastMouseY;
extern int64_t SyncSlotA, SyncSlotB;

void Reset();

}  // namespace modulation

// reset 1: the slide has just changed.
void UpdateParamModulation(uint8_t reset);
// Fills the first 83 steps of a parameter's sequence of the current slide with shape (shape mod 9).
void FillSequenceShape(int param, int shape);
// Zeroes the link, speed, scale, sensor and value of the current slide's parameters.
void ResetSlideParameters();
