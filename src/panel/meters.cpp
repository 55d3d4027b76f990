#include "panel/meters.h"

#include <algorithm>
#include <cmath>

#include "engine/banks.h"
#include "engine/screen.h"
#include "engine/soundanalysis.h"
#include "panel/pagestate.h"

namespace panel {

int32_t MeterPeakRows[3] = {326, 326, 326};
int32_t MeterPeakHold[3] = {0, 0, 0};

namespace {

constexpr int BaseRow = 326;       // bottom row of the large meters
constexpr int LevelTopLimit = 280;  // the level meters' highest row
constexpr int PeakHoldFrames = 19;
constexpr uint16_t White = 0xFFFF;

// Spectrum bins of the large meter's 64 bands.
constexpr int BandBins[64] = {1,   2,   3,   4,   5,   6,   7,   8,   10,  11,  12,  13,  14,  15,  16,  18,
                              20,  22,  24,  26,  30,  34,  38,  42,  48,  54,  64,  74,  82,  90,  98,  106,
                              114, 128, 134, 148, 156, 164, 180, 196, 208, 216, 224, 234, 248, 256, 264, 270,
                              278, 284, 290, 296, 304, 316, 324, 334, 340, 350, 360, 370, 380, 400, 480, 510};

// Left columns of the level meters and of their gain marks' two stripes.
constexpr int LevelX[3] = {270, 303, 336};
constexpr int GainMarkX[3][2] = {{263, 276}, {296, 309}, {329, 341}};

void PutPixel(int x, int y, uint16_t color) {
    if (x < 0 || x >= screen::Width || y < 0 || y >= screen::Height) return;
    screen::PanelPixels[y * screen::Width + x] = color;
}

// A bar height from a spectrum magnitude: magnitude x scale x (i^2 + 200) / 200, truncated and
// limited to 0..limit; a magnitude that is not a number gives 0.
int BarHeight(float magnitude, int i, int scale, int limit) {
    const double h = double(magnitude) * scale * (i * i + 200) / 200.0;
    if (!(h > 0)) return 0;
    return h >= limit ? limit : int(h);
}

// The row of a sample on a trace `height` rows tall: (s + 32768) x height / 65536.
int TraceRow(int16_t sample, int height) { return std::clamp((int32_t(sample) + 32768) * height / 65536, 0, height); }

// Sample i of a trace read from the ring at `start`, the index wrapping within the ring's blocks
// so a long trace never runs past the ring's end.
int16_t RingSample(int32_t start, int32_t i) {
    const int32_t span = analysis::SoundRingSize > 16 ? analysis::SoundRingSize - 16 : analysis::SoundRingSize;
    if (span <= 0) return 0;
    const int64_t index = (int64_t(start) + i) % span;
    return analysis::SoundRingSample(int32_t(index < 0 ? index + span : index));
}

void DrawLargeSpectrum() {
    const float* spectrum = analysis::Spectrum;
    if (spectrum) {
        for (int i = 0; i < 64; ++i) {
            const int h = BarHeight(spectrum[BandBins[i]], i, 64, 64);
            if (h <= 0) continue;
            for (int dot = 0; dot < (h + 1) / 2; ++dot) DrawPanelRect(42 + 3 * i, BaseRow - 2 * dot, 3, 1, 0);
        }
    }

    const int32_t levels[3] = {analysis::SensorLevels.BassLevel, analysis::SensorLevels.MediumLevel,
                               analysis::SensorLevels.TrebleLevel};
    for (int m = 0; m < 3; ++m) {
        // Levels are scaled by gains set from the panel: taken in 64 bits.
        const int64_t top = std::max<int64_t>(BaseRow - int64_t(levels[m]) / 2, LevelTopLimit);
        int roundedTop = BaseRow;
        if (top < BaseRow) {
            const int blocks = int((BaseRow - 1 - top) / 4 + 1);
            for (int j = 0; j < blocks; ++j) DrawPanelRect(LevelX[m], BaseRow - 4 * j, 4, 2, 0);
            roundedTop = BaseRow - 4 * blocks;
        }
        if (roundedTop < MeterPeakRows[m]) {
            MeterPeakRows[m] = roundedTop;
            MeterPeakHold[m] = PeakHoldFrames;
        } else if (MeterPeakHold[m] > 0) {
            --MeterPeakHold[m];
        } else {
            MeterPeakRows[m] = BaseRow;
        }
        DrawPanelRect(LevelX[m], MeterPeakRows[m], 4, 2, 0);
    }

    const int32_t gains[3] = {analysis::SensorGains.BassGain, analysis::SensorGains.MediumGain,
                              analysis::SensorGains.TrebleGain};
    for (int m = 0; m < 3; ++m) {
        const int64_t row = 332 - int64_t(gains[m]) / 8;
        if (row < -3 || row >= screen::Height) continue;
        for (int stripe = 0; stripe < 2; ++stripe) DrawPanelRect(GainMarkX[m][stripe], int(row), 5, 3, 0);
    }

    // The input meter: each row takes the lit skin's row below it.
    const int64_t top = std::max<int64_t>(BaseRow - int64_t(InputLevel) / 4, 270);
    for (int64_t row = BaseRow; row >= top + 1; --row) {
        const uint16_t* from = banks::PanelLitImage + (row + 1) * screen::Width + 362;
        std::copy(from, from + 16, screen::PanelPixels + row * screen::Width + 362);
    }
}

void DrawColumnSpectrum(int column) {
    const float* spectrum = analysis::Spectrum;
    if (!spectrum) return;
    const int x0 = 68 + 104 * column;
    for (int i = 0; i < 80; ++i) {
        const int h = BarHeight(spectrum[4 * i], i, 32, 48);
        for (int k = 0; k < h; ++k) PutPixel(x0 + i, 278 - k, White);
    }
}

}  // namespace

void DrawSpectrumMeter(int column) {
    if (column == -1) {
        DrawLargeSpectrum();
    } else if (column >= 0 && column <= 4) {
        DrawColumnSpectrum(column);
    }
}

void DrawScopeMeter(int column) {
    if (column == -1) {
        const int32_t start = analysis::SoundRingReadPosition();
        for (int i = 0; i < 98; ++i) {
            const int row = 329 - TraceRow(RingSample(start, 2 * i), 64);
            PutPixel(40 + 2 * i, row, White);
            PutPixel(41 + 2 * i, row, White);
        }
    } else if (column >= 0 && column <= 4) {
        const int32_t start = analysis::SoundRingReadPosition();
        for (int i = 0; i < 80; ++i) PutPixel(68 + 104 * column + i, 278 - TraceRow(RingSample(start, 2 * i), 48), White);
    }
}

void ResetMeters() {
    for (int m = 0; m < 3; ++m) {
        MeterPeakRows[m] = 326;
        MeterPeakHold[m] = 0;
    }
}

}  // namespace panel
