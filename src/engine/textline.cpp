#include "engine/textline.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/show.h"

const int32_t TextModeTable[TextModeRows][2] = {
    {1, 0}, {1, 1}, {1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 2}, {1, 3},
    {2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 6},
};

const char TextModeNames[TextModeCount][14] = {
    "TEXT LINE   ", "TEXT BLOCK  ", "CHARIN V.RND", "CHARIN H.RND", "CHARIN CENT.", "CHARIN CIR.1",
    "CHARIN CIR.2", "CHARIN CIR.3", "CHAROUT V.RND", "CHAROUT H.RND", "CHAROUT CENT.", "CHAROUT CIR.1",
    "CHAROUT CIR.2", "CHAROUT CIR.3", "SCROLLING    ", "SIN SCROLL   ", "BASSIN SCROLL",
};

TextModeKind TextModeKinds(int32_t mode) {
    if (mode < 0 || mode >= TextModeRows) mode = 0;
    return TextModeKind{TextModeTable[mode][0], TextModeTable[mode][1]};
}

size_t TextLength(const TextLine& line) { return strnlen(line.Text, sizeof line.Text); }

namespace {

bool IsSlideRow(int slide) { return slide >= 0 && slide < show::SlideRows; }

// The reset values of line l (0..7); the font name and the reserved words keep what they held,
// and only the first 39 bytes of the text are cleared.
void ResetTextLine(TextLine& line, int l) {
    line.StartX = 912;
    line.StartY = 64 + 48 * l;
    line.EndX = 80;
    line.EndY = 64 + 48 * l;
    std::memset(line.Text, 0, 39);
    line.Boundary = 1;
    line.SpaceW = 0.24f;
    line.SpaceH = 32.0f;
    for (int c = 0; c < 3; ++c) {
        line.Color[c] = 255;
        line.BackColor[c] = -1;
    }
    line.Mode = 0;
    line.FontSlot = 4;
    line.FontHeight = 32;
    line.FontWidth = 32;
    line.Reserved3[0] = 32;
    line.Reserved3[1] = 32;
    line.Hidden = 0;
    line.Speed = 8.0f;
    line.PanelA[0] = 600;
    line.PanelA[1] = 92 + 3 * l;
    line.PanelB[0] = 548;
    line.PanelB[1] = 92 + 3 * l;
}

// Points come from files: the path arithmetic runs in 64 bits and is clamped into the int32
// fields, so a hostile point or row height cannot overflow.
int32_t Clamp32(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

// SpaceH truncated to an integer; a value no int32 holds (NaN, infinite, huge) is bounded first.
int64_t TruncatedRowHeight(float spaceH) {
    if (std::isnan(spaceH)) return 0;
    return static_cast<int64_t>(std::clamp(spaceH, -2147483648.0f, 2147483520.0f));
}

// Frame pixels of a point of the panel's text-path window.
int32_t FrameX(int64_t panelX) { return Clamp32((panelX - 543) * 16); }
int32_t FrameY(int64_t panelY) { return Clamp32((panelY - 88) * 16); }

}  // namespace

void CopyTextPage(int fromSlide, int toSlide) {
    if (!IsSlideRow(fromSlide) || !IsSlideRow(toSlide) || fromSlide == toSlide) return;
    for (int l = 0; l < show::DrawnTextLines; ++l) show::SlideTexts[toSlide][l] = show::SlideTexts[fromSlide][l];
}

void ResetTextPage(int slide, int line) {
    if (line != -1 || !IsSlideRow(slide)) return;
    for (int l = 0; l < show::DrawnTextLines; ++l) ResetTextLine(show::SlideTexts[slide][l], l);
}

void ResetAllTextPages() {
    for (int s = 0; s < show::SlideCount; ++s) ResetTextPage(s, -1);
}

void ApplyTextPath(int preset, int sourceLine) {
    const int slide = playback::TextSlide;
    if (!IsSlideRow(slide) || sourceLine < 0 || sourceLine >= show::DrawnTextLines) return;
    TextLine* lines = show::SlideTexts[slide];
    const TextLine& src = lines[sourceLine];
    for (int i = 0; i < show::DrawnTextLines; ++i) {
        TextLine& line = lines[i];
        line.FontHeight = src.FontHeight;
        line.FontWidth = src.FontWidth;
        line.Reserved3[0] = src.Reserved3[0];
        line.Reserved3[1] = src.Reserved3[1];
        line.Speed = src.Speed;
        line.SpaceW = src.SpaceW;
        line.SpaceH = src.SpaceH;
        line.Mode = src.Mode;
        line.FontSlot = src.FontSlot;
        line.Boundary = src.Boundary;

        // Read afresh for every line: once the source line itself is laid out, the lines after
        // it see its new points.
        const int64_t f = TruncatedRowHeight(src.SpaceH) * i;
        const int64_t ax = src.PanelA[0], ay = src.PanelA[1];
        const int64_t bx = src.PanelB[0], by = src.PanelB[1];
        int64_t a[2], b[2];
        switch (preset) {
            case 0: a[0] = 600; a[1] = 92 + f; b[0] = 544; b[1] = 92 + f; break;
            case 1: a[0] = 501; a[1] = 92 + f; b[0] = 544; b[1] = 92 + f; break;
            case 2: a[0] = 544; a[1] = 80; b[0] = 544; b[1] = 92 + f; break;
            case 3: a[0] = 544; a[1] = f; b[0] = 544; b[1] = 92 + f; break;
            case 4: a[0] = 544; a[1] = 130; b[0] = 544; b[1] = 92 + f; break;
            case 5: a[0] = i % 2 == 1 ? 600 : 501; a[1] = by + f; b[0] = 544; b[1] = by + f; break;
            case 6: a[0] = 550; a[1] = 100; b[0] = 544; b[1] = 92 + f; break;
            case 7: a[0] = ax; a[1] = ay; b[0] = bx; b[1] = by + f; break;
            case 8: a[0] = i % 2 == 1 ? ax + 100 : ax; a[1] = ay; b[0] = bx; b[1] = by + f; break;
            default: continue;
        }
        line.PanelA[0] = Clamp32(a[0]);
        line.PanelA[1] = Clamp32(a[1]);
        line.PanelB[0] = Clamp32(b[0]);
        line.PanelB[1] = Clamp32(b[1]);
        line.EndX = FrameX(b[0]);
        line.EndY = FrameY(b[1]);
        if (preset == 4) {
            // This preset starts the line at its end point, whatever its panel point A says.
            line.StartX = line.EndX;
            line.StartY = line.EndY;
        } else {
            line.StartX = FrameX(a[0]);
            line.StartY = FrameY(a[1]);
        }
    }
}
