#pragma once
#include <array>
#include <cstdint>

// The constant catalogue of the 27 effects by effect id: names, the three hooks, the media inputs
// each uses and the bounds of its parameters; and the hooks of the running effect.
namespace catalogue {

using EffectHook = void (*)();

constexpr int EffectCount = 27;
constexpr int HookSlots = 28;  // slot 27 is the empty slot

// Media inputs, in the order of InputCounts.
enum Input {
    Backgrounds = 0, Textures, BumpMaps, RawMaps, BackgroundMovies, TextureMovies, Colors, LightMaps, Objects,
    InputKinds
};
using InputCounts = int32_t[InputKinds];

extern const char EffectNames[EffectCount][16];  // blank-padded to 15 characters
// The hook tables sit with the effects they list. They never change while the program runs;
// tests swap in recording hooks.
extern EffectHook EffectRenderTable[HookSlots];
extern EffectHook EffectInitTable[HookSlots];
extern EffectHook EffectLeaveTable[HookSlots];
extern const InputCounts EffectInputCounts[EffectCount];
extern const std::array<std::array<int32_t, 24>, EffectCount> ParamMax;  // 255 everywhere
extern const std::array<std::array<int32_t, 24>, EffectCount> ParamMin;  // 0 everywhere

// The last valid effect id, counted from the render table at start-up.
extern int32_t EffectIdMax;
int32_t CountEffectIds();

// The running effect's hooks.
extern EffectHook RenderHook;
extern EffectHook InitHook;
extern EffectHook LeaveHook;

// The effect id a slide's effect number plays: -1 for an empty slide, and also for a number
// outside 0..49 or a map entry outside 0..27 (both only possible from a damaged file), so no
// caller indexes outside the map or the catalogue. 27 is the empty hook slot.
int EffectIdOfNumber(int32_t effectNumber);

void Reset();

}  // namespace catalogue

// The per-frame hook of an empty slide: a black frame.
void BlankEffect();
// The empty operation, for every hook slot an effect does not need.
void NoOp();
