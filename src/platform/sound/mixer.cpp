#include "platform/sound/mixer.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "platform/sound/sound.h"

// Channels, samples, recording and the DSP chain: the same for every device.
namespace platform::sound {

namespace detail {

const Backend* CurrentBackend = &PulseBackend;

std::mutex& MixerLock() {
    static std::mutex lock;
    return lock;
}

// Never destroyed: a stream's reader left behind at the exit may still take it (see decoder.cpp).
std::mutex& DecoderLock() {
    static std::mutex& lock = *new std::mutex;
    return lock;
}

}  // namespace detail

namespace {

using namespace detail;

constexpr int MaxSamples = 16;
constexpr int MaxUnits = 16;
constexpr int FftUnitSlot = MaxUnits;          // the built-in FFT unit's slot number in its handle
constexpr int MaxSampleLength = MixRate * 600;  // ten minutes
constexpr int InputMax = 8 * BlockFrames;       // recorded frames taken per block at most

// Handles carry a slot number and a generation, so a freed or replaced object's handle is stale.
// Generations count on across FSOUND_Close, so handles of an earlier run are stale too.
uint32_t NextGeneration() {
    static uint32_t generation = 0;
    generation = generation % ((1u << 23) - 1) + 1;  // 1 .. 2^23 - 1: the handle stays positive
    return generation;
}
int32_t MakeHandle(int slot, uint32_t generation) { return static_cast<int32_t>(generation << 8 | (slot + 1)); }
int HandleSlot(int32_t handle) { return (handle & 0xFF) - 1; }
uint32_t HandleGeneration(int32_t handle) { return static_cast<uint32_t>(handle) >> 8; }

struct SampleSlot {
    uint32_t generation = 0;  // 0: free
    int16_t* data = nullptr;  // mono frames
    int length = 0;
    int loopStart = 0;
    int loopEnd = 0;          // exclusive
    bool loop = false;
    int volume = 255;
    int pan = 128;
};

struct Channel {
    int sample = -1;                   // sample slot played, or -1
    StreamPlayback* stream = nullptr;  // stream played, or null
    int position = 0;                  // next frame of the sample
    int64_t followFrame = 0;           // next recorded frame, while the sample records
    bool following = false;
    int volume = 255;
    int pan = 128;
    std::atomic<bool> playing{false};  // read without the lock by FSOUND_IsPlaying
};

struct Unit {
    uint32_t generation = 0;  // 0: free
    DspCallback callback = nullptr;
    int priority = 0;
    void* userData = nullptr;
    bool active = false;
};

struct Recording {
    int sample = -1;    // slot being recorded into, or -1
    bool loop = false;
    int64_t frames = 0;  // frames recorded since the start
};

// Program thread only.
bool Started = false;
bool InputOpen = false;  // the input device, open from FSOUND_Record_StartSample to its stop
int LastError = ErrNone;
ThreadNotMade InitFailure;  // why the last FSOUND_Init failed, when a thread was the reason
int DriverChoice = -1;
int OutputChoice = 0;
uint32_t FftGeneration = 0;

// Read by DSP callbacks on the mixing thread.
std::atomic<int> MixerType{0};
std::atomic<int> MasterVolume{255};

// Changed under MixerLock; the mixing thread reads them under it.
SampleSlot Samples[MaxSamples];
Channel Channels[MaxChannels];
int ChannelCount = 0;
Unit Units[MaxUnits];
int UnitOrder[MaxUnits];  // active or not, by priority, then by age
int UnitOrderCount = 0;
bool FftActive = false;
Recording Record;

// The mixing thread.
std::thread MixingThread;
std::atomic<bool> MixingRuns{false};

// Block buffers, used under MixerLock by whichever thread mixes.
int32_t Accumulator[BlockFrames * 2];
int16_t DryMix[BlockFrames * 2];
int16_t Chain[BlockFrames * 2];
int16_t StreamFrames[BlockFrames * 2];

SampleSlot* FindSample(Sample handle) {
    const int32_t h = static_cast<int32_t>(handle);
    const int slot = HandleSlot(h);
    if (!Started || h <= 0 || slot < 0 || slot >= MaxSamples) return nullptr;
    if (Samples[slot].generation != HandleGeneration(h)) return nullptr;
    return &Samples[slot];
}

int FindUnit(DspUnit handle) {
    const int32_t h = static_cast<int32_t>(handle);
    const int slot = HandleSlot(h);
    if (!Started || h <= 0) return -1;
    if (slot == FftUnitSlot) return HandleGeneration(h) == FftGeneration ? FftUnitSlot : -1;
    if (slot < 0 || slot >= MaxUnits || Units[slot].generation != HandleGeneration(h)) return -1;
    return slot;
}

bool ValidChannel(int channel) { return Started && channel >= 0 && channel < ChannelCount; }

void StopChannel(Channel& channel) {
    channel.sample = -1;
    channel.stream = nullptr;
    channel.following = false;
    channel.playing.store(false, std::memory_order_relaxed);
}

// Under MixerLock: the units by priority; equal priorities keep their order of creation, which
// the ascending generations give.
void SortUnits() {
    UnitOrderCount = 0;
    for (int i = 0; i < MaxUnits; ++i)
        if (Units[i].generation != 0) UnitOrder[UnitOrderCount++] = i;
    std::stable_sort(UnitOrder, UnitOrder + UnitOrderCount, [](int a, int b) {
        if (Units[a].priority != Units[b].priority) return Units[a].priority < Units[b].priority;
        return Units[a].generation < Units[b].generation;
    });
}

// Gains in 1/65536: the channel's volume, and a balance pan that keeps the centre at full level
// on both sides, so a centred mono sample passes unchanged. The master volume comes after the
// analysis, so it never reaches these.
void ChannelGains(const Channel& channel, int32_t* left, int32_t* right) {
    const int64_t volume = int64_t(channel.volume) * 255;  // 0..65025
    const int64_t panLeft = channel.pan <= 128 ? 256 : int64_t(255 - channel.pan) * 256 / 127;
    const int64_t panRight = channel.pan >= 128 ? 256 : int64_t(channel.pan) * 2;
    *left = static_cast<int32_t>(volume * panLeft * 65536 / (65025 * 256));
    *right = static_cast<int32_t>(volume * panRight * 65536 / (65025 * 256));
}

void RecordInput(const int16_t* input, int frames) {
    if (Record.sample < 0) return;
    SampleSlot& sample = Samples[Record.sample];
    for (int i = 0; i < frames; ++i) {
        if (!Record.loop && Record.frames >= sample.length) {
            Record.sample = -1;  // a one-shot recording stops at the sample's end
            return;
        }
        sample.data[Record.frames % sample.length] = input[i];
        ++Record.frames;
    }
}

void MixSample(Channel& channel, int32_t gainLeft, int32_t gainRight) {
    const SampleSlot& sample = Samples[channel.sample];
    if (Record.sample == channel.sample) {
        // The sample is being recorded: play the newest recorded block. The read position keeps
        // step with the mixer and is set back one block behind the recording whenever it would
        // read frames not yet recorded or already overwritten.
        const int64_t lag = Record.frames - channel.followFrame;
        // More than two blocks behind (input arrived in a burst) it jumps to the newest block too,
        // so the input stays live: what is heard and analysed never lags by more than that.
        if (!channel.following || lag < BlockFrames || lag > std::min<int64_t>(2 * BlockFrames, sample.length))
            channel.followFrame = Record.frames - BlockFrames;
        channel.following = true;
        for (int i = 0; i < BlockFrames; ++i) {
            const int64_t frame = channel.followFrame + i;
            const int32_t s = frame < 0 ? 0 : sample.data[frame % sample.length];
            Accumulator[2 * i] += (s * gainLeft) >> 16;
            Accumulator[2 * i + 1] += (s * gainRight) >> 16;
        }
        channel.followFrame += BlockFrames;
        return;
    }
    channel.following = false;
    for (int i = 0; i < BlockFrames; ++i) {
        if (sample.loop && channel.position >= sample.loopEnd) channel.position = sample.loopStart;
        if (channel.position >= sample.length) {
            StopChannel(channel);
            return;
        }
        const int32_t s = sample.data[channel.position++];
        Accumulator[2 * i] += (s * gainLeft) >> 16;
        Accumulator[2 * i + 1] += (s * gainRight) >> 16;
    }
}

void MixStream(Channel& channel, int32_t gainLeft, int32_t gainRight) {
    StreamPlayback& stream = *channel.stream;
    if (!stream.ready.load(std::memory_order_acquire)) return;  // the decoder's first fill is due
    uint32_t frames = stream.fifo.Pop(StreamFrames, BlockFrames);
    bool finished = false;
    if (frames < BlockFrames && stream.ended.load(std::memory_order_acquire)) {
        // Everything pushed before the end mark is visible now; what is left is the file's tail.
        frames += stream.fifo.Pop(StreamFrames + 2 * frames, BlockFrames - frames);
        finished = frames < BlockFrames;
    }
    // Frames missing without the end mark are a late decoder: they stay silent.
    for (uint32_t i = 0; i < frames; ++i) {
        Accumulator[2 * i] += (StreamFrames[2 * i] * gainLeft) >> 16;
        Accumulator[2 * i + 1] += (StreamFrames[2 * i + 1] * gainRight) >> 16;
    }
    if (finished) StopChannel(channel);
}

// Under MixerLock: one block from the recorded input to the buffer for the device. While the
// device is gone (`live` false) nothing plays or records and the units and the spectrum see
// silence; channels keep their places and go on when it is back.
void MixOneBlock(const int16_t* input, int inputFrames, int16_t* out, bool live) {
    if (live) RecordInput(input, inputFrames);
    std::memset(Accumulator, 0, sizeof Accumulator);
    for (int c = 0; c < ChannelCount && live; ++c) {
        Channel& channel = Channels[c];
        if (!channel.playing.load(std::memory_order_relaxed)) continue;
        int32_t left, right;
        ChannelGains(channel, &left, &right);
        if (channel.sample >= 0) MixSample(channel, left, right);
        else if (channel.stream) MixStream(channel, left, right);
    }
    for (int i = 0; i < BlockFrames * 2; ++i) Chain[i] = static_cast<int16_t>(std::clamp(Accumulator[i], -32768, 32767));
    std::memcpy(DryMix, Chain, sizeof Chain);
    void* buffer = Chain;
    for (int k = 0; k < UnitOrderCount; ++k) {
        const Unit& unit = Units[UnitOrder[k]];
        if (!unit.active) continue;
        if (void* next = unit.callback(DryMix, buffer, BlockFrames, unit.userData)) buffer = next;
    }
    const int16_t* result = static_cast<const int16_t*>(buffer);
    if (FftActive) PushSpectrumSamples(result, BlockFrames);
    // The master volume scales only what is heard: the units (the sample tap) and the spectrum
    // above always see the unscaled mix.
    const int master = MasterVolume.load(std::memory_order_relaxed);
    if (master == 255) {
        std::memcpy(out, result, sizeof Chain);
    } else {
        for (int i = 0; i < BlockFrames * 2; ++i) out[i] = static_cast<int16_t>(result[i] * master / 255);
    }
}

void RunMixingThread() {
    int16_t* input = new int16_t[InputMax];
    int16_t* output = new int16_t[BlockFrames * 2];
    while (MixingRuns.load(std::memory_order_acquire)) {
        {
            std::lock_guard<std::mutex> lock(MixerLock());
            const int frames = CurrentBackend->readInput(input, InputMax);
            MixOneBlock(input, frames, output, CurrentBackend->deviceLive());
        }
        CurrentBackend->writeOutput(output, BlockFrames);
    }
    delete[] input;
    delete[] output;
}

// A process that ends through exit() while the library runs (a toolkit's fatal error, any path
// that leaves main without FSOUND_Close) stops and joins the mixing thread first:
// a std::thread still running when the statics are destroyed ends the process with an abort.
void CloseAtExit() { FSOUND_Close(); }

void StopRecording() {
    {
        std::lock_guard<std::mutex> lock(MixerLock());
        Record.sample = -1;
    }
    if (InputOpen) CurrentBackend->closeInput();
    InputOpen = false;
}

// Under MixerLock: stops the channels playing a sample slot and a recording into it.
void ReleaseSampleSlot(int slot) {
    if (Record.sample == slot) Record.sample = -1;
    for (Channel& channel : Channels)
        if (channel.sample == slot) StopChannel(channel);
    Samples[slot] = SampleSlot{};
}

}  // namespace

namespace detail {

bool Initialised() { return Started; }
void SetError(int error) { LastError = error; }

void NoteThreadNotMade(const char* thread, int error) {
    if (!InitFailure.thread) InitFailure = ThreadNotMade{thread, error};
}

int AttachStream(int channel, StreamPlayback* stream) {
    DetachStream(stream);
    if (channel == FreeChannel) {
        for (int c = 0; c < ChannelCount && channel == FreeChannel; ++c)
            if (!Channels[c].playing.load(std::memory_order_relaxed)) channel = c;
        if (channel == FreeChannel) return -1;
    }
    if (channel < 0 || channel >= ChannelCount) return -1;
    Channel& target = Channels[channel];
    StopChannel(target);
    target.stream = stream;
    target.volume = 255;
    target.pan = 128;
    target.playing.store(true, std::memory_order_relaxed);
    return channel;
}

void DetachStream(StreamPlayback* stream) {
    for (Channel& channel : Channels)
        if (channel.stream == stream) StopChannel(channel);
}

}  // namespace detail

float FSOUND_GetVersion() { return 3.6f; }

bool FSOUND_SetMixer(int mixer) {
    if (Started) {
        LastError = ErrBusy;
        return false;
    }
    if (mixer == FloatMixer) {
        LastError = ErrInvalidParam;
        return false;
    }
    MixerType.store(mixer, std::memory_order_relaxed);
    return true;
}

int FSOUND_GetMixer() { return MixerType.load(std::memory_order_relaxed); }

bool FSOUND_SetDriver(int driver) {
    if (Started) {
        LastError = ErrBusy;
        return false;
    }
    DriverChoice = driver;
    return true;
}

bool FSOUND_SetOutput(int output) {
    if (Started) {
        LastError = ErrBusy;
        return false;
    }
    OutputChoice = output;
    return true;
}

bool FSOUND_Init(int mixRate, int maxChannels, unsigned) {
    if (Started) {
        LastError = ErrBusy;
        return false;
    }
    if (mixRate != MixRate || maxChannels < 1 || maxChannels > MaxChannels) {
        LastError = ErrInvalidParam;
        return false;
    }
    InitFailure = ThreadNotMade{};
    if (!StartSpectrum()) {
        LastError = ErrMemory;
        return false;
    }
    if (!CurrentBackend->openOutput()) {
        StopSpectrum();
        LastError = ErrInit;
        return false;
    }
    StartDecoder(CurrentBackend->threaded);
    {
        std::lock_guard<std::mutex> lock(MixerLock());
        ChannelCount = maxChannels;
        for (Channel& channel : Channels) StopChannel(channel);
        FftActive = false;
        Record = Recording{};
        UnitOrderCount = 0;
    }
    FftGeneration = NextGeneration();
    Started = true;
    LastError = ErrNone;
    if (CurrentBackend->threaded) {
        MixingRuns.store(true, std::memory_order_release);
        try {
            MixingThread = std::thread(RunMixingThread);
        } catch (const std::system_error& error) {
            // Everything started above stops again, with no mixing thread to join.
            MixingRuns.store(false, std::memory_order_release);
            FSOUND_Close();
            NoteThreadNotMade("the thread that mixes the sound", error.code().value());
            LastError = ErrMemory;
            return false;
        }
    }
    // Registered once, after the locks and threads it uses exist, so it runs before they go.
    static const bool closesAtExit = std::atexit(CloseAtExit) == 0;
    (void)closesAtExit;
    return true;
}

void FSOUND_Close() {
    if (!Started) return;
    if (MixingThread.joinable()) {
        MixingRuns.store(false, std::memory_order_release);
        MixingThread.join();
    }
    StopRecording();
    StopDecoder();
    {
        std::lock_guard<std::mutex> lock(MixerLock());
        for (int slot = 0; slot < MaxSamples; ++slot) {
            delete[] Samples[slot].data;
            ReleaseSampleSlot(slot);
        }
        for (Unit& unit : Units) unit = Unit{};
        UnitOrderCount = 0;
        for (Channel& channel : Channels) StopChannel(channel);
        ChannelCount = 0;
        FftActive = false;
    }
    CurrentBackend->closeOutput();
    StopSpectrum();
    FftGeneration = 0;
    Started = false;
}

int FSOUND_GetError() { return LastError; }

ThreadNotMade InitThreadNotMade() { return InitFailure; }

Sample FSOUND_Sample_Alloc(int index, int length, unsigned mode, int defaultFrequency, int defaultVolume,
                           int defaultPan, int) {
    if (!Started) {
        LastError = ErrUninitialized;
        return Sample::None;
    }
    // Only what the programs record into: 16-bit mono at the mixing rate.
    constexpr unsigned Mode8Bits = 0x08, ModeStereo = 0x40;
    const bool supported =
        (mode & Mode16Bits) != 0 && (mode & (Mode8Bits | ModeStereo)) == 0 && defaultFrequency == MixRate;
    if (!supported || length < 1 || length > MaxSampleLength || index < -1 || index >= MaxSamples) {
        LastError = ErrInvalidParam;
        return Sample::None;
    }
    int slot = index;
    if (slot == -1) {
        for (int s = 0; s < MaxSamples && slot == -1; ++s)
            if (Samples[s].generation == 0) slot = s;
        if (slot == -1) {
            LastError = ErrMemory;
            return Sample::None;
        }
    }
    int16_t* data = new (std::nothrow) int16_t[length]();
    if (!data) {
        LastError = ErrMemory;
        return Sample::None;
    }
    int16_t* old;
    const uint32_t generation = NextGeneration();
    {
        std::lock_guard<std::mutex> lock(MixerLock());
        old = Samples[slot].data;
        ReleaseSampleSlot(slot);
        SampleSlot& sample = Samples[slot];
        sample.generation = generation;
        sample.data = data;
        sample.length = length;
        sample.loopStart = 0;
        sample.loopEnd = length;
        sample.loop = (mode & LoopNormal) != 0;
        sample.volume = std::clamp(defaultVolume, 0, 255);
        sample.pan = std::clamp(defaultPan, 0, 255);
    }
    delete[] old;
    return static_cast<Sample>(MakeHandle(slot, generation));
}

bool FSOUND_Sample_SetLoopPoints(Sample handle, int loopStart, int loopEnd) {
    SampleSlot* sample = FindSample(handle);
    // The end is exclusive; one past the sample is taken as its end.
    if (sample) loopEnd = std::min(loopEnd, sample->length);
    if (!sample || loopStart < 0 || loopStart >= loopEnd) {
        LastError = Started ? ErrInvalidParam : ErrUninitialized;
        return false;
    }
    std::lock_guard<std::mutex> lock(MixerLock());
    sample->loopStart = loopStart;
    sample->loopEnd = loopEnd;
    return true;
}

bool FSOUND_Sample_SetMode(Sample handle, unsigned mode) {
    SampleSlot* sample = FindSample(handle);
    if (!sample || (mode != LoopOff && mode != LoopNormal)) {
        LastError = Started ? ErrInvalidParam : ErrUninitialized;
        return false;
    }
    std::lock_guard<std::mutex> lock(MixerLock());
    sample->loop = mode == LoopNormal;
    return true;
}

bool FSOUND_Record_StartSample(Sample handle, bool loop) {
    SampleSlot* sample = FindSample(handle);
    if (!sample) {
        LastError = Started ? ErrInvalidParam : ErrUninitialized;
        return false;
    }
    StopRecording();
    if (!CurrentBackend->openInput()) {
        LastError = ErrRecord;
        return false;
    }
    InputOpen = true;
    std::lock_guard<std::mutex> lock(MixerLock());
    Record.sample = static_cast<int>(sample - Samples);
    Record.loop = loop;
    Record.frames = 0;
    return true;
}

bool FSOUND_Record_Stop() {
    if (!Started) {
        LastError = ErrUninitialized;
        return false;
    }
    StopRecording();
    return true;
}

int FSOUND_PlaySound(int channel, Sample handle) {
    SampleSlot* sample = FindSample(handle);
    if (!sample || (channel != FreeChannel && !ValidChannel(channel))) {
        LastError = Started ? ErrInvalidParam : ErrUninitialized;
        return -1;
    }
    std::lock_guard<std::mutex> lock(MixerLock());
    if (channel == FreeChannel) {
        for (int c = 0; c < ChannelCount && channel == FreeChannel; ++c)
            if (!Channels[c].playing.load(std::memory_order_relaxed)) channel = c;
        if (channel == FreeChannel) {
            LastError = ErrChannelAlloc;
            return -1;
        }
    }
    Channel& target = Channels[channel];
    StopChannel(target);
    target.sample = static_cast<int>(sample - Samples);
    target.position = 0;
    target.volume = sample->volume;
    target.pan = sample->pan;
    target.playing.store(true, std::memory_order_relaxed);
    return channel;
}

bool FSOUND_StopSound(int channel) {
    if (!ValidChannel(channel)) {
        LastError = Started ? ErrInvalidParam : ErrUninitialized;
        return false;
    }
    std::lock_guard<std::mutex> lock(MixerLock());
    StopChannel(Channels[channel]);
    return true;
}

bool FSOUND_IsPlaying(int channel) {
    if (Started) RetryReaders();
    return ValidChannel(channel) && Channels[channel].playing.load(std::memory_order_relaxed);
}

void FSOUND_SetSFXMasterVolume(int volume) { MasterVolume.store(std::clamp(volume, 0, 255), std::memory_order_relaxed); }

DspUnit FSOUND_DSP_Create(DspCallback callback, int priority, void* userData) {
    if (!Started || !callback) {
        LastError = Started ? ErrInvalidParam : ErrUninitialized;
        return DspUnit::None;
    }
    int slot = -1;
    for (int s = 0; s < MaxUnits && slot == -1; ++s)
        if (Units[s].generation == 0) slot = s;
    if (slot == -1) {
        LastError = ErrMemory;
        return DspUnit::None;
    }
    const uint32_t generation = NextGeneration();
    std::lock_guard<std::mutex> lock(MixerLock());
    Units[slot] = Unit{generation, callback, priority, userData, false};
    SortUnits();
    return static_cast<DspUnit>(MakeHandle(slot, generation));
}

bool FSOUND_DSP_SetActive(DspUnit handle, bool active) {
    const int slot = FindUnit(handle);
    if (slot < 0) {
        LastError = Started ? ErrInvalidParam : ErrUninitialized;
        return false;
    }
    std::lock_guard<std::mutex> lock(MixerLock());
    if (slot == FftUnitSlot) {
        if (active && !FftActive) ClearSpectrumHistory();
        FftActive = active;
    } else {
        Units[slot].active = active;
    }
    return true;
}

void FSOUND_DSP_Free(DspUnit handle) {
    const int slot = FindUnit(handle);
    if (slot < 0 || slot == FftUnitSlot) {
        LastError = Started ? ErrInvalidParam : ErrUninitialized;
        return;
    }
    // Taking the lock waits for the block being mixed, and with it for the unit's callback.
    std::lock_guard<std::mutex> lock(MixerLock());
    Units[slot] = Unit{};
    SortUnits();
}

DspUnit FSOUND_DSP_GetFFTUnit() {
    if (!Started) {
        LastError = ErrUninitialized;
        return DspUnit::None;
    }
    return static_cast<DspUnit>(MakeHandle(FftUnitSlot, FftGeneration));
}

const float* FSOUND_DSP_GetSpectrum() {
    if (Started) RetryReaders();
    if (!Started || !FftActive) return nullptr;
    return ComputeSpectrum();
}

int FSOUND_DSP_GetBufferLength() { return BlockFrames; }
int FSOUND_DSP_GetBufferLengthTotal() { return BlockFrames * RingBlocks; }

void UseReal() {
    FSOUND_Close();
    CurrentBackend = &PulseBackend;
    ManualSetSpectrum(nullptr);
    ManualSetStorageWait(0);
    ManualRefuseThreads(false);
    ManualFailBuffers(0);
    ManualHoldReaders(false);
}

void UseManual(bool threads) {
    FSOUND_Close();
    CurrentBackend = threads ? &ManualThreadsBackend : &ManualBackend;
    ResetManualDevice();
    ManualSetSpectrum(nullptr);
    ManualSetStorageWait(0);
    ManualRefuseThreads(false);
    ManualFailBuffers(0);
    ManualHoldReaders(false);
    MasterVolume.store(255, std::memory_order_relaxed);
    MixerType.store(0, std::memory_order_relaxed);
    LastError = ErrNone;
}

void ManualPump(int blocks) {
    if (!Started || CurrentBackend != &ManualBackend) return;
    static int16_t input[InputMax];
    static int16_t output[BlockFrames * 2];
    for (int b = 0; b < blocks; ++b) {
        DecodeStreams();
        {
            std::lock_guard<std::mutex> lock(MixerLock());
            const int frames = CurrentBackend->readInput(input, InputMax);
            MixOneBlock(input, frames, output, CurrentBackend->deviceLive());
        }
        CurrentBackend->writeOutput(output, BlockFrames);
    }
}

}  // namespace platform::sound
