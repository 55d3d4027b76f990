#include <fcntl.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/files/files.h"
#include "platform/sound/sound.h"
#include "soundfilespy.h"
#include "stagefolder.h"

using namespace platform::sound;

namespace {

constexpr int Block = BlockFrames;

// A stage folder for sound files, and the manual device with the library started on it.
class ManualSound : public ::testing::Test {
protected:
    void SetUp() override {
        UseManual();
        ASSERT_TRUE(FSOUND_Init(44100, 24, 0));
    }
    void TearDown() override {
        UseReal();
    }

    // Writes a sound file of interleaved frames in [-1, 1]; MP3 when the name ends in ".mp3".
    void WriteFile(const std::string& name, const std::vector<float>& frames, int channels, int rate) {
        const bool mp3 = name.size() > 4 && name.substr(name.size() - 4) == ".mp3";
        SF_INFO info{};
        info.samplerate = rate;
        info.channels = channels;
        info.format = mp3 ? (SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III) : (SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        SNDFILE* file = sf_open((stage_.root + "/" + name).c_str(), SFM_WRITE, &info);
        ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
        sf_writef_float(file, frames.data(), static_cast<sf_count_t>(frames.size() / channels));
        sf_close(file);
    }

    // A 16-bit mono WAV file at 44100 Hz holding exactly these samples.
    void WriteSamples(const std::string& name, const std::vector<int16_t>& samples) {
        SF_INFO info{};
        info.samplerate = 44100;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* file = sf_open((stage_.root + "/" + name).c_str(), SFM_WRITE, &info);
        ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
        sf_writef_short(file, samples.data(), static_cast<sf_count_t>(samples.size()));
        sf_close(file);
    }
    void WriteConstant(const std::string& name, int16_t value, int frames) {
        WriteSamples(name, std::vector<int16_t>(frames, value));
    }

    // A looping record sample as the live input uses it, recording and playing on channel 0.
    Sample StartLiveInput() {
        const Sample sample = FSOUND_Sample_Alloc(0, 2205, 0x30, 44100, 255, 128, 255);
        EXPECT_NE(sample, Sample::None);
        EXPECT_TRUE(FSOUND_Sample_SetLoopPoints(sample, 0, 2205));
        EXPECT_TRUE(FSOUND_Sample_SetMode(sample, 2));
        EXPECT_TRUE(FSOUND_Record_StartSample(sample, 1));
        EXPECT_EQ(FSOUND_PlaySound(FreeChannel, sample), 0);
        return sample;
    }

    // Output frames of the next `blocks` blocks, left and right.
    std::vector<int16_t> Pump(int blocks) {
        std::vector<int16_t> out;
        for (int b = 0; b < blocks; ++b) {
            ManualPump(1);
            out.insert(out.end(), ManualOutput(), ManualOutput() + 2 * Block);
        }
        return out;
    }

    const StageFolder stage_;
};

std::vector<int16_t> Tone(double hz, double amplitude, int frames, int start = 0) {
    std::vector<int16_t> samples(frames);
    for (int i = 0; i < frames; ++i)
        samples[i] = static_cast<int16_t>(std::lround(amplitude * 32767.0 * std::sin(2 * M_PI * hz * (start + i) / 44100.0)));
    return samples;
}

int PeakBin(const float* spectrum) { return static_cast<int>(std::max_element(spectrum, spectrum + 512) - spectrum); }

// A DSP unit that keeps the first left sample of every mixed block, for the tests with threads.
void* FirstSampleTap(void* mix, void* chain, int, void* user) {
    static_cast<std::atomic<int>*>(user)->store(static_cast<const int16_t*>(mix)[0]);
    return chain;
}

// Waits up to ten seconds for `when` to hold.
template <typename When>
bool WaitFor(When when) {
    for (int i = 0; i < 10000 && !when(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return when();
}

// Plays the stream on `channel` and gives the first sample the mix has of it (0 when nothing
// sounds within ten seconds), `first` being the state of a FirstSoundTap unit.
int PlayAndHear(soundfilespy::FirstSound& first, Stream stream, int channel = 0) {
    first.sample.store(0);
    first.armed.store(true);
    EXPECT_EQ(FSOUND_Stream_Play(channel, stream), channel);
    WaitFor([&] { return first.sample.load() != 0; });
    first.armed.store(false);
    return first.sample.load();
}

// The open state of a stream once it is known, or StreamOpening after ten seconds.
int WaitOpen(Stream stream) {
    int state = StreamOpening;
    for (int i = 0; i < 10000 && (state = FSOUND_Stream_GetOpenState(stream)) == StreamOpening; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return state;
}

// The state of a listing once its names have come (they are then in `names`), or StreamOpening
// after ten seconds.
int WaitListed(Listing listing, std::vector<std::string>& names) {
    int state = StreamOpening;
    for (int i = 0; i < 10000 && (state = GetListing(listing, names)) == StreamOpening; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return state;
}

// How often `text` occurs in `said`.
int Occurrences(const std::string& said, const std::string& text) {
    int n = 0;
    for (size_t at = said.find(text); at != std::string::npos; at = said.find(text, at + 1)) ++n;
    return n;
}

// The process's descriptors open on a file of this name: the file's close(2) is not made yet.
int DescriptorsOn(const std::string& name) {
    int n = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), error);
        if (!error && target.filename() == name) ++n;
    }
    return n;
}

}  // namespace

TEST_F(ManualSound, ReportsVersionSizesAndAnIntegerMixer) {
    EXPECT_EQ(FSOUND_GetVersion(), 3.6f);
    const int block = FSOUND_DSP_GetBufferLength();
    const int total = FSOUND_DSP_GetBufferLengthTotal();
    EXPECT_GE(block, 256);
    EXPECT_GT(total, block);
    EXPECT_EQ(total % block, 0);
    FSOUND_Close();
    EXPECT_FALSE(FSOUND_SetMixer(FloatMixer));  // the blocks are int16 whatever is asked
    EXPECT_TRUE(FSOUND_SetMixer(7));
    EXPECT_EQ(FSOUND_GetMixer(), 7);
    EXPECT_EQ(FSOUND_DSP_GetBufferLength(), block);  // also while closed: never 0
}

TEST_F(ManualSound, ChannelsMixWithVolumePanAndMasterVolume) {
    WriteConstant("a.wav", 1000, 4 * Block);
    WriteConstant("b.wav", 3000, 4 * Block);
    const Stream a = FSOUND_Stream_OpenFile("A.WAV", 0x130, 0);  // names resolve in any case
    const Stream b = FSOUND_Stream_OpenFile("b.wav", 0x130, 0);
    ASSERT_NE(a, Stream::None);
    ASSERT_NE(b, Stream::None);
    EXPECT_EQ(FSOUND_Stream_Play(0, a), 0);
    EXPECT_EQ(FSOUND_Stream_Play(FreeChannel, b), 1);
    std::vector<int16_t> out = Pump(1);
    EXPECT_EQ(out[0], 4000);
    EXPECT_EQ(out[1], 4000);
    EXPECT_EQ(out[2 * Block - 1], 4000);

    FSOUND_SetSFXMasterVolume(128);
    out = Pump(1);
    EXPECT_EQ(out[0], 4000 * 128 / 255);  // the mix x 128 / 255, truncated
    FSOUND_SetSFXMasterVolume(0);
    EXPECT_EQ(Pump(1)[0], 0);
    FSOUND_SetSFXMasterVolume(300);  // held at 255
    EXPECT_EQ(Pump(1)[0], 4000);
}

TEST_F(ManualSound, RecordedInputPlaysBackInTheSameBlock) {
    StartLiveInput();
    const std::vector<int16_t> input = Tone(440, 0.5, 6 * Block);
    ManualFeedInput(input.data(), static_cast<int>(input.size()));
    const std::vector<int16_t> out = Pump(6);
    for (int i = 0; i < 6 * Block; ++i) {
        ASSERT_EQ(out[2 * i], input[i]) << "frame " << i;
        ASSERT_EQ(out[2 * i + 1], input[i]) << "frame " << i;
    }
    // Input that stops leaves the loop playing what it holds, as a looping sample does.
    EXPECT_TRUE(FSOUND_IsPlaying(0));
}

TEST_F(ManualSound, SamplesLoopBetweenTheirLoopPointsOrStopAtTheEnd) {
    // A one-shot recording fills the sample once and stops.
    const Sample sample = FSOUND_Sample_Alloc(-1, 300, 0x30, 44100, 255, 128, 255);
    std::vector<int16_t> ramp(Block);
    for (int i = 0; i < Block; ++i) ramp[i] = static_cast<int16_t>(i);
    ASSERT_TRUE(FSOUND_Record_StartSample(sample, false));
    ManualFeedInput(ramp.data(), Block);
    Pump(1);
    ASSERT_TRUE(FSOUND_Record_Stop());

    struct Case { unsigned mode; int loopStart, loopEnd; std::vector<int> want; };  // frames 0, 299, 300, 301, 450
    const Case cases[] = {
        {LoopNormal, 0, 300, {0, 299, 0, 1, 150}},
        {LoopNormal, 100, 200, {0, 199, 100, 101, 150}},  // frame 299 of the output is 100 + 99
        {LoopOff, 0, 300, {0, 299, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(FSOUND_Sample_SetMode(sample, c.mode));
        ASSERT_TRUE(FSOUND_Sample_SetLoopPoints(sample, c.loopStart, c.loopEnd));
        ASSERT_EQ(FSOUND_PlaySound(0, sample), 0);
        const std::vector<int16_t> out = Pump(1);
        const int frames[] = {0, 299, 300, 301, 450};
        for (int k = 0; k < 5; ++k) EXPECT_EQ(out[2 * frames[k]], c.want[k]) << "mode " << c.mode << " loop " << c.loopStart << " frame " << frames[k];
        EXPECT_EQ(FSOUND_IsPlaying(0), c.mode == LoopNormal);
    }
}

TEST_F(ManualSound, StreamPlaysToItsEndThenTheChannelFallsSilent) {
    WriteConstant("track.wav", 1200, 2 * Block + 100);
    const Stream stream = FSOUND_Stream_OpenFile("track.wav", 0x130, 0);
    ASSERT_EQ(FSOUND_Stream_Play(0, stream), 0);
    EXPECT_TRUE(FSOUND_IsPlaying(0));
    const std::vector<int16_t> out = Pump(2);
    EXPECT_TRUE(FSOUND_IsPlaying(0));
    const std::vector<int16_t> last = Pump(1);
    EXPECT_EQ(out[0], 1200);
    EXPECT_EQ(out[2 * (2 * Block) - 1], 1200);
    EXPECT_EQ(last[2 * 99], 1200);
    EXPECT_EQ(last[2 * 100], 0);
    EXPECT_FALSE(FSOUND_IsPlaying(0));

    // Stopped, rewound and played again it starts over.
    EXPECT_EQ(FSOUND_Stream_Stop(stream), 1);
    EXPECT_TRUE(FSOUND_Stream_SetPosition(stream, 0));
    EXPECT_EQ(FSOUND_Stream_Play(0, stream), 0);
    EXPECT_EQ(Pump(1)[0], 1200);
    EXPECT_TRUE(FSOUND_IsPlaying(0));
    EXPECT_EQ(FSOUND_Stream_Close(stream), 1);
    EXPECT_FALSE(FSOUND_IsPlaying(0));
}

TEST_F(ManualSound, StopKeepsTheStreamPosition) {
    std::vector<int16_t> ramp(4 * Block);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int16_t>(i);
    WriteSamples("ramp.wav", ramp);
    const Stream stream = FSOUND_Stream_OpenFile("ramp.wav", 0x130, 0);
    FSOUND_Stream_Play(3, stream);
    Pump(1);
    EXPECT_EQ(FSOUND_Stream_Stop(stream), 1);
    EXPECT_FALSE(FSOUND_IsPlaying(3));
    EXPECT_EQ(Pump(1)[0], 0);
    FSOUND_Stream_Play(3, stream);
    EXPECT_EQ(Pump(1)[0], Block);
}

// A seek is carried out by the decoder before its next read of the stream: a frame the file does
// not have ends the stream, and a seek not yet carried out when its stream is closed is not
// carried out on the stream that takes the slot next.
TEST_F(ManualSound, ASeekIsCarriedOutOnItsOwnStreamOnly) {
    std::vector<int16_t> ramp(64 * Block);  // longer than a FIFO holds; frame i holds i % 20000 + 1
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int16_t>(i % 20000 + 1);
    WriteSamples("ramp.wav", ramp);
    const Stream stream = FSOUND_Stream_OpenFile("ramp.wav", 0x130, 0);
    ASSERT_EQ(FSOUND_Stream_Play(0, stream), 0);
    EXPECT_TRUE(FSOUND_Stream_SetPosition(stream, Block));
    EXPECT_EQ(Pump(1)[0], Block + 1);
    EXPECT_TRUE(FSOUND_Stream_SetPosition(stream, 100 * Block));  // past the end
    EXPECT_EQ(Pump(1)[0], 0);
    EXPECT_FALSE(FSOUND_IsPlaying(0));
    EXPECT_TRUE(FSOUND_Stream_SetPosition(stream, 2 * Block));
    EXPECT_EQ(FSOUND_Stream_Close(stream), 1);
    const Stream next = FSOUND_Stream_OpenFile("ramp.wav", 0x130, 0);  // the same slot
    ASSERT_EQ(FSOUND_Stream_Play(0, next), 0);
    EXPECT_EQ(Pump(1)[0], 1);
}

TEST_F(ManualSound, FilesOfOtherRatesAndMp3AreResampledTo44100) {
    struct Case { const char* name; int rate; double hz; };
    // 8 kHz gives five and a half output frames an input frame: more than a decoded chunk's room.
    const Case cases[] = {{"low.wav", 22050, 1000.0}, {"high.wav", 48000, 3000.0}, {"song.mp3", 44100, 2000.0},
                          {"song48.mp3", 48000, 5000.0}, {"phone.wav", 8000, 1000.0}};
    for (const Case& c : cases) {
        std::vector<float> tone(c.rate);  // one second
        for (int i = 0; i < c.rate; ++i) tone[i] = static_cast<float>(0.5 * std::sin(2 * M_PI * c.hz * i / c.rate));
        WriteFile(c.name, tone, 1, c.rate);
        const Stream stream = FSOUND_Stream_OpenFile(c.name, 0x130, 0);
        ASSERT_NE(stream, Stream::None) << c.name;
        FSOUND_Stream_Play(0, stream);
        FSOUND_DSP_SetActive(FSOUND_DSP_GetFFTUnit(), 1);
        Pump(10);
        const float* spectrum = FSOUND_DSP_GetSpectrum();
        ASSERT_NE(spectrum, nullptr);
        EXPECT_NEAR(PeakBin(spectrum), c.hz * 1024 / 44100, 1.0) << c.name;
        // Played to the end: one second of 44100 Hz output, give or take a block for MP3 padding.
        int blocks = 10;
        while (FSOUND_IsPlaying(0) && blocks < 100) {
            Pump(1);
            ++blocks;
        }
        EXPECT_NEAR(blocks, 44100.0 / Block, 2.5) << c.name;
        FSOUND_Stream_Close(stream);
    }
}

// Every rate conversion is band-limited: a 15 kHz tone in a 48 kHz file plays at its pitch, and
// what plain interpolation would fold down to 11.1 kHz (48000 - 15000 = 33000, heard as
// 44100 - 33000) stays 60 dB or more below the tone.
TEST_F(ManualSound, ConvertedToneKeepsItsPitchWithoutAliases) {
    std::vector<float> tone(2 * 48000);  // one second, stereo
    for (int i = 0; i < 48000; ++i) tone[2 * i] = tone[2 * i + 1] = static_cast<float>(0.5 * std::sin(2 * M_PI * 15000.0 * i / 48000));
    WriteFile("tone48.wav", tone, 2, 48000);
    const Stream stream = FSOUND_Stream_OpenFile("tone48.wav", 0x130, 0);
    ASSERT_NE(stream, Stream::None);
    FSOUND_Stream_Play(0, stream);
    FSOUND_DSP_SetActive(FSOUND_DSP_GetFFTUnit(), 1);
    Pump(10);
    const float* spectrum = FSOUND_DSP_GetSpectrum();
    ASSERT_NE(spectrum, nullptr);
    const int toneBin = PeakBin(spectrum);
    EXPECT_NEAR(toneBin, 15000.0 * 1024 / 44100, 1.0);
    const int aliasBin = static_cast<int>(std::lround(11100.0 * 1024 / 44100));
    const float alias = *std::max_element(spectrum + aliasBin - 3, spectrum + aliasBin + 4);
    EXPECT_LT(alias, spectrum[toneBin] / 1000) << "alias at " << 20 * std::log10(alias / spectrum[toneBin]) << " dB";
    FSOUND_Stream_Close(stream);
}

TEST_F(ManualSound, ToneSpectrumPeaksInItsBin) {
    StartLiveInput();
    ASSERT_EQ(FSOUND_DSP_GetSpectrum(), nullptr);  // the FFT unit starts off
    ASSERT_TRUE(FSOUND_DSP_SetActive(FSOUND_DSP_GetFFTUnit(), 1));
    struct Case { double hz; double amplitude; int bin; };
    const Case cases[] = {{10 * 44100.0 / 1024, 0.5, 10}, {1000.0, 0.25, 23}, {100 * 44100.0 / 1024, 1.0, 100}, {21000.0, 0.5, 488}};
    int start = 0;
    for (const Case& c : cases) {
        const std::vector<int16_t> input = Tone(c.hz, c.amplitude, 2 * Block, start);
        start += 2 * Block;
        ManualFeedInput(input.data(), 2 * Block);
        Pump(2);
        const float* spectrum = FSOUND_DSP_GetSpectrum();
        ASSERT_NE(spectrum, nullptr);
        EXPECT_EQ(PeakBin(spectrum), c.bin) << c.hz << " Hz";
    }
    // A tone at a bin's centre measures its amplitude in full scale times the calibration gain 6.
    const std::vector<int16_t> input = Tone(50 * 44100.0 / 1024, 0.25, 2 * Block, start);
    ManualFeedInput(input.data(), 2 * Block);
    Pump(2);
    EXPECT_NEAR(FSOUND_DSP_GetSpectrum()[50], 0.25 * 6, 0.01);
    EXPECT_TRUE(FSOUND_DSP_SetActive(FSOUND_DSP_GetFFTUnit(), 0));
    EXPECT_EQ(FSOUND_DSP_GetSpectrum(), nullptr);
}

namespace {
std::vector<int> CallOrder;
void* FirstUnit(void*, void* chain, int length, void*) {
    CallOrder.push_back(1);
    for (int i = 0; i < 2 * length; ++i) static_cast<int16_t*>(chain)[i] = 100;
    return chain;
}
int16_t Replacement[2 * Block];
void* SecondUnit(void* mix, void*, int, void*) {
    CallOrder.push_back(2);
    EXPECT_EQ(static_cast<int16_t*>(mix)[0], 0);  // the dry mix stays as mixed
    for (int16_t& s : Replacement) s = 7;
    return Replacement;
}
void* ThirdUnit(void*, void* chain, int, void* user) {
    CallOrder.push_back(*static_cast<int*>(user));
    EXPECT_EQ(chain, Replacement);
    return nullptr;  // hands on what it was given
}
}  // namespace

TEST_F(ManualSound, UnitsRunInPriorityOrderAndHandTheirBuffersOn) {
    int three = 3;
    const DspUnit second = FSOUND_DSP_Create(SecondUnit, 303, nullptr);
    const DspUnit third = FSOUND_DSP_Create(ThirdUnit, 303, &three);
    const DspUnit first = FSOUND_DSP_Create(FirstUnit, 10, nullptr);
    CallOrder.clear();
    Pump(1);
    EXPECT_TRUE(CallOrder.empty());  // new units are inactive
    for (DspUnit unit : {first, second, third}) FSOUND_DSP_SetActive(unit, 1);
    EXPECT_EQ(Pump(1)[0], 7);
    EXPECT_EQ(CallOrder, (std::vector<int>{1, 2, 3}));
    FSOUND_DSP_Free(second);
    FSOUND_DSP_SetActive(third, 0);
    CallOrder.clear();
    EXPECT_EQ(Pump(1)[0], 100);
    EXPECT_EQ(CallOrder, (std::vector<int>{1}));
    EXPECT_FALSE(FSOUND_DSP_SetActive(second, 1));  // freed: stale
    FSOUND_DSP_Free(FSOUND_DSP_GetFFTUnit());        // refused: the FFT unit stays
    EXPECT_TRUE(FSOUND_DSP_SetActive(FSOUND_DSP_GetFFTUnit(), 1));
}

TEST_F(ManualSound, WithoutDevicesInitAndRecordingFail) {
    FSOUND_Close();
    ManualSetDevices(false, true);
    EXPECT_FALSE(FSOUND_Init(44100, 24, 0));
    EXPECT_EQ(FSOUND_GetError(), ErrInit);
    ManualSetDevices(true, false);
    ASSERT_TRUE(FSOUND_Init(44100, 24, 0));
    const Sample sample = FSOUND_Sample_Alloc(0, 2205, 0x30, 44100, 255, 128, 255);
    EXPECT_FALSE(FSOUND_Record_StartSample(sample, 1));
    EXPECT_EQ(FSOUND_GetError(), ErrRecord);
    EXPECT_FALSE(FSOUND_Init(44100, 24, 0));  // already started
    EXPECT_EQ(FSOUND_GetError(), ErrBusy);
}

// A file that is missing or gives no stream still gets a handle, whose open state says so and
// why: missing (not named), or giving no stream, named on stderr with the reason once however
// often it is tried (the music player tries its folder again after every track). What stat shows
// (empty, a folder, a link that leads to no file) is refused without a read, and so is an
// unchanged file already known not to play; a changed one is read again. Such a stream neither
// plays nor seeks. The decoder library may add lines of its own.
TEST_F(ManualSound, MissingAndUnreadableFilesGiveAFailedStream) {
    WriteConstant("fine.wav", 700, 4 * Block);
    std::system(("printf 'not a sound' > " + stage_.root + "/noise.mp3").c_str());
    std::system(("touch " + stage_.root + "/empty.mp3 && mkdir " + stage_.root + "/x.mp3").c_str());
    WriteFile("nine.wav", std::vector<float>(9 * 16), 9, 44100);
    WriteFile("slow.wav", std::vector<float>(16), 1, 500);
    ASSERT_EQ(::symlink("nothing.mp3", (stage_.root + "/gone.mp3").c_str()), 0);
    ASSERT_EQ(::symlink("loop.mp3", (stage_.root + "/loop.mp3").c_str()), 0);
    struct Case { const char* name; Error error; const char* reason; };
    const Case cases[] = {
        {"missing.wav", ErrFileNotFound, nullptr},
        {"noise.mp3", ErrFileFormat, "not a sound file the decoder can read"},
        {"nine.wav", ErrFileFormat, "it has 9 channels at 44100 Hz; only 1 to 8 channels at 1000 to 384000 Hz play"},
        {"slow.wav", ErrFileFormat, "it has 1 channel at 500 Hz; only 1 to 8 channels at 1000 to 384000 Hz play"},
        {"empty.mp3", ErrFileFormat, "it is empty"},
        {"x.mp3", ErrFileFormat, "it is a folder"},
        {"gone.mp3", ErrFileFormat, "it is a link that leads to no file: No such file or directory"},
        {"loop.mp3", ErrFileFormat, "it is a link that leads to no file: Too many levels of symbolic links"},
    };
    soundfilespy::Clear();
    testing::internal::CaptureStderr();
    for (int attempt = 0; attempt < 2; ++attempt) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const Stream stream = FSOUND_Stream_OpenFile(c.name, 0, 0);
            ASSERT_NE(stream, Stream::None);
            EXPECT_EQ(FSOUND_Stream_GetOpenState(stream), StreamFailed);
            EXPECT_EQ(FSOUND_GetError(), c.error);
            EXPECT_EQ(FSOUND_Stream_GetOpenState(stream), StreamFailed);
            EXPECT_EQ(FSOUND_Stream_Play(1, stream), -1);
            EXPECT_FALSE(FSOUND_Stream_SetPosition(stream, 0));
            EXPECT_EQ(FSOUND_Stream_Close(stream), 1);
        }
    }
    // Each file that stat lets through is read once; the others never.
    for (const char* name : {"noise.mp3", "nine.wav", "slow.wav"}) EXPECT_EQ(soundfilespy::Reads(name), 1) << name;
    EXPECT_EQ(soundfilespy::AllReads(), 3);
    std::system(("printf 'still not a sound' > " + stage_.root + "/noise.mp3").c_str());
    const Stream changed = FSOUND_Stream_OpenFile("noise.mp3", 0, 0);
    EXPECT_EQ(FSOUND_Stream_GetOpenState(changed), StreamFailed);
    FSOUND_Stream_Close(changed);
    EXPECT_EQ(soundfilespy::Reads("noise.mp3"), 2);

    const std::string said = testing::internal::GetCapturedStderr();
    for (const Case& c : cases) {
        if (!c.reason) continue;
        EXPECT_EQ(Occurrences(said, "Could not play " + stage_.root + "/" + c.name + ": " + c.reason + "\n"), 1) << said;
    }
    EXPECT_EQ(Occurrences(said, "Could not play"), 7) << said;
    EXPECT_EQ(FSOUND_Stream_OpenFile(nullptr, 0, 0), Stream::None);
    EXPECT_EQ(FSOUND_Stream_GetOpenState(Stream::None), StreamFailed);
    const Stream fine = FSOUND_Stream_OpenFile("fine.wav", 0, 0);
    EXPECT_EQ(FSOUND_Stream_GetOpenState(fine), StreamReady);
    EXPECT_EQ(FSOUND_Stream_Play(0, fine), 0);
    EXPECT_EQ(Pump(1)[0], 700);
}

// An error of the moment is not a verdict on the file. A storage call of the open that fails
// with such an error (the name's stat, the open, the first read of the header; no memory for the
// decoding buffers) fails that open only, as StreamFailedForNow: standard error names the file once
// however often it keeps failing, and the next open of the same, unchanged file plays it. Once it
// has opened, a new failure is named again. An error that says what the file is (a permission
// refused) is remembered: the file is refused again without being opened.
TEST_F(ManualSound, AnErrorOfTheMomentFailsThatOpenOnly) {
    WriteConstant("flaky.wav", 700, 64 * Block);
    // `calls`: how many such calls an open makes (the name is looked up before the file's stat).
    struct Case { const char* call; int calls; int error; Error code; const char* text; };
    const Case cases[] = {
        {"stat", 2, ESTALE, ErrFileBad, "Stale file handle"},
        {"open", 1, EIO, ErrFileBad, "Input/output error"},
        {"open", 1, EMFILE, ErrFileBad, "Too many open files"},
        {"pread", 1, EIO, ErrFileBad, "Input/output error"},
        {"pread", 1, ETIMEDOUT, ErrFileBad, "Connection timed out"},
        {"buffers", 1, ENOMEM, ErrMemory, "Cannot allocate memory"},
    };
    UseManual(true);
    ASSERT_TRUE(FSOUND_Init(44100, 24, 0));
    soundfilespy::FirstSound first;
    FSOUND_DSP_SetActive(FSOUND_DSP_Create(soundfilespy::FirstSoundTap, 0, &first), 1);
    const std::string path = stage_.root + "/flaky.wav";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.call) + " " + c.text);
        soundfilespy::Clear();
        soundfilespy::WatchCalls("flaky.wav");
        testing::internal::CaptureStderr();
        for (int failing = 0; failing < 2; ++failing) {  // failing twice in a row, then once more after it played
            if (std::string(c.call) == "buffers") ManualFailBuffers(2);
            else soundfilespy::FailCalls(c.call, "flaky.wav", c.error, 2 * c.calls);
            for (int attempt = 0; attempt < 2; ++attempt) {
                const Stream stream = FSOUND_Stream_OpenFile("flaky.wav", 0, 0);
                EXPECT_EQ(WaitOpen(stream), StreamFailedForNow);
                EXPECT_EQ(FSOUND_GetError(), c.code);
                EXPECT_EQ(FSOUND_Stream_Play(0, stream), -1);
                EXPECT_EQ(FSOUND_Stream_Close(stream), 1);
            }
            const Stream stream = FSOUND_Stream_OpenFile("flaky.wav", 0, 0);
            EXPECT_EQ(WaitOpen(stream), StreamReady);
            EXPECT_EQ(PlayAndHear(first, stream), 700);
            EXPECT_EQ(FSOUND_Stream_Close(stream), 1);
        }
        // Every descriptor a failed open made is closed by its reader.
        EXPECT_TRUE(WaitFor([] { return DescriptorsOn("flaky.wav") == 0 && soundfilespy::OpenFiles() == 0; }));
        const std::string said = testing::internal::GetCapturedStderr();
        const std::string line = "Could not open " + path + " for now: " + c.text + "; it is tried again when asked for again\n";
        EXPECT_EQ(said, line + line);
    }
    // A permission refused is what the file is: named once, and refused unopened while unchanged.
    soundfilespy::Clear();
    soundfilespy::WatchCalls("flaky.wav");
    soundfilespy::FailCalls("open", "flaky.wav", EACCES, 1);
    testing::internal::CaptureStderr();
    for (int attempt = 0; attempt < 2; ++attempt) {
        const Stream stream = FSOUND_Stream_OpenFile("flaky.wav", 0, 0);
        EXPECT_EQ(WaitOpen(stream), StreamFailed);
        EXPECT_EQ(FSOUND_GetError(), ErrFileFormat);
        FSOUND_Stream_Close(stream);
    }
    EXPECT_EQ(soundfilespy::CallsMade("open", "flaky.wav"), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Could not play " + path + ": Permission denied\n");
    FSOUND_Close();
}

// A file found shorter than its size while its header is read (cut, or being written, while the
// read is held here) fails that open for the moment; once whole again it plays.
TEST_F(ManualSound, AFileCutWhileItsHeaderIsReadFailsForTheMoment) {
    WriteConstant("cut.wav", 700, 64 * Block);
    const std::string path = stage_.root + "/cut.wav";
    const std::string whole = stage_.Read("cut.wav");
    UseManual(true);
    ASSERT_TRUE(FSOUND_Init(44100, 24, 0));
    testing::internal::CaptureStderr();
    {
        soundfilespy::ReleaseLater watchdog(10);
        soundfilespy::HoldCalls("pread", "cut.wav");
        const Stream stream = FSOUND_Stream_OpenFile("cut.wav", 0, 0);
        ASSERT_TRUE(soundfilespy::WaitForHeldCalls(1));
        ASSERT_EQ(::truncate(path.c_str(), 1000), 0);
        soundfilespy::Release();
        EXPECT_EQ(WaitOpen(stream), StreamFailedForNow);
        EXPECT_EQ(FSOUND_GetError(), ErrFileBad);
        FSOUND_Stream_Close(stream);
    }
    stage_.File("cut.wav", whole);
    const Stream stream = FSOUND_Stream_OpenFile("cut.wav", 0, 0);
    EXPECT_EQ(WaitOpen(stream), StreamReady);
    FSOUND_Stream_Close(stream);
    FSOUND_Close();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Could not open " + path + " for now: it grew shorter while it was read; it is tried again when asked "
              "for again\n");
}

// A stream opened in the background can be played and sought before its header is read: its
// channel is silent until then and plays the file from the frame sought, or falls silent for good
// when the file gives no stream, which is named at its close when nobody asked before.
TEST_F(ManualSound, AStreamStillOpeningPlaysOnceOpenOrFallsSilent) {
    std::vector<int16_t> ramp(8 * Block);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int16_t>(i + 1);
    WriteSamples("ramp.wav", ramp);
    std::system(("printf 'not a sound' > " + stage_.root + "/noise.wav").c_str());
    testing::internal::CaptureStderr();
    const Stream good = FSOUND_Stream_OpenFile("ramp.wav", 0x130, 0);
    const Stream noise = FSOUND_Stream_OpenFile("noise.wav", 0x130, 0);
    ASSERT_NE(good, Stream::None);
    ASSERT_NE(noise, Stream::None);
    EXPECT_TRUE(FSOUND_Stream_SetPosition(good, Block));
    EXPECT_EQ(FSOUND_Stream_Play(0, good), 0);
    EXPECT_EQ(FSOUND_Stream_Play(1, noise), 1);
    EXPECT_TRUE(FSOUND_IsPlaying(1));
    EXPECT_EQ(Pump(1)[0], Block + 1);  // the pump reads the headers, then decodes, then mixes
    EXPECT_TRUE(FSOUND_IsPlaying(0));
    EXPECT_FALSE(FSOUND_IsPlaying(1));
    EXPECT_EQ(FSOUND_Stream_Play(1, noise), -1);  // known now to give no stream
    EXPECT_FALSE(FSOUND_Stream_SetPosition(noise, 0));
    EXPECT_EQ(FSOUND_Stream_Close(noise), 1);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "Could not play " + stage_.root + "/noise.wav: not a sound file the decoder can read\n");
}

// A refused file is tried again once it changes in any way, even when its size and modification
// time stay the same: rewritten in place (as a copy that keeps times does), another file put at its
// name, or its permissions given back.
TEST_F(ManualSound, ARefusedFileIsTriedAgainOnceItChangesInAnyWay) {
    const std::string path = stage_.root + "/song.mp3", fresh = stage_.root + "/fresh.wav";
    WriteConstant("fresh.wav", 700, 4 * Block);
    struct stat good;
    ASSERT_EQ(::stat(fresh.c_str(), &good), 0);
    // Random bytes of the good file's size, then the good file's bytes with the same times.
    auto writeBad = [&] {
        std::system(("head -c " + std::to_string(good.st_size) + " /dev/zero | tr '\\0' x > " + path).c_str());
    };
    auto sameTimes = [&](const std::string& file, const struct stat& as) {
        const timespec times[2] = {as.st_atim, as.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    };
    // The open state of song.mp3, opened and closed again (without threads, asking opens it).
    auto opened = [] {
        const Stream stream = FSOUND_Stream_OpenFile("song.mp3", 0x130, 0);
        const int state = FSOUND_Stream_GetOpenState(stream);
        FSOUND_Stream_Close(stream);
        return state;
    };
    auto refusedUntil = [&](const char* change, auto&& changeIt) {
        SCOPED_TRACE(change);
        writeBad();
        EXPECT_EQ(opened(), StreamFailed);
        const int reads = soundfilespy::AllReads();
        EXPECT_EQ(opened(), StreamFailed);  // unchanged: not read again
        EXPECT_EQ(soundfilespy::AllReads(), reads);
        changeIt();
        const Stream stream = FSOUND_Stream_OpenFile("song.mp3", 0x130, 0);
        ASSERT_EQ(FSOUND_Stream_GetOpenState(stream), StreamReady);
        EXPECT_EQ(FSOUND_Stream_Play(0, stream), 0);
        EXPECT_EQ(Pump(1)[0], 700);
        FSOUND_Stream_Close(stream);
    };
    testing::internal::CaptureStderr();
    refusedUntil("rewritten in place", [&] {
        struct stat bad;
        ASSERT_EQ(::stat(path.c_str(), &bad), 0);
        std::system(("cat " + fresh + " > " + path).c_str());  // the same inode
        sameTimes(path, bad);
    });
    refusedUntil("replaced", [&] {
        struct stat bad;
        ASSERT_EQ(::stat(path.c_str(), &bad), 0);
        std::system(("cp " + fresh + " " + stage_.root + "/new.wav").c_str());
        sameTimes(stage_.root + "/new.wav", bad);
        ASSERT_EQ(::rename((stage_.root + "/new.wav").c_str(), path.c_str()), 0);
    });
    testing::internal::GetCapturedStderr();

    // Permissions bind only a user other than root: as root, a child process becomes nobody.
    ASSERT_EQ(::chmod(stage_.root.c_str(), 0755), 0);
    std::system(("cp " + fresh + " " + path).c_str());
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    const pid_t child = ::getuid() == 0 ? ::fork() : 0;
    ASSERT_NE(child, -1);
    if (child == 0) {
        // In the child only plain checks: its exit status tells what failed.
        int failed = 0;
        if (::getuid() == 0 && (::chown(path.c_str(), 65534, 65534) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            failed = 10;
        else if (opened() != StreamFailed || FSOUND_GetError() != ErrFileFormat)
            failed = 11;  // unreadable: refused
        else if (::chmod(path.c_str(), 0644) != 0)
            failed = 12;
        else if (opened() != StreamReady)
            failed = 13;  // readable again: tried again
        if (::getuid() == 65534) ::_exit(failed);
        EXPECT_EQ(failed, 0);
        return;
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: could not become nobody, 11: not refused, 13: not tried again";
}


// The header is found however far into the file it lies: an MP3 behind a tag of some megabytes
// plays what the same MP3 without the tag plays, and a WAV whose sound follows a chunk of some
// megabytes plays its samples. Random bytes of some megabytes, bare or behind such a tag, are
// refused.
TEST_F(ManualSound, AHeaderFarIntoTheFileIsFoundAndRandomBytesAreRefused) {
    constexpr uint32_t Far = 3 << 20;  // bytes before the header
    auto bytesOf = [this](const std::string& name) {
        std::ifstream in(stage_.root + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    auto write = [this](const std::string& name, const std::string& bytes) {
        std::ofstream(stage_.root + "/" + name, std::ios::binary) << bytes;
    };
    // An ID3v2.4 tag of `size` bytes of padding; its length is written 7 bits a byte.
    auto tag = [](uint32_t size) {
        std::string bytes = {'I', 'D', '3', 4, 0, 0, char(size >> 21 & 0x7F), char(size >> 14 & 0x7F),
                             char(size >> 7 & 0x7F), char(size & 0x7F)};
        return bytes + std::string(size, '\0');
    };
    auto le = [](uint32_t value, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i) out += char(value >> (8 * i) & 0xFF);
        return out;
    };
    std::vector<float> tone(44100);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<float>(0.5 * std::sin(2 * M_PI * 1000.0 * i / 44100));
    WriteFile("plain.mp3", tone, 1, 44100);
    write("tagged.mp3", tag(Far) + bytesOf("plain.mp3"));
    // 16-bit mono at 44100 Hz: fmt, then an unknown chunk, then the samples.
    std::vector<int16_t> ramp(4 * Block);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int16_t>(i + 1);
    const std::string samples(reinterpret_cast<const char*>(ramp.data()), ramp.size() * 2);
    const std::string body = "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(44100, 4) + le(88200, 4) + le(2, 2) +
                             le(16, 2) + "xtra" + le(Far, 4) + std::string(Far, 'x') + "data" +
                             le(uint32_t(samples.size()), 4) + samples;
    write("chunky.wav", "RIFF" + le(uint32_t(body.size()), 4) + body);
    std::mt19937 random(58);
    std::string noise(4 << 20, '\0');
    for (char& byte : noise) byte = char(random());
    write("noise.mp3", noise);
    write("tagnoise.mp3", tag(Far) + noise);

    auto play = [this](const char* name) {
        const Stream stream = FSOUND_Stream_OpenFile(name, 0, 0);
        EXPECT_EQ(FSOUND_Stream_GetOpenState(stream), StreamReady) << name;
        EXPECT_EQ(FSOUND_Stream_Play(0, stream), 0) << name;
        const std::vector<int16_t> out = Pump(8);
        FSOUND_Stream_Close(stream);
        return out;
    };
    const std::vector<int16_t> plain = play("plain.mp3");
    EXPECT_NE(*std::max_element(plain.begin(), plain.end()), 0);
    EXPECT_EQ(play("tagged.mp3"), plain);
    const std::vector<int16_t> chunky = play("chunky.wav");
    for (size_t i = 0; i < ramp.size(); ++i) ASSERT_EQ(chunky[2 * i], ramp[i]) << "frame " << i;

    testing::internal::CaptureStderr();
    for (const char* name : {"noise.mp3", "tagnoise.mp3"}) {
        const Stream stream = FSOUND_Stream_OpenFile(name, 0, 0);
        EXPECT_EQ(FSOUND_Stream_GetOpenState(stream), StreamFailed) << name;
        EXPECT_EQ(FSOUND_GetError(), ErrFileFormat) << name;
        FSOUND_Stream_Close(stream);
    }
    const std::string said = testing::internal::GetCapturedStderr();
    for (const char* name : {"noise.mp3", "tagnoise.mp3"})
        EXPECT_EQ(Occurrences(said, "Could not play " + stage_.root + "/" + name + ": not a sound file the decoder can read\n"), 1)
            << said;
}

// With the readers' threads, streams open, play and close while the program thread asks: a file
// that gives no stream is named once however often it is opened, and a stream closed while its
// header is read (every header read held here) gets nothing: the file read for it is closed, and
// the stream that takes its slot next plays its own file. Under the thread sanitizer this must
// stay silent.
TEST_F(ManualSound, OpensAndClosesWhileTheReadersRun) {
    WriteConstant("fine.wav", 700, 64 * Block);
    WriteConstant("other.wav", 300, 64 * Block);
    std::system(("head -c 50000 /dev/urandom > " + stage_.root + "/noise.mp3").c_str());
    UseManual(true);
    ASSERT_TRUE(FSOUND_Init(44100, 24, 0));
    std::atomic<int> latest{0};
    FSOUND_DSP_SetActive(FSOUND_DSP_Create(FirstSampleTap, 0, &latest), 1);
    // What a round's stream sounds like first, however soon it has played out.
    soundfilespy::FirstSound heard;
    FSOUND_DSP_SetActive(FSOUND_DSP_Create(soundfilespy::FirstSoundTap, 0, &heard), 1);
    auto expectHeard = [&](Stream stream, int sample) {
        EXPECT_EQ(WaitOpen(stream), StreamReady);
        heard.sample.store(0);
        heard.armed.store(true);
        EXPECT_EQ(FSOUND_Stream_Play(0, stream), 0);
        EXPECT_TRUE(WaitFor([&] { return heard.sample.load() != 0; }));
        EXPECT_EQ(heard.sample.load(), sample);
        heard.armed.store(false);
    };
    testing::internal::CaptureStderr();
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        if (round % 2) {
            soundfilespy::ReleaseLater watchdog(10);
            soundfilespy::Hold();
            const Stream fine = FSOUND_Stream_OpenFile("fine.wav", 0, 0);
            const Stream noise = FSOUND_Stream_OpenFile("noise.mp3", 0, 0);
            ASSERT_TRUE(soundfilespy::WaitForHeld(1));
            FSOUND_Stream_Close(fine);
            FSOUND_Stream_Close(noise);
            const Stream other = FSOUND_Stream_OpenFile("other.wav", 0, 0);
            ASSERT_NE(other, Stream::None);
            soundfilespy::Release();
            expectHeard(other, 300);
            FSOUND_Stream_Close(other);
        } else {
            const Stream fine = FSOUND_Stream_OpenFile("fine.wav", 0, 0);
            const Stream noise = FSOUND_Stream_OpenFile("noise.mp3", 0, 0);
            expectHeard(fine, 700);
            EXPECT_EQ(WaitOpen(noise), StreamFailed);
            FSOUND_Stream_Close(noise);
            FSOUND_Stream_Close(fine);
        }
        // The files read for closed streams are closed, by their readers, and nothing plays.
        EXPECT_TRUE(soundfilespy::WaitForNoOpen());
        EXPECT_TRUE(WaitFor([] {
            return soundfilespy::OpenFiles() == 0 && DescriptorsOn("fine.wav") + DescriptorsOn("other.wav") == 0;
        }));
        latest.store(1);
        EXPECT_TRUE(WaitFor([&] { return latest.load() == 0; }));
    }
    FSOUND_Close();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Occurrences(said, "Could not play"), 1) << said;
}

// A header read that takes long (held here) holds no stream that plays: its reader goes on
// reading its file and refilling it, more than its buffer holds, while the header read waits.
TEST_F(ManualSound, AHeldHeaderReadStarvesNoPlayingStream) {
    WriteConstant("long.wav", 700, 3 * 1000 * 1000);  // 68 s, 23 pieces of the file
    std::system(("printf 'not a sound' > " + stage_.root + "/noise.mp3").c_str());
    UseManual(true);
    ASSERT_TRUE(FSOUND_Init(44100, 24, 0));
    std::atomic<int> first{0};
    const DspUnit tap = FSOUND_DSP_Create(FirstSampleTap, 0, &first);
    FSOUND_DSP_SetActive(tap, 1);
    const Stream stream = FSOUND_Stream_OpenFile("long.wav", 0x130, 0);
    ASSERT_NE(stream, Stream::None);
    ASSERT_EQ(FSOUND_Stream_Play(0, stream), 0);
    ASSERT_TRUE(WaitFor([&] { return first.load() == 700; }));

    soundfilespy::WatchCalls("long.wav");
    soundfilespy::ReleaseLater watchdog(20);
    soundfilespy::Hold();
    const Stream noise = FSOUND_Stream_OpenFile("noise.mp3", 0x130, 0);
    ASSERT_TRUE(soundfilespy::WaitForHeld(1));
    // 8 pieces of 256 KiB: 11.9 s of sound, twice what the buffer holds.
    const int readsBefore = soundfilespy::CallsMade("pread", "long.wav");
    EXPECT_TRUE(WaitFor([&] { return soundfilespy::CallsMade("pread", "long.wav") >= readsBefore + 8; }));
    EXPECT_TRUE(soundfilespy::WaitForHeld(1, std::chrono::milliseconds(0)));  // still held
    EXPECT_EQ(FSOUND_Stream_GetOpenState(noise), StreamOpening);
    soundfilespy::Release();
    EXPECT_TRUE(FSOUND_IsPlaying(0));
    FSOUND_Close();
}

// Counts, once armed, the mixed blocks and those whose first left sample is not `loud`.
struct QuietCount {
    const int loud;
    std::atomic<bool> armed{false};
    std::atomic<int> blocks{0};
    std::atomic<int> quiet{0};
};
void* QuietTap(void* mix, void* chain, int, void* user) {
    QuietCount& count = *static_cast<QuietCount*>(user);
    if (!count.armed.load()) return chain;
    count.blocks.fetch_add(1);
    if (static_cast<const int16_t*>(mix)[0] != count.loud) count.quiet.fetch_add(1);
    return chain;
}

// A playing track decodes far enough ahead that a stall of its storage is not heard: with the
// device taking blocks in real time, once the stream has decoded what it reads ahead (5 s and
// more), its next read of the file is held for 2.5 s of played sound, and not one block falls
// silent, then or once the read has returned.
TEST_F(ManualSound, AStallOfThePlayingTracksStorageIsNotHeard) {
    WriteConstant("long.wav", 700, 30 * MixRate);
    constexpr int StallBlocks = 5 * MixRate / 2 / Block + 1;  // 2.5 s
    UseManual(true);
    ASSERT_TRUE(FSOUND_Init(44100, 24, 0));
    ManualRealTimeDevice(true);
    QuietCount count{700};
    FSOUND_DSP_SetActive(FSOUND_DSP_Create(QuietTap, 0, &count), 1);
    std::atomic<int> latest{0};
    FSOUND_DSP_SetActive(FSOUND_DSP_Create(FirstSampleTap, 0, &latest), 1);
    const Stream stream = FSOUND_Stream_OpenFile("long.wav", 0, 0);
    ASSERT_EQ(FSOUND_Stream_Play(0, stream), 0);
    ASSERT_TRUE(WaitFor([&] { return latest.load() == 700; }));
    count.armed.store(true);
    ASSERT_TRUE(WaitFor([&] { return ManualBufferedFrames(stream) >= 5 * MixRate; }));
    {
        soundfilespy::ReleaseLater watchdog(20);
        soundfilespy::HoldCalls("pread", "long.wav");
        ASSERT_TRUE(soundfilespy::WaitForHeldCalls(1));
        const int64_t held = ManualBlocksTaken();
        EXPECT_TRUE(WaitFor([&] { return ManualBlocksTaken() >= held + StallBlocks; }));
        EXPECT_TRUE(soundfilespy::WaitForHeldCalls(1, std::chrono::milliseconds(0)));  // held throughout
        soundfilespy::Release();
    }
    const int64_t released = ManualBlocksTaken();
    EXPECT_TRUE(WaitFor([&] { return ManualBlocksTaken() >= released + StallBlocks; }));
    EXPECT_GE(count.blocks.load(), 2 * StallBlocks);
    EXPECT_EQ(count.quiet.load(), 0);
    FSOUND_Close();
}

// A reader whose buffer is full waits for room without using the processor: with its stream
// stopped, what it decoded ahead stays, and the reader looks at it again only after each wait.
TEST_F(ManualSound, AReaderWhoseBufferIsFullWaitsIdle) {
    WriteConstant("long.wav", 700, 30 * MixRate);
    UseManual(true);
    ASSERT_TRUE(FSOUND_Init(44100, 24, 0));
    ManualRealTimeDevice(true);  // the mixing thread too stays mostly idle
    const Stream stream = FSOUND_Stream_OpenFile("long.wav", 0, 0);
    ASSERT_EQ(FSOUND_Stream_Play(0, stream), 0);
    ASSERT_EQ(FSOUND_Stream_Stop(stream), 1);
    ASSERT_TRUE(WaitFor([&] { return ManualBufferedFrames(stream) >= 59 * MixRate / 10; }));  // full
    // Each look at the full buffer is followed by a wait that only a seek or the close cuts short,
    // so however loaded the machine, the looks are bounded by the time that passed; a reader that
    // spins looks millions of times.
    const auto start = std::chrono::steady_clock::now();
    const uint64_t before = ManualIdleRounds(stream);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const uint64_t looks = ManualIdleRounds(stream) - before;
    const auto passed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_LE(looks, static_cast<uint64_t>(passed.count() / ReaderIdleWaitMs + 2)) << "in " << passed.count() << " ms";
    FSOUND_Close();
}

// A stream reads its file in large pieces, so that storage whose every call is slow (a share over
// a weak network) is called seldom: a 10 s file played to its end (1.7 MiB) costs a few calls for
// its header and one per 256 KiB piece, where the decoder library asks for 8 KiB at a time.
TEST_F(ManualSound, AStreamReadsItsFileInLargePieces) {
    WriteConstant("long.wav", 700, 10 * MixRate);
    const int64_t size = static_cast<int64_t>(stage_.Read("long.wav").size());
    soundfilespy::WatchCalls("long.wav");
    const Stream stream = FSOUND_Stream_OpenFile("long.wav", 0, 0);
    ASSERT_EQ(FSOUND_Stream_Play(0, stream), 0);
    for (int i = 0; i < 20 * MixRate / Block && FSOUND_IsPlaying(0); ++i) ManualPump(1);
    EXPECT_FALSE(FSOUND_IsPlaying(0));  // played to its end
    EXPECT_LE(soundfilespy::CallsMade("pread", "long.wav"), 2 + (size + 256 * 1024 - 1) / (256 * 1024));
    FSOUND_Stream_Close(stream);
}

// One stream's storage never holds another. While a file's storage does not answer (the lookup of
// its name, its open or the read of its header's bytes, held here as on a hung network mount), a
// file opened after it opens and plays at once; the slow one stays opening however long it takes
// (slow, not failed: nothing is said), and plays once its storage answers. Closed meanwhile, its
// late answer goes nowhere: the stream opened next, into its slot, plays its own file, the slow
// file's header is never read and its file is closed, and nothing else plays. The program thread
// makes no storage call throughout.
TEST_F(ManualSound, AnOpenWhoseStorageDoesNotAnswerHoldsNoOtherStream) {
    WriteConstant("held.wav", 700, 64 * Block);
    WriteConstant("next.wav", 300, 64 * Block);
    struct Case { const char* call; bool closed; };
    const Case cases[] = {{"stat", false}, {"open", false}, {"pread", false},
                          {"stat", true},  {"open", true},  {"pread", true}};
    UseManual(true);
    ManualSetStorageWait(50);
    ASSERT_TRUE(FSOUND_Init(44100, 24, 0));
    std::atomic<int> latest{0};
    FSOUND_DSP_SetActive(FSOUND_DSP_Create(FirstSampleTap, 0, &latest), 1);
    soundfilespy::FirstSound first;
    FSOUND_DSP_SetActive(FSOUND_DSP_Create(soundfilespy::FirstSoundTap, 0, &first), 1);
    soundfilespy::Watch(std::this_thread::get_id());
    testing::internal::CaptureStderr();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.call) + (c.closed ? ", closed" : ""));
        soundfilespy::Clear();
        soundfilespy::WatchCalls(stage_.root);
        {
            soundfilespy::ReleaseLater watchdog(10);  // an open that waits for the call fails instead of hanging
            soundfilespy::HoldCalls(c.call, "held.wav");
            const Stream held = FSOUND_Stream_OpenFile("held.wav", 0, 0);
            ASSERT_TRUE(soundfilespy::WaitForHeldCalls(1));
            if (c.closed) {
                EXPECT_EQ(FSOUND_Stream_Close(held), 1);
            }
            const Stream next = FSOUND_Stream_OpenFile("next.wav", 0, 0);
            EXPECT_EQ(WaitOpen(next), StreamReady);
            EXPECT_EQ(PlayAndHear(first, next), 300);
            if (!c.closed) {
                EXPECT_TRUE(WaitFor([&] { return OpenIsSlow(held); }));
                EXPECT_EQ(FSOUND_Stream_GetOpenState(held), StreamOpening);
                EXPECT_EQ(FSOUND_Stream_Play(1, held), 1);  // silent until it opens
            }
            EXPECT_TRUE(soundfilespy::WaitForHeldCalls(1, std::chrono::milliseconds(0)));  // all of it while held
            // What sounds first from here on is the slow file, once its storage answers.
            FSOUND_Stream_Stop(next);
            first.sample.store(0);
            first.armed.store(!c.closed);
            soundfilespy::Release();
            if (!c.closed) {
                EXPECT_EQ(WaitOpen(held), StreamReady);
                EXPECT_FALSE(OpenIsSlow(held));
                EXPECT_TRUE(WaitFor([&] { return first.sample.load() != 0; }));
                EXPECT_EQ(first.sample.load(), 700);
                first.armed.store(false);
                FSOUND_Stream_Close(held);
            }
            FSOUND_Stream_Close(next);
        }
        // Each file opened once, and closed by its reader as its last call.
        EXPECT_TRUE(WaitFor([] {
            return soundfilespy::CallsMade("close", "/held.wav") + soundfilespy::CallsMade("close", "/next.wav") == 2 &&
                   DescriptorsOn("held.wav") + DescriptorsOn("next.wav") == 0;
        }));
        EXPECT_EQ(soundfilespy::CallsMade("open", "/held.wav"), 1);
        EXPECT_EQ(soundfilespy::OpenFiles(), 0);
        if (c.closed) {
            EXPECT_EQ(soundfilespy::Reads("held.wav"), 0);  // its header was never read
        }
        latest.store(1);
        EXPECT_TRUE(WaitFor([&] { return latest.load() == 0; }));
        EXPECT_EQ(soundfilespy::CallsOnWatchedThread(), 0);
    }
    soundfilespy::Watch(std::thread::id());
    FSOUND_Close();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// A playing stream whose read does not answer (held here) silences no other: it falls silent
// once what it decoded has played, a stream opened meanwhile plays as soon as its header is read,
// and the first plays on once its read returns. Closed during such a read (a track change), it
// leaves its file to its reader, which closes it once the read returns; the other stream plays
// on, and the program thread makes no storage call.
TEST_F(ManualSound, AHeldReadOfOneStreamSilencesNoOther) {
    WriteConstant("held.wav", 700, 1000 * 1000);
    WriteConstant("next.wav", 300, 1000 * 1000);
    UseManual(true);
    ASSERT_TRUE(FSOUND_Init(44100, 24, 0));
    std::atomic<int> latest{0};
    FSOUND_DSP_SetActive(FSOUND_DSP_Create(FirstSampleTap, 0, &latest), 1);
    soundfilespy::FirstSound first;
    FSOUND_DSP_SetActive(FSOUND_DSP_Create(soundfilespy::FirstSoundTap, 0, &first), 1);
    const Stream held = FSOUND_Stream_OpenFile("held.wav", 0, 0);
    ASSERT_EQ(FSOUND_Stream_Play(0, held), 0);
    ASSERT_TRUE(WaitFor([&] { return latest.load() == 700; }));
    soundfilespy::Watch(std::this_thread::get_id());
    soundfilespy::WatchCalls(stage_.root);
    soundfilespy::ReleaseLater watchdog(10);
    soundfilespy::HoldCalls("pread", "held.wav");
    ASSERT_TRUE(soundfilespy::WaitForHeldCalls(1));
    EXPECT_TRUE(WaitFor([&] { return latest.load() == 0; }));  // what it decoded has played
    first.armed.store(true);
    const Stream next = FSOUND_Stream_OpenFile("next.wav", 0, 0);
    EXPECT_EQ(FSOUND_Stream_Play(1, next), 1);
    EXPECT_TRUE(WaitFor([&] { return first.sample.load() != 0; }));
    EXPECT_EQ(first.sample.load(), 300);
    EXPECT_TRUE(soundfilespy::WaitForHeldCalls(1, std::chrono::milliseconds(0)));
    soundfilespy::Release();
    EXPECT_TRUE(WaitFor([&] { return latest.load() == 1000; }));

    soundfilespy::HoldCalls("pread", "held.wav");
    ASSERT_TRUE(soundfilespy::WaitForHeldCalls(1));
    EXPECT_EQ(FSOUND_Stream_Close(held), 1);
    EXPECT_TRUE(WaitFor([&] { return latest.load() == 300; }));
    EXPECT_EQ(DescriptorsOn("held.wav"), 1);
    EXPECT_TRUE(soundfilespy::WaitForHeldCalls(1, std::chrono::milliseconds(0)));
    soundfilespy::Release();
    EXPECT_TRUE(WaitFor([] { return DescriptorsOn("held.wav") == 0; }));
    EXPECT_EQ(soundfilespy::OpenFiles(), 1);
    EXPECT_EQ(latest.load(), 300);
    EXPECT_EQ(soundfilespy::CallsOnWatchedThread(), 0);
    soundfilespy::Watch(std::thread::id());
    FSOUND_Close();
}

// A stream's close makes no storage call on the program thread: its reader closes the file. With
// that close not answering (held here, as on a network share), FSOUND_Stream_Close, or
// FSOUND_Close at the exit, comes back while it is still held, and the library starts and plays
// meanwhile; once the close answers the file is closed.
TEST_F(ManualSound, AStreamsCloseIsMadeByItsReader) {
    WriteConstant("held.wav", 700, 64 * Block);
    WriteConstant("next.wav", 300, 64 * Block);
    for (const bool exit : {false, true}) {
        SCOPED_TRACE(exit ? "FSOUND_Close" : "FSOUND_Stream_Close");
        UseManual(true);
        ASSERT_TRUE(FSOUND_Init(44100, 24, 0));
        std::atomic<int> latest{0};
        FSOUND_DSP_SetActive(FSOUND_DSP_Create(FirstSampleTap, 0, &latest), 1);
        const Stream held = FSOUND_Stream_OpenFile("held.wav", 0, 0);
        ASSERT_EQ(FSOUND_Stream_Play(0, held), 0);
        ASSERT_TRUE(WaitFor([&] { return latest.load() == 700; }));
        soundfilespy::Watch(std::this_thread::get_id());
        soundfilespy::WatchCalls(stage_.root);
        {
            soundfilespy::ReleaseLater watchdog(10);  // a close that waits for the call fails instead of hanging
            soundfilespy::HoldCalls("close", "held.wav");
            if (exit) {
                FSOUND_Close();
                ASSERT_TRUE(FSOUND_Init(44100, 24, 0));
                FSOUND_DSP_SetActive(FSOUND_DSP_Create(FirstSampleTap, 0, &latest), 1);
            } else {
                EXPECT_EQ(FSOUND_Stream_Close(held), 1);
            }
            ASSERT_TRUE(soundfilespy::WaitForHeldCalls(1));
            EXPECT_EQ(DescriptorsOn("held.wav"), 1);
            const Stream next = FSOUND_Stream_OpenFile("next.wav", 0, 0);
            EXPECT_EQ(FSOUND_Stream_Play(0, next), 0);
            EXPECT_TRUE(WaitFor([&] { return latest.load() == 300; }));
            EXPECT_TRUE(soundfilespy::WaitForHeldCalls(1, std::chrono::milliseconds(0)));  // still held
            EXPECT_EQ(soundfilespy::CallsOnWatchedThread(), 0);
        }
        EXPECT_TRUE(WaitFor([] { return DescriptorsOn("held.wav") == 0; }));
        EXPECT_EQ(soundfilespy::OpenFiles(), 1);  // next.wav's
        soundfilespy::Watch(std::thread::id());
        FSOUND_Close();
    }
}

// A stream or a listing closed as soon as it was asked for (a slide left at once) costs its
// storage nothing: its reader, made meanwhile but held here before its first call, finds it closed
// and ends without a call on the file or the folder.
TEST_F(ManualSound, AStreamOrListingClosedBeforeItsReaderStartsIsNeverLookedAt) {
    WriteConstant("gone.wav", 700, Block);
    ::mkdir((stage_.root + "/music").c_str(), 0755);
    UseManual(true);
    ASSERT_TRUE(FSOUND_Init(44100, 24, 0));
    soundfilespy::WatchCalls(stage_.root);
    ASSERT_TRUE(WaitFor([] { return ManualReadersRunning() == 0; }));  // none left from earlier tests
    ManualHoldReaders(true);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(FSOUND_Stream_Close(FSOUND_Stream_OpenFile("gone.wav", 0, 0)), 1);
    const Listing listing = ListFolder("music", "*.wav");
    ASSERT_NE(listing, Listing::None);
    CloseListing(listing);
    EXPECT_TRUE(WaitFor([] { return ManualReadersHeld() == 4; }));
    ManualHoldReaders(false);
    EXPECT_TRUE(WaitFor([] { return ManualReadersRunning() == 0; }));
    EXPECT_EQ(soundfilespy::CallsMade("stat", "gone.wav") + soundfilespy::CallsMade("open", "gone.wav"), 0);
    EXPECT_EQ(soundfilespy::CallsMade("stat", "music") + soundfilespy::CallsMade("opendir", "music"), 0);
    // Not held, a listing asked for lists its folder: the counts above would have seen its calls.
    std::vector<std::string> names;
    EXPECT_EQ(WaitListed(ListFolder("music", "*.wav"), names), StreamReady);
    EXPECT_GT(soundfilespy::CallsMade("opendir", "music"), 0);
    FSOUND_Close();
}

// Readers left behind are bounded. While MaxStuckReaders readers are still in a storage call
// (the open of each file hangs, held here), whether their streams were closed at once or are
// closed only later, after further opens were asked for, no reader is made: an open and a listing
// asked for then stay opening, the file untouched, and once one has waited the storage wait
// standard error says so, once in the process, counting no more than the bound. As soon as one
// stuck reader's call returns they go on: the file plays and the names come.
TEST_F(ManualSound, LeftBehindReadersAreBoundedUntilOneEnds) {
    static int runs = 0;  // the message is said once a process: on this test's first run
    const bool firstRun = runs++ == 0;
    auto stuckName = [](int i) { return "stuck" + std::to_string(i) + ".wav"; };
    for (int i = 0; i < MaxStuckReaders; ++i) WriteConstant(stuckName(i), 700, Block);
    ::mkdir((stage_.root + "/music").c_str(), 0755);
    WriteConstant("music/fine.wav", 300, 64 * Block);
    testing::internal::CaptureStderr();
    for (const bool closedAtOnce : {true, false}) {
        SCOPED_TRACE(closedAtOnce ? "closed at once" : "closed later");
        UseManual(true);
        ManualSetStorageWait(100);
        ASSERT_TRUE(FSOUND_Init(44100, 24, 0));
        soundfilespy::FirstSound first;
        FSOUND_DSP_SetActive(FSOUND_DSP_Create(soundfilespy::FirstSoundTap, 0, &first), 1);
        soundfilespy::Clear();
        soundfilespy::WatchCalls(stage_.root);
        soundfilespy::ReleaseLater watchdog(20);
        soundfilespy::HoldCalls("open", "/stuck");
        std::vector<Stream> stuck;
        for (int i = 0; i < MaxStuckReaders; ++i) {
            stuck.push_back(FSOUND_Stream_OpenFile(stuckName(i).c_str(), 0, 0));
            ASSERT_TRUE(soundfilespy::WaitForHeldCalls(i + 1));
            if (closedAtOnce) {
                EXPECT_EQ(FSOUND_Stream_Close(stuck.back()), 1);  // its reader is left behind
            }
        }
        const Stream fine = FSOUND_Stream_OpenFile("music/fine.wav", 0, 0);
        const Listing listing = ListFolder("music", "*.wav");
        ASSERT_NE(fine, Stream::None);
        ASSERT_NE(listing, Listing::None);
        std::vector<std::string> names;
        EXPECT_TRUE(WaitFor([&] { return OpenIsSlow(fine); }));
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(FSOUND_Stream_GetOpenState(fine), StreamOpening);
            EXPECT_EQ(GetListing(listing, names), StreamOpening);
            if (!closedAtOnce && i == 0) {
                for (const Stream stream : stuck) EXPECT_EQ(FSOUND_Stream_Close(stream), 1);
            }
        }
        EXPECT_EQ(soundfilespy::Reads("fine.wav"), 0);
        EXPECT_EQ(DescriptorsOn("fine.wav"), 0);
        soundfilespy::ReleaseCalls("/stuck3.wav");
        EXPECT_EQ(WaitOpen(fine), StreamReady);
        EXPECT_EQ(WaitListed(listing, names), StreamReady);
        EXPECT_EQ(names, std::vector<std::string>{"fine.wav"});
        first.armed.store(true);
        EXPECT_EQ(FSOUND_Stream_Play(0, fine), 0);
        EXPECT_TRUE(WaitFor([&] { return first.sample.load() != 0; }));
        EXPECT_EQ(first.sample.load(), 300);
        EXPECT_TRUE(soundfilespy::WaitForHeldCalls(MaxStuckReaders - 1, std::chrono::milliseconds(0)));
        CloseListing(listing);
        FSOUND_Stream_Close(fine);
        soundfilespy::Release();
        // Every reader back: each has closed what it opened.
        EXPECT_TRUE(WaitFor([&] {
            int open = 0;
            for (int i = 0; i < MaxStuckReaders; ++i) open += DescriptorsOn(stuckName(i));
            return soundfilespy::CallsMade("close", "/stuck") == MaxStuckReaders && open == 0 &&
                   soundfilespy::OpenFiles() == 0;
        }));
        FSOUND_Close();
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Occurrences(said, "Sound files are not opened for now: the storage calls of 8 readers have not returned; "
                                "opening goes on when one does\n"),
              firstRun ? 1 : 0)
        << said;
    EXPECT_EQ(Occurrences(said, "Sound files are not opened"), firstRun ? 1 : 0) << said;
    EXPECT_EQ(Occurrences(said, "Could not play"), 0) << said;
}

// When no thread can be had for a reader, the open or the listing stays opening, standard error
// names the file or the folder once however often it is asked, and the reader is tried again at
// the program thread's sound calls, a few times a second at most, and made once a thread can be
// had: the file plays, the names come.
// Under the thread sanitizer this must stay silent.
TEST_F(ManualSound, AReaderWithNoThreadIsSaidOnceAndMadeAtTheNextCall) {
    ::mkdir((stage_.root + "/music").c_str(), 0755);
    WriteConstant("music/fine.wav", 300, 64 * Block);
    UseManual(true);
    ASSERT_TRUE(FSOUND_Init(44100, 24, 0));
    soundfilespy::FirstSound first;
    FSOUND_DSP_SetActive(FSOUND_DSP_Create(soundfilespy::FirstSoundTap, 0, &first), 1);
    for (const bool listing : {false, true}) {
        SCOPED_TRACE(listing ? "listing" : "stream");
        testing::internal::CaptureStderr();
        ManualRefuseThreads(true);
        std::vector<std::string> names;
        const Stream stream = listing ? Stream::None : FSOUND_Stream_OpenFile("MUSIC\\fine.wav", 0, 0);
        const Listing list = listing ? ListFolder("MUSIC", "*.wav") : Listing::None;
        for (int i = 0; i < 3; ++i) {
            if (listing) EXPECT_EQ(GetListing(list, names), StreamOpening);
            else EXPECT_EQ(FSOUND_Stream_GetOpenState(stream), StreamOpening);
            FSOUND_IsPlaying(0);
            FSOUND_DSP_GetSpectrum();
        }
        ManualRefuseThreads(false);
        if (listing) {
            EXPECT_EQ(WaitListed(list, names), StreamReady);
            EXPECT_EQ(names, std::vector<std::string>{"fine.wav"});
            CloseListing(list);
        } else {
            EXPECT_EQ(WaitOpen(stream), StreamReady);
            first.armed.store(true);
            EXPECT_EQ(FSOUND_Stream_Play(0, stream), 0);
            EXPECT_TRUE(WaitFor([&] { return first.sample.load() != 0; }));
            EXPECT_EQ(first.sample.load(), 300);
            FSOUND_Stream_Close(stream);
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  std::string(listing ? "Cannot list MUSIC" : "Cannot read MUSIC/fine.wav") +
                      " yet: no thread to do it: Resource temporarily unavailable; it is tried again\n");
    }
    // Tried again a few times a second at most, however often the program thread calls.
    testing::internal::CaptureStderr();
    ManualRefuseThreads(true);
    const auto start = std::chrono::steady_clock::now();
    const Stream waiting = FSOUND_Stream_OpenFile("music/fine.wav", 0, 0);
    for (int i = 0; i < 2000; ++i) {
        FSOUND_Stream_GetOpenState(waiting);
        FSOUND_IsPlaying(0);
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(ManualRefusedThreads(), 1);
    EXPECT_LE(ManualRefusedThreads(), 2 + elapsed / std::chrono::milliseconds(250));
    ManualRefuseThreads(false);
    EXPECT_EQ(WaitOpen(waiting), StreamReady);
    FSOUND_Stream_Close(waiting);
    EXPECT_EQ(Occurrences(testing::internal::GetCapturedStderr(), "no thread to do it"), 1);
    // Streams closed while no thread could be had for them leave no reader behind: after more of
    // them than the bound, an open goes on as soon as a thread can be had.
    testing::internal::CaptureStderr();
    ManualRefuseThreads(true);
    for (int i = 0; i < MaxStuckReaders; ++i) FSOUND_Stream_Close(FSOUND_Stream_OpenFile("music/fine.wav", 0, 0));
    ManualRefuseThreads(false);
    EXPECT_EQ(WaitOpen(FSOUND_Stream_OpenFile("music/fine.wav", 0, 0)), StreamReady);
    testing::internal::GetCapturedStderr();
    FSOUND_Close();
}

// A folder is listed by a reader, never by the calling thread: every kind of entry whose name
// matches, sorted. A listing that does not answer (held here) holds no open, and its names still
// come once it answers.
TEST_F(ManualSound, AFolderIsListedByAReaderAndASlowListingHoldsNoOpen) {
    ::mkdir((stage_.root + "/music").c_str(), 0755);
    ::mkdir((stage_.root + "/music/d.mp3").c_str(), 0755);
    for (const char* name : {"music/B.mp3", "music/a.mp3", "music/c.txt"}) WriteConstant(name, 1, 10);
    WriteConstant("fine.wav", 300, 64 * Block);
    const std::vector<std::string> want = {"a.mp3", "B.mp3", "d.mp3"};
    UseManual(true);
    ManualSetStorageWait(100);
    ASSERT_TRUE(FSOUND_Init(44100, 24, 0));
    soundfilespy::Watch(std::this_thread::get_id());
    soundfilespy::WatchCalls(stage_.root);
    std::vector<std::string> names;
    const Listing listing = ListFolder("MUSIC", "*.MP3");
    ASSERT_NE(listing, Listing::None);
    EXPECT_EQ(WaitListed(listing, names), StreamReady);
    EXPECT_EQ(names, want);
    CloseListing(listing);
    EXPECT_EQ(GetListing(listing, names), StreamFailed);
    {
        soundfilespy::ReleaseLater watchdog(10);
        soundfilespy::HoldCalls("opendir", "/music");
        const Listing slow = ListFolder("MUSIC", "*.mp3");
        ASSERT_TRUE(soundfilespy::WaitForHeldCalls(1));
        const Stream fine = FSOUND_Stream_OpenFile("fine.wav", 0x130, 0);
        EXPECT_EQ(WaitOpen(fine), StreamReady);
        names.clear();
        EXPECT_EQ(GetListing(slow, names), StreamOpening);
        soundfilespy::Release();
        EXPECT_EQ(WaitListed(slow, names), StreamReady);
        EXPECT_EQ(names, want);
        CloseListing(slow);
        FSOUND_Stream_Close(fine);
    }
    EXPECT_EQ(soundfilespy::CallsOnWatchedThread(), 0);
    soundfilespy::Watch(std::thread::id());
    FSOUND_Close();
}


// FSOUND_Close waits for no reader: one stuck in its header read or in a read of sound (held
// here) is left behind, and the exit's calls (stop, close, then the library's close) come back
// while it is still held. Once the read returns the reader closes its file; the library starts
// again and plays as before.
TEST_F(ManualSound, TheExitWaitsForNoReader) {
    WriteConstant("long.wav", 700, 1000 * 1000);
    WriteConstant("fine.wav", 300, 64 * Block);
    for (const bool header : {true, false}) {
        SCOPED_TRACE(header ? "header read held" : "read of sound held");
        UseManual(true);
        ASSERT_TRUE(FSOUND_Init(44100, 24, 0));
        {
            soundfilespy::ReleaseLater watchdog(10);  // an exit that waits for the read fails instead of hanging
            if (header) soundfilespy::Hold();
            else soundfilespy::HoldReads();
            const Stream stream = FSOUND_Stream_OpenFile("long.wav", 0, 0);
            ASSERT_EQ(FSOUND_Stream_Play(0, stream), 0);
            ASSERT_TRUE(header ? soundfilespy::WaitForHeld(1) : soundfilespy::WaitForHeldRead());
            EXPECT_EQ(FSOUND_Stream_Stop(stream), 1);
            EXPECT_EQ(FSOUND_Stream_Close(stream), 1);
            FSOUND_Close();
            // Back while the read is still held.
            EXPECT_TRUE(header ? soundfilespy::WaitForHeld(1, std::chrono::milliseconds(0))
                               : soundfilespy::WaitForHeldRead(std::chrono::milliseconds(0)));
        }
        EXPECT_TRUE(soundfilespy::WaitForNoOpen());
        EXPECT_TRUE(WaitFor([] { return soundfilespy::OpenFiles() == 0 && DescriptorsOn("long.wav") == 0; }));

        ASSERT_TRUE(FSOUND_Init(44100, 24, 0));
        std::atomic<int> latest{0};
        FSOUND_DSP_SetActive(FSOUND_DSP_Create(FirstSampleTap, 0, &latest), 1);
        const Stream fine = FSOUND_Stream_OpenFile("fine.wav", 0, 0);
        EXPECT_EQ(FSOUND_Stream_Play(0, fine), 0);
        EXPECT_TRUE(WaitFor([&] { return latest.load() == 300; }));
        FSOUND_Close();
    }
}

// A seek never waits for the decoder, not even while the decoder reads the stream (a read held
// here, as on slow storage): it comes back at once, nothing decoded before it plays after it, and
// once the read returns the stream plays from the frame sought.
TEST_F(ManualSound, ASeekDuringASlowReadReturnsAtOnceAndPlaysFromTheFrameSought) {
    std::vector<int16_t> ramp(1000 * 1000);  // frame i holds i % 20000 + 1: never silent
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int16_t>(i % 20000 + 1);
    WriteSamples("ramp.wav", ramp);
    UseManual(true);
    ASSERT_TRUE(FSOUND_Init(44100, 24, 0));
    soundfilespy::FirstSound first;
    FSOUND_DSP_SetActive(FSOUND_DSP_Create(soundfilespy::FirstSoundTap, 0, &first), 1);
    const Stream stream = FSOUND_Stream_OpenFile("ramp.wav", 0x130, 0);
    ASSERT_EQ(FSOUND_Stream_Play(0, stream), 0);
    struct Case { unsigned frame; int want; };
    const Case cases[] = {{0, 1}, {30000, 10001}, {0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        // Well into the file, with the FIFO full of what follows.
        const int64_t playing = ManualBlocksTaken();
        ASSERT_TRUE(WaitFor([&] { return ManualBlocksTaken() > playing + 50; }));
        soundfilespy::ReleaseLater watchdog(8);  // a seek that waits for the read fails instead of hanging
        soundfilespy::HoldReads();
        ASSERT_TRUE(soundfilespy::WaitForHeldRead());
        EXPECT_TRUE(FSOUND_Stream_SetPosition(stream, c.frame));
        first.armed.store(true);
        // Back while the read is still held: the seek did not wait for it.
        EXPECT_TRUE(soundfilespy::WaitForHeldRead(std::chrono::milliseconds(0)));
        // Meanwhile the stream's channel plays silence, not what the FIFO held before the seek.
        const int64_t sought = ManualBlocksTaken();
        ASSERT_TRUE(WaitFor([&] { return ManualBlocksTaken() > sought + 20; }));
        EXPECT_EQ(first.sample.load(), 0);
        EXPECT_TRUE(FSOUND_IsPlaying(0));
        soundfilespy::Release();
        EXPECT_TRUE(WaitFor([&] { return first.sample.load() != 0; }));
        EXPECT_EQ(first.sample.load(), c.want);
        first.armed.store(false);
        first.sample.store(0);
    }
    FSOUND_Close();
}

// A seek asked for during the decoder's read that finds the file's end (held here) plays nothing
// from before it either: the decoder carries it out at once when the read returns, although that
// read decoded nothing and the stream has nothing else to fill.
TEST_F(ManualSound, ASeekDuringTheReadThatFindsTheEndPlaysNothingFromBeforeIt) {
    std::vector<int16_t> ramp(3000);  // less than one chunk: the second read finds the end
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int16_t>(i + 1);
    WriteSamples("short.wav", ramp);
    UseManual(true);
    ASSERT_TRUE(FSOUND_Init(44100, 24, 0));
    soundfilespy::FirstSound first;
    FSOUND_DSP_SetActive(FSOUND_DSP_Create(soundfilespy::FirstSoundTap, 0, &first), 1);
    soundfilespy::ReleaseLater watchdog(8);
    soundfilespy::HoldReadsAfter(1);
    const Stream stream = FSOUND_Stream_OpenFile("short.wav", 0x130, 0);
    ASSERT_NE(stream, Stream::None);
    ASSERT_TRUE(soundfilespy::WaitForHeldRead());
    EXPECT_TRUE(FSOUND_Stream_SetPosition(stream, 1000));
    ASSERT_EQ(FSOUND_Stream_Play(0, stream), 0);
    first.armed.store(true);
    soundfilespy::Release();
    EXPECT_TRUE(WaitFor([&] { return first.sample.load() != 0; }));
    EXPECT_EQ(first.sample.load(), 1001);
    FSOUND_Close();
}

// A reader left behind at the library's close (stuck in a read, held here) ends once its read
// returns, even when a new run has started meanwhile: it closes its own file and never fills the
// new run's stream beside that stream's reader. Under the thread sanitizer this must stay silent.
TEST_F(ManualSound, AReaderLeftBehindFillsNoStreamOfTheNextRun) {
    WriteConstant("long.wav", 700, 1000 * 1000);
    WriteConstant("next.wav", 300, 1000 * 1000);
    UseManual(true);
    ASSERT_TRUE(FSOUND_Init(44100, 24, 0));
    ASSERT_EQ(FSOUND_Stream_Play(0, FSOUND_Stream_OpenFile("long.wav", 0x130, 0)), 0);
    std::atomic<int> first{0};
    {
        soundfilespy::ReleaseLater watchdog(8);
        soundfilespy::HoldReads();
        ASSERT_TRUE(soundfilespy::WaitForHeldRead());
        FSOUND_Close();  // leaves long.wav's reader behind, in its read
        ASSERT_TRUE(FSOUND_Init(44100, 24, 0));
        FSOUND_DSP_SetActive(FSOUND_DSP_Create(FirstSampleTap, 0, &first), 1);
        // Into the slot long.wav had.
        const Stream next = FSOUND_Stream_OpenFile("next.wav", 0x130, 0);
        ASSERT_NE(next, Stream::None);
        ASSERT_EQ(FSOUND_Stream_Play(0, next), 0);
        // Both readers in a read: released together, a reader that wrote to the slot would fill
        // the stream beside its own.
        ASSERT_TRUE(soundfilespy::WaitForHeldReads(2));
        soundfilespy::Release();
        EXPECT_TRUE(WaitFor([&] { return first.load() == 300; }));
    }
    // The stream plays on, refilled by its own reader alone, while the old one closed its file.
    const int64_t start = ManualBlocksTaken();
    ASSERT_TRUE(WaitFor([&] { return ManualBlocksTaken() > start + 300; }));
    EXPECT_EQ(first.load(), 300);
    EXPECT_TRUE(WaitFor([] { return soundfilespy::OpenFiles() == 1; }));
    FSOUND_Close();
}

TEST_F(ManualSound, CallsAfterCloseAndOnStaleHandlesFailHarmlessly) {
    WriteConstant("s.wav", 500, Block);
    const Stream stream = FSOUND_Stream_OpenFile("s.wav", 0x130, 0);
    const Sample sample = FSOUND_Sample_Alloc(0, 100, 0x30, 44100, 255, 128, 255);
    int user = 0;
    const DspUnit unit = FSOUND_DSP_Create(ThirdUnit, 303, &user);
    const DspUnit fft = FSOUND_DSP_GetFFTUnit();
    FSOUND_DSP_SetActive(fft, 1);
    FSOUND_Stream_Play(0, stream);

    auto expectAllFail = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(FSOUND_Stream_Stop(stream), -1);
        EXPECT_EQ(FSOUND_Stream_Close(stream), -1);
        EXPECT_FALSE(FSOUND_Stream_SetPosition(stream, 0));
        EXPECT_EQ(FSOUND_Stream_Play(0, stream), -1);
        EXPECT_EQ(FSOUND_PlaySound(FreeChannel, sample), -1);
        EXPECT_FALSE(FSOUND_Sample_SetLoopPoints(sample, 0, 10));
        EXPECT_FALSE(FSOUND_Sample_SetMode(sample, 2));
        EXPECT_FALSE(FSOUND_Record_StartSample(sample, 1));
        EXPECT_FALSE(FSOUND_DSP_SetActive(unit, 1));
        EXPECT_FALSE(FSOUND_DSP_SetActive(fft, 1));
        FSOUND_DSP_Free(unit);
        EXPECT_EQ(FSOUND_DSP_GetSpectrum(), nullptr);
        EXPECT_FALSE(FSOUND_IsPlaying(0));
    };
    FSOUND_Close();
    expectAllFail("closed");
    EXPECT_EQ(FSOUND_Stream_OpenFile("s.wav", 0x130, 0), Stream::None);
    EXPECT_EQ(FSOUND_Sample_Alloc(0, 100, 0x30, 44100, 255, 128, 255), Sample::None);
    EXPECT_EQ(FSOUND_DSP_Create(ThirdUnit, 303, nullptr), DspUnit::None);
    EXPECT_EQ(FSOUND_DSP_GetFFTUnit(), DspUnit::None);
    EXPECT_FALSE(FSOUND_StopSound(0));
    EXPECT_FALSE(FSOUND_Record_Stop());
    FSOUND_Close();  // twice is fine
    ManualPump(1);

    // Started again, the objects of the earlier run are stale, and so are null handles.
    ASSERT_TRUE(FSOUND_Init(44100, 24, 0));
    EXPECT_NE(FSOUND_Sample_Alloc(0, 100, 0x30, 44100, 255, 128, 255), sample);
    EXPECT_NE(FSOUND_Stream_OpenFile("s.wav", 0x130, 0), stream);
    EXPECT_NE(FSOUND_DSP_GetFFTUnit(), fft);
    expectAllFail("started again");
    EXPECT_EQ(FSOUND_Stream_Stop(Stream::None), -1);
    EXPECT_EQ(FSOUND_PlaySound(FreeChannel, Sample::None), -1);
    EXPECT_FALSE(FSOUND_DSP_SetActive(DspUnit::None, 1));
    EXPECT_EQ(FSOUND_PlaySound(24, FSOUND_Sample_Alloc(1, 10, 0x30, 44100, 255, 128, 255)), -1);  // no channel 24
    EXPECT_FALSE(FSOUND_IsPlaying(-1));
    ManualPump(2);
}

namespace {
std::atomic<int> Calls{0};
std::atomic<bool> InCallback{false};
void* SlowUnit(void*, void* chain, int, void*) {
    InCallback.store(true);
    std::this_thread::sleep_for(std::chrono::microseconds(300));
    Calls.fetch_add(1);
    InCallback.store(false);
    return chain;
}
}  // namespace

// The real-time parts with their threads: the mixing thread and the decoder run while the
// program thread plays, stops and rewinds streams, records, switches units and reads spectra.
// Under the thread sanitizer this is the run that must stay silent.
TEST_F(ManualSound, ProgramThreadCallsWhileTheMixingThreadRuns) {
    std::vector<float> tone(44100);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<float>(0.3 * std::sin(i * 0.1));
    WriteFile("t.wav", tone, 1, 22050);
    UseManual(true);
    ASSERT_TRUE(FSOUND_Init(44100, 24, 0));
    StartLiveInput();
    const std::vector<int16_t> input = Tone(300, 0.5, 20 * Block);
    ManualFeedInput(input.data(), static_cast<int>(input.size()));
    const DspUnit fft = FSOUND_DSP_GetFFTUnit();
    FSOUND_DSP_SetActive(fft, 1);
    const Stream stream = FSOUND_Stream_OpenFile("t.wav", 0x130, 0);
    ASSERT_NE(stream, Stream::None);

    for (int round = 0; round < 40; ++round) {
        EXPECT_EQ(FSOUND_Stream_Play(1 + round % 3, stream), 1 + round % 3);
        const DspUnit unit = FSOUND_DSP_Create(SlowUnit, 303, nullptr);
        FSOUND_DSP_SetActive(unit, 1);
        const int64_t before = ManualBlocksTaken();
        while (ManualBlocksTaken() < before + 2) std::this_thread::sleep_for(std::chrono::microseconds(200));
        EXPECT_NE(FSOUND_DSP_GetSpectrum(), nullptr);
        FSOUND_IsPlaying(1 + round % 3);
        FSOUND_SetSFXMasterVolume(round * 6);
        FSOUND_DSP_Free(unit);
        // Once freed, the unit's callback is not running and never runs again.
        EXPECT_FALSE(InCallback.load());
        const int calls = Calls.load();
        const int64_t freed = ManualBlocksTaken();
        while (ManualBlocksTaken() < freed + 2) std::this_thread::sleep_for(std::chrono::microseconds(200));
        EXPECT_EQ(Calls.load(), calls);
        if (round % 4 == 0) FSOUND_Stream_Stop(stream);
        if (round % 5 == 0) FSOUND_Stream_SetPosition(stream, 0);
        if (round % 7 == 0) {
            FSOUND_DSP_SetActive(fft, 0);
            FSOUND_DSP_SetActive(fft, 1);
        }
    }
    FSOUND_Stream_Close(stream);
    FSOUND_Close();
    EXPECT_GT(Calls.load(), 0);
}
