#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "effects/digitalclock.h"
#include "effects/kit/clouds.h"
#include "effects/kit/flare.h"
#include "effects/kit/fluidripples.h"
#include "effects/kit/lanes.h"
#include "effects/kit/morph.h"
#include "effects/kit/object3d.h"
#include "effects/kit/particles.h"
#include "effects/kit/scene3d.h"
#include "effects/kit/water.h"
#include "effects/morpheus.h"
#include "effects/spectrumstate.h"
#include "effectruns.h"
#include "engine/screen.h"
#include "platform/random/random.h"

namespace {

constexpr int Pixels = 640 * 480;
constexpr int FramesCompared = 4;

// What the effects carry from one run to the next back at its start, and the random sequence
// too, so that each form's run starts from the same state.
void FreshStart() {
    platform::random::Seed(1);
    clouds::Reset();
    digitalclock::Reset();
    flare::Reset();
    fourstate::Reset();
    morph::Reset();
    morpheus::Reset();
    object3d::Reset();
    particles::Reset();
    ripples::Reset();
    scene3d::Reset();
    spectros::Reset();
    transitive::Reset();
    videomix::Reset();
    water::Reset();
}

struct EffectForms : ::testing::TestWithParam<effectruns::EffectCase> {
    void TearDown() override { lanes::Reset(); }
};

std::string CaseName(const ::testing::TestParamInfo<effectruns::EffectCase>& info) {
    std::string name = info.param.name;
    std::replace(name.begin(), name.end(), '/', '_');
    name.erase(std::remove(name.begin(), name.end(), ':'), name.end());
    return name;
}

}  // namespace

namespace effectruns {
// A case shows as its benchmark's name in failure messages.
void PrintTo(const EffectCase& c, std::ostream* out) { *out << c.name; }
}  // namespace effectruns

// Every effect at its benchmark's typical and dearest settings, with sound, drawn for a few frames
// in each form the processor runs: the frames of the portable form, pixel for pixel.
TEST_P(EffectForms, EveryFormDrawsThePortableFrames) {
    std::vector<std::vector<uint16_t>> portable;
    for (const lanes::Form form : lanes::Forms) {
        if (form > lanes::Widest()) continue;
        lanes::Use(form);
        FreshStart();
        const std::unique_ptr<effectruns::EffectRun> run = GetParam().start();
        for (int n = 0; n < FramesCompared; ++n) {
            run->Frame();
            const uint16_t* pixels = screen::FramePixels;
            if (form == lanes::Form::Portable) {
                portable.emplace_back(pixels, pixels + Pixels);
                continue;
            }
            const auto differ = std::mismatch(portable[n].begin(), portable[n].end(), pixels);
            ASSERT_TRUE(differ.first == portable[n].end())
                << lanes::Name(form) << ", frame " << n << ": first different pixel "
                << (differ.first - portable[n].begin());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Effects, EffectForms, ::testing::ValuesIn(effectruns::AllEffectCases()), CaseName);
