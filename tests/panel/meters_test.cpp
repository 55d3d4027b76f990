#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <memory>

#include "engine/banks.h"
#include "engine/screen.h"
#include "engine/soundanalysis.h"
#include "guardedframe.h"
#include "panel/meters.h"
#include "panel/pagestate.h"

namespace {

constexpr uint16_t Lit = 0x07E0;

// The meters drawn into a guarded panel over a uniformly lit skin, with no spectrum and no ring
// unless a test gives them.
struct Meters : ::testing::Test {
    Meters() {
        banks::Reset();
        analysis::Reset();
        panel::ResetMeters();
        panel::InputLevel = 128;
        std::fill_n(banks::PanelLitImage, screen::PixelCount, Lit);
        saved = screen::PanelPixels;
        screen::PanelPixels = frame.pixels();
    }
    ~Meters() override {
        screen::PanelPixels = saved;
        analysis::Spectrum = nullptr;
        analysis::SoundRing = nullptr;
        analysis::SoundRingSize = 0;
        analysis::Reset();
        banks::Reset();
    }
    void Clear() { std::fill_n(frame.pixels(), FramePixelCount, uint16_t(0)); }
    // Lit rows of one column, counted from row `from` upward.
    int LitRows(int x, int from, int to) {
        int n = 0;
        for (int y = to; y <= from; ++y) n += frame.at(x, y) == Lit;
        return n;
    }
    void Ring(int16_t value, int size) {
        ring = std::make_unique<std::atomic<int16_t>[]>(size);
        for (int i = 0; i < size; ++i) ring[i] = value;
        analysis::SoundRing = ring.get();
        analysis::SoundRingSize = size;
    }
    GuardedFrame frame;
    uint16_t* saved;
    std::unique_ptr<std::atomic<int16_t>[]> ring;
};

}  // namespace

TEST_F(Meters, SilenceShowsOnlyTheRestingPeaksTheGainMarksAndAFlatTrace) {
    Ring(0, 4096 + 16);
    panel::DrawSpectrumMeter(-1);
    panel::DrawScopeMeter(-1);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(frame.at(42 + 3 * i, 326), 0) << i;
    for (int x : {270, 303, 336}) {
        EXPECT_EQ(LitRows(x, 327, 280), 2) << x;  // the resting peak, rows 326..327
        EXPECT_EQ(frame.at(x, 326), Lit);
    }
    // Gain 256: marks on rows 300..302.
    EXPECT_EQ(frame.at(263, 300), Lit);
    EXPECT_EQ(frame.at(280, 302), Lit);
    EXPECT_EQ(frame.at(263, 303), 0);
    // InputLevel 128: rows 295..326 lit.
    EXPECT_EQ(LitRows(362, 326, 200), 32);
    for (int i = 0; i < 98; ++i) {
        EXPECT_EQ(frame.at(40 + 2 * i, 297), 0xFFFF);
        EXPECT_EQ(frame.at(41 + 2 * i, 297), 0xFFFF);
    }
    Clear();
    panel::DrawScopeMeter(2);
    for (int i = 0; i < 80; ++i) EXPECT_EQ(frame.at(68 + 208 + i, 254), 0xFFFF);
    EXPECT_EQ(frame.Count(0xFFFF), 80);
    EXPECT_TRUE(frame.GuardsIntact());
}

TEST_F(Meters, LevelBlocksAndTheHeldPeak) {
    analysis::SensorLevels.BassLevel = 92;
    panel::DrawSpectrumMeter(-1);
    EXPECT_EQ(LitRows(270, 327, 200), 12 * 2 + 2);  // 12 blocks and the peak one step higher
    EXPECT_EQ(frame.at(270, 282), Lit);
    EXPECT_EQ(frame.at(270, 283), Lit);
    EXPECT_EQ(frame.at(270, 278), Lit);
    EXPECT_EQ(frame.at(270, 279), Lit);
    EXPECT_EQ(frame.at(270, 280), 0);
    EXPECT_EQ(panel::MeterPeakRows[0], 278);
    // The level falls: the peak stays 19 more frames, then rests at 326.
    analysis::SensorLevels.BassLevel = 0;
    for (int f = 0; f < 19; ++f) {
        Clear();
        panel::DrawSpectrumMeter(-1);
        EXPECT_EQ(frame.at(270, 278), Lit) << f;
    }
    Clear();
    panel::DrawSpectrumMeter(-1);
    EXPECT_EQ(frame.at(270, 278), 0);
    EXPECT_EQ(panel::MeterPeakRows[0], 326);
    // A level far past the top stops at row 280; a negative one draws nothing but the peak.
    for (int32_t level : {1 << 30, -1000, INT32_MIN, INT32_MAX}) {
        panel::ResetMeters();
        panel::InputLevel = 128;
        analysis::SensorLevels.MediumLevel = level;
        Clear();
        panel::DrawSpectrumMeter(-1);
        EXPECT_EQ(LitRows(303, 327, 0), level > 0 ? 26 : 2) << level;
    }
    EXPECT_TRUE(frame.GuardsIntact());
}

TEST_F(Meters, SpectrumBarsAreCutToTheirMeters) {
    float spectrum[512] = {};
    spectrum[1] = 100.0f;   // band 0: far above 64
    spectrum[2] = 0.1f;     // band 1: 0.1 x 64 x 201 / 200 = 6.4 -> 6 -> 3 dots
    spectrum[4] = 100.0f;   // column bin 1: cut at 48
    spectrum[8] = std::numeric_limits<float>::quiet_NaN();
    analysis::Spectrum = spectrum;
    panel::DrawSpectrumMeter(-1);
    EXPECT_EQ(LitRows(42, 326, 0), 32);  // 64 high: 32 dots
    EXPECT_EQ(LitRows(45, 326, 0), 3);
    EXPECT_EQ(frame.at(45, 325), 0);
    Clear();
    panel::DrawSpectrumMeter(0);
    EXPECT_EQ(frame.Count(0xFFFF), 48);
    EXPECT_EQ(frame.at(69, 278), 0xFFFF);
    EXPECT_EQ(frame.at(69, 231), 0xFFFF);
    EXPECT_EQ(frame.at(69, 230), 0);
    EXPECT_TRUE(frame.GuardsIntact());
}

TEST_F(Meters, InputMeterTakesTheLitRowBelow) {
    // A lit skin whose row y holds y, so each drawn row shows where it came from.
    for (int y = 0; y < screen::Height; ++y) std::fill_n(banks::PanelLitImage + y * 640, 640, uint16_t(y));
    panel::InputLevel = 255;
    panel::DrawSpectrumMeter(-1);
    for (int y = 271; y <= 326; ++y) EXPECT_EQ(frame.at(362, y), y + 1) << y;
    EXPECT_EQ(frame.at(362, 270), 0);
    EXPECT_EQ(frame.at(377, 300), 301);
    EXPECT_EQ(frame.at(378, 300), 0);
}

TEST_F(Meters, ScopeWrapsWithinTheRing) {
    // A ring of 64 samples plus the 16 spare: a trace of 195 samples from any start wraps.
    Ring(0, 64 + 16);
    for (int i = 0; i < 64; ++i) ring[i] = int16_t(i < 32 ? 32767 : -32768);
    for (int i = 64; i < 80; ++i) ring[i] = 0;  // the spare entries are never read
    panel::DrawScopeMeter(-1);
    int top = 0, bottom = 0;
    for (int i = 0; i < 98; ++i) {
        top += frame.at(40 + 2 * i, 329 - 63) == 0xFFFF;
        bottom += frame.at(40 + 2 * i, 329) == 0xFFFF;
    }
    EXPECT_EQ(top + bottom, 98);
    EXPECT_EQ(frame.Count(0xFFFF), 2 * 98);
    EXPECT_TRUE(frame.GuardsIntact());
}
