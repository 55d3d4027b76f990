// The sound layer on the system's real sound server, for tests/e2e/sound.sh.
//
//   e2e_sound_tone write FILE HZ       writes a 4-second tone (WAV, or MP3 for "*.mp3", 48 kHz)
//   e2e_sound_tone init                starts and closes the library: 0, or 3 when it cannot start
//   e2e_sound_tone play FILE           plays the file as a stream on channel 0 to its end
//   e2e_sound_tone listen HZ SECONDS   records the default input as livestage does, and waits for
//                                      a tone of HZ in the spectrum and in the sample ring
//
// Exit status 0 on success; otherwise the reason is on stderr.
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/soundanalysis.h"
#include "platform/sound/sound.h"

using namespace platform::sound;
using Clock = std::chrono::steady_clock;

namespace {

int Write(const char* path, double hz) {
    const int rate = 48000;
    const bool mp3 = std::strlen(path) > 4 && std::strcmp(path + std::strlen(path) - 4, ".mp3") == 0;
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = mp3 ? (SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III) : (SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    SNDFILE* file = sf_open(path, SFM_WRITE, &info);
    if (!file) {
        std::fprintf(stderr, "cannot write %s: %s\n", path, sf_strerror(nullptr));
        return 1;
    }
    std::vector<float> frames(2 * rate * 4);
    for (int i = 0; i < rate * 4; ++i) frames[2 * i] = frames[2 * i + 1] = static_cast<float>(0.3 * std::sin(2 * M_PI * hz * i / rate));
    sf_writef_float(file, frames.data(), rate * 4);
    sf_close(file);
    return 0;
}

bool Start() {
    FSOUND_SetMixer(7);
    FSOUND_SetDriver(-1);
    FSOUND_SetOutput(2);
    if (!FSOUND_Init(44100, 24, 0)) {
        std::fprintf(stderr, "FSOUND_Init failed: error %d\n", FSOUND_GetError());
        return false;
    }
    return true;
}

int Play(const char* path) {
    if (!Start()) return 3;
    const Stream stream = FSOUND_Stream_OpenFile(path, 0x130, 0);
    if (stream == Stream::None || FSOUND_Stream_Play(0, stream) != 0) {
        std::fprintf(stderr, "cannot play %s: error %d\n", path, FSOUND_GetError());
        FSOUND_Close();
        return 1;
    }
    const auto start = Clock::now();
    while (FSOUND_IsPlaying(0) && Clock::now() - start < std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const bool ended = !FSOUND_IsPlaying(0);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    FSOUND_Stream_Close(stream);
    FSOUND_Close();
    if (!ended || seconds < 3.5) {
        std::fprintf(stderr, "the 4-second stream %s after %.1f s\n", ended ? "ended" : "was still playing", seconds);
        return 1;
    }
    return 0;
}

int Listen(double hz, double seconds) {
    if (!Start()) return 3;
    // The live input's set-up: a 50 ms looping record sample, played so the mixer sees it.
    const Sample sample = FSOUND_Sample_Alloc(0, 2205, 0x30, 44100, 255, 128, 255);
    FSOUND_Sample_SetLoopPoints(sample, 0, 2205);
    FSOUND_Sample_SetMode(sample, 2);
    if (!FSOUND_Record_StartSample(sample, 1)) {
        std::fprintf(stderr, "recording did not start: error %d\n", FSOUND_GetError());
        FSOUND_Close();
        return 1;
    }
    FSOUND_PlaySound(FreeChannel, sample);
    analysis::CreateSoundTap();
    analysis::EnableFftUnit();

    const int want = static_cast<int>(std::lround(hz * 1024 / 44100));
    const auto start = Clock::now();
    int frames = 0, hits = 0, loudest = 0, bestBin = -1;
    float best = 0;
    while (Clock::now() - start < std::chrono::duration<double>(seconds) && hits < 30) {
        std::this_thread::sleep_for(std::chrono::milliseconds(16));  // a 60 Hz frame
        ++frames;
        analysis::UpdateSensors();
        if (!analysis::Spectrum) continue;
        const float* s = analysis::Spectrum;
        const int bin = static_cast<int>(std::max_element(s, s + 512) - s);
        if (s[bin] > best) best = s[bin], bestBin = bin;
        const int32_t from = analysis::SoundRingReadPosition();
        int peak = 0;
        for (int i = 0; i < FSOUND_DSP_GetBufferLength(); ++i) peak = std::max(peak, std::abs(int(analysis::SoundRingSample(from + i))));
        loudest = std::max(loudest, peak);
        // The tone (0.3 of full scale) reads about 1.6; a faint or stray peak does not count.
        if (bin == want && s[bin] > 0.5f && peak > 3000) ++hits;
    }
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    const int32_t medium = analysis::SensorLevels.MediumLevel;
    analysis::FreeSoundTap();
    analysis::DisableFftUnit();
    FSOUND_Close();
    if (hits < 30) {
        std::fprintf(stderr, "no %.0f Hz tone (bin %d) in %d frames: loudest bin %d at %.3f, ring peak %d\n", hz, want,
                     frames, bestBin, best, loudest);
        return 1;
    }
    std::printf("tone in bin %d for 30 frames after %.2f s; medium level %d, ring peak %d\n", want, took, medium, loudest);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "write") == 0) return Write(argv[2], std::atof(argv[3]));
    if (argc == 2 && std::strcmp(argv[1], "init") == 0) {
        if (!Start()) return 3;
        FSOUND_Close();
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "play") == 0) return Play(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "listen") == 0) return Listen(std::atof(argv[2]), std::atof(argv[3]));
    std::fprintf(stderr, "usage: %s write FILE HZ | init | play FILE | listen HZ SECONDS\n", argv[0]);
    return 2;
}
