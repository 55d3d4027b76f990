#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "effects/effects.h"
#include "effects/kit/clouds.h"
#include "effects/kit/colortables.h"
#include "effects/kit/kernels.h"
#include "effects/kit/labels.h"
#include "effects/kit/overlays.h"
#include "effects/kit/raster.h"
#include "effects/kit/remap.h"
#include "effects/kit/sprites.h"
#include "engine/banks.h"
#include "engine/catalogue.h"
#include "engine/screen.h"
#include "engine/show.h"
#include "engine/soundanalysis.h"
#include "guardedframe.h"
#include "effectfixture.h"
#include "harness.h"
#include "platform/random/random.h"

namespace {

constexpr int Pixels = 640 * 480;
constexpr int FlyingSpriteId = 9, GhostlyeId = 12, GhostzoomId = 14, GhostLimId = 16, GhostLim2Id = 18,
              MultipasId = 25;

// The effects draw into a guarded frame of their own, with textures of one distinct colour each
// (no texel 0, so blended sprites show), backgrounds of distinct patterns, a spectrum and the
// sample ring start-up makes, and the clouds and kernels at their program-start state.
struct CloudEffects : EffectFixture {
    Harness harness;
    GuardedFrame frame;
    std::vector<float> spectrum = std::vector<float>(512, 0.5f);
    uint16_t* savedFrame = nullptr;

    static void SetUpTestSuite() {
        BuildTables();
    }
    void SetUp() override {
        savedFrame = screen::FramePixels;
        screen::FramePixels = frame.pixels();
        ResetKit();
        clouds::Reset();
        analysis::Spectrum = spectrum.data();
        analysis::SensorLevels = {};
        analysis::ScopeSettings = {};
        platform::random::Seed(2024);
        for (int t = 0; t < banks::TextureSlots; ++t) Solid(t, TextureColour(t));
        for (int b = 0; b < banks::BackgroundSlots; ++b)
            for (int i = 0; i < Pixels; ++i) banks::BackgroundImages[b][i] = uint16_t(i * (b + 3) + 1);
        show::SlideEffect[0] = 0;
        for (int k = 0; k < show::ColorLayers; ++k) show::SlideColors[0][k] = uint16_t(0xF81F >> k);
        playback::CurrentSlide = 0;
        playback::FrameStep = 1.0f;
        Params(128, 5);
    }
    void TearDown() override {
        EXPECT_EQ(screen::FramePixels, frame.pixels()) << "the frame pointer was left elsewhere";
        EXPECT_TRUE(frame.GuardsIntact());
        screen::FramePixels = savedFrame;
        analysis::Spectrum = nullptr;
        analysis::SensorLevels = {};
        remap::Reset();
        kernels::Reset();
        labels::Reset();
        clouds::Reset();
    }

    static uint16_t TextureColour(int t) { return uint16_t((0x0841 * (t + 1)) ^ (t << 12) ^ 0x0020); }
    static void Solid(int t, uint16_t colour) {
        std::fill(banks::TextureImages[t], banks::TextureImages[t] + banks::TexturePixels, colour);
    }
    std::vector<uint16_t> Frame() { return std::vector<uint16_t>(frame.pixels(), frame.pixels() + Pixels); }
    static bool SameAs(const uint16_t* a, const uint16_t* b) { return std::memcmp(a, b, Pixels * 2) == 0; }
};

// The opaque ("Black:On") colour a solid texture shows.
uint16_t Opaque(uint16_t colour) { return tables::ShadeTable[colour][15]; }

}  // namespace

TEST_F(CloudEffects, LabelsFollowTheValueRules) {
    struct Case { int id; int param; int v; int scale; const char* want; };
    const Case cases[] = {
        {FlyingSpriteId, 0, 255, 5, "Texture:7"},
        {FlyingSpriteId, 1, 0, 5, "Background:-128"},
        {FlyingSpriteId, 1, 255, 7, "Background:509"},
        {FlyingSpriteId, 2, 128, 5, "Transp:48%"},
        {FlyingSpriteId, 3, 255, 5, "Blur:3"},
        {FlyingSpriteId, 4, 255, 7, "RotaX:49%"},
        {FlyingSpriteId, 5, 0, 5, "RotaY:-37%"},
        {FlyingSpriteId, 6, 128, 5, "RotaZ:0%"},
        {FlyingSpriteId, 7, 255, 5, "Nbr Txt:256"},
        {FlyingSpriteId, 7, 255, 0, "Nbr Txt:8"},
        {FlyingSpriteId, 8, 255, 5, "Intensity:31"},
        {FlyingSpriteId, 9, 255, 7, "Speed:15.94"},
        {FlyingSpriteId, 9, 0, 0, "Speed:-2.01"},
        {GhostlyeId, 0, 255, 5, "Distance:100%"},
        {GhostlyeId, 0, 255, 7, "Distance:400%"},
        {GhostlyeId, 0, 51, 5, "Distance:20%"},
        {GhostlyeId, 1, 255, 5, "Transp:100%"},
        {GhostlyeId, 2, 208, 7, "EPos X:321"},
        {GhostlyeId, 3, 0, 5, "EPos Y:-128"},
        {GhostlyeId, 4, 0, 5, "Rot:-180\xB0"},
        {GhostlyeId, 4, 192, 5, "Rot:90\xB0"},
        {GhostlyeId, 5, 255, 6, "Size:512"},
        {GhostlyeId, 6, 0, 5, "Trans:0%"},
        {GhostlyeId, 7, 255, 5, "Pos X:127"},
        {GhostlyeId, 8, 0, 0, "Pos Y:-4"},
        {GhostlyeId, 9, 255, 5, "Black:On"},
        {GhostlyeId, 9, 254, 5, "Black:Off"},
        {GhostzoomId, 0, 255, 5, "Distance:100%"},
        {GhostzoomId, 2, 255, 7, "EPos X:509"},
        {GhostzoomId, 4, 255, 5, "Rota Obj:178\xB0"},
        {GhostzoomId, 5, 255, 7, "Scale Obj:400%"},
        {GhostzoomId, 6, 128, 5, "Trans Obj:48%"},
        {GhostzoomId, 7, 0, 7, "Obj X:-514"},
        {GhostzoomId, 8, 255, 5, "Obj Y:127"},
        {GhostzoomId, 9, 255, 5, "Black:On"},
        {GhostzoomId, 10, 255, 5, "ZoomType:6"},
        {GhostzoomId, 10, 128, 5, "ZoomType:3"},
        {GhostLimId, 0, 255, 5, "Color FFT:26"},
        {GhostLimId, 0, 254, 5, "Color FFT:25"},
        {GhostLimId, 1, 0, 5, "ZoomType:0"},
        {GhostLim2Id, 0, 255, 5, "Scale Obj :100%"},
        {GhostLim2Id, 0, 128, 7, "Scale Obj :200%"},
        {GhostLim2Id, 1, 255, 5, "Color FFT:26"},
        {GhostLim2Id, 2, 255, 5, "Black:On"},
        {GhostLim2Id, 2, 0, 5, "Black:Off"},
        {GhostLim2Id, 3, 50, 5, "ZoomType:1"},
        {MultipasId, 0, 255, 5, "Slide Mode:3"},
        {MultipasId, 0, 254, 5, "Slide Mode:2"},
        {MultipasId, 1, 255, 5, "Background:1"},
        {MultipasId, 1, 254, 5, "Background:0"},
        {MultipasId, 2, 0, 5, "Start X:-257"},
        {MultipasId, 3, 255, 7, "Start Y:1019"},
        {MultipasId, 4, 255, 5, "Space X:127"},
        {MultipasId, 5, 0, 6, "Space Y:-257"},
        {MultipasId, 6, 255, 7, "Size:1024"},
        {MultipasId, 7, 255, 7, "Nbr X:64"},
        {MultipasId, 8, 255, 5, "Nbr Y:16"},
        {MultipasId, 9, 255, 5, "Rotation:178\xB0"},
        {MultipasId, 10, 255, 5, "Transparence:100%"},
        {MultipasId, 11, 255, 5, "Black:On"},
        {MultipasId, 11, 254, 5, "Black:Off"},
    };
    for (const Case& c : cases) {
        Params(128, 5);
        Param(7, 0);  // Multipas: no sprites, so the table runs fast
        Param(c.param, c.v, c.scale);
        Init(c.id);
        Render(c.id);
        EXPECT_EQ(Label(c.param), c.want) << "effect " << c.id << " param " << c.param << " v " << c.v << " scale "
                                          << c.scale;
    }
}

TEST_F(CloudEffects, MultipasLaysALineCyclingElevenTextures) {
    Param(0, 0);      // a line
    Param(1, 0);      // background 0
    Param(2, 138);    // Start X 20
    Param(3, 178);    // Start Y 100
    Param(4, 164);    // Space X 36
    Param(5, 128);    // Space Y 0
    Param(6, 24);     // Size 24
    Param(7, 255);    // Nbr X 16
    Param(9, 128);    // upright... at angle 0
    Param(11, 255);   // opaque
    Render(MultipasId);
    for (int k = 0; k < 16; ++k) {
        const int x = 20 + 36 * k;
        EXPECT_EQ(frame.at(x, 100), Opaque(TextureColour(k % 11))) << "sprite " << k;
        EXPECT_EQ(frame.at(x + 18, 100), banks::BackgroundImages[0][100 * 640 + x + 18]) << "gap " << k;
    }
    EXPECT_EQ(frame.at(20 + 36 * 16, 100), banks::BackgroundImages[0][100 * 640 + 596]);  // no 17th
}

TEST_F(CloudEffects, MultipasGridModesAndCounts) {
    // A 5 x 5 grid from (20, 100), 36 across and 40 down.
    Param(1, 255);  // background 1
    Param(2, 138);
    Param(3, 178);
    Param(4, 164);
    Param(5, 168);
    Param(6, 24);
    Param(7, 80);   // Nbr X 5
    Param(8, 80);   // Nbr Y 5
    Param(11, 255);
    struct Case { int mode; int drawn; };
    for (const Case& c : {Case{1, 25}, Case{3, 11}}) {
        Param(0, c.mode * 85);
        Render(MultipasId);
        for (int k = 0; k < 25; ++k) {
            const int x = 20 + 36 * (k % 5), y = 100 + 40 * (k / 5);
            const uint16_t want = k < c.drawn ? Opaque(TextureColour(k % 11)) : banks::BackgroundImages[1][y * 640 + x];
            EXPECT_EQ(frame.at(x, y), want) << "mode " << c.mode << " sprite " << k;
        }
    }
    // Nbr X 64 (v 255, Scale 7) lays 31 sprites, 20 apart from x 10.
    Param(0, 0);
    Param(5, 128);   // Space Y 0
    Param(2, 133);   // Start X 10
    Param(4, 148);   // Space X 20
    Param(6, 8);     // Size 8
    Param(7, 255, 7);
    Render(MultipasId);
    EXPECT_EQ(frame.at(10 + 20 * 30, 100), Opaque(TextureColour(30 % 11)));
    EXPECT_EQ(frame.at(10 + 20 * 31, 100), banks::BackgroundImages[1][100 * 640 + 630]);
    // No sprites: the background picture alone.
    Param(7, 0);
    Render(MultipasId);
    EXPECT_TRUE(SameAs(frame.pixels(), banks::BackgroundImages[1]));
}

TEST_F(CloudEffects, FlyingSpriteCountsAndBackgrounds) {
    struct Count { int v, scale, want; };
    for (const Count& c : {Count{255, 5, 0}, Count{200, 5, 72}, Count{255, 7, 0}, Count{100, 6, 72}, Count{64, 5, 64}}) {
        Param(7, c.v, c.scale);
        Init(FlyingSpriteId);
        Render(FlyingSpriteId);
        EXPECT_EQ(clouds::SpriteCount, c.want) << c.v << " at scale " << c.scale;
    }
    // With no sprites the frame shows what the background asks for.
    Param(7, 0);
    Param(3, 0);  // no blur
    struct Back { int v, scale; int picture; int shade; };  // shade -1: black
    const Back backs[] = {{0, 5, -1, 31}, {255, 5, 2, 0}, {255, 7, 2, 0}, {128, 5, 0, 0}, {127, 5, -1, -1},
                          {126, 5, -1, 0}};
    for (const Back& b : backs) {
        Param(1, b.v, b.scale);
        std::fill(frame.pixels(), frame.pixels() + Pixels, uint16_t(0x52AA));
        Render(FlyingSpriteId);
        if (b.picture >= 0) {
            EXPECT_TRUE(SameAs(frame.pixels(), banks::BackgroundImages[b.picture])) << b.v;
        } else {
            const uint16_t want = b.shade < 0 ? 0 : tables::ShadeTable[0x52AA][b.shade];
            EXPECT_EQ(frame.Count(want), Pixels) << b.v;
        }
    }
    // Blur 1 smooths, 0 does not; the trace settings are written every frame.
    const int32_t toggle = kernels::SmoothFrameToggle;
    Render(FlyingSpriteId);
    EXPECT_EQ(kernels::SmoothFrameToggle, toggle);
    Param(3, 85);
    Render(FlyingSpriteId);
    EXPECT_NE(kernels::SmoothFrameToggle, toggle);
    const auto& scope = analysis::ScopeSettings;
    EXPECT_EQ(scope.ScopeWidth, 640);
    EXPECT_EQ(scope.ScopeAmplitude, 400);
    EXPECT_EQ(scope.ScopeX, 0);
    EXPECT_EQ(scope.ScopeY, 40);
    EXPECT_EQ(scope.ScopeColor, show::SlideColors[0][0]);
}

TEST_F(CloudEffects, FlyingSpriteFliesItsCloudOverTheBackground) {
    Param(0, 37);    // Texture 1: base 1
    Param(1, 128);   // background 0
    Param(2, 0);     // Transp 0
    Param(3, 0);
    Param(7, 64);    // 64 sprites
    Param(8, 173);   // Intensity 21: shading leaves the blend as it is
    Param(9, 255);   // Speed 15: spin scale 15
    Init(FlyingSpriteId);
    Render(FlyingSpriteId);
    EXPECT_EQ(clouds::SpriteCount, 64);
    int shown = 0;
    for (int i = 0; i < 64; ++i) shown += clouds::SpriteCloud[i].ScreenX != clouds::SpriteHidden;
    EXPECT_GT(shown, 0);
    // Sprites of textures 1..4 over background 0, none of texture 0 or 5.
    int fromTextures = 0, fromOthers = 0;
    for (int i = 0; i < Pixels; ++i) {
        const uint16_t p = frame.pixels()[i];
        if (p == banks::BackgroundImages[0][i]) continue;
        bool known = false;
        for (int t = 1; t <= 4; ++t) known |= p == tables::Blend(TextureColour(t), 31, banks::BackgroundImages[0][i], 0);
        (known ? fromTextures : fromOthers) += 1;
    }
    EXPECT_GT(fromTextures, 1000);
    EXPECT_EQ(fromOthers, 0);
}

TEST_F(CloudEffects, GhostlyeWithoutAFanAndAKeyedSpriteShowsBackgroundZero) {
    Solid(1, 0);      // the sprite's texture is all key colour
    Param(2, 128);    // EPos X 0: the hub lies left of the window, no triangle
    Param(9, 0);      // Black:Off
    Init(GhostlyeId);
    for (int i = 0; i < 4; ++i) Render(GhostlyeId);
    EXPECT_TRUE(SameAs(frame.pixels(), banks::BackgroundImages[0]));
    EXPECT_TRUE(SameAs(clouds::GhostFrame, banks::BackgroundImages[0]));
}

TEST_F(CloudEffects, GhostlyeDrawsTheFanInItsFrameAndTheSpriteOnlyOnTop) {
    Param(0, 255);        // Distance 20000
    Param(2, 208, 7);     // EPos X 321
    Param(3, 208, 7);     // EPos Y 321
    Param(5, 40);         // a sprite of 40
    Param(6, 0);
    Param(9, 255);        // opaque
    Init(GhostlyeId);
    for (int i = 0; i < 10; ++i) Render(GhostlyeId);
    // The hub at (321, 321 + 11 x 4096 / 26000).
    EXPECT_EQ(clouds::GhostCloud[0].ScreenX + 321, 321);
    EXPECT_EQ(clouds::GhostCloud[0].ScreenY + 321, 322);
    int fan = 0;
    for (int i = 0; i < Pixels; ++i) fan += clouds::GhostFrame[i] != banks::BackgroundImages[0][i];
    EXPECT_GT(fan, 100);
    // The show frame is the ghost frame with the sprite over it at (320, 240); the ghost frame
    // never gets the sprite.
    EXPECT_EQ(frame.at(320, 240), Opaque(TextureColour(1)));
    EXPECT_NE(clouds::GhostFrame[240 * 640 + 320], Opaque(TextureColour(1)));
    std::vector<uint16_t> want(clouds::GhostFrame, clouds::GhostFrame + Pixels);
    screen::FramePixels = want.data();
    sprites::DrawSprite(320, 240, 40, fx::BlackOnSet, 1, 0, 0, 20);
    screen::FramePixels = frame.pixels();
    EXPECT_TRUE(Frame() == want);
}

TEST_F(CloudEffects, GhostzoomCarriesOnFromGhostlyesFrame) {
    Param(2, 208, 7);  // a fan in the middle
    Param(3, 200, 7);
    Param(9, 0);
    Solid(1, 0);       // keyed sprites, so only the ghost frame shows
    Solid(4, 0);
    Init(GhostlyeId);
    for (int i = 0; i < 6; ++i) Render(GhostlyeId);
    std::vector<uint16_t> want(clouds::GhostFrame, clouds::GhostFrame + Pixels);

    // Ghostzoom with its fan off (EPos X 0): its first frame is Ghostlye's last picture, smoothed
    // and pushed through the wave map.
    Param(2, 128);
    Param(10, 50);  // ZoomType 1
    Init(GhostzoomId);
    const int32_t toggle = kernels::SmoothFrameToggle;
    Render(GhostzoomId);
    kernels::SmoothFrameToggle = toggle;
    screen::FramePixels = want.data();
    SmoothFrame();
    GatherRemap();
    screen::FramePixels = frame.pixels();
    EXPECT_TRUE(Frame() == want);
    EXPECT_TRUE(SameAs(clouds::GhostFrame, want.data()));
    EXPECT_EQ(remap::LastWaveKind[remap::GhostzoomWaves], 1);
}

TEST_F(CloudEffects, GhostLimDistanceFollowsTheBass) {
    struct Case { int bass; int beat; int32_t distance; bool hubShown; };
    const Case cases[] = {
        {0, 0, 10000, true},     // silence: the wide fan 10,000 away
        {80, 0, -6000, false},   // the hub falls behind the eye: no fan
        {95, 0, -9000, false},
        {80, 1, 2000, true},     // a beat: the narrow fan at its own distance
        {INT_MAX, 0, INT_MIN, false},
        {INT_MIN, 1, INT_MAX, true},
    };
    for (const Case& c : cases) {
        analysis::SensorLevels.BassLevel = c.bass;
        analysis::SensorLevels.BassBeat = uint8_t(c.beat);
        Init(GhostLimId);
        Render(GhostLimId);
        EXPECT_EQ(clouds::GhostDistance, c.distance) << "bass " << c.bass;
        EXPECT_EQ(clouds::GhostCloud[0].ScreenX != clouds::GhostHidden, c.hubShown) << "bass " << c.bass;
    }
    // One parameter: "Black:On" only at 255, where the bar scheme is 26.
    Param(0, 255);
    Render(GhostLimId);
    EXPECT_EQ(analysis::ScopeSettings.BarScheme, 26);
    Param(0, 254);
    Render(GhostLimId);
    EXPECT_EQ(analysis::ScopeSettings.BarScheme, 25);
}

TEST_F(CloudEffects, GhostLimWithTheFanBehindTheEyeDrawsOnlyItsOverlaysAndSprite) {
    // Bass 80 without a beat: distance -6000, no triangle. What is left is the trace and the bars
    // over the previous frame, smoothed and pushed through the map, and the sprite on top.
    analysis::SensorLevels.BassLevel = 80;
    Param(0, 200);  // Black:Off, bar scheme 20
    Init(GhostLimId);
    clouds::GhostShown = 2032;  // the whole fan, were it in front of the eye
    for (int i = 0; i < Pixels; ++i) frame.pixels()[i] = uint16_t(i * 11);
    std::vector<uint16_t> want = Frame();
    int32_t peaks[512];
    std::memcpy(peaks, analysis::SpectrumPeaks, sizeof peaks);
    const int32_t toggle = kernels::SmoothFrameToggle;

    Render(GhostLimId);
    std::memcpy(analysis::SpectrumPeaks, peaks, sizeof peaks);
    kernels::SmoothFrameToggle = toggle;
    screen::FramePixels = want.data();
    DrawScope();
    DrawSpectrumBars();
    SmoothFrame();
    GatherRemap();
    sprites::DrawSprite(320, 240, 255, fx::BlackOffSet, 4, 64, 0, 20);
    screen::FramePixels = frame.pixels();
    EXPECT_EQ(analysis::ScopeSettings.BarScheme, 20);
    EXPECT_TRUE(Frame() == want);
}

TEST_F(CloudEffects, GhostLim2DistanceJumpsNearerOnABeat) {
    struct Case { int bass; int beat; int32_t distance; int texBase; };
    const Case cases[] = {{0, 0, 10000, 0}, {0, 1, 5000, 4}, {100, 0, 0, 0}, {150, 1, 0, 4}, {-300, 0, 30000, 0},
                          {-300, 1, 15000, 4}, {INT_MIN, 0, 30000, 0}, {INT_MAX, 1, 0, 4}};
    for (const Case& c : cases) {
        analysis::SensorLevels.BassLevel = c.bass;
        analysis::SensorLevels.BassBeat = uint8_t(c.beat);
        Init(GhostLim2Id);
        Render(GhostLim2Id);
        EXPECT_EQ(clouds::GhostDistance, c.distance) << "bass " << c.bass << " beat " << c.beat;
    }
}

TEST_F(CloudEffects, GhostLim2SpriteTurnsOnceEvery256Frames) {
    // A frame of one colour stays so through the wave map; with no spectrum the bars draw nothing
    // and a fan of 16 records no triangle: only the sprite changes the frame.
    analysis::Spectrum = nullptr;
    Param(0, 60);    // Scale Obj 60
    Param(2, 255);   // opaque
    Init(GhostLim2Id);
    struct Case { int32_t timer; int angle; };
    for (const Case& c : {Case{0, 65}, Case{254, 319}, Case{255, 64}, Case{INT_MAX, 64}}) {
        std::fill(frame.pixels(), frame.pixels() + Pixels, uint16_t(0x1111));
        clouds::GhostShown = 0;
        labels::EffectTimer = c.timer;
        std::vector<uint16_t> want(Pixels, 0x1111);
        screen::FramePixels = want.data();
        sprites::DrawSprite(320, 240, 60, fx::BlackOnSet, 8, c.angle, 0, 20);
        screen::FramePixels = frame.pixels();
        Render(GhostLim2Id);
        EXPECT_TRUE(Frame() == want) << "timer " << c.timer;
    }
}

TEST_F(CloudEffects, ExtremeParametersStayInsideTheFrame) {
    // Every parameter at its ends and scales, the bass at its ends, with and without a beat, and
    // the sprite angles preset near the overflow point.
    const int ids[] = {FlyingSpriteId, GhostlyeId, GhostzoomId, GhostLimId, GhostLim2Id, MultipasId};
    const int basses[] = {INT_MIN, -1, 0, 80, 100, INT_MAX};
    for (int id : ids)
        for (int v : {0, 255})
            for (int scale : {0, 7})
                for (int bass : basses)
                    for (int beat : {0, 1}) {
                        const bool costly = id == MultipasId && v == 255 && scale == 7;  // 961 sprites of 1024
                        if ((id == MultipasId || id == FlyingSpriteId) && (bass != 0 || beat)) continue;
                        Params(v, scale);
                        if (id == FlyingSpriteId) Param(7, 127);  // 127 sprites: 0 at both ends
                        analysis::SensorLevels.BassLevel = bass;
                        analysis::SensorLevels.BassBeat = uint8_t(beat);
                        Init(id);
                        if (id == FlyingSpriteId)
                            for (int i = 0; i < clouds::SpriteRecords; ++i)
                                clouds::SpriteCloud[i].Angle = (i % 2 ? INT_MAX : INT_MIN) - (i % 2 ? i : -i);
                        for (int f = 0; f < (costly ? 1 : 3); ++f) Render(id);
                        ASSERT_TRUE(frame.GuardsIntact()) << "effect " << id << " v " << v << " scale " << scale;
                        ASSERT_EQ(screen::FramePixels, frame.pixels());
                        // The preset angles run on past the int32 range without wrapping round.
                        if (id == FlyingSpriteId)
                            for (int i = 0; i < 127; ++i) {
                                if (clouds::SpriteCloud[i].ScreenX != clouds::SpriteHidden) {
                                    ASSERT_EQ(clouds::SpriteCloud[i].Angle > 0, i % 2 == 1) << i;
                                }
                            }
                    }
}
