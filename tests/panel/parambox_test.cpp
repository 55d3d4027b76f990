#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "effects/kit/labels.h"
#include "engine/banks.h"
#include "engine/catalogue.h"
#include "engine/screen.h"
#include "engine/settings.h"
#include "engine/show.h"
#include "harness.h"
#include "panel/pagestate.h"
#include "panel/panel.h"
#include "panel/parambox.h"
#include "platform/dialogs/dialogs.h"
#include "platform/input/input.h"

namespace input = platform::input;
namespace dialogs = platform::dialogs;

namespace {

// A started program with the Parambox opened from the show by 'E' on slide 0 (effect number 3
// playing effect id 3), drawn long enough for the controls to be bound and the delay to run out.
struct Parambox : Harness {
    explicit Parambox(int32_t effectNumber = 3) {
        Start();
        std::filesystem::create_directories(Stage() + "/Data");
        for (int s = 0; s < show::SlideCount; ++s) {
            show::SlideEffect[s] = 0;
            show::SlideDuration[s] = 4000;
        }
        show::SlideEffect[0] = 3;
        playback::CurrentSlide = 0;
        ui::PendingCommand = 'E';
        RunUntilPanelOpen();
        // The page's first opening creates the controls once page opening does it; until then here.
        if (!panel::ParamboxControlsCreated) panel::CreateParamboxControls();
        // The keys can step the open page to any slide, an empty or damaged one too.
        show::SlideEffect[0] = effectNumber;
        Idle();
    }
    // Passes with no button held, long enough for any delay to run out.
    Parambox& Idle(int passes = 25) {
        Button(1, false).Button(3, false).Clicks(0);
        RunPasses(passes);
        return *this;
    }
    Parambox& Click(int button, int x, int y, int passes = 1) {
        Mouse(x, y).Button(button, true).RunPasses(passes);
        return Idle();
    }
    // While a button is held on a captured control: the pointer moves dy rows from where it is.
    Parambox& Move(int dy, int passes) {
        for (int i = 0; i < passes; ++i) {
            int x, y;
            input::GetCursorPos(&x, &y);
            Mouse(x, y + dy).RunPasses(1);
        }
        return *this;
    }
};

}  // namespace

TEST(ParamboxKnobs, HeldKnobCapturesThePointerAndStepsEveryFivePasses) {
    Parambox h;
    show::ParamSensor[0][0] = 2;
    h.Mouse(100, 430).Button(1, true).RunPasses(1);  // the sensor knob of column 0
    EXPECT_EQ(ui::PanelAction, 0);
    EXPECT_EQ(panel::CursorCaptured, 1);
    EXPECT_EQ(input::CursorCounter(), -1);
    EXPECT_EQ(input::MouseX(), 100);
    int x, y;
    input::GetCursorPos(&x, &y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(320, 240));
    EXPECT_EQ(show::ParamSensor[0][0], 2);
    // Down by 5 a pass: one step every 5 passes; below row 470 the pointer is parked again.
    h.Move(5, 5);
    EXPECT_EQ(show::ParamSensor[0][0], 3);
    h.Move(5, 10);
    EXPECT_EQ(show::ParamSensor[0][0], 5);
    h.Move(5, 50);
    EXPECT_EQ(show::ParamSensor[0][0], 8);  // the sensor knob stops at 8
    input::GetCursorPos(&x, &y);
    EXPECT_LE(y, 475);
    // Moving by 4 or less does nothing; up by more steps down.
    h.Move(4, 10);
    EXPECT_EQ(show::ParamSensor[0][0], 8);
    h.Move(-6, 10);
    EXPECT_EQ(show::ParamSensor[0][0], 6);
    // Release: the pointer goes back where the press began and shows again.
    h.Button(1, false).RunPasses(1);
    EXPECT_EQ(panel::CursorCaptured, 0);
    EXPECT_EQ(input::CursorCounter(), 0);
    input::GetCursorPos(&x, &y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(100, 430));
    EXPECT_EQ(ui::PanelAction, -1);
}

TEST(ParamboxKnobs, ScaleAndSpeedKnobsStayInTheirRanges) {
    struct Case { int x, y; int32_t (*table)[show::ParamCount]; int start, dy, want; };
    const Case cases[] = {
        {70, 290, show::ParamScale, 6, 6, 7},    // scale knob, column 0
        {120, 305, show::ParamSpeed, 9, 6, 10},  // speed knob, column 0
        {120, 305, show::ParamSpeed, 1, -6, 0},
        {120, 305, show::ParamSpeed, 40, 6, 10},  // a value from a file is brought into the range
    };
    for (const Case& c : cases) {
        Parambox h;
        c.table[0][0] = c.start;
        h.Mouse(c.x, c.y).Button(1, true).RunPasses(1);
        h.Move(c.dy, 30);
        EXPECT_EQ(c.table[0][0], c.want) << c.x << "," << c.y << " from " << c.start;
    }
}

TEST(ParamboxFader, DragAndRightClick) {
    Parambox h;
    show::ParamValue[0][0] = 0;
    h.Idle(1);  // the cap is drawn at the bottom of its travel, rows 385..396
    h.Mouse(78, 390).Button(1, true).RunPasses(1);
    EXPECT_EQ(ui::PanelAction, 1);
    h.Move(-10, 5);  // up 10 rows a pass raises the value by 10 a pass
    EXPECT_EQ(show::ParamValue[0][0], 50);
    h.Move(-100, 10);
    EXPECT_EQ(show::ParamValue[0][0], 255);
    h.Move(30, 2);
    EXPECT_EQ(show::ParamValue[0][0], 195);
    h.Idle();
    // The right button centres it between the bounds: 255 / 2 + 1. The cap is now near the top.
    const int cap = 315 + panel::ParamboxControls[1].Offset();
    h.Mouse(78, cap + 5).Button(3, true).RunPasses(1);
    EXPECT_EQ(show::ParamValue[0][0], 128);
    h.Idle();
}

TEST(ParamboxSelector, GroupAndOptionCells) {
    struct Case { int32_t link; int x, y; int32_t want; };
    const Case cases[] = {
        {3 | 1 << 5, 130, 365, 3 | 1 << 5},         // option cell 5 with group bits 3: nothing
        {1 | 1 << 5, 100, 375, 4 | 1 << 5},         // group cell 2: group 4, the options kept
        {2, 130, 365, 2 | 1 << 9},                  // option cell 5 of Effects: Smooth on
        {2 | 1 << 9, 130, 365, 2},                  // and off again
        {8 | 1 << 22, 100, 355, 1},                 // bits above 19 are dropped with a new group
    };
    for (const Case& c : cases) {
        Parambox h;
        show::ParamLink[0][0] = c.link;
        h.Click(1, c.x, c.y);
        EXPECT_EQ(show::ParamLink[0][0], c.want) << c.link << " at " << c.x << "," << c.y;
        EXPECT_EQ(panel::CursorCaptured, 0);  // the release lets the pointer go
    }
}

TEST(ParamboxSelector, APressTogglesAnOptionOnceHoweverLongItIsHeld) {
    // Option cell 5 of column 0 (Effects: Smooth) held for a number of passes; with `back` the
    // captured pointer is moved back over that cell while the button stays down.
    struct Case { int passes; bool back; };
    const Case cases[] = {{1, false}, {6, false}, {30, false}, {12, true}};
    for (const Case& c : cases) {
        Parambox h;
        show::ParamLink[0][0] = 2;
        h.Mouse(130, 365).Button(1, true).RunPasses(1);
        EXPECT_EQ(panel::CursorCaptured, 1);
        EXPECT_EQ(input::CursorCounter(), -1);
        if (c.back) h.Mouse(130, 365);
        h.RunPasses(c.passes - 1);
        EXPECT_EQ(show::ParamLink[0][0], 2 | 1 << 9) << c.passes << " passes";
        h.Button(1, false).RunPasses(1);
        int x, y;
        input::GetCursorPos(&x, &y);
        EXPECT_EQ(std::make_pair(x, y), std::make_pair(130, 365));
        EXPECT_EQ(input::CursorCounter(), 0);
        EXPECT_EQ(show::ParamLink[0][0], 2 | 1 << 9) << c.passes << " passes";
    }
}

TEST(ParamboxPointer, LeavingThePageWithAControlHeldShowsThePointerAgain) {
    // A knob held while the page is left by a key or by a pending page command (as a double click
    // leaves it): the pointer is let go where the press began. On page 1 it shows; on the show
    // it is hidden as after any departure, and shows again when the panel comes back.
    struct Case { int key; uint8_t command; int page; int counter; };
    const Case cases[] = {{'s', 0, 1, 0}, {'p', 0, 0, -1}, {0, 'S', 1, 0}, {0, 'P', 0, -1}};
    for (const Case& c : cases) {
        Parambox h;
        h.Mouse(100, 430).Button(1, true).RunPasses(1);
        ASSERT_EQ(panel::CursorCaptured, 1);
        if (c.key) h.HoldKey(c.key);
        if (c.command) ui::PendingCommand = c.command;
        h.RunPasses(6);
        h.ReleaseKey(c.key);
        const std::string at = c.key ? std::string("key ") + char(c.key) : std::string("command ") + char(c.command);
        ASSERT_EQ(ui::PanelActive ? panel::GetPanelPage() : 0, c.page) << at;
        EXPECT_EQ(panel::CursorCaptured, 0) << at;
        EXPECT_EQ(input::CursorCounter(), c.counter) << at;
        int x, y;
        input::GetCursorPos(&x, &y);
        EXPECT_EQ(std::make_pair(x, y), std::make_pair(100, 430)) << at;
        h.Button(1, false).RunPasses(25);
        if (c.page == 0) h.HoldKey('s').RunPasses(1).ReleaseKey('s').RunPasses(1);
        EXPECT_EQ(input::CursorCounter(), 0) << at;
    }
}

// What the page-1 buttons under the knob row would change: the slides, the clipboard and the
// effect-number map; and the choosers and inputs they would open.
struct ShowSnapshot {
    int32_t effects[show::SlideCount], durations[show::SlideCount], map[show::EffectNumberCount];
    int32_t clipboardEffect, clipboardRow;
    int choosers, inputs;
    static ShowSnapshot Take() {
        ShowSnapshot s;
        std::memcpy(s.effects, show::SlideEffect, sizeof s.effects);
        std::memcpy(s.durations, show::SlideDuration, sizeof s.durations);
        std::memcpy(s.map, show::EffectNumberMap, sizeof s.map);
        s.clipboardEffect = show::ClipboardEffect;
        s.clipboardRow = show::ClipboardRow;
        s.choosers = dialogs::HeadlessChooserCount();
        s.inputs = dialogs::HeadlessInputCount();
        return s;
    }
    bool operator==(const ShowSnapshot& o) const {
        return std::memcmp(effects, o.effects, sizeof effects) == 0 &&
               std::memcmp(durations, o.durations, sizeof durations) == 0 && std::memcmp(map, o.map, sizeof map) == 0 &&
               clipboardEffect == o.clipboardEffect && clipboardRow == o.clipboardRow && choosers == o.choosers &&
               inputs == o.inputs;
    }
};

TEST(ParamboxPointer, AKnobHeldAcrossAPageChangeActsOnNoOtherPage) {
    // The sensor knobs' row lies on page 1's button row: Cut, Clear All, Load Pattern, DUR- and
    // FX-. Each knob is held with either button or both while the page is left for page 1, for the
    // show, or for page 1 and back, and stays down for over a second (60 passes) on the new page:
    // the pointer comes back to the press point there, and nothing acts until the button is let go.
    struct Departure { const char* name; std::vector<int> keys; int page; };
    const Departure departures[] = {{"S", {'s'}, 1}, {"P", {'p'}, 0}, {"S then E", {'s', 'e'}, 2}};
    const int knobX[5] = {113, 217, 320, 424, 527};
    for (const Departure& d : departures) {
        for (int column = 0; column < 5; ++column) {
            for (int buttons : {1, 3, 13}) {
                Parambox h;
                show::SlideMarked[0] = 1;  // the duration and effect-number buttons act on it
                const std::string at = std::string(d.name) + " column " + std::to_string(column) + " buttons " +
                                       std::to_string(buttons);
                const ShowSnapshot before = ShowSnapshot::Take();
                h.Mouse(knobX[column], 435);
                if (buttons != 3) h.Button(1, true);
                if (buttons != 1) h.Button(3, true);
                h.RunPasses(1);
                ASSERT_EQ(ui::PanelAction, 5 * column) << at;
                for (int key : d.keys) {
                    h.RunPasses(25).HoldKey(key).RunPasses(6).ReleaseKey(key);
                }
                h.RunPasses(60);
                ASSERT_EQ(ui::PanelActive ? panel::GetPanelPage() : 0, d.page) << at;
                EXPECT_EQ(std::make_pair(input::MouseX(), input::MouseY()), std::make_pair(knobX[column], 435)) << at;
                EXPECT_TRUE(ShowSnapshot::Take() == before) << at;
                h.Button(1, false).Button(3, false).RunPasses(25);
                EXPECT_TRUE(ShowSnapshot::Take() == before) << at;
            }
        }
    }
    // Once let go, the button acts again: a new press on page 1's Cut cuts slide 0.
    Parambox h;
    h.Mouse(113, 435).Button(1, true).RunPasses(1);
    h.RunPasses(25).HoldKey('s').RunPasses(6).ReleaseKey('s').RunPasses(30);
    h.Button(1, false).RunPasses(1);
    h.Button(1, true).RunPasses(1).Button(1, false).RunPasses(25);
    EXPECT_EQ(show::ClipboardEffect, 3);
    EXPECT_EQ(show::SlideEffect[0], show::EmptySlide);
}

TEST(ParamboxSelector, LinkTextsFollowTheGroupAndTheOptionUnderThePointer) {
    Parambox h;
    show::ParamLink[0][0] = 2;
    show::ParamLink[0][1] = 3;
    std::snprintf(panel::LinkTexts[1], panel::ParamTextBytes, "before");
    show::ParamSensor[0][0] = 8;
    show::ParamSensor[0][2] = 99;
    h.Mouse(5, 5).RunPasses(1);
    EXPECT_STREQ(panel::LinkTexts[0], "Effects");
    EXPECT_STREQ(panel::LinkTexts[1], "before");
    EXPECT_STREQ(panel::SensorTexts[0], "Bass Sequencer");
    EXPECT_STREQ(panel::SensorTexts[2], "              ");
    h.Mouse(130, 385).RunPasses(1);  // option cell 7 of column 0
    EXPECT_STREQ(panel::LinkTexts[0], "PlayOnce");
}

TEST(ParamboxGraph, PaintingStoresTheRowsValue) {
    struct Case { int y, want; };
    const Case cases[] = {{280, 0}, {279, 4}, {254, 125}, {227, 255}};
    Parambox h;
    panel::ParamFirstShown = 2;
    for (const Case& c : cases) {
        h.Mouse(67 + 104 + 10, c.y).Button(1, true).RunPasses(1);  // column 1, step 10
        EXPECT_EQ(show::ParamSequence[0][3][10], c.want) << c.y;
        EXPECT_EQ(std::string(labels::ParamLabels[3]), "Value =" + std::to_string(c.want));
        EXPECT_EQ(ui::PanelAction, -1);
        // Dragging along the row paints every pass.
        h.Mouse(67 + 104 + 11, c.y).RunPasses(1);
        EXPECT_EQ(show::ParamSequence[0][3][11], c.want);
        h.Idle(1);
    }
    // The bars are drawn from the lit skin: v x 50 / 256 rows above row 280.
    std::fill_n(banks::PanelLitImage, screen::PixelCount, uint16_t(0x0841));
    show::ParamSequence[0][2][0] = 255;  // column 0, 49 rows
    h.Idle(1);
    const uint16_t* shown = screen::PanelPixels;
    EXPECT_EQ(shown[280 * 640 + 66], 0x0841);
    EXPECT_EQ(shown[232 * 640 + 66], 0x0841);
    EXPECT_NE(shown[231 * 640 + 66], 0x0841);
}

TEST(ParamboxGraph, RightButtonFillsShapes) {
    Parambox h;
    panel::SequenceShape = 2;
    show::ParamSpeed[0][0] = 0;
    h.Click(3, 100, 250);  // the graph: the next shape (3, a rising ramp) into parameter 0
    EXPECT_EQ(panel::SequenceShape, 3);
    EXPECT_EQ(show::ParamSequence[0][0][0], 0);
    EXPECT_EQ(show::ParamSequence[0][0][82], 255);
    h.Click(3, 100, 215);  // the shape row: the same shape, no step
    EXPECT_EQ(panel::SequenceShape, 3);
}

TEST(ParamboxColumns, ArrowsStopAtTheLastColumns) {
    Parambox h;
    panel::ParamFirstShown = 17;
    h.Click(3, 600, 350);
    EXPECT_EQ(panel::ParamFirstShown, 19);
    h.Click(1, 600, 350);
    EXPECT_EQ(panel::ParamFirstShown, 19);
    h.Click(1, 20, 350);
    EXPECT_EQ(panel::ParamFirstShown, 18);
    h.Click(3, 20, 350);
    EXPECT_EQ(panel::ParamFirstShown, 13);
    panel::ParamFirstShown = 3;
    h.Click(3, 20, 350);
    EXPECT_EQ(panel::ParamFirstShown, 0);
}

TEST(ParamboxEffect, ArrowsRemapTheEffectNumberAndZeroTheParameters) {
    Parambox h;
    ASSERT_EQ(catalogue::EffectIdMax, 26);
    show::EffectNumberMap[3] = 24;
    struct Step { int button, x, want; };
    const Step steps[] = {{3, 290, 25}, {1, 290, 26}, {1, 290, 26}, {1, 170, 25}, {3, 170, 20}, {3, 170, 15}};
    for (const Step& s : steps) {
        for (int p = 0; p < show::ParamCount; ++p) show::ParamValue[0][p] = show::ParamLink[0][p] = 9;
        h.Click(s.button, s.x, 170);
        EXPECT_EQ(show::EffectNumberMap[3], s.want);
        EXPECT_EQ(show::ParamValue[0][5], 0);
        EXPECT_EQ(show::ParamLink[0][23], 0);
    }
    show::EffectNumberMap[3] = 2;
    h.Click(3, 170, 170);
    EXPECT_EQ(show::EffectNumberMap[3], 0);
    // The enabled lamp toggles the effect number's flag.
    show::EffectEnabled[3] = 1;
    h.Click(1, 600, 240);
    EXPECT_EQ(show::EffectEnabled[3], 0);
    h.Click(1, 600, 240);
    EXPECT_EQ(show::EffectEnabled[3], 1);
}

TEST(ParamboxFiles, SaveAndLoadButtonsWriteAndReadTheSettings) {
    Parambox h;
    show::ParamValue[0][4] = 77;
    h.Click(1, 560, 30);
    const std::string settings = h.Stage() + "/Data/SETTINGS.BIN";
    ASSERT_TRUE(std::filesystem::exists(settings));
    EXPECT_EQ(std::filesystem::file_size(settings), SettingsFileBytes);
    EXPECT_EQ(show::DefaultValue[4][4], 77);  // effect number 3's row
    show::ParamValue[0][4] = 1;
    show::DefaultValue[4][4] = 1;
    h.Click(1, 560, 80);
    EXPECT_EQ(show::ParamValue[0][4], 77);
    // The reset button (below the load button's rows) zeroes the slide's parameters.
    h.Click(1, 560, 120);
    EXPECT_EQ(show::ParamValue[0][4], 0);
}

TEST(ParamboxFiles, PresetsGoThroughTheChooser) {
    Parambox h;
    show::EffectNumberMap[3] = 12;
    show::ParamValue[0][7] = 99;
    dialogs::HeadlessQueueFile("fx.vfx");
    h.Click(3, 560, 30);
    EXPECT_EQ(dialogs::HeadlessLastChooserTitle(), "Saving Effect");
    EXPECT_EQ(dialogs::HeadlessLastChooserPattern(), "*.vfx");
    ASSERT_TRUE(std::filesystem::exists(h.Stage() + "/fx.vfx"));
    EXPECT_EQ(std::filesystem::file_size(h.Stage() + "/fx.vfx"), EffectPresetFileBytes);

    show::SlideEffect[0] = 8;
    show::ParamValue[0][7] = 0;
    dialogs::HeadlessQueueFile("fx.vfx");
    h.Click(3, 560, 80);
    EXPECT_EQ(dialogs::HeadlessLastChooserTitle(), "Loading Effect");
    EXPECT_EQ(show::EffectNumberMap[8], 12);
    EXPECT_EQ(show::ParamValue[0][7], 99);

    // A cancelled load changes nothing but still restarts the slide.
    show::ParamValue[0][7] = 5;
    const int asked = dialogs::HeadlessChooserCount();
    h.Mouse(560, 80).Button(3, true).RunPasses(1);
    EXPECT_EQ(dialogs::HeadlessChooserCount(), asked + 1);
    EXPECT_EQ(show::ParamValue[0][7], 5);
    h.Idle();
}

TEST(ParamboxEmptySlide, NothingIndexesTheEffectTables) {
    for (int32_t number : {-1, 50, 1000, -7}) {
        Parambox h(number);
        int32_t map[show::EffectNumberCount], enabled[show::EffectNumberCount];
        std::memcpy(map, show::EffectNumberMap, sizeof map);
        std::memcpy(enabled, show::EffectEnabled, sizeof enabled);
        dialogs::HeadlessQueueFile("never.vfx");
        h.Click(1, 290, 170).Click(3, 170, 170).Click(1, 600, 240).Click(3, 560, 30).Click(3, 560, 80);
        EXPECT_EQ(std::memcmp(map, show::EffectNumberMap, sizeof map), 0) << number;
        EXPECT_EQ(std::memcmp(enabled, show::EffectEnabled, sizeof enabled), 0) << number;
        EXPECT_EQ(dialogs::HeadlessChooserCount(), 0) << number;
        EXPECT_FALSE(std::filesystem::exists(h.Stage() + "/never.vfx"));
        // The parameters still edit, the value over 0..255.
        h.Mouse(78, 390).Button(3, true).RunPasses(2);
        h.Idle();
        EXPECT_EQ(show::ParamValue[0][0], 128) << number;
        h.Click(1, 100, 254);
        EXPECT_EQ(show::ParamSequence[0][0][33], 125) << number;
        // Keys may step to such a slide with the page open: the page keeps drawing.
        playback::CurrentSlide = 1;
        h.Idle(2);
        playback::CurrentSlide = 0;
        h.Idle(2);
    }
}
