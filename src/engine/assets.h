#pragma once
#include <cstdint>

// Pictures and maps come into the image banks (engine/banks.h) through LoadAsset.
enum AssetKind {
    BumpAsset = 1,        // "*.vf" heights into BumpMaps 0..15 as slope pairs
    LightAsset = 2,       // "*.vf" heights into LightMaps 0..15 as shade levels
    TextureAsset = 3,     // JPEG up to 256x256 into TextureImages 0..15
    BackgroundAsset = 4,  // JPEG of exactly 640x480 into BackgroundImages 0..3
    RawAsset = 5,         // "*.vf" bytes into RawMaps 0..3
    KnobStripAsset = 6,   // JPEG 32 wide, up to 320 rows, into KnobStrips 0..2
    FaderCapAsset = 7,    // JPEG of exactly 16x12 into FaderCaps 0..2
};

// Loads one file of a kind into a slot of its bank, or for slot -1 into the kind's scratch
// picture (PreviewTextures[0], or SkinLoadImage for backgrounds; knob strips and fader caps have
// none). `fast` selects the preview decode for textures and backgrounds. Returns false, with the
// slot unchanged, on any failure: a missing or short file, an undecodable picture, a wrong size,
// a slot outside the bank.
bool LoadAsset(int slot, const char* path, AssetKind kind, bool fast);

// Loads a slide's pictures and maps into the image banks when its effect starts; an empty name
// or a failed load puts the slot's default there.
void LoadSlotAssets(int slide);

// A decoded 8-bit colour in the screen pixel format: RGB565 when PixelFormatBits is 16, RGB555
// otherwise.
uint16_t PackPixel(uint8_t r, uint8_t g, uint8_t b);
