#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/sound/mixer.h"
#include "platform/sound/sound.h"

// The manual device: what it records comes from ManualFeedInput, what it plays is kept for
// inspection. Its own lock makes it safe to feed while the mixing thread runs; the block count is
// a relaxed atomic, so a test that waits on it gains no ordering with the mixing thread that
// would hide a data race from the thread sanitizer.
namespace platform::sound {

namespace {

std::mutex DeviceLock;
bool OutputPresent = true;
bool InputPresent = true;
bool Gone = false;  // the device went away during the run
std::vector<int16_t> InputQueue;
size_t InputRead = 0;
int16_t LastOutput[BlockFrames * 2];
std::atomic<int64_t> BlocksTaken{0};
std::atomic<bool> RealTime{false};  // ManualRealTimeDevice

bool OpenOutput() {
    std::lock_guard<std::mutex> lock(DeviceLock);
    return OutputPresent;
}

bool OpenInput() {
    std::lock_guard<std::mutex> lock(DeviceLock);
    return InputPresent;
}

void Nothing() {}

bool Live() {
    std::lock_guard<std::mutex> lock(DeviceLock);
    return !Gone;
}

// Delivers at most one block of input a block, as a device recording in real time does.
int ReadInput(int16_t* mono, int maxFrames) {
    std::lock_guard<std::mutex> lock(DeviceLock);
    const size_t frames = std::min({InputQueue.size() - InputRead, size_t(maxFrames), size_t(BlockFrames)});
    if (frames == 0) return 0;
    std::memcpy(mono, InputQueue.data() + InputRead, frames * sizeof(int16_t));
    InputRead += frames;
    if (InputRead == InputQueue.size()) {
        InputQueue.clear();
        InputRead = 0;
    }
    return static_cast<int>(frames);
}

void WriteOutput(const int16_t* stereo, int frames) {
    std::lock_guard<std::mutex> lock(DeviceLock);
    std::memcpy(LastOutput, stereo, std::min(frames, BlockFrames) * 2 * sizeof(int16_t));
    BlocksTaken.fetch_add(1, std::memory_order_relaxed);
}

// With threads the device takes a block every millisecond: faster than real time, so tests run
// many blocks, yet the program thread gets its turns. In real time it takes one a block's time,
// never catching up on blocks it was late for.
void WriteOutputPaced(const int16_t* stereo, int frames) {
    using Clock = std::chrono::steady_clock;
    static Clock::time_point next;  // the mixing thread's alone
    WriteOutput(stereo, frames);
    if (!RealTime.load(std::memory_order_relaxed)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return;
    }
    next = std::max(next, Clock::now()) + std::chrono::microseconds(int64_t(BlockFrames) * 1000000 / MixRate);
    std::this_thread::sleep_until(next);
}

}  // namespace

namespace detail {

const Backend ManualBackend = {false, OpenOutput, Nothing, OpenInput, Nothing, ReadInput, WriteOutput, Live};
const Backend ManualThreadsBackend = {true,      OpenOutput,       Nothing, OpenInput, Nothing,
                                      ReadInput, WriteOutputPaced, Live};

void ResetManualDevice() {
    std::lock_guard<std::mutex> lock(DeviceLock);
    OutputPresent = true;
    InputPresent = true;
    Gone = false;
    InputQueue.clear();
    InputRead = 0;
    std::memset(LastOutput, 0, sizeof LastOutput);
    BlocksTaken.store(0, std::memory_order_relaxed);
    RealTime.store(false, std::memory_order_relaxed);
}

}  // namespace detail

void ManualSetDevices(bool output, bool input) {
    std::lock_guard<std::mutex> lock(DeviceLock);
    OutputPresent = output;
    InputPresent = input;
}

void ManualSetDeviceGone(bool gone) {
    std::lock_guard<std::mutex> lock(DeviceLock);
    Gone = gone;
}

void ManualFeedInput(const int16_t* mono, int frames) {
    if (!mono || frames <= 0) return;
    std::lock_guard<std::mutex> lock(DeviceLock);
    InputQueue.insert(InputQueue.end(), mono, mono + frames);
}

void ManualRealTimeDevice(bool realTime) { RealTime.store(realTime, std::memory_order_relaxed); }

const int16_t* ManualOutput() { return LastOutput; }

int64_t ManualBlocksTaken() { return BlocksTaken.load(std::memory_order_relaxed); }

}  // namespace platform::sound
