#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "effects/kit/colortables.h"
#include "effects/kit/kernels.h"
#include "engine/banks.h"
#include "engine/screen.h"
#include "engine/show.h"

namespace {

constexpr int Pixels = 640 * 480;

// A pixel with the value n in each of the three smoothed fields (bits 11-15, 6-10, 0-4).
constexpr uint16_t Fields(int n) { return static_cast<uint16_t>(n << 11 | n << 6 | n); }

// Each test draws into a frame of its own.
struct Kernels : ::testing::Test {
    std::vector<uint16_t> frame = std::vector<uint16_t>(Pixels);
    uint16_t* saved = nullptr;
    void SetUp() override {
        saved = screen::FramePixels;
        screen::FramePixels = frame.data();
        kernels::Reset();
    }
    void TearDown() override {
        screen::FramePixels = saved;
        kernels::Reset();
    }
    uint16_t& At(int x, int y) { return frame[y * 640 + x]; }
};

}  // namespace

TEST_F(Kernels, SmoothingHalvesAnImpulseAlongTheChain) {
    // The first call of a run is vertical: the impulse runs down its column, starting one row
    // above; the second is horizontal and runs to the right, starting one column before.
    At(300, 200) = Fields(16);
    SmoothFrame();
    EXPECT_EQ(kernels::SmoothFrameToggle, 1);
    const uint16_t column[] = {0, Fields(8), Fields(4), Fields(2), Fields(1), 0};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(At(300, 198 + k), column[k]) << "row " << 198 + k;
    EXPECT_EQ(At(299, 200), 0);

    std::fill(frame.begin(), frame.end(), 0);
    At(300, 200) = Fields(16);
    SmoothFrame();
    EXPECT_EQ(kernels::SmoothFrameToggle, 0);
    const uint16_t row[] = {0, Fields(8), Fields(4), Fields(2), Fields(1), 0};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(At(298 + k, 200), row[k]) << "column " << 298 + k;
    EXPECT_EQ(At(300, 199), 0);
}

TEST_F(Kernels, SmoothingAveragesFieldsAndKeepsTheEdges) {
    // White beside black: each field halves and bit 5 drops out.
    kernels::SmoothFrameToggle = 1;
    frame[642] = 0xFFFF;
    SmoothFrame();
    EXPECT_EQ(frame[641], 0x7BCF);

    // A flat colour without bit 5 survives both passes; with bit 5 it loses the bit inside the
    // smoothed area, while row 0, pixel 640 and the pixels neither pass writes keep it.
    struct Case { uint16_t colour, smoothed; };
    for (const Case c : {Case{0x8410, 0x8410}, Case{0x5A4B, 0x5A4B}, Case{0x8430, 0x8410}, Case{0xFFFF, 0xFFDF}}) {
        std::fill(frame.begin(), frame.end(), c.colour);
        SmoothFrame();
        SmoothFrame();
        for (const int kept : {0, 639, 640, Pixels - 1}) EXPECT_EQ(frame[kept], c.colour) << kept;
        for (const int i : {641, 1000, 150000, Pixels - 642, Pixels - 2})
            EXPECT_EQ(frame[i], c.smoothed) << std::hex << c.colour << " at " << std::dec << i;
    }
}

namespace {

// Backbump with the colour tables of RGB565, a grey background 0 and light map 0 at level 21
// (colours unchanged) but for marked texels.
struct Backbump : Kernels {
    static constexpr uint16_t Grey = 0x8410;
    void SetUp() override {
        Kernels::SetUp();
        screen::Screen.PixelFormatBits = 16;
        tables::BuildColorTables();
        show::Reset();
        playback::Reset();
        std::fill(std::begin(banks::BackgroundImages[0]), std::end(banks::BackgroundImages[0]), Grey);
        std::fill(std::begin(banks::BackgroundImages[1]), std::end(banks::BackgroundImages[1]), 0);
        std::fill(std::begin(banks::LightMaps[0]), std::end(banks::LightMaps[0]), 21);
        std::fill(frame.begin(), frame.end(), 0x1234);
    }
    void TearDown() override {
        banks::Reset();
        show::Reset();
        Kernels::TearDown();
    }
    static uint16_t& Light(int row, int column) { return banks::LightMaps[0][row * 256 + column]; }
};

}  // namespace

TEST_F(Backbump, FlatReliefFollowsTheLightsDistance) {
    // Column 255 of the light map is black, row 255 bright: coordinates outside 0..255 land there
    // (not wrapped). With scale 1 column x reads u = 448 - x, so columns below 193 and above 448
    // fall outside; row y reads v = 368 - y.
    for (int i = 0; i < 256; ++i) Light(255, i) = 0, Light(i, 255) = 31;
    Light(128, 128) = 20;
    ShadeBackbump(0, 0, 1.0f, 0);
    const uint16_t bright = tables::ShadeTable[Grey][0], darker = tables::ShadeTable[Grey][20];
    struct Case { int x, y; uint16_t want; };
    const Case cases[] = {
        {320, 240, darker},  // texel (128, 128)
        {100, 240, 0}, {192, 240, 0}, {193, 240, 0}, {194, 240, Grey}, {448, 240, Grey}, {449, 240, 0},
        {320, 112, bright}, {320, 113, bright}, {320, 114, Grey}, {320, 368, Grey}, {320, 369, bright},
        {0, 1, 0}, {639, 478, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(At(c.x, c.y), c.want) << c.x << "," << c.y;
    for (int x = 0; x < 640; ++x) {
        ASSERT_EQ(At(x, 0), 0x1234);  // rows 0 and 479 are not written
        ASSERT_EQ(At(x, 479), 0x1234);
    }

    // The light moved by (10, -20) puts the centre texel at (330, 220); a scale of 2 halves the
    // fall-off: column 77 reads u = trunc(253 / 2) + 128 = 254, column 76 already 255.
    ShadeBackbump(10, -20, 2.0f, 0);
    EXPECT_EQ(At(330, 220), darker);
    EXPECT_EQ(At(77, 220), Grey);
    EXPECT_EQ(At(76, 220), 0);
}

TEST_F(Backbump, SlopesOfTheReliefShiftTheLight) {
    // One pixel of height 8 at (330, 240): its neighbours see a slope of 8. (Under an empty name
    // and mode 0, the cache's start values, no heights would be built.)
    std::strcpy(show::SlideBackgroundNames[0][1], "Background\\dot.jpg");
    banks::BackgroundImages[1][240 * 640 + 330] = 0x0841;  // fields 1, 1, 1: height (3 / 3) x 8
    Light(128, 127) = 31;  // (329, 240): u = trunc(8 - 9) + 128
    Light(128, 109) = 0;   // (331, 240): u = trunc(-8 - 11) + 128
    Light(137, 118) = 31;  // (330, 239): v = trunc(8 + 1) + 128, u = trunc(0 - 10) + 128
    ShadeBackbump(0, 0, 1.0f, 0);
    EXPECT_EQ(kernels::BackbumpHeights[240 * 640 + 330], 8);
    EXPECT_EQ(At(329, 240), 0);
    EXPECT_EQ(At(331, 240), tables::ShadeTable[Grey][0]);
    EXPECT_EQ(At(330, 239), 0);
    EXPECT_EQ(At(330, 240), Grey);
}

TEST_F(Backbump, HeightsAreCachedByNameAndMode) {
    std::strcpy(show::SlideBackgroundNames[0][1], "Background\\relief.jpg");
    banks::BackgroundImages[1][0] = 0xFFFF;
    ShadeBackbump(0, 0, 1.0f, 0);
    EXPECT_EQ(kernels::BackbumpHeights[0], 248);
    EXPECT_EQ(kernels::BackbumpHeights[1], 0);
    EXPECT_STREQ(kernels::BackbumpCacheName, "Background\\relief.jpg");

    // The same name and mode keep the old heights, even for a new picture.
    banks::BackgroundImages[1][1] = 0xFFFF;
    ShadeBackbump(0, 0, 1.0f, 256);  // only the mode's low byte counts
    EXPECT_EQ(kernels::BackbumpHeights[1], 0);

    ShadeBackbump(0, 0, 1.0f, 1);  // mode 1 inverts the relief
    EXPECT_EQ(kernels::BackbumpCacheMode, 1);
    EXPECT_EQ(kernels::BackbumpHeights[0], 7);
    EXPECT_EQ(kernels::BackbumpHeights[1], 7);
    EXPECT_EQ(kernels::BackbumpHeights[2], 255);

    // A background movie on the slot changes the picture every frame: always rebuilt.
    std::strcpy(show::SlideBackgroundMovieNames[0][1], "AnimBack\\clip.avi");
    banks::BackgroundImages[1][2] = 0xFFFF;
    ShadeBackbump(0, 0, 1.0f, 1);
    EXPECT_EQ(kernels::BackbumpHeights[2], 7);

    // A name that fills its whole field is compared and cached without running past it.
    show::SlideBackgroundMovieNames[0][1][0] = '\0';
    std::memset(show::SlideBackgroundNames[0][1], 'n', show::NameBytes);
    ShadeBackbump(0, 0, 1.0f, 1);
    EXPECT_EQ(std::strlen(kernels::BackbumpCacheName), size_t{show::NameBytes});
    banks::BackgroundImages[1][2] = 0;
    ShadeBackbump(0, 0, 1.0f, 1);
    EXPECT_EQ(kernels::BackbumpHeights[2], 7);  // cached
}

namespace {

// RotoWave over texture 0, each texel holding its own address (row x 256 + column), which an
// RGB565 round trip keeps, so a frame pixel tells which texel it shows.
struct RotoWave : Kernels {
    void SetUp() override {
        Kernels::SetUp();
        for (int i = 0; i < 256 * 256; ++i) banks::TextureImages[0][i] = static_cast<uint16_t>(i);
    }
    void TearDown() override {
        banks::Reset();
        Kernels::TearDown();
    }
    // A plain copy: no waves, ripples or shades, no motion.
    static void Plain(float zoom) { RenderRotoWave(0, zoom, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0); }
    // Every pixel shows the texel at the 16.16 coordinates U0 + x dUdx + y dUdy, V0 + x dVdx + y dVdy.
    void ExpectCoordinates(uint32_t u0, uint32_t v0, uint32_t dUdx, uint32_t dVdx, uint32_t dUdy, uint32_t dVdy) {
        for (uint32_t y = 0; y < 480; ++y)
            for (uint32_t x = 0; x < 640; ++x) {
                const uint32_t u = ((u0 + x * dUdx + y * dUdy) >> 16) & 255;
                const uint32_t v = ((v0 + x * dVdx + y * dVdy) >> 16) & 255;
                ASSERT_EQ(At(x, y), v * 256 + u) << x << "," << y;
            }
    }
};

}  // namespace

TEST_F(RotoWave, SetUpValuesOfTheWorkedCases) {
    // Zoom 1, angle 0: U0 = -12,582,912, V0 = -7,340,032, one texel a pixel.
    Plain(1.0f);
    EXPECT_EQ(At(0, 0), 144 * 256 + 64);
    EXPECT_EQ(At(320, 240), 128 * 256 + 128);
    ExpectCoordinates(uint32_t(-12582912), uint32_t(-7340032), 65536, 0, 0, 65536);

    // Zoom 2 at 90 degrees: dUdx 0, dVdx 32768, dUdy -32768, U0 16,252,928, V0 -2,097,152.
    kernels::RotoWaveState.Angle = 90.0f;
    Plain(2.0f);
    ExpectCoordinates(16252928, uint32_t(-2097152), 0, 32768, uint32_t(-32768), 0);

    // Zoom 0 and below act as 0.0001: every pixel jumps 10,000 texels and the start wraps.
    for (const float zoom : {0.0f, -3.0f}) {
        kernels::RotoWaveState.Angle = 0.0f;
        Plain(zoom);
        ExpectCoordinates(746586112, 1635778560, 655360016, 0, 0, 655360016);
    }
}

TEST_F(RotoWave, WavesRipplesAndShadesBendAndLight) {
    // waveU 10 moves the column by trunc(10 sin(2 pi v / 256)): row 144 of pixel (0, 0) gives -3.
    RenderRotoWave(0, 1.0f, 0, 10.0f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(At(0, 0), 144 * 256 + 61);
    EXPECT_EQ(At(320, 240), 128 * 256 + 128);  // sin(pi) = 0

    // shadeU 100 lights by -100 cos of the ripple phase: +100 at u = 128, -100 at u = 0.
    for (int i = 0; i < 256 * 256; ++i) banks::TextureImages[0][i] = 0x8410;
    RenderRotoWave(0, 1.0f, 0, 0, 0, 0, 0, 0, 100.0f, 0, 0, 0, 0, 0, 0);
    const auto lit = [](int light) {
        const int c = std::clamp(0x80 + light, 0, 255);  // the same in every channel
        return static_cast<uint16_t>(((c & 0xF8) << 8) | ((c & 0xFC) << 3) | (c >> 3));
    };
    EXPECT_EQ(At(320, 240), lit(100));  // u 128
    EXPECT_EQ(At(192, 240), lit(-100)); // u 0
    EXPECT_EQ(At(256, 240), lit(0));    // u 64: trunc(100 sin(0))
}

TEST_F(RotoWave, MotionAdvancesAfterEveryFrame) {
    RenderRotoWave(0, 1.0f, 1, 0, 2, 0, 3, 0, 0, 250, 0, 0, 45.5f, 5, -7);
    const kernels::RotoWaveStateRecord& s = kernels::RotoWaveState;
    EXPECT_EQ(s.PhaseWaveU, 1);
    EXPECT_EQ(s.PhaseWaveV, 2);
    EXPECT_EQ(s.PhaseRippleU, 3);
    EXPECT_EQ(s.PhaseRippleV, 250);
    EXPECT_EQ(s.OffsetU, 5.0f);
    EXPECT_EQ(s.OffsetV, -7.0f);
    EXPECT_EQ(s.Angle, 45.5f);
    RenderRotoWave(0, 1.0f, 1, 0, 2, 0, 3, 0, 0, 250, 0, 0, 45.5f, 5, -7);
    EXPECT_EQ(s.PhaseRippleV, 244);  // wraps at 256
    EXPECT_EQ(s.OffsetU, 10.0f);
    EXPECT_EQ(s.Angle, 91.0f);

    // The offsets scroll the picture: 10 texels right and 14 down at angle 0.
    kernels::RotoWaveState.Angle = 0.0f;
    kernels::RotoWaveState.PhaseWaveU = kernels::RotoWaveState.PhaseWaveV = 0;
    kernels::RotoWaveState.PhaseRippleU = kernels::RotoWaveState.PhaseRippleV = 0;
    Plain(1.0f);
    EXPECT_EQ(At(0, 0), (144 - 14) * 256 + 64 + 10);
}
