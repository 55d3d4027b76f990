#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdlib>
#include <string>

#include "engine/assets.h"
#include "engine/screen.h"
#include "jpegfiles.h"
#include "platform/files/files.h"

namespace {

// A folder holding a 640x480 background and a 256x256 texture, both busy colour pictures, as
// the root of every name while it exists.
struct PictureFolder {
    PictureFolder() {
        char pattern[] = "/tmp/assets-bench-XXXXXX";
        root = ::mkdtemp(pattern);
        jpegfiles::WriteFile(root + "/bg.jpg", jpegfiles::Encode(640, 480, 3, jpegfiles::Swirl(640, 480)));
        jpegfiles::WriteFile(root + "/tex.jpg", jpegfiles::Encode(256, 256, 3, jpegfiles::Swirl(256, 256)));
        platform::files::SetRoot(root);
        screen::Screen.PixelFormatBits = 16;
    }
    ~PictureFolder() {
        platform::files::SetRoot("");
        std::system(("rm -rf " + root).c_str());
    }
    std::string root;
};

}  // namespace

// A slide's background as playback loads it: full decode and packing into the bank.
static void BM_LoadBackground(benchmark::State& state) {
    PictureFolder folder;
    for (auto _ : state) benchmark::DoNotOptimize(LoadAsset(0, "bg.jpg", BackgroundAsset, false));
}
BENCHMARK(BM_LoadBackground)->Unit(benchmark::kMillisecond);

// The resource browser's preview of the same background: the fast decode.
static void BM_LoadBackgroundFast(benchmark::State& state) {
    PictureFolder folder;
    for (auto _ : state) benchmark::DoNotOptimize(LoadAsset(-1, "bg.jpg", BackgroundAsset, true));
}
BENCHMARK(BM_LoadBackgroundFast)->Unit(benchmark::kMillisecond);

// The browser's preview of a texture.
static void BM_LoadTextureFast(benchmark::State& state) {
    PictureFolder folder;
    for (auto _ : state) benchmark::DoNotOptimize(LoadAsset(-1, "tex.jpg", TextureAsset, true));
}
BENCHMARK(BM_LoadTextureFast)->Unit(benchmark::kMillisecond);
