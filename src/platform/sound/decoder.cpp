#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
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
// the background by a reader thread, which also resolves the name and checks the file, so that
// neither a file that takes long to be refused (random bytes the decoder probes at length) nor
// storage that does not answer (a hung network mount) ever holds the program thread, and no
// header read holds the refilling of the streams that play; then decoded and resampled to
// 44100 Hz stereo by the worker thread (or by ManualPump) into each stream's FIFO, which the
// mixing thread drains. The first fill after an open is the worker's too, and so is a seek: the
// program thread only asks for it, and the worker carries it out between two reads. So opening,
// rewinding and playing cost the program thread no storage call and no decoding, however slow the
// storage. Folder listings are made by the readers too.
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

// Where an open in the background (or a listing) stands; under DecoderLock. Waiting: for the
// opener to hand it to a reader; Probing: a reader makes its storage calls.
enum class OpenState : uint8_t { Closed, Waiting, Probing, Open, Failed };

// What stat said of a file: a file changed since in any way (its contents, its times, its
// permissions, or another file put at its name) is another file. Times in ns since the epoch.
struct FileStamp {
    int64_t size = 0;
    int64_t modified = 0;
    int64_t changed = 0;  // the inode's change time: chmod, a link, a rename
    uint64_t device = 0;
    uint64_t inode = 0;
    bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const struct stat& status) {
    return {int64_t(status.st_size), int64_t(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec,
            int64_t(status.st_ctim.tv_sec) * 1000000000 + status.st_ctim.tv_nsec, uint64_t(status.st_dev),
            uint64_t(status.st_ino)};
}

struct StreamSlot {
    // 0: no stream; the slot is free again once `closing` is false too (a worker left behind may
    // still close it). Changed under both locks.
    uint32_t generation = 0;
    SNDFILE* file = nullptr;  // under DecoderLock; null until open
    OpenState open = OpenState::Closed;  // under DecoderLock
    // An open in the background, under DecoderLock: the name as the program gave it and when it
    // was asked for (the opener takes the errands in that order); once the reader has answered,
    // the resolved path and its stamp; once it failed, the error and the reason to name (empty:
    // nothing to say, the file is missing or was named already).
    std::string name;
    uint64_t asked = 0;
    std::string path;
    FileStamp stamp;
    Error failError = ErrNone;
    std::string failure;
    // Under DecoderLock. While the worker fills the stream it reads the file with the lock let
    // go (`filling`): the file, the converter and the fields below are then the worker's, and a
    // close is left to the worker (`closing`), which finishes it once its read returns.
    bool filling = false;
    bool closing = false;
    int channels = 0;
    int rate = 0;
    bool fileEnded = false;
    bool starting = false;  // opened or sought: the worker starts the converter, then fills
    // A seek asked for by the program thread and not yet carried out, under DecoderLock: the
    // decoder seeks the file to `seekFrame` before its next read of the stream.
    bool seekPending = false;
    unsigned seekFrame = 0;
    Resampler resampler;
    StreamPlayback playback;
};

// A folder listing; under DecoderLock, its generation changed by the program thread only.
struct ListingSlot {
    uint32_t generation = 0;  // 0: free
    OpenState state = OpenState::Closed;  // Waiting, Probing, then Open once the names are in
    uint64_t asked = 0;
    std::string folder, mask;
    std::vector<std::string> names;
};

// A reader's errand: the storage calls of one open in the background or one listing, made with
// no lock held. Shared by the reader and the opener, which waits for it a bounded time; under
// DecoderLock.
struct Errand {
    bool listing = false;
    int slot = 0;
    uint32_t generation = 0;  // of the slot it is run for: a slot used again since gets nothing
    std::string name, mask;   // the program's name (or folder) and the listing's mask
    std::string path;         // the name resolved, once the reader has done so
    bool done = false;        // the reader has answered
    bool leftBehind = false;  // the opener no longer waits for it
};

// What a sound thread uses is never destroyed: a thread left behind at the exit (see StopDecoder)
// may still come back to it while the process ends. So the slots, the threads' condition variable
// and what the readers look at are allocated once and never freed, as is DecoderLock.
StreamSlot (&Streams)[MaxStreams] = *new StreamSlot[1][MaxStreams];
ListingSlot (&Listings)[MaxListings] = *new ListingSlot[1][MaxListings];
// The worker, the opener and the readers coming back wait on it or wake with it.
std::condition_variable& Wake = *new std::condition_variable;
uint32_t StreamGeneration = 0;   // program thread
uint32_t ListingGeneration = 0;  // program thread
uint64_t Asked = 0;              // under DecoderLock: errands asked for so far

// The worker refills the FIFOs; the opener hands the errands of the opens in the background and
// the listings to readers, one at a time, and waits for each a bounded time. Each ends once
// ThreadRun is no longer the run it was started for.
struct SoundThread {
    std::thread thread;
    std::future<void> ended;  // ready once the thread's function has returned
};
SoundThread Worker, Opener;
bool Threaded = false;    // program thread: the worker and the opener run
uint32_t ThreadRun = 0;   // under DecoderLock; changed by each StopDecoder

// Under DecoderLock: how long the opener waits for a reader, the readers left behind that have
// not come back (of this run or an earlier one), and the names of the opens among them.
std::chrono::milliseconds StorageWait{StorageWaitMs};
int StuckReaders = 0;
std::vector<std::string>& StuckNames = *new std::vector<std::string>;
bool SaidStuck = false;  // the opener has said it stopped opening: once a process

// Decoding buffers: the worker's own, or the program thread's for ManualPump.
constexpr int OutFrames = 2 * ChunkFrames;
struct DecodeBuffers {
    float fileFrames[ChunkFrames * MaxFileChannels];
    float stereoIn[ChunkFrames * 2];
    float stereoOut[OutFrames * 2];
    int16_t pushFrames[OutFrames * 2];
};

// The slot a handle names: its low byte is the slot + 1, the rest the slot's generation, so a
// handle of a slot since reused names nothing.
template <typename Slot, int Count>
Slot* FindSlot(Slot (&slots)[Count], int32_t h) {
    const int slot = (h & 0xFF) - 1;
    if (!Initialised() || h <= 0 || slot < 0 || slot >= Count) return nullptr;
    if (slots[slot].generation != static_cast<uint32_t>(h) >> 8) return nullptr;
    return &slots[slot];
}

StreamSlot* FindStream(Stream handle) { return FindSlot(Streams, static_cast<int32_t>(handle)); }
ListingSlot* FindListing(Listing handle) { return FindSlot(Listings, static_cast<int32_t>(handle)); }

void Push(StreamSlot& stream, DecodeBuffers& b, int frames) {
    for (int i = 0; i < frames * 2; ++i) {
        const float v = std::clamp(b.stereoOut[i] * 32768.0f, -32768.0f, 32767.0f);
        b.pushFrames[i] = static_cast<int16_t>(v);
    }
    stream.playback.fifo.Push(b.pushFrames, static_cast<uint32_t>(frames));
}

// Under DecoderLock, or with the stream `filling`: decodes up to `chunks` chunks into the stream's
// FIFO, stopping early when it is full or the file has ended. True when it decoded anything.
bool FillStream(StreamSlot& stream, DecodeBuffers& b, int chunks) {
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
        const sf_count_t got = sf_readf_float(stream.file, b.fileFrames, want);
        if (got <= 0) {
            // The end: what the converter's filter still holds goes out first.
            if (stream.resampler.MaxOutput(0) > space) break;
            Push(stream, b, stream.resampler.Convert(nullptr, 0, b.stereoOut, space));
            stream.fileEnded = true;
            stream.playback.ended.store(true, std::memory_order_release);
            break;
        }
        const int n = static_cast<int>(got);
        for (int i = 0; i < n; ++i) {
            const float* frame = b.fileFrames + i * stream.channels;
            b.stereoIn[2 * i] = frame[0];
            b.stereoIn[2 * i + 1] = stream.channels > 1 ? frame[1] : frame[0];
        }
        Push(stream, b, stream.resampler.Convert(b.stereoIn, n, b.stereoOut, space));
        decoded = true;
    }
    return decoded;
}

void CloseFile(StreamSlot& stream);

// Under DecoderLock: takes up the stream's seek request. What the FIFO holds is from before the
// seek and is dropped; the mixer already plays the stream as silence (`ready` is false). The
// caller seeks the file (a read, for some formats) with SeekFile before it fills the stream.
void TakeSeek(StreamSlot& stream) {
    stream.seekPending = false;
    {
        std::lock_guard<std::mutex> mixer(MixerLock());
        stream.playback.fifo.Reset();
        stream.playback.ended.store(false, std::memory_order_relaxed);
        stream.playback.ready.store(false, std::memory_order_relaxed);
    }
    stream.fileEnded = false;
    stream.starting = true;
}

// Under DecoderLock, or with the stream `filling`. A position the file does not have leaves the
// stream ended: its channel falls silent.
void SeekFile(StreamSlot& stream, unsigned frame) {
    if (sf_seek(stream.file, frame, SEEK_SET) >= 0) return;
    stream.fileEnded = true;
    stream.playback.ended.store(true, std::memory_order_release);
}

// Under DecoderLock: fills every FIFO, carrying out the seeks asked for first. The worker passes
// `lock` and seeks or reads one chunk a stream at a time with it let go, so that neither the
// program thread nor the opener ever waits for a read; it stops as soon as its run is over (a
// worker left behind at a close never touches the next run's streams).
void DecodeAll(std::unique_lock<std::mutex>* lock, DecodeBuffers& buffers, uint32_t run) {
    bool more = true;
    while (more) {
        more = false;
        for (StreamSlot& stream : Streams) {
            if (ThreadRun != run) return;
            if (stream.generation == 0 || !stream.file) continue;
            const bool seek = stream.seekPending;
            const unsigned frame = stream.seekFrame;
            if (seek) TakeSeek(stream);
            if (!lock) {
                if (seek) SeekFile(stream, frame);
                FillStream(stream, buffers, 1 << 20);
            } else {
                stream.filling = true;
                lock->unlock();
                if (seek) SeekFile(stream, frame);
                const bool decoded = FillStream(stream, buffers, 1);
                lock->lock();
                stream.filling = false;
                if (stream.closing) {  // closed during the read
                    stream.closing = false;
                    CloseFile(stream);
                    continue;
                }
                // Sought again during the read: what it read is from before that seek, and the
                // stream stays silent until the next round has carried the seek out.
                if (stream.seekPending) {
                    more = true;
                    continue;
                }
                more = more || decoded;
            }
            stream.playback.ready.store(true, std::memory_order_release);
        }
    }
}

// Why a file of this kind gives no stream (a folder, not a regular file, empty), or null.
const char* KindRefused(const struct stat& status) {
    if (S_ISDIR(status.st_mode)) return "it is a folder";
    if (!S_ISREG(status.st_mode)) return "it is not a regular file";
    if (status.st_size == 0) return "it is empty";
    return nullptr;
}

// Opens the file and reads its header: the file with `info`, or null with the reason. The open
// cannot block whatever is at the name (a FIFO, a device), and the file is judged by what was
// opened: only a regular file is read, and `stamp` becomes that of the open descriptor. Reads
// the file, so for a file of random bytes it may take long: no lock is held.
SNDFILE* ProbeFile(const std::string& path, SF_INFO& info, std::string& reason, FileStamp& stamp) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        reason = std::strerror(errno);
        return nullptr;
    }
    struct stat status;
    if (::fstat(fd, &status) != 0) {
        reason = std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    stamp = StampOf(status);
    if (const char* refused = KindRefused(status)) {
        reason = refused;
        ::close(fd);
        return nullptr;
    }
    std::memset(&info, 0, sizeof info);
    // The library owns the descriptor from here on: it closes it with the file, or at once when
    // the open fails.
    SNDFILE* file = sf_open_fd(fd, SFM_READ, &info, SF_TRUE);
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


// The files that would not play since FSOUND_Init, by resolved path, with the stamp they had and
// the reason. The music player tries its folder again after every track: an unchanged file on the
// list is refused without being read again, so neither the decoder library's own complaint nor
// ours comes twice. Under DecoderLock: the readers look files up in it.
struct UnplayableFile {
    std::string path;
    FileStamp stamp;
    std::string reason;
};
std::vector<UnplayableFile>& UnplayableFiles = *new std::vector<UnplayableFile>;

UnplayableFile* FindUnplayable(const std::string& path) {
    for (UnplayableFile& file : UnplayableFiles)
        if (file.path == path) return &file;
    return nullptr;
}

// Program thread: remembers the file and says on standard error why it gives no stream, unless
// that was said already for it (a file changed but failing for the same reason is not named
// again). An empty reason says nothing. The decoder library may print a line of its own, which
// names no file.
void ReportUnplayable(const std::string& path, const FileStamp& stamp, const std::string& reason) {
    if (reason.empty()) return;
    {
        std::lock_guard<std::mutex> lock(DecoderLock());
        UnplayableFile* known = FindUnplayable(path);
        if (known) {
            known->stamp = stamp;
            if (known->reason == reason) return;
            known->reason = reason;
        } else {
            UnplayableFiles.push_back({path, stamp, reason});
        }
    }
    std::fprintf(stderr, "Could not play %s: %s\n", path.c_str(), reason.c_str());
}

// What stat tells of the file before it is read, with no lock held: ErrNone when it may be read;
// else the error, with the reason it gives no stream (empty for a missing file, and for one named
// already and unchanged since). The open judges the file again by what it opens.
Error CheckFile(const std::string& path, FileStamp& stamp, std::string& reason) {
    struct stat status;
    if (::stat(path.c_str(), &status) != 0) {
        const int error = errno;
        // A link to a missing file, or one of a loop of links, is there but gives no stream.
        if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return ErrFileNotFound;
        stamp = StampOf(status);
        reason = std::string("it is a link that leads to no file: ") + std::strerror(error);
    } else {
        stamp = StampOf(status);
        const char* refused = KindRefused(status);
        reason = refused ? refused : "";
    }
    {
        std::lock_guard<std::mutex> lock(DecoderLock());
        const UnplayableFile* known = FindUnplayable(path);
        if (known && known->stamp == stamp) {
            reason.clear();  // named already
            return ErrFileFormat;
        }
    }
    return reason.empty() ? ErrNone : ErrFileFormat;
}

// What the storage calls of an open found.
struct Opened {
    std::string path;
    FileStamp stamp;
    SNDFILE* file = nullptr;  // the file, its header read
    SF_INFO info{};
    Error error = ErrNone;    // when there is no file
    std::string reason;       // to be named; empty: nothing to say
};

// The storage calls of an open, with no lock held: resolves the name, checks the file and reads
// its header. A reader's errand learns the path as soon as it is resolved.
Opened OpenByName(const std::string& name, Errand* errand) {
    Opened opened;
    opened.path = files::Resolve(name.c_str());
    if (errand) {
        std::lock_guard<std::mutex> lock(DecoderLock());
        errand->path = opened.path;
    }
    opened.error = CheckFile(opened.path, opened.stamp, opened.reason);
    if (opened.error != ErrNone) return opened;
    opened.file = ProbeFile(opened.path, opened.info, opened.reason, opened.stamp);
    if (!opened.file) opened.error = ErrFileFormat;
    return opened;
}

// Under DecoderLock: the stream gives nothing; a channel that plays it already falls silent, as
// it ends with nothing in it.
void FailStream(StreamSlot& stream, Error error, const std::string& reason) {
    stream.open = OpenState::Failed;
    stream.failError = error;
    stream.failure = reason;
    stream.playback.ended.store(true, std::memory_order_release);
    stream.playback.ready.store(true, std::memory_order_release);
}

// Under DecoderLock: takes in what the open of a stream still Probing found. The file is the
// stream's from here on (`opened.file` is cleared).
void TakeOpened(StreamSlot& stream, Opened& opened) {
    stream.path = opened.path;
    stream.stamp = opened.stamp;
    if (!opened.file) {
        FailStream(stream, opened.error, opened.reason);
        return;
    }
    stream.file = opened.file;
    opened.file = nullptr;
    stream.channels = opened.info.channels;
    stream.rate = opened.info.samplerate;
    stream.fileEnded = false;
    stream.starting = true;
    stream.open = OpenState::Open;
}

// Under `lock` (DecoderLock), without the decoder's threads: makes the storage calls of a stream
// waiting to be opened on the calling thread, letting go of the lock meanwhile.
void OpenHere(std::unique_lock<std::mutex>& lock, StreamSlot& stream) {
    stream.open = OpenState::Probing;
    const uint32_t generation = stream.generation;
    const std::string name = stream.name;
    lock.unlock();
    Opened opened = OpenByName(name, nullptr);
    lock.lock();
    if (stream.generation == generation && stream.open == OpenState::Probing) TakeOpened(stream, opened);
    if (opened.file) sf_close(opened.file);  // the stream was closed meanwhile
}

// The same for a listing.
void ListHere(std::unique_lock<std::mutex>& lock, ListingSlot& listing) {
    listing.state = OpenState::Probing;
    const uint32_t generation = listing.generation;
    const std::string folder = listing.folder, mask = listing.mask;
    lock.unlock();
    std::vector<std::string> names = files::FindEntries(folder.c_str(), mask.c_str());
    lock.lock();
    if (listing.generation != generation || listing.state != OpenState::Probing) return;
    listing.names = std::move(names);
    listing.state = OpenState::Open;
}

StreamSlot* FirstWaitingStream() {
    for (StreamSlot& stream : Streams)
        if (stream.generation != 0 && stream.open == OpenState::Waiting) return &stream;
    return nullptr;
}

// Under DecoderLock: a reader has answered. One left behind that comes back makes room for
// another, and its name may be opened again.
void FinishErrand(Errand& errand) {
    errand.done = true;
    if (errand.leftBehind) {
        --StuckReaders;
        const auto stuck = std::find(StuckNames.begin(), StuckNames.end(), errand.name);
        if (stuck != StuckNames.end()) StuckNames.erase(stuck);
    }
    Wake.notify_all();
}

// A reader thread: runs one errand and hands over what it found, if the slot it was run for is
// still waiting for it; else it closes what it opened. A reader left behind comes back here
// whenever its call returns, even after FSOUND_Close: it touches nothing but the slots, the lists
// and counts under DecoderLock, and Wake, which are never destroyed.
void RunReader(std::shared_ptr<Errand> errand) {
    if (errand->listing) {
        std::vector<std::string> names = files::FindEntries(errand->name.c_str(), errand->mask.c_str());
        std::lock_guard<std::mutex> lock(DecoderLock());
        ListingSlot& listing = Listings[errand->slot];
        // A listing left behind is still taken when it comes: nothing else can list the folder.
        if (listing.generation == errand->generation && listing.state == OpenState::Probing) {
            listing.names = std::move(names);
            listing.state = OpenState::Open;
        }
        FinishErrand(*errand);
        return;
    }
    Opened opened = OpenByName(errand->name, errand.get());
    {
        std::lock_guard<std::mutex> lock(DecoderLock());
        StreamSlot& stream = Streams[errand->slot];
        // An open left behind has failed already: the search went on without it.
        if (stream.generation == errand->generation && stream.open == OpenState::Probing) TakeOpened(stream, opened);
        FinishErrand(*errand);
    }
    if (opened.file) sf_close(opened.file);
}

// Under DecoderLock: the errand asked for first of those waiting, as a stream or a listing.
struct NextErrand {
    StreamSlot* stream = nullptr;
    ListingSlot* listing = nullptr;
};
NextErrand FirstWaiting() {
    NextErrand first;
    uint64_t asked = UINT64_MAX;
    for (StreamSlot& stream : Streams) {
        if (stream.generation == 0 || stream.open != OpenState::Waiting || stream.asked >= asked) continue;
        first = {&stream, nullptr};
        asked = stream.asked;
    }
    for (ListingSlot& listing : Listings) {
        if (listing.generation == 0 || listing.state != OpenState::Waiting || listing.asked >= asked) continue;
        first = {nullptr, &listing};
        asked = listing.asked;
    }
    return first;
}

void RunWorker(uint32_t run) {
    const std::unique_ptr<DecodeBuffers> buffers(new DecodeBuffers);
    std::unique_lock<std::mutex> lock(DecoderLock());
    while (ThreadRun == run) {
        DecodeAll(&lock, *buffers, run);
        // A FIFO holds 0.74 s; topping up every 5 ms keeps it far from empty. An open or a seek
        // wakes the worker at once.
        Wake.wait_for(lock, std::chrono::milliseconds(5));
    }
}

// The opener makes no storage call itself, so it never hangs on one: it hands one errand at a
// time, in the order they were asked for, to a reader thread of its own, and waits for the answer
// at most StorageWait. A reader that has not answered by then is left behind, and the next errand
// goes to a new reader: a stuck file keeps no later open waiting longer than that. An open left
// behind fails; a listing stays under way until its reader comes back. A stream closed before its
// turn is never read.
void RunOpener(uint32_t run) {
    std::unique_lock<std::mutex> lock(DecoderLock());
    while (ThreadRun == run) {
        const NextErrand next = FirstWaiting();
        if (!next.stream && !next.listing) {
            Wake.wait(lock);
            continue;
        }
        // A name whose reader is stuck is not asked for again until that reader comes back: it
        // was named when it was left behind.
        if (next.stream && std::find(StuckNames.begin(), StuckNames.end(), next.stream->name) != StuckNames.end()) {
            FailStream(*next.stream, ErrFileFormat, "");
            continue;
        }
        if (StuckReaders >= MaxStuckReaders) {
            if (!SaidStuck) {
                SaidStuck = true;
                std::fprintf(stderr,
                             "Sound files are no longer opened: the storage calls of %d readers have not "
                             "returned; opening goes on when one does\n",
                             StuckReaders);
            }
            Wake.wait(lock);
            continue;
        }
        const auto errand = std::make_shared<Errand>();
        if (next.stream) {
            next.stream->open = OpenState::Probing;
            errand->slot = int(next.stream - Streams);
            errand->generation = next.stream->generation;
            errand->name = next.stream->name;
        } else {
            next.listing->state = OpenState::Probing;
            errand->listing = true;
            errand->slot = int(next.listing - Listings);
            errand->generation = next.listing->generation;
            errand->name = next.listing->folder;
            errand->mask = next.listing->mask;
        }
        try {
            std::thread(RunReader, errand).detach();
        } catch (const std::system_error& error) {
            // No thread to be had: the open fails, the listing finds nothing.
            if (next.stream) FailStream(*next.stream, ErrMemory, std::string("no thread to read it: ") + error.what());
            else next.listing->state = OpenState::Open;
            continue;
        }
        Wake.wait_for(lock, StorageWait, [&] { return errand->done || ThreadRun != run; });
        if (errand->done) continue;
        errand->leftBehind = true;
        ++StuckReaders;
        if (ThreadRun != run) break;  // the close: the slots are being closed anyway
        if (errand->listing) continue;
        StuckNames.push_back(errand->name);
        StreamSlot& stream = Streams[errand->slot];
        if (stream.generation != errand->generation || stream.open != OpenState::Probing) continue;
        stream.path = errand->path;
        if (stream.path.empty()) {  // not resolved yet: the name as given
            stream.path = errand->name;
            std::replace(stream.path.begin(), stream.path.end(), '\\', '/');
        }
        char reason[96];
        std::snprintf(reason, sizeof reason, "its storage did not answer within %lld ms",
                      static_cast<long long>(StorageWait.count()));
        FailStream(stream, ErrFileFormat, reason);
    }
}

void StartThread(SoundThread& thread, void (*run)(uint32_t)) {
    std::promise<void> ended;
    thread.ended = ended.get_future();
    thread.thread = std::thread([run, id = ThreadRun, ended = std::move(ended)]() mutable {
        run(id);
        ended.set_value();
    });
}

// Under DecoderLock: closes the stream's file; the caller has detached it from the mixer.
void CloseFile(StreamSlot& stream) {
    if (stream.file) sf_close(stream.file);
    stream.file = nullptr;
    stream.open = OpenState::Closed;
    stream.resampler.Stop();
    stream.playback.fifo.Reset();
    stream.playback.ended.store(false, std::memory_order_relaxed);
    stream.playback.ready.store(false, std::memory_order_relaxed);
}

void CloseListingSlot(ListingSlot& listing) {
    listing.generation = 0;
    listing.state = OpenState::Closed;
    listing.names.clear();
}

}  // namespace

namespace detail {

bool StartDecoder(bool thread) {
    std::lock_guard<std::mutex> lock(DecoderLock());
    UnplayableFiles.clear();
    for (StreamSlot& stream : Streams) {
        if (stream.closing) continue;  // still a worker's that was left behind
        if (!stream.playback.fifo.Allocate()) {
            for (StreamSlot& s : Streams)
                if (!s.closing) s.playback.fifo.Release();
            return false;
        }
    }
    if (thread) {
        StartThread(Worker, RunWorker);
        StartThread(Opener, RunOpener);
    }
    Threaded = thread;
    return true;
}

// How long the close waits for the worker and the opener to end. The opener never makes a
// storage call, so it ends at once; the worker reads a chunk at a time, and one that has not ended
// by then is stuck in a read (a file on a hung network mount) and is left behind, as the readers
// are, which are never waited for: besides what it owns (the path it reads, its buffers) a thread
// left behind touches nothing but the slots, the lists and counts under DecoderLock and the
// condition variables, which are never destroyed; when its call returns it finds its stream
// closed and its run over, closes what it opened and ends.
constexpr auto ThreadEndWait = std::chrono::seconds(2);

void StopDecoder() {
    {
        std::lock_guard<std::mutex> lock(DecoderLock());
        ++ThreadRun;
    }
    Wake.notify_all();
    const auto deadline = std::chrono::steady_clock::now() + ThreadEndWait;
    for (SoundThread* thread : {&Worker, &Opener}) {
        if (!thread->thread.joinable()) continue;
        if (thread->ended.wait_until(deadline) == std::future_status::ready) thread->thread.join();
        else thread->thread.detach();
    }
    Threaded = false;
    std::lock_guard<std::mutex> lock(DecoderLock());
    for (ListingSlot& listing : Listings) CloseListingSlot(listing);
    std::lock_guard<std::mutex> mixer(MixerLock());
    for (StreamSlot& stream : Streams) {
        DetachStream(&stream.playback);
        stream.generation = 0;
        if (stream.filling) {
            // The worker left behind closes it when its read returns; the FIFO it fills stays.
            stream.closing = true;
            continue;
        }
        CloseFile(stream);
        stream.playback.fifo.Release();
    }
}

void DecodeStreams() {
    static DecodeBuffers buffers;
    std::unique_lock<std::mutex> lock(DecoderLock());
    while (StreamSlot* waiting = FirstWaitingStream()) OpenHere(lock, *waiting);
    DecodeAll(nullptr, buffers, ThreadRun);
}

}  // namespace detail

namespace {

// The stream of a handle, or null with the error set.
StreamSlot* StreamOrError(Stream handle) {
    StreamSlot* stream = FindStream(handle);
    if (!stream) SetError(Initialised() ? ErrInvalidParam : ErrUninitialized);
    return stream;
}

}  // namespace

Stream FSOUND_Stream_OpenFile(const char* name, unsigned mode, int) {
    if (!Initialised() || !name) {
        SetError(Initialised() ? ErrInvalidParam : ErrUninitialized);
        return Stream::None;
    }
    const bool background = (mode & ModeOpenInBackground) != 0;
    Opened opened;
    if (!background) {
        opened = OpenByName(name, nullptr);
        if (opened.error != ErrNone) {
            ReportUnplayable(opened.path, opened.stamp, opened.reason);
            SetError(opened.error);
            return Stream::None;
        }
    }
    std::unique_lock<std::mutex> lock(DecoderLock());
    StreamSlot* stream = nullptr;
    int slot = 0;
    for (; slot < MaxStreams && !stream; ++slot)
        if (Streams[slot].generation == 0 && !Streams[slot].closing) stream = &Streams[slot];
    if (!stream) {
        lock.unlock();
        if (opened.file) sf_close(opened.file);
        SetError(ErrMemory);
        return Stream::None;
    }
    --slot;
    StreamGeneration = StreamGeneration % ((1u << 23) - 1) + 1;
    {
        // The mixer reads `ready` and the FIFO of any slot a channel plays; this one plays none.
        std::lock_guard<std::mutex> mixer(MixerLock());
        stream->generation = StreamGeneration;
        stream->seekPending = false;  // one asked for the slot's last stream is not carried out
        stream->playback.fifo.Reset();
        stream->playback.ended.store(false, std::memory_order_relaxed);
        stream->playback.ready.store(false, std::memory_order_relaxed);
    }
    stream->name = name;
    stream->path.clear();
    stream->stamp = FileStamp{};
    stream->failError = ErrNone;
    stream->failure.clear();
    if (background) {
        stream->open = OpenState::Waiting;
        stream->asked = ++Asked;
    } else {
        stream->open = OpenState::Probing;
        TakeOpened(*stream, opened);
    }
    lock.unlock();
    Wake.notify_all();  // the opener hands the open to a reader, or the worker fills the FIFO
    return static_cast<Stream>(static_cast<int32_t>(StreamGeneration << 8 | (slot + 1)));
}

int FSOUND_Stream_GetOpenState(Stream handle) {
    StreamSlot* stream = StreamOrError(handle);
    if (!stream) return StreamFailed;
    std::unique_lock<std::mutex> lock(DecoderLock());
    // Without the decoder's threads the caller makes the storage calls itself.
    if (stream->open == OpenState::Waiting && !Threaded) OpenHere(lock, *stream);
    switch (stream->open) {
    case OpenState::Open:
        return StreamReady;
    case OpenState::Waiting:
    case OpenState::Probing:
        return StreamOpening;
    case OpenState::Closed:  // not while the handle is valid
    case OpenState::Failed:
        break;
    }
    const std::string path = stream->path, reason = stream->failure;
    const FileStamp stamp = stream->stamp;
    const Error error = stream->failError;
    lock.unlock();
    ReportUnplayable(path, stamp, reason);  // once for the file, however often asked
    SetError(error);
    return StreamFailed;
}

int8_t FSOUND_Stream_Stop(Stream handle) {
    StreamSlot* stream = StreamOrError(handle);
    if (!stream) return -1;
    std::lock_guard<std::mutex> lock(MixerLock());
    DetachStream(&stream->playback);
    return 1;
}

int8_t FSOUND_Stream_Close(Stream handle) {
    StreamSlot* stream = StreamOrError(handle);
    if (!stream) return -1;
    std::unique_lock<std::mutex> lock(DecoderLock());
    {
        std::lock_guard<std::mutex> mixer(MixerLock());
        DetachStream(&stream->playback);
        stream->generation = 0;
    }
    const bool failed = stream->open == OpenState::Failed;
    const std::string path = failed ? stream->path : std::string(), reason = failed ? stream->failure : std::string();
    const FileStamp stamp = stream->stamp;
    if (stream->filling) stream->closing = true;  // the worker closes it once its read returns
    else CloseFile(*stream);
    lock.unlock();
    if (failed) ReportUnplayable(path, stamp, reason);  // unless it was said when asked
    return 1;
}

bool FSOUND_Stream_SetPosition(Stream handle, unsigned frame) {
    StreamSlot* stream = StreamOrError(handle);
    if (!stream) return false;
    std::unique_lock<std::mutex> lock(DecoderLock());
    if (stream->open == OpenState::Failed) {
        SetError(ErrInvalidParam);
        return false;
    }
    // The file may be the worker's, in a read, or still opening: the seek is left to the worker,
    // which carries it out between two reads once the file is open.
    stream->seekPending = true;
    stream->seekFrame = frame;
    {
        // From here on the mixer takes nothing of what the FIFO holds from before the seek.
        std::lock_guard<std::mutex> mixer(MixerLock());
        stream->playback.ready.store(false, std::memory_order_relaxed);
    }
    lock.unlock();
    Wake.notify_all();
    return true;
}

int FSOUND_Stream_Play(int channel, Stream handle) {
    StreamSlot* stream = StreamOrError(handle);
    if (!stream) return -1;
    std::lock_guard<std::mutex> decoder(DecoderLock());
    if (stream->open == OpenState::Failed) {  // a stream still opening plays silence meanwhile
        SetError(ErrPlay);
        return -1;
    }
    std::lock_guard<std::mutex> lock(MixerLock());
    const int played = AttachStream(channel, &stream->playback);
    if (played < 0) SetError(channel == FreeChannel ? ErrChannelAlloc : ErrInvalidParam);
    return played;
}

Listing ListFolder(const char* folder, const char* mask) {
    if (!Initialised() || !folder || !mask) {
        SetError(Initialised() ? ErrInvalidParam : ErrUninitialized);
        return Listing::None;
    }
    std::unique_lock<std::mutex> lock(DecoderLock());
    int slot = 0;
    while (slot < MaxListings && Listings[slot].generation != 0) ++slot;
    if (slot == MaxListings) {
        lock.unlock();
        SetError(ErrMemory);
        return Listing::None;
    }
    ListingGeneration = ListingGeneration % ((1u << 23) - 1) + 1;
    ListingSlot& listing = Listings[slot];
    listing.generation = ListingGeneration;
    listing.state = OpenState::Waiting;
    listing.asked = ++Asked;
    listing.folder = folder;
    listing.mask = mask;
    listing.names.clear();
    lock.unlock();
    Wake.notify_all();
    return static_cast<Listing>(static_cast<int32_t>(ListingGeneration << 8 | (slot + 1)));
}

int GetListing(Listing handle, std::vector<std::string>& names) {
    ListingSlot* listing = FindListing(handle);
    if (!listing) {
        SetError(Initialised() ? ErrInvalidParam : ErrUninitialized);
        return StreamFailed;
    }
    std::unique_lock<std::mutex> lock(DecoderLock());
    if (listing->state == OpenState::Waiting && !Threaded) ListHere(lock, *listing);
    if (listing->state != OpenState::Open) return StreamOpening;
    names = listing->names;
    return StreamReady;
}

void CloseListing(Listing handle) {
    ListingSlot* listing = FindListing(handle);
    if (!listing) return;
    std::lock_guard<std::mutex> lock(DecoderLock());
    CloseListingSlot(*listing);
}

void ManualSetStorageWait(int milliseconds) {
    std::lock_guard<std::mutex> lock(DecoderLock());
    StorageWait = std::chrono::milliseconds(milliseconds > 0 ? milliseconds : StorageWaitMs);
}

}  // namespace platform::sound
