#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "effects/kit/colortables.h"
#include "effects/kit/fluidripples.h"
#include "effects/kit/labels.h"
#include "effects/kit/raster.h"
#include "effects/kit/water.h"
#include "engine/banks.h"
#include "engine/catalogue.h"
#include "engine/screen.h"
#include "engine/show.h"
#include "engine/startup.h"
#include "guardedframe.h"
#include "harness.h"
#include "platform/random/random.h"

namespace {

constexpr int FluidId = 0, WormHollId = 21, FlyingKaId = 22;

// The effects draw into a guarded frame of their own, from a background and textures of
// distinct patterns, with every parameter of slide 0 at 128 and scale 5.
struct WaterEffects : ::testing::Test {
    Harness harness;
    GuardedFrame frame;
    uint16_t* savedFrame = nullptr;

    static void SetUpTestSuite() {
        screen::Screen.PixelFormatBits = 16;
        tables::BuildColorTables();
        for (int y = 0; y < 480; ++y) tables::RowPixelOffsets[y] = 640 * y;
    }
    void SetUp() override {
        tables::BuildDivRows(0, 639, 255);
        savedFrame = screen::FramePixels;
        screen::FramePixels = frame.pixels();
        labels::Reset();
        raster::Reset();
        water::Reset();
        ripples::Reset();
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

    static void Params(int v, int s) {
        for (int i = 0; i < show::ParamCount; ++i) {
            show::ParamValue[0][i] = v;
            show::ParamScale[0][i] = s;
        }
    }
    static void Param(int i, int v, int s = 5) {
        show::ParamValue[0][i] = v;
        show::ParamScale[0][i] = s;
    }
    static void Init(int id) { catalogue::EffectInitTable[id](); }
    static void Render(int id) { catalogue::EffectRenderTable[id](); }
    static void Leave(int id) { catalogue::EffectLeaveTable[id](); }
    static std::string Label(int i) { return labels::ParamLabels[i]; }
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
    };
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
    EXPECT_EQ(DifferingFromBackground(), 0);
    for (int f = 0; f < 6; ++f) {
        Render(FluidId);
        EXPECT_EQ(DifferingFromBackground(), 0) << "frame " << f;
    }
    // Switched on, the drops bend the picture; switched off again, the ripples run on.
    Param(4, 255);
    for (int f = 0; f < 3; ++f) Render(FluidId);
    EXPECT_GT(DifferingFromBackground(), 0);
    Param(4, 0);
    Render(FluidId);
    EXPECT_GT(DifferingFromBackground(), 0);
    EXPECT_TRUE(frame.GuardsIntact());
}

TEST_F(WaterEffects, FluidSelectStillsTheWaterAndShowsTheBackground) {
    Param(4, 255);
    Init(FluidId);
    for (int f = 0; f < 4; ++f) Render(FluidId);
    std::fill(frame.pixels(), frame.pixels() + FramePixelCount, uint16_t(0x1234));
    Init(FluidId);
    EXPECT_EQ(DifferingFromBackground(), 0);
    Param(4, 0);
    Render(FluidId);
    EXPECT_EQ(DifferingFromBackground(), 0);
}
