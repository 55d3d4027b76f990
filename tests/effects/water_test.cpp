#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "effects/kit/colortables.h"
#include "effects/kit/fluidripples.h"
#include "effects/kit/raster.h"
#include "effects/kit/rendertables.h"
#include "effects/kit/water.h"
#include "engine/banks.h"
#include "engine/screen.h"
#include "platform/random/random.h"
#include "eachform.h"
#include "guardedframe.h"

namespace {

using water::Terrain;
using water::TerrainFaces;
using water::TerrainMesh;

// Each test draws into a guarded frame of its own, from the start-up state of the terrain, with
// the division table as start-up builds it.
struct WaterTerrain : ::testing::Test {
    GuardedFrame frame;
    uint16_t* saved = nullptr;

    static void SetUpTestSuite() {
        screen::Screen.PixelFormatBits = 16;
        tables::BuildColorTables();
    }
    void SetUp() override {
        tables::BuildDivRows(0, 639, 255);
        saved = screen::FramePixels;
        screen::FramePixels = frame.pixels();
        water::Reset();
        raster::Reset();
        for (int t = 0; t < banks::TextureSlots; ++t)
            for (int i = 0; i < banks::TexturePixels; ++i) banks::TextureImages[t][i] = uint16_t(i * 7919u | 0x0821);
        for (int m = 0; m < 2; ++m)
            std::fill(std::begin(banks::LightMaps[m]), std::end(banks::LightMaps[m]), uint16_t(12));
    }
    void TearDown() override {
        screen::FramePixels = saved;
        water::Reset();
        tables::BuildDivRows(0, 639, 255);
    }
    static int32_t* Page(int p) { return water::HeightBlock + water::PageEntries * p; }
    static int NonZero(int p) {
        return int(water::PageEntries - std::count(Page(p), Page(p) + water::PageEntries, 0));
    }
    int Changed(uint16_t fill) { return FramePixelCount - frame.Count(fill); }
};

}  // namespace

namespace {
struct WaterTerrainForms : EachForm<WaterTerrain> {};
}  // namespace

TEST_F(WaterTerrain, FlatPagesStayFlatAndARaisedCellSpreadsToItsNeighbours) {
    // Equal flat pages at c: every stepped entry becomes c - (c >> 8).
    for (int32_t c : {0, 256, -512, 1 << 20}) {
        std::fill(Page(0), Page(0) + water::PageEntries, c);
        std::fill(Page(1), Page(1) + water::PageEntries, c);
        StepWater(1);
        const int32_t want = c - (c >> 8);
        EXPECT_EQ(std::count(Page(1) + 641, Page(1) + 576001, want), 576000 - 640) << c;
        EXPECT_EQ(Page(1)[640], c);
        EXPECT_EQ(Page(1)[576001], c);
    }
    water::Reset();
    const int q = 640 * 300 + 200;
    Page(1)[q] = 4096;
    StepWater(0);
    EXPECT_EQ(NonZero(0), 8);
    for (int d : {-641, -640, -639, -1, 1, 639, 640, 641}) EXPECT_EQ(Page(0)[q + d], 1020) << d;  // 1024 - 4
}

// Each build of the wave step, for the terrain's pages, the ripples' pages and a run of entries not
// made of whole rows, over heights of every size (sums that wrap included): the same whole block
// as the plain form, nothing written outside the stepped entries.
TEST_P(WaterTerrainForms, WaveStepGivesThePlainHeights) {
    struct Kernel {
        const char* name;
        void (*step)(int32_t page);
        void (*plain)(int32_t*, const int32_t*);
        int32_t* (*page)(int page);
    };
    const Kernel kernels[] = {
        {"terrain", StepWater, water::StepHeights<641, 576000, 8>, Page},
        {"ripples", StepFluid, water::StepHeights<641, 307200, 12>, ripples::FluidPages},
        // Entries that start and end inside rows: the wide builds' last, partial row.
        {"partial rows", [](int32_t p) { water::StepHeightsWidest<700, 2000, 8>(Page(p), Page(p ^ 1)); },
         water::StepHeights<700, 2000, 8>, Page},
    };
    std::mt19937 random(20261215);
    for (const Kernel& k : kernels) {
        for (int round = 0; round < 3; ++round) {
            // Full-range words, small heights, and a mix with a few large spikes.
            for (int32_t& h : water::HeightBlock) {
                const uint32_t r = random();
                h = round == 0 ? int32_t(r) : round == 1 ? int32_t(r % 2048) - 1024
                                                         : (r % 97 == 0 ? int32_t(r) : int32_t(r % 65536) - 32768);
            }
            const int written = int(random() % 2);
            std::vector<int32_t> want(water::HeightBlock, water::HeightBlock + water::BlockEntries);
            int32_t* const wantBase = want.data() + (k.page(written) - water::HeightBlock);
            int32_t* const wantOther = want.data() + (k.page(written ^ 1) - water::HeightBlock);
            k.plain(wantBase, wantOther);
            k.step(written);
            ASSERT_TRUE(std::equal(want.begin(), want.end(), water::HeightBlock)) << k.name << ", round " << round;
        }
    }
}

TEST_F(WaterTerrain, DropsStayInsideTheirRowsAndColumns) {
    // Depth 1000 leaves no touched entry at 0.
    struct Case { int x, y; int minX, maxX, minY, maxY; };
    const Case cases[] = {{5, 240, 1, 154, 91, 389}, {630, 240, 481, 638, 91, 389}, {320, 3, 171, 469, 1, 152}};
    for (const Case& c : cases) {
        water::Reset();
        AddWaterDrop(c.x, c.y, 150, 1000, 1);
        EXPECT_EQ(NonZero(0), 0);
        int minX = 640, maxX = -1, minY = 1000, maxY = -1;
        for (int e = 0; e < water::PageEntries; ++e) {
            if (Page(1)[e] == 0) continue;
            minX = std::min(minX, e % 640), maxX = std::max(maxX, e % 640);
            minY = std::min(minY, e / 640), maxY = std::max(maxY, e / 640);
        }
        EXPECT_EQ(minX, c.minX) << c.x;
        EXPECT_EQ(maxX, c.maxX) << c.x;
        EXPECT_EQ(minY, c.minY) << c.x;
        EXPECT_EQ(maxY, c.maxY) << c.x;
    }
    water::Reset();
    AddWaterDrop(100, 200, 10, -3, 0);
    EXPECT_EQ(Page(0)[640 * 200 + 100], -30);
    EXPECT_EQ(Page(0)[640 * 204 + 103], -15);
}

TEST_F(WaterTerrain, HeightsAreReadFromTheFlatPagesInsideTheBlock) {
    // Each entry of the block holds its own index, so a vertex's height tells where it was read.
    // Rows past 999 wrap to 0..; column 640 is column 0 of the next row, and the one such read
    // past the end of the block takes its last entry. The tube's corners stand at that height
    // plus its radius, at their column's angle.
    for (int mode : {0, 1})
    for (int page = 0; page < 2; ++page) {
        water::Reset();
        InitWaterTerrain(mode);
        ASSERT_NE(TerrainMesh, nullptr);
        for (int e = 0; e < water::BlockEntries; ++e) water::HeightBlock[e] = e << 4;
        ApplyWaterHeights(page);
        int32_t x = -5120, z = -200000;
        int wrappedRows = 0, nextRowReads = 0;
        for (int n = 0; n < water::GridCells; ++n) {
            if (x > 4480) {
                x = -5120;
                z += 2448;
                if (z > 197552) z = -200000;
            }
            for (int k = 0; k < 6; ++k) {
                const int cornerX = x + 640 * (k == 1 || k == 3 || k == 4);
                const int cornerZ = z + 2448 * (k == 2 || k == 4 || k == 5);
                const int rawRow = ((cornerZ + 200000) >> 8) & 1023, column = (cornerX + 5120) >> 4;
                const int entry = water::PageEntries * page + (rawRow % 1000) * 640 + column;
                const int height = std::min(entry, water::BlockEntries - 1);
                const water::TerrainVertex& t = TerrainMesh[6 * n + k];
                if (mode == 0) {
                    EXPECT_EQ(int(t.Y), height) << n << " " << k;
                } else {
                    const double theta = double(cornerX) * 3.145 / 5120.0;
                    const float radius = float(height) + 5120.0f;
                    EXPECT_EQ(t.X, radius * float(std::cos(theta))) << n << " " << k;
                    EXPECT_EQ(t.Y, radius * float(std::sin(theta))) << n << " " << k;
                }
                wrappedRows += rawRow >= 1000;
                nextRowReads += column == 640;
            }
            x += 640;
        }
        EXPECT_GT(wrappedRows, 0);  // both kinds of read do occur
        EXPECT_GT(nextRowReads, 0);
    }
}

// The tube's corners lifted and projected once leave the whole mesh as lifting and projecting
// every vertex does: random heights of any size on either page, turns, lenses, shifts and travel
// positions that put some corners behind the eye or past sight (whose vertices keep their last
// view and screen values) and some far off the screen.
TEST_F(WaterTerrain, TubeCornersProjectedOnceLeaveTheMeshOfEveryVertexProjected) {
    InitWaterTerrain(1);
    ASSERT_NE(TerrainMesh, nullptr);
    std::mt19937 random(20261215);
    auto between = [&](float low, float high) { return low + (high - low) * float(random() % 100000) / 100000.0f; };
    std::vector<water::TerrainVertex> plain(water::MeshRecords);
    for (int view = 0; view < 24; ++view) {
        for (int e = 0; e < water::BlockEntries; ++e)
            water::HeightBlock[e] = view % 4 == 0 ? int32_t(random()) : int32_t(random() % 20000) - 10000;
        Terrain.AngleB = view % 5 == 4 ? between(-4.0f, 4.0f) : between(-0.5f, 0.5f);
        Terrain.AngleC = between(-3.2f, 3.2f);
        Terrain.FocalX = view % 6 == 0 ? 0.001f : between(1.0f, 4100.0f);
        Terrain.FocalY = between(1.0f, 4100.0f);
        Terrain.ShiftY = between(-15000.0f, 18000.0f);
        Terrain.Z = view % 3 == 0 ? uint32_t(random()) : uint32_t(random() % 400000);
        const int page = view % 2;
        std::copy(TerrainMesh, TerrainMesh + water::MeshRecords, plain.begin());
        ApplyWaterHeights(page);
        ProjectTerrain();
        std::swap_ranges(TerrainMesh, TerrainMesh + water::MeshRecords, plain.begin());
        ApplyAndProjectTube(page);
        int visible = 0;
        for (int v = 0; v < water::MeshRecords; ++v) visible += TerrainMesh[v].Visible == 1;
        EXPECT_GT(visible, 0) << view;
        ASSERT_EQ(std::memcmp(TerrainMesh, plain.data(), sizeof(water::TerrainVertex) * water::MeshRecords), 0)
            << "view " << view;
    }
}

TEST_F(WaterTerrain, EveryCellIsBuiltAndUnsetVerticesAreZero) {
    for (int mode : {0, 1}) {
        water::Reset();
        InitWaterTerrain(mode);
        ASSERT_NE(TerrainMesh, nullptr);
        // The last cell, 4995, is the 4th of row 312, which lies over row 312 - 163 = 149.
        const int n = water::GridCells - 1;
        EXPECT_EQ(TerrainFaces[2 * n + 1].P2, 6 * n + 5);
        const float wantZ = -200000.0f + 2448.0f * 149;
        EXPECT_EQ(TerrainMesh[6 * n].Z, wantZ) << mode;
        EXPECT_EQ(TerrainMesh[6 * n + 4].Z, wantZ + 2448.0f) << mode;
        if (mode == 0) {
            EXPECT_EQ(TerrainMesh[6 * n].X, -5120.0f + 640.0f * 3);
        } else {
            // On the tube at the angle of its x: -3200 x 3.145 / 5120.
            EXPECT_NEAR(std::atan2(TerrainMesh[6 * n].Y, TerrainMesh[6 * n].X), -3200 * 3.145 / 5120, 1e-4);
            // The squares belong to the flat surface: in the tube their vertices stay zero.
            for (int v = water::VertexCount; v < water::MeshRecords; ++v) {
                EXPECT_EQ(TerrainMesh[v].X, 0.0f);
                EXPECT_EQ(TerrainMesh[v].Z, 0.0f);
            }
        }
        for (int v = 0; v < water::VertexCount; ++v) {
            ASSERT_GE(TerrainMesh[v].Lift, 0);
            ASSERT_LE(TerrainMesh[v].Lift, 327);
        }
        FreeWaterTerrain();
        EXPECT_EQ(TerrainMesh, nullptr);
    }
}

TEST_F(WaterTerrain, DivisionTableSteps256AfterTheTerrainStartsAndStaysSo) {
    EXPECT_EQ(tables::DivTable[1][1025], 255);
    InitWaterTerrain(1);
    struct Case { int w, k, want; };
    const Case cases[] = {{1, 1025, 256}, {2, 1279, 32640}, {639, 0, -410}, {639, 2047, 409}, {0, 2047, 0}};
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) EXPECT_EQ(tables::DivTable[c.w][c.k], c.want) << c.w << "," << c.k;
        FreeWaterTerrain();  // releasing the terrain does not put the table back
    }
}

TEST_F(WaterTerrain, ProjectionTurnsByTheSecondAndThirdAngles) {
    InitWaterTerrain(0);
    ASSERT_NE(TerrainMesh, nullptr);
    Terrain.FocalX = 300.0f, Terrain.FocalY = 150.0f, Terrain.ShiftY = 600.0f;
    struct Case { float b, c; uint32_t travel; float x, y, z; int visible, screenX, screenY; float depth; };
    const float quarter = 1.5707964f;
    const Case cases[] = {
        {0, 0, 0, 1500, 0, 1000, 1, 200, 60, 1000},        // ViewX = 1500 - 500, ViewY = 0 + 600, E = 1500
        {0, 0, uint32_t(-29), 1500, 0, 1000, 1, 196, 58, 1029},  // behind the wrap the remainder runs back
        {0, 0, 0, 1500, 0, 40001, -1, 0, 0, 40001},
        {0, 0, 0, 1500, 0, 0, -1, 0, 0, 0},
        {quarter, 0, 0, 1000, 0, -500, 1, 0, 60, 1000},    // B turns z into y': y' = 500, z' = 1000
        {0, quarter, 0, 105, 903, 1000, 1, -280, 70, 1000},  // C turns y into -y' and x into x'
    };
    for (const Case& c : cases) {
        Terrain.AngleB = c.b, Terrain.AngleC = c.c, Terrain.Z = c.travel;
        TerrainMesh[0].X = c.x, TerrainMesh[0].Y = c.y, TerrainMesh[0].Z = c.z;
        TerrainMesh[0].ScreenX = 0, TerrainMesh[0].ScreenY = 0;
        ProjectTerrain();
        EXPECT_EQ(TerrainMesh[0].Visible, c.visible) << c.z;
        EXPECT_NEAR(TerrainMesh[0].Depth, c.depth, 0.01f) << c.z;
        if (c.visible == 1) {
            EXPECT_EQ(TerrainMesh[0].ScreenX, c.screenX) << c.b << "," << c.c;
            EXPECT_EQ(TerrainMesh[0].ScreenY, c.screenY) << c.b << "," << c.c;
        }
    }
}

TEST_F(WaterTerrain, FacesBeyondLevelThirtyOneOrWithHiddenVerticesAreNotDrawn) {
    InitWaterTerrain(0);
    ASSERT_NE(TerrainMesh, nullptr);
    raster::RasterState.RasterTarget = frame.pixels();
    TerrainFaces[5] = {0, 1, 2, 0, 0};
    struct Case { float depth; float light; int hidden; bool drawn; };
    const Case cases[] = {{31744, 1023, -1, true},  {31744, 1024, -1, false}, {100, -5000, -1, true},
                          {40000, -8000, -1, true}, {1000, 0, 1, false},      {1000, 0, 2, false}};
    for (const Case& c : cases) {
        std::fill(frame.pixels(), frame.pixels() + FramePixelCount, uint16_t(0x1234));
        const int xy[3][2] = {{-200, -100}, {200, -100}, {0, 150}};
        for (int k = 0; k < 3; ++k) {
            TerrainMesh[k].ScreenX = xy[k][0], TerrainMesh[k].ScreenY = xy[k][1];
            TerrainMesh[k].Visible = k == c.hidden ? -1 : 1;
            TerrainMesh[k].Depth = c.depth;
        }
        Terrain.LightPower = c.light;
        DrawTerrainFaces(4, 5);
        EXPECT_EQ(Changed(0x1234) > 10000, c.drawn) << c.depth << " + " << c.light;
        EXPECT_TRUE(frame.GuardsIntact());
    }
}

TEST_F(WaterTerrain, TravelAndScrollWrapWithoutOverflow) {
    InitWaterTerrain(0);
    struct Case { uint32_t start; float speed; uint32_t want; };
    const Case cases[] = {
        {100, 1.0f, uint32_t(-29)},                    // past 0 the position wraps to large values
        {uint32_t(-29), -1.0f, 100},                   // and back
        {4294967000u, -4.0f, 220u},
        {7, std::numeric_limits<float>::infinity(), 7},  // a damaged speed leaves it where it was
        {7, std::numeric_limits<float>::quiet_NaN(), 7},
    };
    for (const Case& c : cases) {
        Terrain.Z = c.start;
        RenderWaterTerrain(0, 0, 0, c.speed, 0, 0, 300, 300, 1024, 1);
        EXPECT_EQ(Terrain.Z, c.want) << c.start << " " << c.speed;
    }
    struct Scroll { int32_t by; int32_t want; };
    Terrain.TexScrollU = Terrain.TexScrollV = 0;
    for (const Scroll s : {Scroll{300, 44}, Scroll{-50, 250}, Scroll{INT32_MAX, 249}, Scroll{INT32_MIN, 249}}) {
        RenderWaterTerrain(s.by, s.by, 0, 0, 0, 0, 300, 300, 1024, 1);
        EXPECT_EQ(Terrain.TexScrollU, s.want) << s.by;
        EXPECT_EQ(Terrain.TexScrollV, s.want) << s.by;
    }
    EXPECT_TRUE(frame.GuardsIntact());
}

TEST_F(WaterTerrain, StillWaterClearsThePagesButTheMeshTravelsOn) {
    InitWaterTerrain(0);
    RenderWaterTerrain(0, 0, 0, 1.0f, 0, 0, 300, 300, 1024, 1);
    EXPECT_GT(NonZero(0) + NonZero(1), 0);
    const uint32_t z = Terrain.Z;
    RenderWaterTerrain(0, 0, 0, 1.0f, 0, 0, 300, 300, 1024, 0);
    EXPECT_EQ(NonZero(0) + NonZero(1), 0);
    EXPECT_EQ(Terrain.Z, z - 129);
    EXPECT_GT(Changed(0), 10000);
}

TEST_F(WaterTerrain, WithoutAMeshTheFrameIsClearedAndNothingIsBuilt) {
    water::RefuseMeshAllocation = true;
    for (int mode : {0, 1}) {
        std::fill(frame.pixels(), frame.pixels() + FramePixelCount, uint16_t(0x1234));
        InitWaterTerrain(mode);
        EXPECT_EQ(TerrainMesh, nullptr);
        EXPECT_EQ(tables::DivTable[1][1025], 256);
        RenderWaterTerrain(3, 3, 100, 1.0f, 0.2f, 0.1f, 300, 300, 1024, 1);
        EXPECT_EQ(frame.Count(0), FramePixelCount);
        FreeWaterTerrain();
        EXPECT_EQ(frame.Count(0), FramePixelCount);
        EXPECT_TRUE(frame.GuardsIntact());
    }
}

TEST_F(WaterTerrain, SquaresGrowWithTheirPhasesAndPlateausAreLit) {
    InitWaterTerrain(0);
    // Two ApplyWaterHeights in the set-up: the phases stand at 500, 1500 and 2500.
    EXPECT_EQ(Terrain.SquarePhase[0], 500);
    EXPECT_EQ(Terrain.SquarePhase[2], 2500);
    const int first = water::VertexCount / 3;
    EXPECT_EQ(TerrainFaces[first].Type, 2);
    EXPECT_EQ(TerrainFaces[first].Level, 9);         // (500 >> 8) + 8
    EXPECT_EQ(TerrainFaces[first + 5].Level, 17);    // (2500 >> 8) + 8
    EXPECT_EQ(TerrainMesh[water::VertexCount + 1].X - TerrainMesh[water::VertexCount].X, 500.0f);
    for (int f = 0; f < 20; ++f) RenderWaterTerrain(0, 0, 0, 1.0f, 0, 0, 300, 300, 1024, 1);
    EXPECT_EQ(TerrainFaces[first].Level, 28);  // (5500 >> 8) + 8 = 29, capped
    for (int f = 0; f < 10; ++f) RenderWaterTerrain(0, 0, 0, 1.0f, 0, 0, 300, 300, 1024, 1);
    EXPECT_EQ(Terrain.SquarePhase[0], 0);  // 500 + 30 x 250 reached 8000 and began again
    EXPECT_EQ(TerrainFaces[first].Level, 8);
    EXPECT_EQ(TerrainFaces[6012 / 3].Type, 1);
    EXPECT_EQ(TerrainMesh[6012].Y, -2500.0f);
    EXPECT_TRUE(frame.GuardsIntact());
}

TEST_F(WaterTerrain, RidingSpritesAreCappedAndANegativeSizeTurnsThemHalfATurn) {
    // Texture 3: red in its top-left quarter, blue in its bottom-right one, green elsewhere.
    for (int i = 0; i < banks::TexturePixels; ++i) {
        const int u = i & 255, v = i >> 8;
        banks::TextureImages[3][i] = u < 128 && v < 128 ? 0xF800 : u >= 128 && v >= 128 ? 0x001F : 0x07E0;
    }
    raster::RasterState.RasterTarget = frame.pixels();
    auto draw = [&](int32_t size) {
        std::fill(frame.pixels(), frame.pixels() + FramePixelCount, uint16_t(0));
        DrawTerrainSprite(size, 320, 240, 3, 0.0f);
        return std::vector<uint16_t>(frame.pixels(), frame.pixels() + FramePixelCount);
    };
    auto red = [](uint16_t p) { return (p >> 11) > (p & 31); };
    const std::vector<uint16_t> capped = draw(128);
    EXPECT_TRUE(draw(5000) == capped);
    EXPECT_TRUE(red(frame.at(300, 220)));
    EXPECT_FALSE(red(frame.at(340, 260)));
    draw(-132);  // a sprite at depth 20,000: (14500 - 20000) x 96 / 4000
    EXPECT_FALSE(red(frame.at(300, 220)));
    EXPECT_TRUE(red(frame.at(340, 260)));
    EXPECT_TRUE(frame.GuardsIntact());
}

namespace {

// Two frames drawn from the same terrain: one with every face filled back to front per pixel,
// the other as the effects draw it, in the form and pixel format EachForm sets.
struct WaterFaceFrames : ::testing::Test {
    GuardedFrame plain, fast;
    uint16_t* saved = nullptr;
    std::mt19937 random{20261215};

    void SetUp() override {
        saved = screen::FramePixels;
        water::Reset();
        raster::Reset();
        // Noise textures of every colour and light levels 0..31 with some beyond.
        for (int t = 0; t < banks::TextureSlots; ++t)
            for (int i = 0; i < banks::TexturePixels; ++i) banks::TextureImages[t][i] = uint16_t(random());
        for (int m = 0; m < 2; ++m)
            for (int i = 0; i < banks::TexturePixels; ++i) banks::LightMaps[m][i] = uint16_t(random() % 40);
    }
    void TearDown() override {
        screen::FramePixels = saved;
        water::Reset();
        raster::Reset();
        tables::BuildDivRows(0, 639, 255);
    }
    float Between(float low, float high) {
        return low + (high - low) * float(random() % 100000) / 100000.0f;
    }
    void Noise() {
        for (int i = 0; i < FramePixelCount; ++i) plain.pixels()[i] = fast.pixels()[i] = uint16_t(random());
    }
    bool FramesMatch() {
        return std::memcmp(plain.pixels(), fast.pixels(), FramePixelCount * sizeof(uint16_t)) == 0;
    }
    // The plain or the effects' drawing, as `draw` does it, into that frame.
    template <typename Draw>
    void Both(Draw draw) {
        for (int pass = 0; pass < 2; ++pass) {
            water::PlainFaceOrder = raster::PlainSpans = pass == 0;
            screen::FramePixels = raster::RasterState.RasterTarget = pass == 0 ? plain.pixels() : fast.pixels();
            draw(pass);
        }
        water::PlainFaceOrder = raster::PlainSpans = false;
    }
};
struct WaterFaceOrder : EachForm<WaterFaceFrames, FormCase> {};

}  // namespace

// Random views of the heaving tube and of the landscape (turns, lenses from the narrowest to the
// widest, heights, travel positions, light powers that cut far faces or none, scrolls, lit faces
// among the plain ones, corners far outside the frame): the faces leave the picture, the shading
// level and the texture of drawing every face back to front.
TEST_P(WaterFaceOrder, FrontToBackFacesGiveTheBackToFrontPicture) {
    for (int mode : {1, 0}) {
        InitWaterTerrain(mode);
        ASSERT_NE(TerrainMesh, nullptr);
        for (int f = 0; f < 12; ++f) RenderWaterTerrain(3, 5, 200, 40.0f, 0.1f, 0.3f, 300, 300, 2000, 1);
        for (int view = 0; view < 40; ++view) {
            for (int f = 0; f < 9992; ++f) TerrainFaces[f].Type = random() % 6 == 0 ? 1 : 0;
            // Mostly the turns the parameters give, now and then any turn at all.
            Terrain.AngleB = view % 6 == 5 ? Between(-4.0f, 4.0f) : Between(-0.5f, 0.5f);
            Terrain.AngleC = Between(-3.2f, 3.2f);
            // Mostly lenses and heights that keep the walls in sight, now and then the extremes.
            Terrain.FocalX = view % 10 == 0 ? 0.001f : view % 10 == 1 ? Between(1.0f, 4100.0f) : Between(50.0f, 1200.0f);
            Terrain.FocalY = view % 14 == 0 ? 0.001f : view % 7 == 1 ? Between(1.0f, 4100.0f) : Between(50.0f, 1200.0f);
            Terrain.ShiftY = view % 8 == 3 ? Between(-15000.0f, 18000.0f) : Between(-3000.0f, 5000.0f);
            Terrain.Z = uint32_t(random());
            Terrain.LightPower = view % 3 == 0 ? 0.0001f : Between(-5000.0f, 24000.0f);
            Terrain.TexScrollU = int32_t(random() % 256);
            Terrain.TexScrollV = int32_t(random() % 256);
            ProjectTerrain();
            Noise();
            int32_t level[2];
            const uint16_t* texture[2];
            Both([&](int pass) {
                raster::RasterState.ShadeLevel = 99;
                DrawTerrainFaces(0, 9991);
                level[pass] = raster::RasterState.ShadeLevel;
                texture[pass] = raster::RasterState.RasterTexture;
            });
            ASSERT_TRUE(FramesMatch()) << "mode " << mode << ", view " << view;
            ASSERT_EQ(level[0], level[1]) << "mode " << mode << ", view " << view;
            ASSERT_EQ(texture[0], texture[1]) << "mode " << mode << ", view " << view;
        }
    }
    EXPECT_TRUE(plain.GuardsIntact() && fast.GuardsIntact());
}

// Whole frames of both effects, riding sprites and the landscape's blended squares included,
// with the lenses and light powers of their parameters.
TEST_P(WaterFaceOrder, WholeFramesMatchTheBackToFrontDrawing) {
    struct Flight { int mode; float turnB, turnC, persp, light; };
    const Flight flights[] = {{1, 0.1f, 0.3f, 300, 2000}, {1, 2.5f, -1.0f, 2400, 0.0001f},
                              {0, 0.1f, 0.2f, 500, 3000}, {0, -0.4f, 1.5f, 4000, 0.0001f}};
    for (const Flight& f : flights) {
        std::vector<std::vector<uint16_t>> frames;
        for (int pass = 0; pass < 2; ++pass) {
            water::PlainFaceOrder = raster::PlainSpans = pass == 0;
            GuardedFrame& target = pass == 0 ? plain : fast;
            screen::FramePixels = target.pixels();
            platform::random::Seed(7);
            water::Reset();
            water::PlainFaceOrder = pass == 0;
            InitWaterTerrain(f.mode);
            for (int n = 0; n < 6; ++n) {
                RenderWaterTerrain(3, 5, 300, 30.0f, f.turnB * float(n), f.turnC, f.persp, f.persp * 0.8f, f.light, 1);
                if (pass == 0)
                    frames.emplace_back(target.pixels(), target.pixels() + FramePixelCount);
                else
                    ASSERT_TRUE(std::equal(frames[n].begin(), frames[n].end(), target.pixels()))
                        << "mode " << f.mode << ", frame " << n;
            }
        }
        water::PlainFaceOrder = raster::PlainSpans = false;
    }
    EXPECT_TRUE(plain.GuardsIntact() && fast.GuardsIntact());
}

INSTANTIATE_FOR_EACH_FORM(WaterTerrainForms);
INSTANTIATE_FOR_EACH_FORM_CASE(WaterFaceOrder);
