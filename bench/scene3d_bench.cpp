#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "../tools/stagegen/scenemesh.h"
#include "effects/kit/colortables.h"
#include "effects/kit/kernels.h"
#include "effects/kit/labels.h"
#include "effects/kit/object3d.h"
#include "effects/kit/particles.h"
#include "effects/kit/raster.h"
#include "effects/kit/remap.h"
#include "effects/kit/scene3d.h"
#include "engine/banks.h"
#include "engine/catalogue.h"
#include "engine/screen.h"
#include "engine/show.h"
#include "engine/soundanalysis.h"
#include "effectkit.h"
#include "harness.h"

namespace {

constexpr int Back3DId = 2, Ball3DId = 3, Ghost3D1Id = 19, Ghost3D2Id = 20;

// One frame of a 3D effect after its select hook, drawing `mesh` as the slide's default scene:
// photographic textures, soft light maps and gentle bump slopes in slots 0..5, a full spectrum.
// Typical parameters: everything at 160 and Scale 5, the projection and eye distance at 4096
// (as "3D Ghost 1" and "3D Ghost 2" fix them), Mode 0, "3D-Back" over background 1.
void RunEffect(benchmark::State& state, int id, const stagegen::Mesh& mesh) {
    Harness h;
    effectkit::BuildTables();
    effectkit::ResetKit();
    scene3d::Reset();
    object3d::Reset();
    particles::Reset();
    std::vector<float> spectrum(512, 0.8f);
    analysis::Spectrum = spectrum.data();
    for (int t = 0; t < 6; ++t)
        for (int u = 0; u < 256; ++u)
            for (int v = 0; v < 256; ++v) {
                const int i = u * 256 + v;
                banks::TextureImages[t][i] = uint16_t(tables::PackRgb565(u, v, (u + v + 40 * t) & 255) | 0x0821);
                banks::LightMaps[t][i] = uint16_t(10 + ((u ^ v) >> 4));
                banks::BumpMaps[t][i] = int16_t((((u >> 3) & 7) << 8) | ((v >> 3) & 7));
                banks::RawMaps[t & 3][i] = uint8_t((u * v) >> 8);
            }
    for (int b = 0; b < 2; ++b)
        for (int i = 0; i < banks::BackgroundPixels; ++i) banks::BackgroundImages[b][i] = uint16_t(i * (b + 3));
    std::system(("mkdir -p '" + h.Stage() + "/Data'").c_str());
    const std::vector<uint8_t> bytes = stagegen::SceneBytes(mesh);
    std::ofstream(h.Stage() + "/Data/objet.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

    for (int k = 0; k < show::ColorLayers; ++k) show::SlideColors[0][k] = uint16_t(0xFFE0 >> k);
    playback::CurrentSlide = 0;
    show::SlideObjectNames[0][0][0] = '\0';
    for (int i = 0; i < show::ParamCount; ++i) {
        show::ParamValue[0][i] = 160;
        show::ParamScale[0][i] = 5;
    }
    auto set = [](int p, int v, int s = 5) { show::ParamValue[0][p] = v, show::ParamScale[0][p] = s; };
    if (id == Back3DId) {
        set(2, 0), set(0, 128), set(17, 128), set(18, 128), set(19, 128), set(14, 128), set(15, 128), set(16, 128);
        set(21, 255, 7), set(22, 255, 7), set(23, 50);  // render mode 1: over background 0
    } else if (id == Ball3DId) {
        set(1, 0), set(0, 50), set(8, 255, 7), set(9, 255, 7);
    } else if (id == Ghost3D1Id) {
        set(11, 0), set(0, 50);
    } else {
        set(7, 0), set(3, 50);
    }
    catalogue::EffectInitTable[id]();
    if (scene3d::Scene3D.FaceCount == 0) state.SkipWithError("the scene did not load");
    for (auto _ : state) catalogue::EffectRenderTable[id]();
    state.counters["faces_drawn"] = scene3d::Scene3D.DrawCount;
    catalogue::EffectLeaveTable[id]();
    analysis::Spectrum = nullptr;
}

// Only the engine's own work, without the fills: pose, environment mapping, camera, projection,
// culling and the depth sort of every face of `mesh`, at the effects' fixed 4096 projection.
void RunTransform(benchmark::State& state, const stagegen::Mesh& mesh) {
    Harness h;
    scene3d::Reset();
    std::system(("mkdir -p '" + h.Stage() + "/Data'").c_str());
    const std::vector<uint8_t> bytes = stagegen::SceneBytes(mesh);
    std::ofstream(h.Stage() + "/Data/objet.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!scene3d::LoadScene3D("data\\objet.bin")) state.SkipWithError("the scene did not load");
    scene3d::SetCamera3D(0, 0, 2000, 0, 0, 0);
    scene3d::SetLight3D(0.0f, 0.0f, 1500.0f, 3);
    for (int k = 1; k <= 6; ++k) scene3d::SetMaterial3D(k, 0, k - 1, k - 1, k - 1, 0, 0, 0, 0, 0, 0, 2);
    for (auto _ : state) {
        scene3d::PlaceObjects3D(0, 0, 0, 4, -4, 4);
        scene3d::TransformScene3D();
        benchmark::ClobberMemory();
    }
    state.counters["faces_sorted"] = scene3d::Scene3D.DrawCount;
    scene3d::FreeScene3D();
}

// 10,000 faces: a finely cut torus.
stagegen::Mesh BigScene() { return {stagegen::Torus(250, 80, 100, 50, 0, 0, 0, 1, 2)}; }

}  // namespace

static void BM_Back3D(benchmark::State& state) { RunEffect(state, Back3DId, stagegen::DefaultScene()); }
static void BM_Ball3D(benchmark::State& state) { RunEffect(state, Ball3DId, stagegen::DefaultScene()); }
static void BM_Ghost3D1(benchmark::State& state) { RunEffect(state, Ghost3D1Id, stagegen::DefaultScene()); }
static void BM_Ghost3D2(benchmark::State& state) { RunEffect(state, Ghost3D2Id, stagegen::DefaultScene()); }
static void BM_Back3D10000Faces(benchmark::State& state) { RunEffect(state, Back3DId, BigScene()); }
static void BM_TransformDefaultScene(benchmark::State& state) { RunTransform(state, stagegen::DefaultScene()); }
static void BM_Transform10000Faces(benchmark::State& state) { RunTransform(state, BigScene()); }
BENCHMARK(BM_TransformDefaultScene);
BENCHMARK(BM_Transform10000Faces);
BENCHMARK(BM_Back3D);
BENCHMARK(BM_Ball3D);
BENCHMARK(BM_Ghost3D1);
BENCHMARK(BM_Ghost3D2);
BENCHMARK(BM_Back3D10000Faces);
