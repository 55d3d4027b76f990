#pragma once

// Where the sequencer page's skin draws its buttons, frames and zones: the rectangles the page
// lights, restores or dims, and the windows and zones around them. The skin generator draws the
// page from this table and the tests click at its rectangles' centres.
namespace panel::skinlayout {

enum ItemKind {
    ButtonItem,  // a face with its label; the lit skin shows it pressed
    LampItem,    // a small lamp; the lit skin shows it lit
    IconItem,    // a tab icon; lit when its tab is chosen, dimmed when unusable
    WindowItem,  // a black window in a frame
    MeterItem,   // a meter zone: dark in the normal skin, a green-to-red gradient in the lit one
    CaptionItem, // a text on the page, no frame
};

struct Item {
    int x, y, w, h;
    ItemKind kind;
    const char* line1;  // label, upper case; "" for none
    const char* line2;
};

constexpr Item Items[] = {
    // Windows: preview, effect-input window, resource browser, help box, the counters.
    {4, 4, 322, 242, WindowItem, "", ""},
    {345, 40, 131, 131, WindowItem, "", ""},
    {500, 40, 130, 130, WindowItem, "", ""},
    {387, 259, 234, 83, WindowItem, "", ""},
    // Arrows of the effect-input window and the browser.
    {390, 7, 40, 31, ButtonItem, "^", ""},
    {390, 177, 40, 31, ButtonItem, "V", ""},
    {547, 7, 40, 31, ButtonItem, "^", ""},
    {547, 177, 40, 31, ButtonItem, "V", ""},
    {500, 175, 37, 21, ButtonItem, "BANK", ""},
    // Tab icons.
    {348, 210, 32, 29, IconItem, "TEX", ""},
    {384, 210, 32, 29, IconItem, "BACK", ""},
    {420, 210, 32, 29, IconItem, "MOVIE", ""},
    {456, 210, 32, 29, IconItem, "CAM", ""},
    {493, 210, 32, 29, IconItem, "BUMP", ""},
    {528, 210, 32, 29, IconItem, "3D", ""},
    {563, 210, 32, 29, IconItem, "TEXT", ""},
    {598, 210, 32, 29, IconItem, "COLOR", ""},
    // Sensors and the input meter, their lamps above.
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
    {320, 392, 97, 31, ButtonItem, "PLAY/PAUSE", ""},
    {503, 388, 56, 33, ButtonItem, "EFFECT", "PRESET"},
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
    {570, 431, 32, 32, ButtonItem, "SPEED", "+"},
    {605, 431, 32, 32, ButtonItem, "SPEED", "-"},
    {102, 463, 36, 12, LampItem, "TXT", ""},
    // Captions.
    {140, 465, 0, 0, CaptionItem, "TEXTS FOLLOW", ""},
    {426, 421, 0, 0, CaptionItem, "DURATION", ""},
    {496, 421, 0, 0, CaptionItem, "EFFECT NUMBER", ""},
    {592, 421, 0, 0, CaptionItem, "SPEED", ""},
    {36, 378, 0, 0, CaptionItem, "COMMAND PATTERN", ""},
    {20, 333, 0, 0, CaptionItem, "SEQUENCER LINE", ""},
    {438, 16, 0, 0, CaptionItem, "INPUTS", ""},
    {590, 16, 0, 0, CaptionItem, "MEDIA", ""},
};

}  // namespace panel::skinlayout
