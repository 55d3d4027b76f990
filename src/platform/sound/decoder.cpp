#include <fcntl.h>
#include <pthread.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include "platform/files/files.h"
#include "platform/sound/mixer.h"
#include "platform/sound/sound.h"

// File streams and folder listings, each with a reader thread of its own.
//
// A stream's reader owns its file from the open to the close: it resolves the name, checks the
// file, opens it, reads its header, then decodes and resamples it to 44100 Hz stereo into the
// stream's FIFO, which the mixing thread drains, carries out the seeks the program thread asks
// for, and once the stream is closed closes the file and ends. Nothing else touches the file.
// So every storage call a stream makes is made where only that stream waits for it: the program
// thread only asks (open, seek, close) and never waits; one stream's storage never holds another
// stream; the mixing thread never reads a file. A listing's reader lists its folder and ends.
// A stream decodes up to its FIFO's 5.9 s ahead, reading its file a large piece at a time, so a
// stall of its storage of a few seconds is not heard.
//
// What an open finds wrong is either what the file itself is (missing, refused, not sound, a kind
// or format that does not play), remembered by the file's stamp so that it is not read again while
// unchanged, or an error of the moment (a read error, no memory, ...), which fails that open only
// (StreamFailedForNow) and leaves nothing remembered (see ErrorOfTheFile).
//
// The program thread's record of a stream or a listing is a slot; what it shares with the reader
// is a record of its own (StreamState, ListingState) that both hold. A slot closed while its reader
// is still in a call is free again at once: the reader, left behind, comes back to its own record
// whenever the call returns, so a late answer can only ever reach the stream or listing it was
// asked for, and is dropped there if that one was closed meanwhile. Readers left behind are
// counted, each by itself, until they end; together with the readers of opens and listings not
// answered yet, they are bounded: while MaxStuckReaders are counted, no new reader is made (see
// ReadersCounted and StartReader).
//
// Without reader threads (the manual device without threads, for tests) the program
// thread does a reader's work itself, when it asks where an open or a listing stands and in
// ManualPump.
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

uint32_t FrameFifo::Held() const {
    return write_.load(std::memory_order_acquire) - read_.load(std::memory_order_acquire);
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
// A reader whose FIFO is full looks again this often; the FIFO holds 5.9 s. A seek or the
// close wakes it at once.
constexpr auto RefillWait = std::chrono::milliseconds(ReaderIdleWaitMs);

using Clock = std::chrono::steady_clock;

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

// A file as the decoder library reads it, through calls of ours (its virtual file interface).
//
// The library keeps a global record of its last open's error, written by every open; so its opens
// are made one at a time, under HeaderLock. To hold that lock through no storage call, an open is
// first made on the bytes fetched beforehand (`probing`): a read of bytes not fetched yet notes
// where they are and comes back short; the open is then undone, the lock let go, the missing
// bytes fetched, and the open made again, until it has read only bytes that were there. Once the
// file is open, reads go to the file itself, by its reader alone, a piece of ReadPiece bytes at a
// time: the library's many small reads cost one storage call a piece, so slow calls are few.
struct FileBytes {
    int fd = -1;
    int64_t size = 0;
    int64_t position = 0;
    bool probing = false;
    std::map<int64_t, std::vector<char>> blocks;  // fetched for the open: ProbeBlock bytes each, by index
    int64_t missing = -1;  // the first offset an open wanted that was not fetched
    std::unique_ptr<char[]> piece;  // ReadPiece bytes, made at the open
    int64_t pieceAt = 0, pieceLength = 0;  // where in the file what `piece` holds is
};

// 256 KiB: 1.5 s of 16-bit stereo at 44100 Hz, far more of compressed sound.
constexpr int64_t ReadPiece = 256 * 1024;

constexpr int64_t ProbeBlock = 64 * 1024;
constexpr int ShorterThanSaid = -1;  // FetchBlocks: the file ended before the size fstat gave
// An open that wants more than this before it knows the file (random bytes searched for a
// frame) does not play.
constexpr int64_t MaxProbeBytes = int64_t(32) << 20;

std::mutex& HeaderLock = *new std::mutex;  // never destroyed: a reader left behind may take it

sf_count_t BytesLength(void* user) { return static_cast<FileBytes*>(user)->size; }

sf_count_t BytesSeek(sf_count_t offset, int whence, void* user) {
    FileBytes& bytes = *static_cast<FileBytes*>(user);
    const int64_t base = whence == SEEK_CUR ? bytes.position : whence == SEEK_END ? bytes.size : 0;
    if (base + offset < 0) return -1;
    bytes.position = base + offset;
    return bytes.position;
}

// Reads the piece of the file from `at` on (less at its end): false when nothing could be read.
bool ReadPieceAt(FileBytes& bytes, int64_t at) {
    const int64_t want = std::min(ReadPiece, bytes.size - at);
    int64_t got = 0;
    while (got < want) {
        const ssize_t n = ::pread(bytes.fd, bytes.piece.get() + got, size_t(want - got), at + got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += n;
    }
    bytes.pieceAt = at;
    bytes.pieceLength = got;
    return got > 0;
}

sf_count_t BytesRead(void* target, sf_count_t count, void* user) {
    FileBytes& bytes = *static_cast<FileBytes*>(user);
    char* out = static_cast<char*>(target);
    sf_count_t done = 0;
    while (done < count && bytes.position < bytes.size) {
        const int64_t want = std::min<int64_t>(count - done, bytes.size - bytes.position);
        if (bytes.probing) {
            const auto block = bytes.blocks.find(bytes.position / ProbeBlock);
            if (block == bytes.blocks.end()) {
                if (bytes.missing < 0) bytes.missing = bytes.position;
                break;
            }
            const int64_t at = bytes.position % ProbeBlock;
            const int64_t n = std::min<int64_t>(want, int64_t(block->second.size()) - at);
            if (n <= 0) break;  // the file's end, as fetched
            std::memcpy(out + done, block->second.data() + at, size_t(n));
            done += n;
            bytes.position += n;
            continue;
        }
        if (bytes.position < bytes.pieceAt || bytes.position >= bytes.pieceAt + bytes.pieceLength) {
            if (!ReadPieceAt(bytes, bytes.position)) break;  // a read that fails ends the stream, as its end does
        }
        const int64_t n = std::min(want, bytes.pieceAt + bytes.pieceLength - bytes.position);
        std::memcpy(out + done, bytes.piece.get() + (bytes.position - bytes.pieceAt), size_t(n));
        done += n;
        bytes.position += n;
    }
    return done;
}

sf_count_t BytesWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t BytesTell(void* user) { return static_cast<FileBytes*>(user)->position; }

SF_VIRTUAL_IO BytesInterface = {BytesLength, BytesSeek, BytesRead, BytesWrite, BytesTell};

// Fetches `count` blocks from block `first` on (fewer at the file's end). A read that fails, or a
// file found shorter than fstat said (it is being written or cut while read), fails the open for
// the moment: what stat says of it then is no longer what was read.
int FetchBlocks(FileBytes& bytes, int64_t first, int64_t count) {
    for (int64_t block = first; block < first + count && block * ProbeBlock < bytes.size; ++block) {
        if (bytes.blocks.count(block)) continue;
        std::vector<char> data(size_t(std::min<int64_t>(ProbeBlock, bytes.size - block * ProbeBlock)));
        size_t got = 0;
        while (got < data.size()) {
            const ssize_t n = ::pread(bytes.fd, data.data() + got, data.size() - got, block * ProbeBlock + int64_t(got));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return errno;
            if (n == 0) return ShorterThanSaid;
            got += size_t(n);
        }
        bytes.blocks.emplace(block, std::move(data));
    }
    return 0;
}

enum class OpenState : uint8_t { Opening, Open, Failed, FailedForNow };

bool HasFailed(OpenState state) { return state == OpenState::Failed || state == OpenState::FailedForNow; }

// What went wrong with an open: `error` (ErrNone: nothing), whether it is of the moment, and the
// reason standard error gives (empty: nothing to say).
struct Fault {
    Error error = ErrNone;
    bool forNow = false;
    std::string reason;
};

// Whether an error number says what the file itself is (missing, refused, not something that can
// be read) rather than how its storage or the process fares at the moment. Only the former is
// remembered; any other error, one not listed here too, fails that open only.
bool ErrorOfTheFile(int error) {
    switch (error) {
    case ENOENT: case ENOTDIR: case EACCES: case EPERM: case ELOOP: case ENAMETOOLONG:
    case EISDIR: case ENXIO: case ENODEV: case EOVERFLOW: case EFBIG:
        return true;
    default:
        return false;
    }
}

Fault FileFault(Error error, std::string reason) { return {error, false, std::move(reason)}; }

Fault MomentFault(int error) { return {error == ENOMEM ? ErrMemory : ErrFileBad, true, std::strerror(error)}; }

// A failed storage call on a file that is there.
Fault CallFault(int error) {
    return ErrorOfTheFile(error) ? FileFault(ErrFileFormat, std::strerror(error)) : MomentFault(error);
}

// A stream's decoding buffers, made at its open (AllocateBuffers).
constexpr int OutFrames = 2 * ChunkFrames;
struct DecodeBuffers {
    float fileFrames[ChunkFrames * MaxFileChannels];
    float stereoIn[ChunkFrames * 2];
    float stereoOut[OutFrames * 2];
    int16_t pushFrames[OutFrames * 2];
};

// What a stream's reader and the program thread share. The fields under `lock` are the program
// thread's requests and what the open found; the file and the decoding are the reader's alone
// (the program thread's, without reader threads).
struct StreamState {
    explicit StreamState(std::string name) : name(std::move(name)) {}
    // The last holder lets go: the mixer plays it no longer (it was detached at its close).
    ~StreamState() { playback.fifo.Release(); }
    StreamState(const StreamState&) = delete;
    StreamState& operator=(const StreamState&) = delete;
    const std::string name;  // as the program gave it
    std::mutex lock;
    std::condition_variable wake;  // the reader waits on it for room, a seek or the close
    // Under lock.
    OpenState open = OpenState::Opening;
    bool closed = false;         // the program closed the stream: the reader closes the file and ends
    bool readerRunning = false;  // a reader thread was made and has not ended
    bool leftBehind = false;     // closed while its reader ran: counted in LeftBehind until it ends
    bool seekPending = false;    // a seek asked for and not yet carried out
    unsigned seekFrame = 0;
    uint64_t idleRounds = 0;     // times the reader found its FIFO full and waited (for tests)
    std::string path;            // resolved, once known
    FileStamp stamp;
    Error failError = ErrNone;
    std::string failure;         // the reason to name; empty: nothing to say
    // The reader's.
    SNDFILE* file = nullptr;
    FileBytes bytes;
    int channels = 0;
    int rate = 0;
    bool fileEnded = false;
    bool starting = false;  // opened or sought: the converter starts before the next fill
    std::unique_ptr<DecodeBuffers> buffers;  // made at the open
    Resampler resampler;
    StreamPlayback playback;
};

// What a listing's reader and the program thread share; under `lock`.
struct ListingState {
    ListingState(std::string folder, std::string mask) : folder(std::move(folder)), mask(std::move(mask)) {}
    const std::string folder, mask;
    std::mutex lock;
    bool closed = false;  // the program closed it: a reader yet to start lists nothing
    bool done = false;
    bool readerRunning = false;
    bool leftBehind = false;
    int error = 0;  // the listing's failure: 0, or the error number of its folder's open or read
    std::vector<std::string> names;
};

// The program thread's slots. A handle's low byte is the slot + 1, the rest the slot's
// generation, so a handle of a slot since reused names nothing. `readerWanted`: the reader is yet
// to be made (no thread could be had, or the bound holds it back); `asked` orders those.
template <typename State>
struct Slot {
    uint32_t generation = 0;  // 0: free
    std::shared_ptr<State> state;
    bool readerWanted = false;
    bool saidNoThread = false;
    uint64_t asked = 0;
    Clock::time_point since;  // when it was asked for
};
using StreamSlot = Slot<StreamState>;
using ListingSlot = Slot<ListingState>;

StreamSlot Streams[MaxStreams];
ListingSlot Listings[MaxListings];
uint32_t StreamGeneration = 0;
uint32_t ListingGeneration = 0;
uint64_t Asked = 0;       // opens and listings asked for so far
int ReadersWanted = 0;    // slots whose reader is yet to be made
bool Threaded = false;    // readers are threads of their own
bool SaidStuck = false;   // the bound's message: once a process
std::chrono::milliseconds StorageWait{StorageWaitMs};
bool ThreadsRefused = false;  // ManualRefuseThreads: no reader thread can be made
int RefusedTries = 0;         // readers not made for ThreadsRefused, since UseManual
// After a reader could not be made for want of a thread, no reader is tried before this.
constexpr auto ThreadRetry = std::chrono::milliseconds(250);
Clock::time_point NextThreadTry;
std::atomic<int> FailBuffers{0};  // ManualFailBuffers: the next so many buffer allocations fail

// Under DecoderLock (never destroyed, as a reader left behind may take it at the exit): the
// readers left behind that have not ended, of this run or an earlier one.
int LeftBehind = 0;

template <typename AnySlot, int Count>
AnySlot* FindSlot(AnySlot (&slots)[Count], int32_t h) {
    const int slot = (h & 0xFF) - 1;
    if (!Initialised() || h <= 0 || slot < 0 || slot >= Count) return nullptr;
    if (slots[slot].generation != static_cast<uint32_t>(h) >> 8) return nullptr;
    return &slots[slot];
}

StreamSlot* FindStream(Stream handle) { return FindSlot(Streams, static_cast<int32_t>(handle)); }
ListingSlot* FindListing(Listing handle) { return FindSlot(Listings, static_cast<int32_t>(handle)); }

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

// The files whose last open failed for the moment, by resolved path, named once on standard error
// while they keep failing. Under DecoderLock.
std::vector<std::string>& FailingForNow = *new std::vector<std::string>;

// Under DecoderLock: the file opened, so its next failure of the moment is named again.
void ForgetMomentFailure(const std::string& path) {
    const auto found = std::find(FailingForNow.begin(), FailingForNow.end(), path);
    if (found != FailingForNow.end()) FailingForNow.erase(found);
}

// Program thread: says on standard error why the file could not be opened this time, unless that
// was said since it last opened. An empty reason says nothing.
void ReportFailedForNow(const std::string& path, const std::string& reason) {
    if (reason.empty()) return;
    {
        std::lock_guard<std::mutex> lock(DecoderLock());
        if (std::find(FailingForNow.begin(), FailingForNow.end(), path) != FailingForNow.end()) return;
        FailingForNow.push_back(path);
    }
    std::fprintf(stderr, "Could not open %s for now: %s; it is tried again when asked for again\n", path.c_str(),
                 reason.c_str());
}

// Program thread: names what an open found wrong, if anything: the file itself, or the moment.
void ReportFailure(OpenState state, const std::string& path, const FileStamp& stamp, const std::string& reason) {
    if (state == OpenState::Failed) ReportUnplayable(path, stamp, reason);
    if (state == OpenState::FailedForNow) ReportFailedForNow(path, reason);
}

// Why a file of this kind gives no stream (a folder, not a regular file, empty), or null.
const char* KindRefused(const struct stat& status) {
    if (S_ISDIR(status.st_mode)) return "it is a folder";
    if (!S_ISREG(status.st_mode)) return "it is not a regular file";
    if (status.st_size == 0) return "it is empty";
    return nullptr;
}

// What stat tells of the file before it is read: no fault when it may be read. A missing file is
// ErrFileNotFound with nothing to say; one named already and unchanged since is refused with
// nothing to say again. The open judges the file again by what it opens.
Fault CheckFile(const std::string& path, FileStamp& stamp) {
    struct stat status;
    std::string reason;
    if (::stat(path.c_str(), &status) != 0) {
        const int error = errno;
        if (!ErrorOfTheFile(error)) return MomentFault(error);
        // A link to a missing file, or one of a loop of links, is there but gives no stream.
        if (::lstat(path.c_str(), &status) != 0) {
            const int linkError = errno;
            return ErrorOfTheFile(linkError) ? FileFault(ErrFileNotFound, "") : MomentFault(linkError);
        }
        if (!S_ISLNK(status.st_mode)) return FileFault(ErrFileNotFound, "");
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
        if (known && known->stamp == stamp) return FileFault(ErrFileFormat, "");  // named already
    }
    return reason.empty() ? Fault{} : FileFault(ErrFileFormat, reason);
}

bool Closed(StreamState& stream) {
    std::lock_guard<std::mutex> lock(stream.lock);
    return stream.closed;
}

// Opens the checked file and reads its header into the stream. The open cannot block whatever is
// at the name (a FIFO, a device), and the file is judged by what was opened: only a regular file
// is read, and the stamp becomes that of the open descriptor. Makes storage calls with no lock
// held; gives up when the stream is closed meanwhile.
Fault ProbeFile(StreamState& stream) {
    FileBytes& bytes = stream.bytes;
    bytes.fd = ::open(stream.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (bytes.fd < 0) return CallFault(errno);
    struct stat status;
    if (::fstat(bytes.fd, &status) != 0) return CallFault(errno);
    {
        std::lock_guard<std::mutex> lock(stream.lock);
        stream.stamp = StampOf(status);
    }
    if (const char* refused = KindRefused(status)) return FileFault(ErrFileFormat, refused);
    bytes.size = status.st_size;
    bytes.probing = true;
    SF_INFO info;
    int64_t fetchFrom = 0, fetchCount = 1, fetched = 0;
    int libraryError = SF_ERR_NO_ERROR;
    for (;;) {
        if (const int error = FetchBlocks(bytes, fetchFrom, fetchCount)) {
            if (error == ShorterThanSaid) return {ErrFileBad, true, "it grew shorter while it was read"};
            return CallFault(error);
        }
        fetched += fetchCount * ProbeBlock;
        if (Closed(stream)) return {ErrFileBad, true, ""};  // nobody waits for it any more
        std::memset(&info, 0, sizeof info);
        bytes.position = 0;
        bytes.missing = -1;
        {
            std::lock_guard<std::mutex> lock(HeaderLock);
            stream.file = sf_open_virtual(&BytesInterface, SFM_READ, &info, &bytes);
            libraryError = stream.file ? SF_ERR_NO_ERROR : sf_error(nullptr);
            if (stream.file && bytes.missing >= 0) {
                sf_close(stream.file);
                stream.file = nullptr;
            }
        }
        if (bytes.missing < 0) break;
        if (fetched >= MaxProbeBytes) break;
        // Reading on where the last fetch ended asks for twice as much next time, so a long
        // search through the file takes few rounds.
        const int64_t block = bytes.missing / ProbeBlock;
        fetchCount = block == fetchFrom + fetchCount ? std::min<int64_t>(fetchCount * 2, 64) : 1;
        fetchFrom = block;
    }
    bytes.probing = false;
    bytes.blocks.clear();
    if (!stream.file) {
        // The library tells no shortage of memory apart but by its text.
        const char* text = sf_error_number(libraryError);
        if (text && std::strstr(text, "malloc")) return MomentFault(ENOMEM);
        return FileFault(ErrFileFormat, "not a sound file the decoder can read");
    }
    if (info.channels < 1 || info.channels > MaxFileChannels || info.samplerate < MinFileRate ||
        info.samplerate > MaxFileRate) {
        char text[160];
        std::snprintf(text, sizeof text, "it has %d channel%s at %d Hz; only 1 to %d channels at %d to %d Hz play",
                      info.channels, info.channels == 1 ? "" : "s", info.samplerate, MaxFileChannels, MinFileRate,
                      MaxFileRate);
        return FileFault(ErrFileFormat, text);
    }
    stream.channels = info.channels;
    stream.rate = info.samplerate;
    return {};
}

// The buffers a stream decodes with, made at its open: none is made while it plays.
Fault AllocateBuffers(StreamState& stream) {
    int failing = FailBuffers.load(std::memory_order_relaxed);
    while (failing > 0 && !FailBuffers.compare_exchange_weak(failing, failing - 1, std::memory_order_relaxed)) {
    }
    if (failing > 0) return MomentFault(ENOMEM);
    stream.buffers.reset(new (std::nothrow) DecodeBuffers);
    stream.bytes.piece.reset(new (std::nothrow) char[ReadPiece]);
    if (!stream.buffers || !stream.bytes.piece) return MomentFault(ENOMEM);
    return {};
}

// Closes the stream's file, if it has one: the last storage call of a stream.
void CloseStreamFile(StreamState& stream) {
    if (stream.file) {
        std::lock_guard<std::mutex> lock(HeaderLock);
        sf_close(stream.file);
    }
    stream.file = nullptr;
    if (stream.bytes.fd >= 0) ::close(stream.bytes.fd);
    stream.bytes = FileBytes{};
    stream.buffers.reset();
    stream.resampler.Stop();
}

// Under the stream's lock: the stream gives nothing; a channel that plays it already falls
// silent, as it ends with nothing in it.
void FailStream(StreamState& stream, Fault fault) {
    stream.open = fault.forNow ? OpenState::FailedForNow : OpenState::Failed;
    stream.failError = fault.error;
    stream.failure = std::move(fault.reason);
    stream.playback.ended.store(true, std::memory_order_release);
    stream.playback.ready.store(true, std::memory_order_release);
}

// The storage calls of an open: resolves the name, checks the file and reads its header, then
// tells the stream what was found. A file found not to play is closed at once. A stream closed
// before its reader came to it is not opened at all. A file that opens is no longer noted as
// failing for the moment.
void OpenStream(StreamState& stream) {
    if (Closed(stream)) return;
    const std::string path = files::Resolve(stream.name.c_str());
    {
        std::lock_guard<std::mutex> lock(stream.lock);
        stream.path = path;
    }
    FileStamp stamp;
    Fault fault = CheckFile(path, stamp);
    {
        std::lock_guard<std::mutex> lock(stream.lock);
        stream.stamp = stamp;
    }
    if (fault.error == ErrNone) fault = ProbeFile(stream);
    if (fault.error == ErrNone) fault = AllocateBuffers(stream);
    if (fault.error != ErrNone) {
        CloseStreamFile(stream);
    } else {
        std::lock_guard<std::mutex> lock(DecoderLock());
        ForgetMomentFailure(path);
    }
    std::lock_guard<std::mutex> lock(stream.lock);
    if (fault.error != ErrNone) {
        FailStream(stream, std::move(fault));
        return;
    }
    stream.open = OpenState::Open;
    stream.fileEnded = false;
    stream.starting = true;
}

void Push(StreamState& stream, DecodeBuffers& b, int frames) {
    for (int i = 0; i < frames * 2; ++i) {
        const float v = std::clamp(b.stereoOut[i] * 32768.0f, -32768.0f, 32767.0f);
        b.pushFrames[i] = static_cast<int16_t>(v);
    }
    stream.playback.fifo.Push(b.pushFrames, static_cast<uint32_t>(frames));
}

void EndStream(StreamState& stream) {
    stream.fileEnded = true;
    stream.playback.ended.store(true, std::memory_order_release);
}

// The reader's: decodes up to `chunks` chunks into the stream's FIFO, stopping early when it is
// full or the file has ended. True when it decoded anything.
bool FillStream(StreamState& stream, DecodeBuffers& b, int chunks) {
    if (stream.starting) {
        stream.starting = false;
        // No converter (out of memory): the stream plays as an empty file.
        if (!stream.resampler.Start(stream.rate)) EndStream(stream);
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
            EndStream(stream);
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

// Under the stream's lock: takes up its seek request. What the FIFO holds is from before the seek
// and is dropped; the mixer takes nothing from it meanwhile, as FSOUND_Stream_SetPosition cleared
// `ready` under the mixer's lock and it is set again only after a fill that follows the seek. The
// caller then seeks the file (a read, for some formats) with SeekFile before it fills the stream.
unsigned TakeSeek(StreamState& stream) {
    stream.seekPending = false;
    stream.playback.fifo.Reset();
    stream.playback.ended.store(false, std::memory_order_relaxed);
    stream.fileEnded = false;
    stream.starting = true;
    return stream.seekFrame;
}

// A position the file does not have leaves the stream ended: its channel falls silent.
void SeekFile(StreamState& stream, unsigned frame) {
    if (sf_seek(stream.file, frame, SEEK_SET) < 0) EndStream(stream);
}

// Under the lock of the state: a reader that ends after its stream or listing was closed is no
// longer counted among those left behind (it takes DecoderLock for that).
template <typename State>
void ReaderEnds(State& state) {
    state.readerRunning = false;
    if (!state.leftBehind) return;
    state.leftBehind = false;
    std::lock_guard<std::mutex> lock(DecoderLock());
    --LeftBehind;
}

// Under the lock of the state: the program closed it; a reader still running is left behind.
template <typename State>
void LeaveReader(State& state) {
    if (!state.readerRunning || state.leftBehind) return;
    state.leftBehind = true;
    std::lock_guard<std::mutex> lock(DecoderLock());
    ++LeftBehind;
}

// Reader threads made and not ended, of any run, and the test's hold on those yet to start
// (ManualHoldReaders). Never destroyed: a reader left behind may end while the process ends.
std::atomic<int> ReadersAlive{0};
std::mutex& ReaderHoldLock = *new std::mutex;
std::condition_variable& ReaderHoldChanged = *new std::condition_variable;
bool ReadersHeld = false;
int ReadersAtHold = 0;

void WaitWhileReadersHeld() {
    std::unique_lock<std::mutex> lock(ReaderHoldLock);
    ++ReadersAtHold;
    ReaderHoldChanged.wait(lock, [] { return !ReadersHeld; });
    --ReadersAtHold;
}

// A reader's last step: it touches nothing of its stream or listing after this.
void ReaderGone() { ReadersAlive.fetch_sub(1, std::memory_order_acq_rel); }

// A stream's reader: the open, then the refills and seeks until the stream is closed, then the
// file's close. It touches nothing but its own StreamState, DecoderLock and HeaderLock, the lists
// of files that did not play, and the readers' count and hold, which are never destroyed, so it
// may come back from a call at any time, even after FSOUND_Close or while the process ends.
void* RunStreamReader(void* argument) {
    std::unique_ptr<std::shared_ptr<StreamState>> handed(static_cast<std::shared_ptr<StreamState>*>(argument));
    StreamState& stream = **handed;
    WaitWhileReadersHeld();
    OpenStream(stream);
    std::unique_lock<std::mutex> lock(stream.lock);
    while (!stream.closed && stream.open == OpenState::Open) {
        const bool seek = stream.seekPending;
        const unsigned frame = seek ? TakeSeek(stream) : 0;
        lock.unlock();
        if (seek) SeekFile(stream, frame);
        const bool decoded = FillStream(stream, *stream.buffers, 1);
        lock.lock();
        // Sought again during the read: what it read is from before that seek, and the stream
        // stays silent until the next round has carried the seek out.
        if (stream.closed || stream.seekPending) continue;
        stream.playback.ready.store(true, std::memory_order_release);
        if (!decoded) {
            ++stream.idleRounds;
            stream.wake.wait_for(lock, RefillWait);
        }
    }
    lock.unlock();
    CloseStreamFile(stream);
    lock.lock();
    ReaderEnds(stream);
    lock.unlock();
    ReaderGone();
    return nullptr;
}

void* RunListingReader(void* argument) {
    std::unique_ptr<std::shared_ptr<ListingState>> handed(static_cast<std::shared_ptr<ListingState>*>(argument));
    ListingState& listing = **handed;
    WaitWhileReadersHeld();
    bool closed;
    {
        std::lock_guard<std::mutex> lock(listing.lock);
        closed = listing.closed;
    }
    std::vector<std::string> names;
    int error = 0;
    if (!closed) names = files::FindEntries(listing.folder.c_str(), listing.mask.c_str(), &error);
    {
        std::lock_guard<std::mutex> lock(listing.lock);
        listing.names = std::move(names);
        listing.error = error;
        listing.done = true;
        ReaderEnds(listing);
    }
    ReaderGone();
    return nullptr;
}

// Makes a detached thread running `run` with its own hold on `state`: 0, or the error.
template <typename State>
int MakeReader(void* (*run)(void*), const std::shared_ptr<State>& state) {
    auto* handed = new (std::nothrow) std::shared_ptr<State>(state);
    if (!handed) return ENOMEM;
    {
        std::lock_guard<std::mutex> lock(state->lock);
        state->readerRunning = true;
    }
    pthread_attr_t attributes;
    RefusedTries += ThreadsRefused;
    int error = ThreadsRefused ? EAGAIN : pthread_attr_init(&attributes);
    if (error == 0 && !ThreadsRefused) {
        pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
        pthread_t thread;
        ReadersAlive.fetch_add(1, std::memory_order_acq_rel);
        error = pthread_create(&thread, &attributes, run, handed);
        pthread_attr_destroy(&attributes);
        if (error != 0) ReadersAlive.fetch_sub(1, std::memory_order_acq_rel);
    }
    if (error != 0) {
        delete handed;
        std::lock_guard<std::mutex> lock(state->lock);
        state->readerRunning = false;
    }
    return error;
}

// Program thread: the readers that count toward the bound. A reader that does not come back
// from a storage call holds a thread; those of closed streams and listings (left behind) are
// counted, and so are those of open ones that have not answered yet (still opening or listing),
// as closing them leaves them behind: so a reader counted is never made past the bound by a close
// that comes after the check.
int ReadersCounted() {
    int counted = 0;
    for (const StreamSlot& slot : Streams) {
        if (slot.generation == 0) continue;
        std::lock_guard<std::mutex> lock(slot.state->lock);
        counted += slot.state->readerRunning && slot.state->open == OpenState::Opening;
    }
    for (const ListingSlot& slot : Listings) {
        if (slot.generation == 0) continue;
        std::lock_guard<std::mutex> lock(slot.state->lock);
        counted += slot.state->readerRunning && !slot.state->done;
    }
    std::lock_guard<std::mutex> lock(DecoderLock());
    return counted + LeftBehind;
}

// Program thread: makes the reader of a slot that wants one. While MaxStuckReaders readers are
// counted (ReadersCounted), none is made: standard error says so once, when an open or a listing
// has waited for that longer than StorageWait. No thread to be had is a passing condition too: it
// is said once for the file or folder, and the readers still to be made are tried again at a later
// call, ThreadRetry after the last try at the soonest.
template <typename AnySlot>
void StartReader(AnySlot& slot, void* (*run)(void*), const std::string& what, const char* verb) {
    const int stuck = ReadersCounted();
    if (stuck >= MaxStuckReaders) {
        if (!SaidStuck && Clock::now() - slot.since >= StorageWait) {
            SaidStuck = true;
            std::fprintf(stderr,
                         "Sound files are not opened for now: the storage calls of %d readers have not returned; "
                         "opening goes on when one does\n",
                         stuck);
        }
        return;
    }
    const int error = MakeReader(run, slot.state);
    if (error == 0) {
        slot.readerWanted = false;
        --ReadersWanted;
        return;
    }
    NextThreadTry = Clock::now() + ThreadRetry;
    if (!slot.saidNoThread) {
        slot.saidNoThread = true;
        std::string name = what;
        std::replace(name.begin(), name.end(), '\\', '/');
        std::fprintf(stderr, "Cannot %s %s yet: no thread to do it: %s; it is tried again\n", verb, name.c_str(),
                     std::strerror(error));
    }
}

// Program thread: makes the readers still to be made, in the order they were asked for.
void StartWaitingReaders() {
    if (ReadersWanted > 0 && Clock::now() < NextThreadTry) return;
    while (ReadersWanted > 0) {
        StreamSlot* stream = nullptr;
        ListingSlot* listing = nullptr;
        uint64_t first = UINT64_MAX;
        for (StreamSlot& slot : Streams) {
            if (slot.generation == 0 || !slot.readerWanted || slot.asked >= first) continue;
            first = slot.asked;
            stream = &slot;
        }
        for (ListingSlot& slot : Listings) {
            if (slot.generation == 0 || !slot.readerWanted || slot.asked >= first) continue;
            first = slot.asked;
            listing = &slot;
            stream = nullptr;
        }
        if (listing) StartReader(*listing, RunListingReader, listing->state->folder, "list");
        else if (stream) StartReader(*stream, RunStreamReader, stream->state->name, "read");
        else break;
        if ((listing && listing->readerWanted) || (stream && stream->readerWanted)) break;  // tried again later
    }
}

// Program thread: a new slot's reader, or without threads nothing (the program thread reads).
template <typename AnySlot>
void AskReader(AnySlot& slot) {
    slot.asked = ++Asked;
    slot.since = Clock::now();
    slot.saidNoThread = false;
    if (!Threaded) return;
    slot.readerWanted = true;
    ++ReadersWanted;
    StartWaitingReaders();
}

// Program thread: frees a slot whose reader is yet to be made.
template <typename AnySlot>
void ForgetReader(AnySlot& slot) {
    if (!slot.readerWanted) return;
    slot.readerWanted = false;
    --ReadersWanted;
}

// Without reader threads: the program thread does the reader's work for a stream or a
// listing still waiting.
void OpenHere(StreamState& stream) {
    {
        std::lock_guard<std::mutex> lock(stream.lock);
        if (stream.open != OpenState::Opening) return;
    }
    OpenStream(stream);
}

void ListHere(ListingState& listing) {
    if (listing.done) return;
    listing.names = files::FindEntries(listing.folder.c_str(), listing.mask.c_str(), &listing.error);
    listing.done = true;
}

// Program thread: closes a stream's slot. Its reader closes the file once its call returns;
// without threads the program thread closes it. What was found of a file that gives no stream
// is said now, unless it was said when asked.
void CloseStreamSlot(StreamSlot& slot) {
    const std::shared_ptr<StreamState> stream = std::move(slot.state);
    {
        std::lock_guard<std::mutex> mixer(MixerLock());
        DetachStream(&stream->playback);
    }
    slot.generation = 0;
    ForgetReader(slot);
    std::string path, reason;
    FileStamp stamp;
    OpenState state;
    {
        std::lock_guard<std::mutex> lock(stream->lock);
        stream->closed = true;
        LeaveReader(*stream);
        state = stream->open;
        path = stream->path, reason = stream->failure, stamp = stream->stamp;
    }
    stream->wake.notify_all();
    if (!Threaded) CloseStreamFile(*stream);
    ReportFailure(state, path, stamp, reason);
}

void CloseListingSlot(ListingSlot& slot) {
    const std::shared_ptr<ListingState> listing = std::move(slot.state);
    slot.generation = 0;
    ForgetReader(slot);
    std::lock_guard<std::mutex> lock(listing->lock);
    listing->closed = true;
    LeaveReader(*listing);
}

}  // namespace

namespace detail {

void StartDecoder(bool thread) {
    {
        std::lock_guard<std::mutex> lock(DecoderLock());
        UnplayableFiles.clear();
        FailingForNow.clear();
    }
    Threaded = thread;
    NextThreadTry = {};
}

// Waits for no reader: each closes its own file when its call returns.
void StopDecoder() {
    for (StreamSlot& slot : Streams)
        if (slot.generation != 0) CloseStreamSlot(slot);
    for (ListingSlot& slot : Listings)
        if (slot.generation != 0) CloseListingSlot(slot);
    Threaded = false;
}

void DecodeStreams() {
    for (StreamSlot& slot : Streams) {
        if (slot.generation == 0) continue;
        StreamState& stream = *slot.state;
        OpenHere(stream);
        std::unique_lock<std::mutex> lock(stream.lock);
        if (stream.open != OpenState::Open) continue;
        if (stream.seekPending) SeekFile(stream, TakeSeek(stream));
        FillStream(stream, *stream.buffers, 1 << 20);
        stream.playback.ready.store(true, std::memory_order_release);
    }
}

void RetryReaders() { StartWaitingReaders(); }

}  // namespace detail

namespace {

// The stream of a handle, or null with the error set; readers still to be made are tried again.
StreamSlot* StreamOrError(Stream handle) {
    StartWaitingReaders();
    StreamSlot* stream = FindStream(handle);
    if (!stream) SetError(Initialised() ? ErrInvalidParam : ErrUninitialized);
    return stream;
}

}  // namespace

Stream FSOUND_Stream_OpenFile(const char* name, unsigned, int) {
    if (!Initialised() || !name) {
        SetError(Initialised() ? ErrInvalidParam : ErrUninitialized);
        return Stream::None;
    }
    int slot = 0;
    while (slot < MaxStreams && Streams[slot].generation != 0) ++slot;
    auto state = slot < MaxStreams ? std::shared_ptr<StreamState>(new (std::nothrow) StreamState(name)) : nullptr;
    if (!state || !state->playback.fifo.Allocate()) {
        SetError(ErrMemory);
        return Stream::None;
    }
    StreamGeneration = StreamGeneration % ((1u << 23) - 1) + 1;
    StreamSlot& stream = Streams[slot];
    stream.generation = StreamGeneration;
    stream.state = std::move(state);
    AskReader(stream);
    return static_cast<Stream>(static_cast<int32_t>(StreamGeneration << 8 | (slot + 1)));
}

int FSOUND_Stream_GetOpenState(Stream handle) {
    StreamSlot* slot = StreamOrError(handle);
    if (!slot) return StreamFailed;
    StreamState& stream = *slot->state;
    if (!Threaded) OpenHere(stream);
    std::unique_lock<std::mutex> lock(stream.lock);
    const OpenState state = stream.open;
    if (state == OpenState::Open) return StreamReady;
    if (state == OpenState::Opening) return StreamOpening;
    const std::string path = stream.path, reason = stream.failure;
    const FileStamp stamp = stream.stamp;
    const Error error = stream.failError;
    lock.unlock();
    ReportFailure(state, path, stamp, reason);  // once, however often asked
    SetError(error);
    return state == OpenState::FailedForNow ? StreamFailedForNow : StreamFailed;
}

bool OpenIsSlow(Stream handle) {
    const StreamSlot* slot = FindStream(handle);
    if (!slot) return false;
    {
        std::lock_guard<std::mutex> lock(slot->state->lock);
        if (slot->state->open != OpenState::Opening) return false;
    }
    return Clock::now() - slot->since >= StorageWait;
}

int8_t FSOUND_Stream_Stop(Stream handle) {
    StreamSlot* stream = StreamOrError(handle);
    if (!stream) return -1;
    std::lock_guard<std::mutex> lock(MixerLock());
    DetachStream(&stream->state->playback);
    return 1;
}

int8_t FSOUND_Stream_Close(Stream handle) {
    StreamSlot* stream = StreamOrError(handle);
    if (!stream) return -1;
    CloseStreamSlot(*stream);
    return 1;
}

bool FSOUND_Stream_SetPosition(Stream handle, unsigned frame) {
    StreamSlot* slot = StreamOrError(handle);
    if (!slot) return false;
    StreamState& stream = *slot->state;
    {
        std::lock_guard<std::mutex> lock(stream.lock);
        if (HasFailed(stream.open)) {
            SetError(ErrInvalidParam);
            return false;
        }
        // The reader carries the seek out between two of its calls, once the file is open.
        stream.seekPending = true;
        stream.seekFrame = frame;
        // From here on the mixer takes nothing of what the FIFO holds from before the seek.
        std::lock_guard<std::mutex> mixer(MixerLock());
        stream.playback.ready.store(false, std::memory_order_relaxed);
    }
    stream.wake.notify_all();
    return true;
}

int FSOUND_Stream_Play(int channel, Stream handle) {
    StreamSlot* slot = StreamOrError(handle);
    if (!slot) return -1;
    StreamState& stream = *slot->state;
    std::lock_guard<std::mutex> lock(stream.lock);
    if (HasFailed(stream.open)) {  // a stream still opening plays silence meanwhile
        SetError(ErrPlay);
        return -1;
    }
    std::lock_guard<std::mutex> mixer(MixerLock());
    const int played = AttachStream(channel, &stream.playback);
    if (played < 0) SetError(channel == FreeChannel ? ErrChannelAlloc : ErrInvalidParam);
    return played;
}

Listing ListFolder(const char* folder, const char* mask) {
    StartWaitingReaders();
    if (!Initialised() || !folder || !mask) {
        SetError(Initialised() ? ErrInvalidParam : ErrUninitialized);
        return Listing::None;
    }
    int slot = 0;
    while (slot < MaxListings && Listings[slot].generation != 0) ++slot;
    auto state = slot < MaxListings ? std::shared_ptr<ListingState>(new (std::nothrow) ListingState(folder, mask)) : nullptr;
    if (!state) {
        SetError(ErrMemory);
        return Listing::None;
    }
    ListingGeneration = ListingGeneration % ((1u << 23) - 1) + 1;
    ListingSlot& listing = Listings[slot];
    listing.generation = ListingGeneration;
    listing.state = std::move(state);
    AskReader(listing);
    return static_cast<Listing>(static_cast<int32_t>(ListingGeneration << 8 | (slot + 1)));
}

int GetListing(Listing handle, std::vector<std::string>& names) {
    StartWaitingReaders();
    ListingSlot* slot = FindListing(handle);
    if (!slot) {
        SetError(Initialised() ? ErrInvalidParam : ErrUninitialized);
        return StreamFailed;
    }
    ListingState& listing = *slot->state;
    if (!Threaded) ListHere(listing);
    int error;
    {
        std::lock_guard<std::mutex> lock(listing.lock);
        if (!listing.done) return StreamOpening;
        error = listing.error;
        if (error == 0 || ErrorOfTheFile(error)) names = listing.names;
    }
    // A folder that is missing or refused is listed as having nothing; one whose storage failed
    // for the moment is listed afresh when asked again, and named once while it keeps failing.
    const std::string key = "folder " + listing.folder;
    if (error == 0 || ErrorOfTheFile(error)) {
        std::lock_guard<std::mutex> lock(DecoderLock());
        ForgetMomentFailure(key);
        return StreamReady;
    }
    {
        std::lock_guard<std::mutex> lock(DecoderLock());
        if (std::find(FailingForNow.begin(), FailingForNow.end(), key) != FailingForNow.end()) return StreamFailedForNow;
        FailingForNow.push_back(key);
    }
    std::fprintf(stderr, "Could not list %s for now: %s; it is listed again when asked for again\n",
                 listing.folder.c_str(), std::strerror(error));
    SetError(error == ENOMEM ? ErrMemory : ErrFileBad);
    return StreamFailedForNow;
}

void CloseListing(Listing handle) {
    ListingSlot* listing = FindListing(handle);
    if (listing) CloseListingSlot(*listing);
}

void ManualSetStorageWait(int milliseconds) {
    StorageWait = std::chrono::milliseconds(milliseconds > 0 ? milliseconds : StorageWaitMs);
}

void ManualRefuseThreads(bool refused) {
    if (refused) RefusedTries = 0;
    ThreadsRefused = refused;
}

int ManualRefusedThreads() { return RefusedTries; }

int ManualBufferedFrames(Stream handle) {
    const StreamSlot* slot = FindStream(handle);
    return slot ? static_cast<int>(slot->state->playback.fifo.Held()) : 0;
}

uint64_t ManualIdleRounds(Stream handle) {
    const StreamSlot* slot = FindStream(handle);
    if (!slot) return 0;
    std::lock_guard<std::mutex> lock(slot->state->lock);
    return slot->state->idleRounds;
}

void ManualHoldReaders(bool held) {
    {
        std::lock_guard<std::mutex> lock(ReaderHoldLock);
        ReadersHeld = held;
    }
    ReaderHoldChanged.notify_all();
}

int ManualReadersHeld() {
    std::lock_guard<std::mutex> lock(ReaderHoldLock);
    return ReadersAtHold;
}

int ManualReadersRunning() { return ReadersAlive.load(std::memory_order_acquire); }

void ManualFailBuffers(int count) { FailBuffers.store(std::max(count, 0), std::memory_order_relaxed); }

}  // namespace platform::sound
