#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "effects/effects.h"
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
#include "effectfixture.h"
#include "harness.h"
#include "platform/random/random.h"

namespace {

constexpr int Pixels = 640 * 480;
constexpr int ZoocilloId = 1, RotoWaveId = 4, TexureZoomerId = 5, DeeeZoomId = 11;

// The effects draw into a frame of their own, read the sample ring start-up makes, a spectrum of
// 512 bins and five textures of distinct patterns (texel 0 nowhere, so blended sprites show).
struct Effects : EffectFixture {
    Harness harness;
    std::vector<uint16_t> frame = std::vector<uint16_t>(Pixels, 0x1234);
    std::vector<float> spectrum = std::vector<float>(512, 0.5f);
    uint16_t* savedFrame = nullptr;

    static void SetUpTestSuite() {
        BuildTables();
    }
    void SetUp() override {
        savedFrame = screen::FramePixels;
        screen::FramePixels = frame.data();
        ResetKit();
        analysis::Spectrum = spectrum.data();
        PatternTextures();
        show::SlideEffect[0] = 0;  // the effect numbers the catalogue maps play these ids
        for (int k = 0; k < show::ColorLayers; ++k) show::SlideColors[0][k] = uint16_t(0xF800 >> k | 0x001F << k);
        playback::CurrentSlide = 0;
        Params(128, 5);
    }
    void TearDown() override {
        screen::FramePixels = savedFrame;
        analysis::Spectrum = nullptr;
        remap::Reset();
        kernels::Reset();
        labels::Reset();
    }
};

}  // namespace

TEST_F(Effects, LabelsFollowTheValueRules) {
    struct Case { int id; int param; int v; int scale; const char* want; };
    const Case cases[] = {
        {ZoocilloId, 0, 254, 5, "Oscillo:1"},
        {ZoocilloId, 0, 255, 5, "Oscillo:2"},
        {ZoocilloId, 1, 255, 7, "Zoom:1024"},
        {ZoocilloId, 1, 255, 0, "Zoom:8"},
        {ZoocilloId, 2, 0, 5, "Pos X:-257"},
        {ZoocilloId, 3, 255, 6, "Pos Y:509"},
        {ZoocilloId, 4, 0, 5, "Rota:-180\xB0"},
        {ZoocilloId, 5, 255, 5, "Transp:100%"},
        {ZoocilloId, 5, 128, 5, "Transp:48%"},
        {ZoocilloId, 6, 255, 0, "Ordering:2"},
        {ZoocilloId, 7, 255, 5, "Black:On"},
        {ZoocilloId, 7, 254, 5, "Black:Off"},
        {ZoocilloId, 8, 255, 0, "O.Width:320"},
        {ZoocilloId, 9, 255, 7, "O.Height:256"},
        {ZoocilloId, 10, 255, 5, "ZoomType:6"},
        {RotoWaveId, 0, 255, 7, "Zoom:8.00"},
        {RotoWaveId, 0, 128, 0, "Zoom:0.50"},
        {RotoWaveId, 1, 255, 7, "Rotation:88\xB0"},
        {RotoWaveId, 2, 0, 7, "Move X:-514"},
        {RotoWaveId, 3, 255, 5, "Move Y:127"},
        {RotoWaveId, 4, 0, 0, "Dist X:-128.50"},
        {RotoWaveId, 5, 255, 1, "Dist Y:255.00"},
        {RotoWaveId, 6, 255, 0, "RotDistX:178\xB0"},
        {RotoWaveId, 7, 0, 0, "RotDistY:-180\xB0"},
        {RotoWaveId, 8, 255, 5, "Oscillo:1"},
        {RotoWaveId, 9, 255, 5, "Zoom:256"},
        {RotoWaveId, 10, 255, 7, "Rot Obj:355\xB0"},
        {RotoWaveId, 11, 255, 5, "Transp:100%"},
        {RotoWaveId, 11, 254, 5, "Transp:96%"},
        {RotoWaveId, 12, 255, 5, "Black:On"},
        {RotoWaveId, 13, 255, 5, "O.Pos X:509"},
        {RotoWaveId, 14, 0, 3, "O.Pos Y:-128"},
        {TexureZoomerId, 0, 255, 5, "Thresh 064 -"},
        {TexureZoomerId, 0, 128, 7, "Thresh 128 -"},
        {TexureZoomerId, 0, 129, 7, "Thresh 129 ^"},
        {TexureZoomerId, 1, 64, 5, "Rota:90\xB0"},
        {TexureZoomerId, 2, 0, 5, "Pos X:-514"},
        {TexureZoomerId, 4, 255, 5, "Image:4"},
        {TexureZoomerId, 5, 255, 5, "Black:On"},
        {TexureZoomerId, 5, 254, 5, "Black:Off"},
        {TexureZoomerId, 6, 255, 5, "Width  OSC:640"},
        {TexureZoomerId, 7, 255, 0, "Angle O1:256.00"},
        {TexureZoomerId, 9, 51, 3, "Angle O3:204.80"},
        {TexureZoomerId, 10, 128, 5, "ZoomType:3"},
        {DeeeZoomId, 0, 129, 5, "Detonator:On"},
        {DeeeZoomId, 0, 128, 5, "Detonator:Off"},
        {DeeeZoomId, 1, 0, 5, "PosX:-128"},
        {DeeeZoomId, 2, 255, 7, "PosY:509"},
        {DeeeZoomId, 3, 255, 5, "Color FFT:26"},
        {DeeeZoomId, 4, 0, 5, "Black:Off"},
    };
    for (const Case& c : cases) {
        Params(128, 5);
        Param(c.param, c.v, c.scale);
        Init(c.id);
        Render(c.id);
        EXPECT_EQ(Label(c.param), c.want) << "effect " << c.id << " param " << c.param << " v " << c.v << " scale "
                                          << c.scale;
    }
}

TEST_F(Effects, ZoocilloSetsItsTracesAndKeepsItsWaveKind) {
    Param(8, 0);    // O.Width 0
    Param(9, 255);  // O.Height 256
    Init(ZoocilloId);
    Render(ZoocilloId);
    const auto& scope = analysis::ScopeSettings;
    EXPECT_EQ(scope.ScopeX, 320);
    EXPECT_EQ(scope.ScopeY, 112);
    EXPECT_EQ(scope.ScopeColor, show::SlideColors[0][1]);  // trace B last
    EXPECT_EQ(scope.ScopeAngle, int(1 + std::sin(2001 * 3.14 / 1720)));
    EXPECT_EQ(labels::EffectTimer, 1);

    // ZoomType 3 (v 128): the per-frame hook builds it once and then leaves the table alone.
    EXPECT_EQ(remap::LastWaveKind[remap::ZoocilloWaves], 3);
    remap::RemapTable[0] = 12345;
    Render(ZoocilloId);
    EXPECT_EQ(remap::RemapTable[0], 12345);
}

TEST_F(Effects, ZoocilloWithoutTracesDrawsTheSpriteOverTheRemappedFrame) {
    Param(0, 0);    // no traces
    Param(6, 255);  // Ordering 2
    Param(10, 255); // ZoomType 6, the map already in the table
    Init(ZoocilloId);
    for (int i = 0; i < Pixels; ++i) frame[i] = uint16_t(i * 31);
    std::vector<uint16_t> want(frame);
    screen::FramePixels = want.data();
    GatherRemap();
    sprites::DrawSprite(320, 240, 128, fx::BlackOffSet, 0, 0, 15, 20);
    screen::FramePixels = frame.data();
    Render(ZoocilloId);
    EXPECT_TRUE(frame == want);
}

TEST_F(Effects, RotoWaveAtRestIsAPlainCopyOfItsTexture) {
    Param(0, 255, 0);  // zoom 1.0; every wave, rotation and move at 128 gives 0
    Param(8, 0);       // no trace
    Param(11, 255);    // Transp 32: no sprite
    Init(RotoWaveId);
    Render(RotoWaveId);
    // Texel (128, 128) at the frame centre: pixel (x, y) shows column 64 + x and row 144 + y.
    int wrong = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            wrong += frame[y * 640 + x] != banks::TextureImages[0][((144 + y) & 255) * 256 + ((64 + x) & 255)];
    EXPECT_EQ(wrong, 0);

    // Transp 31 draws the sprite over the same picture.
    const std::vector<uint16_t> plain(frame);
    kernels::Reset();
    Param(11, 254);
    Render(RotoWaveId);
    EXPECT_FALSE(frame == plain);
}

TEST_F(Effects, RotoWavePassesItsSpeedsAndAccumulatesThemUnfolded) {
    Param(1, 255, 0);  // Rotation 127 x 16 / 255
    Param(2, 255);     // Move X 127
    Param(3, 0);       // Move Y -128
    Init(RotoWaveId);
    Render(RotoWaveId);
    const auto& s = kernels::RotoWaveState;
    EXPECT_FLOAT_EQ(s.OffsetU, 127);
    EXPECT_FLOAT_EQ(s.OffsetV, -128);
    EXPECT_FLOAT_EQ(s.Angle, 127 * 16 / 255.0f);

    // However long the run, the offsets and the angle are stepped in single precision exactly as
    // they accumulate, never folded: far from 0 a small step rounds away, and the frame drawn from
    // huge values is still defined (the sanitizer build checks the conversions).
    kernels::RotoWaveState.OffsetU = 3.0e7f;
    kernels::RotoWaveState.Angle = 1.0e7f;
    Param(2, 129);  // Move X 1
    Render(RotoWaveId);
    EXPECT_EQ(s.OffsetU, static_cast<float>(1 + 3.0e7));
    EXPECT_EQ(s.Angle, static_cast<float>(1.0e7 + static_cast<double>(127 * 16 / 255.0f)));
    kernels::RotoWaveState.OffsetU = 3.0e38f;
    kernels::RotoWaveState.OffsetV = -3.0e38f;
    kernels::RotoWaveState.Angle = 3.0e38f;
    Render(RotoWaveId);
    EXPECT_EQ(s.OffsetU, 3.0e38f);
}

TEST_F(Effects, TexureZoomerSpriteNeedsTheDetonatorAboveItsThreshold) {
    struct Case { int v; int scale; bool sprite; };
    const Case cases[] = {{255, 5, false}, {128, 7, false}, {129, 7, true}, {255, 7, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("v " + std::to_string(c.v) + " scale " + std::to_string(c.scale));
        // The same start twice, once without and once with the detonator.
        std::fill(frame.begin(), frame.end(), uint16_t{0x1234});
        kernels::Reset();
        Param(0, 0);
        Init(TexureZoomerId);
        Render(TexureZoomerId);
        const std::vector<uint16_t> quiet(frame);
        std::fill(frame.begin(), frame.end(), uint16_t{0x1234});
        kernels::Reset();
        Param(0, c.v, c.scale);
        Render(TexureZoomerId);
        EXPECT_EQ(frame != quiet, c.sprite);
    }
    // Parameter 5 at 255: the tallest trace and the Black switch on.
    Param(5, 255);
    Render(TexureZoomerId);
    EXPECT_EQ(analysis::ScopeSettings.ScopeAmplitude, 480);
    EXPECT_EQ(analysis::ScopeSettings.ScopeY, 0);
    EXPECT_EQ(Label(5), "Black:On");
}

TEST_F(Effects, DeeeZoomThrowsASpriteOnlyAboveHalfAndScattersThroughTheLastMap) {
    // Three random draws for a sprite, none without.
    struct Case { int v; int draws; };
    for (const Case& c : {Case{129, 3}, Case{128, 0}}) {
        Param(0, c.v);
        Init(DeeeZoomId);
        platform::random::Seed(99);
        Render(DeeeZoomId);
        const int next = platform::random::Rand();
        platform::random::Seed(99);
        for (int i = 0; i < c.draws; ++i) platform::random::Rand();
        EXPECT_EQ(next, platform::random::Rand()) << "v " << c.v;
    }
    EXPECT_EQ(analysis::ScopeSettings.BarScheme, 13);  // Color FFT at v 128
    EXPECT_EQ(analysis::ScopeSettings.ScopeX, 128);

    // Zoocillo leaves a kind-3 map; DeeeZoom builds none and scatters through it.
    Param(10, 128);
    Init(ZoocilloId);
    Render(ZoocilloId);
    const std::vector<int32_t> kind3(remap::RemapTable, remap::RemapTable + Pixels);
    Init(DeeeZoomId);
    Render(DeeeZoomId);
    EXPECT_TRUE(std::equal(kind3.begin(), kind3.end(), remap::RemapTable));
}

TEST_F(Effects, SurviveEveryParameterExtremeAndScale) {
    // Under the sanitizers: every hook at extreme values and all scales, the release hooks with
    // and without a select before them, rendering also before any select.
    const int ids[] = {ZoocilloId, RotoWaveId, TexureZoomerId, DeeeZoomId};
    for (int id : ids) {
        catalogue::EffectLeaveTable[id]();
        catalogue::EffectLeaveTable[id]();
        Render(id);
        for (int v : {0, 1, 127, 128, 254, 255}) {
            for (int s = 0; s <= 7; ++s) {
                Params(v, s);
                Init(id);
                Render(id);
                Render(id);
                catalogue::EffectLeaveTable[id]();
            }
        }
        // Mixed values, each parameter its own.
        platform::random::Seed(uint32_t(id));
        for (int round = 0; round < 8; ++round) {
            for (int i = 0; i < show::ParamCount; ++i)
                Param(i, platform::random::Rand() & 255, platform::random::Rand() & 7);
            Init(id);
            Render(id);
        }
    }
    SUCCEED();
}
