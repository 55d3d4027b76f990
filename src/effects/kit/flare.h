#pragma once
#include <cstdint>

// The lens flare: a sun with rays, glow discs and rings, and a chain of up to 19 flare elements
// strung along the line from the sun through the frame centre, laid over whatever FramePixels
// holds. The glow is computed only at the corners of a grid of square blocks and spread over each
// block by interpolation, so the block step trades quality for speed.
namespace flare {

// Distances between two frame points, entry [b + 1000][a + 1000] = sqrt(a^2 + b^2) for whole a, b
// from -1000 to 998 (the last column is padding). Built once at start-up (16 MB).
constexpr int DistanceLow = -1000;
constexpr int DistanceHigh = 998;
constexpr int DistanceRows = 1999;
constexpr int DistanceColumns = 2000;
extern float DistanceTable[DistanceRows][DistanceColumns];
// The rays' angle at each offset (a, b) of the distance table, entry [|b|][a + 1000] =
// acos(a / (distance + 0.0001)) in single precision, the value the rays take of it (8 MB).
constexpr int RayAngleRows = 1 - DistanceLow;
extern float RayAngleTable[RayAngleRows][DistanceColumns];

struct FlareColor {
    float r, g, b;  // 0..1, a little more where a slot is given 256
};
constexpr int FlareColorSlots = 5;
// The colour of each glow stage: 0 the core, 1 the inner disc, 2 the sun, 3 the halo, 4 the ring.
extern FlareColor FlareColors[FlareColorSlots];
// The slots' start-up values and the colours position mode 2 fades them to over 254 frames.
extern const FlareColor FlareStartColors[FlareColorSlots];
extern const FlareColor FlareFadeTargets[FlareColorSlots];
extern int32_t FlareFadeCount;  // frames of that fade done, 0..254

constexpr int FlareElementCount = 19;
struct FlareElementRecord {
    float r, g, b;     // 0..1
    int32_t radius;    // pixels
    int32_t x, y;      // frame position of the centre
    int32_t kind;      // 1 disc, 2 soft-rimmed disc, 3 ring, 4 thin ring
};
extern FlareElementRecord FlareElements[FlareElementCount];

struct FlareLightRecord {
    int32_t LightX, LightY;  // the sun's frame position
    int32_t Size;            // the glow's size; the radii are fractions of it
};
extern FlareLightRecord FlareLight;
extern float FlareAngle;       // radians; drives the light's path in position modes 0 and 2
extern float FlareRay;         // the ray factor of the last corner computed with sun light
extern int32_t FlareBlockSize; // the block step of the last frame

// The glow value 0..256 at each block corner, red, green and blue. A corner's entry is
// Y * 640 / s + (1 + s) / s - s + (k + 1) s for the k-th corner of row Y at block step s: the
// corner one block left is s entries before, the one a block up 640 entries before.
constexpr int GlowMapEntries = 640 * 480;
extern int32_t GlowMaps[3][GlowMapEntries];

// Start-up values of everything but the distance table: maps cleared, colour slots at their
// start, no fade done, Size 0, the light at (20, 100) and the elements laid out for it.
void Reset();
// Fills DistanceTable and RayAngleTable.
void BuildDistanceTable();

// The distance between two frame points whose difference is (a, b): from the table inside its
// range, computed the same way outside it, so every offset gives the table's value.
inline float Distance(int32_t a, int32_t b);
float DistanceOutsideTable(int32_t a, int32_t b);

inline float Distance(int32_t a, int32_t b) {
    const uint32_t column = uint32_t(a - DistanceLow), row = uint32_t(b - DistanceLow);
    if (column < uint32_t(DistanceRows) && row < uint32_t(DistanceRows)) return DistanceTable[row][column];
    return DistanceOutsideTable(a, b);
}

}  // namespace flare

// Slot 0..4 takes the colour (r, g, b) / 255; other slots are ignored.
void SetFlareColor(int32_t slot, int32_t r, int32_t g, int32_t b);

// Places the 19 elements on the line from the light (lightX, lightY) through the centre of a
// width x height frame, with radii in proportion to size.
void LayoutFlare(int32_t width, int32_t lightX, int32_t lightY, int32_t height, int32_t size);

// One frame of the flare over FramePixels. positionMode: 0 the sun circles and grows a step a
// frame, 1 it stands at (x + 320, y + 200) with the given size, 2 as 0 while the colours fade to
// their targets, any other value keeps the last light. blockStep (below 1 taken as 1) is the
// side of the blocks; rayType 0..3 picks the rays (other values repeat the last ray factor);
// `elements` of the 19 flare elements are drawn.
void RenderLensFlare(int32_t positionMode, int32_t x, int32_t y, int32_t size, int32_t blockStep, int32_t rayType,
                     int32_t elements);

// The same frame computed corner by corner over the whole grid, without the per-row bounds that
// let RenderLensFlare skip corners no light reaches: the form the fast one is checked against.
void RenderLensFlarePlain(int32_t positionMode, int32_t x, int32_t y, int32_t size, int32_t blockStep,
                          int32_t rayType, int32_t elements);
