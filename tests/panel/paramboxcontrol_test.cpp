#include <gtest/gtest.h>

#include <algorithm>

#include "engine/banks.h"
#include "engine/screen.h"
#include "guardedframe.h"
#include "panel/paramboxcontrol.h"

using panel::ParamboxControl;

namespace {

// A knob strip whose frame f is filled with the value f + 1, so a drawn knob tells its frame.
void NumberKnobStrip(int slot) {
    for (int row = 0; row < banks::KnobStripRows; ++row)
        std::fill_n(banks::KnobStrips[slot] + row * banks::KnobStripWidth, banks::KnobStripWidth, uint16_t(row / 32 + 1));
}

struct Controls : ::testing::Test {
    Controls() { banks::Reset(); }
    ~Controls() override { banks::Reset(); }
};

}  // namespace

TEST_F(Controls, KnobShowsTheFrameOfItsValue) {
    struct Case { int frames, min, max, value, frame; };
    const Case cases[] = {
        {8, 0, 8, 8, 7}, {8, 0, 8, 0, 0}, {10, 0, 10, 10, 9}, {8, 0, 7, 7, 7}, {8, 0, 8, 4, 3},
        {8, 0, 8, 20, 1},   // an unclamped sensor value past the range wraps within the strip
        {8, 0, 8, -8, 7},   // below it, the magnitude is taken
        {8, 5, 5, 5, 0},    // no range: the first frame
    };
    NumberKnobStrip(0);
    for (const Case& c : cases) {
        GuardedFrame panelFrame;
        ParamboxControl knob;
        knob.Init(ParamboxControl::Knob, c.frames, 93, 419, 32, 32);
        knob.SetRange(false, c.min, c.max);
        knob.SetValue(c.value);
        knob.Draw(panelFrame.pixels(), 0);
        EXPECT_EQ(knob.Offset(), c.frame * 32 * 32) << c.value << " of " << c.min << ".." << c.max;
        EXPECT_EQ(panelFrame.at(93, 419), c.frame + 1);
        EXPECT_EQ(panelFrame.at(124, 450), c.frame + 1);
        EXPECT_EQ(panelFrame.at(125, 450), 0);
        EXPECT_TRUE(panelFrame.GuardsIntact());
    }
}

TEST_F(Controls, FaderCapTravelsSeventyPixelsDownFromTheMaximum) {
    struct Case { int min, max, value, offset; };
    const Case cases[] = {{0, 255, 255, 0}, {0, 255, 0, 70}, {0, 255, 128, 35}, {7, 7, 7, 0}, {0, 255, 9999, 0}};
    std::fill_n(banks::FaderCaps[0], banks::FaderCapWidth * banks::FaderCapHeight, uint16_t(0x1234));
    for (const Case& c : cases) {
        GuardedFrame panelFrame;
        ParamboxControl fader;
        fader.Init(ParamboxControl::Fader, 1, 70, 315, 16, 12);
        fader.SetRange(false, c.min, c.max);
        fader.SetValue(c.value);
        fader.Draw(panelFrame.pixels(), 0);
        EXPECT_EQ(fader.Offset(), c.offset) << c.value;
        EXPECT_EQ(panelFrame.at(70, 315 + c.offset), 0x1234);
        EXPECT_EQ(panelFrame.at(85, 315 + c.offset + 11), 0x1234);
        EXPECT_EQ(panelFrame.Count(0x1234), 16 * 12);
        // A hit test is strictly inside the cap at its place: one pixel in hits, the top edge does not.
        EXPECT_TRUE(fader.Contains(71, 315 + c.offset + 1));
        EXPECT_FALSE(fader.Contains(71, 315 + c.offset));
        EXPECT_FALSE(fader.Contains(70, 315 + c.offset + 1));
    }
}

TEST_F(Controls, SetValueClampsOnlyWhenAsked) {
    ParamboxControl c;
    c.Init(ParamboxControl::Knob, 8, 0, 0, 32, 32);
    c.SetRange(true, 0, 7);
    c.SetValue(9);
    EXPECT_EQ(c.Value(), 7);
    c.SetValue(-3);
    EXPECT_EQ(c.Value(), 0);
    c.SetRange(false, 0, 7);
    c.SetValue(9);
    EXPECT_EQ(c.Value(), 9);
}

TEST_F(Controls, SelectorCellsAndHits) {
    ParamboxControl selector;
    selector.Init(ParamboxControl::Selector, 10, 96, 353, 52, 40);
    struct Case { int x, y, cell; };
    const Case cases[] = {{97, 354, 0}, {129, 384, 7}, {97, 392, 3}, {128, 354, 4}, {96, 354, -1},
                          {97, 353, -1}, {148, 354, -1}, {97, 393, -1}};
    for (const Case& c : cases) EXPECT_EQ(selector.CellAt(c.x, c.y), c.cell) << c.x << "," << c.y;
    ParamboxControl knob;
    knob.Init(ParamboxControl::Knob, 8, 96, 353, 52, 40);
    EXPECT_EQ(knob.CellAt(97, 354), -1);
}

TEST_F(Controls, SelectorLightsItsGroupAndTheGroupsOptions) {
    std::fill_n(banks::PanelLitImage, screen::PixelCount, uint16_t(0x7777));
    struct Case { int32_t link; int groupRow; int options; };  // options: bit k lights option row k
    const Case cases[] = {
        {0, -1, 0},                        // no group: nothing
        {1 | 1 << 4 | 1 << 7, 0, 0b1001},  // Interactive with Mouse X and Mouse Bt 2
        {1 | 4 | 1 << 4 | 1 << 12, 0, 0b0001},  // bits 0 and 2: group 1 and group 1's options
        {8 | 1 << 19 | 1 << 4, 3, 0b1000},  // Synchro: only its own option nibble counts
    };
    for (const Case& c : cases) {
        GuardedFrame panelFrame;
        int32_t link = c.link;
        ParamboxControl selector;
        selector.Init(ParamboxControl::Selector, 10, 96, 353, 52, 40);
        selector.Bind(&link, nullptr, nullptr);
        selector.Draw(panelFrame.pixels(), 0);
        int expected = 0;
        if (c.groupRow >= 0) {
            expected += 32 * 8;
            EXPECT_EQ(panelFrame.at(96, 353 + 10 * c.groupRow), 0x7777);
            EXPECT_EQ(panelFrame.at(127, 360 + 10 * c.groupRow), 0x7777);
        }
        for (int k = 0; k < 4; ++k) {
            const bool lit = c.options >> k & 1;
            expected += lit ? 28 * 8 : 0;
            EXPECT_EQ(panelFrame.at(128, 353 + 10 * k) == 0x7777, lit) << "link " << c.link << " option " << k;
        }
        EXPECT_EQ(panelFrame.Count(0x7777), expected) << "link " << c.link;
    }
}
