#pragma once
#include <vector>

// The stage folder's music, synthesized here: a short loop with a kick drum on every beat, so the
// bass sensor has a beat to find at a known tempo.
namespace stagegen {

constexpr int MusicRate = 44100;
constexpr int DemoTempo = 120;  // beats a minute: a kick every 0.5 s
constexpr int DemoBars = 8;     // of four beats: 16 s

// Mono samples in -1..1: kick on every beat, closed hats on the off-beats and softer ones on the
// sixteenths between, and a bass line in eighths.
std::vector<float> DemoTrack();

// Writes mono samples as an MP3 file (a program file name); false when it cannot.
bool WriteMp3(const char* name, const std::vector<float>& samples);

}  // namespace stagegen
