#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "effects/kit/lanes.h"
#include "eachform.h"  // a form printed by its name

// The form the processor check picks, where the run says which it expects: the runs under an
// emulated baseline processor and an emulated AVX2 one (make emu-test) name it.
TEST(Lanes, ProcessorCheckPicksTheExpectedForm) {
    const char* expected = std::getenv("LIVESTAGE_EXPECTED_LANES");
    if (expected == nullptr) GTEST_SKIP() << "LIVESTAGE_EXPECTED_LANES not set";
    EXPECT_STREQ(lanes::Name(lanes::Widest()), expected);
    EXPECT_EQ(lanes::Active, lanes::Widest());
}

TEST(Lanes, UseHoldsTheFormToWhatTheProcessorRuns) {
    for (const lanes::Form form : lanes::Forms) {
        const lanes::Form set = std::min(form, lanes::Widest());
        EXPECT_EQ(lanes::Use(form), set) << lanes::Name(form);
        EXPECT_EQ(lanes::Active, set) << lanes::Name(form);
    }
    lanes::Reset();
    EXPECT_EQ(lanes::Active, lanes::Widest());
}
