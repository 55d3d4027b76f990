#include <dirent.h>
#include <pthread.h>
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/sound/mixer.h"
#include "platform/sound/sound.h"

// The system's default devices through the sound server's own client library: PulseAudio, or
// PipeWire's PulseAudio service. Both streams carry 16-bit frames at 44100 Hz (stereo out, mono
// in); the server converts to and from the devices' own rates and formats.
//
// The server may go away during a show. The loss is reported once; the mixing thread then mixes
// silence (the sensors come to rest) at the pace of the clock, and every few seconds tries the
// server again, so sound comes back with it. Every wait on the server is bounded, so a server that
// hangs never holds up the show or its end.
namespace platform::sound {

namespace {

using namespace detail;
using Clock = std::chrono::steady_clock;

constexpr size_t FrameBytesOut = 2 * sizeof(int16_t);
constexpr size_t FrameBytesIn = sizeof(int16_t);
constexpr auto ConnectTimeout = std::chrono::seconds(2);
constexpr auto RetryInterval = std::chrono::seconds(3);
constexpr auto WriteTimeout = std::chrono::milliseconds(250);
// Recorded input kept at most: what is older is dropped, so the input stays live whatever the
// program did before (a long wait at the start-up prompt) and the mix follows it within a block
// or two.
constexpr size_t InputBacklogFrames = 2 * BlockFrames;

// Guards everything below. Taken by the program thread (open and close) and the mixing thread
// (read, write, reconnect); readInput runs under MixerLock, so the order is MixerLock, then this,
// then the client library's own loop lock.
std::mutex DeviceLock;
pa_threaded_mainloop* Loop = nullptr;
pa_context* Context = nullptr;
pa_stream* Output = nullptr;
pa_stream* Input = nullptr;
bool OutputWanted = false;  // between openOutput and closeOutput
bool InputWanted = false;   // between openInput and closeInput
bool Lost = false;          // the server went away; retrying
const char* NoServer = nullptr;  // why the last connection to the server failed, if it did
Clock::time_point NextRetry;

// Read without DeviceLock by the mixing thread between blocks.
std::atomic<bool> Live{false};

// The output's wake-up: the client library's thread sets it when the server asks for data or a
// state changes; the mixing thread waits on it for room, bounded.
std::mutex WakeLock;
std::condition_variable Wake;
bool Woken = false;

void WakeWriter() {
    {
        std::lock_guard<std::mutex> lock(WakeLock);
        Woken = true;
    }
    Wake.notify_all();
}

void PaceOneBlock(int frames) {
    std::this_thread::sleep_for(std::chrono::microseconds(1000000LL * frames / MixRate));
}

// Wakes the waits below when a state changes or the server wants data.
void Signal(pa_context*, void*) { WakeWriter(); }
void SignalStream(pa_stream*, void*) { WakeWriter(); }
void SignalRoom(pa_stream*, size_t, void*) { WakeWriter(); }

// Under the loop lock: waits until `ready` says true or false (not null), at most `timeout`.
template <typename Ready>
bool WaitUntil(Ready ready, Clock::duration timeout) {
    const Clock::time_point end = Clock::now() + timeout;
    while (true) {
        const int state = ready();
        if (state >= 0) return state == 1;
        if (Clock::now() >= end) return false;
        // The loop's signal wakes this early; the short sleep bounds the wait without one.
        pa_threaded_mainloop_unlock(Loop);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        pa_threaded_mainloop_lock(Loop);
    }
}

int ContextReady() {
    switch (pa_context_get_state(Context)) {
        case PA_CONTEXT_READY: return 1;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED: return 0;
        default: return -1;
    }
}

int StreamReady(pa_stream* stream) {
    switch (pa_stream_get_state(stream)) {
        case PA_STREAM_READY: return 1;
        case PA_STREAM_FAILED:
        case PA_STREAM_TERMINATED: return 0;
        default: return -1;
    }
}

// Under the loop lock.
void DropStream(pa_stream*& stream) {
    if (!stream) return;
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_set_write_callback(stream, nullptr, nullptr);
    pa_stream_disconnect(stream);
    pa_stream_unref(stream);
    stream = nullptr;
}

// Under DeviceLock: the streams and the connection go; the loop thread stays.
void Disconnect() {
    Live.store(false, std::memory_order_relaxed);
    if (!Loop) return;
    pa_threaded_mainloop_lock(Loop);
    DropStream(Input);
    DropStream(Output);
    if (Context) {
        pa_context_set_state_callback(Context, nullptr, nullptr);
        pa_context_disconnect(Context);
        pa_context_unref(Context);
        Context = nullptr;
    }
    pa_threaded_mainloop_unlock(Loop);
}

// Under DeviceLock and the loop lock.
pa_stream* OpenStream(bool output) {
    const pa_sample_spec spec = {PA_SAMPLE_S16LE, MixRate, uint8_t(output ? 2 : 1)};
    pa_stream* stream = pa_stream_new(Context, output ? "Show output" : "Show input", &spec, nullptr);
    if (!stream) return nullptr;
    pa_stream_set_state_callback(stream, SignalStream, nullptr);
    pa_buffer_attr attributes;
    std::memset(&attributes, 0xFF, sizeof attributes);  // (uint32_t)-1: the server's choice
    int result;
    if (output) {
        // About two blocks from the mix to the speaker (the server splits that between its own
        // buffer and this stream's): the mixing thread, which mixes the next block as soon as
        // this one is in, never leaves the device empty.
        attributes.tlength = 2 * BlockFrames * FrameBytesOut;
        attributes.minreq = BlockFrames * FrameBytesOut / 2;
        pa_stream_set_write_callback(stream, SignalRoom, nullptr);
        result = pa_stream_connect_playback(stream, nullptr, &attributes, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr);
    } else {
        // Small fragments, and a server-side buffer that holds no more than a few blocks.
        attributes.fragsize = BlockFrames / 4 * FrameBytesIn;
        attributes.maxlength = 4 * BlockFrames * FrameBytesIn;
        result = pa_stream_connect_record(stream, nullptr, &attributes, PA_STREAM_ADJUST_LATENCY);
    }
    if (result < 0 || !WaitUntil([&] { return StreamReady(stream); }, ConnectTimeout)) {
        DropStream(stream);
        return nullptr;
    }
    return stream;
}

// Why the client library's thread could not be made, which the library does not say: the error a
// thread made now fails with, most likely the same (EAGAIN in a full pids cgroup), or 0 when one
// can be made.
int WhyNoThread() {
    pthread_t probe;
    const int error = pthread_create(&probe, nullptr, [](void*) -> void* { return nullptr; }, nullptr);
    if (error == 0) pthread_join(probe, nullptr);
    return error;
}

// The threads of the process now, by id, sorted; empty when the system does not list them.
std::vector<long> Threads() {
    std::vector<long> ids;
    if (DIR* tasks = ::opendir("/proc/self/task")) {
        while (const dirent* entry = ::readdir(tasks))
            if (entry->d_name[0] != '.') ids.push_back(std::strtol(entry->d_name, nullptr, 10));
        ::closedir(tasks);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Each loop started gets a number; its thread notes it the first time it dispatches. Only the
// latest loop's number confirms it: a loop given up on earlier that runs late notes a smaller one.
unsigned LoopsStarted = 0;         // under DeviceLock
std::atomic<unsigned> LoopRan{0};  // the largest number a loop's thread has noted
void NoteLoopRuns(pa_mainloop_api*, void* number) {
    const auto mine = static_cast<unsigned>(reinterpret_cast<uintptr_t>(number));
    unsigned seen = LoopRan.load();
    while (seen < mine && !LoopRan.compare_exchange_weak(seen, mine)) {
    }
}

// Under DeviceLock: the loop given up on is left as it is, never freed, since freeing it would
// join the thread it never had; said on standard error with the reason the system gives now.
void GiveUpOnLoop() {
    Loop = nullptr;
    NoteThreadNotMade("the thread that talks to the sound server", WhyNoThread());
}

// Under DeviceLock: makes the loop and starts its thread. Where the thread cannot be made the
// library may report success all the same (it takes pthread_create's error for a success), so
// whether a thread was made is read from the threads the process has before and after. One that
// was made is waited for until it runs a callback, however long a loaded machine takes to let it
// run. Where the system lists no threads, a thread that has not run within ConnectTimeout, while
// no thread can be made, was never made; while one can, it is waited for on.
bool StartLoop() {
    Loop = pa_threaded_mainloop_new();
    if (!Loop) return false;
    const std::vector<long> before = Threads();
    if (pa_threaded_mainloop_start(Loop) < 0) {
        pa_threaded_mainloop_free(Loop);
        Loop = nullptr;
        NoteThreadNotMade("the thread that talks to the sound server", WhyNoThread());
        return false;
    }
    const std::vector<long> after = Threads();
    const bool listed = !before.empty() && !after.empty();
    if (listed && std::includes(before.begin(), before.end(), after.begin(), after.end())) {
        GiveUpOnLoop();
        return false;
    }
    const unsigned mine = ++LoopsStarted;
    pa_threaded_mainloop_lock(Loop);
    pa_mainloop_api_once(pa_threaded_mainloop_get_api(Loop), NoteLoopRuns,
                         reinterpret_cast<void*>(static_cast<uintptr_t>(mine)));
    pa_threaded_mainloop_unlock(Loop);
    Clock::time_point probeAt = Clock::now() + ConnectTimeout;
    while (LoopRan.load() < mine) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (listed || Clock::now() < probeAt) continue;
        if (WhyNoThread() != 0) {
            GiveUpOnLoop();
            return false;
        }
        probeAt = Clock::now() + ConnectTimeout;
    }
    return true;
}

// Under DeviceLock: connects to the server and opens the output, and the input when it is wanted.
bool Connect() {
    if (!Loop && !StartLoop()) return false;
    pa_threaded_mainloop_lock(Loop);
    Context = pa_context_new(pa_threaded_mainloop_get_api(Loop), program_invocation_short_name);
    bool ok = Context != nullptr;
    if (ok) {
        pa_context_set_state_callback(Context, Signal, nullptr);
        // Never start a server: only one that runs is used.
        ok = pa_context_connect(Context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0 &&
             WaitUntil(ContextReady, ConnectTimeout);
        if (!ok) {
            const int error = pa_context_errno(Context);
            static_assert(ConnectTimeout == std::chrono::seconds(2), "the text says how long the wait is");
            NoServer = error != PA_OK ? pa_strerror(error) : "it did not answer within 2 s";
        }
    }
    if (ok) ok = (Output = OpenStream(true)) != nullptr;
    if (ok && InputWanted) ok = (Input = OpenStream(false)) != nullptr;
    pa_threaded_mainloop_unlock(Loop);
    if (!ok) {
        Disconnect();
        return false;
    }
    Live.store(true, std::memory_order_relaxed);
    return true;
}

// Under DeviceLock: the whole client goes, loop thread included.
void Shutdown() {
    Disconnect();
    if (!Loop) return;
    pa_threaded_mainloop_stop(Loop);
    pa_threaded_mainloop_free(Loop);
    Loop = nullptr;
}

// Under DeviceLock and the loop lock: whether the connection and the wanted streams still work.
bool Working() {
    return Context && pa_context_get_state(Context) == PA_CONTEXT_READY && Output &&
           pa_stream_get_state(Output) == PA_STREAM_READY &&
           (!InputWanted || (Input && pa_stream_get_state(Input) == PA_STREAM_READY));
}

// Mixing thread, under DeviceLock: notes the loss once and schedules the first retry.
void LoseServer() {
    Disconnect();
    if (!Lost) {
        std::fputs("Sound server lost: the show goes on without sound until it is back\n", stderr);
        Lost = true;
    }
    NextRetry = Clock::now() + RetryInterval;
}

// Mixing thread, under DeviceLock: tries the server again when the time has come.
void Retry() {
    if (Clock::now() < NextRetry) return;
    if (Connect()) {
        Lost = false;
        std::fputs("Sound server back: sound is on again\n", stderr);
    } else {
        NextRetry = Clock::now() + RetryInterval;
    }
}

bool OpenOutput() {
    std::lock_guard<std::mutex> lock(DeviceLock);
    OutputWanted = true;
    Lost = false;
    NoServer = nullptr;
    if (Connect()) return true;
    // One plain line beside the programs' own start-up text, which does not say what is missing.
    if (NoServer) std::fprintf(stderr, "Cannot reach the sound server (PulseAudio or PipeWire): %s\n", NoServer);
    OutputWanted = false;
    Shutdown();
    return false;
}

void CloseOutput() {
    std::lock_guard<std::mutex> lock(DeviceLock);
    OutputWanted = false;
    InputWanted = false;
    Lost = false;
    Shutdown();
}

bool OpenInput() {
    std::lock_guard<std::mutex> lock(DeviceLock);
    if (!Loop || !Context || Lost) return false;
    InputWanted = true;
    pa_threaded_mainloop_lock(Loop);
    if (!Input) Input = OpenStream(false);
    const bool ok = Input != nullptr;
    pa_threaded_mainloop_unlock(Loop);
    InputWanted = ok;
    return ok;
}

void CloseInput() {
    std::lock_guard<std::mutex> lock(DeviceLock);
    InputWanted = false;
    if (!Loop) return;
    pa_threaded_mainloop_lock(Loop);
    DropStream(Input);
    pa_threaded_mainloop_unlock(Loop);
}

// Under the loop lock: drops the fragment at the read position; false when there was none.
bool DropFragment() {
    const void* data;
    size_t bytes = 0;
    if (pa_stream_peek(Input, &data, &bytes) < 0 || bytes == 0) return false;
    pa_stream_drop(Input);
    return true;
}

int ReadInput(int16_t* mono, int maxFrames) {
    std::lock_guard<std::mutex> lock(DeviceLock);
    if (!Input || Lost) return 0;
    pa_threaded_mainloop_lock(Loop);
    // Older input than the backlog allows goes, whole fragments at a time.
    while (pa_stream_readable_size(Input) != size_t(-1) &&
           pa_stream_readable_size(Input) > InputBacklogFrames * FrameBytesIn && DropFragment()) {
    }
    int frames = 0;
    while (frames < maxFrames) {
        const void* data;
        size_t bytes = 0;
        if (pa_stream_peek(Input, &data, &bytes) < 0 || bytes == 0) break;
        // A hole in the recording (data null) reads as silence; a fragment larger than the room
        // left keeps only its start.
        const int got = std::min(static_cast<int>(bytes / FrameBytesIn), maxFrames - frames);
        if (data) {
            std::memcpy(mono + frames, data, got * FrameBytesIn);
        } else {
            std::memset(mono + frames, 0, got * FrameBytesIn);
        }
        frames += got;
        pa_stream_drop(Input);
    }
    pa_threaded_mainloop_unlock(Loop);
    return frames;
}

void WriteOutput(const int16_t* stereo, int frames) {
    std::unique_lock<std::mutex> lock(DeviceLock);
    if (!OutputWanted) {
        // Let go of before the mixing thread stops (LetGoOfServer): it keeps the clock's pace.
        lock.unlock();
        PaceOneBlock(frames);
        return;
    }
    if (Lost) {
        Retry();
        if (Lost) {
            lock.unlock();
            PaceOneBlock(frames);
            return;
        }
    }
    // The block goes in as the server makes room, in as many pieces as that takes.
    const uint8_t* data = reinterpret_cast<const uint8_t*>(stereo);
    size_t left = static_cast<size_t>(frames) * FrameBytesOut;
    const Clock::time_point end = Clock::now() + WriteTimeout;
    pa_threaded_mainloop_lock(Loop);
    bool working = Working();
    while (working && left > 0) {
        const size_t room = pa_stream_writable_size(Output);
        if (room == size_t(-1)) {
            working = false;
        } else if (room >= FrameBytesOut) {
            const size_t piece = std::min(left, room / FrameBytesOut * FrameBytesOut);
            working = pa_stream_write(Output, data, piece, nullptr, 0, PA_SEEK_RELATIVE) >= 0;
            data += piece;
            left -= piece;
        } else if (Clock::now() >= end) {
            break;  // a server that takes nothing for this long: the rest of the block is dropped
        } else {
            // Room comes as the device plays; the server says when. Wait without DeviceLock, so
            // the program thread's calls get their turn.
            {
                std::lock_guard<std::mutex> wake(WakeLock);
                Woken = false;
            }
            pa_threaded_mainloop_unlock(Loop);
            lock.unlock();
            {
                std::unique_lock<std::mutex> wake(WakeLock);
                Wake.wait_for(wake, std::chrono::milliseconds(20), [] { return Woken; });
            }
            lock.lock();
            if (!OutputWanted || !Loop) return;
            pa_threaded_mainloop_lock(Loop);
            working = Working();
        }
    }
    pa_threaded_mainloop_unlock(Loop);
    if (!working) {
        LoseServer();
        lock.unlock();
        PaceOneBlock(frames);
    }
}

bool DeviceLive() { return Live.load(std::memory_order_relaxed); }

}  // namespace

// Before FSOUND_Close, while the mixing thread still runs: as its close of the output will, which
// then finds nothing more to do.
void LetGoOfServer() { CloseOutput(); }

namespace detail {
const Backend PulseBackend = {true,      OpenOutput, CloseOutput, OpenInput, CloseInput,
                              ReadInput, WriteOutput, DeviceLive};
}

}  // namespace platform::sound
