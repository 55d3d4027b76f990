/*
 * Checks how the label helpers turn a stored parameter value and its scale exponent into a number
 * and a text label. Each case writes value and scale into the current slide's row through Set,
 * calls ParamLabelInt or ParamLabelFloat, then compares the returned number with the text left in
 * labels::ParamLabels[Param]. SetUp and TearDown reset show, playback and label state around every
 * test, so no case sees another's labels.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "effects/kit/labels.h"
#include "engine/catalogue.h"
#include "engine/screen.h"
#include "engine/show.h"

namespace {

// Parameter 5 of slide 3 is the one converted.
struct Labels : ::testing::Test {
    static constexpr int Slide = 3, Param = 5;
    void SetUp() override {
        show::Reset();
        playback::Reset();
        labels::Reset();
        // The label helpers read value and scale from the row of playback::CurrentSlide, which
        // must be the row Set writes.
        playback::CurrentSlide = Slide;
    }
    void TearDown() override {
        show::Reset();
        playback::Reset();
        labels::Reset();
    }
    static void Set(int32_t v, int32_t scale) {
        show::ParamValue[Slide][Param] = v;
        show::ParamScale[Slide][Param] = scale;
    }
    static std::string Label() { return labels::ParamLabels[Param]; }
};

}  // namespace

TEST_F(Labels, IntegerRuleScalesByPowersOfTwo) {
    // The rule these cases trace: (v - offset) x factor; if scaled, shifted left by Scale - 5 when
    // that is positive or right when negative; then divided by 255, truncating. For example, Scale
    // 7, v 255: 127 x 256 = 32512, << 2 = 130048, / 255 = 509.
    struct Case { int factor, offset; bool scaled; int32_t scale, v; int want; };
    const Case cases[] = {
        {3, 0, false, 5, 254, 2}, {3, 0, false, 5, 255, 3},  // a 3-way choice reaches 3 only at 255
        {1, 0, false, 5, 254, 0}, {1, 0, false, 5, 255, 1},  // an on/off switch
        {256, 128, true, 5, 0, -128}, {256, 128, true, 5, 128, 0}, {256, 128, true, 5, 255, 127},
        {256, 128, true, 7, 0, -514}, {256, 128, true, 7, 128, 0}, {256, 128, true, 7, 255, 509},
        {256, 128, true, 0, 0, -4},     // -32768 >> 5 = -1024, then -1024 / 255 truncates
        {256, 128, true, 0, 255, 3},    // 32512 >> 5 = 1016
        {256, 128, false, 0, 0, -128},  // unscaled ignores the exponent
        {256, 128, true, 4, 1, -63},    // -32512 >> 1 = -16256
    };
    for (const Case& c : cases) {
        Set(c.v, c.scale);
        EXPECT_EQ(ParamLabelInt(Param, "Size", c.factor, c.offset, c.scaled, true, false, false), c.want)
            << "int " << c.factor << ", " << c.offset << " Scale " << c.scale << " v " << c.v;
        EXPECT_EQ(Label(), "Size:" + std::to_string(c.want));
    }
}

TEST_F(Labels, IntegerLabelForms) {
    struct Case { const char* name; int factor, offset; int32_t v; bool show, degrees, percent; const char* want; };
    // Degrees give r x 90 / 64 modulo 360 and show the value even when show is false. Percent
    // gives r x 100 / factor: v 255 with factor 31 gives r = 31, and 3100 / 31 = 100.
    const Case cases[] = {
        {"Mode", 3, 0, 200, true, false, false, "Mode:2"},
        {"Mode", 3, 0, 200, false, false, false, "Mode"},
        {"Rota", 256, 128, 28, true, true, false, "Rota:-140\xB0"},   // r = -100: -9000 / 64, sign kept
        {"Rota", 1024, 0, 75, false, true, false, "Rota:63\xB0"},      // r = 301: 423 mod 360
        {"Transp", 31, 0, 255, true, false, true, "Transp:100%"},
        {"Transp", 31, 0, 128, true, false, true, "Transp:48%"},      // r = 15
        {"Transp", 31, 0, 128, true, true, true, "Transp:48%"},       // percent wins over degrees
        {"Off", 0, 0, 128, true, false, true, "Off:0%"},              // no factor: no division by zero
    };
    for (const Case& c : cases) {
        Set(c.v, 5);
        ParamLabelInt(Param, c.name, c.factor, c.offset, false, c.show, c.degrees, c.percent);
        EXPECT_EQ(Label(), c.want) << c.name << " v " << c.v;
    }
}

TEST_F(Labels, FloatRuleScalesByScalePlusOne) {
    struct Case {
        float factor, offset;
        bool scaled;
        int32_t scale, v;
        bool show, degrees, percent;
        float want;
        const char* label;
    };
    // Float rule: (v - offset) x factor, times Scale + 1 when scaled, over 255, shown with two
    // decimals. Percent divides by factor x (Scale + 1). Degrees take the integer part of r before
    // the x 90 / 64 mod 360 step.
    const Case cases[] = {
        {0.1f, 128, true, 7, 255, true, false, false, 0.39843138f, "RotaX:0.40"},  // 127 x 0.1 x 8 / 255
        {0.1f, 128, true, 7, 255, true, false, true, 0.39843138f, "RotaX:49%"},    // 0.398 x 100 / 0.8
        {0.1f, 128, false, 7, 255, true, false, false, 0.049803924f, "RotaX:0.05"},
        {2.0f, 0, true, 0, 255, true, false, false, 2.0f, "RotaX:2.00"},
        {-2.0f, 0, true, 1, 51, true, false, false, -0.8f, "RotaX:-0.80"},
        {360.0f, 0, false, 0, 255, false, true, false, 360.0f, "RotaX:146\xB0"},  // (int)360 x 90 / 64 = 506
        {100.0f, 200, false, 0, 0, false, false, false, -78.43137f, "RotaX"},
    };
    for (const Case& c : cases) {
        Set(c.v, c.scale);
        const float r = ParamLabelFloat(Param, "RotaX", c.factor, c.offset, c.scaled, c.show, c.degrees, c.percent);
        EXPECT_FLOAT_EQ(r, c.want)
            << "float " << c.factor << ", " << c.offset << " Scale " << c.scale << " v " << c.v;
        EXPECT_EQ(Label(), c.label);
    }
}

// Values and exponents come from show files; damaged ones must neither overflow nor index past
// the shifts, and a label never runs past its 255 bytes.
TEST_F(Labels, DamagedValuesStayInRange) {
    struct Case { int32_t v, scale; int want; };
    const Case cases[] = {
        {0, 100, -514},       // exponent held to 7
        {0, -3, -4},          // and to 0
        {0, INT_MIN, -4},
    };
    for (const Case& c : cases) {
        Set(c.v, c.scale);
        EXPECT_EQ(ParamLabelInt(Param, "Pos", 256, 128, true, true, true, true), c.want) << "Scale " << c.scale;
    }
    // The 32-bit product wraps as it always has: (2^31 - 1 - (-2^31)) x 7 keeps its low 32 bits.
    Set(INT_MAX, 7);
    // The difference wraps to -1, so the product is -7, and -7 / 255 truncates to 0.
    EXPECT_EQ(ParamLabelInt(Param, "Pos", 7, INT_MIN, false, true, false, false), -7 / 255);
    // The results of these extreme calls are not checked; each only has to return, and the next
    // call overwrites the label.
    ParamLabelInt(Param, "Pos", INT_MAX, INT_MIN, true, true, true, true);
    ParamLabelFloat(Param, "Pos", 3.0e38f, -3.0e38f, true, true, true, true);
    // With a zero float factor, percent shows 0% instead of dividing by zero.
    ParamLabelFloat(Param, "Zero", 0.0f, 0.0f, true, true, true, true);
    EXPECT_EQ(Label(), "Zero:0%");

    const std::string longName(400, 'n');
    ParamLabelInt(Param, longName.c_str(), 1, 0, false, true, false, false);
    // The 400-byte name fills the whole buffer, so the ':' and the value are cut off and only the
    // first LabelBytes - 1 bytes remain.
    EXPECT_EQ(Label(), longName.substr(0, labels::LabelBytes - 1));
    EXPECT_EQ(labels::ParamLabels[Param + 1][0], '\0');  // the next label is untouched
}

// An empty slide draws black into the frame FramePixels points at, and the labels keep the last
// effect's texts.
TEST_F(Labels, BlankEffectBlacksTheFrameAndKeepsTheLabels) {
    Set(200, 5);
    ParamLabelInt(Param, "Mode", 3, 0, false, true, false, false);
    // One guard pixel sits on each side of the 640 x 480 frame. FramePixels points past the front
    // guard, so a write outside the frame changes a guard.
    std::vector<uint16_t> frame(640 * 480 + 2, 0x5555);
    uint16_t* saved = screen::FramePixels;
    screen::FramePixels = frame.data() + 1;
    BlankEffect();
    // Restored before the checks, so a failed expectation cannot leave FramePixels pointing into
    // this local vector.
    screen::FramePixels = saved;
    EXPECT_EQ(frame.front(), 0x5555);
    EXPECT_EQ(frame.back(), 0x5555);
    EXPECT_TRUE(std::all_of(frame.begin() + 1, frame.end() - 1, [](uint16_t p) { return p == 0; }));
    EXPECT_EQ(Label(), "Mode:2");
}
