#pragma once
#include "panel/pagestate.h"  // InputLevel
#include <cstdint>

// The audio meters both panel pages show: the spectrum with levels, peaks and gain marks, the
// input meter, and the scope.
namespace panel {

// Peaks of the bass, medium and treble level meters: the held row (326 = resting) and the frames
// left to hold it.
extern int32_t MeterPeakRows[3];
extern int32_t MeterPeakHold[3];

// column -1: the sequencer page's meters; 0..4: a Parambox column's.
void DrawSpectrumMeter(int column);
void DrawScopeMeter(int column);

void ResetMeters();

}  // namespace panel
