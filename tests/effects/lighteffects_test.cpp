#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "effects/digitalclock.h"
#include "effects/effects.h"
#include "effects/kit.h"
#include "effects/kit/colortables.h"
#include "effects/kit/flare.h"
#include "effects/kit/kernels.h"
#include "effects/kit/labels.h"
#include "effects/kit/morph.h"
#include "effects/kit/raster.h"
#include "effects/kit/rendertables.h"
#include "effects/morpheus.h"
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
constexpr int NovaId = 6, MorpheusId = 17, BackbumpId = 24, DigitalClockId = 26;

// "Nova", "Backbump", "Morpheus" and "Digital Clock" on slide 0, drawing into a guarded frame of
// their own over two backgrounds of distinct pixels.
struct LightEffects : EffectFixture {
    Harness harness;
    GuardedFrame frame{0x1234};
    uint16_t* savedFrame = nullptr;

    static void SetUpTestSuite() {
        screen::Screen.PixelFormatBits = 16;
        tables::BuildColorTables();
        tables::BuildDivRows(0, 639, 255);
        InitLensFlare();
    }
    void SetUp() override {
        savedFrame = screen::FramePixels;
        screen::FramePixels = frame.pixels();
        labels::Reset();
        kernels::Reset();
        raster::Reset();
        flare::Reset();
        morph::Reset();
        morpheus::Reset();
        digitalclock::Reset();
        analysis::CreateSoundTap();
        for (int i = 0; i < Pixels; ++i) {
            banks::BackgroundImages[0][i] = uint16_t(0x0841 + (i * 13 % 50000));
            banks::BackgroundImages[1][i] = uint16_t(i * 7 % 65536);
        }
        for (int t = 0; t < 2; ++t)
            for (int i = 0; i < banks::TexturePixels; ++i) banks::TextureImages[t][i] = uint16_t(0x0821 + i * (t + 5));
        playback::CurrentSlide = playback::TextSlide = 0;
        Params(128, 5);
    }
    void TearDown() override {
        screen::FramePixels = savedFrame;
        morph::Reset();
        kernels::Reset();
        labels::Reset();
    }
    bool FrameIsBackground(int firstRow, int lastRow) {
        return std::equal(frame.pixels() + firstRow * 640, frame.pixels() + (lastRow + 1) * 640,
                          banks::BackgroundImages[0] + firstRow * 640);
    }
};

}  // namespace

TEST_F(LightEffects, LabelsFollowTheValueRules) {
    struct Case { int id; int param; int v; int scale; const char* want; };
    const Case cases[] = {
        {NovaId, 0, 255, 5, "Mode:3"},          {NovaId, 1, 0, 7, "X:-514"},
        {NovaId, 2, 255, 5, "Y:127"},           {NovaId, 3, 255, 5, "Intens:0\xB0"},
        {NovaId, 3, 64, 5, "Intens:1\xB0"},     {NovaId, 4, 254, 5, "Type:2"},
        {NovaId, 5, 255, 7, "Color R:256"},     {NovaId, 6, 0, 5, "Color G:0"},
        {NovaId, 7, 128, 5, "Color B:128"},     {NovaId, 8, 0, 5, "Step:0"},
        {NovaId, 8, 255, 5, "Step:8"},          {NovaId, 9, 255, 5, "Render:4"},
        {NovaId, 10, 255, 5, "Lens:11"},        {NovaId, 10, 0, 5, "Lens:0"},
        {BackbumpId, 0, 0, 5, "X:-128"},        {BackbumpId, 1, 255, 7, "Y:509"},
        {BackbumpId, 2, 255, 5, "Dist:11.95"},  {BackbumpId, 2, 128, 5, "Dist:0.00"},
        {BackbumpId, 2, 0, 0, "Dist:-2.01"},    {BackbumpId, 3, 255, 5, "Emboss:1"},
        {MorpheusId, 0, 255, 5, "Type:16"},     {MorpheusId, 1, 255, 7, "Persistance:1024"},
        {MorpheusId, 2, 255, 7, "Param:256"},   {MorpheusId, 3, 255, 6, "Rnd Speed:8192"},
        {MorpheusId, 4, 128, 5, "Blur Time:514"}, {MorpheusId, 5, 2, 5, "Blur:2"},
        {MorpheusId, 6, 0, 5, "Speed:-128"},    {MorpheusId, 7, 255, 7, "NbrPoint:100"},
        {MorpheusId, 7, 3, 5, "NbrPoint:1"},    {MorpheusId, 8, 255, 5, "Step:64"},
        {MorpheusId, 9, 255, 5, "Osc:1"},
        {DigitalClockId, 0, 255, 5, "TD Assign:7"}, {DigitalClockId, 1, 192, 5, "TD Style:3"},
        {DigitalClockId, 2, 255, 5, "Time Value:180"}, {DigitalClockId, 3, 254, 5, "Time Reset:0"},
        {DigitalClockId, 4, 0, 5, "SD Assign:0"},  {DigitalClockId, 5, 255, 7, "Score A:256"},
        {DigitalClockId, 6, 28, 5, "Score B:7"},   {DigitalClockId, 7, 255, 7, "A.Pos X  :509"},
        {DigitalClockId, 8, 0, 5, "A.Pos Y  :-514"}, {DigitalClockId, 9, 255, 6, "A.Size   :512"},
        {DigitalClockId, 10, 0, 5, "A.Rotation:-180\xB0"}, {DigitalClockId, 11, 128, 5, "A.Trans:48%"},
        {DigitalClockId, 12, 255, 5, "Black:On"},  {DigitalClockId, 13, 0, 5, "B.Pos X:-514"},
        {DigitalClockId, 14, 255, 5, "B.Pos Y:509"}, {DigitalClockId, 15, 64, 5, "B.Size :64"},
        {DigitalClockId, 16, 255, 7, "B.Rotation:355\xB0"}, {DigitalClockId, 17, 255, 5, "B.Trans:100%"},
        {DigitalClockId, 18, 0, 5, "Black:Off"},
    };
    for (const Case& c : cases) {
        Params(128, 5);
        Param(c.param, c.v, c.scale);
        Init(c.id);
        digitalclock::SavedScoreA = show::ParamValue[0][5];  // the scores it restores are the slide's
        digitalclock::SavedScoreB = show::ParamValue[0][6];
        Render(c.id);
        EXPECT_EQ(Label(c.param), c.want) << "effect " << c.id << " param " << c.param << " v " << c.v;
        Leave(c.id);
    }
    // "Osc Y" is labelled only while the oscilloscope is on.
    labels::Reset();
    Params(128, 5);
    Param(9, 254);
    Init(MorpheusId);
    Render(MorpheusId);
    EXPECT_EQ(Label(9), "Osc:0");
    EXPECT_EQ(Label(10), "");
    Param(9, 255);
    Param(10, 255);
    Render(MorpheusId);
    EXPECT_EQ(Label(10), "Osc Y:480");
    EXPECT_EQ(analysis::ScopeSettings.ScopeY, 480);
    EXPECT_EQ(analysis::ScopeSettings.ScopeColor, show::SlideColors[0][0]);
}

TEST_F(LightEffects, NovaWithoutLightOrElementsShowsBackgroundZero) {
    Param(0, 85);   // Mode 1: the light placed, with...
    Param(3, 0);    // ...size 0
    Param(10, 0);   // no elements
    Param(8, 0);    // Step 0, drawn as 1
    Init(NovaId);
    Render(NovaId);
    EXPECT_TRUE(FrameIsBackground(0, 479));
    EXPECT_EQ(flare::FlareBlockSize, 1);

    // A glow at the centre lights the frame around the light only.
    Param(3, 128);  // size 514
    Param(10, 255);
    Render(NovaId);
    EXPECT_FALSE(FrameIsBackground(190, 210));
    EXPECT_TRUE(FrameIsBackground(0, 0));
    EXPECT_TRUE(frame.GuardsIntact());
}

TEST_F(LightEffects, NovaSetsTheChosenColourSlot) {
    Param(4, 170);  // Type 2
    Param(5, 255);
    Param(6, 0);
    Param(7, 51);
    Render(NovaId);
    EXPECT_FLOAT_EQ(flare::FlareColors[2].r, 256 / 255.0f);
    EXPECT_FLOAT_EQ(flare::FlareColors[2].g, 0.0f);
    EXPECT_FLOAT_EQ(flare::FlareColors[2].b, 51 / 255.0f);
}

TEST_F(LightEffects, BackbumpWithAFlatReliefAndNeutralLightLeavesBackgroundZero) {
    for (int i = 0; i < Pixels; ++i) banks::BackgroundImages[1][i] = 0x8410;  // one grey: no slope
    std::fill(banks::LightMaps[0], banks::LightMaps[0] + banks::TexturePixels, uint16_t(21));
    std::strcpy(show::SlideBackgroundNames[0][1], "Background\\flat.jpg");
    Param(0, 128);  // the light centred
    Param(1, 128);
    Param(2, 128);  // Dist 0: passed as 0.001
    Param(3, 0);
    Render(BackbumpId);
    EXPECT_TRUE(FrameIsBackground(1, 478));
    EXPECT_EQ(frame.at(5, 0), 0x1234);  // rows 0 and 479 are not drawn
    EXPECT_EQ(frame.at(5, 479), 0x1234);
    EXPECT_EQ(kernels::BackbumpCacheMode, 0);
    Param(3, 255);  // Emboss inverts the relief
    Render(BackbumpId);
    EXPECT_EQ(kernels::BackbumpCacheMode, 1);
}

TEST_F(LightEffects, MorpheusMovesNbrPointPercentOfThePoints) {
    struct Case { int v; int32_t moved; };
    const Case cases[] = {{255, 307200}, {3, 3072}, {0, 0}, {128, 50 * 3072}};
    for (const Case& c : cases) {
        morph::Reset();
        morpheus::Reset();
        Params(0, 5);   // pattern 0, delay 0, size 0: the triple already built
        Param(6, 200);  // moving
        Param(7, c.v);
        Param(8, 0);    // step 1
        Init(MorpheusId);
        Render(MorpheusId);
        EXPECT_EQ(morph::MorphIndex, c.moved % 307200) << "NbrPoint v " << c.v;
    }
}

TEST_F(LightEffects, MorpheusRebuildsInPlaceWhenItsShapeChangesEveryFrame) {
    Param(7, 26);  // 10 percent
    Init(MorpheusId);
    ASSERT_NE(morph::PixelMorph, nullptr);
    const int32_t index = morph::MorphIndex;
    // A sensor moving Type, Persistance and Param every frame: the block stays, and each
    // rebuild's frame steps with stride 0.
    for (int frame = 0; frame < 6; ++frame) {
        Param(0, frame * 40);
        Param(1, frame * 30);
        Param(2, 255 - frame);
        Render(MorpheusId);
        EXPECT_EQ(morph::MorphIndex, index) << frame;
    }
    EXPECT_EQ(morph::MorphAllocations, 1);
    EXPECT_EQ(morpheus::BuiltType, 5 * 40 * 16 / 255);
    EXPECT_EQ(morpheus::FrameCounter, 6);

    // Leaving frees the records; the effect's state lives on for the next "Morpheus" slide.
    Leave(MorpheusId);
    EXPECT_EQ(morph::PixelMorph, nullptr);
    Render(MorpheusId);  // a frame without records draws no points and does not fail
    EXPECT_EQ(morph::MorphIndex, index);
    EXPECT_EQ(morpheus::FrameCounter, 7);
    EXPECT_TRUE(frame.GuardsIntact());
}

TEST_F(LightEffects, MorpheusBlurRules) {
    struct Case { int v; int scale; std::vector<int> smoothed; };  // frames 1..6 that smooth
    const Case cases[] = {
        {2, 5, {1, 3, 5}},    // Blur 2: counter mod 2 == 1
        {3, 5, {1, 4}},       // Blur 3 (v 3): counter mod 3 == 1
        {0, 5, {}},
        {1, 3, {}},           // Blur 0 at scale 3
    };
    for (const Case& c : cases) {
        morph::Reset();
        morpheus::Reset();
        kernels::Reset();
        Params(0, 5);
        Param(5, c.v, c.scale);
        Param(7, 26);
        Init(MorpheusId);
        std::vector<int> smoothed;
        for (int frame = 1; frame <= 6; ++frame) {
            const int32_t before = kernels::SmoothFrameToggle;
            Render(MorpheusId);
            if (kernels::SmoothFrameToggle != before) smoothed.push_back(frame);
        }
        EXPECT_EQ(smoothed, c.smoothed) << "Blur v " << c.v << " scale " << c.scale;
    }
    // Blur 1 smooths until every point has arrived in one frame: the first flight and the
    // second take 101 frames each at the highest common speed.
    morph::Reset();
    morpheus::Reset();
    kernels::Reset();
    Params(0, 5);
    Param(5, 1);       // Blur 1
    Param(6, 255, 7);  // speed factor 509
    Param(3, 255, 7);  // every point at 16,384
    Param(7, 255);     // all points each frame
    Init(MorpheusId);
    std::vector<int> smoothed;
    for (int frame = 1; frame <= 206; ++frame) {
        const int32_t before = kernels::SmoothFrameToggle;
        Render(MorpheusId);
        if (kernels::SmoothFrameToggle != before) smoothed.push_back(frame);
    }
    ASSERT_FALSE(smoothed.empty());
    EXPECT_EQ(smoothed.front(), 1);
    EXPECT_EQ(int(smoothed.size()), smoothed.back());
    EXPECT_LT(smoothed.back(), 206);
}

TEST_F(LightEffects, ExtremeParametersStayInsideTheFrame) {
    // Every effect at both ends of every value and every scale; "Nova" in all its position modes.
    for (int id : {NovaId, BackbumpId, MorpheusId, DigitalClockId})
        for (int scale : {0, 7})
            for (int v : {0, 255}) {
                Params(v, scale);
                for (int mode : {0, 85, 170, 255}) {
                    if (id == NovaId) Param(0, mode, scale);
                    Init(id);
                    Render(id);
                    Render(id);
                    Leave(id);
                    ASSERT_TRUE(frame.GuardsIntact()) << "effect " << id << " v " << v << " scale " << scale;
                    if (id != NovaId) break;
                }
            }
    // Nova at Scale 7 with the light far off the frame and the largest glow, in every mode.
    for (int mode : {0, 85, 170, 255}) {
        Params(255, 7);
        Param(0, mode, 7);
        Param(1, 0, 7);
        Param(8, 0);  // step 1
        Render(NovaId);
        Param(1, 255, 7);
        Param(2, 0, 7);
        Render(NovaId);
        ASSERT_TRUE(frame.GuardsIntact()) << mode;
    }
}
