// Text with the installed fonts: fontconfig finds a face by family name, FreeType renders it.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_SIZES_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cstdlib>

#include "platform/text/backend.h"

namespace platform::text::detail {
namespace {
constexpr int64_t MaxPpem = 4096;  // pixels per em; bounds a glyph bitmap whatever the font's metrics

// An opened font file with what every size of it needs, in font units.
struct Face {
    std::string file;
    int index = 0;
    FT_Face face = nullptr;
    bool symbol = false;        // bytes select glyphs directly instead of going through Windows-1252
    FT_UInt glyphOf[256] = {};  // glyph index drawn for each byte; 0 is the face's .notdef
    int64_t unitsPerEm = 0;
    int64_t ascent = 0;         // cell top to baseline
    int64_t cell = 0;           // ascent + descent
    int64_t averageWidth = 0;
};

// A name the engine asked for, and the face it resolved to (-1: none).
struct Resolved {
    std::string name;
    bool fixedPitch;
    int face;
};

bool Started = false;
bool Usable = false;
FT_Library Library = nullptr;
// A configuration of our own rather than fontconfig's default one, so it can be destroyed at exit
// without pulling the default from under other users (the toolkit's Xft), and the leak checker
// sees no configuration memory left behind.
FcConfig* Config = nullptr;
std::vector<Face> Faces;
std::vector<Resolved> Names;

void Finish() {
    FcConfigDestroy(Config);
    Config = nullptr;
    Usable = false;
}

bool Start() {
    if (!Started) {
        Started = true;
        Config = FcInitLoadConfigAndFonts();
        if (Config != nullptr) std::atexit(Finish);
        Usable = Config != nullptr && FT_Init_FreeType(&Library) == 0;
    }
    return Usable;
}

bool HasCharmap(FT_Face face, FT_Encoding encoding) {
    for (int i = 0; i < face->num_charmaps; ++i) {
        if (face->charmaps[i]->encoding == encoding) return true;
    }
    return false;
}

// A face with a Microsoft symbol table, or a Type 1 / CFF face with its own built-in encoding,
// is addressed by byte, as GDI does for symbol fonts; text faces use the Unicode table.
bool IsSymbolFace(FT_Face face) {
    return HasCharmap(face, FT_ENCODING_MS_SYMBOL) || HasCharmap(face, FT_ENCODING_ADOBE_CUSTOM);
}

FT_UInt GlyphIn(FT_Face face, FT_Encoding encoding, FT_ULong code) {
    if (!HasCharmap(face, encoding) || FT_Select_Charmap(face, encoding) != 0) return 0;
    return FT_Get_Char_Index(face, code);
}

void MapBytes(Face& f) {
    for (int byte = 1; byte < 256; ++byte) {
        FT_UInt glyph = 0;
        if (f.symbol) {
            // Symbol tables put the glyphs at U+F000 + byte, some at the byte itself; a converted
            // Type 1 face may carry its built-in encoding in the custom table or the Unicode one.
            glyph = GlyphIn(f.face, FT_ENCODING_MS_SYMBOL, 0xF000 + byte);
            if (glyph == 0) glyph = GlyphIn(f.face, FT_ENCODING_MS_SYMBOL, byte);
            if (glyph == 0) glyph = GlyphIn(f.face, FT_ENCODING_ADOBE_CUSTOM, byte);
            if (glyph == 0) glyph = GlyphIn(f.face, FT_ENCODING_UNICODE, byte);
        } else {
            glyph = GlyphIn(f.face, FT_ENCODING_UNICODE, Cp1252ToUnicode(static_cast<uint8_t>(byte)));
        }
        f.glyphOf[byte] = glyph;
    }
}

// The cell is the Windows ascent and descent from the OS/2 table, as GDI sizes fonts, then the
// horizontal header, then the bounding box. The average width is OS/2's, else the mean advance of
// the printable ASCII glyphs.
void MeasureFace(Face& f) {
    FT_Face face = f.face;
    f.unitsPerEm = face->units_per_EM;
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 != nullptr && os2->version == 0xFFFF) os2 = nullptr;
    int64_t ascent = os2 != nullptr ? os2->usWinAscent : 0;
    int64_t descent = os2 != nullptr ? os2->usWinDescent : 0;
    if (ascent + descent <= 0) ascent = face->ascender, descent = -int64_t(face->descender);
    if (ascent + descent <= 0) ascent = face->bbox.yMax, descent = -int64_t(face->bbox.yMin);
    if (ascent + descent <= 0) ascent = f.unitsPerEm * 4 / 5, descent = f.unitsPerEm - ascent;
    f.cell = ascent + descent;
    f.ascent = std::clamp<int64_t>(ascent, 0, f.cell);

    f.averageWidth = os2 != nullptr ? os2->xAvgCharWidth : 0;
    if (f.averageWidth <= 0) {
        int64_t sum = 0, count = 0;
        for (int byte = 0x20; byte < 0x7F; ++byte) {
            FT_Fixed advance = 0;
            if (f.glyphOf[byte] != 0 && FT_Get_Advance(face, f.glyphOf[byte], FT_LOAD_NO_SCALE, &advance) == 0 &&
                advance > 0) {
                sum += advance;
                ++count;
            }
        }
        f.averageWidth = count > 0 ? sum / count : 0;
    }
    if (f.averageWidth <= 0) f.averageWidth = f.unitsPerEm / 2;
}

int OpenFace(const char* file, int index) {
    for (int i = 0; i < static_cast<int>(Faces.size()); ++i) {
        if (Faces[i].file == file && Faces[i].index == index) return i;
    }
    FT_Face face = nullptr;
    if (FT_New_Face(Library, file, index, &face) != 0) return -1;
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
        FT_Done_Face(face);
        return -1;
    }
    Face f;
    f.file = file;
    f.index = index;
    f.face = face;
    f.symbol = IsSymbolFace(face);
    MapBytes(f);
    MeasureFace(f);
    Faces.push_back(std::move(f));
    return static_cast<int>(Faces.size()) - 1;
}

// Asks fontconfig for `family` (UTF-8; may be empty) with the generic family behind it, so an
// unknown name lands on the default sans, or mono for fixed pitch, while aliases such as
// "Arial" -> "Liberation Sans" still win because fontconfig puts them right after the name.
int MatchFace(const std::string& family, bool fixedPitch) {
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr) return -1;
    if (!family.empty()) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(fixedPitch ? "monospace" : "sans-serif"));
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(Config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(Config, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr) return -1;
    int face = -1;
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        face = OpenFace(reinterpret_cast<const char*>(file), index);
    }
    FcPatternDestroy(match);
    return face;
}

int ResolveFace(const std::string& name, bool fixedPitch) {
    for (const Resolved& r : Names) {
        if (r.fixedPitch == fixedPitch && CompareIgnoringCase(r.name.c_str(), name.c_str()) == 0) return r.face;
    }
    int face = MatchFace(Cp1252ToUtf8(name.c_str()), fixedPitch);
    if (face < 0 && !name.empty()) face = MatchFace("", fixedPitch);  // matched a file FreeType cannot use
    Names.push_back(Resolved{name, fixedPitch, face});
    return face;
}

int64_t RoundedDiv(int64_t num, int64_t den) { return (num + den / 2) / den; }

bool Open(Font& font) {
    if (!Start()) return false;
    int slot = ResolveFace(font.face, font.fixedPitch);
    if (slot < 0) return false;
    const Face& f = Faces[slot];

    // Heights and widths are at most 512 and font units at most 65535: the products fit in 64 bits.
    // The vertical scale makes the cell exactly `height` rows; the horizontal one makes the average
    // width `width` columns, or keeps the face's proportion.
    int64_t ppemY = std::clamp<int64_t>(RoundedDiv(int64_t(font.height) * 64 * f.unitsPerEm, f.cell), 1, MaxPpem * 64);
    int64_t ppemX = font.width > 0 ? RoundedDiv(int64_t(font.width) * 64 * f.unitsPerEm, f.averageWidth) : ppemY;
    ppemX = std::clamp<int64_t>(ppemX, 1, MaxPpem * 64);

    FT_Size size = nullptr;
    if (FT_New_Size(f.face, &size) != 0) return false;
    if (FT_Activate_Size(size) != 0 || FT_Set_Char_Size(f.face, ppemX, ppemY, 72, 72) != 0) {
        FT_Done_Size(size);
        return false;
    }
    font.ascent = static_cast<int>(RoundedDiv(f.ascent * font.height, f.cell));
    font.missingAdvance = static_cast<int>(std::max<int64_t>(1, RoundedDiv(f.averageWidth * ppemX, 64 * f.unitsPerEm)));
    font.faceSlot = slot;
    font.state = size;
    font.file = f.file;
    return true;
}

void Close(Font& font) {
    if (font.state != nullptr) FT_Done_Size(static_cast<FT_Size>(font.state));
    font.state = nullptr;
}

void CopyBitmap(const FT_Bitmap& bitmap, Glyph& glyph) {
    if (bitmap.width == 0 || bitmap.rows == 0 || bitmap.buffer == nullptr) return;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.num_grays != 256) return;
    glyph.width = static_cast<int>(bitmap.width);
    glyph.height = static_cast<int>(bitmap.rows);
    glyph.coverage.resize(size_t(glyph.width) * glyph.height);
    // A negative pitch means the rows are stored bottom up, the buffer starting at the last one.
    const unsigned char* top = bitmap.pitch >= 0 ? bitmap.buffer : bitmap.buffer - int64_t(bitmap.pitch) * (bitmap.rows - 1);
    for (int y = 0; y < glyph.height; ++y) {
        std::copy_n(top + int64_t(bitmap.pitch) * y, glyph.width, glyph.coverage.data() + size_t(y) * glyph.width);
    }
}

// Light hinting snaps heights only, so widths keep the exact horizontal scale; advances are the
// unhinted ones rounded to whole pixels, the same for measuring and for drawing.
void Render(Font& font, uint8_t byte, Glyph& glyph) {
    const Face& f = Faces[font.faceSlot];
    glyph.advance = font.missingAdvance;
    if (FT_Activate_Size(static_cast<FT_Size>(font.state)) != 0) return;
    const FT_UInt index = f.glyphOf[byte];
    if (FT_Load_Glyph(f.face, index, FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP) != 0) return;
    FT_GlyphSlot slot = f.face->glyph;
    const int advance = static_cast<int>((slot->linearHoriAdvance + 0x8000) >> 16);
    if (advance > 0 || index != 0) glyph.advance = std::max(0, advance);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return;
    glyph.left = slot->bitmap_left;
    glyph.top = font.ascent - slot->bitmap_top;
    CopyBitmap(slot->bitmap, glyph);
}

// Whether a family's faces are addressed by byte; opens the file only for this question.
bool IsSymbolFile(const char* file, int index) {
    FT_Face face = nullptr;
    if (FT_New_Face(Library, file, index, &face) != 0) return false;
    bool symbol = IsSymbolFace(face);
    FT_Done_Face(face);
    return symbol;
}

int Enumerate(void (*callback)(const char* name, int charset, void* user), void* user) {
    if (!Start()) return 0;
    struct Entry {
        std::string name;  // Windows-1252
        std::string file;
        int index;
    };
    std::vector<Entry> entries;
    FcPattern* pattern = FcPatternCreate();
    if (pattern != nullptr) FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);  // what CreateFont can use
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_INDEX, static_cast<char*>(nullptr));
    FcFontSet* set = (pattern != nullptr && objects != nullptr) ? FcFontList(Config, pattern, objects) : nullptr;
    if (set != nullptr) {
        std::string name;
        for (int i = 0; i < set->nfont; ++i) {
            FcPattern* font = set->fonts[i];
            FcChar8* file = nullptr;
            int index = 0;
            if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) continue;
            FcPatternGetInteger(font, FC_INDEX, 0, &index);
            // A face may carry several family names (a typographic and a legacy one); list each,
            // except those the engine's code page cannot spell.
            FcChar8* family = nullptr;
            for (int id = 0; FcPatternGetString(font, FC_FAMILY, id, &family) == FcResultMatch; ++id) {
                if (Utf8ToCp1252(reinterpret_cast<const char*>(family), name) && !name.empty()) {
                    entries.push_back(Entry{name, reinterpret_cast<const char*>(file), index});
                }
            }
        }
        FcFontSetDestroy(set);
    }
    if (objects != nullptr) FcObjectSetDestroy(objects);
    if (pattern != nullptr) FcPatternDestroy(pattern);

    // Sorted without regard to ASCII case, ties by bytes and then by file, so the order and the
    // file each family is judged by do not depend on the order fontconfig lists fonts in.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (int d = CompareIgnoringCase(a.name.c_str(), b.name.c_str())) return d < 0;
        if (a.name != b.name) return a.name < b.name;
        if (a.file != b.file) return a.file < b.file;
        return a.index < b.index;
    });
    int count = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i > 0 && CompareIgnoringCase(entries[i - 1].name.c_str(), entries[i].name.c_str()) == 0) continue;
        const Entry& e = entries[i];
        if (callback != nullptr) {
            callback(e.name.c_str(), IsSymbolFile(e.file.c_str(), e.index) ? CharsetSymbol : CharsetAnsi, user);
        }
        ++count;
    }
    return count;
}
}  // namespace

const Backend FreeTypeBackend = {Open, Close, Render, Enumerate};

}  // namespace platform::text::detail
