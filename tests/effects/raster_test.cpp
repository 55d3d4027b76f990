#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <random>
#include <vector>

#include "effects/kit/colortables.h"
#include "effects/kit/raster.h"
#include "effects/kit/rendertables.h"
#include "engine/banks.h"
#include "engine/screen.h"
#include "guardedframe.h"

using raster::RasterState;
using raster::RasterVertex;

namespace {

void Load(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c) {
    RasterState.Vertices[0] = a;
    RasterState.Vertices[1] = b;
    RasterState.Vertices[2] = c;
}

// A vertex with the same UVs in both pairs.
RasterVertex At(int32_t x, int32_t y, int32_t u = 0, int32_t v = 0) { return {x, y, u, v, u, v}; }

struct Filler {
    const char* name;
    void (*fill)();
};

const Filler AllFillers[] = {
    {"Blend", raster::FillTriangleBlend},
    {"BlendBright", raster::FillTriangleBlendBright},
    {"Shaded", raster::FillTriangleShaded},
    {"Lit", raster::FillTriangleLit},
    {"LitFast", raster::FillTriangleLitFast},
    {"BumpLit", raster::FillTriangleBumpLit},
    {"BumpLitFast", raster::FillTriangleBumpLitFast},
    {"BumpLitBlend", raster::FillTriangleBumpLitBlend},
    {"BumpLitBlendFast", raster::FillTriangleBumpLitBlendFast},
    {"LitBlendFast", raster::FillTriangleLitBlendFast},
};

// RGB565 colour tables and the start-up DivTable, built once per test program; a test that
// rebuilds DivTable puts the start-up values back.
struct Raster : ::testing::Test {
    static void SetUpTestSuite() {
        screen::Screen.PixelFormatBits = 16;
        tables::BuildColorTables();
        tables::BuildDivRows(0, 639, 255);
    }
    void SetUp() override {
        banks::Reset();
        raster::Reset();
    }
    // A gradient texture: texel (row r, column c) = (r << 8 | c) | 1, never 0.
    static void GradientTexture(uint16_t* texture) {
        for (int i = 0; i < 65536; ++i) texture[i] = uint16_t(i | 1);
    }
};

}  // namespace

TEST_F(Raster, ClipPointsInterpolateTruncatingTowardZero) {
    struct Case { RasterVertex p, q; int32_t x; int32_t wantY, wantU; };
    const Case cases[] = {
        {At(-10, 100, 0), At(20, 50, 255), 0, 84, 85},    // -500 / 30 truncates to -16
        {At(-10, 100, 0), At(40, 150, 255), 0, 110, 51},
        {At(-50, 10), At(100, 20), 0, 13, 0},
        {At(700, 10, 0), At(600, 110, 100), 639, 71, 61},
        // Far-off ends: the products need more than 32 (and 64) bits.
        {At(INT_MIN, INT_MIN, INT_MIN), At(INT_MAX, INT_MAX, INT_MAX), 0, 0, 0},
        {At(INT_MIN, INT_MIN, INT_MIN), At(INT_MAX, INT_MAX, INT_MAX), 639, 639, 639},
        {At(INT_MIN, 0, 0), At(1000, 1000000, 255), 0, 999999, 254},
    };
    for (const Case& c : cases) {
        const RasterVertex point = raster::EdgePointAtX(c.p, c.q, c.x);
        EXPECT_EQ(point.X, c.x);
        EXPECT_EQ(point.Y, c.wantY) << c.p.X << "," << c.p.Y << " to " << c.q.X << "," << c.q.Y;
        EXPECT_EQ(point.U, c.wantU) << c.p.X << "," << c.p.Y << " to " << c.q.X << "," << c.q.Y;
        EXPECT_EQ(point.MapU, c.wantU);
    }
}

TEST_F(Raster, ClipFillDrawsTheTwoPiecesOfASplitTriangle) {
    GradientTexture(banks::TextureImages[0]);
    const RasterVertex v0 = At(-10, 100, 0, 0), v1 = At(20, 50, 255, 40), v2 = At(40, 150, 255, 255);
    const RasterVertex a = At(0, 84, 85, 13), b = At(0, 110, 51, 51);
    EXPECT_EQ(raster::EdgePointAtX(v0, v1, 0).V, a.V);
    EXPECT_EQ(raster::EdgePointAtX(v0, v2, 0).V, b.V);

    // The pieces (B, V1, V2) and (B, A, V1), each ordered by row, filled directly.
    GuardedFrame pieces;
    RasterState.RasterTarget = pieces.pixels();
    RasterState.RasterTexture = banks::TextureImages[0];
    RasterState.ShadeLevel = 15;
    Load(v1, b, v2);
    raster::FillTriangleShaded();
    Load(v1, a, b);
    raster::FillTriangleShaded();

    // The clipping entry point, given the vertices ordered by X and in any other order.
    const RasterVertex orders[][3] = {{v0, v1, v2}, {v2, v0, v1}, {v1, v2, v0}};
    for (const auto& order : orders) {
        GuardedFrame clipped;
        RasterState.RasterTarget = clipped.pixels();
        RasterState.ShadeLevel = 3;  // kind -2 fills at 15 whatever the caller left
        Load(order[0], order[1], order[2]);
        raster::ClipFillTriangle(-2);
        EXPECT_EQ(clipped.DifferingPixels(pieces), 0) << "first vertex x " << order[0].X;
        EXPECT_EQ(RasterState.ShadeLevel, 15);
    }
    EXPECT_NE(pieces.at(10, 105), 0);  // something was drawn
}

TEST_F(Raster, SpanStepsFollowTheDivisionTable) {
    // Texel row r holds r + 1, so a pixel shows the row its U stepped to.
    for (int r = 0; r < 256; ++r)
        for (int c = 0; c < 256; ++c) banks::TextureImages[0][r * 256 + c] = uint16_t(r + 1);
    struct Case { int factor; int32_t wantStep; int atPixel50, atPixel99; };
    const Case cases[] = {{255, 510, 99, 197}, {256, 512, 100, 198}};
    for (const Case& c : cases) {
        tables::BuildDivRows(0, 639, c.factor);
        GuardedFrame frame;
        RasterState.RasterTarget = frame.pixels();
        RasterState.RasterTexture = banks::TextureImages[0];
        RasterState.ShadeLevel = 21;
        // One row, 100 pixels wide, U from 0 to 200 texels.
        Load(At(10, 10, 0), At(110, 10, 200), At(10, 11, 0));
        raster::FillTriangleShaded();
        EXPECT_EQ(RasterState.StepU, c.wantStep) << "factor " << c.factor;
        EXPECT_EQ(frame.at(10, 10), 1);
        EXPECT_EQ(frame.at(60, 10), c.atPixel50 + 1) << "factor " << c.factor;
        EXPECT_EQ(frame.at(109, 10), c.atPixel99 + 1) << "factor " << c.factor;
        EXPECT_EQ(frame.at(110, 10), 0);
        EXPECT_EQ(frame.at(10, 11), 0);
    }
    tables::BuildDivRows(0, 639, 255);
}

TEST_F(Raster, SlowEdgesStartAtRowZeroAndLeaveTheirEndRow) {
    GuardedFrame frame;
    RasterState.RasterTarget = frame.pixels();
    std::fill(std::begin(RasterState.EdgeRightX), std::end(RasterState.EdgeRightX), -1);
    // V1 lies left of V0-V2, so the long edge (10, -10) to (30, 10) goes into the right tables.
    Load(At(10, -10), At(0, 5), At(30, 10));
    raster::FillTriangleShaded();
    EXPECT_EQ(RasterState.EdgeRightX[0], 5120);
    EXPECT_EQ(RasterState.EdgeRightX[9], 7424);
    EXPECT_EQ(RasterState.EdgeRightX[10], -1);
    EXPECT_EQ(RasterState.Vertices[0].Y, 10);  // the row counter ends at V2.Y
    EXPECT_EQ(RasterState.Vertices[2].Y, 10);
}

// Random long edges of every height, above, inside and below the frame, with the clamping and
// the Fast stepping: every attribute's table holds the start plus whole steps on exactly the
// edge's rows, and the rows beyond keep what they held.
TEST_F(Raster, LongEdgesFillEveryRowOfTheirTables) {
    GuardedFrame frame;
    RasterState.RasterTarget = frame.pixels();
    std::mt19937 random(20261215);
    auto below = [&](int n) { return int32_t(random() % uint32_t(n)); };
    for (int n = 0; n < 400; ++n) {
        const bool fast = n % 2 == 1;
        // Fast edges stay inside rows 1..478; slow ones reach past the frame now and then.
        const int32_t top = fast ? 1 + below(470) : below(700) - 150;
        const int32_t bottom = fast ? top + 1 + below(478 - top) : top + 1 + below(n % 3 == 0 ? 700 : 40);
        RasterVertex v0 = {below(640), top, below(900) - 300, below(900) - 300, below(900) - 300, below(900) - 300};
        RasterVertex v2 = {below(640), bottom, below(900) - 300, below(900) - 300, below(900) - 300, below(900) - 300};
        // V1 well to the right of the long edge, so that edge goes into the left tables.
        const RasterVertex v1 = {639, top + (bottom - top) / 2, 0, 0, 0, 0};
        if (std::max(v0.X, v2.X) >= 600) v0.X = v2.X = 10;
        int32_t* const tables[5] = {RasterState.EdgeLeftX, RasterState.EdgeLeftU, RasterState.EdgeLeftV,
                                    RasterState.EdgeLeftMapU, RasterState.EdgeLeftMapV};
        for (int32_t* t : tables) std::fill(t, t + 480, INT32_MIN);
        Load(v0, v1, v2);
        fast ? raster::FillTriangleLitFast() : raster::FillTriangleLit();
        const int32_t a0[5] = {v0.X, v0.U, v0.V, v0.MapU, v0.MapV};
        const int32_t a2[5] = {v2.X, v2.U, v2.V, v2.MapU, v2.MapV};
        const int64_t dy = bottom - top;
        const int first = std::max(top, 0), end = std::min(bottom, 479);
        for (int k = 0; k < 5; ++k) {
            const uint32_t step = fast ? uint32_t(tables::DivTable[dy][a2[k] - a0[k] + 1024])
                                       : uint32_t(int32_t((int64_t(a2[k]) - a0[k]) * 256 / dy));
            // A slow edge starting above the frame is pre-stepped to row 0 in whole units.
            const int32_t start = top < 0 ? int32_t(a0[k] - ((int64_t(top) * int32_t(step)) >> 8)) : a0[k];
            for (int y = 0; y < 480; ++y) {
                const bool stored = y >= first && y < end;
                const int32_t want = stored ? int32_t((uint32_t(start) << 8) + uint32_t(y - first) * step) : INT32_MIN;
                ASSERT_EQ(tables[k][y], want) << "edge " << n << ", attribute " << k << ", row " << y;
            }
        }
    }
    EXPECT_TRUE(frame.GuardsIntact());
}

TEST_F(Raster, FullFramePairLeavesTheLastRowAndColumn) {
    std::fill(std::begin(banks::TextureImages[0]), std::end(banks::TextureImages[0]), 0xFFFF);
    std::fill(std::begin(banks::LightMaps[0]), std::end(banks::LightMaps[0]), 21);
    const RasterVertex halves[][3] = {{At(0, 0), At(639, 0), At(639, 479)}, {At(0, 0), At(0, 479), At(639, 479)}};
    for (const Filler& f : AllFillers) {
        const bool lastColumn = f.fill == raster::FillTriangleBumpLit;
        GuardedFrame frame(1);
        RasterState.RasterTarget = frame.pixels();
        RasterState.RasterTexture = banks::TextureImages[0];
        RasterState.SrcLevel = 31;
        RasterState.DstLevel = 0;
        RasterState.ShadeLevel = 21;
        RasterState.OutLevel = 21;
        for (const auto& half : halves) {
            Load(half[0], half[1], half[2]);
            f.fill();
        }
        int unfilled = 0, lastColumnFilled = 0, lastRowFilled = 0;
        for (int y = 0; y < 479; ++y)
            for (int x = 0; x < 639; ++x) unfilled += frame.at(x, y) == 1;
        for (int y = 0; y < 479; ++y) lastColumnFilled += frame.at(639, y) != 1;
        for (int x = 0; x < 640; ++x) lastRowFilled += frame.at(x, 479) != 1;
        EXPECT_EQ(unfilled, 0) << f.name;
        EXPECT_EQ(lastColumnFilled, lastColumn ? 479 : 0) << f.name;
        EXPECT_EQ(lastRowFilled, 0) << f.name;
        EXPECT_TRUE(frame.GuardsIntact()) << f.name;
    }
}

TEST_F(Raster, OnlyTheBlendFillerTakesTexelZeroAsTransparent) {
    // Texture 0 all black; the frame mid grey.
    struct Case { const char* name; void (*fill)(); uint16_t want; };
    const Case cases[] = {
        {"Blend", raster::FillTriangleBlend, 0x8410},
        {"Shaded", raster::FillTriangleShaded, 0x0000},
        {"BlendBright", raster::FillTriangleBlendBright, 0x8430},  // half the grey, then x 2.1
    };
    for (const Case& c : cases) {
        GuardedFrame frame(0x8410);
        RasterState.RasterTarget = frame.pixels();
        RasterState.RasterTexture = banks::TextureImages[0];
        RasterState.SrcLevel = 15;
        RasterState.DstLevel = 16;
        RasterState.ShadeLevel = 21;
        RasterState.OutLevel = 21;
        Load(At(100, 100), At(200, 100), At(100, 200));
        c.fill();
        EXPECT_EQ(frame.at(120, 120), c.want) << c.name;
    }
}

TEST_F(Raster, BlendMixesTexelAndFrameThenShades) {
    std::fill(std::begin(banks::TextureImages[0]), std::end(banks::TextureImages[0]), 0xFFFF);
    struct Case { int out; uint16_t want; };
    const Case cases[] = {{21, 0xF7BE}, {31, 0x0000}, {26, 0x7BCF}};
    for (const Case& c : cases) {
        GuardedFrame frame(0xFFFF);
        RasterState.RasterTarget = frame.pixels();
        RasterState.RasterTexture = banks::TextureImages[0];
        RasterState.SrcLevel = 16;
        RasterState.DstLevel = 15;
        RasterState.OutLevel = c.out;
        Load(At(100, 100), At(200, 100), At(100, 200));
        raster::FillTriangleBlend();
        EXPECT_EQ(frame.at(120, 120), c.want) << "out level " << c.out;
    }
}

TEST_F(Raster, FillersFollowTheRgb555Tables) {
    screen::Screen.PixelFormatBits = 15;
    tables::BuildColorTables();
    struct Case { const char* name; void (*fill)(); uint16_t texel, frame; uint16_t want; };
    const Case cases[] = {
        {"Blend", raster::FillTriangleBlend, 0x7FFF, 0x7FFF, 0x73DE},  // four bits of red kept
        {"Shaded", raster::FillTriangleShaded, 0x4210, 0x0000, 0x6739},
        {"BlendBright", raster::FillTriangleBlendBright, 0x0000, 0x4210, 0x31CE},  // 15/32 of it, x 2.1
    };
    for (const Case& c : cases) {
        std::fill(std::begin(banks::TextureImages[0]), std::end(banks::TextureImages[0]), c.texel);
        GuardedFrame frame(c.frame);
        RasterState.RasterTarget = frame.pixels();
        RasterState.RasterTexture = banks::TextureImages[0];
        RasterState.SrcLevel = 16;
        RasterState.DstLevel = 15;
        RasterState.ShadeLevel = 15;
        RasterState.OutLevel = 21;
        Load(At(100, 100), At(200, 100), At(100, 200));
        c.fill();
        EXPECT_EQ(frame.at(120, 120), c.want) << c.name;
    }
    screen::Screen.PixelFormatBits = 16;
    tables::BuildColorTables();
}

TEST_F(Raster, BumpLitBlendsLeaveTheLastLightLevelInOutLevel) {
    std::fill(std::begin(banks::TextureImages[0]), std::end(banks::TextureImages[0]), 0xFFFF);
    std::fill(std::begin(banks::LightMaps[0]), std::end(banks::LightMaps[0]), 7);
    const Filler blends[] = {{"BumpLitBlend", raster::FillTriangleBumpLitBlend},
                             {"BumpLitBlendFast", raster::FillTriangleBumpLitBlendFast},
                             {"LitBlendFast", raster::FillTriangleLitBlendFast}};
    for (const Filler& f : blends) {
        GuardedFrame frame;
        RasterState.RasterTarget = frame.pixels();
        RasterState.OutLevel = 21;
        RasterState.SrcLevel = 31;
        RasterState.DstLevel = 0;
        Load(At(100, 100), At(200, 100), At(100, 200));
        f.fill();
        EXPECT_EQ(RasterState.OutLevel, 7) << f.name;
    }
    // Nothing drawn, nothing changed.
    RasterState.OutLevel = 21;
    Load(At(100, 100), At(200, 100), At(300, 100));
    raster::FillTriangleBumpLitBlend();
    EXPECT_EQ(RasterState.OutLevel, 21);
}

// Which fillers change the level registers: only the blending bump and lit fillers store their
// last light level in OutLevel; no filler touches SrcLevel, DstLevel or ShadeLevel.
TEST_F(Raster, OnlyTheBlendingLitFillersWriteOutLevel) {
    std::fill(std::begin(banks::TextureImages[0]), std::end(banks::TextureImages[0]), 0xFFFF);
    std::fill(std::begin(banks::LightMaps[0]), std::end(banks::LightMaps[0]), 7);
    struct Case {
        Filler filler;
        bool storesOutLevel;
    };
    const Case cases[] = {{{"Blend", raster::FillTriangleBlend}, false},
                          {{"BlendBright", raster::FillTriangleBlendBright}, false},
                          {{"Shaded", raster::FillTriangleShaded}, false},
                          {{"Lit", raster::FillTriangleLit}, false},
                          {{"LitFast", raster::FillTriangleLitFast}, false},
                          {{"BumpLit", raster::FillTriangleBumpLit}, false},
                          {{"BumpLitFast", raster::FillTriangleBumpLitFast}, false},
                          {{"BumpLitBlend", raster::FillTriangleBumpLitBlend}, true},
                          {{"BumpLitBlendFast", raster::FillTriangleBumpLitBlendFast}, true},
                          {{"LitBlendFast", raster::FillTriangleLitBlendFast}, true}};
    for (const Case& c : cases) {
        GuardedFrame frame;
        RasterState.RasterTarget = frame.pixels();
        RasterState.SrcLevel = 30;
        RasterState.DstLevel = 1;
        RasterState.ShadeLevel = 12;
        RasterState.OutLevel = 21;
        Load(At(100, 100), At(200, 100), At(100, 200));
        c.filler.fill();
        EXPECT_EQ(RasterState.OutLevel, c.storesOutLevel ? 7 : 21) << c.filler.name;
        EXPECT_EQ(RasterState.SrcLevel, 30) << c.filler.name;
        EXPECT_EQ(RasterState.DstLevel, 1) << c.filler.name;
        EXPECT_EQ(RasterState.ShadeLevel, 12) << c.filler.name;
        EXPECT_GT(FramePixelCount - frame.Count(0), 0) << c.filler.name << " drew nothing";
    }
}

TEST_F(Raster, BumpSlopesMoveTheLightRowAndColumnSeparately) {
    // The texture white, the light level at (row r, column c) = (r + c) mod 32 ... spread so every
    // address of interest has its own level.
    std::fill(std::begin(banks::TextureImages[0]), std::end(banks::TextureImages[0]), 0xFFFF);
    uint16_t* light = banks::LightMaps[0];
    for (int i = 0; i < 65536; ++i) light[i] = 21;
    struct Case { uint16_t bump; int u, v; int wantRow, wantColumn; };
    const Case cases[] = {
        {0x0000, 5, 100, 5, 100},
        {0x0001, 5, 255, 5, 0},    // the column wraps without carrying into the row
        {0xFF00, 5, 100, 4, 100},  // a high byte of -1 moves one row up
        {0x01FF, 255, 0, 0, 255},  // both wrap
        {0x0302, 10, 20, 13, 22},
    };
    for (const Case& c : cases) {
        std::fill(std::begin(banks::BumpMaps[0]), std::end(banks::BumpMaps[0]), int16_t(c.bump));
        light[c.wantRow * 256 + c.wantColumn] = 31;  // black where the bump points
        GuardedFrame frame(1);
        RasterState.RasterTarget = frame.pixels();
        RasterState.RasterTexture = banks::TextureImages[0];
        RasterState.RasterLightMap = light;
        RasterState.RasterBumpMap = banks::BumpMaps[0];
        // The texture pair constant over the triangle; the map pair anywhere.
        Load({100, 100, c.u, c.v, 0, 0}, {120, 100, c.u, c.v, 50, 0}, {100, 120, c.u, c.v, 0, 50});
        raster::FillTriangleBumpLit();
        EXPECT_EQ(frame.at(105, 105), 0) << "bump " << std::hex << c.bump;
        light[c.wantRow * 256 + c.wantColumn] = 21;
    }
}

TEST_F(Raster, DegenerateAndOffFrameTrianglesDrawNothing) {
    GradientTexture(banks::TextureImages[0]);
    struct Case { RasterVertex a, b, c; };
    const Case cases[] = {
        {At(10, 10), At(20, 20), At(30, 30)},        // collinear
        {At(10, 479), At(20, 500), At(30, 600)},     // starts on row 479
        {At(10, -50), At(20, -20), At(30, 0)},       // ends on row 0
        {At(640, 10), At(700, 20), At(800, 300)},    // right of the frame
        {At(-300, 10), At(-200, 20), At(-1, 300)},   // left of the frame
        {At(INT_MIN, INT_MIN), At(INT_MAX, INT_MAX), At(0, 0)},  // collinear across everything
    };
    for (int kind : {0, -2}) {
        for (const Case& c : cases) {
            GuardedFrame frame(7);
            GuardedFrame untouched(7);
            RasterState.RasterTarget = frame.pixels();
            RasterState.RasterTexture = banks::TextureImages[0];
            Load(c.a, c.b, c.c);
            raster::ClipFillTriangle(kind);
            EXPECT_EQ(frame.DifferingPixels(untouched), 0) << c.a.X << "," << c.a.Y << " kind " << kind;
        }
    }
}

TEST_F(Raster, FarOffVerticesStillCoverTheFrame) {
    std::fill(std::begin(banks::TextureImages[0]), std::end(banks::TextureImages[0]), 0xFFFF);
    const RasterVertex cases[][3] = {
        {At(INT_MIN, INT_MIN), At(INT_MAX, INT_MIN), At(0, INT_MAX)},
        {At(-1000000000, -5), At(2000000000, -7), At(320, 2000000000)},
        {At(INT_MIN, INT_MAX), At(320, INT_MIN), At(INT_MAX, INT_MAX)},
    };
    for (const auto& c : cases) {
        GuardedFrame frame(1);
        RasterState.RasterTarget = frame.pixels();
        RasterState.RasterTexture = banks::TextureImages[0];
        Load(c[0], c[1], c[2]);
        raster::ClipFillTriangle(-2);
        int unfilled = 0;
        for (int y = 0; y < 479; ++y)
            for (int x = 0; x < 639; ++x) unfilled += frame.at(x, y) == 1;
        EXPECT_EQ(unfilled, 0) << c[0].X << "," << c[0].Y;
        EXPECT_EQ(frame.at(639, 100), 1);
        EXPECT_EQ(frame.at(100, 479), 1);
        EXPECT_TRUE(frame.GuardsIntact());
    }
}

TEST_F(Raster, FastFillersGivenRowsOutsideTheirRangeFillAsTheClampingOnes) {
    GradientTexture(banks::TextureImages[0]);
    for (int i = 0; i < 65536; ++i) banks::LightMaps[0][i] = uint16_t(i % 32);
    struct Pair { const char* name; void (*fast)(); void (*slow)(); };
    const Pair pairs[] = {{"Lit", raster::FillTriangleLitFast, raster::FillTriangleLit},
                          {"BumpLitBlend", raster::FillTriangleBumpLitBlendFast, raster::FillTriangleBumpLitBlend}};
    const RasterVertex triangles[][3] = {
        {At(100, -40, 0, 0), At(300, 50, 255, 0), At(200, 300, 255, 255)},   // crosses row 0
        {At(100, 200, 0, 0), At(300, 250, 255, 0), At(200, 700, 255, 255)},  // crosses row 479
    };
    for (const Pair& p : pairs) {
        for (const auto& t : triangles) {
            GuardedFrame fast(3), slow(3);
            RasterState.RasterTexture = banks::TextureImages[0];
            RasterState.SrcLevel = 20;
            RasterState.DstLevel = 11;
            RasterState.RasterTarget = fast.pixels();
            Load(t[0], t[1], t[2]);
            p.fast();
            RasterState.RasterTarget = slow.pixels();
            Load(t[0], t[1], t[2]);
            p.slow();
            EXPECT_EQ(fast.DifferingPixels(slow), 0) << p.name << " from row " << t[0].Y;
            EXPECT_NE(fast.at(200, 260), 3) << p.name;
        }
    }
}

TEST_F(Raster, ModeEntryPicksItsFillerByModeAndRows) {
    GradientTexture(banks::TextureImages[0]);
    for (int i = 0; i < 65536; ++i) banks::LightMaps[0][i] = uint16_t(i % 32);
    struct Case { int mode; RasterVertex a, b, c; void (*want)(); };
    const RasterVertex i0 = At(100, 100, 0, 0), i1 = At(300, 150, 255, 0), i2 = At(200, 300, 255, 255);
    const RasterVertex o0 = At(100, -100, 0, 0), o1 = At(300, 150, 255, 0), o2 = At(200, 300, 255, 255);
    const Case cases[] = {
        {0, i0, i1, i2, raster::FillTriangleShaded},
        {1, i0, i1, i2, raster::FillTriangleBlendBright},
        {2, i0, i1, i2, raster::FillTriangleLitFast},
        {2, o0, o1, o2, raster::FillTriangleLit},
        {3, i0, i1, i2, nullptr},
        {-1, o0, o1, o2, nullptr},
    };
    for (const Case& c : cases) {
        GuardedFrame viaMode(5), direct(5);
        RasterState.RasterTexture = banks::TextureImages[0];
        RasterState.ShadeLevel = 12;
        RasterState.DstLevel = 9;
        RasterState.SrcLevel = 0;
        RasterState.RasterTarget = viaMode.pixels();
        Load(c.c, c.a, c.b);  // unordered: the entry point orders them
        raster::ClipFillTriangleMode(c.mode);
        EXPECT_EQ(RasterState.SrcLevel, 22) << "mode " << c.mode;
        if (c.want) {
            RasterState.RasterTarget = direct.pixels();
            Load(c.a, c.b, c.c);
            c.want();
        }
        EXPECT_EQ(viaMode.DifferingPixels(direct), 0) << "mode " << c.mode << " from row " << c.a.Y;
    }
}

TEST_F(Raster, LevelsOutsideTheTablesAreHeldToTheirEnds) {
    std::fill(std::begin(banks::TextureImages[0]), std::end(banks::TextureImages[0]), 0x8410);
    struct Case { int32_t shade; uint16_t want; };
    const Case cases[] = {{-5, 0xFFFF}, {INT_MIN, 0xFFFF}, {99, 0x0000}, {INT_MAX, 0x0000}};
    for (const Case& c : cases) {
        GuardedFrame frame;
        RasterState.RasterTarget = frame.pixels();
        RasterState.RasterTexture = banks::TextureImages[0];
        RasterState.ShadeLevel = c.shade;
        Load(At(100, 100), At(200, 100), At(100, 200));
        raster::FillTriangleShaded();
        EXPECT_EQ(frame.at(120, 120), c.want) << "level " << c.shade;
    }
    // A blend level beyond 31 pairs 31 with 0 rather than reading past the colour's row.
    GuardedFrame frame(0xFFFF);
    RasterState.RasterTarget = frame.pixels();
    RasterState.DstLevel = 1000;
    RasterState.OutLevel = 21;
    Load(At(100, 100), At(200, 100), At(100, 200));
    raster::ClipFillTriangle(0);
    EXPECT_EQ(RasterState.DstLevel, 31);
    EXPECT_EQ(RasterState.SrcLevel, 0);
    EXPECT_EQ(frame.at(120, 120), 0xF7BE);  // white x 31 / 32
}

TEST_F(Raster, MapRegistersStartAtBankSlotZero) {
    RasterState.RasterLightMap = nullptr;
    RasterState.RasterBumpMap = nullptr;
    raster::Reset();
    std::fill(std::begin(banks::TextureImages[0]), std::end(banks::TextureImages[0]), 0xFFFF);
    std::fill(std::begin(banks::LightMaps[0]), std::end(banks::LightMaps[0]), 31);
    GuardedFrame frame(1);
    RasterState.RasterTarget = frame.pixels();
    Load(At(100, 100), At(200, 100), At(100, 200));
    raster::FillTriangleBumpLit();
    EXPECT_EQ(frame.at(120, 120), 0);  // slot 0's light level 31
}

// Thousands of random triangles, near and far off, ordered or not, with any UVs and levels,
// through every filler and both clipping entry points: nothing is written outside the frame.
TEST_F(Raster, RandomTrianglesNeverWriteOutsideTheFrame) {
    std::mt19937 random(20240611);
    auto below = [&](uint32_t n) { return int32_t(random() % n); };
    auto any32 = [&] { return int32_t(random()); };
    for (int slot = 0; slot < 2; ++slot)
        for (int i = 0; i < 65536; ++i) {
            banks::TextureImages[slot][i] = uint16_t(random());
            banks::BumpMaps[slot][i] = int16_t(random());
            // Light maps hold levels 0..31; slot 1 also holds values no map file can give.
            banks::LightMaps[slot][i] = uint16_t(slot == 0 ? random() % 32 : random());
        }
    auto coordinate = [&](int32_t span) -> int32_t {
        switch (below(6)) {
            case 0: return any32();
            case 1: return below(2) ? INT_MIN + below(4) : INT_MAX - below(4);
            case 2: return below(2 * 1000000) - 1000000;
            default: return below(span + 400) - 200;
        }
    };
    auto uv = [&]() -> int32_t { return below(4) == 0 ? any32() : below(600) - 170; };
    auto level = [&]() -> int32_t { return below(8) == 0 ? any32() : below(40) - 4; };
    // Most triangles are small and lie around the frame's edges; one in eight reaches far off (and
    // then mostly covers the frame).
    bool far = false;
    int32_t centreX = 0, centreY = 0;
    auto vertex = [&]() -> RasterVertex {
        if (!far) return {centreX + below(400) - 200, centreY + below(400) - 200, uv(), uv(), uv(), uv()};
        return {coordinate(640), coordinate(480), uv(), uv(), uv(), uv()};
    };

    GuardedFrame frame;
    for (int n = 0; n < 3000; ++n) {
        far = below(8) == 0;
        centreX = below(1040) - 200;
        centreY = below(880) - 200;
        const RasterVertex a = vertex(), b = vertex(), c = vertex();
        RasterState.RasterTarget = frame.pixels();
        const int slot = below(2);
        RasterState.RasterTexture = banks::TextureImages[slot];
        RasterState.RasterLightMap = banks::LightMaps[slot];
        RasterState.RasterBumpMap = banks::BumpMaps[slot];
        for (const Filler& f : AllFillers) {
            RasterState.SrcLevel = level();
            RasterState.DstLevel = level();
            RasterState.ShadeLevel = level();
            RasterState.OutLevel = level();
            Load(a, b, c);
            f.fill();
        }
        Load(a, b, c);
        raster::ClipFillTriangle(below(12) - 6);
        RasterState.DstLevel = level();
        Load(c, a, b);
        raster::ClipFillTriangleMode(below(5) - 1);
        ASSERT_TRUE(frame.GuardsIntact()) << "triangle " << n << ": " << a.X << "," << a.Y << " " << b.X << ","
                                          << b.Y << " " << c.X << "," << c.Y;
    }
}

#if !defined(NDEBUG)
// The debug and sanitizer builds refuse a target that is not a whole frame: none at all, and,
// where AddressSanitizer can tell, one that ends before a whole frame does, even where the
// triangle's spans stay far from its end. Each death must be the check's own assertion: a fill
// through a null target crashes without it too.
TEST_F(Raster, FillersRefuseATargetThatIsNotAWholeFrame) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        uint16_t* target;
        const char* what;
        const char* assertion;  // the check's failure message, a dot for each quote
    };
    std::vector<uint16_t> rows(640 * 100);
    std::vector<Case> cases = {{nullptr, "no target", "Assertion .target != nullptr. failed"}};
#if defined(__SANITIZE_ADDRESS__)
    cases.push_back({rows.data(), "a target of 100 rows", "Assertion .__asan_region_is_poisoned"});
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    cases.push_back({rows.data(), "a target of 100 rows", "Assertion .__asan_region_is_poisoned"});
#endif
#endif
    // A filler of each row loop: the blending rows, the opaque ones and the Fast bump-lit ones.
    const Filler fillers[] = {{"Blend", raster::FillTriangleBlend},
                              {"Shaded", raster::FillTriangleShaded},
                              {"BumpLitFast", raster::FillTriangleBumpLitFast}};
    for (const Case& c : cases) {
        RasterState.RasterTarget = c.target;
        for (const Filler& f : fillers) {
            Load(At(10, 10), At(40, 20), At(20, 40));
            EXPECT_DEATH(f.fill(), c.assertion) << f.name << ", " << c.what;
        }
    }
    // A triangle off the frame's rows touches no target.
    RasterState.RasterTarget = nullptr;
    Load(At(10, 500), At(40, 520), At(20, 540));
    raster::FillTriangleShaded();
}
#endif
