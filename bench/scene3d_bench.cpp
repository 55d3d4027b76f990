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
// "Zoom" values at which the default scene fills the frame: the dearest distances measured (nearer,
// the faces leave the frame; farther, they shrink).
constexpr int Back3DZoom = 120, Ball3DZoom = 20, Ghost3D1Zoom = 20, Ghost3D2Zoom = 30;

// One frame of a 3D effect after its select hook, drawing `mesh` as the slide's default scene:
// photographic textures, soft light maps and gentle bump slopes in slots 0..5.
// Typical: most of the spectrum, everything at 160 and Scale 5, the projection and eye distance at
// 4096 (as "3D Ghost 1" and "3D Ghost 2" fix them), Mode 0, "3D-Back" over background 1.
// Worst: the whole spectrum loud with a bass beat every frame, the scene near enough to fill the
// frame, faces filled on both sides (Mode 1), the dearest frame treatment and overlays, and the
// sprites large, centred and blended.
void RunEffect(benchmark::State& state, int id, const stagegen::Mesh& mesh, bool worst) {
    Harness h;
    effectkit::BuildTables();
    effectkit::ResetKit();
    scene3d::Reset();
    object3d::Reset();
    particles::Reset();
    std::vector<float> spectrum(512, worst ? 1.0f : 0.8f);
    analysis::Spectrum = spectrum.data();
    analysis::SensorLevels = {};
    if (worst) analysis::SensorLevels.BassLevel = 100, analysis::SensorLevels.BassBeat = 1;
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
    if (worst) {
        if (id == Back3DId) {
            set(0, Back3DZoom), set(2, 60);     // near; Mode 1
            set(3, 0), set(4, 255, 7), set(5, 255, 7);  // dots overlay, every frame, the most
            set(20, 128);
            set(23, 255);                       // over the previous frame, smoothed, scattered
        } else if (id == Ball3DId) {
            set(0, Ball3DZoom), set(1, 50), set(2, 128);  // near; Mode 1
        } else if (id == Ghost3D1Id) {
            set(0, Ghost3D1Zoom), set(11, 2), set(12, 128);  // near; Mode 1 ((2 x 5) << 5 / 256)
            set(6, 48, 7), set(7, 48, 7);       // the sprite centred...
            set(9, 255, 7), set(10, 128), set(13, 0);  // ...1020 pixels wide, blended
        } else {
            set(3, Ghost3D2Zoom), set(7, 50), set(8, 128);  // near; Mode 1
            set(9, 0), set(10, 0);              // bars; the sprite blended
            set(11, 170);                       // the polar warp, the dearest wave map
        }
    }
    catalogue::EffectInitTable[id]();
    if (scene3d::Scene3D.FaceCount == 0) state.SkipWithError("the scene did not load");
    // One frame first: a first frame may rebuild a cached wave map or table; the timed frames are
    // the steady ones after it.
    catalogue::EffectRenderTable[id]();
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

static void BM_Back3D(benchmark::State& state) {
    RunEffect(state, Back3DId, stagegen::DefaultScene(), state.range(0) != 0);
}
static void BM_Ball3D(benchmark::State& state) {
    RunEffect(state, Ball3DId, stagegen::DefaultScene(), state.range(0) != 0);
}
static void BM_Ghost3D1(benchmark::State& state) {
    RunEffect(state, Ghost3D1Id, stagegen::DefaultScene(), state.range(0) != 0);
}
static void BM_Ghost3D2(benchmark::State& state) {
    RunEffect(state, Ghost3D2Id, stagegen::DefaultScene(), state.range(0) != 0);
}
static void BM_Back3D10000Faces(benchmark::State& state) { RunEffect(state, Back3DId, BigScene(), false); }
static void BM_TransformDefaultScene(benchmark::State& state) { RunTransform(state, stagegen::DefaultScene()); }
static void BM_Transform10000Faces(benchmark::State& state) { RunTransform(state, BigScene()); }
BENCHMARK(BM_TransformDefaultScene);
BENCHMARK(BM_Transform10000Faces);
// Argument: typical parameters (0) or the worst case (1).
BENCHMARK(BM_Back3D)->ArgNames({"worst"})->Arg(0)->Arg(1);
BENCHMARK(BM_Ball3D)->ArgNames({"worst"})->Arg(0)->Arg(1);
BENCHMARK(BM_Ghost3D1)->ArgNames({"worst"})->Arg(0)->Arg(1);
BENCHMARK(BM_Ghost3D2)->ArgNames({"worst"})->Arg(0)->Arg(1);
BENCHMARK(BM_Back3D10000Faces);
