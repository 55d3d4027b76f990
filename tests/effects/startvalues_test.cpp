#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "effects/kit/clouds.h"
#include "effects/kit/particles.h"
#include "effects/kit/scene3d.h"
#include "effects/kit/water.h"
#include "engine/show.h"

// The programs never call the kit's Reset functions (only tests and benchmarks do), so the state
// an effect first meets must come from the records' definitions. Each check runs in a fresh copy
// of this test program, where no test has reset anything yet.
namespace {

// Runs `check` in a fresh process; the check writes what it finds wrong to stderr and returns
// false, which fails the test with that text.
template <typename Check>
void InFreshProcess(Check check) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(check() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

bool Expect(bool holds, const char* what) {
    if (!holds) std::fprintf(stderr, "wrong at program start: %s\n", what);
    return holds;
}

}  // namespace

TEST(ProgramStart, KitRecordsHoldTheirStartValues) {
    InFreshProcess([] {
        using particles::Cloud;
        using water::Terrain;
        bool ok = true;
        ok &= Expect(Cloud.DZ == 2.0f && Cloud.DY == 1.0f && Cloud.DX == 0.5f, "particle drifts 2, 1, 0.5");
        ok &= Expect(Cloud.Speed == 0.0f && Cloud.SpeedDir == 1, "particle turn speed 0, rising");
        ok &= Expect(Terrain.SquarePhase[0] == 0 && Terrain.SquarePhase[1] == 1000 && Terrain.SquarePhase[2] == 2000,
                     "square phases 0, 1000, 2000");
        ok &= Expect(Terrain.LightPower == 1024.0f && Terrain.ShiftX == -500.0f && Terrain.Eye == 500.0f,
                     "terrain light power, shift and eye");
        ok &= Expect(clouds::SpriteCount == 128 && clouds::SpriteLift == 11.0f && clouds::GhostShown == 0,
                     "sprite count, lift and ghost fan");
        ok &= Expect(scene3d::EnvMapMode == 1 && scene3d::Projection3D.EyeDistance == 4096.0f,
                     "environment mode and eye distance");
        return ok;
    });
}

// "3D-Ball" as a fresh program runs it: the turn speed climbs to 4 and turns back down, and after
// the first re-seed (frame 101 at period 200) the cloud turns.
TEST(ProgramStart, ParticleCloudSpeedsUpAndTurnsWithoutAReset) {
    InFreshProcess([] {
        using particles::Cloud;
        playback::FrameStep = 1.0f;
        particles::InitParticleField(3);
        bool ok = true;
        for (int frame = 1; frame <= 150; ++frame) {
            particles::RunParticleField(0, 0, 2, 200, 1, -1);
            if (frame == 79) ok &= Expect(Cloud.SpeedDir == 1 && Cloud.Speed > 3.9f, "speed near 4 at frame 79");
            if (frame == 81) ok &= Expect(Cloud.SpeedDir == -1, "speed turned down at frame 81");
        }
        ok &= Expect(Cloud.Speed > 0.0f, "speed rising again after the re-seed");
        ok &= Expect(Cloud.A != -0.00628f || Cloud.B != 0.0f || Cloud.C != 0.0f, "cloud turned");
        return ok;
    });
}
