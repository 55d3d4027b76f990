/*
 * Holds the constant per-effect tables indexed by effect id and the hooks of the running effect.
 * It also turns a slide's effect number into a checked id and counts the ids the render table
 * fills.
 */
#include "engine/catalogue.h"

#include "engine/show.h"

namespace catalogue {

// Row n names effect id n; each literal is 15 characters plus its terminator, filling the 16
// bytes.
const char EffectNames[EffectCount][16] = {
    "Fluid          ",  // 0
    "Zoocillo       ",  // 1
    "3D-Back        ",  // 2
    "3D-Ball        ",  // 3
    "RotoWave       ",  // 4
    "Texure Zoomer  ",  // 5
    "Nova           ",  // 6
    "4 State        ",  // 7
    "Transitive     ",  // 8
    "Flying Sprite  ",  // 9
    "3D Spectrum    ",  // 10
    "DeeeZoom       ",  // 11
    "Ghostlye       ",  // 12
    "Spectros       ",  // 13
    "Ghostzoom      ",  // 14
    "Sinus Bob !    ",  // 15
    "GhostLim       ",  // 16
    "Morpheus       ",  // 17
    "GhostLim 2     ",  // 18
    "3D Ghost 1     ",  // 19
    "3D Ghost 2     ",  // 20
    "WormHoll       ",  // 21
    "FlyingKa       ",  // 22
    "VideoMix       ",  // 23
    "Backbump       ",  // 24
    "Multipas       ",  // 25
    "Digital Clock  ",  // 26
};

// Backgrounds, Textures, BumpMaps, RawMaps, BackgroundMovies, TextureMovies, Colors, LightMaps, Objects.
const InputCounts EffectInputCounts[EffectCount] = {
    { 1,  0,  0,  0,  1,  0,  0,  0,  0},  // Fluid
    { 0,  1,  0,  0,  0,  1,  2,  0,  0},  // Zoocillo
    { 2,  6,  6,  0,  2,  6,  6,  6,  1},  // 3D-Back
    { 0,  6,  6,  4,  0,  6,  6,  6,  1},  // 3D-Ball
    { 0,  2,  0,  0,  0,  2,  2,  0,  0},  // RotoWave
    { 0,  6,  0,  0,  0,  6,  3,  0,  0},  // Texure Zoomer
    { 1,  0,  0,  0,  1,  0,  0,  0,  0},  // Nova
    { 2,  4,  0,  0,  2,  4,  2,  0,  0},  // 4 State
    { 2,  1,  0,  0,  2,  1,  0,  0,  0},  // Transitive
    { 2,  5,  0,  0,  2,  5,  2,  0,  0},  // Flying Sprite
    { 0,  5,  0,  0,  0,  5,  2,  0,  0},  // 3D Spectrum
    { 0,  3,  0,  0,  0,  3,  2,  0,  0},  // DeeeZoom
    { 1,  2,  0,  0,  1,  2,  2,  0,  0},  // Ghostlye
    { 0,  1,  0,  0,  0,  1,  2,  0,  0},  // Spectros
    { 0,  5,  0,  0,  0,  5,  2,  0,  0},  // Ghostzoom
    { 0,  1,  0,  0,  0,  1,  2,  0,  0},  // Sinus Bob !
    { 0,  5,  0,  0,  0,  5,  2,  0,  0},  // GhostLim
    { 2,  0,  0,  0,  2,  0,  2,  0,  0},  // Morpheus
    { 1,  9,  0,  0,  1,  9,  2,  0,  0},  // GhostLim 2
    { 2,  6,  6,  0,  2,  6,  2,  6,  1},  // 3D Ghost 1
    { 0,  6,  6,  0,  0,  6,  2,  6,  1},  // 3D Ghost 2
    { 0, 11,  0,  0,  0, 11,  0,  0,  0},  // WormHoll
    { 0, 11,  0,  0,  0, 11,  0,  0,  0},  // FlyingKa
    { 3,  0,  0,  0,  2,  0,  0,  0,  0},  // VideoMix
    { 2,  0,  0,  0,  2,  0,  0,  1,  0},  // Backbump
    { 1, 11,  0,  0,  1, 11,  0,  6,  0},  // Multipas
    { 1,  2,  0,  0,  1,  2,  0,  0,  0},  // Digital Clock
};

namespace {
// Builds, at compile time, a table with every parameter bound of every effect set to one value.
constexpr std::array<std::array<int32_t, 24>, EffectCount> Filled(int32_t value) {
    std::array<std::array<int32_t, 24>, EffectCount> table{};
    for (auto& row : table) row.fill(value);
    return table;
}
}  // namespace

const std::array<std::array<int32_t, 24>, EffectCount> ParamMax = Filled(255);
const std::array<std::array<int32_t, 24>, EffectCount> ParamMin = Filled(0);

// These start as zero and null, the same values Reset restores.
int32_t EffectIdMax = 0;
EffectHook RenderHook = nullptr;
EffectHook InitHook = nullptr;
EffectHook LeaveHook = nullptr;

// Counts the leading non-null render entries, stopping at the first null or after all 28 slots,
// and returns one less: 28 filled slots give 27, the empty slot's id, and a null first entry gives
// -1.
int32_t CountEffectIds() {
    int filled = 0;
    while (filled < HookSlots && EffectRenderTable[filled] != nullptr) ++filled;
    return filled - 1;
}

// Both the number and the mapped id are checked: number 60 gives -1 without reading the map, a map
// entry of 27 passes as the empty hook slot, and an entry of 28 or -2 gives -1.
int EffectIdOfNumber(int32_t effectNumber) {
    if (effectNumber < 0 || effectNumber >= show::EffectNumberCount) return -1;
    const int32_t id = show::EffectNumberMap[effectNumber];
    return (id >= 0 && id <= EffectCount) ? id : -1;
}

// Clears only the running state; the name, input and bound tables are constant, and the hook
// tables are left as they are.
void Reset() {
    EffectIdMax = 0;
    RenderHook = nullptr;
    InitHook = nullptr;
    LeaveHook = nullptr;
}

}  // namespace catalogue
