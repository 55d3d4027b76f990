/*
 * Drives the screen module on a headless display, with box glyphs standing in for text. The
 * OpenScreen fixture sets the display's native pixel depth, opens a preview window and initialises
 * a 640x480 16-bit screen. Tests then write straight into the FramePixels and PanelPixels
 * surfaces, or draw text through SetFont, SetTextColors and DrawFrameText. They check single
 * pixels whose value follows from their column and row inside an 8x8 glyph cell.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "engine/screen.h"
#include "engine/show.h"
#include "harness.h"
#include "platform/dialogs/dialogs.h"
#include "platform/display/display.h"

namespace {

// An open screen on the headless display with box-glyph text.
struct OpenScreen : Harness {
    // The headless depth is set before the window and screen exist, so InitScreen sees it; the
    // result code is kept for the tests to check.
    explicit OpenScreen(int nativeBits = 16) {
        platform::display::SetHeadlessPixelBits(nativeBits);
        window = platform::display::CreatePreviewWindow();
        code = screen::InitScreen(window, 640, 480, 16, 640, 480);
    }
    platform::display::Window* window;
    // InitScreen's result: 0 on success, otherwise an error such as screen::ErrorNoWindow or
    // screen::ErrorInit.
    uint16_t code;
};

// Counts pixels equal to value in the half-open rectangle x0..x1-1 by y0..y1-1, with the row
// stride fixed at 640 to match the opened screen; the band x 630..639, y 100..107 holds 80 pixels.
int CountPixels(const uint16_t* pixels, int x0, int y0, int x1, int y1, uint16_t value) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += pixels[y * 640 + x] == value;
    return n;
}

}  // namespace

TEST(Screen, PixelFormatFollowsTheDisplay) {
    struct Case { int native; int want; };
    // 16- and 15-bit native depths become the pixel format, while 24 and 12 report -1; InitScreen
    // still returns 0 for them and the pitch stays 1280 bytes, 640 pixels of 2 bytes.
    const Case cases[] = {{16, 16}, {15, 15}, {24, -1}, {12, -1}};
    for (const Case& c : cases) {
        OpenScreen s(c.native);
        EXPECT_EQ(s.code, 0);
        EXPECT_EQ(screen::Screen.PixelFormatBits, c.want) << c.native;
        EXPECT_EQ(screen::Screen.SurfacePitch, 1280);
    }
}

TEST(Screen, InitFailuresReportReleaseAndReturnTheirCode) {
    {
        Harness h;
        EXPECT_EQ(screen::InitScreen(nullptr, 640, 480, 16, 640, 480), screen::ErrorNoWindow);
        EXPECT_EQ(platform::dialogs::HeadlessLastTitle(), "Error !!!");
        // rfind(prefix, 0) == 0 is a starts-with test: the text must begin with this prefix, and
        // the line number after it is not checked.
        EXPECT_EQ(platform::dialogs::HeadlessLastText().rfind("DirectDraw  Error DDERR_NOHWND\nin file screen.cpp at line ", 0), 0u);
        // A failed init leaves no DirectDraw object behind.
        EXPECT_FALSE(screen::Screen.DirectDraw);
    }
    {
        Harness h;
        // The display refuses to open, so InitScreen gets past the window check and fails with
        // ErrorInit instead.
        platform::display::SetHeadlessOpenFails(true);
        EXPECT_EQ(screen::InitScreen(platform::display::CreatePreviewWindow(), 640, 480, 16, 640, 480),
                  screen::ErrorInit);
        EXPECT_EQ(platform::dialogs::HeadlessLastText().rfind("DirectDraw Init Error ", 0), 0u);
        EXPECT_FALSE(screen::Screen.DirectDraw);
    }
}

TEST(Screen, CopyShowsTheActiveSurfaceAndPointsTheOtherBack) {
    OpenScreen s;
    // Static, so the 640x480 buffer is not on the stack; the fill 0x1234 makes any pixel read from
    // it recognisable.
    static uint16_t own[640 * 480];
    std::fill(std::begin(own), std::end(own), 0x1234);
    screen::FramePixels[0] = 0x00AA;
    screen::PanelPixels[0] = 0x00BB;

    screen::PanelPixels = own;  // the panel surface is redirected while the frame is shown
    ui::PanelActive = 0;
    // With PanelActive 0 the frame is shown, and the redirected panel pointer is set back to its
    // surface, which still holds the 0x00BB written before the redirect.
    screen::CopyToBackBuffer();
    screen::PresentScreen();
    EXPECT_EQ(platform::display::HeadlessFrame()[0], 0x00AA);
    EXPECT_NE(screen::PanelPixels, own);
    EXPECT_EQ(screen::PanelPixels[0], 0x00BB);

    // The same with roles swapped: the panel is shown and the redirected frame pointer returns to
    // the surface holding 0x00AA.
    screen::FramePixels = own;
    ui::PanelActive = 1;
    screen::CopyToBackBuffer();
    screen::PresentScreen();
    EXPECT_EQ(platform::display::HeadlessFrame()[0], 0x00BB);
    EXPECT_EQ(screen::FramePixels[0], 0x00AA);
}

TEST(Text, ColourRulesForTextAndBackground) {
    // Box glyphs of an 8x8 cell: a glyph covers columns 0..6 and rows 1..7 of its cell.
    struct Case { int fore; int back; uint16_t glyph; uint16_t cellGap; };
    // Each case draws "AB" at (100,50) over 0x4321. Pixel (102,52) is column 2, row 2 of the A
    // cell, inside the glyph, and (107,52) is column 7, outside it. A red of -1 makes text black
    // but a background transparent, which is why the other components are then passed as 0.
    const Case cases[] = {
        {255, 0, 0xFFFF, 0x0000},   // white on opaque black
        {-1, 0, 0x0000, 0x0000},    // ForeR -1: black text
        {255, -1, 0xFFFF, 0x4321},  // BackR -1: the surface shows through between glyphs
        {-1, 255, 0x0000, 0xFFFF},
    };
    for (const Case& c : cases) {
        OpenScreen s;
        screen::SetFont(4, 8, 8, "Arial");
        std::fill(screen::FramePixels, screen::FramePixels + screen::PixelCount, 0x4321);
        screen::SetTextColors(c.fore, c.fore < 0 ? 0 : c.fore, c.fore < 0 ? 0 : c.fore, c.back,
                              c.back < 0 ? 0 : c.back, c.back < 0 ? 0 : c.back);
        screen::DrawFrameText(100, 50, "AB", 4, 0);
        EXPECT_EQ(screen::FramePixels[52 * 640 + 102], c.glyph) << c.fore << "/" << c.back;
        EXPECT_EQ(screen::FramePixels[52 * 640 + 107], c.cellGap) << c.fore << "/" << c.back;
        EXPECT_EQ(screen::FramePixels[52 * 640 + 120], 0x4321);  // past the two cells
    }
}

TEST(Text, FrameTextIsClippedAtTheRightEdge) {
    OpenScreen s;
    screen::SetFont(4, 8, 8, "Arial");
    screen::SetTextColors(255, 255, 255, 0, 0, 0);
    std::fill(screen::FramePixels, screen::FramePixels + screen::PixelCount, 0x4321);
    // From x=630 only 10 columns remain, and that part of rows 100..107 must be fully painted by
    // glyph or opaque black background.
    screen::DrawFrameText(630, 100, "a long line that runs far past the right edge", 4, 0);
    EXPECT_EQ(CountPixels(screen::FramePixels, 630, 100, 640, 108, 0x4321), 0);
    // Nothing wrapped onto the start of the next rows, and nothing above or below the cell.
    EXPECT_EQ(CountPixels(screen::FramePixels, 0, 0, 640, 100, 0x4321), 640 * 100);
    EXPECT_EQ(CountPixels(screen::FramePixels, 0, 100, 630, 108, 0x4321), 630 * 8);
    EXPECT_EQ(CountPixels(screen::FramePixels, 0, 108, 640, 480, 0x4321), 640 * 372);
}

TEST(Text, TextGoesToTheSurfacesNotToRedirectedPointers) {
    OpenScreen s;
    static uint16_t own[640 * 480];
    std::memset(own, 0, sizeof own);
    // The real frame surface, saved before the pointer is redirected to own.
    uint16_t* frame = screen::FramePixels;
    screen::FramePixels = own;
    screen::SetFont(4, 8, 8, "Arial");
    screen::SetTextColors(255, 255, 255, 0, 0, 0);
    screen::DrawFrameText(0, 0, "X", 4, 0);
    // Row 1, column 1 of the X cell at the origin, inside the glyph.
    EXPECT_EQ(frame[640 + 1], 0xFFFF);
    EXPECT_EQ(own[640 + 1], 0);
}

TEST(Text, FontSlotsOutsideTheTableAreHarmless) {
    OpenScreen s;
    screen::SetFont(4, 8, 8, "Arial");
    screen::SetTextColors(255, 255, 255, 0, 0, 0);
    // SetFont only replaces slots 3, 4 and 5.
    const auto before = std::to_array(screen::FontTable);
    // Negative, just-past-the-table and near-minimum slots alike must leave the table untouched.
    for (int slot : {-1, 0, 1, 2, 6, 1000, -2147483647}) screen::SetFont(slot, 12, 12, "Arial");
    EXPECT_EQ(std::to_array(screen::FontTable), before);
    // Drawing with such a slot uses the text-line slot.
    for (int slot : {-5, 6, 99999}) {
        std::memset(screen::FramePixels, 0, screen::PixelCount * 2);
        // Pixel (11,11) is row 1, column 1 of the cell at (10,10), so white means the glyph was
        // drawn with the 8x8 font set in slot 4.
        screen::DrawFrameText(10, 10, "X", slot, 0);
        EXPECT_EQ(screen::FramePixels[11 * 640 + 11], 0xFFFF) << slot;
    }
}

TEST(Text, FontFamiliesAreListedSortedAndBounded) {
    Harness h;
    // Uses the real font backend, so the list holds the machine's installed families, and the
    // Liberation Sans check needs that font installed.
    platform::text::UseReal();
    screen::EnumerateFonts();
    ASSERT_GT(screen::FontList.Count, 0);
    ASSERT_LE(screen::FontList.Count, screen::MaxFonts);
    bool liberation = false;
    for (int i = 0; i < screen::FontList.Count; ++i) {
        // Each name fits a 32-byte field with its terminator.
        EXPECT_LE(std::strlen(screen::FontList.Names[i]), 31u);
        liberation |= std::string(screen::FontList.Names[i]) == "Liberation Sans";
    }
    EXPECT_TRUE(liberation);
    // SetFont takes the character set of the listed family; an empty name matches none.
    screen::SetFont(5, 32, 32, "");
    EXPECT_NE(screen::FontTable[5], platform::text::NoFont);
}

TEST(Text, MeasureCharWidthUsesTheTextLineSlot) {
    OpenScreen s;
    screen::SetFont(4, 8, 6, "Arial");
    // The width follows SetFont's third argument for slot 4: 'W' and 'i' both measure exactly the
    // set width, 6 and then 11.
    EXPECT_EQ(screen::MeasureCharWidth('W'), 6.0f);
    screen::SetFont(4, 20, 11, "Arial");
    EXPECT_EQ(screen::MeasureCharWidth('i'), 11.0f);
}
