// The sequencer page skins and Data\STAGESKIN.INI.

#include "content.h"
#include "output.h"
#include "skins.h"
#include "panel/skinlayout.h"

namespace stagegen {
namespace {
using panel::skinlayout::Item;
using panel::skinlayout::Items;
namespace layout = panel::skinlayout;

// The skin's size in pixels. DrawText and FillRect check each pixel against it, so any part of an
// item past the frame is dropped.
constexpr int Width = 640, Height = 480;

// Glyphs of 5x7 dots for the skin's labels.
struct Glyph {
    char letter;
    // Seven strings of five characters, top row first. '#' sets a dot; any other character leaves
    // that pixel as it was.
    const char* rows[7];
};
// Holds only upper-case letters, digits and a few symbols. Lower case, space and anything else are
// not found.
const Glyph Font[] = {
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'G', {".####", "#....", "#....", "#.###", "#...#", "#...#", ".###."}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'J', {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", ".#.#.", ".#.#.", "..#.."}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"}},
    {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
    {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
    {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"####.", "....#", "....#", ".###.", "....#", "....#", "####."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {".###.", "#....", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "....#", ".###."}},
    {'<', {"...#.", "..#..", ".#...", "#....", ".#...", "..#..", "...#."}},
    {'>', {".#...", "..#..", "...#.", "....#", "...#.", "..#..", ".#..."}},
    {'^', {"..#..", ".###.", "#.#.#", "..#..", "..#..", "..#..", "..#.."}},
    {'|', {"..#..", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'/', {"....#", "....#", "...#.", "..#..", ".#...", "#....", "#...."}},
    {'+', {".....", "..#..", "..#..", "#####", "..#..", "..#..", "....."}},
    {'-', {".....", ".....", ".....", "#####", ".....", ".....", "....."}},
};

// A linear search; the first entry with the letter wins, and null means the character has no
// glyph.
const Glyph* FindGlyph(char c) {
    for (const Glyph& glyph : Font)
        if (glyph.letter == c) return &glyph;
    return nullptr;
}

// (x, y) is the top-left of the first glyph. Each character takes a 6-pixel cell, 5 dots and a
// gap, so "AB" at x 10 puts B's dots at 16..20. An unknown character still uses its cell and
// leaves a blank. The text must be null-terminated.
void DrawText(Picture& picture, int x, int y, const char* text, Rgb color) {
    for (int k = 0; text[k]; ++k) {
        const Glyph* glyph = FindGlyph(text[k]);
        if (!glyph) continue;
        for (int row = 0; row < 7; ++row)
            for (int column = 0; column < 5; ++column) {
                const int px = x + k * 6 + column, py = y + row;
                // Dots outside the frame are dropped one at a time, so a label that is partly off
                // the picture still draws the part that is visible.
                if (glyph->rows[row][column] == '#' && px >= 0 && px < Width && py >= 0 && py < Height)
                    picture.At(px, py) = color;
            }
    }
}

// Fills w by h pixels from (x, y), clipped to Width x Height; a zero or negative w or h draws
// nothing.
void FillRect(Picture& picture, int x, int y, int w, int h, Rgb color) {
    for (int py = y; py < y + h; ++py)
        for (int px = x; px < x + w; ++px)
            if (px >= 0 && px < Width && py >= 0 && py < Height) picture.At(px, py) = color;
}

// A face with a light top-left edge and a dark bottom-right one; pressed faces swap them.
void Bevel(Picture& picture, int x, int y, int w, int h, Rgb face, bool pressed) {
    // The edges are the face mixed 45% toward white and 55% toward black. The bottom and right
    // edges are drawn last, so the top-right and bottom-left corner pixels take their colour.
    const Rgb light = Mix(face, Bytes(255, 255, 255), 0.45), dark = Mix(face, Bytes(0, 0, 0), 0.55);
    FillRect(picture, x, y, w, h, face);
    FillRect(picture, x, y, w, 1, pressed ? dark : light);
    FillRect(picture, x, y, 1, h, pressed ? dark : light);
    FillRect(picture, x, y + h - 1, w, 1, pressed ? light : dark);
    FillRect(picture, x + w - 1, y, 1, h, pressed ? light : dark);
}

// The item's label, one or two lines where the layout puts them.
void Label(Picture& picture, const Item& item, Rgb color) {
    // Both lines are drawn every time; an empty line2 draws nothing because DrawText stops at its
    // first character.
    for (int line = 0; line < 2; ++line) {
        const layout::Rect at = layout::LabelRect(item, line);
        DrawText(picture, at.x, at.y, line == 0 ? item.line1 : item.line2, color);
    }
}

// The page's background: a dark blue-grey panel with a faint vertical shading.
void Backdrop(Picture& picture) {
    // A straight blend from (34, 38, 56) on the top row toward (18, 20, 32); the bottom row
    // reaches 479/480 of the way.
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) picture.At(x, y) = Mix(Bytes(34, 38, 56), Bytes(18, 20, 32), y / double(Height));
}

// Green at the bottom of a meter to red at the top.
Rgb MeterColor(double level) {
    // Two linear halves: level 0 is green, 0.5 yellow and 1 red. For example, level 0.75 mixes
    // yellow and red half and half.
    return level < 0.5 ? Mix(Bytes(20, 200, 40), Bytes(230, 220, 30), level * 2)
                       : Mix(Bytes(230, 220, 30), Bytes(230, 30, 20), (level - 0.5) * 2);
}

// lit selects the active look: buttons and icons are drawn pressed and coloured, lamps glow,
// meters show their ramp and help panes their title bar. Windows, displays and captions look the
// same in both skins.
void DrawItem(Picture& picture, const Item& item, bool lit) {
    const Rgb text = Bytes(230, 232, 240);
    switch (item.kind) {
        case layout::ButtonItem:
            Bevel(picture, item.x, item.y, item.w, item.h, lit ? Bytes(220, 140, 30) : Bytes(70, 78, 104), lit);
            Label(picture, item, lit ? Bytes(20, 16, 8) : text);
            break;
        case layout::IconItem:
            Bevel(picture, item.x, item.y, item.w, item.h, lit ? Bytes(40, 170, 220) : Bytes(58, 66, 90), lit);
            Label(picture, item, lit ? Bytes(10, 20, 30) : text);
            break;
        case layout::LampItem:
            FillRect(picture, item.x, item.y, item.w, item.h, lit ? Bytes(255, 60, 40) : Bytes(70, 20, 20));
            // A one-pixel highlight just inside the lamp's top edge.
            FillRect(picture, item.x + 1, item.y + 1, item.w - 2, 1, lit ? Bytes(255, 170, 150) : Bytes(100, 40, 40));
            // Lamps less than 11 pixels high carry no label.
            if (item.h >= 11) Label(picture, item, lit ? Bytes(40, 0, 0) : Bytes(200, 140, 140));
            break;
        case layout::WindowItem:
            FillRect(picture, item.x - 1, item.y - 1, item.w + 2, item.h + 2, Bytes(120, 130, 170));
            FillRect(picture, item.x, item.y, item.w, item.h, Bytes(0, 0, 0));
            break;
        case layout::DisplayItem:
            FillRect(picture, item.x, item.y, item.w, item.h, Bytes(90, 100, 140));
            FillRect(picture, item.x + 1, item.y + 1, item.w - 2, item.h - 2, Bytes(10, 12, 26));
            break;
        case layout::HelpItem:
            // The help texts: a pale title on the dark bar above the first line's cell, dark navy
            // lines on the light page below it.
            FillRect(picture, item.x, item.y, item.w, item.h, Bytes(120, 130, 170));
            if (lit) {
                // bar is the row where the light page starts, one line pitch below the help
                // title's row. The dark strip runs from just inside the top border down to it, and
                // the light page from it to just inside the bottom border. If bar falls outside
                // the item, one fill gets a non-positive height and draws nothing.
                const int bar = layout::HelpTitleY + layout::HelpLinePitch;
                FillRect(picture, item.x + 1, item.y + 1, item.w - 2, bar - item.y - 1, Bytes(24, 34, 84));
                FillRect(picture, item.x + 1, bar, item.w - 2, item.y + item.h - 1 - bar, Bytes(236, 238, 246));
            } else {
                FillRect(picture, item.x + 1, item.y + 1, item.w - 2, item.h - 2, Bytes(0, 0, 0));
            }
            break;
        case layout::MeterItem:
            for (int row = 0; row < item.h; ++row) {
                // The top row is level 1 (red) and the bottom row level 0 (green). For example, h
                // 5 gives levels 1, 0.75, 0.5, 0.25 and 0 from top to bottom.
                const double level = 1.0 - row / double(item.h - 1);
                FillRect(picture, item.x, item.y + row, item.w, 1, lit ? MeterColor(level) : Bytes(8, 10, 16));
            }
            break;
        case layout::CaptionItem:
            DrawText(picture, item.x, item.y, item.line1, Bytes(150, 170, 220));
            break;
    }
}

}  // namespace

// One skin: every item of the layout, lit or not, and the Sequencer Line's 17 slide cells.
Picture SequencerSkin(bool lit) {
    // Layers go in order: the backdrop, the layout's items in list order, the slide cells, then
    // the step buttons. Where they overlap, later layers paint over earlier ones.
    Picture picture(Width, Height);
    Backdrop(picture);
    for (const Item& item : Items) DrawItem(picture, item, lit);
    for (int k = 1; k <= 17; ++k) {
        // Cell k sits at x 16 + 32k, so the cells run from x 48 for k 1 to x 560 for k 17. Each is
        // 32 by 32 at y 343 and has no label.
        const Item cell = {16 + 32 * k, 343, 32, 32, layout::ButtonItem, "", ""};
        DrawItem(picture, cell, lit);
    }
    // The Text tab's settings page: its step buttons, pressed in the lit skin while a click steps
    // a row. The normal skin shows only their arrows, since the window is black on other tabs.
    for (int row = 0; row < layout::StepRows; ++row) {
        // Rows stack straight down from StepTop, one button size apart, so row 2 starts at StepTop
        // + 2 x StepSize.
        const int y = layout::StepTop + layout::StepSize * row;
        const Item down = {layout::StepDownX, y, layout::StepSize, layout::StepSize, layout::ButtonItem, "<", ""};
        const Item up = {layout::StepUpX, y, layout::StepSize, layout::StepSize, layout::ButtonItem, ">", ""};
        // The lit skin draws each pair as full pressed buttons. The normal skin draws only the "<"
        // and ">" labels, straight over whatever lies beneath.
        if (lit) {
            DrawItem(picture, down, true);
            DrawItem(picture, up, true);
        } else {
            Label(picture, down, Bytes(150, 170, 220));
            Label(picture, up, Bytes(150, 170, 220));
        }
    }
    return picture;
}

void MakePanelSkins() {
    // The unlit skin first and the lit one second, the same order the ini lists them in.
    WriteJpeg("Data\\skin.jpg", SequencerSkin(false), SkinQuality);
    WriteJpeg("Data\\skin2.jpg", SequencerSkin(true), SkinQuality);
    // Counters in white on a dark blue; Sequencer Line numbers in black on a pale yellow.
    const char ini[] = "Data\\skin.jpg\nData\\skin2.jpg\n255,255,255\n20,24,60\n0,0,0\n255,240,160\n";
    // sizeof ini - 1 leaves out the terminating null, so the file ends with the last newline.
    Write("Data\\STAGESKIN.INI", ini, sizeof ini - 1);
}

}  // namespace stagegen
