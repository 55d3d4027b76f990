#include "effects/kit/raster.h"

#include <algorithm>
#include <cassert>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include <cstring>
#include <utility>

// AddressSanitizer's builds can tell whether a whole region of memory is there to be used.
#if defined(__SANITIZE_ADDRESS__)
#define RASTER_ADDRESS_CHECKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RASTER_ADDRESS_CHECKS 1
#endif
#endif
#if defined(RASTER_ADDRESS_CHECKS)
#include <sanitizer/asan_interface.h>
#endif

#include "effects/kit/colortables.h"
#include "effects/kit/lanes.h"
#include "effects/kit/lanevectors.h"
#include "effects/kit/rendertables.h"
#include "engine/banks.h"

namespace raster {

RasterRecord RasterState = {
    .Vertices = {},
    .EdgeStart = {},
    .EdgeEnd = {},
    .EdgeLeftX = {}, .EdgeLeftU = {}, .EdgeLeftV = {}, .EdgeLeftMapU = {}, .EdgeLeftMapV = {},
    .EdgeRightX = {}, .EdgeRightU = {}, .EdgeRightV = {}, .EdgeRightMapU = {}, .EdgeRightMapV = {},
    .SpanEnd = nullptr,
    .StepU = 0, .StepV = 0, .StepMapU = 0, .StepMapV = 0,
    .RasterTarget = nullptr,
    .RasterTexture = banks::TextureImages[0],
    .RasterLightMap = banks::LightMaps[0],
    .RasterBumpMap = banks::BumpMaps[0],
    .SrcLevel = 0, .DstLevel = 0, .ShadeLevel = 0, .OutLevel = 0,
};

bool PlainSpans = false;

namespace {

using namespace lanes::vectors;

// What a filler reads and how it writes a pixel.
enum class Texel {
    Blend,         // texture pair, texel 0 transparent, blended, shaded at OutLevel
    BlendBright,   // texture pair, blended, shaded at 10
    Shaded,        // texture pair, shaded at ShadeLevel
    Lit,           // map-pair texel, light at the texture pair
    BumpLit,       // map-pair texel, light at the bump-displaced texture pair
    BumpLitBlend,  // as BumpLit, blended with the frame
    LitBlend,      // the bump-lit texel blended with the frame and shaded again
};

constexpr bool UsesMapPair(Texel k) { return k >= Texel::Lit; }

// A value stored in 32 bits with wrap-around: texture coordinates are taken modulo 256, so only
// the low bits of a far-off coordinate matter, and the wrap is exact there.
inline int32_t Wrap(int64_t value) { return int32_t(uint32_t(uint64_t(value))); }

// The DivTable column of a whole-unit difference; differences beyond the table's +-1024 (texture
// coordinates far outside 0..255) take the nearest column instead of reading outside the row.
inline int DivColumn(int64_t difference) {
    const int64_t column = difference + 1024;
    return column < 0 ? 0 : column > 2047 ? 2047 : int(column);
}

// An edge's attributes in the order of RasterVertex after Y: X, U, V, MapU, MapV.
constexpr int AttributeCount = 5;

struct EdgeTables {
    int32_t* table[AttributeCount];
};

EdgeTables LeftTables() {
    RasterRecord& r = RasterState;
    return {{r.EdgeLeftX, r.EdgeLeftU, r.EdgeLeftV, r.EdgeLeftMapU, r.EdgeLeftMapV}};
}

EdgeTables RightTables() {
    RasterRecord& r = RasterState;
    return {{r.EdgeRightX, r.EdgeRightU, r.EdgeRightV, r.EdgeRightMapU, r.EdgeRightMapV}};
}

inline int32_t Attribute(const RasterVertex& v, int k) {
    switch (k) {
        case 0: return v.X;
        case 1: return v.U;
        case 2: return v.V;
        case 3: return v.MapU;
        default: return v.MapV;
    }
}

inline void SetAttribute(RasterVertex& v, int k, int32_t value) {
    switch (k) {
        case 0: v.X = value; break;
        case 1: v.U = value; break;
        case 2: v.V = value; break;
        case 3: v.MapU = value; break;
        default: v.MapV = value; break;
    }
}

// table[y] = value + (y - first) step for rows first..last - 1, wrapping in 32 bits: four rows a
// step in vector code, then the rest one by one.
inline void StoreEdgeRows(int32_t* table, int first, int last, uint32_t value, uint32_t step) {
    Words4 rows = {value, value + step, value + 2 * step, value + 3 * step};
    const uint32_t step4 = 4 * step;
    int y = first;
    for (; y + 4 <= last; y += 4, rows += step4) std::memcpy(table + y, &rows, sizeof rows);
    for (value = rows[0]; y < last; ++y, value += step) table[y] = int32_t(value);
}

// Steps X, the texture pair and (with mapPair) the map pair from EdgeStart to EdgeEnd into the
// tables, clamping to the frame's rows: rows above 0 are pre-stepped away, rows from 479 on are
// not stored, and the end row is left to the next edge. Far-off vertices are stepped in 64 bits,
// which gives the 32-bit results wherever those do not overflow.
void StepEdge(const EdgeTables& tables, bool mapPair) {
    RasterVertex& start = RasterState.EdgeStart;
    RasterVertex& end = RasterState.EdgeEnd;
    if (end.Y <= 0 || start.Y >= LastRow) return;
    const int64_t dy = int64_t(end.Y) - start.Y;
    if (dy == 0) return;
    const int count = mapPair ? AttributeCount : 3;
    int32_t step[AttributeCount];
    for (int k = 0; k < count; ++k) step[k] = Wrap((int64_t(Attribute(end, k)) - Attribute(start, k)) * 256 / dy);
    if (end.Y > LastRow) end.Y = LastRow;
    if (start.Y < 0) {
        // Rounds toward minus infinity (arithmetic shift), in whole units.
        for (int k = 0; k < count; ++k)
            SetAttribute(start, k, Wrap(Attribute(start, k) - ((int64_t(start.Y) * step[k]) >> 8)));
        start.Y = 0;
    }
    // The rows are taken into locals, as the table writes could otherwise alias them.
    const int first = start.Y, last = end.Y;
    for (int k = 0; k < count; ++k)
        StoreEdgeRows(tables.table[k], first, last, uint32_t(Attribute(start, k)) << 8, uint32_t(step[k]));
}

// The Fast fillers' stepping for edges inside rows 1..478: the steps come from DivTable, with no
// clamping (the caller has checked the rows).
void StepEdgeFast(const EdgeTables& tables, bool mapPair) {
    const RasterVertex& start = RasterState.EdgeStart;
    const RasterVertex& end = RasterState.EdgeEnd;
    const int dy = end.Y - start.Y;
    if (dy == 0) return;
    const int32_t* divRow = tables::DivTable[dy];
    const int count = mapPair ? AttributeCount : 3;
    // All steps are read before any table is written: DivTable is large, so the reads often miss
    // the cache, and issued together their misses overlap. The rows and start values are taken
    // into locals, as the table writes could otherwise alias them.
    uint32_t step[AttributeCount], value[AttributeCount];
    for (int k = 0; k < count; ++k) {
        step[k] = uint32_t(divRow[DivColumn(int64_t(Attribute(end, k)) - Attribute(start, k))]);
        value[k] = uint32_t(Attribute(start, k)) << 8;
    }
    const int first = start.Y, last = end.Y;
    for (int k = 0; k < count; ++k) StoreEdgeRows(tables.table[k], first, last, value[k], step[k]);
}

void StepEdgeBetween(const RasterVertex& from, const RasterVertex& to, const EdgeTables& tables, bool mapPair,
                     bool fast) {
    RasterState.EdgeStart = from;
    RasterState.EdgeEnd = to;
    if (fast)
        StepEdgeFast(tables, mapPair);
    else
        StepEdge(tables, mapPair);
}

// The span step of a coordinate: the whole-texel difference across the span times the DivTable
// factor, divided by the width, in 8.8.
inline int32_t SpanStep(const int32_t* divRow, int32_t left, int32_t right) {
    return divRow[DivColumn((int64_t(right) - left) >> 8)];
}

// A span's per-pixel steps of the texture pair and of the map pair, 8.8 with wrap-around.
struct SpanSteps {
    uint32_t u, v, mapU, mapV;
};

// Row y's span columns, held to the frame: ends outside it can only come from a caller that broke
// the invariants. False when the span is empty.
inline bool SpanColumns(const RasterRecord& r, int y, int& left, int& right) {
    left = std::max(r.EdgeLeftX[y] >> 8, 0);
    right = std::min(r.EdgeRightX[y] >> 8, LastColumn);
    return right > left;
}

// The steps of row y's span from left to right, from the DivTable row of its width: the texture
// pair's, and with MapPair the map pair's (else 0).
template <bool MapPair>
inline SpanSteps StepsOfSpan(const RasterRecord& r, int y, int left, int right) {
    const int32_t* divRow = tables::DivTable[right - left];
    SpanSteps step = {uint32_t(SpanStep(divRow, r.EdgeLeftU[y], r.EdgeRightU[y])),
                      uint32_t(SpanStep(divRow, r.EdgeLeftV[y], r.EdgeRightV[y])), 0, 0};
    if constexpr (MapPair) {
        step.mapU = uint32_t(SpanStep(divRow, r.EdgeLeftMapU[y], r.EdgeRightMapU[y]));
        step.mapV = uint32_t(SpanStep(divRow, r.EdgeLeftMapV[y], r.EdgeRightMapV[y]));
    }
    return step;
}

// Pixel address in a 256x256 image: row from `row`, column from `column`, both 8.8; for one pixel
// or for lanes of them. In 16-bit lanes only bits 8..15 of a coordinate are kept, and those of a
// 16-bit running sum are those of the 32-bit one.
template <typename T>
LANE_HELPER T ImageIndex(T row, T column) {
    return (row & 0xFF00) | ((column >> 8) & 0xFF);
}

inline uint32_t LightLevel(uint16_t value) { return value > 31 ? 31 : value; }

// The blending fillers' spans run in passes over row buffers: the texels (and light levels) are
// gathered, then the blend and shade work through a whole buffer at once in 16-bit channel
// arithmetic, which the compiler turns into vector code. The arithmetic gives the colour tables'
// entries bit for bit.
constexpr bool SpanKernel(Texel k) {
    return k == Texel::Blend || k == Texel::BlendBright || k == Texel::BumpLitBlend || k == Texel::LitBlend;
}

// The kernel walks the spans in blocks of this many pixels; the buffers are padded to whole
// blocks, and what the padding computes is not written back.
constexpr int SpanBlock = 16;
alignas(64) uint16_t SpanTexels[Width + SpanBlock];
alignas(64) uint16_t SpanLevels[Width + SpanBlock];    // light values as the light map holds them
alignas(64) uint16_t SpanShaded[Width + SpanBlock];    // shaded span pixels of the covered fills

// A span's coordinates at its left end, 8.8 with wrap-around, and their steps.
struct SpanStart {
    uint32_t u, v, mu, mv;
    SpanSteps step;
};

using tables::BlendChannels;
using tables::ShadeChannels;

// One pixel of a blending kind: texel t over frame pixel p. factor is the fixed channel factor;
// the bump-lit kinds take theirs from the light value.
template <Texel K, bool Rgb565>
LANE_HELPER uint16_t MixPixel(uint16_t t, uint16_t p, uint16_t level, uint16_t src, uint16_t dst,
                              uint16_t factor) {
    if constexpr (K == Texel::Blend) {
        const uint16_t mixed = ShadeChannels<Rgb565>(BlendChannels<Rgb565>(t, src, p, dst), factor);
        return t != 0 ? mixed : p;
    } else if constexpr (K == Texel::BlendBright) {
        return ShadeChannels<Rgb565>(BlendChannels<Rgb565>(t, src, p, dst), factor);
    } else {
        const uint16_t lightFactor = uint16_t(31 - (level > 31 ? 31 : level));
        if constexpr (K == Texel::BumpLitBlend) {
            return ShadeChannels<Rgb565>(BlendChannels<Rgb565>(t, src, p, dst), lightFactor);
        } else {
            const uint16_t lit = ShadeChannels<Rgb565>(t, lightFactor);
            return ShadeChannels<Rgb565>(BlendChannels<Rgb565>(lit, src, p, dst), lightFactor);
        }
    }
}

// One block of gathered texels over the frame pixels, in place.
template <Texel K, bool Rgb565>
LANE_HELPER void MixBlockInPlace(uint16_t* __restrict pixels, const uint16_t* __restrict texels,
                                 const uint16_t* __restrict levels, uint16_t src, uint16_t dst,
                                 uint16_t factor) {
    for (int i = 0; i < SpanBlock; ++i)
        pixels[i] = MixPixel<K, Rgb565>(texels[i], pixels[i], levels[i], src, dst, factor);
}

// The first count (below SpanBlock) pixels of a block blended in place: the whole block is worked
// out and written back, the pixels past the span with the values they had, so that the block's
// end needs no branches.
template <Texel K, bool Rgb565>
LANE_HELPER void MixBlockPart(uint16_t* __restrict pixels, int count,
                              const uint16_t* __restrict texels, const uint16_t* __restrict levels,
                              uint16_t src, uint16_t dst, uint16_t factor) {
    // The lanes compared in 16 bits, as wide as the pixels.
    const uint16_t n = uint16_t(count);
    for (int i = 0; i < SpanBlock; ++i) {
        const uint16_t mixed = MixPixel<K, Rgb565>(texels[i], pixels[i], levels[i], src, dst, factor);
        pixels[i] = uint16_t(i) < n ? mixed : pixels[i];
    }
}

// Blends count gathered texels into the span's pixels at p, a block at a time, in place. The last
// block reads and writes back unchanged up to SpanBlock - 1 pixels past the span, which lie inside
// the target, a whole frame (see CheckTarget).
template <Texel K, bool Rgb565>
LANE_HELPER void MixSpan(uint16_t* p, int count, uint16_t src, uint16_t dst, uint16_t factor) {
    int base = 0;
    for (; base + SpanBlock <= count; base += SpanBlock)
        MixBlockInPlace<K, Rgb565>(p + base, SpanTexels + base, SpanLevels + base, src, dst, factor);
    if (base < count)
        MixBlockPart<K, Rgb565>(p + base, count - base, SpanTexels + base, SpanLevels + base, src, dst, factor);
}

// Sixteen 16-bit lanes: a block's addresses worked out at once, in vector code.
typedef Pixels16 BlockLanes;
static_assert(sizeof(BlockLanes) == SpanBlock * sizeof(uint16_t));

// Per pixel of the span being gathered: its texel's address (the map pair's for the bump-lit
// kinds, else the texture pair's), and for the bump-lit kinds its light address before the bump
// moves it (row in the high byte, column in the low byte).
alignas(64) uint16_t SpanTexelIndex[Width + SpanBlock];
alignas(64) uint16_t SpanLightIndex[Width + SpanBlock];

// The addresses in a 256x256 image of a span's pixels, a vector of 16-bit lanes (BlockLanes, or
// wider) at a time: the row coordinate from `row` on by `stepRow` a pixel, the column likewise.
template <typename Lanes>
struct AddressLanes {
    static constexpr int N = sizeof(Lanes) / sizeof(uint16_t);
    Lanes rows, columns;
    uint16_t vectorRow, vectorColumn;
    LANE_HELPER AddressLanes(uint32_t row, uint32_t column, uint32_t stepRow, uint32_t stepColumn)
        : vectorRow(uint16_t(N * stepRow)), vectorColumn(uint16_t(N * stepColumn)) {
        Lanes lane;
        for (int i = 0; i < N; ++i) lane[i] = uint16_t(i);
        rows = uint16_t(row) + lane * uint16_t(stepRow);
        columns = uint16_t(column) + lane * uint16_t(stepColumn);
    }
    // The next N pixels' addresses into `index`.
    LANE_HELPER void Next(uint16_t* index) {
        const Lanes at = ImageIndex(rows, columns);
        std::memcpy(index, &at, sizeof at);
        rows += vectorRow;
        columns += vectorColumn;
    }
};

// The addresses of count pixels into `index`, the last vector written whole.
LANE_HELPER void StepAddresses(uint16_t* __restrict index, int count, uint32_t row, uint32_t column,
                               uint32_t stepRow, uint32_t stepColumn) {
    AddressLanes<BlockLanes> at(row, column, stepRow, stepColumn);
    for (int base = 0; base < count; base += SpanBlock) at.Next(index + base);
}

// The texels of count pixels into SpanTexels, from the texture pair (u, v) on by (stepU, stepV) a
// pixel: the addresses first, so that a load is all that is left per pixel.
LANE_HELPER void GatherTexels(int count, uint32_t u, uint32_t v, uint32_t stepU, uint32_t stepV,
                              const uint16_t* __restrict texture) {
    StepAddresses(SpanTexelIndex, count, u, v, stepU, stepV);
#pragma GCC unroll 4
    for (int i = 0; i < count; ++i) SpanTexels[i] = texture[SpanTexelIndex[i]];
}

// The light address l moved by the slope word b, row byte and column byte added separately.
inline size_t MovedLightIndex(size_t l, size_t b) {
#if defined(__x86_64__)
    // Two byte adds, which carry nowhere (l is below 2^16, so its upper bits stay 0).
    asm("addb %b1, %b0\n\taddb %h1, %h0" : "+Q"(l) : "Q"(b));
    return l;
#else
    // The sum of the two words less the carry out of the column byte.
    const size_t sum = l + b;
    return uint16_t(sum - ((sum ^ l ^ b) & 0x100));
#endif
}

// The texels and light values of count bump-lit pixels from their map and light addresses: each
// pixel's slope word, read at its map address, moves its light address.
LANE_HELPER void ReadBumpLit(int count, const uint16_t* mapIndex, const uint16_t* lightIndex,
                             uint16_t* texels, uint16_t* levels, const uint16_t* texture,
                             const uint16_t* light, const uint16_t* bump) {
#pragma GCC unroll 2
    for (int i = 0; i < count; ++i) {
        const uint32_t m = mapIndex[i];
        const uint32_t b = bump[m];
        texels[i] = texture[m];
        levels[i] = light[MovedLightIndex(lightIndex[i], b)];
    }
}

// The bump-lit texels and light values of a span into SpanTexels and SpanLevels. The addresses
// are worked out first for the whole span, so that the loads and the bump's move are all that is
// left per pixel. The slope bytes move the light's row and column separately, each wrapping at
// 256, so no carry passes from the column into the row.
LANE_HELPER void GatherBumpLit(int count, const SpanStart& s, const uint16_t* __restrict texture,
                               const uint16_t* __restrict light,
                               const uint16_t* __restrict bump) {
    StepAddresses(SpanTexelIndex, count, s.mv, s.mu, s.step.mapV, s.step.mapU);
    StepAddresses(SpanLightIndex, count, s.u, s.v, s.step.u, s.step.v);
    ReadBumpLit(count, SpanTexelIndex, SpanLightIndex, SpanTexels, SpanLevels, texture, light, bump);
}

// One span of a blending filler, count pixels from p, through the row buffers. Returns the light
// value of the last pixel for the bump-lit kinds (held to 31), else -1.
template <Texel K, bool Rgb565>
LANE_HELPER int KernelSpanBody(uint16_t* p, int count, const SpanStart& s, int src, int dst,
                               int fixedLevel) {
    const RasterRecord& r = RasterState;
    const uint16_t* const texture = r.RasterTexture;
    int lastLight = -1;
    if constexpr (K == Texel::Blend || K == Texel::BlendBright) {
        GatherTexels(count, s.u, s.v, s.step.u, s.step.v, texture);
    } else {
        GatherBumpLit(count, s, texture, r.RasterLightMap, reinterpret_cast<const uint16_t*>(r.RasterBumpMap));
        lastLight = int(LightLevel(SpanLevels[count - 1]));
    }
    MixSpan<K, Rgb565>(p, count, uint16_t(src), uint16_t(dst), uint16_t(31 - fixedLevel));
    return lastLight;
}

template <Texel K, bool Inclusive, bool Rgb565>
LANE_HELPER void FillRowsBody() {
    RasterRecord& r = RasterState;
    uint16_t* const target = r.RasterTarget;
    const uint16_t* const texture = r.RasterTexture;
    const uint16_t* const light = r.RasterLightMap;
    const uint16_t* const bump = reinterpret_cast<const uint16_t*>(r.RasterBumpMap);
    const int src = tables::ClampLevel(r.SrcLevel);
    const int dst = tables::ClampLevel(r.DstLevel);
    const int shade = tables::ClampLevel(r.ShadeLevel);
    const int out = tables::ClampLevel(r.OutLevel);
    // Fixed output levels shade through the field tables, which look colours up from anywhere
    // without missing the cache; where the level changes from pixel to pixel, the colour's own row
    // of ShadeTable (one cache line) does better.
    const int fixedLevel = K == Texel::Blend ? out : K == Texel::BlendBright ? 10 : shade;
    auto shadeFixed = [&](uint16_t c) { return tables::ShadeFields<Rgb565>(c, fixedLevel); };
    // The texel (or lit texel) at SrcLevel mixed with the frame pixel at DstLevel.
    auto blend = [src, dst](uint16_t texel, uint16_t pixel) {
        return tables::BlendFields<Rgb565>(texel, src, pixel, dst);
    };
    int lastLight = -1;

    int y = r.Vertices[0].Y;
    for (; y < r.Vertices[2].Y; ++y) {
        int left, right;
        if (!SpanColumns(r, y, left, right)) continue;
        const SpanSteps step = StepsOfSpan<UsesMapPair(K)>(r, y, left, right);
        r.StepU = int32_t(step.u);
        r.StepV = int32_t(step.v);
        if constexpr (UsesMapPair(K)) {
            r.StepMapU = int32_t(step.mapU);
            r.StepMapV = int32_t(step.mapV);
        }
        uint16_t* p = target + y * Width + left;
        uint16_t* const end = target + y * Width + right + (Inclusive ? 1 : 0);
        r.SpanEnd = end;
        uint32_t u = uint32_t(r.EdgeLeftU[y]), v = uint32_t(r.EdgeLeftV[y]);
        uint32_t mu = uint32_t(r.EdgeLeftMapU[y]), mv = uint32_t(r.EdgeLeftMapV[y]);
        if constexpr (SpanKernel(K)) {
            if (!PlainSpans) {
                const SpanStart s = {u, v, mu, mv, step};
                const int light = KernelSpanBody<K, Rgb565>(p, int(end - p), s, src, dst, fixedLevel);
                if (light >= 0) lastLight = light;
                continue;
            }
        }
        for (; p < end; ++p) {
            if constexpr (K == Texel::Blend) {
                const uint16_t t = texture[ImageIndex(u, v)];
                if (t != 0) *p = shadeFixed(blend(t, *p));
            } else if constexpr (K == Texel::BlendBright) {
                *p = shadeFixed(blend(texture[ImageIndex(u, v)], *p));
            } else if constexpr (K == Texel::Shaded) {
                *p = shadeFixed(texture[ImageIndex(u, v)]);
            } else if constexpr (K == Texel::Lit) {
                *p = tables::ShadeTable[texture[ImageIndex(mv, mu)]][LightLevel(light[ImageIndex(u, v)])];
            } else {
                // Bump-displaced light: the slope bytes move row and column separately, each
                // wrapping at 256, so no carry passes from the column into the row.
                const uint32_t m = ImageIndex(mv, mu);
                const uint32_t b = bump[m];
                const uint32_t row = ((u >> 8) + (b >> 8)) & 0xFF;
                const uint32_t column = ((v >> 8) + b) & 0xFF;
                const uint32_t level = LightLevel(light[(row << 8) | column]);
                const uint16_t t = texture[m];
                if constexpr (K == Texel::BumpLit) {
                    *p = tables::ShadeTable[t][level];
                } else if constexpr (K == Texel::BumpLitBlend) {
                    *p = tables::ShadeTable[blend(t, *p)][level];
                } else {
                    *p = tables::ShadeTable[blend(tables::ShadeTable[t][level], *p)][level];
                }
                lastLight = int(level);
            }
            u += step.u;
            v += step.v;
            if constexpr (UsesMapPair(K)) {
                mu += step.mapU;
                mv += step.mapV;
            }
        }
    }
    r.Vertices[0].Y = y;
    // Only the blending bump and lit fillers hand their last light level on; the plain bump-lit
    // ones leave OutLevel to the next blend, which may inherit it.
    if constexpr (K == Texel::BumpLitBlend || K == Texel::LitBlend)
        if (lastLight >= 0) r.OutLevel = lastLight;
}

// The row loop built twice: portable, and for AVX2, whose wider registers take twice the pixels
// a step in the span kernels. Both give the same pixels.
template <Texel K, bool Inclusive, bool Rgb565>
void FillRows() {
    FillRowsBody<K, Inclusive, Rgb565>();
}

#if defined(__x86_64__)
template <Texel K, bool Inclusive, bool Rgb565>
[[LANES_AVX2]] void FillRowsAvx2() {
    FillRowsBody<K, Inclusive, Rgb565>();
}
#endif

#if defined(__x86_64__)
// The blending spans of a fill go through buffers as one stream of up to BlendStreamLength pixels,
// one span after the other: per pixel its texel's address (the map pair's for the bump-lit kinds,
// else the texture pair's), for the bump-lit kinds its light address before the bump moves it
// (row in the high byte, column in the low byte) and its light value, its texel and its frame
// pixel, which the blend replaces. Each piece of up to BlendPiece pixels (a 512-bit register of
// them) of a span notes where it is written, which of its pixels are written (the first ones) and
// where they start in the stream. The buffers are padded to a whole piece past the stream's end;
// what the padding computes is not written. The stream holds two rows' worth: every span fits in
// it (a span is at most Width pixels), so a pass is drawn only when the stream is full or the fill
// ends, and its buffers (5 x 2.6 KB) stay in the first-level cache.
constexpr int BlendPiece = 32;
constexpr int BlendStreamLength = 2 * Width;
alignas(64) uint16_t StreamTexelIndex[BlendStreamLength + BlendPiece];
alignas(64) uint16_t StreamLightIndex[BlendStreamLength + BlendPiece];
alignas(64) uint16_t StreamTexels[BlendStreamLength + BlendPiece];
alignas(64) uint16_t StreamLevels[BlendStreamLength + BlendPiece];
alignas(64) uint16_t StreamPixels[BlendStreamLength + BlendPiece];
struct BlendPieceRecord {
    uint16_t* pixels;
    uint32_t offset;
    uint32_t open;
};
BlendPieceRecord BlendPieces[BlendStreamLength];

// A row's span for the blending kinds: its first column, width (0 when empty) and steps.
struct BlendRow {
    int32_t left, count;
    SpanSteps step;
};
BlendRow BlendRows[Height];

// Draws the first `length` pixels of the stream, whose pieces are BlendPieces[0..count - 1], and
// returns the light value of the last one (held to 31) for the bump-lit kinds, else -1. `factor`
// is the fixed channel factor of the other kinds. Three loops, each over the whole stream or
// all its pieces, so that no loop's length changes from span to span: the texels and light values
// are read pixel by pixel, the blend and shade run on the stream 32 pixels at a time, and the
// pieces are written back under their masks.
template <Texel K, bool Rgb565>
[[LANES_AVX512]] int DrawBlendStream(int length, int count, const uint16_t* texture,
                                                                const uint16_t* light, const uint16_t* bump,
                                                                uint16_t src, uint16_t dst, uint16_t factor) {
    constexpr bool bumpLit = K == Texel::BumpLitBlend || K == Texel::LitBlend;
    if constexpr (bumpLit) {
        ReadBumpLit(length, StreamTexelIndex, StreamLightIndex, StreamTexels, StreamLevels, texture, light, bump);
    } else {
#pragma GCC unroll 4
        for (int i = 0; i < length; ++i) StreamTexels[i] = texture[StreamTexelIndex[i]];
    }
    for (int i = 0; i < length; i += BlendPiece) {
        Pixels32 texel, pixel;
        std::memcpy(&texel, StreamTexels + i, sizeof texel);
        std::memcpy(&pixel, StreamPixels + i, sizeof pixel);
        Pixels32 mixed;
        if constexpr (bumpLit) {
            Pixels32 lightFactor;
            std::memcpy(&lightFactor, StreamLevels + i, sizeof lightFactor);
            tables::HoldAtMost(lightFactor, 31);
            lightFactor = 31 - lightFactor;
            if constexpr (K == Texel::LitBlend) tables::ShadeChannelsInPlace<Rgb565>(texel, lightFactor);
            mixed = texel;
            tables::BlendChannelsInPlace<Rgb565>(mixed, src, pixel, dst);
            tables::ShadeChannelsInPlace<Rgb565>(mixed, lightFactor);
        } else {
            const Pixels32 fixedFactor = Pixels32{} + factor;
            mixed = texel;
            tables::BlendChannelsInPlace<Rgb565>(mixed, src, pixel, dst);
            tables::ShadeChannelsInPlace<Rgb565>(mixed, fixedFactor);
            // Texel 0 is transparent to Blend: the frame pixel stays.
            if constexpr (K == Texel::Blend)
                mixed = Pixels32(_mm512_mask_blend_epi16(_mm512_test_epi16_mask(__m512i(texel), __m512i(texel)),
                                                         __m512i(pixel), __m512i(mixed)));
        }
        std::memcpy(StreamPixels + i, &mixed, sizeof mixed);
    }
    for (int i = 0; i < count; ++i) {
        const BlendPieceRecord& b = BlendPieces[i];
        Pixels32 mixed;
        std::memcpy(&mixed, StreamPixels + b.offset, sizeof mixed);
        _mm512_mask_storeu_epi16(b.pixels, __mmask32(b.open), __m512i(mixed));
    }
    if constexpr (bumpLit) return int(LightLevel(StreamLevels[length - 1]));
    return -1;
}

// The row loop of the blending kinds in AVX-512 lanes. Spans are short in the 3D scenes (a dozen
// pixels), so the work a span costs counts more than the work a pixel costs, and is done in
// passes: first every row's span and steps, with no other work between the step table's reads,
// so that their cache misses overlap; then each span's addresses, 32 pixels at a time, and its
// frame pixels go into the stream and its pieces are noted; then the stream is drawn
// (DrawBlendStream). The pixels, the step registers and OutLevel are those of the per-pixel form.
template <Texel K, bool Rgb565>
[[LANES_AVX512]] void FillRowsBlendWide() {
    static_assert(SpanKernel(K));
    constexpr bool bumpLit = K == Texel::BumpLitBlend || K == Texel::LitBlend;
    RasterRecord& r = RasterState;
    uint16_t* const target = r.RasterTarget;
    const uint16_t* const texture = r.RasterTexture;
    const uint16_t* const light = r.RasterLightMap;
    const uint16_t* const bump = reinterpret_cast<const uint16_t*>(r.RasterBumpMap);
    const uint16_t src = uint16_t(tables::ClampLevel(r.SrcLevel)), dst = uint16_t(tables::ClampLevel(r.DstLevel));
    const uint16_t factor = uint16_t(31 - (K == Texel::Blend ? tables::ClampLevel(r.OutLevel) : 10));
    const int first = r.Vertices[0].Y, end = std::max(first, r.Vertices[2].Y);
    int lastRow = -1;
    for (int y = first; y < end; ++y) {
        int left, right;
        BlendRow& row = BlendRows[y];
        if (!SpanColumns(r, y, left, right)) {
            row.count = 0;
            continue;
        }
        row.left = left;
        row.count = right - left;
        row.step = StepsOfSpan<bumpLit>(r, y, left, right);
        lastRow = y;
    }
    r.Vertices[0].Y = end;
    if (lastRow < 0) return;

    int length = 0, pieces = 0, lastLight = -1;
    for (int y = first; y <= lastRow; ++y) {
        const BlendRow& row = BlendRows[y];
        const int count = row.count;
        if (count == 0) continue;
        if (length + count > BlendStreamLength) {
            lastLight = DrawBlendStream<K, Rgb565>(length, pieces, texture, light, bump, src, dst, factor);
            length = pieces = 0;
        }
        const SpanSteps& step = row.step;
        // The texture pair addresses the texel, or for the bump-lit kinds the light.
        AddressLanes<Pixels32> pair(uint32_t(r.EdgeLeftU[y]), uint32_t(r.EdgeLeftV[y]), step.u, step.v);
        AddressLanes<Pixels32> map(uint32_t(r.EdgeLeftMapV[y]), uint32_t(r.EdgeLeftMapU[y]), step.mapV, step.mapU);
        uint16_t* const p = target + y * Width + row.left;
        for (int x = 0; x < count; x += BlendPiece) {
            if constexpr (bumpLit) {
                map.Next(StreamTexelIndex + length + x);
                pair.Next(StreamLightIndex + length + x);
            } else {
                pair.Next(StreamTexelIndex + length + x);
            }
            const int rest = count - x;
            const uint32_t open = rest >= BlendPiece ? ~0u : (1u << rest) - 1;
            // A whole piece of frame pixels, up to 31 past the span: inside the target, a whole
            // frame (see CheckTarget).
            std::memcpy(StreamPixels + length + x, p + x, BlendPiece * sizeof(uint16_t));
            BlendPieces[pieces++] = BlendPieceRecord{p + x, uint32_t(length + x), open};
        }
        length += count;
    }
    lastLight = DrawBlendStream<K, Rgb565>(length, pieces, texture, light, bump, src, dst, factor);
    const BlendRow& last = BlendRows[lastRow];
    r.StepU = int32_t(last.step.u);
    r.StepV = int32_t(last.step.v);
    r.SpanEnd = target + lastRow * Width + last.left + last.count;
    if constexpr (bumpLit) {
        r.StepMapU = int32_t(last.step.mapU);
        r.StepMapV = int32_t(last.step.mapV);
        r.OutLevel = lastLight;
    }
}
#endif

// The row loop of the form lanes::Active names; the per-pixel form (PlainSpans) is the portable
// build's.
template <Texel K, bool Inclusive>
void FillRowsFor() {
    const bool rgb565 = tables::ColorFieldTables.rgb565;
#if defined(__x86_64__)
    if (!PlainSpans) {
        // The wide blending rows end their spans where the exclusive fills do.
        if constexpr (SpanKernel(K) && !Inclusive) {
            if (lanes::Active == lanes::Form::Avx512) {
                rgb565 ? FillRowsBlendWide<K, true>() : FillRowsBlendWide<K, false>();
                return;
            }
        }
        if (lanes::Active >= lanes::Form::Avx2) {
            rgb565 ? FillRowsAvx2<K, Inclusive, true>() : FillRowsAvx2<K, Inclusive, false>();
            return;
        }
    }
#endif
    rgb565 ? FillRows<K, Inclusive, true>() : FillRows<K, Inclusive, false>();
}

// count gathered texels of SpanTexels shaded at level 31 - factor into out, in whole blocks of
// channel arithmetic that the compiler turns into vector code; built portable and for AVX2 (the
// same integer arithmetic, so the same pixels).
template <bool Rgb565>
LANE_HELPER void ShadeSpanBlocks(uint16_t* out, int count, uint16_t factor) {
    uint16_t* __restrict pixels = SpanShaded;
    const uint16_t* __restrict texels = SpanTexels;
    for (int base = 0; base < count; base += SpanBlock)
        for (int i = base; i < base + SpanBlock; ++i) pixels[i] = ShadeChannels<Rgb565>(texels[i], factor);
    std::memcpy(out, SpanShaded, size_t(count) * sizeof(uint16_t));
}
// Each form a function of its own, so that the portable one does not grow the loops it would be
// inlined into.
template <bool Rgb565>
[[gnu::noinline]] void ShadeSpanPortable(uint16_t* out, int count, uint16_t factor) {
    ShadeSpanBlocks<Rgb565>(out, count, factor);
}
template <bool Rgb565>
[[LANES_AVX2]] void ShadeSpanAvx2(uint16_t* out, int count, uint16_t factor) {
    ShadeSpanBlocks<Rgb565>(out, count, factor);
}
template <bool Rgb565>
inline void ShadeSpan(uint16_t* out, int count, uint16_t factor) {
    if (lanes::Active >= lanes::Form::Avx2)
        ShadeSpanAvx2<Rgb565>(out, count, factor);
    else
        ShadeSpanPortable<Rgb565>(out, count, factor);
}

// Coverage of the frame's pixels, one bit each, while covered fills are on: the pixels of the
// triangles done, and those of the triangle being filled in rows PieceFirstRow..PieceEndRow - 1.
// The clipped pieces of one triangle may share pixels along their cuts, which the later piece
// overwrites as it does in plain drawing; so a triangle's pixels hide only later triangles.
constexpr int CoverWords = Width / 64;
uint64_t CoverBits[Height][CoverWords];
uint64_t PieceBits[Height][CoverWords];
int PieceFirstRow = Height, PieceEndRow = 0;
bool Covering = false;

void CommitCover() {
    for (int y = PieceFirstRow; y < PieceEndRow; ++y)
        for (int w = 0; w < CoverWords; ++w) {
            CoverBits[y][w] |= PieceBits[y][w];
            PieceBits[y][w] = 0;
        }
    PieceFirstRow = Height;
    PieceEndRow = 0;
}

// The first column from x on (x < Width) whose bit is `wanted`, or Width when none is.
inline int NextCover(const uint64_t* row, int x, bool wanted) {
    int word = x >> 6;
    uint64_t bits = (wanted ? row[word] : ~row[word]) & (~uint64_t(0) << (x & 63));
    while (bits == 0) {
        if (++word == CoverWords) return Width;
        bits = wanted ? row[word] : ~row[word];
    }
    return (word << 6) + __builtin_ctzll(bits);
}

// Whether some column of left..right - 1 (0 <= left < right <= Width) has no mark: only the
// words of those columns are read.
inline bool AnyUncovered(const uint64_t* row, int left, int right) {
    const int first = left >> 6, last = (right - 1) >> 6;
    const uint64_t head = ~uint64_t(0) << (left & 63);
    const uint64_t tail = ~uint64_t(0) >> (63 - ((right - 1) & 63));
    if (first == last) return (~row[first] & head & tail) != 0;
    if ((~row[first] & head) != 0) return true;
    for (int w = first + 1; w < last; ++w)
        if (~row[w] != 0) return true;
    return (~row[last] & tail) != 0;
}

// Marks columns left..right - 1 (0 <= left < right <= Width).
inline void MarkCover(uint64_t* row, int left, int right) {
    const int first = left >> 6, last = (right - 1) >> 6;
    const uint64_t head = ~uint64_t(0) << (left & 63);
    const uint64_t tail = ~uint64_t(0) >> (63 - ((right - 1) & 63));
    if (first == last) {
        row[first] |= head & tail;
        return;
    }
    row[first] |= head;
    for (int w = first + 1; w < last; ++w) row[w] = ~uint64_t(0);
    row[last] |= tail;
}

// The cover bits of columns x..x + 15 (x < Width), bit i for column x + i; columns past the
// frame read as covered.
inline uint32_t CoverWindow(const uint64_t* row, int x) {
    const int word = x >> 6, shift = x & 63;
    uint64_t bits = row[word] >> shift;
    if (shift > 48) bits |= word + 1 < CoverWords ? row[word + 1] << (64 - shift) : ~uint64_t(0) << (64 - shift);
    return uint32_t(bits) & 0xFFFF;
}

#if defined(__x86_64__)
// 16 entries of a field table as 32-bit lanes.
[[LANES_AVX512]] LANE_HELPER Words16 FieldEntries(const uint16_t* table) {
    Pixels16 entries;
    std::memcpy(&entries, table, sizeof entries);
    return __builtin_convertvector(entries, Words16);
}

// A block of up to OpenBlockPixels uncovered pixels of a span (one 512-bit register of their
// 32-bit lanes): where it is written, which of its pixels are written, and the span's coordinates
// at its first pixel with their steps.
constexpr int OpenBlockPixels = 16;
struct OpenBlock {
    uint16_t* pixels;
    uint32_t u, v, stepU, stepV;
    uint32_t open;
};
// The noted blocks drawn together: enough that the processor overlaps the gathers of many blocks,
// few enough that their records (16 KB) stay in the first-level cache.
constexpr int OpenBlockCount = 512;
OpenBlock OpenBlocks[OpenBlockCount];

// The blocks OpenBlocks[0..count - 1] gathered, shaded at `shade` and written. Apart from its
// texel reads a block depends on nothing the others compute, so the processor overlaps the
// gathers of many blocks, which a span at a time (a block or two) it cannot.
template <bool Rgb565>
[[LANES_AVX512]] void DrawOpenBlocks(int count, const uint16_t* texture, int shade) {
    constexpr int GreenUpperHalf = 32;  // bit 5 of RGB565's 6-bit green field
    const tables::ColorFields& f = tables::ColorFieldTables;
    // Each field's entries as 32-bit lanes, 16 to a register.
    const __m512i red0 = __m512i(FieldEntries(f.shadeRed[shade])), red1 = __m512i(FieldEntries(f.shadeRed[shade] + 16));
    const __m512i blue0 = __m512i(FieldEntries(f.shadeBlue[shade])), blue1 = __m512i(FieldEntries(f.shadeBlue[shade] + 16));
    const __m512i green0 = __m512i(FieldEntries(f.shadeGreen[shade]));
    const __m512i green1 = __m512i(FieldEntries(f.shadeGreen[shade] + 16));
    const __m512i green2 = Rgb565 ? __m512i(FieldEntries(f.shadeGreen[shade] + 32)) : green0;
    const __m512i green3 = Rgb565 ? __m512i(FieldEntries(f.shadeGreen[shade] + 48)) : green1;
    const Words16 lanes = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    for (int b = 0; b < count; ++b) {
        const OpenBlock& block = OpenBlocks[b];
        const __mmask16 open = __mmask16(block.open);
        const Words16 u = block.u + lanes * block.stepU, v = block.v + lanes * block.stepV;
        const Words16 index = (u & 0xFF00) | ((v >> 8) & 0xFF);  // ImageIndex in 32-bit lanes
        const Words16 pair =
            Words16(_mm512_mask_i32gather_epi32(_mm512_setzero_si512(), open, __m512i(index >> 1), texture, 4));
        const Words16 c = (pair >> ((index & 1) << 4)) & 0xFFFF;
        Words16 pixel = Words16(_mm512_permutex2var_epi32(blue0, __m512i(c & 0x1F), blue1));
        if constexpr (Rgb565) {
            // A two-register permute reaches 32 entries; the green field's top bit picks the pair
            // holding entries 32..63.
            const Words16 g = c >> 5;
            const __m512i low = _mm512_permutex2var_epi32(green0, __m512i(g), green1);
            const __m512i high = _mm512_permutex2var_epi32(green2, __m512i(g), green3);
            const __mmask16 upper = _mm512_test_epi32_mask(__m512i(g), _mm512_set1_epi32(GreenUpperHalf));
            pixel |= Words16(_mm512_mask_blend_epi32(upper, low, high));
            pixel |= Words16(_mm512_permutex2var_epi32(red0, __m512i(c >> 11), red1));
        } else {
            pixel |= Words16(_mm512_permutex2var_epi32(green0, __m512i(c >> 5), green1));
            pixel |= Words16(_mm512_permutex2var_epi32(red0, __m512i(c >> 10), red1));
        }
        _mm256_mask_storeu_epi16(block.pixels, open, __m256i(__builtin_convertvector(pixel, Pixels16)));
    }
}

// The covered fill of the shaded kind in 16-pixel blocks of AVX-512 lanes. The spans are walked
// first, noting every block with an uncovered pixel; then the noted blocks compute their texel
// addresses from the span's stepping, gather only the uncovered pixels' texels, shade them through
// the level's field tables held in registers, and write them under the block's mask. So no run of
// uncovered pixels is looked for and no buffer is copied. The texels are read as the aligned pair
// of entries holding them, which never passes the image's end, and the wanted half is shifted
// down. The pixels and the cover are those of FillRowsCovered's plain form.
template <bool Rgb565>
[[LANES_AVX512]] void FillRowsCoveredShadedWide() {
    RasterRecord& r = RasterState;
    uint16_t* const target = r.RasterTarget;
    const uint16_t* const texture = r.RasterTexture;
    const int shade = tables::ClampLevel(r.ShadeLevel);
    int blocks = 0;
    int y = r.Vertices[0].Y;
    for (; y < r.Vertices[2].Y; ++y) {
        int left, right;
        if (!SpanColumns(r, y, left, right)) continue;
        const uint64_t* const cover = CoverBits[y];
        if (!AnyUncovered(cover, left, right)) continue;
        const SpanSteps step = StepsOfSpan<false>(r, y, left, right);
        const uint32_t stepU = step.u, stepV = step.v;
        uint32_t u = uint32_t(r.EdgeLeftU[y]), v = uint32_t(r.EdgeLeftV[y]);
        uint16_t* const rowPixels = target + y * Width;
        for (int x = left; x < right; x += OpenBlockPixels, u += stepU * OpenBlockPixels,
                 v += stepV * OpenBlockPixels) {
            const int count = right - x;
            const uint32_t inside = count >= OpenBlockPixels ? 0xFFFF : (1u << count) - 1;
            const uint32_t open = ~CoverWindow(cover, x) & inside;
            if (open == 0) continue;
            OpenBlocks[blocks] = OpenBlock{rowPixels + x, u, v, stepU, stepV, open};
            if (++blocks == OpenBlockCount) {
                DrawOpenBlocks<Rgb565>(blocks, texture, shade);
                blocks = 0;
            }
        }
        MarkCover(PieceBits[y], left, right);
        PieceFirstRow = std::min(PieceFirstRow, y);
        PieceEndRow = std::max(PieceEndRow, y + 1);
    }
    DrawOpenBlocks<Rgb565>(blocks, texture, shade);
    r.Vertices[0].Y = y;
}
#endif

// FillRows for the opaque kinds while covered fills are on: the same spans and the same pixel
// values, written only where no mark is yet, each uncovered run starting its coordinates where
// the span's stepping reaches it (the steps wrap as the stepping does).
template <Texel K, bool Rgb565>
void FillRowsCovered() {
    static_assert(K == Texel::Shaded || K == Texel::Lit);
    RasterRecord& r = RasterState;
    uint16_t* const target = r.RasterTarget;
    const uint16_t* const texture = r.RasterTexture;
    const uint16_t* const light = r.RasterLightMap;
    const int shade = tables::ClampLevel(r.ShadeLevel);
#if defined(__x86_64__)
    if constexpr (K == Texel::Shaded) {
        if (lanes::Active == lanes::Form::Avx512 && !PlainSpans) {
            FillRowsCoveredShadedWide<Rgb565>();
            return;
        }
    }
#endif
    int y = r.Vertices[0].Y;
    for (; y < r.Vertices[2].Y; ++y) {
        int left, right;
        if (!SpanColumns(r, y, left, right)) continue;
        uint64_t* const cover = CoverBits[y];
        int x = NextCover(cover, left, false);
        if (x >= right) continue;
        const SpanSteps step = StepsOfSpan<K == Texel::Lit>(r, y, left, right);
        const uint32_t stepU = step.u, stepV = step.v, stepMapU = step.mapU, stepMapV = step.mapV;
        uint16_t* const rowPixels = target + y * Width;
        while (x < right) {
            const int stop = std::min(NextCover(cover, x, true), right);
            const uint32_t skip = uint32_t(x - left);
            uint32_t u = uint32_t(r.EdgeLeftU[y]) + skip * stepU, v = uint32_t(r.EdgeLeftV[y]) + skip * stepV;
            if constexpr (K == Texel::Shaded) {
                if (PlainSpans) {
                    for (int i = x; i < stop; ++i, u += stepU, v += stepV)
                        rowPixels[i] = tables::ShadeFields<Rgb565>(texture[ImageIndex(u, v)], shade);
                } else {
                    const int count = stop - x;
                    GatherTexels(count, u, v, stepU, stepV, texture);
                    ShadeSpan<Rgb565>(rowPixels + x, count, uint16_t(31 - shade));
                }
            } else {
                uint32_t mu = uint32_t(r.EdgeLeftMapU[y]) + skip * stepMapU;
                uint32_t mv = uint32_t(r.EdgeLeftMapV[y]) + skip * stepMapV;
                for (int i = x; i < stop; ++i, u += stepU, v += stepV, mu += stepMapU, mv += stepMapV)
                    rowPixels[i] = tables::ShadeTable[texture[ImageIndex(mv, mu)]][LightLevel(light[ImageIndex(u, v)])];
            }
            if (stop >= right) break;
            x = NextCover(cover, stop, false);
        }
        MarkCover(PieceBits[y], left, right);
        PieceFirstRow = std::min(PieceFirstRow, y);
        PieceEndRow = std::max(PieceEndRow, y + 1);
    }
    r.Vertices[0].Y = y;
}

// Every filler takes its target here, as it reaches its rows. The spans lie in rows 0..478 (the
// edge stepping and the row clamps keep them there) and end by column 639, but the vector forms
// touch pixels past a span's end: the AVX-512 blend stream reads a whole 32-pixel piece of frame
// pixels, up to 31 past the span (and writes only the span's), and the portable and AVX2 span
// kernels read and write back whole 16-pixel blocks, up to 15 pixels past it, with the values they
// had. Past the end of row 478 those are the first pixels of row 479, inside the target only if
// it is a whole 640x480 frame, which every target is: the screen's frame, the panel's, the ghost
// and Spectros frames and the Parambox scratch image. Every build with assertions (the debug and
// sanitizer builds) refuses a null target; only the AddressSanitizer builds can tell, and check,
// that a whole frame of memory lies from the target on.
inline void CheckTarget(const uint16_t* target) {
    assert(target != nullptr);
#if defined(RASTER_ADDRESS_CHECKS)
    assert(__asan_region_is_poisoned(const_cast<uint16_t*>(target), Width * Height * sizeof(uint16_t)) == nullptr);
#endif
    (void)target;
}

template <Texel K, bool Fast, bool Inclusive>
void Fill() {
    RasterRecord& r = RasterState;
    RasterVertex& v0 = r.Vertices[0];
    const RasterVertex& v1 = r.Vertices[1];
    RasterVertex& v2 = r.Vertices[2];
    if constexpr (Fast) {
        // The Fast stepping relies on rows 1..478 in order; any other triangle takes the
        // clamping path.
        if (!(v0.Y > 0 && v2.Y < LastRow && v0.Y <= v1.Y && v1.Y <= v2.Y)) {
            Fill<K, false, Inclusive>();
            return;
        }
    }
    // Which side V1 lies on; 128 bits, since far-off vertices overflow even 64.
    const __int128 side = __int128(int64_t(v1.X) - v0.X) * (int64_t(v2.Y) - v0.Y) -
                          __int128(int64_t(v2.X) - v0.X) * (int64_t(v1.Y) - v0.Y);
    if (side == 0) return;
    const EdgeTables shortSide = side > 0 ? RightTables() : LeftTables();
    const EdgeTables longSide = side > 0 ? LeftTables() : RightTables();
    constexpr bool mapPair = UsesMapPair(K);
    StepEdgeBetween(v0, v1, shortSide, mapPair, Fast);
    StepEdgeBetween(v1, v2, shortSide, mapPair, Fast);
    StepEdgeBetween(v0, v2, longSide, mapPair, Fast);
    if constexpr (!Fast) {
        if (v0.Y < 0) v0.Y = 0;
        if (v2.Y > LastRow) v2.Y = LastRow;
    }
    if (v0.Y < v2.Y) CheckTarget(r.RasterTarget);
    if constexpr (K == Texel::Shaded || K == Texel::Lit) {
        if (Covering) {
            if (tables::ColorFieldTables.rgb565)
                FillRowsCovered<K, true>();
            else
                FillRowsCovered<K, false>();
            return;
        }
    }
    FillRowsFor<K, Inclusive>();
}

inline void SwapIfGreaterX(RasterVertex& a, RasterVertex& b) {
    if (a.X > b.X) std::swap(a, b);
}

inline void SwapIfGreaterY(RasterVertex& a, RasterVertex& b) {
    if (a.Y > b.Y) std::swap(a, b);
}

inline void OrderByX(RasterVertex& a, RasterVertex& b, RasterVertex& c) {
    SwapIfGreaterX(a, b);
    SwapIfGreaterX(b, c);
    SwapIfGreaterX(a, b);
}

// Whether earlier triangles have covered every pixel an opaque fill of the piece (ordered by row,
// every X in 0..639) could write: its spans lie within its rows, clamped to 0..478, and between
// its least and greatest X.
bool Hidden(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c) {
    const int first = std::max(a.Y, 0), end = std::min(c.Y, LastRow);
    const int left = std::min({a.X, b.X, c.X}), right = std::max({a.X, b.X, c.X}) + 1;
    for (int y = first; y < end; ++y)
        if (AnyUncovered(CoverBits[y], left, right)) return false;
    return true;
}

// Which routine fills the clipped pieces.
enum class Entry { Triangle, Mode };

// One piece with every X in 0..639: ordered by row, then filled as the entry point says.
void FillPiece(RasterVertex a, RasterVertex b, RasterVertex c, Entry entry, int32_t kind) {
    SwapIfGreaterY(a, b);
    SwapIfGreaterY(b, c);
    SwapIfGreaterY(a, b);
    RasterRecord& r = RasterState;
    const bool inside = a.Y > 0 && c.Y < LastRow;
    const bool touching = a.Y < LastRow && c.Y > 0;
    if (!touching) return;
    r.Vertices[0] = a;
    r.Vertices[1] = b;
    r.Vertices[2] = c;
    r.DstLevel = tables::ClampLevel(r.DstLevel);
    r.SrcLevel = 31 - r.DstLevel;
    if (Covering && entry == Entry::Mode && (kind == 0 || kind == 2) && Hidden(a, b, c)) return;
    if (entry == Entry::Triangle) {
        if (kind >= 0 || kind == -3) {
            FillTriangleBlend();
        } else {
            r.ShadeLevel = 15;
            FillTriangleShaded();
        }
        return;
    }
    switch (kind) {
        case 0: FillTriangleShaded(); break;
        case 1: FillTriangleBlendBright(); break;
        case 2:
            if (inside)
                FillTriangleLitFast();
            else
                FillTriangleLit();
            break;
        default: break;
    }
}

// Clips a triangle ordered by X against columns 0..639. A vertex beyond a side with the other
// two inside splits the triangle in two; two beyond move onto their edges. Every piece stays
// ordered by X.
void ClipFill(RasterVertex a, RasterVertex b, RasterVertex c, Entry entry, int32_t kind) {
    for (;;) {
        if (a.X >= 0 && c.X <= LastColumn) {
            FillPiece(a, b, c, entry, kind);
            return;
        }
        if (a.X > LastColumn || c.X < 0) return;
        if (a.X < 0) {
            if (b.X < 0) {
                a = EdgePointAtX(a, c, 0);
                b = EdgePointAtX(b, c, 0);
                continue;
            }
            const RasterVertex pa = EdgePointAtX(a, b, 0);
            const RasterVertex pb = EdgePointAtX(a, c, 0);
            ClipFill(pb, b, c, entry, kind);
            a = pb;
            c = b;
            b = pa;
            continue;
        }
        if (b.X > LastColumn) {
            c = EdgePointAtX(c, a, LastColumn);
            b = EdgePointAtX(b, a, LastColumn);
            continue;
        }
        const RasterVertex pa = EdgePointAtX(c, b, LastColumn);
        const RasterVertex pb = EdgePointAtX(c, a, LastColumn);
        ClipFill(a, b, pb, entry, kind);
        a = b;
        b = pa;
        c = pb;
    }
}

void ClipFillEntry(Entry entry, int32_t kind) {
    // Some callers hand the vertices over unordered; ordering them here changes nothing for those
    // that already do.
    RasterVertex a = RasterState.Vertices[0], b = RasterState.Vertices[1], c = RasterState.Vertices[2];
    OrderByX(a, b, c);
    ClipFill(a, b, c, entry, kind);
    if (Covering) CommitCover();
}

// a_p + (a_q - a_p) (x - p.X) / (q.X - p.X), multiplying first. The result lies between a_p and
// a_q; the product of two far-off differences needs more than 64 bits.
int32_t Interpolate(int32_t ap, int32_t aq, int64_t numerator, int64_t denominator) {
    const int64_t difference = int64_t(aq) - ap;
    constexpr int64_t Small = int64_t(1) << 31;
    if (difference > -Small && difference < Small && numerator > -Small && numerator < Small)
        return int32_t(ap + difference * numerator / denominator);
    return int32_t(ap + int64_t(__int128(difference) * numerator / denominator));
}

}  // namespace

RasterVertex EdgePointAtX(const RasterVertex& p, const RasterVertex& q, int32_t x) {
    const int64_t numerator = int64_t(x) - p.X;
    const int64_t denominator = int64_t(q.X) - p.X;
    RasterVertex point = p;
    point.X = x;
    if (denominator == 0) return point;
    point.Y = Interpolate(p.Y, q.Y, numerator, denominator);
    point.U = Interpolate(p.U, q.U, numerator, denominator);
    point.V = Interpolate(p.V, q.V, numerator, denominator);
    point.MapU = Interpolate(p.MapU, q.MapU, numerator, denominator);
    point.MapV = Interpolate(p.MapV, q.MapV, numerator, denominator);
    return point;
}

void FillTriangleBlend() { Fill<Texel::Blend, false, false>(); }
void FillTriangleBlendBright() { Fill<Texel::BlendBright, false, false>(); }
void FillTriangleShaded() { Fill<Texel::Shaded, false, false>(); }
void FillTriangleLit() { Fill<Texel::Lit, false, false>(); }
void FillTriangleLitFast() { Fill<Texel::Lit, true, false>(); }
void FillTriangleBumpLit() { Fill<Texel::BumpLit, false, true>(); }
void FillTriangleBumpLitFast() { Fill<Texel::BumpLit, true, false>(); }
void FillTriangleBumpLitBlend() { Fill<Texel::BumpLitBlend, false, false>(); }
void FillTriangleBumpLitBlendFast() { Fill<Texel::BumpLitBlend, true, false>(); }
void FillTriangleLitBlendFast() { Fill<Texel::LitBlend, true, false>(); }

void BeginCoveredFills() {
    std::memset(CoverBits, 0, sizeof CoverBits);
    std::memset(PieceBits, 0, sizeof PieceBits);
    PieceFirstRow = Height;
    PieceEndRow = 0;
    Covering = true;
}
void EndCoveredFills() {
    CommitCover();
    Covering = false;
}

void ClipFillTriangle(int32_t kind) { ClipFillEntry(Entry::Triangle, kind); }
void ClipFillTriangleMode(int32_t mode) { ClipFillEntry(Entry::Mode, mode); }

void Reset() {
    RasterState = RasterRecord{};
    PlainSpans = false;
    Covering = false;
    std::memset(PieceBits, 0, sizeof PieceBits);
    PieceFirstRow = Height;
    PieceEndRow = 0;
    RasterState.RasterTexture = banks::TextureImages[0];
    RasterState.RasterLightMap = banks::LightMaps[0];
    RasterState.RasterBumpMap = banks::BumpMaps[0];
}

}  // namespace raster
