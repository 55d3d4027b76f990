#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "effects/kit/colortables.h"
#include "effects/kit/kernels.h"
#include "effects/kit/labels.h"
#include "effects/kit/overlays.h"
#include "effects/kit/raster.h"
#include "effects/kit/remap.h"
#include "effects/kit/rendertables.h"
#include "engine/banks.h"
#include "engine/screen.h"
#include "engine/show.h"
#include "engine/soundanalysis.h"
#include "platform/random/random.h"
#include "platform/sound/sound.h"

namespace {

constexpr int Pixels = 640 * 480;
constexpr int Guard = 8192;            // pixels of guard band on either side of the frame
constexpr uint16_t GuardValue = 0xA5A5;
constexpr uint16_t Paper = 0x1111;     // the frame's colour before an overlay draws
constexpr int Block = platform::sound::BlockFrames;

// The overlays draw into a frame with guard bands on both sides, read a sample ring made as
// start-up makes it and a spectrum of 512 bins.
struct Overlays : ::testing::Test {
    std::vector<uint16_t> memory = std::vector<uint16_t>(Pixels + 2 * Guard, GuardValue);
    uint16_t* frame = memory.data() + Guard;
    uint16_t* saved = nullptr;
    int32_t savedFormat = 0;
    std::vector<float> spectrum = std::vector<float>(512, 0.0f);

    void SetUp() override {
        saved = screen::FramePixels;
        savedFormat = screen::Screen.PixelFormatBits;
        screen::FramePixels = frame;
        std::fill_n(frame, Pixels, Paper);
        analysis::Reset();
        analysis::CreateSoundTap();
        ASSERT_NE(analysis::SoundRing, nullptr);
        analysis::Spectrum = spectrum.data();
    }
    void TearDown() override {
        screen::FramePixels = saved;
        screen::Screen.PixelFormatBits = savedFormat;
        analysis::Reset();
        raster::Reset();
    }
    uint16_t At(int x, int y) const { return frame[y * 640 + x]; }
    bool GuardsIntact() const {
        return std::all_of(memory.begin(), memory.begin() + Guard, [](uint16_t p) { return p == GuardValue; }) &&
               std::all_of(memory.end() - Guard, memory.end(), [](uint16_t p) { return p == GuardValue; });
    }
    // Every ring sample from the read position on (and the rest of the ring) set to s.
    static void Ring(int16_t s) {
        for (int i = 0; i < analysis::SoundRingSize; ++i) analysis::SoundRing[i].store(s);
    }
    static int32_t ReadPosition() {
        const int32_t total = platform::sound::FSOUND_DSP_GetBufferLengthTotal();
        const int32_t p = Block * (analysis::SoundRingBlock.load() + 1);
        return p >= total ? p - total : p;
    }
    // The pixels of the frame that no longer hold the paper colour.
    std::set<std::pair<int, int>> Drawn() const {
        std::set<std::pair<int, int>> drawn;
        for (int i = 0; i < Pixels; ++i)
            if (frame[i] != Paper) drawn.emplace(i % 640, i / 640);
        return drawn;
    }
};

constexpr uint16_t Rgb565(int r, int g, int b) { return static_cast<uint16_t>(r << 11 | g << 5 | b); }

}  // namespace

TEST_F(Overlays, BeatFlashFadesInSixteenCalls) {
    analysis::BeatFlash = {31, 63, 31, 0};
    struct Step { int call, r, g, b; };
    const Step steps[] = {{1, 29, 59, 29}, {2, 27, 55, 27}, {15, 1, 3, 1}, {16, 0, 0, 0}, {17, 0, 0, 0}};
    int call = 0;
    for (const Step& s : steps) {
        while (call < s.call) {
            DrawBeatFlash();
            ++call;
        }
        const uint16_t colour = Rgb565(s.r, s.g, s.b);
        EXPECT_EQ(analysis::BeatFlash.Red, s.r) << "call " << s.call;
        EXPECT_EQ(analysis::BeatFlash.Green, s.g) << "call " << s.call;
        EXPECT_EQ(analysis::BeatFlash.Blue, s.b) << "call " << s.call;
        EXPECT_EQ(analysis::BeatFlash.Color, colour);
        for (const int row : {0, 39, 440, 479}) EXPECT_EQ(At(320, row), colour) << "row " << row;
        for (const int row : {40, 439}) EXPECT_EQ(At(0, row), Paper) << "row " << row;
    }
    EXPECT_TRUE(GuardsIntact());
}

TEST_F(Overlays, SilentScopeIsAFlatLineAtHalfTheAmplitude) {
    Ring(0);
    DrawScope();  // the start settings: 640 columns, 400 rows high from row 40
    const auto drawn = Drawn();
    EXPECT_EQ(drawn.size(), 640u);
    for (const auto& [x, y] : drawn) ASSERT_EQ(y, 240) << x;
    EXPECT_EQ(At(0, 240), 0);  // ScopeColor starts black

    // Rotated at angle 0 the silent line lies on the same row; a loud ring lies upside down
    // there and the right way up in the plain scope.
    std::fill_n(frame, Pixels, Paper);
    DrawRotatedScope();
    EXPECT_EQ(Drawn(), drawn);
    Ring(32767);  // height 399
    std::fill_n(frame, Pixels, Paper);
    DrawScope();
    for (const auto& [x, y] : Drawn()) ASSERT_EQ(y, 40 + 399) << x;
    std::fill_n(frame, Pixels, Paper);
    DrawRotatedScope();
    for (const auto& [x, y] : Drawn()) ASSERT_EQ(y, 40 + 400 - 399) << x;
}

TEST_F(Overlays, ScopeColumnsJoinSamplesAPartAndWrapAcrossRows) {
    Ring(0);
    analysis::SoundRingBlock.store(1);
    const int32_t start = ReadPosition();
    // 640 columns over 1024 samples: column i reads trunc(1.6 i) and one sample after it.
    analysis::SoundRing[start + 0].store(-32768);  // height 0
    analysis::SoundRing[start + 1].store(32767);   // height 399
    analysis::ScopeSettings.ScopeColor = 0xF800;
    DrawScope();
    EXPECT_EQ(analysis::SoundRingRead, start);
    for (int y = 40; y <= 439; ++y) ASSERT_EQ(At(0, y), 0xF800) << y;  // rows 40 + 0 .. 40 + 399
    for (int y = 240; y <= 439; ++y) ASSERT_EQ(At(1, y), 0xF800) << y;  // 399 down to 200
    EXPECT_EQ(At(1, 239), Paper);
    EXPECT_EQ(At(2, 241), Paper);

    // A column past 639 goes on on the next row; pixel index 0 is never drawn.
    Ring(0);
    std::fill_n(frame, Pixels, Paper);
    analysis::ScopeSettings.ScopeX = 630;
    analysis::ScopeSettings.ScopeWidth = 20;
    analysis::ScopeSettings.ScopeAmplitude = 2;  // silent height 1
    analysis::ScopeSettings.ScopeY = 10;
    DrawScope();
    std::set<std::pair<int, int>> want;
    for (int x = 630; x < 640; ++x) want.emplace(x, 11);
    for (int x = 0; x < 10; ++x) want.emplace(x, 12);
    EXPECT_EQ(Drawn(), want);

    std::fill_n(frame, Pixels, Paper);
    analysis::ScopeSettings.ScopeX = 0;
    analysis::ScopeSettings.ScopeY = 0;
    analysis::ScopeSettings.ScopeAmplitude = 1;  // height 0
    analysis::ScopeSettings.ScopeWidth = 3;
    DrawScope();
    EXPECT_EQ(Drawn(), (std::set<std::pair<int, int>>{{1, 0}, {2, 0}}));

    // Wider than the block: both samples of a column coincide, one pixel a column.
    std::fill_n(frame, Pixels, Paper);
    for (int i = 0; i < Block + 16; ++i)
        analysis::SoundRing[start + i].store(static_cast<int16_t>((i % 7) * 9000 - 30000));
    analysis::ScopeSettings.ScopeWidth = 2000;
    analysis::ScopeSettings.ScopeAmplitude = 100;
    analysis::ScopeSettings.ScopeY = 100;
    DrawScope();
    EXPECT_EQ(Drawn().size(), 2000u);
}

TEST_F(Overlays, ScopeWidthsThatDrawNothing) {
    Ring(0);
    analysis::SoundRingBlock.store(3);  // the last block: reading starts at 0
    analysis::SoundRingRead = -1;
    analysis::ScopeSettings.ScopeWidth = 0;
    DrawScope();
    EXPECT_EQ(analysis::SoundRingRead, 0);  // the position is still stored
    for (const int width : {1, 0, -5}) {
        analysis::ScopeSettings.ScopeWidth = width;
        DrawRotatedScope();
    }
    EXPECT_TRUE(Drawn().empty());
}

TEST_F(Overlays, RotatedScopeStandsUpAtNinetyDegrees) {
    Ring(0);
    analysis::ScopeSettings.ScopeAngle = 90;
    analysis::ScopeSettings.ScopeWidth = 400;
    analysis::ScopeSettings.ScopeX = 120;  // centre column 120 + 200
    DrawRotatedScope();
    const auto drawn = Drawn();
    ASSERT_FALSE(drawn.empty());
    int top = 480, bottom = -1;
    for (const auto& [x, y] : drawn) {
        EXPECT_TRUE(x == 319 || x == 320) << x;  // cos of 90 x 3.14 / 180 is not quite 0
        top = std::min(top, y), bottom = std::max(bottom, y);
    }
    EXPECT_EQ(top, 40);
    EXPECT_EQ(bottom, 438);
}

TEST_F(Overlays, SpectrumBarsHeightsAndPeaks) {
    analysis::ScopeSettings.BarCount = 12;
    analysis::ScopeSettings.BarScheme = 0;
    spectrum[0] = 2.0f;   // 256 rows, drawn as 239
    spectrum[1] = 0.0f;   // the peak of 5 falls to 0
    spectrum[2] = 0.0f;   // the peak of 100 falls by 8
    spectrum[3] = 0.375f; // 0.375 x 137 = 51.4: equal to the peak of 51, so it falls too
    spectrum[10] = 1.0f;  // weighted 128 + 30
    analysis::SpectrumPeaks[1] = 5;
    analysis::SpectrumPeaks[2] = 100;
    analysis::SpectrumPeaks[3] = 51;
    DrawSpectrumBars();
    struct Bar { int index, peak, height; };
    const Bar bars[] = {{0, 239, 239}, {1, 0, 0}, {2, 92, 92}, {3, 43, 43}, {10, 158, 158}, {11, 0, 0}};
    for (const Bar& b : bars) {
        EXPECT_EQ(analysis::SpectrumPeaks[b.index], b.peak) << "bar " << b.index;
        const int x = 64 + b.index;  // BarsX 64, BarStep 1
        int height = 0;
        while (height < 480 && At(x, 240 - height) != Paper) ++height;
        EXPECT_EQ(height, b.height) << "bar " << b.index;
        EXPECT_EQ(At(x, 241), Paper);  // nothing below the baseline without Mirror
    }
    EXPECT_EQ(At(64, 240), Rgb565(31, 59, 2));  // scheme 0 at j = 0: e = 16, f = 239
    EXPECT_EQ(At(64, 2), Rgb565(31, 0, 31));    // j = 238: e = 254, f = 1
}

TEST_F(Overlays, SpectrumBarSchemesMirrorAndWidth) {
    struct Case { int scheme; uint16_t base; };
    const Case cases[] = {
        {1, Rgb565(31, 59, 29)},  // the start scheme: white-pink at the base
        {2, Rgb565(31, 59, 31)},
        {8, Rgb565(31, 63, 31)},  // plain white
        {13, Rgb565(29, 4, 29)},  // 9 + 3 + 1: f / 8, e / 4, f / 8
        {26, Rgb565(2, 63, 31)},
        {27, Rgb565(2, 63, 31)},  // beyond the table: the last scheme
        {-4, Rgb565(31, 59, 2)},  // below it: the first
    };
    for (const Case& c : cases) {
        std::fill_n(frame, Pixels, Paper);
        std::fill(std::begin(analysis::SpectrumPeaks), std::end(analysis::SpectrumPeaks), 0);
        analysis::ScopeSettings.BarCount = 1;
        analysis::ScopeSettings.BarScheme = c.scheme;
        spectrum[0] = 0.1f;  // 12 rows
        DrawSpectrumBars();
        EXPECT_EQ(At(64, 240), c.base) << "scheme " << c.scheme;
    }

    std::fill_n(frame, Pixels, Paper);
    std::fill(std::begin(analysis::SpectrumPeaks), std::end(analysis::SpectrumPeaks), 0);
    analysis::ScopeSettings.Mirror = 1;
    analysis::ScopeSettings.DoubleWidth = 1;
    analysis::ScopeSettings.BarStep = 4;
    analysis::ScopeSettings.BarsX = 100;
    analysis::ScopeSettings.BarCount = 2;
    spectrum[1] = 0.1f;  // 13 rows at weight 131
    DrawSpectrumBars();
    std::set<std::pair<int, int>> want;
    for (const auto& [x, rows] : {std::pair{100, 12}, std::pair{104, 13}})
        for (int j = 0; j < rows; ++j)
            for (const int dx : {0, 1}) want.emplace(x + dx, 240 - j), want.emplace(x + dx, 240 + j);
    EXPECT_EQ(Drawn(), want);
}

TEST_F(Overlays, SpectrumBarsWithoutASpectrumDrawSilence) {
    analysis::Spectrum = nullptr;
    analysis::SpectrumPeaks[0] = 50;
    analysis::ScopeSettings.BarsClearBottom = 1;
    DrawSpectrumBars();
    EXPECT_EQ(At(0, 439), Paper);
    EXPECT_EQ(At(0, 440), 0);
    EXPECT_EQ(At(639, 479), 0);
    // A silent frame: the peak of bar 0 falls by 8 and is drawn, the other bars have none.
    EXPECT_EQ(analysis::SpectrumPeaks[0], 42);
    EXPECT_NE(At(64, 240 - 41), Paper);
    EXPECT_EQ(At(64, 240 - 42), Paper);
    EXPECT_EQ(At(65, 240), Paper);
    // Cleared whole, then only the fallen peak of bar 0 (34 rows) is drawn.
    analysis::ScopeSettings.ClearAll = 1;
    DrawSpectrumBars();
    EXPECT_EQ(analysis::SpectrumPeaks[0], 34);
    EXPECT_EQ(std::count(frame, frame + Pixels, uint16_t{0}), Pixels - 34);
}

namespace {

// The spectrum bars written out bar by bar and pixel by pixel, as the reference for the row-wise
// drawing.
uint16_t PlainBarColor(int scheme, int64_t j) {
    const int64_t e = j + 16, f = 255 - e;
    const int a = scheme / 9, b = scheme / 3 % 3, c = scheme % 3;
    const int64_t red = a == 0 ? 31 : a == 1 ? f / 8 : e / 8;
    const int64_t green = b == 0 ? f / 4 : b == 1 ? e / 4 : 63;
    const int64_t blue = c == 0 ? e / 8 : c == 1 ? f / 8 : 31;
    return static_cast<uint16_t>(((red & 31) << 11) | ((green & 63) << 5) | (blue & 31));
}

void PlainSpectrumBars(uint16_t* frame) {
    const analysis::ScopeSettingsRecord& s = analysis::ScopeSettings;
    if (s.BarsClearBottom == 1) std::fill_n(frame + 440 * 640, 40 * 640, uint16_t{0});
    if (s.ClearAll == 1) std::fill_n(frame, Pixels, uint16_t{0});
    const float* spectrum = analysis::SpectrumOrSilence();
    const int count = std::clamp(s.BarCount, 0, 512);
    const int scheme = std::clamp(s.BarScheme, 0, 26);
    const int64_t baseline = s.BarBaseline;
    const bool mirror = s.Mirror == 1, doubleWidth = s.DoubleWidth == 1;
    double w = 128.0;
    for (int i = 0; i < count; ++i) {
        const double level = spectrum[i] * w;
        w = w + 3;
        const int32_t h = level >= 240.0 ? 239 : level > -1.0 ? static_cast<int32_t>(level) : 0;
        int32_t& peak = analysis::SpectrumPeaks[i];
        int32_t height;
        if (h > peak) {
            peak = h;
            height = h;
        } else {
            peak = peak > 8 ? peak - 8 : 0;
            height = peak;
        }
        const int64_t x = s.BarsX + int64_t{s.BarStep} * i;
        const bool first = x >= 0 && x <= 639, second = doubleWidth && x + 1 >= 0 && x + 1 <= 639;
        if (!first && !second) continue;
        const auto drawRows = [&](int64_t from, int64_t to, int64_t direction) {
            for (int64_t j = std::max<int64_t>(from, 0); j <= std::min<int64_t>(to, height - 1); ++j) {
                const int64_t index = (baseline + direction * j) * 640 + x;
                if (first) frame[index] = PlainBarColor(scheme, j);
                if (second) frame[index + 1] = PlainBarColor(scheme, j);
            }
        };
        drawRows(baseline - 479, baseline, -1);
        if (mirror) drawRows(-baseline, 479 - baseline, 1);
    }
}

}  // namespace

TEST_F(Overlays, SpectrumBarsMatchTheBarByBarDrawingOnRandomSettings) {
    // Overlapping bars (steps of 0 and 1 with double width), bars leaving the frame on every side,
    // baselines inside and outside it, peaks set from outside far beyond the frame, odd spectra,
    // over a noisy frame, in both pixel formats.
    std::mt19937 pick(777);
    const float odd[] = {-1.0f, -0.5f, 0.0f, 0.001f, 1.0f, 2.0f, 1e30f, std::numeric_limits<float>::quiet_NaN(),
                         -std::numeric_limits<float>::infinity()};
    std::vector<uint16_t> start(Pixels), want(Pixels);
    int32_t peaks[512];
    for (const int bits : {16, 15}) {
        screen::Screen.PixelFormatBits = bits;
        for (int round = 0; round < 120; ++round) {
            analysis::ScopeSettingsRecord& s = analysis::ScopeSettings;
            const int32_t steps[] = {0, 1, 1, 2, 3, -1, -2, 5, 100};
            const int32_t baselines[] = {240, 0, 479, 100, 400, -1, 480, -300, 900, INT_MIN, INT_MAX};
            const int32_t xs[] = {64, 0, -1, -100, 600, 639, 640, -3000, 200};
            s.BarCount = static_cast<int32_t>(pick() % 600) - 40;
            s.BarStep = steps[pick() % std::size(steps)];
            s.BarBaseline = baselines[pick() % std::size(baselines)];
            s.BarsX = s.BarStep < 0 && pick() % 2 ? 639 : xs[pick() % std::size(xs)];
            s.BarScheme = static_cast<int32_t>(pick() % 31) - 2;
            s.Mirror = static_cast<uint8_t>(pick() % 3);
            s.DoubleWidth = static_cast<uint8_t>(pick() % 3);
            s.BarsClearBottom = static_cast<uint8_t>(pick() % 4 == 0);
            s.ClearAll = static_cast<uint8_t>(pick() % 10 == 0);
            for (int i = 0; i < 512; ++i)
                spectrum[i] = pick() % 6 ? static_cast<float>(pick() % 3000) / 1000.0f : odd[pick() % std::size(odd)];
            for (int i = 0; i < 512; ++i) {
                const uint32_t k = pick() % 20;
                peaks[i] = k == 0 ? INT_MAX : k == 1 ? INT_MIN : k == 2 ? 5000 : k < 6 ? static_cast<int32_t>(pick() % 300) : 0;
            }
            analysis::Spectrum = pick() % 8 ? spectrum.data() : nullptr;
            for (int i = 0; i < Pixels; ++i) start[i] = static_cast<uint16_t>(pick());

            std::copy(start.begin(), start.end(), want.begin());
            std::copy(std::begin(peaks), std::end(peaks), analysis::SpectrumPeaks);
            PlainSpectrumBars(want.data());
            const std::vector<int32_t> wantPeaks(std::begin(analysis::SpectrumPeaks), std::end(analysis::SpectrumPeaks));

            std::copy(start.begin(), start.end(), frame);
            std::copy(std::begin(peaks), std::end(peaks), analysis::SpectrumPeaks);
            DrawSpectrumBars();
            SCOPED_TRACE("bits " + std::to_string(bits) + " round " + std::to_string(round));
            ASSERT_TRUE(std::equal(want.begin(), want.end(), frame));
            ASSERT_TRUE(std::equal(wantPeaks.begin(), wantPeaks.end(), analysis::SpectrumPeaks));
            ASSERT_TRUE(GuardsIntact());
        }
    }
}

TEST_F(Overlays, RandomOverlayDrawsInTheOrderOfItsDraws) {
    using platform::random::Rand;
    const auto draw = [](int n) { return (Rand() * n) >> 15; };
    // Kind 0: r, then x and y of each of amount x 4 dots.
    platform::random::Seed(1234);
    std::set<std::pair<int, int>> dots;
    ASSERT_LE(draw(100), 99);
    for (int n = 0; n < 8; ++n) {
        const int x = draw(640), y = draw(479);
        dots.emplace(x, y);
    }
    platform::random::Seed(1234);
    DrawRandomOverlay(0, 99, 2, 0, 0x07E0);
    EXPECT_EQ(Drawn(), dots);
    EXPECT_EQ(raster::RasterState.RasterTarget, frame);

    // Kind 4: x, then y2, then y1 for each of amount >> 5 lines; copied from background 0 in
    // kind 6.
    for (int i = 0; i < Pixels; ++i) banks::BackgroundImages[0][i] = static_cast<uint16_t>(i % 977 + 3);
    for (const int kind : {4, 6}) {
        std::fill_n(frame, Pixels, Paper);
        platform::random::Seed(99);
        std::set<std::pair<int, int>> line;
        draw(100);
        for (int n = 0; n < 3; ++n) {
            const int x = draw(640), y2 = draw(480), y1 = draw(479);
            for (int y = y1; y < y2; ++y) line.emplace(x, y);
        }
        platform::random::Seed(99);
        DrawRandomOverlay(kind, 100, 3 * 32 + 31, 0, 0x001F);
        EXPECT_EQ(Drawn(), line) << "kind " << kind;
        for (const auto& [x, y] : line)
            ASSERT_EQ(At(x, y), kind == 4 ? 0x001F : banks::BackgroundImages[0][y * 640 + x]);
    }
    banks::Reset();
}

TEST_F(Overlays, RandomOverlayChanceAndCounts) {
    struct Case { int kind, chance, amount; bool draws; };
    const Case cases[] = {
        {0, 99, 1, true}, {0, 1000, 1, true},  // 99 or more always draws
        {0, -1, 1, false},                      // r is never below 0
        {2, 99, 31, false},                     // amount >> 5 is 0
        {5, 99, -32, false}, {0, 99, 0, false}, {0, 99, INT_MIN, false},
        {7, 99, 1000, false}, {-1, 99, 1000, false},  // no such kind
    };
    for (const Case& c : cases)
        for (uint32_t seed = 1; seed <= 20; ++seed) {
            std::fill_n(frame, Pixels, Paper);
            platform::random::Seed(seed);
            DrawRandomOverlay(c.kind, c.chance, c.amount, 0, 0x0001);
            const size_t drawn = Drawn().size();
            if (c.draws) {
                EXPECT_GE(drawn, 1u) << "kind " << c.kind << " seed " << seed;
                if (c.kind == 0) {
                    EXPECT_LE(drawn, 4u);  // amount 1: four dots
                }
            } else {
                EXPECT_EQ(drawn, 0u) << "kind " << c.kind << " seed " << seed;
            }
        }
    // Chance 0 draws only when r is 0: about one frame in a hundred.
    platform::random::Seed(7);
    int frames = 0;
    for (int f = 0; f < 2000; ++f) {
        DrawRandomOverlay(0, 0, 1, 0, 0x0001);
        if (std::any_of(frame, frame + Pixels, [](uint16_t p) { return p != Paper; })) ++frames;
        std::fill_n(frame, Pixels, Paper);
    }
    EXPECT_GT(frames, 5);
    EXPECT_LT(frames, 60);
}

// Randomized settings at and beyond every limit, for all overlays and frame kernels: nothing may
// be written outside the frame (the guard bands stay as they were) and, under the sanitizer
// build, nothing may overflow or read outside its arrays.
TEST_F(Overlays, SweepOfExtremeSettingsStaysInsideTheFrame) {
    screen::Screen.PixelFormatBits = 16;
    tables::BuildColorTables();
    tables::BuildDivRows(0, 639, 255);
    std::mt19937 pick(20240611);
    const auto one = [&](std::initializer_list<int32_t> values) { return values.begin()[pick() % values.size()]; };
    const auto anyInt = [&] {
        return one({INT_MIN, INT_MIN + 1, -100000, -641, -640, -1, 0, 1, 2, 239, 240, 479, 480, 511, 512, 513, 639, 640,
                    5000, 100000, INT_MAX - 1, INT_MAX});
    };
    const float floats[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.0001f, 1e-30f, 1e30f, -1e30f, FLT_MAX, -FLT_MAX, 255.0f,
                            std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN()};
    const auto anyFloat = [&] { return floats[pick() % std::size(floats)]; };
    for (int i = 0; i < banks::TexturePixels; ++i) {
        banks::TextureImages[0][i] = static_cast<uint16_t>(pick());
        banks::LightMaps[0][i] = static_cast<uint16_t>(pick());  // not only levels 0..31
    }
    for (int i = 0; i < Pixels; ++i)
        banks::BackgroundImages[0][i] = banks::BackgroundImages[1][i] = static_cast<uint16_t>(pick());

    for (int round = 0; round < 300; ++round) {
        analysis::ScopeSettingsRecord& s = analysis::ScopeSettings;
        // Widths and amounts stay where a call takes bounded time; positions, heights and the
        // rest take any value.
        s = {anyInt(), anyInt(), anyInt(), anyInt(), one({INT_MIN, -1, 0, 1, 2, 3, 639, 640, 641, 5000, 100000}),
             anyInt(), anyInt(), anyInt(), anyInt(), static_cast<uint16_t>(pick()), anyInt(),
             static_cast<uint8_t>(pick() % 3), static_cast<uint8_t>(pick() % 3), static_cast<uint8_t>(pick() % 3),
             static_cast<uint8_t>(pick() % 3)};
        for (int i = 0; i < 512; ++i)
            spectrum[i] = pick() % 4 ? static_cast<float>(pick() % 1000) / 100.0f : anyFloat();
        for (int i = 0; i < 512; ++i) analysis::SpectrumPeaks[i] = pick() % 8 ? analysis::SpectrumPeaks[i] : anyInt();
        analysis::Spectrum = pick() % 5 ? spectrum.data() : nullptr;
        for (int i = 0; i < analysis::SoundRingSize; ++i) analysis::SoundRing[i].store(static_cast<int16_t>(pick()));
        analysis::SoundRingBlock.store(static_cast<int32_t>(pick() % 4));
        analysis::BeatFlash = {anyInt(), anyInt(), anyInt(), 0};

        DrawBeatFlash();
        DrawScope();
        DrawRotatedScope();
        DrawSpectrumBars();
        platform::random::Seed(static_cast<uint32_t>(pick()));
        DrawRandomOverlay(static_cast<int32_t>(pick() % 9) - 1, one({INT_MIN, -1, 0, 50, 99, INT_MAX}),
                          one({INT_MIN, -1, 0, 1, 31, 32, 1000, 20000}), anyInt(), anyInt());

        if (round % 16 == 0) BuildWaveMap(static_cast<int32_t>(pick() % 9) - 1);
        GatherRemap();
        ScatterRemap();
        SmoothFrame();
        ShadeBackbump(anyInt(), anyInt(), anyFloat(), anyInt());
        kernels::RotoWaveState.OffsetU = anyFloat();
        kernels::RotoWaveState.Angle = pick() % 2 ? anyFloat() : kernels::RotoWaveState.Angle;
        RenderRotoWave(anyInt(), anyFloat(), anyInt(), anyFloat(), anyInt(), anyFloat(), anyInt(), anyFloat(),
                       anyFloat(), anyInt(), anyFloat(), anyFloat(), anyFloat(), anyInt(), anyInt());

        show::ParamValue[0][round % 24] = anyInt();
        show::ParamScale[0][round % 24] = anyInt();
        ParamLabelInt(round % 24, "Sweep", anyInt(), anyInt(), pick() % 2, pick() % 2, pick() % 2, pick() % 2);
        ParamLabelFloat(round % 24, "Sweep", anyFloat(), anyFloat(), pick() % 2, pick() % 2, pick() % 2, pick() % 2);
        ASSERT_TRUE(GuardsIntact()) << "round " << round;
    }
    banks::Reset();
    show::Reset();
    kernels::Reset();
    labels::Reset();
    remap::Reset();
    BuildWaveMap(6);
}
