// The JPEG readers and the picture kinds of LoadAsset on arbitrary files: every reader, fast and
// full, into the banks and into a buffer of exactly the capacity it is given.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/assets.h"
#include "engine/jpeg.h"
#include "engine/screen.h"

namespace {

std::string Path;

void RemoveFile() { std::remove(Path.c_str()); }

bool WriteInput(const uint8_t* data, size_t size) {
    FILE* file = std::fopen(Path.c_str(), "wb");
    if (!file) return false;
    const bool ok = size == 0 || std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && ok;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char name[] = "/tmp/jpeg_fuzz-XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd < 0) std::abort();
    ::close(fd);
    Path = name;
    std::atexit(RemoveFile);
    screen::Screen.PixelFormatBits = 16;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!WriteInput(data, size)) return 0;
    const char* path = Path.c_str();
    int width = 0, height = 0;
    ReadJpegSize(path, &width, &height);
    // A buffer of exactly its stated size, so a row stored past it is caught.
    std::vector<uint8_t> small(48 * 40 * 3);
    ReadJpegRgb(path, &width, &height, small.data(), small.size());
    ReadJpegFast(path, &width, &height, small.data(), small.size());
    for (bool fast : {false, true}) {
        LoadAsset(-1, path, TextureAsset, fast);
        LoadAsset(0, path, TextureAsset, fast);
        LoadAsset(-1, path, BackgroundAsset, fast);
        LoadAsset(0, path, BackgroundAsset, fast);
    }
    LoadAsset(0, path, KnobStripAsset, false);
    LoadAsset(0, path, FaderCapAsset, false);
    return 0;
}
