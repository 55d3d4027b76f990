#pragma once
#include <cstdint>

// The fluid ripples: a full-screen field of integer water heights that bends the picture in
// FramePixels as a water surface would (the slope at each pixel shifts where the pixel is taken
// from) and, in most render modes, shades it by the slope; then drops fall into it and a damped
// wave equation runs three steps. The two height pages lie in the water block shared with the
// water terrain (water::HeightBlock); the two never run at the same time.
namespace ripples {

constexpr int Columns = 640;
constexpr int PageStride = 640 * 1001;   // page p begins at entry PageStride * p of the block
constexpr int UsedEntries = 640 * 482;   // rows 0..481 of a page; the rest is never touched
constexpr int RenderModes = 10;          // 0..9; any other mode renders nothing
constexpr int MaxRadius = 40;
constexpr int MaxStrength = 20;

// The page the current frame renders from and drops into; RenderFluid toggles it on entry and
// ResetFluid leaves it alone. 0 at start.
extern int32_t FluidPage;

// How a cone drop takes its square root: single precision (false, livestage's drops) or double
// precision (true, musicstage's). Each program sets it before its main loop; the radii of the
// two differ only where the two roots round apart.
extern bool DoublePrecisionDropRoot;

// Page p of the field (p 0 or 1).
int32_t* FluidPages(int page);

// FluidPage back to 0 and the drop root to single precision; the pages are left as they are.
void Reset();

}  // namespace ripples

// Both pages still (entries 0..308,479 zero); then BackgroundImages[background] (0..3) copied
// into FramePixels, or for -1 (and any index outside the bank) every pixel set to 0.
void ResetFluid(int32_t background);
// One wave step rewriting page `page` from the other page.
void StepFluid(int32_t page);
// A cone-shaped drop on column x, row y: every entry within `radius` rises by
// (radius - distance) x strength, truncated. Only rows 1..478 and columns 1..638 change.
void DropFluid(int32_t x, int32_t y, int32_t radius, int32_t strength, int32_t page);
// A flat disc of `height` on the same entries as DropFluid.
void DropFluidFlat(int32_t x, int32_t y, int32_t radius, int32_t height, int32_t page);
// One frame: toggle FluidPage, refract and shade FramePixels by renderMode (0..9), add drops by
// dropMode (0 one random drop, 1 eight, 2 a cone at the centre, 3 a disc at the centre, any other
// none), then three wave steps. radius is held to 1..40 and strength to 1..20.
void RenderFluid(int32_t renderMode, int32_t dropMode, int32_t radius, int32_t strength);
