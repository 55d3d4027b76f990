// The demo show: a few slides of each drawn effect with parameters that move by themselves (the
// sequences), with the sound (the sensors) and with the mouse, and text lines in several modes.
// Media names refer to what the generator puts in the stage folder.
#include "demoshow.h"

#include "content.h"
#include "demoslides.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/catalogue.h"
#include "engine/modulation.h"
#include "engine/show.h"
#include "engine/showfiles.h"
#include "engine/textline.h"
#include "platform/files/files.h"

namespace stagegen {
namespace {

// Zoocillo: the two traces turn in the zoom tunnel while the sprite circles and spins.
void ScopeTunnel(int s) {
    show::SlideEffect[s] = Zoocillo;
    show::SlideDuration[s] = 220;
    SetName(show::SlideTextureNames[s][0], "Images\\plasma-02.jpg");
    show::SlideColors[s][0] = Rgb565(0, 255, 255);
    show::SlideColors[s][1] = Rgb565(255, 255, 0);
    Fixed(s, 0, 255);                 // both traces
    Sequence(s, 1, 8, 6, 4);          // the sprite breathes: 64..192...
    show::ParamScale[s][1] = 6;       // ...times 2, so it always covers the centre
    Sequence(s, 2, 1, 6, 2);          // circling the centre, which it always covers: sine along x...
    Sequence(s, 3, 8, 6, 3);          // ...cosine along y
    Sequence(s, 4, 3, 5, 5, 0);       // a full turn every 166 frames
    Fixed(s, 5, 40);                  // Transp 4 of 31: nearly opaque
    Fixed(s, 6, 0);                   // sprite under the remap: it trails
    Fixed(s, 7, 0);
    Sensor(s, 8, show::Bass, 1);      // the traces widen and leap with the bass; silence hides them
    Sensor(s, 9, show::Bass, 0);
    Fixed(s, 10, 255);                // ZoomType 6: the plain zoom, a tunnel
    Text(s, 0, "livestage", TextLineMode, 912, 24, 200, 24, Title, 12.0f);
    Text(s, 1, "live visuals at the speed of sound  ---  the oscilloscope follows what the program hears  ---  ",
         SinScroll, 640, 0, 0, 420, Small);
    Wave(s, 1, 30, 5.0f);
}

// RotoWave: blue tiles turning and bending, a trace across, and the rings sprite on the mouse,
// growing with the bass.
void TiledWaves(int s) {
    show::SlideEffect[s] = RotoWave;
    show::SlideDuration[s] = 220;
    SetName(show::SlideTextureNames[s][0], "Images\\tiles-01.jpg");
    SetName(show::SlideTextureNames[s][1], "Images\\rings-01.jpg");
    show::SlideColors[s][0] = Rgb565(255, 255, 255);
    Sequence(s, 0, 8, 7, 2);          // zoom 1.1 .. 1.9
    Fixed(s, 1, 140, 0);              // turning 0.75 degrees a frame
    Fixed(s, 2, 130);                 // scrolling 2 texels a frame
    Fixed(s, 3, 129);
    Sequence(s, 4, 8, 6, 1);          // waves of up to 32 texels
    Sequence(s, 5, 1, 7, 0);          // and of up to 128 along V
    Fixed(s, 6, 140, 0);              // ripples and their shading
    Fixed(s, 7, 118, 0);
    Fixed(s, 8, 255);                 // the trace
    Sensor(s, 9, show::Bass, 0);      // the sprite grows with the bass
    Sequence(s, 10, 3, 5, 5, 0);
    Fixed(s, 11, 4);
    Fixed(s, 12, 0);
    Fixed(s, 13, 128, 3);             // the sprite follows the mouse
    show::ParamLink[s][13] = Link::MouseX;
    Fixed(s, 14, 128, 3);
    show::ParamLink[s][14] = Link::MouseY;
    Text(s, 0, "ROTOWAVE", CharInCircle1, 320, 240, 210, 40, Title, 10.0f).Boundary = 2;
    Text(s, 1, "move the mouse: the rings follow it  ...  ", Scrolling, 640, 0, 0, 440, Mono, 12.0f);
}

// Texure Zoomer: four traces in the polar warp; now and then a sprite falls into it.
void TraceStorm(int s) {
    show::SlideEffect[s] = TexureZoomer;
    show::SlideDuration[s] = 220;
    const char* textures[] = {"Images\\plasma-01.jpg", "Images\\plasma-03.jpg", "Images\\rings-02.jpg",
                              "Images\\waves-01.jpg", "Images\\cloud-02.jpg"};
    for (int i = 0; i < 5; ++i) SetName(show::SlideTextureNames[s][i], textures[i]);
    show::SlideColors[s][0] = Rgb565(255, 0, 255);
    show::SlideColors[s][1] = Rgb565(0, 255, 64);
    show::SlideColors[s][2] = Rgb565(255, 255, 0);
    show::SlideColors[s][3] = Rgb565(64, 160, 255);
    Sensor(s, 0, show::Random, 5, 7);  // Detonator: on for about half of the random draws
    Sequence(s, 1, 3, 5, 5, 0);
    Sequence(s, 2, 1, 7, 3);
    Sequence(s, 3, 8, 7, 3);
    Sequence(s, 4, 3, 8, 5, 0);       // the sprite's picture steps through the five
    Fixed(s, 5, 60);                  // trace height 112, Black off
    Fixed(s, 6, 200);                 // trace width 501
    Sequence(s, 7, 1, 6, 0);
    Sequence(s, 8, 1, 7, 0);
    Sequence(s, 9, 2, 8, 0);
    Fixed(s, 10, 90);                 // ZoomType 2, a polar warp
    Text(s, 0, "TEXURE ZOOMER", CharInVRnd, 120, 200, 130, 200, Serif, 12.0f).Boundary = 3;
    Text(s, 1, "~ ~ ~ four traces ~ ~ ~", CharOutCentre, 320, 240, 160, 420, Small, 4.0f).Boundary = 2;
}

// DeeeZoom: three traces, the spectrum and random sprites scattered through the map the slide
// before left (the polar warp).
void Scatter(int s) {
    show::SlideEffect[s] = DeeeZoom;
    show::SlideDuration[s] = 200;
    SetName(show::SlideTextureNames[s][0], "Images\\cloud-01.jpg");
    SetName(show::SlideTextureNames[s][1], "Images\\marble-01.jpg");
    SetName(show::SlideTextureNames[s][2], "Images\\plasma-03.jpg");
    show::SlideColors[s][0] = Rgb565(255, 160, 0);
    Sensor(s, 0, show::Random, 4, 5, Link::MouseBt1);  // a sprite now and then, and while button 1 is held
    Fixed(s, 1, 48, 6);               // the scatter centred: x from -160
    Fixed(s, 2, 68, 6);               // and y from -120
    Sequence(s, 3, 3, 8, 5, 0);       // the bar colours step through the schemes
    Fixed(s, 4, 0);
    Text(s, 0, "DEEEZOOM", TextBlock, 0, 0, 220, 16, Title);
    Text(s, 1, "bass drives this line  >>>  ", BassinScroll, 640, 0, 0, 400, Mono, 2.0f);
    Wave(s, 1, 40, 16.0f);
    Text(s, 2, "scattered spectrum", CharOutHRnd, 0, 0, 320, 240, Small, 4.0f).Boundary = 1;
}

// Zoocillo again: the sine-wave map, the sprite crisp on top and on the mouse, its texture the
// spinning-flower movie.
void ScopeWaves(int s) {
    show::SlideEffect[s] = Zoocillo;
    show::SlideDuration[s] = 200;
    SetName(show::SlideTextureNames[s][0], "Images\\rings-02.jpg");
    SetName(show::SlideTextureMovieNames[s][0], "AnimText\\flower-1.avi");
    show::SlideColors[s][0] = Rgb565(255, 64, 64);
    show::SlideColors[s][1] = Rgb565(255, 255, 255);
    Fixed(s, 0, 255);
    Fixed(s, 1, 120, 6);              // a 240-pixel sprite
    Fixed(s, 2, 128, 4);              // on the mouse
    show::ParamLink[s][2] = Link::MouseX;
    Fixed(s, 3, 128, 4);
    show::ParamLink[s][3] = Link::MouseY;
    Sequence(s, 4, 1, 6, 5);          // rocking
    Sensor(s, 5, show::Treble, 1);    // the treble thins it out
    Fixed(s, 6, 255);                 // sprite on top
    Fixed(s, 7, 0);
    Sequence(s, 8, 8, 6, 7);          // the traces stretch and shrink
    Fixed(s, 9, 220);
    Fixed(s, 10, 50);                 // ZoomType 1, sine waves
    Text(s, 0, "SCOPE WAVES", CharInCircle2, 320, 240, 170, 30, Title, 16.0f).Boundary = 4;
    Text(s, 1, "mouse: the sprite   treble: its transparency  ...  ", SinScroll, 640, 0, 0, 440, Mono, 10.0f);
    Wave(s, 1, 12, 3.0f);
}

void BuildShow() {
    show::Reset();
    for (int n = 0; n < show::EffectNumberCount; ++n) show::EffectNumberMap[n] = n % 27;
    for (int s = 0; s < show::SlideCount; ++s) {
        show::SlideEffect[s] = show::EmptySlide;
        show::SlideDuration[s] = 200;
    }
    ResetAllTextPages();
    ScopeTunnel(0);
    TiledWaves(1);
    TraceStorm(2);
    Scatter(3);
    ScopeWaves(4);
    Scene3DSlides(5);
    CloudSlides(9);
    SpectrumSlides(15);
    WaterSlides(21);
    LightSlides(24);
    playback::CurrentSlide = 0;
}

// One line per slide that plays an effect, in show order: the slide number from 1 as the panel
// counts, a tab, and the effect's name. make run names its screenshots from it.
std::string SlideList() {
    std::string list;
    for (int s = 0; s < show::SlideCount; ++s) {
        const int id = catalogue::EffectIdOfNumber(show::SlideEffect[s]);
        if (id < 0 || id >= catalogue::EffectCount) continue;
        std::string name = catalogue::EffectNames[id];
        name.erase(name.find_last_not_of(' ') + 1);
        list += std::to_string(s + 1) + "\t" + name + "\n";
    }
    return list;
}

}  // namespace

bool WriteDemoShow() {
    BuildShow();
    const std::vector<uint8_t> bytes = PatternBytes();
    if (!platform::files::WriteFileAtomic("Data\\PREF.BIN", bytes.data(), bytes.size())) {
        std::fprintf(stderr, "stagegen: cannot write Data\\PREF.BIN\n");
        return false;
    }
    const std::string list = SlideList();
    if (!platform::files::WriteFileAtomic("demo-slides.txt", list.data(), list.size())) {
        std::fprintf(stderr, "stagegen: cannot write demo-slides.txt\n");
        return false;
    }
    return true;
}

}  // namespace stagegen
