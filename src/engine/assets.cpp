#include "engine/assets.h"

#include <cstdio>
#include <cstring>

#include "engine/banks.h"
#include "engine/jpeg.h"
#include "engine/screen.h"
#include "engine/show.h"
#include "platform/files/files.h"

namespace {

using namespace banks;

// Pictures decode here and maps are read here; a slot is written only once its file has passed
// every check.
constexpr size_t DecodeCapacity = size_t(BackgroundPixels) * 3;
uint8_t DecodeBuffer[DecodeCapacity];
uint8_t MapBuffer[MapBytes];

// The first 65,536 bytes of a map file; a shorter file fails. Bytes beyond are ignored.
bool ReadMap(const char* path) {
    FILE* file = platform::files::Open(path, "rb");
    if (!file) return false;
    const size_t got = std::fread(MapBuffer, 1, MapBytes, file);
    std::fclose(file);
    return got == MapBytes;
}

uint8_t* Decode(const char* path, bool fast, int* width, int* height) {
    return fast ? ReadJpegFast(path, width, height, DecodeBuffer, DecodeCapacity)
                : ReadJpegRgb(path, width, height, DecodeBuffer, DecodeCapacity);
}

void PackPixels(uint16_t* out, int count) {
    const uint8_t* in = DecodeBuffer;
    for (int i = 0; i < count; ++i, in += 3) out[i] = PackPixel(in[0], in[1], in[2]);
}

// A height of the map in file order; bytes before the first and after the last count as 0.
int Height(int index) { return index >= 0 && index < MapBytes ? MapBuffer[index] : 0; }

// Horizontal slope in the low byte, vertical slope in the high byte, each a quarter of the
// difference of the two neighbours. The neighbours follow the file's byte order, so the left
// neighbour of column 0 is the last height of the row above.
void StoreBumpMap(int16_t* out) {
    for (int i = 0; i < MapBytes; ++i) {
        const int across = (Height(i + 1) - Height(i - 1)) >> 2;
        const int down = (Height(i + 256) - Height(i - 256)) >> 2;
        out[i] = static_cast<int16_t>(across + down * 256);
    }
}

bool LoadBump(int slot, const char* path) {
    if (slot < -1 || slot >= BumpSlots || !ReadMap(path)) return false;
    StoreBumpMap(slot == -1 ? reinterpret_cast<int16_t*>(PreviewTextures[0]) : BumpMaps[slot]);
    return true;
}

bool LoadLight(int slot, const char* path) {
    if (slot < -1 || slot >= LightSlots || !ReadMap(path)) return false;
    uint16_t* out = slot == -1 ? PreviewTextures[0] : LightMaps[slot];
    for (int i = 0; i < MapBytes; ++i) out[i] = static_cast<uint16_t>(31 - (MapBuffer[i] >> 3));
    return true;
}

bool LoadRaw(int slot, const char* path) {
    if (slot < -1 || slot >= RawSlots || !ReadMap(path)) return false;
    if (slot == -1) {
        // Only the low bytes of the scratch picture change.
        uint16_t* out = PreviewTextures[0];
        for (int i = 0; i < MapBytes; ++i) out[i] = static_cast<uint16_t>((out[i] & 0xFF00) | MapBuffer[i]);
    } else {
        std::memcpy(RawMaps[slot], MapBuffer, MapBytes);
    }
    return true;
}

// A picture up to 256x256, stored from the start of the slot with its own row length; the rest of
// the slot keeps what it held.
bool LoadTexture(int slot, const char* path, bool fast) {
    if (slot < -1 || slot >= TextureSlots) return false;
    int width, height;
    if (!Decode(path, fast, &width, &height) || width > TextureSide || height > TextureSide) return false;
    PackPixels(slot == -1 ? PreviewTextures[0] : TextureImages[slot], width * height);
    return true;
}

bool LoadBackground(int slot, const char* path, bool fast) {
    if (slot < -1 || slot >= BackgroundSlots) return false;
    int width, height;
    if (!Decode(path, fast, &width, &height) || width != screen::Width || height != screen::Height) return false;
    PackPixels(slot == -1 ? SkinLoadImage : BackgroundImages[slot], BackgroundPixels);
    return true;
}

// Rows beyond the picture's height keep what they held.
bool LoadKnobStrip(int slot, const char* path) {
    if (slot < 0 || slot >= KnobStripSlots) return false;
    int width, height;
    if (!Decode(path, false, &width, &height) || width != KnobStripWidth || height > KnobStripRows) return false;
    PackPixels(KnobStrips[slot], width * height);
    return true;
}

bool LoadFaderCap(int slot, const char* path) {
    if (slot < 0 || slot >= FaderCapSlots) return false;
    int width, height;
    if (!Decode(path, false, &width, &height) || width != FaderCapWidth || height != FaderCapHeight) return false;
    PackPixels(FaderCaps[slot], width * height);
    return true;
}

// A slide's media name as a terminated string: the field comes from a file and may lack its NUL.
const char* NameOf(const show::Name& name) {
    static char text[show::NameBytes + 1];
    std::memcpy(text, name, show::NameBytes);
    text[show::NameBytes] = '\0';
    return text;
}

}  // namespace

uint16_t PackPixel(uint8_t r, uint8_t g, uint8_t b) {
    if (screen::Screen.PixelFormatBits == 16) {
        return static_cast<uint16_t>(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3));  // RGB565
    }
    return static_cast<uint16_t>(((r & 0xF8) << 7) | ((g & 0xF8) << 2) | (b >> 3));      // RGB555
}

bool LoadAsset(int slot, const char* path, AssetKind kind, bool fast) {
    if (!path) return false;
    switch (kind) {
        case BumpAsset: return LoadBump(slot, path);
        case LightAsset: return LoadLight(slot, path);
        case TextureAsset: return LoadTexture(slot, path, fast);
        case BackgroundAsset: return LoadBackground(slot, path, fast);
        case RawAsset: return LoadRaw(slot, path);
        case KnobStripAsset: return LoadKnobStrip(slot, path);
        case FaderCapAsset: return LoadFaderCap(slot, path);
    }
    return false;
}

void LoadSlotAssets(int slide) {
    if (slide < 0 || slide >= show::SlideCount) return;
    // Texture names 14 and 15 and background name 3 are never loaded here: texture 15 and
    // background 3 hold the defaults.
    constexpr int SlideTextures = 14;
    for (int i = 0; i < SlideTextures; ++i) {
        const char* name = NameOf(show::SlideTextureNames[slide][i]);
        if (name[0] == '\0' || !LoadAsset(i, name, TextureAsset, false))
            std::memcpy(TextureImages[i], TextureImages[DefaultTexture], sizeof TextureImages[i]);
    }
    for (int i = 0; i < DefaultBackground; ++i) {
        const char* name = NameOf(show::SlideBackgroundNames[slide][i]);
        if (name[0] == '\0' || !LoadAsset(i, name, BackgroundAsset, false))
            std::memcpy(BackgroundImages[i], BackgroundImages[DefaultBackground], sizeof BackgroundImages[i]);
    }
    for (int i = 0; i < BumpSlots; ++i) {
        const char* name = NameOf(show::SlideBumpNames[slide][i]);
        if (name[0] == '\0' || !LoadAsset(i, name, BumpAsset, false)) std::memset(BumpMaps[i], 0, sizeof BumpMaps[i]);
    }
    for (int i = 0; i < RawSlots; ++i) {
        const char* name = NameOf(show::SlideRawNames[slide][i]);
        if (name[0] == '\0' || !LoadAsset(i, name, RawAsset, false)) std::memset(RawMaps[i], 0, sizeof RawMaps[i]);
    }
    for (int i = 0; i < LightSlots; ++i) {
        const char* name = NameOf(show::SlideLightNames[slide][i]);
        if (name[0] == '\0' || !LoadAsset(i, name, LightAsset, false)) {
            for (uint16_t& level : LightMaps[i]) level = 31;
        }
    }
}
