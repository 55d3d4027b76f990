#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/soundanalysis.h"
#include "platform/files/files.h"
#include "platform/sound/sound.h"

using namespace platform::sound;

namespace {

// The manual device with the analysis tap and the FFT unit on, as the programs run them.
struct SoundSetup {
    SoundSetup() {
        UseManual();
        FSOUND_Init(44100, 24, 0);
        analysis::Reset();
        analysis::CreateSoundTap();
        analysis::EnableFftUnit();
    }
    ~SoundSetup() {
        analysis::Reset();
        UseReal();
    }

    // A looping sample holding a recorded tone.
    Sample Loop(int pitch) {
        const Sample sample = FSOUND_Sample_Alloc(-1, 2205, 0x30, 44100, 200, 128, 255);
        std::vector<int16_t> tone(2205);
        for (int i = 0; i < 2205; ++i) tone[i] = static_cast<int16_t>(8000 * std::sin(i * 0.05 * pitch));
        FSOUND_Record_StartSample(sample, false);
        ManualFeedInput(tone.data(), 2205);
        ManualPump(3);
        FSOUND_Record_Stop();
        FSOUND_Sample_SetMode(sample, LoopNormal);
        return sample;
    }
    // Channels first .. last - 1 playing eight such samples in turn.
    void PlayLoops(int first, int last) {
        Sample samples[8];
        for (int k = 0; k < 8; ++k) samples[k] = Loop(k + 1);
        for (int c = first; c < last; ++c) FSOUND_PlaySound(c, samples[c % 8]);
    }
};

}  // namespace

// One mixed block (1024 frames) with all 24 channels playing looping samples, then the analysis
// tap and the FFT unit's history.
static void BM_MixBlockAllChannels(benchmark::State& state) {
    SoundSetup sound;
    sound.PlayLoops(0, 24);
    for (auto _ : state) ManualPump(1);
    if (!FSOUND_IsPlaying(23)) state.SkipWithError("the channels fell silent");
    state.SetItemsProcessed(state.iterations() * BlockFrames);
}
BENCHMARK(BM_MixBlockAllChannels);

// The same with 12 of the channels playing WAV streams at 22050 Hz, so every block also decodes
// and resamples 12 x 1024 frames (what the worker thread does beside the mixing thread).
static void BM_MixBlockWithStreams(benchmark::State& state) {
    char folder[] = "/tmp/sound-bench-XXXXXX";
    const std::string root = ::mkdtemp(folder);
    platform::files::SetRoot(root);
    {
        SF_INFO info{};
        info.samplerate = 22050;
        info.channels = 2;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* file = sf_open((root + "/track.wav").c_str(), SFM_WRITE, &info);
        std::vector<short> frames(2 * 22050 * 10);
        for (size_t i = 0; i < frames.size(); ++i) frames[i] = static_cast<short>(6000 * std::sin(i * 0.01));
        sf_writef_short(file, frames.data(), 22050 * 10);
        sf_close(file);
    }
    {
        SoundSetup sound;
        Stream streams[12];
        sound.PlayLoops(0, 12);
        for (int c = 0; c < 12; ++c) {
            streams[c] = FSOUND_Stream_OpenFile("track.wav", 0x130, 0);
            FSOUND_Stream_Play(12 + c, streams[c]);
        }
        for (auto _ : state) {
            ManualPump(1);
            for (int c = 0; c < 12; ++c) {
                if (FSOUND_IsPlaying(12 + c)) continue;
                FSOUND_Stream_SetPosition(streams[c], 0);
                FSOUND_Stream_Play(12 + c, streams[c]);
            }
        }
        state.SetItemsProcessed(state.iterations() * BlockFrames);
    }
    platform::files::SetRoot("");
    std::system(("rm -rf " + root).c_str());
}
BENCHMARK(BM_MixBlockWithStreams);

// One spectrum: 1024 samples windowed, transformed and turned into 512 magnitudes.
static void BM_Spectrum(benchmark::State& state) {
    SoundSetup sound;
    sound.PlayLoops(0, 1);
    ManualPump(2);
    for (auto _ : state) benchmark::DoNotOptimize(FSOUND_DSP_GetSpectrum());
}
BENCHMARK(BM_Spectrum);

// What a played frame pays for the sensors: the spectrum and the band and beat rules.
static void BM_UpdateSensors(benchmark::State& state) {
    SoundSetup sound;
    sound.PlayLoops(0, 1);
    ManualPump(2);
    for (auto _ : state) analysis::UpdateSensors();
}
BENCHMARK(BM_UpdateSensors);
