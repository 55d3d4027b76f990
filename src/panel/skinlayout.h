#pragma once

// Where the panel skins draw their buttons, frames, zones and captions, and where the page drawing
// writes its texts and bars. The skin generator draws both pages from these tables, the tests
// click at the sequencer page's rectangles and check that no label of the skin lies under a text
// or a bar of the page.
namespace panel::skinlayout {

struct Rect {
    int x, y, w, h;
};

constexpr bool Overlap(const Rect& a, const Rect& b) {
    return a.w > 0 && a.h > 0 && b.w > 0 && b.h > 0 && a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h &&
           b.y < a.y + a.h;
}

// The skins' lettering: glyphs of 5x7 dots on a 6-pixel pitch.
constexpr int GlyphPitch = 6, GlyphWidth = 5, GlyphHeight = 7, LineGap = 2;

constexpr int Length(const char* text) {
    int n = 0;
    while (text[n]) ++n;
    return n;
}
constexpr int TextWidth(const char* text, int scale = 1) {
    return text[0] ? ((Length(text) - 1) * GlyphPitch + GlyphWidth) * scale : 0;
}

// Cell heights of the page fonts: slot 0 (16 pixels) for the counters and the help box, slot 1
// (8 pixels) for the bank name and the Parambox texts, slot 3 as the Text tab sets it (at most 9).
constexpr int Slot0Height = 16, Slot1Height = 8, Slot3Height = 9;

enum ItemKind {
    ButtonItem,   // a face with its label; the lit skin shows it pressed
    LampItem,     // a small lamp; the lit skin shows it lit
    IconItem,     // a tab icon; lit when its tab is chosen, dimmed when unusable
    WindowItem,   // a black window in a frame
    DisplayItem,  // a dark field the page writes a counter into; the same in both skins, since
                  // the page lights it on every pass
    HelpItem,     // the help box: a black window, in the lit skin a dark title bar over a light page
    MeterItem,    // a meter zone: dark in the normal skin, a green-to-red gradient in the lit one
    CaptionItem,  // a text on the page, no frame
};

struct Item {
    int x, y, w, h;
    ItemKind kind;
    const char* line1;  // label, upper case; "" for none
    const char* line2;
    int labelTop = -1;  // the label's first row, where the page writes a text in the middle; -1 centred
};

// The rectangle the label's line (0 or 1) takes on the skin; empty for no label.
constexpr Rect LabelRect(const Item& item, int line) {
    const char* text = line == 0 ? item.line1 : item.line2;
    if (!text[0]) return {item.x, item.y, 0, 0};
    if (item.kind == CaptionItem) return {item.x, item.y, TextWidth(text), GlyphHeight};
    const bool two = item.line2[0] != 0;
    const int top = item.labelTop >= 0 ? item.labelTop
                                       : item.y + (item.h - (two ? 2 * GlyphHeight + LineGap : GlyphHeight)) / 2;
    return {item.x + (item.w - TextWidth(text)) / 2, top + line * (GlyphHeight + LineGap), TextWidth(text),
            GlyphHeight};
}

// Places of the sequencer page's texts and bars.
constexpr int CounterRowY = 396;
constexpr int TimerX = 330, SlideCounterX = 162, DurationX = 434, SpeedX = 576, EffectNumberX = 510;
constexpr int SequencerTextX = 56, SequencerTextY = 352, SequencerCellPitch = 32, SequencerCells = 17;
constexpr int HelpTextX = 419, HelpTitleY = 273, HelpLinePitch = 15;
constexpr Rect HelpBox = {386, 258, 235, 84};
constexpr int TimelineX = 10, TimelineW = 610, TimelineY = 382, TimelineRows = 3;
constexpr Rect SpectrumBars = {42, 262, 195, 66};  // 64 bands of 3 pixels from row 326 upward
constexpr Rect ScopeTrace = {40, 265, 196, 65};    // rows 329 - 64 .. 329
constexpr Rect InputCounterDisplay = {440, 177, 40, 31}, BrowserCounterDisplay = {590, 177, 40, 31};
constexpr Rect BankDisplay = {500, 178, 56, 22};
constexpr int BankNameX = 504, BankNameY = 180;
constexpr int TextTabX = 367, TextTabY = 48, TextTabRows = 8, TextTabPitch = 16;
constexpr Rect TextTabLines = {TextTabX, TextTabY, 96, TextTabPitch * (TextTabRows - 1) + Slot3Height};

struct Area {
    Rect rect;
    const char* what;
};

// Every rectangle where the sequencer page writes a text or draws a bar or a picture of its own.
// Widths are those of the longest text each place shows, measured in the page fonts, and never
// less than the fonts' average width (6 pixels in slot 0, 5 in slot 1) a character.
constexpr Area DrawnAreas[] = {
    {{5, 5, 320, 240}, "preview"},
    {{345, 40, 131, 131}, "effect-input window"},
    {{500, 40, 131, 131}, "resource browser and path window"},
    {TextTabLines, "Text tab lines and settings"},
    {{350, 40, 120, 128}, "Text tab font list"},
    {{SequencerTextX, SequencerTextY, SequencerCellPitch * (SequencerCells - 1) + 20, Slot0Height},
     "Sequencer Line effect numbers"},
    {{TimelineX, TimelineY, TimelineW, TimelineRows}, "timeline"},
    {{HelpTextX, HelpTitleY, HelpBox.x + HelpBox.w - HelpTextX, 3 * HelpLinePitch + Slot0Height},
     "help lines and the Playing marquee"},
    {SpectrumBars, "spectrum bars"},
    {ScopeTrace, "oscilloscope"},
    {{263, 269, 18, 59}, "bass meter, peak and gain mark"},
    {{296, 269, 18, 59}, "medium meter, peak and gain mark"},
    {{329, 269, 17, 59}, "treble meter, peak and gain mark"},
    {{362, 270, 16, 58}, "input level"},
    {{TimerX, CounterRowY, 87, Slot0Height}, "timer (up to the Play/Pause button's edge)"},
    {{SlideCounterX, CounterRowY, 26, Slot0Height}, "current slide"},
    {{DurationX, CounterRowY, 60, Slot0Height}, "duration"},
    {{EffectNumberX, CounterRowY, 60, Slot0Height}, "effect number"},
    {{SpeedX, CounterRowY, 46, Slot0Height}, "general speed"},
    {{450, 180, 26, Slot0Height}, "first input shown"},
    {{600, 180, 26, Slot0Height}, "first browser entry"},
    {{BankNameX, BankNameY, BankDisplay.x + BankDisplay.w - BankNameX, Slot1Height}, "bank name"},
};

constexpr Item Items[] = {
    // Windows: preview, effect-input window, resource browser, help box.
    {4, 4, 322, 242, WindowItem, "", ""},
    {345, 40, 131, 131, WindowItem, "", ""},
    {500, 40, 130, 130, WindowItem, "", ""},
    {HelpBox.x, HelpBox.y, HelpBox.w, HelpBox.h, HelpItem, "", ""},
    // The counters under the effect-input window and the browser, and the bank name.
    {InputCounterDisplay.x, InputCounterDisplay.y, InputCounterDisplay.w, InputCounterDisplay.h, DisplayItem, "", ""},
    {BrowserCounterDisplay.x, BrowserCounterDisplay.y, BrowserCounterDisplay.w, BrowserCounterDisplay.h, DisplayItem,
     "", ""},
    {BankDisplay.x, BankDisplay.y, BankDisplay.w, BankDisplay.h, DisplayItem, "", ""},
    {BankDisplay.x, BankDisplay.y + BankDisplay.h + 1, 0, 0, CaptionItem, "BANK", ""},
    // Arrows of the effect-input window and the browser. The browser's down arrow starts right of
    // the bank name's field, which the page lights on every pass, with a gap for the JPEG's blur.
    {390, 7, 40, 31, ButtonItem, "^", ""},
    {390, 177, 40, 31, ButtonItem, "V", ""},
    {547, 7, 40, 31, ButtonItem, "^", ""},
    {BankDisplay.x + BankDisplay.w + 2, 177, 29, 31, ButtonItem, "V", ""},
    // Tab icons.
    {348, 210, 32, 29, IconItem, "TEX", ""},
    {384, 210, 32, 29, IconItem, "BACK", ""},
    {420, 210, 32, 29, IconItem, "MOVIE", ""},
    {456, 210, 32, 29, IconItem, "CAM", ""},
    {493, 210, 32, 29, IconItem, "BUMP", ""},
    {528, 210, 32, 29, IconItem, "3D", ""},
    {563, 210, 32, 29, IconItem, "TEXT", ""},
    {598, 210, 32, 29, IconItem, "COLOR", ""},
    // The spectrum and oscilloscope, the sensors and the input meter, their lamps above.
    {38, 260, 202, 72, MeterItem, "", ""},
    {256, 260, 32, 11, LampItem, "BASS", ""},
    {288, 260, 32, 11, LampItem, "MED", ""},
    {320, 260, 32, 11, LampItem, "TREB", ""},
    {352, 260, 32, 8, LampItem, "", ""},
    {257, 271, 30, 63, MeterItem, "", ""},
    {289, 271, 30, 63, MeterItem, "", ""},
    {321, 271, 30, 63, MeterItem, "", ""},
    {353, 271, 31, 63, MeterItem, "", ""},
    // The Sequencer Line: the two scroll arrows and the 17 slide cells between them.
    {16, 343, 32, 32, ButtonItem, "<", ""},
    {592, 343, 32, 32, ButtonItem, ">", ""},
    // Command Pattern: random order, first, back 4, back 1, two blanks, on 1, on 4, last.
    {3, 389, 32, 32, ButtonItem, "RND", ""},
    {38, 389, 32, 32, ButtonItem, "|<", ""},
    {73, 389, 32, 32, ButtonItem, "<<", "4"},
    {108, 389, 32, 32, ButtonItem, "<", "1"},
    {213, 389, 32, 32, ButtonItem, ">", "1"},
    {248, 389, 32, 32, ButtonItem, ">>", "4"},
    {283, 389, 32, 32, ButtonItem, ">|", ""},
    // Play/Pause and the effect preset button carry the timer and the effect number in their
    // middle, so their labels sit below.
    {320, 392, 97, 31, ButtonItem, "PLAY/PAUSE", "", CounterRowY + Slot0Height + 1},
    {503, 388, 56, 33, ButtonItem, "PRESET", "", CounterRowY + Slot0Height + 1},
    // The button row.
    {35, 431, 32, 32, ButtonItem, "FULL", "SCRN"},
    {70, 431, 32, 32, ButtonItem, "PARAM", "BOX"},
    {105, 431, 32, 32, ButtonItem, "CUT", ""},
    {141, 431, 32, 32, ButtonItem, "COPY", ""},
    {176, 431, 32, 32, ButtonItem, "PASTE", ""},
    {211, 431, 32, 32, ButtonItem, "CLEAR", "ALL"},
    {246, 431, 32, 32, ButtonItem, "UNDO", ""},
    {281, 431, 32, 32, ButtonItem, "SOUND", "ON/OF"},
    {316, 431, 32, 32, ButtonItem, "LOAD", "PTRN"},
    {351, 431, 32, 32, ButtonItem, "SAVE", "PTRN"},
    {425, 431, 32, 32, ButtonItem, "DUR", "-"},
    {460, 431, 32, 32, ButtonItem, "DUR", "+"},
    {495, 431, 32, 32, ButtonItem, "FX", "-"},
    {531, 431, 32, 32, ButtonItem, "FX", "+"},
    // The left speed button raises the speed number, which slows the show down (the counter then
    // shows "- 01"); the right one speeds it up.
    {570, 431, 32, 32, ButtonItem, "SPEED", "-"},
    {605, 431, 32, 32, ButtonItem, "SPEED", "+"},
    {102, 463, 36, 12, LampItem, "TXT", ""},
    // Captions.
    {140, 465, 0, 0, CaptionItem, "TEXTS FOLLOW", ""},
    {426, 421, 0, 0, CaptionItem, "DURATION", ""},
    {496, 421, 0, 0, CaptionItem, "EFFECT NUMBER", ""},
    {592, 421, 0, 0, CaptionItem, "SPEED", ""},
    {36, TimelineY - GlyphHeight, 0, 0, CaptionItem, "COMMAND PATTERN", ""},
    {20, 333, 0, 0, CaptionItem, "SEQUENCER LINE", ""},
    {438, 16, 0, 0, CaptionItem, "INPUTS", ""},
    {590, 16, 0, 0, CaptionItem, "MEDIA", ""},
};

// The Text tab's settings page: a step button at either end of each of its eight rows, down at
// the left and up at the right.
constexpr int StepRows = 8, StepDownX = 343, StepUpX = 465, StepTop = 43, StepSize = 16;

// The Parambox page: five columns of controls, 104 pixels apart.
namespace parambox {

constexpr int Columns = 5, ColumnPitch = 104;

// A rectangle repeated in each column. The knobs and faders of the later columns sit up to two
// pixels left of the 104-pixel pitch, so their rectangles start two pixels early.
struct ColumnArea {
    Rect rect;  // in column 0
    int columns;  // 1 for a rectangle of its own
    const char* what;
};
constexpr Rect InColumn(const ColumnArea& area, int c) {
    return {area.rect.x + c * ColumnPitch, area.rect.y, area.rect.w, area.rect.h};
}

// Where the page writes its texts and draws its controls, meters and bars.
constexpr ColumnArea DrawnAreas[] = {
    {{10, 10, 160, 120}, 1, "preview"},
    {{40, 40, 110, 16}, 1, "messages"},
    {{200, 164, 24, 8}, 1, "effect id"},
    {{194, 176, 80, 8}, 1, "effect name"},
    {{70, 217, 80, 8}, Columns, "parameter labels"},
    {{66, 228, 84, 53}, Columns, "sequence graphs, step markers and column meters"},
    {{97, 338, 56, 8}, Columns, "link texts"},
    {{72, 406, 70, 8}, Columns, "sensor names"},
    {{91, 419, 34, 32}, Columns, "sensor knob"},
    {{68, 315, 18, 82}, Columns, "value fader"},
    {{61, 285, 34, 32}, Columns, "scale knob"},
    {{112, 299, 32, 32}, Columns, "speed knob"},
    {{96, 353, 60, 38}, Columns, "link selector"},
};

enum CaptionStyle {
    TitleCaption,     // twice the size, bright
    PlainCaption,     // on the page
    ButtonCaption,    // on a button face, dark while the button is pressed
    LampCaption,      // on the enabled lamp, bright while it is lit
};

struct Caption {
    int x, y;
    const char* text;
    CaptionStyle style;
    int columns;  // 1 for a caption of its own, else repeated in each column
};

constexpr int CaptionScale(const Caption& caption) { return caption.style == TitleCaption ? 2 : 1; }

constexpr Caption Captions[] = {
    {190, 14, "PARAMBOX", TitleCaption, 1},
    {190, 148, "EFFECT", PlainCaption, 1},
    {556, 48, "L:ALL R:FX", ButtonCaption, 1},
    {556, 94, "L:ALL R:FX", ButtonCaption, 1},
    {470, 168, "LEFT: SETTINGS", PlainCaption, 1},
    {470, 178, "RIGHT: PRESET .VFX", PlainCaption, 1},
    {586, 256, "ENABLE", LampCaption, 1},
    {114, 290, "SPEED", PlainCaption, Columns},
    {79, 453, "SENSOR", PlainCaption, Columns},
};

constexpr Rect CaptionRect(const Caption& caption, int c) {
    return {caption.x + c * ColumnPitch, caption.y, TextWidth(caption.text, CaptionScale(caption)),
            GlyphHeight * CaptionScale(caption)};
}

}  // namespace parambox

}  // namespace panel::skinlayout
