#pragma once

// The audio meters both panel pages show: the spectrum with levels, peaks and gain marks, the
// input meter, and the scope.
namespace panel {

// column -1: the sequencer page's meters; 0..4: a Parambox column's.
void DrawSpectrumMeter(int column);
void DrawScopeMeter(int column);

}  // namespace panel
