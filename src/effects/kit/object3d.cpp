/*
 * Holds what the 3D object effects share: LoadSlideScene sets ObjectLoaded, SceneReady gates
 * drawing on that flag and the slide's name, and ReleaseObject frees the scene and clears the
 * flag.
 */
#include "effects/kit/object3d.h"

#include <cstdio>
#include <cstring>

#include "effects/kit/labels.h"
#include "effects/kit/scene3d.h"
#include "engine/playback.h"
#include "engine/show.h"

namespace object3d {

uint8_t ObjectLoaded = 0;
char ScenePath[256];

bool LoadSlideScene(bool dotLimit200) {
    char* name = show::SlideObjectNames[playback::CurrentSlide][0];
    bool loaded;
    // A held scene or an empty name falls to the default scene, whose name is then written into
    // the slide so SceneReady passes.
    if (name[0] != '\0' && ObjectLoaded == 0) {
        loaded = scene3d::SceneFileName(name, dotLimit200 ? 200 : -1, ScenePath, sizeof ScenePath) &&
                 scene3d::LoadScene3D(ScenePath);
    } else {
        loaded = scene3d::LoadScene3D(DefaultScene);
        if (loaded) std::snprintf(name, show::NameBytes, "%s", DefaultScene);
    }
    if (loaded) ObjectLoaded = 1;
    return loaded;
}

bool SceneReady() { return show::SlideObjectNames[playback::CurrentSlide][0][0] != '\0' && ObjectLoaded == 1; }

void SetModeMaterials(int32_t mode, int32_t transp) {
    const uint16_t* colours = show::SlideColors[playback::CurrentSlide];
    for (int k = 1; k <= 6; ++k) {
        const int32_t t = (mode == 3 || mode == 4) ? colours[k - 1] : transp;
        scene3d::SetMaterial3D(k, t, k - 1, k - 1, k - 1, 0, 0, 0, 0, 0, 0, mode + 1);
    }
}

void ReleaseObject() {
    if (ObjectLoaded == 1) {
        scene3d::FreeScene3D();
        ObjectLoaded = 0;
    }
}

void ModeLabel(int param, int32_t mode, const char* const names[6]) {
    if (mode >= 0 && mode <= 5) std::snprintf(labels::ParamLabels[param], labels::LabelBytes, "%s", names[mode]);
}

int32_t ParamInt(int param, int32_t factor, int32_t offset, bool useScale) {
    const int cs = playback::CurrentSlide;
    int32_t p = (show::ParamValue[cs][param] - offset) * factor;
    if (useScale) {
        const int32_t scale = show::ParamScale[cs][param] & 7;
        // Scale 5 keeps p, each step above doubles it and each below halves it: value 200, factor
        // 255 and offset 0 give 200 at scale 5, 800 at 7 and 50 at 3.
        p = scale >= 5 ? p * (1 << (scale - 5)) : p >> (5 - scale);
    }
    return p / 255;
}

void Reset() {
    ObjectLoaded = 0;
    ScenePath[0] = '\0';
}

}  // namespace object3d
