// The sequencer page's mouse input pass: finds the region under the pointer, carries out the
// commands that belong to the input side and leaves an action code for the drawing pass.
#include <FL/Enumerations.H>

#include <cstring>

#include "engine/media.h"
#include "engine/playback.h"
#include "engine/show.h"
#include "panel/browser.h"
#include "panel/commands.h"
#include "panel/pagestate.h"
#include "panel/panel.h"
#include "panel/texttab.h"
#include "platform/input/input.h"

namespace panel {
namespace {
namespace input = platform::input;

constexpr int TextureTab = 0, BackgroundTab = 1, TextureMovieTab = 5, BackgroundMovieTab = 6;
constexpr int ColorTab = 8, TextTab = 9;

int X, Y;            // the pointer this pass
bool Left, Right;    // buttons this pass
bool DoubleClick;

bool Inside(int x0, int x1, int y0, int y1) { return X >= x0 && X <= x1 && Y >= y0 && Y <= y1; }
bool Open() { return ui::ActionDelay == 0.0f; }
bool Idle() { return Open() && ui::PanelAction == -1; }
void Post(int32_t code, float delay) {
    ui::PanelAction = code;
    ui::ActionDelay = delay;
}
void Post(int32_t code) { ui::PanelAction = code; }

// The effect-input cell under the pointer, counted from the first cell shown.
int32_t InputCell() { return FirstInputShown + (X - 346) / 66 + 2 * ((Y - 40) / 66); }

// How many banks the browser can step through on a tab; 0 on the tabs without banks.
int TabBankCount(int tab) {
    switch (tab) {
        case TextureTab: return media::BankCounts[0];
        case BackgroundTab: return media::BankCounts[1];
        case TextureMovieTab: return media::BankCounts[2];
        case BackgroundMovieTab: return media::BankCounts[3];
        default: return 0;
    }
}

void StepBank(int direction) {
    const int count = TabBankCount(ui::PanelTab);
    BankIndex += direction;
    if (count > 0) {
        if (BankIndex >= count) BankIndex = 0;
        if (BankIndex < 0) BankIndex = count - 1;
    }
    ui::ActionDelay = 10;
    BrowserFirst = 0;
    LastBrowserFirst = -1;
}

struct TabIcon {
    int x0, x1, help;
};
constexpr TabIcon TabIcons[8] = {{349, 379, 2}, {385, 415, 3}, {421, 451, 4}, {457, 487, 5},
                                 {494, 524, 6}, {529, 559, 7}, {564, 594, 8}, {599, 629, 9}};

int TabIconUnderPointer() {
    for (int i = 0; i < 8; ++i)
        if (X >= TabIcons[i].x0 && X <= TabIcons[i].x1) return i;
    return -1;
}

int32_t PressedTabBits(int icon, int32_t bits) {
    switch (icon) {
        case 0: return 0;
        case 1: return 1;
        case 2: return (bits | 2) & ~(4 | 8 | 16);
        case 3: return (bits | 4) & ~(2 | 8 | 16);
        case 4: return (bits | 8) & ~(2 | 4 | 16);
        case 5: return (bits | 16) & ~(2 | 4 | 8);
        case 6: return 32;
        default: return 64;
    }
}

// Tab bits to tab, tried in order; a row applies only when the running effect has that input.
void MapTabBits(int32_t remembered) {
    int32_t counts[catalogue::InputKinds];
    CurrentInputCounts(counts);
    using catalogue::Input;
    const int32_t textures = counts[Input::Textures], backgrounds = counts[Input::Backgrounds];
    const int32_t bumps = counts[Input::BumpMaps], lights = counts[Input::LightMaps], raws = counts[Input::RawMaps];
    const int32_t textureMovies = counts[Input::TextureMovies], backgroundMovies = counts[Input::BackgroundMovies];
    const int32_t objects = counts[Input::Objects], colors = counts[Input::Colors];
    struct Row {
        int32_t bits, tab;
        bool usable;
    };
    const Row rows[] = {
        {0, 0, textures > 0},       {1, 1, backgrounds > 0 || objects > 0},
        {8, 2, bumps > 0},          {9, 3, lights > 0},
        {17, 4, raws > 0},          {2, 5, textureMovies > 0},
        {3, 6, backgroundMovies > 0}, {16, 7, objects > 0},
        {64, 8, colors > 0},        {32, 9, true},
        {4, 10, textureMovies > 0}, {5, 11, backgroundMovies > 0},
    };
    for (const Row& row : rows) {
        if (row.bits != TabBits) continue;
        if (row.usable) {
            ui::PanelTab = row.tab;
            BrowserFirst = 0;
            FirstInputShown = 0;
            return;
        }
        TabBits = remembered;
    }
}

void SelectTab() {
    const int icon = TabIconUnderPointer();
    if (icon >= 0) HelpIndex = TabIcons[icon].help;
    if (!Left) return;
    const int32_t remembered = TabBits;
    BankIndex = 0;
    if (Open() && icon >= 0) {
        TabBits = PressedTabBits(icon, TabBits);
        ui::ActionDelay = 10;
    }
    MapTabBits(remembered);
}

// Command Pattern icons: slide moves that act at once.
void CommandPattern(int32_t icon) {
    int32_t& slide = playback::CurrentSlide;
    switch (icon) {
        case 0: playback::RandomOrder = !playback::RandomOrder; slide = 0; break;
        case 1: slide = 0; break;
        case 2: slide = slide - 4 < 0 ? 0 : slide - 4; break;
        case 3: slide = slide - 1 < 0 ? 0 : slide - 1; break;
        case 6: slide = slide + 1 > 63 ? 63 : slide + 1; break;
        case 7: slide = slide + 4 > 63 ? 63 : slide + 4; break;
        case 8: slide = 63; break;
        default: return;
    }
    playback::SlideChanged = 1;
}

void StartDrag() {
    DraggedItem = (X - 500) / 64 + 2 * ((Y - 40) / 64);
    // The window's bottom rows address entries 4 and 5, whose names are always empty.
    std::memcpy(DraggedName, BrowserNames[DraggedItem], sizeof DraggedName);
    DraggedName[sizeof DraggedName - 1] = 0;
    DraggedKind = BrowserKinds[DraggedItem];
}

void ButtonRow() {
    if (Inside(32, 241, 431, 461)) {
        const int cell = (X - 32) / 35;
        HelpIndex = 21 + cell;
        for (int button : {3, 1}) {
            if (!(button == 3 ? Right : Left) || !Open()) continue;
            Post(18 + cell, 10);
            switch (cell) {
                case 0: commands::FullScreen(button); break;
                case 1: commands::OpenParambox(button); break;
                case 2: commands::CutSlide(button); break;
                case 3: commands::CopySlide(button); break;
                case 4: commands::PasteSlide(button); break;
                default: commands::ClearAllSlides(button); break;
            }
        }
    }
    if (Inside(246, 312, 431, 461)) {
        const int cell = (X - 245) / 35;
        HelpIndex = 27 + cell;
        if (Left && Open()) {
            Post(30 + cell, 10);
            if (cell == 0) commands::Undo(); else commands::SoundOnOff();
        }
    }
    if (Inside(317, 385, 431, 461)) {
        const int cell = (X - 316) / 35;
        HelpIndex = 29 + cell;
        for (int button : {1, 3}) {
            if (!(button == 3 ? Right : Left) || !Open()) continue;
            Post(34 + cell, 10);
            if (cell == 0) commands::LoadPattern(button); else commands::SavePattern(button);
        }
    }
    if (Inside(421, 489, 431, 461)) {
        const int cell = (X - 420) / 35;
        HelpIndex = 18;
        commands::HoldMarkedDurations();
        for (int button : {1, 3}) {
            if (!(button == 3 ? Right : Left) || !Open()) continue;
            Post(32 + cell, 8);
            commands::StepEffectDuration(cell == 0 ? -1 : 1, button);
        }
    }
    if (Inside(571, 639, 431, 461)) {
        const int cell = (X - 570) / 35;
        HelpIndex = 20;
        if (Left && Open()) {
            Post(36 + cell, 8);
            commands::StepGeneralSpeed(cell == 0 ? 1 : -1);
        }
    }
    if (Inside(496, 590, 431, 461)) {
        const int cell = (X - 495) / 35;
        HelpIndex = 19;
        for (int button : {1, 3}) {
            if (!(button == 3 ? Right : Left) || !Open()) continue;
            Post(10 + cell, 10);
            if (cell == 2) commands::RestartEffect(button);
            else commands::StepEffectNumber(cell == 0 ? -1 : 1, button);
        }
    }
}

}  // namespace

void HandleSequencerPanelMouse() {
    if (ui::ActionDelay == 0.0f) ui::PanelAction = -1;

    X = input::MouseX();
    Y = input::MouseY();
    Left = input::Button(1);
    Right = input::Button(3);
    DoubleClick = input::Clicks() == 1;
    ui::MouseX = X;
    ui::MouseY = Y;
    ui::MouseButton1 = Left;
    // On this page the parameter link "Mouse Bt 2" follows the middle button.
    ui::MouseButton2 = input::Button(2);
    const int tab = ui::PanelTab;

    // 1: the preview; a double click leaves for the show (left) or the Parambox (right).
    if (Inside(9, 327, 9, 247)) {
        HelpIndex = 0;
        if (Left && DoubleClick && Idle()) ui::PendingCommand = 'P';
        if (Right && DoubleClick && Idle()) ui::PendingCommand = 'E';
    }
    // 2: a dragged entry over the effect-input cells.
    if (DraggedItem != -1) DragOverInput = Inside(347, 477, 41, 171) ? 1 : 0;
    // 3: the effect-input window, on the Color and Text tabs.
    if (Inside(347, 473, 41, 167)) {
        HelpIndex = 10;
        if (Left && Open() && tab == ColorTab) Post(80);
        if (Left && Open() && tab == TextTab) Post(81, FirstInputShown == 1 ? 10 : 1);
        if (Right && Open() && tab == TextTab) {
            if (FirstInputShown == 0) texttab::EnterTextLine();
            Post(82, FirstInputShown == 1 ? 10 : FirstInputShown == 2 ? 20 : 1);
        }
    }
    // 4: a right click on a cell clears its input (in the drawing pass).
    if (Inside(347, 477, 41, 171) && Right && Open()) {
        DropTarget = InputCell();
        Post(95);
    }
    // 5: the drop, in the first pass with the left button up.
    if (DraggedItem != -1 && !Left) {
        DropTarget = -1;
        if (Inside(347, 477, 41, 171) && tab != ColorTab && tab != TextTab) {
            DropTarget = InputCell();
        } else {
            DraggedItem = -1;
        }
    }
    // 6: the browser window: a press starts a drag, or steps the Text tab's editor.
    if (Inside(501, 626, 41, 169)) {
        HelpIndex = 1;
        if (Left && DraggedItem == -1 && tab != ColorTab && tab != TextTab) StartDrag();
        if (Left && tab == TextTab) Post(81);
        if (Right && tab == TextTab) Post(82);
    }
    if (DraggedItem != -1) return;

    // 7, 8: the browser arrows.
    if (Inside(548, 581, 8, 35)) {
        if (Left && Idle()) {
            Post(40, 10);
            if (tab == TextTab) {
                if (ui::SelectedTextLine > 0) --ui::SelectedTextLine;
            } else if (BrowserFirst > 3) {
                BrowserFirst -= 4;
            }
        }
        if (Right && Idle()) {
            Post(40, 1);
            if (BrowserFirst > 3) BrowserFirst -= 4;
        }
    }
    if (Inside(548, 581, 178, 208)) {
        if (Left && Idle()) {
            Post(50, 10);
            if (tab == TextTab) {
                if (ui::SelectedTextLine < 7) ++ui::SelectedTextLine;
            } else if (BrowserFirst < BrowserLimit) {
                BrowserFirst += 4;
            }
        }
        if (Right && Idle()) {
            Post(50, 1);
            if (BrowserFirst < BrowserLimit) BrowserFirst += 4;
        }
    }
    // 9, 10: the effect-input arrows. The down arrow is bounded by the running effect's texture
    // count on every tab but Text.
    if (Inside(391, 424, 8, 35) && Left && Idle()) {
        Post(41, 10);
        if (tab != ColorTab && tab != TextTab) {
            if (FirstInputShown > 1) FirstInputShown -= 2;
        } else if (FirstInputShown > 0) {
            --FirstInputShown;
        }
    }
    if (Inside(391, 424, 178, 208) && Left && Idle()) {
        Post(51, 10);
        const int32_t textures = playback::SlideInputCounts[1];
        if (tab != ColorTab && tab != TextTab) {
            if (FirstInputShown < textures - 1) FirstInputShown += 2;
        } else if (tab == ColorTab) {
            if (FirstInputShown < textures) ++FirstInputShown;
        } else if (FirstInputShown < BrowserLimit) {
            ++FirstInputShown;
        }
    }
    // 11: the bank selector.
    if (Inside(500, 536, 175, 195)) {
        if (Left && Idle()) StepBank(1);
        if (Right && Idle()) StepBank(-1);
    }
    // 12: the tab row.
    if (Y >= 212 && Y <= 239) SelectTab();
    // 13: Play/Pause, and the timer the status line shows.
    if (Inside(321, 419, 386, 414)) {
        HelpIndex = 17;
        if (Left && Open()) {
            playback::PlaySpeed = playback::PlaySpeed == playback::PauseSpeed ? playback::GeneralSpeed
                                                                              : playback::PauseSpeed;
            ui::ActionDelay = 10;
        }
        if (Right && Open()) {
            TimerMode = TimerMode >= 3 ? 0 : TimerMode + 1;
            ui::ActionDelay = 10;
        }
    }
    // 14: the Command Pattern strip.
    if (Inside(1, 309, 386, 414) && Left) {
        HelpIndex = 16;
        if (Open()) {
            Post(X / 35, 20);
            CommandPattern(X / 35);
            playback::TextSlide = playback::CurrentSlide;
        }
    }
    // 15, 16: sensor gains and the input meter, picked by height.
    if (Inside(257, 351, 270, 333)) {
        const int sensor = (X - 256) / 32;
        HelpIndex = 11 + sensor;
        if (Right && Open()) {
            Post(400 + sensor, 10);
            SensorAdjustLevel = (333 - Y) * 4;
        }
    }
    if (Inside(353, 383, 270, 333)) {
        HelpIndex = 14;
        if (Right && Open()) {
            Post(405, 10);
            SensorAdjustLevel = (333 - Y) * 4;
            if (InputLevelHook) InputLevelHook(SensorAdjustLevel);
        }
    }
    // 17: the help box switch.
    if (Inside(387, 620, 259, 341) && Left && Open()) Post(406, 10);
    // 18: the Sequencer Line.
    if (Inside(18, 618, 342, 375)) {
        HelpIndex = 15;
        if (Left && Open()) Post(300 + (X - 17) / 32, 5);
        if (Right && Open()) Post(700 + (X - 17) / 32, 5);
    }
    // 19: effect preset load.
    if (Inside(503, 558, 388, 420) && Right && Idle()) {
        ui::ActionDelay = 10;
        commands::LoadEffectPreset();
    }
    // 20: the texts-follow switch.
    if (Inside(103, 139, 464, 470) && Left && Open()) {
        show::TextsFollow = !show::TextsFollow;
        ui::ActionDelay = 10;
    }
    if (Y < 431 || Y > 461) return;
    ButtonRow();
}

}  // namespace panel
