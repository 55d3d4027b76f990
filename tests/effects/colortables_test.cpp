/*
 * Checks the colour tables that BuildColorTables fills for the screen format: RGB565 when
 * PixelFormatBits is 16, RGB555 for any other value. BuildFor sets the format before building, and
 * the fixture puts it back to 0 afterwards. Worked colours are checked one entry at a time, loops
 * over whole ranges check the fixed levels, and the last test checks that the template forms give
 * exactly the tables' entries.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "effects/kit/colortables.h"
#include "engine/screen.h"

using tables::BlendTable;
using tables::FadeTable;
using tables::ShadeTable;

namespace {

// The format is set first because the build depends on it. The same call builds 16-bit and 15-bit
// tables that differ.
void BuildFor(int formatBits) {
    screen::Screen.PixelFormatBits = formatBits;
    tables::BuildColorTables();
}

struct ColorTables : ::testing::Test {
    void TearDown() override { screen::Screen.PixelFormatBits = 0; }
};

}  // namespace

TEST_F(ColorTables, ShadeLevelsGiveTheWorkedColours) {
    struct Case { int format; uint16_t color; int level; uint16_t want; };
    // In RGB565, 0x8410 has red 16, green 32 and blue 16. Level 16 gives 0xC618 (24, 48, 24),
    // level 26 gives 0x4208 (8, 16, 8), and level 0 saturates to white.
    const Case cases[] = {
        {16, 0xFFFF, 0, 0xFFFF},  // clamped
        {16, 0x0841, 0, 0x18C3},
        {16, 0x8410, 0, 0xFFFF},  {16, 0x8410, 10, 0xFFFF}, {16, 0x8410, 15, 0xCE79},
        {16, 0x8410, 16, 0xC618}, {16, 0x8410, 21, 0x8410}, {16, 0x8410, 26, 0x4208},
        {16, 0x8410, 30, 0x0861}, {16, 0x8410, 31, 0x0000},
        // RGB555: the same rule with five green bits; 0x4210 has 128 in every channel.
        {15, 0x7FFF, 0, 0x7FFF},  {15, 0x4210, 15, 0x6739}, {15, 0x4210, 21, 0x4210},
        {15, 0x4210, 31, 0x0000},
        // Any format other than 16 builds RGB555 tables.
        {-1, 0x4210, 15, 0x6739},
    };
    // The cases are grouped by format, so the tables are rebuilt only when the format changes,
    // once each for 16, 15 and -1. Because built starts at 0, which no case uses, the first case
    // always builds.
    int built = 0;
    for (const Case& c : cases) {
        if (c.format != built) BuildFor(built = c.format);
        EXPECT_EQ(ShadeTable[c.color][c.level], c.want)
            << "format " << c.format << " colour " << std::hex << c.color << std::dec << " level " << c.level;
    }
}

// In both formats, level 21 leaves every colour as it is, level 31 gives black, and a blend term
// at level 0 is always 0. RGB555 is only run over its 32768 colours.
TEST_F(ColorTables, LevelTwentyOneKeepsEveryColourAndThirtyOneBlacksItOut) {
    BuildFor(16);
    for (int c = 0; c < 65536; ++c) {
        ASSERT_EQ(ShadeTable[c][21], c) << std::hex << c;
        ASSERT_EQ(ShadeTable[c][31], 0) << std::hex << c;
        ASSERT_EQ(BlendTable[c][0], 0u) << std::hex << c;
    }
    BuildFor(15);
    for (int c = 0; c < 32768; ++c) {
        ASSERT_EQ(ShadeTable[c][21], c) << std::hex << c;
        ASSERT_EQ(ShadeTable[c][31], 0) << std::hex << c;
        ASSERT_EQ(BlendTable[c][0], 0u) << std::hex << c;
    }
}

// In each case the two levels add up to 31. White at 16 with black at 15 gives 0x7BEF, which is
// red 15 of 31, green 31 of 63 and blue 15, each just under half.
TEST_F(ColorTables, BlendsComeOutSlightlyDarkerThanTheMean) {
    struct Case { int format; uint16_t a; int la; uint16_t b; int lb; uint16_t want; };
    const Case cases[] = {
        {16, 0xFFFF, 16, 0x0000, 15, 0x7BEF},
        {16, 0xF800, 15, 0x001F, 16, 0x700F},
        {16, 0xFFFF, 16, 0xFFFF, 15, 0xF7BE},
        {16, 0x07E0, 31, 0x0000, 0, 0x07A0},  // green 63 x 31 / 32 = 61
        // RGB555 keeps four bits of red: white mixed with white has red 28, green and blue 30.
        {15, 0x7FFF, 16, 0x7FFF, 15, 0x73DE},
        {15, 0x03E0, 31, 0x0000, 0, 0x03C0},
    };
    int built = 0;
    for (const Case& c : cases) {
        if (c.format != built) BuildFor(built = c.format);
        EXPECT_EQ(tables::Blend(c.a, c.la, c.b, c.lb), c.want)
            << "format " << c.format << " " << std::hex << c.a << " + " << c.b;
    }
}

TEST_F(ColorTables, FadeTakesOneStepFromEachChannel) {
    struct Case { int format; uint16_t color; uint16_t want; };
    // 0xFFFF becomes 0xDEFB, so the channels go from 31, 63, 31 to 27, 55, 27: a step of 4, 8 and
    // 4. RGB555 takes 4 from each channel, as 0x7FFF becomes 0x6F7B. A channel at or below its
    // step ends at 0.
    const Case cases[] = {
        {16, 0xFFFF, 0xDEFB}, {16, 0x2104, 0x0000}, {16, 0x0000, 0x0000},
        {16, 0x2945, 0x0841},  // one field unit over the step in each channel
        {15, 0x7FFF, 0x6F7B}, {15, 0x1084, 0x0000},
    };
    int built = 0;
    for (const Case& c : cases) {
        if (c.format != built) BuildFor(built = c.format);
        EXPECT_EQ(FadeTable[c.color], c.want) << "format " << c.format << " " << std::hex << c.color;
    }
    // Every RGB565 colour with channels of at most 4, 8 and 4 field units fades to black.
    BuildFor(16);
    for (int r = 0; r <= 4; ++r)
        for (int g = 0; g <= 8; ++g)
            for (int b = 0; b <= 4; ++b) EXPECT_EQ(FadeTable[(r << 11) | (g << 5) | b], 0) << r << " " << g << " " << b;
}

// The screen is set to RGB555 to show that packing still gives RGB565. Blue 7 keeps no bits in
// five, so 0, 255, 7 gives 0x07E0.
TEST_F(ColorTables, PackRgb565IgnoresTheScreenFormat) {
    screen::Screen.PixelFormatBits = 15;
    EXPECT_EQ(tables::PackRgb565(255, 255, 255), 0xFFFF);
    EXPECT_EQ(tables::PackRgb565(255, 0, 0), 0xF800);
    EXPECT_EQ(tables::PackRgb565(0, 255, 7), 0x07E0);
}

// The template forms (true when the format is 16) must match the tables for every 16-bit value and
// all 32 levels, so the two must be changed together.
TEST_F(ColorTables, FieldFormsGiveTheTablesEntries) {
    for (int format : {16, 15}) {
        BuildFor(format);
        for (int c = 0; c < 65536; ++c) {
            const uint16_t fade =
                format == 16 ? tables::FadeFields<true>(uint16_t(c)) : tables::FadeFields<false>(uint16_t(c));
            ASSERT_EQ(fade, FadeTable[c]) << "format " << format << " colour " << std::hex << c;
            for (int l = 0; l < 32; ++l) {
                const uint16_t shade = format == 16 ? tables::ShadeFields<true>(uint16_t(c), l)
                                                    : tables::ShadeFields<false>(uint16_t(c), l);
                const uint32_t term = format == 16 ? tables::BlendTerm<true>(uint16_t(c), l)
                                                   : tables::BlendTerm<false>(uint16_t(c), l);
                ASSERT_EQ(shade, ShadeTable[c][l])
                    << "format " << format << " colour " << std::hex << c << std::dec << " level " << l;
                ASSERT_EQ(term, BlendTable[c][l])
                    << "format " << format << " colour " << std::hex << c << std::dec << " level " << l;
            }
        }
    }
}
