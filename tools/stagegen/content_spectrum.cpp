// Media for the spectrum effects, "4 State", "Transitive" and "VideoMix", and their slides in the
// demo show. They draw from the textures, backgrounds and movies the generator already makes.
#include "content.h"
#include "demoslides.h"
#include "output.h"

namespace stagegen {
namespace {

// Spectros: the bars trail and soften in their own frame under a spinning rings sprite that
// leaves no trail; the beat flash frames them and their colours step through the schemes.
void TrailingBars(int s) {
    show::SlideEffect[s] = Spectros;
    show::SlideDuration[s] = 200;
    SetName(show::SlideTextureNames[s][0], "Images\\rings-01.jpg");
    Sequence(s, 0, 3, 8, 5, 0);   // Color FFT 0..26, one scheme after the other
    Fixed(s, 1, 255);             // Border: the beat flash
    Fixed(s, 2, 255);             // Blur: the trails soften
    Fixed(s, 3, 208);             // the sprite on the frame centre (321, 321 from the corner)...
    Fixed(s, 4, 178);             // ...(321, 200)
    Fixed(s, 5, 48);              // 192 pixels
    Sequence(s, 6, 3, 5, 5, 0);   // a full turn every 166 frames
    Sensor(s, 7, show::Treble, 0);  // the treble fades it
    Fixed(s, 8, 0);
    Text(s, 0, "SPECTROS", CharInCircle1, 320, 240, 190, 40, Title, 10.0f).Boundary = 2;
    Text(s, 1, "the bars keep their trails, the sprite keeps none  ...  ", Scrolling, 640, 0, 0, 440, Mono, 12.0f);
}

// Sinus Bob !: bars smeared by the smoothing and a plasma sprite on a figure eight.
void FigureEight(int s) {
    show::SlideEffect[s] = SinusBob;
    show::SlideDuration[s] = 200;
    SetName(show::SlideTextureNames[s][0], "Images\\plasma-01.jpg");
    Sequence(s, 0, 8, 7, 4);      // Color FFT around scheme 13, swinging between 6 and 20
    Fixed(s, 1, 255);             // Border
    Fixed(s, 2, 0);               // the sprite blended
    Text(s, 0, "SINUS BOB !", TextBlock, 0, 0, 230, 20, Serif);
    Text(s, 1, "one sprite, two swings across for every one down  ~  ", SinScroll, 640, 0, 0, 420, Small, 10.0f);
    Wave(s, 1, 24, 4.0f);
}

// 3D Spectrum: the spectrum as a spiral of heights that the plasma-coloured particles settle
// on, the camera drifting in and out, a small turning sprite in the corner.
void ParticleSpiral(int s) {
    show::SlideEffect[s] = Spectrum3D;
    show::SlideDuration[s] = 240;
    const char* textures[] = {"Images\\plasma-02.jpg", "Images\\plasma-03.jpg", "Images\\cloud-02.jpg",
                              "Images\\waves-01.jpg", "Images\\rings-02.jpg"};
    for (int i = 0; i < 5; ++i) SetName(show::SlideTextureNames[s][i], textures[i]);
    Fixed(s, 0, 160);             // Amplitude 160: loud bins reach the top of the map
    Fixed(s, 1, 0);               // cleared every frame
    Fixed(s, 3, 13);              // Scale 1.22: the spiral fills the middle of the map
    Sequence(s, 4, 3, 9, 5, 0);   // the particle colours step through the four textures
    Sequence(s, 5, 8, 7, 3);      // camera distance 12,000 .. 20,000 and back
    Fixed(s, 6, 192);             // a 64-pixel sprite...
    Fixed(s, 7, 230);             // ...top right
    Fixed(s, 8, 60);
    Sequence(s, 9, 3, 4, 7, 0);   // spinning
    Fixed(s, 10, 60);             // Transp 7
    Fixed(s, 11, 0);
    Text(s, 0, "3D SPECTRUM", CharInVRnd, 120, 40, 130, 40, Title, 12.0f).Boundary = 3;
    Text(s, 1, "every bin of the sound is a point of the spiral", CharOutCentre, 320, 240, 120, 440, Small, 4.0f)
        .Boundary = 2;
}

// 4 State: four sprites circling over a hill background bent by the sine-wave map, with the
// trace on top; their sizes follow the three bands.
void FourSprites(int s) {
    show::SlideEffect[s] = FourState;
    show::SlideDuration[s] = 220;
    SetName(show::SlideBackgroundNames[s][0], "Background\\hills-01.jpg");
    const char* textures[] = {"Images\\rings-01.jpg", "Images\\plasma-02.jpg", "Images\\cloud-01.jpg",
                              "Images\\rings-02.jpg"};
    for (int i = 0; i < 4; ++i) SetName(show::SlideTextureNames[s][i], textures[i]);
    show::SlideColors[s][0] = Rgb565(255, 255, 160);
    Sensor(s, 0, show::Bass, 0);        // sizes with the bands
    Sensor(s, 1, show::Medium, 0);
    Sensor(s, 2, show::Treble, 0);
    Fixed(s, 3, 96);                    // one steady 96-pixel sprite
    for (int k = 0; k < 4; ++k) Sequence(s, 4 + k, 3, 5 + k % 2, 5, 0);  // turning
    for (int k = 0; k < 4; ++k) Fixed(s, 8 + k, 40 + 30 * k);           // ever more transparent
    // Two pairs circling the centre in opposite phase: cosines along x, sines along y.
    Sequence(s, 12, 8, 6, 6);
    Sequence(s, 13, 8, 6, 6, Link::Smooth | Link::Inverse);
    Sequence(s, 14, 1, 7, 2);
    Sequence(s, 15, 8, 7, 4);
    Sequence(s, 16, 1, 6, 5);
    Sequence(s, 17, 1, 6, 5, Link::Smooth | Link::Inverse);
    Sequence(s, 18, 8, 7, 4);
    Sequence(s, 19, 1, 7, 3);
    Fixed(s, 20, 64);                   // Pos OZ 1: the trace over the sprites
    Fixed(s, 21, 161);                  // Zoom 2: gathered through the sine waves
    Fixed(s, 22, 255);                  // smoothed
    Fixed(s, 23, 255);                  // background 0 every frame
    Text(s, 0, "4 STATE", CharInCircle2, 320, 240, 250, 30, Title, 14.0f).Boundary = 4;
    Text(s, 1, "bass, medium, treble: three sprites, three sizes  ...  ", Scrolling, 640, 0, 0, 440, Mono, 12.0f);
}

// Transitive: the nebula slides over the night sky as two sets of blinds, one from the left and
// one from the right, running in and back out; the bass thins the right-hand blinds out. A small
// cloud sprite turns on top.
void Blinds(int s) {
    show::SlideEffect[s] = Transitive;
    show::SlideDuration[s] = 240;
    SetName(show::SlideBackgroundNames[s][0], "Background\\sky-02.jpg");
    SetName(show::SlideBackgroundNames[s][1], "Background\\nebula-01.jpg");
    SetName(show::SlideTextureNames[s][0], "Images\\cloud-02.jpg");
    Fixed(s, 0, 32);                // Mode 1: the night sky as the base
    // Picture 1 from x -639 to 0, picture 2 from 639 to 0 (both held there from -1285 and 1274),
    // each at a speed swinging between -32 and +32 a frame, the second half a swing behind.
    Fixed(s, 1, 0, 7);
    Fixed(s, 3, 128);
    Sequence(s, 5, 8, 6, 4);
    Fixed(s, 7, 255, 7);
    Fixed(s, 9, 128);
    Sequence(s, 11, 8, 6, 4, Link::Smooth | Link::Inverse);
    Fixed(s, 13, 8);                // Step 1: every other row
    Sensor(s, 14, show::Bass, 0);   // Step 2: the blinds open up on the bass
    Fixed(s, 15, 255);              // both pictures are background 1
    Fixed(s, 16, 255);
    Fixed(s, 17, 188, 6);           // the sprite at (600, 60)...
    Fixed(s, 18, 132, 6);
    Fixed(s, 19, 96);               // ...96 pixels
    Sequence(s, 20, 3, 5, 5, 0);
    Fixed(s, 21, 0);
    Fixed(s, 22, 0);
    Text(s, 0, "TRANSITIVE", TextBlock, 0, 0, 230, 420, Title);
    Text(s, 1, "two pictures cross like blinds", CharOutHRnd, 0, 0, 320, 240, Small, 4.0f).Boundary = 1;
}

// VideoMix: the tunnel movie cross-faded into the star field by the bass, the stars running
// backwards, the tunnel restarted from its first frame when the slide starts.
void MovieMixer(int s) {
    show::SlideEffect[s] = VideoMix;
    show::SlideDuration[s] = 240;
    SetName(show::SlideBackgroundMovieNames[s][0], "AnimBack\\tunnel-1.avi");
    SetName(show::SlideBackgroundMovieNames[s][1], "AnimBack\\stars-1.avi");
    Fixed(s, 0, 13);              // Blur Power 1
    Fixed(s, 1, 130);             // Zoom 2: the tunnel pulled in twice through the zoom map
    Fixed(s, 2, 0);               // Wait 0: movie A every frame
    Fixed(s, 3, 128);             // unshifted
    Fixed(s, 4, 128);
    Fixed(s, 5, 0);               // A plays all of its frames...
    Fixed(s, 6, 255);
    Fixed(s, 7, 0);               // ...and so does B
    Fixed(s, 8, 255);
    Fixed(s, 9, 255);             // both loop
    Fixed(s, 10, 255);
    Fixed(s, 11, 128);            // A forward
    Fixed(s, 12, 255);            // B backwards
    Sensor(s, 13, show::Bass, 1); // Fade: the bass brings the tunnel in over the stars
    Fixed(s, 15, 26);             // Effect 1, the cross-fade
    Fixed(s, 19, 0);              // no clear
    Fixed(s, 21, 255);            // ZoomType 6, and movie A starts over with the slide
    Text(s, 0, "VIDEOMIX", CharInCircle1, 320, 240, 200, 40, Title, 10.0f).Boundary = 2;
    Text(s, 1, "two movies, one mixer: the bass fades the tunnel in  ...  ", SinScroll, 640, 0, 0, 430, Mono, 10.0f);
    Wave(s, 1, 30, 4.0f);
}

}  // namespace

// Everything these slides show is made elsewhere: textures and backgrounds by the main
// generator, the two background movies by movies.cpp.
void MakeSpectrumMedia() {}

void SpectrumSlides(int first) {
    TrailingBars(first);
    FigureEight(first + 1);
    ParticleSpiral(first + 2);
    FourSprites(first + 3);
    Blinds(first + 4);
    MovieMixer(first + 5);
}

}  // namespace stagegen
