// "3D Ghost 2" (effect id 20): the slide's 3D scene drawn over the previous frame, which is
// smoothed and streamed through the wave map with spectrum bars, so the object leaves zooming
// trails; a sprite sits in the middle.
#include <cstdio>

#include "effects/effects.h"
#include "effects/kit/kernels.h"
#include "effects/kit/labels.h"
#include "effects/kit/object3d.h"
#include "effects/kit/overlays.h"
#include "effects/kit/remap.h"
#include "effects/kit/scene3d.h"
#include "effects/kit/sprites.h"
#include "engine/playback.h"
#include "engine/show.h"
#include "engine/soundanalysis.h"

namespace {

const char* const ModeNames[6] = {"Mode:Normal", "Mode:Double", "Mode:Flare", "Mode:Line", "Mode:Dots", "Mode:Transp"};

}  // namespace

// Builds the wave map for the current ZoomType but leaves LastWaveKind alone, so Render rebuilds
// it once if the stored kind differs.
void FxGhost3D2Init() {
    object3d::LoadSlideScene(false);
    BuildWaveMap(ParamLabelInt(11, "ZoomType", 6, 0, false, true, false, false));
}

// Only the 3D part waits for the scene; smoothing, bars, remap and sprite run on every frame, even
// before a scene is ready.
void FxGhost3D2Render() {
    const int cs = playback::CurrentSlide;
    if (object3d::SceneReady()) {
        ParamLabelInt(0, "Scale Obj X", 256, 0, true, true, false, true);
        ParamLabelInt(1, "Scale Obj Y", 256, 0, true, true, false, true);
        ParamLabelInt(2, "Scale Obj Z", 256, 0, true, true, false, true);
        const int32_t zoom = ParamLabelInt(3, "Zoom", 5000, 0, true, true, false, true);
        const int32_t lightPower = ParamLabelInt(4, "Light Power", 5000, 0, true, true, false, true);
        const int32_t lightType = ParamLabelInt(5, "Light Type", 7, 0, false, true, false, false);
        ParamLabelInt(6, "Transp", 31, 0, false, true, false, true);
        // The label is chosen in five steps, the drawing in six, so the two can name different modes.
        const int32_t mode = ParamLabelInt(7, "Mode", 6, 0, false, true, false, false);
        // With a stored value of 128 the label index is 640 / 255 = 2, Mode:Flare, and at 255 it
        // is 5, Mode:Transp.
        object3d::ModeLabel(7, show::ParamValue[cs][7] * 5 / 255, ModeNames);
        const int32_t transparence = ParamLabelInt(8, "Transparence", 31, 0, false, true, false, false);
        object3d::SetModeMaterials(mode, transparence);
        scene3d::SetCamera3D(0, 0, zoom, 0, 0, 0);
        scene3d::SetLight3D(0.0f, 0.0f, float(lightPower), lightType);
        // Recomputed each frame from the current FrameStep: FrameStep 2 gives a = 8 and b = 4.
        const int32_t a = fx::TruncateToInt(4.0 * playback::FrameStep);
        const int32_t b = fx::TruncateToInt(2.0 * playback::FrameStep);
        scene3d::MoveObject3D(0, 0, 0, 0, a, b, a);
        scene3d::MoveObject3D(1, 0, 0, 0, -a, a, a);
        scene3d::MoveObject3D(2, 0, 0, 0, -a, -a, -a);
        scene3d::PlaceObjects3D(0, 0, 0, 6, -6, 6);
        scene3d::RenderScene3D(-1, 4096.0f, 4096.0f, 4096.0f, 4096.0f);
    }
    // Smoothing follows the 3D drawing, so the new object is softened together with the older
    // picture before the bars go on.
    SmoothFrame();
    analysis::ScopeSettings.BarScheme = ParamLabelInt(9, "Color FFT", 27, 0, false, true, false, false);
    const int32_t blackSet = fx::BlackSwitch(10);
    const int32_t zoomType = ParamLabelInt(11, "ZoomType", 6, 0, false, true, false, false);
    // This effect's own slot in the shared table, so the wave map is rebuilt only when ZoomType
    // changes, not on every frame.
    int32_t& lastKind = remap::LastWaveKind[remap::Ghost3D2Waves];
    if (zoomType != lastKind) {
        BuildWaveMap(zoomType);
        lastKind = zoomType;
    }
    // Scheme 27 and above draws no bars; the scheme is stored before this test either way.
    if (analysis::ScopeSettings.BarScheme < 27) DrawSpectrumBars();
    GatherRemap();
    // A fixed sprite: frame centre, size 200, texture 3, angle 64, blend 16.
    sprites::DrawSprite(320, 240, 200, blackSet, 3, 64, 16, 20);
}

void FxGhost3D2Leave() { object3d::ReleaseObject(); }
