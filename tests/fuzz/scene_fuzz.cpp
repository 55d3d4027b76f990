// The scene loader on files of any length and content, then a frame of the loaded scene drawn
// in every draw mode, so whatever the loader accepts is also safe to transform, clip and fill.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "effects/kit/colortables.h"
#include "effects/kit/rendertables.h"
#include "effects/kit/scene3d.h"
#include "engine/screen.h"

namespace {

std::string Path;
std::vector<uint16_t> Frame(640 * 480);

void RemoveFile() { std::remove(Path.c_str()); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char name[] = "/tmp/scene_fuzz-XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd < 0) std::abort();
    ::close(fd);
    Path = name;
    std::atexit(RemoveFile);
    screen::Screen.PixelFormatBits = 16;
    tables::BuildColorTables();
    tables::BuildDivRows(0, 639, 255);
    screen::FramePixels = Frame.data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* file = std::fopen(Path.c_str(), "wb");
    if (!file) return 0;
    if (size > 0) std::fwrite(data, 1, size, file);
    std::fclose(file);
    if (scene3d::LoadScene3D(Path.c_str())) {
        scene3d::SetCamera3D(0, 0, 2000, 10, 20, 30);
        for (int mode = 0; mode <= 7; ++mode) {
            for (int k = 1; k <= 7; ++k) scene3d::SetMaterial3D(k, k * 5, k - 2, k, k - 2, 0, 0, 0, 0, 0, 0, mode);
            scene3d::SetLight3D(100.0f, -50.0f, 700.0f, mode);
            scene3d::PlaceObjects3D(0, 0, 0, 30, 50, 70);
            scene3d::RenderScene3D(mode == 0 ? -2 : -1, 4096.0f, 4096.0f, 4096.0f, 0.0f);
        }
    }
    scene3d::FreeScene3D();
    return 0;
}
