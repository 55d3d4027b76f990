#pragma once
#include <atomic>
#include <cstdint>

#include "platform/sound/sound.h"

// Sound analysis: every frame the spectrum of what the sound layer mixes becomes three band
// levels with beat flags and a white flash on bass beats; a DSP tap on the mixing thread copies
// the mixed samples, as mono, into a ring that the oscilloscopes and meters read.
namespace analysis {

struct SensorLevelsRecord {
    int32_t BassLevel;    // bass band sum x the bass gain factor, truncated toward zero
    int32_t MediumLevel;
    int32_t TrebleLevel;
    uint8_t BassBeat;     // 0/1: a beat in this frame
    uint8_t TrebleBeat;
    uint8_t MediumBeat;
};

// Applied as the factor gain / 16 (integer division): 256 is x16, below 16 silences the band.
struct SensorGainsRecord {
    int32_t BassGain;
    int32_t MediumGain;
    int32_t TrebleGain;
};

struct BeatFlashRecord {
    int32_t Red;    // 0..31
    int32_t Green;  // 0..63
    int32_t Blue;   // 0..31
    uint16_t Color;
};

// The sound overlays' settings: effects write what they need just before drawing an overlay.
struct ScopeSettingsRecord {
    int32_t BarCount;         // spectrum bars
    int32_t BarStep;          // pixels between bars
    int32_t BarBaseline;      // frame row of the bars' base
    int32_t BarScheme;        // colour scheme 0..26
    int32_t ScopeWidth;       // oscilloscope columns
    int32_t ScopeAmplitude;   // oscilloscope rows
    int32_t BarsX;            // x of the first bar
    int32_t ScopeY;           // top row of the oscilloscope
    int32_t ScopeX;           // left column of the oscilloscope
    uint16_t ScopeColor;      // trace pixel
    int32_t ScopeAngle;       // degrees, rotated oscilloscope
    uint8_t BarsClearBottom;  // 1: clear the bottom 40 rows first
    uint8_t ClearAll;         // 1: clear the whole frame first
    uint8_t Mirror;           // 1: bars mirrored below the baseline
    uint8_t DoubleWidth;      // 1: bars two pixels wide
};

// Written only by UpdateSensors (BeatFlash also by the flash overlay).
extern SensorLevelsRecord SensorLevels;
extern SensorGainsRecord SensorGains;  // initial 256 each; set by the sequencer page
extern BeatFlashRecord BeatFlash;
extern ScopeSettingsRecord ScopeSettings;

// This frame's 512 spectrum magnitudes, owned by the sound layer, or null when it gave none:
// readers then draw or take nothing.
extern const float* Spectrum;
extern int32_t SpectrumPeaks[512];  // peak-hold heights of the spectrum bars

// The spectrum as effects read it: this frame's 512 bins, or 512 zeros when there is none (no
// sound device, the FFT unit off), so such a frame draws as silence and nothing reads through null.
const float* SpectrumOrSilence();

// Beat state, private to UpdateSensors.
extern int32_t BeatCounters[3];  // bass, medium, treble
extern int32_t BeatHolds[3];     // 1, 1, 1: a flag fires on every second counted event
extern int32_t LastBassBeatTime;  // GlobalTime of the last counted bass event

// The sample ring: BufferLengthTotal + 16 mono samples, BufferLengthTotal / BufferLength blocks
// and 16 spare entries past the last. The tap on the mixing thread writes block SoundRingBlock
// and then advances it; readers on the program thread start at SoundRingReadPosition(), one block
// ahead of it. Samples are relaxed atomics and the block index is released after its samples, so
// a reader sees at worst a block being overwritten, never a data race.
extern std::atomic<int16_t>* SoundRing;  // null before CreateSoundTap and after FreeSoundTap
extern int32_t SoundRingSize;            // entries of SoundRing
extern std::atomic<int32_t> SoundRingBlock;
extern int32_t SoundRingRead;            // the last SoundRingReadPosition

extern platform::sound::DspUnit SoundTap;  // the tap's DSP unit, None when there is none
extern uint8_t SoundTapCreated;   // set once
extern uint8_t FftActive;         // set once

// One sample of the ring, 0 outside it or without it.
int16_t SoundRingSample(int32_t index);

// Once per parameter-modulation pass: reads the spectrum into the levels, beats and flash.
void UpdateSensors();
// The tap's DSP callback, on the mixing thread.
void* SoundTapCallback(void* mixBuffer, void* chainBuffer, int length, void* userData);
// Start-up stage 2, in this order, after the sound source is initialised.
void CreateSoundTap();
void EnableFftUnit();
// Shutdown, in this order.
void FreeSoundTap();
void DisableFftUnit();
// Where a reader of SoundRing starts: the block after the one the tap writes next.
int32_t SoundRingReadPosition();

// Back to the start-up values: the tap freed, the ring gone, levels and flags 0, gains 256.
void Reset();

}  // namespace analysis
