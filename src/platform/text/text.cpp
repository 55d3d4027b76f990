/*
 * Keeps a table of font instances over whichever backend is current, gives each CreateFont its own
 * handle, and draws or measures Windows-1252 strings on 16-bit pixel buffers. CreateFont
 * normalises the request, FindOrOpen reuses an instance with the same face, size and pitch or
 * opens one in a slot chosen by FreeSlot, and the new handle adds a reference. DeleteFont drops
 * that reference but leaves the instance cached for a later request. Drawing and measuring both
 * take advances from GlyphFor, which renders a glyph on first use, so a reported width matches the
 * pen's steps. The code page conversion and ASCII case folding the backends use sit at the end.
 */
#include "platform/text/text.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

#include "platform/text/backend.h"

namespace platform::text {
using detail::Backend;
using detail::Font;
using detail::Glyph;

namespace {
constexpr int MaxFonts = 1024;       // instances at once, referenced or cached
constexpr int MaxHandles = 4096;     // handles not yet deleted; past that CreateFont gives NoFont
constexpr int MaxCachedFonts = 32;   // unreferenced instances kept for a cheap CreateFont
constexpr size_t MaxFaceName = 31;   // longer names are cut, as the engine's own font list does
constexpr int MaxCellSize = 512;     // sizes come from files; clamp them before they size bitmaps
constexpr int DefaultHeight = 16;

// Only instances made by this backend match in FindOrOpen; switching leaves older instances and
// their handles working with the backend that made them.
const Backend* Current = &detail::FreeTypeBackend;
// Each Font lives on the heap, so a Font& or Font* stays valid when the vector grows.
std::vector<std::unique_ptr<Font>> Fonts;
// Every CreateFont gets its own handle, an index here naming an entry of Fonts (-1: deleted), so a
// second DeleteFont of one handle cannot drop the reference of another user of the same instance.
std::vector<int> Handles;
// Bumped only by a CreateFont that gets a handle; the unreferenced instance with the smallest
// lastUse is evicted first.
uint64_t UseClock = 0;

Font* Lookup(FontHandle handle) {
    // Negative, out-of-range and deleted handles all give nullptr, and every public call then does
    // nothing or returns 0 or "".
    if (handle < 0 || handle >= static_cast<int>(Handles.size()) || Handles[handle] < 0) return nullptr;
    return Fonts[Handles[handle]].get();
}

FontHandle NewHandle(int font) {
    // Deleted handles are reused lowest first: with handles 0..4 live and 2 deleted, the next
    // CreateFont returns 2.
    for (int i = 0; i < static_cast<int>(Handles.size()); ++i) {
        if (Handles[i] < 0) {
            Handles[i] = font;
            return i;
        }
    }
    if (static_cast<int>(Handles.size()) >= MaxHandles) return NoFont;
    Handles.push_back(font);
    return static_cast<int>(Handles.size()) - 1;
}

// Sizes from files may be any int; abs() of INT_MIN is done in 64 bits.
int NormalHeight(int height) {
    // For example -12 gives 12, 0 gives 16, and INT_MIN becomes 2147483648 in 64 bits and is then
    // cut to 512.
    int64_t h = height < 0 ? -int64_t(height) : int64_t(height);
    if (h == 0) return DefaultHeight;
    return static_cast<int>(std::min<int64_t>(h, MaxCellSize));
}

int NormalWidth(int width) {
    // Unlike the height, 0 stays 0, the backends' signal for the face's natural width.
    int64_t w = width < 0 ? -int64_t(width) : int64_t(width);
    return static_cast<int>(std::min<int64_t>(w, MaxCellSize));
}

void Release(Font& font) {
    // A free slot has no backend and is not closed; the reset clears every glyph too, so nothing
    // from the old face survives into the slot's next use.
    if (font.backend != nullptr) font.backend->close(font);
    font = Font{};
}

// The least recently used instance nobody references, or -1.
int OldestUnreferenced() {
    int oldest = -1;
    for (int i = 0; i < static_cast<int>(Fonts.size()); ++i) {
        const Font& f = *Fonts[i];
        if (f.backend == nullptr || f.refs > 0) continue;
        // Strict < keeps the lowest index among equal stamps.
        if (oldest < 0 || f.lastUse < Fonts[oldest]->lastUse) oldest = i;
    }
    return oldest;
}

int CountUnreferenced() {
    int count = 0;
    for (const auto& f : Fonts) count += (f->backend != nullptr && f->refs == 0);
    return count;
}

int FreeSlot() {
    // With 32 or more cached instances the oldest is evicted and reused even when a free slot
    // exists, which bounds the cache; the count is above zero, so oldest is never -1 here.
    if (CountUnreferenced() >= MaxCachedFonts) {
        int oldest = OldestUnreferenced();
        Release(*Fonts[oldest]);
        return oldest;
    }
    for (int i = 0; i < static_cast<int>(Fonts.size()); ++i) {
        if (Fonts[i]->backend == nullptr) return i;
    }
    if (static_cast<int>(Fonts.size()) < MaxFonts) {
        Fonts.push_back(std::make_unique<Font>());
        return static_cast<int>(Fonts.size()) - 1;
    }
    // Reached with all 1024 slots in use; gives -1 when every instance is referenced.
    int oldest = OldestUnreferenced();
    if (oldest >= 0) Release(*Fonts[oldest]);
    return oldest;
}

const Glyph& GlyphFor(Font& font, uint8_t byte) {
    Glyph& glyph = font.glyphs[byte];
    if (!glyph.ready) {
        // Cleared first so a backend that returns early (a space in the headless one, a load
        // failure in FreeType) leaves zero sizes and no coverage instead of values from before.
        glyph = Glyph{};
        font.backend->render(font, byte, glyph);
        glyph.ready = true;
    }
    return glyph;
}

int64_t Advance(Font& font, const uint8_t* s) {
    // Summed in 64 bits; 512-pixel advances over a long string pass INT_MAX, which TextWidth
    // clamps to.
    int64_t total = 0;
    for (; *s != 0; ++s) total += GlyphFor(font, *s).advance;
    return total;
}

int Channel(int value) { return std::clamp(value, 0, 255); }

// 16-bit pixels: RGB565, or RGB555 with the top bit left clear.
struct PixelFormat {
    bool is555;
    uint16_t Encode(int r, int g, int b) const {
        if (is555) return static_cast<uint16_t>((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
        return static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
    }
    // Widens each channel to 8 bits by repeating its top bits, so Encode(Decode(p)) == p.
    void Decode(uint16_t p, int& r, int& g, int& b) const {
        auto widen5 = [](int v) { return v << 3 | v >> 2; };
        if (is555) {
            r = widen5(p >> 10 & 31);
            g = widen5(p >> 5 & 31);
        } else {
            r = widen5(p >> 11 & 31);
            int g6 = p >> 5 & 63;
            // Green has six bits, widened by its top two: 63 gives 252 | 3 = 255.
            g = g6 << 2 | g6 >> 4;
        }
        b = widen5(p & 31);
    }
};

// Rounded to nearest: under 0, over 255 at coverage 128 gives (32640 + 127) / 255 = 128.
int Mix(int under, int over, int coverage) { return (under * (255 - coverage) + over * coverage + 127) / 255; }

// Coordinates are 64-bit: a pen that starts near INT_MAX and walks a long string must not wrap.
void FillRect(const Target& target, int64_t x0, int64_t y0, int64_t x1, int64_t y1, uint16_t pixel) {
    x0 = std::max<int64_t>(x0, 0);
    y0 = std::max<int64_t>(y0, 0);
    x1 = std::min<int64_t>(x1, target.width);
    y1 = std::min<int64_t>(y1, target.height);
    // An empty row range is handled by the loop itself, which then runs no times.
    if (x0 >= x1) return;
    for (int64_t y = y0; y < y1; ++y) {
        uint16_t* row = target.pixels + y * target.width;
        std::fill(row + x0, row + x1, pixel);
    }
}

void Blit(const Target& target, int64_t gx, int64_t gy, const Glyph& glyph, const PixelFormat& format,
          int r, int g, int b, uint16_t solidPixel) {
    // After clipping, x - gx and y - gy stay within the glyph box, so the coverage reads stay
    // inside the vector.
    int64_t x0 = std::max<int64_t>(gx, 0), x1 = std::min<int64_t>(gx + glyph.width, target.width);
    int64_t y0 = std::max<int64_t>(gy, 0), y1 = std::min<int64_t>(gy + glyph.height, target.height);
    if (x0 >= x1 || y0 >= y1) return;
    for (int64_t y = y0; y < y1; ++y) {
        uint16_t* row = target.pixels + y * target.width;
        // A solid glyph has no coverage, so its clipped rows are simply filled with the
        // foreground.
        if (glyph.solid) {
            std::fill(row + x0, row + x1, solidPixel);
            continue;
        }
        const uint8_t* cover = glyph.coverage.data() + (y - gy) * glyph.width;
        for (int64_t x = x0; x < x1; ++x) {
            int a = cover[x - gx];
            if (a == 0) continue;
            if (a == 255) {
                row[x] = solidPixel;
                continue;
            }
            int ur, ug, ub;
            // Partial coverage blends each channel in 8 bits over the decoded pixel and
            // re-encodes; 0 leaves the pixel and 255 writes the foreground without decoding.
            format.Decode(row[x], ur, ug, ub);
            row[x] = format.Encode(Mix(ur, r, a), Mix(ug, g, a), Mix(ub, b, a));
        }
    }
}

// The instance for a request, found or made; -1 when the backend has no face for it.
int FindOrOpen(const char* face, int height, int width, bool fixedPitch) {
    // The engine re-creates a line's font whenever it is set, often with the same request: find
    // the instance first, so that costs a scan and no allocation.
    for (int i = 0; i < static_cast<int>(Fonts.size()); ++i) {
        const Font& f = *Fonts[i];
        // The request arrives already normalised, so different raw sizes that clamp to the same
        // values share an instance; face names match ignoring ASCII case.
        if (f.backend == Current && f.height == height && f.width == width && f.fixedPitch == fixedPitch &&
            detail::CompareIgnoringCase(f.face.c_str(), face) == 0) {
            return i;
        }
    }
    // FreeSlot may evict a cached instance before it is known that this face opens at all.
    int slot = FreeSlot();
    if (slot < 0) return -1;
    Font& font = *Fonts[slot];
    font.backend = Current;
    font.face = face;
    font.fixedPitch = fixedPitch;
    font.height = height;
    font.width = width;
    if (!Current->open(font)) {
        // A failed open is not closed, per the backend contract; the slot just goes back to free.
        font = Font{};
        return -1;
    }
    return slot;
}
}  // namespace

FontHandle CreateFont(const FontSpec& spec) {
    // Zeroed and copied with at most 31 bytes, so the name always ends with a zero; a null face
    // becomes an empty name.
    char face[MaxFaceName + 1] = {};
    if (spec.face != nullptr) std::strncpy(face, spec.face, MaxFaceName);
    int slot = FindOrOpen(face, NormalHeight(spec.height), NormalWidth(spec.width), spec.fixedPitch);
    if (slot < 0) return NoFont;
    FontHandle handle = NewHandle(slot);
    // When no handle is left the instance gets no reference and stays cached unreferenced.
    if (handle != NoFont) {
        ++Fonts[slot]->refs;
        Fonts[slot]->lastUse = ++UseClock;
    }
    return handle;
}

void DeleteFont(FontHandle handle) {
    Font* font = Lookup(handle);
    if (font == nullptr) return;
    --font->refs;
    // Clearing the entry makes a second DeleteFont of the handle a no-op; the instance is released
    // only when FreeSlot later evicts it.
    Handles[handle] = -1;
}

void DrawText(const Target& target, int x, int y, const char* text, FontHandle handle, const Colors& colors) {
    Font* font = Lookup(handle);
    if (font == nullptr || text == nullptr || target.pixels == nullptr || target.width <= 0 || target.height <= 0) {
        return;
    }
    const auto* s = reinterpret_cast<const uint8_t*>(text);
    // A pixelFormatBits of 15 selects RGB555; every other value gives RGB565.
    const PixelFormat format{target.pixelFormatBits == 15};
    const int r = Channel(colors.foreR), g = Channel(colors.foreG), b = Channel(colors.foreB);
    if (colors.opaque) {
        uint16_t back = format.Encode(Channel(colors.backR), Channel(colors.backG), Channel(colors.backB));
        // The background spans the whole string's advance by the cell height and is drawn before
        // the glyphs, so partial coverage blends over it.
        FillRect(target, x, y, int64_t(x) + Advance(*font, s), int64_t(y) + font->height, back);
    }
    const uint16_t fore = format.Encode(r, g, b);
    int64_t pen = x;
    for (; *s != 0; ++s) {
        const Glyph& glyph = GlyphFor(*font, *s);
        // left and top may put the box before the target's edge; Blit clips it.
        Blit(target, pen + glyph.left, int64_t(y) + glyph.top, glyph, format, r, g, b, fore);
        pen += glyph.advance;
    }
}

int TextWidth(FontHandle handle, const char* text) {
    Font* font = Lookup(handle);
    if (font == nullptr || text == nullptr) return 0;
    return static_cast<int>(std::min<int64_t>(Advance(*font, reinterpret_cast<const uint8_t*>(text)), INT_MAX));
}

int TextHeight(FontHandle handle) {
    Font* font = Lookup(handle);
    return font != nullptr ? font->height : 0;
}

int EnumerateFamilies(void (*callback)(const char* name, int charset, void* user), void* user) {
    // Lists what the current backend offers, whatever backend existing handles were made by.
    return Current->enumerate(callback, user);
}

const char* FontFile(FontHandle handle) {
    Font* font = Lookup(handle);
    // Points into the instance's record, whose string is replaced if the instance is evicted after
    // its last reference goes.
    return font != nullptr ? font->file.c_str() : "";
}

void UseReal() { Current = &detail::FreeTypeBackend; }
void UseHeadless() { Current = &detail::HeadlessBackend; }

namespace detail {
namespace {
// Unicode for Windows-1252 bytes 0x80..0x9F; the rest of the page equals Latin-1.
constexpr uint16_t HighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void AppendUtf8(std::string& out, uint32_t c) {
    // Three bytes suffice: Cp1252ToUnicode never returns more than U+2122.
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

int FoldAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }
}  // namespace

// For example 0x80 gives U+20AC, while 0xE9 stays U+00E9.
uint32_t Cp1252ToUnicode(uint8_t byte) { return (byte >= 0x80 && byte < 0xA0) ? HighControls[byte - 0x80] : byte; }

std::string Cp1252ToUtf8(const char* text) {
    std::string out;
    for (const auto* s = reinterpret_cast<const uint8_t*>(text); *s != 0; ++s) AppendUtf8(out, Cp1252ToUnicode(*s));
    return out;
}

bool Utf8ToCp1252(const char* text, std::string& out) {
    // out may hold part of the text when false is returned. Example: E2 82 AC decodes to U+20AC,
    // found at index 0 of the table, and becomes byte 0x80.
    out.clear();
    const auto* s = reinterpret_cast<const uint8_t*>(text);
    while (*s != 0) {
        uint32_t c = *s++;
        int more = 0;
        uint32_t least = 0;  // smallest code point for the length; smaller ones are overlong forms
        // A continuation byte cannot start a character, and leads of 0xF8 and up would start
        // sequences longer than four bytes.
        if (c >= 0xF8 || (c >= 0x80 && c < 0xC0)) return false;
        if (c >= 0xF0) {
            c &= 0x07, more = 3, least = 0x10000;
        } else if (c >= 0xE0) {
            c &= 0x0F, more = 2, least = 0x800;
        } else if (c >= 0xC0) {
            c &= 0x1F, more = 1, least = 0x80;
        }
        for (; more > 0; --more, ++s) {
            if ((*s & 0xC0) != 0x80) return false;  // also stops at the terminating zero
            c = c << 6 | (*s & 0x3F);
        }
        // For example C0 80 decodes to 0, below 0x80, and is refused as overlong.
        if (c < least) return false;
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out += static_cast<char>(c);
            continue;
        }
        const uint16_t* found = std::find(std::begin(HighControls), std::end(HighControls), c);
        if (found == std::end(HighControls)) return false;
        // The five code points the page leaves undefined sit in the table as themselves, so they
        // round-trip to their own bytes.
        out += static_cast<char>(0x80 + (found - HighControls));
    }
    return true;
}

int CompareIgnoringCase(const char* a, const char* b) {
    const auto* x = reinterpret_cast<const unsigned char*>(a);
    const auto* y = reinterpret_cast<const unsigned char*>(b);
    for (;; ++x, ++y) {
        int d = FoldAscii(*x) - FoldAscii(*y);
        // When d is 0 and *x is zero, *y is zero too, so equal strings end together: "Arial" and
        // "ARIAL" give 0.
        if (d != 0 || *x == 0) return d;
    }
}
}  // namespace detail

}  // namespace platform::text
