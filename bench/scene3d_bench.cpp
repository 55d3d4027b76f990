#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../tools/stagegen/scenemesh.h"
#include "effects/kit/scene3d.h"
#include "effectruns.h"
#include "harness.h"

namespace {

// Frames of a 3D effect drawing `mesh` (typical or worst, as effectruns sets it up), with the
// faces the last frame drew.
void TimeScene(benchmark::State& state, int id, const stagegen::Mesh& mesh, bool worst) {
    const std::unique_ptr<effectruns::EffectRun> run =
        effectruns::StartSceneEffect(id, stagegen::SceneBytes(mesh), worst);
    if (scene3d::Scene3D.FaceCount == 0) state.SkipWithError("the scene did not load");
    for (auto _ : state) run->Frame();
    state.counters["faces_drawn"] = scene3d::Scene3D.DrawCount;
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
    TimeScene(state, effectruns::Back3D, stagegen::DefaultScene(), state.range(0) != 0);
}
static void BM_Ball3D(benchmark::State& state) {
    TimeScene(state, effectruns::Ball3D, stagegen::DefaultScene(), state.range(0) != 0);
}
static void BM_Ghost3D1(benchmark::State& state) {
    TimeScene(state, effectruns::Ghost3D1, stagegen::DefaultScene(), state.range(0) != 0);
}
static void BM_Ghost3D2(benchmark::State& state) {
    TimeScene(state, effectruns::Ghost3D2, stagegen::DefaultScene(), state.range(0) != 0);
}
static void BM_Back3D10000Faces(benchmark::State& state) { TimeScene(state, effectruns::Back3D, BigScene(), false); }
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
