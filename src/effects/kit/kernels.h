#pragma once
#include <cstdint>

// Whole-frame kernels the effects call from their per-frame hooks: a smoothing pass that
// alternates direction from call to call, the relief lighting of Backbump and the rotating,
// zooming, wave-bent texture of RotoWave.
namespace kernels {

// 0 at start and flipped by every SmoothFrame, for the whole run and across effects: 1 before a
// call means the horizontal pass, 0 the vertical one.
extern int32_t SmoothFrameToggle;

// The height map of ShadeBackbump, cached by the background's name and the mode (keyed by name
// only, so another picture loaded under the same name keeps the old heights).
extern uint8_t BackbumpHeights[640 * 480];
extern char BackbumpCacheName[256];
extern uint8_t BackbumpCacheMode;

// RotoWave's motion, kept for the whole run (not reset by slide changes or its select hook).
struct RotoWaveStateRecord {
    float OffsetU, OffsetV;  // scroll offsets in texels; U runs along texture columns, V along rows
    float Angle;             // rotation in degrees
    uint8_t PhaseWaveU, PhaseWaveV, PhaseRippleU, PhaseRippleV;  // wrap at 256
};
extern RotoWaveStateRecord RotoWaveState;

// Back to the start: toggle 0, no cached heights, RotoWave at rest.
void Reset();

}  // namespace kernels

// Softens FramePixels in place: each call averages every pixel with its two neighbours along one
// direction, horizontal and vertical in turn (the first call of a run is vertical). Pixel fields
// are taken at the RGB565 positions whatever the screen format; bit 5 of a smoothed pixel is 0.
void SmoothFrame();

// Backbump: lights background 0 with light map 0 as if the relief of background 1 (inverted with
// mode 1) were lit from the frame centre moved by (lightX, lightY); `scale` (above 0) sets how
// fast the light falls off with distance. Writes rows 1..478 of FramePixels.
void ShadeBackbump(int32_t lightX, int32_t lightY, float scale, int32_t mode);

// RotoWave: fills FramePixels with TextureImages[texture] repeated without end, rotated about the
// frame centre, zoomed, scrolled and bent by two stages of sine waves with a shading term, then
// advances the kernel's phases, offsets and angle by the given speeds.
void RenderRotoWave(int32_t texture, float zoom, int32_t stepWaveU, float waveU, int32_t stepWaveV, float waveV,
                    int32_t stepRippleU, float rippleU, float shadeU, int32_t stepRippleV, float rippleV,
                    float shadeV, float rotationSpeed, int32_t moveU, int32_t moveV);

// RotoWave's lighting of count pixels: out[i] is the RGB565 texels[i] with lights[i] added to each
// of its channels taken as 8 bits (the field shifted up, low bits zero), each clamped to 0..255
// and put back in its field. Light 0 gives the texel back unchanged. Runs RenderRotoWave's own
// lighting pass, 256 pixels at a time.
void LightenPixels(uint16_t* out, const uint16_t* texels, const int16_t* lights, int count);
