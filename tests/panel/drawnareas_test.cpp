// The skin layout lists where the sequencer page writes texts and draws bars, so the skin can keep
// its labels away from them. These tests run the page and check that it draws nowhere else, so
// the list cannot drift from the drawing code.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/banks.h"
#include "engine/media.h"
#include "engine/screen.h"
#include "engine/show.h"
#include "harness.h"
#include "panel/pagestate.h"
#include "panel/parambox.h"
#include "panel/skinlayout.h"

namespace {

namespace layout = panel::skinlayout;

constexpr uint16_t BasePixel = 0x1111;  // the synthetic normal skin
constexpr uint16_t LitPixel = 0xEEEE;   // the synthetic lit skin

bool InDrawnArea(int x, int y) {
    for (const layout::Area& area : layout::DrawnAreas) {
        const layout::Rect& r = area.rect;
        if (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h) return true;
    }
    return false;
}

// The first few pixels the page drew outside every listed area: neither skin, nor black (which
// the page also uses to clear and dim).
std::string StrayPixels() {
    std::string stray;
    int count = 0;
    for (int y = 0; y < screen::Height; ++y)
        for (int x = 0; x < screen::Width; ++x) {
            const uint16_t p = screen::PanelPixels[y * screen::Width + x];
            if (p == BasePixel || p == LitPixel || p == 0 || InDrawnArea(x, y)) continue;
            if (++count <= 5) stray += " (" + std::to_string(x) + "," + std::to_string(y) + ")";
        }
    if (count > 5) stray += " and " + std::to_string(count - 5) + " more";
    return stray;
}

TEST(DrawnAreas, SequencerPageDrawsOnlyWhereTheLayoutSays) {
    // States that show each text at its longest: the four timers of a playing show, the help
    // lines and the scrolling name, an empty slide's dashes, the speed's signs and the bank names.
    struct Case {
        const char* what;
        int playSpeed, generalSpeed, timerMode, helpIndex, tab;
        bool emptySlide;
    };
    const Case cases[] = {
        {"paused", 17, 8, 0, -1, 0, false},
        {"timer TF", 8, 0, 0, 17, 1, false},
        {"timer RF", 8, 16, 1, 0, 5, false},
        {"timer TS", 8, 17, 2, 25, 6, true},
        {"timer RS", 8, 3, 3, -1, 9, false},
    };
    for (const Case& c : cases) {
        Harness h;
        h.Start();
        for (int s = 0; s < show::SlideCount; ++s) {
            show::SlideEffect[s] = c.emptySlide ? -1 : 2;
            show::SlideDuration[s] = 4000;
        }
        std::snprintf(media::PathBuffer, sizeof media::PathBuffer, "MUSIC\\%s", "a-rather-long-track-name.mp3");
        h.RunUntilPanelOpen().RunPasses(25);
        for (uint16_t& p : banks::PanelBaseImage) p = BasePixel;
        for (uint16_t& p : banks::PanelLitImage) p = LitPixel;
        // Texts and their opaque backgrounds in colours of their own, so every text cell shows.
        panel::TextColorA = {255, 255, 255};
        panel::BackColorA = {20, 24, 60};
        panel::TextColorB = {255, 0, 0};
        panel::BackColorB = {255, 240, 160};
        playback::PlaySpeed = c.playSpeed;
        playback::GeneralSpeed = c.generalSpeed;
        panel::TimerMode = c.timerMode;
        panel::HelpShown = 1;
        ui::PanelTab = c.tab;
        // The pointer rests where no region sets a help entry; the case's entry is set each pass.
        h.Mouse(150, 300);
        for (int pass = 0; pass < 150; ++pass) {
            panel::HelpIndex = c.helpIndex;
            h.RunPasses(1);
            const std::string stray = StrayPixels();
            ASSERT_TRUE(stray.empty())
                << c.what << ", pass " << pass << ": drawn outside the layout's areas at" << stray;
        }
    }
}

TEST(DrawnAreas, ParamboxDrawsOnlyWhereTheLayoutSays) {
    // Every column with a link text and a sensor name, the first with the spectrum meter and the
    // second with the scope, on the slowest effect name.
    Harness h;
    h.Start();
    for (int s = 0; s < show::SlideCount; ++s) {
        show::SlideEffect[s] = 5;
        show::SlideDuration[s] = 4000;
    }
    for (int p = 0; p < 24; ++p) {
        show::ParamLink[0][p] = 1;
        show::ParamSensor[0][p] = p == 0 ? 7 : p == 1 ? 6 : 8;
    }
    playback::CurrentSlide = 0;
    ui::PendingCommand = 'E';
    h.RunUntilPanelOpen();
    if (!panel::ParamboxControlsCreated) panel::CreateParamboxControls();
    h.RunPasses(25);
    for (uint16_t& p : banks::PanelBaseImage) p = BasePixel;
    for (uint16_t& p : banks::PanelLitImage) p = LitPixel;
    namespace parambox = layout::parambox;
    h.Mouse(620, 300);
    for (int pass = 0; pass < 30; ++pass) {
        h.RunPasses(1);
        std::string stray;
        int count = 0;
        for (int y = 0; y < screen::Height; ++y)
            for (int x = 0; x < screen::Width; ++x) {
                const uint16_t p = screen::PanelPixels[y * screen::Width + x];
                if (p == BasePixel || p == LitPixel || p == 0) continue;
                bool inside = false;
                for (const parambox::ColumnArea& area : parambox::DrawnAreas)
                    for (int c = 0; c < area.columns && !inside; ++c) {
                        const layout::Rect r = parambox::InColumn(area, c);
                        inside = x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
                    }
                if (!inside && ++count <= 5) stray += " (" + std::to_string(x) + "," + std::to_string(y) + ")";
            }
        ASSERT_EQ(count, 0) << "pass " << pass << ": drawn outside the layout's areas at" << stray;
    }
}

}  // namespace
