/*
 * Times UpdateSlideMovies for a slide whose four movie names point to Motion JPEG files written
 * into a temporary stage folder. Paint draws every frame of those files. The clock is switched to
 * manual, so the loop decides when each movie's next frame is due. Setup runs in a set order:
 * write the files under the new root, reset the show, playback and movie state, name the movies,
 * then open them. Teardown runs in the reverse order.
 */
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "engine/banks.h"
#include "engine/movies.h"
#include "engine/screen.h"
#include "engine/show.h"
#include "platform/clock/clock.h"
#include "platform/files/files.h"
#include "platform/movie/movie.h"

namespace {

// Packed RGB, three bytes a pixel, shifted by the frame number so consecutive frames differ; the
// casts wrap at 256, e.g. x = 100, frame = 60 gives red 280 → 24.
void Paint(int frame, uint8_t* rgb, int width, int height, void*) {
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, rgb += 3) {
            rgb[0] = static_cast<uint8_t>(x + frame * 3);
            rgb[1] = static_cast<uint8_t>(y + frame * 5);
            rgb[2] = static_cast<uint8_t>((x ^ y) + frame);
        }
}

}  // namespace

// One frame of a slide playing two background and two texture movies (Motion JPEG AVI files, as
// the stage folder holds): every frame decodes the next picture of each and converts it.
static void BM_UpdateSlideMovies(benchmark::State& state) {
    // mkdtemp rewrites the XXXXXX in place, which is why the template is a writable array.
    char folder[] = "/tmp/movies-bench-XXXXXX";
    const std::string root = ::mkdtemp(folder);
    std::filesystem::create_directories(root + "/AnimBack");
    std::filesystem::create_directories(root + "/AnimText");
    platform::files::SetRoot(root);
    // Names use backslashes and resolve under the root set just above.
    platform::movie::WriteMovie("AnimBack\\a-1.avi", 640, 480, 25, 50, Paint, nullptr);
    platform::movie::WriteMovie("AnimBack\\b-1.avi", 640, 480, 25, 50, Paint, nullptr);
    platform::movie::WriteMovie("AnimText\\c-1.avi", 256, 256, 25, 50, Paint, nullptr);
    platform::movie::WriteMovie("AnimText\\d-1.avi", 256, 256, 25, 50, Paint, nullptr);
    show::Reset();
    playback::Reset();
    movies::Reset();
    // Set before OpenSlideMovies so the decoded pictures convert to 16-bit pixels.
    screen::Screen.PixelFormatBits = 16;
    std::strcpy(show::SlideBackgroundMovieNames[0][0], "AnimBack\\a-1.avi");
    std::strcpy(show::SlideBackgroundMovieNames[0][1], "AnimBack\\b-1.avi");
    std::strcpy(show::SlideTextureMovieNames[0][0], "AnimText\\c-1.avi");
    std::strcpy(show::SlideTextureMovieNames[0][1], "AnimText\\d-1.avi");
    // The manual clock starts at 0 ms, and only SetManual moves it.
    platform::clock::UseManual(0);
    OpenSlideMovies();
    uint32_t ms = 0;
    for (auto _ : state) {
        ms += 40;  // one movie frame further each time
        platform::clock::SetManual(ms);
        UpdateSlideMovies();
        // Keeps the converted background picture observable so the update is not optimized away.
        benchmark::DoNotOptimize(banks::BackgroundImages[0][0]);
    }
    CloseSlideMovies();
    // Restores the real clock and an empty root before deleting the folder.
    platform::clock::UseReal();
    platform::files::SetRoot("");
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_UpdateSlideMovies)->Unit(benchmark::kMillisecond);
