/*
 * Checks the panel's status output: the timer, duration and speed texts, the help lines and the
 * path scroller, the timeline on row 383, and the sequencer squares on row 344. The Status fixture
 * points screen::PanelPixels at a guarded frame filled with 0x1111 and restores it afterwards. It
 * also fills the lit skin and zeroes every slide duration. The tests then set playback and panel
 * globals and call panel::DrawPanelStatus or panel::HelpLines. Finally they read back pixels,
 * texts and the scroller and pulse state.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/banks.h"
#include "engine/media.h"
#include "engine/screen.h"
#include "engine/show.h"
#include "guardedframe.h"
#include "harness.h"
#include "panel/pagestate.h"
#include "panel/panel.h"
#include "panel/status.h"

namespace {

// Each helper formats into a panel::TextBytes stack buffer and returns the text up to the
// terminator the formatter writes.
std::string Timer(int mode, int32_t t) {
    char out[panel::TextBytes];
    panel::FormatTimer(mode, t, out);
    return out;
}
std::string Duration(int mode, int32_t d) {
    char out[panel::TextBytes];
    panel::FormatDuration(mode, d, out);
    return out;
}
std::string Speed(int32_t g) {
    char out[panel::TextBytes];
    panel::FormatSpeed(g, out);
    return out;
}

// The status drawn over a black skin with a lit skin of 0x0841, into a guarded panel.
struct Status : Harness {
    Status() {
        // Lit squares read 0x0841, squares restored from the black normal skin read 0, and pixels
        // never drawn keep 0x1111, so the three cases can be told apart.
        std::fill_n(banks::PanelLitImage, screen::PixelCount, uint16_t(0x0841));
        // The real pointer is kept before the redirect so the destructor can put it back.
        saved = screen::PanelPixels;
        screen::PanelPixels = frame.pixels();
        // With every duration zero, each test sets only the slides it needs.
        for (int s = 0; s < show::SlideCount; ++s) show::SlideDuration[s] = 0;
    }
    ~Status() { screen::PanelPixels = saved; }
    // [first, last] x of the timeline segment drawn in `color` on row 383, or {-1, -1}.
    std::pair<int, int> Segment(uint16_t color, int from) {
        // Finds the first run of `color` at or after `from` and stops at the first other pixel
        // after it, so no match leaves {-1, -1}.
        int first = -1, last = -1;
        for (int x = from; x < 640; ++x) {
            if (frame.at(x, 383) == color) {
                if (first == -1) first = x;
                last = x;
            } else if (first != -1) {
                break;
            }
        }
        return {first, last};
    }
    GuardedFrame frame{0x1111};
    uint16_t* saved;
};

}  // namespace

TEST(StatusTexts, CounterFormats) {
    // At 25 frames a second, 1499 frames are 59 seconds and 24 frames, and 1500 rolls over to one
    // minute.
    EXPECT_EQ(Timer(2, 1499), "TS 00:59/24");
    EXPECT_EQ(Timer(2, 1500), "TS 01:00/00");
    // 25 * 61 + 3 = 1528 frames, which is 61 seconds shown as 01:01, plus 3 frames.
    EXPECT_EQ(Timer(3, 25 * 61 + 3), "RS 01:01/03");
    EXPECT_EQ(Timer(0, 1234), "TF 00001234");
    EXPECT_EQ(Timer(1, 7), "RF 00000007");
    EXPECT_EQ(Timer(7, 7), "");
    // 4096 / 25 = 163 seconds, shown as 02:43, with 21 frames left over.
    EXPECT_EQ(Duration(3, 4096), "02:43/21");
    EXPECT_EQ(Duration(0, 4096), "4096");
    EXPECT_EQ(Duration(1, 25), "0025");
    EXPECT_EQ(Speed(8), "NORMAL");
    EXPECT_EQ(Speed(17), "PAUSE");
    // Below 8 the text reads + (8 - g) and above it - (g - 8), while 8 is normal speed and 17 is
    // pause.
    EXPECT_EQ(Speed(0), "  + 08");
    EXPECT_EQ(Speed(16), "  - 08");
    EXPECT_EQ(Speed(9), "  - 01");
}

TEST(StatusTexts, HelpEntriesAndTheMarquee) {
    Harness h;
    char lines[4][32];
    panel::HelpIndex = 17;
    panel::HelpLines(lines);
    EXPECT_STREQ(lines[0], "Play/Pause Mode");
    EXPECT_STREQ(lines[3], "to change display timer");
    panel::HelpIndex = 0;
    panel::HelpLines(lines);
    EXPECT_STREQ(lines[0], "Windows for preview ");
    EXPECT_STREQ(lines[3], "");
    panel::HelpIndex = 13;
    panel::HelpLines(lines);
    EXPECT_STREQ(lines[0], "Trebble Sensor");
    EXPECT_STREQ(lines[2], "trebble level detector");
    // Every help line fits in 29 characters, leaving room in the 32-byte rows.
    for (const auto& entry : panel::HelpTable)
        for (const char* line : entry) EXPECT_LE(std::strlen(line), 29u) << line;

    // The scroller: 29 blanks, the path, 10 blanks, one character every 4 frames.
    panel::HelpIndex = -1;
    std::snprintf(media::PathBuffer, sizeof media::PathBuffer, "MUSIC\\song.mp3");
    panel::MarqueePos = 0;
    panel::HelpLines(lines);
    EXPECT_STREQ(lines[0], "Playing :");
    EXPECT_EQ(std::string(lines[1]), std::string(29, ' ') + "M");
    // At 4 * 29 - 1 the window starts on the path: 14 characters and then the 10 trailing blanks.
    panel::MarqueePos = 4 * 29 - 1;
    panel::HelpLines(lines);
    EXPECT_EQ(std::string(lines[1]), "MUSIC\\song.mp3          ");
    // Past the end it starts again from the first character.
    panel::MarqueePos = 4 * (29 + 14 + 10) - 1;
    // The text is 29 + 14 + 10 = 53 characters long, so its last position resets MarqueePos to 0.
    panel::HelpLines(lines);
    EXPECT_EQ(panel::MarqueePos, 0);
    // A shorter path than the one scrolled so far restarts it too, never reading past the text.
    panel::MarqueePos = 4 * 50;
    // The new text is 29 + 11 + 10 = 50 characters long, so position 4 * 50 already lies past it.
    std::snprintf(media::PathBuffer, sizeof media::PathBuffer, "MUSIC\\a.mp3");
    panel::HelpLines(lines);
    EXPECT_EQ(panel::MarqueePos, 0);
    EXPECT_EQ(std::string(lines[1]), std::string(29, ' ') + "M");
}

TEST(StatusTimeline, SegmentsFollowTheDurations) {
    {
        Status h;
        // Equal durations share x 10 to 619 evenly: slide 0 takes 10 to 18 and slide 1 takes 19 to
        // 28, with even slides white and odd ones black.
        for (int s = 0; s < show::SlideCount; ++s) show::SlideDuration[s] = 100;
        playback::CurrentSlide = 5;
        panel::DrawPanelStatus();
        EXPECT_EQ(h.Segment(0xFFFF, 0), std::make_pair(10, 18));
        EXPECT_EQ(h.Segment(0x0000, 19), std::make_pair(19, 28));
        EXPECT_EQ(h.frame.at(619, 383), 0x0000);  // slide 63, odd
        EXPECT_EQ(h.frame.at(620, 383), 0x1111);
        // Column 9 and rows 381 and 385 stay untouched, while rows 383 and 384 are drawn.
        EXPECT_EQ(h.frame.at(9, 383), 0x1111);
        EXPECT_EQ(h.frame.at(10, 381), 0x1111);
        EXPECT_EQ(h.frame.at(10, 384), 0xFFFF);
        EXPECT_EQ(h.frame.at(10, 385), 0x1111);
        EXPECT_TRUE(h.frame.GuardsIntact());
    }
    {
        Status h;  // slide 0 empty, slide 1 the whole show
        // A zero-duration slide gets no pixels, so odd slide 1 fills the whole bar in black.
        show::SlideDuration[1] = 4096;
        playback::CurrentSlide = 0;
        panel::DrawPanelStatus();
        EXPECT_EQ(h.Segment(0x0000, 0), std::make_pair(10, 619));
    }
    {
        Status h;  // nothing, or durations from a damaged file
        panel::DrawPanelStatus();
        EXPECT_EQ(h.frame.at(10, 383), 0x1111);
        // A zero total and a negative total both leave the bar undrawn.
        show::SlideDuration[0] = -5;
        panel::DrawPanelStatus();
        EXPECT_EQ(h.frame.at(10, 383), 0x1111);
        // Durations whose sum would overflow int32_t still give slide 0 the whole bar, and nothing
        // is drawn outside the guards.
        show::SlideDuration[0] = INT32_MAX;
        show::SlideDuration[1] = INT32_MAX;
        show::SlideDuration[2] = -INT32_MAX;
        playback::CurrentSlide = 9;
        panel::DrawPanelStatus();
        EXPECT_EQ(h.Segment(0xFFFF, 0), std::make_pair(10, 619));
        EXPECT_TRUE(h.frame.GuardsIntact());
    }
}

TEST(StatusSequencerLine, CurrentSlideBlinksAndMarksStayLit) {
    Status h;
    playback::CurrentSlide = 2;
    // With the first shown slide at 0, slide n's square starts at x 48 + 32 * n and is probed one
    // pixel in.
    panel::FirstSlideShown = 0;
    panel::SlideMarked[4] = 1;
    ui::PulseLevel = 0;
    panel::DrawPanelStatus();  // pulse 8: lit
    EXPECT_EQ(h.frame.at(48 + 64 + 1, 344), 0x0841);
    EXPECT_EQ(h.frame.at(48 + 128 + 1, 344), 0x0841);
    EXPECT_EQ(h.frame.at(48 + 32 + 1, 344), 0x1111);
    ui::PulseLevel = 200;
    panel::DrawPanelStatus();  // 208 / 4 >= 32: restored from the normal skin
    EXPECT_EQ(h.frame.at(48 + 64 + 1, 344), 0);
    EXPECT_EQ(h.frame.at(48 + 128 + 1, 344), 0x0841);
    // The arrow squares at x 16 and x 592 are never lit here.
    EXPECT_EQ(h.frame.at(17, 344), 0x1111);
    EXPECT_EQ(h.frame.at(593, 344), 0x1111);
    // The pulse turns at 255 and at 0.
    ui::PulseLevel = 250;
    panel::PulseStep = 8;
    panel::DrawPanelStatus();
    EXPECT_EQ(ui::PulseLevel, 255);
    EXPECT_EQ(panel::PulseStep, -8);
    // The colour uses half the level for red and green and the full level for blue, packed as
    // 5-6-5: here 120 << 8, 124 << 3 and 31.
    EXPECT_EQ(panel::PulseColor, uint16_t((((255 >> 1) & 0xF8) << 8) | (((255 >> 1) & 0xFC) << 3) | (255 >> 3)));
}
