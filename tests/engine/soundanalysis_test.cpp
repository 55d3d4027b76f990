#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/show.h"
#include "engine/soundanalysis.h"
#include "platform/sound/sound.h"

using namespace platform::sound;

namespace {

constexpr int Block = BlockFrames;

// The sound layer on the manual device with the tap and the FFT unit set up as start-up does.
class SoundAnalysis : public ::testing::Test {
protected:
    void SetUp() override {
        UseManual();
        ASSERT_TRUE(FSOUND_Init(44100, 24, 0));
        analysis::Reset();
        playback::GlobalTime = 0;
        analysis::CreateSoundTap();
        analysis::EnableFftUnit();
    }
    void TearDown() override {
        analysis::FreeSoundTap();
        analysis::DisableFftUnit();
        analysis::Reset();
        playback::Reset();
        UseReal();
    }
};

// One frame of an injected spectrum: a value in every bin of each band (bass: 0..7, medium:
// 8..103, treble: 104..151), the frame's GlobalTime, and what the sensors show after it.
struct Frame {
    float bass, medium, treble;
    int32_t time;
    int32_t bassLevel;
    int bassBeat, mediumBeat, trebleBeat;
};

void RunFrame(const Frame& f) {
    float spectrum[512] = {};
    for (int i = 0; i <= 7; ++i) spectrum[i] = f.bass;
    for (int i = 8; i <= 103; ++i) spectrum[i] = f.medium;
    for (int i = 104; i <= 151; ++i) spectrum[i] = f.treble;
    spectrum[200] = 100.0f;  // outside every band
    ManualSetSpectrum(spectrum);
    playback::GlobalTime = f.time;
    analysis::UpdateSensors();
}

}  // namespace

TEST_F(SoundAnalysis, SensorsFollowTheBandAndBeatRules) {
    // Medium: 96 bins x 1/32 = 3.0, x16 = 48, doubled 96 > 64. Treble: 48 bins x 1/32 = 1.5,
    // x16 = 24, times four 96 > 64. Bass 0.2505 a bin gives a band sum of 4.008, x16 = 64.128.
    const float loudMedium = 1.0f / 32, loudTreble = 1.0f / 32, beatBass = 0.2505f;
    struct Scenario {
        const char* name;
        std::vector<Frame> frames;
    };
    const Scenario scenarios[] = {
        {"band sum 4.0 is not above the threshold",
         {{0.25f, 0, 0, 100, 64, 0, 0, 0}, {0.25f, 0, 0, 200, 64, 0, 0, 0}, {0.25f, 0, 0, 300, 64, 0, 0, 0}}},
        {"above it every second event beats, events 9 time units apart",
         {{beatBass, 0, 0, 100, 64, 0, 0, 0},
          {beatBass, 0, 0, 108, 64, 0, 0, 0},   // 8 after the last event: not counted
          {beatBass, 0, 0, 109, 64, 1, 0, 0},   // second event
          {beatBass, 0, 0, 200, 64, 0, 0, 0},   // never in the frame after a beat
          {beatBass, 0, 0, 300, 64, 0, 0, 0},   // first event again
          {0.0f, 0, 0, 400, 0, 0, 0, 0},
          {beatBass, 0, 0, 401, 64, 1, 0, 0}}},
        {"medium and treble beat on every second loud frame",
         {{0, loudMedium, loudTreble, 1, 0, 0, 0, 0},
          {0, loudMedium, loudTreble, 2, 0, 0, 1, 1},
          {0, loudMedium, 0, 3, 0, 0, 0, 0},
          {0, loudMedium, loudTreble, 4, 0, 0, 1, 0},
          {0, 0, loudTreble, 5, 0, 0, 0, 1},
          {0, loudMedium, 0, 6, 0, 0, 0, 0}}},
        {"levels are truncated band sums times the gain factor",
         {{0.1f, 0.01f, 0.02f, 1, 25, 0, 0, 0}}},  // bass 1.6 x 16 = 25.6
    };
    for (const Scenario& s : scenarios) {
        analysis::Reset();
        analysis::CreateSoundTap();
        analysis::EnableFftUnit();
        for (size_t k = 0; k < s.frames.size(); ++k) {
            const Frame& f = s.frames[k];
            RunFrame(f);
            const auto& levels = analysis::SensorLevels;
            SCOPED_TRACE(testing::Message() << s.name << ", frame " << k);
            EXPECT_EQ(levels.BassLevel, f.bassLevel);
            EXPECT_EQ(levels.BassBeat, f.bassBeat);
            EXPECT_EQ(levels.MediumBeat, f.mediumBeat);
            EXPECT_EQ(levels.TrebleBeat, f.trebleBeat);
        }
    }
    // Medium 0.96 x 16 = 15.36 and treble 0.96 x 16 = 15.36, truncated.
    EXPECT_EQ(analysis::SensorLevels.MediumLevel, 15);
    EXPECT_EQ(analysis::SensorLevels.TrebleLevel, 15);
}

TEST_F(SoundAnalysis, GainsBelowSixteenSilenceTheirBand) {
    struct Case { int32_t gain; int32_t factor; };
    const Case cases[] = {{15, 0}, {16, 1}, {31, 1}, {32, 2}, {510, 31}};
    for (const Case& c : cases) {
        analysis::Reset();
        analysis::CreateSoundTap();
        analysis::EnableFftUnit();
        analysis::SensorGains = {c.gain, c.gain, c.gain};
        // Band sums 4.0, 6.0 and 3.0.
        for (int frame = 0; frame < 4; ++frame) RunFrame({0.25f, 0.0625f, 0.0625f, frame * 10, 0, 0, 0, 0});
        EXPECT_EQ(analysis::SensorLevels.BassLevel, 4 * c.factor) << "gain " << c.gain;
        EXPECT_EQ(analysis::SensorLevels.MediumLevel, 6 * c.factor) << "gain " << c.gain;
        EXPECT_EQ(analysis::SensorLevels.TrebleLevel, 3 * c.factor) << "gain " << c.gain;
        if (c.gain == 15) {
            EXPECT_EQ(analysis::BeatCounters[0] + analysis::BeatCounters[1] + analysis::BeatCounters[2], 0);
            EXPECT_EQ(analysis::BeatFlash.Green, 0);
        }
    }
}

TEST_F(SoundAnalysis, BassBeatFlashesWhite) {
    analysis::BeatFlash = {3, 4, 5, 0x1234};
    RunFrame({1.0f, 0, 0, 10, 256, 0, 0, 0});
    EXPECT_EQ(analysis::BeatFlash.Green, 4);  // the first event only counts
    RunFrame({1.0f, 0, 0, 20, 256, 1, 0, 0});
    EXPECT_EQ(analysis::SensorLevels.BassBeat, 1);
    EXPECT_EQ(analysis::BeatFlash.Red, 31);
    EXPECT_EQ(analysis::BeatFlash.Green, 63);
    EXPECT_EQ(analysis::BeatFlash.Blue, 31);
    EXPECT_EQ(analysis::BeatFlash.Color, 0x1234);  // packed by the flash overlay, not here
}

TEST_F(SoundAnalysis, WithoutASpectrumEverythingKeepsItsValue) {
    RunFrame({1.0f, 1.0f, 1.0f, 10, 256, 0, 0, 0});
    RunFrame({1.0f, 1.0f, 1.0f, 20, 256, 1, 1, 1});
    const analysis::SensorLevelsRecord levels = analysis::SensorLevels;
    const int32_t counters[3] = {analysis::BeatCounters[0], analysis::BeatCounters[1], analysis::BeatCounters[2]};
    analysis::BeatFlash.Red = 7;

    analysis::DisableFftUnit();  // the layer gives no spectrum now
    playback::GlobalTime = 100;
    analysis::UpdateSensors();
    EXPECT_EQ(analysis::Spectrum, nullptr);
    EXPECT_EQ(std::memcmp(&analysis::SensorLevels, &levels, sizeof levels), 0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(analysis::BeatCounters[i], counters[i]);
    EXPECT_EQ(analysis::LastBassBeatTime, 20);
    EXPECT_EQ(analysis::BeatFlash.Red, 7);
}

TEST_F(SoundAnalysis, TapWritesMonoBlocksAndTheRingWraps) {
    const int total = FSOUND_DSP_GetBufferLengthTotal();
    const int blocks = total / Block;
    ASSERT_NE(analysis::SoundRing, nullptr);
    EXPECT_EQ(analysis::SoundRingSize, total + 16);
    std::vector<int16_t> chain(2 * Block, 0);
    chain[0] = -3, chain[1] = 0;       // (-3 + 0) >> 1 rounds down
    chain[2] = 1000, chain[3] = 3000;
    chain[2 * Block - 2] = -32768, chain[2 * Block - 1] = -32768;
    for (int b = 0; b < blocks; ++b) {
        EXPECT_EQ(analysis::SoundRingBlock.load(), b);
        EXPECT_EQ(analysis::SoundRingReadPosition(), b == blocks - 1 ? 0 : Block * (b + 1));
        EXPECT_EQ(analysis::SoundTapCallback(nullptr, chain.data(), Block, nullptr), chain.data());
        EXPECT_EQ(analysis::SoundRingSample(Block * b), -2);
        EXPECT_EQ(analysis::SoundRingSample(Block * b + 1), 2000);
        EXPECT_EQ(analysis::SoundRingSample(Block * b + Block - 1), -32768);
    }
    EXPECT_EQ(analysis::SoundRingBlock.load(), 0);  // wrapped from the last block to the first
    EXPECT_EQ(analysis::SoundRingRead, 0);
    EXPECT_EQ(analysis::SoundRingSample(total), 0);  // the spare entries stay 0
    EXPECT_EQ(analysis::SoundRingSample(total + 16), 0);  // outside the ring
    EXPECT_EQ(analysis::SoundRingSample(-1), 0);
}

TEST_F(SoundAnalysis, TheMixedSoundReachesTheRingAndTheSpectrum) {
    const Sample sample = FSOUND_Sample_Alloc(0, 2205, 0x30, 44100, 255, 128, 255);
    FSOUND_Record_StartSample(sample, 1);
    FSOUND_PlaySound(FreeChannel, sample);
    std::vector<int16_t> input(2 * Block);
    for (int i = 0; i < 2 * Block; ++i) input[i] = static_cast<int16_t>(20000 * std::sin(2 * M_PI * 4 * i / 1024.0));
    ManualFeedInput(input.data(), 2 * Block);
    ManualPump(2);
    for (int i = 0; i < 2 * Block; i += 97) ASSERT_EQ(analysis::SoundRingSample(i), input[i]) << i;
    analysis::UpdateSensors();
    ASSERT_NE(analysis::Spectrum, nullptr);
    EXPECT_EQ(std::max_element(analysis::Spectrum, analysis::Spectrum + 512) - analysis::Spectrum, 4);
    EXPECT_GT(analysis::SensorLevels.BassLevel, 64);  // a loud 172 Hz tone counts as bass
}

// The master volume ("Sound Off", the music's Input meter) changes only what is heard: at 0 the
// tone still fills the ring and raises the bass sensor, and the device plays silence.
TEST_F(SoundAnalysis, MasterVolumeLeavesTheAnalysisAlone) {
    const Sample sample = FSOUND_Sample_Alloc(0, 2205, 0x30, 44100, 255, 128, 255);
    FSOUND_Record_StartSample(sample, 1);
    FSOUND_PlaySound(FreeChannel, sample);
    struct Case { int volume; int heard; };  // the first output sample of 20000, scaled
    const Case cases[] = {{0, 0}, {128, 20000 * 128 / 255}, {255, 20000}};
    for (const Case& c : cases) {
        FSOUND_SetSFXMasterVolume(c.volume);
        std::vector<int16_t> input(2 * Block);
        for (int i = 0; i < 2 * Block; ++i)
            input[i] = static_cast<int16_t>(i % 256 == 64 ? 20000 : 20000 * std::sin(2 * M_PI * 4 * i / 1024.0));
        ManualFeedInput(input.data(), 2 * Block);
        ManualPump(2);
        for (int i = 0; i < 2 * Block; i += 97) ASSERT_EQ(analysis::SoundRingSample(i), input[i]) << c.volume;
        analysis::UpdateSensors();
        ASSERT_NE(analysis::Spectrum, nullptr);
        EXPECT_EQ(std::max_element(analysis::Spectrum, analysis::Spectrum + 512) - analysis::Spectrum, 4) << c.volume;
        EXPECT_GT(analysis::SensorLevels.BassLevel, 64) << c.volume;
        const int16_t* heard = ManualOutput();
        EXPECT_EQ(heard[2 * 64], c.heard) << c.volume;
        EXPECT_EQ(heard[2 * 64 + 1], c.heard) << c.volume;
    }
}

// While the device is gone (its server lost) the show runs on silence: nothing is heard, the
// ring and the spectrum rest, and the input comes back with the device.
TEST_F(SoundAnalysis, LostDeviceRestsTheSensorsUntilItIsBack) {
    const Sample sample = FSOUND_Sample_Alloc(0, 2205, 0x30, 44100, 255, 128, 255);
    FSOUND_Record_StartSample(sample, 1);
    FSOUND_PlaySound(FreeChannel, sample);
    // Four blocks a round: the whole ring.
    std::vector<int16_t> input(4 * Block);
    for (int i = 0; i < 4 * Block; ++i) input[i] = static_cast<int16_t>(20000 * std::sin(2 * M_PI * 4 * i / 1024.0));
    for (bool gone : {false, true, false}) {
        ManualSetDeviceGone(gone);
        ManualFeedInput(input.data(), 4 * Block);
        ManualPump(4);
        int loudest = 0;
        for (int i = 0; i < 4 * Block; ++i) loudest = std::max(loudest, std::abs(int(analysis::SoundRingSample(i))));
        EXPECT_EQ(loudest == 0, gone);
        EXPECT_EQ(std::abs(ManualOutput()[2 * 300]) == 0, gone);
        analysis::UpdateSensors();
        ASSERT_NE(analysis::Spectrum, nullptr);
        EXPECT_EQ(analysis::Spectrum[4] < 1e-6f, gone);
    }
}

TEST_F(SoundAnalysis, CreateAndEnableActOnce) {
    std::atomic<int16_t>* ring = analysis::SoundRing;
    const DspUnit tap = analysis::SoundTap;
    analysis::CreateSoundTap();
    EXPECT_EQ(analysis::SoundRing, ring);
    EXPECT_EQ(analysis::SoundTap, tap);
    analysis::SpectrumPeaks[3] = 9;
    analysis::EnableFftUnit();
    EXPECT_EQ(analysis::SpectrumPeaks[3], 9);
    analysis::FreeSoundTap();
    EXPECT_EQ(analysis::SoundTap, DspUnit::None);
    EXPECT_EQ(analysis::SoundRing, nullptr);
    analysis::FreeSoundTap();  // twice is fine
    analysis::CreateSoundTap();  // set once: no second tap
    EXPECT_EQ(analysis::SoundRing, nullptr);
    EXPECT_EQ(analysis::SoundRingReadPosition(), Block);
}

// The tap on the mixing thread and readers on the program thread share the ring without a lock;
// freeing the tap while the mixer runs must leave no callback writing into the freed ring.
TEST_F(SoundAnalysis, TapAndReadersShareTheRingWhileTheMixerRuns) {
    analysis::FreeSoundTap();
    analysis::Reset();
    UseManual(true);
    ASSERT_TRUE(FSOUND_Init(44100, 24, 0));
    analysis::CreateSoundTap();
    analysis::EnableFftUnit();
    const Sample sample = FSOUND_Sample_Alloc(0, 2205, 0x30, 44100, 255, 128, 255);
    FSOUND_Record_StartSample(sample, 1);
    FSOUND_PlaySound(FreeChannel, sample);
    std::vector<int16_t> input(40 * Block, 1234);
    ManualFeedInput(input.data(), static_cast<int>(input.size()));
    int seen = 0;
    for (int pass = 0; pass < 300 && seen == 0; ++pass) {
        analysis::UpdateSensors();
        const int32_t start = analysis::SoundRingReadPosition();
        for (int i = 0; i < 195; ++i)
            if (analysis::SoundRingSample(start + i) == 1234) ++seen;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_GT(seen, 0);
    analysis::FreeSoundTap();
    analysis::DisableFftUnit();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));  // blocks mixed after the ring is gone
    EXPECT_EQ(analysis::SoundRing, nullptr);
}
