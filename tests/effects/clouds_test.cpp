#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "effects/kit/clouds.h"
#include "effects/kit/colortables.h"
#include "effects/kit/privateframe.h"
#include "effects/kit/raster.h"
#include "effects/kit/rendertables.h"
#include "effects/kit/sprites.h"
#include "engine/banks.h"
#include "engine/screen.h"
#include "engine/show.h"
#include "guardedframe.h"
#include "platform/random/random.h"

using clouds::GhostCloud;
using clouds::SpriteCloud;

namespace {

constexpr int Pixels = 640 * 480;

// RGB565 tables, the start-up DivTable, textures of one distinct colour each (no texel 0, so
// blended sprites and triangles show), backgrounds of distinct patterns; the show frame pointed
// at a guarded frame.
struct Clouds : ::testing::Test {
    static void SetUpTestSuite() {
        screen::Screen.PixelFormatBits = 16;
        tables::BuildColorTables();
        tables::BuildDivRows(0, 639, 255);
    }
    void SetUp() override {
        savedFrame = screen::FramePixels;
        Fresh();
    }
    // Everything back to the start, for each case of a table too.
    void Fresh() {
        banks::Reset();
        raster::Reset();
        clouds::Reset();
        playback::FrameStep = 1.0f;
        screen::FramePixels = frame.pixels();
        for (int t = 0; t < banks::TextureSlots; ++t)
            std::fill(banks::TextureImages[t], banks::TextureImages[t] + banks::TexturePixels, TextureColour(t));
        for (int b = 0; b < banks::BackgroundSlots; ++b)
            for (int i = 0; i < Pixels; ++i) banks::BackgroundImages[b][i] = uint16_t(i * (b + 3) + b);
        for (int i = 0; i < Pixels; ++i) frame.pixels()[i] = uint16_t(i * 7);
    }
    void TearDown() override {
        screen::FramePixels = savedFrame;
        playback::FrameStep = 1.0f;
        clouds::Reset();
        EXPECT_TRUE(frame.GuardsIntact());
    }

    static uint16_t TextureColour(int t) { return uint16_t(0x0841 * (t + 1) ^ (t << 11)); }

    // What `draw` leaves in a copy of the frame as it is now.
    template <typename Draw>
    std::vector<uint16_t> Expected(Draw draw) {
        GuardedFrame other;
        std::copy(frame.pixels(), frame.pixels() + Pixels, other.pixels());
        screen::FramePixels = other.pixels();
        draw();
        screen::FramePixels = frame.pixels();
        return std::vector<uint16_t>(other.pixels(), other.pixels() + Pixels);
    }
    std::vector<uint16_t> Frame() { return std::vector<uint16_t>(frame.pixels(), frame.pixels() + Pixels); }

    // One shown sprite record, not spinning.
    static void OneSprite(int screenX, int screenY, float viewZ, int angle, int16_t texture = 0) {
        clouds::SpriteCount = 1;
        SpriteCloud[0] = {};
        SpriteCloud[0].ScreenX = screenX;
        SpriteCloud[0].ScreenY = screenY;
        SpriteCloud[0].ViewZ = viewZ;
        SpriteCloud[0].Angle = angle;
        SpriteCloud[0].Texture = texture;
    }

    // A hub / point pair at k, k + 1 with the given projections.
    static void Pair(int k, int hubX, int hubY, int pointX, int pointY, int16_t texture = 0) {
        GhostCloud[k].ScreenX = hubX;
        GhostCloud[k].ScreenY = hubY;
        GhostCloud[k].Texture = texture;
        GhostCloud[k + 1].ScreenX = pointX;
        GhostCloud[k + 1].ScreenY = pointY;
    }

    GuardedFrame frame;
    uint16_t* savedFrame = nullptr;
};

}  // namespace

TEST_F(Clouds, PrivateFrameGuardPointsBackOnEveryPathOut) {
    std::vector<uint16_t> mine(Pixels);
    {
        fx::PrivateFrameGuard guard(mine.data());
        EXPECT_EQ(screen::FramePixels, mine.data());
        EXPECT_EQ(guard.ShowFrame(), frame.pixels());
    }
    EXPECT_EQ(screen::FramePixels, frame.pixels());
    try {
        fx::PrivateFrameGuard guard(mine.data());
        throw std::runtime_error("drawing failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(screen::FramePixels, frame.pixels());
}

TEST_F(Clouds, InitialisersFillTheRecordsInRangeAndKeepTheGrowth) {
    platform::random::Seed(12345);
    clouds::SpriteAngles = {1.0f, 2.0f, 3.0f};
    clouds::SpriteLift = 300.0f;
    InitSpriteCloud(1, 1, 0, 10);
    for (const auto& r : SpriteCloud) {
        for (float c : {r.X, r.Y, r.Z}) {
            EXPECT_GE(c, -16767.0f);
            EXPECT_LE(c, 16000.0f);
        }
        EXPECT_GE(r.Angle, -66);  // (16000 - 32767) >> 8, rounding down
        EXPECT_LE(r.Angle, 62);
        EXPECT_GE(r.AngleStep, -17);
        EXPECT_LE(r.AngleStep, 15);
        EXPECT_GE(r.Texture, 0);
        EXPECT_LE(r.Texture, 3);
    }
    EXPECT_EQ(clouds::SpriteAngles.A, 0.0f);
    EXPECT_EQ(clouds::SpriteAngles.C, 0.0f);
    EXPECT_EQ(clouds::SpriteLift, 11.0f);
    InitSpriteCloud(1, 1, 0, 40);  // a shift past the word is held to 31: every step 0 or -1
    for (const auto& r : SpriteCloud) EXPECT_TRUE(r.AngleStep == 0 || r.AngleStep == -1);

    clouds::GhostShown = 400;
    clouds::GhostAngles = {1.0f, 2.0f, 3.0f};
    InitGhostCloud();
    EXPECT_EQ(clouds::GhostShown, 400);  // never reset
    EXPECT_EQ(clouds::GhostAngles.B, 0.0f);
    for (int k = 0; k < clouds::GhostRecords; k += 2) {
        const auto& hub = GhostCloud[k];
        EXPECT_TRUE(hub.X == 0.0f && hub.Y == 0.0f && hub.Z == 0.0f) << k;
        EXPECT_TRUE(hub.Texture >= 0 && hub.Texture <= 3) << k;
        const auto& point = GhostCloud[k + 1];
        if (k == clouds::GhostRecords - 2) {
            EXPECT_TRUE(point.X == 0.0f && point.Y == 0.0f && point.Z == 0.0f);  // the last pair is left out
            continue;
        }
        for (float c : {point.X, point.Y, point.Z}) EXPECT_TRUE(c >= -2096.0f && c <= 2000.0f) << k;
    }
}

TEST_F(Clouds, SpriteProjectionShowsOnlyTheFrontHalf) {
    // At angles 0 the turn swaps x and y: ViewX = X, ViewY = Y + lift, ViewZ = Z.
    clouds::SpriteCount = 3;
    SpriteCloud[0].X = 1000, SpriteCloud[0].Y = -500, SpriteCloud[0].Z = 0;     // on the plane: hidden
    SpriteCloud[1].X = 1000, SpriteCloud[1].Y = -500, SpriteCloud[1].Z = 1;
    SpriteCloud[2].X = 1000, SpriteCloud[2].Y = -500, SpriteCloud[2].Z = -2000;  // behind
    ProjectSpriteCloud();
    EXPECT_EQ(SpriteCloud[0].ScreenX, clouds::SpriteHidden);
    EXPECT_EQ(SpriteCloud[2].ScreenX, clouds::SpriteHidden);
    EXPECT_EQ(SpriteCloud[1].ScreenX, int(1000.0f * 1024 / 50001.0f));
    EXPECT_EQ(SpriteCloud[1].ScreenY, int(-489.0f * 1024 / 50001.0f));  // truncated toward zero: -10
    EXPECT_EQ(SpriteCloud[1].ScreenY, -10);
    EXPECT_EQ(SpriteCloud[1].ViewZ, 1.0f);
}

TEST_F(Clouds, NearerSpritesAreLargerBetweenSizes96And248) {
    struct Case { float viewZ; int size; };
    const Case cases[] = {{100, 248}, {10000, 96}, {3200, 156}, {0.5f, 248}, {5130, 96}};
    for (const Case& c : cases) {
        Fresh();
        OneSprite(10, -20, c.viewZ, 64, 2);
        const auto want =
            Expected([&] { sprites::DrawSprite(330, 180, c.size, 0, 3, 64, 12, 20); });
        DrawSpriteCloud(1, 12, 20, 1.0f);
        EXPECT_TRUE(Frame() == want) << "ViewZ " << c.viewZ;
    }
}

TEST_F(Clouds, SpriteTextureIndicesAreHeldToTheBank) {
    struct Case { int texBase; int16_t texture; int slot; };
    const Case cases[] = {{14, 3, 15}, {INT_MAX, 3, 15}, {INT_MIN, 0, 0}, {-2, 1, 0}, {1, 2, 3}};
    for (const Case& c : cases) {
        Fresh();
        OneSprite(0, 0, 1000, 0, c.texture);
        const auto want = Expected([&] { sprites::DrawSprite(320, 200, 256 - 31, 0, c.slot, 0, 0, 20); });
        DrawSpriteCloud(c.texBase, 0, 20, 0.0f);
        EXPECT_TRUE(Frame() == want) << "base " << c.texBase;
    }
}

TEST_F(Clouds, SpriteAnglesAccumulateUnreducedIn64Bits) {
    // Angle, step and spin in, the angle kept: the float sum truncated, never folded by a turn
    // (256 steps are not exactly one turn of the sprite) and never wrapped at 32 bits.
    struct Case { int64_t angle; int32_t step; float spin; int64_t want; };
    const Case cases[] = {
        {10, 3, 4.0f, 22},
        {250, 15, 16.0f, 490},
        {-250, -16, 16.0f, -506},
        {258, -5, 1.0f, 253},                          // folded, -3 would turn by -4 degrees, not 355
        {INT_MAX - 3, 15, 16.0f, 2147483904},          // past the int32 range, in float steps
        {INT_MIN + 2, -16, 16.0f, -2147483904},
        {5, 7, INFINITY, INT64_MAX},                   // held to the int64 range
        {5, 7, NAN, 0},
    };
    for (const Case& c : cases) {
        Fresh();
        OneSprite(0, 0, 1000, 0);
        SpriteCloud[0].Angle = c.angle;
        SpriteCloud[0].AngleStep = c.step;
        const auto want = Expected([&] { sprites::DrawSprite(320, 200, 225, 0, 0, c.want, 4, 20); });
        DrawSpriteCloud(0, 4, 20, c.spin);
        EXPECT_EQ(SpriteCloud[0].Angle, c.want) << "angle " << c.angle;
        EXPECT_TRUE(Frame() == want) << "angle " << c.angle;
    }
}

TEST_F(Clouds, SpinningSpritesDrawTheUnboundedAngleAcrossASignChange) {
    // A sprite of size 96 spun down through zero and back up, frame by frame against the angle
    // summed without bound.
    OneSprite(0, 0, 10000, 250);
    SpriteCloud[0].AngleStep = 13;
    int64_t angle = 250;
    for (int n = 0; n < 300; ++n) {
        const float spin = 7.3f - 0.049f * float(n < 150 ? n : 300 - n) * 2.0f;
        angle = int64_t(float(13) * spin + float(angle));
        const auto want = Expected([&] { sprites::DrawSprite(320, 200, 96, 0, 0, angle, 4, 20); });
        DrawSpriteCloud(0, 4, 20, spin);
        ASSERT_EQ(SpriteCloud[0].Angle, angle) << "frame " << n;
        ASSERT_TRUE(Frame() == want) << "frame " << n;
    }
}

TEST_F(Clouds, SpriteCloudBackgrounds) {
    const uint16_t p = 0x7BEF;
    struct Case { int background; int shadeLevel; int picture; };  // shadeLevel -1: cleared
    const Case cases[] = {{-1, -1, -1}, {-2, 0, -1}, {-23, 21, -1}, {-33, 31, -1}, {-128, 31, -1},
                          {INT_MIN, 31, -1}, {0, 0, 0}, {2, 0, 2}, {3, 0, 3}, {7, 0, 3}, {INT_MAX, 0, 3}};
    for (const Case& c : cases) {
        Fresh();
        std::fill(frame.pixels(), frame.pixels() + Pixels, p);
        RunSpriteCloud(0, 0, c.background, 0, 0, 0, 0, 0, 20, 1.0f);
        const uint16_t* out = frame.pixels();
        if (c.picture >= 0) {
            EXPECT_EQ(std::memcmp(out, banks::BackgroundImages[c.picture], Pixels * 2), 0) << c.background;
        } else {
            const uint16_t want = c.shadeLevel < 0 ? 0 : tables::ShadeTable[p][c.shadeLevel];
            EXPECT_EQ(frame.Count(want), Pixels) << c.background;
        }
    }
    // The shading goes pixel by pixel through the table.
    for (int i = 0; i < Pixels; ++i) frame.pixels()[i] = uint16_t(i * 13);
    RunSpriteCloud(0, 0, -7, 0, 0, 0, 0, 0, 20, 1.0f);
    int wrong = 0;
    for (int i = 0; i < Pixels; ++i) wrong += frame.pixels()[i] != tables::ShadeTable[uint16_t(i * 13)][5];
    EXPECT_EQ(wrong, 0);
}

TEST_F(Clouds, StoringOnlySetsTheCountAndCountsAreHeld) {
    platform::random::Seed(7);
    InitSpriteCloud(1, 1, 0, 10);
    const auto before = Frame();
    RunSpriteCloud(1, 0, -1, 0, 0.5f, 0.5f, 0.5f, 40, 20, 3.0f);
    EXPECT_EQ(clouds::SpriteCount, 40);
    EXPECT_TRUE(Frame() == before);
    EXPECT_EQ(clouds::SpriteAngles.A, 0.0f);
    EXPECT_EQ(clouds::SpriteLift, 11.0f);
    RunSpriteCloud(1, 0, -1, 0, 0, 0, 0, 1000, 20, 0);
    EXPECT_EQ(clouds::SpriteCount, 256);
    RunSpriteCloud(1, 0, -1, 0, 0, 0, 0, -3, 20, 0);
    EXPECT_EQ(clouds::SpriteCount, 0);
}

TEST_F(Clouds, SpriteCloudTurnsLiftsAndDrawsOnlyItsFrontHalf) {
    platform::random::Seed(99);
    InitSpriteCloud(1, 1, 0, 10);
    playback::FrameStep = 2.0f;
    RunSpriteCloud(0, 0, -1, 0, 0.1f, 0.2f, 0.3f, 256, 20, 1.0f);
    EXPECT_FLOAT_EQ(clouds::SpriteAngles.A, 0.2f);
    EXPECT_FLOAT_EQ(clouds::SpriteAngles.B, -0.4f);
    EXPECT_FLOAT_EQ(clouds::SpriteAngles.C, 0.6f);
    EXPECT_EQ(clouds::SpriteLift, 19.0f);
    int shown = 0;
    for (const auto& r : SpriteCloud) {
        EXPECT_EQ(r.ScreenX == clouds::SpriteHidden, !(r.ViewZ > 0.0f));
        shown += r.ScreenX != clouds::SpriteHidden;
    }
    EXPECT_GT(shown, 64);  // about half of 256
    EXPECT_LT(shown, 192);
    EXPECT_GT(Pixels - frame.Count(0), 10000);  // sprites on the cleared frame

    // Long turning: the lift stops at 500, the angles are the plain sums of their steps.
    float a = clouds::SpriteAngles.A, b = clouds::SpriteAngles.B, c = clouds::SpriteAngles.C;
    for (int i = 0; i < 3000; ++i) {
        RunSpriteCloud(0, 0, -1, 0, 0.4f, -0.4f, 0.4f, 0, 20, 0);
        a += 2.0f * 0.4f, b -= 2.0f * -0.4f, c += 2.0f * 0.4f;
    }
    EXPECT_EQ(clouds::SpriteLift, 507.0f);  // 19 + 8 a frame, stopping once past 500
    EXPECT_EQ(clouds::SpriteAngles.A, a);
    EXPECT_EQ(clouds::SpriteAngles.B, b);
    EXPECT_EQ(clouds::SpriteAngles.C, c);
    EXPECT_GT(a, 2000.0f);  // far past a turn
}

TEST_F(Clouds, GhostFanGrowsFromNothingOneTriangleAFrame) {
    // With 16 records shown no triangle is drawn; with 32 one, from records 0 and 1.
    Pair(0, 300, 200, 400, 260, 1);
    Pair(16, 100, 100, 200, 250, 2);
    clouds::GhostShown = 16;
    const auto before = Frame();
    DrawGhostCloud(0, 0, 0);
    EXPECT_TRUE(Frame() == before);
    clouds::GhostShown = 32;
    raster::RasterState.DstLevel = 10;
    const auto want = Expected([] {
        raster::RasterState.RasterTarget = screen::FramePixels;
        sprites::DrawTexturedTriangle(300, 200, 284, 184, 408, 268, 3);
    });
    DrawGhostCloud(2, 0, 0);
    EXPECT_TRUE(Frame() == want);
    EXPECT_TRUE(Frame() != before);

    // RunGhostCloud adds 16 a frame up to 2032, and nothing takes it back.
    clouds::GhostShown = 0;
    RunGhostCloud(7, 0, -1, 0, 16, 0, 0);
    EXPECT_EQ(clouds::GhostShown, 16);
    clouds::GhostShown = 2016;
    RunGhostCloud(7, 0, -1, 0, 16, 0, 0);
    RunGhostCloud(7, 0, -1, 0, 16, 0, 0);
    EXPECT_EQ(clouds::GhostShown, 2032);
    InitGhostCloud();
    EXPECT_EQ(clouds::GhostShown, 2032);
}

TEST_F(Clouds, GhostTrianglesOutsideTheWindowAreSkippedWhole) {
    // Hub and far point, shifted by (dx, dy) = (100, 50), must lie in 5..635 x 5..475.
    struct Case { int hubX, hubY, pointX, pointY; bool drawn; };
    const Case cases[] = {
        {200, 150, -95, 100, true},            // far corner at x 5
        {200, 150, -96, 100, false},           // far corner at x 4, left of 5
        {200, 150, 535, 425, true},            // at 635, 475
        {200, 150, 536, 100, false},
        {200, 150, 300, 426, false},
        {-95, -45, 200, 100, true},            // hub at (5, 5)
        {-96, 100, 200, 100, false},
        {200, 150, INT_MAX, 100, false},       // saturated projections
        {INT_MIN, 150, 200, 100, false},
    };
    for (const Case& c : cases) {
        Fresh();
        Pair(0, c.hubX, c.hubY, c.pointX, c.pointY);
        clouds::GhostShown = 32;
        const auto before = Frame();
        DrawGhostCloudWide(0, 100, 50);
        EXPECT_EQ(Frame() != before, c.drawn) << c.hubX << "," << c.hubY << " " << c.pointX << "," << c.pointY;
    }
    // A hub behind the eye is skipped even where the shift would bring its marker inside.
    Fresh();
    Pair(0, clouds::GhostHidden, clouds::GhostHidden, 100, 100);
    clouds::GhostShown = 32;
    const auto before = Frame();
    DrawGhostCloudWide(0, 400, 400);
    EXPECT_TRUE(Frame() == before);

    // The wide fan's third corner is 16 past the far point, the narrow fan's 8.
    Fresh();
    Pair(0, 200, 150, 300, 200);
    clouds::GhostShown = 32;
    raster::RasterState.DstLevel = 0;
    const auto want = Expected([] {
        raster::RasterState.RasterTarget = screen::FramePixels;
        sprites::DrawTexturedTriangle(300, 200, 284, 184, 416, 266, 0);
    });
    EXPECT_TRUE(Frame() != want);
    DrawGhostCloudWide(0, 100, 50);
    EXPECT_TRUE(Frame() == want);
}

TEST_F(Clouds, GhostProjectionHidesPointsBehindTheEyeAndSaturatesNearIt) {
    // At angles 0: ViewX = X, ViewY = Y + 11, depth Z + 6000 + distance.
    GhostCloud[0] = {};
    GhostCloud[1] = {};
    GhostCloud[1].X = 2000, GhostCloud[1].Y = -2000, GhostCloud[1].Z = 0.001f;
    GhostCloud[3].X = 100, GhostCloud[3].Z = -1;
    clouds::GhostDistance = -6000;
    ProjectGhostCloud();
    EXPECT_EQ(GhostCloud[0].ScreenX, clouds::GhostHidden);  // the hub at depth 0
    EXPECT_EQ(GhostCloud[0].ScreenY, clouds::GhostHidden);
    EXPECT_EQ(GhostCloud[3].ScreenX, clouds::GhostHidden);
    EXPECT_EQ(GhostCloud[1].ScreenX, INT_MAX);  // 2000 x 4096 / 0.001: saturated
    EXPECT_EQ(GhostCloud[1].ScreenY, INT_MIN);

    clouds::GhostDistance = 0;
    ProjectGhostCloud();
    EXPECT_EQ(GhostCloud[0].ScreenX, 0);
    EXPECT_EQ(GhostCloud[0].ScreenY, 11 * 4096 / 6000);  // the hub: (0, 7)
    EXPECT_EQ(GhostCloud[3].ScreenX, int(100.0f * 4096 / 5999.0f));
    EXPECT_EQ(GhostCloud[3].ViewZ, 5999.0f);
}

TEST_F(Clouds, RunGhostCloudBackgroundsAndModes) {
    platform::random::Seed(3);
    InitGhostCloud();
    clouds::GhostShown = 2032;
    struct Case { int mode; int background; int picture; bool fan; };
    const Case cases[] = {{0, 0, 0, true}, {1, 2, 2, true}, {1, 9, 3, true}, {2, 1, 1, false}, {-1, 3, 3, false},
                          {0, -1, -1, true}, {5, -1, -1, false}};
    for (const Case& c : cases) {
        for (int i = 0; i < Pixels; ++i) frame.pixels()[i] = uint16_t(i * 7);
        const auto before = Frame();
        RunGhostCloud(c.mode, 0, c.background, 1000, 12, 320, 240);
        EXPECT_EQ(clouds::GhostDistance, 1000);
        EXPECT_EQ(raster::RasterState.DstLevel, 12);
        const uint16_t* base = c.picture >= 0 ? banks::BackgroundImages[c.picture] : before.data();
        int differing = 0;
        for (int i = 0; i < Pixels; ++i) differing += frame.pixels()[i] != base[i];
        EXPECT_EQ(differing > 0, c.fan) << "mode " << c.mode << " background " << c.background;
    }
    // The angles turn by 0.0126, -0.0108 and 0.0112 a frame, summed without folding however long
    // the cloud turns (a folded angle moves the points by whole pixels after a few thousand frames).
    clouds::GhostAngles = {};
    RunGhostCloud(2, 0, -1, 0, 0, 0, 0);
    EXPECT_FLOAT_EQ(clouds::GhostAngles.A, 0.0126f);
    EXPECT_FLOAT_EQ(clouds::GhostAngles.B, -0.0108f);
    EXPECT_FLOAT_EQ(clouds::GhostAngles.C, 0.0112f);
    float a = clouds::GhostAngles.A, b = clouds::GhostAngles.B, c = clouds::GhostAngles.C;
    playback::FrameStep = 1.0f;
    for (int i = 0; i < 20000; ++i) {
        RunGhostCloud(2, 0, -1, 0, 0, 0, 0);
        a += 0.0126f * 1.0f, b -= 0.0108f * 1.0f, c += 0.0112f * 1.0f;
    }
    EXPECT_EQ(clouds::GhostAngles.A, a);
    EXPECT_EQ(clouds::GhostAngles.B, b);
    EXPECT_EQ(clouds::GhostAngles.C, c);
    EXPECT_GT(a, 200.0f);  // far past a turn
}
