/*
 * Checks the platform::text font and drawing functions against two backends: a headless one that
 * models fonts as plain boxes with exact geometry, and a real one that resolves face names to font
 * files and rasterises glyphs. Each fixture selects its backend in SetUp. Drawing goes into a
 * Canvas, a 16- or 15-bit pixel buffer with guard bands on both sides, so any write outside the
 * target shows up as a changed guard pixel. Fonts are built from a FontSpec by Spec and released
 * by ScopedFont. Opaque decides whether a draw also fills the cell background.
 */
#include "platform/text/text.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace text = platform::text;

namespace {
constexpr uint16_t Untouched = 0x1234;  // what a canvas holds before drawing; no test colour encodes to it
constexpr int Guard = 64;               // pixels before and after the target that must never change

// A target with guard pixels on both sides in the same allocation.
struct Canvas {
    int width, height, bits;
    std::vector<uint16_t> memory;
    // Allocates the target plus Guard pixels before and after it, all Untouched, then overwrites
    // only the target part with fill; a 12 by 8 canvas holds 96 + 128 = 224 entries, with the
    // target at indices 64 to 159.
    Canvas(int w, int h, int bits = 16, uint16_t fill = Untouched)
        : width(w), height(h), bits(bits), memory(size_t(w) * h + 2 * Guard, Untouched) {
        std::fill(memory.begin() + Guard, memory.end() - Guard, fill);
    }
    // The target starts just past the leading guard band and its rows are packed back to back, so
    // the row stride equals width in pixels.
    text::Target Target() { return text::Target{memory.data() + Guard, width, height, bits}; }
    // Reads target pixel (x, y) at Guard + y * width + x, the same packed layout that Target hands
    // to the drawing code.
    uint16_t At(int x, int y) const { return memory[Guard + size_t(y) * width + x]; }
    // Compares the guard bands with Untouched whatever fill the target was given, so a canvas
    // filled with 0 or green still catches writes past either end.
    bool GuardsIntact() const {
        return std::all_of(memory.begin(), memory.begin() + Guard, [](uint16_t p) { return p == Untouched; }) &&
               std::all_of(memory.end() - Guard, memory.end(), [](uint16_t p) { return p == Untouched; });
    }
    // Counts only target pixels, guards excluded, that differ from value; when value is the fill,
    // this is the number of pixels the drawing changed.
    int CountNot(uint16_t value) const {
        return static_cast<int>(std::count_if(memory.begin() + Guard, memory.end() - Guard,
                                              [value](uint16_t p) { return p != value; }));
    }
};

// Deletes its font at the end of the test, as the engine does when it replaces one.
struct ScopedFont {
    text::FontHandle handle;
    explicit ScopedFont(const text::FontSpec& spec) : handle(text::CreateFont(spec)) {}
    ~ScopedFont() { text::DeleteFont(handle); }
    // The implicit conversion lets a ScopedFont be passed straight to DrawText, TextWidth,
    // TextHeight and FontFile.
    operator text::FontHandle() const { return handle; }
};

// A width of 0 asks for the face's own proportion, and the charset is always ANSI; fixedPitch is
// what separates the monospaced and proportional fallbacks for unknown faces.
text::FontSpec Spec(const char* face, int height, int width = 0, bool fixedPitch = false) {
    return text::FontSpec{face, height, width, text::CharsetAnsi, fixedPitch};
}

// The fields run foreground red, green, blue, then the opaque flag, then background red, green,
// blue; this is transparent red text over a blue background.
const text::Colors RedOnBlue{255, 0, 0, false, 0, 0, 255};
// Both colours are in 5-6-5 layout: red fills the top five bits and blue the low five.
constexpr uint16_t Red565 = 0xF800, Blue565 = 0x001F;

// Takes colors by value, so the shared constant it is called with stays unchanged.
text::Colors Opaque(text::Colors colors, bool opaque) {
    colors.opaque = opaque;
    return colors;
}

class TextHeadless : public ::testing::Test {
protected:
    void SetUp() override { text::UseHeadless(); }
    // Restores the real backend so later suites do not inherit headless mode.
    void TearDown() override { text::UseReal(); }
};

// Needs no TearDown, because SetUp already leaves the real backend selected.
class TextReal : public ::testing::Test {
protected:
    void SetUp() override { text::UseReal(); }
};

// In the headless model each byte takes a cell advance wide and height tall. Its glyph is the cell
// minus the last column and the top row, and a space has no glyph. An opaque draw fills the rest
// of the cell with the background.
TEST_F(TextHeadless, BoxesLandWhereTheCellSaysClippedToTheTarget) {
    struct Case {
        int x, y;
        const char* string;
        int height, width;
        bool opaque;
    };
    // The first case gives advance 4 and height 6, so red covers x 1 to 3 and 5 to 7 on rows 1 to
    // 5. Columns 4 and 8 and row 0 stay Untouched because the draw is transparent.
    const Case cases[] = {
        {1, 0, "AB", 6, 4, false},
        {1, 1, "A B", 6, 0, true},              // advance height / 2; the space only fills
        {-3, -2, "AB", 6, 4, true},             // cut at the left and the top
        {9, 5, "AB", 6, 4, true},               // cut at the right and the bottom, no wrap into the next row
        {10, 0, "ABCDEFGH", 8, 3, false},       // runs off the right
        {-8, 2, "ABCD", -5, 4, false},          // negative height is the cell height
        {INT_MAX - 2, 0, "ABCD", 6, 4, true},   // the pen must not wrap round to the left
        {INT_MIN, 0, "ABCD", 6, 4, true},
        {0, INT_MAX, "A", 6, 4, true},
        {0, INT_MIN + 1, "A", 6, 4, true},
    };
    for (const Case& c : cases) {
        ScopedFont font(Spec("Arial", c.height, c.width));
        Canvas canvas(12, 8);
        text::DrawText(canvas.Target(), c.x, c.y, c.string, font, Opaque(RedOnBlue, c.opaque));

        // The expected picture is computed in 64 bits so that offsets such as px minus INT_MIN
        // cannot overflow in the test itself.
        const int64_t height = std::abs(c.height);
        // Without an explicit width the advance is half the height, with a minimum of 1; for
        // height 6 that is 3, so "A B" spans 9 columns.
        const int64_t advance = c.width > 0 ? c.width : std::max<int64_t>(1, height / 2);
        const int64_t length = int64_t(std::strlen(c.string));
        for (int py = 0; py < canvas.height; ++py) {
            for (int px = 0; px < canvas.width; ++px) {
                const int64_t dx = int64_t(px) - c.x, dy = int64_t(py) - c.y;
                const bool inCell = dx >= 0 && dx < advance * length && dy >= 0 && dy < height;
                // The string is indexed only when inCell holds, which keeps dx / advance below the
                // length.
                const bool inBox = inCell && c.string[dx / advance] != ' ' && dx % advance < advance - 1 && dy >= 1;
                // Outside the string's cells a pixel must keep its Untouched value, even in opaque
                // mode.
                const uint16_t want = inBox ? Red565 : (inCell && c.opaque) ? Blue565 : Untouched;
                ASSERT_EQ(canvas.At(px, py), want) << "at " << px << "," << py << " drawing \"" << c.string
                                                   << "\" at " << c.x << "," << c.y;
            }
        }
        // Checked after the pixel loop, so a case that wrote past the target also fails on the
        // guards.
        EXPECT_TRUE(canvas.GuardsIntact()) << c.x << "," << c.y;
    }
}

TEST_F(TextHeadless, SizesFromFilesAreNormalisedAndAdvancesSummed) {
    struct Case {
        int height, width;
        const char* string;
        int wantHeight, wantWidth;
    };
    // A height of 0 becomes 16 with advance 8, so "ab" measures 16. A negative height or width
    // counts by its magnitude, so INT_MIN gives height 512 and -7 gives 14 for two bytes. 100000
    // is capped at 512, with advance 256.
    const Case cases[] = {
        {0, 0, "ab", 16, 16},        // 0 is the default cell of 16
        {-10, 3, "abc", 10, 9},
        {100000, 0, "a", 512, 256},  // absurd sizes are clamped
        {INT_MIN, -7, "ab", 512, 14},
        {1, 0, "abc", 1, 3},         // the advance never drops to 0
        {12, 5, "", 12, 0},
    };
    for (const Case& c : cases) {
        ScopedFont font(Spec("Arial", c.height, c.width));
        EXPECT_EQ(text::TextHeight(font), c.wantHeight) << c.height;
        EXPECT_EQ(text::TextWidth(font, c.string), c.wantWidth) << c.height << " " << c.width;
    }
}

TEST_F(TextHeadless, ColoursAreEncodedForTheTargetFormat) {
    struct Case {
        int bits, r, g, b;
        uint16_t want;
    };
    // Channels keep their top bits: 255, 128, 0 becomes 31, 32, 0 in 5-6-5, which is 0xF800 +
    // 0x400 = 0xFC00, and 31, 16, 0 in 5-5-5, which is 0x7C00 + 0x200 = 0x7E00.
    const Case cases[] = {
        {16, 255, 128, 0, 0xFC00}, {15, 255, 128, 0, 0x7E00}, {16, 8, 4, 8, 0x0821},
        {15, 8, 8, 8, 0x0421},     {16, 300, -5, 255, 0xF81F},  // out-of-range channels are clamped
    };
    for (const Case& c : cases) {
        ScopedFont font(Spec("Arial", 4, 3));
        // With a font of height 4 and advance 3, pixel (0, 1) lies in the glyph box, and pixel (2,
        // 0) lies in the cell's last column, which only the background fills.
        Canvas canvas(4, 4, c.bits);
        // The glyph and the background share one colour, so each of the two sampled pixels checks
        // the same encoding.
        const text::Colors colors{c.r, c.g, c.b, true, c.r, c.g, c.b};
        text::DrawText(canvas.Target(), 0, 0, "A", font, colors);
        EXPECT_EQ(canvas.At(0, 1), c.want) << "glyph, " << c.bits << " bits";
        EXPECT_EQ(canvas.At(2, 0), c.want) << "background, " << c.bits << " bits";
    }
}

// Two creates with one spec share a single font, which must live until its last user deletes it.
TEST_F(TextHeadless, SharedFontSurvivesTheOtherUsersDeleteAndCachePressure) {
    const text::FontSpec spec = Spec("Arial", 6, 4);
    text::FontHandle first = text::CreateFont(spec);
    ScopedFont second(spec);
    text::DeleteFont(first);
    text::DeleteFont(first);  // a double delete must not take the other user's reference
    // Two hundred create-and-delete pairs of other specs churn the font store; the shared font
    // must still report height 6 and draw afterwards.
    for (int height = 1; height <= 200; ++height) text::DeleteFont(text::CreateFont(Spec("Other", height, 3)));

    EXPECT_EQ(text::TextHeight(second), 6);
    Canvas canvas(4, 6);
    text::DrawText(canvas.Target(), 0, 0, "A", second, RedOnBlue);
    EXPECT_EQ(canvas.At(0, 1), Red565);
}

TEST_F(TextHeadless, BadHandlesAndArgumentsDoNothing) {
    // NoFont, a negative handle and a handle never issued must all draw nothing and measure 0.
    for (text::FontHandle bad : {text::NoFont, -7, 123456}) {
        Canvas canvas(8, 8);
        text::DrawText(canvas.Target(), 0, 0, "AB", bad, Opaque(RedOnBlue, true));
        EXPECT_EQ(canvas.CountNot(Untouched), 0) << bad;
        EXPECT_EQ(text::TextWidth(bad, "AB"), 0) << bad;
        EXPECT_EQ(text::TextHeight(bad), 0) << bad;
    }
    ScopedFont font(Spec("Arial", 6, 4));
    Canvas canvas(8, 8);
    // A null string, a null pixel pointer and a target of width 0 and height -3 must each be
    // ignored; the single CountNot below covers all three draws, since the third one points at
    // this canvas's own pixels.
    text::DrawText(canvas.Target(), 0, 0, nullptr, font, Opaque(RedOnBlue, true));
    text::DrawText(text::Target{nullptr, 8, 8, 16}, 0, 0, "AB", font, RedOnBlue);
    text::DrawText(text::Target{canvas.Target().pixels, 0, -3, 16}, 0, 0, "AB", font, RedOnBlue);
    EXPECT_EQ(canvas.CountNot(Untouched), 0);
    EXPECT_EQ(text::TextWidth(font, nullptr), 0);
}

bool FileExists(const char* path) {
    struct stat info {};
    // Returns false for an empty path without calling stat, and counts only a regular file.
    return path[0] != '\0' && stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

TEST_F(TextReal, EngineFacesResolveToTheirMetricTwins) {
    struct Case {
        const char* face;
        bool fixedPitch;
        const char* file;
    };
    // fixedPitch does not override a known face: "arial" with fixedPitch still maps to the sans
    // file, and "Courier New" without it still maps to the mono file; the lowercase "arial"
    // resolves like "Arial".
    const Case cases[] = {
        {"Arial", false, "LiberationSans-Regular"},      {"arial", true, "LiberationSans-Regular"},
        {"Courier New", true, "LiberationMono-Regular"}, {"Courier New", false, "LiberationMono-Regular"},
        {"Symbol", true, "StandardSymbolsPS"},
    };
    for (const Case& c : cases) {
        ScopedFont font(Spec(c.face, 16, 0, c.fixedPitch));
        ASSERT_NE(font.handle, text::NoFont) << c.face;
        const char* file = text::FontFile(font);
        EXPECT_TRUE(FileExists(file)) << c.face << " -> " << file;
        // The file is matched by substring, so any directory or extension around the expected name
        // passes.
        EXPECT_NE(std::strstr(file, c.file), nullptr) << c.face << " -> " << file;
    }
}

TEST_F(TextReal, UnknownNamesFallBackToTheDefaultSansOrMono) {
    // Both an unknown name and the empty name must fall back, with fixedPitch alone choosing the
    // family.
    for (const char* face : {"No Such Face 7", ""}) {
        ScopedFont mono(Spec(face, 16, 0, true));
        ScopedFont sans(Spec(face, 16, 0, false));
        ASSERT_TRUE(FileExists(text::FontFile(mono)) && FileExists(text::FontFile(sans))) << face;
        // Equal widths for four i and four W show that the fallback is monospaced; in the sans
        // fallback the narrow letters must measure less.
        EXPECT_EQ(text::TextWidth(mono, "iiii"), text::TextWidth(mono, "WWWW")) << face;
        EXPECT_LT(text::TextWidth(sans, "iiii"), text::TextWidth(sans, "WWWW")) << face;
    }
}

// An opaque string of spaces shows the cell alone: exactly TextWidth x height pixels of background.
// The tallest glyphs (A-ring over g; alpha beta) nearly fill that cell and stay in it, give or take
// the pixel that rounding a small size may push out.
TEST_F(TextReal, CellIsExactlyTheRequestedHeightAndHoldsTheGlyphs) {
    struct Face {
        const char* name;
        const char* sample;
    };
    const Face faces[] = {{"Arial", "\xC5g"}, {"Courier New", "\xC5g"}, {"Symbol", "ab"}};
    for (const Face& face : faces) {
        for (int height : {7, 13, 16, 48}) {
            ScopedFont font(Spec(face.name, height, 0));
            // TextHeight must equal the requested height exactly, at every size.
            ASSERT_EQ(text::TextHeight(font), height) << face.name;
            // Three spaces measure a cell with no ink, so the opaque draw below paints background
            // only.
            const int cellWidth = text::TextWidth(font, "   ");
            ASSERT_GT(cellWidth, 0) << face.name;

            // A 3-pixel margin on each side lets stray background writes show up as changed pixels
            // outside the cell.
            Canvas cell(cellWidth + 6, height + 6);
            text::DrawText(cell.Target(), 3, 3, "   ", font, Opaque(RedOnBlue, true));
            // Counting every target pixel that left Untouched, the total must equal the cell area,
            // so nothing beyond the cell was painted.
            EXPECT_EQ(cell.CountNot(Untouched), cellWidth * height) << face.name << " " << height;
            for (int y = 3; y < 3 + height; ++y) {
                for (int x = 3; x < 3 + cellWidth; ++x) ASSERT_EQ(cell.At(x, y), Blue565) << face.name << " " << height;
            }

            const int inkWidth = text::TextWidth(font, face.sample);
            // The canvas is filled with 0, so every nonzero pixel is ink; the sample is drawn at
            // (10, 10) inside a 10-pixel margin.
            Canvas ink(inkWidth + 20, height + 20, 16, 0);
            text::DrawText(ink.Target(), 10, 10, face.sample, font, RedOnBlue);
            int top = INT_MAX, bottom = INT_MIN;
            for (int y = 0; y < ink.height; ++y) {
                for (int x = 0; x < ink.width; ++x) {
                    if (ink.At(x, y) == 0) continue;
                    // One pixel of slack is allowed on every side: the cell spans x 10 to 9 +
                    // inkWidth and y 10 to 9 + height, and the accepted bounds reach one pixel
                    // further each way.
                    const bool nearCell = x >= 9 && x <= 10 + inkWidth && y >= 9 && y <= 10 + height;
                    EXPECT_TRUE(nearCell) << face.name << " " << height << " ink at " << x - 10 << "," << y - 10;
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
            // The ink must span at least four fifths of the height under integer division: 12 rows
            // at height 16, and 5 rows at height 7.
            EXPECT_GE(bottom - top + 1, height * 4 / 5) << face.name << " " << height;
        }
    }
}

TEST_F(TextReal, WidthSetsTheAverageCharacterWidth) {
    const char* ascii =
        " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~";
    // The string holds the 95 printable ASCII characters from space to tilde.
    const int length = static_cast<int>(std::strlen(ascii));
    // Every glyph of a monospaced face is as wide as the average.
    for (int width : {3, 4, 7, 10, 15}) {
        ScopedFont mono(Spec("Courier New", 16, width, true));
        // At width 3 the whole string must measure exactly 3 * 95 = 285.
        EXPECT_EQ(text::TextWidth(mono, ascii), width * length) << width;
    }
    for (int width : {5, 8, 16}) {
        ScopedFont sans(Spec("Arial", 16, width));
        const double mean = double(text::TextWidth(sans, ascii)) / length;
        // A proportional face only averages to the requested width, so its mean may stray up to 25
        // percent either way.
        EXPECT_GT(mean, 0.75 * width) << width;
        EXPECT_LT(mean, 1.25 * width) << width;
    }
    // Width 0 keeps the face's proportion, so the text scales with the height.
    ScopedFont small(Spec("Arial", 16)), large(Spec("Arial", 32));
    // Doubling the height from 16 to 32 must double the width to within 3 percent.
    const double ratio = double(text::TextWidth(large, ascii)) / text::TextWidth(small, ascii);
    EXPECT_NEAR(ratio, 2.0, 0.06);
}

TEST_F(TextReal, OpaqueFillsTheCellTransparentLeavesWhatIsThere) {
    constexpr uint16_t Green565 = 0x07E0;  // neither red nor blue nor any mix of them has green
    ScopedFont font(Spec("Arial", 16));
    const int width = text::TextWidth(font, "Hg");
    for (bool opaque : {false, true}) {
        // The whole target starts green, so any pixel the draw paints either loses its green bits
        // or changes value.
        Canvas canvas(width + 4, 20, 16, Green565);
        text::DrawText(canvas.Target(), 2, 2, "Hg", font, Opaque(RedOnBlue, opaque));
        int green = 0, changed = 0;
        // Rows 2 to 17 are the 16-pixel cell under the string.
        for (int y = 2; y < 18; ++y) {
            for (int x = 2; x < 2 + width; ++x) {
                green += (canvas.At(x, y) & Green565) != 0;
                changed += canvas.At(x, y) != Green565;
            }
        }
        EXPECT_GT(changed, 0) << opaque;
        if (opaque) {
            // The opaque fill leaves every cell pixel red or blue, and neither has green bits.
            EXPECT_EQ(green, 0);
        } else {
            EXPECT_GT(green, width * 16 / 2);  // most of a text cell is background
        }
    }
}

// Blue glyphs over red: a correctly decoded and re-encoded pixel has no green, and its red and blue
// add up to full scale whatever the coverage. Antialiasing shows as part-blue pixels.
TEST_F(TextReal, EdgesBlendPerChannelInBothPixelFormats) {
    ScopedFont font(Spec("Arial", 24));
    for (int bits : {16, 15}) {
        // This is pure red in each format: the top five bits in 5-6-5, and bits 10 to 14 in 5-5-5.
        const uint16_t red = bits == 15 ? 0x7C00 : 0xF800;
        Canvas canvas(60, 28, bits, red);
        // Blue text drawn transparently, so the edge pixels blend blue into the red underneath.
        text::DrawText(canvas.Target(), 2, 2, "Wg&", font, text::Colors{0, 0, 255, false, 0, 0, 0});
        int partial = 0, full = 0;
        for (int y = 0; y < canvas.height; ++y) {
            for (int x = 0; x < canvas.width; ++x) {
                const uint16_t p = canvas.At(x, y);
                // 5-5-5 keeps red at bit 10 and a 5-bit green; 5-6-5 keeps red at bit 11 and a
                // 6-bit green. Blue is the low five bits in both.
                const int r = bits == 15 ? (p >> 10) & 31 : p >> 11;
                const int g = bits == 15 ? (p >> 5) & 31 : (p >> 5) & 63;
                const int b = p & 31;
                if (bits == 15) {
                    // The unused top bit of a 15-bit pixel must stay clear.
                    ASSERT_EQ(p & 0x8000, 0) << x << "," << y;
                }
                ASSERT_EQ(g, 0) << bits << " bits at " << x << "," << y;
                // One unit of slack covers each channel being rounded on its own.
                ASSERT_NEAR(r + b, 31, 1) << bits << " bits at " << x << "," << y;
                // partial counts blended edge pixels and full counts solid ink; each format must
                // show both.
                partial += b > 0 && b < 31;
                full += b == 31;
            }
        }
        EXPECT_GT(partial, 0) << bits;
        EXPECT_GT(full, 0) << bits;
    }
}

// The same text on a target with a wide margin is the reference: the small target must show
// exactly its window, with nothing written beyond its edges.
TEST_F(TextReal, ClippingShowsExactlyTheVisibleWindow) {
    // The reference is drawn at the same origin shifted by Margin, so its window at (Margin,
    // Margin) is what the small target must show.
    constexpr int W = 20, H = 12, Margin = 40;
    const std::string longLine(5000, 'W');
    struct Case {
        int x, y;
        const char* string;
    };
    const Case cases[] = {
        {-5, -5, "Wg\x80"},  {15, 6, "Wg\x80"}, {-30, 3, "Wg\x80"},
        {3, -14, "Wg\x80"},  {18, 10, "Wg\x80"}, {-2, 11, "Wg\x80"},
        {-20000, 0, longLine.c_str()},  // a long line whose middle crosses the target
    };
    ScopedFont font(Spec("Arial", 16));
    for (const Case& c : cases) {
        for (bool opaque : {false, true}) {
            Canvas small(W, H, 16, 0), large(W + 2 * Margin, H + 2 * Margin, 16, 0);
            text::DrawText(small.Target(), c.x, c.y, c.string, font, Opaque(RedOnBlue, opaque));
            text::DrawText(large.Target(), c.x + Margin, c.y + Margin, c.string, font, Opaque(RedOnBlue, opaque));
            EXPECT_TRUE(small.GuardsIntact()) << c.x << "," << c.y;
            for (int y = 0; y < H; ++y) {
                for (int x = 0; x < W; ++x) {
                    ASSERT_EQ(small.At(x, y), large.At(x + Margin, y + Margin))
                        << "at " << x << "," << y << " drawing at " << c.x << "," << c.y << " opaque " << opaque;
                }
            }
        }
    }
    // These origins sit at the ends of int's range with a 5000-byte line; if pen arithmetic
    // wrapped, glyphs would come back into view.
    const int faraway[][2] = {{INT_MAX, 0}, {INT_MIN, 0}, {0, INT_MAX}, {0, INT_MIN}, {INT_MAX - 5, INT_MAX - 5}};
    for (const auto& at : faraway) {
        Canvas small(W, H, 16, 0);
        text::DrawText(small.Target(), at[0], at[1], longLine.c_str(), font, Opaque(RedOnBlue, true));
        // Nothing may change, opaque background included, because no part of the line falls inside
        // the 20 by 12 target.
        EXPECT_EQ(small.CountNot(0), 0) << at[0] << "," << at[1];
        EXPECT_TRUE(small.GuardsIntact()) << at[0] << "," << at[1];
    }
}

// Each byte must reach its own glyph: through Windows-1252 for text faces (0x80 is the euro sign,
// 0xE8 e-grave), straight to the symbol glyphs for Symbol. A byte with no glyph draws something else.
TEST_F(TextReal, BytesDrawTheirOwnGlyphs) {
    struct Case {
        const char* face;
        const char* byte;
        const char* missing;
    };
    const Case cases[] = {
        {"Arial", "\x80", "\x81"},  {"Arial", "\xE8", "\x81"},   {"Arial", "\x8A", "\x81"},
        {"Symbol", "a", "\x7F"},    {"Symbol", "\xA5", "\x7F"},  {"Symbol", "\xE8", "\x7F"},
    };
    // Returns the whole allocation, guards included, so two draws compare pixel for pixel and
    // stray writes count too.
    auto draw = [](text::FontHandle font, const char* s) {
        Canvas canvas(40, 40, 16, 0);
        text::DrawText(canvas.Target(), 4, 4, s, font, RedOnBlue);
        return canvas.memory;
    };
    for (const Case& c : cases) {
        ScopedFont font(Spec(c.face, 24));
        const std::vector<uint16_t> glyph = draw(font, c.byte);
        // Requires more than 10 painted pixels, ignoring both the 0 fill and the Untouched guards.
        EXPECT_GT(std::count_if(glyph.begin(), glyph.end(), [](uint16_t p) { return p != 0 && p != Untouched; }), 10)
            << c.face << " " << int(uint8_t(c.byte[0]));
        // The byte's picture must differ from that of the byte without a glyph, so a byte shown as
        // the missing glyph fails.
        EXPECT_NE(glyph, draw(font, c.missing)) << c.face << " " << int(uint8_t(c.byte[0]));
    }
}

TEST_F(TextReal, FamiliesAreListedOnceInOrder) {
    struct Listed {
        std::vector<std::string> names;
        std::vector<int> charsets;
    } listed;
    // The callback appends each name and its charset to the Listed passed through user; the
    // returned count must match the number of calls.
    const int count = text::EnumerateFamilies(
        [](const char* name, int charset, void* user) {
            auto* l = static_cast<Listed*>(user);
            l->names.push_back(name);
            l->charsets.push_back(charset);
        },
        &listed);
    ASSERT_EQ(count, static_cast<int>(listed.names.size()));

    auto lower = [](std::string s) {
        // Lowercases only ASCII A to Z; every other byte compares as it is.
        for (char& ch : s) ch = (ch >= 'A' && ch <= 'Z') ? char(ch - 'A' + 'a') : ch;
        return s;
    };
    for (size_t i = 1; i < listed.names.size(); ++i) {
        // Strictly increasing after lowercasing, so the list is sorted case-insensitively and no
        // family appears twice, even in different case.
        EXPECT_LT(lower(listed.names[i - 1]), lower(listed.names[i])) << "out of order or repeated";
    }
    auto charsetOf = [&](const char* name) {
        auto it = std::find(listed.names.begin(), listed.names.end(), name);
        // A missing family yields -1, which fails the charset checks below.
        return it == listed.names.end() ? -1 : listed.charsets[it - listed.names.begin()];
    };
    EXPECT_EQ(charsetOf("Liberation Sans"), text::CharsetAnsi);
    EXPECT_EQ(charsetOf("Liberation Mono"), text::CharsetAnsi);
    EXPECT_EQ(charsetOf("Standard Symbols PS"), text::CharsetSymbol);
}

}  // namespace
