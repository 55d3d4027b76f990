// The map kinds of LoadAsset ("*.vf" bump, light and raw maps) on files of any length and content.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/assets.h"

namespace {

std::string Path;

void RemoveFile() { std::remove(Path.c_str()); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char name[] = "/tmp/map_fuzz-XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd < 0) std::abort();
    ::close(fd);
    Path = name;
    std::atexit(RemoveFile);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* file = std::fopen(Path.c_str(), "wb");
    if (!file) return 0;
    if (size > 0) std::fwrite(data, 1, size, file);
    std::fclose(file);
    for (AssetKind kind : {BumpAsset, LightAsset, RawAsset}) {
        LoadAsset(-1, Path.c_str(), kind, false);
        LoadAsset(0, Path.c_str(), kind, false);
        LoadAsset(3, Path.c_str(), kind, false);
    }
    return 0;
}
