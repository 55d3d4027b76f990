// Media and demo slides for "Nova", "Backbump", "Morpheus" and "Digital Clock". They use the
// backgrounds, textures and light maps the generator already writes.
#include "content.h"
#include "demoslides.h"
#include "output.h"

namespace stagegen {

namespace {

// Nova: a lens flare over the night sky; the sun circles the frame with a breathing glow, the
// flare elements come out with the bass and the colour walks through the slots.
void NovaFlare(int s) {
    show::SlideEffect[s] = Nova;
    show::SlideDuration[s] = 220;
    SetName(show::SlideBackgroundNames[s][0], "Background\\sky-02.jpg");
    Fixed(s, 0, 85);                  // Mode 1: the light placed by X and Y
    Sequence(s, 1, 1, 6, 6);          // circling: sine along x (-256..256)...
    Sequence(s, 2, 8, 6, 5);          // ...cosine along y (-128..128)
    Sequence(s, 3, 8, 7, 6);          // the glow breathes (size 0..2048)
    Sequence(s, 4, 3, 8, 5, 0);       // the colour slot set steps through 0..3
    Sequence(s, 5, 1, 7, 5);          // and its colour drifts
    Sequence(s, 6, 8, 6, 5);
    Fixed(s, 7, 230);
    Fixed(s, 8, 64);                  // block step 2
    Fixed(s, 9, 0);                   // the turning rays
    Sensor(s, 10, show::Bass, 0);     // up to 11 flare elements with the bass
    Text(s, 0, "NOVA", CharInCircle1, 320, 240, 250, 40, Title, 10.0f).Boundary = 2;
    Text(s, 1, "the flare elements follow the bass  ...  ", Scrolling, 640, 0, 0, 440, Mono, 10.0f);
}

// Backbump: the hills lit through the relief of the grid picture by a light that sweeps across
// and leaps down with the bass.
void LitRelief(int s) {
    show::SlideEffect[s] = Backbump;
    show::SlideDuration[s] = 200;
    SetName(show::SlideBackgroundNames[s][0], "Background\\hills-01.jpg");
    SetName(show::SlideBackgroundNames[s][1], "Background\\grid-01.jpg");
    SetName(show::SlideLightNames[s][0], "Light\\spot-01.vf");
    Sequence(s, 0, 1, 6, 6);          // the light sweeps: x -256..256
    Sensor(s, 1, show::Bass, 1, 5);   // y -128 in silence, down to 127 with the bass
    Fixed(s, 2, 150);                 // Dist 2.07
    Fixed(s, 3, 0);                   // relief as it is
    Text(s, 0, "BACKBUMP", TextBlock, 0, 0, 230, 20, Title);
    Text(s, 1, "light through relief  ---  the bass pulls the light down  ---  ", SinScroll, 640, 0, 0, 430,
         Small);
    Wave(s, 1, 24, 4.0f);
}

// Morpheus: the nebula flies apart in a spiral and gathers as the sunset sky; the oscilloscope
// runs across it.
void SpiralMorph(int s) {
    show::SlideEffect[s] = Morpheus;
    show::SlideDuration[s] = 260;
    SetName(show::SlideBackgroundNames[s][0], "Background\\nebula-02.jpg");
    SetName(show::SlideBackgroundNames[s][1], "Background\\sky-01.jpg");
    show::SlideColors[s][0] = Rgb565(120, 255, 255);
    Fixed(s, 0, 192);                 // pattern 12: a spiral
    Fixed(s, 1, 40);                  // the pixels wait 40 visits before the second flight
    Fixed(s, 2, 120);                 // the spiral's twist
    Fixed(s, 3, 0);                   // each pixel at its own speed
    Fixed(s, 4, 0);
    Fixed(s, 5, 0);                   // no blur
    Fixed(s, 6, 255, 7);              // speed factor 509
    Sequence(s, 7, 8, 6, 5);          // 0..100 percent of the points a frame, in waves
    Fixed(s, 8, 20);                  // index step 6
    Fixed(s, 9, 255);                 // the oscilloscope...
    Sensor(s, 10, show::Bass, 1);     // ...leaps down the frame with the bass
    Text(s, 0, "MORPHEUS", CharOutCentre, 320, 240, 230, 40, Serif, 4.0f).Boundary = 2;
}

// Digital Clock: the UTC time and a score board of the bass against the treble over the grid,
// two sprites turning on either side.
void ClockBoard(int s) {
    show::SlideEffect[s] = DigitalClock;
    show::SlideDuration[s] = 220;
    SetName(show::SlideBackgroundNames[s][0], "Background\\nebula-01.jpg");
    SetName(show::SlideTextureNames[s][0], "Images\\rings-01.jpg");
    SetName(show::SlideTextureNames[s][1], "Images\\plasma-01.jpg");
    Fixed(s, 0, 0);                   // the time on line 0...
    Fixed(s, 1, 64);                  // ...as hh:mm:ss
    Fixed(s, 2, 8);                   // a 5-minute countdown, for styles 2 to 4
    Fixed(s, 3, 0);
    Fixed(s, 4, 37);                  // the scores on line 1
    Sensor(s, 5, show::Bass, 1, 5);   // "bass" against...
    Sensor(s, 6, show::Treble, 1, 5); // ..."treble", 0..64 each
    Fixed(s, 7, 158);                 // sprite A at (120, 361)
    Fixed(s, 8, 218);
    Sequence(s, 9, 8, 6, 4);          // breathing, 0..128
    Sequence(s, 10, 3, 5, 5, 0);      // a full turn every 166 frames
    Fixed(s, 11, 40);
    Fixed(s, 12, 0);
    Fixed(s, 13, 253);                // sprite B at (501, 361)
    Fixed(s, 14, 218);
    Sequence(s, 15, 1, 6, 4);
    Sequence(s, 16, 3, 6, 5, 0);
    Fixed(s, 17, 40);
    Fixed(s, 18, 0);
    Text(s, 0, "--:--:--", TextLineMode, 320, -60, 240, 120, Title, 32.0f);
    Text(s, 1, "00  - 00", TextLineMode, 320, 540, 250, 260, Title, 32.0f);
    Text(s, 2, "bass  -  treble", TextBlock, 0, 0, 245, 320, Small);
}

}  // namespace

void MakeLightMedia() {}

void LightSlides(int first) {
    NovaFlare(first);
    LitRelief(first + 1);
    SpiralMorph(first + 2);
    ClockBoard(first + 3);
}

}  // namespace stagegen
