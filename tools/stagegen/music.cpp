/*
 * Synthesises the demo track as mono float samples at MusicRate and encodes it as MP3. DemoTrack
 * mixes a kick on every beat and hats on the offbeats, adding each sound into one buffer. It then
 * adds an eighth-note bass line over four roots and scales the result so its peak is 0.89.
 * WriteMp3 has libsndfile encode into a MemoryFile through the Memory* callbacks, then writes
 * those bytes to disk in one atomic step.
 */
#include "music.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "paint.h"
#include "platform/files/files.h"

namespace stagegen {
namespace {

// Integer samples a beat: at 44100 Hz and 120 beats a minute, 22050.
constexpr int BeatSamples = MusicRate * 60 / DemoTempo;
constexpr int EighthSamples = BeatSamples / 2;
constexpr int SixteenthSamples = BeatSamples / 4;

// A kick: a sine falling from about 155 Hz to 45 Hz within a few hundredths of a second, with a
// decaying level.
void AddKick(std::vector<float>& out, int start) {
    const int length = MusicRate * 35 / 100;
    double phase = 0.0;
    // A sound starting near the end is cut at the buffer's end rather than writing past it.
    for (int i = 0; i < length && start + i < static_cast<int>(out.size()); ++i) {
        const double t = double(i) / MusicRate;
        // 155 Hz at the start, falling with a 35 ms time constant towards 45 Hz.
        const double hz = 45.0 + 110.0 * std::exp(-t / 0.035);
        // Accumulating the phase keeps the sweep continuous while the frequency changes.
        phase += 2 * Pi * hz / MusicRate;
        out[start + i] += static_cast<float>(0.85 * std::exp(-t / 0.15) * std::sin(phase));
    }
}

// A closed hat: noise with its lows taken off, decaying within `decay` seconds.
void AddHat(std::vector<float>& out, int start, double level, double decay, Sequence& noise) {
    const int length = MusicRate / 10;
    double previous = 0.0;
    for (int i = 0; i < length && start + i < static_cast<int>(out.size()); ++i) {
        const double t = double(i) / MusicRate;
        // Draws come from the shared noise sequence, so each hat uses different noise and the call
        // order fixes the result.
        const double white = noise.Next() * 2.0 - 1.0;
        const double high = (white - previous) * 0.5;  // a first difference keeps the highs
        previous = white;
        out[start + i] += static_cast<float>(level * std::exp(-t / decay) * high);
    }
}

// One bass note: a sawtooth through a one-pole low-pass, with a quick attack and a decay, cut
// short before the next note.
void AddBassNote(std::vector<float>& out, int start, int length, double hz) {
    // The one-pole coefficient for a 420 Hz cutoff; each sample moves `filtered` that fraction of
    // the way to the sawtooth.
    const double cutoff = 1.0 - std::exp(-2 * Pi * 420.0 / MusicRate);
    double phase = 0.0, filtered = 0.0;
    const int gate = length * 85 / 100;
    for (int i = 0; i < length && start + i < static_cast<int>(out.size()); ++i) {
        const double t = double(i) / MusicRate;
        phase += hz / MusicRate;
        phase -= std::floor(phase);
        // 2·phase − 1 is the sawtooth, rising from −1 to 1 each cycle.
        filtered += (2.0 * phase - 1.0 - filtered) * cutoff;
        // A 5 ms linear attack, then an exponential decay.
        double level = std::min(1.0, t / 0.005) * std::exp(-t / 0.3);
        // After 85% of the note the level ramps linearly to zero at its end.
        if (i > gate) level *= 1.0 - double(i - gate) / (length - gate);
        out[start + i] += static_cast<float>(0.4 * level * filtered);
    }
}

// A file in memory for libsndfile to write into.
struct MemoryFile {
    std::vector<uint8_t> bytes;
    sf_count_t position = 0;
};

sf_count_t MemoryLength(void* user) { return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes.size()); }

sf_count_t MemorySeek(sf_count_t offset, int whence, void* user) {
    MemoryFile& file = *static_cast<MemoryFile*>(user);
    const sf_count_t base = whence == SEEK_CUR ? file.position : whence == SEEK_END ? MemoryLength(user) : 0;
    // Seeks before the start clamp to 0. Seeks past the end are allowed, and a later write fills
    // the gap.
    file.position = std::max<sf_count_t>(0, base + offset);
    return file.position;
}

sf_count_t MemoryRead(void* to, sf_count_t count, void* user) {
    MemoryFile& file = *static_cast<MemoryFile*>(user);
    // Zero when the position is past the end, so the read returns 0 bytes.
    const sf_count_t available = std::max<sf_count_t>(0, MemoryLength(user) - file.position);
    const sf_count_t n = std::min(count, available);
    if (n > 0) std::memcpy(to, file.bytes.data() + file.position, static_cast<size_t>(n));
    file.position += n;
    return n;
}

sf_count_t MemoryWrite(const void* from, sf_count_t count, void* user) {
    MemoryFile& file = *static_cast<MemoryFile*>(user);
    if (count <= 0) return 0;
    // Growing the vector zero-fills any gap left by an earlier seek past the end.
    const size_t end = static_cast<size_t>(file.position + count);
    if (end > file.bytes.size()) file.bytes.resize(end);
    std::memcpy(file.bytes.data() + file.position, from, static_cast<size_t>(count));
    file.position += count;
    return count;
}

sf_count_t MemoryTell(void* user) { return static_cast<MemoryFile*>(user)->position; }

}  // namespace

std::vector<float> DemoTrack() {
    const int beats = DemoBars * 4;
    std::vector<float> out(static_cast<size_t>(beats) * BeatSamples, 0.0f);
    // A fixed seed makes the hats identical on every run.
    Sequence noise(0x5eed);
    for (int b = 0; b < beats; ++b) {
        const int start = b * BeatSamples;
        AddKick(out, start);
        // A louder hat on the offbeat eighth, and softer ones on the second and fourth sixteenths.
        AddHat(out, start + EighthSamples, 0.22, 0.03, noise);
        AddHat(out, start + SixteenthSamples, 0.08, 0.015, noise);
        AddHat(out, start + EighthSamples + SixteenthSamples, 0.08, 0.015, noise);
    }
    // Eighth notes over the roots A, F, C and G, a bar each, from A1 (55 Hz).
    const int roots[] = {0, -4, 3, -2};
    // Semitones above the bar's root: root, octave, fifth and minor seventh.
    const int pattern[] = {0, 0, 12, 0, 7, 0, 12, 10};
    for (int bar = 0; bar < DemoBars; ++bar) {
        for (int n = 0; n < 8; ++n) {
            // Bar 1, note 2: −4 + 12 = 8 semitones, about 87.3 Hz.
            const int semitones = roots[bar % 4] + pattern[n];
            const double hz = 55.0 * std::pow(2.0, semitones / 12.0);
            AddBassNote(out, (bar * 8 + n) * EighthSamples, EighthSamples, hz);
        }
    }
    float peak = 0.0f;
    for (float s : out) peak = std::max(peak, std::fabs(s));
    // A silent buffer is left as it is rather than dividing by zero.
    if (peak > 0.0f)
        for (float& s : out) s *= 0.89f / peak;
    return out;
}

bool WriteMp3(const char* name, const std::vector<float>& samples) {
    MemoryFile memory;
    // The callbacks in SF_VIRTUAL_IO order: length, seek, read, write and tell.
    SF_VIRTUAL_IO io = {MemoryLength, MemorySeek, MemoryRead, MemoryWrite, MemoryTell};
    SF_INFO info{};
    info.samplerate = MusicRate;
    info.channels = 1;
    info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    SNDFILE* file = sf_open_virtual(&io, SFM_WRITE, &info, &memory);
    if (!file) return false;
    const sf_count_t frames = static_cast<sf_count_t>(samples.size());
    const bool written = sf_writef_float(file, samples.data(), frames) == frames;
    // The encoded bytes are only complete after sf_close, so nothing reaches disk until the close
    // succeeds.
    if (sf_close(file) != 0 || !written) return false;
    return platform::files::WriteFileAtomic(name, memory.bytes.data(), memory.bytes.size());
}

}  // namespace stagegen
