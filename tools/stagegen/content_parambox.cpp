// The Parambox skins, knob strips and fader cap.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "content.h"
#include "output.h"
#include "panel/skinlayout.h"
#include "skins.h"

namespace stagegen {
namespace {

// A 5x7 capital font for the skin's labels: seven rows a glyph, bit 4 the leftmost column.
struct Glyph {
    char c;
    uint8_t rows[7];
};
constexpr Glyph Font[] = {
    {'A', {14, 17, 17, 31, 17, 17, 17}}, {'B', {30, 17, 17, 30, 17, 17, 30}}, {'C', {14, 17, 16, 16, 16, 17, 14}},
    {'D', {30, 17, 17, 17, 17, 17, 30}}, {'E', {31, 16, 16, 30, 16, 16, 31}}, {'F', {31, 16, 16, 30, 16, 16, 16}},
    {'G', {14, 17, 16, 23, 17, 17, 15}}, {'H', {17, 17, 17, 31, 17, 17, 17}}, {'I', {14, 4, 4, 4, 4, 4, 14}},
    {'K', {17, 18, 20, 24, 20, 18, 17}}, {'L', {16, 16, 16, 16, 16, 16, 31}}, {'M', {17, 27, 21, 21, 17, 17, 17}},
    {'N', {17, 17, 25, 21, 19, 17, 17}}, {'O', {14, 17, 17, 17, 17, 17, 14}}, {'P', {30, 17, 17, 30, 16, 16, 16}},
    {'Q', {14, 17, 17, 17, 21, 18, 13}}, {'R', {30, 17, 17, 30, 20, 18, 17}}, {'S', {15, 16, 16, 14, 1, 1, 30}},
    {'T', {31, 4, 4, 4, 4, 4, 4}},       {'U', {17, 17, 17, 17, 17, 17, 14}}, {'V', {17, 17, 17, 17, 17, 10, 4}},
    {'W', {17, 17, 17, 21, 21, 21, 10}}, {'X', {17, 17, 10, 4, 10, 17, 17}},  {'Y', {17, 17, 10, 4, 4, 4, 4}},
    {'Z', {31, 1, 2, 4, 8, 16, 31}},     {'0', {14, 17, 19, 21, 25, 17, 14}}, {'1', {4, 12, 4, 4, 4, 4, 14}},
    {'2', {14, 17, 1, 2, 4, 8, 31}},     {'3', {30, 1, 1, 14, 1, 1, 30}},     {'4', {2, 6, 10, 18, 31, 2, 2}},
    {'5', {31, 16, 30, 1, 1, 17, 14}},   {'<', {2, 4, 8, 16, 8, 4, 2}},       {'>', {8, 4, 2, 1, 2, 4, 8}},
    {':', {0, 12, 12, 0, 12, 12, 0}},    {'/', {1, 1, 2, 4, 8, 16, 16}},      {'-', {0, 0, 0, 31, 0, 0, 0}},
    {'.', {0, 0, 0, 0, 0, 12, 12}},
};

const uint8_t* GlyphRows(char c) {
    for (const Glyph& g : Font)
        if (g.c == c) return g.rows;
    return nullptr;  // a blank
}

void Label(Picture& p, int x, int y, const char* text, Rgb color, int scale = 1) {
    for (; *text; ++text, x += 6 * scale) {
        const uint8_t* rows = GlyphRows(*text);
        if (!rows) continue;
        for (int r = 0; r < 7; ++r)
            for (int c = 0; c < 5; ++c) {
                if (!(rows[r] >> (4 - c) & 1)) continue;
                for (int dy = 0; dy < scale; ++dy)
                    for (int dx = 0; dx < scale; ++dx) {
                        const int px = x + c * scale + dx, py = y + r * scale + dy;
                        if (px >= 0 && px < p.width && py >= 0 && py < p.height) p.At(px, py) = color;
                    }
            }
    }
}

void Fill(Picture& p, int x, int y, int w, int h, Rgb color) {
    for (int yy = std::max(y, 0); yy < std::min(y + h, p.height); ++yy)
        for (int xx = std::max(x, 0); xx < std::min(x + w, p.width); ++xx) p.At(xx, yy) = color;
}

// A vertical gradient from `top` to `bottom`.
void Gradient(Picture& p, int x, int y, int w, int h, Rgb top, Rgb bottom) {
    for (int yy = 0; yy < h; ++yy) Fill(p, x, y + yy, w, 1, Mix(top, bottom, h > 1 ? double(yy) / (h - 1) : 0));
}

void Frame(Picture& p, int x, int y, int w, int h, Rgb color) {
    Fill(p, x, y, w, 1, color);
    Fill(p, x, y + h - 1, w, 1, color);
    Fill(p, x, y, 1, h, color);
    Fill(p, x + w - 1, y, 1, h, color);
}

// A button face: bevelled, with its label centred.
void Button(Picture& p, int x, int y, int w, int h, const char* label, Rgb face, Rgb text) {
    Gradient(p, x, y, w, h, face * 1.25, face * 0.7);
    Frame(p, x, y, w, h, face * 1.6);
    const int width = int(std::strlen(label)) * 6 - 1;
    Label(p, x + (w - width) / 2, y + (h - 7) / 2, label, text);
}

void Arrow(Picture& p, int x, int y, int w, int h, bool right, Rgb color) {
    for (int yy = 0; yy < h; ++yy) {
        const double t = 1.0 - std::abs(yy - (h - 1) / 2.0) / ((h - 1) / 2.0);
        const int len = int(t * (w - 2));
        for (int k = 0; k < len; ++k) {
            const int xx = right ? x + 1 + k : x + w - 2 - k;
            if (xx >= 0 && xx < p.width && y + yy >= 0 && y + yy < p.height) p.At(xx, y + yy) = color;
        }
    }
}

}  // namespace

// Both Parambox skins from one layout: `lit` is the picture the page copies pressed buttons,
// the enabled lamp, the sequence bars, the selector cells and the meters from.
Picture ParamboxSkin(bool lit) {
    Picture p(640, 480);
    const Rgb panelTop = Bytes(34, 38, 52), panelBottom = Bytes(16, 18, 26);
    const Rgb ink = Bytes(210, 214, 226), dim = Bytes(120, 126, 146);
    const Rgb buttonFace = lit ? Bytes(90, 170, 230) : Bytes(58, 66, 92);
    const Rgb buttonText = lit ? Bytes(10, 20, 40) : ink;
    Gradient(p, 0, 0, 640, 480, panelTop, panelBottom);

    // The preview window (the page draws 160x120 at 10,10).
    Frame(p, 8, 8, 164, 124, dim);
    Fill(p, 10, 10, 160, 120, Bytes(0, 0, 0));

    // The effect chooser: arrows either side of the effect's number and name.
    Fill(p, 186, 158, 90, 30, Bytes(8, 10, 16));
    Frame(p, 186, 158, 90, 30, dim);
    Fill(p, 166, 160, 16, 24, lit ? buttonFace : Bytes(40, 46, 64));
    Arrow(p, 166, 160, 16, 24, false, lit ? buttonText : ink);
    Fill(p, 280, 160, 16, 24, lit ? buttonFace : Bytes(40, 46, 64));
    Arrow(p, 280, 160, 16, 24, true, lit ? buttonText : ink);

    // Save, load and reset: the left button for the settings, the right one for effect presets.
    Button(p, 550, 12, 89, 48, "SAVE", buttonFace, buttonText);
    Button(p, 550, 61, 89, 44, "LOAD", buttonFace, buttonText);
    Button(p, 540, 106, 89, 48, "RESET", buttonFace, buttonText);

    // The enabled lamp.
    Fill(p, 580, 210, 59, 58, Bytes(20, 22, 30));
    Frame(p, 580, 210, 59, 58, dim);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            const double d = std::hypot(x - 19.5, y - 19.5) / 19.5;
            if (d > 1) continue;
            const Rgb on = Mix(Bytes(180, 255, 120), Bytes(40, 160, 40), d);
            const Rgb off = Mix(Bytes(70, 80, 70), Bytes(30, 36, 30), d);
            p.At(590 + x, 213 + y) = lit ? on : off;
        }

    // The column arrows.
    Fill(p, 15, 340, 30, 70, lit ? buttonFace : Bytes(40, 46, 64));
    Arrow(p, 18, 350, 22, 40, false, lit ? buttonText : ink);
    Fill(p, 592, 330, 30, 70, lit ? buttonFace : Bytes(40, 46, 64));
    Arrow(p, 596, 345, 22, 40, true, lit ? buttonText : ink);

    for (int c = 0; c < 5; ++c) {
        const int x0 = 67 + 104 * c;
        // Label line and shape row (right button: fill with a shape).
        Fill(p, x0 - 2, 211, 87, 16, Bytes(12, 14, 22));
        // The sequence graph: rows 230..280; the lit skin holds the bars' gradient.
        Fill(p, x0 - 1, 228, 85, 54, Bytes(6, 8, 14));
        Frame(p, x0 - 2, 227, 87, 55, dim);
        if (lit) {
            for (int y = 230; y <= 280; ++y) Fill(p, x0 - 1, y, 85, 1, Mix(Bytes(255, 80, 40), Bytes(40, 200, 90), (y - 230) / 50.0));
        }
        // Fader slot: the cap travels rows 315..397.
        const int faderX = 70 + 104 * c;
        Fill(p, faderX + 6, 312, 4, 88, Bytes(6, 6, 10));
        Frame(p, faderX + 5, 311, 6, 90, dim);
        // The link selector: four groups on the left, the group's four options on the right.
        const int sx = 96 + 104 * c;
        static const char* const Groups[4] = {"INT", "EFF", "GRV", "SYN"};
        for (int row = 0; row < 4; ++row) {
            const Rgb groupFace = lit ? Bytes(240, 190, 60) : Bytes(50, 56, 76);
            const Rgb optionFace = lit ? Bytes(90, 220, 240) : Bytes(44, 50, 68);
            Fill(p, sx, 353 + 10 * row, 32, 8, groupFace);
            Label(p, sx + 7, 353 + 10 * row, Groups[row], lit ? Bytes(20, 20, 20) : ink);
            Fill(p, sx + 32, 353 + 10 * row, 28, 8, optionFace);
            Fill(p, sx + 44, 355 + 10 * row, 4, 4, lit ? Bytes(20, 20, 20) : dim);
        }
    }
    // The captions: the page's title, the buttons' hints, the lamp's and the knobs' names.
    namespace layout = panel::skinlayout::parambox;
    for (const layout::Caption& caption : layout::Captions) {
        Rgb color = dim;
        if (caption.style == layout::TitleCaption) color = ink;
        if (lit && caption.style == layout::ButtonCaption) color = buttonText;
        if (lit && caption.style == layout::LampCaption) color = Bytes(200, 255, 160);
        for (int c = 0; c < caption.columns; ++c) {
            const panel::skinlayout::Rect at = layout::CaptionRect(caption, c);
            Label(p, at.x, at.y, caption.text, color, layout::CaptionScale(caption));
        }
    }
    return p;
}

namespace {

// A knob strip: `frames` pictures of 32x32 stacked from the top, the pointer turning from
// -135 to +135 degrees.
Picture KnobStrip(int frames, Rgb body, Rgb pointer) {
    Picture p(32, 32 * frames);
    for (int f = 0; f < frames; ++f) {
        const double angle = (-135.0 + 270.0 * f / (frames - 1)) * Pi / 180.0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const double dx = x - 15.5, dy = y - 15.5;
                const double d = std::hypot(dx, dy);
                Rgb color = Bytes(18, 20, 28);
                if (d < 14) color = Mix(body * 1.3, body * 0.6, (dx + dy + 28) / 56.0);
                if (d >= 13 && d < 14.5) color = body * 0.4;
                // The pointer: a line from the centre towards the angle.
                const double along = dx * std::sin(angle) - dy * std::cos(angle);
                const double across = dx * std::cos(angle) + dy * std::sin(angle);
                if (along > 2 && along < 12 && std::abs(across) < 1.6) color = pointer;
                p.At(x, 32 * f + y) = color;
            }
    }
    return p;
}

Picture FaderCap() {
    Picture p(16, 12);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) {
            Rgb c = Mix(Bytes(230, 232, 240), Bytes(110, 114, 130), y / 11.0);
            if (y == 5 || y == 6) c = Bytes(220, 60, 40);
            if (x == 0 || x == 15 || y == 0 || y == 11) c = Bytes(60, 62, 72);
            p.At(x, y) = c;
        }
    return p;
}

}  // namespace

void MakeParamboxPictures() {
    WriteJpeg("Data\\parametres.jpg", ParamboxSkin(false));
    WriteJpeg("Data\\parametres2.jpg", ParamboxSkin(true));
    WriteJpeg("Data\\boutton5b.jpg", KnobStrip(8, Bytes(70, 110, 200), Bytes(255, 240, 120)));   // sensor
    WriteJpeg("Data\\boutton2b.jpg", KnobStrip(10, Bytes(70, 170, 110), Bytes(255, 255, 255)));  // speed
    WriteJpeg("Data\\boutton3.jpg", KnobStrip(8, Bytes(190, 110, 60), Bytes(255, 255, 255)));    // scale
    WriteJpeg("Data\\barre.jpg", FaderCap());
}

}  // namespace stagegen
