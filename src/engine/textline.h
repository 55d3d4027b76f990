#pragma once
#include <cstddef>
#include <cstdint>

// One animated text line of a slide. Pattern files store the record byte for byte, so its layout
// is a file format: packed, little-endian, 1164 bytes.
#pragma pack(push, 1)
struct TextLine {
    int32_t StartX;         // point A in frame pixels
    int32_t StartY;
    int32_t EndX;           // point B in frame pixels
    int32_t EndY;
    int32_t Reserved1[2];
    char Text[1024];        // NUL-terminated, Windows-1252
    char FontName[36];      // NUL-terminated face name
    int32_t Boundary;       // per mode: progress step, sine wavelength
    float SpaceW;           // character spacing factor
    uint8_t Reserved2[4];
    float SpaceH;           // row height and sine amplitude
    int32_t Color[3];       // text R, G, B
    int32_t BackColor[3];   // background R, G, B; -1 = transparent
    int32_t Mode;           // TextMode
    int32_t FontSlot;       // font slot of the screen's text output
    int16_t FontHeight;
    int16_t FontWidth;
    int16_t Reserved3[2];
    int32_t Hidden;         // non-zero: the line is not drawn
    float Speed;            // animation speed
    int32_t PanelA[2];      // point A in the panel's text-path window
    int32_t PanelB[2];
};
#pragma pack(pop)

static_assert(sizeof(TextLine) == 1164);
static_assert(offsetof(TextLine, StartX) == 0);
static_assert(offsetof(TextLine, StartY) == 4);
static_assert(offsetof(TextLine, EndX) == 8);
static_assert(offsetof(TextLine, EndY) == 12);
static_assert(offsetof(TextLine, Reserved1) == 16);
static_assert(offsetof(TextLine, Text) == 24);
static_assert(offsetof(TextLine, FontName) == 1048);
static_assert(offsetof(TextLine, Boundary) == 1084);
static_assert(offsetof(TextLine, SpaceW) == 1088);
static_assert(offsetof(TextLine, Reserved2) == 1092);
static_assert(offsetof(TextLine, SpaceH) == 1096);
static_assert(offsetof(TextLine, Color) == 1100);
static_assert(offsetof(TextLine, BackColor) == 1112);
static_assert(offsetof(TextLine, Mode) == 1124);
static_assert(offsetof(TextLine, FontSlot) == 1128);
static_assert(offsetof(TextLine, FontHeight) == 1132);
static_assert(offsetof(TextLine, FontWidth) == 1134);
static_assert(offsetof(TextLine, Reserved3) == 1136);
static_assert(offsetof(TextLine, Hidden) == 1140);
static_assert(offsetof(TextLine, Speed) == 1144);
static_assert(offsetof(TextLine, PanelA) == 1148);
static_assert(offsetof(TextLine, PanelB) == 1156);

// Animation modes of a text line, and the set-up and step kinds of the text layer for each.
constexpr int TextModeCount = 17;
constexpr int TextModeRows = 18;  // row 17 repeats (1, 6); no mode uses it
extern const int32_t TextModeTable[TextModeRows][2];
// The names the panel shows, blank-padded to 12 characters (modes 0..7) or 13 (modes 8..16).
extern const char TextModeNames[TextModeCount][14];

struct TextModeKind {
    int32_t InitKind;  // 1..6
    int32_t DrawKind;  // 0..6
};
// The kinds of a mode. A mode outside the table (possible from a damaged file) acts as mode 0,
// "TEXT LINE".
TextModeKind TextModeKinds(int32_t mode);

// Length of a line's text. A record read from a file may lack the terminator: the text then
// ends with its field.
size_t TextLength(const TextLine& line);

// Operations on whole pages of text lines, lines 0..7 of a slide row (64 is the clipboard row).
// Lines 8 and 9 are carried in files but never copied or reset here.
void CopyTextPage(int fromSlide, int toSlide);
// With line -1 gives lines 0..7 of the slide their reset values; any other line does nothing.
void ResetTextPage(int slide, int line);
// Resets lines 0..7 of slides 0..63; the clipboard row is left alone.
void ResetAllTextPages();
// Lays the eight lines of the text slide out by preset 0..8, taking the common settings (font
// size, speed, spacing, mode, font slot, boundary) from line `sourceLine`. Another preset only
// copies those settings.
void ApplyTextPath(int preset, int sourceLine);
