// The Text tab's path pictures and the colour chart.
//
// The path window maps the screen at a sixteenth of its size: the 640x480 frame is the 40x30
// rectangle at (42, 46) of a 128x128 path picture. Each picture shows that rectangle over a faint
// grid, with a sketch of how the lines of its modes move.
#include <cmath>

#include "content.h"
#include "output.h"

namespace stagegen {
namespace {

constexpr int Side = 128;
constexpr int ScreenX = 42, ScreenY = 46, ScreenW = 40, ScreenH = 30;

const Rgb Ground = Bytes(10, 14, 30);
const Rgb Grid = Bytes(28, 36, 70);
const Rgb Frame = Bytes(90, 170, 255);
const Rgb Sketch = Bytes(255, 210, 90);

void Dot(Picture& p, int x, int y, Rgb colour) {
    if (x >= 0 && x < p.width && y >= 0 && y < p.height) p.At(x, y) = colour;
}

void Line(Picture& p, double x0, double y0, double x1, double y1, Rgb colour) {
    const int steps = static_cast<int>(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0))) + 1;
    for (int i = 0; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps;
        Dot(p, static_cast<int>(std::lround(x0 + (x1 - x0) * t)), static_cast<int>(std::lround(y0 + (y1 - y0) * t)),
            colour);
    }
}

// The grid every 8 pixels and the screen's rectangle.
Picture ScreenMap() {
    Picture p(Side, Side);
    for (int y = 0; y < Side; ++y)
        for (int x = 0; x < Side; ++x) p.At(x, y) = (x % 8 == 0 || y % 8 == 0) ? Grid : Ground;
    for (int x = ScreenX; x <= ScreenX + ScreenW; ++x) Dot(p, x, ScreenY, Frame), Dot(p, x, ScreenY + ScreenH, Frame);
    for (int y = ScreenY; y <= ScreenY + ScreenH; ++y) Dot(p, ScreenX, y, Frame), Dot(p, ScreenX + ScreenW, y, Frame);
    return p;
}

// An arrow from (x0, y0) to (x1, y1).
void Arrow(Picture& p, double x0, double y0, double x1, double y1) {
    Line(p, x0, y0, x1, y1, Sketch);
    const double a = std::atan2(y1 - y0, x1 - x0);
    for (const double side : {2.6, -2.6}) Line(p, x1, y1, x1 + 5 * std::cos(a + side), y1 + 5 * std::sin(a + side), Sketch);
}

// Lines and blocks: from point A to point B.
Picture Position() {
    Picture p = ScreenMap();
    Arrow(p, ScreenX + 6, ScreenY + 8, ScreenX + 34, ScreenY + 22);
    return p;
}

// Characters falling in at random places: vertical (rndv) or horizontal (rndh) streaks.
Picture RandomIn(bool vertical) {
    Picture p = ScreenMap();
    Sequence random(vertical ? 11 : 12);
    for (int k = 0; k < 9; ++k) {
        const double x = ScreenX + 4 + random.Next() * (ScreenW - 8), y = ScreenY + 4 + random.Next() * (ScreenH - 8);
        if (vertical) Arrow(p, x, y - 14 - random.Next() * 10, x, y);
        else Arrow(p, x - 14 - random.Next() * 10, y, x, y);
    }
    return p;
}

// Characters coming in on circles around point B.
Picture Circle() {
    Picture p = ScreenMap();
    const double cx = ScreenX + ScreenW / 2.0, cy = ScreenY + ScreenH / 2.0;
    for (const double r : {9.0, 18.0, 27.0})
        for (int k = 0; k < 360; ++k) Dot(p, static_cast<int>(std::lround(cx + r * std::cos(k * Pi / 180))),
                                            static_cast<int>(std::lround(cy + r * std::sin(k * Pi / 180))), Sketch);
    return p;
}

// Scrolls: a wave running from right to left across the screen.
Picture Scrolling() {
    Picture p = ScreenMap();
    for (int x = 4; x < Side - 4; ++x)
        Dot(p, x, static_cast<int>(std::lround(ScreenY + ScreenH / 2.0 + 5 * std::sin(x * 2 * Pi / 24))), Sketch);
    Arrow(p, ScreenX + ScreenW + 20, ScreenY + ScreenH + 10, ScreenX - 20, ScreenY + ScreenH + 10);
    return p;
}

// The colour chart: hues across, from pale at the top through the full colour to dark; a grey
// ramp from black to white; and a band of pure black at the bottom, which picks "no background".
Picture ColorChart() {
    Picture p(256, 256);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            Rgb c;
            if (y < 224) {
                const double h = x / 256.0 * 6.0;
                const Rgb hue = {Clamp01(std::fabs(h - 3) - 1), Clamp01(2 - std::fabs(h - 2)), Clamp01(2 - std::fabs(h - 4))};
                const double lightness = 1.0 - y / 223.0;  // 1 white .. 0 black
                c = lightness > 0.5 ? Mix(hue, Bytes(255, 255, 255), (lightness - 0.5) * 1.8)
                                    : hue * (0.1 + lightness * 1.8);
            } else if (y < 240) {
                c = Bytes(x, x, x);
            } else {
                c = Bytes(0, 0, 0);
            }
            p.At(x, y) = c;
        }
    }
    return p;
}

}  // namespace

void MakeTextTabPictures() {
    WriteJpeg("Data\\position.jpg", Position());
    WriteJpeg("Data\\rndv.jpg", RandomIn(true));
    WriteJpeg("Data\\rndh.jpg", RandomIn(false));
    WriteJpeg("Data\\circle.jpg", Circle());
    WriteJpeg("Data\\scrolling.jpg", Scrolling());
    WriteJpeg("Data\\Color.jpg", ColorChart(), 95);
}

}  // namespace stagegen
