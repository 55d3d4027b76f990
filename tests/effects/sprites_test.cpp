#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "effects/kit/colortables.h"
#include "effects/kit/raster.h"
#include "effects/kit/rendertables.h"
#include "effects/kit/sprites.h"
#include "engine/banks.h"
#include "engine/screen.h"
#include "guardedframe.h"

using raster::RasterState;
using raster::RasterVertex;

namespace {

// RGB565 tables and the start-up DivTable; the show and panel frames pointed at guarded frames.
struct Sprites : ::testing::Test {
    static void SetUpTestSuite() {
        screen::Screen.PixelFormatBits = 16;
        tables::BuildColorTables();
        tables::BuildDivRows(0, 639, 255);
    }
    void SetUp() override {
        banks::Reset();
        raster::Reset();
        savedFrame = screen::FramePixels;
        savedPanel = screen::PanelPixels;
        screen::FramePixels = frame.pixels();
        screen::PanelPixels = panel.pixels();
    }
    void TearDown() override {
        screen::FramePixels = savedFrame;
        screen::PanelPixels = savedPanel;
    }
    GuardedFrame frame, panel;
    uint16_t* savedFrame = nullptr;
    uint16_t* savedPanel = nullptr;
};

struct Point {
    int x, y;
    bool operator==(const Point&) const = default;
};

// Texture quadrants by (U < 128, V < 128): four colours that stay apart when shaded.
constexpr uint16_t QuadrantColours[2][2] = {{0xF800, 0x07E0}, {0x001F, 0xFFE0}};  // [U high][V high]

void QuadrantTexture(uint16_t* texture) {
    for (int u = 0; u < 256; ++u)
        for (int v = 0; v < 256; ++v) texture[u * 256 + v] = QuadrantColours[u >= 128][v >= 128];
}

}  // namespace

TEST_F(Sprites, CornersTurnWithTheAngle) {
    struct Case { int size, angle; Point p00, p10, p11, p01; };
    const Case cases[] = {
        {64, 0, {68, 132}, {131, 132}, {131, 69}, {68, 69}},
        // Single-precision cos 90 degrees is about 3e-7, not 0: truncation moves corners by one.
        {64, 64, {68, 69}, {69, 131}, {131, 130}, {130, 68}},
        {64, 32, {55, 100}, {100, 144}, {143, 100}, {100, 56}},
        {65, 0, {68, 132}, {131, 132}, {131, 69}, {68, 69}},  // odd sizes draw like the next even one
        {1, 0, {100, 100}, {99, 100}, {99, 101}, {100, 101}},
        {0, 0, {100, 100}, {99, 100}, {99, 101}, {100, 101}},
    };
    for (const Case& c : cases) {
        RasterVertex corner[4];
        sprites::SpriteCorners(100, 100, c.size, c.angle, corner);
        const Point want[4] = {c.p00, c.p10, c.p11, c.p01};
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ((Point{corner[k].X, corner[k].Y}), want[k])
                << "size " << c.size << " angle " << c.angle << " corner " << k << " at " << corner[k].X << ","
                << corner[k].Y;
    }
    // Both UV pairs of P00, P10, P11, P01.
    RasterVertex corner[4];
    sprites::SpriteCorners(0, 0, 10, 0, corner);
    const int32_t wantU[4] = {0, 255, 255, 0}, wantV[4] = {0, 0, 255, 255};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(corner[k].U, wantU[k]);
        EXPECT_EQ(corner[k].V, wantV[k]);
        EXPECT_EQ(corner[k].MapU, wantU[k]);
        EXPECT_EQ(corner[k].MapV, wantV[k]);
    }
}

// Angles far past a turn keep their whole degrees (angle x 360 / 256, truncated) however large:
// 6,000,000 x 360 passes the int32 range, 3,000,000,000 is itself past it.
TEST_F(Sprites, LargeAnglesTurnByTheirWholeDegrees) {
    struct Case { int64_t angle; int64_t degrees; };
    const Case cases[] = {{6000000, 8437500}, {-6000000, -8437500}, {6000001, 8437501},
                          {3000000000LL, 4218750000LL}, {-3000000007LL, -4218750009LL}};
    for (const Case& c : cases) {
        const float theta = float(double(c.degrees) * double(3.141592f) / 180.0);
        const double sn = double(float(std::sin(double(theta)))), cs = double(float(std::cos(double(theta))));
        const int h = 48;  // size 96
        const int a[4] = {-h, h - 1, h - 1, -h}, b[4] = {-h, -h, h - 1, h - 1};
        RasterVertex corner[4];
        sprites::SpriteCorners(300, 200, 96, c.angle, corner);
        for (int k = 0; k < 4; ++k) {
            const Point want{300 + int32_t(std::trunc(a[k] * cs + b[k] * sn)),
                             200 + int32_t(std::trunc(a[k] * sn - b[k] * cs))};
            EXPECT_EQ((Point{corner[k].X, corner[k].Y}), want) << "angle " << c.angle << " corner " << k;
        }
    }
}

TEST_F(Sprites, TextureRowsRunRightAtAngleZeroAndDownWhenUpright) {
    QuadrantTexture(banks::TextureImages[4]);
    struct Probe { Point at; bool uHigh, vHigh; };
    struct Case { int angle; Probe probes[4]; };
    const Case cases[] = {
        // Angle 0: U to the right, V upwards.
        {0, {{{75, 125}, false, false}, {{125, 125}, true, false}, {{75, 75}, false, true}, {{125, 75}, true, true}}},
        // Angle 64: upright, U downwards, V to the right.
        {64, {{{75, 75}, false, false}, {{75, 125}, true, false}, {{125, 75}, false, true}, {{125, 125}, true, true}}},
    };
    for (const Case& c : cases) {
        std::fill(frame.pixels(), frame.pixels() + FramePixelCount, 0);
        sprites::DrawSprite(100, 100, 64, -2, 4, c.angle, 0, 21);
        for (const Probe& p : c.probes)
            EXPECT_EQ(frame.at(p.at.x, p.at.y), tables::ShadeTable[QuadrantColours[p.uHigh][p.vHigh]][15])
                << "angle " << c.angle << " at " << p.at.x << "," << p.at.y;
    }
}

TEST_F(Sprites, TextureSetPicksPictureAndIndicesStayInTheirBank) {
    struct Case { int set, index; const uint16_t* want; };
    const Case cases[] = {
        {0, 3, banks::TextureImages[3]},      {8, 15, banks::TextureImages[15]},
        {-1, 1, banks::PreviewTextures[1]},   {-2, 5, banks::TextureImages[5]},
        {-3, 1, banks::PreviewTextures[0]},   {-3, 99, banks::PreviewTextures[0]},
        {-4, 0, banks::PreviewTextures[0]},   {-7, 2, banks::TextureImages[2]},
        {8, 16, banks::TextureImages[15]},    {8, INT_MAX, banks::TextureImages[15]},
        {8, -5, banks::TextureImages[0]},     {-1, 2, banks::PreviewTextures[1]},
        {-4, INT_MIN, banks::PreviewTextures[0]},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sprites::SpriteTexture(c.set, c.index), c.want) << "set " << c.set << " index " << c.index;
}

TEST_F(Sprites, BlackIsTransparentOnlyInBlendedSets) {
    // Texture 2: black left half (U < 128), grey right half.
    for (int u = 0; u < 256; ++u)
        for (int v = 0; v < 256; ++v) banks::TextureImages[2][u * 256 + v] = u < 128 ? 0 : 0x8410;
    std::fill(std::begin(banks::PreviewTextures[0]), std::end(banks::PreviewTextures[0]), 0x8410);
    struct Case { int set; uint16_t wantBlack, wantGrey; };
    const Case cases[] = {
        {8, 0x1234, tables::Blend(0x8410, 31, 0x1234, 0)},  // black leaves the frame visible
        {0, 0x1234, tables::Blend(0x8410, 31, 0x1234, 0)},
        {-2, 0x0000, 0xCE79},                               // opaque, shaded at 15: 1.6 times brighter
        {-5, 0x0000, 0xCE79},
    };
    for (const Case& c : cases) {
        std::fill(frame.pixels(), frame.pixels() + FramePixelCount, 0x1234);
        sprites::DrawSprite(100, 100, 64, c.set, 2, 0, 0, 21);
        EXPECT_EQ(frame.at(75, 100), c.wantBlack) << "set " << c.set;
        EXPECT_EQ(frame.at(125, 100), c.wantGrey) << "set " << c.set;
    }
    // Set -3 draws the first preview whatever the index, blended like set 0.
    std::fill(frame.pixels(), frame.pixels() + FramePixelCount, 0x1234);
    sprites::DrawSprite(100, 100, 64, -3, 1, 0, 0, 21);
    EXPECT_EQ(frame.at(75, 100), tables::Blend(0x8410, 31, 0x1234, 0));
}

TEST_F(Sprites, SpritesDrawIntoTheCurrentFrameOrThePanel) {
    std::fill(std::begin(banks::TextureImages[0]), std::end(banks::TextureImages[0]), 0xFFFF);
    GuardedFrame privateFrame;
    screen::FramePixels = privateFrame.pixels();  // an effect drawing into a frame of its own
    // Corners at x 270 and 369, y 191 and 290: the last row and column are left out.
    sprites::DrawSprite(320, 240, 100, -2, 0, 0, 0, 21);
    EXPECT_EQ(privateFrame.Count(0xFFFF), 99 * 99);
    EXPECT_EQ(privateFrame.at(270, 191), 0xFFFF);
    EXPECT_EQ(privateFrame.at(368, 289), 0xFFFF);
    EXPECT_EQ(frame.Count(0), FramePixelCount);
    EXPECT_EQ(RasterState.RasterTarget, privateFrame.pixels());

    // The panel's large thumbnail lies within x 346..473, y 40..167.
    sprites::DrawPanelSprite(410, 104, 128, -2, 0, 64, 0, 20);
    int left = 640, right = -1, top = 480, bottom = -1;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if (panel.at(x, y) == 0xFFFF) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    EXPECT_GE(left, 346);
    EXPECT_LE(right, 473);
    EXPECT_GE(top, 40);
    EXPECT_LE(bottom, 167);
    EXPECT_GT(panel.Count(0xFFFF), 125 * 125);
    EXPECT_EQ(RasterState.RasterTarget, panel.pixels());
    EXPECT_EQ(RasterState.DstLevel, 0);
    EXPECT_EQ(RasterState.OutLevel, 20);
    EXPECT_EQ(RasterState.RasterLightMap, banks::LightMaps[0]);
    EXPECT_EQ(RasterState.RasterBumpMap, banks::BumpMaps[0]);
    EXPECT_TRUE(privateFrame.GuardsIntact() && panel.GuardsIntact());
}

TEST_F(Sprites, TexturedTriangleBlendsAtTheCallersLevels) {
    // Texture 6: row U holds U + 1 everywhere, so a pixel shows the U it sampled.
    for (int u = 0; u < 256; ++u)
        for (int v = 0; v < 256; ++v) banks::TextureImages[6][u * 256 + v] = uint16_t(u + 1);
    RasterState.RasterTarget = frame.pixels();
    RasterState.DstLevel = 0;
    RasterState.OutLevel = 3;
    // Unordered points: the first gets U 0, the other two U 255.
    sprites::DrawTexturedTriangle(300, 100, 100, 300, 300, 300, 6);
    EXPECT_EQ(RasterState.OutLevel, 15);
    EXPECT_EQ(RasterState.DstLevel, 0);
    EXPECT_EQ(RasterState.RasterTarget, frame.pixels());
    EXPECT_EQ(RasterState.RasterTexture, banks::TextureImages[6]);
    auto shown = [](int u) { return tables::ShadeTable[tables::Blend(uint16_t(u + 1), 31, 0, 0)][15]; };
    EXPECT_EQ(frame.at(299, 102), shown(2));    // near the first point
    EXPECT_EQ(frame.at(298, 298), shown(252));  // near the far edge
    EXPECT_EQ(frame.at(100, 100), 0);
}

TEST_F(Sprites, LinesWriteOnePixelPerStepOfTheLongerAxis) {
    struct Case { int x0, y0, x1, y1; std::vector<Point> want; };
    const Case cases[] = {
        {10, 10, 13, 20, {{10, 10}, {10, 11}, {11, 12}, {11, 13}, {11, 14}, {11, 15}, {12, 16}, {12, 17}, {12, 18},
                          {13, 19}, {13, 20}}},
        {13, 20, 10, 10, {{13, 20}, {13, 19}, {12, 18}, {12, 17}, {12, 16}, {12, 15}, {11, 14}, {11, 13}, {11, 12},
                          {10, 11}, {10, 10}}},
        {5, 5, 5, 5, {{5, 5}}},
        {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},  // equal lengths run along x
        {7, 3, 3, 4, {{7, 3}, {6, 3}, {5, 4}, {4, 4}, {3, 4}}},
        // Ends outside the buffer: only the pixels inside are written.
        {-5, -5, 2, 2, {{0, 0}, {1, 1}, {2, 2}}},
        {637, 477, 645, 485, {{637, 477}, {638, 478}, {639, 479}}},
        {3, -2, 3, 1, {{3, 0}, {3, 1}}},
    };
    for (const Case& c : cases) {
        GuardedFrame buffer;
        sprites::DrawLine16(buffer.pixels(), c.x0, c.y0, c.x1, c.y1, 0xAD55);
        std::vector<Point> written;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                if (buffer.at(x, y) == 0xAD55) written.push_back({x, y});
        std::vector<Point> want = c.want;
        std::sort(want.begin(), want.end(), [](Point a, Point b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
        EXPECT_EQ(written, want) << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1;
        EXPECT_TRUE(buffer.GuardsIntact());
    }
    // A line across the whole 32-bit plane: the diagonal's 480 pixels inside the buffer.
    GuardedFrame buffer;
    sprites::DrawLine16(buffer.pixels(), INT_MIN, INT_MIN, INT_MAX, INT_MAX, 1);
    EXPECT_EQ(buffer.Count(1), 480);
    EXPECT_EQ(buffer.at(200, 200), 1);
    EXPECT_TRUE(buffer.GuardsIntact());
}

// Random sprites at every angle and size, textured triangles and lines, near and far off, with any
// texture set, index and levels: nothing is written outside the frames.
TEST_F(Sprites, RandomSpritesNeverWriteOutsideTheFrame) {
    std::mt19937 random(777);
    auto below = [&](uint32_t n) { return int32_t(random() % n); };
    auto any32 = [&] { return int32_t(random()); };
    for (int slot = 0; slot < banks::TextureSlots; ++slot)
        for (int i = 0; i < 65536; ++i) banks::TextureImages[slot][i] = uint16_t(random() & 0x0F0F);
    auto position = [&](int32_t span) -> int32_t {
        switch (below(8)) {
            case 0: return any32();
            case 1: return below(2) ? INT_MIN + below(4) : INT_MAX - below(4);
            default: return below(span + 600) - 300;
        }
    };
    // Sizes spread over every power of two, negative ones too; mostly small so the sweep stays
    // quick.
    auto size = [&]() -> int32_t {
        const int bits = below(8) == 0 ? below(32) : below(10);
        const int32_t magnitude = int32_t(uint32_t(random()) >> (31 - bits) >> 1);
        return below(6) == 0 ? -magnitude : magnitude;
    };
    auto level = [&]() -> int32_t { return below(8) == 0 ? any32() : below(40) - 4; };

    for (int n = 0; n < 4000; ++n) {
        const int32_t angle = n < 256 ? n : below(4) == 0 ? any32() : below(256);
        const int32_t set = below(16) - 6, index = below(8) == 0 ? any32() : below(20) - 2;
        if (n % 2 == 0)
            sprites::DrawSprite(position(640), position(480), size(), set, index, angle, level(), level());
        else
            sprites::DrawPanelSprite(position(640), position(480), size(), set, index, angle, level(), level());
        if (n % 4 == 0) {
            RasterState.RasterTarget = frame.pixels();
            RasterState.DstLevel = level();
            sprites::DrawTexturedTriangle(position(640), position(480), position(640), position(480), position(640),
                                          position(480), index);
        }
        sprites::DrawLine16(frame.pixels(), position(640), position(480), position(640), position(480), 0x0F0F);
        ASSERT_TRUE(frame.GuardsIntact()) << "sprite " << n;
        ASSERT_TRUE(panel.GuardsIntact()) << "sprite " << n;
    }
}
