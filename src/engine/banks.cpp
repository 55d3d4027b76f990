/*
 * Holds the storage behind every image bank the header declares, and a Reset that zeroes it all;
 * being static arrays, the banks already start out zeroed.
 */
#include "engine/banks.h"

#include <cstring>

namespace banks {

uint16_t BackgroundImages[BackgroundSlots][BackgroundPixels];
uint16_t TextureImages[TextureSlots][TexturePixels];
uint16_t PreviewTextures[PreviewSlots][TexturePixels];
int16_t BumpMaps[BumpSlots][TexturePixels];
uint16_t LightMaps[LightSlots][TexturePixels];
uint8_t RawMaps[RawSlots][TexturePixels];
uint16_t KnobStrips[KnobStripSlots][KnobStripWidth * KnobStripRows];
uint16_t FaderCaps[FaderCapSlots][FaderCapWidth * FaderCapHeight];
uint16_t SkinImages[SkinSlots][BackgroundPixels];

// Each sizeof covers a whole two-dimensional array, so one call clears every slot of a bank,
// including the skin pictures the panel's aliases point into.
void Reset() {
    std::memset(BackgroundImages, 0, sizeof BackgroundImages);
    std::memset(TextureImages, 0, sizeof TextureImages);
    std::memset(PreviewTextures, 0, sizeof PreviewTextures);
    std::memset(BumpMaps, 0, sizeof BumpMaps);
    std::memset(LightMaps, 0, sizeof LightMaps);
    std::memset(RawMaps, 0, sizeof RawMaps);
    std::memset(KnobStrips, 0, sizeof KnobStrips);
    std::memset(FaderCaps, 0, sizeof FaderCaps);
    std::memset(SkinImages, 0, sizeof SkinImages);
}

}  // namespace banks
