#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

#include "effects/kit/colortables.h"
#include "effects/kit/raster.h"
#include "effects/kit/rendertables.h"
#include "effects/kit/sprites.h"
#include "engine/banks.h"
#include "engine/screen.h"

using raster::RasterState;
using raster::RasterVertex;

namespace {

constexpr int FramePixelCount = 640 * 480;

// Smooth pictures, as photographs are: a colour swirl texture, a background gradient, a light map
// of soft rings and the bump slopes of gentle waves.
struct Scene {
    Scene() : frame(FramePixelCount) {
        screen::Screen.PixelFormatBits = 16;
        tables::BuildColorTables();
        tables::BuildDivRows(0, 639, 255);
        for (int u = 0; u < 256; ++u)
            for (int v = 0; v < 256; ++v) {
                const int i = u * 256 + v;
                const double a = std::sin(u * 0.05) * 127 + 128, b = std::cos(v * 0.07) * 127 + 128;
                banks::TextureImages[0][i] = uint16_t(tables::PackRgb565(int(a), int(b), (u + v) / 2) | 1);
                const double d = std::hypot(u - 128.0, v - 128.0);
                banks::LightMaps[0][i] = uint16_t(int(std::sin(d * 0.1) * 12 + 16));
                const int rowSlope = int(std::sin(u * 0.2) * 6) & 0xFF, columnSlope = int(std::cos(v * 0.2) * 6) & 0xFF;
                banks::BumpMaps[0][i] = int16_t((rowSlope << 8) | columnSlope);
            }
        ResetFrame();
        raster::Reset();
    }
    void ResetFrame() {
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                frame[y * 640 + x] = uint16_t(tables::PackRgb565(x * 255 / 639, y * 255 / 479, 96));
    }
    std::vector<uint16_t> frame;
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

// Runs `draw` as the benchmark's body and reports the time per pixel written, counting the pixels
// of one run against a frame of a value no drawing produces.
template <typename Draw>
void RunPerPixel(benchmark::State& state, Draw draw) {
    Scene& scene = TheScene();
    std::vector<uint16_t> probe(FramePixelCount, 0x0001);
    uint16_t* saved = screen::FramePixels;
    screen::FramePixels = probe.data();
    RasterState.RasterTarget = probe.data();
    draw();
    int64_t pixels = 0;
    for (uint16_t p : probe) pixels += p != 0x0001;
    screen::FramePixels = scene.frame.data();
    RasterState.RasterTarget = scene.frame.data();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        draw();
        benchmark::ClobberMemory();
    }
    const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    state.counters["pixels"] = double(pixels);
    state.counters["ns_per_pixel"] = pixels > 0 ? ns / double(state.iterations()) / double(pixels) : 0;
    screen::FramePixels = saved;
}

struct Filler {
    const char* name;
    void (*fill)();
};

const Filler Fillers[] = {
    {"Blend", raster::FillTriangleBlend},
    {"BlendBright", raster::FillTriangleBlendBright},
    {"Shaded", raster::FillTriangleShaded},
    {"Lit", raster::FillTriangleLit},
    {"LitFast", raster::FillTriangleLitFast},
    {"BumpLit", raster::FillTriangleBumpLit},
    {"BumpLitFast", raster::FillTriangleBumpLitFast},
    {"BumpLitBlend", raster::FillTriangleBumpLitBlend},
    {"BumpLitBlendFast", raster::FillTriangleBumpLitBlendFast},
    {"LitBlendFast", raster::FillTriangleLitBlendFast},
};

RasterVertex At(int32_t x, int32_t y, int32_t u, int32_t v) { return {x, y, u, v, v, u}; }

// The frame's rows 1..478 as two triangles (inside the Fast fillers' rows), the whole texture
// stretched over them.
void FillPair(void (*fill)()) {
    const RasterVertex halves[][3] = {{At(0, 1, 0, 0), At(639, 1, 0, 255), At(639, 478, 255, 255)},
                                      {At(0, 1, 0, 0), At(0, 478, 255, 0), At(639, 478, 255, 255)}};
    for (const auto& half : halves) {
        RasterState.Vertices[0] = half[0];
        RasterState.Vertices[1] = half[1];
        RasterState.Vertices[2] = half[2];
        fill();
    }
}

// The scene and the rasterizer's images and levels every filler benchmark starts from; plain runs
// the blending fillers pixel by pixel.
void LoadFillerState(bool plain) {
    TheScene();
    raster::PlainSpans = plain;
    RasterState.RasterTexture = banks::TextureImages[0];
    RasterState.RasterLightMap = banks::LightMaps[0];
    RasterState.RasterBumpMap = banks::BumpMaps[0];
    RasterState.SrcLevel = 15;
    RasterState.DstLevel = 16;
    RasterState.ShadeLevel = 18;
    RasterState.OutLevel = 21;
}

}  // namespace

// Every filler on a full-screen triangle pair; plain:1 runs the blending fillers pixel by pixel
// through the colour tables, for comparison with their span kernels.
static void BM_FillTriangle(benchmark::State& state) {
    const Filler& f = Fillers[state.range(0)];
    state.SetLabel(f.name);
    LoadFillerState(state.range(1) != 0);
    RunPerPixel(state, [&] {
        RasterState.OutLevel = 21;
        FillPair(f.fill);
    });
    raster::PlainSpans = false;
}
BENCHMARK(BM_FillTriangle)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 9, 1), {0, 1}})
    ->ArgNames({"filler", "plain"})
    ->Unit(benchmark::kMicrosecond);

// Every filler on the frame cut into a mesh of small triangles, cells of `cell` pixels, as the 3D
// scenes draw their faces: short spans, where the per-span work counts.
static void BM_FillTriangleMesh(benchmark::State& state) {
    const Filler& f = Fillers[state.range(0)];
    const int cell = int(state.range(1));
    state.SetLabel(f.name);
    LoadFillerState(state.range(2) != 0);
    RunPerPixel(state, [&] {
        RasterState.OutLevel = 21;
        for (int y = 1; y + cell < 479; y += cell)
            for (int x = 0; x + cell < 640; x += cell) {
                const int u = (x * 7 + y * 3) & 255, v = (x * 5 + y * 11) & 255, d = cell * 3;
                const RasterVertex halves[][3] = {{At(x, y, u, v), At(x + cell, y, u, v + d), At(x + cell, y + cell, u + d, v + d)},
                                                  {At(x, y, u, v), At(x, y + cell, u + d, v), At(x + cell, y + cell, u + d, v + d)}};
                for (const auto& half : halves) {
                    RasterState.Vertices[0] = half[0];
                    RasterState.Vertices[1] = half[1];
                    RasterState.Vertices[2] = half[2];
                    f.fill();
                }
            }
    });
    raster::PlainSpans = false;
}
BENCHMARK(BM_FillTriangleMesh)
    ->ArgsProduct({{7, 8, 9}, {12, 40}, {0, 1}})
    ->ArgNames({"filler", "cell", "plain"})
    ->Unit(benchmark::kMicrosecond);

// The clipping entry point on a pair reaching beyond every side of the frame.
static void BM_ClipFillTriangle(benchmark::State& state) {
    TheScene();
    RasterState.RasterTexture = banks::TextureImages[0];
    RasterState.DstLevel = 16;
    RasterState.OutLevel = 21;
    RunPerPixel(state, [] {
        const RasterVertex halves[][3] = {{At(-200, -100, 0, 0), At(900, -150, 0, 255), At(800, 700, 255, 255)},
                                          {At(-200, -100, 0, 0), At(-150, 650, 255, 0), At(800, 700, 255, 255)}};
        for (const auto& half : halves) {
            RasterState.Vertices[0] = half[0];
            RasterState.Vertices[1] = half[1];
            RasterState.Vertices[2] = half[2];
            raster::ClipFillTriangle(0);
        }
    });
}
BENCHMARK(BM_ClipFillTriangle)->Unit(benchmark::kMicrosecond);

// Sprites as effects draw them: blended (set 8) and opaque (set -2), small to frame-sized, turned.
static void BM_DrawSprite(benchmark::State& state) {
    const int size = int(state.range(0));
    const int set = int(state.range(1));
    TheScene();
    raster::PlainSpans = state.range(2) != 0;
    RunPerPixel(state, [=] { sprites::DrawSprite(320, 240, size, set, 0, 37, 16, 21); });
    raster::PlainSpans = false;
}
BENCHMARK(BM_DrawSprite)
    ->ArgsProduct({{32, 128, 480}, {8, -2}, {0, 1}})
    ->ArgNames({"size", "set", "plain"})
    ->Unit(benchmark::kMicrosecond);

// Many small sprites, as the sprite clouds draw them.
static void BM_DrawSpriteCloud(benchmark::State& state) {
    TheScene();
    raster::PlainSpans = state.range(0) != 0;
    RunPerPixel(state, [] {
        for (int k = 0; k < 200; ++k) sprites::DrawSprite((k * 97) % 640, (k * 61) % 480, 24, 8, 0, k * 5, 16, 21);
    });
    raster::PlainSpans = false;
}
BENCHMARK(BM_DrawSpriteCloud)->ArgName("plain")->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);
