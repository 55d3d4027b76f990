#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/text/text.h"

// What the font table (text.cpp) and the backends share: the record of one font instance, its
// glyph cache, and the calls each backend provides. Nothing here names a backend's own types.
namespace platform::text::detail {

// One rendered character: a box of 8-bit coverage placed relative to the pen and the cell top.
struct Glyph {
    bool ready = false;   // rendered; a glyph is made on first use and kept with its font
    bool solid = false;   // the whole box is fully covered and `coverage` stays empty
    int left = 0;         // columns from the pen to the box's left edge (may be negative)
    int top = 0;          // rows from the cell top to the box's top edge (may be negative)
    int width = 0;
    int height = 0;
    int advance = 0;      // whole pixels the pen moves after this character
    std::vector<uint8_t> coverage;  // width * height bytes, rows top to bottom, 0..255
};

struct Backend;

// One face at one size. Requests with the same face, size and pitch share an instance, counted by
// `refs`; an instance nobody references stays cached, glyphs included, until its slot is needed.
struct Font {
    const Backend* backend = nullptr;  // the backend that made it; nullptr marks a free slot
    std::string face;                  // requested family name, Windows-1252, at most 31 bytes
    bool fixedPitch = false;
    int height = 0;                    // cell height in pixels, 1..512
    int width = 0;                     // average character width in pixels: 0 natural, else 1..512
    int refs = 0;
    uint64_t lastUse = 0;              // for dropping the least recently used cached instance
    int ascent = 0;                    // rows from the cell top to the baseline
    int missingAdvance = 0;            // advance of a character whose glyph cannot be loaded
    int faceSlot = -1;                 // the backend's resolved face
    void* state = nullptr;             // the backend's per-instance data, released by close()
    std::string file;                  // font file the face came from, "" when there is none
    Glyph glyphs[256];                 // indexed by the Windows-1252 byte
};

struct Backend {
    // Resolves font.face / fixedPitch / height / width and fills the fields after them.
    // Returns false when no face can be had; the slot is then released without close().
    bool (*open)(Font& font);
    void (*close)(Font& font);
    // Fills every field of `glyph` except `ready` for one byte of the string.
    void (*render)(Font& font, uint8_t byte, Glyph& glyph);
    int (*enumerate)(void (*callback)(const char* name, int charset, void* user), void* user);
};

extern const Backend FreeTypeBackend;
extern const Backend HeadlessBackend;

// Windows-1252 to Unicode; the five bytes the code page leaves undefined map to U+0081 etc.
uint32_t Cp1252ToUnicode(uint8_t byte);
std::string Cp1252ToUtf8(const char* text);
// False when the text is not valid UTF-8 or holds a character Windows-1252 cannot write.
bool Utf8ToCp1252(const char* text, std::string& out);
// Case folds ASCII letters only, so the result does not depend on the C locale.
int CompareIgnoringCase(const char* a, const char* b);

}  // namespace platform::text::detail
