/*
 * Checks the live input source: recorded sound reaching the output mix and the sensor levels, how
 * startup ends when the output or the input device is missing, the FMOD error texts, and how
 * SelectMicrophoneInput and SetInputLevel drive a sound card's mixer. The first tests drive a
 * Harness over the manual sound backend, feeding and pumping input blocks by hand. The SoundCard
 * tests move the mixer to its headless card and restore the real one afterwards, and they read
 * elements back by the index HeadlessAddElement returned.
 */
#include <FL/Enumerations.H>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/soundanalysis.h"
#include "harness.h"
#include "liveinput/liveinput.h"
#include "platform/dialogs/dialogs.h"
#include "platform/mixer/mixer.h"
#include "platform/sound/sound.h"
#include "program/mainloop.h"

namespace mixer = platform::mixer;
namespace sound = platform::sound;

namespace {

// Makes a mono 16-bit sine at 44100 Hz with an amplitude given as a fraction of full scale; at 100
// Hz and 0.5 it repeats every 441 samples and peaks near 16383.
std::vector<int16_t> Tone(double hz, double amplitude, int frames) {
    std::vector<int16_t> samples(frames);
    for (int i = 0; i < frames; ++i)
        samples[i] = static_cast<int16_t>(std::lround(amplitude * 32767.0 * std::sin(2 * M_PI * hz * i / 44100.0)));
    return samples;
}

}  // namespace

TEST(LiveInput, RecordedInputReachesTheMixAndTheSensors) {
    Harness h;
    h.Start();
    // Start must have opened recording and begun playback on channel 0 before any input arrives;
    // with nothing recorded, one pass leaves the bass level at zero.
    ASSERT_NE(liveinput::RecordSample, sound::Sample::None);
    EXPECT_TRUE(sound::FSOUND_IsPlaying(0));
    h.RunPasses(1);
    EXPECT_EQ(analysis::SensorLevels.BassLevel, 0);

    const std::vector<int16_t> input = Tone(100, 0.5, 4 * sound::BlockFrames);
    sound::ManualFeedInput(input.data(), static_cast<int>(input.size()));
    // Four blocks are fed and pumped; the output is interleaved stereo, so out[2 * i] is frame i's
    // left sample, and it must match the fourth input block, checked every 97th frame.
    sound::ManualPump(4);
    // The loop plays what was recorded in the same block.
    const int16_t* out = sound::ManualOutput();
    for (int i = 0; i < sound::BlockFrames; i += 97)
        ASSERT_EQ(out[2 * i], input[3 * sound::BlockFrames + i]) << "frame " << i;
    // A further pass analyses the tone, so the 100 Hz input now raises the bass level.
    h.RunPasses(1);
    EXPECT_GT(analysis::SensorLevels.BassLevel, 0);
}

TEST(LiveInput, WithoutAnOutputDeviceTheProgramEndsWithTheInitText) {
    Harness h;
    // Output missing and input present: Main returns -1 and the last dialog holds the init error
    // for code 0x2002.
    sound::ManualSetDevices(false, true);
    h.Button(3, true);
    EXPECT_EQ(mainloop::Main(liveinput::Source), -1);
    EXPECT_EQ(platform::dialogs::HeadlessLastText(), "0x2002 - Sound Device : Erreur d'initialisation du syst\xE8me");
}

// Without an input device the library is closed after the message; the show still starts, runs
// and ends normally, every later sound call failing harmlessly.
TEST(LiveInput, RecordingFailurePrintsTheErrorAndTheShowRunsSilent) {
    Harness h;
    // Output present and input missing: stdout gets the error heading and FmodErrorText(17), and
    // no sample, spectrum or dialog box remains.
    sound::ManualSetDevices(true, false);
    h.Button(3, true).HoldKey(FL_Shift_L).HoldKey(FL_Escape);
    testing::internal::CaptureStdout();
    EXPECT_EQ(mainloop::Main(liveinput::Source), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error!\nRecording not supported on this device\n");
    EXPECT_EQ(liveinput::RecordSample, sound::Sample::None);
    EXPECT_EQ(analysis::Spectrum, nullptr);
    EXPECT_EQ(platform::dialogs::HeadlessBoxCount(), 0);
}

TEST(LiveInput, ErrorTextsKeepTheirSpacingAndUnknownCodesHaveOne) {
    struct Case { int code; const char* text; };
    // Known codes keep their exact spacing, including the double and trailing spaces; codes past
    // the table, such as 19 and -1, give Unknown error.
    const Case cases[] = {
        {0, "No errors"},
        {1, "Cannot call this command after FSOUND_Init.  Call FSOUND_Close first."},
        {12, "Not enough memory "},
        {17, "Recording not supported on this device"},
        {18, "Required Mediaplayer codec is not installed"},
        {19, "Unknown error"},
        {-1, "Unknown error"},
    };
    for (const Case& c : cases) EXPECT_STREQ(liveinput::FmodErrorText(c.code), c.text) << c.code;
}

namespace {

mixer::Element List(const char* name, int channels, int items) {
    // The helpers zero the element, so every flag they do not set stays false, and snprintf cuts a
    // long name to fit e.name.
    mixer::Element e{};
    std::snprintf(e.name, sizeof e.name, "%s", name);
    e.channels = channels;
    e.items = items;
    return e;
}

mixer::Element Switch(const char* name, int channels) {
    mixer::Element e{};
    std::snprintf(e.name, sizeof e.name, "%s", name);
    e.channels = channels;
    e.hasSwitch = true;
    return e;
}

mixer::Element Volume(const char* name, int channels, int64_t min, int64_t max) {
    mixer::Element e{};
    std::snprintf(e.name, sizeof e.name, "%s", name);
    e.channels = channels;
    e.hasVolume = true;
    e.volumeMin = min;
    e.volumeMax = max;
    return e;
}

// A headless sound card, described by each test.
class SoundCard : public ::testing::Test {
protected:
    void SetUp() override {
        mixer::UseHeadless();
        mixer::HeadlessSetCard(true);
    }
    void TearDown() override { mixer::UseReal(); }
};

}  // namespace

TEST_F(SoundCard, CaptureSourceListPicksTheMicrophoneOnItsFirstAndLastChannel) {
    struct Case { std::vector<std::string> items; int want; };
    // Each case starts with all three capture channels on item 2; the microphone's index is
    // written to the first and last channel only, Microphone is preferred over Mic, and with no
    // match item 2 stays.
    const Case cases[] = {
        {{"Line In", "Microphone", "CD"}, 1},
        {{"Mic", "CD", "Line"}, 0},
        {{"Mic", "Microphone", "CD"}, 1},  // the full name first
        {{"Line In", "CD", "Aux"}, 2},     // no microphone: unchanged
    };
    for (const Case& c : cases) {
        mixer::HeadlessSetCard(true);
        mixer::HeadlessAddElement(Volume("Master", 0, 0, 0));
        const int list = mixer::HeadlessAddElement(List("Capture Source", 3, 3), c.items);
        // A second source list also offers Microphone but must stay on item 0.
        const int second = mixer::HeadlessAddElement(List("Input Source", 1, 2), {"Line", "Microphone"});
        for (int& item : mixer::HeadlessGetElement(list).item) item = 2;
        liveinput::SelectMicrophoneInput();
        const mixer::HeadlessElement& e = mixer::HeadlessGetElement(list);
        EXPECT_EQ(e.item[0], c.want) << c.items[0];
        EXPECT_EQ(e.item[1], 2) << c.items[0];
        EXPECT_EQ(e.item[2], c.want) << c.items[0];
        EXPECT_EQ(mixer::HeadlessGetElement(second).item[0], 0) << "only the first list is set";
        EXPECT_FALSE(mixer::HeadlessIsOpen());
    }
}

TEST_F(SoundCard, CaptureSwitchesTurnOnlyTheMicrophoneOn) {
    // Only the readable switch named Microphone is turned on, on both channels; Mic stays off, and
    // a switch that was already on is left on.
    const int line = mixer::HeadlessAddElement(Switch("Line In", 2));
    const int mic = mixer::HeadlessAddElement(Switch("Mic", 2));
    const int cd = mixer::HeadlessAddElement(Switch("CD", 2));
    const int unreadable = mixer::HeadlessAddElement(Switch("Microphone", 2));
    const int microphone = mixer::HeadlessAddElement(Switch("Microphone", 2));
    mixer::HeadlessGetElement(unreadable).unreadable = true;
    mixer::HeadlessGetElement(line).on[0] = mixer::HeadlessGetElement(line).on[1] = true;
    liveinput::SelectMicrophoneInput();
    auto on = [](int element) {
        const mixer::HeadlessElement& e = mixer::HeadlessGetElement(element);
        return std::vector<bool>{e.on[0], e.on[1]};
    };
    EXPECT_EQ(on(microphone), (std::vector<bool>{true, true}));
    EXPECT_EQ(on(line), (std::vector<bool>{true, true}));  // the others keep theirs
    EXPECT_EQ(on(mic), (std::vector<bool>{false, false}));
    EXPECT_EQ(on(cd), (std::vector<bool>{false, false}));
    EXPECT_EQ(on(unreadable), (std::vector<bool>{false, false}));
    EXPECT_FALSE(mixer::HeadlessIsOpen());
}

TEST_F(SoundCard, LevelSetsTheMicrophoneVolumeByItsRange) {
    constexpr int64_t Lowest = std::numeric_limits<int64_t>::min(), Highest = std::numeric_limits<int64_t>::max();
    struct Case { int64_t min, max; int level; int64_t want; };
    // The level is clamped to 0..255 and scaled as min + (max - min) * level / 256, rounded down:
    // 65535 * 255 / 256 gives 65279, -100 + 200 * 64 / 256 gives -50, and across the full int64
    // range, level 128 gives -2^63 + (2^64 - 1) / 2 = -1.
    const Case cases[] = {
        {0, 65535, 255, 65279}, {0, 65535, 128, 32767}, {0, 65535, -5, 0}, {0, 65535, 300, 65279},
        {-100, 100, 64, -50}, {Lowest, Highest, 128, -1}, {Lowest, Highest, 255, 127 * (int64_t(1) << 56) - 1},
    };
    for (const Case& c : cases) {
        mixer::HeadlessSetCard(true);
        const int mic = mixer::HeadlessAddElement(Volume("Mic", 3, c.min, c.max));
        liveinput::SetInputLevel(c.level);
        const mixer::HeadlessElement& e = mixer::HeadlessGetElement(mic);
        EXPECT_EQ(e.volume[0], c.want) << c.max << " level " << c.level;
        EXPECT_EQ(e.volume[1], c.min) << "a middle channel keeps its value";
        EXPECT_EQ(e.volume[2], c.want) << c.max << " level " << c.level;
    }
}

TEST_F(SoundCard, LevelGoesToTheMicrophoneElseTheLastRecordingVolume) {
    struct Case { std::vector<mixer::Element> elements; int want; };
    // Microphone wins over Mic; without either, the last usable recording volume takes the level,
    // so Line at index 1 is chosen over Master; a Mic without a volume and a reversed range are
    // passed over, and with no candidate nothing changes.
    const Case cases[] = {
        {{Volume("Capture", 2, 0, 100), Volume("Mic", 2, 0, 100), Volume("Microphone", 2, 0, 100)}, 2},
        {{Volume("Capture", 2, 0, 100), Volume("Line", 2, 0, 100), Volume("Master", 0, 0, 100)}, 1},
        {{Volume("Capture", 2, 0, 100), Switch("Mic", 2)}, 0},  // a microphone without a volume
        {{Volume("Capture", 2, 100, 0), Volume("Line", 2, 0, 100)}, 1},  // a reversed range is passed over
        {{Switch("Mic", 2), Volume("Master", 0, 0, 100)}, -1},  // nothing to set
    };
    for (const Case& c : cases) {
        mixer::HeadlessSetCard(true);
        for (const mixer::Element& e : c.elements) mixer::HeadlessAddElement(e);
        // Level 128 on 0..100 gives 50, so only the chosen element's first channel moves off its
        // minimum.
        liveinput::SetInputLevel(128);
        for (int i = 0; i < static_cast<int>(c.elements.size()); ++i) {
            const mixer::HeadlessElement& e = mixer::HeadlessGetElement(i);
            EXPECT_EQ(e.volume[0] != e.info.volumeMin, i == c.want) << "case wanting " << c.want << ", element " << i;
        }
        EXPECT_FALSE(mixer::HeadlessIsOpen());
    }
}

TEST_F(SoundCard, WithoutACardNothingIsOpened) {
    // With no card present, neither call opens the mixer.
    mixer::HeadlessSetCard(false);
    liveinput::SelectMicrophoneInput();
    liveinput::SetInputLevel(200);
    EXPECT_EQ(mixer::HeadlessOpenCount(), 0);
}
