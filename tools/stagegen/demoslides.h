#pragma once
// The building blocks of the demo show's slides, shared by the files that each add the slides
// of a group of effects.
#include <cstdio>

#include "engine/modulation.h"
#include "engine/playback.h"
#include "engine/show.h"
#include "engine/textline.h"

namespace stagegen {

namespace Link = show::LinkBits;

// Effect numbers (the start-up map plays number n as effect n).
constexpr int Fluid = 0, Zoocillo = 1, Back3D = 2, Ball3D = 3, RotoWave = 4, TexureZoomer = 5, Nova = 6,
              FourState = 7, Transitive = 8, FlyingSprite = 9, Spectrum3D = 10, DeeeZoom = 11, Ghostlye = 12,
              Spectros = 13, Ghostzoom = 14, SinusBob = 15, GhostLim = 16, Morpheus = 17, GhostLim2 = 18,
              Ghost3D1 = 19, Ghost3D2 = 20, WormHoll = 21, FlyingKa = 22, VideoMix = 23, Backbump = 24,
              Multipas = 25, DigitalClock = 26;

constexpr uint16_t Rgb565(int r, int g, int b) { return uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)); }

inline void SetName(show::Name& field, const char* name) { std::snprintf(field, show::NameBytes, "%s", name); }

// One parameter of a slide.
inline void Fixed(int slide, int p, int value, int scale = 5) {
    show::ParamValue[slide][p] = value;
    show::ParamScale[slide][p] = scale;
}

// A parameter following a sound band ("Bass", "Medium", "Treble"), the random draw or the
// oscilloscope: speed shifts the band's peak left.
inline void Sensor(int slide, int p, int mode, int speed, int scale = 5, int link = 0) {
    show::ParamSensor[slide][p] = mode;
    show::ParamSpeed[slide][p] = speed;
    show::ParamScale[slide][p] = scale;
    show::ParamLink[slide][p] = link;
}

// A parameter playing one of the preset sequence shapes; at speed s one step lasts 2^(s - 4)
// frames (83 steps a cycle). The scaled cosine (shape 8) is filled at speed 4, one whole period.
inline void Sequence(int slide, int p, int shape, int speed, int scale = 5, int link = Link::Smooth) {
    playback::CurrentSlide = slide;
    show::ParamScale[slide][p] = scale;
    show::ParamSpeed[slide][p] = 4;
    FillSequenceShape(p, shape);
    show::ParamSensor[slide][p] = show::Sequencer;
    show::ParamSpeed[slide][p] = speed;
    show::ParamLink[slide][p] = link;
}

struct TextStyle {
    const char* font;
    int height;
    int width;
    int r, g, b;
};

// Text line `line` of a slide from point A (x0, y0) to point B (x1, y1), with the panel's points
// matching the frame's.
inline TextLine& Text(int slide, int line, const char* text, int mode, int x0, int y0, int x1, int y1, const TextStyle& style,
               float speed = 8.0f) {
    TextLine& t = show::SlideTexts[slide][line];
    std::snprintf(t.Text, sizeof t.Text, "%s", text);
    std::snprintf(t.FontName, sizeof t.FontName, "%s", style.font);
    t.Mode = mode;
    t.StartX = x0, t.StartY = y0, t.EndX = x1, t.EndY = y1;
    t.PanelA[0] = x0 / 16 + 543, t.PanelA[1] = y0 / 16 + 88;
    t.PanelB[0] = x1 / 16 + 543, t.PanelB[1] = y1 / 16 + 88;
    t.FontHeight = int16_t(style.height);
    t.FontWidth = int16_t(style.width);
    t.Color[0] = style.r, t.Color[1] = style.g, t.Color[2] = style.b;
    t.Speed = speed;
    return t;
}

// The sine of a sine scroll: wavelength (Boundary) and height (SpaceH; the bass scroll uses it
// as it is, the sine scroll four times).
inline void Wave(int slide, int line, int wavelength, float height) {
    show::SlideTexts[slide][line].Boundary = wavelength;
    show::SlideTexts[slide][line].SpaceH = height;
}

constexpr int TextLineMode = 0, TextBlock = 1, CharInVRnd = 2, CharInCircle1 = 5, CharInCircle2 = 6, CharOutHRnd = 9,
              CharOutCentre = 10, Scrolling = 14, SinScroll = 15, BassinScroll = 16;

inline const TextStyle Title = {"Arial", 44, 0, 255, 255, 255};
inline const TextStyle Small = {"Arial", 24, 0, 255, 230, 120};
inline const TextStyle Mono = {"Courier New", 28, 0, 140, 255, 200};
inline const TextStyle Serif = {"Times New Roman", 40, 0, 255, 200, 255};

}  // namespace stagegen
