/*
 * Draws and edits the Text tab's four editor pages for one line of the current text slide, the
 * line Line() picks from playback::TextSlide and ui::SelectedTextLine. DrawTextTabPage sets the
 * page font in slot 3, draws the path window on every page, and then draws the list, settings,
 * font or colour panel of the page asked for. TextTabAction turns a click (code 81 is the left
 * button, any other code counts as the right) into edits of that line, and sets ui::PanelRefresh
 * so the next drawing pass shows them. All drawing writes into screen::PanelPixels with rows W
 * pixels wide, and panels are wiped by copying back from banks::PanelCleanImage.
 */
#include "panel/texttab.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "effects/kit/sprites.h"
#include "engine/assets.h"
#include "engine/banks.h"
#include "engine/playback.h"
#include "engine/screen.h"
#include "engine/show.h"
#include "engine/textlayer.h"
#include "engine/textline.h"
#include "panel/pagestate.h"
#include "platform/dialogs/dialogs.h"

namespace panel::texttab {

// The path preset that settings row 0 applies; left-button steps keep it within 0..10, and Reset
// sets it back to 0.
int32_t TextPathPreset = 0;
// Index of the first font name the font page shows; the PREVIOUS and NEXT rows of page 2 scroll it
// by one.
int32_t FontListFirst = 0;

namespace {

using screen::DrawPanelText;
using screen::EnumerateFonts;
using screen::FontList;
using screen::SetFont;
using screen::SetTextColors;

// Row width of PanelPixels and PanelCleanImage, so every pixel index below is y * W + x.
constexpr int W = 640;
constexpr int PageSlot = 3;  // the font slot every page text uses

// The line the pages show and edit: the selected line of the text slide, both held to their
// arrays whatever a file or a stray value put there.
TextLine& Line() {
    const int slide = std::clamp(playback::TextSlide, 0, show::SlideRows - 1);
    const int line = std::clamp(ui::SelectedTextLine, 0, show::TextLinesPerSlide - 1);
    return show::SlideTexts[slide][line];
}

// Modes that show point A and the A-B line; every other mode shows point B alone.
bool TwoPointMode(int32_t mode) {
    return mode == 0 || mode == 4 || mode == 10 || mode == 14 || mode == 15 || mode == 16;
}

// Both ends are inclusive, so the window is 127 by 127 pixels. Plus writes one pixel beyond the
// point, so a point that passes stays within x 500..628 and y 40..168, inside the area
// DrawPathWindow clears.
bool InPathWindow(const int32_t point[2]) {
    return point[0] >= 501 && point[0] <= 627 && point[1] >= 41 && point[1] <= 167;
}

// Draws a five-pixel cross with no bounds check of its own, so each caller tests the point with
// InPathWindow first.
void Plus(const int32_t point[2], uint16_t colour) {
    const int x = point[0], y = point[1];
    uint16_t* p = screen::PanelPixels;
    p[y * W + x] = p[y * W + x - 1] = p[y * W + x + 1] = p[(y - 1) * W + x] = p[(y + 1) * W + x] = colour;
}

void NormalColors() {
    SetTextColors(TextColorB.r, TextColorB.g, TextColorB.b, BackColorB.r, BackColorB.g, BackColorB.b);
}
// Swaps the text and back colours; used to mark the selected line and the line's current font.
void InvertedColors() {
    SetTextColors(BackColorB.r, BackColorB.g, BackColorB.b, TextColorB.r, TextColorB.g, TextColorB.b);
}

// Both corners are inclusive: for x 345..484, each row copies 140 pixels, or 280 bytes.
void RestoreFromClean(int x0, int y0, int x1, int y1) {
    for (int y = y0; y <= y1; ++y)
        std::memcpy(screen::PanelPixels + y * W + x0, banks::PanelCleanImage + y * W + x0, size_t(x1 - x0 + 1) * 2);
}

// A text field copied with a bound, so a record from a file without its terminator is read no
// further than its field.
template <size_t N>
void Bounded(char (&to)[N], const char* from, size_t field) {
    // Reads at most the smaller of the source field and N - 1 bytes, which leaves room for the
    // terminator.
    const size_t length = strnlen(from, std::min(field, N - 1));
    std::memcpy(to, from, length);
    to[length] = '\0';
}

// A float's whole part for display; values from a file that are out of range or not a number
// show as the nearest int or 0.
int WholePart(float v) {
    // Only NaN compares unequal to itself.
    if (!(v == v)) return 0;
    // The bounds sit inside the int range (about 2.147e9), so the cast always has a defined
    // result.
    return static_cast<int>(std::clamp(v, -2.0e9f, 2.0e9f));
}

// Modes outside 0..16 get nullptr, and DrawPathWindow then loads no picture.
const char* PathPicture(int32_t mode) {
    switch (mode) {
        case 0: case 1: case 4: case 10: return "Data\\position.jpg";
        case 2: case 8: return "Data\\rndv.jpg";
        case 3: case 9: return "Data\\rndh.jpg";
        case 5: case 6: case 7: case 11: case 12: case 13: return "Data\\circle.jpg";
        case 14: case 15: case 16: return "Data\\scrolling.jpg";
        default: return nullptr;
    }
}

void DrawLineList() {
    RestoreFromClean(345, 40, 484, 209);
    const int slide = std::clamp(playback::TextSlide, 0, show::SlideRows - 1);
    for (int n = 0; n < 8; ++n) {
        char text[16];
        char whole[1024];
        Bounded(whole, show::SlideTexts[slide][n].Text, sizeof whole);
        // Right-aligns and cuts to 13 characters: "HELLO" shows as eight spaces and HELLO.
        std::snprintf(text, sizeof text, "%13.13s", whole);
        // A selection of 8 or more matches no row and highlights none.
        if (n == ui::SelectedTextLine) InvertedColors();
        else NormalColors();
        // Rows are 16 pixels apart from y 48, the same pitch TextTabAction reads back: a click at
        // y 48 gives (48 - 40) / 16 = row 0.
        DrawPanelText(367, 48 + 16 * n, text, PageSlot);
    }
}

void DrawPathWindow() {
    TextLine& line = Line();
    NormalColors();
    if (const char* picture = PathPicture(line.Mode)) LoadAsset(-1, picture, TextureAsset, false);
    // Clears x 500..630 by y 40..170 to black, then puts the 128 by 128 preview texture at (501,
    // 42).
    for (int y = 40; y <= 170; ++y) std::memset(screen::PanelPixels + y * W + 500, 0, 131 * 2);
    for (int y = 0; y < 128; ++y)
        std::memcpy(screen::PanelPixels + (42 + y) * W + 501, banks::PreviewTextures[0] + y * 128, 128 * 2);
    // The marks of all eight lines go down first in their dim colours; this line's marks, drawn
    // next in 0x000F, then sit on top.
    DrawTextPaths();
    const bool twoPoints = TwoPointMode(line.Mode);
    if (twoPoints && InPathWindow(line.PanelA)) {
        Plus(line.PanelA, 0x000F);
        DrawPanelText(line.PanelA[0], line.PanelA[1], "A", PageSlot);
    }
    if (InPathWindow(line.PanelB)) {
        Plus(line.PanelB, 0x000F);
        DrawPanelText(line.PanelB[0], line.PanelB[1], "B", PageSlot);
    }
    if (twoPoints && InPathWindow(line.PanelA) && InPathWindow(line.PanelB))
        sprites::DrawLine16(screen::PanelPixels, line.PanelA[0], line.PanelA[1], line.PanelB[0], line.PanelB[1], 0xFFFF);
}

// Row labels follow the mode. Modes 2..13 show NBR CHAR and SPEED, modes 15 and 16 show AMPLITUDE
// and FREQUENCY, and the rest show SPEED and BOUNDARY. For example, mode 15 gives rows 5 and 7 as
// "AMPLITUDE" and "FREQUENCY".
void DrawSettings() {
    RestoreFromClean(345, 40, 484, 209);
    const TextLine& line = Line();
    const int mode = line.Mode;
    const bool counts = mode >= 2 && mode <= 13, sine = mode == 15 || mode == 16;
    char rows[8][40];
    std::snprintf(rows[0], sizeof rows[0], "PATH-%2.2d", TextPathPreset);
    // A mode outside the name table shows the name of mode 0.
    std::snprintf(rows[1], sizeof rows[1], "%.13s", TextModeNames[mode >= 0 && mode < TextModeCount ? mode : 0]);
    std::snprintf(rows[2], sizeof rows[2], counts ? "NBR CHAR  %3.3d" : "SPEED %3.3d", WholePart(line.Speed));
    std::snprintf(rows[3], sizeof rows[3], "FONT H %3.2d", line.FontHeight);
    std::snprintf(rows[4], sizeof rows[4], "FONT W %3.2d", line.FontWidth);
    if (sine) {
        std::snprintf(rows[5], sizeof rows[5], "AMPLITUDE %3.3d", WholePart(line.SpaceH));
    } else {
        std::snprintf(rows[5], sizeof rows[5], "SPACE H %3.2f", static_cast<double>(line.SpaceH));
    }
    std::snprintf(rows[6], sizeof rows[6], "SPACE W %3.2f", static_cast<double>(line.SpaceW));
    std::snprintf(rows[7], sizeof rows[7], sine ? "FREQUENCY %3.3d" : counts ? "SPEED %3.3d" : "BOUNDARY  %3.3d",
                  line.Boundary);
    NormalColors();
    for (int r = 0; r < 8; ++r) DrawPanelText(367, 48 + 16 * r, rows[r], PageSlot);
}

// Lists up to 15 names, 7 pixels apart from y 47, between PREVIOUS at y 40 and NEXT at y 159.
// TextTabAction reads clicks as (y - 40) / 7: y 47 is row 1, the first name, and y 159 is row 17,
// NEXT. The name equal to the line's FontName is inverted.
void DrawFonts() {
    // The font list is enumerated again on each draw of this page.
    EnumerateFonts();
    const TextLine& line = Line();
    char face[sizeof line.FontName + 1];
    Bounded(face, line.FontName, sizeof line.FontName);
    NormalColors();
    DrawPanelText(350, 40, "[ PREVIOUS ]", PageSlot);
    for (int k = 0; k < 15; ++k) {
        const int index = FontListFirst + k;
        if (index < 0 || index >= FontList.Count) break;
        char name[24];
        // Right-aligns and cuts each name to 17 characters.
        std::snprintf(name, sizeof name, "%17.17s", FontList.Names[index]);
        if (std::strcmp(FontList.Names[index], face) == 0) InvertedColors();
        else NormalColors();
        DrawPanelText(350, 47 + 7 * k, name, PageSlot);
    }
    NormalColors();
    DrawPanelText(350, 159, "[   NEXT   ]", PageSlot);
}

// The picture drawn here is what page 3 clicks pick from, since TextTabAction reads the panel
// pixel under the pointer.
void DrawColors() {
    std::memset(banks::PreviewTextures[0], 0, sizeof banks::PreviewTextures[0]);
    LoadAsset(-1, "Data\\Color.jpg", TextureAsset, false);
    sprites::DrawPanelSprite(410, 104, 128, -3, 0, 64, 0, 20);
}

// Sets the line's font in its slot at half its size and starts its animation again from its
// set-up: restart 1 also resets its progress (point A), 0 keeps it (point B).
void Replay(TextLine& line, int restart) {
    char face[sizeof line.FontName + 1];
    Bounded(face, line.FontName, sizeof line.FontName);
    SetFont(line.FontSlot, line.FontHeight / 2, line.FontWidth / 2, face);
    ui::PanelRefresh = 1;
    // The line index is clamped to 0..7 because EnterTextLine can leave the selection at 8.
    DrawTextLine(-TextModeKinds(line.Mode).InitKind, line.StartX, line.StartY, line.EndX, line.EndY, line.Speed,
                 line.FontSlot, 1, std::clamp(ui::SelectedTextLine, 0, 7), restart);
}

// One step of a settings row; `big` for the right button's larger steps. The caps of the step's
// direction then hold the line's fields, after a preset (row 0) as after any other row.
void StepSetting(TextLine& line, int row, bool up, bool big) {
    const int sign = up ? 1 : -1;
    switch (row) {
        case 0:
            if (!big) {
                // Only the left button moves the preset; the right button applies the current one
                // again.
                if (up && TextPathPreset < 10) ++TextPathPreset;
                if (!up && TextPathPreset > 0) --TextPathPreset;
            }
            ApplyTextPath(TextPathPreset, std::clamp(ui::SelectedTextLine, 0, 7));
            break;
        // The sum is formed in 64 bits so a stored value near the int limit cannot overflow before
        // the caps below.
        case 1: line.Mode = static_cast<int32_t>(int64_t{line.Mode} + sign * (big ? 8 : 1)); break;
        case 2: line.Speed += static_cast<float>(sign * (big ? 8.0 : 1.0)); break;
        case 3: line.FontHeight = static_cast<int16_t>(std::clamp(line.FontHeight + sign * (big ? 8 : 1), -32768, 32767)); break;
        case 4: line.FontWidth = static_cast<int16_t>(std::clamp(line.FontWidth + sign * (big ? 8 : 1), -32768, 32767)); break;
        case 5: line.SpaceH += static_cast<float>(sign * (big ? 8.0 : 1.0)); break;
        case 6: line.SpaceW += static_cast<float>(sign * (big ? 0.1 : 0.01)); break;
        case 7: line.Boundary = static_cast<int32_t>(int64_t{line.Boundary} + sign * (big ? 8 : 1)); break;
        default: return;
    }
    if (row == 3) {
        // The row height follows the font height it would otherwise fall behind or stick out of.
        const float height = line.FontHeight;
        // For example, stepping font height from 20 to 21 with SpaceH 20 lifts SpaceH to 21;
        // stepping from 20 to 19 with SpaceH 24 lowers SpaceH to 19.
        if (up && line.SpaceH < height) line.SpaceH = height;
        if (!up && line.SpaceH > height) line.SpaceH = height;
    }
    if (up) {
        // Small steps stop at mode 13, and only big steps reach 14..16: mode 13 + 1 is held at 13,
        // while mode 10 + 8 = 18 is held at 16.
        line.Mode = std::min(line.Mode, big ? 16 : 13);
        line.Speed = std::min(line.Speed, 256.0f);
        // Every field is capped here, not only the edited one, so an out-of-range value from a
        // file is pulled back by any step in that direction.
        line.FontHeight = std::min<int16_t>(line.FontHeight, 1280);
        line.FontWidth = std::min<int16_t>(line.FontWidth, 1280);
        line.SpaceH = std::min(line.SpaceH, 1280.0f);
        line.SpaceW = std::min(line.SpaceW, 1280.0f);
        line.Boundary = std::min(line.Boundary, 1280);
    } else {
        line.Mode = std::max(line.Mode, 0);
        line.Speed = std::max(line.Speed, 0.0f);
        line.FontHeight = std::max<int16_t>(line.FontHeight, 0);
        line.FontWidth = std::max<int16_t>(line.FontWidth, 0);
        line.SpaceH = std::max(line.SpaceH, 0.0f);
        line.SpaceW = std::max(line.SpaceW, 0.0f);
        // Boundary is the one field that may go negative, down to -1280.
        line.Boundary = std::max(line.Boundary, -1280);
    }
}

// Splits an RGB565 pixel into 8-bit channels with the low bits zero: 0xFFFF gives 248, 252, 248.
void SplitColor(uint16_t p, int32_t out[3]) {
    out[0] = (p >> 8) & 0xF8;
    out[1] = (p >> 3) & 0xFC;
    out[2] = (p & 0x1F) << 3;
}

}  // namespace

// Selects the row under the pointer, then offers its current text as the default in a text box.
void EnterTextLine() {
    ui::SelectedTextLine = std::clamp((ui::MouseY - 40) / 16, 0, 8);
    TextLine& line = Line();
    char current[sizeof line.Text];
    Bounded(current, line.Text, sizeof line.Text);
    char entered[sizeof line.Text];
    // On cancel, or once a quit has been asked for, the line keeps its text and settings.
    if (!platform::dialogs::InputText("Enter Text String                     ", current, entered, sizeof entered)) return;
    // Zero-fills the whole field first so that no bytes of the old text remain past the new
    // terminator.
    std::memset(line.Text, 0, sizeof line.Text);
    std::memcpy(line.Text, entered, strnlen(entered, sizeof line.Text - 1));
    line.Hidden = 0;
    line.FontSlot = 4;
}

// Marks point B of each of the slide's eight lines, plus point A and the A-B line for two-point
// modes, in dim colours; DrawPathWindow then draws the selected line over them.
void DrawTextPaths() {
    SetFont(PageSlot, 8, 6, "Arial");
    const int slide = std::clamp(playback::TextSlide, 0, show::SlideRows - 1);
    for (int n = 0; n < 8; ++n) {
        const TextLine& line = show::SlideTexts[slide][n];
        const bool twoPoints = TwoPointMode(line.Mode);
        if (twoPoints && InPathWindow(line.PanelA)) Plus(line.PanelA, 0xCE5F);
        if (InPathWindow(line.PanelB)) Plus(line.PanelB, 0xCE5F);
        if (twoPoints && InPathWindow(line.PanelA) && InPathWindow(line.PanelB))
            sprites::DrawLine16(screen::PanelPixels, line.PanelA[0], line.PanelA[1], line.PanelB[0], line.PanelB[1],
                                0xAD55);
        SetFont(PageSlot, 7, 4, "Arial");
    }
}

// The font page uses a 9 by 7 font and the other pages 8 by 6; slot 3 is left at 7 by 4 for
// whatever draws next.
void DrawTextTabPage(int32_t page) {
    if (page == 2) SetFont(PageSlot, 9, 7, "Arial");
    else SetFont(PageSlot, 8, 6, "Arial");
    if (page == 0) DrawLineList();
    DrawPathWindow();
    if (page == 1) DrawSettings();
    if (page == 2) DrawFonts();
    if (page == 3) DrawColors();
    SetFont(PageSlot, 7, 4, "Arial");
}

// One click can go through several of the blocks below. Clicks at x 500 fall in neither the list
// nor the path window.
void TextTabAction(int32_t code) {
    const int x = ui::MouseX, y = ui::MouseY;
    const int page = FirstInputShown;
    const bool left = code == 81;
    TextLine& line = Line();
    if (page == 0 && x < 500) {
        if (left) ui::SelectedTextLine = std::clamp((y - 40) / 16, 0, 7);
        else playback::SlideChanged = 1;
        ui::PanelRefresh = 1;
    }
    if (x > 500) {
        if (left) {
            // The path point is taken relative to the panel pixel (543, 88) and scaled by 16: a
            // click at (551, 96) gives 128, 128. The left button sets point A and restarts the
            // animation with restart 1; the right button sets point B, shows the line, and uses
            // restart 0.
            line.StartX = (x - 543) * 16;
            line.StartY = (y - 88) * 16;
            line.PanelA[0] = x, line.PanelA[1] = y;
        } else {
            line.EndX = (x - 543) * 16;
            line.EndY = (y - 88) * 16;
            line.Hidden = 0;
            line.PanelB[0] = x, line.PanelB[1] = y;
        }
        Replay(line, left ? 1 : 0);
    }
    bool keepPending = false;
    if (page == 1) {
        // Columns are 9 pixels wide from x 388. Columns above 10, which include every click past x
        // 486, keep the action pending. Columns 5 and up, from x 433, step up. The right button
        // makes big steps. A row outside 0..7 changes nothing but still asks for a redraw.
        const int c = (x - 388) / 9, r = (y - 40) / 16;
        if (c > 10) {
            keepPending = true;
        } else {
            const bool up = c >= 5;
            if (r >= 0 && r <= 7) DrawPanelRect(up ? 465 : 343, 43 + 16 * r, 16, 16, 0);
            StepSetting(line, r, up, !left);
            ui::PanelRefresh = 1;
            // Rows 0..2 (preset, mode and speed) also flag the slide as changed.
            if (r >= 0 && r <= 2) playback::SlideChanged = 1;
        }
    }
    if (page == 2 && left && x < 500) {
        const int r = (y - 40) / 7;
        if (r <= 0 && FontListFirst > 0) --FontListFirst;
        if (r == 17 && FontListFirst < FontList.Count) ++FontListFirst;
        if (r >= 1 && r <= 15) {
            const int index = FontListFirst + r - 1;
            if (index >= 0 && index < FontList.Count) Bounded(line.FontName, FontList.Names[index], sizeof line.FontName);
        }
        ui::PanelRefresh = 1;
    }
    // Left picks the text colour from the pixel under the pointer and right picks the background.
    // A right click on black sets every background channel to -1.
    if (page == 3 && x < 500 && x >= 0 && y >= 0 && y < 480) {
        const uint16_t p = screen::PanelPixels[y * W + x];
        if (left) SplitColor(p, line.Color);
        else if (p != 0) SplitColor(p, line.BackColor);
        else line.BackColor[0] = line.BackColor[1] = line.BackColor[2] = -1;  // black: no background
        ui::PanelRefresh = 1;
    }
    // The action ends here unless a settings click fell right of the step buttons.
    if (!keepPending) ui::PanelAction = -1;
}

void Reset() {
    TextPathPreset = 0;
    FontListFirst = 0;
}

}  // namespace panel::texttab
