#include "effectruns.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "../../tools/stagegen/scenemesh.h"
#include "effectkit.h"
#include "effects/digitalclock.h"
#include "effects/kit.h"
#include "effects/kit/clouds.h"
#include "effects/kit/colortables.h"
#include "effects/kit/flare.h"
#include "effects/kit/fluidripples.h"
#include "effects/kit/kernels.h"
#include "effects/kit/labels.h"
#include "effects/kit/morph.h"
#include "effects/kit/object3d.h"
#include "effects/kit/particles.h"
#include "effects/kit/raster.h"
#include "effects/kit/remap.h"
#include "effects/kit/rendertables.h"
#include "effects/kit/scene3d.h"
#include "effects/kit/water.h"
#include "effects/morpheus.h"
#include "engine/banks.h"
#include "engine/catalogue.h"
#include "engine/screen.h"
#include "engine/show.h"
#include "engine/soundanalysis.h"
#include "harness.h"
#include "platform/clock/clock.h"
#include "platform/random/random.h"

namespace effectruns {

namespace {

constexpr int Pixels = 640 * 480;

void SetParam(int p, int value, int scale = 5) {
    show::ParamValue[0][p] = value;
    show::ParamScale[0][p] = scale;
}

// Every parameter of slide 0 at `value` and `scale`, then `settings`.
void SetParams(int value, int scale, const std::vector<Setting>& settings = {}) {
    for (int i = 0; i < show::ParamCount; ++i) SetParam(i, value, scale);
    for (const Setting& s : settings) SetParam(s.param, s.value, s.scale);
}

// A sample ring of a loud saw, or for the worst cases one swinging between the extremes sample by
// sample (a full column at each step of a trace).
void FillSoundRing(int amplitude, bool extremes) {
    for (int i = 0; i < analysis::SoundRingSize; ++i) {
        const int16_t saw = int16_t((i % 64 < 32 ? 1 : -1) * (i % 32) * amplitude);
        analysis::SoundRing[i].store(extremes ? int16_t(i % 2 ? 32767 : -32767) : saw);
    }
}

// The slide colours of every layer, slide 0 the current one playing effect number 0.
void SlideZero() {
    show::SlideEffect[0] = 0;
    for (int k = 0; k < show::ColorLayers; ++k) show::SlideColors[0][k] = uint16_t(0xFFE0 >> k);
    playback::CurrentSlide = 0;
}

// Textures 0..count-1 as patterns with texel 0 nowhere.
void PatternTextures(int count) {
    for (int t = 0; t < count; ++t)
        for (int i = 0; i < banks::TexturePixels; ++i) banks::TextureImages[t][i] = uint16_t(i * (t + 7) | 0x0821);
}

// A fresh harness and the effect's per-frame hook; each group sets its effects up in its own way.
class CatalogueRun : public EffectRun {
public:
    void Frame() override { catalogue::EffectRenderTable[id_](); }

protected:
    explicit CatalogueRun(int id) : id_(id) {}
    Harness harness_;
    int id_;
};

// ---- the sprite clouds and ghost fans

// "ZoomType" 170 picks wave kind 4, the polar warp whose scattered reads cost the most.
constexpr int CostliestZoomType = 170;
// A quiet bass puts the fan far away, where all of it lies inside the drawing window; nearer, its
// corners leave the window and those triangles are skipped.
constexpr int GhostLimBass = 0, GhostLim2Bass = 0;

class CloudRun : public CatalogueRun {
public:
    CloudRun(int id, const std::vector<Setting>& settings, int bass) : CatalogueRun(id), spectrum_(512, 0.8f) {
        effectkit::BuildTables();
        effectkit::ResetKit();
        clouds::Reset();
        platform::random::Seed(77);
        FillSoundRing(900, false);
        analysis::Spectrum = spectrum_.data();
        analysis::SensorLevels = {};
        analysis::SensorLevels.BassLevel = bass;
        PatternTextures(banks::TextureSlots);
        for (int b = 0; b < banks::BackgroundSlots; ++b)
            for (int i = 0; i < banks::BackgroundPixels; ++i) banks::BackgroundImages[b][i] = uint16_t(i * (b + 3));
        SlideZero();
        SetParams(160, 5, settings);
        catalogue::EffectInitTable[id]();
        // The ghost fan at its full 126 triangles, as every ghost effect after the first shows it.
        clouds::GhostShown = clouds::GhostRecords - clouds::GhostStep;
        // One frame first: a first frame may rebuild a cached wave map or table; the timed frames
        // are the steady ones after it.
        Frame();
    }
    ~CloudRun() override {
        analysis::Spectrum = nullptr;
        clouds::Reset();
    }

private:
    std::vector<float> spectrum_;
};

// ---- the spectrum effects

// "4 State"'s "Zoom" reaches the costliest wave kind (Zoom 5) at 212.
constexpr int CostliestRemap4State = 212;
// The dearest choices measured: Transitive's Mode 7 (two smoothing passes, dearer than a remap and
// one pass), VideoMix's Effect 5 with one-pixel mosaic blocks (operation 3 on every pixel, plus
// the block bookkeeping).
constexpr int TransitiveMode = 224, VideoMixOperation = 128;

// Typical: a loud sine in the sample ring, most of the spectrum, every parameter at 160 (Scale 5).
// Worst: a sample ring swinging between the extremes sample by sample, the whole spectrum loud and
// the costliest values, found by measuring the candidates: the largest sprites centred and
// blended (the "Black" switches off, half transparent), every bar, flash and smoothing pass on,
// the costliest wave map and, for VideoMix, four smoothing and four remap passes and the dearest
// mixing operation.
void SpectrumSettings(int id, bool worst) {
    const auto set = [](int p, int v, int scale = 5) { SetParam(p, v, scale); };
    if (worst) {
        switch (id) {
            case Spectros:
                set(1, 255), set(2, 255);     // the beat flash and the smoothing
                set(3, 208), set(4, 208);     // the sprite centred...
                set(5, 255);                  // ...1024 pixels wide, covering the frame
                set(7, 128), set(8, 0);       // half transparent, blended
                break;
            case SinusBob:
                set(1, 255), set(2, 0);       // the beat flash; the sprite blended
                break;
            case Spectrum3D:
                set(0, 255), set(1, 255);     // the tallest spiral; smoothing instead of a clear
                set(3, 255), set(5, 255);     // the widest spiral, the particles at their farthest
                set(6, 255, 7);               // the sprite 508 pixels wide...
                set(7, 128), set(8, 128);     // ...centred
                set(10, 128), set(11, 0);     // half transparent, blended
                break;
            case FourState:
                for (int p = 0; p < 4; ++p) set(p, 255, 7);   // four sprites of 1020 pixels
                for (int p = 8; p < 12; ++p) set(p, 128);     // half transparent
                for (int p = 12; p < 20; ++p) set(p, 128);    // centred
                set(20, 64);                  // the trace, over the sprites
                set(21, CostliestRemap4State); // gather through the polar warp
                set(22, 255), set(23, 255);   // smoothing; background 0 copied
                break;
            case Transitive:
                set(0, TransitiveMode);       // the base kept, two smoothing passes after
                for (int p = 1; p <= 12; ++p) set(p, 128);  // both pictures whole...
                set(13, 0), set(14, 0);       // ...on every row
                set(17, 208), set(18, 208);   // the sprite centred...
                set(19, 255, 7);              // ...1020 pixels wide
                set(21, 128), set(22, 0);     // half transparent, blended
                break;
            case VideoMix:
                set(0, 255, 7), set(1, 255, 7);  // four smoothing and four gather passes
                set(2, 0);                    // A copied every frame
                set(15, VideoMixOperation);
                set(19, 0);                   // no clear
                set(21, CostliestZoomType);
                break;
        }
    } else if (id == VideoMix) {
        // Typical: one smoothing and one remap pass and the cross-fade (Effect 1); A copied every
        // frame (Wait 0), no clear.
        set(0, 20), set(1, 129), set(2, 0), set(15, 26), set(19, 0);
    }
}

class SpectrumRun : public CatalogueRun {
public:
    SpectrumRun(int id, bool worst)
        : CatalogueRun(id), spectrum_(512, worst ? 1.0f : 0.8f), frame_(Pixels, 0x4208) {
        effectkit::BuildTables();
        effectkit::ResetKit();
        particles::Reset();
        FillSoundRing(900, worst);
        analysis::Spectrum = spectrum_.data();
        saved_ = screen::FramePixels;
        screen::FramePixels = frame_.data();
        PatternTextures(5);
        for (int b = 0; b < 3; ++b)
            for (int i = 0; i < banks::BackgroundPixels; ++i) banks::BackgroundImages[b][i] = uint16_t(i * (b + 3) | 0x0841);
        SlideZero();
        SetParams(160, 5);
        SpectrumSettings(id, worst);
        catalogue::EffectInitTable[id]();
        Frame();
    }
    ~SpectrumRun() override {
        screen::FramePixels = saved_;
        analysis::Spectrum = nullptr;
    }

private:
    std::vector<float> spectrum_;
    std::vector<uint16_t> frame_;
    uint16_t* saved_ = nullptr;
};

// ---- the zooming effects

constexpr int CostliestWaveKind = 4;

// Typical: the values a demo slide plays with, moderate sound. Worst: every trace drawn at full
// width and height over a sample ring that swings between the extremes sample by sample (a full
// column at each step), the largest blended sprites centred on screen (the "Black" switch off, half
// transparent), the costliest wave map and the whole spectrum loud.
void ZoomSettings(int id, bool worst) {
    SetParams(160, 5);
    if (!worst) return;
    const auto Set = [](int p, int v, int scale = 5) { SetParam(p, v, scale); };
    switch (id) {
        case Zoocillo:
            Set(0, 255);                    // both traces
            Set(1, 255, 7);                 // the sprite covers the frame
            Set(2, 128), Set(3, 128);       // centred
            Set(4, 40);
            Set(5, 128);                    // half transparent
            Set(6, 2);                      // on top, after the remap
            Set(7, 0);                      // "Black" off: blended
            Set(8, 255, 7), Set(9, 255, 7); // the widest, tallest traces
            Set(10, CostliestZoomType);
            break;
        case RotoWave:
            Set(0, 60, 5);                  // zoomed out: the texture's reads spread furthest
            Set(1, 200), Set(2, 255), Set(3, 0);
            for (int p = 4; p <= 7; ++p) Set(p, 255, 7);  // every wave, ripple and shade at its largest
            Set(8, 255);                    // the trace
            Set(9, 255, 7);                 // the sprite covers the frame
            Set(10, 40);
            Set(11, 128);                   // half transparent
            Set(12, 0);                     // blended
            Set(13, 128), Set(14, 128);     // centred
            break;
        case TexureZoomer:
            Set(0, 255, 7);                 // the detonator fires every frame
            Set(1, 40);
            Set(2, 128), Set(3, 128);       // the sprite centred
            Set(5, 254, 7);                 // the tallest traces, and "Black" off (on only at 255)
            Set(6, 255, 7);                 // the widest
            for (int p = 7; p <= 9; ++p) Set(p, 90, 5);
            Set(10, CostliestZoomType);
            break;
        case DeeeZoom:
            BuildWaveMap(CostliestWaveKind);  // the scatter goes through what an effect before left
            Set(0, 255);                    // a sprite every frame
            Set(1, 48, 6), Set(2, 68, 6);   // scattered around the centre
            Set(3, 200);
            Set(4, 0);                      // blended
            break;
    }
}

class ZoomRun : public CatalogueRun {
public:
    ZoomRun(int id, bool worst) : CatalogueRun(id), spectrum_(512, worst ? 1.0f : 0.3f) {
        effectkit::BuildTables();
        effectkit::ResetKit();
        FillSoundRing(400, worst);
        analysis::Spectrum = spectrum_.data();
        PatternTextures(5);
        SlideZero();
        ZoomSettings(id, worst);
        catalogue::EffectInitTable[id]();
        Frame();
    }
    ~ZoomRun() override { analysis::Spectrum = nullptr; }

private:
    std::vector<float> spectrum_;
};

// ---- the water effects

// Photographic-like pictures, every parameter at 128 (Scale 5) and then `settings`, then 30
// frames (the water has spread).
class WaterRun : public CatalogueRun {
public:
    WaterRun(int id, const std::vector<Setting>& settings) : CatalogueRun(id), frame_(Pixels) {
        screen::Screen.PixelFormatBits = 16;
        tables::BuildColorTables();
        tables::BuildDivRows(0, 639, 255);
        for (int y = 0; y < 480; ++y) tables::RowPixelOffsets[y] = 640 * y;
        labels::Reset();
        raster::Reset();
        water::Reset();
        ripples::Reset();
        saved_ = screen::FramePixels;
        screen::FramePixels = frame_.data();
        for (int t = 0; t < banks::TextureSlots; ++t)
            for (int i = 0; i < banks::TexturePixels; ++i) {
                const int u = i & 255, v = i >> 8;
                banks::TextureImages[t][i] = uint16_t(tables::PackRgb565(
                    int(std::sin(u * 0.05 + t) * 127 + 128), int(std::cos(v * 0.07) * 127 + 128), (u + v) / 2));
            }
        for (int m = 0; m < 2; ++m)
            for (int i = 0; i < banks::TexturePixels; ++i)
                banks::LightMaps[m][i] =
                    uint16_t(int(std::sin(std::hypot((i & 255) - 128.0, (i >> 8) - 128.0) * 0.1) * 8 + 16));
        for (int i = 0; i < banks::BackgroundPixels; ++i)
            banks::BackgroundImages[0][i] = uint16_t(tables::PackRgb565((i % 640) * 255 / 639, (i / 640) * 255 / 479, 96));
        playback::CurrentSlide = 0;
        SetParams(128, 5, settings);
        catalogue::EffectInitTable[id]();
        for (int f = 0; f < 30; ++f) Frame();
    }
    ~WaterRun() override {
        catalogue::EffectLeaveTable[id_]();
        screen::FramePixels = saved_;
        water::Reset();
        tables::BuildDivRows(0, 639, 255);
    }

private:
    std::vector<uint16_t> frame_;
    uint16_t* saved_ = nullptr;
};

// The terrains as the demo show flies them (typical), and their dearest frames as measured: the
// lens near "Persp" 170 to 200 (wider lenses show fewer faces, narrower ones leave more off
// screen), no depth fog (every face drawn), the texture scrolling its fastest and, over the
// surface, the water moving and the largest sprite centred and blended.
const std::vector<Setting> TypicalFlight = {{0, 140, 5}, {3, 140, 5}, {4, 130, 5}, {6, 200, 5}, {7, 200, 5}, {8, 40, 5},
                                            {10, 100, 5}, {14, 10, 5}};
const std::vector<Setting> WorstTunnel = {{0, 140, 5}, {3, 140, 5}, {4, 255, 7}, {5, 255, 7}, {6, 170, 5}, {7, 170, 5},
                                          {8, 0, 5}};
const std::vector<Setting> WorstSurface = {{0, 140, 5}, {3, 140, 5}, {4, 255, 7}, {5, 255, 7}, {6, 200, 5}, {7, 200, 5},
                                           {8, 0, 5}, {9, 0, 5}, {10, 255, 7}, {11, 128, 5}, {12, 128, 5},
                                           {14, 128, 5}, {15, 0, 5}};

// ---- the light effects

// "Backbump"'s dearest light distance measured: nearer lights push every light-map read against
// the map's edge, where the reads fall on a few texels.
constexpr int BackbumpDist = 180;

// Every parameter at 128 and `scale`, then `values` (at that scale).
void LightParams(const std::vector<std::pair<int, int>>& values, int scale = 5) {
    SetParams(128, scale);
    for (auto [p, v] : values) show::ParamValue[0][p] = v;
}

// Two backgrounds with detail everywhere, a relief, soft light rings, two textures; the tables
// start-up builds, the lens flare's included.
class LightRun : public CatalogueRun {
public:
    explicit LightRun(int id) : CatalogueRun(id), frame_(Pixels) {
        static const bool flareBuilt = (InitLensFlare(), true);
        (void)flareBuilt;
        screen::Screen.PixelFormatBits = 16;
        tables::BuildColorTables();
        tables::BuildDivRows(0, 639, 255);
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                banks::BackgroundImages[0][y * 640 + x] = uint16_t(tables::PackRgb565(x * 255 / 639, y * 255 / 479, 96));
                const double h = std::sin(x * 0.03) * std::cos(y * 0.04) * 120 + 128;
                banks::BackgroundImages[1][y * 640 + x] = uint16_t(tables::PackRgb565(int(h), int(h) / 2, 255 - int(h)));
            }
        for (int i = 0; i < banks::TexturePixels; ++i) {
            banks::LightMaps[0][i] = uint16_t(int(std::sin(std::hypot(i / 256 - 128.0, i % 256 - 128.0) * 0.1) * 12 + 16));
            banks::TextureImages[0][i] = uint16_t(0x0821 + i * 5);
            banks::TextureImages[1][i] = uint16_t(0x1042 + i * 3);
        }
        std::strcpy(show::SlideBackgroundNames[0][1], "Background\\relief.jpg");
        analysis::CreateSoundTap();
        platform::clock::UseManual(0);
        saved_ = screen::FramePixels;
        screen::FramePixels = frame_.data();
        playback::CurrentSlide = playback::TextSlide = 0;
        playback::FrameStep = 1.0f;
    }
    ~LightRun() override {
        catalogue::EffectLeaveTable[id_]();
        show::SlideBackgroundMovieNames[0][1][0] = '\0';
        screen::FramePixels = saved_;
    }
    // The select hook, then one frame: a first frame may take a cached relief or table; the timed
    // frames are the steady ones after it.
    void Select(bool firstFrame = true) {
        catalogue::EffectInitTable[id_]();
        if (firstFrame) Frame();
    }

private:
    std::vector<uint16_t> frame_;
    uint16_t* saved_ = nullptr;
};

// "Morpheus" with a sensor on "Param" rebuilding the pattern every frame, or with fixed values.
class MorpheusRun : public LightRun {
public:
    MorpheusRun(int points, int step, bool rebuild) : LightRun(Morpheus), rebuild_(rebuild) {
        morph::Reset();
        morpheus::Reset();
        LightParams({{0, 80}, {1, 10}, {2, 60}, {3, 0}, {5, 0}, {6, 160}, {7, points}, {8, step}, {9, 0}});
        Select(false);
    }
    void Frame() override {
        if (rebuild_) show::ParamValue[0][2] = 60 + (++frame_ & 63);
        LightRun::Frame();
    }

private:
    bool rebuild_;
    int frame_ = 0;
};

// ---- the 3D scenes

// "Zoom" values at which the default scene fills the frame: the dearest distances measured (nearer,
// the faces leave the frame; farther, they shrink).
constexpr int Back3DZoom = 120, Ball3DZoom = 20, Ghost3D1Zoom = 20, Ghost3D2Zoom = 30;

// Photographic textures, soft light maps and gentle bump slopes in slots 0..5.
// Typical: most of the spectrum, everything at 160 and Scale 5, the projection and eye distance at
// 4096 (as "3D Ghost 1" and "3D Ghost 2" fix them), Mode 0, "3D-Back" over background 1.
// Worst: the whole spectrum loud with a bass beat every frame, the scene near enough to fill the
// frame, faces filled on both sides (Mode 1), the dearest frame treatment and overlays, and the
// sprites large, centred and blended.
class SceneRun : public CatalogueRun {
public:
    SceneRun(int id, const std::vector<uint8_t>& scene, bool worst)
        : CatalogueRun(id), spectrum_(512, worst ? 1.0f : 0.8f) {
        effectkit::BuildTables();
        effectkit::ResetKit();
        scene3d::Reset();
        object3d::Reset();
        particles::Reset();
        analysis::Spectrum = spectrum_.data();
        analysis::SensorLevels = {};
        if (worst) analysis::SensorLevels.BassLevel = 100, analysis::SensorLevels.BassBeat = 1;
        for (int t = 0; t < 6; ++t)
            for (int u = 0; u < 256; ++u)
                for (int v = 0; v < 256; ++v) {
                    const int i = u * 256 + v;
                    banks::TextureImages[t][i] = uint16_t(tables::PackRgb565(u, v, (u + v + 40 * t) & 255) | 0x0821);
                    banks::LightMaps[t][i] = uint16_t(10 + ((u ^ v) >> 4));
                    banks::BumpMaps[t][i] = int16_t((((u >> 3) & 7) << 8) | ((v >> 3) & 7));
                    banks::RawMaps[t & 3][i] = uint8_t((u * v) >> 8);
                }
        for (int b = 0; b < 2; ++b)
            for (int i = 0; i < banks::BackgroundPixels; ++i) banks::BackgroundImages[b][i] = uint16_t(i * (b + 3));
        std::system(("mkdir -p '" + harness_.Stage() + "/Data'").c_str());
        std::ofstream(harness_.Stage() + "/Data/objet.bin", std::ios::binary)
            .write(reinterpret_cast<const char*>(scene.data()), std::streamsize(scene.size()));

        for (int k = 0; k < show::ColorLayers; ++k) show::SlideColors[0][k] = uint16_t(0xFFE0 >> k);
        playback::CurrentSlide = 0;
        show::SlideObjectNames[0][0][0] = '\0';
        SetParams(160, 5);
        auto set = [](int p, int v, int s = 5) { SetParam(p, v, s); };
        if (id == Back3D) {
            set(2, 0), set(0, 128), set(17, 128), set(18, 128), set(19, 128), set(14, 128), set(15, 128), set(16, 128);
            set(21, 255, 7), set(22, 255, 7), set(23, 50);  // render mode 1: over background 0
        } else if (id == Ball3D) {
            set(1, 0), set(0, 50), set(8, 255, 7), set(9, 255, 7);
        } else if (id == Ghost3D1) {
            set(11, 0), set(0, 50);
        } else {
            set(7, 0), set(3, 50);
        }
        if (worst) {
            if (id == Back3D) {
                set(0, Back3DZoom), set(2, 60);     // near; Mode 1
                set(3, 0), set(4, 255, 7), set(5, 255, 7);  // dots overlay, every frame, the most
                set(20, 128);
                set(23, 255);                       // over the previous frame, smoothed, scattered
            } else if (id == Ball3D) {
                set(0, Ball3DZoom), set(1, 50), set(2, 128);  // near; Mode 1
            } else if (id == Ghost3D1) {
                set(0, Ghost3D1Zoom), set(11, 2), set(12, 128);  // near; Mode 1 ((2 x 5) << 5 / 256)
                set(6, 48, 7), set(7, 48, 7);       // the sprite centred...
                set(9, 255, 7), set(10, 128), set(13, 0);  // ...1020 pixels wide, blended
            } else {
                set(3, Ghost3D2Zoom), set(7, 50), set(8, 128);  // near; Mode 1
                set(9, 0), set(10, 0);              // bars; the sprite blended
                set(11, 170);                       // the polar warp, the dearest wave map
            }
        }
        catalogue::EffectInitTable[id]();
        Frame();
    }
    ~SceneRun() override {
        catalogue::EffectLeaveTable[id_]();
        analysis::Spectrum = nullptr;
    }

private:
    std::vector<float> spectrum_;
};

}  // namespace

std::unique_ptr<EffectRun> StartCloudEffect(int id, const std::vector<Setting>& settings, int bass) {
    return std::make_unique<CloudRun>(id, settings, bass);
}

std::unique_ptr<EffectRun> StartCloudEffect(int id, bool worst) {
    switch (id) {
        // Typical, 32 sprites over a background; worst, 127 sprites (96 to 248 pixels) blended at
        // mid level and spinning fast, with the trace and the smoothing.
        case FlyingSprite:
            if (!worst) return StartCloudEffect(id, {{1, 128, 5}, {3, 0, 5}});
            return StartCloudEffect(id, {{1, 128, 5}, {2, 128, 5}, {3, 255, 5}, {7, 127, 5}, {9, 255, 7}});
        // The fan in the middle of the frame, near (typical) or far enough, at 30,000, that every
        // triangle of it lies inside the drawing window (worst), with a large sprite.
        case Ghostlye:
            if (!worst) return StartCloudEffect(id, {{0, 128, 5}, {2, 208, 7}, {3, 200, 7}});
            return StartCloudEffect(id, {{0, 255, 6}, {2, 208, 7}, {3, 200, 7}, {5, 255, 6}});
        case Ghostzoom:
            if (!worst) return StartCloudEffect(id, {{0, 128, 5}, {2, 208, 7}, {3, 200, 7}});
            return StartCloudEffect(id, {{0, 255, 6}, {2, 208, 7}, {3, 200, 7}, {5, 255, 6}, {10, CostliestZoomType, 5}});
        // A quiet bass (typical); worst, a silent one that puts the whole fan inside the drawing
        // window, and the costliest wave map; for "GhostLim 2" also its sprite 1020 pixels wide,
        // covering the frame.
        case GhostLim:
            if (!worst) return StartCloudEffect(id, {}, 10);
            return StartCloudEffect(id, {{1, CostliestZoomType, 5}}, GhostLimBass);
        case GhostLim2:
            if (!worst) return StartCloudEffect(id, {{0, 255, 6}}, 10);
            return StartCloudEffect(id, {{0, 255, 7}, {2, 0, 5}, {3, CostliestZoomType, 5}}, GhostLim2Bass);
        // Typical, a 5 x 5 grid of 64-pixel sprites; worst, the 31 x 31 grid of blended sprites
        // each 1020 pixels wide, covering the whole frame.
        default:
            if (!worst)
                return StartCloudEffect(id, {{0, 85, 5}, {2, 148, 5}, {3, 148, 5}, {4, 192, 5}, {5, 192, 5}, {6, 64, 5},
                                             {7, 80, 5}, {8, 80, 5}, {11, 0, 5}});
            return StartCloudEffect(id, {{0, 85, 5}, {2, 128, 5}, {3, 128, 5}, {4, 128, 5}, {5, 128, 5}, {6, 255, 7},
                                         {7, 255, 7}, {8, 255, 7}, {10, 128, 5}, {11, 0, 5}});
    }
}

std::unique_ptr<EffectRun> StartSpectrumEffect(int id, bool worst) { return std::make_unique<SpectrumRun>(id, worst); }

std::unique_ptr<EffectRun> StartZoomEffect(int id, bool worst) { return std::make_unique<ZoomRun>(id, worst); }

// Typical: one rain drop a frame of middle size; worst: eight drops of the largest radius and
// strength every frame; the drops on throughout.
std::unique_ptr<EffectRun> StartFluidEffect(int mode, bool worst) {
    const int renderMode = (mode * 255 + 8) / 9;
    if (!worst)
        return std::make_unique<WaterRun>(Fluid, std::vector<Setting>{{0, renderMode, 5}, {1, 0, 5}, {2, 128, 5},
                                                                      {3, 128, 5}, {4, 255, 5}});
    return std::make_unique<WaterRun>(Fluid, std::vector<Setting>{{0, renderMode, 5}, {1, 128, 5}, {2, 255, 7},
                                                                  {3, 255, 7}, {4, 255, 5}});
}

std::unique_ptr<EffectRun> StartTerrainEffect(int id, bool worst) {
    return std::make_unique<WaterRun>(id, !worst ? TypicalFlight : id == WormHoll ? WorstTunnel : WorstSurface);
}

std::unique_ptr<EffectRun> StartLightEffect(int id, bool worst) {
    auto run = std::make_unique<LightRun>(id);
    switch (id) {
        // Typical: background copy, colour and flare at step 4, size 514, all elements; worst:
        // step 1, the largest glow (Scale 7) in the frame's middle.
        case Nova:
            flare::Reset();
            if (!worst)
                LightParams({{0, 85}, {3, 128}, {8, 128}, {9, 0}, {10, 255}});
            else
                LightParams({{0, 85}, {1, 128}, {2, 128}, {3, 255}, {8, 0}, {9, 0}, {10, 255}}, 7);
            break;
        // Typical: the relief a still picture, its heights taken once; worst: the relief a
        // background movie, whose heights are taken again every frame, embossed.
        case Backbump:
            if (!worst)
                LightParams({{0, 150}, {1, 100}, {2, 160}, {3, 0}});
            else
                LightParams({{0, 150}, {1, 100}, {2, BackbumpDist}, {3, 255}});
            std::strcpy(show::SlideBackgroundMovieNames[0][1], worst ? "AnimBack\\relief.avi" : "");
            break;
        // Typical: the two sprites small in the top-left corner; worst: both 1020 pixels wide,
        // centred and half transparent (blended).
        default:
            digitalclock::Reset();
            if (!worst) {
                LightParams({{0, 73}, {1, 255}, {2, 255}, {4, 183}, {9, 180}, {15, 140}, {11, 60}, {17, 60}});
            } else {
                LightParams({{0, 73}, {1, 255}, {2, 255}, {4, 183}, {7, 208}, {8, 208}, {10, 160}, {11, 128},
                             {12, 0}, {13, 208}, {14, 208}, {16, 96}, {17, 128}, {18, 0}});
                show::ParamScale[0][9] = show::ParamScale[0][15] = 7;
                show::ParamValue[0][9] = show::ParamValue[0][15] = 255;
            }
            break;
    }
    run->Select();
    return run;
}

std::unique_ptr<EffectRun> StartMorpheus(int points, int step, bool rebuild) {
    return std::make_unique<MorpheusRun>(points, step, rebuild);
}

std::unique_ptr<EffectRun> StartSceneEffect(int id, const std::vector<uint8_t>& scene, bool worst) {
    return std::make_unique<SceneRun>(id, scene, worst);
}

std::unique_ptr<EffectRun> StartSceneEffect(int id, bool worst) {
    return StartSceneEffect(id, stagegen::SceneBytes(stagegen::DefaultScene()), worst);
}

std::vector<EffectCase> AllEffectCases() {
    std::vector<EffectCase> cases;
    const auto add = [&](const std::string& name, std::function<std::unique_ptr<EffectRun>()> start) {
        cases.push_back({name, std::move(start)});
    };
    const auto both = [&](const std::string& name, auto start, int id) {
        for (const bool worst : {false, true})
            add(name + "/worst:" + (worst ? "1" : "0"), [=] { return start(id, worst); });
    };
    const std::pair<const char*, int> clouds[] = {{"FlyingSprite", FlyingSprite}, {"Ghostlye", Ghostlye},
                                                  {"Ghostzoom", Ghostzoom},       {"GhostLim", GhostLim},
                                                  {"GhostLim2", GhostLim2},       {"Multipas", Multipas}};
    for (const auto& [name, id] : clouds) both(name, [](int i, bool w) { return StartCloudEffect(i, w); }, id);
    const std::pair<const char*, int> spectrum[] = {{"Spectros", Spectros},     {"SinusBob", SinusBob},
                                                    {"Spectrum3D", Spectrum3D}, {"FourState", FourState},
                                                    {"Transitive", Transitive}, {"VideoMix", VideoMix}};
    for (const auto& [name, id] : spectrum) both(name, StartSpectrumEffect, id);
    const std::pair<const char*, int> zoom[] = {{"Zoocillo", Zoocillo}, {"RotoWave", RotoWave},
                                                {"TexureZoomer", TexureZoomer}, {"DeeeZoom", DeeeZoom}};
    for (const auto& [name, id] : zoom) both(name, StartZoomEffect, id);
    for (int mode = 0; mode < 10; ++mode) {
        add("FluidTypical/" + std::to_string(mode), [=] { return StartFluidEffect(mode, false); });
        add("FluidWorst/" + std::to_string(mode), [=] { return StartFluidEffect(mode, true); });
    }
    both("WormHoll", StartTerrainEffect, WormHoll);
    both("FlyingKa", StartTerrainEffect, FlyingKa);
    both("Nova", StartLightEffect, Nova);
    both("Backbump", StartLightEffect, Backbump);
    both("DigitalClock", StartLightEffect, DigitalClock);
    add("Morpheus/77/4/0", [] { return StartMorpheus(77, 4, false); });
    add("Morpheus/255/0/0", [] { return StartMorpheus(255, 0, false); });
    add("Morpheus/77/4/1", [] { return StartMorpheus(77, 4, true); });
    const std::pair<const char*, int> scenes[] = {{"Back3D", Back3D}, {"Ball3D", Ball3D},
                                                  {"Ghost3D1", Ghost3D1}, {"Ghost3D2", Ghost3D2}};
    for (const auto& [name, id] : scenes) both(name, [](int i, bool w) { return StartSceneEffect(i, w); }, id);
    return cases;
}

}  // namespace effectruns
