#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/screen.h"
#include "engine/show.h"
#include "engine/soundanalysis.h"
#include "engine/textlayer.h"
#include "engine/textline.h"
#include "harness.h"
#include "platform/random/random.h"

namespace {

struct Drawn {
    int x, y;
    std::string text;
};
std::vector<Drawn> Calls;

void Record(int x, int y, const char* text, int, int) { Calls.push_back({x, y, text}); }

// Text line 0 of slide 0 with box glyphs 10 pixels wide: with SpaceW 0.25 and the full-size
// layout (x4) every character steps exactly 10 pixels.
struct TextLayer : ::testing::Test {
    Harness harness;
    TextLayer() {
        textlayer::Reset();
        textlayer::DrawText = Record;
        Calls.clear();
        screen::SetFont(screen::TextLineSlot, 20, 10, "Arial");
        ResetTextPage(0, -1);
        line().SpaceW = 0.25f;
    }
    ~TextLayer() override { textlayer::Reset(); }

    static TextLine& line() { return show::SlideTexts[0][0]; }
    static void SetText(const char* text) { std::snprintf(line().Text, sizeof line().Text, "%s", text); }

    // Set-up with restart, as slide playback does when the effect starts.
    static void Begin(int initKind) {
        const TextLine& l = line();
        DrawTextLine(-initKind, l.StartX, l.StartY, l.EndX, l.EndY, l.Speed, 4, 4, 0, 1);
    }
    // One frame of a step kind; returns what it drew.
    static std::vector<Drawn> Step(int drawKind) {
        Calls.clear();
        const TextLine& l = line();
        DrawTextLine(drawKind, l.StartX, l.StartY, l.EndX, l.EndY, l.Speed, 4, 0, 0, 1);
        return Calls;
    }
    static float Progress(int c) { return textlayer::TextCharState.CharProgress[0][c]; }
};

std::string Chars(const std::vector<Drawn>& drawn) {
    std::string s;
    for (const Drawn& d : drawn) s += d.text;
    return s;
}

}  // namespace

TEST_F(TextLayer, TextLineCrossesFromStartToEndAndStays) {
    // The reset path: (912, y) to (80, y) at speed 8, 1.625 pixels a frame.
    struct Case { int frames; int wantX; };
    const Case cases[] = {{1, 910}, {256, 496}, {511, 81}, {512, 80}, {700, 80}};
    SetText("Hello");
    for (const Case& c : cases) {
        textlayer::Reset();
        textlayer::DrawText = Record;
        Begin(1);
        std::vector<Drawn> last;
        for (int f = 0; f < c.frames; ++f) last = Step(0);
        ASSERT_EQ(last.size(), 1u);
        EXPECT_EQ(last[0].x, c.wantX) << c.frames << " frames";
        EXPECT_EQ(last[0].y, 64);
        EXPECT_EQ(last[0].text, "Hello");
    }
    SetText("");
    EXPECT_EQ(Step(0).size(), 1u) << "an empty line draws the empty string";
    EXPECT_EQ(Step(0)[0].text, "");
}

TEST_F(TextLayer, CharInFliesEachCharacterIntoTheBlockAtItsBoundaryRate) {
    // CENT. start: every character leaves A = (100, 50) for its place in the block at B = (200, 300).
    struct Case { int boundary; int frames; float wantProgress; };
    const Case cases[] = {
        {1, 1, 8},       {1, 10, 80},  {1, 512, 4096}, {1, 600, 4096},
        {0, 10, 40},     {3, 10, 160},
        {-1, 10, 4096},  // starts finished and stands still
        {-2, 10, 4056},  // starts finished and moves back towards A
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("boundary " + std::to_string(c.boundary) + ", " + std::to_string(c.frames) + " frames");
        line() = TextLine{};
        ResetTextPage(0, -1);
        line().SpaceW = 0.25f;
        SetText("AB");
        line().StartX = 100, line().StartY = 50, line().EndX = 200, line().EndY = 300;
        line().Boundary = c.boundary;
        Begin(3);
        std::vector<Drawn> drawn;
        for (int f = 0; f < c.frames; ++f) drawn = Step(2);
        EXPECT_FLOAT_EQ(Progress(0), c.wantProgress);
        ASSERT_GE(drawn.size(), 1u);
        const int e = static_cast<int>(c.wantProgress);
        EXPECT_EQ(drawn[0].x, static_cast<int>(100 + 100.0 * e / 4096));
        EXPECT_EQ(drawn[0].y, static_cast<int>(50 + 250.0 * e / 4096));
    }
}

TEST_F(TextLayer, CharInLetsCharactersInOneAfterAnother) {
    SetText("ABCD");
    line().Speed = 8;  // a new character every second frame
    Begin(3);
    const size_t want[] = {1, 1, 2, 2, 3, 3, 4, 4, 4};
    for (size_t f = 0; f < std::size(want); ++f) EXPECT_EQ(Step(2).size(), want[f]) << "frame " << f;
    EXPECT_FLOAT_EQ(textlayer::TextLineState.LineCount[0], 4.0f);

    line().Speed = -8;  // a count that is not above 0 draws nothing
    Begin(3);
    EXPECT_TRUE(Step(2).empty());
}

TEST_F(TextLayer, CharOutConvergesOnTheEndAndVanishes) {
    struct Case { int boundary; int frames; size_t wantDrawn; float wantProgress0; };
    const Case cases[] = {
        {1, 1, 3, 8},        // the first frame lets 1 + 8/16 characters go
        {1, 511, 3, 4088},
        {1, 512, 1, 4096},   // characters 0 and 1, let go together, have arrived and are gone
        {0, 100, 3, 0},      // Boundary 0 or less never moves a character
        {-1, 5, 0, 4096},    // starts finished: nothing left to show
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("boundary " + std::to_string(c.boundary) + ", " + std::to_string(c.frames) + " frames");
        SetText("XYZ");
        line().Boundary = c.boundary;
        Begin(3);
        std::vector<Drawn> drawn;
        for (int f = 0; f < c.frames; ++f) drawn = Step(3);
        EXPECT_EQ(drawn.size(), c.wantDrawn);
        EXPECT_FLOAT_EQ(Progress(0), c.wantProgress0);
    }
    // No block layout: every character heads for B itself.
    SetText("XYZ");
    line().Boundary = 1;
    line().StartX = 0, line().StartY = 0, line().EndX = 4096, line().EndY = 0;
    Begin(3);
    const auto drawn = Step(3);
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0].x, 8);  // 8/4096 of the way
    EXPECT_EQ(drawn[1].x, 8);  // let go in the same frame
    EXPECT_EQ(drawn[2].x, 0);  // not yet
}

TEST_F(TextLayer, TextBlockWrapsRowsAndShowsAtMostTheAnimatedCharacters) {
    // 1023 characters, no terminator in the field's last byte.
    std::memset(line().Text, 'W', sizeof line().Text);
    line().EndX = 5, line().EndY = 7, line().SpaceH = 32;
    Begin(1);
    const auto drawn = Step(1);
    ASSERT_EQ(drawn.size(), size_t(textlayer::AnimatedChars));
    EXPECT_FLOAT_EQ(textlayer::TextLineState.LineCount[0], 1024.0f);
    // Steps of 10: the pen passes 640 + 10 after character 65, so 66 starts the second row.
    EXPECT_EQ(drawn[65].x, 5 + 650);
    EXPECT_EQ(drawn[65].y, 7);
    EXPECT_EQ(drawn[66].x, 5);
    EXPECT_EQ(drawn[66].y, 7 + 32);
    EXPECT_EQ(drawn[254].x, 5 + 10 * (254 - 3 * 66));
    EXPECT_EQ(drawn[254].y, 7 + 3 * 32);
}

TEST_F(TextLayer, SetUpKindsPlaceTheStartPoints) {
    SetText("ABCDEFGHIJ");
    line().StartX = 100, line().StartY = 50, line().EndX = 300, line().EndY = 400;
    const auto& st = textlayer::TextCharState;
    for (int kind = 1; kind <= 6; ++kind) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        platform::random::Seed(77);
        Begin(kind);
        platform::random::Seed(77);  // the same draws again, in the order the set-up takes them
        for (int c = 0; c < 10; ++c) {
            float wx = 0, wy = 0;
            switch (kind) {
                case 1: wx = 100 + 10 * c; wy = float(50 + std::sin(double(platform::random::Rand())) * 960); break;
                case 2: {
                    const int r1 = platform::random::Rand(), r2 = platform::random::Rand();
                    wx = 4 * std::clamp(16752 - r1, -25, 200);
                    wy = 4 * std::clamp(16752 - r2, -25, 100);
                    break;
                }
                case 3: wx = 100, wy = 50; break;
                case 4: wx = float(100 + std::cos(c / 10.0) * 1280), wy = float(50 + std::sin(c / 10.0) * 960); break;
                case 5: wx = float(100 + std::cos(double(c)) * 1280), wy = float(50 + std::sin(double(c)) * 960); break;
                case 6: wx = 100 + 10 * c + 1.0f * c, wy = 50; break;
            }
            EXPECT_FLOAT_EQ(st.CharStartX[0][c], wx) << "char " << c;
            EXPECT_FLOAT_EQ(st.CharStartY[0][c], wy) << "char " << c;
            EXPECT_EQ(st.CharEndX[0][c], 300);
            EXPECT_EQ(st.CharEndY[0][c], 400);
        }
    }
}

TEST_F(TextLayer, SetUpRowsWrapAfterAScreenWidthFromTheStart) {
    std::memset(line().Text, 'M', 100);
    line().StartX = 540, line().StartY = 0, line().SpaceH = 32;
    Begin(6);
    const auto& st = textlayer::TextCharState;
    // Steps of 10 from x0 = 540: the pen passes 100 after character 10, so 11 starts row 32.
    EXPECT_EQ(st.CharStartY[0][10], 0);
    EXPECT_EQ(st.CharStartY[0][11], 32);
    EXPECT_FLOAT_EQ(st.CharStartX[0][11], 540 + 11);

    // The half-size layout halves the scale, the wrap width and the row height.
    DrawTextLine(-6, 540, 0, 0, 0, 8, 4, 2, 0, 1);
    EXPECT_EQ(st.CharStartY[0][10], 0);  // steps of 5, wrapping past 50
    EXPECT_EQ(st.CharStartY[0][11], 16);
}

TEST_F(TextLayer, SetUpRestartAndBoundaryDecideTheStartingProgress) {
    SetText("abc");
    auto& ls = textlayer::TextLineState;
    line().Boundary = -1;
    Begin(3);
    EXPECT_FLOAT_EQ(Progress(2), 4096);
    EXPECT_FLOAT_EQ(ls.LinePhase[0], 4096);
    EXPECT_FLOAT_EQ(ls.LineCount[0], 3);

    // Without restart the progress stays; kind 1 still zeroes the count and phase.
    line().Boundary = 1;
    DrawTextLine(-3, 0, 0, 0, 0, 8, 4, 4, 0, 0);
    EXPECT_FLOAT_EQ(Progress(2), 4096);
    EXPECT_FLOAT_EQ(ls.LineCount[0], 3);
    DrawTextLine(-1, 0, 0, 0, 0, 8, 4, 4, 0, 0);
    EXPECT_FLOAT_EQ(Progress(2), 4096);
    EXPECT_FLOAT_EQ(ls.LineCount[0], 0);
    EXPECT_FLOAT_EQ(ls.LinePhase[0], 0);
}

TEST_F(TextLayer, ScrollingRepeatsTheTextAcrossTheSpan) {
    // From x1 = 0 to x0 = 100, steps of 10, speed 8: the phase grows by 1 a frame.
    SetText("ABC");
    line().StartX = 100, line().EndX = 0, line().EndY = 20;
    Begin(1);
    auto drawn = Step(4);
    EXPECT_EQ(Chars(drawn), "BCABCABCABCA");  // from character (0 + 1) mod 3 until one stands at x >= 100
    for (size_t i = 0; i < drawn.size(); ++i) {
        EXPECT_EQ(drawn[i].x, -1 + 10 * int(i));
        EXPECT_EQ(drawn[i].y, 20);
    }
    // Past a whole step the phase restarts and the next character leads.
    for (int f = 0; f < 10; ++f) drawn = Step(4);
    EXPECT_EQ(textlayer::TextLineState.LineCount[0], 1);
    EXPECT_EQ(drawn[0].text, "C");
    EXPECT_EQ(drawn[0].x, -1);

    SetText("Q");  // one character fills the span
    Begin(1);
    EXPECT_EQ(Chars(Step(4)), std::string(12, 'Q'));
}

TEST_F(TextLayer, ScrollingWithTheEndNotLeftOfTheStartDrawsNothingButAdvances) {
    SetText("ABC");
    line().StartX = 100, line().EndX = 100;
    Begin(1);
    for (int f = 0; f < 11; ++f) EXPECT_TRUE(Step(4).empty());
    EXPECT_FLOAT_EQ(textlayer::TextLineState.LineCount[0], 1);
    EXPECT_FLOAT_EQ(textlayer::TextLineState.LinePhase[0], 1);
}

TEST_F(TextLayer, ScrollsEndWhateverTheSpacing) {
    // A spacing that never moves the pen ends after one pass over the text; a huge span stops at
    // the per-frame bound.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case { float spaceW; int x0; int x1; size_t wantDrawn; };
    const Case cases[] = {
        {0.0f, 100, 0, 5},     {-0.5f, 100, 0, 5},   {1e-9f, 100, 0, 5}, {nan, 100, 0, 5},
        {inf, 100, 0, 2},      // the first step jumps past x0
        {0.25f, std::numeric_limits<int>::max(), std::numeric_limits<int>::min(), size_t(textlayer::MaxScrollChars)},
    };
    for (int kind = 4; kind <= 6; ++kind) {
        for (const Case& c : cases) {
            SCOPED_TRACE("kind " + std::to_string(kind) + " spacing " + std::to_string(c.spaceW));
            SetText("abcde");
            line().SpaceW = c.spaceW;
            line().StartX = c.x0, line().EndX = c.x1;
            Begin(1);
            EXPECT_EQ(Step(kind).size(), c.wantDrawn);
        }
    }
}

TEST_F(TextLayer, SineScrollsWaveTheTextAndMendAZeroBoundary) {
    SetText("AB");
    line().StartX = 40, line().EndX = 0, line().EndY = 200, line().SpaceH = 8, line().Boundary = 0;
    Begin(1);
    auto drawn = Step(5);
    EXPECT_EQ(line().Boundary, 1) << "kept in the record";
    ASSERT_EQ(drawn.size(), 6u);
    for (const Drawn& d : drawn) EXPECT_EQ(d.y, static_cast<int>(200 + std::sin(double(d.x)) * 32));

    // The bass scroll moves with the bass level and waves without the layout scale.
    line().Boundary = 16;
    analysis::SensorLevels.BassLevel = 3;
    Begin(1);
    drawn = Step(6);
    EXPECT_FLOAT_EQ(textlayer::TextLineState.LinePhase[0], 3);
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn[0].x, -3);
    for (const Drawn& d : drawn) EXPECT_EQ(d.y, static_cast<int>(200 + std::sin(d.x / 16.0) * 8));
    analysis::SensorLevels.BassLevel = 0;
    Begin(1);
    EXPECT_EQ(Step(6)[0].x, 0) << "silence holds the bass scroll";
}

TEST_F(TextLayer, EmptyTextsAndOtherAnimationsDrawNothing) {
    SetText("");
    for (int kind = 1; kind <= 6; ++kind) {
        Begin(kind);
        EXPECT_TRUE(Step(kind).empty()) << "kind " << kind;
    }
    SetText("abc");
    for (int animation : {-7, 7, 100, -100}) {
        Calls.clear();
        DrawTextLine(animation, 0, 0, 0, 0, 8, 4, 0, 0, 1);
        EXPECT_TRUE(Calls.empty());
    }
    // A line outside 0..7 and a damaged speed are left alone.
    DrawTextLine(1, 0, 0, 0, 0, 8, 4, 0, 8, 1);
    DrawTextLine(1, 0, 0, 0, 0, 8, 4, 0, -1, 1);
    EXPECT_TRUE(Calls.empty());
    Begin(1);
    DrawTextLine(0, 0, 0, 100, 0, std::numeric_limits<float>::quiet_NaN(), 4, 0, 0, 1);
    EXPECT_FLOAT_EQ(Progress(0), 0);
}

TEST_F(TextLayer, DamagedRecordsStayInBoundsInEveryMode) {
    // Values a damaged pattern file can hold; under the sanitizers any overflow or stray access fails.
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const int big = std::numeric_limits<int>::max(), small = std::numeric_limits<int>::min();
    struct Case { int x0, y0, x1, y1, boundary; float spaceW, spaceH, speed; };
    const Case cases[] = {
        {small, small, big, big, big, 3e38f, 3e38f, 3e38f},
        {big, big, small, small, small, -3e38f, -3e38f, -3e38f},
        {big, 0, small, 0, -1, inf, -inf, inf},
        {0, 0, 0, 0, 0, nan, nan, nan},
        {640, 480, -640, -480, 2, 1e-30f, 1e30f, 1e-30f},
    };
    std::memset(line().Text, '\xFF', sizeof line().Text);
    for (const Case& c : cases) {
        line().Boundary = c.boundary, line().SpaceW = c.spaceW, line().SpaceH = c.spaceH;
        analysis::SensorLevels.BassLevel = big;
        for (int mode = 0; mode < TextModeRows; ++mode) {
            const TextModeKind k = TextModeKinds(mode);
            for (int variant : {0, 2}) DrawTextLine(-k.InitKind, c.x0, c.y0, c.x1, c.y1, c.speed, 4, variant, 7, 1);
            for (int f = 0; f < 20; ++f) DrawTextLine(k.DrawKind, c.x0, c.y0, c.x1, c.y1, c.speed, 4, 0, 7, 1);
        }
    }
    EXPECT_LE(Calls.size(), size_t(5 * TextModeRows * 20 * textlayer::MaxScrollChars));
}
