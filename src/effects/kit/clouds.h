#pragma once
#include <cstdint>

// Two small 3D point clouds that turn in space, drawn with the sprite and textured-triangle kit.
// The sprite cloud draws one turning sprite per point of its front half, larger when nearer; the
// ghost cloud draws a fan of translucent textured triangles from a hub to scattered points,
// growing by one triangle (16 records) a frame. Records, angles and counters live for the whole
// run; the select hooks refill the records.
namespace clouds {

constexpr int SpriteRecords = 256;
constexpr int SpriteHidden = -1000;        // ScreenX of a point behind the turning centre
constexpr float SpriteCameraDistance = 50000.0f;
constexpr int SpriteFocal = 1024;

struct SpriteRecord {
    float X, Y, Z;              // position, each 16000 - rand()
    float ViewX, ViewY, ViewZ;  // turned position of the last projection
    int32_t ScreenX, ScreenY;   // relative to the projection centre; ScreenX SpriteHidden: hidden
    int64_t Angle;              // sprite angle (256 a full turn), unreduced
    int32_t AngleStep;          // turn a frame at spin scale 1
    int16_t Texture;            // 0..3, added to the caller's texture base
};
extern SpriteRecord SpriteCloud[SpriteRecords];
extern int32_t SpriteCount;  // records in use, 0..256; 128 at program start
struct CloudAngles {
    float A, B, C;  // radians, accumulated frame by frame without folding
};
extern CloudAngles SpriteAngles;
extern float SpriteLift;  // added to ViewY; 11 after InitSpriteCloud, then grows to 500

constexpr int GhostRecords = 2048;
constexpr int GhostHidden = -321;  // ScreenX and ScreenY of a point behind the eye
constexpr int GhostStep = 16;      // records walked per triangle, and the growth of a frame
constexpr float GhostDepthOffset = 6000.0f;
constexpr float GhostLift = 11.0f;
constexpr float GhostFocal = 4096.0f;

struct GhostRecord {
    float X, Y, Z;
    float ViewX, ViewY, ViewZ;
    int32_t ScreenX, ScreenY;  // both GhostHidden for a point behind the eye
    int16_t Texture;           // even records: 0..3, added to the caller's texture base
};
extern GhostRecord GhostCloud[GhostRecords];
extern CloudAngles GhostAngles;
extern int32_t GhostDistance;  // set by every RunGhostCloud
// The number of records the drawing walks: 0 at program start, +16 a frame up to 2032, never
// reset, so only the first ghost effect of a run shows the fan growing.
extern int32_t GhostShown;

// "Ghostlye" and "Ghostzoom" draw their fan into this private frame and copy it into the show
// frame; never cleared, it carries their trails from frame to frame and from one to the other.
// Black at program start.
extern uint16_t GhostFrame[640 * 480];

// Program-start values for everything above, for tests.
void Reset();

}  // namespace clouds

// Fills all 256 sprite records from the random generator (AngleStep = (16000 - rand()) >> shift,
// shift held to 0..31) and resets the angles and the lift. a, b and dstLevel have no effect.
void InitSpriteCloud(int32_t a, int32_t b, int32_t dstLevel, int32_t shift);
// One frame of the sprite cloud. SpriteCount = count (held to 0..256); with store non-zero
// nothing else happens. Otherwise the angles turn by FrameStep x (da, -db, dc), the frame gets
// its background (-1 black; below -1 the previous frame shaded at ShadeTable level
// min(-2 - background, 31); 0..3 that background picture, a higher index the last one), the lift
// grows, and the cloud is projected and drawn.
void RunSpriteCloud(int32_t store, int32_t texBase, int32_t background, int32_t dstLevel, float da, float db, float dc,
                    int32_t count, int32_t outLevel, float spinScale);
// Turns the first SpriteCount points by R(A, B, C) and projects the front half (z' > 0).
void ProjectSpriteCloud();
// Advances each shown sprite's angle by AngleStep x spinScale and draws it at (ScreenX + 320,
// ScreenY + 200), size 256 - clamp(ViewZ >> 5, 8, 160), from TextureImages[texBase + Texture]
// (held to the bank) blended at dstLevel and shaded at outLevel; in index order.
void DrawSpriteCloud(int32_t texBase, int32_t dstLevel, int32_t outLevel, float spinScale);

// Fills the ghost records in hub / point pairs (the last pair stays at the origin) and resets
// the angles; GhostShown is left as it is.
void InitGhostCloud();
// One frame of the ghost cloud: the fan grows, background 0..3 (a higher index the last one) is
// copied into FramePixels (a negative one leaves the frame), the triangles blend at dstLevel, the
// cloud turns and is projected, and mode 0 draws the wide fan, mode 1 the narrow one, any other
// mode nothing. dx, dy move the projected cloud on the frame.
void RunGhostCloud(int32_t mode, int32_t texBase, int32_t background, int32_t distance, int32_t dstLevel, int32_t dx,
                   int32_t dy);
// Turns every record by R(A, B, C) and projects it at depth z' + 6000 + GhostDistance; a point at
// or behind the eye is hidden, and projections near the eye saturate instead of overflowing.
void ProjectGhostCloud();
// For each walked pair whose hub is shown: the triangle hub, hub - (16, 16), far point + (8, 8)
// (+ (16, 16) for the wide fan) from TextureImages[texBase + Texture] (held to the bank), when hub
// and far point, moved by (dx, dy), lie in columns 5..635 and rows 5..475.
void DrawGhostCloud(int32_t texBase, int32_t dx, int32_t dy);
void DrawGhostCloudWide(int32_t texBase, int32_t dx, int32_t dy);
