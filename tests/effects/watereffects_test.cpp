/*
 * Drives the fluid-ripple effect and the two terrain effects through the fixture's Init, Render,
 * Leave and Label hooks, drawing into a guarded frame so that stray writes are caught. SetUp
 * resets the label, raster, water and ripple state and rebuilds the division table. It then fills
 * the background and textures with distinct patterns. TearDown restores the frame pointer and the
 * table, so later suites meet the start-up state. Within a test the order matters: parameters are
 * set, then the effect is selected and rendered, and Leave releases the terrain mesh before
 * another terrain is selected.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "effects/kit/colortables.h"
#include "effects/kit/fluidripples.h"
#include "effects/kit/labels.h"
#include "effects/kit/raster.h"
#include "effects/kit/rendertables.h"
#include "effects/kit/water.h"
#include "engine/banks.h"
#include "engine/catalogue.h"
#include "engine/screen.h"
#include "engine/show.h"
#include "guardedframe.h"
#include "effectfixture.h"
#include "harness.h"
#include "platform/random/random.h"

namespace {

constexpr int FluidId = 0, WormHollId = 21, FlyingKaId = 22;

// The effects draw into a guarded frame of their own, from a background and textures of
// distinct patterns, with every parameter of slide 0 at 128 and scale 5.
struct WaterEffects : EffectFixture {
    Harness harness;
    GuardedFrame frame;
    uint16_t* savedFrame = nullptr;

    static void SetUpTestSuite() {
        screen::Screen.PixelFormatBits = 16;
        tables::BuildColorTables();
        // A 640-wide frame: row y starts at 640 × y. The offsets are set once per suite, since no
        // test changes them.
        for (int y = 0; y < 480; ++y) tables::RowPixelOffsets[y] = 640 * y;
    }
    void SetUp() override {
        // Selecting a terrain leaves DivTable stepping by 256, and releasing it does not undo
        // that. Each test therefore starts from the start-up table, where DivTable[1][1025] is
        // 255.
        tables::BuildDivRows(0, 639, 255);
        savedFrame = screen::FramePixels;
        screen::FramePixels = frame.pixels();
        labels::Reset();
        raster::Reset();
        water::Reset();
        ripples::Reset();
        // ORing with 0x0821 sets the lowest bit of each 5-6-5 channel, so no background or texture
        // pixel is 0. Counting zeros in the frame then measures only what the effects clear or
        // draw black.
        for (int i = 0; i < banks::BackgroundPixels; ++i) banks::BackgroundImages[0][i] = uint16_t(i * 40503u >> 7 | 0x0821);
        for (int t = 0; t < banks::TextureSlots; ++t)
            for (int i = 0; i < banks::TexturePixels; ++i)
                banks::TextureImages[t][i] = uint16_t(((i * (t + 3)) ^ (i >> 8) * 77) | 0x0821);
        for (int m = 0; m < 2; ++m)
            std::fill(std::begin(banks::LightMaps[m]), std::end(banks::LightMaps[m]), uint16_t(12));
        playback::CurrentSlide = 0;
        Params(128, 5);
    }
    void TearDown() override {
        screen::FramePixels = savedFrame;
        water::Reset();
        ripples::Reset();
        labels::Reset();
        tables::BuildDivRows(0, 639, 255);
    }

    // Returns 0 only when the frame is an exact copy of background 0, which is what still water
    // shows.
    int DifferingFromBackground() {
        int n = 0;
        for (int i = 0; i < FramePixelCount; ++i) n += frame.pixels()[i] != banks::BackgroundImages[0][i];
        return n;
    }
};

}  // namespace

TEST_F(WaterEffects, LabelsFollowTheValueRules) {
    struct Case { int id; int param; int v; int scale; const char* want; };
    const Case cases[] = {
        {FluidId, 0, 0, 5, "normal"},
        {FluidId, 0, 254, 5, "interfer 2"},
        {FluidId, 0, 255, 5, "interfer 3"},
        {FluidId, 1, 0, 5, "rain 1"},
        {FluidId, 1, 128, 5, "rain 2"},
        {FluidId, 1, 255, 0, "central 2"},
        {FluidId, 2, 255, 5, "Power:100%"},
        {FluidId, 2, 255, 7, "Power:400%"},
        {FluidId, 3, 128, 5, "Radius:50%"},
        {FluidId, 3, 255, 0, "Radius:2%"},
        {FluidId, 4, 128, 5, "Detonator:Off"},
        {FluidId, 4, 129, 0, "Detonator:On"},
        {WormHollId, 0, 255, 0, "Speed:0.50"},
        {WormHollId, 0, 0, 7, "Speed:-4.02"},
        {WormHollId, 1, 255, 7, "Pos X:0.40"},
        {WormHollId, 2, 255, 7, "Rota Z:49%"},
        {WormHollId, 3, 255, 5, "Height:2039"},
        {WormHollId, 4, 0, 5, "SpeedTxtX:-64"},
        {WormHollId, 5, 255, 7, "SpeedTxtY:254"},
        {WormHollId, 6, 255, 5, "Persp X:49%"},
        {WormHollId, 7, 0, 6, "Persp Y:-100%"},
        {WormHollId, 8, 255, 7, "Light Power:100%"},
        {WormHollId, 8, 128, 0, "Light Power:6%"},
        {FlyingKaId, 2, 0, 7, "Rota Z:-2\xB0"},
        {FlyingKaId, 2, 255, 7, "Rota Z:1\xB0"},
        {FlyingKaId, 3, 255, 5, "Height:49%"},
        {FlyingKaId, 6, 255, 5, "Persp X:49%"},
        {FlyingKaId, 9, 255, 0, "Water "},
        {FlyingKaId, 10, 255, 5, "Zoom:256"},
        {FlyingKaId, 11, 0, 5, "Pos X:-128"},
        {FlyingKaId, 12, 255, 7, "Pos Y:509"},
        {FlyingKaId, 13, 255, 5, "Rota:178\xB0"},
        {FlyingKaId, 14, 255, 5, "Transp:100%"},
        {FlyingKaId, 15, 255, 5, "Black:On"},
        {FlyingKaId, 15, 254, 5, "Black:Off"},
    };
    // Every parameter goes back to 128 at scale 5 before the one under test is set, so each label
    // depends on its own value and scale alone. For example, WormHoll's light power reads 100% at
    // 255 and scale 7 but 6% at 128 and scale 0.
    for (const Case& c : cases) {
        Params(128, 5);
        Param(c.param, c.v, c.scale);
        Init(c.id);
        Render(c.id);
        EXPECT_EQ(Label(c.param), c.want) << c.id << " #" << c.param << " v=" << c.v;
        Leave(c.id);
    }
}

TEST_F(WaterEffects, FluidWithoutTheDetonatorShowsTheStillBackground) {
    Param(0, 0);    // "normal"
    Param(4, 128);  // Detonator off
    Init(FluidId);
    // With the detonator off no drop falls, so even the select leaves the picture unbent.
    EXPECT_EQ(DifferingFromBackground(), 0);
    for (int f = 0; f < 6; ++f) {
        Render(FluidId);
        EXPECT_EQ(DifferingFromBackground(), 0) << "frame " << f;
    }
    // Switched on, the drops bend the picture; switched off again, the ripples run on.
    Param(4, 255);
    for (int f = 0; f < 3; ++f) Render(FluidId);
    EXPECT_GT(DifferingFromBackground(), 0);
    // Switching the detonator off only stops new drops; the ripples already made keep bending the
    // picture.
    Param(4, 0);
    Render(FluidId);
    EXPECT_GT(DifferingFromBackground(), 0);
    EXPECT_TRUE(frame.GuardsIntact());
}

TEST_F(WaterEffects, FluidSelectStillsTheWaterAndShowsTheBackground) {
    Param(4, 255);
    Init(FluidId);
    for (int f = 0; f < 4; ++f) Render(FluidId);
    // The frame is overwritten first so that the second select must itself redraw the background,
    // not merely leave the earlier picture.
    std::fill(frame.pixels(), frame.pixels() + FramePixelCount, uint16_t(0x1234));
    Init(FluidId);
    EXPECT_EQ(DifferingFromBackground(), 0);
    Param(4, 0);
    Render(FluidId);
    EXPECT_EQ(DifferingFromBackground(), 0);
}

TEST_F(WaterEffects, FocalLengthsAndLightPowerHaveTheirFloors) {
    struct Case { int id; int persp; int light; float focal; float power; };
    const Case cases[] = {{WormHollId, 128, 0, 0.001f, 0.0001f},
                          {FlyingKaId, 0, 0, 0.001f, 0.0001f},
                          {WormHollId, 255, 255, 1019.0f, 4096.0f * 6}};
    for (const Case& c : cases) {
        // Parameters 6 and 7 share one value, so FocalX and FocalY are expected to be equal. Persp
        // 128 for WormHoll and 0 for FlyingKa both hit the 0.001 floor, and light 0 hits the
        // 0.0001 floor.
        Param(6, c.persp);
        Param(7, c.persp);
        Param(8, c.light);
        Init(c.id);
        Render(c.id);
        EXPECT_EQ(water::Terrain.FocalX, c.focal) << c.id;
        EXPECT_EQ(water::Terrain.FocalY, c.focal) << c.id;
        EXPECT_EQ(water::Terrain.LightPower, c.power) << c.id;
        Leave(c.id);
    }
}

TEST_F(WaterEffects, FlyingKaStillsTheWaterFromOneOn) {
    // Sets parameter 9, selects and renders one frame, then reports whether any height in the
    // block is nonzero. Leaving afterwards lets the next call start fresh.
    auto waterMoves = [](int v, int scale) {
        Param(9, v, scale);
        Init(FlyingKaId);
        Render(FlyingKaId);
        const bool moving = std::any_of(water::HeightBlock, water::HeightBlock + water::BlockEntries,
                                        [](int32_t h) { return h != 0; });
        Leave(FlyingKaId);
        return moving;
    };
    // The water moves just below a factor of 1.0 and is still from 1.0 upward. Value 255 at scale
    // 0 and 128 at scale 1 both reach it.
    EXPECT_TRUE(waterMoves(254, 0));   // 0.996
    EXPECT_FALSE(waterMoves(255, 0));  // 1.0
    EXPECT_FALSE(waterMoves(128, 1));  // 1.004
    EXPECT_TRUE(waterMoves(0, 7));
}

TEST_F(WaterEffects, LeavingTheTerrainDarkensTheFrameOneFadeStep) {
    for (int id : {WormHollId, FlyingKaId}) {
        Params(128, 5);
        // These values turn the view and lens so that more than 10,000 pixels are drawn non-black,
        // giving the fade something to darken.
        Param(0, 140), Param(6, 200), Param(7, 200), Param(8, 40);
        Init(id);
        Render(id);
        std::vector<uint16_t> shown(frame.pixels(), frame.pixels() + FramePixelCount);
        EXPECT_GT(FramePixelCount - frame.Count(0), 10000) << id;
        Leave(id);
        EXPECT_EQ(water::TerrainMesh, nullptr);
        int wrong = 0;
        // Leave must map every pixel through FadeTable exactly once, so each pixel equals the fade
        // of what was shown.
        for (int i = 0; i < FramePixelCount; ++i) wrong += frame.pixels()[i] != tables::FadeTable[shown[i]];
        EXPECT_EQ(wrong, 0) << id;
    }
}

TEST_F(WaterEffects, SwitchingBetweenTheTwoTerrainsRebuildsTheMesh) {
    Init(FlyingKaId);
    Render(FlyingKaId);
    Leave(FlyingKaId);
    Init(WormHollId);
    ASSERT_NE(water::TerrainMesh, nullptr);
    // WormHoll builds the tube, mode 1, so its mesh is rebuilt rather than reused from FlyingKa's
    // flat landscape.
    EXPECT_EQ(water::Terrain.Mode, 1);
    Render(WormHollId);
    Leave(WormHollId);
    EXPECT_EQ(water::TerrainMesh, nullptr);
    EXPECT_EQ(tables::DivTable[1][1025], 256);
    // A later effect's select leaves the table at 256.
    Init(FluidId);
    EXPECT_EQ(tables::DivTable[1][1025], 256);
}

TEST_F(WaterEffects, SurviveExtremePerspectiveHeightAndSpeed) {
    // Under the sanitizers: every hook at extreme values and all scales, the release hooks with
    // and without a select before them, rendering also before any select; then mixed values.
    for (int id : {FluidId, WormHollId, FlyingKaId}) {
        // Leave and Render run before any select, so the hooks must cope with no mesh and no
        // ripple state.
        Leave(id);
        Render(id);
        for (int v : {0, 1, 127, 128, 254, 255}) {
            for (int s = 0; s <= 7; s += 7) {
                Params(v, s);
                Init(id);
                for (int f = 0; f < 3; ++f) Render(id);
                Leave(id);
            }
        }
        platform::random::Seed(uint32_t(id) + 5);
        Init(id);
        // A fixed seed per effect makes the random parameter mix repeatable from run to run.
        for (int round = 0; round < 12; ++round) {
            for (int i = 0; i < show::ParamCount; ++i)
                Param(i, platform::random::Rand() & 255, platform::random::Rand() & 7);
            Render(id);
        }
        // Values a damaged show file could hold.
        for (int v : {-100000, 100000}) {
            Params(v, 7);
            Render(id);
        }
        Leave(id);
        EXPECT_TRUE(frame.GuardsIntact()) << id;
    }
}
