#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "engine/banks.h"
#include "engine/movies.h"
#include "engine/screen.h"
#include "engine/show.h"
#include "platform/clock/clock.h"
#include "platform/files/files.h"
#include "platform/movie/movie.h"

namespace movie = platform::movie;

namespace {

// Synthetic movies whose frame n shows the RGB565 pixel n; the clock is set by hand.
struct Movies : ::testing::Test {
    void SetUp() override {
        platform::clock::UseManual(10000);
        movie::UseHeadless();
        movies::Reset();
        banks::Reset();
        show::Reset();
        playback::Reset();
        screen::Screen.PixelFormatBits = 16;
    }
    void TearDown() override {
        movies::Reset();
        movie::UseReal();
        platform::clock::UseReal();
    }
    void At(uint32_t ms) { platform::clock::SetManual(10000 + ms); }
    // Plays stream 2 (texture movie 0) into texture slot 0 and says which frame it shows.
    int Shown(MovieStream& stream) {
        stream.PlayFrame(0, 3);
        return banks::TextureImages[0][128 * 256 + 128];
    }
};

}  // namespace

TEST_F(Movies, ForwardLoopHoldReverseAndPlayOnceFollowTheClock) {
    movie::SyntheticMovie clip;
    clip.width = clip.height = 256;
    movie::AddHeadlessMovie("AnimText\\clip-1.avi", clip);  // 100 frames at 25 fps
    struct Step { uint32_t ms; int frame; };
    struct Case { const char* name; uint8_t hold, reverse, playOnce; Step steps[5]; };
    const Case cases[] = {
        // Frame 99 at 3.96 s; at 4 s frame 1 (not 0) as the clock restarts, then 0, 1, 2...
        {"forward", 0, 0, 0, {{0, 0}, {3960, 99}, {4000, 1}, {4000, 0}, {4080, 2}}},
        {"hold", 1, 0, 0, {{0, 0}, {1000, 0}, {5000, 0}, {9000, 0}, {9000, 0}}},
        // From the end backwards; the wrap asks once for a frame outside the stream.
        {"reverse", 0, 1, 0, {{40, 99}, {2000, 50}, {4000, 0}, {4040, 0}, {4080, 99}}},
        // Past the end the slot keeps the last picture shown.
        {"play once", 0, 0, 1, {{0, 0}, {3960, 99}, {4000, 99}, {60000, 99}, {60000, 99}}},
    };
    for (const Case& c : cases) {
        movies::Reset();
        At(0);
        MovieStream& stream = movies::MovieStreams[2];
        ASSERT_EQ(stream.Open("AnimText\\clip-1.avi"), 1);
        stream.Hold = c.hold;
        stream.Reverse = c.reverse;
        stream.PlayOnce = c.playOnce;
        for (const Step& s : c.steps) {
            At(s.ms);
            EXPECT_EQ(Shown(stream), s.frame) << c.name << " at " << s.ms << " ms";
        }
    }
}

TEST_F(Movies, PicturesOfOtherSizesAreCentredAndClipped) {
    movie::SyntheticMovie small;
    small.width = 160;
    small.height = 120;
    movie::AddHeadlessMovie("AnimText\\small-1.avi", small);
    movie::SyntheticMovie large;
    large.width = 800;
    large.height = 600;
    movie::AddHeadlessMovie("AnimBack\\large-1.avi", large);

    std::fill(std::begin(banks::TextureImages[0]), std::end(banks::TextureImages[0]), 0x1234);
    MovieStream& texture = movies::MovieStreams[2];
    texture.Open("AnimText\\small-1.avi");
    At(400);  // frame 10
    texture.PlayFrame(0, 3);
    int inside = 0, outside = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const bool in = y >= 68 && y <= 187 && x >= 48 && x <= 207;
            (in ? inside : outside) += banks::TextureImages[0][y * 256 + x] == (in ? 10 : 0);
        }
    EXPECT_EQ(inside, 160 * 120);
    EXPECT_EQ(outside, 256 * 256 - 160 * 120);

    MovieStream& background = movies::MovieStreams[0];
    background.Open("AnimBack\\large-1.avi");
    background.PlayFrame(1, 4);  // frame 0 after the new clock: every pixel 0
    At(1000);
    background.PlayFrame(1, 4);
    EXPECT_EQ(banks::BackgroundImages[1][0], 15);
    EXPECT_EQ(banks::BackgroundImages[1][640 * 480 - 1], 15);
    // A slot outside its bank is refused.
    EXPECT_EQ(background.GetFrame(4, 4, 0), 0);
    EXPECT_EQ(texture.GetFrame(3, 16, 0), 0);
}

TEST_F(Movies, ZeroRatesShowTheStartFrameAndDamagedMoviesKeepTheSlot) {
    movie::SyntheticMovie still;
    still.width = still.height = 256;
    still.rate = 0;
    movie::AddHeadlessMovie("AnimText\\still-1.avi", still);
    movie::SyntheticMovie cut = still;
    cut.rate = 25;
    cut.readableFrames = 10;
    movie::AddHeadlessMovie("AnimText\\cut-1.avi", cut);

    MovieStream& stream = movies::MovieStreams[2];
    stream.Open("AnimText\\still-1.avi");
    At(3000);
    EXPECT_EQ(Shown(stream), 0);
    stream.Close();

    MovieStream& other = movies::MovieStreams[3];
    other.Open("AnimText\\cut-1.avi");
    At(3000 + 360);  // frame 9, the last readable
    EXPECT_EQ(Shown(other), 9);
    At(3000 + 2000);  // frame 50 is not readable: the slot keeps frame 9
    EXPECT_EQ(Shown(other), 9);
    // A name that is not a movie opens nothing; the slot is untouched.
    MovieStream& missing = movies::MovieStreams[4];
    EXPECT_EQ(missing.Open("AnimText\\nothing.avi"), 0);
    EXPECT_EQ(missing.Ready, 0);
    EXPECT_EQ(missing.PlayFrame(0, 3), 0);
}

TEST_F(Movies, ASlideOpensPlaysAndClosesItsMovies) {
    movie::SyntheticMovie clip;
    clip.width = 640;
    clip.height = 480;
    movie::AddHeadlessMovie("AnimBack\\sea-1.avi", clip);
    movie::SyntheticMovie tex;
    tex.width = tex.height = 256;
    movie::AddHeadlessMovie("AnimText\\spin-1.avi", tex);
    std::strcpy(show::SlideBackgroundMovieNames[0][0], "AnimBack\\sea-1.avi");
    std::strcpy(show::SlideBackgroundMovieNames[0][1], "CAMERA");
    std::strcpy(show::SlideTextureMovieNames[0][3], "AnimText\\spin-1.avi");
    std::strcpy(show::SlideTextureMovieNames[0][15], "AnimText\\spin-1.avi");  // never played
    std::fill(std::begin(banks::BackgroundImages[1]), std::end(banks::BackgroundImages[1]), 0x5555);

    OpenSlideMovies();
    EXPECT_EQ(movie::HeadlessOpenStreams(), 2);
    At(800);  // frame 20
    UpdateSlideMovies();
    EXPECT_EQ(banks::BackgroundImages[0][1000], 20);
    EXPECT_EQ(banks::BackgroundImages[1][1000], 0);  // "CAMERA" shows black
    EXPECT_EQ(banks::TextureImages[3][1000], 20);

    // The same background movie on the next slide keeps its clock.
    CloseSlideMovies();
    EXPECT_EQ(movie::HeadlessOpenStreams(), 0);
    OpenSlideMovies();
    EXPECT_EQ(movies::MovieStreams[0].SameFile, 1);
    At(1200);
    UpdateSlideMovies();
    EXPECT_EQ(banks::BackgroundImages[0][1000], 30);
    CloseSlideMovies();
}

TEST_F(Movies, PreviewsOfBothKinds) {
    movie::SyntheticMovie tex;
    tex.width = 200;
    tex.height = 100;
    movie::AddHeadlessMovie("AnimText\\a-1.avi", tex);
    movie::SyntheticMovie back;
    back.width = 640;
    back.height = 480;
    movie::AddHeadlessMovie("AnimBack\\b-1.avi", back);
    movie::SyntheticMovie odd;
    odd.width = 320;
    odd.height = 240;
    movie::AddHeadlessMovie("AnimBack\\c-1.avi", odd);
    MovieStream preview;
    EXPECT_EQ(preview.LoadPreview("AnimText\\a-1.avi"), 3);
    EXPECT_EQ(preview.LoadPreview("AnimBack\\b-1.avi"), 4);
    EXPECT_EQ(banks::PreviewTextures[0][31 * 256], 0);  // the thumbnail fills rows 32..223
    EXPECT_EQ(preview.LoadPreview("AnimBack\\c-1.avi"), -1);
    EXPECT_EQ(preview.LoadPreview("AnimBack\\none.avi"), -1);
    EXPECT_EQ(movie::HeadlessOpenStreams(), 0);
}

// The stage folder the build generates: its demo movies open with the real decoder, fit their
// slots, and the star field has its soundtrack. Runs where the build made it (beside the tests).
TEST(GeneratedStage, DemoMoviesPlayInTheirSlots) {
    struct stat st;
    if (::stat("stage/AnimBack", &st) != 0) GTEST_SKIP() << "no generated stage folder beside the tests";
    platform::files::SetRoot("stage");
    screen::Screen.PixelFormatBits = 16;
    struct Case { const char* name; int kind; };
    const Case cases[] = {{"AnimBack\\tunnel-1.avi", 4}, {"AnimBack\\stars-1.avi", 4},
                          {"AnimText\\flower-1.avi", 3}, {"AnimText\\pulse-1.avi", 3}};
    for (const Case& c : cases) {
        MovieStream stream;
        ASSERT_EQ(stream.Open(c.name), 1) << c.name;
        EXPECT_GE(stream.Length, 25) << c.name;
        EXPECT_EQ(stream.GetFrame(c.kind, 0, 5), 1) << c.name;
        EXPECT_EQ(stream.LoadPreview(c.name), c.kind) << c.name;
        stream.Close();
    }
    FILE* soundtrack = platform::files::Open("animback\\STARS-1.wav", "rb");
    EXPECT_NE(soundtrack, nullptr);
    if (soundtrack) std::fclose(soundtrack);
    platform::files::SetRoot("");
}
