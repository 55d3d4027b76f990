#pragma once
#include <cstdint>

// Text output on 16-bit pixel buffers, in place of GDI fonts: fonts by face name, cell height and
// average character width; antialiased glyphs blended into RGB565 or RGB555 pixels; character
// extents; the list of installed font families. Strings are Windows-1252 bytes.
namespace platform::text {

using FontHandle = int;  // -1 = no font
constexpr FontHandle NoFont = -1;

constexpr int CharsetAnsi = 0;
constexpr int CharsetSymbol = 2;

struct FontSpec {
    const char* face;  // family name: "Arial", "Courier New", "Symbol", ... resolved by fontconfig
    int height;        // cell height in pixels (ascent + descent); 0 = a default of 16
    int width;         // average character width in pixels; 0 = the face's own proportion
    int charset;       // CharsetAnsi or CharsetSymbol
    bool fixedPitch;   // prefer a monospaced face when the name does not match
};

FontHandle CreateFont(const FontSpec& spec);
void DeleteFont(FontHandle font);

struct Target {
    uint16_t* pixels;     // rows of `width` pixels
    int width;
    int height;
    int pixelFormatBits;  // 16 = RGB565, 15 = RGB555
};

struct Colors {
    int foreR, foreG, foreB;  // 0..255
    bool opaque;              // fill the text cell with the background colour first
    int backR, backG, backB;  // 0..255
};

// Draws the whole string with its top-left cell corner at (x, y), clipped to the target.
void DrawText(const Target& target, int x, int y, const char* text, FontHandle font, const Colors& colors);
// Width and height in pixels of the string's cell (advance widths summed, cell height).
int TextWidth(FontHandle font, const char* text);
int TextHeight(FontHandle font);

// Calls back once per installed font family, sorted by name; returns the number of families.
int EnumerateFamilies(void (*callback)(const char* name, int charset, void* user), void* user);

// The font file a font was resolved to; "" for the headless backend or no font. For diagnostics.
const char* FontFile(FontHandle font);

// Backends: the real one (FreeType and fontconfig) and a headless one whose glyphs are filled
// boxes of the requested size, so tests can check placement, colours and clipping exactly.
void UseReal();
void UseHeadless();

}  // namespace platform::text
