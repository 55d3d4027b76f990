#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include "platform/files/files.h"
#include "platform/sound/mixer.h"
#include "platform/sound/sound.h"

// File streams: opened with libsndfile (the header only) on the program thread, or for an open in
// the background on the worker thread, so that a file that takes long to be refused (random bytes
// the decoder probes at length) never holds the program thread; then decoded and resampled to 44100 Hz stereo by a worker thread (or by
// ManualPump) into each stream's FIFO, which the mixing thread drains. The first fill after an
// open or a seek is the worker's too, so opening, rewinding and playing cost the program thread
// no decoding.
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

bool Resampler::Start(int inRate) {
    Stop();
    rate_ = inRate;
    if (inRate == MixRate) return true;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (swr_alloc_set_opts2(&swr_, &stereo, AV_SAMPLE_FMT_FLT, MixRate, &stereo, AV_SAMPLE_FMT_FLT, inRate, 0,
                            nullptr) < 0 ||
        swr_init(swr_) < 0) {
        Stop();
        return false;
    }
    return true;
}

void Resampler::Stop() {
    swr_free(&swr_);  // sets it to null
    rate_ = MixRate;
}

int Resampler::MaxOutput(int inFrames) const {
    if (!swr_) return inFrames;
    return std::max(0, swr_get_out_samples(swr_, inFrames));
}

int Resampler::Convert(const float* in, int inFrames, float* out, int outCapacity) {
    if (!swr_) {
        const int frames = in ? std::min(inFrames, outCapacity) : 0;
        if (frames > 0) std::memcpy(out, in, sizeof(float) * 2 * frames);
        return frames;
    }
    uint8_t* outPlanes[1] = {reinterpret_cast<uint8_t*>(out)};
    const uint8_t* inPlanes[1] = {reinterpret_cast<const uint8_t*>(in)};
    const int converted = swr_convert(swr_, outPlanes, outCapacity, in ? inPlanes : nullptr, in ? inFrames : 0);
    return std::max(0, converted);
}

}  // namespace detail

namespace {

using namespace detail;

constexpr int MaxStreams = 32;
constexpr int MaxFileChannels = 8;
constexpr int MinFileRate = 1000, MaxFileRate = 384000;  // Hz
constexpr int ChunkFrames = 4096;  // file frames decoded at a time
constexpr int MinChunk = 256;      // smaller gaps in a FIFO wait for the next round

// Where a stream's open stands; under DecoderLock.
enum class OpenState : uint8_t { Open, Waiting, Probing, Failed };

// What stat said of a file when it was opened: a file changed since is another file.
struct FileStamp {
    int64_t size = 0;
    int64_t modified = 0;  // ns since the epoch
    bool operator==(const FileStamp&) const = default;
};

struct StreamSlot {
    uint32_t generation = 0;  // 0: free; changed under both locks
    SNDFILE* file = nullptr;  // under DecoderLock; null until open
    OpenState open = OpenState::Open;  // under DecoderLock
    // An open in the background, under DecoderLock: the resolved path, its stamp, and once it
    // failed, the reason.
    std::string path;
    FileStamp stamp;
    std::string failure;
    int channels = 0;
    int rate = 0;
    bool fileEnded = false;
    bool starting = false;  // opened or sought: the worker starts the converter, then fills
    Resampler resampler;
    StreamPlayback playback;
};

StreamSlot Streams[MaxStreams];
uint32_t StreamGeneration = 0;  // program thread

std::thread Worker;
bool WorkerRuns = false;  // under DecoderLock
std::condition_variable WorkerWake;

// Decoding buffers, used under DecoderLock.
constexpr int OutFrames = 2 * ChunkFrames;
float FileFrames[ChunkFrames * MaxFileChannels];
float StereoIn[ChunkFrames * 2];
float StereoOut[OutFrames * 2];
int16_t PushFrames[OutFrames * 2];

StreamSlot* FindStream(Stream handle) {
    const int32_t h = static_cast<int32_t>(handle);
    const int slot = (h & 0xFF) - 1;
    if (!Initialised() || h <= 0 || slot < 0 || slot >= MaxStreams) return nullptr;
    if (Streams[slot].generation != static_cast<uint32_t>(h) >> 8) return nullptr;
    return &Streams[slot];
}

void Push(StreamSlot& stream, int frames) {
    for (int i = 0; i < frames * 2; ++i) {
        const float v = std::clamp(StereoOut[i] * 32768.0f, -32768.0f, 32767.0f);
        PushFrames[i] = static_cast<int16_t>(v);
    }
    stream.playback.fifo.Push(PushFrames, static_cast<uint32_t>(frames));
}

// Under DecoderLock: decodes up to `chunks` chunks into the stream's FIFO, stopping early when
// it is full or the file has ended. True when it decoded anything.
bool FillStream(StreamSlot& stream, int chunks) {
    if (stream.starting) {
        stream.starting = false;
        if (!stream.resampler.Start(stream.rate)) {
            // No converter (out of memory): the stream plays as an empty file.
            stream.fileEnded = true;
            stream.playback.ended.store(true, std::memory_order_release);
        }
    }
    bool decoded = false;
    for (int chunk = 0; chunk < chunks && !stream.fileEnded; ++chunk) {
        const int space = static_cast<int>(std::min<uint32_t>(stream.playback.fifo.Space(), OutFrames));
        // Input frames whose output surely fits, by the converter's own bound.
        int want = static_cast<int>(std::min<int64_t>(ChunkFrames, int64_t(space) * stream.rate / MixRate));
        while (want >= MinChunk && stream.resampler.MaxOutput(want) > space) want /= 2;
        if (want < MinChunk) break;
        const sf_count_t got = sf_readf_float(stream.file, FileFrames, want);
        if (got <= 0) {
            // The end: what the converter's filter still holds goes out first.
            if (stream.resampler.MaxOutput(0) > space) break;
            Push(stream, stream.resampler.Convert(nullptr, 0, StereoOut, space));
            stream.fileEnded = true;
            stream.playback.ended.store(true, std::memory_order_release);
            break;
        }
        const int n = static_cast<int>(got);
        for (int i = 0; i < n; ++i) {
            const float* frame = FileFrames + i * stream.channels;
            StereoIn[2 * i] = frame[0];
            StereoIn[2 * i + 1] = stream.channels > 1 ? frame[1] : frame[0];
        }
        Push(stream, stream.resampler.Convert(StereoIn, n, StereoOut, space));
        decoded = true;
    }
    return decoded;
}

// Under DecoderLock: fills every FIFO. The worker passes `lock` and lets go of it between
// rounds of one chunk a stream, so the program thread never waits long for it.
void DecodeAll(std::unique_lock<std::mutex>* lock) {
    bool more = true;
    while (more) {
        more = false;
        for (StreamSlot& stream : Streams) {
            if (stream.generation == 0 || !stream.file) continue;
            if (FillStream(stream, lock ? 1 : 1 << 20)) more = lock != nullptr;
            stream.playback.ready.store(true, std::memory_order_release);
        }
        if (more) {
            lock->unlock();
            lock->lock();
        }
    }
}

// Opens the file's header and checks that it plays: the file with `info`, or null with the reason.
// Reads the file, so for a file of random bytes it may take long: no lock is held.
SNDFILE* ProbeFile(const std::string& path, SF_INFO& info, std::string& reason) {
    std::memset(&info, 0, sizeof info);
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        reason = "not a sound file the decoder can read";
        return nullptr;
    }
    if (info.channels < 1 || info.channels > MaxFileChannels || info.samplerate < MinFileRate ||
        info.samplerate > MaxFileRate) {
        sf_close(file);
        char text[160];
        std::snprintf(text, sizeof text, "it has %d channel%s at %d Hz; only 1 to %d channels at %d to %d Hz play",
                      info.channels, info.channels == 1 ? "" : "s", info.samplerate, MaxFileChannels, MinFileRate,
                      MaxFileRate);
        reason = text;
        return nullptr;
    }
    return file;
}

// Under `lock` (DecoderLock): probes every stream waiting to be opened, letting go of the lock
// while each file is read. A stream closed meanwhile loses its file at once.
void ProbeWaiting(std::unique_lock<std::mutex>& lock) {
    for (StreamSlot& stream : Streams) {
        if (stream.generation == 0 || stream.open != OpenState::Waiting) continue;
        stream.open = OpenState::Probing;
        const uint32_t generation = stream.generation;
        const std::string path = stream.path;
        lock.unlock();
        SF_INFO info;
        std::string reason;
        SNDFILE* file = ProbeFile(path, info, reason);
        lock.lock();
        if (stream.generation != generation || stream.open != OpenState::Probing) {
            if (file) sf_close(file);
            continue;
        }
        if (!file) {
            stream.open = OpenState::Failed;
            stream.failure = reason;
            continue;
        }
        stream.file = file;
        stream.channels = info.channels;
        stream.rate = info.samplerate;
        stream.fileEnded = false;
        stream.starting = true;
        stream.open = OpenState::Open;
    }
}

void RunWorker() {
    std::unique_lock<std::mutex> lock(DecoderLock());
    while (WorkerRuns) {
        ProbeWaiting(lock);
        DecodeAll(&lock);
        // A FIFO holds 0.74 s; topping up every 5 ms keeps it far from empty. An open or a seek
        // wakes the worker at once.
        WorkerWake.wait_for(lock, std::chrono::milliseconds(5));
    }
}

// The files that would not play since FSOUND_Init, by resolved path, with the stamp they had and
// the reason. The music player tries its folder again after every track: an unchanged file on the
// list is refused without being read again, so neither the decoder library's own complaint nor
// ours comes twice. Program thread.
struct UnplayableFile {
    std::string path;
    FileStamp stamp;
    std::string reason;
};
std::vector<UnplayableFile> UnplayableFiles;

UnplayableFile* FindUnplayable(const std::string& path) {
    for (UnplayableFile& file : UnplayableFiles)
        if (file.path == path) return &file;
    return nullptr;
}

// Remembers the file and says on standard error why it gives no stream, unless that was said
// already for it (a file changed but failing for the same reason is not named again). The
// decoder library may print a line of its own, which names no file.
void ReportUnplayable(const std::string& path, const FileStamp& stamp, const std::string& reason) {
    UnplayableFile* known = FindUnplayable(path);
    if (known) {
        known->stamp = stamp;
        if (known->reason == reason) return;
        known->reason = reason;
    } else {
        UnplayableFiles.push_back({path, stamp, reason});
    }
    std::fprintf(stderr, "Could not play %s: %s\n", path.c_str(), reason.c_str());
}

// Under DecoderLock: closes the stream's file; the caller has detached it from the mixer.
void CloseFile(StreamSlot& stream) {
    if (stream.file) sf_close(stream.file);
    stream.file = nullptr;
    stream.open = OpenState::Open;
    stream.resampler.Stop();
    stream.playback.fifo.Reset();
    stream.playback.ended.store(false, std::memory_order_relaxed);
    stream.playback.ready.store(false, std::memory_order_relaxed);
}

}  // namespace

namespace detail {

bool StartDecoder(bool thread) {
    UnplayableFiles.clear();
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
    std::unique_lock<std::mutex> lock(DecoderLock());
    ProbeWaiting(lock);
    DecodeAll(nullptr);
}

}  // namespace detail

namespace {

// Program thread: what stat and access tell of the file before it is read. None when it may be
// read; else the error, with the reason it gives no stream (empty for a missing file).
Error CheckFile(const std::string& path, FileStamp& stamp, std::string& reason) {
    struct stat status;
    if (::stat(path.c_str(), &status) != 0) return ErrFileNotFound;
    stamp = {int64_t(status.st_size), int64_t(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec};
    const UnplayableFile* known = FindUnplayable(path);
    if (known && known->stamp == stamp) return ErrFileFormat;  // named already
    if (S_ISDIR(status.st_mode)) reason = "it is a folder";
    else if (!S_ISREG(status.st_mode)) reason = "it is not a regular file";
    else if (::access(path.c_str(), R_OK) != 0) reason = std::strerror(errno);
    else if (status.st_size == 0) reason = "it is empty";
    else return ErrNone;
    ReportUnplayable(path, stamp, reason);
    return ErrFileFormat;
}

}  // namespace

Stream FSOUND_Stream_OpenFile(const char* name, unsigned mode, int) {
    if (!Initialised() || !name) {
        SetError(Initialised() ? ErrInvalidParam : ErrUninitialized);
        return Stream::None;
    }
    const std::string path = files::Resolve(name);
    FileStamp stamp;
    std::string reason;
    if (const Error refused = CheckFile(path, stamp, reason)) {
        SetError(refused);
        return Stream::None;
    }
    const bool background = (mode & ModeOpenInBackground) != 0;
    SF_INFO info;
    SNDFILE* file = nullptr;
    if (!background) {
        file = ProbeFile(path, info, reason);
        if (!file) {
            ReportUnplayable(path, stamp, reason);
            SetError(ErrFileFormat);
            return Stream::None;
        }
    }
    std::unique_lock<std::mutex> lock(DecoderLock());
    StreamSlot* stream = nullptr;
    int slot = 0;
    for (; slot < MaxStreams && !stream; ++slot)
        if (Streams[slot].generation == 0) stream = &Streams[slot];
    if (!stream) {
        lock.unlock();
        if (file) sf_close(file);
        SetError(ErrMemory);
        return Stream::None;
    }
    --slot;
    StreamGeneration = StreamGeneration % ((1u << 23) - 1) + 1;
    {
        // The mixer reads `ready` and the FIFO of any slot a channel plays; this one plays none.
        std::lock_guard<std::mutex> mixer(MixerLock());
        stream->generation = StreamGeneration;
        stream->playback.fifo.Reset();
        stream->playback.ended.store(false, std::memory_order_relaxed);
        stream->playback.ready.store(false, std::memory_order_relaxed);
    }
    stream->path = path;
    stream->stamp = stamp;
    stream->failure.clear();
    if (background) {
        stream->open = OpenState::Waiting;
    } else {
        stream->file = file;
        stream->channels = info.channels;
        stream->rate = info.samplerate;
        stream->fileEnded = false;
        stream->starting = true;
        stream->open = OpenState::Open;
    }
    lock.unlock();
    WorkerWake.notify_all();  // the worker reads the header or fills the FIFO before a channel takes anything
    return static_cast<Stream>(static_cast<int32_t>(StreamGeneration << 8 | (slot + 1)));
}

int FSOUND_Stream_GetOpenState(Stream handle) {
    StreamSlot* stream = FindStream(handle);
    if (!stream) {
        SetError(Initialised() ? ErrInvalidParam : ErrUninitialized);
        return -1;
    }
    std::unique_lock<std::mutex> lock(DecoderLock());
    // Without the worker thread the caller reads the header itself.
    if (stream->open == OpenState::Waiting && !Worker.joinable()) ProbeWaiting(lock);
    switch (stream->open) {
    case OpenState::Open:
        return 0;
    case OpenState::Waiting:
    case OpenState::Probing:
        return -2;
    case OpenState::Failed:
        break;
    }
    const std::string path = stream->path, reason = stream->failure;
    const FileStamp stamp = stream->stamp;
    lock.unlock();
    ReportUnplayable(path, stamp, reason);  // once for the file, however often asked
    SetError(ErrFileFormat);
    return -1;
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
    std::unique_lock<std::mutex> lock(DecoderLock());
    if (!stream->file || sf_seek(stream->file, frame, SEEK_SET) < 0) {
        SetError(ErrInvalidParam);
        return false;
    }
    {
        // The mixer must not read the FIFO while it is emptied; the decoder is held off already.
        std::lock_guard<std::mutex> mixer(MixerLock());
        stream->playback.fifo.Reset();
        stream->playback.ended.store(false, std::memory_order_relaxed);
        stream->playback.ready.store(false, std::memory_order_relaxed);
    }
    stream->fileEnded = false;
    stream->starting = true;
    lock.unlock();
    WorkerWake.notify_all();
    return true;
}

int FSOUND_Stream_Play(int channel, Stream handle) {
    StreamSlot* stream = FindStream(handle);
    if (!stream) {
        SetError(Initialised() ? ErrInvalidParam : ErrUninitialized);
        return -1;
    }
    std::lock_guard<std::mutex> decoder(DecoderLock());
    if (!stream->file) {  // still opening, or it failed
        SetError(ErrPlay);
        return -1;
    }
    std::lock_guard<std::mutex> lock(MixerLock());
    const int played = AttachStream(channel, &stream->playback);
    if (played < 0) SetError(channel == FreeChannel ? ErrChannelAlloc : ErrInvalidParam);
    return played;
}

}  // namespace platform::sound
