// Movies decoded with FFmpeg (libavformat, libavcodec, libswscale).
//
// Frame numbers come from the timestamps of the decoded pictures: frame 0 is the first picture
// the decoder gives, frame n the one shown n x scale / rate seconds after it. A stream whose
// pictures carry no timestamps, or whose rate is unknown, is counted from its start instead, and
// every jump back rewinds to it. Where a seek misses (some formats seek by estimate), the stream
// goes back to its start, by timestamp or by reading the file again from its start, and decodes
// forward.
//
// A movie's file is opened once, by the files layer (without waiting, and only a regular file is
// kept), and the library reads that descriptor through its own input context: it never opens the
// name itself, so nothing put at the name after the check can hold the program.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>

#include "platform/files/files.h"
#include "platform/movie/backend.h"

namespace platform::movie {
namespace {

// Without a key-frame index, a jump forward by more than this many frames seeks instead of
// decoding every frame in between.
constexpr int64_t FarFrames = 64;
// Decode failures in a row after which a stream counts as ended, so a file of nothing but broken
// packets cannot keep a caller decoding.
constexpr int MaxFailures = 256;
// Bytes past the picture, because the converter may store a few bytes beyond its last row.
constexpr size_t PicturePadding = 64;
// Bytes the library reads from the file at a time.
constexpr int IoBufferSize = 32 * 1024;

MovieOpenedHook OpenedHook = nullptr;

enum class Landing { None, Seek, Rewind };

struct FfmpegStream : Stream {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    SwsContext* scaler = nullptr;
    int scalerWidth = 0;  // the source pictures `scaler` was made for
    int scalerHeight = 0;
    int scalerFormat = -1;
    int scalerRange = -1;
    uint8_t* rgb = nullptr;  // width x height x 3 bytes and the padding
    AVStream* video = nullptr;
    int index = -1;
    AVRational timeBase{0, 1};
    int64_t firstPts = 0;    // timestamp of frame 0, in timeBase units
    bool timed = false;      // frame numbers come from timestamps; false: counted from the start
    int64_t cached = -1;     // the frame held in rgb, -1 none
    int64_t decoded = -1;    // number of the last frame the decoder gave; -1 before the first
    bool known = true;       // `decoded` is known; false after a seek until a timed frame comes
    bool draining = false;   // the end of the input was sent to the decoder
    bool ended = false;      // the decoder gave its last frame
    bool held = false;       // `frame` holds picture `decoded`, not yet converted
    bool keysMarked = false;  // the file flags key-frame packets
    bool awaitKey = true;    // at the start and after a seek: drop packets up to a key frame
    bool probed = false;     // the header was completed by reading ahead
    Landing landing = Landing::None;  // how the stream came where it stands, until a picture
    FILE* file = nullptr;    // the movie's file, opened once; every input of the stream reads it
    std::string path;        // where the file was found, for the library's messages
};

bool Positive(AVRational r) { return r.num > 0 && r.den > 0; }

// a x b / c rounded to nearest, or false when a cannot be used. b and c are positive and below
// 2^62, so av_rescale_rnd works in 128 bits and cannot overflow before its result.
bool Rescale(int64_t a, int64_t b, int64_t c, int64_t* out) {
    if (a == AV_NOPTS_VALUE || a == INT64_MIN) return false;
    const int64_t r = av_rescale_rnd(a, b, c, AV_ROUND_NEAR_INF);
    if (r == INT64_MIN) return false;
    *out = r;
    return true;
}

// Timestamp units per frame as the fraction (scale x tb.den) / (rate x tb.num); rate, scale and
// the time base's terms are below 2^31, so each product stays below 2^62.
int64_t TicksNum(const FfmpegStream& s) { return int64_t(s.info.scale) * s.timeBase.den; }
int64_t TicksDen(const FfmpegStream& s) { return int64_t(s.info.rate) * s.timeBase.num; }

bool FrameOf(const FfmpegStream& s, int64_t pts, int64_t* frame) {
    int64_t offset;
    if (pts == AV_NOPTS_VALUE || __builtin_sub_overflow(pts, s.firstPts, &offset)) return false;
    return Rescale(offset, TicksDen(s), TicksNum(s), frame);
}

bool TimestampOf(const FfmpegStream& s, int64_t frame, int64_t* pts) {
    int64_t offset;
    if (!Rescale(frame, TicksNum(s), TicksDen(s), &offset)) return false;
    return !__builtin_add_overflow(s.firstPts, offset, pts);
}

// Where one input of the library stands in the movie's file. Each input keeps its own place and
// reads by position, so inputs over the same descriptor never move each other.
struct Reader {
    int fd = -1;
    int64_t position = 0;
};

int ReadBytes(void* opaque, uint8_t* data, int size) {
    auto& r = *static_cast<Reader*>(opaque);
    ssize_t got;
    do {
        got = ::pread(r.fd, data, size_t(size), off_t(r.position));
    } while (got < 0 && errno == EINTR);
    if (got < 0) return AVERROR(errno);
    if (got == 0) return AVERROR_EOF;
    r.position += got;
    return static_cast<int>(got);
}

// The library asks for the file's size or moves to a position from the start: its seeks by
// other measures are turned into one from the start before they come here.
int64_t SeekBytes(void* opaque, int64_t offset, int whence) {
    auto& r = *static_cast<Reader*>(opaque);
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE) {
        struct stat status;
        return ::fstat(r.fd, &status) == 0 ? int64_t(status.st_size) : AVERROR(errno);
    }
    if (whence != SEEK_SET) return AVERROR(EINVAL);
    r.position = offset;
    return offset;
}

// Frees an input context made by OpenInput with its reader and buffer; the library may have
// replaced the buffer it was given, so the one it holds now is freed.
void FreeIo(AVIOContext* io) {
    if (io == nullptr) return;
    delete static_cast<Reader*>(io->opaque);
    av_freep(&io->buffer);
    avio_context_free(&io);
}

// Closes an input from OpenInput: the library leaves an input context it was given to its caller.
void CloseInput(AVFormatContext** format) {
    if (*format == nullptr) return;
    AVIOContext* io = (*format)->pb;
    avformat_close_input(format);
    FreeIo(io);
}

void Free(FfmpegStream* s) {
    sws_freeContext(s->scaler);
    av_frame_free(&s->frame);
    av_packet_free(&s->packet);
    avcodec_free_context(&s->codec);
    CloseInput(&s->format);
    av_free(s->rgb);
    if (s->file != nullptr) std::fclose(s->file);
    delete s;
}

// The library's input over the movie's open file, read from its start; `path` names it in the
// library's messages and its ending helps the format guess.
AVFormatContext* OpenInput(FILE* file, const std::string& path) {
    auto* buffer = static_cast<uint8_t*>(av_malloc(IoBufferSize));
    if (buffer == nullptr) return nullptr;
    auto* reader = new Reader{::fileno(file), 0};
    AVIOContext* io = avio_alloc_context(buffer, IoBufferSize, 0, reader, ReadBytes, nullptr, SeekBytes);
    if (io == nullptr) {
        av_free(buffer);
        delete reader;
        return nullptr;
    }
    AVFormatContext* format = avformat_alloc_context();
    if (format == nullptr) {
        FreeIo(io);
        return nullptr;
    }
    format->pb = io;
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    AVDictionary* options = nullptr;
    // A movie is one file. Whatever else it names for the library to open (a playlist's parts, a
    // reference movie's data) is refused, whether a file or a network address: the library would
    // open it by name and wait for ever on a FIFO there. No protocol is allowed (none is named
    // "none"), and the inputs the library makes for such parts take the same list.
    av_dict_set(&options, "protocol_whitelist", "none", 0);
    // A failed open frees the format context but leaves the input context to its caller.
    const int opened = avformat_open_input(&format, path.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0) {
        FreeIo(io);
        return nullptr;
    }
    return format;
}

// The first video stream that is a movie (not a cover picture), or -1.
int FirstVideoStream(const AVFormatContext* format) {
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* st = format->streams[i];
        if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC))
            return static_cast<int>(i);
    }
    return -1;
}

// Only the video stream's packets are read.
void DiscardOthers(AVFormatContext* format, int index) {
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        if (static_cast<int>(i) != index) format->streams[i]->discard = AVDISCARD_ALL;
    }
}

// Frames per second: the library's guess from the base and average frame rates (the base rate
// places every picture of a constant-rate file exactly, where an average over the file may not),
// else the average frame rate, else the time base; reduced so both terms fit 31 bits. Nothing
// usable gives rate 0.
void SetRate(FfmpegStream& s) {
    AVRational fps = av_guess_frame_rate(s.format, s.video, nullptr);
    if (!Positive(fps)) fps = s.video->avg_frame_rate;
    if (!Positive(fps) && Positive(s.video->time_base)) fps = av_inv_q(s.video->time_base);
    int num = 0;
    int den = 1;
    if (Positive(fps)) av_reduce(&num, &den, fps.num, fps.den, INT_MAX);
    if (num <= 0 || den <= 0) {
        num = 0;
        den = 1;
    }
    s.info.rate = static_cast<uint32_t>(num);
    s.info.scale = static_cast<uint32_t>(den);
}

// Exact when the file counts its frames (AVI does); else the duration times the rate; else the
// key-frame index's count.
void SetLength(FfmpegStream& s) {
    int64_t frames = s.video->nb_frames;
    if (frames <= 0 && s.timed) {
        int64_t n;
        if (s.video->duration > 0 && s.video->duration != AV_NOPTS_VALUE &&
            Rescale(s.video->duration, TicksDen(s), TicksNum(s), &n)) {
            frames = n;
        } else if (s.format->duration > 0 && s.format->duration != AV_NOPTS_VALUE &&
                   Rescale(s.format->duration, s.info.rate, int64_t(s.info.scale) * AV_TIME_BASE, &n)) {
            frames = n;
        }
    }
    if (frames <= 0) frames = avformat_index_get_entries_count(s.video);
    s.length = static_cast<int32_t>(frames < 0 ? 0 : frames > INT32_MAX ? INT32_MAX : frames);
}

bool Setup(FfmpegStream& s) {
    AVFormatContext* format = s.format;
    s.index = FirstVideoStream(format);
    if (s.index < 0) return false;
    s.video = format->streams[s.index];
    // Headers that leave the picture size or the frame rate open are completed by reading ahead.
    if (s.video->codecpar->width <= 0 || s.video->codecpar->height <= 0 || !Positive(s.video->avg_frame_rate)) {
        if (avformat_find_stream_info(format, nullptr) < 0) return false;
        s.probed = true;
        s.index = FirstVideoStream(format);
        if (s.index < 0) return false;
        s.video = format->streams[s.index];
    }
    DiscardOthers(format, s.index);
    const AVCodecParameters* par = s.video->codecpar;
    if (par->width <= 0 || par->height <= 0 || int64_t(par->width) * par->height > MaxPicturePixels) return false;

    const AVCodec* decoder = avcodec_find_decoder(par->codec_id);
    if (decoder == nullptr) return false;
    s.codec = avcodec_alloc_context3(decoder);
    if (s.codec == nullptr || avcodec_parameters_to_context(s.codec, par) < 0) return false;
    s.codec->pkt_timebase = s.video->time_base;
    s.codec->thread_count = 1;  // up to 18 streams play at once; no thread pool for each
    s.codec->max_pixels = MaxPicturePixels;
    if (avcodec_open2(s.codec, decoder, nullptr) < 0) return false;

    s.packet = av_packet_alloc();
    s.frame = av_frame_alloc();
    s.rgb = static_cast<uint8_t*>(av_mallocz(size_t(par->width) * par->height * 3 + PicturePadding));
    if (s.packet == nullptr || s.frame == nullptr || s.rgb == nullptr) return false;

    s.info.width = par->width;
    s.info.height = par->height;
    s.timeBase = s.video->time_base;
    SetRate(s);
    s.timed = s.info.rate > 0 && Positive(s.timeBase);
    // Where the file places its first picture: the stream's start, or its first indexed packet
    // when that comes later (an AVI stream's own start offset shows only there). Prime replaces
    // this with the first decoded picture's own timestamp when it has one.
    const int64_t startTime = s.video->start_time;
    const AVIndexEntry* first = avformat_index_get_entry(s.video, 0);
    if (startTime != AV_NOPTS_VALUE) s.firstPts = startTime;
    if (first != nullptr && (startTime == AV_NOPTS_VALUE || first->timestamp > startTime))
        s.firstPts = first->timestamp;
    int64_t start;
    if (s.timed && startTime != AV_NOPTS_VALUE && FrameOf(s, startTime, &start) && start < 0)
        s.info.start = static_cast<uint32_t>(-start > UINT32_MAX ? UINT32_MAX : -start);
    SetLength(s);
    return true;
}

void Restart(FfmpegStream& s, Landing landing) {
    avcodec_flush_buffers(s.codec);
    s.draining = false;
    s.ended = false;
    s.held = false;
    s.awaitKey = true;
    s.landing = landing;
    s.known = landing == Landing::Rewind;
    if (s.known) s.decoded = -1;
}

// Back to the first frame by timestamp. False when the file cannot seek.
bool Rewind(FfmpegStream& s) {
    if (av_seek_frame(s.format, s.index, s.firstPts, AVSEEK_FLAG_BACKWARD) < 0 &&
        avformat_seek_file(s.format, s.index, INT64_MIN, s.firstPts, s.firstPts, 0) < 0) {
        return false;
    }
    Restart(s, Landing::Rewind);
    return true;
}

// Back to the first frame by reading the file again from its start, for files whose seeking
// misses (some formats seek by estimate) or that cannot seek at all.
bool Reopen(FfmpegStream& s) {
    AVFormatContext* format = OpenInput(s.file, s.path);
    if (format == nullptr) return false;
    const bool same = (!s.probed || avformat_find_stream_info(format, nullptr) >= 0) &&
                      FirstVideoStream(format) == s.index &&
                      format->streams[s.index]->codecpar->codec_id == s.video->codecpar->codec_id;
    if (!same) {
        CloseInput(&format);
        return false;
    }
    DiscardOthers(format, s.index);
    CloseInput(&s.format);
    s.format = format;
    s.video = format->streams[s.index];
    Restart(s, Landing::Rewind);
    return true;
}

// To the key frame at or before `frame`; the position is known again from the first picture.
bool SeekBefore(FfmpegStream& s, int64_t frame) {
    int64_t pts;
    if (!s.timed || !TimestampOf(s, frame, &pts) || av_seek_frame(s.format, s.index, pts, AVSEEK_FLAG_BACKWARD) < 0)
        return Rewind(s) || Reopen(s);
    Restart(s, Landing::Seek);
    return true;
}

// Whether reaching `frame` takes a seek rather than decoding on from where the stream stands.
bool NeedsSeek(FfmpegStream& s, int64_t frame) {
    if (!s.known || frame <= s.decoded) return true;
    if (frame == s.decoded + 1 || s.ended || !s.timed) return false;
    int64_t target;
    int64_t next;
    if (!TimestampOf(s, frame, &target) || !TimestampOf(s, s.decoded + 1, &next)) return false;
    // A key frame past the next picture: seeking there skips decoding the pictures between.
    if (const AVIndexEntry* key = avformat_index_get_entry_from_timestamp(s.video, target, AVSEEK_FLAG_BACKWARD))
        return key->timestamp > next;
    return frame - s.decoded > FarFrames;
}

// Decodes the next picture into s.frame and numbers it. False at the end of the stream.
bool DecodeNext(FfmpegStream& s) {
    s.held = false;
    for (int failures = 0; failures < MaxFailures;) {
        const int received = avcodec_receive_frame(s.codec, s.frame);
        if (received == 0) {
            s.held = true;
            int64_t number;
            if (s.timed && FrameOf(s, s.frame->best_effort_timestamp, &number)) {
                s.decoded = number;
                s.known = true;
            } else if (s.known) {
                ++s.decoded;
            }
            return true;
        }
        if (received == AVERROR_EOF) break;
        if (received != AVERROR(EAGAIN)) {
            ++failures;
            continue;
        }
        if (s.draining) break;
        if (av_read_frame(s.format, s.packet) < 0) {
            avcodec_send_packet(s.codec, nullptr);
            s.draining = true;
            continue;
        }
        if (s.packet->stream_index == s.index) {
            // Pictures decoded from a seek point that is not a key frame lack their references and
            // come out broken; files that flag their key frames are read from the next one.
            if (s.packet->flags & AV_PKT_FLAG_KEY) {
                s.keysMarked = true;
                s.awaitKey = false;
            }
            if (!(s.awaitKey && s.keysMarked) && avcodec_send_packet(s.codec, s.packet) < 0) ++failures;
        }
        av_packet_unref(s.packet);
    }
    s.ended = true;
    return false;
}

// Decodes up to `frame`: true with the stream standing on it or on the first picture past it.
bool Reach(FfmpegStream& s, int64_t frame) {
    // The ways back to the start when a seek misses: by timestamp, then opening the file again.
    // Each is tried once a call, so a file that cannot be placed ends the search.
    int fallback = 0;
    for (;;) {
        const Landing landing = s.landing;
        const bool decoded = DecodeNext(s);
        s.landing = Landing::None;
        if (landing == Landing::Rewind && fallback == 0) fallback = 1;
        bool missed;
        if (!decoded) {
            missed = landing != Landing::None;  // nothing at all where the seek landed
        } else if (!s.known) {
            s.timed = false;  // a picture without a timestamp after a seek: count from the start
            missed = true;
        } else if (s.decoded < frame) {
            continue;
        } else {
            missed = s.decoded > frame && landing != Landing::None;  // landed past the frame
        }
        if (!missed) return decoded;
        bool back = false;
        while (!back && fallback < 2) back = fallback++ == 0 ? Rewind(s) : Reopen(s);
        if (!back) return false;
    }
}

bool Convert(FfmpegStream& s) {
    const AVFrame* f = s.frame;
    if (f->width <= 0 || f->height <= 0 || f->format < 0) return false;
    const int range = f->color_range == AVCOL_RANGE_JPEG ? 1 : 0;
    if (s.scaler == nullptr || f->width != s.scalerWidth || f->height != s.scalerHeight ||
        f->format != s.scalerFormat || range != s.scalerRange) {
        // A picture of another size than the stream's (a size change inside the file) is scaled to
        // the stream's size, so the buffer never changes.
        sws_freeContext(s.scaler);
        s.scaler = sws_getContext(f->width, f->height, static_cast<AVPixelFormat>(f->format), s.info.width,
                                  s.info.height, AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr);
        s.scalerFormat = -1;
        if (s.scaler == nullptr) return false;
        // Full-range YUV ("JPEG" range) spans 0..255, not 16..235. The deprecated full-range
        // formats say so themselves; the others carry it as a flag of the picture.
        int* inverse;
        int srcRange;
        int* table;
        int dstRange;
        int brightness;
        int contrast;
        int saturation;
        if (range == 1 && sws_getColorspaceDetails(s.scaler, &inverse, &srcRange, &table, &dstRange, &brightness,
                                                   &contrast, &saturation) >= 0) {
            sws_setColorspaceDetails(s.scaler, inverse, 1, table, dstRange, brightness, contrast, saturation);
        }
        s.scalerWidth = f->width;
        s.scalerHeight = f->height;
        s.scalerFormat = f->format;
        s.scalerRange = range;
    }
    uint8_t* planes[4] = {s.rgb, nullptr, nullptr, nullptr};
    int strides[4] = {s.info.width * 3, 0, 0, 0};
    return sws_scale(s.scaler, f->data, f->linesize, 0, f->height, planes, strides) > 0;
}

// Decodes the first picture and makes it frame 0, so frames are counted from what the decoder
// shows first (a decoder that reorders pictures may number its first one past the file's start).
// False when no picture decodes at all.
bool Prime(FfmpegStream& s) {
    if (!DecodeNext(s)) return false;
    const int64_t pts = s.frame->best_effort_timestamp;
    if (s.timed && pts != AV_NOPTS_VALUE) s.firstPts = pts;
    s.decoded = 0;
    s.known = true;
    return true;
}

void QuietOnce() {
    static bool quiet = false;
    if (!quiet) QuietLibraryLog();
    quiet = true;
}

Stream* OpenFfmpeg(const char* name) {
    QuietOnce();
    FILE* file = files::Open(name, "rb");
    if (file == nullptr) return nullptr;
    auto* s = new FfmpegStream;
    s->backend = &FfmpegBackend;
    s->info = StreamInfo{};
    s->length = 0;
    s->file = file;
    s->path = files::Resolve(name);
    if (OpenedHook != nullptr) OpenedHook(name);
    s->format = OpenInput(file, s->path);
    if (s->format == nullptr || !Setup(*s) || !Prime(*s)) {
        Free(s);
        return nullptr;
    }
    return s;
}

void CloseFfmpeg(Stream* stream) { Free(static_cast<FfmpegStream*>(stream)); }

const uint8_t* GetFfmpegFrame(Stream* stream, int64_t frame) {
    auto& s = *static_cast<FfmpegStream*>(stream);
    if (frame == s.cached) return s.rgb;
    if (!(s.held && s.known && frame == s.decoded)) {
        if (NeedsSeek(s, frame)) {
            if (!SeekBefore(s, frame)) return nullptr;
        } else if (s.ended) {
            return nullptr;
        }
        // Past the frame from an earlier position, the stream has no picture numbered `frame`
        // (its timestamps skip it); the picture past it stays decoded for the next request.
        if (!Reach(s, frame) || s.decoded != frame) return nullptr;
    }
    if (!Convert(s)) {
        s.cached = -1;
        return nullptr;
    }
    s.cached = frame;
    return s.rgb;
}

}  // namespace

const Backend FfmpegBackend = {OpenFfmpeg, CloseFfmpeg, GetFfmpegFrame};

void QuietLibraryLog() { av_log_set_level(AV_LOG_QUIET); }

void SetMovieOpenedHook(MovieOpenedHook hook) { OpenedHook = hook; }

}  // namespace platform::movie
