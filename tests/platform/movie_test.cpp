#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "platform/movie/backend.h"
#include "platform/movie/movie.h"
#include "stagefolder.h"

namespace movie = platform::movie;

namespace {

constexpr int Frames = 64;

// Frame n shows its number as eight vertical bars, most significant bit on the left, white for
// a 1 and black for a 0: wide enough to survive lossy coding.
void PaintNumber(int frame, uint8_t* rgb, int width, int height, void*) {
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int bit = 7 - x * 8 / width;
            const uint8_t v = (frame >> bit) & 1 ? 255 : 0;
            uint8_t* p = rgb + (size_t(y) * width + x) * 3;
            p[0] = p[1] = p[2] = v;
        }
    }
}

int ReadNumber(const uint8_t* rgb, int width, int height) {
    int number = 0;
    for (int bit = 0; bit < 8; ++bit) {
        const int x = bit * width / 8 + width / 16;
        const uint8_t* p = rgb + (size_t(height / 2) * width + x) * 3;
        number = number << 1 | ((p[0] + p[1] + p[2]) / 3 > 128);
    }
    return number;
}

// A throwaway stage folder holding the movies, with the real backend in use.
class MovieFiles : public ::testing::Test, public StageFolder {
protected:
    void SetUp() override {
        Folder("AnimText");
        movie::UseReal();
    }

    // A 160x120, 25 frames-per-second movie of 64 numbered frames.
    void WriteCounter(const char* name, movie::Codec codec = movie::Codec::MotionJpeg, int keyFrameInterval = 1) {
        ASSERT_TRUE(movie::EncodeAvi(name, 160, 120, 25, Frames, PaintNumber, nullptr, codec, keyFrameInterval));
    }
    std::string Bytes(const std::string& name) { return Read(name); }
    void Put(const std::string& name, const std::string& bytes) { File(name, bytes); }
};

std::string Le16(uint32_t v) { return {char(v & 255), char(v >> 8 & 255)}; }
std::string Le32(uint32_t v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }

// Descriptors the process holds, to show that streams give back the file they read.
int OpenDescriptors() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

// The number frame `n` of the stream shows, or -1 for no picture.
int NumberShown(movie::Stream* stream, int64_t n) {
    const uint8_t* rgb = movie::GetFrame(stream, n);
    if (rgb == nullptr) return -1;
    const movie::StreamInfo info = movie::Info(stream);
    return ReadNumber(rgb, info.width, info.height);
}

}  // namespace

TEST_F(MovieFiles, WrittenMoviesReportTheirSizeRateAndLength) {
    struct Case { int width, height, fps, frames; };
    const Case cases[] = {{160, 120, 25, 64}, {33, 17, 15, 5}, {256, 256, 1, 2}};
    for (const Case& c : cases) {
        ASSERT_TRUE(movie::WriteMovie("AnimText\\Clip.avi", c.width, c.height, c.fps, c.frames, PaintNumber, nullptr));
        movie::Stream* stream = movie::Open("animtext\\CLIP.AVI");
        ASSERT_NE(stream, nullptr) << c.width << "x" << c.height;
        const movie::StreamInfo info = movie::Info(stream);
        EXPECT_EQ(info.width, c.width);
        EXPECT_EQ(info.height, c.height);
        ASSERT_GT(info.scale, 0u);
        EXPECT_EQ(info.rate % info.scale, 0u);
        EXPECT_EQ(info.rate / info.scale, unsigned(c.fps));
        EXPECT_EQ(info.start, 0u);
        EXPECT_EQ(movie::Length(stream), c.frames);
        EXPECT_NE(movie::GetFrame(stream, c.frames - 1), nullptr);
        movie::Close(stream);
    }
}

TEST_F(MovieFiles, FramesCountFromTheFirstPictureWhateverTheStreamStart) {
    WriteCounter("AnimText\\count.avi");
    std::string bytes = Bytes("AnimText/count.avi");
    // The stream header's start field: after "strh", its size and 28 bytes of other fields.
    const size_t start = bytes.find("strh") + 8 + 28;
    ASSERT_LT(start + 4, bytes.size());
    bytes.replace(start, 4, Le32(5));
    Put("AnimText/late.avi", bytes);
    movie::Stream* stream = movie::Open("AnimText\\late.avi");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(movie::Info(stream).start, 5u);
    EXPECT_EQ(movie::Length(stream), Frames);
    for (int64_t n : {0, 1, 5, Frames - 1, 2}) EXPECT_EQ(NumberShown(stream, n), n);
    movie::Close(stream);
}

TEST_F(MovieFiles, FramesComeExactlyInAnyOrder) {
    // Motion JPEG codes every frame alone; MPEG-4 with a key frame every 16 makes a frame depend on
    // those before it, so a jump must start at a key frame and decode forward; reordered, the
    // decoder gives its first picture a frame late.
    WriteCounter("AnimText\\jpeg.avi");
    WriteCounter("AnimText\\mpeg4.avi", movie::Codec::Mpeg4, 16);
    WriteCounter("AnimText\\reordered.avi", movie::Codec::Mpeg4Reordered, 16);
    const int64_t order[] = {0, 1, 2, 3, 10, 9, 63, 62, 0, 0, 31, 32, 48, 47, 5, 6, 6, 40, 17, 16, 15, 63, 1};
    for (const char* name : {"AnimText\\jpeg.avi", "AnimText\\mpeg4.avi", "AnimText\\reordered.avi"}) {
        movie::Stream* stream = movie::Open(name);
        ASSERT_NE(stream, nullptr) << name;
        for (int64_t n : order) EXPECT_EQ(NumberShown(stream, n), n) << name;
        movie::Close(stream);
    }
}

TEST_F(MovieFiles, TheSameFrameTwiceKeepsItsPicture) {
    WriteCounter("AnimText\\count.avi", movie::Codec::Mpeg4, 16);
    movie::Stream* stream = movie::Open("AnimText\\count.avi");
    ASSERT_NE(stream, nullptr);
    const uint8_t* first = movie::GetFrame(stream, 20);
    ASSERT_NE(first, nullptr);
    const std::vector<uint8_t> copy(first, first + 160 * 120 * 3);
    const uint8_t* second = movie::GetFrame(stream, 20);
    EXPECT_EQ(second, first);
    EXPECT_TRUE(std::equal(copy.begin(), copy.end(), second));
    EXPECT_EQ(NumberShown(stream, 21), 21);
    movie::Close(stream);
}

TEST_F(MovieFiles, FramesOutsideTheStreamGiveNoPicture) {
    WriteCounter("AnimText\\count.avi");
    movie::Stream* stream = movie::Open("AnimText\\count.avi");
    ASSERT_NE(stream, nullptr);
    const int64_t outside[] = {-1, Frames, Frames + 1, 4000000000LL, INT64_MAX, INT64_MIN};
    for (int64_t n : outside) {
        EXPECT_EQ(movie::GetFrame(stream, n), nullptr) << n;
        EXPECT_EQ(NumberShown(stream, 7), 7) << "after " << n;
    }
    EXPECT_EQ(NumberShown(stream, Frames - 1), Frames - 1);
    EXPECT_EQ(movie::GetFrame(stream, Frames), nullptr);
    EXPECT_EQ(NumberShown(stream, 0), 0);
    movie::Close(stream);
    EXPECT_EQ(movie::GetFrame(nullptr, 0), nullptr);
    EXPECT_EQ(movie::Length(nullptr), 0);
}

TEST_F(MovieFiles, DamagedOrForeignFilesFailQuietly) {
    WriteCounter("AnimText\\count.avi");
    const std::string good = Bytes("AnimText/count.avi");
    std::string garbage(20000, '\0');
    uint32_t seed = 12345;
    for (char& c : garbage) c = static_cast<char>((seed = seed * 1103515245 + 12345) >> 24);
    // A sound file: RIFF like an AVI, but with no video stream.
    std::string wave = "RIFF" + Le32(36 + 4096) + "WAVEfmt " + Le32(16) + Le16(1) + Le16(1) + Le32(44100) +
                       Le32(88200) + Le16(2) + Le16(16) + "data" + Le32(4096) + std::string(4096, '\0');
    struct Case { const char* name; std::string bytes; };
    const Case unopenable[] = {{"empty.avi", ""}, {"garbage.avi", garbage}, {"text.avi", "not a movie at all\n"},
                               {"sound.avi", wave}, {"header.avi", good.substr(0, 64)}};
    const int held = OpenDescriptors();
    for (const Case& c : unopenable) {
        Put(std::string("AnimText/") + c.name, c.bytes);
        EXPECT_EQ(movie::Open((std::string("AnimText\\") + c.name).c_str()), nullptr) << c.name;
    }
    EXPECT_EQ(OpenDescriptors(), held) << "a file kept by an open that failed";
    EXPECT_EQ(movie::Open("AnimText\\missing.avi"), nullptr);
    EXPECT_EQ(movie::Open("AnimText"), nullptr);
    EXPECT_EQ(movie::Open(""), nullptr);
    // A FIFO is refused at once, not waited on, whether it stands at the movie's name or a playlist
    // in the movie's file names it: a movie is one file, and nothing it refers to is opened. Each
    // open runs in a child an alarm would end.
    ASSERT_EQ(::mkfifo((platform::files::GetRoot() + "/AnimText/fifo.avi").c_str(), 0666), 0);
    Put("AnimText/playlist.avi", "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\nfifo.avi\n#EXT-X-ENDLIST\n");
    Put("AnimText/concat.avi", "ffconcat version 1.0\nfile fifo.avi\n");
    for (const char* name : {"AnimText\\fifo.avi", "AnimText\\playlist.avi", "AnimText\\concat.avi"}) {
        const pid_t child = ::fork();
        if (child == 0) {
            ::alarm(20);
            ::_exit(movie::Open(name) == nullptr ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << name << ": status " << status;
    }

    // Cut files: what still decodes is the right frame, what is gone gives no picture. Cutting
    // 100 bytes loses only the index at the end; half the file keeps its first frames.
    for (size_t cut : {good.size() / 2, good.size() - 100, size_t(2000)}) {
        Put("AnimText/cut.avi", good.substr(0, cut));
        movie::Stream* stream = movie::Open("AnimText\\cut.avi");
        if (stream == nullptr) continue;
        const int64_t order[] = {0, 1, 40, 63, 2, 30, 62, 0, 5};
        for (int64_t n : order) {
            const int shown = NumberShown(stream, n);
            EXPECT_TRUE(shown == n || shown == -1) << "cut at " << cut << ", frame " << n << " shows " << shown;
        }
        movie::Close(stream);
    }
    Put("AnimText/half.avi", good.substr(0, good.size() / 2));
    movie::Stream* half = movie::Open("AnimText\\half.avi");
    ASSERT_NE(half, nullptr);
    const int64_t order[] = {3, 63, 0, 62, 5};
    const int want[] = {3, -1, 0, -1, 5};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(NumberShown(half, order[i]), want[i]) << order[i];
    movie::Close(half);
}

// What a test puts at a movie's name once its file is open and checked.
enum class Swap { Fifo, Nothing, OtherMovie };
Swap SwapTo = Swap::Nothing;

void SwapAtName(const char*) {
    const std::string folder = platform::files::GetRoot() + "/AnimText/";
    ::unlink((folder + "count.avi").c_str());
    if (SwapTo == Swap::Fifo) ::mkfifo((folder + "count.avi").c_str(), 0666);
    if (SwapTo == Swap::OtherMovie) ::rename((folder + "other.avi").c_str(), (folder + "count.avi").c_str());
}

TEST_F(MovieFiles, TheFileCheckedIsTheFilePlayedWhateverIsPutAtItsNameThen) {
    // Once the file is checked, the library reads it and nothing else: a FIFO put at the name
    // cannot hold the open, a removed name does not stop the movie, and another movie at the
    // name is not the one played. Each runs in a child an alarm ends, so a library that opened
    // the FIFO would fail the test rather than hang it. MPEG-4 with a key frame every 16 frames
    // makes the jumps below seek in the file.
    struct Case { Swap swap; const char* what; };
    const Case cases[] = {{Swap::Fifo, "a FIFO"}, {Swap::Nothing, "nothing"}, {Swap::OtherMovie, "another movie"}};
    for (const Case& c : cases) {
        std::remove((root + "/AnimText/count.avi").c_str());  // the FIFO an earlier case left
        ASSERT_NO_FATAL_FAILURE(WriteCounter("AnimText\\count.avi", movie::Codec::Mpeg4, 16));
        ASSERT_TRUE(movie::WriteMovie("AnimText\\other.avi", 32, 16, 25, 3, PaintNumber, nullptr));
        SwapTo = c.swap;
        const pid_t child = ::fork();
        if (child == 0) {
            ::alarm(20);
            movie::SetMovieOpenedHook(SwapAtName);
            movie::Stream* stream = movie::Open("AnimText\\count.avi");
            if (stream == nullptr) ::_exit(2);
            if (movie::Length(stream) != Frames || movie::Info(stream).width != 160) ::_exit(3);
            for (int64_t n : {0, 63, 5, 40, 17, 1}) {
                if (NumberShown(stream, n) != n) ::_exit(4);
            }
            movie::Close(stream);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << c.what << " at the name: " << (WIFSIGNALED(status) ? "killed by signal " : "exit ")
            << (WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
    }
}

TEST_F(MovieFiles, ManyStreamsPlayAtOnce) {
    WriteCounter("AnimText\\jpeg.avi");
    WriteCounter("AnimText\\mpeg4.avi", movie::Codec::Mpeg4, 16);
    const int held = OpenDescriptors();
    movie::Stream* streams[18];
    for (int i = 0; i < 18; ++i) {
        streams[i] = movie::Open(i % 2 ? "AnimText\\mpeg4.avi" : "AnimText\\jpeg.avi");
        ASSERT_NE(streams[i], nullptr) << i;
    }
    for (int step = 0; step < 8; ++step) {
        for (int i = 0; i < 18; ++i) {
            const int64_t n = (i * 7 + step * (i % 3 + 1)) % Frames;
            EXPECT_EQ(NumberShown(streams[i], n), n) << "stream " << i << " step " << step;
        }
    }
    for (movie::Stream* s : streams) movie::Close(s);
    EXPECT_EQ(OpenDescriptors(), held) << "a file kept by a closed stream";
}

TEST_F(MovieFiles, WritingIsRepeatableAndRefusesBadArguments) {
    ASSERT_TRUE(movie::WriteMovie("AnimText\\a.avi", 160, 120, 25, 10, PaintNumber, nullptr));
    ASSERT_TRUE(movie::WriteMovie("AnimText\\b.avi", 160, 120, 25, 10, PaintNumber, nullptr));
    EXPECT_EQ(Bytes("AnimText/a.avi"), Bytes("AnimText/b.avi"));

    struct Case { int width, height, fps, frames; movie::PaintFrame paint; };
    const Case bad[] = {{0, 120, 25, 10, PaintNumber},  {160, 0, 25, 10, PaintNumber},
                        {movie::MaxWriteSize + 1, 120, 25, 10, PaintNumber},
                        {160, 120, 0, 10, PaintNumber}, {160, 120, 25, 0, PaintNumber},
                        {160, 120, 25, 10, nullptr}};
    for (const Case& c : bad) {
        EXPECT_FALSE(movie::WriteMovie("AnimText\\bad.avi", c.width, c.height, c.fps, c.frames, c.paint, nullptr));
        EXPECT_EQ(Bytes("AnimText/bad.avi"), "");
    }
    EXPECT_FALSE(movie::WriteMovie("NoSuchFolder\\x.avi", 16, 16, 25, 1, PaintNumber, nullptr));
}

// Synthetic movies of the headless backend.
class HeadlessMovies : public ::testing::Test {
protected:
    void SetUp() override { movie::UseHeadless(); }
    void TearDown() override { movie::UseReal(); }
};

TEST_F(HeadlessMovies, PlaySyntheticFramesByName) {
    movie::SyntheticMovie clip;
    clip.width = 8;
    clip.height = 4;
    clip.length = 3000;
    clip.rate = 30000;
    clip.scale = 1001;
    movie::AddHeadlessMovie("AnimBack\\Loop.avi", clip);
    movie::Stream* stream = movie::Open("animback/LOOP.AVI");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(movie::Open("AnimBack\\other.avi"), nullptr);
    const movie::StreamInfo info = movie::Info(stream);
    EXPECT_EQ(info.rate, 30000u);
    EXPECT_EQ(info.scale, 1001u);
    EXPECT_EQ(info.width, 8);
    EXPECT_EQ(movie::Length(stream), 3000);
    // The default picture's RGB565 pixel is the frame number.
    for (int n : {0, 1, 31, 32, 2047, 2048, 2999}) {
        const uint8_t* p = movie::GetFrame(stream, n);
        ASSERT_NE(p, nullptr) << n;
        const int pixel = (p[0] & 0xF8) << 8 | (p[1] & 0xFC) << 3 | p[2] >> 3;
        EXPECT_EQ(pixel, n);
        EXPECT_EQ(p[8 * 4 * 3 - 3], p[0]);
    }
    EXPECT_EQ(movie::GetFrame(stream, 3000), nullptr);
    EXPECT_EQ(movie::GetFrame(stream, -1), nullptr);
    EXPECT_EQ(movie::HeadlessOpenStreams(), 1);
    movie::Close(stream);
    EXPECT_EQ(movie::HeadlessOpenStreams(), 0);
}

TEST_F(HeadlessMovies, PaintersCutFilesAndUnusableRates) {
    movie::SyntheticMovie cut;
    cut.length = 64;
    cut.readableFrames = 10;
    cut.paint = PaintNumber;
    cut.scale = 0;
    movie::AddHeadlessMovie("AnimText\\cut.avi", cut);
    movie::Stream* stream = movie::Open("AnimText\\cut.avi");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(movie::Info(stream).rate, 0u);
    EXPECT_EQ(NumberShown(stream, 9), 9);
    EXPECT_EQ(NumberShown(stream, 10), -1);
    EXPECT_EQ(NumberShown(stream, 3), 3);
    movie::Close(stream);

    movie::SyntheticMovie huge;
    huge.width = 1 << 16;
    huge.height = 1 << 16;
    movie::AddHeadlessMovie("AnimText\\huge.avi", huge);
    EXPECT_EQ(movie::Open("AnimText\\huge.avi"), nullptr);
}
