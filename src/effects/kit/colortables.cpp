#include "effects/kit/colortables.h"

#include "engine/screen.h"

namespace tables {

uint16_t ShadeTable[ColorCount][LevelCount];
uint32_t BlendTable[ColorCount][LevelCount];
uint16_t FadeTable[ColorCount];
ColorFields ColorFieldTables;

namespace {

struct Channels {
    int r, g, b;
};

// A colour's channels as 8-bit samples (the low bits of each field zero).
Channels Expand(int c, bool rgb565) {
    if (rgb565) return {(c >> 8) & 0xF8, (c >> 3) & 0xFC, (c & 0x1F) << 3};
    return {(c >> 7) & 0xF8, (c >> 2) & 0xF8, (c & 0x1F) << 3};
}

uint16_t Pack(Channels k, bool rgb565) {
    if (rgb565) return uint16_t(((k.r & 0xF8) << 8) | ((k.g & 0xFC) << 3) | (k.b >> 3));
    return uint16_t(((k.r & 0xF8) << 7) | ((k.g & 0xF8) << 2) | (k.b >> 3));
}

// ShadeTable[c][level] from the channel arithmetic.
uint16_t Shade(int c, int level, bool rgb565) {
    const uint16_t factor = uint16_t(31 - level);
    return rgb565 ? ShadeChannels<true>(uint16_t(c), factor) : ShadeChannels<false>(uint16_t(c), factor);
}

int Fade(int k) { return k - 32 < 1 ? 0 : k - 32; }

}  // namespace

void BuildColorTables() {
    const bool rgb565 = screen::Screen.PixelFormatBits == 16;
    const int greenMask = rgb565 ? 0x3F : 0x1F;
    for (int c = 0; c < ColorCount; ++c) {
        const Channels k = Expand(c, rgb565);
        // The red field is read from bits 11-15 in both formats: in RGB555 it holds red's top
        // four bits, and BlendMix puts them back in place with red's lowest bit 0.
        const uint32_t fields = (uint32_t((c >> 11) & 0x1F) << 22) | (uint32_t((c >> 5) & greenMask) << 10) |
                                uint32_t(c & 0x1F);
        for (int l = 0; l < LevelCount; ++l) {
            ShadeTable[c][l] = Shade(c, l, rgb565);
            BlendTable[c][l] = uint32_t(l) * fields;
        }
        FadeTable[c] = Pack({Fade(k.r), Fade(k.g), Fade(k.b)}, rgb565);
    }

    // Each field shaded alone: the channels are shaded and packed separately, so a colour's shade
    // is the OR of its fields' shades. RGB555's green has 32 values; the rest of its row stays 0.
    ColorFields& f = ColorFieldTables;
    f = {};
    f.rgb565 = rgb565;
    const int redShift = rgb565 ? 11 : 10, greens = rgb565 ? 64 : 32;
    for (int l = 0; l < LevelCount; ++l) {
        for (int field = 0; field < 32; ++field) {
            f.shadeRed[l][field] = Shade(field << redShift, l, rgb565);
            f.shadeBlue[l][field] = Shade(field, l, rgb565);
        }
        for (int field = 0; field < greens; ++field) f.shadeGreen[l][field] = Shade(field << 5, l, rgb565);
    }
}

int32_t PackRgb565(int32_t r, int32_t g, int32_t b) { return ((r >> 3) << 11) + ((g & 0xFC) << 3) + ((b >> 3) & 0x1F); }

}  // namespace tables
