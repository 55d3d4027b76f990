#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <cstring>
#include <random>
#include <vector>

#include "effects/kit/colortables.h"
#include "effects/kit/kernels.h"
#include "engine/banks.h"
#include "engine/screen.h"
#include "engine/show.h"
#include "eachform.h"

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

// The smoothing written out pixel by pixel, as the reference for the fast form.
uint16_t PlainAverage(uint32_t p, uint32_t q) {
    uint32_t out = 0;
    for (const int shift : {11, 6, 0}) out |= (((p >> shift & 31) + (q >> shift & 31)) / 2) << shift;
    return static_cast<uint16_t>(out);
}

void PlainSmoothFrame(uint16_t* px, int32_t toggle) {
    if (toggle == 1) {
        uint32_t left = px[640];
        for (int j = 641; j <= Pixels - 2; ++j) px[j] = static_cast<uint16_t>(left = PlainAverage(left, px[j + 1]));
    } else {
        for (int j = 641; j <= Pixels - 642; ++j) px[j] = PlainAverage(px[j - 640], px[j + 640]);
    }
}

// Our own small generator, so the frames are the same on every run.
struct XorShift {
    uint32_t state;
    uint32_t Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
};

struct KernelForms : EachForm<Kernels> {};

}  // namespace

TEST_P(KernelForms, SmoothingMatchesThePlainArithmeticOnRandomFrames) {
    // Noise, flat runs (where the chain keeps depending on where it came from for a whole row),
    // gradients and mixes, in both pixel formats and both directions.
    XorShift random{0x9E3779B9u};
    std::vector<uint16_t> want(Pixels);
    for (const int bits : {16, 15}) {
        screen::Screen.PixelFormatBits = bits;
        const uint32_t mask = bits == 16 ? 0xFFFF : 0x7FFF;
        for (int kind = 0; kind < 5; ++kind) {
            for (int i = 0; i < Pixels; ++i) {
                const uint32_t r = random.Next();
                switch (kind) {
                    case 0: frame[i] = static_cast<uint16_t>(r & mask); break;
                    case 1: frame[i] = static_cast<uint16_t>((i / 640 % 7 == 0 ? r : 0x8C51u * (i / 640 % 5 + 1)) & mask); break;
                    case 2: frame[i] = static_cast<uint16_t>((i * 37u + i / 640) & mask); break;
                    case 3: frame[i] = static_cast<uint16_t>((r % 16 == 0 ? r >> 16 : (i >> 9) * 0x1041u) & mask); break;
                    default: frame[i] = static_cast<uint16_t>((r % 3 == 0 ? 0xFFFF : r % 3 == 1 ? 0 : 0x0020) & mask); break;
                }
            }
            for (const int32_t toggle : {0, 1}) {
                SCOPED_TRACE("bits " + std::to_string(bits) + " kind " + std::to_string(kind) + " toggle " +
                             std::to_string(toggle));
                std::vector<uint16_t> start = frame;
                want = start;
                kernels::SmoothFrameToggle = toggle;
                SmoothFrame();
                PlainSmoothFrame(want.data(), toggle);
                EXPECT_EQ(kernels::SmoothFrameToggle, toggle ^ 1);
                ASSERT_TRUE(std::equal(want.begin(), want.end(), frame.begin()));
                std::copy(start.begin(), start.end(), frame.begin());
            }
        }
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

namespace {

// The rotating wave step by step as its arithmetic is written: every table read in turn and the
// channels clamped one by one. The kernel folds the chain into per-frame tables; over many frames
// with waves, ripples and shades from small to past the 16-bit wrap, both must draw the same.
struct PlainRotoWaveState {
    float offsetU = 0, offsetV = 0, angle = 0;
    uint8_t phaseWaveU = 0, phaseWaveV = 0, phaseRippleU = 0, phaseRippleV = 0;
};

int32_t Wrap(double value) {
    if (!std::isfinite(value)) return 0;
    double whole = std::trunc(value);
    if (std::fabs(whole) >= 9.0e18) whole = std::fmod(whole, 4294967296.0);
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(whole)));
}

double Single(double e) { return static_cast<double>(static_cast<float>(e)); }

void PlainRotoWave(PlainRotoWaveState& s, uint16_t* out, const uint16_t* tex, float zoom, int32_t stepWaveU,
                   float waveU, int32_t stepWaveV, float waveV, int32_t stepRippleU, float rippleU, float shadeU,
                   int32_t stepRippleV, float rippleV, float shadeV, float rotationSpeed, int32_t moveU,
                   int32_t moveV) {
    const float z = zoom >= 0.0001f ? zoom : 0.0001f;
    const double theta = s.angle * 3.14159265359 / 180;
    const double c = std::cos(theta), sn = std::sin(theta);
    const double a = 320 / static_cast<double>(z), b = 240 / static_cast<double>(z);
    const uint32_t u0 = static_cast<uint32_t>(Wrap(65536 * Single(s.offsetU + (128 - (c * a - sn * b)))));
    const uint32_t v0 = static_cast<uint32_t>(Wrap(65536 * Single(s.offsetV + (128 - (sn * a + c * b)))));
    const uint32_t dUdx = static_cast<uint32_t>(Wrap(Single(65536 * c) / z));
    const uint32_t dVdx = static_cast<uint32_t>(Wrap(Single(65536 * sn) / z));
    const uint32_t dUdy = static_cast<uint32_t>(Wrap(-Single(65536 * sn) / z));
    const uint32_t dVdy = dUdx;
    uint8_t waveUT[256], waveVT[256], rippleUT[256], rippleVT[256];
    int16_t shadeUT[256], shadeVT[256];
    for (int i = 0; i < 256; ++i) {
        const double sine = std::sin(static_cast<double>(i * 360) * 0.00390625 * 3.14159265359 / 180);
        waveUT[i] = static_cast<uint8_t>(Wrap(sine * waveU));
        waveVT[i] = static_cast<uint8_t>(Wrap(sine * waveV));
        rippleUT[i] = static_cast<uint8_t>(Wrap(sine * rippleU));
        rippleVT[i] = static_cast<uint8_t>(Wrap(sine * rippleV));
        shadeUT[i] = static_cast<int16_t>(Wrap(sine * shadeU));
        shadeVT[i] = static_cast<int16_t>(Wrap(sine * shadeV));
    }
    uint32_t rowU = u0, rowV = v0;
    for (int y = 0; y < 480; ++y) {
        uint32_t cu = rowU, cv = rowV;
        for (int x = 0; x < 640; ++x) {
            const uint32_t u = (cu >> 16) & 255, v = (cv >> 16) & 255;
            const uint32_t t1 = waveUT[(v + s.phaseWaveU) & 255];
            const uint32_t t2 = waveVT[(u + s.phaseWaveV) & 255];
            const uint32_t k4 = (t1 + u + s.phaseRippleU) & 255;
            const uint32_t k3 = (t2 + v + s.phaseRippleV) & 255;
            const uint32_t column = (rippleUT[k4] + t1 + u) & 255;
            const uint32_t row = (rippleVT[k3] + t2 + v) & 255;
            const uint32_t texel = tex[row * 256 + column];
            const int light = static_cast<int16_t>(shadeUT[(k4 - 64) & 255] + shadeVT[(k3 - 64) & 255]);
            const int r = std::clamp(static_cast<int>((texel >> 8) & 0xF8) + light, 0, 255);
            const int g = std::clamp(static_cast<int>((texel >> 3) & 0xFC) + light, 0, 255);
            const int bl = std::clamp(static_cast<int>((texel & 0x1F) << 3) + light, 0, 255);
            *out++ = static_cast<uint16_t>(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (bl >> 3));
            cu += dUdx;
            cv += dVdx;
        }
        rowU += dUdy;
        rowV += dVdy;
    }
    s.phaseWaveV = static_cast<uint8_t>(s.phaseWaveV + static_cast<uint32_t>(stepWaveV));
    s.phaseWaveU = static_cast<uint8_t>(s.phaseWaveU + static_cast<uint32_t>(stepWaveU));
    s.phaseRippleU = static_cast<uint8_t>(s.phaseRippleU + static_cast<uint32_t>(stepRippleU));
    s.phaseRippleV = static_cast<uint8_t>(s.phaseRippleV + static_cast<uint32_t>(stepRippleV));
    s.offsetU = static_cast<float>(moveU + static_cast<double>(s.offsetU));
    s.offsetV = static_cast<float>(moveV + static_cast<double>(s.offsetV));
    s.angle = static_cast<float>(s.angle + static_cast<double>(rotationSpeed));
}

struct RotoWaveForms : EachForm<RotoWave> {};

}  // namespace

TEST_P(RotoWaveForms, DrawsExactlyAsThePlainArithmeticOverManyFrames) {
    // A texture with every field value in use, so each clamp and field boundary is exercised.
    for (int i = 0; i < 256 * 256; ++i) banks::TextureImages[0][i] = static_cast<uint16_t>(i * 40503u >> 3);
    struct Case { float zoom, waveU, waveV, rippleU, shadeU, rippleV, shadeV, rotation; int moveU, moveV; };
    const Case cases[] = {
        {1.7f, 12.0f, 9.0f, 20.0f, 40.0f, 15.0f, 30.0f, 0.7f, 2, -1},          // typical
        {0.3f, -128.0f, 255.0f, 256.0f, 255.0f, -200.0f, -255.0f, -12.5f, 128, -128},
        {8.0f, 1.0e6f, -1.0e6f, 3.0e4f, 3.0e4f, 1.0e5f, 4.0e4f, 359.0f, -7, 300},  // 16-bit light wraps
        {0.0f, 0, 0, 0, 600.0f, 0, -600.0f, 0, 0, 0},                           // zoom floor, light far out
    };
    std::vector<uint16_t> want(Pixels);
    for (const Case& c : cases) {
        kernels::Reset();
        PlainRotoWaveState plain;
        for (int frame = 0; frame < 12; ++frame) {
            SCOPED_TRACE("zoom " + std::to_string(c.zoom) + " frame " + std::to_string(frame));
            RenderRotoWave(0, c.zoom, 1, c.waveU, 1, c.waveV, 3, c.rippleU, c.shadeU, 2, c.rippleV, c.shadeV, c.rotation,
                           c.moveU, c.moveV);
            PlainRotoWave(plain, want.data(), banks::TextureImages[0], c.zoom, 1, c.waveU, 1, c.waveV, 3, c.rippleU,
                          c.shadeU, 2, c.rippleV, c.shadeV, c.rotation, c.moveU, c.moveV);
            ASSERT_TRUE(std::equal(want.begin(), want.end(), this->frame.begin()));
            ASSERT_EQ(kernels::RotoWaveState.Angle, plain.angle);
            ASSERT_EQ(kernels::RotoWaveState.OffsetU, plain.offsetU);
        }
    }
}

namespace {

// The light added through three tables of clamped channels, as the kernel used to: its channel
// arithmetic must give the same bits.
struct TableLighten {
    uint16_t red[768], green[768], blue[768];
    TableLighten() {
        for (int i = 0; i < 768; ++i) {
            const int c = std::clamp(i - 256, 0, 255);
            red[i] = static_cast<uint16_t>((c & 0xF8) << 8);
            green[i] = static_cast<uint16_t>((c & 0xFC) << 3);
            blue[i] = static_cast<uint16_t>(c >> 3);
        }
    }
    uint16_t operator()(uint32_t texel, int light) const {
        const int at = std::clamp(light, -256, 256) + 256;
        return static_cast<uint16_t>(red[((texel >> 8) & 0xF8) + at] | green[((texel >> 3) & 0xFC) + at] |
                                     blue[((texel & 0x1F) << 3) + at]);
    }
};
const TableLighten TableLightenBy;

struct Lighten : EachForm<::testing::Test> {};

}  // namespace

TEST_P(Lighten, MatchesTheClampedChannelTablesForEveryTexel) {
    // Every texel with every light near the channel range (where the clamps bite) and at the 16-bit
    // extremes.
    std::vector<uint16_t> texels(65536), out(65536);
    std::vector<int16_t> lights(65536);
    for (int i = 0; i < 65536; ++i) texels[i] = static_cast<uint16_t>(i);
    std::vector<int> tried;
    for (int light = -300; light <= 300; ++light) tried.push_back(light);
    for (int light : {-32768, -32767, -20000, -1000, -511, 511, 1000, 20000, 32766, 32767}) tried.push_back(light);
    for (const int light : tried) {
        std::fill(lights.begin(), lights.end(), static_cast<int16_t>(light));
        LightenPixels(out.data(), texels.data(), lights.data(), 65536);
        for (int t = 0; t < 65536; ++t) ASSERT_EQ(out[t], TableLightenBy(t, light)) << "texel " << t << " light " << light;
    }

    // Every light with a sample of texels, the extreme ones among them.
    std::mt19937 pick(30051);
    for (int i = 0; i < 65536; ++i) lights[i] = static_cast<int16_t>(i - 32768);
    std::vector<uint16_t> sample = {0x0000, 0xFFFF, 0xF800, 0x07E0, 0x001F, 0x0821};
    while (sample.size() < 200) sample.push_back(static_cast<uint16_t>(pick()));
    for (const uint16_t texel : sample) {
        std::fill(texels.begin(), texels.end(), texel);
        LightenPixels(out.data(), texels.data(), lights.data(), 65536);
        for (int i = 0; i < 65536; ++i) ASSERT_EQ(out[i], TableLightenBy(texel, lights[i])) << "texel " << texel << " light " << lights[i];
    }

    // Counts that end inside a row of the pass light all their pixels and leave the rest alone.
    std::fill(texels.begin(), texels.end(), 0x8410);
    std::fill(lights.begin(), lights.end(), 8);
    for (const int count : {3, 300}) {
        std::fill(out.begin(), out.end(), 0x1234);
        LightenPixels(out.data(), texels.data(), lights.data(), count);
        EXPECT_EQ(std::count(out.begin(), out.begin() + count, TableLightenBy(0x8410, 8)), count) << count;
        EXPECT_EQ(out[count], 0x1234) << count;
    }
}

TEST_P(RotoWaveForms, DrawsExactlyAsThePlainArithmeticOverRandomScenes) {
    std::mt19937 pick(20261215);
    const auto uniform = [&](double low, double high) {
        return static_cast<float>(low + (high - low) * (pick() / 4294967296.0));
    };
    // Amplitudes from none through the channel range to past the 16-bit wrap, either sign.
    const auto amplitude = [&] {
        const float scales[] = {0.0f, 4.0f, 40.0f, 300.0f, 3000.0f, 70000.0f, 1.0e6f};
        return uniform(-1, 1) * scales[pick() % std::size(scales)];
    };
    std::vector<uint16_t> want(Pixels);
    for (int round = 0; round < 24; ++round) {
        for (int i = 0; i < 256 * 256; ++i) banks::TextureImages[0][i] = static_cast<uint16_t>(pick());
        if (round % 4 == 0)  // a few pictures of black and white only, every channel at a clamp's edge
            for (int i = 0; i < 256 * 256; ++i) banks::TextureImages[0][i] = pick() % 2 ? 0xFFFF : 0x0000;
        kernels::RotoWaveState = {uniform(-1000, 1000), uniform(-1000, 1000), uniform(-720, 720),
                                  static_cast<uint8_t>(pick()), static_cast<uint8_t>(pick()),
                                  static_cast<uint8_t>(pick()), static_cast<uint8_t>(pick())};
        const float zooms[] = {0.0f, 0.05f, 0.5f, 1.0f, 1.7f, 8.0f, 300.0f};
        const float zoom = pick() % 2 ? uniform(0.01, 10) : zooms[pick() % std::size(zooms)];
        const float waveU = amplitude(), waveV = amplitude(), rippleU = amplitude(), rippleV = amplitude();
        const float shadeU = amplitude(), shadeV = amplitude(), rotation = uniform(-30, 30);
        const int32_t steps[] = {static_cast<int32_t>(pick()), static_cast<int32_t>(pick()),
                                 static_cast<int32_t>(pick()), static_cast<int32_t>(pick())};
        const int32_t moveU = static_cast<int32_t>(pick() % 2001) - 1000, moveV = static_cast<int32_t>(pick() % 2001) - 1000;
        for (int frame = 0; frame < 2; ++frame) {
            SCOPED_TRACE("round " + std::to_string(round) + " frame " + std::to_string(frame));
            const kernels::RotoWaveStateRecord& s = kernels::RotoWaveState;
            PlainRotoWaveState plain{s.OffsetU, s.OffsetV, s.Angle, s.PhaseWaveU, s.PhaseWaveV, s.PhaseRippleU,
                                     s.PhaseRippleV};
            PlainRotoWave(plain, want.data(), banks::TextureImages[0], zoom, steps[0], waveU, steps[1], waveV,
                          steps[2], rippleU, shadeU, steps[3], rippleV, shadeV, rotation, moveU, moveV);
            RenderRotoWave(0, zoom, steps[0], waveU, steps[1], waveV, steps[2], rippleU, shadeU, steps[3], rippleV,
                           shadeV, rotation, moveU, moveV);
            const auto diff = std::mismatch(want.begin(), want.end(), this->frame.begin());
            ASSERT_TRUE(diff.first == want.end()) << "first different pixel " << (diff.first - want.begin());
        }
    }
}

INSTANTIATE_FOR_EACH_FORM(KernelForms);
INSTANTIATE_FOR_EACH_FORM(RotoWaveForms);
INSTANTIATE_FOR_EACH_FORM(Lighten);
