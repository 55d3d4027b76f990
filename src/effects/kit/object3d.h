#pragma once
#include <cstdint>

// What the four 3D object effects share: loading the slide's scene in the select hooks, the
// ObjectLoaded flag, the per-frame guard, the materials set by a mode parameter and the release.
namespace object3d {

// 1 while a scene loaded by one of the 3D select hooks is held.
extern uint8_t ObjectLoaded;
// The scene file path formed by the last select hook.
extern char ScenePath[256];

// The default scene; the file layer finds "Data\objet.bin" whatever the case.
constexpr const char* DefaultScene = "data\\objet.bin";

// Loads the slide's first 3D object ("scenes\name.3D" gives "scenes\name.bin"), or the default
// scene when the slide names none or a scene is still held; after a default load the slide names
// the default scene. With dotLimit200 a name whose '.' stands at index 200 or later does not load.
// A name that would not fit ScenePath does not load. Sets ObjectLoaded on success.
bool LoadSlideScene(bool dotLimit200);

// True when the per-frame hook may draw the scene: the slide names an object and one is loaded.
bool SceneReady();

// Materials 1..6 for mode m: material k gets texture, bump and light map k - 1, draw mode m + 1,
// and as transparency the slide's colour k - 1 for modes 3 and 4 (wireframe, dots), else transp.
void SetModeMaterials(int32_t mode, int32_t transp);

// The release hook: frees the scene when one is held. Safe without a select hook and twice.
void ReleaseObject();

// The label of a mode 0..5 from a six-name table; other values leave the label as it is.
void ModeLabel(int param, int32_t mode, const char* const names[6]);

// Parameter `param` of the current slide by the integer rule of ParamLabelInt, without a label.
int32_t ParamInt(int param, int32_t factor, int32_t offset, bool useScale);

void Reset();

}  // namespace object3d
