// Textures and demo slides for the sprite and ghost-cloud effects: glowing orbs and bevelled
// gems on pure black (the sprites key black out, so they show as round shapes), and bright
// banded blades for the ghost fans, whose triangles show the half of a texture where the
// column is at least the row.
#include <cmath>
#include <cstdio>

#include "content.h"
#include "demoslides.h"
#include "output.h"
#include "paint.h"
#include "pictures.h"

namespace stagegen {
namespace {

constexpr int Side = 256;

// A fully saturated colour of hue 0..1 (red, yellow, green, cyan, blue, magenta, red).
Rgb Hue(double h) {
    const double k = Fract(h) * 6;
    auto channel = [&](double offset) { return Clamp01(std::fabs(Fract((k + offset) / 6) * 6 - 3) - 1); };
    return {channel(0), channel(4), channel(2)};
}

// A glowing orb: a white-hot core fading through the hue to black at radius 110; beyond it the
// texture is black and keyed out.
Picture OrbTexture(double hue) {
    Picture picture(Side, Side);
    const Rgb colour = Hue(hue);
    for (int y = 0; y < Side; ++y)
        for (int x = 0; x < Side; ++x) {
            const double r = std::hypot(x - 127.5, y - 127.5) / 110.0;
            if (r >= 1) {
                picture.At(x, y) = {0, 0, 0};
                continue;
            }
            const double glow = 1.2 * (1 - r) * (1 - r) + 0.3 * (1 - r);
            const double core = std::exp(-r * r * 18);
            // A ring a third of the way out makes the orb's turn visible.
            const double ring = 0.35 * std::exp(-std::pow((r - 0.62) * 14, 2)) *
                                (0.6 + 0.4 * std::cos(std::atan2(y - 127.5, x - 127.5) * 3));
            picture.At(x, y) = colour * (0.25 + glow + ring) + Rgb{1, 1, 1} * core;
        }
    return picture;
}

// A bevelled gem: a square turned a quarter turn on its point, lit from the top left, with a
// bright facet in the middle; black around it.
Picture GemTexture(double hue) {
    Picture picture(Side, Side);
    const Rgb colour = Hue(hue);
    for (int y = 0; y < Side; ++y)
        for (int x = 0; x < Side; ++x) {
            const double dx = (x - 127.5) / 118.0, dy = (y - 127.5) / 118.0;
            const double d = std::fabs(dx) + std::fabs(dy);  // 1 on the outline
            if (d >= 1) {
                picture.At(x, y) = {0, 0, 0};
                continue;
            }
            double light = 0.75;
            if (d > 0.72) light = (dx < 0) == (dy < 0) ? (dx < 0 ? 1.25 : 0.35) : (dy < 0 ? 1.05 : 0.55);
            if (d < 0.3) light = 1.4 - d;
            picture.At(x, y) = colour * light + Rgb{1, 1, 1} * (0.3 * std::exp(-d * d * 30));
        }
    return picture;
}

// A fan blade: bands that run across the blade from the hub (texel 0, 0) to its far end
// (255, 255), in two hues, never black so no part is keyed out.
Picture BladeTexture(double hue, double otherHue, int bands) {
    Picture picture(Side, Side);
    const Rgb a = Hue(hue), b = Hue(otherHue);
    for (int y = 0; y < Side; ++y)
        for (int x = 0; x < Side; ++x) {
            const double along = (x + y) / 510.0;  // 0 at the hub, 1 at the far end
            const double band = 0.5 + 0.5 * std::cos(along * bands * 2 * Pi);
            const double across = std::fabs(x - y) / 255.0;  // 0 on the blade's spine
            const Rgb c = Mix(a, b, band) * (0.55 + 0.45 * (1 - along)) + Rgb{1, 1, 1} * (0.35 * (1 - across) * band);
            picture.At(x, y) = c + Rgb{0.06, 0.06, 0.06};
        }
    return picture;
}

void Name(show::Name& field, const char* folder, const char* stem, int n) {
    std::snprintf(field, show::NameBytes, "%s\\%s-%02d.jpg", folder, stem, n);
}

// "Flying Sprite": 96 orbs turning in space, leaving soft fading trails over black with the
// trace across; the cloud's first turn follows the bass.
void SpriteCloudSlide(int s) {
    show::SlideEffect[s] = FlyingSprite;
    show::SlideDuration[s] = 200;
    for (int i = 0; i < 5; ++i) Name(show::SlideTextureNames[s][i], "Images", "orb", i + 1);
    SetName(show::SlideBackgroundNames[s][0], "Background\\nebula-01.jpg");
    show::SlideColors[s][0] = Rgb565(120, 200, 255);
    Fixed(s, 0, 0);                   // orbs 1..4
    Fixed(s, 1, 101);                 // background -27: the last frame at shade level 25, a fading trail
    Fixed(s, 2, 40);                  // Transp 4: nearly opaque
    Fixed(s, 3, 255);                 // the trace, then smoothing
    Sensor(s, 4, show::Bass, 1, 0);   // the cloud turns one way in silence, the other with the bass
    Sequence(s, 5, 8, 6, 2);          // and sways about the second axis
    Fixed(s, 6, 140, 3);
    Fixed(s, 7, 96);                  // 96 sprites
    Fixed(s, 8, 150);                 // Intensity 18: a little brighter than the textures
    Fixed(s, 9, 171, 2);              // each orb spins at twice its own step
    Text(s, 0, "FLYING SPRITE", CharInCircle1, 320, 240, 200, 40, Title, 10.0f).Boundary = 2;
}

// "Multipas": a 7 x 5 grid of gems in eleven colours, breathing, twisting with the bass.
void GemGridSlide(int s) {
    show::SlideEffect[s] = Multipas;
    show::SlideDuration[s] = 200;
    for (int i = 0; i < 11; ++i) Name(show::SlideTextureNames[s][i], "Images", "gem", i + 1);
    SetName(show::SlideBackgroundNames[s][0], "Background\\grid-01.jpg");
    Fixed(s, 0, 85);                  // a grid
    Fixed(s, 1, 0);                   // background 0
    Fixed(s, 2, 168);                 // the first gem at (80, 80)
    Fixed(s, 3, 168);
    Fixed(s, 4, 208);                 // 80 apart both ways
    Fixed(s, 5, 208);
    Sequence(s, 6, 8, 6, 4);          // sizes 32..96, breathing
    Fixed(s, 7, 112);                 // 7 across
    Fixed(s, 8, 80);                  // 5 down
    Sensor(s, 9, show::Bass, 1);      // upside down in silence, twisting round with the bass
    Fixed(s, 10, 0);                  // opaque blend
    Fixed(s, 11, 0);                  // black keyed out
    Text(s, 0, "MULTIPAS", TextBlock, 0, 0, 220, 16, Title);
}

// The four ghost fans share their blades: four hue pairs.
void Blades(int s, int first, int count, int stemFirst) {
    for (int i = 0; i < count; ++i) Name(show::SlideTextureNames[s][first + i], "Images", "blade", stemFirst + i);
}

// "Ghostlye": the fan in the middle of the frame over a nebula, coming nearer and growing with
// the bass, an orb turning on top.
void GhostlyeSlide(int s) {
    show::SlideEffect[s] = Ghostlye;
    show::SlideDuration[s] = 200;
    Blades(s, 0, 4, 1);
    SetName(show::SlideBackgroundNames[s][0], "Background\\nebula-02.jpg");
    Sensor(s, 0, show::Bass, 1, 5, Link::Inverse);  // 20000 away in silence, near on the bass
    Fixed(s, 1, 99);                  // the blades blend at level 12
    Fixed(s, 2, 208, 7);              // the hub at x 321...
    Fixed(s, 3, 186, 7);              // ...and y 232 + 11 x 4096 / depth
    Sequence(s, 4, 3, 5, 5, 0);       // the sprite turns
    Fixed(s, 5, 64);                  // a 64-pixel sprite of the second blade...
    Fixed(s, 6, 116);                 // ...half see-through (level 14)
    Fixed(s, 7, 128);
    Fixed(s, 8, 128);
    Fixed(s, 9, 0);
    Text(s, 0, "GHOSTLYE", CharInVRnd, 120, 40, 130, 40, Serif, 12.0f).Boundary = 3;
}

// "Ghostzoom": the same fan trailing into the zoom tunnel; it carries on from Ghostlye's picture.
void GhostzoomSlide(int s) {
    show::SlideEffect[s] = Ghostzoom;
    show::SlideDuration[s] = 200;
    Blades(s, 0, 4, 1);
    Name(show::SlideTextureNames[s][4], "Images", "orb", 3);
    Sensor(s, 0, show::Bass, 1, 5, Link::Inverse);
    Fixed(s, 1, 80);                  // blend level 9
    Fixed(s, 2, 208, 7);
    Fixed(s, 3, 186, 7);
    Sequence(s, 4, 4, 5, 5, 0);       // turning the other way
    Fixed(s, 5, 60);                  // a 60-pixel orb
    Fixed(s, 6, 0);
    Fixed(s, 7, 128);
    Fixed(s, 8, 128);
    Fixed(s, 9, 0);
    Fixed(s, 10, 255);                // ZoomType 6: the tunnel
    Text(s, 0, "GHOSTZOOM", Scrolling, 640, 0, 0, 440, Mono, 12.0f);
}

// "GhostLim": the fan leaps with the bass through the polar warp, the spectrum bars with it.
void GhostLimSlide(int s) {
    show::SlideEffect[s] = GhostLim;
    show::SlideDuration[s] = 200;
    Blades(s, 0, 4, 1);
    Name(show::SlideTextureNames[s][4], "Images", "orb", 1);
    Sequence(s, 0, 3, 8, 5, 0);       // bar colours stepping through the schemes ("Black" stays off)
    show::ParamSequence[s][0][82] = 250;
    Fixed(s, 1, 90);                  // ZoomType 2, a polar warp
    Text(s, 0, "GHOSTLIM", CharOutCentre, 320, 240, 160, 420, Small, 4.0f).Boundary = 2;
}

// "GhostLim 2": the narrow fan, other blades and twice as near on every bass beat; the orb turns
// once every 256 frames over the bars, which burst outwards through the wave map.
void GhostLim2Slide(int s) {
    show::SlideEffect[s] = GhostLim2;
    show::SlideDuration[s] = 200;
    Blades(s, 0, 4, 1);
    Blades(s, 4, 4, 5);
    Name(show::SlideTextureNames[s][8], "Images", "orb", 4);
    Fixed(s, 0, 160);                 // the orb 160 across
    Fixed(s, 1, 99);                  // bar scheme 10
    Fixed(s, 2, 0);
    Fixed(s, 3, 213);                 // ZoomType 5: the bars burst outwards
    Text(s, 0, "GHOSTLIM 2", SinScroll, 640, 0, 0, 420, Small);
    Wave(s, 0, 30, 5.0f);
}

}  // namespace

void MakeCloudMedia() {
    char name[64];
    for (int i = 0; i < 5; ++i) {
        std::snprintf(name, sizeof name, "Images\\orb-%02d.jpg", i + 1);
        WriteJpeg(name, OrbTexture(i / 5.0 + 0.05));
    }
    for (int i = 0; i < 11; ++i) {
        std::snprintf(name, sizeof name, "Images\\gem-%02d.jpg", i + 1);
        WriteJpeg(name, GemTexture(i / 11.0));
    }
    // Blades 1..4 for the fan, 5..8 for the fan on a bass beat (warmer and with more bands).
    for (int i = 0; i < 8; ++i) {
        std::snprintf(name, sizeof name, "Images\\blade-%02d.jpg", i + 1);
        const double hue = i < 4 ? 0.45 + i * 0.08 : 0.95 + (i - 4) * 0.04;
        WriteJpeg(name, BladeTexture(hue, hue + 0.5, i < 4 ? 3 : 6));
    }
}

void CloudSlides(int first) {
    SpriteCloudSlide(first);
    GemGridSlide(first + 1);
    GhostlyeSlide(first + 2);
    GhostzoomSlide(first + 3);
    GhostLimSlide(first + 4);
    GhostLim2Slide(first + 5);
}

}  // namespace stagegen
