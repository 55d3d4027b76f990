#include <FL/Enumerations.H>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/media.h"
#include "engine/movies.h"
#include "engine/show.h"
#include "engine/soundanalysis.h"
#include "harness.h"
#include "musicplayer/musicplayer.h"
#include "platform/sound/sound.h"
#include "program/mainloop.h"

namespace sound = platform::sound;
using musicplayer::NoMusic;

namespace {

constexpr int Block = sound::BlockFrames;

// A stage folder with a MUSIC folder, and musicstage started in it on the manual sound device.
// Nothing moves the device but Pump, so a track plays only as far as a test pumps it.
class MusicFolder : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return h.Stage() + "/MUSIC/" + name; }
    void MakeFolder() { ::mkdir((h.Stage() + "/MUSIC").c_str(), 0755); }
    void RemoveFolder() { std::filesystem::remove_all(h.Stage() + "/MUSIC"); }

    // The decoder reads a file by its content, so a 16-bit WAV file named "*.mp3" plays exactly
    // these samples; the tests that need exact values use one.
    void WriteSamples(const std::string& name, const std::vector<int16_t>& samples) {
        MakeFolder();
        SF_INFO info{};
        info.samplerate = 44100;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* file = sf_open(Path(name).c_str(), SFM_WRITE, &info);
        ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
        sf_writef_short(file, samples.data(), static_cast<sf_count_t>(samples.size()));
        sf_close(file);
    }
    void WriteConstant(const std::string& name, int16_t value, int frames = 8 * Block) {
        WriteSamples(name, std::vector<int16_t>(frames, value));
    }
    // A real MP3 file holding a tone.
    void WriteMp3(const std::string& name, double hz, double seconds) {
        MakeFolder();
        SF_INFO info{};
        info.samplerate = 44100;
        info.channels = 1;
        info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
        SNDFILE* file = sf_open(Path(name).c_str(), SFM_WRITE, &info);
        ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
        std::vector<float> tone(static_cast<size_t>(44100 * seconds));
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = static_cast<float>(0.8 * std::sin(2 * M_PI * hz * i / 44100.0));
        sf_writef_float(file, tone.data(), static_cast<sf_count_t>(tone.size()));
        sf_close(file);
    }
    void WriteGarbage(const std::string& name) {
        MakeFolder();
        FILE* file = std::fopen(Path(name).c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fputs("not a sound file at all", file);
        std::fclose(file);
    }

    // Started with the show running, no page pending and no key delay.
    void Start() {
        h.Start(musicplayer::Source);
        ui::PendingCommand = ui::NoCommand;
        ui::ActionDelay = 0;
    }
    void Press(int key) {
        ui::ActionDelay = 0;
        h.HoldKey(key).RunPasses(1).ReleaseAll();
    }
    // The first left sample of the next block.
    int16_t NextSample() {
        sound::ManualPump(1);
        return sound::ManualOutput()[0];
    }
    static std::string Playing() { return media::PathBuffer; }

    Harness h;
};

}  // namespace

TEST_F(MusicFolder, EmptyOrMissingFolderPlaysNothingWithoutError) {
    struct Case { const char* name; bool folder; std::vector<std::string> files; };
    const Case cases[] = {
        {"missing", false, {}}, {"empty", true, {}}, {"other files only", true, {"song.wav", "notes.txt"}}};
    for (const Case& c : cases) {
        Harness fresh;  // every module afresh, in the same stage folder
        RemoveFolder();
        if (c.folder) MakeFolder();
        for (const std::string& file : c.files) WriteConstant(file, 1000);
        h.Start(musicplayer::Source);
        EXPECT_EQ(NoMusic, 1) << c.name;
        EXPECT_FALSE(sound::FSOUND_IsPlaying(0)) << c.name;
        EXPECT_NO_THROW(h.RunPasses(250)) << c.name;
        Press(FL_BackSpace);
        Press(' ');
        Press(' ');
        EXPECT_FALSE(sound::FSOUND_IsPlaying(0)) << c.name;
        EXPECT_EQ(NextSample(), 0) << c.name;
        mainloop::Exit();
    }
}

TEST_F(MusicFolder, OneFileReplaysAHundredPassesAfterItEnds) {
    WriteMp3("only.mp3", 440, 0.1);
    Start();
    ASSERT_EQ(NoMusic, 0);
    EXPECT_EQ(Playing(), "MUSIC\\only.mp3");
    EXPECT_TRUE(sound::FSOUND_IsPlaying(0));
    int blocks = 0;
    while (sound::FSOUND_IsPlaying(0) && blocks < 20) {
        sound::ManualPump(1);
        ++blocks;
    }
    ASSERT_FALSE(sound::FSOUND_IsPlaying(0));
    h.RunPasses(99);
    EXPECT_FALSE(sound::FSOUND_IsPlaying(0));
    EXPECT_EQ(musicplayer::TrackGap, 1);
    h.RunPasses(1);
    EXPECT_TRUE(sound::FSOUND_IsPlaying(0));
    EXPECT_EQ(Playing(), "MUSIC\\only.mp3");
    EXPECT_EQ(musicplayer::TrackGap, musicplayer::GapPasses);
    int loud = 0;
    for (int b = 0; b < 3; ++b) {
        sound::ManualPump(1);
        for (int i = 0; i < 2 * Block; ++i) loud += std::abs(sound::ManualOutput()[i]) > 8000;
    }
    EXPECT_GT(loud, 1000);  // played again from the start
}

TEST_F(MusicFolder, BackSpaceMovesToTheNextTrackAndWraps) {
    WriteConstant("a.mp3", 1000);
    WriteConstant("B.mp3", 2000);
    WriteConstant("c.MP3", 3000);
    Start();
    struct Step { const char* file; int16_t sample; };
    const Step steps[] = {{"a.mp3", 1000}, {"B.mp3", 2000}, {"c.MP3", 3000}, {"a.mp3", 1000}, {"B.mp3", 2000}};
    for (const Step& s : steps) {
        EXPECT_EQ(Playing(), std::string("MUSIC\\") + s.file);
        EXPECT_EQ(NextSample(), s.sample) << s.file;
        Press(FL_BackSpace);
    }
}

TEST_F(MusicFolder, SpaceStopsTheMusicAndResumesItWhereItStopped) {
    std::vector<int16_t> ramp(8 * Block);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int16_t>(i);
    WriteSamples("ramp.mp3", ramp);
    Start();
    EXPECT_EQ(NextSample(), 0);
    EXPECT_EQ(NextSample(), Block);
    Press(' ');
    EXPECT_EQ(ui::OutputFrozen, 1);
    EXPECT_FALSE(sound::FSOUND_IsPlaying(0));
    EXPECT_EQ(NextSample(), 0);
    h.RunPasses(150);  // frozen: the silence is not counted
    EXPECT_EQ(musicplayer::TrackGap, musicplayer::GapPasses);
    Press(' ');
    EXPECT_EQ(ui::OutputFrozen, 0);
    EXPECT_EQ(NextSample(), 2 * Block);
    EXPECT_EQ(Playing(), "MUSIC\\ramp.mp3");
}

// A file that does not open, or whose name does not fit the path buffer after "MUSIC\", is passed
// over; the folder is searched in name order.
TEST_F(MusicFolder, FilesThatCannotPlayArePassedOver) {
    const std::string fits = std::string(249 - 4, 'f') + ".mp3";   // "MUSIC\" + 249 + zero: 256
    const std::string tooLong = std::string(250 - 4, 'e') + ".mp3";
    struct File { std::string name; bool good; };
    struct Case { std::vector<File> files; std::vector<std::string> plays; };  // at start, then after each BackSpace
    const Case cases[] = {
        {{{"a.mp3", false}, {"b.mp3", true}}, {"b.mp3", "b.mp3"}},
        {{{"a.mp3", true}, {"b.mp3", false}, {"c.mp3", true}}, {"a.mp3", "c.mp3", "a.mp3"}},
        {{{tooLong, true}, {fits, true}}, {fits, fits}},
        {{{"a.mp3", false}, {"b.mp3", false}}, {}},  // nothing plays: no music
    };
    for (const Case& c : cases) {
        Harness fresh;  // every module afresh, in the same stage folder
        RemoveFolder();
        for (const File& f : c.files) {
            if (f.good) WriteConstant(f.name, 1000);
            else WriteGarbage(f.name);
        }
        Start();
        EXPECT_EQ(NoMusic, c.plays.empty() ? 1 : 0);
        for (const std::string& name : c.plays) {
            EXPECT_EQ(Playing(), "MUSIC\\" + name);
            EXPECT_EQ(NextSample(), 1000) << name;
            Press(FL_BackSpace);
        }
        mainloop::Exit();
    }
}

TEST_F(MusicFolder, FolderWithNothingLeftToPlayEndsTheRunWithMp3Failed) {
    WriteConstant("a.mp3", 1000);
    Start();
    ASSERT_EQ(NoMusic, 0);
    ASSERT_EQ(::unlink(Path("a.mp3").c_str()), 0);
    WriteGarbage("b.mp3");
    int code = 0;
    try {
        Press(FL_BackSpace);
    } catch (int thrown) {
        code = thrown;
    }
    EXPECT_EQ(code, 0x2005);
    EXPECT_EQ(ui::OutputFrozen, 1);
    EXPECT_EQ(musicplayer::MusicStream, sound::Stream::None);
}

TEST_F(MusicFolder, InputLevelSetsTheMasterVolume) {
    WriteConstant("a.mp3", 1000, 64 * Block);
    Start();
    struct Case { int level; int16_t want; };
    const Case cases[] = {{128, 501}, {0, 0}, {252, 988}, {255, 1000}};
    for (const Case& c : cases) {
        musicplayer::Source.SetInputLevel(c.level);
        EXPECT_EQ(NextSample(), c.want) << c.level;
    }
}

TEST_F(MusicFolder, MusicReachesTheSensors) {
    WriteMp3("bass.mp3", 80, 1.0);
    Start();
    h.RunPasses(1);
    EXPECT_EQ(analysis::SensorLevels.BassLevel, 0);
    sound::ManualPump(4);
    h.RunPasses(1);
    EXPECT_GT(analysis::SensorLevels.BassLevel, 0);
}

TEST_F(MusicFolder, ExitStopsAndClosesTheMusicAndTheSoundtracks) {
    WriteConstant("a.mp3", 1000);
    ::mkdir((h.Stage() + "/AnimBack").c_str(), 0755);
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open((h.Stage() + "/AnimBack/clip.wav").c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr);
    const std::vector<int16_t> samples(8 * Block, 500);
    sf_writef_short(file, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(file);
    Start();
    ASSERT_TRUE(movies::PlaySoundtrackStream("AnimBack\\clip.avi", 0));
    EXPECT_TRUE(sound::FSOUND_IsPlaying(1));
    // A soundtrack whose stop fails (its stream already gone) is still closed and forgotten.
    movies::SoundtrackOpen[5] = 1;
    movies::SoundtrackStreams[5] = sound::Stream::None;
    mainloop::Exit();
    EXPECT_EQ(movies::SoundtrackOpen[5], 0);
    EXPECT_EQ(musicplayer::MusicStream, sound::Stream::None);
    EXPECT_EQ(movies::SoundtrackOpen[1], 0);
    EXPECT_EQ(movies::SoundtrackStreams[1], sound::Stream::None);
    EXPECT_FALSE(sound::FSOUND_IsPlaying(0));
    EXPECT_TRUE(sound::FSOUND_Init(44100, 24, 0));  // the library was closed, so it starts again
}

// The demo track of the stage folder the build generates: musicstage finds and plays it, and the
// bass level follows its kick drum, whose beat repeats every half second (120 beats a minute).
// Runs where the build made the folder (beside the tests); reads it only.
TEST(GeneratedStage, DemoTrackDrivesTheBassLevelAtItsTempo) {
    struct stat st;
    if (::stat("stage/MUSIC/demo-120bpm.mp3", &st) != 0) GTEST_SKIP() << "no generated stage folder beside the tests";
    platform::files::SetRoot("stage");
    std::vector<double> levels;
    {
        Harness h;
        h.Start(musicplayer::Source);
        EXPECT_EQ(NoMusic, 0);
        EXPECT_STREQ(media::PathBuffer, "MUSIC\\demo-120bpm.mp3");
        for (int pass = 0; pass < 8 * 44100 / Block; ++pass) {  // eight seconds, a block a pass
            sound::ManualPump(1);
            h.RunPasses(1);
            levels.push_back(analysis::SensorLevels.BassLevel);
        }
    }
    platform::files::SetRoot("");
    // The level's autocorrelation over lags of 0.3 to 0.75 s peaks at the beat: 0.5 s is 21.5 blocks.
    double mean = 0;
    for (double v : levels) mean += v / levels.size();
    int best = 0;
    double bestScore = -1e300;
    for (int lag = 13; lag <= 32; ++lag) {
        double score = 0;
        for (size_t i = lag; i < levels.size(); ++i) score += (levels[i] - mean) * (levels[i - lag] - mean);
        if (score > bestScore) {
            bestScore = score;
            best = lag;
        }
    }
    EXPECT_GE(best, 21);
    EXPECT_LE(best, 22);
}
