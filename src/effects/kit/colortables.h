#pragma once
#include <cstdint>

// The colour tables every shading, blending and fading of the software renderer goes through,
// built once at start-up for the screen's pixel format (RGB565 when screen::Screen.PixelFormatBits
// is 16, RGB555 for any other value). They sit with the other render tables (DivTable and the row
// offsets) in namespace tables.
namespace tables {

constexpr int ColorCount = 65536;
constexpr int LevelCount = 32;       // levels 0..31
constexpr int NeutralLevel = 21;     // ShadeTable level that leaves a colour unchanged
constexpr int BlackLevel = 31;       // ShadeTable level that gives black

// ShadeTable[c][l]: colour c scaled by (31 - l) / 10 per channel, clamped. Level 21 leaves c as it
// is, lower levels brighten (level 0 by 3.1), 31 is black. A colour's 32 levels are adjacent.
extern uint16_t ShadeTable[ColorCount][LevelCount];

// BlendTable[c][l]: l x ((R << 22) | (G << 10) | B) with R = bits 11-15 of c, G = the green field,
// B = bits 0-4. Two entries whose levels sum to at most 32 add without carries; BlendMix turns
// the sum back into a colour.
extern uint32_t BlendTable[ColorCount][LevelCount];

// FadeTable[c]: c with 32 taken from each 8-bit channel, never below 0.
extern uint16_t FadeTable[ColorCount];

// Fills the three tables for screen::Screen.PixelFormatBits. Start-up stage 3; tests call it again
// after changing the format.
void BuildColorTables();

// The colour of a BlendTable sum: each field divided by 32 (truncating) and put back at its RGB565
// position. Levels l and 31 - l give a mix slightly darker than the weighted mean.
inline uint16_t BlendMix(uint32_t sum) {
    return uint16_t(((sum >> 27) << 11) | (((sum >> 15) & 0x3F) << 5) | ((sum >> 5) & 0x1F));
}

// Colour a at level la mixed with colour b at level lb. Both levels must lie in 0..31.
inline uint16_t Blend(uint16_t a, int la, uint16_t b, int lb) {
    return BlendMix(BlendTable[a][la] + BlendTable[b][lb]);
}

// The colour arithmetic of the tables channel by channel in 16-bit words, for one colour
// (P = uint16_t) or for a vector of 16-bit lanes at once, a colour in each lane: ShadeTable is
// built from it, and the span kernels compute the tables' entries with it. The forms for lanes
// work in place on references, so that a kernel built for wider registers passes no vector by
// value to them.

// a held to at most limit.
template <typename P>
[[gnu::always_inline]] inline void HoldAtMost(P& a, uint16_t limit) {
    const P most = P(P{} + limit);
    a = a > most ? most : a;
}

// An 8-bit channel sample (low bits zero) times factor / 10, truncated and held at 255: one
// channel of ShadeTable at level 31 - factor. The product stays below 2^16 (255 x 31).
template <typename P>
[[gnu::always_inline]] inline void ScaleChannel(P& sample, const P& factor) {
    sample = P(P(sample * factor) / 10);
    HoldAtMost(sample, 255);
}

// c becomes ShadeTable[c][31 - factor].
template <bool Rgb565, typename P>
[[gnu::always_inline]] inline void ShadeChannelsInPlace(P& c, const P& factor) {
    P blue = P((c & 0x1F) << 3);
    P red = Rgb565 ? P((c >> 8) & 0xF8) : P((c >> 7) & 0xF8);
    P green = Rgb565 ? P((c >> 3) & 0xFC) : P((c >> 2) & 0xF8);
    ScaleChannel(blue, factor);
    ScaleChannel(red, factor);
    ScaleChannel(green, factor);
    if constexpr (Rgb565)
        c = P(((red & 0xF8) << 8) | ((green & 0xFC) << 3) | (blue >> 3));
    else
        c = P(((red & 0xF8) << 7) | ((green & 0xF8) << 2) | (blue >> 3));
}

// t becomes Blend(t, s, p, d), channel by channel (see BlendFields). In the packed sum only blue
// can carry (into green); green's field is wide enough to hold its sum, and red keeps the low ten
// bits of its own.
template <bool Rgb565, typename P>
[[gnu::always_inline]] inline void BlendChannelsInPlace(P& t, uint16_t s, const P& p, uint16_t d) {
    constexpr uint16_t greenMask = Rgb565 ? 0x3F : 0x1F;
    const P blue = P(s * (t & 0x1F) + d * (p & 0x1F));
    const P green = P(s * ((t >> 5) & greenMask) + d * ((p >> 5) & greenMask) + (blue >> 10));
    const P red = P(s * (t >> 11) + d * (p >> 11));
    t = P((((red >> 5) & 0x1F) << 11) | (((green >> 5) & 0x3F) << 5) | ((blue >> 5) & 0x1F));
}

// ShadeTable[c][31 - factor] and Blend(t, s, p, d) of one colour.
template <bool Rgb565>
[[gnu::always_inline]] inline uint16_t ShadeChannels(uint16_t c, uint16_t factor) {
    ShadeChannelsInPlace<Rgb565>(c, factor);
    return c;
}
template <bool Rgb565>
[[gnu::always_inline]] inline uint16_t BlendChannels(uint16_t t, uint16_t s, uint16_t p, uint16_t d) {
    BlendChannelsInPlace<Rgb565>(t, s, p, d);
    return t;
}

// Per-pixel forms of ShadeTable and BlendTable that touch only a few kilobytes, so that a kernel
// running over a picture of many colours does not miss the cache on every pixel. BuildColorTables
// fills the field tables together with the big tables; with Rgb565 matching the format they were
// built for, the forms give the tables' entries bit for bit.
struct ColorFields {
    bool rgb565;  // the format the tables were built for
    // [level][field]: the field's part of ShadeTable[c][level], already packed.
    uint16_t shadeRed[LevelCount][32];
    uint16_t shadeGreen[LevelCount][64];
    uint16_t shadeBlue[LevelCount][32];
};
extern ColorFields ColorFieldTables;

// ShadeTable[c][level].
template <bool Rgb565>
inline uint16_t ShadeFields(uint16_t c, int level) {
    const ColorFields& f = ColorFieldTables;
    if constexpr (Rgb565)
        return uint16_t(f.shadeRed[level][c >> 11] | f.shadeGreen[level][(c >> 5) & 0x3F] |
                        f.shadeBlue[level][c & 0x1F]);
    return uint16_t(f.shadeRed[level][(c >> 10) & 0x1F] | f.shadeGreen[level][(c >> 5) & 0x1F] |
                    f.shadeBlue[level][c & 0x1F]);
}

// FadeTable[c]: each field less 32 in its 8-bit channel (4 steps of a 5-bit field, 8 of RGB565's
// 6-bit green), held at 0. Pure 16-bit arithmetic, so a loop over a frame runs as vector code.
template <bool Rgb565>
inline uint16_t FadeFields(uint16_t c) {
    auto less = [](uint16_t field, uint16_t step) { return uint16_t(field > step ? field - step : 0); };
    if constexpr (Rgb565)
        return uint16_t(less(c & 0xF800, 4 << 11) | less(c & 0x07E0, 8 << 5) | less(c & 0x1F, 4));
    return uint16_t(less(c & 0x7C00, 4 << 10) | less(c & 0x03E0, 4 << 5) | less(c & 0x1F, 4));
}

// BlendTable[c][level].
template <bool Rgb565>
inline uint32_t BlendTerm(uint16_t c, int level) {
    constexpr uint32_t green = Rgb565 ? 0x07E0 : 0x03E0;
    return uint32_t(level) * (((c & 0xF800u) << 11) | ((c & green) << 5) | (c & 0x1Fu));
}

// Blend(a, la, b, lb).
template <bool Rgb565>
inline uint16_t BlendFields(uint16_t a, int la, uint16_t b, int lb) {
    return BlendMix(BlendTerm<Rgb565>(a, la) + BlendTerm<Rgb565>(b, lb));
}

// Packs 8-bit channels into RGB565 whatever the screen format; r must lie in 0..255.
int32_t PackRgb565(int32_t r, int32_t g, int32_t b);

// A level from a parameter, a file or an effect's arithmetic, clamped into the tables' 0..31.
inline int ClampLevel(int32_t level) { return level < 0 ? 0 : level > 31 ? 31 : level; }

}  // namespace tables
