#include <FL/Enumerations.H>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/assets.h"
#include "engine/banks.h"
#include "engine/media.h"
#include "engine/screen.h"
#include "engine/show.h"
#include "engine/showfiles.h"
#include "engine/soundanalysis.h"
#include "harness.h"
#include "jpegfiles.h"
#include "panel/browser.h"
#include "panel/pagestate.h"
#include "panel/panel.h"
#include "panel/sequencerdraw.h"
#include "panel/skinlayout.h"
#include "platform/input/input.h"
#include "stagefolder.h"

namespace {

constexpr uint16_t BasePixel = 0x1111;  // the synthetic normal skin
constexpr uint16_t LitPixel = 0xEEEE;   // the synthetic lit skin

std::vector<uint8_t> Jpeg(int width, int height, const std::vector<uint8_t>& rgb) {
    return jpegfiles::Encode(width, height, 3, jpegfiles::Solid(width, height, 3, rgb));
}

uint16_t PanelAt(int x, int y) { return screen::PanelPixels[y * 640 + x]; }

// Panel page 1 open over a show of long slides of one effect number, the start-up delay run out,
// drawn from solid synthetic skins so lit, restored and dimmed pixels are exact.
struct SequencerPage : Harness {
    explicit SequencerPage(int effect = 2) {
        Start();
        for (int s = 0; s < show::SlideCount; ++s) {
            show::SlideEffect[s] = effect;
            show::SlideDuration[s] = 4000;
        }
        RunUntilPanelOpen();
        RunPasses(25);
        SolidSkins();
        RunPasses(1);
    }
    void SolidSkins() {
        for (uint16_t& p : banks::PanelBaseImage) p = BasePixel;
        for (uint16_t& p : banks::PanelLitImage) p = LitPixel;
    }
    // A click of one pass: press, run, release.
    SequencerPage& Click(int x, int y, int button, int passes = 1) {
        Mouse(x, y).Button(button, true).RunPasses(passes).Button(button, false);
        return *this;
    }
    SequencerPage& Idle(int passes = 25) {
        ReleaseAll();
        RunPasses(passes);
        return *this;
    }
};

TEST(SequencerInput, PreviewDoubleClicksLeaveForTheShowOrTheParambox) {
    struct Case { bool left, right; int clicks; uint8_t want; };
    const Case cases[] = {
        {true, false, 0, ui::NoCommand}, {true, false, 1, 'P'}, {false, true, 1, 'E'}, {true, true, 1, 'E'},
    };
    for (const Case& c : cases) {
        SequencerPage h;
        h.Mouse(100, 100).Clicks(c.clicks);
        if (c.left) h.Button(1, true);
        if (c.right) h.Button(3, true);
        platform::input::Poll();
        panel::HandleSequencerPanelMouse();
        EXPECT_EQ(ui::PendingCommand, c.want) << c.left << c.right << c.clicks;
    }
}

TEST(SequencerInput, RegionEdgesAndGates) {
    // Edges of the Sequencer Line: the code follows the cell; one step outside does nothing.
    struct Case { int x, y, button; int32_t code; };
    const Case cases[] = {
        {18, 342, 1, 300}, {618, 375, 1, 318}, {17, 342, 1, -1}, {18, 376, 1, -1}, {49, 360, 1, 301},
        {618, 360, 3, 718}, {257, 270, 3, 400}, {351, 333, 3, 402}, {256, 300, 3, -1}, {353, 270, 3, 405},
        {387, 259, 1, 406}, {620, 341, 1, 406}, {548, 8, 1, 40}, {581, 35, 1, 40}, {582, 35, 1, -1},
        {391, 178, 1, 51}, {424, 208, 1, 51}, {425, 208, 1, -1}, {1, 386, 1, 0}, {309, 414, 1, 8},
        {32, 431, 1, 18}, {241, 461, 1, 23}, {246, 440, 1, 30}, {312, 440, 1, 31}, {317, 440, 3, 34},
        {385, 440, 1, 35}, {421, 440, 3, 32}, {489, 440, 1, 33}, {496, 440, 1, 10}, {565, 440, 1, 12},
        {571, 440, 1, 36}, {580, 440, 3, 12}, {639, 440, 1, 37}, {100, 462, 1, -1},
    };
    for (const Case& c : cases) {
        SequencerPage h;
        h.Mouse(c.x, c.y).Button(c.button, true);
        platform::input::Poll();
        panel::HandleSequencerPanelMouse();
        EXPECT_EQ(ui::PanelAction, c.code) << c.x << "," << c.y << " button " << c.button;
    }
}

TEST(SequencerInput, ButtonRowCodesAndCommandsForEachButton) {
    // Every cell of the button row pressed with the left button, the right one and both: the code
    // the pass posts and the page command it leaves. Only the left button alone leaves the page.
    enum { L = 1, R = 2, LR = 3 };
    constexpr uint8_t None = ui::NoCommand;
    struct Case { int x; int buttons; int32_t code; uint8_t command; };
    const Case cases[] = {
        {31, L, -1, None},    {50, L, 18, 'P'},   {50, R, 18, None},  {50, LR, 18, None},
        {85, L, 19, 'E'},     {85, R, 19, None},  {85, LR, 19, None},
        {118, L, 20, None},   {118, R, 20, None}, {153, LR, 21, None}, {188, R, 22, None},
        {223, L, 23, None},   {241, LR, 23, None}, {243, LR, -1, None},
        {262, L, 30, None},   {262, R, -1, None}, {297, LR, 31, None}, {314, L, -1, None},
        {333, R, 34, None},   {368, L, 35, None}, {368, R, 35, None},  {400, LR, -1, None},
        {437, R, 32, None},   {472, LR, 33, None}, {492, L, -1, None},
        {510, L, 10, None},   {547, R, 11, None}, {547, LR, 11, None}, {565, R, 12, None},
        {580, L, 36, None},   {580, R, 12, None}, {580, LR, 36, None}, {600, R, -1, None},
        {630, L, 37, None},   {630, LR, 37, None},
    };
    SequencerPage h;
    for (const Case& c : cases) {
        ui::ActionDelay = 0;
        ui::PanelAction = -1;
        ui::PendingCommand = None;
        h.Mouse(c.x, 446).Button(1, c.buttons & L).Button(3, c.buttons & R);
        platform::input::Poll();
        panel::HandleSequencerPanelMouse();
        EXPECT_EQ(ui::PanelAction, c.code) << "x " << c.x << " buttons " << c.buttons;
        EXPECT_EQ(ui::PendingCommand, c.command) << "x " << c.x << " buttons " << c.buttons;
        h.ReleaseAll();
        platform::input::Poll();
    }
}

TEST(SequencerInput, HeldButtonsRepeatAfterTheirDelays) {
    // The right button on a browser arrow moves the listing every pass, the left one every 10.
    struct Case { int button; int passes; int32_t want; };
    const Case cases[] = {{3, 5, 20}, {1, 5, 4}, {1, 11, 8}, {1, 21, 12}};
    for (const Case& c : cases) {
        SequencerPage h;
        panel::BrowserLimit = 100;
        h.Mouse(560, 190).Button(c.button, true).RunPasses(c.passes);
        EXPECT_EQ(panel::BrowserFirst, c.want) << "button " << c.button << " passes " << c.passes;
    }
}

TEST(SequencerInput, TextTabArrowsMoveTheSelectedLineWithTheLeftButton) {
    SequencerPage h;
    ui::PanelTab = 9;
    panel::BrowserLimit = 100;
    h.Click(560, 190, 1).Idle(12).Click(560, 190, 1).Idle(12);
    EXPECT_EQ(ui::SelectedTextLine, 2);
    EXPECT_EQ(panel::BrowserFirst, 0);
    ui::SelectedTextLine = 7;
    h.Click(560, 190, 1).Idle(12);
    EXPECT_EQ(ui::SelectedTextLine, 7);
    h.Click(560, 190, 3).Idle(3);
    EXPECT_EQ(panel::BrowserFirst, 4);
}

TEST(SequencerInput, SensorAndInputMeterLevels) {
    struct Case { int x, y; int32_t bass, treble, input; };
    // The input meter starts at 128 and only its own right click changes it.
    const Case cases[] = {{270, 270, 504, 256, 128}, {270, 333, 0, 256, 128}, {340, 300, 256, 264, 128}, {360, 270, 256, 256, 252}};
    for (const Case& c : cases) {
        SequencerPage h;
        h.Click(c.x, c.y, 3);
        EXPECT_EQ(analysis::SensorGains.BassGain, c.bass) << c.x << "," << c.y;
        EXPECT_EQ(analysis::SensorGains.TrebleGain, c.treble) << c.x << "," << c.y;
        EXPECT_EQ(panel::InputLevel, c.input) << c.x << "," << c.y;
    }
}

TEST(SequencerInput, TabIconsMapToTheTabsTheEffectCanUse) {
    // Effect numbers map to ids n mod 27: 0 Fluid (1 background, 1 background movie), 1 Zoocillo
    // (1 texture, 1 texture movie, 2 colours), 2 3D-Back (all but raw maps), -1 empty.
    struct Case { int effect; int icon; int32_t bits, tab; };
    const int iconX[8] = {360, 400, 436, 470, 510, 545, 580, 615};
    const Case cases[] = {
        {2, 4, 8, 2},   {2, 5, 16, 7},  {2, 1, 1, 1},  {2, 7, 64, 8}, {1, 1, 0, 0},  {1, 7, 64, 8},
        {0, 0, 0, 0},   {0, 2, 0, 0},   {0, 6, 32, 9}, {-1, 7, 0, 0}, {-1, 6, 32, 9}, {1, 3, 4, 10},
    };
    for (const Case& c : cases) {
        SequencerPage h(c.effect);
        h.Click(iconX[c.icon], 220, 1);
        EXPECT_EQ(panel::TabBits, c.bits) << "effect " << c.effect << " icon " << c.icon;
        EXPECT_EQ(ui::PanelTab, c.tab) << "effect " << c.effect << " icon " << c.icon;
    }
}

TEST(SequencerInput, MovieOnTheTextTabKeepsTheTab) {
    SequencerPage h(2);
    h.Click(580, 220, 1).Idle(12).Click(436, 220, 1);
    EXPECT_EQ(panel::TabBits, 34);
    EXPECT_EQ(ui::PanelTab, 9);
}

TEST(SequencerInput, CommandPatternMovesAndRandomOrder) {
    struct Case { int start; int x; int want; uint8_t random; };
    const Case cases[] = {{30, 10, 0, 1}, {30, 40, 0, 0}, {2, 80, 0, 0}, {30, 110, 29, 0},
                          {30, 150, 30, 0}, {62, 220, 63, 0}, {61, 250, 63, 0}, {5, 300, 63, 0}};
    for (const Case& c : cases) {
        SequencerPage h;
        playback::CurrentSlide = c.start;
        h.Click(c.x, 400, 1);
        EXPECT_EQ(playback::CurrentSlide, c.want) << "x " << c.x;
        EXPECT_EQ(playback::TextSlide, c.want) << "x " << c.x;
        EXPECT_EQ(playback::RandomOrder, c.random) << "x " << c.x;
    }
}

TEST(SequencerInput, PlayPauseAndTimerMode) {
    SequencerPage h;
    playback::GeneralSpeed = 5;
    EXPECT_EQ(playback::PlaySpeed, playback::PauseSpeed);
    h.Click(370, 400, 1);
    EXPECT_EQ(playback::PlaySpeed, 5);
    h.Idle(12).Click(370, 400, 1);
    EXPECT_EQ(playback::PlaySpeed, playback::PauseSpeed);
    for (int k = 0; k < 4; ++k) h.Idle(12).Click(370, 400, 3);
    EXPECT_EQ(panel::TimerMode, 0);
}

TEST(SequencerLine, SelectionMarksAndShift) {
    SequencerPage h;
    panel::FirstSlideShown = 10;
    h.Click(60, 360, 1).Idle(8);  // cell 1: slide 10
    EXPECT_EQ(playback::CurrentSlide, 10);
    h.HoldKey(FL_Shift_L);
    h.Click(60 + 64, 360, 1).Idle(8);  // slide 12, Shift held
    std::vector<int> marked;
    for (int s = 0; s < 64; ++s)
        if (panel::SlideMarked[s]) marked.push_back(s);
    EXPECT_EQ(marked, (std::vector<int>{10, 12}));
    h.Click(60 + 32, 360, 1).Idle(8);  // slide 11 without Shift
    EXPECT_EQ(panel::SlideMarked[10] + panel::SlideMarked[12], 0);
    EXPECT_EQ(panel::SlideMarked[11], 1);
    EXPECT_EQ(playback::TextSlide, 11);
}

TEST(SequencerLine, EndArrowsScroll) {
    struct Case { int first; int button; int x; int want; };
    const Case cases[] = {{5, 3, 20, 0}, {4, 3, 20, 0}, {2, 3, 20, 1}, {0, 3, 20, 0}, {0, 1, 20, 0},
                          {46, 1, 610, 47}, {47, 1, 610, 47}, {42, 3, 610, 47}, {44, 3, 610, 45}};
    for (const Case& c : cases) {
        SequencerPage h;
        panel::FirstSlideShown = c.first;
        h.Click(c.x, 360, c.button);
        EXPECT_EQ(panel::FirstSlideShown, c.want) << c.first << " button " << c.button;
    }
}

TEST(SequencerDrawing, PendingButtonsLightAndPlayPauseBlinks) {
    SequencerPage h;
    h.Click(50, 440, 1);  // Full Screen: lit for its pass, then reset
    // The Undo button stays lit while its delay runs.
    SequencerPage u;
    u.Click(260, 440, 1);
    EXPECT_EQ(PanelAt(250, 440), LitPixel);
    u.RunPasses(5);
    EXPECT_EQ(PanelAt(250, 440), LitPixel);
    u.RunPasses(10);
    EXPECT_EQ(PanelAt(250, 440), BasePixel);

    ui::PulseLevel = 0;
    u.RunPasses(1);
    EXPECT_EQ(PanelAt(330, 400), LitPixel);
    ui::PulseLevel = 200;
    u.RunPasses(1);
    EXPECT_EQ(PanelAt(330, 400), BasePixel);
}

TEST(SequencerDrawing, UnusableTabIconsAreDimmed) {
    SequencerPage h(0);  // Fluid: a background and a background movie
    // Movie and Bump dimmed: pairs of rows, the first from the skin, the second black.
    for (int x : {436, 510}) {
        EXPECT_EQ(PanelAt(x, 210), BasePixel) << x;
        EXPECT_EQ(PanelAt(x, 211), 0) << x;
    }
    // The Texture icon is lit by the tab bits even though the effect uses no texture; Text is
    // never dimmed, Background is usable.
    EXPECT_EQ(PanelAt(360, 211), LitPixel);
    EXPECT_EQ(PanelAt(580, 211), BasePixel);
    EXPECT_EQ(PanelAt(400, 211), BasePixel);
}

// A texture dropped on cell i of the texture tab, for effects with various texture counts.
TEST(DragAndDrop, DropsStayInsideTheTabsCount) {
    StageFolder stage;
    stage.Folder("Images");
    jpegfiles::WriteFile(stage.root + "/Images/a.jpg", Jpeg(256, 256, {200, 10, 10}));
    struct Case { int effect; int cellX, cellY; int slot; bool taken; };
    // Zoocillo uses 1 texture, RotoWave (4) 2, 3D-Back (2) 6.
    const Case cases[] = {{1, 370, 70, 0, true}, {1, 440, 70, 1, false}, {4, 440, 70, 1, true},
                          {4, 370, 140, 2, false}, {2, 440, 140, 3, true}};
    for (const Case& c : cases) {
        SequencerPage h(c.effect);
        h.Mouse(530, 70).Button(1, true).RunPasses(2);
        EXPECT_EQ(panel::DraggedItem, 0);
        h.Mouse(c.cellX, c.cellY).RunPasses(1).Button(1, false).RunPasses(1);
        EXPECT_EQ(panel::DraggedItem, -1);
        EXPECT_EQ(std::string(show::SlideTextureNames[playback::CurrentSlide][c.slot]), c.taken ? "Images\\a.jpg" : "")
            << "effect " << c.effect << " slot " << c.slot;
        if (c.taken) {
            EXPECT_EQ(banks::TextureImages[c.slot][1000], banks::TextureImages[c.slot][2000]);
        }
    }
}

TEST(DragAndDrop, WebcamEntryDropsTheCameraName) {
    SequencerPage h(1);  // Zoocillo: one texture movie
    std::strcpy(show::SlideTextureNames[0][0], "Images\\a.jpg");
    h.Click(470, 220, 1).Idle(12);
    ASSERT_EQ(ui::PanelTab, 10);
    EXPECT_EQ(std::string(panel::BrowserNames[0]), "CAMERA");
    playback::SlideChanged = 0;
    h.Mouse(530, 70).Button(1, true).RunPasses(2).Mouse(370, 70).RunPasses(1).Button(1, false).RunPasses(1);
    EXPECT_EQ(std::string(show::SlideTextureMovieNames[0][0]), "CAMERA");
    EXPECT_EQ(show::SlideTextureNames[0][0][0], 0);
}

TEST(DragAndDrop, ScrollingDuringTheDragKeepsTheDraggedName) {
    StageFolder stage;
    stage.Folder("Images");
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"})
        jpegfiles::WriteFile(stage.root + "/Images/" + name, Jpeg(256, 256, {10, 200, 10}));
    SequencerPage h(2);
    h.Mouse(530, 70).Button(1, true).RunPasses(2);
    panel::BrowserFirst = 4;  // the arrow keys page the browser during the drag
    h.RunPasses(1);
    EXPECT_EQ(std::string(panel::BrowserNames[0]), "Images\\e.jpg");
    h.Mouse(370, 70).RunPasses(1).Button(1, false).RunPasses(1);
    EXPECT_EQ(std::string(show::SlideTextureNames[playback::CurrentSlide][0]), "Images\\a.jpg");
}

TEST(DragAndDrop, ClearsEveryTabAtItsLimits) {
    struct Case { int tab; int index; bool cleared; };
    const Case cases[] = {{0, 15, true}, {1, 2, true}, {1, 3, false}, {2, 15, true}, {4, 3, true}, {6, 1, true},
                          {10, 5, true}, {10, 6, false}, {11, 1, true}, {7, 1, true}};
    for (const Case& c : cases) {
        SequencerPage h;
        const int s = playback::CurrentSlide;
        char* lists[12] = {show::SlideTextureNames[s][0], show::SlideBackgroundNames[s][0], show::SlideBumpNames[s][0],
                           show::SlideLightNames[s][0], show::SlideRawNames[s][0], show::SlideTextureMovieNames[s][0],
                           show::SlideBackgroundMovieNames[s][0], show::SlideObjectNames[s][0], nullptr, nullptr,
                           show::SlideTextureMovieNames[s][0], show::SlideBackgroundMovieNames[s][0]};
        char* name = lists[c.tab] + c.index * show::NameBytes;
        std::strcpy(name, "x");
        ui::PanelTab = c.tab;
        panel::FirstInputShown = c.index;  // the top-left cell addresses this index
        h.Click(370, 70, 3);
        EXPECT_EQ(name[0] == 0, c.cleared) << "tab " << c.tab << " index " << c.index;
        EXPECT_EQ(panel::DropTarget, -1);
        EXPECT_EQ(ui::PanelAction, -1);
    }
}

TEST(DragAndDrop, BackgroundDropEmptiesTheMovieOfTheSameCell) {
    StageFolder stage;
    stage.Folder("Background");
    jpegfiles::WriteFile(stage.root + "/Background/a.jpg", Jpeg(640, 480, {10, 10, 200}));
    SequencerPage h(23);  // VideoMix: 3 backgrounds
    std::strcpy(show::SlideBackgroundMovieNames[0][1], "AnimBack\\m.avi");
    h.Click(400, 220, 1).Idle(12);
    ASSERT_EQ(ui::PanelTab, 1);
    h.RunPasses(1);
    EXPECT_EQ(panel::BrowserKinds[0], BackgroundAsset);
    h.Mouse(530, 70).Button(1, true).RunPasses(2).Mouse(440, 70).RunPasses(1).Button(1, false).RunPasses(1);
    EXPECT_EQ(std::string(show::SlideBackgroundNames[0][1]), "Background\\a.jpg");
    EXPECT_EQ(show::SlideBackgroundMovieNames[0][1][0], 0);
}

TEST(ResourceBrowser, PagingBankFilterAndPlaceholders) {
    StageFolder stage;
    stage.Folder("Images");
    const auto good = Jpeg(256, 256, {200, 200, 10});
    for (const char* name : {"Abc-1.jpg", "abc-2.jpg", "abc-3.jpg", "xyz-1.jpg", "xyz-2.jpg"})
        jpegfiles::WriteFile(stage.root + "/Images/" + name, good);
    jpegfiles::WriteFile(stage.root + "/Images/abc-0.jpg", Jpeg(255, 256, {1, 2, 3}));
    SequencerPage h(2);

    panel::FillResourceBrowser(0, 0, 0);
    EXPECT_EQ(panel::BrowserLimit, 4);
    EXPECT_EQ(panel::BrowserKinds[0], -1);  // abc-0.jpg is 255 wide: a placeholder
    EXPECT_EQ(panel::BrowserNames[0][0], 0);
    EXPECT_EQ(std::string(panel::BrowserNames[1]), "Images\\Abc-1.jpg");
    panel::FillResourceBrowser(4, 0, 0);
    EXPECT_EQ(panel::BrowserLimit, 4);
    EXPECT_EQ(std::string(panel::BrowserNames[1]), "Images\\xyz-2.jpg");
    EXPECT_EQ(panel::BrowserNames[2][0], 0);

    int abc = -1;
    for (int b = 0; b < media::BankCounts[0]; ++b)
        if (std::string(media::BankNames[0][b]) == "abc") abc = b;
    ASSERT_GE(abc, 1);
    panel::FillResourceBrowser(0, 0, abc);  // a case-insensitive prefix
    EXPECT_EQ(std::string(panel::BrowserNames[1]), "Images\\Abc-1.jpg");
    EXPECT_EQ(std::string(panel::BrowserNames[3]), "Images\\abc-3.jpg");
    EXPECT_EQ(panel::BrowserLimit, 4);
    panel::FillResourceBrowser(4, 0, abc);
    EXPECT_EQ(panel::BrowserLimit, 4);
    EXPECT_EQ(panel::BrowserNames[0][0], 0);
}

TEST(ResourceBrowser, OverlongNamesAreLeftOut) {
    StageFolder stage;
    stage.Folder("Bump");
    stage.File("Bump/" + std::string(250, 'b') + ".vf", std::string(65536, '\x10'));
    stage.File("Bump/short.vf", std::string(65536, '\x20'));
    SequencerPage h(2);
    panel::FillResourceBrowser(0, 2, 0);
    EXPECT_EQ(std::string(panel::BrowserNames[0]), "Bump\\short.vf");
    EXPECT_EQ(panel::BrowserKinds[0], BumpAsset);
    EXPECT_EQ(panel::BrowserNames[1][0], 0);
}

TEST(PanelPages, LeavingWritesTheWorkingShow) {
    StageFolder stage;
    stage.Folder("Data");
    Harness h;
    h.Start();
    h.RunUntilPanelOpen().RunPasses(25);
    EXPECT_EQ(playback::SkipEmptySlides, 0);
    h.HoldKey('p').RunPasses(1).ReleaseAll();
    EXPECT_EQ(ui::PanelActive, 0);
    EXPECT_EQ(playback::SkipEmptySlides, 1);
    FILE* file = platform::files::Open("Data\\PREF.BIN", "rb");
    ASSERT_NE(file, nullptr);
    std::fseek(file, 0, SEEK_END);
    EXPECT_EQ(std::ftell(file), long(SmallestPatternBytes));
    std::fclose(file);
    EXPECT_EQ(playback::TickLength, 60.0f);
}

TEST(PanelPages, TheParamboxStartsFromTheShowWrittenAtTheLastDeparture) {
    StageFolder stage;
    stage.Folder("Data");
    SequencerPage h;
    show::ParamValue[0][3] = 99;
    h.HoldKey('e').RunPasses(1).ReleaseAll();  // page 1 left, the show written, page 2 opened
    ASSERT_EQ(panel::GetPanelPage(), 2);
    EXPECT_EQ(show::ParamValue[0][3], 99);
    EXPECT_EQ(panel::ParamboxSetUp, 1);
    show::ParamValue[0][3] = 12;  // modulation writes into the slide while the show runs
    panel::OpenPanelPage(2);
    EXPECT_EQ(show::ParamValue[0][3], 99);
}

TEST(PanelPages, SkinFileAndSkins) {
    StageFolder stage;
    stage.Folder("Data");
    jpegfiles::WriteFile(stage.root + "/Data/lit.jpg", Jpeg(640, 480, {255, 255, 255}));
    const std::string longWord(300, 'w');
    stage.File("Data/STAGESKIN.INI", "Data\\missing.jpg\nData\\lit.jpg\n255,255,255\n" + longWord + "\n1,2\nx\n");
    Harness h;
    h.Start();
    panel::BackColorA = {7, 8, 9};
    panel::TextColorB = {4, 5, 6};
    h.RunUntilPanelOpen();
    EXPECT_EQ((std::vector<int>{panel::TextColorA.r, panel::TextColorA.g, panel::TextColorA.b}),
              (std::vector<int>{255, 255, 255}));
    // A word where a colour should be stops that colour and every one after it.
    EXPECT_EQ(panel::BackColorA.r, 7);
    EXPECT_EQ(panel::TextColorB.r, 4);
    EXPECT_EQ(panel::TextColorB.g, 5);
    // The normal skin is missing: the lit one stays in the load picture and is shown.
    EXPECT_EQ(banks::PanelBaseImage[0], 0xFFFF);
    EXPECT_EQ(screen::PanelPixels[0], 0xFFFF);
}

// The skin file's six items as the formatted reads "%s", "%s" and four times "%d,%d,%d" take
// them from one stream, with the C library's own reads as the reference; the colours start at
// 7,7,7. Only over-long words and numbers differ: those are guarded.
struct SkinItems {
    std::string normal, lit;
    panel::SkinColor colors[4];
    std::string Text() const {
        std::string text = "'" + normal + "' '" + lit + "'";
        for (const panel::SkinColor& c : colors)
            text += " " + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
        return text;
    }
};
constexpr panel::SkinColor Unread = {7, 7, 7};

SkinItems ReadSkinItems(const std::string& ini) {
    StageFolder stage;
    stage.Folder("Data");
    stage.File("Data/STAGESKIN.INI", ini);
    panel::TextColorA = panel::BackColorA = panel::TextColorB = panel::BackColorB = Unread;
    panel::ReadSkinFile();
    return {panel::SkinPaths[0], panel::SkinPaths[1],
            {panel::TextColorA, panel::BackColorA, panel::TextColorB, panel::BackColorB}};
}

SkinItems ScanSkinItems(const std::string& ini) {
    SkinItems items{"", "", {Unread, Unread, Unread, Unread}};
    FILE* file = fmemopen(const_cast<char*>(ini.data()), ini.size(), "r");
    char word[panel::SkinPathBytes];
    if (std::fscanf(file, "%254s", word) == 1) items.normal = word;
    if (std::fscanf(file, "%254s", word) == 1) items.lit = word;
    for (panel::SkinColor& color : items.colors) {
        long read[3];
        const int count = std::fscanf(file, "%ld,%ld,%ld", &read[0], &read[1], &read[2]);
        int32_t* parts[3] = {&color.r, &color.g, &color.b};
        for (int k = 0; k < count; ++k) *parts[k] = int32_t(std::clamp<long>(read[k], INT32_MIN, INT32_MAX));
    }
    std::fclose(file);
    return items;
}

TEST(PanelPages, SkinFileIsReadAsFormattedReadsTakeIt) {
    const panel::SkinColor K = Unread;
    struct Case { std::string ini; SkinItems want; };
    const std::string longWord(300, 'w');
    const Case cases[] = {
        {"a.jpg\nb.jpg\n1,2,3\n4,5,6\n7,8,9\n10,11,12\n", {"a.jpg", "b.jpg", {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}}}},
        // Blank lines before, between and after the items; CRLF; tabs.
        {"\n\na.jpg\n\nb.jpg\n\n\n1,2,3\n\n4,5,6\n7,8,9\n\n10,11,12\n\n\n", {"a.jpg", "b.jpg", {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}}}},
        {"a.jpg\r\nb.jpg\r\n1,2,3\r\n4,5,6\r\n-1,-1,-1\r\n0,0,0\r\n", {"a.jpg", "b.jpg", {{1, 2, 3}, {4, 5, 6}, {-1, -1, -1}, {0, 0, 0}}}},
        {"\ta.jpg\t\tb.jpg\n\t1,\t2,3\t4,5,6", {"a.jpg", "b.jpg", {{1, 2, 3}, {4, 5, 6}, K, K}}},
        // Blanks may come before a number but not before a comma.
        {"a b 1, 2, 3 4 ,5,6", {"a", "b", {{1, 2, 3}, {4, 7, 7}, K, K}}},
        // Several items on a line, and a word after a path that is the next item.
        {"a.jpg b.jpg 1,2,3 4,5,6\n7,8,9 10,11,12", {"a.jpg", "b.jpg", {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}}}},
        {"a.jpg extra\nb.jpg\n1,2,3\n", {"a.jpg", "extra", K, K, K, K}},
        // A number that does not read stops its colour; the reads after it fail where it did.
        {"a b 1,2,x 4,5,6", {"a", "b", {{1, 2, 7}, K, K, K}}},
        {"a b 1,,2 4,5,6", {"a", "b", {{1, 7, 7}, K, K, K}}},
        {"a b 1,2,3,4,5,6 7,8,9", {"a", "b", {{1, 2, 3}, K, K, K}}},
        {"a b -x 4,5,6", {"a", "b", {K, K, K, K}}},
        {"a b 1,2,3 - 4,5,6", {"a", "b", {{1, 2, 3}, K, {4, 5, 6}, K}}},
        {"a b 99999999999,-99999999999,+5", {"a", "b", {{INT32_MAX, INT32_MIN, 5}, K, K, K}}},
        // Missing items, and an empty file.
        {"a.jpg", {"a.jpg", "", {K, K, K, K}}},
        {"", {"", "", {K, K, K, K}}},
        // An over-long word is skipped whole and counts as missing, wherever it stands.
        {longWord + "\nlit.jpg\n1,2,3\n", {"", "lit.jpg", {{1, 2, 3}, K, K, K}}},
        {"a.jpg\n" + longWord + " 1,2,3\n", {"a.jpg", "", {{1, 2, 3}, K, K, K}}},
        {"a.jpg b.jpg 1,2,3 " + longWord + " 4,5,6", {"a.jpg", "b.jpg", {{1, 2, 3}, K, K, K}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadSkinItems(c.ini).Text(), c.want.Text()) << c.ini;
        if (c.ini.find(longWord) == std::string::npos) {
            EXPECT_EQ(ScanSkinItems(c.ini).Text(), c.want.Text()) << "the C library reads " << c.ini;
        }
    }
    // Random files of short words, numbers, signs, commas and blanks, then random bytes of every
    // value: read as the C library reads them.
    uint32_t seed = 12345;
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    const std::string alphabet = "0123456789,,,,--++  \n\r\tab.";
    for (int round = 0; round < 600; ++round) {
        std::string ini;
        const int length = int(next() % 200);
        for (int i = 0; i < length; ++i)
            ini += round < 400 ? alphabet[next() % alphabet.size()] : char(next() & 0xFF);
        ASSERT_EQ(ReadSkinItems(ini).Text(), ScanSkinItems(ini).Text()) << "round " << round;
    }
    // A file of a long word and a long number, as large as a skin file may be: read to its end
    // without harm.
    const size_t half = panel::LargestSkinFileBytes / 2 - 8;
    const std::string large = std::string(half, 'p') + " b " + std::string(half, '9') + ",1,2";
    ASSERT_LE(large.size(), panel::LargestSkinFileBytes);
    EXPECT_EQ(ReadSkinItems(large).Text(), (SkinItems{"", "b", {{INT32_MAX, 1, 2}, K, K, K}}).Text());
}

// A skin file larger than any real one is refused at once, whatever its first bytes hold, and
// named on standard error; the page opens as it does without one. Sparse files: a gigabyte costs
// the test no disk.
TEST(PanelPages, ASkinFileLargerThanAnyIsRefusedAtOnce) {
    const std::string items = "a.jpg b.jpg 1,2,3 4,5,6 7,8,9 10,11,12\n";
    for (const off_t size : {off_t(panel::LargestSkinFileBytes) + 1, off_t(1) << 30}) {
        StageFolder stage;
        stage.Folder("Data");
        stage.File("Data/STAGESKIN.INI", items);
        ASSERT_EQ(::truncate((stage.root + "/Data/STAGESKIN.INI").c_str(), size), 0);
        panel::TextColorA = panel::BackColorA = panel::TextColorB = panel::BackColorB = Unread;
        testing::internal::CaptureStderr();
        panel::ReadSkinFile();
        const std::string report = testing::internal::GetCapturedStderr();
        const SkinItems read{panel::SkinPaths[0], panel::SkinPaths[1],
                             {panel::TextColorA, panel::BackColorA, panel::TextColorB, panel::BackColorB}};
        EXPECT_EQ(read.Text(), (SkinItems{"", "", {Unread, Unread, Unread, Unread}}).Text()) << size;
        EXPECT_EQ(report, "Cannot read " + stage.root + "/Data/STAGESKIN.INI: it is larger than any skin file (" +
                              std::to_string(size) + " bytes, at most " +
                              std::to_string(panel::LargestSkinFileBytes) + ")\n");
    }
}

TEST(PanelPages, DamagedEffectNumbersActAsEmpty) {
    // Numbers outside -1..49, and a number whose map entry is outside 0..26.
    for (int effect : {1000, -5, 5}) {
        SequencerPage h(effect);
        if (effect == 5) show::EffectNumberMap[5] = 99;
        for (int icon : {360, 400, 436, 510, 545, 615}) h.Click(icon, 220, 1).Idle(12);
        ui::PanelTab = 0;
        panel::FirstInputShown = 0;
        ui::PanelRefresh = 1;
        h.Click(370, 70, 3).Idle(3).Click(400, 190, 1).Idle(12);
        EXPECT_EQ(ui::PanelTab, 0) << effect;
        for (int x : {400, 436, 470, 510, 545, 615}) EXPECT_EQ(PanelAt(x, 211), 0) << effect << " icon at " << x;
    }
}

TEST(SkinLayout, EveryButtonOfTheLayoutLightsWhereItIsDrawn) {
    // The generator draws the skins from the layout table; each button of the command strip and
    // the button row lights its own rectangle when clicked at its centre.
    for (const panel::skinlayout::Item& item : panel::skinlayout::Items) {
        if (item.kind != panel::skinlayout::ButtonItem || (item.y != 389 && item.y != 431)) continue;
        SequencerPage h;
        const int x = item.x + item.w / 2, y = item.y + item.h / 2;
        h.Click(x, y, 1);
        EXPECT_EQ(PanelAt(x, y), LitPixel) << item.line1 << " " << item.line2;
    }
}

}  // namespace
