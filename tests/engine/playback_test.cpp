/*
 * Checks slide playback through PlaySlideFrame: how long a slide lasts, pausing, skipping empty
 * slides, wrapping, random order, the leave, init and render order when the effect changes,
 * clearing of names an effect does not use, and how damaged effect numbers play. The Playback type
 * calls Start, then swaps the render, init and leave hooks of catalogue ids 0 and 1 for recorders
 * that append to Calls. Its destructor puts the saved hooks back, so every test builds its own
 * Playback and leaves the catalogue as it found it. FrameAt sets SlideClock by hand before each
 * frame. The last tests check the catalogue's names and input counts, and that shutdown runs the
 * leave hook.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/catalogue.h"
#include "engine/playback.h"
#include "engine/screen.h"
#include "engine/show.h"
#include "harness.h"
#include "platform/random/random.h"
#include "program/startup.h"

namespace {

// Shared by every recorder in call order; the Playback constructor clears it after Start, so
// start-up calls are not counted.
std::vector<std::string> Calls;

// Effect ids 0 and 1 get hooks that record their calls; everything else keeps the catalogue's.
void RenderA() { Calls.push_back("renderA"); }
void InitA() { Calls.push_back("initA"); }
void LeaveA() { Calls.push_back("leaveA"); }
void RenderB() { Calls.push_back("renderB"); }
void LeaveB() { Calls.push_back("leaveB"); }
// B's select hook notes whether the names its effect does not use were already cleared.
void InitB() {
    // Name 15 of the slide's textures is one effect B does not use. An empty first byte here shows
    // the names were already cleared before the init hook ran.
    Calls.push_back(show::SlideTextureNames[playback::CurrentSlide][15][0] == 0 ? "initB(pruned)" : "initB");
}

struct Playback : Harness {
    Playback() {
        // Start runs before the hooks are saved, so the saved values are whatever start-up left in
        // the tables.
        Start();
        saved[0] = catalogue::EffectRenderTable[0];
        saved[1] = catalogue::EffectInitTable[0];
        saved[2] = catalogue::EffectLeaveTable[0];
        saved[3] = catalogue::EffectRenderTable[1];
        saved[4] = catalogue::EffectInitTable[1];
        saved[5] = catalogue::EffectLeaveTable[1];
        catalogue::EffectRenderTable[0] = RenderA;
        catalogue::EffectInitTable[0] = InitA;
        catalogue::EffectLeaveTable[0] = LeaveA;
        catalogue::EffectRenderTable[1] = RenderB;
        catalogue::EffectInitTable[1] = InitB;
        catalogue::EffectLeaveTable[1] = LeaveB;
        Calls.clear();
        // Tests that need another speed set it after construction, since this line would overwrite
        // an earlier value.
        playback::PlaySpeed = playback::NormalSpeed;
    }
    ~Playback() {
        catalogue::EffectRenderTable[0] = saved[0];
        catalogue::EffectInitTable[0] = saved[1];
        catalogue::EffectLeaveTable[0] = saved[2];
        catalogue::EffectRenderTable[1] = saved[3];
        catalogue::EffectInitTable[1] = saved[4];
        catalogue::EffectLeaveTable[1] = saved[5];
    }
    // One show frame at clock tick `tick`.
    void FrameAt(float tick) {
        // The slide's timing follows only this clock value, so each test sets the tick it wants.
        playback::SlideClock = tick;
        PlaySlideFrame();
    }
    catalogue::EffectHook saved[6];
};

}  // namespace

TEST(Playback, SlideLastsItsScaledDurationPlusOneTick) {
    struct Case { int duration; int speed; int lastTick; };
    // With a duration of 100, speed 8 lasts 100 + 1 ticks, speed 9 doubles it to 200 + 1, and
    // speed 7 halves it to 50 + 1. A duration of 0 still lasts one tick.
    const Case cases[] = {{100, 8, 101}, {100, 9, 201}, {100, 7, 51}, {0, 8, 1}};
    for (const Case& c : cases) {
        Playback p;
        show::SlideEffect[0] = show::SlideEffect[1] = 0;
        show::SlideDuration[0] = c.duration;
        playback::PlaySpeed = c.speed;
        int tick = 1000;
        p.FrameAt(tick);
        // The first frame starts slide 0's clock at its own tick.
        EXPECT_EQ(playback::SlideStartClock, 1000.0f);
        while (playback::CurrentSlide == 0 && tick < 2000) p.FrameAt(++tick);
        // The first frame on slide 1 comes one tick after the last tick of slide 0.
        EXPECT_EQ(tick - 1 - 1000, c.lastTick) << c.duration << " at speed " << c.speed;
        // The text slide follows the current slide.
        EXPECT_EQ(playback::TextSlide, 1);
    }
}

TEST(Playback, PauseHoldsTheSlideAndThePausedTimeCountsAfterwards) {
    Playback p;
    show::SlideEffect[0] = show::SlideEffect[1] = 0;
    show::SlideDuration[0] = 100;
    p.FrameAt(1000);
    playback::PlaySpeed = playback::PauseSpeed;
    // Five hundred paused ticks, far past the 101 the slide would last, and it still does not
    // move.
    for (int tick = 1001; tick <= 1500; ++tick) p.FrameAt(tick);
    EXPECT_EQ(playback::CurrentSlide, 0);
    playback::PlaySpeed = playback::NormalSpeed;
    // On the first unpaused frame the time that passed during the pause already exceeds the
    // slide's length, so it moves on at once.
    p.FrameAt(1501);
    EXPECT_EQ(playback::CurrentSlide, 1);
}

TEST(Playback, EmptySlidesArePassedOverAndTheShowWraps) {
    Playback p;
    show::SlideEffect[0] = 0;
    show::SlideEffect[5] = 0;
    show::SlideDuration[5] = 10;
    playback::CurrentSlide = 2;  // empty: the next filled slide is 5
    // The first frame moves straight from empty slide 2 to slide 5.
    p.FrameAt(1000);
    EXPECT_EQ(playback::CurrentSlide, 5);
    // Slide 5 lasts 10 + 1 ticks, so by tick 1012 it has ended and no filled slide follows it.
    for (int tick = 1001; tick <= 1012; ++tick) p.FrameAt(tick);
    EXPECT_EQ(playback::CurrentSlide, 0);  // nothing filled after 5: back to slide 0
    EXPECT_EQ(playback::TextSlide, 0);
}

TEST(Playback, AnAllEmptyShowRestartsSlideZeroEveryFrame) {
    Playback p;
    playback::CurrentSlide = 7;
    // With no filled slide, every frame restarts slide 0 with its clock set to that tick, draws
    // with BlankEffect and reports no inputs for slide 0.
    for (int tick = 1000; tick < 1003; ++tick) {
        const int ready = playback::EffectReady;
        p.FrameAt(tick);
        EXPECT_EQ(playback::CurrentSlide, 0);
        EXPECT_EQ(playback::SlideStartClock, static_cast<float>(tick)) << "restarted, ready was " << ready;
        EXPECT_EQ(catalogue::RenderHook, BlankEffect);
        EXPECT_EQ(playback::SlideInputCounts[0], 0);
    }
}

TEST(Playback, RandomOrderPicksFilledSlidesFromTheGenerator) {
    Playback p;
    // SetUp leaves every other slide empty.
    for (int s = 0; s < 64; s += 2) show::SlideEffect[s] = 0;  // only even slides are filled
    playback::RandomOrder = 1;
    p.FrameAt(1000);
    for (int round = 0; round < 50; ++round) {
        const int before = playback::CurrentSlide;
        // Same seed as before the frame below, so these draws repeat exactly the ones playback
        // takes.
        platform::random::Seed(1234u + round);
        // The same draws the playback will take: the first even pick among four wins.
        int expected = before;
        for (int attempt = 0; attempt < 4; ++attempt) {
            // Each draw divided by 512 is a candidate slide. After four odd candidates the slide
            // stays as it was.
            const int r = platform::random::Rand() / 512;
            if (r % 2 == 0) {
                expected = r;
                break;
            }
        }
        platform::random::Seed(1234u + round);
        playback::SlideStartClock = 0;
        // A start clock of 0 with the previous clock past it makes the slide's time run out on
        // this frame.
        playback::PrevSlideClock = 1;  // time is up
        p.FrameAt(2000 + round);
        EXPECT_EQ(playback::CurrentSlide, expected) << "round " << round;
        EXPECT_EQ(playback::SlideStartClock, static_cast<float>(2000 + round));  // restarted in any case
    }
}

TEST(Playback, EffectChangeRunsTheRestartProtocolInOrder) {
    Playback p;
    show::SlideEffect[0] = 0;  // effect A
    show::SlideEffect[1] = 1;  // effect B
    show::SlideEffect[2] = 1;  // B again
    std::strcpy(show::SlideTextureNames[1][15], "unused.jpg");
    // Start-up installs a leave hook without any init, so the first frame calls leaveB before
    // initA.
    catalogue::LeaveHook = LeaveB;  // as start-up installs: no select hook ran yet
    p.FrameAt(1000);
    p.FrameAt(1001);
    // The second frame on the same slide only renders.
    EXPECT_EQ(Calls, (std::vector<std::string>{"leaveB", "initA", "renderA", "renderA"}));

    Calls.clear();
    playback::CurrentSlide = 1;
    playback::SlideChanged = 1;
    p.FrameAt(1002);
    // Moving to slide 1 runs A's leave, then B's init after name 15 was cleared, then B's render.
    EXPECT_EQ(Calls, (std::vector<std::string>{"leaveA", "initB(pruned)", "renderB"}));

    // A new slide restarts the effect even when it is the same one.
    Calls.clear();
    playback::CurrentSlide = 2;
    playback::SlideChanged = 1;
    p.FrameAt(1003);
    // Slide 2 plays B again, and B is still left and selected again.
    EXPECT_EQ(Calls, (std::vector<std::string>{"leaveB", "initB(pruned)", "renderB"}));
}

TEST(Playback, NamesTheEffectDoesNotUseAreClearedOnItsFirstFrame) {
    Playback p;
    // Fills every name list of one slide with a one-letter name, so kept counts what the effect
    // keeps.
    auto fill = [](int slide) {
        for (auto& n : show::SlideTextureNames[slide]) std::strcpy(n, "t");
        for (auto& n : show::SlideBackgroundNames[slide]) std::strcpy(n, "b");
        for (auto& n : show::SlideBumpNames[slide]) std::strcpy(n, "u");
        for (auto& n : show::SlideLightNames[slide]) std::strcpy(n, "l");
        for (auto& n : show::SlideRawNames[slide]) std::strcpy(n, "r");
        for (auto& n : show::SlideTextureMovieNames[slide]) std::strcpy(n, "m");
        for (auto& n : show::SlideBackgroundMovieNames[slide]) std::strcpy(n, "v");
        for (auto& n : show::SlideObjectNames[slide]) std::strcpy(n, "o");
    };
    auto kept = [](auto& names) {
        int count = 0;
        for (auto& n : names) count += n[0] != 0;
        return count;
    };
    struct Case { int effectNumber; int tex, bg, bump, light, raw, texMovie, bgMovie; };
    const Case cases[] = {
        {4, 2, 1, 0, 0, 1, 2, 0},    // RotoWave: 2 textures; background and raw name 3 always stay
        {3, 6, 1, 6, 6, 4, 6, 0},    // 3D-Ball
        {23, 0, 4, 0, 0, 1, 0, 2},   // VideoMix: 3 backgrounds plus name 3
        {-1, 16, 4, 16, 16, 4, 16, 2},  // an empty slide keeps everything
    };
    for (const Case& c : cases) {
        fill(3);
        // With skipping off, the empty slide (-1) is played rather than passed over.
        playback::SkipEmptySlides = 0;
        show::SlideEffect[3] = c.effectNumber;
        playback::CurrentSlide = 3;
        playback::SlideChanged = 1;
        p.FrameAt(1000);
        EXPECT_EQ(kept(show::SlideTextureNames[3]), c.tex) << c.effectNumber;
        EXPECT_EQ(kept(show::SlideBackgroundNames[3]), c.bg) << c.effectNumber;
        EXPECT_EQ(kept(show::SlideBumpNames[3]), c.bump) << c.effectNumber;
        EXPECT_EQ(kept(show::SlideLightNames[3]), c.light) << c.effectNumber;
        EXPECT_EQ(kept(show::SlideRawNames[3]), c.raw) << c.effectNumber;
        EXPECT_EQ(kept(show::SlideTextureMovieNames[3]), c.texMovie) << c.effectNumber;
        EXPECT_EQ(kept(show::SlideBackgroundMovieNames[3]), c.bgMovie) << c.effectNumber;
        // Two object names stay for every effect in the table, the empty slide included.
        EXPECT_EQ(kept(show::SlideObjectNames[3]), 2) << c.effectNumber;
    }
}

TEST(Playback, DamagedEffectNumbersPlayAsEmptySlidesAndMapEntry27StartsOver) {
    Playback p;
    playback::SkipEmptySlides = 0;
    struct Case { int number; int mapEntry; bool blank; };
    // Numbers outside the effect range, and map entries below 0 or above 27, play as an empty
    // slide. Map entry 27 instead starts the show over at slide 0.
    const Case cases[] = {{99, 0, true}, {-7, 0, true}, {2147483647, 0, true}, {10, 40, true}, {10, -3, true},
                          {10, 27, false}};
    for (const Case& c : cases) {
        show::EffectNumberMap[10] = c.mapEntry;
        show::SlideEffect[4] = c.number;
        playback::CurrentSlide = 4;
        playback::SlideChanged = 1;
        const int frames = playback::GlobalTime;
        // Fills the frame with 0x1234 so a case can tell whether anything drew.
        std::fill(screen::FramePixels, screen::FramePixels + screen::PixelCount, 0x1234);
        p.FrameAt(1000);
        // Each case, whatever its result, counts exactly one frame.
        EXPECT_EQ(playback::GlobalTime, frames + 1);
        if (c.blank) {
            EXPECT_EQ(catalogue::RenderHook, BlankEffect) << c.number << "/" << c.mapEntry;
            EXPECT_EQ(screen::FramePixels[0], 0);
            EXPECT_EQ(playback::CurrentSlide, 4);
        } else {
            // The map entry 27 case leaves no render hook and EffectReady at 0, so nothing draws
            // this frame.
            EXPECT_EQ(catalogue::RenderHook, nullptr);
            EXPECT_EQ(screen::FramePixels[0], 0x1234);  // nothing drew
            EXPECT_EQ(playback::CurrentSlide, 0);
            EXPECT_EQ(playback::EffectReady, 0);
        }
    }
}

TEST(Catalogue, NamesAndInputCounts) {
    struct Row { const char* name; int counts[9]; };
    const Row rows[catalogue::EffectCount] = {
        {"Fluid          ", {1, 0, 0, 0, 1, 0, 0, 0, 0}}, {"Zoocillo       ", {0, 1, 0, 0, 0, 1, 2, 0, 0}},
        {"3D-Back        ", {2, 6, 6, 0, 2, 6, 6, 6, 1}}, {"3D-Ball        ", {0, 6, 6, 4, 0, 6, 6, 6, 1}},
        {"RotoWave       ", {0, 2, 0, 0, 0, 2, 2, 0, 0}}, {"Texure Zoomer  ", {0, 6, 0, 0, 0, 6, 3, 0, 0}},
        {"Nova           ", {1, 0, 0, 0, 1, 0, 0, 0, 0}}, {"4 State        ", {2, 4, 0, 0, 2, 4, 2, 0, 0}},
        {"Transitive     ", {2, 1, 0, 0, 2, 1, 0, 0, 0}}, {"Flying Sprite  ", {2, 5, 0, 0, 2, 5, 2, 0, 0}},
        {"3D Spectrum    ", {0, 5, 0, 0, 0, 5, 2, 0, 0}}, {"DeeeZoom       ", {0, 3, 0, 0, 0, 3, 2, 0, 0}},
        {"Ghostlye       ", {1, 2, 0, 0, 1, 2, 2, 0, 0}}, {"Spectros       ", {0, 1, 0, 0, 0, 1, 2, 0, 0}},
        {"Ghostzoom      ", {0, 5, 0, 0, 0, 5, 2, 0, 0}}, {"Sinus Bob !    ", {0, 1, 0, 0, 0, 1, 2, 0, 0}},
        {"GhostLim       ", {0, 5, 0, 0, 0, 5, 2, 0, 0}}, {"Morpheus       ", {2, 0, 0, 0, 2, 0, 2, 0, 0}},
        {"GhostLim 2     ", {1, 9, 0, 0, 1, 9, 2, 0, 0}}, {"3D Ghost 1     ", {2, 6, 6, 0, 2, 6, 2, 6, 1}},
        {"3D Ghost 2     ", {0, 6, 6, 0, 0, 6, 2, 6, 1}}, {"WormHoll       ", {0, 11, 0, 0, 0, 11, 0, 0, 0}},
        {"FlyingKa       ", {0, 11, 0, 0, 0, 11, 0, 0, 0}}, {"VideoMix       ", {3, 0, 0, 0, 2, 0, 0, 0, 0}},
        {"Backbump       ", {2, 0, 0, 0, 2, 0, 0, 1, 0}}, {"Multipas       ", {1, 11, 0, 0, 1, 11, 0, 6, 0}},
        {"Digital Clock  ", {1, 2, 0, 0, 1, 2, 0, 0, 0}},
    };
    // Names are compared with their padding spaces. Every one of the 24 parameters must span
    // 0..255.
    for (int id = 0; id < catalogue::EffectCount; ++id) {
        EXPECT_EQ(std::string(catalogue::EffectNames[id]), rows[id].name) << id;
        for (int k = 0; k < catalogue::InputKinds; ++k)
            EXPECT_EQ(catalogue::EffectInputCounts[id][k], rows[id].counts[k]) << id << " input " << k;
        for (int param = 0; param < 24; ++param) {
            EXPECT_EQ(catalogue::ParamMax[id][param], 255);
            EXPECT_EQ(catalogue::ParamMin[id][param], 0);
        }
    }
    // The table has 27 rows, yet CountEffectIds must give 26.
    EXPECT_EQ(catalogue::CountEffectIds(), 26);
}

TEST(Shutdown, RunsTheLeaveHookOfTheRunningEffect) {
    Playback p;
    catalogue::LeaveHook = LeaveA;
    // Shutdown calls whichever leave hook is installed, here the one the test set.
    ShutdownEngine();
    EXPECT_EQ(Calls, (std::vector<std::string>{"leaveA"}));
}
