#include <sndfile.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "platform/files/files.h"
#include "platform/sound/mixer.h"
#include "platform/sound/sound.h"

// File streams: opened with libsndfile on the program thread, decoded and resampled to 44100 Hz
// stereo by a worker thread (or by ManualPump) into each stream's FIFO, which the mixing thread
// drains.
namespace platform::sound {

namespace detail {

bool FrameFifo::Allocate() {
    if (!data_) data_ = new (std::nothrow) int16_t[Capacity * 2];
    Reset();
    return data_ != nullptr;
}

void FrameFifo::Release() {
    delete[] data_;
    data_ = nullptr;
}

void FrameFifo::Reset() {
    write_.store(0, std::memory_order_relaxed);
    read_.store(0, std::memory_order_relaxed);
}

uint32_t FrameFifo::Space() const {
    return Capacity - (write_.load(std::memory_order_relaxed) - read_.load(std::memory_order_acquire));
}

void FrameFifo::Push(const int16_t* stereo, uint32_t frames) {
    const uint32_t write = write_.load(std::memory_order_relaxed);
    for (uint32_t i = 0; i < frames; ++i) {
        const uint32_t at = (write + i) & (Capacity - 1);
        data_[2 * at] = stereo[2 * i];
        data_[2 * at + 1] = stereo[2 * i + 1];
    }
    write_.store(write + frames, std::memory_order_release);
}

uint32_t FrameFifo::Pop(int16_t* stereo, uint32_t frames) {
    const uint32_t read = read_.load(std::memory_order_relaxed);
    frames = std::min(frames, write_.load(std::memory_order_acquire) - read);
    for (uint32_t i = 0; i < frames; ++i) {
        const uint32_t at = (read + i) & (Capacity - 1);
        stereo[2 * i] = data_[2 * at];
        stereo[2 * i + 1] = data_[2 * at + 1];
    }
    read_.store(read + frames, std::memory_order_release);
    return frames;
}

void Resampler::Start(int inRate, int outRate, int channels) {
    step_ = double(inRate) / outRate;
    phase_ = 0.0;
    started_ = false;
    channels_ = channels;
}

int Resampler::MaxOutput(int inFrames) const { return static_cast<int>(inFrames / step_) + 2; }

int Resampler::Convert(const float* in, int inFrames, float* out) {
    if (inFrames <= 0) return 0;
    const int ch = channels_;
    if (step_ == 1.0) {
        std::memcpy(out, in, sizeof(float) * inFrames * ch);
        return inFrames;
    }
    if (!started_) {
        // The first input frame is where the output starts.
        for (int c = 0; c < ch; ++c) previous_[c] = in[c];
        in += ch;
        --inFrames;
        started_ = true;
    }
    // Frame k of the sequence (previous_, in[0], in[1], ...) sits at position k; output frames
    // are taken every step_ positions from phase_, between the two frames around each.
    int written = 0;
    double p = phase_;
    while (p < inFrames) {
        const int k = static_cast<int>(p);
        const float f = static_cast<float>(p - k);
        for (int c = 0; c < ch; ++c) {
            const float a = k == 0 ? previous_[c] : in[(k - 1) * ch + c];
            const float b = in[k * ch + c];
            out[written * ch + c] = a + (b - a) * f;
        }
        ++written;
        p += step_;
    }
    phase_ = p - inFrames;
    if (inFrames > 0)
        for (int c = 0; c < ch; ++c) previous_[c] = in[(inFrames - 1) * ch + c];
    return written;
}

}  // namespace detail

namespace {

using namespace detail;

constexpr int MaxStreams = 32;
constexpr int MaxFileChannels = 8;
constexpr int ChunkFrames = 4096;  // file frames decoded at a time
constexpr int MinChunk = 256;      // smaller gaps in a FIFO wait for the next round

struct StreamSlot {
    uint32_t generation = 0;  // 0: free; changed under both locks
    SNDFILE* file = nullptr;  // under DecoderLock
    int channels = 0;
    int rate = 0;
    bool fileEnded = false;
    Resampler resampler;
    StreamPlayback playback;
};

StreamSlot Streams[MaxStreams];
uint32_t StreamGeneration = 0;  // program thread

std::thread Worker;
bool WorkerRuns = false;  // under DecoderLock
std::condition_variable WorkerWake;

// Decoding buffers, used under DecoderLock.
float FileFrames[ChunkFrames * MaxFileChannels];
float StereoIn[ChunkFrames * 2];
float StereoOut[(ChunkFrames * 2 + 4) * 2];  // room for 8 kHz files resampled to 44100
int16_t PushFrames[(ChunkFrames * 2 + 4) * 2];

StreamSlot* FindStream(Stream handle) {
    const int32_t h = static_cast<int32_t>(handle);
    const int slot = (h & 0xFF) - 1;
    if (!Initialised() || h <= 0 || slot < 0 || slot >= MaxStreams) return nullptr;
    if (Streams[slot].generation != static_cast<uint32_t>(h) >> 8) return nullptr;
    return &Streams[slot];
}

// Under DecoderLock: decodes into the stream's FIFO until it is full or the file has ended.
void FillStream(StreamSlot& stream) {
    while (!stream.fileEnded) {
        const int space = static_cast<int>(stream.playback.fifo.Space());
        // Input frames whose output surely fits.
        const int64_t fits = static_cast<int64_t>((space - 4) * double(stream.rate) / MixRate);
        const int want = static_cast<int>(std::min<int64_t>(ChunkFrames, fits));
        if (want < MinChunk) return;
        const sf_count_t got = sf_readf_float(stream.file, FileFrames, want);
        if (got <= 0) {
            stream.fileEnded = true;
            stream.playback.ended.store(true, std::memory_order_release);
            return;
        }
        const int n = static_cast<int>(got);
        for (int i = 0; i < n; ++i) {
            const float* frame = FileFrames + i * stream.channels;
            StereoIn[2 * i] = frame[0];
            StereoIn[2 * i + 1] = stream.channels > 1 ? frame[1] : frame[0];
        }
        const int out = stream.resampler.Convert(StereoIn, n, StereoOut);
        for (int i = 0; i < out * 2; ++i) {
            const float v = std::clamp(StereoOut[i] * 32768.0f, -32768.0f, 32767.0f);
            PushFrames[i] = static_cast<int16_t>(v);
        }
        stream.playback.fifo.Push(PushFrames, static_cast<uint32_t>(out));
    }
}

void DecodeAllLocked() {
    for (StreamSlot& stream : Streams)
        if (stream.generation != 0) FillStream(stream);
}

void RunWorker() {
    std::unique_lock<std::mutex> lock(DecoderLock());
    while (WorkerRuns) {
        DecodeAllLocked();
        // A FIFO holds 0.74 s; topping up every 5 ms keeps it far from empty.
        WorkerWake.wait_for(lock, std::chrono::milliseconds(5));
    }
}

// Under DecoderLock: closes the stream's file; the caller has detached it from the mixer.
void CloseFile(StreamSlot& stream) {
    if (stream.file) sf_close(stream.file);
    stream.file = nullptr;
    stream.playback.fifo.Reset();
    stream.playback.ended.store(false, std::memory_order_relaxed);
}

}  // namespace

namespace detail {

bool StartDecoder(bool thread) {
    std::lock_guard<std::mutex> lock(DecoderLock());
    for (StreamSlot& stream : Streams) {
        if (!stream.playback.fifo.Allocate()) {
            for (StreamSlot& s : Streams) s.playback.fifo.Release();
            return false;
        }
    }
    if (thread) {
        WorkerRuns = true;
        Worker = std::thread(RunWorker);
    }
    return true;
}

void StopDecoder() {
    {
        std::lock_guard<std::mutex> lock(DecoderLock());
        WorkerRuns = false;
    }
    WorkerWake.notify_all();
    if (Worker.joinable()) Worker.join();
    std::lock_guard<std::mutex> lock(DecoderLock());
    std::lock_guard<std::mutex> mixer(MixerLock());
    for (StreamSlot& stream : Streams) {
        DetachStream(&stream.playback);
        CloseFile(stream);
        stream.generation = 0;
        stream.playback.fifo.Release();
    }
}

void DecodeStreams() {
    std::lock_guard<std::mutex> lock(DecoderLock());
    DecodeAllLocked();
}

}  // namespace detail

Stream FSOUND_Stream_OpenFile(const char* name, unsigned, int) {
    if (!Initialised() || !name) {
        SetError(Initialised() ? ErrInvalidParam : ErrUninitialized);
        return Stream::None;
    }
    const std::string path = files::Resolve(name);
    struct stat status;
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        SetError(ErrFileNotFound);
        return Stream::None;
    }
    SF_INFO info;
    std::memset(&info, 0, sizeof info);
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        SetError(ErrFileFormat);
        return Stream::None;
    }
    if (info.channels < 1 || info.channels > MaxFileChannels || info.samplerate < 1000 || info.samplerate > 384000) {
        sf_close(file);
        SetError(ErrFileFormat);
        return Stream::None;
    }
    std::unique_lock<std::mutex> lock(DecoderLock());
    StreamSlot* stream = nullptr;
    int slot = 0;
    for (; slot < MaxStreams && !stream; ++slot)
        if (Streams[slot].generation == 0) stream = &Streams[slot];
    if (!stream) {
        lock.unlock();
        sf_close(file);
        SetError(ErrMemory);
        return Stream::None;
    }
    --slot;
    StreamGeneration = StreamGeneration % ((1u << 23) - 1) + 1;
    stream->generation = StreamGeneration;
    stream->file = file;
    stream->channels = info.channels;
    stream->rate = info.samplerate;
    stream->fileEnded = false;
    stream->resampler.Start(info.samplerate, MixRate, 2);
    stream->playback.fifo.Reset();
    stream->playback.ended.store(false, std::memory_order_relaxed);
    FillStream(*stream);  // ready to play at once
    return static_cast<Stream>(static_cast<int32_t>(StreamGeneration << 8 | (slot + 1)));
}

int8_t FSOUND_Stream_Stop(Stream handle) {
    StreamSlot* stream = FindStream(handle);
    if (!stream) {
        SetError(Initialised() ? ErrInvalidParam : ErrUninitialized);
        return -1;
    }
    std::lock_guard<std::mutex> lock(MixerLock());
    DetachStream(&stream->playback);
    return 1;
}

int8_t FSOUND_Stream_Close(Stream handle) {
    StreamSlot* stream = FindStream(handle);
    if (!stream) {
        SetError(Initialised() ? ErrInvalidParam : ErrUninitialized);
        return -1;
    }
    std::lock_guard<std::mutex> lock(DecoderLock());
    {
        std::lock_guard<std::mutex> mixer(MixerLock());
        DetachStream(&stream->playback);
        stream->generation = 0;
    }
    CloseFile(*stream);
    return 1;
}

bool FSOUND_Stream_SetPosition(Stream handle, unsigned frame) {
    StreamSlot* stream = FindStream(handle);
    if (!stream) {
        SetError(Initialised() ? ErrInvalidParam : ErrUninitialized);
        return false;
    }
    std::lock_guard<std::mutex> lock(DecoderLock());
    if (sf_seek(stream->file, frame, SEEK_SET) < 0) {
        SetError(ErrInvalidParam);
        return false;
    }
    {
        // The mixer must not read the FIFO while it is emptied; the decoder is held off already.
        std::lock_guard<std::mutex> mixer(MixerLock());
        stream->playback.fifo.Reset();
        stream->playback.ended.store(false, std::memory_order_relaxed);
    }
    stream->fileEnded = false;
    stream->resampler.Start(stream->rate, MixRate, 2);
    FillStream(*stream);
    return true;
}

int FSOUND_Stream_Play(int channel, Stream handle) {
    StreamSlot* stream = FindStream(handle);
    if (!stream) {
        SetError(Initialised() ? ErrInvalidParam : ErrUninitialized);
        return -1;
    }
    std::lock_guard<std::mutex> lock(MixerLock());
    const int played = AttachStream(channel, &stream->playback);
    if (played < 0) SetError(channel == FreeChannel ? ErrChannelAlloc : ErrInvalidParam);
    return played;
}

}  // namespace platform::sound
