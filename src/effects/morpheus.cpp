// "Morpheus" (effect id 17): background 0 dissolves into flying pixels that gather, in one of 16
// patterns, into background 1; optionally softened and with an oscilloscope over it.
#include "effects/morpheus.h"

#include "effects/effects.h"
#include "effects/kit/kernels.h"
#include "effects/kit/labels.h"
#include "effects/kit/morph.h"
#include "effects/kit/overlays.h"
#include "engine/show.h"
#include "engine/soundanalysis.h"

namespace morpheus {

int32_t BuiltType, BuiltPersistance, BuiltParam;
int32_t FrameCounter;

void Reset() {
    BuiltType = BuiltPersistance = BuiltParam = 0;
    FrameCounter = 0;
}

}  // namespace morpheus

namespace {

struct MorphShape {
    int type, persistance, param;
};

MorphShape ShapeParams() {
    return {ParamLabelInt(0, "Type", 16, 0, false, true, false, false),
            ParamLabelInt(1, "Persistance", 256, 0, true, true, false, false),
            ParamLabelInt(2, "Param", 256, 0, false, true, false, false)};
}

}  // namespace

void FxMorpheusInit() {
    const MorphShape shape = ShapeParams();
    InitPixelMorph(shape.type, shape.persistance, shape.param);
    auto& scope = analysis::ScopeSettings;
    scope.ScopeWidth = 512;
    scope.ScopeAmplitude = 192;
    scope.ScopeColor = show::SlideColors[playback::CurrentSlide][0];
    scope.ScopeAngle = 0;
    scope.ScopeX = 64;
    scope.ScopeY = 240;
}

void FxMorpheusRender() {
    const MorphShape shape = ShapeParams();
    const int fixedSpeed = ParamLabelInt(3, "Rnd Speed", 4096, 0, true, true, false, false);
    ParamLabelInt(4, "Blur Time", 1024, 0, true, true, false, false);
    const int blur = ParamLabelInt(5, "Blur", 256, 0, true, true, false, false);
    const int speed = ParamLabelInt(6, "Speed", 256, 128, true, true, false, false);
    const int points = ParamLabelInt(7, "NbrPoint", 100, 0, false, true, false, false);
    const int step = ParamLabelInt(8, "Step", 64, 0, true, true, false, false);
    const int32_t count = points * 3072;  // NbrPoint percent of the 307,200 points
    int32_t stride = step + 1;

    // A changed pattern, delay or size rebuilds the records in the block already held, so a
    // parameter that a sensor moves every frame costs a rebuild, never a new allocation.
    using namespace morpheus;
    if (shape.type != BuiltType || shape.persistance != BuiltPersistance || shape.param != BuiltParam) {
        BuiltType = shape.type, BuiltPersistance = shape.persistance, BuiltParam = shape.param;
        InitPixelMorph(shape.type, shape.persistance, shape.param);
        stride = 0;
    }
    FrameCounter = int32_t(uint32_t(FrameCounter) + 1u);

    const bool done = StepPixelMorph(-1, 0, 0, 0, speed, count, stride, fixedSpeed);
    if (blur == 1) {
        if (!done) SmoothFrame();
    } else if (blur >= 2) {
        if (int64_t(uint32_t(FrameCounter)) % blur == 1) SmoothFrame();
    }

    if (ParamLabelInt(9, "Osc", 1, 0, false, true, false, false) == 1) {
        auto& scope = analysis::ScopeSettings;
        scope.ScopeY = ParamLabelInt(10, "Osc Y", 480, 0, false, true, false, false);
        scope.ScopeColor = show::SlideColors[playback::CurrentSlide][0];
        DrawScope();
    }
}

// The release hook frees the records; the next select builds them again.
void FxMorpheusLeave() { FreePixelMorph(); }
