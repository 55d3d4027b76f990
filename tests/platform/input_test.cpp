/*
 * Tests the input layer's headless backend, where scripted pointer, button, click and key states
 * set by the HeadlessSet calls become readable only after Poll takes a snapshot of them. Between
 * polls every read returns the last snapshot, whatever has been scripted since. Quick clicks,
 * ignoring held buttons, clamping the pointer to the frame and the nesting cursor counter are each
 * checked through that snapshot. Each test runs with both display and input switched to headless.
 */
#include "platform/input/input.h"

#include <FL/Enumerations.H>
#include <gtest/gtest.h>

#include "platform/display/display.h"

namespace display = platform::display;
namespace input = platform::input;

namespace {

class HeadlessInput : public ::testing::Test {
protected:
    // Display goes headless before input, and TearDown restores them in the reverse order.
    void SetUp() override {
        display::UseHeadless();
        input::UseHeadless();
    }
    void TearDown() override {
        input::UseReal();
        display::UseReal();
    }
};

TEST_F(HeadlessInput, ReadsChangeOnlyAtPoll) {
    input::HeadlessSetMouse(100, 200);
    input::HeadlessSetButton(1, true);
    input::HeadlessSetClicks(1);
    input::HeadlessSetKey('p', true);
    // No poll has happened yet, so the reads still show the fresh headless state: pointer at zero
    // and nothing held.
    EXPECT_EQ(input::MouseX(), 0);
    EXPECT_FALSE(input::Button(1));
    EXPECT_FALSE(input::KeyHeld('p'));

    input::Poll();
    EXPECT_EQ(input::MouseX(), 100);
    EXPECT_EQ(input::MouseY(), 200);
    EXPECT_TRUE(input::Button(1));
    EXPECT_EQ(input::Clicks(), 1);
    EXPECT_TRUE(input::KeyHeld('p'));

    input::HeadlessSetKey('p', false);
    EXPECT_TRUE(input::KeyHeld('p')) << "still the polled state";
    input::Poll();
    EXPECT_FALSE(input::KeyHeld('p'));
}

TEST_F(HeadlessInput, AQuickClickBetweenPollsReadsHeldForOnePoll) {
    // A button pressed and released before a single poll reads held at that poll only; for n = 2,
    // that poll shows button 2 held and buttons 1 and 3 up, and the next poll shows button 2 up.
    for (int n = 1; n <= 3; ++n) {
        input::HeadlessSetButton(n, true);
        input::HeadlessSetButton(n, false);
        input::Poll();
        for (int other = 1; other <= 3; ++other) EXPECT_EQ(input::Button(other), other == n) << n << "/" << other;
        input::Poll();
        EXPECT_FALSE(input::Button(n)) << n << " read again at the next poll";
    }
    input::HeadlessSetButton(2, true);
    input::Poll();
    input::Poll();
    EXPECT_TRUE(input::Button(2)) << "a held button stays held";
    // Only buttons 1 to 3 exist here, so 0 and 4 read up rather than failing.
    EXPECT_FALSE(input::Button(0));
    EXPECT_FALSE(input::Button(4));
}

TEST_F(HeadlessInput, IgnoredButtonsReadUpUntilLetGoOrPressedAnew) {
    // Button 1 held and button 3 clicked when the buttons are ignored; then what happens before
    // each later poll, and what button 1 reads at it.
    enum Step { Keep, Release, PressAgain, ReleaseAndClick };
    // Each case gives what happens to button 1 before each of three later polls, and what button 1
    // must read at each.
    struct Case { const char* name; Step steps[3]; bool reads[3]; };
    const Case cases[] = {
        {"held on", {Keep, Keep, Keep}, {false, false, false}},
        {"let go, then pressed", {Keep, Release, PressAgain}, {false, false, true}},
        {"let go and pressed between two polls", {ReleaseAndClick, Keep, Keep}, {true, false, false}},
        {"pressed anew while held", {PressAgain, Keep, Release}, {true, true, false}},
    };
    for (const Case& c : cases) {
        // Releasing all and polling clears the button 1 left held by the previous case.
        input::HeadlessReleaseAll();
        input::Poll();
        input::HeadlessSetButton(1, true);
        input::HeadlessSetButton(3, true);
        input::HeadlessSetButton(3, false);
        input::Poll();
        // Ignoring applies to the current snapshot at once, including button 3's quick click taken
        // at this poll.
        input::IgnoreHeldButtons();
        EXPECT_FALSE(input::Button(1)) << c.name << ": ignored at once";
        EXPECT_FALSE(input::Button(3)) << c.name << ": a click of this poll too";
        for (int k = 0; k < 3; ++k) {
            if (c.steps[k] == Release) input::HeadlessSetButton(1, false);
            if (c.steps[k] == PressAgain) input::HeadlessSetButton(1, true);
            // Let go, pressed and let go all before one poll counts as a fresh quick click, so it
            // reads held at that poll and up afterwards.
            if (c.steps[k] == ReleaseAndClick) {
                input::HeadlessSetButton(1, false);
                input::HeadlessSetButton(1, true);
                input::HeadlessSetButton(1, false);
            }
            input::Poll();
            EXPECT_EQ(input::Button(1), c.reads[k]) << c.name << ", poll " << k;
            EXPECT_FALSE(input::Button(3)) << c.name << ", poll " << k;
        }
    }
}

TEST_F(HeadlessInput, PointerStaysInsideTheFrame) {
    struct Case { int x, y, wantX, wantY; };
    // The expected values clamp x to 0..639 and y to 0..479; for example, (5000, -5000) reads as
    // (639, 0).
    const Case cases[] = {{0, 0, 0, 0}, {639, 479, 639, 479}, {-1, -1, 0, 0}, {640, 480, 639, 479}, {5000, -5000, 639, 0}};
    for (const Case& c : cases) {
        input::HeadlessSetMouse(c.x, c.y);
        input::Poll();
        EXPECT_EQ(input::MouseX(), c.wantX) << c.x << "," << c.y;
        EXPECT_EQ(input::MouseY(), c.wantY) << c.x << "," << c.y;

        input::SetCursorPos(c.x, c.y);  // a warp moves the scripted pointer the same way
        int x = -1, y = -1;
        // No poll comes between the warp and this read, so a warp shows at once.
        input::GetCursorPos(&x, &y);
        EXPECT_EQ(x, c.wantX) << "warp " << c.x << "," << c.y;
        EXPECT_EQ(y, c.wantY) << "warp " << c.x << "," << c.y;
    }
}

// FL_Meta_L is the Super key and must not read as Alt or the other way round.
TEST_F(HeadlessInput, ModifiersAreDistinctKeys) {
    const int modifiers[] = {FL_Shift_L, FL_Control_L, FL_Alt_L, FL_Meta_L};
    for (int held : modifiers) {
        input::HeadlessReleaseAll();
        input::HeadlessSetKey(held, true);
        input::Poll();
        // Only the modifier held reads held; for example, holding FL_Alt_L leaves FL_Meta_L up.
        for (int asked : modifiers) EXPECT_EQ(input::KeyHeld(asked), asked == held) << std::hex << held << "/" << asked;
    }
    input::HeadlessSetKey(-1, true);  // out of range: ignored, not a crash
    input::HeadlessSetKey(0x7FFFFFFF, true);
    input::Poll();
    EXPECT_FALSE(input::KeyHeld(-1));
    EXPECT_FALSE(input::KeyHeld(0x7FFFFFFF));
}

TEST_F(HeadlessInput, ReleaseAllLetsGoOfEverythingButThePointer) {
    input::HeadlessSetMouse(10, 20);
    input::HeadlessSetButton(3, true);
    input::HeadlessSetClicks(2);
    input::HeadlessSetKey(FL_Page_Up, true);
    // Releasing everything before the poll also drops the pending quick click and the click count,
    // while the pointer keeps its scripted place.
    input::HeadlessReleaseAll();
    input::Poll();
    EXPECT_FALSE(input::Button(3)) << "not even as a quick click";
    EXPECT_EQ(input::Clicks(), 0);
    EXPECT_FALSE(input::KeyHeld(FL_Page_Up));
    EXPECT_EQ(input::MouseX(), 10);
    EXPECT_EQ(input::MouseY(), 20);
}

TEST_F(HeadlessInput, CursorHidesNestAndUseHeadlessStartsVisible) {
    input::HideCursor();
    input::HideCursor();
    input::ShowCursor();
    // Each hide lowers the counter by one and each show raises it by one: two hides and one show
    // leave -1, and two more shows reach 1.
    EXPECT_EQ(input::CursorCounter(), -1) << "one hide still outstanding";
    input::ShowCursor();
    input::ShowCursor();
    EXPECT_EQ(input::CursorCounter(), 1);

    input::HideCursor();
    input::HideCursor();
    input::HeadlessSetButton(1, true);
    input::Poll();
    // UseHeadless resets the counter to 0 and forgets both the polled and the scripted button, so
    // button 1 stays up even after another poll.
    input::UseHeadless();
    EXPECT_EQ(input::CursorCounter(), 0);
    EXPECT_FALSE(input::Button(1));
    input::Poll();
    EXPECT_FALSE(input::Button(1));
}

}  // namespace
