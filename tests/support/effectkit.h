#pragma once
#include <cstdint>

#include "effects/kit/colortables.h"
#include "effects/kit/kernels.h"
#include "effects/kit/labels.h"
#include "effects/kit/raster.h"
#include "effects/kit/remap.h"
#include "effects/kit/rendertables.h"
#include "engine/banks.h"
#include "engine/screen.h"
#include "engine/soundanalysis.h"

// The rendering kit as start-up leaves it, for the tests and benchmarks that run effects.
namespace effectkit {

// 16-bit pixels with their colour tables and the division table start-up builds.
inline void BuildTables() {
    screen::Screen.PixelFormatBits = 16;
    tables::BuildColorTables();
    tables::BuildDivRows(0, 639, 255);
}

// Labels, remap, kernels and rasterizer back to their start, the start-up wave map built and
// the sample tap in place.
inline void ResetKit() {
    labels::Reset();
    remap::Reset();
    kernels::Reset();
    raster::Reset();
    BuildWaveMap(remap::ZoomWaveKind);
    analysis::CreateSoundTap();
}

// Every texture slot a pattern of its own with texel 0 nowhere, so blended sprites show.
inline void PatternTextures() {
    for (int t = 0; t < banks::TextureSlots; ++t)
        for (int i = 0; i < banks::TexturePixels; ++i)
            banks::TextureImages[t][i] = uint16_t(((i * (t + 3)) ^ (i >> 8) * 77) | 0x0821);
}

}  // namespace effectkit
