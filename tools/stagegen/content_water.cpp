// The demo show's water slides: "Fluid" rains on a background with the bass, "WormHoll" flies
// through a tube whose fog breathes with the bass, and "FlyingKa" over a water landscape with
// a sprite on the mouse. They use the pictures the other groups put in the stage folder.
#include "content.h"
#include "demoslides.h"
#include "output.h"

namespace stagegen {

namespace {

// The terrain's pictures: 9 the surface, 8 the lit plateaus, 7 the translucent squares, 0..5
// the riding sprites, 10 the performer's sprite.
void TerrainTextures(int s, const char* surface) {
    const char* names[11] = {"Images\\rings-01.jpg",  "Images\\rings-02.jpg", "Images\\cloud-01.jpg",
                             "Images\\cloud-02.jpg",  "Images\\plasma-01.jpg", "Images\\rings-02.jpg",
                             "Images\\tiles-01.jpg",  "Images\\plasma-02.jpg", "Images\\marble-01.jpg",
                             surface,                 "Images\\plasma-03.jpg"};
    for (int i = 0; i < 11; ++i) SetName(show::SlideTextureNames[s][i], names[i]);
}

// The flight both terrains share: steady travel, a slow roll and sway, the texture drifting,
// a lens of about 580 and the far fog pulled in by the bass.
void Flight(int s) {
    Fixed(s, 0, 150);                 // Speed 0.52: 67 units a frame
    Sequence(s, 1, 8, 6, 0);          // Pos X: a gentle sway...
    show::ParamScale[s][1] = 1;
    Sequence(s, 2, 1, 8, 0);          // Rota Z: ...and roll, within a quarter radian
    Fixed(s, 3, 128);                 // Height 0
    Fixed(s, 4, 130);                 // the texture drifts a texel a frame
    Fixed(s, 5, 129);
    Fixed(s, 6, 200);                 // Persp X and Y: 578
    Fixed(s, 7, 200);
    Sensor(s, 8, show::Bass, 1, 3);   // Light Power: loud bass brings the fog close
}

// "Fluid": drops fall with the bass into the nebula, lit by their slopes.
void Rain(int s) {
    show::SlideEffect[s] = Fluid;
    show::SlideDuration[s] = 220;
    SetName(show::SlideBackgroundNames[s][0], "Background\\nebula-01.jpg");
    Fixed(s, 0, 29);                  // Type "light"
    Fixed(s, 1, 0);                   // Impact "rain 1": a drop a frame
    Sensor(s, 2, show::Bass, 1, 5);   // Power: the louder, the wider the drops
    Fixed(s, 3, 50);                  // Radius: strength 15
    Sensor(s, 4, show::Bass, 1, 5);   // Detonator: drops only while the bass is loud
    Text(s, 0, "FLUID", CharInCircle1, 320, 240, 240, 40, Title, 10.0f).Boundary = 2;
    Text(s, 1, "the bass drops rain into the picture  ...  ", Scrolling, 640, 0, 0, 440, Mono, 10.0f);
}

// "WormHoll": the tube of tiles, flown through forwards.
void Tube(int s) {
    show::SlideEffect[s] = WormHoll;
    show::SlideDuration[s] = 220;
    TerrainTextures(s, "Images\\tiles-02.jpg");
    Flight(s);
    Text(s, 0, "WORMHOLL", TextBlock, 0, 0, 220, 16, Title);
    Text(s, 1, "fog follows the bass  >>>  ", BassinScroll, 640, 0, 0, 420, Small, 2.0f);
    Wave(s, 1, 30, 10.0f);
}

// "FlyingKa": low over the waves, the plateaus and squares passing, the sprite on the mouse.
void Landscape(int s) {
    show::SlideEffect[s] = FlyingKa;
    show::SlideDuration[s] = 220;
    TerrainTextures(s, "Images\\waves-01.jpg");
    Flight(s);
    Fixed(s, 3, 140);                 // a little higher: Height 192
    Fixed(s, 9, 0);                   // moving water
    Sensor(s, 10, show::Bass, 1, 5);  // the sprite swells with the bass
    Fixed(s, 11, 128, 4);             // on the mouse
    show::ParamLink[s][11] = Link::MouseX;
    Fixed(s, 12, 128, 4);
    show::ParamLink[s][12] = Link::MouseY;
    Sequence(s, 13, 3, 5, 5, 0);      // turning a full turn every 166 frames
    Fixed(s, 14, 60);                 // Transp 7 of 31
    Fixed(s, 15, 0);                  // Black off: texel 0 see-through
    Text(s, 0, "FLYINGKA", CharInVRnd, 120, 200, 130, 200, Serif, 12.0f).Boundary = 3;
    Text(s, 1, "~ ~ ~ over the water ~ ~ ~", CharOutCentre, 320, 240, 160, 420, Small, 4.0f).Boundary = 2;
}

}  // namespace

// The water effects use the pictures and maps already in the stage folder.
void MakeWaterMedia() {}

void WaterSlides(int first) {
    Rain(first);
    Tube(first + 1);
    Landscape(first + 2);
}

}  // namespace stagegen
