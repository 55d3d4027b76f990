/*
 * Turns the sound library's spectrum into three band levels and beat flags, and taps the mixed
 * output into a ring of mono samples. UpdateSensors sums spectrum bins into bass, medium and
 * treble, scales them by the gains, counts beats against the hold thresholds, and sets the flash
 * colour on a bass beat. CreateSoundTap installs SoundTapCallback as a DSP unit and sizes the ring
 * to the DSP buffer total plus 16. The callback writes one block per call and advances
 * SoundRingBlock, which SoundRingReadPosition reads. FreeSoundTap frees the unit before deleting
 * the ring, and Reset calls it before restoring every start value.
 */
#include "engine/soundanalysis.h"

#include <cmath>
#include <cstring>
#include <new>

#include "engine/show.h"
#include "platform/sound/sound.h"

using namespace platform::sound;

namespace analysis {

namespace {

constexpr SensorGainsRecord StartGains = {256, 256, 256};
constexpr int32_t StartBarCount = 512, StartBarStep = 1, StartScopeWidth = 640, StartScopeAmplitude = 400;
constexpr ScopeSettingsRecord StartScope = {
    StartBarCount, StartBarStep, 240, 1, StartScopeWidth, StartScopeAmplitude,
    (640 - StartBarCount * StartBarStep) / 2,  // BarsX 64
    (480 - StartScopeAmplitude) / 2,           // ScopeY 40
    (640 - StartScopeWidth) / 2,               // ScopeX 0
    0, 0, 0, 0, 0, 0,
};

}  // namespace

SensorLevelsRecord SensorLevels;
SensorGainsRecord SensorGains = StartGains;
BeatFlashRecord BeatFlash;
ScopeSettingsRecord ScopeSettings = StartScope;
// Null until UpdateSensors gets a spectrum; SpectrumOrSilence then hands out 512 zeros instead.
const float* Spectrum = nullptr;
int32_t SpectrumPeaks[512];
int32_t BeatCounters[3];
// A band's counter must exceed its hold. With 1, counts go 1 (no flag), 2 (flag, back to 0), so
// every second counted beat is flagged.
int32_t BeatHolds[3] = {1, 1, 1};
int32_t LastBassBeatTime;
std::atomic<int16_t>* SoundRing = nullptr;
int32_t SoundRingSize = 0;
std::atomic<int32_t> SoundRingBlock{0};
int32_t SoundRingRead = 0;
DspUnit SoundTap = DspUnit::None;
uint8_t SoundTapCreated = 0;
uint8_t FftActive = 0;

namespace {
const float Silence[512] = {};
}  // namespace

const float* SpectrumOrSilence() { return Spectrum != nullptr ? Spectrum : Silence; }

// Any index outside the ring, or no ring at all, reads as silence (0).
int16_t SoundRingSample(int32_t index) {
    if (!SoundRing || index < 0 || index >= SoundRingSize) return 0;
    return SoundRing[index].load(std::memory_order_relaxed);
}

void Reset() {
    FreeSoundTap();
    SensorLevels = SensorLevelsRecord{};
    SensorGains = StartGains;
    BeatFlash = BeatFlashRecord{};
    ScopeSettings = StartScope;
    Spectrum = nullptr;
    std::memset(SpectrumPeaks, 0, sizeof SpectrumPeaks);
    std::memset(BeatCounters, 0, sizeof BeatCounters);
    BeatHolds[0] = BeatHolds[1] = BeatHolds[2] = 1;
    LastBassBeatTime = 0;
    SoundRingBlock.store(0, std::memory_order_relaxed);
    SoundRingRead = 0;
    SoundTapCreated = 0;
    FftActive = 0;
}

namespace {

// Levels are stored truncated toward zero; a value beyond int32 (or not a number) cannot be
// converted, so it is held at the range's ends (and NaN at 0) first.
int32_t TruncateLevel(float level) {
    // Only NaN compares unequal to itself.
    if (!(level == level)) return 0;
    if (level >= 2147483520.0f) return INT32_MAX;  // the largest float below 2^31
    if (level <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(level);
}

}  // namespace

void UpdateSensors() {
    Spectrum = nullptr;
    Spectrum = FSOUND_DSP_GetSpectrum();
    if (!Spectrum) return;
    const float* s = Spectrum;

    float bass = 0.0f, medium = 0.0f, treble = 0.0f;
    // i/2 runs 0,0,1,1,…,7,7.
    for (int i = 0; i < 16; ++i) bass += s[i / 2];  // bins 0..7, each counted twice
    for (int i = 8; i <= 103; ++i) medium += s[i];
    for (int i = 104; i <= 151; ++i) treble += s[i];

    // The gain is divided by 16 in integers before conversion: 256 gives a factor of 16, and any
    // gain below 16 gives 0.
    const float b = bass * static_cast<float>(SensorGains.BassGain / 16);
    const float m = medium * static_cast<float>(SensorGains.MediumGain / 16);
    const float t = treble * static_cast<float>(SensorGains.TrebleGain / 16);

    // GlobalTime counts frames for the whole run; compared in 64 bits so no sum can overflow.
    const int64_t now = playback::GlobalTime;
    // A bass beat is counted only when the last call flagged none, the level tops 64, and more
    // than 8 time units have passed. With the last beat at 100, the next counts from 109.
    if (SensorLevels.BassBeat != 1 && b > 64.0f && now > int64_t(LastBassBeatTime) + 8) {
        ++BeatCounters[0];
        LastBassBeatTime = playback::GlobalTime;
    }
    // Doubling and quadrupling put the effective thresholds at 32 for medium and 16 for treble.
    SensorLevels.MediumBeat = 2.0f * m > 64.0f;
    SensorLevels.TrebleBeat = 4.0f * t > 64.0f;
    if (SensorLevels.MediumBeat) ++BeatCounters[1];
    if (SensorLevels.TrebleBeat) ++BeatCounters[2];

    if (BeatCounters[0] > BeatHolds[0]) {
        BeatCounters[0] = 0;
        SensorLevels.BassBeat = 1;
    } else {
        SensorLevels.BassBeat = 0;
    }
    // A medium or treble flag survives only on the call where its counter passes the hold.
    if (BeatCounters[1] > BeatHolds[1]) BeatCounters[1] = 0;
    else SensorLevels.MediumBeat = 0;
    if (BeatCounters[2] > BeatHolds[2]) BeatCounters[2] = 0;
    else SensorLevels.TrebleBeat = 0;

    if (SensorLevels.BassBeat) {
        BeatFlash.Red = 31;
        BeatFlash.Green = 63;
        BeatFlash.Blue = 31;
    }

    SensorLevels.BassLevel = TruncateLevel(b);
    SensorLevels.MediumLevel = TruncateLevel(m);
    SensorLevels.TrebleLevel = TruncateLevel(t);
}

void* SoundTapCallback(void*, void* chainBuffer, int length, void*) {
    const int mixer = FSOUND_GetMixer();
    const int total = FSOUND_DSP_GetBufferLengthTotal();
    const int block = FSOUND_DSP_GetBufferLength();
    std::atomic<int16_t>* ring = SoundRing;
    // The chain buffer is returned unchanged on every path, so the tap only observes the sound.
    if (!ring || !chainBuffer || block <= 0 || total < block) return chainBuffer;
    const int blocks = total / block;
    int32_t current = SoundRingBlock.load(std::memory_order_relaxed);
    // An out-of-range block index restarts the ring at block 0.
    if (current < 0 || current >= blocks) current = 0;
    std::atomic<int16_t>* destination = ring + block * current;
    // A block longer than the ring's blocks would write past them: only BufferLength are kept.
    const int frames = length < block ? length : block;
    if (mixer == FloatMixer) {
        const float* frame = static_cast<const float*>(chainBuffer);
        for (int i = 0; i < frames; ++i) {
            // Interleaved stereo frames are averaged to mono.
            const float mono = (frame[2 * i] + frame[2 * i + 1]) * 0.5f;
            destination[i].store(static_cast<int16_t>(static_cast<int32_t>(mono)), std::memory_order_relaxed);
        }
    } else {
        const int16_t* frame = static_cast<const int16_t*>(chainBuffer);
        for (int i = 0; i < frames; ++i)
            destination[i].store(static_cast<int16_t>((frame[2 * i] + frame[2 * i + 1]) >> 1), std::memory_order_relaxed);
    }
    // The release store publishes this block's samples to the acquire load in
    // SoundRingReadPosition. After the last block it wraps to 0.
    SoundRingBlock.store(current + 1 == blocks ? 0 : current + 1, std::memory_order_release);
    return chainBuffer;
}

void CreateSoundTap() {
    // Only Reset clears this flag, so calling CreateSoundTap after FreeSoundTap alone does
    // nothing.
    if (SoundTapCreated) return;
    SoundTapCreated = 1;
    SoundTap = FSOUND_DSP_Create(SoundTapCallback, 303, nullptr);
    const int32_t size = FSOUND_DSP_GetBufferLengthTotal() + 16;
    // The ring starts zeroed. If allocation fails, the ring stays null with size 0, and the
    // callback then writes nothing.
    SoundRing = new (std::nothrow) std::atomic<int16_t>[size]();
    SoundRingSize = SoundRing ? size : 0;
    FSOUND_DSP_SetActive(SoundTap, true);
}

void EnableFftUnit() {
    if (FftActive) return;
    FftActive = 1;
    FSOUND_DSP_SetActive(FSOUND_DSP_GetFFTUnit(), true);
    std::memset(SpectrumPeaks, 0, sizeof SpectrumPeaks);
}

void FreeSoundTap() {
    // Freeing the unit waits for a callback in progress, so the ring is no longer written.
    if (SoundTap != DspUnit::None) FSOUND_DSP_Free(SoundTap);
    SoundTap = DspUnit::None;
    delete[] SoundRing;
    SoundRing = nullptr;
    SoundRingSize = 0;
}

void DisableFftUnit() { FSOUND_DSP_SetActive(FSOUND_DSP_GetFFTUnit(), false); }

int32_t SoundRingReadPosition() {
    const int32_t total = FSOUND_DSP_GetBufferLengthTotal();
    // Gives the start of the block after the next one to be written, wrapped by the total. With a
    // block of 1024, a total of 4096 and SoundRingBlock 3, 4096 becomes 0.
    int32_t position = FSOUND_DSP_GetBufferLength() * (SoundRingBlock.load(std::memory_order_acquire) + 1);
    if (position >= total) position -= total;
    SoundRingRead = position;
    return position;
}

}  // namespace analysis
