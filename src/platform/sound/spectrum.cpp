#include <kiss_fftr.h>

#include <atomic>
#include <cmath>
#include <cstring>

#include "platform/sound/mixer.h"
#include "platform/sound/sound.h"

// The FFT unit: the mixing thread keeps the mono mix of the last blocks in a history; the
// spectrum is worked out on the program thread, when asked, from the newest 1024 samples.
namespace platform::sound {

namespace {

constexpr int FftSize = 2 * SpectrumBins;  // 1024 samples
constexpr uint32_t HistorySize = 2048;     // a power of two above FftSize

// Magnitude scale. A Hann-windowed 1024-point FFT gives a full-scale sine at a bin's centre a
// magnitude of 256 x 32768; the factor 2 / 512 / 32768 makes that 1.0, so a bin reads the
// amplitude of its sine in units of full scale.
//
// SpectrumGain then places the sensors' fixed thresholds. At the default gains (x16) a bass event
// needs bins 0..7 to add up to more than 2.0 / SpectrumGain before the gain. It was chosen by
// playing 18 electronic tracks (kick drum on the beat, mastered between quiet and very loud)
// through this layer and taking the bins 0..7 sum of every block at kicks (local peaks 1.5 times
// above the median of the 40 blocks around them) and elsewhere: per track the kicks' median was
// 0.21 to 1.86 (about 0.5 in the middle track), the other blocks' 0.004 to 0.87 (about 0.2). A
// soft pad of detuned saws (C3 to C4 chord, 800 Hz low-pass) peaks at 0.30 at -12 dBFS and 0.15
// at -18 dBFS; a pad of sines at 220..330 Hz, inside the bass bins, at 0.39 and 0.20; silence is
// 0. With 6 the threshold sits at 0.33: in the middle track 80% of the kicks count (24% in the two
// quietest), silence and the saw pads never do, the sine pad at -18 dBFS never does (at -12 dBFS
// it does in 19% of its blocks). 8 made both -12 dBFS pads fire; with 4 only half the kicks counted.
constexpr float SpectrumGain = 6.0f;
constexpr float MagnitudeScale = SpectrumGain * 2.0f / (FftSize / 2) / 32768.0f;

// Written by the mixing thread (relaxed samples, the count released after them), read here.
std::atomic<int16_t> History[HistorySize];
std::atomic<uint32_t> HistoryCount{0};

// Program thread.
kiss_fftr_cfg Fft = nullptr;
float Window[FftSize];
float Windowed[FftSize];
kiss_fft_cpx Bins[FftSize / 2 + 1];
float Values[SpectrumBins];  // what FSOUND_DSP_GetSpectrum hands out; static, so never freed
float Injected[SpectrumBins];
bool HaveInjected = false;

}  // namespace

namespace detail {

bool StartSpectrum() {
    if (!Fft) Fft = kiss_fftr_alloc(FftSize, 0, nullptr, nullptr);
    for (int i = 0; i < FftSize; ++i) Window[i] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * M_PI * i / FftSize));
    ClearSpectrumHistory();
    return Fft != nullptr;
}

void StopSpectrum() {
    kiss_fftr_free(Fft);
    Fft = nullptr;
}

void ClearSpectrumHistory() {
    for (std::atomic<int16_t>& sample : History) sample.store(0, std::memory_order_relaxed);
    HistoryCount.store(0, std::memory_order_release);
}

void PushSpectrumSamples(const int16_t* stereo, int frames) {
    const uint32_t count = HistoryCount.load(std::memory_order_relaxed);
    for (int i = 0; i < frames; ++i) {
        const int mono = (stereo[2 * i] + stereo[2 * i + 1]) >> 1;
        History[(count + i) & (HistorySize - 1)].store(static_cast<int16_t>(mono), std::memory_order_relaxed);
    }
    HistoryCount.store(count + frames, std::memory_order_release);
}

const float* ComputeSpectrum() {
    if (HaveInjected) {
        std::memcpy(Values, Injected, sizeof Values);
        return Values;
    }
    if (!Fft) return nullptr;
    // Samples the mixer overwrites while they are read only blur this one spectrum.
    const uint32_t end = HistoryCount.load(std::memory_order_acquire);
    for (int i = 0; i < FftSize; ++i) {
        const uint32_t at = (end - FftSize + i) & (HistorySize - 1);
        Windowed[i] = History[at].load(std::memory_order_relaxed) * Window[i];
    }
    kiss_fftr(Fft, Windowed, Bins);
    for (int k = 0; k < SpectrumBins; ++k) Values[k] = std::hypot(Bins[k].r, Bins[k].i) * MagnitudeScale;
    return Values;
}

}  // namespace detail

void ManualSetSpectrum(const float* bins) {
    HaveInjected = bins != nullptr;
    if (bins) std::memcpy(Injected, bins, sizeof Injected);
}

}  // namespace platform::sound
