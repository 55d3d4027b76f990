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
#include "effects/kit/particles.h"
#include "effects/kit/raster.h"
#include "effects/kit/remap.h"
#include "effects/spectrumstate.h"
#include "engine/banks.h"
#include "engine/catalogue.h"
#include "engine/movies.h"
#include "engine/screen.h"
#include "engine/show.h"
#include "engine/soundanalysis.h"
#include "guardedframe.h"
#include "effectfixture.h"
#include "harness.h"
#include "platform/clock/clock.h"
#include "platform/movie/movie.h"
#include "platform/random/random.h"

namespace {

constexpr int Pixels = 640 * 480;
constexpr int FourStateId = 7, TransitiveId = 8, Spectrum3DId = 10, SpectrosId = 13, SinusBobId = 15,
              VideoMixId = 23;

// The effects draw into a guarded frame, read a silent sample ring, a spectrum of 512 bins, five
// textures of distinct patterns (texel 0 nowhere) and three backgrounds of distinct patterns.
struct SpectrumEffects : EffectFixture {
    Harness harness;
    GuardedFrame frame{0x1234};
    std::vector<float> spectrum = std::vector<float>(512, 0.0f);
    uint16_t* savedFrame = nullptr;

    static void SetUpTestSuite() {
        BuildTables();
    }
    void SetUp() override {
        screen::Screen.PixelFormatBits = 16;
        savedFrame = screen::FramePixels;
        screen::FramePixels = frame.pixels();
        ResetKit();
        particles::Reset();
        spectros::Reset();
        fourstate::Reset();
        transitive::Reset();
        videomix::Reset();
        analysis::Spectrum = spectrum.data();
        PatternTextures();
        for (int b = 0; b < banks::BackgroundSlots; ++b)
            for (int i = 0; i < Pixels; ++i) banks::BackgroundImages[b][i] = uint16_t((i * (2 * b + 5) + b * 7919) | 1);
        show::SlideEffect[0] = 0;
        for (int k = 0; k < show::ColorLayers; ++k) show::SlideColors[0][k] = uint16_t(0xF800 >> k | 0x001F << k);
        playback::CurrentSlide = 0;
        playback::GlobalTime = 0;
        Params(128, 5);
    }
    void TearDown() override {
        screen::FramePixels = savedFrame;
        analysis::Spectrum = nullptr;
        remap::Reset();
        kernels::Reset();
        labels::Reset();
        particles::Reset();
    }

    static void Keyed(int texture) { std::fill_n(banks::TextureImages[texture], banks::TexturePixels, uint16_t{0}); }
    uint16_t At(int x, int y) { return frame.at(x, y); }
    static uint16_t Background(int b, int x, int y) { return banks::BackgroundImages[b][y * 640 + x]; }
    bool RowIs(int y, int b, int sourceRow) {
        return std::equal(frame.pixels() + y * 640, frame.pixels() + y * 640 + 640,
                          banks::BackgroundImages[b] + sourceRow * 640);
    }
    bool RowIsBlack(int y) {
        return std::all_of(frame.pixels() + y * 640, frame.pixels() + y * 640 + 640, [](uint16_t p) { return p == 0; });
    }
};

}  // namespace

TEST_F(SpectrumEffects, LabelsFollowTheValueRules) {
    struct Case { int id; int param; int v; int scale; const char* want; };
    const Case cases[] = {
        {SpectrosId, 0, 255, 5, "Color FFT:26"},
        {SpectrosId, 1, 254, 5, "Border:0"},
        {SpectrosId, 2, 255, 5, "Blur:1"},
        {SpectrosId, 3, 255, 7, "Pos X:509"},  // not scaled
        {SpectrosId, 4, 0, 0, "Pos Y:-514"},
        {SpectrosId, 5, 255, 5, "Size :1024"},
        {SpectrosId, 6, 255, 7, "Rotation:355\xB0"},
        {SpectrosId, 7, 255, 5, "Trans:100%"},
        {SpectrosId, 8, 255, 5, "Black:On"},
        {SinusBobId, 0, 0, 5, "Color FFT:0"},
        {SinusBobId, 1, 255, 5, "Border:1"},
        {SinusBobId, 2, 254, 5, "Black:Off"},
        {FourStateId, 0, 255, 7, "Zoom 1:1024"},
        {FourStateId, 3, 255, 0, "Zoom 4:8"},
        {FourStateId, 4, 64, 5, "RotaObj 1:90\xB0"},
        {FourStateId, 7, 255, 5, "RotaObj 3:0\xB0"},
        {FourStateId, 8, 128, 5, "Trans 1:48%"},
        {FourStateId, 12, 0, 5, "Pos X1:-257"},
        {FourStateId, 15, 255, 6, "Pos X4:509"},
        {FourStateId, 16, 0, 5, "Pos Y1 :-128"},
        {FourStateId, 19, 255, 5, "Pos Y4:127"},
        {FourStateId, 20, 255, 7, "Pos OZ:16"},
        {FourStateId, 20, 255, 5, "Pos OZ:4"},
        {FourStateId, 21, 0, 7, "Zoom:-7"},
        {FourStateId, 21, 128, 5, "Zoom:0"},
        {FourStateId, 21, 255, 5, "Zoom:7"},
        {FourStateId, 22, 255, 5, "Blur:1"},
        {FourStateId, 23, 0, 5, "Back:-1"},
        {FourStateId, 23, 255, 7, "Back:0"},
        {TransitiveId, 0, 255, 5, "Mode:8"},
        {TransitiveId, 1, 255, 7, "Pos SX:1274"},
        {TransitiveId, 2, 0, 5, "Pos SY:-240"},
        {TransitiveId, 5, 255, 5, "Vit X:127"},
        {TransitiveId, 12, 0, 5, "Vit Y:-128"},
        {TransitiveId, 13, 255, 5, "Step 1:32"},
        {TransitiveId, 16, 255, 5, "Img 2:1"},
        {TransitiveId, 17, 255, 5, "Pos X:509"},
        {TransitiveId, 19, 255, 7, "Size :1024"},
        {TransitiveId, 20, 64, 5, "Rotation:90\xB0"},
        {TransitiveId, 21, 0, 5, "Trans:0%"},
        {TransitiveId, 22, 255, 5, "Black:On"},
        {VideoMixId, 0, 255, 7, "Blur Power:80"},
        {VideoMixId, 1, 0, 5, "Zoom:-128"},
        {VideoMixId, 2, 255, 5, "Wait:256"},
        {VideoMixId, 3, 0, 7, "Pos X:-1285"},
        {VideoMixId, 4, 255, 5, "Pos Y:239"},
        {VideoMixId, 5, 255, 5, "Start A:0"},  // no movie: length 0
        {VideoMixId, 6, 255, 5, "End   A:0"},
        {VideoMixId, 8, 255, 5, "End   B:0"},
        {VideoMixId, 9, 255, 5, "PlayOnce A:1"},
        {VideoMixId, 12, 128, 5, "PlayMode B:1"},
        {VideoMixId, 13, 255, 5, "Fade  :31"},
        {VideoMixId, 14, 0, 5, "Fade C:0"},
        {VideoMixId, 15, 0, 5, "Effect :0"},
        {VideoMixId, 16, 200, 7, "R:200"},
        {VideoMixId, 19, 255, 5, "Clear:1"},  // Effect 5 at v = 128: the mosaic below
        {VideoMixId, 20, 77, 5, "Delta:77"},
        {VideoMixId, 21, 255, 5, "ZoomType:6"},
        {Spectrum3DId, 0, 255, 5, "Amplitude:100%"},
        {Spectrum3DId, 0, 128, 5, "Amplitude:50%"},
        {Spectrum3DId, 1, 255, 5, "Blur"},
        {Spectrum3DId, 2, 255, 7, "Wait:400%"},
        {Spectrum3DId, 3, 255, 7, "Scale:32.00"},
        {Spectrum3DId, 3, 0, 5, "Scale:0.00"},
        {Spectrum3DId, 4, 255, 5, "Image:3"},
        {Spectrum3DId, 5, 255, 5, "Zoom:25600"},
        {Spectrum3DId, 6, 0, 5, "Zoom:-128"},
        {Spectrum3DId, 7, 255, 6, "Pos X:509"},
        {Spectrum3DId, 9, 0, 5, "Rota:-180\xB0"},
        {Spectrum3DId, 10, 255, 5, "Transp:100%"},
        {Spectrum3DId, 11, 255, 5, "Black:On"},
    };
    for (const Case& c : cases) {
        Params(128, 5);
        if (c.id == VideoMixId) Param(15, 0);  // Effect 0, so parameter 19 keeps its "Clear" label
        Param(c.param, c.v, c.scale);
        Init(c.id);
        Render(c.id);
        EXPECT_EQ(Label(c.param), c.want) << "effect " << c.id << " param " << c.param << " v " << c.v << " scale "
                                          << c.scale;
    }
    // "VideoMix" operations 5 to 7 read parameter 19 again as the mosaic size.
    struct Mosaic { int effectV; int v; const char* want; };
    for (const Mosaic& m : {Mosaic{128, 128, "Mosaic:128"}, Mosaic{153, 255, "Mosaic:20"}, Mosaic{179, 0, "Mosaic:0"}}) {
        Params(128, 5);
        Param(15, m.effectV);
        Param(19, m.v);
        Init(VideoMixId);
        Render(VideoMixId);
        EXPECT_EQ(Label(19), m.want) << "effect v " << m.effectV;
    }
}

TEST_F(SpectrumEffects, SelectHooksWriteTheirScopeSettings) {
    struct Case { int id; analysis::ScopeSettingsRecord want; };
    // Fields in record order: bars (count, step, baseline, scheme), scope (width, amplitude),
    // bars x, scope y, scope x, colour, angle, clear bottom, clear all, mirror, double width.
    // The fields these effects leave alone hold the marker values set before each select.
    const analysis::ScopeSettingsRecord marker = {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 0, 0, 0, 0};
    const Case cases[] = {
        {SpectrosId, {128, 4, 240, 2, 7, 7, 64, 7, 7, 7, 7, 0, 0, 1, 0}},
        {SinusBobId, {128, 4, 240, 2, 7, 7, 64, 7, 7, 7, 7, 0, 0, 1, 0}},
        {TransitiveId, {512, 1, 240, 1, 640, 480, 64, 0, 0, 0xFFF0, 7, 0, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        analysis::ScopeSettings = marker;
        Init(c.id);
        const auto& s = analysis::ScopeSettings;
        const auto& w = c.want;
        const int got[] = {s.BarCount, s.BarStep, s.BarBaseline, s.BarScheme, s.ScopeWidth, s.ScopeAmplitude, s.BarsX,
                           s.ScopeY, s.ScopeX, s.ScopeColor, s.ScopeAngle, s.BarsClearBottom, s.ClearAll, s.Mirror,
                           s.DoubleWidth};
        const int want[] = {w.BarCount, w.BarStep, w.BarBaseline, w.BarScheme, w.ScopeWidth, w.ScopeAmplitude, w.BarsX,
                            w.ScopeY, w.ScopeX, w.ScopeColor, w.ScopeAngle, w.BarsClearBottom, w.ClearAll, w.Mirror,
                            w.DoubleWidth};
        EXPECT_TRUE(std::equal(std::begin(got), std::end(got), std::begin(want))) << "effect " << c.id;
    }
}

TEST_F(SpectrumEffects, SpectrosDrawsBarsWithTrailsInItsPrivateFrameAndTheSpriteOnlyOnTheCopy) {
    Param(5, 0);  // Size 0: no sprite yet
    Init(SpectrosId);
    spectrum[0] = 2.0f;  // height 256, drawn as 239 rows each side of the baseline
    Render(SpectrosId);
    EXPECT_EQ(screen::FramePixels, frame.pixels());
    for (int y = 0; y < 480; ++y) {
        EXPECT_EQ(At(64, y) != 0, y >= 2 && y <= 478) << "row " << y;
        EXPECT_EQ(At(64, y), spectros::SpectrosFrame[y * 640 + 64]);
    }
    EXPECT_EQ(frame.Count(0), Pixels - 477);  // one bar, the rest of the cleared private frame

    // Silence: the bar falls 8 rows a frame, and with Blur 0 its old top stays in the private
    // frame until something covers it.
    spectrum[0] = 0.0f;
    Render(SpectrosId);
    EXPECT_EQ(analysis::SpectrumPeaks[0], 231);
    EXPECT_NE(At(64, 2), 0);
    EXPECT_NE(At(64, 478), 0);

    // The sprite (centre in frame coordinates: v = 208 gives 321) is on the shown frame only.
    Param(3, 208);
    Param(4, 208);
    Param(5, 64);  // 256 pixels
    Render(SpectrosId);
    EXPECT_NE(At(321, 321), 0);
    EXPECT_EQ(spectros::SpectrosFrame[321 * 640 + 321], 0);
    EXPECT_EQ(screen::FramePixels, frame.pixels());
    EXPECT_TRUE(frame.GuardsIntact());
}

TEST_F(SpectrumEffects, SinusBobSwingsItsSpriteAlongTheFigureEight) {
    analysis::Spectrum = nullptr;  // no bars
    std::fill_n(banks::TextureImages[0], banks::TexturePixels, uint16_t{0xFFFF});
    // x = 320 - trunc(-320 sin(2t x 3.14 / 180)), y = 240 - trunc(-240 sin(t x 3.14 / 180)).
    struct Case { int t; int x; int y; };
    for (const Case& c : {Case{0, 320, 240}, Case{15, 479, 302}, Case{-15, 161, 178}}) {
        std::fill_n(frame.pixels(), Pixels, uint16_t{0});
        playback::GlobalTime = c.t;
        Init(SinusBobId);
        Render(SinusBobId);
        // A square sprite turned about its centre: the centre of its pixels is the given point, to
        // within the rasterizer's rounding of the turned edges.
        double sx = 0, sy = 0;
        int n = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                if (At(x, y) != 0) sx += x, sy += y, ++n;
        ASSERT_GT(n, 100 * 100) << "t " << c.t;
        EXPECT_NEAR(sx / n, c.x, 2.0) << "t " << c.t;
        EXPECT_NEAR(sy / n, c.y, 2.0) << "t " << c.t;
    }
}

TEST_F(SpectrumEffects, FourStateWithKeyedSpritesShowsBackgroundZeroAndItsTrace) {
    for (int k = 0; k < 4; ++k) Keyed(k);
    Param(21, 128);  // Zoom 0: no remap
    Param(22, 0);    // no blur
    Param(23, 255);  // Back 0
    // Silent ring: a flat trace on row 20 + 440 / 2. Pos OZ 0 and 3 draw it under the sprites in
    // the colour left from before, 1 and 4 over them in colour 0, 2 not at all.
    const uint16_t before = 0x5555, colour0 = show::SlideColors[0][0];
    struct Case { int v; int scale; bool trace; uint16_t colour; };
    const Case cases[] = {{0, 5, true, before},    {64, 5, true, colour0},   {128, 5, false, 0},
                          {192, 5, true, before},  {255, 5, true, colour0},  {255, 7, false, 0}};
    for (const Case& c : cases) {
        Param(20, c.v, c.scale);
        analysis::ScopeSettings.ScopeColor = before;
        Init(FourStateId);
        Render(FourStateId);
        EXPECT_EQ(analysis::ScopeSettings.ScopeColor, colour0);
        int differing = 0;
        for (int i = 0; i < Pixels; ++i) differing += frame.pixels()[i] != banks::BackgroundImages[0][i];
        if (c.trace) {
            EXPECT_EQ(differing, 600) << "Pos OZ v " << c.v;
            EXPECT_EQ(At(20, 240), c.colour) << "Pos OZ v " << c.v;
            EXPECT_EQ(At(619, 240), c.colour) << "Pos OZ v " << c.v;
        } else {
            EXPECT_EQ(differing, 0) << "Pos OZ v " << c.v;
        }
    }

    // Back -1 keeps the previous frame.
    Param(20, 128);
    Param(23, 0);
    for (int i = 0; i < Pixels; ++i) frame.pixels()[i] = uint16_t(i * 3);
    Render(FourStateId);
    int kept = 0;
    for (int i = 0; i < Pixels; ++i) kept += frame.pixels()[i] == uint16_t(i * 3);
    EXPECT_EQ(kept, Pixels);
}

TEST_F(SpectrumEffects, FourStateRemapsByTheSignOfZoomAndLeavesTheStartUpMap) {
    for (int k = 0; k < 4; ++k) Keyed(k);
    Param(20, 128);  // no trace
    Param(22, 0);
    Param(23, 255);
    // Zoom 7 gathers through kind 6; Zoom -7 scatters through kind 6 too, the same waves run
    // the other way (a map of kind -8 would collapse the frame into its first pixel).
    struct Case { int v; bool gather; };
    for (const Case& c : {Case{255, true}, Case{0, false}}) {
        BuildWaveMap(2);  // something else in the shared table
        Param(21, c.v);
        Init(FourStateId);
        Render(FourStateId);
        std::vector<uint16_t> want(banks::BackgroundImages[0], banks::BackgroundImages[0] + Pixels);
        uint16_t* shown = screen::FramePixels;
        screen::FramePixels = want.data();
        BuildWaveMap(6);
        if (c.gather) GatherRemap();
        else ScatterRemap();
        screen::FramePixels = shown;
        EXPECT_TRUE(std::equal(want.begin(), want.end(), frame.pixels())) << "Zoom v " << c.v;
        EXPECT_EQ(fourstate::ZoomCache, c.gather ? 7 : -7);
    }
    // The release hook leaves the start-up map for the next effect.
    BuildWaveMap(2);
    Leave(FourStateId);
    const std::vector<int32_t> left(remap::RemapTable, remap::RemapTable + Pixels);
    BuildWaveMap(remap::ZoomWaveKind);
    EXPECT_TRUE(std::equal(left.begin(), left.end(), remap::RemapTable));
}

TEST_F(SpectrumEffects, TransitiveDrawsEveryStepthRowOfItsPicturesAndLeavesTheLastRowsOfTheBand) {
    Keyed(0);
    Param(0, 0);  // Mode 0: cleared first
    for (int p : {13, 14, 15, 16}) Param(p, 0);  // steps 1, background 0 for both
    Param(19, 0);  // no sprite
    Init(TransitiveId);
    Render(TransitiveId);
    for (int y = 0; y < 479; ++y) ASSERT_TRUE(RowIs(y, 0, y)) << "row " << y;
    EXPECT_TRUE(RowIsBlack(479));

    // Step 32: every 33rd row, 0 to 429 (the band's last 33 rows are not drawn).
    Param(13, 255);
    Param(14, 255);
    Render(TransitiveId);
    for (int y = 0; y < 480; ++y) {
        if (y % 33 == 0 && y <= 429) EXPECT_TRUE(RowIs(y, 0, y)) << "row " << y;
        else EXPECT_TRUE(RowIsBlack(y)) << "row " << y;
    }

    // Mode 1 copies background 0, Mode 2 background 1, Mode 8 keeps the frame; the pictures are
    // parked where no row of theirs is drawn (Pos SY -479 leaves a band of one row).
    Param(2, 0, 7);
    Param(8, 0, 7);
    struct Case { int v; int background; };
    for (const Case& c : {Case{32, 0}, Case{64, 1}, Case{255, -1}}) {
        for (int i = 0; i < Pixels; ++i) frame.pixels()[i] = uint16_t(i * 5);
        Param(0, c.v);
        Render(TransitiveId);
        int same = 0;
        for (int i = 0; i < Pixels; ++i)
            same += frame.pixels()[i] == (c.background < 0 ? uint16_t(i * 5) : banks::BackgroundImages[c.background][i]);
        EXPECT_EQ(same, Pixels) << "mode v " << c.v;
    }
    EXPECT_TRUE(frame.GuardsIntact());
}

TEST_F(SpectrumEffects, TransitiveSlidesPictureOneToItsClampedEndAndStops) {
    Keyed(0);
    Params(128, 5);
    Param(0, 0);
    for (int p : {13, 14, 15, 16}) Param(p, 0);
    Param(19, 0);
    Param(3, 255, 7);  // Pos DX 1274, clamped to 639
    Param(5, 255);     // Vit X 127 a frame
    Param(8, 0, 7);    // picture 2 parked at y -479
    Init(TransitiveId);
    EXPECT_EQ(transitive::Progress.X1, 0.0f);
    Render(TransitiveId);
    Render(TransitiveId);  // drawn at trunc(639 x 127 / 4096) = 19
    EXPECT_EQ(At(19, 100), Background(0, 0, 100));
    EXPECT_EQ(At(18, 100), 0);
    for (int f = 2; f < 32; ++f) Render(TransitiveId);
    EXPECT_EQ(transitive::Progress.X1, 4064.0f);
    Render(TransitiveId);  // the 33rd step reaches the clamp
    EXPECT_EQ(transitive::Progress.X1, 4096.0f);
    Render(TransitiveId);
    EXPECT_EQ(transitive::Progress.X1, 4096.0f);
    EXPECT_EQ(At(639, 100), Background(0, 0, 100));  // one column wide
    EXPECT_EQ(At(638, 100), 0);

    // A negative speed runs it back toward the start, and stops there.
    Param(5, 0);  // -128
    Render(TransitiveId);
    EXPECT_EQ(transitive::Progress.X1, 3968.0f);
    for (int f = 0; f < 40; ++f) Render(TransitiveId);
    EXPECT_EQ(transitive::Progress.X1, 0.0f);
    // The select hook starts the transition over.
    transitive::Progress = {1, 2, 3, 4};
    Init(TransitiveId);
    EXPECT_EQ(transitive::Progress.Y2, 0.0f);
}

namespace {

// "VideoMix" with nothing but its mixing operation: no blur, remap, shift or clear; background
// A copied whole on the first frame.
struct VideoMix : SpectrumEffects {
    void SetUp() override {
        SpectrumEffects::SetUp();
        Params(0, 5);
        Param(1, 128);  // Zoom 0
        Param(3, 128);  // Pos X 0
        Param(4, 128);  // Pos Y 0
    }
    static void Effect(int op) { Param(15, (op * 255 + 9) / 10); }
    static void Fill(int background, uint16_t value) {
        std::fill_n(banks::BackgroundImages[background], Pixels, value);
    }
    void Mix() {
        Init(VideoMixId);
        Render(VideoMixId);
    }
};

}  // namespace

TEST_F(VideoMix, FadeMixesTheFrameWithBAndDarkensEachMixALittle) {
    // mix(b, 31 - w, f, w): the weights sum to 31 of 32, so white stays 0xF7BE, not 0xFFFF.
    struct Case { int fadeV; uint16_t a; uint16_t b; uint16_t want; };
    const Case cases[] = {
        {255, 0xFFFF, 0x0000, 0xF7BE},  // Fade 31: the frame, a shade darker
        {255, 0xFFFF, 0x1234, 0xF7BE},
        {0, 0x0000, 0xFFFF, 0xF7BE},    // Fade 0: B, a shade darker
        {0, 0xFFFF, 0x0000, 0x0000},
        {132, 0xF800, 0x001F, tables::Blend(0x001F, 15, 0xF800, 16)},
    };
    for (const Case& c : cases) {
        Fill(0, c.a);
        Fill(1, c.b);
        Effect(1);
        Param(13, c.fadeV);
        Mix();
        EXPECT_EQ(frame.Count(c.want), Pixels) << "fade v " << c.fadeV << " a " << c.a << " b " << c.b;
    }
    // Operation 2 then masks with background 2.
    Fill(0, 0xFFFF);
    Fill(2, 0x0F0F);
    Effect(2);
    Param(13, 255);
    Mix();
    EXPECT_EQ(frame.Count(0xF7BE & 0x0F0F), Pixels);
}

TEST_F(VideoMix, MosaicAndRampFollowTheirRules) {
    Param(13, 200);  // Fade 24
    Param(14, 100);  // Fade C 12
    Param(16, 255);  // key colour yellow
    Param(17, 255);
    // Operation 5 with blocks of 1 is operation 3.
    Effect(3);
    Mix();
    const std::vector<uint16_t> op3(frame.pixels(), frame.pixels() + Pixels);
    Effect(5);
    Param(19, 0);
    Mix();
    EXPECT_TRUE(std::equal(op3.begin(), op3.end(), frame.pixels()));
    // Blocks of 3 run across row ends: pixel 639 starts a block that covers 640 and 641.
    Param(19, 3);
    Mix();
    EXPECT_EQ(frame.pixels()[640], op3[639]);
    EXPECT_EQ(frame.pixels()[641], op3[639]);
    EXPECT_EQ(frame.pixels()[642], op3[642]);

    // Operation 6, period 640 (Mosaic 7) and Fade 1: the counter starts at 640 / 28 x 1 = 22 on
    // every row, so the frame's weight falls 21, 20, ... 0 along the first 22 pixels, then stays 0.
    Fill(0, 0xFFFF);
    Fill(1, 0x0000);
    Effect(6);
    Param(13, 9);   // Fade 1
    Param(19, 90);  // Mosaic 7
    Mix();
    for (int row : {0, 1, 479}) {
        for (int k = 0; k < 30; ++k) {
            const int level = k <= 21 ? 21 - k : 0;
            EXPECT_EQ(frame.pixels()[row * 640 + k] >> 11, 31 * level / 32) << "row " << row << " pixel " << k;
        }
    }
    // Fade 0 starts every counter at 0: every pixel at level 0, the frame becomes B.
    Fill(1, 0xFFFF);
    Param(13, 0);
    Mix();
    EXPECT_EQ(frame.Count(0xF7BE), Pixels);
}

TEST_F(VideoMix, KeysChooseBetweenFrameBAndMaskByPixel) {
    // Background A (the frame) 0x1111, mask 0x2222 except where a case sets it.
    struct Case { int op; int deltaV; int r, g, b; uint16_t bPixel; uint16_t mask; uint16_t want; };
    const Case cases[] = {
        {8, 0, 0, 0, 0, 0x07E0, 0x2222, 0x2222},   // green in B: the mask shows
        {8, 0, 0, 0, 0, 0x07E0, 0x0000, 0x1111},   // ...unless the mask holds the key colour
        {8, 0, 0, 0, 0, 0xF800, 0x2222, 0xF800},   // red: B shows
        {8, 255, 0, 0, 0, 0x07E0, 0x2222, 0x07E0}, // a tolerance of 255: nothing is green enough
        {9, 1, 0x12, 0x34, 0, 0x3412, 0x2222, 0x1111},  // B's bytes match R and G: the frame stays
        {9, 0, 0x12, 0x34, 0, 0x3412, 0x2222, 0x3412},  // tolerance 0: nothing matches, B
        {9, 1, 0x12, 0x34, 1, 0x3412, 0x2222, 0x3412},  // blue is compared with 0
        {10, 1, 0x12, 0x34, 0, 0x3412, 0x2222, 0x3412},
        {10, 1, 0x13, 0x34, 0, 0x3412, 0x2222, 0x1111},
    };
    for (const Case& c : cases) {
        Fill(0, 0x1111);
        Fill(1, c.bPixel);
        Fill(2, c.mask);
        Effect(c.op);
        Param(20, c.deltaV);
        Param(16, c.r);
        Param(17, c.g);
        Param(18, c.b);
        Mix();
        EXPECT_EQ(At(300, 200), c.want) << "op " << c.op << " delta " << c.deltaV << " b " << c.bPixel;
        EXPECT_EQ(frame.Count(c.want), Pixels);
    }
}

TEST_F(VideoMix, CopiesOfAAreShiftedClampedAndCounted) {
    Effect(0);
    // Pos X at v = 0, Scale 7 is -1285: held to -640, so row r shows A's row r - 1 and no read
    // leaves the bank. At +640 (v = 255) row r shows A's row r + 1, row 479 background 1's row 0.
    struct Case { int xv, xs, yv; int firstRow; int shift; };
    const Case cases[] = {{0, 7, 128, 1, -1}, {255, 7, 128, 1, 1}, {128, 5, 129, 2, -1}, {128, 5, 127, 1, 1}};
    for (const Case& c : cases) {
        std::fill_n(frame.pixels(), Pixels, uint16_t{0x4444});
        Param(3, c.xv, c.xs);
        Param(4, c.yv);
        Mix();
        for (int y = 0; y < 480; ++y) {
            const int source = y + c.shift;
            bool ok;
            if (y < c.firstRow) ok = frame.at(0, y) == 0x4444 && frame.at(639, y) == 0x4444;
            else if (source < 480) ok = RowIs(y, 0, source);
            else ok = RowIs(y, 1, source - 480);
            if (c.yv == 127 && y == 479) ok = frame.at(0, y) == 0x4444;  // Pos Y -1: row 479 is left
            EXPECT_TRUE(ok) << "pos x v " << c.xv << " pos y v " << c.yv << " row " << y;
        }
    }

    // Wait 256 (v = 255): A comes in once after the select hook, never again; Wait 0 every frame.
    Param(3, 128);
    Param(4, 128);
    for (const int waitV : {255, 0}) {
        Param(2, waitV);
        Fill(0, 0x0101);
        Mix();
        Fill(0, 0x0202);
        Render(VideoMixId);
        EXPECT_EQ(frame.Count(waitV == 0 ? 0x0202 : 0x0101), Pixels) << "wait v " << waitV;
    }
}

TEST_F(VideoMix, SetsThePlayRangeAndModesOfTheMovies) {
    namespace movie = platform::movie;
    movie::SyntheticMovie clip;
    clip.width = 640;
    clip.height = 480;  // 100 frames at 25 fps; frame n shows the pixel n
    movie::AddHeadlessMovie("AnimBack\\clip-1.avi", clip);
    MovieStream& a = movies::MovieStreams[0];
    MovieStream& b = movies::MovieStreams[1];
    a.Open("AnimBack\\clip-1.avi");
    ASSERT_EQ(a.Ready, 1);

    struct Case { int startV, endV, onceV, modeV; uint32_t start, end; uint8_t once, hold, reverse; };
    const Case cases[] = {
        {128, 255, 0, 0, 50, 100, 1, 1, 0},
        {0, 255, 255, 128, 0, 100, 0, 0, 0},
        {255, 128, 254, 255, 100, 50, 1, 0, 1},  // reverse leaves Hold as it was (0)
        {3, 7, 255, 255, 1, 2, 0, 1, 1},         // ... or 1 when held before
    };
    for (const Case& c : cases) {
        a.Hold = c.hold;
        Param(5, c.startV);
        Param(6, c.endV);
        Param(9, c.onceV);
        Param(11, c.modeV);
        Render(VideoMixId);
        const std::string what = "start v " + std::to_string(c.startV);
        EXPECT_EQ(a.StartFrame, c.start) << what;
        EXPECT_EQ(a.EndFrame, c.end) << what;
        EXPECT_EQ(a.PlayOnce, c.once) << what;
        EXPECT_EQ(a.Hold, c.hold) << what;
        EXPECT_EQ(a.Reverse, c.reverse) << what;
        EXPECT_EQ(b.StartFrame, 0u);  // B never held a movie: length 0
        EXPECT_EQ(b.EndFrame, 0u);
    }

    // Frames 50..99 once: past the end the movie layer gives no picture and the slot keeps 99.
    Param(5, 128);
    Param(6, 255);
    Param(9, 0);
    Param(11, 128);
    Render(VideoMixId);
    a.StartTime = platform::clock::Milliseconds() / 1000.0;
    a.PlayFrame(0, 4);
    EXPECT_EQ(banks::BackgroundImages[0][1000], 50);
    platform::clock::AdvanceManual(1980);
    a.PlayFrame(0, 4);
    EXPECT_EQ(banks::BackgroundImages[0][1000], 99);
    platform::clock::AdvanceManual(3000);
    a.PlayFrame(0, 4);
    EXPECT_EQ(banks::BackgroundImages[0][1000], 99);

    // "Initial" renames movie A, so opening it again restarts it from frame 0 on a fresh clock;
    // without it the same name goes on where it stood.
    for (const int initialV : {0, 255}) {
        a.Open("AnimBack\\clip-1.avi");
        a.StartFrame = 30;
        const double started = a.StartTime;
        platform::clock::AdvanceManual(500);
        a.Close();
        Param(21, initialV);
        Init(VideoMixId);
        EXPECT_STREQ(a.Name, initialV ? "B" : "AnimBack\\clip-1.avi");
        a.Open("AnimBack\\clip-1.avi");
        EXPECT_EQ(a.SameFile, initialV ? 0 : 1);
        EXPECT_EQ(a.StartFrame, initialV ? 0u : 30u);
        EXPECT_EQ(a.StartTime == started, initialV == 0);
        a.Close();
    }
}

TEST_F(SpectrumEffects, Spectrum3DPutsEveryBinOnOneCellAtScaleZeroAndCapsItsHeight) {
    Param(3, 0);    // Scale 0: every bin at column 0, row 128; the last bin decides
    Param(0, 255);  // Amplitude 256
    // With bin 511 loud the cell holds something the blur spreads around it; bin 511 silent
    // leaves a map of zeros, however loud the others. A height above 255 is stored as 255.
    struct Case { float others, last; };
    std::vector<std::vector<uint8_t>> maps;
    for (const Case& c : {Case{1.0f, 0.0f}, Case{0.0f, 1.0f}, Case{5.0f, 100.0f}, Case{0.0f, 0.0005f}}) {
        std::fill(spectrum.begin(), spectrum.end(), c.others);
        spectrum[511] = c.last;
        std::fill_n(banks::RawMaps[0], banks::MapBytes, uint8_t{0});
        Init(Spectrum3DId);
        Render(Spectrum3DId);
        maps.emplace_back(banks::RawMaps[0], banks::RawMaps[0] + banks::MapBytes);
    }
    EXPECT_TRUE(std::all_of(maps[0].begin(), maps[0].end(), [](uint8_t h) { return h == 0; }));
    EXPECT_NE(maps[1][127 * 256 + 1], 0);   // spread to the row above
    EXPECT_EQ(maps[1][10 * 256 + 10], 0);
    EXPECT_TRUE(maps[1] == maps[2]);        // 525 x 256 and 525 x 256 x 100 both store 255
    EXPECT_FALSE(maps[1] == maps[3]);       // 525 x 256 x 0.0005 stores 67
    EXPECT_EQ(labels::EffectTimer, 0);

    // Without a spectrum the bins read as zeros: the map stays flat.
    analysis::Spectrum = nullptr;
    Param(3, 200);
    std::fill_n(banks::RawMaps[0], banks::MapBytes, uint8_t{0});
    Render(Spectrum3DId);
    EXPECT_TRUE(std::all_of(banks::RawMaps[0], banks::RawMaps[0] + banks::MapBytes, [](uint8_t h) { return h == 0; }));
    // The particles settle on that map: every one at Y 7000.
    EXPECT_EQ(particles::ParticleField[1234].Y, 7000.0f);
}

TEST_F(SpectrumEffects, SurviveEveryParameterExtremeAndScaleWithAndWithoutASpectrum) {
    // Under the sanitizers: every hook at extreme values and all scales, with a loud spectrum and
    // with none, the release hooks with and without a select before them, rendering also before
    // any select; movie A open so VideoMix writes real ranges.
    platform::movie::SyntheticMovie clip;
    clip.width = 640;
    clip.height = 480;
    platform::movie::AddHeadlessMovie("AnimBack\\clip-1.avi", clip);
    movies::MovieStreams[0].Open("AnimBack\\clip-1.avi");
    std::fill(spectrum.begin(), spectrum.end(), 3.0f);
    const int ids[] = {SpectrosId, SinusBobId, FourStateId, TransitiveId, VideoMixId, Spectrum3DId};
    for (const bool withSpectrum : {true, false}) {
        analysis::Spectrum = withSpectrum ? spectrum.data() : nullptr;
        for (int id : ids) {
            Leave(id);
            Render(id);
            for (int v : {0, 1, 127, 128, 254, 255}) {
                for (int s = 0; s <= 7; ++s) {
                    Params(v, s);
                    playback::GlobalTime = v * 1000003 * (s + 1);
                    Init(id);
                    Render(id);
                    Render(id);
                    Leave(id);
                    ASSERT_EQ(screen::FramePixels, frame.pixels());
                }
            }
            platform::random::Seed(uint32_t(id));
            for (int round = 0; round < 8; ++round) {
                for (int i = 0; i < show::ParamCount; ++i)
                    Param(i, platform::random::Rand() & 255, platform::random::Rand() & 7);
                Init(id);
                Render(id);
            }
            EXPECT_TRUE(frame.GuardsIntact()) << "effect " << id;
        }
    }
    movies::MovieStreams[0].Close();
}
