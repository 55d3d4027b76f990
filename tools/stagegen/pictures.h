#pragma once
#include "paint.h"

// The stage folder's pictures and maps, each drawn procedurally.
namespace stagegen {

// Textures, 256x256; they tile, since effects wrap texture coordinates at 256.
Picture PlasmaTexture(const Palette& palette, int variant);
Picture RingsTexture(const Palette& palette, double wavelength);
Picture WavesTexture(const Palette& palette, int waves);
Picture TilesTexture(Rgb first, Rgb second, int tilesAcross);
Picture CloudTexture(const Palette& palette, uint32_t seed);
Picture MarbleTexture(uint32_t seed);

// Backgrounds, 640x480.
Picture SunsetBackground();
Picture NightBackground();
Picture NebulaBackground(const Palette& palette, uint32_t seed);
Picture GridBackground();
Picture HillsBackground(const Palette& palette, uint32_t seed);
Picture DefaultBackground();
// The picture shown while the program starts: the title over a dark stage. No pixel is near
// white, so the white start-up prompt drawn over it stays the only white on screen.
Picture LoadingPicture();

// Bump maps: heights whose slopes light the surface.
Map BubbleBumps(uint32_t seed);
Map RippleBumps();
Map TileBumps();
Map RockBumps(uint32_t seed);
// Light maps: 255 brightest, 0 black; kept above 32 so no part goes fully dark.
Map SpotLight();
Map SpotsLight();
Map StripesLight();
Map RingLight();
// Raw maps: terrain heights for the particle effects.
Map HillsTerrain(uint32_t seed);
Map CraterTerrain();
Map PyramidTerrain();
Map DunesTerrain(uint32_t seed);

}  // namespace stagegen
