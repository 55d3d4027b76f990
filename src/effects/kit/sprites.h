#pragma once
#include <cstdint>

#include "effects/kit/raster.h"

// Pictures drawn through the triangle rasterizer: whole textures on triangles and rotated, scaled
// square sprites; and the plain line.
namespace sprites {

// The texture set of a sprite picks the picture and the filler:
//   0 or more  TextureImages[index], blended (texel 0 transparent) at dstLevel, shaded at outLevel
//   -1, -4     PreviewTextures[index], opaque (shaded at level 15)
//   -2, < -4   TextureImages[index], opaque
//   -3         PreviewTextures[0] whatever the index, blended as for 0 or more
// Indices outside their bank (0..15, previews 0..1) are held to its ends.
const uint16_t* SpriteTexture(int32_t textureSet, int32_t textureIndex);

// A sprite's four corners P00, P10, P11, P01, positioned and with their UVs (the same values in
// both pairs): a square of side 2 (size / 2) centred on (x, y), turned by angle (256 a full turn,
// clockwise on the screen; taken in 64 bits, so a long-spinning sprite keeps its whole degrees).
// At angle 0 the texture's rows run to the right and its columns upwards; at 64 it stands upright.
void SpriteCorners(int32_t x, int32_t y, int32_t size, int64_t angle, raster::RasterVertex corners[4]);

// Draws a sprite centred on (x, y) into FramePixels (its current value) / PanelPixels.
// dstLevel and outLevel are levels 0..31, held to that range.
void DrawSprite(int32_t x, int32_t y, int32_t size, int32_t textureSet, int32_t textureIndex, int64_t angle,
                int32_t dstLevel, int32_t outLevel);
void DrawPanelSprite(int32_t x, int32_t y, int32_t size, int32_t textureSet, int32_t textureIndex, int64_t angle,
                     int32_t dstLevel, int32_t outLevel);

// Maps TextureImages[textureIndex] onto a triangle, the points getting UV (0, 0), (255, 0) and
// (255, 255), blended at the caller's RasterTarget and DstLevel and shaded at OutLevel 15.
void DrawTexturedTriangle(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                          int32_t textureIndex);

// A line of single pixels, both ends included, into a 640x480 buffer of 640-pixel rows. The
// pixels that fall outside the buffer are left out.
void DrawLine16(uint16_t* buffer, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint16_t colour);

}  // namespace sprites
