#include <FL/Enumerations.H>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/media.h"
#include "engine/movies.h"
#include "engine/show.h"
#include "engine/soundanalysis.h"
#include "harness.h"
#include "musicplayer/musicplayer.h"
#include "platform/sound/sound.h"
#include "program/mainloop.h"
#include "soundfilespy.h"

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
    // The soundtrack of the movie "AnimBack\clip.avi": a WAV file of the value 500.
    void WriteClipSoundtrack() {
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
    }
    // `bytes` random bytes, which the decoder takes long to refuse.
    void WriteRandom(const std::string& name, size_t bytes, unsigned seed) {
        MakeFolder();
        std::mt19937 random(seed);
        std::vector<char> data(bytes);
        for (char& c : data) c = static_cast<char>(random());
        FILE* file = std::fopen(Path(name).c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(data.data(), 1, data.size(), file);
        std::fclose(file);
    }
    // Runs passes while the next track is being looked for: until channel 0 plays or the folder
    // is known to hold nothing that plays.
    void RunUntilPlaying(int passes = 20) {
        for (int i = 0; i < passes && !NoMusic && !sound::FSOUND_IsPlaying(0); ++i) h.RunPasses(1);
    }

    // With the readers' threads: passes until a track change has found its track and played it,
    // or ten seconds have gone.
    bool RunUntilFound() {
        for (int i = 0; i < 2000 && musicplayer::TrackChange; ++i) {
            h.RunPasses(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return musicplayer::TrackChange == 0;
    }
    // With the readers' threads: passes until an open of a sound file is held (the pass that
    // takes the folder's listing asks for the first file), or ten seconds have gone.
    bool RunUntilHeld() {
        for (int i = 0; i < 2000 && !soundfilespy::WaitForHeld(1, std::chrono::milliseconds(0)); ++i) {
            h.RunPasses(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return soundfilespy::WaitForHeld(1, std::chrono::milliseconds(0));
    }
    // Shift+Escape and the exit steps, as the main loop takes them.
    void Quit() {
        h.HoldKey(FL_Shift_L).HoldKey(FL_Escape).RunPasses(1).ReleaseAll();
        EXPECT_EQ(ui::QuitRequest, 1);
        mainloop::Exit();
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
    // Standard error, captured since CaptureStderr, named no file as one that will not play.
    static void ExpectNoFileRefused() {
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said.find("Could not play"), std::string::npos) << said;
    }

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
    const Step steps[] = {{"a.mp3", 1000}, {"B.mp3", 2000}, {"c.MP3", 3000}};
    // Round after round: each wrap lists the folder again, and each listing is let go once its
    // names are in, so there is never a round the folder cannot be listed.
    for (int round = 0; round < 2 * sound::MaxListings; ++round) {
        for (const Step& s : steps) {
            EXPECT_EQ(Playing(), std::string("MUSIC\\") + s.file) << round;
            EXPECT_EQ(NextSample(), s.sample) << s.file << " " << round;
            Press(FL_BackSpace);
        }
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
// over; the folder is searched in name order. A file that will not play costs the search a pass.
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
        RunUntilPlaying();
        EXPECT_EQ(NoMusic, c.plays.empty() ? 1 : 0);
        for (const std::string& name : c.plays) {
            EXPECT_EQ(Playing(), "MUSIC\\" + name);
            EXPECT_EQ(NextSample(), 1000) << name;
            Press(FL_BackSpace);
            RunUntilPlaying();
        }
        mainloop::Exit();
    }
}

// A BackSpace pressed while the next track is looked for asks for nothing more: the track the
// search finds, past several files that do not play, plays from its start; a BackSpace once it
// plays skips it as before.
TEST_F(MusicFolder, BackSpaceDuringASearchLeavesTheFoundTrackPlaying) {
    WriteConstant("a.mp3", 1000);
    for (int i = 0; i < 4; ++i) WriteGarbage("bad" + std::to_string(i) + ".mp3");
    std::vector<int16_t> ramp(8 * Block);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int16_t>(100 + i);
    WriteSamples("z.mp3", ramp);
    Start();
    ASSERT_EQ(Playing(), "MUSIC\\a.mp3");
    Press(FL_BackSpace);
    ASSERT_FALSE(sound::FSOUND_IsPlaying(0));  // the search is under way
    Press(FL_BackSpace);
    RunUntilPlaying();
    h.RunPasses(3);
    EXPECT_EQ(Playing(), "MUSIC\\z.mp3");
    EXPECT_EQ(NextSample(), 100);
    EXPECT_EQ(NextSample(), 100 + Block);
    Press(FL_BackSpace);
    EXPECT_EQ(Playing(), "MUSIC\\a.mp3");
    EXPECT_EQ(NextSample(), 1000);
}

// A file that was a file when the search looked at it and a FIFO when its header is read holds
// nothing: it is named and passed over, the next track plays, and the exit returns.
TEST_F(MusicFolder, AFifoPutAtATrackNameBlocksNothing) {
    WriteGarbage("a0.mp3");
    WriteGarbage("a1.mp3");
    WriteConstant("b.mp3", 2000);
    WriteConstant("c.mp3", 3000);
    Start();  // a0.mp3 and a1.mp3 read and refused; b.mp3 checked, its header read on the next pass
    ASSERT_EQ(Playing(), "MUSIC\\b.mp3");
    ASSERT_FALSE(sound::FSOUND_IsPlaying(0));
    ASSERT_EQ(::unlink(Path("b.mp3").c_str()), 0);
    ASSERT_EQ(::mkfifo(Path("b.mp3").c_str(), 0644), 0);
    // Should the open wait for a writer, one comes after a few seconds (a writer's open that does
    // not wait succeeds only while a reader has the FIFO open or waits in its open).
    std::atomic<bool> done{false}, readerWaited{false};
    std::thread writer([&] {
        for (int i = 0; i < 300 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        while (!done && !readerWaited) {
            const int fd = ::open(Path("b.mp3").c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                readerWaited = true;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    testing::internal::CaptureStderr();
    RunUntilPlaying();
    EXPECT_EQ(Playing(), "MUSIC\\c.mp3");
    EXPECT_EQ(NextSample(), 3000);
    mainloop::Exit();
    done = true;
    writer.join();
    EXPECT_FALSE(readerWaited);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("Could not play " + Path("b.mp3") + ": it is not a regular file\n"), std::string::npos) << said;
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
        h.RunPasses(1);  // b.mp3 is tried on the pass of the change, found unplayable on the next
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
    WriteClipSoundtrack();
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

// A good track beside files that will not play: random bytes the decoder takes long to refuse, an
// empty file and a folder, all named "*.mp3". Each is opened at most once while it is unchanged
// and named once on standard error with its reason, no pass opens more than one file, so a track
// change never holds the picture still, and none costs the search more than one pass.
class UnplayableMusic : public MusicFolder {
protected:
    static constexpr int RandomFiles = 6;
    static constexpr int BadFiles = RandomFiles + 2;  // with the empty file and the folder
    static std::string RandomName(int i) { return "noise" + std::to_string(i) + ".mp3"; }

    void SetUp() override {
        WriteConstant("a.mp3", 1000, 64 * Block);
        for (int i = 0; i < RandomFiles; ++i) WriteRandom(RandomName(i), 20000, i + 1);
        FILE* empty = std::fopen(Path("empty.mp3").c_str(), "wb");
        std::fclose(empty);
        ::mkdir(Path("x.mp3").c_str(), 0755);
        soundfilespy::Clear();
        soundfilespy::Watch(std::this_thread::get_id());
    }
    void TearDown() override { soundfilespy::Watch(std::thread::id()); }
    static int Reads(const std::string& name) { return soundfilespy::Reads(name); }
    static int AllReads() { return soundfilespy::AllReads(); }
    static int ReadsOnProgramThread() { return soundfilespy::ReadsOnWatchedThread(); }
    // Each bad file named once, with its reason, in what was said.
    void ExpectEachNamedOnce(const std::string& said) {
        auto count = [&said](const std::string& text) {
            int n = 0;
            for (size_t at = said.find(text); at != std::string::npos; at = said.find(text, at + 1)) ++n;
            return n;
        };
        struct Named { std::string name; const char* reason; };
        std::vector<Named> named = {{"empty.mp3", "it is empty"}, {"x.mp3", "it is a folder"}};
        for (int i = 0; i < RandomFiles; ++i) named.push_back({RandomName(i), "not a sound file the decoder can read"});
        for (const Named& n : named)
            EXPECT_EQ(count("Could not play " + Path(n.name) + ": " + n.reason + "\n"), 1) << n.name << "\n" << said;
        EXPECT_EQ(count("Could not play"), static_cast<int>(named.size())) << said;
    }
};

TEST_F(UnplayableMusic, EachPassOpensAtMostOneFileAndEachBadFileOnce) {
    testing::internal::CaptureStderr();
    // Start-up opens at most the first file and the next; then a file a pass.
    Start();
    EXPECT_LE(AllReads(), 2);
    RunUntilPlaying();
    EXPECT_EQ(Playing(), "MUSIC\\a.mp3");
    EXPECT_TRUE(sound::FSOUND_IsPlaying(0));
    for (int round = 0; round < 3; ++round) {
        if (round == 2) WriteRandom(RandomName(0), 20001, 99);  // changed: tried again
        musicplayer::SkipTrack();
        int passes = 0;
        for (; passes == 0 || (passes < 3 * RandomFiles && !sound::FSOUND_IsPlaying(0)); ++passes) {
            const int before = AllReads();
            h.RunPasses(1);
            EXPECT_LE(AllReads() - before, 1) << "round " << round << ", pass " << passes;
        }
        // A file that does not play costs no more than the pass that finds it will not, whether
        // it is read or known already; then a pass plays the track.
        EXPECT_LE(passes, BadFiles + 1) << round;
        EXPECT_EQ(Playing(), "MUSIC\\a.mp3") << round;
        EXPECT_EQ(NextSample(), 1000) << round;
    }
    ExpectEachNamedOnce(testing::internal::GetCapturedStderr());
    EXPECT_EQ(Reads(RandomName(0)), 2);
    for (int i = 1; i < RandomFiles; ++i) EXPECT_EQ(Reads(RandomName(i)), 1) << RandomName(i);
    EXPECT_EQ(Reads("empty.mp3"), 0);
    EXPECT_EQ(Reads("x.mp3"), 0);
}

// With the readers' threads, as in the programs, the program thread makes no storage call on the
// music folder at all: it neither lists it, nor resolves, checks or reads a file, at start-up or
// at a track change.
TEST_F(UnplayableMusic, TheProgramThreadMakesNoStorageCall) {
    testing::internal::CaptureStderr();
    sound::UseManual(true);
    soundfilespy::WatchCalls("/MUSIC");
    Start();
    // Passes until a track plays, each after the decoder has told what the last file opened is
    // (or the folder's listing has come), so that the count shows what the search costs, not how
    // fast the files are read.
    auto answered = [] {
        for (const musicplayer::OpenedTrack& track : musicplayer::OpenedTracks)
            if (track.stream != sound::Stream::None &&
                sound::FSOUND_Stream_GetOpenState(track.stream) == sound::StreamOpening)
                return false;
        std::vector<std::string> names;
        return musicplayer::MusicSearch.listing == sound::Listing::None ||
               sound::GetListing(musicplayer::MusicSearch.listing, names) != sound::StreamOpening;
    };
    auto runUntilPlaying = [&](const char* when, int maxPasses) {
        int passes = 0;
        for (; passes < 100 && (passes == 0 || !sound::FSOUND_IsPlaying(0)); ++passes) {
            h.RunPasses(1);
            for (int i = 0; i < 10000 && !answered(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(sound::FSOUND_IsPlaying(0)) << when;
        EXPECT_EQ(Playing(), "MUSIC\\a.mp3") << when;
        // A file that does not play costs no more than the pass that finds it will not.
        EXPECT_LE(passes, maxPasses) << when;
    };
    // The pass that takes the listing and opens the file, and the one that finds it ready.
    runUntilPlaying("start-up", 2);
    for (int round = 0; round < 3; ++round) {
        musicplayer::SkipTrack();
        // A pass a bad file, then the one that asks for the listing, the one that opens the track
        // and the one that finds it ready.
        runUntilPlaying("track change", BadFiles + 3);
    }
    EXPECT_EQ(NoMusic, 0);
    EXPECT_EQ(ReadsOnProgramThread(), 0);
    EXPECT_EQ(soundfilespy::CallsOnWatchedThread(), 0);
    for (int i = 0; i < RandomFiles; ++i) EXPECT_EQ(Reads(RandomName(i)), 1) << RandomName(i);
    mainloop::Exit();
    ExpectEachNamedOnce(testing::internal::GetCapturedStderr());
}

// With the readers' threads, as in the programs: a track change onto a track on slow storage
// (the reader's read of its first chunk held here) holds no pass, not even the one that plays
// the track found, and the track's sound starts at its first frame once the read returns.
TEST_F(MusicFolder, ATrackOnSlowStorageHoldsNoPassAndStartsAtItsFirstFrame) {
    WriteConstant("a.mp3", 1000, 2 * Block);  // read whole at once: no read of it is left to hold
    std::vector<int16_t> ramp(64 * Block);    // frame i holds i % 20000 + 1: never silent
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int16_t>(i % 20000 + 1);
    WriteSamples("b.mp3", ramp);
    sound::UseManual(true);
    Start();
    soundfilespy::FirstSound first;
    sound::FSOUND_DSP_SetActive(sound::FSOUND_DSP_Create(soundfilespy::FirstSoundTap, 0, &first), 1);
    // a.mp3 plays to its end.
    for (int i = 0; i < 5000 && !sound::FSOUND_IsPlaying(0); ++i) {
        h.RunPasses(1);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_EQ(Playing(), "MUSIC\\a.mp3");
    for (int i = 0; i < 5000 && sound::FSOUND_IsPlaying(0); ++i) std::this_thread::sleep_for(std::chrono::microseconds(200));
    ASSERT_FALSE(sound::FSOUND_IsPlaying(0));

    soundfilespy::ReleaseLater watchdog(8);  // a pass that waits for the read fails instead of hanging
    soundfilespy::HoldReads();
    first.armed.store(true);
    Press(FL_BackSpace);  // closes a.mp3 and opens b.mp3
    ASSERT_EQ(Playing(), "MUSIC\\b.mp3");
    ASSERT_TRUE(soundfilespy::WaitForHeldRead());  // b.mp3's header is read; its first chunk is held
    // The pass that finds b.mp3 ready plays it, and passes go on meanwhile.
    for (int i = 0; i < 50 && !sound::FSOUND_IsPlaying(0); ++i) {
        h.RunPasses(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    h.RunPasses(10);
    EXPECT_TRUE(sound::FSOUND_IsPlaying(0));
    EXPECT_EQ(musicplayer::TrackChange, 0);
    // All of it while the read is still held.
    EXPECT_TRUE(soundfilespy::WaitForHeldRead(std::chrono::milliseconds(0)));
    EXPECT_EQ(first.sample.load(), 0);
    soundfilespy::Release();
    for (int i = 0; i < 5000 && first.sample.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(first.sample.load(), 1);
    mainloop::Exit();
}

// With the readers' threads, as in the programs, a slide's soundtrack starts without a storage
// call on the program thread: the decoder resolves its name, checks it and reads its header, and
// its channel plays it once decoded. A movie without a soundtrack costs the program thread no call
// either, and plays nothing.
TEST_F(MusicFolder, ASoundtrackStartsWithoutAStorageCallOnTheProgramThread) {
    WriteConstant("a.mp3", 1000);
    WriteClipSoundtrack();
    sound::UseManual(true);
    Start();
    soundfilespy::Clear();
    soundfilespy::Watch(std::this_thread::get_id());
    soundfilespy::WatchCalls("/AnimBack");
    ASSERT_TRUE(movies::PlaySoundtrackStream("AnimBack\\clip.avi", 0));
    EXPECT_TRUE(sound::FSOUND_IsPlaying(1));
    movies::PlaySoundtrackStream("AnimBack\\silent.avi", 1);
    for (int i = 0; i < 5000 && soundfilespy::Reads("clip.wav") == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (int i = 0; i < 5000 && sound::FSOUND_IsPlaying(2); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(sound::FSOUND_IsPlaying(2));
    soundfilespy::Watch(std::thread::id());
    EXPECT_EQ(soundfilespy::Reads("clip.wav"), 1);
    EXPECT_EQ(soundfilespy::ReadsOnWatchedThread(), 0);
    EXPECT_EQ(soundfilespy::CallsOnWatchedThread(), 0);
    mainloop::Exit();
}

// With the readers' threads, as in the programs: at a track change a storage call that does not
// answer (held here, as on a hung network mount) holds no pass and not the quit key, and the exit
// waits for none. A next file whose check does not answer keeps the music waiting no longer than
// the storage wait: the file after it plays, and BackSpace skips as before. A folder whose listing does not answer
// leaves the music silent meanwhile.
TEST_F(MusicFolder, ATrackChangeWaitsForNoStorageCallThatDoesNotAnswer) {
    struct Case { const char* what; std::vector<std::string> files; const char* call; const char* marker; const char* next; };
    const Case cases[] = {
        {"the listing at the folder's end", {"a.mp3"}, "opendir", "/MUSIC", nullptr},
        {"the next file's check", {"a.mp3", "b.mp3", "c.mp3"}, "stat", "b.mp3", "c.mp3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness fresh;  // every module afresh, in the same stage folder
        RemoveFolder();
        for (const std::string& file : c.files) WriteConstant(file, 1000, 64 * Block);
        sound::UseManual(true);
        sound::ManualSetStorageWait(200);
        Start();
        ASSERT_TRUE(RunUntilFound());
        ASSERT_EQ(Playing(), "MUSIC\\a.mp3");
        testing::internal::CaptureStderr();
        {
            soundfilespy::ReleaseLater watchdog(10);  // a pass that waits for the call fails instead of hanging
            soundfilespy::Watch(std::this_thread::get_id());
            soundfilespy::WatchCalls("/MUSIC");
            soundfilespy::HoldCalls(c.call, c.marker);
            Press(FL_BackSpace);
            ASSERT_TRUE(soundfilespy::WaitForHeldCalls(1));
            h.RunPasses(20);
            if (c.next) {
                EXPECT_TRUE(RunUntilFound());
                EXPECT_EQ(Playing(), std::string("MUSIC\\") + c.next);
                Press(FL_BackSpace);  // wraps to the first file
                EXPECT_TRUE(RunUntilFound());
                EXPECT_EQ(Playing(), "MUSIC\\a.mp3");
            } else {
                EXPECT_EQ(musicplayer::TrackChange, 1);
                EXPECT_FALSE(sound::FSOUND_IsPlaying(0));
            }
            Quit();
            EXPECT_TRUE(soundfilespy::WaitForHeldCalls(1, std::chrono::milliseconds(0)));  // still held
            soundfilespy::Watch(std::thread::id());
            EXPECT_EQ(soundfilespy::CallsOnWatchedThread(), 0);
        }
        testing::internal::GetCapturedStderr();
    }
}

// Makes each call named `call` on a path that holds `marker` take `delay`, as slow storage does,
// for as long as it lives.
class SlowCalls {
public:
    SlowCalls(const char* call, const char* marker, std::chrono::milliseconds delay)
        : thread_([this, call, marker, delay] {
              while (!done_) {
                  soundfilespy::HoldCalls(call, marker);
                  if (!soundfilespy::WaitForHeldCalls(1, std::chrono::milliseconds(5))) continue;
                  std::this_thread::sleep_for(delay);
                  soundfilespy::Release();
                  // Holding again before the released call has gone on would hold it once more.
                  for (int i = 0; i < 10000 && soundfilespy::WaitForHeldCalls(1, std::chrono::milliseconds(0)); ++i)
                      std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
              soundfilespy::Release();
          }) {}
    ~SlowCalls() {
        done_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// With the readers' threads: a first track whose storage never answers (its open held here) keeps
// neither the next track from playing, once it has been slow for the storage wait, nor BackSpace
// from skipping, nor the quit key from ending the run; and it is not taken for a file that will
// not play. Once its storage answers, though always late (every open of it slower than the wait),
// its answer is kept for its turn: the next round of the folder plays it at once.
TEST_F(MusicFolder, AFirstTrackWhoseStorageNeverAnswersLeavesTheOthersToPlayAndPlaysOnceItDoes) {
    WriteConstant("a.mp3", 1000, 64 * Block);
    WriteConstant("b.mp3", 2000, 64 * Block);
    WriteConstant("c.mp3", 3000, 64 * Block);
    sound::UseManual(true);
    sound::ManualSetStorageWait(200);
    testing::internal::CaptureStderr();
    soundfilespy::ReleaseLater watchdog(15);
    soundfilespy::HoldCalls("open", "a.mp3");
    Start();
    ASSERT_TRUE(soundfilespy::WaitForHeldCalls(1));
    Press(FL_BackSpace);  // while the first track is looked for: asks for nothing more
    EXPECT_TRUE(RunUntilFound());
    EXPECT_EQ(Playing(), "MUSIC\\b.mp3");
    Press(FL_BackSpace);
    EXPECT_TRUE(RunUntilFound());
    EXPECT_EQ(Playing(), "MUSIC\\c.mp3");
    Press(FL_BackSpace);  // from the first file again, which is still stuck: the next plays
    EXPECT_TRUE(RunUntilFound());
    EXPECT_EQ(Playing(), "MUSIC\\b.mp3");
    EXPECT_TRUE(soundfilespy::WaitForHeldCalls(1, std::chrono::milliseconds(0)));  // still held
    // The storage answers, late: a.mp3 is opened and kept, and the next round plays it at once.
    SlowCalls slow("open", "a.mp3", std::chrono::milliseconds(400));
    Press(FL_BackSpace);
    EXPECT_TRUE(RunUntilFound());
    EXPECT_EQ(Playing(), "MUSIC\\c.mp3");
    auto keptReady = [] {
        for (const musicplayer::OpenedTrack& track : musicplayer::OpenedTracks)
            if (track.name == "a.mp3" && sound::FSOUND_Stream_GetOpenState(track.stream) == sound::StreamReady) return true;
        return false;
    };
    for (int i = 0; i < 5000 && !keptReady(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(keptReady());
    Press(FL_BackSpace);
    EXPECT_TRUE(RunUntilFound());
    EXPECT_EQ(Playing(), "MUSIC\\a.mp3");
    Quit();
    ExpectNoFileRefused();
}

// The track of this name the search holds (asked for and not played), or null.
const musicplayer::OpenedTrack* Opened(const std::string& name) {
    for (const musicplayer::OpenedTrack& track : musicplayer::OpenedTracks)
        if (track.stream != sound::Stream::None && track.name == name) return &track;
    return nullptr;
}
bool ReadyToPlay(const std::string& name) {
    const musicplayer::OpenedTrack* track = Opened(name);
    return track && sound::FSOUND_Stream_GetOpenState(track->stream) == sound::StreamReady;
}
// Waits, running no pass, until the reader has opened the track, or ten seconds have gone.
bool WaitUntilReady(const std::string& name) {
    for (int i = 0; i < 10000 && !ReadyToPlay(name); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return ReadyToPlay(name);
}

// With the readers' threads: however many files never answer their open (held for good, before
// the one playable file), each costs the music the storage wait once, and the next round nothing
// (each is kept opening and passed over at once), up to one fewer than the sound layer's bound on
// readers that have not answered. At the bound (as many as the search has places), the search
// gives the first file's place up to the playable one, whose open waits for a reader until one of
// the stuck calls returns; then it plays. None ends the music or is taken for a file that will not
// play.
TEST_F(MusicFolder, OpensThatNeverAnswerCostTheStorageWaitEachUpToTheBound) {
    static_assert(musicplayer::MaxOpenedTracks == sound::MaxStuckReaders);
    for (const int stuck : {5, sound::MaxStuckReaders - 1, sound::MaxStuckReaders}) {
        SCOPED_TRACE(stuck);
        Harness fresh;  // every module afresh, in the same stage folder
        RemoveFolder();
        // Names of their own in each case, so that a reader left behind by the case before, should it
        // come to its open only now, is not held with them.
        const std::string prefix = "s" + std::to_string(stuck) + "-";
        auto name = [&](int i) { return prefix + std::to_string(i) + ".mp3"; };
        for (int i = 1; i <= stuck; ++i) WriteConstant(name(i), 1000, 64 * Block);
        WriteConstant("t.mp3", 2000, 64 * Block);
        sound::UseManual(true);
        sound::ManualSetStorageWait(50);
        testing::internal::CaptureStderr();
        {
            soundfilespy::ReleaseLater watchdog(40);
            soundfilespy::WatchCalls("");  // counts the calls from here on
            soundfilespy::HoldCalls("open", "/MUSIC/" + prefix);
            Start();
            if (stuck == sound::MaxStuckReaders) {
                sound::Stream first = sound::Stream::None;
                for (int i = 0; i < 2000 && !Opened("t.mp3"); ++i) {
                    if (const musicplayer::OpenedTrack* track = Opened(name(1))) first = track->stream;
                    EXPECT_NO_THROW(h.RunPasses(1));
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
                ASSERT_NE(Opened("t.mp3"), nullptr);
                EXPECT_EQ(Opened(name(1)), nullptr);
                // Its stream was closed, not forgotten open.
                ASSERT_NE(first, sound::Stream::None);
                EXPECT_EQ(sound::FSOUND_Stream_GetOpenState(first), sound::StreamFailed);
                h.RunPasses(20);
                EXPECT_EQ(musicplayer::TrackChange, 1);  // no reader for t.mp3 yet
                EXPECT_EQ(NoMusic, 0);
                soundfilespy::ReleaseCalls("/MUSIC/" + name(1));  // the stuck call of the file given up returns
            }
            EXPECT_TRUE(RunUntilFound());
            EXPECT_EQ(Playing(), "MUSIC\\t.mp3");
            // The next round costs the files still opening nothing: none is asked for again. At the
            // bound, the first file's storage has answered: it is asked for again, and plays.
            Press(FL_BackSpace);
            EXPECT_TRUE(RunUntilFound());
            if (stuck < sound::MaxStuckReaders) {
                EXPECT_EQ(Playing(), "MUSIC\\t.mp3");
                EXPECT_EQ(soundfilespy::CallsMade("open", "/MUSIC/" + prefix), stuck);
            } else {
                EXPECT_EQ(Playing(), "MUSIC\\" + name(1));
            }
            Quit();
        }
        ExpectNoFileRefused();
    }
}

// With the readers' threads: the folder plays in turn whenever its files answer. One file more
// than the search has places, their opens held: the last is asked for after all the others were
// slow, in place of the first (its open waiting for a reader while the sound layer's bound on
// readers that have not answered is reached). Once all but the first answer, the second plays (the first of them
// in turn, though not in the first place), then each of the others at once at its turn, as they
// are ready. The next round passes the first file over again (its storage still does not answer)
// and plays the second; the first, once it answers, is kept and plays at its turn in the round
// after, not before the third, whose turn comes first.
TEST_F(MusicFolder, FilesThatAnswerLatePlayInTurn) {
    std::vector<std::string> files;
    for (int i = 0; i <= musicplayer::MaxOpenedTracks; ++i) files.push_back(std::string(1, char('a' + i)) + ".mp3");
    for (size_t i = 0; i < files.size(); ++i) WriteConstant(files[i], int16_t(1000 * (i + 1)), 64 * Block);
    sound::UseManual(true);
    sound::ManualSetStorageWait(50);
    testing::internal::CaptureStderr();
    {
        soundfilespy::ReleaseLater watchdog(40);
        soundfilespy::HoldCalls("open", "/MUSIC/");
        Start();
        // The last file's open waits for a reader: the others' count up to the sound layer's bound.
        for (int i = 0; i < 2000 && !Opened(files.back()); ++i) {
            h.RunPasses(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_NE(Opened(files.back()), nullptr);
        ASSERT_EQ(Opened(files[0]), nullptr);  // given up for the last file, its reader left behind
        for (size_t i = 1; i < files.size(); ++i) {
            soundfilespy::ReleaseCalls("/MUSIC/" + files[i]);
            ASSERT_TRUE(WaitUntilReady(files[i])) << files[i];
        }
        std::vector<std::string> played;
        auto play = [&](bool skip) {
            if (skip) Press(FL_BackSpace);
            EXPECT_TRUE(RunUntilFound());
            played.push_back(Playing().substr(6));
        };
        play(false);
        for (size_t i = 2; i < files.size(); ++i) {
            Press(FL_BackSpace);
            EXPECT_EQ(musicplayer::TrackChange, 0) << "ready at its turn, " << files[i] << " plays on the pass of the change";
            played.push_back(Playing().substr(6));
        }
        play(true);
        soundfilespy::ReleaseCalls("/MUSIC/" + files[0]);
        ASSERT_TRUE(WaitUntilReady(files[0]));
        for (size_t i = 0; i < files.size(); ++i) play(true);
        // The second file on: the first passed over in the first two rounds, played in the third.
        std::vector<std::string> want(files.begin() + 1, files.end());
        want.insert(want.end(), files.begin() + 1, files.end());
        want.push_back(files[0]);
        want.push_back(files[1]);
        EXPECT_EQ(played, want);
        Quit();
    }
    ExpectNoFileRefused();
}

// With the readers' threads: every open of the eight files of the folder answers only once it is
// slower than the storage wait (each held until then, and answered in the order asked for, as on
// storage that is slow alike for every file). Round after round the eight play in folder order,
// each once, a BackSpace as soon as each plays.
TEST_F(MusicFolder, WhenEveryOpenIsSlowerThanTheWaitTheFolderPlaysInOrder) {
    std::vector<std::string> files;
    for (char c = 'a'; c <= 'h'; ++c) files.push_back(std::string(1, c) + ".mp3");
    for (const std::string& file : files) WriteConstant(file, 1000, 64 * Block);
    sound::UseManual(true);
    sound::ManualSetStorageWait(30);
    testing::internal::CaptureStderr();
    {
        soundfilespy::ReleaseLater watchdog(60);
        soundfilespy::HoldCalls("open", "/MUSIC/");
        Start();
        std::vector<std::string> played;
        for (int pass = 0; pass < 20000 && played.size() < 2 * files.size(); ++pass) {
            if (!musicplayer::TrackChange) {
                played.push_back(Playing().substr(6));
                Press(FL_BackSpace);
            }
            h.RunPasses(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // The storage answers the slow open asked for first, and nothing else until it has.
            const musicplayer::OpenedTrack* first = nullptr;
            for (const musicplayer::OpenedTrack& track : musicplayer::OpenedTracks)
                if (track.stream != sound::Stream::None && sound::OpenIsSlow(track.stream) &&
                    (!first || track.asked < first->asked))
                    first = &track;
            if (!first) continue;
            const std::string name = first->name;
            soundfilespy::ReleaseCalls("/MUSIC/" + name);
            ASSERT_TRUE(WaitUntilReady(name)) << name;
            soundfilespy::HoldCalls("open", "/MUSIC/");  // its next open is slow again
        }
        std::vector<std::string> want = files;
        want.insert(want.end(), files.begin(), files.end());
        EXPECT_EQ(played, want);
        Quit();
    }
    ExpectNoFileRefused();
}

// With the readers' threads: an error of the moment fails that open only. Each file of the folder
// failing once (its open or its header read meeting EIO), the folder's listing failing once, or
// one stream finding no memory for its decoding buffers, at start-up or at a BackSpace: no music
// error, the show is not left silent, and a track plays, the folder tried again from its first
// file where every file failed.
TEST_F(MusicFolder, AnErrorOfTheMomentFailsThatOpenOnly) {
    struct Case { const char* what; const char* call; int error; bool atStart; };
    const Case cases[] = {
        {"EIO on every file's open, at start-up", "open", EIO, true},
        {"EIO on every file's open, at BackSpace", "open", EIO, false},
        {"EIO on every file's header read, at start-up", "pread", EIO, true},
        {"EIO on every file's header read, at BackSpace", "pread", EIO, false},
        {"no memory for a decoding buffer, at start-up", "buffers", ENOMEM, true},
        {"no memory for a decoding buffer, at BackSpace", "buffers", ENOMEM, false},
        {"EIO on the folder's listing, at start-up", "opendir", EIO, true},
    };
    const std::vector<std::string> files = {"a.mp3", "b.mp3", "c.mp3"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness fresh;  // every module afresh, in the same stage folder
        RemoveFolder();
        for (size_t i = 0; i < files.size(); ++i) WriteConstant(files[i], int16_t(1000 * (i + 1)), 64 * Block);
        sound::UseManual(true);
        testing::internal::CaptureStderr();
        auto fail = [&] {
            if (std::string(c.call) == "buffers") sound::ManualFailBuffers(1);
            else if (std::string(c.call) == "opendir") soundfilespy::FailCalls("opendir", "/MUSIC", c.error, 1);
            else
                for (const std::string& file : files) soundfilespy::FailCalls(c.call, "/MUSIC/" + file, c.error, 1);
        };
        if (c.atStart) fail();
        Start();
        if (!c.atStart) {
            ASSERT_TRUE(RunUntilFound());
            fail();
            Press(FL_BackSpace);
        }
        bool found = false;
        EXPECT_NO_THROW(found = RunUntilFound());  // no music error
        EXPECT_TRUE(found);
        EXPECT_EQ(NoMusic, 0);
        EXPECT_EQ(ui::OutputFrozen, 0);
        EXPECT_TRUE(sound::FSOUND_IsPlaying(0));
        Quit();
        soundfilespy::Clear();
        ExpectNoFileRefused();
    }
}

// With the readers' threads: while every file of the folder fails for the moment (every open
// meeting EIO here), the show goes on silent, with neither the music error nor the silent show for
// the run, and the folder listed again at most once a second of the program's clock; the music
// comes back by itself once the storage does.
TEST_F(MusicFolder, WhileEveryFileFailsForTheMomentTheFolderIsTriedAboutOnceASecond) {
    WriteConstant("a.mp3", 1000, 64 * Block);
    WriteConstant("b.mp3", 2000, 64 * Block);
    sound::UseManual(true);
    testing::internal::CaptureStderr();
    soundfilespy::WatchCalls("/MUSIC");
    soundfilespy::FailCalls("open", "/MUSIC/", EIO, 1 << 30);
    Start();
    constexpr int Passes = 250, MsPerPass = 20;  // five seconds of the program's clock
    for (int pass = 0; pass < Passes; ++pass) {
        EXPECT_NO_THROW(h.RunPasses(1, MsPerPass)) << pass;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(NoMusic, 0);
    EXPECT_EQ(ui::OutputFrozen, 0);
    EXPECT_FALSE(sound::FSOUND_IsPlaying(0));
    EXPECT_LE(soundfilespy::CallsMade("opendir", "/MUSIC"), Passes * MsPerPass / 1000 + 1);
    soundfilespy::Clear();  // the storage answers again
    EXPECT_TRUE(RunUntilFound());
    EXPECT_TRUE(sound::FSOUND_IsPlaying(0));
    Quit();
    ExpectNoFileRefused();
}

// With the readers' threads: every stream slot or every listing slot of the sound layer taken at
// a track change (a single file in the folder, so the change lists it again and opens that file)
// is no failure of the file: no music error, and the track plays once a slot is free again.
TEST_F(MusicFolder, NoFreeStreamOrListingIsNoFailureOfTheFile) {
    for (const bool streams : {true, false}) {
        SCOPED_TRACE(streams ? "every stream slot taken" : "every listing slot taken");
        Harness fresh;  // every module afresh, in the same stage folder
        RemoveFolder();
        WriteConstant("a.mp3", 1000, 64 * Block);
        sound::UseManual(true);
        Start();
        ASSERT_TRUE(RunUntilFound());
        std::vector<sound::Stream> takenStreams;
        std::vector<sound::Listing> takenListings;
        auto takeAll = [&] {
            if (streams) {
                for (sound::Stream s; (s = sound::FSOUND_Stream_OpenFile("MUSIC\\a.mp3", 0, 0)) != sound::Stream::None;)
                    takenStreams.push_back(s);
            } else {
                for (sound::Listing l; (l = sound::ListFolder("MUSIC\\", "*.mp3")) != sound::Listing::None;)
                    takenListings.push_back(l);
            }
        };
        if (!streams) takeAll();
        Press(FL_BackSpace);  // closes the track: its stream slot is free until the folder is listed
        if (streams) takeAll();
        ASSERT_FALSE(streams ? takenStreams.empty() : takenListings.empty());
        for (int pass = 0; pass < 100; ++pass) {
            EXPECT_NO_THROW(h.RunPasses(1)) << pass;  // no music error
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(musicplayer::TrackChange, 1);
        for (sound::Stream s : takenStreams) sound::FSOUND_Stream_Close(s);
        for (sound::Listing l : takenListings) sound::CloseListing(l);
        EXPECT_TRUE(RunUntilFound());
        EXPECT_EQ(Playing(), "MUSIC\\a.mp3");
        Quit();
    }
}

// With the readers' threads: slowness is never taken for failure. Every file of the folder slow
// to open (their opens held here for many times the storage wait), or no thread to be had for a
// while, at start-up or at a track change: the show goes on, the music neither ends with
// "MP3 Failed !" nor is given up for the run, and it plays once the storage answers or a thread
// can be had.
TEST_F(MusicFolder, SlowStorageOrNoThreadForAWhileNeverEndsTheMusic) {
    struct Case { const char* what; bool atStart; bool noThread; };
    const Case cases[] = {
        {"slow storage at start-up", true, false},
        {"slow storage at a track change", false, false},
        {"no thread at start-up", true, true},
        {"no thread at a track change", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness fresh;  // every module afresh, in the same stage folder
        RemoveFolder();
        WriteConstant("a.mp3", 1000, 64 * Block);
        WriteConstant("b.mp3", 2000, 64 * Block);
        sound::UseManual(true);
        sound::ManualSetStorageWait(50);
        testing::internal::CaptureStderr();
        {
            soundfilespy::ReleaseLater watchdog(30);
            auto stall = [&] {
                if (c.noThread) sound::ManualRefuseThreads(true);
                else soundfilespy::HoldCalls("open", "/MUSIC/");
            };
            if (c.atStart) stall();
            Start();
            if (!c.atStart) {
                ASSERT_TRUE(RunUntilFound());
                stall();
                Press(FL_BackSpace);
            }
            // Twenty storage waits: every file of the folder has been asked for.
            const auto stalled = std::chrono::steady_clock::now();
            while (std::chrono::steady_clock::now() - stalled < std::chrono::seconds(1)) {
                EXPECT_NO_THROW(h.RunPasses(1));  // no music error
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            EXPECT_EQ(NoMusic, 0);
            EXPECT_EQ(ui::OutputFrozen, 0);
            EXPECT_FALSE(sound::FSOUND_IsPlaying(0));
            sound::ManualRefuseThreads(false);
            soundfilespy::Release();
            EXPECT_TRUE(RunUntilFound());
            EXPECT_TRUE(sound::FSOUND_IsPlaying(0));
            // Both were asked for by now: the first of them in turn that has answered plays.
            EXPECT_TRUE(Playing() == "MUSIC\\a.mp3" || Playing() == "MUSIC\\b.mp3") << Playing();
            Quit();
        }
        const std::string said = testing::internal::GetCapturedStderr();
        if (c.noThread) {
            // Said once for each file, with its name.
            const std::string name = c.atStart ? "MUSIC/" : "MUSIC/b.mp3";
            EXPECT_NE(said.find("Cannot " + std::string(c.atStart ? "list " : "read ") + name + " yet: no thread to do it: "),
                      std::string::npos) << said;
        }
        EXPECT_EQ(said.find("Could not play"), std::string::npos) << said;
    }
}

// With the readers' threads: no stream's storage call waits on the program thread or on another
// stream. The playing track's read, its close, or a soundtrack's read never returning (held here)
// holds no pass: BackSpace plays the next track as soon as its header is read, the soundtrack
// stays silent alone, and the exit ends the run, with the program thread making no storage call
// on the music folder.
TEST_F(MusicFolder, AStuckReadOrCloseHoldsNoPassAndSilencesNoOtherStream) {
    struct Case { const char* what; const char* call; const char* marker; bool soundtrack; };
    const Case cases[] = {
        {"the playing track's read", "pread", "a.mp3", false},
        {"the old track's close", "close", "a.mp3", false},
        {"a soundtrack's read", "pread", "clip.wav", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness fresh;
        RemoveFolder();
        WriteConstant("a.mp3", 1000, 2000 * Block);
        WriteConstant("b.mp3", 2000, 2000 * Block);
        WriteClipSoundtrack();
        sound::UseManual(true);
        Start();
        ASSERT_TRUE(RunUntilFound());
        ASSERT_EQ(Playing(), "MUSIC\\a.mp3");
        soundfilespy::FirstSound heard;
        sound::FSOUND_DSP_SetActive(sound::FSOUND_DSP_Create(soundfilespy::FirstSoundTap, 0, &heard), 1);
        {
            soundfilespy::ReleaseLater watchdog(10);
            soundfilespy::Watch(std::this_thread::get_id());
            soundfilespy::WatchCalls("/MUSIC");
            soundfilespy::HoldCalls(c.call, c.marker);
            if (c.soundtrack) {
                ASSERT_TRUE(movies::PlaySoundtrackStream("AnimBack\\clip.avi", 0));
                ASSERT_TRUE(soundfilespy::WaitForHeldCalls(1));
            } else if (std::string(c.call) == "pread") {
                ASSERT_TRUE(soundfilespy::WaitForHeldCalls(1));  // the reader tops up the FIFO
            }
            sound::FSOUND_SetSFXMasterVolume(255);
            Press(FL_BackSpace);
            EXPECT_TRUE(RunUntilFound());
            EXPECT_EQ(Playing(), "MUSIC\\b.mp3");
            // The old track's reader closes its file once it is done with the piece it decodes:
            // the rest goes on while that close is held.
            EXPECT_TRUE(soundfilespy::WaitForHeldCalls(1));
            // What the music sounds like first after the change: the new track, beside a
            // soundtrack that plays nothing while its read is held.
            heard.sample.store(0);
            heard.armed.store(true);
            for (int i = 0; i < 5000 && heard.sample.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            EXPECT_EQ(heard.sample.load(), 2000);
            h.RunPasses(10);
            EXPECT_TRUE(soundfilespy::WaitForHeldCalls(1, std::chrono::milliseconds(0)));  // still held
            Quit();
            soundfilespy::Watch(std::thread::id());
            EXPECT_EQ(soundfilespy::CallsOnWatchedThread(), 0);
        }
        // Once released, the reader left behind closes its file and ends.
        EXPECT_TRUE(soundfilespy::WaitForNoOpen());
        for (int i = 0; i < 5000 && soundfilespy::OpenFiles() != 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(soundfilespy::OpenFiles(), 0);
    }
}

// With the readers' threads: a slide's soundtrack whose open never answers (held here) holds no
// pass: the slide starts it at once, the next track plays once the storage wait is over, and the
// quit key ends the run.
TEST_F(MusicFolder, ASoundtrackWhoseOpenNeverAnswersHoldsNoPassAndNoLaterTrack) {
    WriteConstant("a.mp3", 1000, 64 * Block);
    WriteConstant("b.mp3", 2000, 64 * Block);
    WriteClipSoundtrack();
    sound::UseManual(true);
    sound::ManualSetStorageWait(200);
    Start();
    ASSERT_TRUE(RunUntilFound());
    testing::internal::CaptureStderr();
    soundfilespy::ReleaseLater watchdog(10);
    soundfilespy::HoldCalls("open", "clip.wav");
    EXPECT_TRUE(movies::PlaySoundtrackStream("AnimBack\\clip.avi", 0));
    ASSERT_TRUE(soundfilespy::WaitForHeldCalls(1));
    Press(FL_BackSpace);
    EXPECT_TRUE(RunUntilFound());
    EXPECT_EQ(Playing(), "MUSIC\\b.mp3");
    Quit();
    EXPECT_TRUE(soundfilespy::WaitForHeldCalls(1, std::chrono::milliseconds(0)));  // still held
    testing::internal::GetCapturedStderr();
}

// The exit the way the program ends (the music stream stopped and closed first, then the library)
// waits for no open: with the first track's open held, it returns at once, and the reader left
// behind closes what it opened once its call returns.
TEST_F(MusicFolder, TheExitWaitsForNoOpen) {
    WriteConstant("a.mp3", 1000);
    sound::UseManual(true);
    soundfilespy::ReleaseLater watchdog(8);  // an exit that waits for the open fails instead of hanging
    soundfilespy::HoldCalls("pread", "a.mp3");
    Start();
    ASSERT_TRUE(soundfilespy::WaitForHeldCalls(1));
    ASSERT_EQ(musicplayer::TrackChange, 1);
    mainloop::Exit();
    EXPECT_TRUE(soundfilespy::WaitForHeldCalls(1, std::chrono::milliseconds(0)));  // it returned while held
    soundfilespy::Release();
    EXPECT_EQ(musicplayer::MusicStream, sound::Stream::None);
    for (const musicplayer::OpenedTrack& track : musicplayer::OpenedTracks) EXPECT_EQ(track.stream, sound::Stream::None);
    EXPECT_TRUE(soundfilespy::WaitForNoOpen());
    for (int i = 0; i < 5000 && soundfilespy::OpenFiles() != 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(soundfilespy::OpenFiles(), 0);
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
