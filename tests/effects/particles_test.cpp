/*
 * Tests the particle field against its expected behaviour and against reference code. The fixture
 * points the screen's frame at a guarded frame, resets the banks, raster and particle state, and
 * seeds the random generator before each test. The tests first check the starting grid, bouncing
 * and sinking, settling, speed, re-seeding, projection and drawing one behaviour at a time. The
 * plain namespace then restates move, projection, drawing and a whole frame one particle at a
 * time. The randomized tests run the field's code and the plain code from the same state and seed,
 * and compare every particle field bit for bit, every pixel and the cloud record.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "effects/kit/colortables.h"
#include "effects/kit/particles.h"
#include "effects/kit/raster.h"
#include "effects/kit/rotation.h"
#include "engine/banks.h"
#include "engine/screen.h"
#include "engine/show.h"
#include "eachform.h"
#include "guardedframe.h"
#include "platform/random/random.h"

using particles::Cloud;
using particles::ParticleCount;
using particles::ParticleField;

namespace {

struct ParticleFieldTest : ::testing::Test {
    // Runs once per suite, so the colour tables are built for 16-bit pixels. Tests that switch to
    // 15 bits rebuild the tables and put 16 bits back at their end, so later tests see the same
    // tables.
    static void SetUpTestSuite() {
        screen::Screen.PixelFormatBits = 16;
        tables::BuildColorTables();
    }
    // Each test starts from reset banks and particles. Seed 7 makes the random wake-ups in each
    // move repeat from run to run, and a FrameStep of 1 makes gravity 4.81 a frame.
    void SetUp() override {
        banks::Reset();
        raster::Reset();
        particles::Reset();
        platform::random::Seed(7);
        playback::FrameStep = 1.0f;
        // The engine's frame pointer is saved and redirected to the guarded frame. TearDown
        // restores it and checks that no drawing reached the guard bands.
        saved = screen::FramePixels;
        screen::FramePixels = frame.pixels();
    }
    void TearDown() override {
        screen::FramePixels = saved;
        EXPECT_TRUE(frame.GuardsIntact());
    }
    // Lets particle 0 fall from rest onto a raw map filled with `height`, everything else held
    // parked; calls `seen` with the particle after every frame until it returns true.
    template <typename Seen>
    int DropOnto(uint8_t height, Seen seen) {
        // Fills map 1 with one height, the map that MoveParticleField(1) below reads, so the floor
        // is flat everywhere.
        std::memset(banks::RawMaps[1], height, banks::TexturePixels);
        // Initialising parks every particle at Y -5000 with Resting set; only particle 0 is then
        // woken so that gravity acts on it.
        particles::InitParticleField(0);
        ParticleField[0].Resting = 0;
        for (int frames = 1; frames < 3000; ++frames) {
            particles::MoveParticleField(1);
            // Each move wakes random particles, so the others are re-parked after every frame to
            // keep the drop to particle 0 alone.
            for (int k = 1; k < ParticleCount; ++k) ParticleField[k].Resting = 1;
            if (seen(ParticleField[0])) return frames;
        }
        // The drop returns -1 when the predicate never held within 2999 frames.
        return -1;
    }
    GuardedFrame frame;
    uint16_t* saved = nullptr;
};
// Runs the randomized comparisons once for each form that INSTANTIATE_FOR_EACH_FORM supplies.
struct ParticleFieldForms : EachForm<ParticleFieldTest> {};

TEST_F(ParticleFieldTest, InitLaysTheGridOutParkedAndColoured) {
    // Each texel holds its own index, so a particle's colour shows which texel it was given.
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) banks::TextureImages[2][y * 256 + x] = uint16_t(y * 256 + x);
    particles::InitParticleField(2);
    EXPECT_FLOAT_EQ(Cloud.A, -0.00628f);
    EXPECT_EQ(Cloud.Distance, 20000);
    EXPECT_EQ(Cloud.Clock, 100);
    EXPECT_FLOAT_EQ(Cloud.T2, -5110.0f);
    // Particle 0 at (-7936, -8000); the first row holds 250, later rows 251; rows wrap after 63.
    struct Case { int index; float x, z; };
    // Case 250 is at (-8000, -7744): row (256 / 64) & 255 = 4 and column 0, so its colour is 1024.
    // Case 250 + 62 * 251 has wrapped back to the first corner.
    const Case cases[] = {{0, -7936, -8000}, {249, 8000, -8000}, {250, -8000, -7744}, {500, 8000, -7744},
                          {250 + 62 * 251, -8000, -8000}};
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(ParticleField[c.index].X, c.x) << c.index;
        EXPECT_FLOAT_EQ(ParticleField[c.index].Z, c.z) << c.index;
        const int row = ((int(c.z) + 8000) / 64) & 255, column = ((int(c.x) + 8000) / 64) & 255;
        EXPECT_EQ(ParticleField[c.index].Colour, row * 256 + column) << c.index;
    }
    EXPECT_TRUE(std::all_of(ParticleField, ParticleField + ParticleCount,
                            [](const particles::Particle& p) { return p.Y == -5000.0f && p.Resting == 1; }));
}

// A map value of 255 is a floor at 7000 - 8160; a map of 0 lets a slow particle sink and park.
TEST_F(ParticleFieldTest, ParticlesBounceOnTheMapAndSinkThroughZero) {
    float bounceY = 0;
    // The predicate stores Y through the comma operator at the first frame VY turns negative. A
    // map of 255 puts the floor at 7000 - 32 * 255 = -1160.
    EXPECT_GT(DropOnto(255, [&](const particles::Particle& p) { return p.VY < 0 && (bounceY = p.Y, true); }), 0);
    EXPECT_FLOAT_EQ(bounceY, -1160.0f);

    bool sank = false, settled = false;
    // On map 0, a rebound weaker than 1.5 pins the particle at 7010 with VY 0. Gravity then
    // carries it down through the floor, and past 15000 it is parked again with Resting set.
    const int frames = DropOnto(0, [&](const particles::Particle& p) {
        settled |= p.Y == 7010.0f && p.VY == 0.0f;
        sank |= settled && p.Y > 7010.0f;
        return sank && p.Resting == 1;
    });
    EXPECT_GT(frames, 0);
    EXPECT_FLOAT_EQ(ParticleField[0].Y, -5000.0f) << "parked again after passing 15000";
    EXPECT_FLOAT_EQ(ParticleField[0].VY, 0.0f);
}

TEST_F(ParticleFieldTest, SettlingLaysTheCloudOnRawMapZero) {
    for (int i = 0; i < banks::TexturePixels; ++i) banks::RawMaps[0][i] = uint8_t(i * 7);
    particles::InitParticleField(0);
    // A raw map of -1 settles the field: each Y is set from map 0 straight away, with the row
    // taken from Z >> 7 and the column from X >> 6.
    particles::MoveParticleField(-1);
    for (int i : {0, 1000, 9999, ParticleCount - 1}) {
        const auto& p = ParticleField[i];
        const int row = ((int(p.Z) >> 7) - 128) & 255, column = ((int(p.X) >> 6) - 128) & 255;
        EXPECT_FLOAT_EQ(p.Y, 7000.0f - 64.0f * banks::RawMaps[0][row * 256 + column]) << i;
    }
}

TEST_F(ParticleFieldTest, SpeedClimbsToFourThenFalls) {
    particles::InitParticleField(0);
    int frames = 0;
    while (Cloud.SpeedDir == 1 && frames < 200) {
        // Arguments: no background fade (-1), map 0, a period of 100000 so that no re-seed comes,
        // and distance -1 to keep the cloud's distance.
        particles::RunParticleField(0, -1, 0, 100000, 1, -1);
        ++frames;
    }
    // At 0.05 a frame, about 80 frames reach 4; float rounding allows one frame more.
    EXPECT_GE(frames, 80);
    EXPECT_LE(frames, 81);
    EXPECT_NEAR(Cloud.Speed, 3.8f, 0.06f) << "turned at 4 and fell once in the same frame";
    while (Cloud.Speed > 0.0f) particles::RunParticleField(0, -1, 0, 100000, 1, -1);
    // Speed falls by 0.2 while it is above 0, so it stops between -0.2 and 0.
    EXPECT_GT(Cloud.Speed, -0.2f);
}

// Re-seeding happens when the clock lands in 1..9 of the period; period 0 or less never divides.
TEST_F(ParticleFieldTest, ReseedFollowsThePeriodAndPeriodZeroIsSafe) {
    particles::InitParticleField(0);
    // The clock goes from 100 to 101, and 101 % 100 = 1 lies in 1..9. The re-seed adds 20 to the
    // clock, flips SpeedDir from 1 to -1, sets T1 to -500 and draws a distance of Rand() + 10000.
    particles::RunParticleField(0, -1, 0, 100, 1, -1);  // clock 101: 1 mod 100
    EXPECT_EQ(Cloud.Clock, 121);
    EXPECT_EQ(Cloud.SpeedDir, -1);
    EXPECT_FLOAT_EQ(Cloud.T1, -500.0f);
    EXPECT_GE(Cloud.Distance, 10000);
    // With no positive period the modulo is skipped, so the clock only steps to 101 and the
    // distance argument 1234 is applied.
    for (int period : {0, -5}) {
        particles::InitParticleField(0);
        particles::RunParticleField(0, -1, 0, period, 1, 1234);
        EXPECT_EQ(Cloud.Clock, 101);
        EXPECT_EQ(Cloud.Distance, 1234);
    }
}

// A particle at the eye's depth or just in front of it: no undefined conversion, nothing drawn
// outside the frame, only the drawing window's pixels touched.
TEST_F(ParticleFieldTest, ProjectionSaturatesNearTheEye) {
    particles::InitParticleField(0);
    struct Case { float viewZ; float x; bool visible; };
    // With zero angles and T1 -500 cancelling the +500, ViewZ equals viewZ, and ViewX comes from
    // Y. At -20000 the divisor ViewZ + 20000 is 0, so the particle is hidden at -321. Just inside
    // it the divisor is tiny and the quotient is clamped to ±100000.
    const Case cases[] = {{-20000.0f, 100, false}, {-19999.999f, 5000, true}, {-19999.0f, -3, true}};
    for (const Case& c : cases) {
        ParticleField[0].X = 0;
        ParticleField[0].Y = c.x;
        ParticleField[0].Z = c.viewZ + 500.0f;
        Cloud.A = Cloud.B = Cloud.C = 0;
        Cloud.T1 = -500.0f;
        Cloud.T2 = Cloud.T3 = 0;
        particles::ProjectParticleField();
        if (!c.visible) {
            EXPECT_EQ(ParticleField[0].ScreenX, -321);
        } else {
            EXPECT_LE(std::abs(ParticleField[0].ScreenX), 100000);
        }
    }
    // Extreme distances are projected and drawn only to show that nothing lands outside the frame;
    // TearDown checks the guard bands.
    for (int d : {INT32_MIN, -20000, 0, INT32_MAX}) {
        Cloud.Distance = d;
        particles::ProjectParticleField();
        particles::DrawParticleField(1, 0);
    }
}

// A near particle is drawn as the 37-pixel disc, the centre at shade level 0 ... the outer ring
// unshaded; the window 5..635 x 5..475 keeps every ring inside the frame.
TEST_F(ParticleFieldTest, NearParticleDrawsTheFullDisc) {
    particles::InitParticleField(0);
    // Every other particle is parked at -321, which lands at screen x -1 and is skipped by the
    // drawing window.
    for (auto& p : ParticleField) p.ScreenX = -321, p.ScreenY = -321;
    Cloud.Distance = 0;
    auto& p = ParticleField[0];
    p.Colour = 0x7BEF;
    // Distance 0 and ViewZ 100 give q = 100 >> 10 = 0. That makes the shade level and dot size
    // both 0, so all 37 offsets are drawn. The centre takes shade row 0, and the offset (3, 1) is
    // in the outer ring and keeps the plain colour.
    p.ViewZ = 100.0f;  // q = 0
    struct Case { int x, y; };
    for (const Case& c : {Case{5, 5}, Case{635, 475}, Case{320, 200}}) {
        std::fill(frame.pixels(), frame.pixels() + FramePixelCount, uint16_t(1));
        // Screen coordinates are relative to (320, 200).
        p.ScreenX = c.x - 320;
        p.ScreenY = c.y - 200;
        particles::DrawParticleField(1, 0);
        EXPECT_EQ(frame.at(c.x, c.y), tables::ShadeTable[0x7BEF][0]);
        EXPECT_EQ(frame.at(c.x + 3, c.y + 1), 0x7BEF);
        EXPECT_EQ(FramePixelCount - frame.Count(1), 37);
    }
    // Screen x 4 is one column left of the window, so the whole dot is skipped, not clipped.
    p.ScreenX = 4 - 320;
    std::fill(frame.pixels(), frame.pixels() + FramePixelCount, uint16_t(1));
    particles::DrawParticleField(1, 0);
    EXPECT_EQ(frame.Count(1), FramePixelCount) << "left of x = 5: not drawn at all";
}

// The per-particle steps as plain code, one particle at a time: the form the field's block code is
// held to.
namespace plain {

// NaN becomes 0. Values at or above 2147483520.0f, the largest float below 2^31, become INT32_MAX,
// and values at or below -2^31 become INT32_MIN, so the cast never leaves int range.
int32_t SaturateToInt(float v) {
    if (!(v == v)) return 0;
    if (v >= 2147483520.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(v);
}

void Move(particles::Particle* field, int32_t rawMap) {
    if (rawMap == -1) {
        const uint8_t* map = banks::RawMaps[0];
        for (int i = 0; i < ParticleCount; ++i) {
            particles::Particle& p = field[i];
            const int32_t row = ((SaturateToInt(p.Z) >> 7) - 128) & 255;
            const int32_t column = ((SaturateToInt(p.X) >> 6) - 128) & 255;
            p.Y = float(7000 - 64 * map[row * 256 + column]);
        }
        return;
    }
    // Map numbers out of range are clamped to the first or last raw slot.
    const uint8_t* map = banks::RawMaps[std::clamp(rawMap, 0, banks::RawSlots - 1)];
    // Wakes 250 particles, each index a Rand draw scaled by ParticleCount and shifted down by 15.
    // The block code must make the same draws in the same order to match.
    for (int i = 0; i < 250; ++i) field[(platform::random::Rand() * ParticleCount) >> 15].Resting = 0;
    const float gravity = 4.81f * playback::FrameStep;
    for (int i = 0; i < ParticleCount; ++i) {
        particles::Particle& p = field[i];
        p.X += p.VX;
        p.Z += p.VZ;
        // Both coordinates shift by 7, subtract 128 and wrap to 0..255. For example, Z = 0 gives
        // row 128, which is read flipped as map row 127.
        const int32_t row = ((SaturateToInt(p.Z) >> 7) - 128) & 255;
        const int32_t column = ((SaturateToInt(p.X) >> 7) - 128) & 255;
        const int32_t h = map[(255 - row) * 256 + column];
        // Y advances by the old VY before gravity is added, and only a woken particle gains
        // gravity.
        p.Y += p.VY;
        if (p.Resting == 0) p.VY += gravity;
        if (p.Y > 15000.0f) {
            p.Resting = 1;
            p.Y = -5000.0f;
            p.VY = 0.0f;
        }
        const float floorY = float(7000 - 32 * h);
        // The band spans VY on either side of the floor, so it is empty when VY is 0 or negative.
        // Only a falling particle can land.
        if (floorY - p.VY < p.Y && p.Y < floorY + p.VY) {
            p.Y = floorY;
            // A landing reverses VY at a third of its size and halves the horizontal speed.
            p.VY = -p.VY / 3.0f;
            p.VX *= 0.5f;
            p.VZ *= 0.5f;
            if (h == 0 && p.VY > -1.5f && p.VY < 1.5f) {
                p.Y = 7010.0f;
                p.VY = 0.0f;
            }
        }
    }
}

// The rotated y feeds ViewX and the rotated x feeds ViewY. Each screen coordinate is ViewX or
// ViewY times 1024 over ViewZ + distance, clamped to ±100000 before the cast. A divisor that is
// not positive parks the particle at -321.
void Project(particles::Particle* field) {
    const rotation::Rotation turn = rotation::MakeRotation(Cloud.A, Cloud.B, Cloud.C);
    const float distance = float(Cloud.Distance);
    for (int i = 0; i < ParticleCount; ++i) {
        particles::Particle& p = field[i];
        float x, y, z;
        rotation::Turn(turn, p.X, p.Y, p.Z, x, y, z);
        p.ViewZ = z + Cloud.T1;
        p.ViewX = y + Cloud.T3;
        p.ViewY = x + Cloud.T2;
        const float e = p.ViewZ + distance;
        if (e > 0.0f) {
            p.ScreenX = int32_t(std::clamp(p.ViewX * 1024.0f / e, -100000.0f, 100000.0f));
            p.ScreenY = int32_t(std::clamp(p.ViewY * 1024.0f / e, -100000.0f, 100000.0f));
        } else {
            p.ScreenX = p.ScreenY = -321;
        }
    }
}

// Every field of a particle as bits, so that two runs compare exactly, not-a-numbers included.
std::array<uint32_t, 14> Bits(const particles::Particle& p) {
    auto f = [](float v) { return std::bit_cast<uint32_t>(v); };
    // ScreenX, ScreenY, Colour and Resting enter as integer bit patterns, and the fourteenth entry
    // is always 0.
    return {f(p.X),           f(p.Y),           f(p.Z),           f(p.VX),       f(p.VY),
            f(p.VZ),          f(p.ViewX),       f(p.ViewY),       f(p.ViewZ),    uint32_t(p.ScreenX),
            uint32_t(p.ScreenY), uint32_t(p.Colour), uint32_t(p.Resting), 0};
}

// The dots through ShadeTable's rows, pixel by pixel; later particles overdraw earlier ones.
void Draw(const particles::Particle* field, int32_t rawMap, uint16_t* pixels) {
    // The offsets are ordered by ring: index 0 is the centre, 1..4 the first ring, 5..8 the
    // second, 9..20 the third and 21..36 the fourth.
    static constexpr int Offsets[][2] = {
        {0, 0},   {-1, 0},  {1, 0},   {0, -1},  {0, 1},   {-1, -1}, {1, -1},  {-1, 1},  {1, 1},
        {0, -2},  {0, 2},   {-2, 0},  {2, 0},   {-2, -1}, {-2, 1},  {2, -1},  {2, 1},   {-1, -2},
        {1, -2},  {-1, 2},  {1, 2},   {0, -3},  {0, 3},   {-1, -3}, {1, -3},  {-1, 3},  {1, 3},
        {-2, -2}, {2, -2},  {-2, 2},  {2, 2},   {-3, 0},  {3, 0},   {-3, -1}, {-3, 1},  {3, -1},  {3, 1}};
    for (int i = 0; i < ParticleCount; ++i) {
        const particles::Particle& p = field[i];
        const int sx = p.ScreenX + 320, sy = p.ScreenY + 200;
        // A radius of 3 around any centre in 5..635 by 5..475 stays inside the 640 by 480 frame.
        if (sx < 5 || sx > 635 || sy < 5 || sy > 475) continue;
        // q is depth plus distance, shifted right by 10 and clamped to ±1024. The shade level is
        // 2q held to 0..31, and the dot size is q >> 2 when settling and q >> 4 otherwise.
        const int q = std::clamp(SaturateToInt(p.ViewZ + float(Cloud.Distance)) >> 10, -1024, 1024);
        const int level = std::clamp(2 * q, 0, 31);
        const int size = rawMap == -1 ? q >> 2 : q >> 4;
        const uint16_t* shade = tables::ShadeTable[p.Colour];
        for (int k = 0; k < 37; ++k) {
            const int ring = k == 0 ? 0 : k < 5 ? 1 : k < 9 ? 2 : k < 21 ? 3 : 4;
            // Ring r is dropped once size reaches 64 >> r, so farther particles give smaller dots.
            // For example, settling with q = 20 gives size 5, which drops only the fourth ring and
            // draws 21 pixels.
            if (ring > 0 && size >= 64 >> ring) continue;
            // Shade rows grow from the centre outwards. At level 31 they are rows 3, 7, 10 and 15,
            // and the outer ring takes the colour unshaded.
            const uint16_t v = ring == 0   ? shade[level / 8]
                               : ring == 1 ? shade[level / 4]
                               : ring == 2 ? shade[level / 3]
                               : ring == 3 ? shade[level / 2]
                                           : p.Colour;
            pixels[(sy + Offsets[k][1]) * 640 + sx + Offsets[k][0]] = v;
        }
    }
}

// A whole frame: the cloud's turn, drift, speed and re-seed, the frame faded through FadeTable,
// then the move, the projection and the dots.
void Run(particles::Particle* field, uint16_t* pixels, int32_t background, int32_t rawMap, int32_t period,
         int32_t distance) {
    using platform::random::Rand;
    const float f = playback::FrameStep;
    // The turn uses the speed from before this frame's change. The fade comes before the dots, and
    // a fixed distance is applied after any re-seed, so it overrides the drawn distance.
    const float r = Cloud.Speed;
    Cloud.A += f * r * Cloud.SA;
    Cloud.B += f * r * Cloud.SB;
    Cloud.C += f * r * Cloud.SC;
    if (background != -1)
        for (int i = 0; i < FramePixelCount; ++i) pixels[i] = tables::FadeTable[pixels[i]];
    Cloud.T2 += f * Cloud.DY;
    Cloud.T1 += f * Cloud.DZ;
    Cloud.T3 += f * Cloud.DX;
    if (Cloud.SpeedDir == 1) {
        if (Cloud.Speed < 4.0f) Cloud.Speed += 0.05f;
        if (Cloud.Speed >= 4.0f) Cloud.SpeedDir = -1;
    }
    if (Cloud.SpeedDir == -1 && Cloud.Speed > 0.0f) Cloud.Speed -= 0.2f;
    // The clock steps by the truncated sum of clock and FrameStep, computed in double. It passes
    // through int64 and uint32 so that it wraps instead of overflowing.
    const double next = std::trunc(double(Cloud.Clock) + f);
    Cloud.Clock = static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(next)));
    if (period > 0) {
        // A negative clock gives a negative remainder, which never re-seeds.
        const int32_t m = Cloud.Clock % period;
        if (m >= 1 && m <= 9) {
            Cloud.T2 = -110.0f;
            Cloud.T1 = -500.0f;
            Cloud.T3 = 0.0f;
            Cloud.SpeedDir = -Cloud.SpeedDir;
            Cloud.Clock = static_cast<int32_t>(static_cast<uint32_t>(Cloud.Clock) + 20u);
            // The seven Rand draws run in a fixed order: DZ, DY, DX, SA, SB, SC, then distance.
            // For example, a draw of 0 gives DZ = 18000 >> 13 = 2.
            Cloud.DZ = float((18000 - Rand()) >> 13);
            Cloud.DY = float((18000 - Rand()) >> 13);
            Cloud.DX = float((18000 - Rand()) >> 13);
            Cloud.SA = float((8000 - Rand()) >> 8) * 0.0001f;
            Cloud.SB = float((8000 - Rand()) >> 8) * 0.0001f;
            Cloud.SC = float((8000 - Rand()) >> 8) * 0.0001f;
            Cloud.Distance = Rand() + 10000;
        }
    }
    if (distance != -1) Cloud.Distance = distance;
    Move(field, rawMap);
    Project(field);
    Draw(field, rawMap, pixels);
}

}  // namespace plain

// Random dots of every size, near the window's edges and in it, drawn in both pixel formats, against
// the plain drawing through ShadeTable's rows; later particles overdraw earlier ones.
TEST_F(ParticleFieldTest, DotsMatchTheShadeTableDrawing) {
    std::vector<uint16_t> expected(FramePixelCount);
    for (int format : {16, 15}) {
        screen::Screen.PixelFormatBits = format;
        tables::BuildColorTables();
        for (int32_t rawMap : {-1, 0}) {
            platform::random::Seed(uint32_t(format * 10 + rawMap + 1));
            Cloud.Distance = 1000;
            for (auto& p : ParticleField) {
                p.Colour = uint16_t(platform::random::Rand() << 1 ^ platform::random::Rand());
                // Centres reach 10 pixels past each side of the window, so both the skip test and
                // in-window dots near the edges are exercised.
                p.ScreenX = platform::random::Rand() % 660 - 330;
                p.ScreenY = platform::random::Rand() % 500 - 210;
                // ViewZ spans negative values up to large multiples of Rand, so q covers
                // negatives, every dot size and the clamp.
                p.ViewZ = float(platform::random::Rand()) * float(1 << platform::random::Rand() % 6) - 1500.0f;
            }
            // A known fill makes untouched pixels compare as well as drawn ones.
            std::fill(frame.pixels(), frame.pixels() + FramePixelCount, uint16_t(0x1234));
            std::copy(frame.pixels(), frame.pixels() + FramePixelCount, expected.begin());
            plain::Draw(ParticleField, rawMap, expected.data());
            particles::DrawParticleField(1, rawMap);
            for (int i = 0; i < FramePixelCount; ++i)
                ASSERT_EQ(frame.pixels()[i], expected[i]) << "format " << format << " map " << rawMap << " pixel " << i;
        }
    }
    // Puts back the 16-bit tables that SetUpTestSuite built, for the tests that follow.
    screen::Screen.PixelFormatBits = 16;
    tables::BuildColorTables();
}


// Many frames of random clouds, maps, turns, distances and frame steps, falling and settling, with
// now and then a particle thrown far off, at the eye, to infinity or to not-a-number: every field
// of every particle after each move and each projection is the plain code's, bit for bit.
TEST_P(ParticleFieldForms, BlockStepsMatchThePlainSteps) {
    using platform::random::Rand;
    std::vector<particles::Particle> plainField(ParticleCount);
    const float odd[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(), 3.0e9f, -3.0e9f, 2147483520.0f,
                         -2147483648.0f, 0.0f, -0.0f, 1.0e-30f};
    platform::random::Seed(99);
    // About a third of map bytes are 0, so the sinking and pinning path is reached often.
    for (int m = 0; m < banks::RawSlots; ++m)
        for (int i = 0; i < banks::TexturePixels; ++i) banks::RawMaps[m][i] = uint8_t(Rand() % 3 == 0 ? 0 : Rand());
    particles::InitParticleField(0);
    for (int frame = 0; frame < 120; ++frame) {
        // Each frame reseeds, so a failure can be replayed from the frame number alone.
        platform::random::Seed(uint32_t(1000 + frame));
        const int32_t rawMap = Rand() % 6 - 1;  // -1 settles, 4 is held to map 3
        playback::FrameStep = frame % 7 == 3 ? float(Rand() % 10 + 1) : 1.0f;
        auto angle = [&] { return float(Rand() - 16384) * 0.0004f; };
        Cloud.A = angle(), Cloud.B = angle(), Cloud.C = angle();
        Cloud.T1 = float(Rand() - 16384) * 0.7f, Cloud.T2 = float(Rand() - 16384) * 0.3f;
        Cloud.T3 = float(Rand() % 5000) - 2500.0f;
        // The cycle covers the eye's own depth, zero, negative distances and both int limits.
        const int32_t distances[] = {20000, Rand() + 10000, 0, -20000, INT32_MAX, INT32_MIN, Rand() % 3000};
        Cloud.Distance = distances[frame % 7];
        for (int k = 0; k < 300; ++k) {
            auto& p = ParticleField[(Rand() * ParticleCount) >> 15];
            p.VX = float(Rand() % 200 - 100) * 0.37f, p.VZ = float(Rand() % 200 - 100) * 0.61f;
            p.VY = float(Rand() % 400 - 200) * 0.1f;
            p.Resting = Rand() % 3 == 0 ? 0 : 1;
        }
        for (int k = 0; k < 4; ++k) {
            auto& p = ParticleField[(Rand() * ParticleCount) >> 15];
            // Indexing from &p.X writes one of the six floats laid out from X to an odd value,
            // such as NaN, an infinity, a value past int range or a signed zero.
            float& f = (&p.X)[Rand() % 6];
            f = odd[Rand() % 10];
        }
        // The last particles, which fall into the block code's padded tail, are stirred too.
        ParticleField[ParticleCount - 1 - Rand() % 7].VY = float(Rand() % 50);

        std::copy(ParticleField, ParticleField + ParticleCount, plainField.begin());
        // One seed is given to both moves, so they wake the same 250 particles.
        const uint32_t moveSeed = uint32_t(Rand());
        platform::random::Seed(moveSeed);
        particles::MoveParticleField(rawMap);
        platform::random::Seed(moveSeed);
        plain::Move(plainField.data(), rawMap);
        // Moves are compared before projection, so a mismatch names the step that caused it.
        for (int i = 0; i < ParticleCount; ++i)
            ASSERT_EQ(plain::Bits(ParticleField[i]), plain::Bits(plainField[i]))
                << "move, frame " << frame << " map " << rawMap << " particle " << i;

        particles::ProjectParticleField();
        plain::Project(plainField.data());
        for (int i = 0; i < ParticleCount; ++i)
            ASSERT_EQ(plain::Bits(ParticleField[i]), plain::Bits(plainField[i]))
                << "projection, frame " << frame << " distance " << Cloud.Distance << " particle " << i;
    }
}

// Whole frames as "3D-Ball" and "3D Spectrum" run them, with random maps, colours, frame steps,
// periods and distances, over a faded or a kept frame, in both pixel formats: the cloud, every
// particle and every pixel stay those of the plain code.
TEST_P(ParticleFieldForms, FramesMatchThePlainFrames) {
    using platform::random::Rand;
    std::vector<particles::Particle> plainField(ParticleCount);
    std::vector<uint16_t> plainPixels(FramePixelCount);
    for (int format : {16, 15}) {
        screen::Screen.PixelFormatBits = format;
        tables::BuildColorTables();
        platform::random::Seed(uint32_t(format));
        for (int m = 0; m < banks::RawSlots; ++m)
            for (int i = 0; i < banks::TexturePixels; ++i) banks::RawMaps[m][i] = uint8_t(Rand() % 4 == 0 ? 0 : Rand());
        for (int i = 0; i < banks::TexturePixels; ++i) banks::TextureImages[1][i] = uint16_t(Rand() << 1 ^ Rand());
        for (int i = 0; i < FramePixelCount; ++i) frame.pixels()[i] = uint16_t(Rand() << 1 ^ Rand());
        // Each pixel format starts from the same cloud record, so the two runs do not depend on
        // each other.
        Cloud = particles::StartCloud;
        particles::InitParticleField(1);
        for (int n = 0; n < 160; ++n) {
            platform::random::Seed(uint32_t(format * 1000 + n));
            playback::FrameStep = n % 11 == 5 ? float(Rand() % 10 + 1) : 1.0f;
            // Thirty of every forty frames move on a map, and the other ten settle.
            const int32_t rawMap = n % 40 < 30 ? Rand() % 4 : -1;
            const int32_t background = Rand() % 4 == 0 ? -1 : 0;
            const int32_t periods[] = {200, 500, 300, 7, 0};
            const int32_t period = periods[Rand() % 5];
            const int32_t distances[] = {-1, -1, -1, 3000, 0, INT32_MAX};
            const int32_t distance = distances[Rand() % 6];
            // Every 17 frames the spin rates are set to nonzero values, so the turn is exercised
            // even when the re-seeds leave it still.
            if (n % 17 == 0) Cloud.SA = 0.03f, Cloud.SB = -0.02f, Cloud.SC = 0.01f;

            std::copy(ParticleField, ParticleField + ParticleCount, plainField.begin());
            std::copy(frame.pixels(), frame.pixels() + FramePixelCount, plainPixels.begin());
            // The cloud is saved, advanced by the field's code, then restored so the plain frame
            // starts from the same record. The two results are then compared byte for byte.
            const particles::CloudRecord before = Cloud;
            const uint32_t seed = uint32_t(Rand());
            platform::random::Seed(seed);
            particles::RunParticleField(0, background, rawMap, period, 1, distance);
            const particles::CloudRecord after = Cloud;
            Cloud = before;
            platform::random::Seed(seed);
            plain::Run(plainField.data(), plainPixels.data(), background, rawMap, period, distance);
            const std::string at = "format " + std::to_string(format) + " frame " + std::to_string(n);
            ASSERT_EQ(std::memcmp(&after, &Cloud, sizeof Cloud), 0) << at;
            for (int i = 0; i < ParticleCount; ++i)
                ASSERT_EQ(plain::Bits(ParticleField[i]), plain::Bits(plainField[i])) << at << " particle " << i;
            for (int i = 0; i < FramePixelCount; ++i) ASSERT_EQ(frame.pixels()[i], plainPixels[i]) << at << " pixel " << i;
        }
    }
    screen::Screen.PixelFormatBits = 16;
    tables::BuildColorTables();
}

}  // namespace

// Creates the ParticleFieldForms instances; the TEST_P tests run only through this line.
INSTANTIATE_FOR_EACH_FORM(ParticleFieldForms);
