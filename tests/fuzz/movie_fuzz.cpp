// Opens arbitrary bytes as a movie file and reads frames forward, backward and past its end, as
// slot playback and the browser previews do.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/movie/movie.h"

namespace movie = platform::movie;

namespace {

// One file a process, named .avi so the reader guesses as it would for a movie of the stage.
const std::string& InputPath() {
    static const std::string path = "/tmp/movie_fuzz-" + std::to_string(::getpid()) + ".avi";
    return path;
}

struct RemoveAtExit {
    ~RemoveAtExit() { std::remove(InputPath().c_str()); }
} remover;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* f = std::fopen(InputPath().c_str(), "wb");
    if (f == nullptr) return 0;
    const bool written = std::fwrite(data, 1, size, f) == size;
    if (std::fclose(f) != 0 || !written) return 0;

    movie::Stream* stream = movie::Open(InputPath().c_str());
    if (stream == nullptr) return 0;
    const movie::StreamInfo info = movie::Info(stream);
    const int32_t length = movie::Length(stream);
    if (info.width <= 0 || info.height <= 0 || length < 0) std::abort();
    const int64_t frames[] = {0, 1, 2, int64_t(length) - 1, 1, length, int64_t(length) / 2, 0, -1};
    for (int64_t n : frames) {
        const uint8_t* rgb = movie::GetFrame(stream, n);
        if (rgb == nullptr) continue;
        if (n < 0 || n >= length) std::abort();
        // The whole picture must be readable: a short buffer shows up under the address sanitizer.
        unsigned sum = 0;
        for (int64_t i = 0; i < int64_t(info.width) * info.height * 3; i += 61) sum += rgb[i];
        sum += rgb[int64_t(info.width) * info.height * 3 - 1];
        if (sum == 0xFFFFFFFF) std::abort();
    }
    movie::Close(stream);
    return 0;
}
