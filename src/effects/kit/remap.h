#pragma once
#include <cstdint>

// Whole-frame distortions through a table of pixel indices: every pixel of the 640x480 frame
// fetches its colour from another pixel (gather) or sends it to another pixel (scatter). The
// table holds one of seven wave maps and is shared by every effect that distorts the frame.
namespace remap {

constexpr int PixelCount = 640 * 480;
constexpr int WaveKinds = 7;       // kinds 0..6; any other kind builds an all-zero table
constexpr int ZoomWaveKind = 6;    // the plain centred zoom start-up builds

// Entry i is the pixel index 0..307,199 that frame pixel i exchanges its colour with. Kept until
// the next BuildWaveMap, whichever effect built it.
extern int32_t RemapTable[PixelCount];
// The private frame both remap operations work through.
extern uint16_t RemapScratch[PixelCount];

// The wave kind each "ZoomType" effect's per-frame hook last built, so it rebuilds the shared
// table only when its kind changes. Each starts at 6.
enum WaveKindOwner : int {
    ZoocilloWaves, TexureZoomerWaves, VideoMixWaves, GhostzoomWaves, GhostLimWaves, GhostLim2Waves,
    Ghost3D2Waves, WaveKindOwners,
};
extern int32_t LastWaveKind[WaveKindOwners];

// Back to the start: an all-zero table (start-up builds kind 6), the caches at 6.
void Reset();

}  // namespace remap

// Replaces the whole of RemapTable with the map of wave kind `kind` (0..6); any other kind
// leaves every entry 0.
void BuildWaveMap(int32_t kind);
// Every pixel i of FramePixels takes the old colour of pixel RemapTable[i].
void GatherRemap();
// The old colour of every pixel i of FramePixels goes to pixel RemapTable[i] (the highest i wins
// a shared target); pixels that receive nothing turn black.
void ScatterRemap();
