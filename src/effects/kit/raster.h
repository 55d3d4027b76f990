#pragma once
#include <cstdint>

// The triangle rasterizer: a caller loads the vertex, image and level registers of RasterState and
// calls a filler, or a clipping entry point that orders, clips and splits the triangle and then
// calls a filler. Integer arithmetic in 8.8 fixed point; span steps come from tables::DivTable,
// colour work from the colour tables.
namespace raster {

constexpr int Width = 640;
constexpr int Height = 480;
constexpr int LastColumn = Width - 1;
constexpr int LastRow = Height - 1;

// Position in the target frame, the texture UV pair and the map UV pair (texels, plain integers;
// the fillers take them modulo 256).
struct RasterVertex {
    int32_t X, Y;
    int32_t U, V;
    int32_t MapU, MapV;
};

struct RasterRecord {
    RasterVertex Vertices[3];
    RasterVertex EdgeStart, EdgeEnd;  // the edge being stepped

    // Per row, 8.8 fixed point.
    int32_t EdgeLeftX[Height], EdgeLeftU[Height], EdgeLeftV[Height], EdgeLeftMapU[Height], EdgeLeftMapV[Height];
    int32_t EdgeRightX[Height], EdgeRightU[Height], EdgeRightV[Height], EdgeRightMapU[Height],
        EdgeRightMapV[Height];

    // The current span: where it stops and the per-pixel steps, 8.8.
    uint16_t* SpanEnd;
    int32_t StepU, StepV, StepMapU, StepMapV;

    // Images. The target must be a whole 640x480 frame of 640-pixel rows (see the fillers); the
    // others are 256x256, row-major.
    uint16_t* RasterTarget;
    const uint16_t* RasterTexture;
    const uint16_t* RasterLightMap;  // ShadeTable levels
    const int16_t* RasterBumpMap;    // vertical slope in the high byte, horizontal in the low byte

    // Levels 0..31 (the fillers clamp whatever they find here).
    int32_t SrcLevel;    // BlendTable level of the texel
    int32_t DstLevel;    // BlendTable level of the frame pixel
    int32_t ShadeLevel;  // ShadeTable level of FillTriangleShaded
    int32_t OutLevel;    // ShadeTable level applied after a blend
};

// The registers keep their values between fills: a caller that does not set one inherits the
// previous user's. The bump-lit blend fillers and FillTriangleLitBlendFast leave OutLevel at the
// last light value they used; no other filler changes a level register.
extern RasterRecord RasterState;

// The fillers. They expect V0.Y <= V1.Y <= V2.Y and every X in 0..639. Whatever the registers
// hold, they change only the pixels of their spans, which lie in rows 0..478 (row 479 is never
// filled); a span stops one pixel before its right end (FillTriangleBumpLit draws that pixel too).
// Their vector forms read up to 31 pixels past a span's end, and some write blocks back past it
// with the values they had, so the target must be a whole 640x480 frame (a build with assertions
// refuses a null target, and the AddressSanitizer builds one with less than a whole frame behind
// it). A fill leaves V0.Y at V2.Y and may change V2.Y, EdgeStart and EdgeEnd. The Fast fillers
// skip the row clamping and pre-stepping for triangles inside rows 1..478; given any other
// triangle they fill it as their clamping twins do.
void FillTriangleBlend();          // texel (0 transparent) blended with the frame, shaded at OutLevel
void FillTriangleBlendBright();    // texel blended with the frame, shaded at level 10
void FillTriangleShaded();         // texel at ShadeLevel
void FillTriangleLit();            // map-pair texel at the light level of the texture pair
void FillTriangleLitFast();
void FillTriangleBumpLit();        // map-pair texel at the bump-displaced light level
void FillTriangleBumpLitFast();
void FillTriangleBumpLitBlend();   // as BumpLit, blended with the frame; the level goes to OutLevel
void FillTriangleBumpLitBlendFast();
void FillTriangleLitBlendFast();   // the lit texel blended with the frame, shaded again

// Clipping entry points: order the vertices by X, clip against columns 0..639 (splitting where
// one vertex lies beyond), order each piece by row and fill it. Both set SrcLevel to
// 31 - DstLevel first.
// kind >= 0 or -3: FillTriangleBlend; any other kind: FillTriangleShaded at ShadeLevel 15.
void ClipFillTriangle(int32_t kind);
// mode 0: FillTriangleShaded at the caller's ShadeLevel; 1: FillTriangleBlendBright;
// 2: FillTriangleLitFast inside rows 1..478, else FillTriangleLit; other modes draw nothing.
void ClipFillTriangleMode(int32_t mode);

// The point of the edge from p to q at column x (x between p.X and q.X): every other attribute
// interpolated as a_p + (a_q - a_p) (x - p.X) / (q.X - p.X), the division truncating toward zero.
RasterVertex EdgePointAtX(const RasterVertex& p, const RasterVertex& q, int32_t x);

// Front-to-back drawing of opaque triangles. From BeginCoveredFills to EndCoveredFills the opaque
// fillers (FillTriangleShaded, FillTriangleLit and FillTriangleLitFast) write only the pixels that
// no earlier triangle since BeginCoveredFills has written, and mark the ones they write: drawing
// opaque triangles in reverse order this way gives the picture of drawing them in order, without
// filling the pixels that later triangles would cover again. A triangle is what one clipping
// entry call fills (its pieces overwrite each other as usual); the marks of fillers called
// directly take effect at the next entry call or at EndCoveredFills. Blending fillers ignore the
// marks.
void BeginCoveredFills();
void EndCoveredFills();

// With PlainSpans set, the fillers work pixel by pixel through the colour tables, built portable:
// the reference every other form must match bit for bit. For tests and benchmarks; false by
// default. Otherwise the fillers run in the form lanes::Active names: their row loops and span
// kernels portable or in AVX2, and with AVX-512 the blending fillers and the shaded covered fills
// in lanes of their own.
extern bool PlainSpans;

// Registers back to their start-up values: all zero, the images at bank slot 0 of their banks and
// no target. For tests.
void Reset();

}  // namespace raster
