#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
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

// A throwaway stage folder holding one stereo tone `name` of `seconds` at `rate` in `format`;
// the file layer resolves names under it until the folder goes.
struct ScratchTrack {
    ScratchTrack(const char* name, int rate, int format, int seconds, double amplitude, double step) {
        char folder[] = "/tmp/sound-bench-XXXXXX";
        root = ::mkdtemp(folder);
        platform::files::SetRoot(root);
        SF_INFO info{};
        info.samplerate = rate;
        info.channels = 2;
        info.format = format;
        SNDFILE* file = sf_open((root + "/" + name).c_str(), SFM_WRITE, &info);
        std::vector<float> frames(size_t(2) * rate * seconds);
        for (size_t i = 0; i < frames.size(); ++i) frames[i] = static_cast<float>(amplitude * std::sin(i * step));
        sf_writef_float(file, frames.data(), sf_count_t(rate) * seconds);
        sf_close(file);
    }
    ~ScratchTrack() {
        platform::files::SetRoot("");
        std::system(("rm -rf " + root).c_str());
    }
    std::string root;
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
    const ScratchTrack track("track.wav", 22050, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 10, 6000.0 / 32768, 0.01);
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

// What a track change costs the program thread (goal: under 2 ms): the music player's stop,
// close, open, rewind and play of a 30-second stereo MP3, with the mixing and decoding threads
// running as on a real device, so the stream's first fill is the worker's. Between changes the
// worker gets the time a few frames of the show would give it.
static void BM_TrackChangeOnTheProgramThread(benchmark::State& state) {
    const ScratchTrack track("track.mp3", 44100, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 30, 0.3, 0.013);
    UseManual(true);
    FSOUND_Init(44100, 24, 0);
    Stream stream = FSOUND_Stream_OpenFile("track.mp3", 0x130, 0);
    FSOUND_Stream_Play(0, stream);
    for (auto _ : state) {
        FSOUND_Stream_Stop(stream);
        FSOUND_Stream_Close(stream);
        stream = FSOUND_Stream_OpenFile("track.mp3", 0x130, 0);
        FSOUND_Stream_Stop(stream);
        FSOUND_Stream_SetPosition(stream, 0);
        FSOUND_Stream_Play(0, stream);
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        state.ResumeTiming();
    }
    if (stream == Stream::None || !FSOUND_IsPlaying(0)) state.SkipWithError("the track did not play");
    FSOUND_Close();
    UseReal();
}
BENCHMARK(BM_TrackChangeOnTheProgramThread)->Unit(benchmark::kMillisecond)->Iterations(50);

// The work a track change hands to the decoding worker, which the program thread did itself
// before: opening the same MP3 and filling its FIFO (0.74 s of sound), by hand on the manual
// device, with one block mixed.
static void BM_TrackOpenAndFirstFill(benchmark::State& state) {
    const ScratchTrack track("track.mp3", 44100, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 30, 0.3, 0.013);
    UseManual();
    FSOUND_Init(44100, 24, 0);
    for (auto _ : state) {
        const Stream stream = FSOUND_Stream_OpenFile("track.mp3", 0x130, 0);
        FSOUND_Stream_Play(0, stream);
        ManualPump(1);
        FSOUND_Stream_Close(stream);
    }
    FSOUND_Close();
    UseReal();
}
BENCHMARK(BM_TrackOpenAndFirstFill)->Unit(benchmark::kMillisecond)->Iterations(20);
