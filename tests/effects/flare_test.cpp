#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "effects/kit.h"
#include "effects/kit/colortables.h"
#include "effects/kit/flare.h"
#include "engine/screen.h"
#include "engine/show.h"
#include "eachform.h"
#include "guardedframe.h"
#include "platform/random/random.h"

namespace {

constexpr int Pixels = 640 * 480;

// The flare over a frame of its own, from the start-up state; the distance table is built once.
struct Flare : ::testing::Test {
    GuardedFrame frame{0x4208};
    uint16_t* savedFrame = nullptr;

    static void SetUpTestSuite() {
        screen::Screen.PixelFormatBits = 16;
        tables::BuildColorTables();
        InitLensFlare();
    }
    void SetUp() override {
        savedFrame = screen::FramePixels;
        screen::FramePixels = frame.pixels();
        screen::Screen.PixelFormatBits = 16;
        playback::FrameStep = 1.0f;
        playback::SlideTicks = 0;
        flare::Reset();
    }
    void TearDown() override {
        screen::FramePixels = savedFrame;
        screen::Screen.PixelFormatBits = 16;
        tables::BuildColorTables();
        flare::Reset();
    }

    // The map entry of the k-th corner of row Y at block step s.
    static int Entry(int Y, int k, int s) { return Y * 640 / s + (1 + s) / s - s + (k + 1) * s; }
};

struct FlareForms : EachForm<Flare> {};

// Everything the flare keeps from frame to frame, to run two forms from the same start.
struct FlareState {
    std::vector<int32_t> maps;
    flare::FlareLightRecord light;
    float angle, ray;
    int32_t fade;
    flare::FlareColor colors[flare::FlareColorSlots];

    static FlareState Take() {
        FlareState s;
        s.maps.assign(&flare::GlowMaps[0][0], &flare::GlowMaps[0][0] + 3 * flare::GlowMapEntries);
        s.light = flare::FlareLight;
        s.angle = flare::FlareAngle;
        s.ray = flare::FlareRay;
        s.fade = flare::FlareFadeCount;
        std::memcpy(s.colors, flare::FlareColors, sizeof s.colors);
        return s;
    }
    void Put() const {
        std::copy(maps.begin(), maps.end(), &flare::GlowMaps[0][0]);
        flare::FlareLight = light;
        flare::FlareAngle = angle;
        flare::FlareRay = ray;
        flare::FlareFadeCount = fade;
        std::memcpy(flare::FlareColors, colors, sizeof colors);
    }
};

}  // namespace

TEST_F(Flare, StartsWithTheLightAtItsStartPointAndTheSlotsAtTheirColours) {
    EXPECT_EQ(flare::FlareLight.LightX, 20);
    EXPECT_EQ(flare::FlareLight.LightY, 100);
    EXPECT_EQ(flare::FlareLight.Size, 0);
    EXPECT_EQ(flare::FlareFadeCount, 0);
    EXPECT_FLOAT_EQ(flare::FlareColors[0].b, 239 / 255.0f);
    EXPECT_FLOAT_EQ(flare::FlareColors[4].g, 15 / 255.0f);
    // Element 13 mirrors the light through the centre; 10 and 11 share a point.
    EXPECT_EQ(flare::FlareElements[13].x, 620);
    EXPECT_EQ(flare::FlareElements[13].y, 380);
    EXPECT_EQ(flare::FlareElements[10].x, flare::FlareElements[11].x);
    EXPECT_EQ(flare::FlareElements[0].x, int(320 + 0.6699 * 300));
    EXPECT_EQ(flare::FlareElements[0].radius, 0);
}

TEST_F(Flare, DistancesMatchTheirSquareRootsInsideAndOutsideTheTable) {
    struct Case { int a, b; };
    const Case cases[] = {{0, 0}, {3, 4}, {-1000, -1000}, {998, 998}, {-1000, 998}, {999, 0},
                          {0, -1001}, {1500, -1200}, {-40000, 30000}, {INT32_MAX / 2, 7}};
    for (const Case& c : cases)
        EXPECT_EQ(flare::Distance(c.a, c.b), float(std::sqrt(double(c.a) * c.a + double(c.b) * c.b)))
            << c.a << ", " << c.b;
}

TEST_F(Flare, BlockStepFourVisitsItsCornerGridAndLightsOnlyTheirBlocks) {
    // A white sun so large that every corner of the frame is lit to white.
    for (int k = 0; k < 4; ++k) SetFlareColor(k, 255, 255, 255);

    RenderLensFlare(1, 0, 40, 100000, 4, 3, 0);
    int written = 0;
    for (int i = 0; i < flare::GlowMapEntries; ++i) written += flare::GlowMaps[0][i] != 0;
    int corners = 0;
    for (int Y = 1, row = 0; Y <= 469; Y += 4, ++row)
        for (int X = 5, k = 0; X <= 633; X += 4, ++k) {
            ++corners;
            ASSERT_NE(flare::GlowMaps[0][Entry(Y, k, 4)], 0) << X << ", " << Y;
        }
    EXPECT_EQ(corners, 118 * 158);
    EXPECT_EQ(written, corners);

    // The blocks cover columns 0..631 and rows 1..472; the rest of the frame is untouched. The
    // first block row and column blend toward corners no frame has written (0); the rest is white.
    int touchedOutside = 0, untouchedInside = 0;  // untouched: not white
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const bool inside = x <= 631 && y >= 1 && y <= 472;
            touchedOutside += !inside && frame.at(x, y) != 0x4208;
            const bool edge = x < 4 || y < 5;
            untouchedInside += inside && !edge && frame.at(x, y) != 0xFFFF;
        }
    EXPECT_EQ(touchedOutside, 0);
    EXPECT_EQ(untouchedInside, 0);
    EXPECT_TRUE(frame.GuardsIntact());
}

TEST_F(Flare, ElementsCountLimitsTheFlareElementsDrawn) {
    // The light low right on the frame; its sun lights only corners within r4 of it.
    const int lightX = 520, lightY = 350, size = 400;
    const float r4 = 0.1796875f * size;
    for (int elements : {0, 11}) {
        flare::Reset();
        RenderLensFlare(1, lightX - 320, lightY - 200, size, 2, 3, elements);
        int beyondSun = 0, stray = 0;
        for (int Y = 1; Y < 480 - 4; Y += 2)
            for (int X = 3, k = 0; X < 638; X += 2, ++k) {
                if (flare::GlowMaps[0][Entry(Y, k, 2)] == 0 && flare::GlowMaps[1][Entry(Y, k, 2)] == 0 &&
                    flare::GlowMaps[2][Entry(Y, k, 2)] == 0)
                    continue;
                if (std::hypot(X - lightX, Y - lightY) < r4) continue;
                ++beyondSun;
                bool inElement = false;
                for (int e = 0; e < elements; ++e) {
                    const auto& el = flare::FlareElements[e];
                    inElement |= std::hypot(el.x - X, el.y - Y) < el.radius;
                }
                stray += !inElement;
            }
        EXPECT_EQ(stray, 0) << elements;
        if (elements == 0)
            EXPECT_EQ(beyondSun, 0);
        else
            EXPECT_GT(beyondSun, 100);
    }
}

TEST_F(Flare, PositionModesMoveTheLightAndSize) {
    RenderLensFlare(0, 0, 0, 0, 8, 0, 0);
    RenderLensFlare(0, 0, 0, 0, 8, 0, 0);
    EXPECT_EQ(flare::FlareLight.Size, 2);  // grows a step a frame
    EXPECT_EQ(flare::FlareLight.LightX, int(std::sin(double(0.02f)) * 200 + 320));
    EXPECT_EQ(flare::FlareLight.LightY, int(std::cos(double(0.02f)) * 100 + 200));

    RenderLensFlare(1, -100, 50, 300, 8, 0, 0);
    EXPECT_EQ(flare::FlareLight.LightX, 220);
    EXPECT_EQ(flare::FlareLight.LightY, 250);
    EXPECT_EQ(flare::FlareLight.Size, 300);
    RenderLensFlare(1, -100, 50, 300, 8, 0, 0);
    EXPECT_EQ(flare::FlareLight.Size, 300);  // mode 1 keeps the given size

    RenderLensFlare(3, 900, 900, 5, 8, 0, 0);
    EXPECT_EQ(flare::FlareLight.LightX, 220);  // other modes keep the light as it is
    EXPECT_EQ(flare::FlareLight.Size, 300);
}

TEST_F(Flare, ModeTwoFadesTheSlotsOver254FramesAndThenLeavesThemToTheEffect) {
    auto expected = [](int k, int count) {
        const auto& a = flare::FlareStartColors[k];
        const auto& b = flare::FlareFadeTargets[k];
        const float t = float(count) / 255.0f;
        return flare::FlareColor{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
    };
    RenderLensFlare(2, 0, 0, 0, 8, 0, 0);
    EXPECT_EQ(flare::FlareFadeCount, 1);
    for (int k = 0; k < flare::FlareColorSlots; ++k) {
        EXPECT_FLOAT_EQ(flare::FlareColors[k].r, expected(k, 1).r) << k;
        EXPECT_FLOAT_EQ(flare::FlareColors[k].b, expected(k, 1).b) << k;
    }
    // The effect's colour is overwritten while the fade runs...
    for (int frame = 2; frame <= 254; ++frame) {
        SetFlareColor(1, 255, 0, 0);
        RenderLensFlare(2, 0, 0, 0, 8, 0, 0);
    }
    EXPECT_EQ(flare::FlareFadeCount, 254);
    EXPECT_FLOAT_EQ(flare::FlareColors[1].g, expected(1, 254).g);
    // ...and kept once it is over.
    SetFlareColor(1, 255, 0, 0);
    RenderLensFlare(2, 0, 0, 0, 8, 0, 0);
    EXPECT_EQ(flare::FlareFadeCount, 254);
    EXPECT_FLOAT_EQ(flare::FlareColors[1].r, 1.0f);
    EXPECT_FLOAT_EQ(flare::FlareColors[1].g, 0.0f);
    // Slots outside 0..4 are ignored.
    SetFlareColor(5, 1, 2, 3);
    SetFlareColor(-1, 1, 2, 3);
    EXPECT_FLOAT_EQ(flare::FlareColors[4].r, expected(4, 254).r);
}

TEST_F(Flare, GlowsAbove255AreHeldAtWhiteNotWrappedToBlack) {
    // A slot given 256 makes glows of 256; the corners above the first corner row keep what an
    // earlier frame left there. The first row's blocks at step 1 take their value from them.
    std::fill(frame.pixels(), frame.pixels() + Pixels, 0);
    for (int ch = 0; ch < 3; ++ch) std::fill(flare::GlowMaps[ch], flare::GlowMaps[ch] + 640, 256);
    RenderLensFlare(1, 0, -199, 400, 1, 3, 0);  // the sun on corner (320, 1)
    for (int x = 310; x <= 326; ++x) EXPECT_EQ(frame.at(x, 1), 0xFFFF) << x;
}

TEST_F(Flare, BlockStepsBelowOneDrawAsOne) {
    RenderLensFlare(1, 0, 40, 400, 1, 1, 19);
    const std::vector<uint16_t> one(frame.pixels(), frame.pixels() + Pixels);
    for (int step : {0, -7, INT32_MIN}) {
        flare::Reset();
        std::fill(frame.pixels(), frame.pixels() + Pixels, 0x4208);
        RenderLensFlare(1, 0, 40, 400, step, 1, 19);
        EXPECT_TRUE(std::equal(one.begin(), one.end(), frame.pixels())) << step;
        EXPECT_EQ(flare::FlareBlockSize, 1);
    }
}

TEST_P(FlareForms, FastFormDrawsTheSameAsThePlainForm) {
    struct Case { int mode, x, y, size, step, ray, elements, formatBits; };
    const Case cases[] = {
        {1, 0, 40, 400, 1, 0, 19, 16},      {1, 200, -150, 900, 2, 1, 11, 16}, {1, -514, -514, 4096, 3, 2, 19, 16},
        {1, 509, 509, 4096, 1, 3, 19, 16},  {1, 0, 0, 1200, 4, 4, 19, 16},     {0, 0, 0, 0, 5, 0, 19, 16},
        {2, 0, 0, 0, 8, 1, 7, 16},          {1, 3000, -2500, 9000, 6, 2, 19, 16},
        {1, 100, 80, 700, 1, 0, 19, 15},    {1, -50, 30, 20000, 7, 3, 19, 15},
    };
    for (const Case& c : cases) {
        screen::Screen.PixelFormatBits = c.formatBits;
        tables::BuildColorTables();
        flare::Reset();
        flare::FlareLight.Size = 700;  // modes 0 and 2 grow from here
        SetFlareColor(0, 256, 200, 100);
        playback::SlideTicks = 12345;
        // A first frame at another step leaves the maps as a running show would.
        RenderLensFlare(1, 60, 20, 800, 3, 1, 19);
        const FlareState start = FlareState::Take();
        std::vector<uint16_t> picture(Pixels);
        for (int i = 0; i < Pixels; ++i) picture[i] = uint16_t(i * 2654435761u >> 16);

        std::copy(picture.begin(), picture.end(), frame.pixels());
        RenderLensFlare(c.mode, c.x, c.y, c.size, c.step, c.ray, c.elements);
        const std::vector<uint16_t> fast(frame.pixels(), frame.pixels() + Pixels);
        const FlareState fastState = FlareState::Take();

        start.Put();
        std::copy(picture.begin(), picture.end(), frame.pixels());
        RenderLensFlarePlain(c.mode, c.x, c.y, c.size, c.step, c.ray, c.elements);
        const FlareState plainState = FlareState::Take();
        const std::string what = "mode " + std::to_string(c.mode) + " size " + std::to_string(c.size) + " step " +
                                 std::to_string(c.step);
        EXPECT_TRUE(std::equal(fast.begin(), fast.end(), frame.pixels())) << what;
        EXPECT_TRUE(fastState.maps == plainState.maps) << what;
        EXPECT_EQ(fastState.ray, plainState.ray);
        EXPECT_FALSE(std::equal(fast.begin(), fast.end(), picture.begin())) << "the case draws nothing";
        EXPECT_TRUE(frame.GuardsIntact());
    }
}

TEST_P(FlareForms, RandomFramesDrawTheSameAsThePlainFormInBothPixelFormats) {
    // Frames drawn from the whole range of every input: light anywhere on and far off the frame,
    // sizes from none to a sun that covers it, every block step, ray type and element count,
    // any slide clock and slot colours, over a noisy picture and maps a running show left
    // behind (the entries above the first corner row anything at all).
    using platform::random::Rand;
    platform::random::Seed(2026);
    auto pick = [](int lo, int hi) { return lo + int((int64_t(Rand()) * 32768 + Rand()) % (int64_t(hi) - lo + 1)); };
    std::vector<uint16_t> picture(Pixels);
    for (int frameNo = 0; frameNo < 48; ++frameNo) {
        const int formatBits = frameNo % 2 ? 15 : 16;
        screen::Screen.PixelFormatBits = formatBits;
        tables::BuildColorTables();
        flare::Reset();
        const bool far = pick(0, 7) == 0;
        const int mode = pick(0, 9) < 6 ? 1 : pick(-1, 3);
        const int x = far ? pick(-6000, 6000) : pick(-700, 700), y = far ? pick(-6000, 6000) : pick(-600, 600);
        const int size = pick(0, 9) == 0 ? pick(-500, 60000) : pick(0, 8192);
        const int step = pick(0, 5) == 0 ? pick(-2, 40) : pick(1, 4);
        const int ray = pick(-1, 5), elements = pick(-1, 20);
        flare::FlareLight.Size = pick(0, 5000);
        flare::FlareAngle = float(pick(0, 6283)) / 1000.0f;
        flare::FlareFadeCount = pick(0, 256);
        flare::FlareRay = float(pick(-1000, 1000)) / 1000.0f;
        for (int slot = 0; slot < flare::FlareColorSlots; ++slot) SetFlareColor(slot, pick(0, 256), pick(0, 256), pick(0, 256));
        playback::SlideTicks = uint32_t(pick(0, 1 << 30));
        RenderLensFlare(1, pick(-300, 300), pick(-200, 200), pick(0, 3000), pick(1, 8), pick(0, 4), 19);
        const int limit = pick(0, 1) ? 300 : 40000;
        for (int ch = 0; ch < 3; ++ch)
            for (int i = 0; i < 640; ++i) flare::GlowMaps[ch][i] = pick(-limit, limit);
        for (uint16_t& p : picture) p = uint16_t(Rand() * 2 + (Rand() & 1));
        const FlareState start = FlareState::Take();

        std::copy(picture.begin(), picture.end(), frame.pixels());
        RenderLensFlare(mode, x, y, size, step, ray, elements);
        const std::vector<uint16_t> fast(frame.pixels(), frame.pixels() + Pixels);
        const FlareState fastState = FlareState::Take();

        start.Put();
        std::copy(picture.begin(), picture.end(), frame.pixels());
        RenderLensFlarePlain(mode, x, y, size, step, ray, elements);
        const FlareState plainState = FlareState::Take();
        const std::string what = "frame " + std::to_string(frameNo) + ": mode " + std::to_string(mode) + " at " +
                                 std::to_string(x) + ", " + std::to_string(y) + " size " + std::to_string(size) +
                                 " step " + std::to_string(step) + " ray " + std::to_string(ray) + " elements " +
                                 std::to_string(elements) + " format " + std::to_string(formatBits);
        EXPECT_TRUE(std::equal(fast.begin(), fast.end(), frame.pixels())) << what;
        EXPECT_TRUE(fastState.maps == plainState.maps) << what;
        EXPECT_EQ(fastState.ray, plainState.ray) << what;
        EXPECT_TRUE(frame.GuardsIntact()) << what;
    }
}

TEST_F(Flare, ExtremeArgumentsStayInsideTheFrameAndTheTables) {
    const int values[] = {INT32_MIN, -2000000, -1001, 0, 999, 2000000, INT32_MAX};
    for (int mode : {0, 1, 2, 3, -1})
        for (int v : values) {
            const int w = v == INT32_MIN ? INT32_MAX : -v;
            RenderLensFlare(mode, v, w, v == INT32_MIN ? 0 : std::abs(v) % 50000, v % 11, v % 6, v);
            RenderLensFlare(mode, v / 3, v / 5, 5000, 8, 4, 19);
            ASSERT_TRUE(frame.GuardsIntact()) << mode << " " << v;
        }
}

INSTANTIATE_FOR_EACH_FORM(FlareForms);
