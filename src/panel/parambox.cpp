/*
 * The Parambox page: five columns of controls over a window of the current slide's 24 parameters,
 * plus buttons and sequence graphs. Each input pass, HandleParamboxMouse makes sure the controls
 * exist, takes the control under a fresh press into ui::PanelAction, lets EditHeldControl move
 * that control's bound show value, then tests the page's fixed regions. Each drawing pass,
 * DrawParambox restores the base skin, plays one slide frame into a scratch image, shrinks the
 * frame into the preview, then draws graphs, controls rebound to the current slide, the pending
 * action and the texts. ui::PanelAction and ui::ActionDelay gate both passes, and CursorCaptured
 * ties a held control's pointer capture to ReleaseParamboxPointer.
 */
#include "panel/parambox.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "effects/kit/labels.h"
#include "engine/banks.h"
#include "engine/catalogue.h"
#include "engine/modulation.h"
#include "engine/playback.h"
#include "engine/screen.h"
#include "engine/settings.h"
#include "engine/show.h"
#include "panel/meters.h"
#include "panel/pagestate.h"
#include "platform/dialogs/dialogs.h"
#include "platform/input/input.h"

namespace panel {

int32_t ParamFirstShown = 0;
int32_t SequenceShape = 0;
uint8_t CursorCaptured = 0;
int32_t SavedCursorX = 0, SavedCursorY = 0;
int32_t LastPanelMouseY = 0;
char SensorTexts[24][ParamTextBytes] = {};
char LinkTexts[24][ParamTextBytes] = {};
ParamboxControl ParamboxControls[ParamboxControlCount];
uint8_t ParamboxControlsCreated = 0;

namespace input = platform::input;

namespace {

constexpr int LastFirstShown = 19;  // column 4 then shows parameter 23
constexpr int CenterX = 320, CenterY = 240;
constexpr int GraphBottom = 280;    // the sequence graph's base row

// Column c's controls: 5c sensor knob, 5c+1 value fader, 5c+2 scale knob, 5c+3 speed knob,
// 5c+4 link selector.
constexpr int SensorKnob = 0, ValueFader = 1, ScaleKnob = 2, SpeedKnob = 3, LinkSelector = 4;
// Positions passed to Init for each column's controls; each table steps by 104 per column, the
// same pitch as the 67 + 104c columns that HandleRegions tests.
constexpr int SensorKnobX[5] = {93, 197, 300, 404, 507};
constexpr int FaderX[5] = {70, 174, 277, 381, 484};
constexpr int ScaleKnobX[5] = {63, 167, 270, 374, 477};
constexpr int SpeedKnobX[5] = {112, 216, 320, 424, 528};
constexpr int SelectorX[5] = {96, 200, 304, 408, 512};

// The knobs' bounds never change; the mouse handler clamps every edit through them.
const int32_t SensorMin = 0, SensorMax = 8;
const int32_t ScaleMin = 0, ScaleMax = 7;
const int32_t SpeedMin = 0, SpeedMax = 10;
// The value bounds of a slide without an effect.
const int32_t NoEffectMin = 0, NoEffectMax = 255;

// Action codes of this page.
constexpr int NextColumns = 200, PreviousColumns = 201, GraphPainted = 202;
// Left clicks use 207..209 and right clicks the codes 100 higher; 202..206 are GraphPainted plus a
// column, so no page code meets a control index 0..24.
constexpr int SaveSettings = 207, LoadSettings = 208, ResetParams = 209;
constexpr int PreviousEffect = 270, NextEffect = 271, EnabledLamp = 300;
constexpr int SavePreset = 307, LoadPreset = 308, ResetRight = 309;

// The page draws the preview with PanelPixels pointed here, so nothing the effect does to the
// panel pointer reaches the page.
uint16_t PanelScratchImage[screen::PixelCount];
// The page's real panel pointer, kept while the preview frame draws into PanelScratchImage.
uint16_t* PanelPixelsSaved = nullptr;

// Inclusive on all four edges.
bool In(int x, int y, int x0, int x1, int y0, int y1) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
// No action pending and the repeat delay run out.
bool Ready() { return ui::PanelAction == -1 && ui::ActionDelay == 0.0f; }

// The current slide, or -1 when CurrentSlide is out of range.
int Slide() {
    const int s = playback::CurrentSlide;
    return s >= 0 && s < show::SlideCount ? s : -1;
}

// The current slide's effect number when it names an effect (0..49), else -1: an empty slide
// and a damaged number index none of the effect tables.
int EffectNumber() {
    const int s = Slide();
    if (s == -1) return -1;
    const int32_t n = show::SlideEffect[s];
    return n >= 0 && n < show::EffectNumberCount ? n : -1;
}

// True when the current slide's effect number has a defaults row that presets load and save.
bool HasPreset() {
    const int number = EffectNumber();
    return number != -1 && show::DefaultRow(number) != show::NoDefaultRow;
}

// The effect id the current slide plays, 0..26, or -1.
int EffectId() {
    // A -1 number is passed on as is; whatever the lookup returns is accepted only in
    // 0..EffectCount-1.
    const int id = catalogue::EffectIdOfNumber(EffectNumber());
    return id >= 0 && id < catalogue::EffectCount ? id : -1;
}

// The clamp keeps a damaged ParamFirstShown within 0..19, so the result stays 0..23: column 4 with
// 19 first gives 23.
int Param(int column) { return std::clamp(ParamFirstShown, 0, LastFirstShown) + column; }

// The effect arrows: the slide's effect number plays the next or previous effect.
void StepEffect(int action, bool left) {
    const int number = EffectNumber();
    const int id = EffectId();
    if (number == -1 || id == -1) return;
    // Clamped so a damaged EffectIdMax still yields an index of the effect tables.
    const int idMax = std::clamp<int>(catalogue::EffectIdMax, 0, catalogue::EffectCount - 1);
    int next = id;
    if (action == NextEffect) {
        if (left) {
            if (id < idMax) next = id + 1;
        } else {
            next = id + 5;
            if (next > idMax) next = idMax - 1;
        }
    } else {
        next = left ? (id > 0 ? id - 1 : id) : std::max(id - 5, 0);
    }
    // The final clamp also catches idMax-1 when idMax is 0: id 0, right forward gives 5, then -1,
    // then 0.
    show::EffectNumberMap[number] = std::clamp(next, 0, idMax);
    ui::PanelAction = action;
    ResetSlideParameters();
    playback::SlideChanged = 1;
    ui::ActionDelay = 10;
}

// Step 4 of the handler: the held control follows the mouse. Every held control takes the
// pointer: hidden, parked at the centre, read as motion from the previous pass. A selector acts
// once a press, on its first pass, at the cell where the button went down.
void EditHeldControl(bool left, bool right, int mouseX, int* mouseY) {
    ParamboxControl& control = ParamboxControls[ui::PanelAction];
    const int pressX = mouseX, pressY = *mouseY;
    const bool firstPass = !CursorCaptured;
    // The first pass saves the pointer for release and sets both the row and LastPanelMouseY to
    // the centre, so dy is 0 on that pass.
    if (firstPass) {
        input::GetCursorPos(&SavedCursorX, &SavedCursorY);
        input::HideCursor();
        input::SetCursorPos(CenterX, CenterY);
        CursorCaptured = 1;
        *mouseY = CenterY;
        LastPanelMouseY = CenterY;
    }
    // A control bound to nothing keeps the pointer captured but changes nothing.
    int32_t* bound = control.BoundValue();
    if (!bound) return;
    // Values come from files: the edit is done in 64 bits and only then limited.
    int64_t v = *bound;
    // Motion since the previous pass; positive means the pointer moved down.
    const int64_t dy = int64_t(*mouseY) - LastPanelMouseY;
    const bool bounded = control.BoundMin() && control.BoundMax();
    switch (control.Kind()) {
        case ParamboxControl::Knob:
            // A knob takes at most one step per delay of 5, and only on a move of more than 4
            // rows: dy 7 raises it by one, dy -3 does nothing.
            if (ui::ActionDelay == 0.0f) {
                ui::ActionDelay = 5;
                if (dy > 4) ++v;
                if (dy < -4) --v;
            }
            break;
        case ParamboxControl::Selector:
            if (firstPass && ui::ActionDelay == 0.0f) {
                ui::ActionDelay = 5;
                // The link's low four bits hold one group bit; cells 0..3 choose the group and
                // keep bits 4..19 as they are.
                const int cell = control.CellAt(pressX, pressY);
                const int32_t link = *bound;
                if (cell >= 0 && cell <= 3) {
                    v = (link & 0xFFFF0) | (1 << cell);
                } else if (cell >= 4 && cell <= 7) {
                    const int32_t group = link & 0xF;
                    for (int g = 0; g < 4; ++g)
                        if (group == 1 << g) v = link ^ (1 << (4 + 4 * g + cell - 4));
                }
            }
            break;
        // A right press sets (max-min)/2+1, so 0..255 gives 128; a left drag raises the value one
        // unit per row moved up. A fader without both bounds does not move.
        case ParamboxControl::Fader:
            if (bounded) {
                if (right) {
                    v = (int64_t(*control.BoundMax()) - *control.BoundMin()) / 2 + 1;
                } else if (left) {
                    v -= dy;
                }
            }
            break;
    }
    // Max first, then min, so if a file's min exceeds its max the min wins.
    if (bounded) {
        v = std::min<int64_t>(v, *control.BoundMax());
        v = std::max<int64_t>(v, *control.BoundMin());
    }
    // Values not limited by bounds are still kept to 32 bits before the store.
    v = std::clamp<int64_t>(v, INT32_MIN, INT32_MAX);
    // Near the top or bottom edge the pointer is parked at the centre again, and the row is reset,
    // so the next pass measures motion from there and dragging never runs out of screen.
    if (CursorCaptured && (*mouseY < 10 || *mouseY > 470)) {
        input::SetCursorPos(CenterX, CenterY);
        *mouseY = CenterY;
    }
    // The control shows the same value that is written back to the show.
    control.SetValue(int(v));
    *bound = int32_t(v);
}

// The slide is replayed whether or not a file was chosen.
void ChoosePresetToSave() {
    char path[4096];
    if (platform::dialogs::ChooseFile("Saving Effect", "*.vfx", path, sizeof path)) WriteEffectPreset(path);
    playback::SlideChanged = 1;
}

void ChoosePresetToLoad() {
    char path[4096];
    if (platform::dialogs::ChooseFile("Loading Effect", "*.vfx", path, sizeof path)) ReadEffectPreset(path);
    playback::SlideChanged = 1;
}

// Step 5: the page's regions, in order; each "ready" region needs PanelAction -1 and no delay,
// so the first that acts keeps the later ones from acting in the same pass.
void HandleRegions(int x, int y, bool left, bool right) {
    const int s = Slide();
    const int number = EffectNumber();

    // Any nonzero state turns off; only 0 turns on.
    if (left && Ready() && In(x, y, 581, 638, 211, 267) && number != -1) {
        show::EffectEnabled[number] = show::EffectEnabled[number] == 0 ? 1 : 0;
        ui::PanelAction = EnabledLamp;
        ui::ActionDelay = 10;
    }
    // Left moves the window one parameter, right five, stopping at the end: 17 plus five gives 19.
    if ((left || right) && Ready() && In(x, y, 593, 613, 339, 379)) {
        ui::PanelAction = NextColumns;
        if (left) {
            if (ParamFirstShown < LastFirstShown) ++ParamFirstShown;
        } else {
            ParamFirstShown = std::min(ParamFirstShown + 5, LastFirstShown);
        }
        ui::ActionDelay = 10;
    }
    if ((left || right) && Ready() && In(x, y, 16, 36, 339, 379)) {
        ui::PanelAction = PreviousColumns;
        if (left) {
            if (ParamFirstShown > 0) --ParamFirstShown;
        } else {
            ParamFirstShown = std::max(ParamFirstShown - 5, 0);
        }
        ui::ActionDelay = 10;
    }
    // A single click on the preview queues a command letter, 'P' for left and 'S' for right; it
    // sets no action or delay, so later regions can still act in the same pass.
    if ((left || right) && Ready() && input::Clicks() == 1 && In(x, y, 9, 167, 9, 127)) {
        ui::PendingCommand = left ? 'P' : 'S';
    }
    if ((left || right) && Ready() && In(x, y, 281, 297, 161, 183)) StepEffect(NextEffect, left);
    if ((left || right) && Ready() && In(x, y, 167, 181, 161, 183)) StepEffect(PreviousEffect, left);
    if (Ready() && In(x, y, 549, 631, 13, 50)) {
        if (left) {
            // Only the action is set here; CarryOutAction writes the settings in the drawing pass.
            ui::PanelAction = SaveSettings;
            ui::ActionDelay = 10;
        } else if (right) {
            ui::PanelAction = SavePreset;
            ui::ActionDelay = 10;
            // Presets belong to an effect number with defaults: an empty slide has none to save.
            if (HasPreset()) ChoosePresetToSave();
        }
    }
    if (Ready() && In(x, y, 549, 631, 62, 99)) {
        if (left) {
            ui::PanelAction = LoadSettings;
            ui::ActionDelay = 10;
        } else if (right) {
            ui::PanelAction = LoadPreset;
            ui::ActionDelay = 10;
            if (HasPreset()) {
                ChoosePresetToLoad();
            } else {
                playback::SlideChanged = 1;
            }
        }
    }
    // Rows 72..99 overlap the load region; a press there loads, since loading sets PanelAction
    // first and this region then finds the page not ready.
    if (Ready() && In(x, y, 549, 631, 72, 187)) {
        if (left) {
            ui::PanelAction = ResetParams;
            ui::ActionDelay = 10;
        } else if (right) {
            ui::PanelAction = ResetRight;
            ui::ActionDelay = 10;
        }
    }
    // The columns edit the slide's tables, so they need a slide.
    if (s == -1) return;
    for (int c = 0; c < ParamboxColumns; ++c) {
        const int x0 = 67 + 104 * c;
        if (x < x0 || x > x0 + 82) continue;
        const int p = Param(c);
        // Right on a column's label row refills the sequence with the current shape on every pass
        // while held.
        if (right && In(x, y, x0, x0 + 82, 211, 227)) FillSequenceShape(p, SequenceShape);
        if (left && ui::PanelAction == -1 && In(x, y, x0, x0 + 82, 227, GraphBottom)) {
            // The row maps to 0..255 from the graph's base up: row 280 gives 0, row 254 gives 125,
            // and row 227 gives 256, held at 255. x - x0 picks sample 0..82.
            const int value = std::min((GraphBottom - y) * 256 / 53, 255);
            show::ParamSequence[s][p][x - x0] = uint8_t(value);
            // The code carries the column to the drawing pass, which labels the value and clears
            // the action; until then no further sample is painted.
            ui::PanelAction = GraphPainted + c;
            SensorAdjustLevel = value;
        }
        // Right on the graph advances the shape and fills with it, gated by the delay.
        if (right && Ready() && In(x, y, x0, x0 + 82, 227, GraphBottom)) {
            ++SequenceShape;
            FillSequenceShape(p, SequenceShape);
            ui::ActionDelay = 10;
        }
    }
}

void CopyLit(int x, int y, int w, int h) { DrawPanelRect(x, y, w, h, 0); }

void Message(const char* text) {
    screen::SetTextColors(80, 200, 220, -1, -1, -1);
    screen::DrawPanelText(40, 40, text, 0);
}

// Step 7 of the drawing: the pending action shows pressed and, for the drawing's own codes, is
// carried out.
void CarryOutAction() {
    const int action = ui::PanelAction;
    switch (action) {
        case NextColumns: CopyLit(592, 330, 30, 70); break;
        case PreviousColumns: CopyLit(15, 340, 30, 70); break;
        // The settings are written here, after the input pass queued the action.
        case SaveSettings:
            CopyLit(550, 12, 89, 48);
            Message("Saving Parameters");
            WriteSettings();
            break;
        case LoadSettings:
            CopyLit(550, 61, 89, 48);
            Message("Loading Parameters");
            ReadSettings();
            break;
        case ResetParams:
            CopyLit(540, 106, 89, 48);
            // Resetting needs a slide whose parameters can be reset.
            if (Slide() != -1) ResetSlideParameters();
            Message("Reset Parameters");
            break;
        case PreviousEffect:
            CopyLit(166, 160, 16, 24);
            ui::PanelRefresh = 1;
            break;
        case NextEffect:
            CopyLit(280, 160, 16, 24);
            ui::PanelRefresh = 1;
            break;
        case SavePreset:
            CopyLit(550, 12, 89, 48);
            Message("Saving Effect");
            break;
        case LoadPreset:
            CopyLit(550, 61, 89, 48);
            Message("Loading Effect");
            break;
        default:
            // A painted graph shows "Value =n" in place of that parameter's label for this pass,
            // then frees the page for the next sample.
            if (action >= GraphPainted && action < GraphPainted + ParamboxColumns) {
                std::snprintf(labels::ParamLabels[Param(action - GraphPainted)], labels::LabelBytes, "Value =%d",
                              SensorAdjustLevel);
                ui::PanelAction = -1;
            }
    }
}

// A quarter-size copy at (10,10): every fourth pixel of every fourth frame row, Width/4 by
// Height/4.
void DrawPreview() {
    for (int y = 0; y < screen::Height / 4; ++y) {
        const uint16_t* from = screen::FramePixels + y * 4 * screen::Width;
        uint16_t* to = screen::PanelPixels + (10 + y) * screen::Width + 10;
        for (int x = 0; x < screen::Width / 4; ++x) to[x] = from[x * 4];
    }
}

// Each sample draws a lit bar up from GraphBottom, value*50/256 rows high, so 255 gives 49 rows;
// the playing step is marked by a dotted line, every other row from 270 up to 242.
void DrawSequenceGraphs(int s) {
    for (int c = 0; c < ParamboxColumns; ++c) {
        const int p = Param(c);
        for (int k = 0; k <= 83; ++k) {
            const int h = show::ParamSequence[s][p][k] * 50 / 256;
            if (h > 0) CopyLit(66 + 104 * c + k, GraphBottom - h + 1, 1, h);
        }
        const int32_t step = modulation::ShownSequenceStep[p];
        if (step >= 0 && step < show::SequenceBytes) {
            const int x = 68 + 104 * c + step;
            for (int y = 270; y >= 242; y -= 2)
                if (x < screen::Width) screen::PanelPixels[y * screen::Width + x] = 0xFFFF;
        }
    }
}

// Controls are rebound on every draw, so they always edit the current slide and the shown
// parameters; the fader's range comes from the effect's catalogue entry, or 0..255 with no effect.
void DrawControls(int s) {
    const int id = EffectId();
    for (int c = 0; c < ParamboxColumns; ++c) {
        const int p = Param(c);
        ParamboxControl* column = &ParamboxControls[5 * c];

        ParamboxControl& sensor = column[SensorKnob];
        sensor.SetRange(false, 0, 8);
        sensor.Bind(&show::ParamSensor[s][p], &SensorMin, &SensorMax);
        if (show::ParamSensor[s][p] == show::Frequency) DrawSpectrumMeter(c);
        if (show::ParamSensor[s][p] == show::Oscillo) DrawScopeMeter(c);

        ParamboxControl& fader = column[ValueFader];
        const int32_t* min = id == -1 ? &NoEffectMin : &catalogue::ParamMin[id][p];
        const int32_t* max = id == -1 ? &NoEffectMax : &catalogue::ParamMax[id][p];
        fader.SetRange(true, *min, *max);
        fader.Bind(&show::ParamValue[s][p], min, max);

        column[ScaleKnob].SetRange(true, 0, 7);
        column[ScaleKnob].Bind(&show::ParamScale[s][p], &ScaleMin, &ScaleMax);
        column[SpeedKnob].SetRange(true, 0, 10);
        column[SpeedKnob].Bind(&show::ParamSpeed[s][p], &SpeedMin, &SpeedMax);
        column[LinkSelector].SetRange(false, 1, 7);
        column[LinkSelector].Bind(&show::ParamLink[s][p], nullptr, nullptr);

        const int pictures[5] = {0, 0, 2, 1, 0};  // knob strip, fader cap, knob strip, knob strip, unused
        for (int k = 0; k < 5; ++k) {
            // Each control is synced with its bound value before it is drawn.
            column[k].SetValue(*column[k].BoundValue());
            column[k].Draw(screen::PanelPixels, pictures[k]);
        }
    }
}

// The link text of a parameter: its group's name, or, with the mouse on one of the column's
// option cells, that option's name. Any other group value leaves the text as it was.
void RewriteTexts(int s) {
    static const char* const GroupNames[4] = {"Interactive", "Effects", "Gravity", "Synchro"};
    static const char* const OptionNames[4][4] = {{"Mouse X", "Mouse Y", "Mouse Bt 1", "Mouse Bt 2"},
                                                  {"Inverse", "Smooth", "PingPong", "PlayOnce"},
                                                  {" / 10", " / 2", " x 2", " x 8"},
                                                  {"Gen  A", "Gen  B", "Sync A", "Sync B"}};
    for (int c = 0; c < ParamboxColumns; ++c) {
        const int p = Param(c);
        const int32_t sensor = show::ParamSensor[s][p];
        // "%14.14s" right-aligns the name in 14 characters and cuts it there; an unknown sensor
        // mode gives blanks.
        std::snprintf(SensorTexts[p], ParamTextBytes, "%14.14s",
                      sensor >= 0 && sensor < show::SensorModeCount ? show::SensorModeNames[sensor] : "");
        int group = -1;
        for (int g = 0; g < 4; ++g)
            if ((show::ParamLink[s][p] & 0xF) == 1 << g) group = g;
        if (group == -1) continue;
        const int cell =
            ParamboxControlsCreated ? ParamboxControls[5 * c + LinkSelector].CellAt(ui::MouseX, ui::MouseY) : -1;
        std::snprintf(LinkTexts[p], ParamTextBytes, "%s", cell >= 4 ? OptionNames[group][cell - 4] : GroupNames[group]);
    }
}

void DrawTexts(int s) {
    screen::SetTextColors(200, 200, 200, -1, -1, -1);
    RewriteTexts(s);
    for (int c = 0; c < ParamboxColumns; ++c) {
        const int p = Param(c);
        screen::DrawPanelText(70 + 104 * c, 217, labels::ParamLabels[p], 1);
    }
    const int id = EffectId();
    char text[32];
    if (id != -1) {
        std::snprintf(text, sizeof text, "%d", id);
        screen::DrawPanelText(200, 164, text, 1);
        std::snprintf(text, sizeof text, "%.15s", catalogue::EffectNames[id]);
        screen::DrawPanelText(194, 176, text, 1);
    } else {
        screen::DrawPanelText(200, 164, "---", 1);
    }
    for (int c = 0; c < ParamboxColumns; ++c) {
        const int p = Param(c);
        screen::DrawPanelText(97 + 104 * c, 338, LinkTexts[p], 1);
        screen::DrawPanelText(72 + 104 * c, 406, SensorTexts[p], 1);
    }
}

}  // namespace

// Steps run in order: pick, release, edit, regions; LastPanelMouseY is stored last, so the next
// pass's dy is measured from the row this pass ended on, including a re-centring.
void HandleParamboxMouse() {
    // The page's opening creates the controls; a page shown without that step still gets them.
    CreateParamboxControls();
    ui::MouseX = input::MouseX();
    ui::MouseY = input::MouseY();
    int mouseX = ui::MouseX, mouseY = ui::MouseY;
    const bool left = input::Button(1), right = input::Button(3);
    const bool held = left || right;

    // A control is taken only on a hold with no action pending; the first control in index order
    // that contains the pointer wins.
    if (held && ui::PanelAction == -1 && ParamboxControlsCreated && Slide() != -1) {
        for (int i = 0; i < ParamboxControlCount; ++i) {
            if (ParamboxControls[i].Contains(mouseX, mouseY)) {
                ui::PanelAction = i;
                break;
            }
        }
    }
    // Letting go ends any action and gives the pointer back.
    if (!held) {
        ui::PanelAction = -1;
        ReleaseParamboxPointer();
    }
    if (held && ui::PanelAction >= 0 && ui::PanelAction < ParamboxControlCount && ParamboxControlsCreated)
        EditHeldControl(left, right, mouseX, &mouseY);

    HandleRegions(mouseX, mouseY, left, right);
    LastPanelMouseY = mouseY;
}

void ReleaseParamboxPointer() {
    if (!CursorCaptured) return;
    input::SetCursorPos(SavedCursorX, SavedCursorY);
    input::ShowCursor();
    CursorCaptured = 0;
}

void DrawParambox() {
    // Labels are cleared each pass, so only labels written during this pass are drawn.
    std::memset(labels::ParamLabels, 0, sizeof labels::ParamLabels);
    std::memcpy(screen::PanelPixels, banks::PanelBaseImage, sizeof banks::PanelBaseImage);
    playback::SkipEmptySlides = 0;

    // While the slide frame plays, the panel pointer aims at the scratch image; the real one is
    // restored before the preview is copied.
    PanelPixelsSaved = screen::PanelPixels;
    screen::PanelPixels = PanelScratchImage;
    playback::PlaySpeed = playback::PauseSpeed;
    PlaySlideFrame();
    screen::PanelPixels = PanelPixelsSaved;
    DrawPreview();

    const int s = Slide();
    if (s != -1) {
        DrawSequenceGraphs(s);
        if (ParamboxControlsCreated) DrawControls(s);
    }
    CarryOutAction();
    const int number = EffectNumber();
    // The enabled lamp is lit only when the state is exactly 1.
    if (number != -1 && show::EffectEnabled[number] == 1) CopyLit(580, 210, 59, 58);
    if (s != -1) DrawTexts(s);
}

void CreateParamboxControls() {
    // The flag makes later calls do nothing, so the opening and each input pass may both call
    // this.
    if (ParamboxControlsCreated) return;
    for (int c = 0; c < ParamboxColumns; ++c) {
        ParamboxControls[5 * c + SensorKnob].Init(ParamboxControl::Knob, 8, SensorKnobX[c], 419, 32, 32);
        ParamboxControls[5 * c + ValueFader].Init(ParamboxControl::Fader, 1, FaderX[c], 315, 16, 12);
        ParamboxControls[5 * c + ScaleKnob].Init(ParamboxControl::Knob, 8, ScaleKnobX[c], 285, 32, 32);
        ParamboxControls[5 * c + SpeedKnob].Init(ParamboxControl::Knob, 10, SpeedKnobX[c], 299, 32, 32);
        ParamboxControls[5 * c + LinkSelector].Init(ParamboxControl::Selector, 10, SelectorX[c], 353, 52, 40);
    }
    ParamboxControlsCreated = 1;
}

void DeleteParamboxControls() {
    // Each control returns to its default-constructed state.
    for (ParamboxControl& control : ParamboxControls) control = ParamboxControl{};
    ParamboxControlsCreated = 0;
}

// Returns the page to its start-up state, with no controls.
void ResetParambox() {
    ParamFirstShown = 0;
    SequenceShape = 0;
    CursorCaptured = 0;
    SavedCursorX = SavedCursorY = 0;
    LastPanelMouseY = 0;
    std::memset(SensorTexts, 0, sizeof SensorTexts);
    std::memset(LinkTexts, 0, sizeof LinkTexts);
    DeleteParamboxControls();
    PanelPixelsSaved = nullptr;
}

}  // namespace panel
