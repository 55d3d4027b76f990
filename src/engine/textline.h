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
static_assert(offsetof(TextLine, Reserved1) == 16);
static_assert(offsetof(TextLine, Text) == 24);
static_assert(offsetof(TextLine, FontName) == 1048);
static_assert(offsetof(TextLine, Boundary) == 1084);
static_assert(offsetof(TextLine, SpaceW) == 1088);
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

struct TextModeKind {
    int32_t InitKind;  // 1..6
    int32_t DrawKind;  // 0..6
};
// The kinds of a mode. A mode outside the table (possible from a damaged file) gets kinds the
// text layer does nothing with, so the line is simply not animated.
TextModeKind TextModeKinds(int32_t mode);
