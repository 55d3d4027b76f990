// Measures how late a sound that enters one PulseAudio sink comes out of another, for
// tests/e2e/latency.sh: the program under test records the first sink's monitor and plays what
// it hears into the second.
//
//   e2e_latency_probe PLAY_SINK RECORD_SOURCE BURSTS
//
// Plays silence into PLAY_SINK with bursts of a 1 kHz tone a second apart, records RECORD_SOURCE,
// and prints the median delay in milliseconds between a burst reaching PLAY_SINK and its start in
// the recording. Exit status 0 with a figure; 1 with the reason on stderr.
#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int Rate = 44100;
constexpr int Chunk = Rate / 100;   // 10 ms
constexpr int BurstFrames = Rate / 10;  // 100 ms
constexpr int Loud = 4000;          // a recorded sample this loud is the burst (the tone is 16000)

pa_simple* Open(pa_stream_direction_t direction, const char* device, int chunkBytes) {
    const pa_sample_spec spec = {PA_SAMPLE_S16LE, Rate, 1};
    pa_buffer_attr attributes;
    attributes.maxlength = uint32_t(-1);
    attributes.tlength = uint32_t(2 * chunkBytes);
    attributes.prebuf = uint32_t(-1);
    attributes.minreq = uint32_t(-1);
    attributes.fragsize = uint32_t(chunkBytes);
    int error = 0;
    pa_simple* s = pa_simple_new(nullptr, "latency probe", direction, device, "probe", &spec, nullptr, &attributes, &error);
    if (!s) std::fprintf(stderr, "cannot open %s: %s\n", device, pa_strerror(error));
    return s;
}

// The recorder's findings: when each burst started in the recording.
std::mutex Found;
std::vector<Clock::time_point> Onsets;
std::atomic<bool> Recording{true};

void Record(pa_simple* in) {
    std::vector<int16_t> chunk(Chunk);
    bool inBurst = false;
    int quiet = 0;
    while (Recording.load()) {
        int error = 0;
        if (pa_simple_read(in, chunk.data(), chunk.size() * sizeof(int16_t), &error) < 0) {
            std::fprintf(stderr, "recording failed: %s\n", pa_strerror(error));
            return;
        }
        const Clock::time_point now = Clock::now();
        const pa_usec_t late = pa_simple_get_latency(in, &error);
        for (int i = 0; i < Chunk; ++i) {
            const bool loud = std::abs(int(chunk[i])) >= Loud;
            if (loud && !inBurst) {
                // Sample i was recorded (Chunk - i) frames before the chunk's end, which arrived
                // `late` after it was recorded.
                const auto before = std::chrono::microseconds(int64_t(Chunk - i) * 1000000 / Rate + int64_t(late));
                std::lock_guard<std::mutex> lock(Found);
                Onsets.push_back(now - before);
                inBurst = true;
            }
            quiet = loud ? 0 : quiet + 1;
            if (quiet > Rate / 4) inBurst = false;  // a quarter second of quiet ends a burst
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s PLAY_SINK RECORD_SOURCE BURSTS\n", argv[0]);
        return 1;
    }
    const int bursts = std::atoi(argv[3]);
    pa_simple* out = Open(PA_STREAM_PLAYBACK, argv[1], Chunk * 2);
    pa_simple* in = Open(PA_STREAM_RECORD, argv[2], Chunk * 2);
    if (!out || !in) return 1;
    std::thread recorder(Record, in);

    std::vector<int16_t> silence(Chunk, 0), burst(BurstFrames);
    for (int i = 0; i < BurstFrames; ++i) burst[i] = int16_t(16000 * std::sin(2 * M_PI * 1000.0 * i / Rate));
    std::vector<Clock::time_point> sent;
    int error = 0;
    for (int b = 0; b <= bursts; ++b) {
        // A second of silence, then a burst (the last round only lets the last burst arrive).
        for (int c = 0; c < 100; ++c) pa_simple_write(out, silence.data(), silence.size() * 2, &error);
        if (b == bursts) break;
        // The burst is heard once what is queued before it has played.
        const pa_usec_t queued = pa_simple_get_latency(out, &error);
        sent.push_back(Clock::now() + std::chrono::microseconds(queued));
        pa_simple_write(out, burst.data(), burst.size() * 2, &error);
    }
    Recording.store(false);
    recorder.join();
    pa_simple_free(in);
    pa_simple_free(out);

    // Before the first burst only silence is played, so the bursts come out in order: the n-th
    // start heard is the n-th burst's.
    if (Onsets.size() < sent.size()) {
        std::fprintf(stderr, "%zu of %zu bursts came out within a second of the last\n", Onsets.size(), sent.size());
        return 1;
    }
    std::vector<double> delays;
    for (size_t n = 0; n < sent.size(); ++n)
        delays.push_back(std::max(0.0, std::chrono::duration<double, std::milli>(Onsets[n] - sent[n]).count()));
    std::sort(delays.begin(), delays.end());
    std::printf("%.0f\n", delays[delays.size() / 2]);
    return 0;
}
