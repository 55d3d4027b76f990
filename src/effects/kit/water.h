#pragma once
#include <cstdint>

#include "effects/kit/lanes.h"

// The water terrain: a rippling height field (two pages of 640 x 1000 heights) that shapes a
// textured triangle mesh, either a flat landscape flown over ("FlyingKa") or the inside of a tube
// flown through ("WormHoll"). Each frame the water is stepped, the mesh takes its heights, is
// turned and projected, and its faces are drawn back to front with depth shading; rotating
// sprites ride on some vertices. The flat landscape also carries raised plateaus and three
// growing translucent squares.
namespace water {

// The static height block shared by the terrain's two pages and the fluid ripples' two pages.
// Page p of the terrain begins at entry PageEntries * p.
constexpr int PageColumns = 640;
constexpr int PageRows = 1000;
constexpr int PageEntries = PageColumns * PageRows;
constexpr int BlockEntries = 2 * PageEntries;
// Aligned to cache lines, so every row of a page begins on one.
alignas(64) extern int32_t HeightBlock[BlockEntries];

constexpr int MeshRecords = 30100;
constexpr int GridCells = 4996;                 // 16 cells a row, the rows wrapping over the first ones
constexpr int VertexCount = GridCells * 6;      // 29,976: the grid; the three squares follow
constexpr int ProjectedVertices = VertexCount + 18;
constexpr int FaceRecords = 10002;
constexpr int StartZ = 199900;

struct TerrainVertex {
    float X, Y, Z;               // mesh position; Y grows downward on the screen
    float ViewX, ViewY, Depth;   // the last projection
    int32_t DrawU, DrawV;        // texture coordinates used for drawing
    int32_t BaseU, BaseV;        // texture coordinates given by the mesh builder
    int32_t ScreenX, ScreenY;    // relative to the screen centre
    int32_t Lift;                // 0..327: how far a sprite on this vertex floats above it
    int32_t Visible;             // 1 or -1
    float Angle, Spin;           // the sprite's angle in radians and its turn per frame
};

// Type 0: texture 9 with scrolling coordinates; 1: texture 8 lit by light map 0; 2: texture 7
// blended with the frame at Level.
struct TerrainFace {
    int32_t P0, P1, P2;
    int32_t Level;
    int32_t Type;
};

// The mesh, held from InitWaterTerrain to FreeWaterTerrain (null otherwise, and after a failed
// allocation, in which case nothing is built or drawn).
extern TerrainVertex* TerrainMesh;
// Kept for the whole run and never cleared: the plateaus' lit faces stay lit in later uses.
extern TerrainFace TerrainFaces[FaceRecords];

struct TerrainStateRecord {
    int32_t Mode;            // 0 flat, 1 tube
    int32_t Page;            // the page written this frame
    uint32_t Z;              // travel position, modulo 2^32
    float AngleB, AngleC;    // turn angles in radians (the first angle is always 0)
    float ShiftX, ShiftY;
    float Eye;
    float FocalX, FocalY;
    float LightPower;
    int32_t TexScrollU, TexScrollV;  // scroll sums, kept modulo 256 (the same picture)
    int32_t SquarePhase[3];          // 0..7750 in steps of 250
};
extern TerrainStateRecord Terrain;

// With PlainFaceOrder set, DrawTerrainFaces fills every face back to front, the reference its
// front-to-back drawing of opaque faces must match pixel for pixel. For tests and benchmarks.
extern bool PlainFaceOrder;

// Test hook: while set, the mesh allocation of InitWaterTerrain fails.
extern bool RefuseMeshAllocation;

// One damped wave step over the entries First..Last of page n from page o (pages of 640-entry
// rows): each entry becomes e - (e >> Damping) with e = (the sum of its eight neighbours in o >> 2)
// minus its own value, all in wrapping 32-bit arithmetic. Shared by the terrain and the ripples.
// Written over unsigned lanes with a fixed count so the compiler makes it vector code (n and o
// never overlap).
template <long Count, int Damping>
[[gnu::always_inline]] inline void StepHeightsSpan(uint32_t* __restrict out, const uint32_t* __restrict row) {
    const uint32_t* above = row - PageColumns;
    const uint32_t* below = row + PageColumns;
    for (long i = 0; i < Count; ++i) {
        const uint32_t s = above[i - 1] + above[i] + above[i + 1] + row[i - 1] + row[i + 1] + below[i - 1] + below[i] +
                           below[i + 1];
        const uint32_t e = uint32_t(int32_t(s) >> 2) - out[i];
        out[i] = e - uint32_t(int32_t(e) >> Damping);
    }
}

template <int First, int Last, int Damping>
[[gnu::always_inline]] inline void StepHeightsBody(int32_t* __restrict n, const int32_t* __restrict o) {
    StepHeightsSpan<long(Last) - First + 1, Damping>(reinterpret_cast<uint32_t*>(n) + First,
                                                      reinterpret_cast<const uint32_t*>(o) + First);
}

// The same step a row at a time, asking for the lines a few rows ahead of both pages before each
// row: within a frame the pages come in cold, and the processor's own prefetching stops at every
// 4 KB memory page. The rows start on cache lines, so no wide load of a row's own entries or store
// splits across two lines. The heights are those of StepHeightsBody.
template <int First, int Last, int Damping>
[[gnu::always_inline]] inline void StepHeightsStreamed(int32_t* __restrict n, const int32_t* __restrict o) {
    constexpr long Count = long(Last) - First + 1;
    constexpr long Span = PageColumns;
    constexpr long ToRow = (PageColumns - First % PageColumns) % PageColumns;
    constexpr long Lead = ToRow < Count ? ToRow : Count;  // up to the first row start
    constexpr long Rest = Count - Lead;
    constexpr long Ahead = 4 * PageColumns;  // entries past the row's lower neighbour
    constexpr long LineEntries = 64 / sizeof(uint32_t);
    uint32_t* out = reinterpret_cast<uint32_t*>(n) + First;
    const uint32_t* row = reinterpret_cast<const uint32_t*>(o) + First;
    StepHeightsSpan<Lead, Damping>(out, row);
    out += Lead;
    row += Lead;
    for (long c = 0; c < Rest / Span; ++c, out += Span, row += Span) {
        // Only lines of the stepped entries and their lower neighbours are asked for.
        const long left = Rest - c * Span;
        for (long k = 0; k < Span && Ahead + k < left; k += LineEntries) {
            __builtin_prefetch(row + PageColumns + Ahead + k, 0, 3);
            __builtin_prefetch(out + Ahead + k, 1, 3);
        }
        StepHeightsSpan<Span, Damping>(out, row);
    }
    StepHeightsSpan<Rest % Span, Damping>(out, row);
}

// The portable step: the plain form the wider builds are held to.
template <int First, int Last, int Damping>
void StepHeights(int32_t* __restrict n, const int32_t* __restrict o) {
    StepHeightsBody<First, Last, Damping>(n, o);
}

// The wave step built portable, for AVX2 and for AVX-512: the step is bound by its arithmetic more
// than by memory, and the wider registers take two and four times the entries an instruction. All
// three give the same heights.
#if defined(__x86_64__)
template <int First, int Last, int Damping>
[[LANES_AVX2]] void StepHeightsAvx2(int32_t* __restrict n, const int32_t* __restrict o) {
    StepHeightsStreamed<First, Last, Damping>(n, o);
}
template <int First, int Last, int Damping>
[[LANES_AVX512]] void StepHeightsAvx512(int32_t* __restrict n, const int32_t* __restrict o) {
    StepHeightsStreamed<First, Last, Damping>(n, o);
}
#endif

// StepHeights in the form lanes::Active names.
template <int First, int Last, int Damping>
void StepHeightsWidest(int32_t* __restrict n, const int32_t* __restrict o) {
#if defined(__x86_64__)
    switch (lanes::Active) {
        case lanes::Form::Avx512: StepHeightsAvx512<First, Last, Damping>(n, o); return;
        case lanes::Form::Avx2: StepHeightsAvx2<First, Last, Damping>(n, o); return;
        case lanes::Form::Portable: break;
    }
#endif
    StepHeights<First, Last, Damping>(n, o);
}

// Releases the mesh and puts the state back to its start-up values, for tests. DivTable is left
// as it is.
void Reset();

}  // namespace water

// Select hook body of "FlyingKa" (mode 0, flat) and "WormHoll" (mode 1, tube). Rebuilds DivTable
// with the factor 256 for the rest of the run.
void InitWaterTerrain(int32_t mode);
// One frame into FramePixels.
void RenderWaterTerrain(int32_t scrollU, int32_t scrollV, int32_t height, float speed, float turnB, float turnC,
                        float perspX, float perspY, float lightPower, uint8_t animate);
// Release hook of both effects: frees the mesh and darkens FramePixels one fade step.
void FreeWaterTerrain();

// The steps of a frame, for tests and benchmarks.
void StepWater(int32_t page);
void AddWaterDrop(int32_t x, int32_t y, int32_t radius, int32_t depth, int32_t page);
void ApplyWaterHeights(int32_t page);
void BuildFlatTerrain();
void BuildTunnelTerrain();
void BuildTerrainCell(int32_t vertex, int32_t anchor, int32_t y, int32_t size);
void PlaceFloatingQuad(int32_t vertex, int32_t height);
void ProjectTerrain();
// ApplyWaterHeights and then ProjectTerrain for the tube, whose grid vertices stand on 17 x 164
// distinct corners: each corner is lifted and projected once and handed to its vertices. The
// mesh ends as those two calls leave it, given the vertices the tube's builder placed.
void ApplyAndProjectTube(int32_t page);
void DrawTerrainFaces(int32_t first, int32_t end);
void DrawTerrainSprite(int32_t size, int32_t x, int32_t y, int32_t texture, float angle);
void DrawVertexSprite(int32_t vertex, int32_t phase);
