#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The 27 effects set up as their benchmarks run them, at their typical and their dearest settings,
// for the benchmarks that time their frames and for the tests that hold every vector form to the
// same frames. Each group of effects shares its pictures and sound; the settings are the
// benchmarks' own.
namespace effectruns {

// An effect ready to draw: the harness started afresh, the tables built, its group's pictures,
// sound and slide-0 parameters set, its select hook and the warm-up frames its benchmark draws
// before timing done. The destructor runs the release hook where the benchmark does and puts back
// the frame and the sound the set-up pointed elsewhere.
class EffectRun {
public:
    virtual ~EffectRun() = default;
    // One frame, as the benchmark times it, into screen::FramePixels.
    virtual void Frame() = 0;
};

// A parameter of slide 0: index, value and scale.
struct Setting {
    int param, value, scale;
};

// Effect ids of the catalogue.
enum EffectId {
    Fluid = 0, Zoocillo = 1, Back3D = 2, Ball3D = 3, RotoWave = 4, TexureZoomer = 5, Nova = 6, FourState = 7,
    Transitive = 8, FlyingSprite = 9, Spectrum3D = 10, DeeeZoom = 11, Ghostlye = 12, Spectros = 13,
    Ghostzoom = 14, SinusBob = 15, GhostLim = 16, Morpheus = 17, GhostLim2 = 18, Ghost3D1 = 19, Ghost3D2 = 20,
    WormHoll = 21, FlyingKa = 22, VideoMix = 23, Backbump = 24, Multipas = 25, DigitalClock = 26,
};

// The sprite clouds and ghost fans ("Flying Sprite", "Ghostlye", "Ghostzoom", "GhostLim",
// "GhostLim 2", "Multipas"): patterned pictures, a loud sample ring and spectrum, every parameter
// at 160 (Scale 5) and then `settings`, the bass level `bass`.
std::unique_ptr<EffectRun> StartCloudEffect(int id, const std::vector<Setting>& settings, int bass = 20);
// Typical (worst false) or the dearest settings measured.
std::unique_ptr<EffectRun> StartCloudEffect(int id, bool worst);

// "Spectros", "SinusBob", "3D Spectrum", "4 State", "Transitive" and "VideoMix".
std::unique_ptr<EffectRun> StartSpectrumEffect(int id, bool worst);

// "Zoocillo", "RotoWave", "TexureZoomer" and "DeeeZoom". Their smoothing alternates direction
// frame by frame; a benchmark picks the pass it times by setting kernels::SmoothFrameToggle.
std::unique_ptr<EffectRun> StartZoomEffect(int id, bool worst);

// "Fluid" in render mode 0..9, "WormHoll" and "FlyingKa", after 30 frames of warm-up (the water
// has spread).
std::unique_ptr<EffectRun> StartFluidEffect(int mode, bool worst);
std::unique_ptr<EffectRun> StartTerrainEffect(int id, bool worst);

// "Nova", "Backbump" and "Digital Clock", typical or at the dearest settings measured.
std::unique_ptr<EffectRun> StartLightEffect(int id, bool worst);
// "Morpheus" with NbrPoint `points` and Step `step`; with `rebuild`, a sensor on "Param" changes
// the pattern's size every frame.
std::unique_ptr<EffectRun> StartMorpheus(int points, int step, bool rebuild);

// "3D-Back", "3D-Ball", "3D Ghost 1" and "3D Ghost 2" drawing the scene file `scene` (by default
// the stage generator's default scene).
std::unique_ptr<EffectRun> StartSceneEffect(int id, const std::vector<uint8_t>& scene, bool worst);
std::unique_ptr<EffectRun> StartSceneEffect(int id, bool worst);

// Every effect's typical and dearest cases, each named as its benchmark.
struct EffectCase {
    std::string name;
    std::function<std::unique_ptr<EffectRun>()> start;
};
std::vector<EffectCase> AllEffectCases();

}  // namespace effectruns
