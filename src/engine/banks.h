#pragma once
#include <cstdint>

// The image banks: every picture and map the effects and the panel draw from, filled by
// LoadAsset and LoadSlotAssets. Static storage for the life of the process.
namespace banks {

constexpr int TextureSide = 256;
constexpr int TexturePixels = 256 * 256;    // textures and maps: 256x256, row-major
constexpr int MapBytes = 256 * 256;         // a "*.vf" map file
constexpr int BackgroundPixels = 640 * 480;
constexpr int KnobStripWidth = 32;
constexpr int KnobStripRows = 320;
constexpr int FaderCapWidth = 16;
constexpr int FaderCapHeight = 12;

constexpr int TextureSlots = 16;     // 15 holds the default texture ("Data\Texture.jpg")
constexpr int BackgroundSlots = 4;   // 3 holds the default background ("Data\Background.jpg")
constexpr int BumpSlots = 16;
constexpr int LightSlots = 16;
constexpr int RawSlots = 4;
constexpr int PreviewSlots = 2;
constexpr int KnobStripSlots = 3;
constexpr int FaderCapSlots = 3;
constexpr int SkinSlots = 4;

constexpr int DefaultTexture = 15;
constexpr int DefaultBackground = 3;

// Pictures in the screen pixel format (RGB565 or RGB555).
extern uint16_t BackgroundImages[BackgroundSlots][BackgroundPixels];
extern uint16_t TextureImages[TextureSlots][TexturePixels];
// [0] the scratch picture of every slot -1 load but backgrounds; [1] the picture being dragged.
extern uint16_t PreviewTextures[PreviewSlots][TexturePixels];
// Per entry: the vertical slope in the high byte, the horizontal slope in the low byte.
extern int16_t BumpMaps[BumpSlots][TexturePixels];
// Per entry a shade level 0..31: 21 leaves a colour as it is, lower brightens, 31 is black.
extern uint16_t LightMaps[LightSlots][TexturePixels];
// Heights 0..255.
extern uint8_t RawMaps[RawSlots][TexturePixels];
extern uint16_t KnobStrips[KnobStripSlots][KnobStripWidth * KnobStripRows];
extern uint16_t FaderCaps[FaderCapSlots][FaderCapWidth * FaderCapHeight];

// The panel's four skin pictures, 640x480 each.
extern uint16_t SkinImages[SkinSlots][BackgroundPixels];
inline uint16_t (&SkinLoadImage)[BackgroundPixels] = SkinImages[0];    // every skin load lands here
inline uint16_t (&PanelBaseImage)[BackgroundPixels] = SkinImages[1];   // the page as drawn so far
inline uint16_t (&PanelLitImage)[BackgroundPixels] = SkinImages[2];    // the lit skin
inline uint16_t (&PanelCleanImage)[BackgroundPixels] = SkinImages[3];  // the untouched normal skin

// Every bank back to zero, for tests.
void Reset();

}  // namespace banks
