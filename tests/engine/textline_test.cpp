/*
 * Exercises the text line records in show::SlideTexts: resetting one row or all rows, copying a
 * row, the path presets of ApplyTextPath, and the mode name and kind tables. The TextPages fixture
 * resets show and playback state, then fills every record of every row with its own byte pattern,
 * so a byte comparison shows which fields an operation touched and which it left alone. Its
 * destructor resets the show again, so one test's rows do not carry into the next. The path tests
 * pick their row through playback::TextSlide before calling ApplyTextPath.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "engine/show.h"
#include "engine/textline.h"

namespace {

// Fills a record with a byte pattern so every field that an operation leaves alone is visible.
void Scribble(TextLine& line, uint8_t seed) {
    // Writes the whole object, padding included, so SameBytes can compare records byte for byte;
    // for seed 53 the bytes run 53, 60, 67 and wrap modulo 256.
    uint8_t* bytes = reinterpret_cast<uint8_t*>(&line);
    for (size_t i = 0; i < sizeof line; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7);
}

bool SameBytes(const TextLine& a, const TextLine& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

struct Points { int ax, ay, bx, by, sx, sy, ex, ey; };

Points PointsOf(const TextLine& line) {
    return {line.PanelA[0], line.PanelA[1], line.PanelB[0], line.PanelB[1],
            line.StartX,    line.StartY,    line.EndX,      line.EndY};
}

std::string Show(const Points& p) {
    return "A(" + std::to_string(p.ax) + "," + std::to_string(p.ay) + ") B(" + std::to_string(p.bx) + "," +
           std::to_string(p.by) + ") start(" + std::to_string(p.sx) + "," + std::to_string(p.sy) + ") end(" +
           std::to_string(p.ex) + "," + std::to_string(p.ey) + ")";
}

bool operator==(const Points& a, const Points& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

struct TextPages : ::testing::Test {
    // Reset runs before the fill, so each test starts from the patterns and not from the defaults;
    // the seed s * 10 + l is cut to uint8_t, so rows from 26 on repeat seeds of earlier rows.
    TextPages() {
        show::Reset();
        playback::Reset();
        for (int s = 0; s < show::SlideRows; ++s)
            for (int l = 0; l < show::TextLinesPerSlide; ++l) Scribble(show::SlideTexts[s][l], uint8_t(s * 10 + l));
    }
    ~TextPages() override { show::Reset(); }
};

}  // namespace

TEST_F(TextPages, ResetGivesLinesZeroToSevenTheirDefaultsAndKeepsTheRest) {
    const TextLine before = show::SlideTexts[5][3];
    ResetTextPage(5, 3);  // only -1 resets
    EXPECT_TRUE(SameBytes(show::SlideTexts[5][3], before));

    const TextLine line8 = show::SlideTexts[5][8];
    ResetTextPage(5, -1);
    for (int l = 0; l < show::DrawnTextLines; ++l) {
        const TextLine& line = show::SlideTexts[5][l];
        SCOPED_TRACE("line " + std::to_string(l));
        EXPECT_EQ(PointsOf(line), (Points{600, 92 + 3 * l, 548, 92 + 3 * l, 912, 64 + 48 * l, 80, 64 + 48 * l}))
            << Show(PointsOf(line));
        // Panel and frame points describe the same path.
        EXPECT_EQ(line.StartX, (line.PanelA[0] - 543) * 16);
        EXPECT_EQ(line.EndY, (line.PanelB[1] - 88) * 16);
        EXPECT_EQ(line.Text[0], 0);
        // Clearing covers exactly 39 bytes, so the loop asserts that span and no further.
        for (int i = 0; i < 39; ++i) ASSERT_EQ(line.Text[i], 0) << i;
        EXPECT_EQ(line.Boundary, 1);
        EXPECT_EQ(line.SpaceW, 0.24f);
        EXPECT_EQ(line.SpaceH, 32.0f);
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(line.Color[c], 255);
            EXPECT_EQ(line.BackColor[c], -1);
        }
        EXPECT_EQ(line.Mode, 0);
        EXPECT_EQ(line.FontSlot, 4);
        EXPECT_EQ(line.FontHeight, 32);
        EXPECT_EQ(line.FontWidth, 32);
        EXPECT_EQ(line.Reserved3[0], 32);
        EXPECT_EQ(line.Reserved3[1], 32);
        EXPECT_EQ(line.Hidden, 0);
        EXPECT_EQ(line.Speed, 8.0f);
        if (l == 3) {
            // Text past byte 38, the font name and the reserved words keep their old bytes.
            EXPECT_EQ(std::memcmp(line.Text + 39, before.Text + 39, sizeof line.Text - 39), 0);
            EXPECT_EQ(std::memcmp(line.FontName, before.FontName, sizeof line.FontName), 0);
            EXPECT_EQ(std::memcmp(line.Reserved1, before.Reserved1, sizeof line.Reserved1), 0);
            EXPECT_EQ(std::memcmp(line.Reserved2, before.Reserved2, sizeof line.Reserved2), 0);
        }
    }
    EXPECT_TRUE(SameBytes(show::SlideTexts[5][8], line8));
}

TEST_F(TextPages, ResetAllLeavesTheClipboardAndLinesEightAndNine) {
    const TextLine clip = show::SlideTexts[show::ClipboardSlide][0];
    const TextLine line9 = show::SlideTexts[63][9];
    ResetAllTextPages();
    // 912 and 400 (64 + 48 * 7) are the reset defaults traced in the test above.
    EXPECT_EQ(show::SlideTexts[0][0].StartX, 912);
    EXPECT_EQ(show::SlideTexts[63][7].EndY, 64 + 48 * 7);
    EXPECT_TRUE(SameBytes(show::SlideTexts[show::ClipboardSlide][0], clip));
    EXPECT_TRUE(SameBytes(show::SlideTexts[63][9], line9));
}

TEST_F(TextPages, CopyMovesLinesZeroToSevenWhole) {
    struct Case { int from, to; };
    // Each case copies between rows filled with different seeds, so byte equality shows that whole
    // records, padding included, were copied; row 64 serves once as destination and once as
    // source.
    const Case cases[] = {{3, 64}, {64, 10}, {0, 63}};
    for (const Case& c : cases) {
        const TextLine line8 = show::SlideTexts[c.to][8];
        CopyTextPage(c.from, c.to);
        for (int l = 0; l < show::DrawnTextLines; ++l)
            EXPECT_TRUE(SameBytes(show::SlideTexts[c.to][l], show::SlideTexts[c.from][l])) << c.from << "->" << c.to;
        EXPECT_TRUE(SameBytes(show::SlideTexts[c.to][8], line8));
    }
    CopyTextPage(65, 0);   // rows outside the table are ignored
    CopyTextPage(0, -1);
}

TEST_F(TextPages, PathPresetsLayTheLinesOut) {
    // Source line 2 with row height 32.7 (used as 32), point A (560, 95) and point B (550, 100).
    struct Case { int preset; int line; Points want; };
    const Case cases[] = {
        {0, 0, {600, 92, 544, 92, 912, 64, 16, 64}},
        {0, 5, {600, 252, 544, 252, 912, 2624, 16, 2624}},
        {1, 3, {501, 188, 544, 188, -672, 1600, 16, 1600}},
        {2, 4, {544, 80, 544, 220, 16, -128, 16, 2112}},
        {3, 1, {544, 32, 544, 124, 16, -896, 16, 576}},
        {4, 6, {544, 130, 544, 284, 16, 3136, 16, 3136}},   // starts at its end point
        {5, 0, {501, 100, 544, 100, -672, 192, 16, 192}},
        {5, 1, {600, 132, 544, 132, 912, 704, 16, 704}},
        // The source line's own B moves to 100 + 64: the lines after it build on that.
        {5, 3, {600, 164 + 96, 544, 164 + 96, 912, (164 + 96 - 88) * 16, 16, (164 + 96 - 88) * 16}},
        {6, 7, {550, 100, 544, 316, 112, 192, 16, 3648}},
        {7, 1, {560, 95, 550, 132, 272, 112, 112, 704}},
        {7, 2, {560, 95, 550, 164, 272, 112, 112, 1216}},
        {7, 3, {560, 95, 550, 164 + 96, 272, 112, 112, (164 + 96 - 88) * 16}},
        // Odd lines go 100 to the right of A; the source line is even, so A stays.
        {8, 1, {660, 95, 550, 132, 1872, 112, 112, 704}},
        {8, 4, {560, 95, 550, 164 + 128, 272, 112, 112, (164 + 128 - 88) * 16}},
    };
    for (const Case& c : cases) {
        // Resetting all rows for each case keeps the cases independent, because a preset rewrites
        // lines other than its source; the source's points and row height are then set on row 9,
        // the row TextSlide selects.
        ResetAllTextPages();
        playback::TextSlide = 9;
        TextLine& src = show::SlideTexts[9][2];
        src.SpaceH = 32.7f;
        src.PanelA[0] = 560;
        src.PanelA[1] = 95;
        src.PanelB[0] = 550;
        src.PanelB[1] = 100;
        ApplyTextPath(c.preset, 2);
        EXPECT_EQ(PointsOf(show::SlideTexts[9][c.line]), c.want)
            << "preset " << c.preset << " line " << c.line << ": " << Show(PointsOf(show::SlideTexts[9][c.line]));
    }
}

TEST_F(TextPages, PathPresetsCopyTheSourceSettingsOnly) {
    for (int preset : {0, 9, 10, -1}) {
        playback::TextSlide = 4;
        // Resetting row 4 on each pass throws away what the previous preset wrote.
        ResetTextPage(4, -1);
        TextLine& src = show::SlideTexts[4][6];
        src.FontHeight = 11;
        src.FontWidth = 12;
        src.Reserved3[0] = 13;
        src.Reserved3[1] = 14;
        src.Speed = 2.5f;
        src.SpaceW = 0.5f;
        src.SpaceH = 20.0f;
        src.Mode = 14;
        src.FontSlot = 2;
        src.Boundary = -3;
        src.Color[0] = 7;
        src.Hidden = 1;
        std::strcpy(src.Text, "source");
        const TextLine before = show::SlideTexts[4][1];
        ApplyTextPath(preset, 6);
        const TextLine& line = show::SlideTexts[4][1];
        SCOPED_TRACE("preset " + std::to_string(preset));
        EXPECT_EQ(line.FontHeight, 11);
        EXPECT_EQ(line.FontWidth, 12);
        EXPECT_EQ(line.Reserved3[0], 13);
        EXPECT_EQ(line.Reserved3[1], 14);
        EXPECT_EQ(line.Speed, 2.5f);
        EXPECT_EQ(line.SpaceW, 0.5f);
        EXPECT_EQ(line.SpaceH, 20.0f);
        EXPECT_EQ(line.Mode, 14);
        EXPECT_EQ(line.FontSlot, 2);
        EXPECT_EQ(line.Boundary, -3);
        EXPECT_EQ(line.Color[0], 255);
        EXPECT_EQ(line.Hidden, 0);
        EXPECT_EQ(line.Text[0], 0);
        if (preset != 0) {
            EXPECT_EQ(PointsOf(line), PointsOf(before));
        }
    }
}

TEST_F(TextPages, PathPresetsStayInsideTheRecordWithHostileValues) {
    const float heights[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -1e30f, 3e9f};
    // Every preset from 0 to 8 runs with NaN, infinite, huge negative and beyond-int32 row heights
    // and with panel points at the int32 limits, and nothing is reset between runs.
    for (float h : heights) {
        for (int preset = 0; preset <= 8; ++preset) {
            playback::TextSlide = 0;
            TextLine& src = show::SlideTexts[0][7];
            src.SpaceH = h;
            src.PanelA[0] = INT32_MAX;
            src.PanelA[1] = INT32_MIN;
            src.PanelB[0] = INT32_MIN;
            src.PanelB[1] = INT32_MAX;
            ApplyTextPath(preset, 7);  // the sanitizer build reports any overflow
        }
    }
    // The last run (preset 8, a row height past int32) saturates instead of wrapping.
    const TextLine& line = show::SlideTexts[0][1];
    EXPECT_EQ(line.PanelA[0], INT32_MAX);
    EXPECT_EQ(line.StartX, INT32_MAX);
    EXPECT_EQ(line.PanelB[1], INT32_MAX);
    EXPECT_EQ(line.EndX, INT32_MIN);
    playback::TextSlide = 70;  // outside the rows: nothing happens
    ApplyTextPath(0, 0);
    playback::TextSlide = 0;
    ApplyTextPath(0, 8);
    ApplyTextPath(0, -1);
}

// Names are compared with their trailing spaces; mode 17 has its kinds checked but no name, and
// 18, -1 and INT32_MIN take the kinds of mode 0, InitKind 1 and DrawKind 0.
TEST(TextModes, NamesAndKindsWithModesOutsideTheTableActingAsTextLine) {
    struct Case { int mode; const char* name; int init; int draw; };
    const Case cases[] = {
        {0, "TEXT LINE   ", 1, 0},      {4, "CHARIN CENT.", 3, 2},  {7, "CHARIN CIR.3", 6, 2},
        {8, "CHAROUT V.RND", 1, 3},     {13, "CHAROUT CIR.3", 6, 3}, {14, "SCROLLING    ", 1, 4},
        {16, "BASSIN SCROLL", 1, 6},    {17, nullptr, 1, 6},         {18, nullptr, 1, 0},
        {-1, nullptr, 1, 0},            {INT32_MIN, nullptr, 1, 0},
    };
    for (const Case& c : cases) {
        if (c.name) {
            EXPECT_STREQ(TextModeNames[c.mode], c.name);
        }
        EXPECT_EQ(TextModeKinds(c.mode).InitKind, c.init) << c.mode;
        EXPECT_EQ(TextModeKinds(c.mode).DrawKind, c.draw) << c.mode;
    }
    TextLine line{};
    // A text filled to its end with no terminating zero measures 1024, the whole buffer, so
    // TextLength does not read past the array.
    std::memset(line.Text, 'x', sizeof line.Text);
    EXPECT_EQ(TextLength(line), 1024u);
}
