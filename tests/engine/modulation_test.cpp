/*
 * Exercises UpdateParamModulation one frame at a time on the parameters of effect 0, reading back
 * ParamValue and the modulation module's state: the shown sequence step, the step accumulator,
 * band peaks and step direction. SetUp builds a known state. Param chooses a parameter's sensor,
 * speed and link bits, and Frames runs plain frames. Table-driven cases call SetUp again before
 * each row, so no row sees state left by the one before.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/modulation.h"
#include "engine/show.h"
#include "engine/soundanalysis.h"
#include "platform/random/random.h"

namespace {

namespace L = show::LinkBits;

// Slide 0 plays effect 0; parameter 0 is the one under test unless a case says otherwise.
struct Modulation : ::testing::Test {
    // Resets every engine module and maps each effect number n to n % 27. It puts slide 0 on
    // effect 0 and fills sequence 0 of parameter 0 with the ramp 0, 3, 6, …, so step k shows the
    // value 3k. The closing UpdateParamModulation(1) already advances the sequencer once, so every
    // step count below is one frame ahead of the frames the test runs.
    void SetUp() override {
        show::Reset();
        playback::Reset();
        ui::Reset();
        modulation::Reset();
        analysis::Reset();
        for (int n = 0; n < show::EffectNumberCount; ++n) show::EffectNumberMap[n] = n % 27;
        show::SlideEffect[0] = 0;
        for (int k = 0; k < show::SequenceSteps; ++k) show::ParamSequence[0][0][k] = static_cast<uint8_t>(k * 3);
        UpdateParamModulation(1);
    }
    // Writes only sensor, speed and link bits for parameter i of effect 0; the sequence, value and
    // scale stay as SetUp or the test left them.
    void Param(int sensor, int speed, int32_t link = 0, int i = 0) {
        show::ParamSensor[0][i] = sensor;
        show::ParamSpeed[0][i] = speed;
        show::ParamLink[0][i] = link;
    }
    // Each call passes 0, a plain frame, unlike the 1 that SetUp and the slide-change case pass.
    void Frames(int n) {
        for (int f = 0; f < n; ++f) UpdateParamModulation(0);
    }
    int Value(int i = 0) { return show::ParamValue[0][i]; }
};

}  // namespace

// Worked from the accumulator, which is frames + 1. Speed 5 after 3 frames: 4 halved gives step 2.
// Speed 6 after 12 frames: 13 quartered gives step 3. Speed 0 after 5 frames: 6 × 16 = 96, which
// wraps past the 83 steps to step 13.
TEST_F(Modulation, SequencerStepRateFollowsTheSpeed) {
    struct Case { int speed; int frames; int step; };
    // At speed s one step lasts 2^(s-4) frames: speed 0 runs 16 steps a frame.
    const Case cases[] = {{4, 1, 2}, {4, 10, 11}, {5, 1, 1}, {5, 2, 1}, {5, 3, 2}, {5, 9, 5}, {0, 1, 32}, {0, 5, 96 % 83}, {6, 12, 3}};
    for (const Case& c : cases) {
        SetUp();
        Param(show::Sequencer, c.speed);
        Frames(c.frames);
        EXPECT_EQ(modulation::ShownSequenceStep[0], c.step) << "speed " << c.speed << " after " << c.frames;
        // With the ramp from SetUp, the value is always three times the step, for example 39 at
        // step 13.
        EXPECT_EQ(Value(), 3 * c.step);
    }
}

TEST_F(Modulation, SmoothShowsTheMidpointBetweenSteps) {
    show::ParamSequence[0][0][1] = 10;
    show::ParamSequence[0][0][2] = 21;
    show::ParamSequence[0][0][3] = 30;
    // At speed 5 each step lasts two frames: even accumulators land on a step and odd ones sit
    // halfway to the next.
    Param(show::Sequencer, 5, L::Smooth);
    Frames(1);  // accumulator 2: step 1, first frame on it
    EXPECT_EQ(Value(), 10);
    Frames(1);  // accumulator 3: still step 1, halfway to step 2
    EXPECT_EQ(Value(), 15);
    Frames(1);
    EXPECT_EQ(Value(), 21);
    // With Inverse the complement is taken before truncating.
    show::ParamLink[0][0] = L::Smooth | L::Inverse;
    Frames(1);
    EXPECT_EQ(Value(), 229);  // 255 - 25.5, truncated
}

TEST_F(Modulation, SmoothNeverBlendsFromTheLastStepToTheFirst) {
    show::ParamSequence[0][0][82] = 100;
    show::ParamSequence[0][0][0] = 0;
    Param(show::Sequencer, 5, L::Smooth);
    modulation::StepAccumulator[0] = 163;  // next frame: step 82, then its second frame
    Frames(2);
    EXPECT_EQ(modulation::ShownSequenceStep[0], 82);
    // Without this rule the second frame would show 50, halfway from 100 back to step 0's value of
    // 0.
    EXPECT_EQ(Value(), 100);
}

TEST_F(Modulation, RandomDrawsAtItsSpeed) {
    struct Case { int speed; int period; };
    const Case cases[] = {{0, 1}, {4, 9}};
    for (const Case& c : cases) {
        SetUp();
        Param(show::Random, c.speed);
        int draws = 0;
        for (int f = 0; f < 36; ++f) {
            Frames(1);
            // A draw is counted on each frame that leaves the accumulator at 0. At speed 0 that is
            // every frame (36 draws); at speed 4 it is every ninth frame (4 draws).
            draws += modulation::StepAccumulator[0] == 0;
        }
        EXPECT_EQ(draws, 36 / c.period) << "speed " << c.speed;
    }
}

TEST_F(Modulation, PeaksFallByTheGravityOfTheirBits) {
    struct Case { int32_t bits; int want; };
    // From a peak of 200 with the level gone: the decay of one frame.
    const Case cases[] = {
        {0, 190}, {L::Div10, 198}, {L::Div2, 195}, {L::Div10 | L::Div2, 199}, {L::Mul2, 100},
        {L::Div10 | L::Mul2, 197}, {L::Div2 | L::Mul2, 190}, {L::Div10 | L::Div2 | L::Mul2, 198},
        {L::Mul8, 25}, {L::Div10 | L::Mul8, 191}, {L::Div2 | L::Mul8, 50}, {L::Div10 | L::Div2 | L::Mul8, 195},
        {L::Mul2 | L::Mul8, 12}, {L::Div10 | L::Mul2 | L::Mul8, 124}, {L::Div2 | L::Mul2 | L::Mul8, 25},
        {L::Div10 | L::Div2 | L::Mul2 | L::Mul8, 191},
    };
    for (const Case& c : cases) {
        SetUp();
        Param(show::Bass, 0, c.bits);
        // The level is 0 after SetUp, so the peak can only fall. For example, no bits drop it to
        // 190, Mul2 to 100 and Mul8 to 25.
        modulation::BassPeak[0] = 200;
        Frames(1);
        EXPECT_EQ(modulation::BassPeak[0], c.want) << "bits " << c.bits;
    }
}

TEST_F(Modulation, BandModesFollowThePeakShiftedBySpeed) {
    Param(show::Medium, 1);
    analysis::SensorLevels.MediumLevel = 100;
    Frames(1);
    // From a level of 100 the peak already reads 90 after its first frame. Speed 1 doubles it to
    // the value 180.
    EXPECT_EQ(modulation::MediumPeak[0], 90);
    EXPECT_EQ(Value(), 180);
    show::ParamLink[0][0] = L::Inverse;
    Frames(1);
    EXPECT_EQ(Value(), 255 - 180);
    show::ParamSpeed[0][0] = 2000000031;  // a stored speed shifts by its low five bits only
    show::ParamLink[0][0] = 0;
    Frames(1);
    // 2000000031 leaves 31 in its low five bits. A shift that large is held at the top value of
    // 255.
    EXPECT_EQ(Value(), 255);
}

TEST_F(Modulation, MouseAxesTakeThePointerAndHoldItTenFrames) {
    Param(show::Sequencer, 4, L::MouseX);
    struct Case { int x; int want; };
    // 320 gives 128 and 639 gives 255, so the full pointer range maps onto 0..255.
    const Case cases[] = {{320, 128}, {639, 255}, {0, 0}};
    for (const Case& c : cases) {
        ui::MouseX = c.x;
        Frames(1);
        EXPECT_EQ(Value(), c.want) << c.x;
    }
    // The last pointer position seen is kept here.
    EXPECT_EQ(modulation::LastMouseX, 0);
    Frames(9);
    EXPECT_EQ(Value(), 0);  // held: the sequencer does not run
    Frames(1);
    EXPECT_NE(Value(), 0);  // the hold ran out
}

TEST_F(Modulation, MouseButtonLinks) {
    Param(show::FixedMode, 0, L::MouseBt1);
    show::ParamValue[0][0] = 77;
    ui::MouseButton1 = 1;
    Frames(1);
    // The button overrides the stored 77: pressed gives 255, released gives 0.
    EXPECT_EQ(Value(), 255);
    ui::MouseButton1 = 0;
    Frames(1);
    EXPECT_EQ(Value(), 0);
    // With PlayOnce and PingPong the run waits after a slide change until the button starts it.
    SetUp();
    Param(show::Sequencer, 4, L::MouseBt1 | L::PlayOnce | L::PingPong);
    UpdateParamModulation(1);
    // The slide-change frame leaves the run stopped, with direction 0.
    EXPECT_EQ(modulation::StepDirection[0], 0);
    Frames(3);
    EXPECT_EQ(modulation::StepDirection[0], 0);
    ui::MouseButton1 = 1;
    Frames(1);
    EXPECT_EQ(modulation::StepDirection[0], 1);
}

TEST_F(Modulation, PlayOnceStopsAtTheEndAndPingPongTurns) {
    Param(show::Sequencer, 4, L::PlayOnce);
    // At speed 4 the run reaches step 82 after 81 frames. It stays there, with direction 0, for
    // the rest of the 100.
    Frames(100);
    EXPECT_EQ(modulation::ShownSequenceStep[0], 82);
    EXPECT_EQ(modulation::StepDirection[0], 0);
    SetUp();
    Param(show::Sequencer, 4, L::PingPong);
    // 81 frames make accumulator 82, the last step.
    Frames(81);
    EXPECT_EQ(modulation::ShownSequenceStep[0], 82);
    Frames(1);
    EXPECT_EQ(modulation::ShownSequenceStep[0], 82);  // ran past the end: turned
    EXPECT_EQ(modulation::StepDirection[0], -1);
    Frames(83);
    EXPECT_EQ(modulation::ShownSequenceStep[0], 0);  // and turned again at the start
    EXPECT_EQ(modulation::StepDirection[0], 1);
}

TEST_F(Modulation, OscilloOnASilentRingIsTheMiddle) {
    Param(show::Oscillo, 0);
    Frames(1);
    EXPECT_EQ(Value(), 96);
}

TEST_F(Modulation, FrequencyWithoutASpectrumKeepsTheShiftedValue) {
    Param(show::Frequency, 2);
    show::ParamValue[0][0] = 200;
    Frames(1);
    // With no spectrum the stored 200 is only shifted by the speed: 200 >> 2 = 50.
    EXPECT_EQ(Value(), 50);
}

TEST_F(Modulation, SynchroSlotsFollowParameterOrder) {
    // Parameters are processed in index order. Sync parameter 3 reads the slot before Gen
    // parameter 5 writes it in the same frame, while sync parameter 7 reads it after.
    Param(show::FixedMode, 0, L::SyncA, 3);
    Param(show::FixedMode, 0, L::GenA, 5);
    Param(show::FixedMode, 0, L::SyncA, 7);
    show::ParamValue[0][5] = 200;
    Frames(1);
    EXPECT_EQ(Value(3), 0);    // before the Gen parameter: last frame's slot
    EXPECT_EQ(Value(7), 200);  // after it: this frame's
    Frames(1);
    EXPECT_EQ(Value(3), 200);
}

TEST_F(Modulation, AnEmptySlideMovesOnlyParameterZero) {
    show::SlideEffect[0] = show::EmptySlide;
    for (int i = 0; i < 24; ++i) Param(show::Bass, 0, 0, i);
    analysis::SensorLevels.BassLevel = 100;
    modulation::ShownSequenceStep[5] = 7;
    // The accumulator is 64-bit, so this copy can be compared exactly after the frame.
    const int64_t run1 = modulation::StepAccumulator[1];
    Frames(1);
    EXPECT_EQ(modulation::BassPeak[0], 90);
    EXPECT_EQ(modulation::BassPeak[1], 0);
    EXPECT_EQ(modulation::StepAccumulator[1], run1);
    EXPECT_EQ(modulation::ShownSequenceStep[5], 7);
    // Parameter 0's peak moves, yet its value stays 0 on the empty slide.
    EXPECT_EQ(Value(0), 0);
}

TEST_F(Modulation, BassSequencerStaysInRangeOverALongGig) {
    Param(show::BassSequencer, 0);
    analysis::SensorLevels.BassLevel = 2000000000;
    modulation::StepAccumulator[0] = 0x7FFFFFF0;  // past where a 32-bit run would overflow
    for (int f = 0; f < 1000; ++f) {
        Frames(1);
        ASSERT_GE(modulation::ShownSequenceStep[0], 0);
        ASSERT_LE(modulation::ShownSequenceStep[0], 82);
    }
}

TEST_F(Modulation, SequenceShapesAtTheirEdges) {
    struct Case { int shape; int k; int want; };
    const Case cases[] = {{0, 40, 0},  {1, 0, 128},  {1, 20, 255}, {2, 0, 255}, {2, 82, 0},   {3, 0, 0},
                          {3, 82, 255}, {4, 0, 255}, {4, 82, 0},   {5, 30, 127}, {6, 41, 0},  {6, 42, 255},
                          {7, 82, 255}, {10, 20, 255}, {8, 0, 128}};
    for (const Case& c : cases) {
        // Byte 9 marks anything the shape does not write.
        std::memset(show::ParamSequence[0][0], 9, show::SequenceBytes);
        FillSequenceShape(0, c.shape);
        EXPECT_EQ(show::ParamSequence[0][0][c.k], c.want) << "shape " << c.shape << " step " << c.k;
        EXPECT_EQ(show::ParamSequence[0][0][83], 9);  // bytes past the steps are never written
    }
    std::memset(show::ParamSequence[0][0], 9, show::SequenceBytes);
    // A negative shape writes nothing, so step 0 keeps its 9.
    FillSequenceShape(0, -4);
    EXPECT_EQ(show::ParamSequence[0][0][0], 9);
    show::ParamScale[0][0] = 8;  // amplitude 128
    // With the default scale, shape 8 starts at 128 (the last table row). A scale of 8 takes step
    // 0 to 255.
    FillSequenceShape(0, 8);
    EXPECT_EQ(show::ParamSequence[0][0][0], 255);
}
