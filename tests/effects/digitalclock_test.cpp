#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effects/digitalclock.h"
#include "effects/effects.h"
#include "effects/kit/colortables.h"
#include "effects/kit/labels.h"
#include "effects/kit/raster.h"
#include "effects/kit/rendertables.h"
#include "engine/banks.h"
#include "engine/catalogue.h"
#include "engine/screen.h"
#include "engine/show.h"
#include "guardedframe.h"
#include "harness.h"
#include "platform/clock/clock.h"

namespace {

// This is the effect's index into the catalogue's init and render tables.
constexpr int DigitalClockId = 26;
constexpr int64_t ClockStart = 13 * 3600 + 45 * 60 + 7;  // 13:45:07 UTC

// Parameter values that give the wanted numbers at Scale 5.
constexpr int Line2 = 73, Line3 = 110, Line5 = 183;      // int 7
// These are the parameter 1 values for the styles. Style 0 gives HH:MM and 1 gives HH:MM:SS. Style
// 2 gives the countdown left as HH:MM:SS, 3 the time gone, and 4 the minutes left; styles 3 and 4
// pad with a space to three minute places.
constexpr int Style[5] = {0, 64, 128, 192, 255};         // int 4
// These parameter 2 values give a countdown of 180 minutes (Total 10800 seconds) or one minute.
constexpr int Minutes180 = 255, Minutes1 = 2;            // int 180
// While parameter 3 is On, the countdown goes back to its full length on each frame. Off lets it
// run.
constexpr int On = 255, Off = 0;
constexpr int Score7 = 28, Score12 = 48;                 // int 64, scaled

// "Digital Clock" on slide 0 with the test clock at 13:45:07 UTC.
struct DigitalClock : ::testing::Test {
    Harness harness;
    GuardedFrame frame{0};
    uint16_t* savedFrame = nullptr;

    void SetUp() override {
        screen::Screen.PixelFormatBits = 16;
        tables::BuildColorTables();
        tables::BuildDivRows(0, 639, 255);
        savedFrame = screen::FramePixels;
        screen::FramePixels = frame.pixels();
        labels::Reset();
        raster::Reset();
        digitalclock::Reset();
        platform::clock::SetManualUtc(ClockStart);
        playback::CurrentSlide = playback::TextSlide = 0;
        for (int i = 0; i < show::ParamCount; ++i) show::ParamValue[0][i] = 0;
        Set(0, Line2);   // time on line 2
        Set(4, Line5);   // scores on line 5
        Set(9, 0);       // sprites of size 0
        Set(15, 0);
    }
    void TearDown() override {
        screen::FramePixels = savedFrame;
        digitalclock::Reset();
    }
    // The value and Scale 5 are set together because the wanted numbers above hold only at that
    // Scale.
    static void Set(int param, int v) {
        show::ParamValue[playback::CurrentSlide][param] = v;
        show::ParamScale[playback::CurrentSlide][param] = 5;
    }
    static void Frame() { catalogue::EffectRenderTable[DigitalClockId](); }
    // Line reads the text slide's lines, and the tests keep that slide equal to the current slide.
    static std::string Line(int line) { return show::SlideTexts[playback::TextSlide][line].Text; }
    // The time text in `style` this frame, read without a second passing.
    static std::string TimeIn(int style) {
        Set(1, Style[style]);
        Frame();
        return Line(2);
    }
};

}  // namespace

TEST_F(DigitalClock, ShowsTheUtcTimeOfTheTestClock) {
    EXPECT_EQ(TimeIn(0), "13:45");
    EXPECT_EQ(TimeIn(1), "13:45:07");
    // 53000 ms takes 13:45:07 to 13:46:00, which carries into the minute.
    platform::clock::AdvanceManual(53 * 1000);
    EXPECT_EQ(TimeIn(1), "13:46:00");
    EXPECT_EQ(TimeIn(0), "13:46");

    const platform::clock::UtcTime t = platform::clock::SystemTimeUtc();
    EXPECT_EQ(t.Year, 1970);
    EXPECT_EQ(t.Month, 1);
    EXPECT_EQ(t.Day, 1);
    // 365 days and 59 seconds gives 00:00:59 in 1971, since 1970 has no leap day. Another 1500 ms
    // gives minute 1, second 0 and 500 ms.
    platform::clock::SetManualUtc(int64_t(365) * 86400 + 59);
    platform::clock::AdvanceManual(1500);
    const platform::clock::UtcTime u = platform::clock::SystemTimeUtc();
    EXPECT_EQ(u.Year, 1971);
    EXPECT_EQ(u.Minute, 1);
    EXPECT_EQ(u.Second, 0);
    EXPECT_EQ(u.Milliseconds, 500);
}

TEST_F(DigitalClock, CountsAThreeHourCountdownDownOnceASecond) {
    Set(2, Minutes180);
    Set(3, On);
    EXPECT_EQ(TimeIn(2), "03:00:00");
    EXPECT_EQ(TimeIn(4), "180:00");
    EXPECT_EQ(TimeIn(3), " 00:00");
    EXPECT_EQ(digitalclock::Total, 10800);

    Set(3, Off);
    std::vector<std::string> shown;
    // A frame shows the count as it stood and then ticks if a new second has begun. The first
    // frame after each advance therefore shows the older value, and the next frame shows it one
    // lower.
    for (int second = 1; second <= 3; ++second) {
        platform::clock::AdvanceManual(1000);
        shown.push_back(TimeIn(4));
        shown.push_back(TimeIn(4));  // a second frame in the same second does not tick
    }
    const std::vector<std::string> want = {"180:00", "179:59", "179:59", "179:58", "179:58", "179:57"};
    EXPECT_EQ(shown, want);
    // After three ticks, 10797 seconds are left and 3 are gone.
    EXPECT_EQ(TimeIn(2), "02:59:57");
    EXPECT_EQ(TimeIn(3), " 00:03");
}

TEST_F(DigitalClock, StopsTheCountdownAtZero) {
    Set(2, Minutes1);
    Set(3, On);
    EXPECT_EQ(TimeIn(4), " 01:00");
    EXPECT_EQ(TimeIn(4), " 01:00");  // the first frame's tick undone by the reset
    Set(3, Off);
    std::vector<std::string> minutes, elapsed;
    // 64 seconds run past the minute's 60 to show that the count holds at zero.
    for (int second = 1; second <= 64; ++second) {
        platform::clock::AdvanceManual(1000);
        minutes.push_back(TimeIn(4));
        elapsed.push_back(TimeIn(3));
    }
    EXPECT_EQ(minutes[0], " 01:00");
    EXPECT_EQ(elapsed[0], " 00:01");  // the tick of that second already counted
    EXPECT_EQ(minutes[1], " 00:59");
    // minutes[k] shows 60 - k seconds, so entry 60 is the first at zero. The elapsed count stops
    // at the full minute.
    EXPECT_EQ(minutes[60], " 00:00");
    EXPECT_EQ(minutes[63], " 00:00");
    EXPECT_EQ(elapsed[63], " 01:00");
    EXPECT_EQ(digitalclock::Remaining, 0);
}

TEST_F(DigitalClock, WritesTheScoresBesideTheTime) {
    Set(5, Score7);
    Set(6, Score12);
    Frame();
    EXPECT_EQ(Line(5), "07  - 12");
    EXPECT_EQ(Line(2), "13:45");
}

TEST_F(DigitalClock, ScoresCarryOverToTheNextClockSlide) {
    Set(5, Score7);
    Set(6, Score12);
    catalogue::EffectInitTable[DigitalClockId]();
    Frame();
    // The first frame of the run restores the scores saved so far: none yet.
    EXPECT_EQ(show::ParamValue[0][5], 0);
    Set(5, Score7);
    Set(6, Score12);
    Frame();
    EXPECT_EQ(Line(5), "07  - 12");

    // The next "Digital Clock" slide starts from these scores, whatever it held.
    playback::CurrentSlide = playback::TextSlide = 1;
    Set(0, Line3);
    Set(4, Line3);
    Set(5, 200);
    Set(6, 9);
    catalogue::EffectInitTable[DigitalClockId]();
    Frame();
    // The saved raw values 28 and 48 replace slide 1's 200 and 9.
    EXPECT_EQ(show::ParamValue[1][5], Score7);
    EXPECT_EQ(show::ParamValue[1][6], Score12);
    EXPECT_EQ(Line(3), "07  - 12");  // both texts on line 3: the scores win
}

TEST_F(DigitalClock, NeverWritesALineOutsideTheDrawnOnes) {
    // Values beyond 255 (a damaged show) would name lines 8 and above.
    show::ParamValue[0][0] = 300;
    show::ParamValue[0][4] = 1000;
    show::SlideTexts[0][8].Text[0] = 'x';
    show::SlideTexts[0][8].Text[1] = '\0';
    Frame();
    EXPECT_EQ(std::string(show::SlideTexts[0][8].Text), "x");
    EXPECT_EQ(std::string(show::SlideTexts[0][9].Text), "");
    // The guard bands check that drawing stayed inside the frame.
    EXPECT_TRUE(frame.GuardsIntact());
}

TEST_F(DigitalClock, TheRealClockGivesTheUtcCalendarTime) {
    platform::clock::UseReal();
    const platform::clock::UtcTime t = platform::clock::SystemTimeUtc();
    // The real clock is read once, and the manual clock is back in use before the checks. Only
    // ranges can be checked against a real time.
    platform::clock::UseManual(1000);
    EXPECT_GE(t.Year, 2024);
    EXPECT_TRUE(t.Month >= 1 && t.Month <= 12);
    EXPECT_TRUE(t.Day >= 1 && t.Day <= 31);
    EXPECT_TRUE(t.Hour >= 0 && t.Hour <= 23);
    EXPECT_TRUE(t.Minute >= 0 && t.Minute <= 59);
    // 60 allows for a leap second.
    EXPECT_TRUE(t.Second >= 0 && t.Second <= 60);
    EXPECT_TRUE(t.Milliseconds >= 0 && t.Milliseconds <= 999);
}
