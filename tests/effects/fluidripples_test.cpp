#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "effects/kit/colortables.h"
#include "effects/kit/fluidripples.h"
#include "effects/kit/rendertables.h"
#include "effects/kit/water.h"
#include "engine/banks.h"
#include "engine/screen.h"
#include "guardedframe.h"
#include "platform/random/random.h"

namespace {

// A picture of many colours, so that any moved or shaded pixel shows.
uint16_t PatternPixel(int i) { return uint16_t((i * 2654435761u) >> 13 | 0x0841); }

// Each test draws into a guarded frame of its own over still water, with FluidPage at 0.
struct Fluid : ::testing::Test {
    GuardedFrame frame;
    uint16_t* saved = nullptr;

    static void SetUpTestSuite() {
        screen::Screen.PixelFormatBits = 16;
        tables::BuildColorTables();
        for (int y = 0; y < 480; ++y) tables::RowPixelOffsets[y] = 640 * y;
    }
    void SetUp() override {
        saved = screen::FramePixels;
        screen::FramePixels = frame.pixels();
        water::Reset();
        ripples::Reset();
        FillPattern();
    }
    void TearDown() override {
        screen::FramePixels = saved;
        ripples::Reset();
    }
    void FillPattern() {
        for (int i = 0; i < FramePixelCount; ++i) frame.pixels()[i] = PatternPixel(i);
    }
    static int32_t& H(int page, int x, int y) { return ripples::FluidPages(page)[640 * y + x]; }
    static std::vector<int32_t> Block() {
        return std::vector<int32_t>(water::HeightBlock, water::HeightBlock + water::BlockEntries);
    }
    // The bounding box of the entries of a page that are not 0: {minX, minY, maxX, maxY}.
    static std::vector<int> Touched(int page) {
        std::vector<int> box = {640, 1000, -1, -1};
        for (int q = 0; q < ripples::UsedEntries; ++q) {
            if (ripples::FluidPages(page)[q] == 0) continue;
            box[0] = std::min(box[0], q % 640), box[1] = std::min(box[1], q / 640);
            box[2] = std::max(box[2], q % 640), box[3] = std::max(box[3], q / 640);
        }
        return box;
    }
};

}  // namespace

TEST_F(Fluid, StillWaterRendersEachModeAsItsLevelSays) {
    // level -1: the pixel unchanged; rowParity -1: every row, else only the rows of that parity
    // below 478 (the first frame renders from page 1).
    struct Case { int mode; int level; int rowParity; };
    const Case cases[] = {{0, -1, -1}, {1, 20, -1}, {2, 15, 1}, {3, -1, -1}, {4, -1, -1}, {5, 0, -1},
                          {6, 15, -1}, {7, 15, -1}, {8, 15, -1}, {9, 15, -1}, {10, -1, -1}, {-1, -1, -1}};
    for (const Case& c : cases) {
        FillPattern();
        ripples::FluidPage = 0;
        RenderFluid(c.mode, -1, 5, 5);
        int wrong = 0;
        for (int y = 0; y < 480; ++y) {
            const bool rendered = c.rowParity < 0 || (y % 2 == c.rowParity && y < 478);
            for (int x = 0; x < 640; ++x) {
                const uint16_t before = PatternPixel(640 * y + x);
                const uint16_t want = rendered && c.level >= 0 ? tables::ShadeTable[before][c.level] : before;
                wrong += frame.at(x, y) != want;
            }
        }
        EXPECT_EQ(wrong, 0) << "mode " << c.mode;
        EXPECT_EQ(ripples::FluidPage, 1);
        EXPECT_TRUE(frame.GuardsIntact());
    }
}

TEST_F(Fluid, HalfModeAlternatesRowsWithThePage) {
    for (int startPage : {0, 1}) {
        FillPattern();
        ripples::FluidPage = startPage;
        RenderFluid(2, -1, 1, 1);
        const int firstRow = startPage ^ 1;
        auto changed = [&](int y) {
            int n = 0;
            for (int x = 0; x < 640; ++x) n += frame.at(x, y) != PatternPixel(640 * y + x);
            return n;
        };
        EXPECT_GT(changed(firstRow), 500) << startPage;
        EXPECT_GT(changed(476 + firstRow), 500) << startPage;
        EXPECT_EQ(changed(firstRow ^ 1), 0) << startPage;
        EXPECT_EQ(changed(478), 0);
        EXPECT_EQ(changed(479), 0);
    }
}

TEST_F(Fluid, SlopesPickTheSourcePixelAsUnsignedSums) {
    // Mode 3 at pixel (0, 0) with a = b = -1024: the sums are -1, read as 2^32 - 1, which gives
    // column 255 and row 255. Mode 0 with a = 64: 64^2 >> 10 = 4 columns to the right.
    H(1, 0, 0) = -1024;
    RenderFluid(3, -1, 1, 1);
    EXPECT_EQ(frame.at(0, 0), PatternPixel(640 * 255 + 255));

    FillPattern();
    ripples::Reset();
    water::Reset();
    H(1, 10, 20) = 64;  // a = 64 at (10, 20), b = 64 too: 4 rows down as well
    RenderFluid(0, -1, 1, 1);
    EXPECT_EQ(frame.at(10, 20), PatternPixel(640 * 24 + 14));
}

TEST_F(Fluid, SteepSlopesSquareWithoutOverflow) {
    // a = 2^31 - 1 - 0: the square wraps, and the mode still picks a pixel of the frame; the level
    // of a shaded mode is its low 8 bits held to 31.
    for (int mode = 0; mode < 10; ++mode) {
        water::Reset();
        H(1, 100, 100) = INT32_MAX;
        H(1, 300, 300) = INT32_MIN;
        ripples::FluidPage = 0;
        RenderFluid(mode, 1, 40, 20);
        EXPECT_TRUE(frame.GuardsIntact()) << mode;
    }
}

// Modes 0..2 over heights steep enough that a^2 passes 2^31, against the rendering restated in
// 32-bit two's complement: the square wraps and is shifted as a signed value.
TEST_F(Fluid, SteepSlopesSquareIn32BitArithmetic) {
    uint32_t seed = 12345;
    for (int q = 0; q < ripples::UsedEntries; ++q) {
        seed = seed * 1664525u + 1013904223u;
        ripples::FluidPages(1)[q] = int32_t(seed >> 8) % 400000 - 200000;
    }
    const std::vector<int32_t> heights(ripples::FluidPages(1), ripples::FluidPages(1) + ripples::UsedEntries);
    auto wrap = [](int64_t v) { return int32_t(uint32_t(uint64_t(v))); };
    for (int mode = 0; mode < 3; ++mode) {
        FillPattern();
        std::vector<uint16_t> want(frame.pixels(), frame.pixels() + FramePixelCount);
        // The first frame renders from page 1; mode 2 visits the odd rows below 478.
        const int firstRow = mode == 2 ? 1 : 0, step = mode == 2 ? 2 : 1, endRow = mode == 2 ? 478 : 480;
        for (int y = firstRow; y < endRow; y += step) {
            for (int x = 0; x < 640; ++x) {
                const int q = 640 * y + x;
                const int32_t a = wrap(int64_t(heights[q]) - heights[q + 1]);
                const int32_t b = wrap(int64_t(heights[q]) - heights[q + 640]);
                const uint32_t cx = uint32_t(wrap(x + int64_t(wrap(int64_t(a) * a) >> 10)));
                const uint32_t cy = uint32_t(wrap(y + int64_t(wrap(int64_t(b) * b) >> 10)));
                const uint16_t source = want[640 * (cy % 480) + cx % 640];
                const int32_t sum = wrap(int64_t(a) + b);
                const int32_t level = mode == 1 ? wrap(20 - int64_t(sum >> 6)) : wrap(15 - int64_t(sum >> 7));
                const int held = std::min(int(uint32_t(level) & 0xFF), 31);
                want[q] = mode == 0 ? source : tables::ShadeTable[source][held];
            }
        }
        ripples::FluidPage = 0;
        RenderFluid(mode, -1, 1, 1);
        std::copy(heights.begin(), heights.end(), ripples::FluidPages(1));  // the steps rewrote it
        int wrong = 0;
        for (int i = 0; i < FramePixelCount; ++i) wrong += frame.pixels()[i] != want[i];
        EXPECT_EQ(wrong, 0) << "mode " << mode;
        EXPECT_TRUE(frame.GuardsIntact());
    }
}

TEST_F(Fluid, OneRaisedEntrySpreadsToItsEightNeighbours) {
    // Rows run on into each other: the neighbours of column 639 lie in column 0 of the next row.
    struct Case { int x, y; };
    for (const Case c : {Case{10, 10}, Case{639, 200}, Case{0, 300}}) {
        water::Reset();
        H(0, c.x, c.y) = 4096;
        StepFluid(1);
        int raised = 0;
        for (int q = 0; q < ripples::UsedEntries; ++q) raised += ripples::FluidPages(1)[q] != 0;
        EXPECT_EQ(raised, 8) << c.x;
        const int q = 640 * c.y + c.x;
        for (int d : {-641, -640, -639, -1, 1, 639, 640, 641}) EXPECT_EQ(ripples::FluidPages(1)[q + d], 1024) << d;
        EXPECT_EQ(ripples::FluidPages(1)[q], 0);
    }
    // The damping: e = 0 - 8192 on its own entry gives e - (e >> 12) = -8190.
    water::Reset();
    H(1, 50, 50) = 8192;
    StepFluid(1);
    EXPECT_EQ(H(1, 50, 50), -8190);
}

TEST_F(Fluid, DropsStayInsideRowsOneToFourSeventyEight) {
    struct Case { int x, y, r, k; std::vector<int> box; };
    const Case cases[] = {
        {320, 240, 1, 7, {320, 240, 320, 240}},   // radius 1: the centre alone
        // Strength 1000 leaves no touched entry at 0, even at a distance just under 40.
        {0, 240, 40, 1000, {1, 201, 39, 279}},      // a drop at column 0 raises nothing of column 0
        {600, 240, 40, 1000, {561, 201, 638, 279}}, // and one near the right edge stops at 638
        {320, 0, 40, 1000, {281, 1, 359, 39}},
        {320, 479, 40, 1000, {281, 440, 359, 478}},
        {-500, 2000, 40, 1000, {640, 1000, -1, -1}},  // wholly outside: nothing
    };
    for (const Case& c : cases) {
        water::Reset();
        DropFluid(c.x, c.y, c.r, c.k, 0);
        EXPECT_EQ(Touched(0), c.box) << c.x << "," << c.y;
        EXPECT_EQ(Touched(1), (std::vector<int>{640, 1000, -1, -1}));
        water::Reset();
        DropFluidFlat(c.x, c.y, c.r, c.k, 1);
        EXPECT_EQ(Touched(1), c.box) << c.x << "," << c.y;
    }
    water::Reset();
    DropFluid(320, 240, 1, 7, 0);
    EXPECT_EQ(H(0, 320, 240), 7);
    DropFluid(100, 100, 10, 3, 0);
    EXPECT_EQ(H(0, 100, 100), 30);
    EXPECT_EQ(H(0, 103, 104), 15);  // (10 - 5) x 3
    EXPECT_EQ(H(0, 100, 91), 3);    // (10 - 9) x 3
    EXPECT_EQ(H(0, 100, 90), 0);    // on the circle: outside
}

TEST_F(Fluid, RadiusAndStrengthAreHeldAndRenderModeTenStillDropsAndSteps) {
    // RenderFluid equals its steps written out: a flat disc of the held radius and strength at the
    // centre of page 1, then steps of pages 0, 1, 0.
    struct Case { int mode; int radius, strength; int wantRadius, wantStrength; };
    const Case cases[] = {{0, 0, 0, 1, 1}, {0, 100, 50, 40, 20}, {10, -5, 7, 1, 7}, {-1, 39, 21, 39, 20}};
    for (const Case& c : cases) {
        water::Reset();
        DropFluidFlat(320, 240, c.wantRadius, c.wantStrength, 1);
        StepFluid(0);
        StepFluid(1);
        StepFluid(0);
        const std::vector<int32_t> want = Block();

        water::Reset();
        ripples::FluidPage = 0;
        FillPattern();
        RenderFluid(c.mode, 3, c.radius, c.strength);
        EXPECT_TRUE(Block() == want) << c.radius << "," << c.strength;
        if (c.mode == 10 || c.mode == -1) {
            int moved = 0;
            for (int i = 0; i < FramePixelCount; ++i) moved += frame.pixels()[i] != PatternPixel(i);
            EXPECT_EQ(moved, 0);
        }
    }
}

TEST_F(Fluid, RandomDropsDrawXBeforeY) {
    for (int dropMode : {0, 1}) {
        platform::random::Seed(99);
        const int count = dropMode == 0 ? 1 : 8;
        water::Reset();
        for (int k = 0; k < count; ++k) {
            const int x = platform::random::Rand() % 630 + dropMode;
            const int y = platform::random::Rand() % 470 + dropMode;
            DropFluid(x, y, 12, 9, 1);
        }
        StepFluid(0);
        StepFluid(1);
        StepFluid(0);
        const std::vector<int32_t> want = Block();

        platform::random::Seed(99);
        water::Reset();
        ripples::FluidPage = 0;
        RenderFluid(-1, dropMode, 12, 9);
        EXPECT_TRUE(Block() == want) << dropMode;
    }
}

TEST_F(Fluid, ResetStillsBothPagesAndKeepsThePage) {
    banks::BackgroundImages[2][1234] = 0x4321;
    for (int background : {2, -1, 7}) {
        H(0, 5, 5) = 9, H(1, 639, 481) = 9;
        ripples::FluidPage = 1;
        ResetFluid(background);
        EXPECT_EQ(H(0, 5, 5), 0);
        EXPECT_EQ(H(1, 639, 481), 0);
        EXPECT_EQ(ripples::FluidPage, 1);
        EXPECT_EQ(frame.pixels()[1234], background == 2 ? 0x4321 : 0) << background;
    }
    banks::BackgroundImages[2][1234] = 0;
}

TEST_F(Fluid, TheTwoProgramsDropsDifferOnlyWhereTheRootsRoundApart) {
    // Within the kernel's limits (radius 1..40, strength 1..20) the single and double roots give
    // the same drops.
    for (int r = 1; r <= ripples::MaxRadius; ++r) {
        for (int k = 1; k <= ripples::MaxStrength; ++k) {
            ripples::DoublePrecisionDropRoot = false;
            DropFluid(320, 240, r, k, 0);
            ripples::DoublePrecisionDropRoot = true;
            DropFluid(320, 240, r, -k, 0);
        }
    }
    EXPECT_EQ(Touched(0), (std::vector<int>{640, 1000, -1, -1}));

    // Beyond them an entry differs exactly where (r - root) x k truncates apart.
    const int r = 21, k = 100000;
    int differing = 0;
    for (bool doubleRoot : {false, true}) {
        water::Reset();
        ripples::DoublePrecisionDropRoot = doubleRoot;
        DropFluid(320, 240, r, k, 0);
        for (int i = -r + 1; i < r; ++i) {
            for (int j = -r + 1; j < r; ++j) {
                if (i * i + j * j >= r * r) continue;
                const double root = std::sqrt(double(i * i + j * j));
                const int32_t single = int32_t((r - double(float(root))) * k);
                const int32_t twice = int32_t((r - root) * k);
                EXPECT_EQ(H(0, 320 + j, 240 + i), doubleRoot ? twice : single) << i << "," << j;
                differing += !doubleRoot && single != twice;
            }
        }
    }
    EXPECT_GT(differing, 0);
}
