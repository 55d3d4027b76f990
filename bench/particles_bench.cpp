#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "effects/kit/particles.h"
#include "engine/banks.h"
#include "engine/screen.h"
#include "engine/show.h"
#include "effectkit.h"
#include "platform/random/random.h"

namespace {

// The particle field alone, as "3D-Ball" runs it (falling onto raw map 2 over a fading frame,
// re-seeded every 200 frames) or as "3D Spectrum" runs it (settled on raw map 0), after enough
// frames that most of the cloud is in the air and on screen.
void RunField(benchmark::State& state, int32_t rawMap, int32_t background, int32_t period) {
    effectkit::BuildTables();
    effectkit::PatternTextures();
    for (int m = 0; m < banks::RawSlots; ++m)
        for (int i = 0; i < banks::TexturePixels; ++i) banks::RawMaps[m][i] = uint8_t((i * (m + 5)) ^ (i >> 9));
    std::vector<uint16_t> frame(640 * 480, 0x8410);
    uint16_t* saved = screen::FramePixels;
    screen::FramePixels = frame.data();
    playback::FrameStep = 1.0f;
    particles::Reset();
    platform::random::Seed(11);
    particles::InitParticleField(3);
    for (int i = 0; i < 150; ++i) particles::RunParticleField(0, background, rawMap, period, 1, -1);
    for (auto _ : state) {
        particles::RunParticleField(0, background, rawMap, period, 1, -1);
        benchmark::ClobberMemory();
    }
    screen::FramePixels = saved;
}

}  // namespace

static void BM_ParticleFieldFalling(benchmark::State& state) { RunField(state, 2, 0, 200); }
static void BM_ParticleFieldSettled(benchmark::State& state) { RunField(state, -1, -1, 300); }

BENCHMARK(BM_ParticleFieldFalling)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParticleFieldSettled)->Unit(benchmark::kMicrosecond);
