#pragma once
#include <gtest/gtest.h>

#include <string>

#include "effectkit.h"
#include "effects/kit/labels.h"
#include "engine/catalogue.h"
#include "engine/show.h"

// What every effect test needs whatever it draws: the tables and the kit as start-up leaves them,
// slide 0's parameters set by value and scale, the catalogue's hooks called by effect id, and the
// labels the effect wrote read back.
struct EffectFixture : ::testing::Test {
    static void BuildTables() { effectkit::BuildTables(); }
    static void ResetKit() { effectkit::ResetKit(); }
    static void PatternTextures() { effectkit::PatternTextures(); }
    static void Param(int i, int v, int s = 5) {
        show::ParamValue[0][i] = v;
        show::ParamScale[0][i] = s;
    }
    // Every parameter of slide 0 at value v and scale s.
    static void Params(int v, int s) {
        for (int i = 0; i < show::ParamCount; ++i) Param(i, v, s);
    }
    static void Init(int id) { catalogue::EffectInitTable[id](); }
    static void Render(int id) { catalogue::EffectRenderTable[id](); }
    static void Leave(int id) { catalogue::EffectLeaveTable[id](); }
    static std::string Label(int i) { return labels::ParamLabels[i]; }
};
