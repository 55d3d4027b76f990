#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/movie/movie.h"

namespace movie = platform::movie;

namespace {

// Smooth moving bands with some fine detail, close to what the demo movies show.
void PaintWaves(int frame, uint8_t* rgb, int width, int height, void*) {
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* p = rgb + (size_t(y) * width + x) * 3;
            p[0] = static_cast<uint8_t>(x + frame * 3);
            p[1] = static_cast<uint8_t>(y * 2 - frame * 5);
            p[2] = static_cast<uint8_t>((x ^ y) + frame);
        }
    }
}

// The benchmark movies, written once into a folder removed at exit.
struct Movies {
    Movies() {
        char pattern[] = "/tmp/movie-bench-XXXXXX";
        folder = ::mkdtemp(pattern);
        movie::WriteMovie((folder + "/back.avi").c_str(), 640, 480, 25, 50, PaintWaves, nullptr);
        movie::WriteMovie((folder + "/texture.avi").c_str(), 256, 256, 25, 50, PaintWaves, nullptr);
    }
    ~Movies() { std::system(("rm -rf " + folder).c_str()); }
    std::string folder;
};

const Movies& BenchMovies() {
    static Movies movies;
    return movies;
}

// Plays a movie frame after frame, wrapping at its end as a looping slot does.
void DecodeSequentially(benchmark::State& state, const char* file) {
    movie::UseReal();
    movie::Stream* stream = movie::Open((BenchMovies().folder + file).c_str());
    if (stream == nullptr) {
        state.SkipWithError("the movie did not open");
        return;
    }
    const int32_t length = movie::Length(stream);
    int64_t frame = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(movie::GetFrame(stream, frame));
        frame = (frame + 1) % length;
    }
    movie::Close(stream);
}

}  // namespace

static void BM_MovieFrame640x480(benchmark::State& state) { DecodeSequentially(state, "/back.avi"); }
BENCHMARK(BM_MovieFrame640x480);

static void BM_MovieFrame256x256(benchmark::State& state) { DecodeSequentially(state, "/texture.avi"); }
BENCHMARK(BM_MovieFrame256x256);
