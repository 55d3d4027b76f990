#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "effects/kit/remap.h"
#include "engine/screen.h"
#include "eachform.h"

namespace {

// Each test draws into a frame of its own; a remap of kind 6 is rebuilt after every test, as
// start-up leaves it.
struct Remap : ::testing::Test {
    std::vector<uint16_t> frame = std::vector<uint16_t>(remap::PixelCount);
    uint16_t* saved = nullptr;
    int32_t savedFormat = 0;
    void SetUp() override {
        saved = screen::FramePixels;
        savedFormat = screen::Screen.PixelFormatBits;
        screen::FramePixels = frame.data();
    }
    void TearDown() override {
        screen::FramePixels = saved;
        screen::Screen.PixelFormatBits = savedFormat;
        remap::Reset();
        BuildWaveMap(6);
    }
    static int32_t Entry(int col, int row) { return remap::RemapTable[row * 640 + col]; }
    // A picture of many different colours.
    void Ramp() {
        for (int i = 0; i < remap::PixelCount; ++i) frame[i] = static_cast<uint16_t>(i * 7 + 1);
    }
};

}  // namespace

TEST_F(Remap, WaveMapsMatchTheWorkedEntries) {
    struct Case { int kind; int32_t topLeft, centre, bottomRight; };
    const Case cases[] = {
        {0, 1923, 156480, 2555},     {1, 8334, 164160, 9583},     {2, 10251, 153920, 10890},
        {3, 82745, 153920, 82749},   {4, 210201, 153920, 95641},  {5, 205179, 153920, 205179},
        {6, 7696, 153279, 298862},
    };
    for (const Case& c : cases) {
        BuildWaveMap(c.kind);
        EXPECT_EQ(Entry(0, 0), c.topLeft) << "kind " << c.kind;
        EXPECT_EQ(Entry(320, 240), c.centre) << "kind " << c.kind;
        EXPECT_EQ(Entry(639, 479), c.bottomRight) << "kind " << c.kind;
    }
}

TEST_F(Remap, ZoomSumsAreAccumulatedNotMultiplied) {
    BuildWaveMap(6);
    // Rows 192 and 288 come out one window row short of the exact products.
    EXPECT_EQ(Entry(0, 192), 123536);  // window row 181, source row 193
    EXPECT_EQ(Entry(0, 288), 181776);  // window row 272, source row 284
}

TEST_F(Remap, IndicesBelowTheFrameBecomeZero) {
    // The row wraps to 0 while the column stays a little below 0: -3, -2, -1 (and down to -6).
    struct Case { int kind; std::vector<std::pair<int, int>> pixels; };  // (column, row)
    const Case cases[] = {
        {0, {{0, 476}, {1, 476}, {2, 476}}},
        {1, {{3, 464}, {4, 464}, {5, 464}, {1, 465}, {2, 465}, {0, 466}}},
    };
    for (const Case& c : cases) {
        BuildWaveMap(c.kind);
        for (const auto& [col, row] : c.pixels)
            EXPECT_EQ(Entry(col, row), 0) << "kind " << c.kind << " at " << col << "," << row;
    }
}

TEST_F(Remap, EveryEntryNamesAPixelOfTheFrame) {
    for (int kind = 0; kind < remap::WaveKinds; ++kind) {
        BuildWaveMap(kind);
        const auto [low, high] = std::minmax_element(std::begin(remap::RemapTable), std::end(remap::RemapTable));
        EXPECT_GE(*low, 0) << "kind " << kind;
        EXPECT_LE(*high, remap::PixelCount - 1) << "kind " << kind;
    }
}

TEST_F(Remap, UnknownKindsCollapseTheFrame) {
    for (const int kind : {-8, -1, 7, 1 << 30}) {
        BuildWaveMap(kind);
        EXPECT_TRUE(std::all_of(std::begin(remap::RemapTable), std::end(remap::RemapTable),
                                [](int32_t e) { return e == 0; }));
        Ramp();
        const uint16_t first = frame[0], last = frame.back();
        GatherRemap();  // every pixel takes pixel 0's colour
        EXPECT_TRUE(std::all_of(frame.begin(), frame.end(), [&](uint16_t p) { return p == first; })) << kind;
        Ramp();
        ScatterRemap();  // every pixel goes to pixel 0, the last one winning
        EXPECT_EQ(frame[0], last);
        EXPECT_TRUE(std::all_of(frame.begin() + 1, frame.end(), [](uint16_t p) { return p == 0; })) << kind;
    }
}

TEST_F(Remap, ZoomGathersTheWindowAndScattersIntoIt) {
    BuildWaveMap(6);
    Ramp();
    const std::vector<uint16_t> before = frame;
    GatherRemap();
    for (int i = 0; i < remap::PixelCount; i += 997) EXPECT_EQ(frame[i], before[remap::RemapTable[i]]) << i;
    EXPECT_EQ(frame[0], before[12 * 640 + 16]);

    frame = before;
    ScatterRemap();
    // Only the 607x455 window at (16, 12) receives pixels; the border turns black.
    for (int row = 0; row < 480; ++row)
        for (int col = 0; col < 640; ++col) {
            const bool inside = row >= 12 && row < 12 + 455 && col >= 16 && col < 16 + 607;
            if (!inside) {
                ASSERT_EQ(frame[row * 640 + col], 0) << col << "," << row;
            }
        }
    // A target named by several pixels keeps the last one's colour.
    std::vector<int32_t> lastSource(remap::PixelCount, -1);
    for (int i = 0; i < remap::PixelCount; ++i) lastSource[remap::RemapTable[i]] = i;
    for (int t = 0; t < remap::PixelCount; t += 113)
        EXPECT_EQ(frame[t], lastSource[t] < 0 ? 0 : before[lastSource[t]]) << t;
}

namespace {
struct RemapForms : EachForm<Remap> {};
}  // namespace

TEST_P(RemapForms, GatherMatchesThePixelByPixelFetchOnEveryKindOfTable) {
    // The wave maps, then tables whose blocks of sixteen fetch from within a short run, from just
    // past one, from the frame's first and last pixels, and from anywhere, in both pixel formats.
    uint32_t state = 0x2545F491u;
    const auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    std::vector<uint16_t> start(remap::PixelCount), want(remap::PixelCount);
    for (int table = 0; table < 12; ++table) {
        if (table < 7) {
            BuildWaveMap(table);
        } else {
            for (int i = 0; i < remap::PixelCount; ++i) {
                const int32_t last = remap::PixelCount - 1;
                int32_t entry;
                switch (table) {
                    case 7: entry = (i / 16) * 16 + static_cast<int32_t>(next() % 32) - 8; break;  // short runs, some reaching 32 wide
                    case 8: entry = i / 16 % 2 ? last - static_cast<int32_t>(next() % 40) : static_cast<int32_t>(next() % 40); break;
                    case 9: entry = (i / 16) * 16 + (i % 16 == 15 ? 31 + static_cast<int32_t>(next() % 3) : 0); break;
                    case 10: entry = last - i; break;  // running backwards
                    default: entry = static_cast<int32_t>(next() % remap::PixelCount); break;
                }
                remap::RemapTable[i] = std::clamp(entry, 0, last);
            }
        }
        for (int i = 0; i < remap::PixelCount; ++i) start[i] = static_cast<uint16_t>(next());
        for (int i = 0; i < remap::PixelCount; ++i) want[i] = start[remap::RemapTable[i]];
        for (const int bits : {16, 15}) {
            SCOPED_TRACE("table " + std::to_string(table) + " bits " + std::to_string(bits));
            screen::Screen.PixelFormatBits = bits;
            frame = start;
            GatherRemap();
            ASSERT_TRUE(std::equal(want.begin(), want.end(), frame.begin()));
        }
    }
}

INSTANTIATE_FOR_EACH_FORM(RemapForms);
