/*
 * Tests the display layer: a headless backend that records presented frames and counts presents
 * and waits, the mapping between window pixels and the fixed frame through a centred 4:3 picture
 * rectangle, the frame pacer and its vsync detection, and the real backends when no X display
 * exists. Headless settings such as a failing open or the pixel depth persist until UseHeadless is
 * called again, which also clears the counters and the stored frame. The fixture therefore
 * switches to headless before each test and back to the real backend after it.
 */
#include "platform/display/display.h"

#include <FL/Enumerations.H>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/display/pacer.h"
#include "platform/display/picture.h"
#include "platform/input/input.h"

namespace display = platform::display;
namespace input = platform::input;
using display::Rect;

namespace {

// Each test starts from a fresh headless state, so counts and frame contents from one test cannot
// leak into the next.
class HeadlessDisplay : public ::testing::Test {
protected:
    void SetUp() override { display::UseHeadless(); }
    void TearDown() override { display::UseReal(); }
};

TEST_F(HeadlessDisplay, KeepsItsOwnCopyOfTheLastPresentedFrame) {
    // The two patterns differ at every index (for i = 1: 7 against 0xFFFE), so a stale or partly
    // copied frame fails the comparison.
    std::vector<uint16_t> first(display::FrameWidth * display::FrameHeight), second(first.size());
    for (size_t i = 0; i < first.size(); ++i) {
        first[i] = static_cast<uint16_t>(i * 7);
        second[i] = static_cast<uint16_t>(~i);
    }
    display::Present(first.data(), 16);
    std::vector<uint16_t> expected = first;
    // Overwriting the caller's buffer after Present shows that the headless backend copied the
    // pixels rather than keeping the pointer.
    first.assign(first.size(), 0xFFFF);  // the caller reuses its buffer
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), display::HeadlessFrame()));
    display::Present(second.data(), 15);
    EXPECT_TRUE(std::equal(second.begin(), second.end(), display::HeadlessFrame()));
    EXPECT_EQ(display::HeadlessPresentCount(), 2);

    // A second UseHeadless resets the present count to zero and blanks the stored frame; 12345 is
    // just an index well inside it.
    display::UseHeadless();
    EXPECT_EQ(display::HeadlessPresentCount(), 0);
    EXPECT_EQ(display::HeadlessFrame()[12345], 0);
}

TEST_F(HeadlessDisplay, CountsWaitsWithoutSleeping) {
    auto start = std::chrono::steady_clock::now();
    // At 60 Hz, 120 paced waits would take two seconds, so the 500 ms bound leaves room for a slow
    // machine while still catching real sleeping.
    for (int i = 0; i < 120; ++i) display::WaitVerticalBlank();  // two seconds if it paced
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_EQ(display::HeadlessWaitCount(), 120);
}

TEST_F(HeadlessDisplay, OpenAndPixelLayoutFollowTheSetUpUntilReset) {
    display::Window* window = display::CreatePreviewWindow();
    ASSERT_NE(window, nullptr);
    // A headless preview window has no toolkit window behind it.
    EXPECT_EQ(display::ToolkitWindow(), nullptr);
    EXPECT_TRUE(display::Open(window));
    EXPECT_EQ(display::NativePixelBits(), 16);

    display::SetHeadlessOpenFails(true);
    // These settings stay in force for later Open calls, and NativePixelBits reports the set depth
    // even when the open fails.
    display::SetHeadlessPixelBits(15);
    EXPECT_FALSE(display::Open(window));
    EXPECT_EQ(display::NativePixelBits(), 15);

    display::UseHeadless();
    EXPECT_TRUE(display::Open(window));
    EXPECT_EQ(display::NativePixelBits(), 16);
    display::Close();
    display::DeleteWindow(window);
}

TEST_F(HeadlessDisplay, MapsWindowPositionsOneToOneWithinTheFrame) {
    struct Case { int x, y, wantX, wantY; };
    // In the headless backend window and frame coordinates are the same; negatives clamp to 0 and
    // anything past 639 or 479 clamps to the last pixel, in both directions.
    const Case cases[] = {{0, 0, 0, 0}, {320, 240, 320, 240}, {639, 479, 639, 479},
                          {-5, -1, 0, 0}, {640, 480, 639, 479}, {100000, -100000, 639, 0}};
    for (const Case& c : cases) {
        int x = -1, y = -1;
        display::WindowToFrame(c.x, c.y, &x, &y);
        EXPECT_EQ(x, c.wantX) << c.x << "," << c.y;
        EXPECT_EQ(y, c.wantY) << c.x << "," << c.y;
        display::FrameToWindow(c.x, c.y, &x, &y);
        EXPECT_EQ(x, c.wantX) << "back " << c.x << "," << c.y;
        EXPECT_EQ(y, c.wantY) << "back " << c.x << "," << c.y;
    }
}

struct WindowCase {
    int width, height;
    Rect picture;
};
// Worked sizes: 1280x1024 is width-limited, so h = 1280*3/4 = 960 and y = (1024-960)/2 = 32;
// 1920x1080 is height-limited, so w = 1080*4/3 = 1440 and x = (1920-1440)/2 = 240.
const WindowCase WindowSizes[] = {
    {640, 480, {0, 0, 640, 480}},
    {1280, 1024, {0, 32, 1280, 960}},   // taller than 4:3: bars above and below
    {1920, 1080, {240, 0, 1440, 1080}}, // wider: bars left and right
    {800, 800, {0, 100, 800, 600}},
};

TEST(PictureRect, IsTheLargestCentredFourToThreeRectangle) {
    for (const WindowCase& c : WindowSizes) {
        Rect r = display::PictureRect(c.width, c.height);
        EXPECT_TRUE(r == c.picture) << c.width << "x" << c.height << " gave " << r.x << "," << r.y << " " << r.w
                                    << "x" << r.h;
    }
    // A zero-sized window must give an empty rectangle rather than divide by zero.
    EXPECT_TRUE(display::PictureRect(0, 0) == (Rect{0, 0, 0, 0}));
}

TEST(PictureMapping, PictureEdgesReachFrameEdgesAndBarsClamp) {
    for (const WindowCase& c : WindowSizes) {
        const Rect& p = c.picture;
        struct Point { int x, y, wantX, wantY; };
        // Picture corners must reach the frame corners exactly and the centre must reach 320,240;
        // points in the bars or outside the window clamp to the nearest frame edge.
        const Point points[] = {
            {p.x, p.y, 0, 0},
            {p.x + p.w - 1, p.y + p.h - 1, 639, 479},
            {p.x + p.w / 2, p.y + p.h / 2, 320, 240},
            {0, 0, 0, 0},                                 // in a bar or at the corner
            {c.width - 1, c.height - 1, 639, 479},
            {-300, c.height + 300, 0, 479},               // outside the window
            {c.width + 300, -300, 639, 0},
        };
        for (const Point& pt : points) {
            int x = -1, y = -1;
            display::MapWindowToFrame(p, pt.x, pt.y, &x, &y);
            EXPECT_EQ(x, pt.wantX) << c.width << "x" << c.height << " at " << pt.x << "," << pt.y;
            EXPECT_EQ(y, pt.wantY) << c.width << "x" << c.height << " at " << pt.x << "," << pt.y;
        }
    }
}

TEST(PictureMapping, EveryWarpTargetReadsBackAsTheSameFramePixel) {
    for (const WindowCase& c : WindowSizes) {
        const Rect& p = c.picture;
        for (int f = 0; f < display::FrameWidth; ++f) {
            int wx, wy, fx, fy;
            // Walks the frame diagonal, y = f*480/640 (f = 100 gives 75). Each target must land
            // inside the picture and map back to the same frame pixel, so the two mappings agree
            // on every column.
            display::MapFrameToWindow(p, f, f * display::FrameHeight / display::FrameWidth, &wx, &wy);
            ASSERT_GE(wx, p.x);
            ASSERT_LT(wx, p.x + p.w);
            display::MapWindowToFrame(p, wx, wy, &fx, &fy);
            ASSERT_EQ(fx, f) << c.width << "x" << c.height;
            ASSERT_EQ(fy, f * display::FrameHeight / display::FrameWidth) << c.width << "x" << c.height;
        }
        int wx, wy, inX, inY;
        // Out-of-range frame coordinates clamp to the frame first, so (-50, 5000) lands where (0,
        // 479) does.
        display::MapFrameToWindow(p, -50, 5000, &wx, &wy);
        display::MapFrameToWindow(p, 0, 479, &inX, &inY);
        EXPECT_EQ(wx, inX);
        EXPECT_EQ(wy, inY);
    }
}

// An exact 2x scale: window pixels 2k and 2k+1 show frame pixel k.
TEST(PictureMapping, DoubleScaleGivesEachFramePixelTwoWindowPixels) {
    // This gives a 1280x960 picture at y = 32; window x 640 and 641 both halve to 320, and row p.y
    // + 481 halves to 240.
    Rect p = display::PictureRect(1280, 1024);
    for (int wx : {640, 641}) {
        int x, y;
        display::MapWindowToFrame(p, wx, p.y + 481, &x, &y);
        EXPECT_EQ(x, 320);
        EXPECT_EQ(y, 240);
    }
}

// Pacer times are int64 nanoseconds.
constexpr int64_t Second = 1'000'000'000;

TEST(Pacer, KeepsAnExactSixtyHertzGrid) {
    display::Pacer pacer;
    const int64_t start = 5 * Second;
    // The first call starts the grid at the time given and returns it unchanged.
    int64_t wake = display::PaceNext(pacer, start);
    EXPECT_EQ(wake, start);
    for (int pass = 1; pass <= 600; ++pass) {
        int64_t next = display::PaceNext(pacer, wake + 2'000'000);  // 2 ms of work a pass
        // Second/60 is 16666666 with 40 ns left over, so steps of 16666666 or 16666667 are
        // allowed; the grid must carry that remainder so 600 steps land exactly on 10 s.
        ASSERT_GE(next - wake, Second / 60);
        ASSERT_LE(next - wake, Second / 60 + 1);
        wake = next;
    }
    EXPECT_EQ(wake, start + 10 * Second);  // no drift after ten seconds
}

TEST(Pacer, CatchesUpASlowPassButRestartsAfterAStall) {
    struct Case { int64_t lateNs; bool restarts; };
    // Late by half a period and by almost a whole one both stay on the grid; late by 100 ms, about
    // six periods, starts a new grid.
    const Case cases[] = {{Second / 60 / 2, false}, {Second / 60 - 1000, false}, {Second / 10, true}};
    for (const Case& c : cases) {
        display::Pacer pacer;
        int64_t t = display::PaceNext(pacer, 0);
        t = display::PaceNext(pacer, t);  // on the grid at 1/60 s
        int64_t deadline = 2 * Second / 60;
        int64_t now = deadline + c.lateNs;
        int64_t wake = display::PaceNext(pacer, now);
        // A late pass gets a wake time no later than now, so the caller does not sleep.
        EXPECT_LE(wake, now) << "late by " << c.lateNs << " must not sleep";
        int64_t after = display::PaceNext(pacer, now + 1000);
        if (c.restarts) {
            // After a restart the next wake is one period after the late pass, not a burst of
            // passes to catch up.
            EXPECT_EQ(after, now + Second / 60) << "a new grid from the late pass, no burst";
        } else {
            EXPECT_EQ(after, 3 * Second / 60) << "back on the old grid";
        }
    }
}

// While vsync is trusted, PaceNext returns now unchanged and leaves pacing to the blocking swap.
TEST(Pacer, TrustsVsyncOnlyWhileSwapsKeepBlocking) {
    display::Pacer pacer;
    pacer.vsync = true;
    int64_t now = Second;
    for (int i = 0; i < 100; ++i, now += Second / 60) ASSERT_EQ(display::PaceNext(pacer, now), now);
    EXPECT_TRUE(pacer.vsync);
    // Swaps stop blocking (say the window was iconified): passes come every millisecond.
    int i = 0;
    while (pacer.vsync && i < 100) {
        ASSERT_EQ(display::PaceNext(pacer, now), now);
        now += 1'000'000;
        ++i;
    }
    EXPECT_FALSE(pacer.vsync);
    EXPECT_LE(i, 31);  // within about half a second of 60 Hz passes, not forever
    // Once vsync is dropped, the pacer sleeps on its own clock again.
    EXPECT_GT(display::PaceNext(pacer, now), now) << "paced by the clock again";
}

// Each case gives swap times measured back-to-back and again with `work` ns of work added; vsync
// is accepted only when the times sit at a refresh period and do not grow with the work, and a few
// stray samples are tolerated.
TEST(Pacer, VsyncIsARefreshPeriodThatAbsorbsExtraWork) {
    constexpr int64_t ms = 1'000'000, work = 5 * ms, hz60 = 16'667'000;
    struct Case {
        const char* what;
        std::vector<int64_t> backToBack, withWork;
        bool vsync;
    };
    const Case cases[] = {
        {"60 Hz", {hz60, 16'600'000, 16'700'000, hz60}, {hz60, 16'650'000, hz60, 16'680'000}, true},
        {"75 Hz", {13'333'000, 13'333'000, 13'333'000}, {13'333'000, 13'333'000, 13'333'000}, true},
        {"60 Hz with a stray fast and slow swap", {ms, hz60, hz60, 50 * ms, hz60}, {hz60, hz60, 40 * ms, hz60, 2 * ms},
         true},
        {"no wait at all", {ms, ms, ms, ms}, {6 * ms, 6 * ms, 6 * ms, 6 * ms}, false},
        {"slow swaps that look like 60 Hz but grow with the work", {hz60, hz60, hz60, hz60},
         {hz60 + work, hz60 + work, hz60 + work, hz60 + work}, false},
        {"144 Hz: paced on top", {6'944'000, 6'944'000, 6'944'000}, {6'944'000, 6'944'000, 6'944'000}, false},
        {"slow software swaps", {50 * ms, 48 * ms, 52 * ms}, {55 * ms, 53 * ms, 57 * ms}, false},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(c.backToBack.size(), c.withWork.size()) << c.what;
        EXPECT_EQ(display::SwapsLookVsynced(c.backToBack.data(), c.withWork.data(),
                                            static_cast<int>(c.backToBack.size()), work),
                  c.vsync)
            << c.what;
    }
    // With nothing measured, vsync is not assumed.
    EXPECT_FALSE(display::SwapsLookVsynced(nullptr, nullptr, 0, work)) << "nothing measured";
}

// Without an X display the real backends must not reach the toolkit, which would end the process.
// The check runs in a fresh child process so the display probe really runs with DISPLAY unset.
TEST(RealPlatformWithoutDisplay, NeverReachesTheToolkit) {
    // The threadsafe style runs the death test in a newly executed copy of the test binary, so
    // nothing already set up in this process carries into the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto run = [] {
        unsetenv("DISPLAY");
        display::UseReal();
        input::UseReal();
        // Without a display no window can be made and Open fails; every later call must return
        // harmlessly, with the input layer reporting the cursor at 0,0 and no key or button held.
        bool ok = !display::DisplayAvailable() && display::CreatePreviewWindow() == nullptr && !display::Open(nullptr);
        std::vector<uint16_t> frame(display::FrameWidth * display::FrameHeight, 0xF800);
        display::Present(frame.data(), 16);
        display::Pump();
        input::HideCursor();
        input::SetCursorPos(100, 100);
        input::Poll();
        int x = -1, y = -1;
        input::GetCursorPos(&x, &y);
        ok = ok && !input::KeyHeld(FL_Meta_L) && !input::Button(1) && x == 0 && y == 0;
        std::fputs(ok ? "stayed off the toolkit\n" : "wrong answers without a display\n", stderr);
        // Only this message on standard error and exit code 0 satisfy EXPECT_EXIT; a toolkit
        // failure ends the child some other way.
        std::exit(0);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "stayed off the toolkit");
}

}  // namespace
