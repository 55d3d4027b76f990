// AVI movies of our own pictures, encoded with FFmpeg into memory and written in one piece.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/files/files.h"
#include "platform/movie/backend.h"

namespace platform::movie {
namespace {

// The AVIO context gets this buffer from av_malloc; the destructor frees whatever buffer the
// context holds then.
constexpr int IoBufferSize = 64 * 1024;
// fps becomes the time base 1/fps, so it is bounded here and checked in EncodeAvi.
constexpr int MaxFps = 1000;
// Motion JPEG quantiser scale: 2 is near the best the codec does, 31 the worst.
constexpr int JpegQuality = 3;

// A seekable file in memory: the AVI muxer goes back to fill in sizes, frame counts and the index.
struct MemoryFile {
    std::vector<uint8_t> bytes;
    // The write offset, which can sit below the end after the muxer seeks back to fill in sizes.
    size_t position = 0;
};

// Writes overwrite in place and grow the vector only past its end: position 10, size 8, 12 bytes
// held gives 18 bytes.
int WriteBytes(void* opaque, uint8_t* data, int size) {
    auto& file = *static_cast<MemoryFile*>(opaque);
    if (size < 0) return AVERROR(EINVAL);
    if (file.position + size > file.bytes.size()) file.bytes.resize(file.position + size);
    std::memcpy(file.bytes.data() + file.position, data, size);
    file.position += size;
    return size;
}

// AVSEEK_FORCE is masked off, and AVSEEK_SIZE reports the size without moving. A seek past the end
// is allowed; the next write's resize zero-fills the gap.
int64_t SeekBytes(void* opaque, int64_t offset, int whence) {
    auto& file = *static_cast<MemoryFile*>(opaque);
    int64_t base = 0;
    switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE: return static_cast<int64_t>(file.bytes.size());
        case SEEK_SET: base = 0; break;
        case SEEK_CUR: base = static_cast<int64_t>(file.position); break;
        case SEEK_END: base = static_cast<int64_t>(file.bytes.size()); break;
        default: return AVERROR(EINVAL);
    }
    // A target before the start fails and leaves the position as it was.
    if (base + offset < 0) return AVERROR(EINVAL);
    file.position = static_cast<size_t>(base + offset);
    return base + offset;
}

// Everything one encoding holds, freed together whatever step failed.
struct Encoding {
    MemoryFile file;
    AVIOContext* io = nullptr;
    AVFormatContext* output = nullptr;
    AVCodecContext* encoder = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    std::vector<uint8_t> rgb;

    // Every free call here accepts null, so an encoding abandoned at any step is undone by this
    // one destructor.
    ~Encoding() {
        sws_freeContext(scaler);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&encoder);
        avformat_free_context(output);
        if (io != nullptr) av_free(io->buffer);
        avio_context_free(&io);
    }
};

// Hands every packet the encoder has ready to the muxer.
bool Drain(Encoding& e) {
    for (;;) {
        const int received = avcodec_receive_packet(e.encoder, e.packet);
        // EAGAIN means the encoder wants more input; EOF comes after the flush. Both end the drain
        // without error.
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return true;
        if (received < 0) return false;
        // avformat_write_header may change the stream's time base, so timestamps are converted
        // rather than copied.
        av_packet_rescale_ts(e.packet, e.encoder->time_base, e.stream->time_base);
        e.packet->stream_index = e.stream->index;
        if (av_write_frame(e.output, e.packet) < 0) return false;
    }
}

bool Encode(Encoding& e, int width, int height, int fps, int frameCount, PaintFrame paint, void* user, Codec codec,
            int keyFrameInterval) {
    const AVCodec* encoder = avcodec_find_encoder(codec == Codec::MotionJpeg ? AV_CODEC_ID_MJPEG : AV_CODEC_ID_MPEG4);
    if (encoder == nullptr) return false;
    // Motion JPEG takes the full-range YUV variant.
    const AVPixelFormat pixels = codec == Codec::MotionJpeg ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;

    auto* buffer = static_cast<uint8_t*>(av_malloc(IoBufferSize));
    if (buffer == nullptr) return false;
    e.io = avio_alloc_context(buffer, IoBufferSize, 1, &e.file, nullptr, WriteBytes, SeekBytes);
    // Until the context exists the buffer is still ours to free; afterwards the destructor frees
    // it through io->buffer.
    if (e.io == nullptr) {
        av_free(buffer);
        return false;
    }
    if (avformat_alloc_output_context2(&e.output, nullptr, "avi", nullptr) < 0) return false;
    e.output->pb = e.io;
    // No library version in the file, so the same pictures give the same bytes.
    e.output->flags |= AVFMT_FLAG_BITEXACT;

    e.encoder = avcodec_alloc_context3(encoder);
    if (e.encoder == nullptr) return false;
    e.encoder->width = width;
    e.encoder->height = height;
    // pts counts frames: at fps 25, frame 50 is shown at 2 s.
    e.encoder->time_base = AVRational{1, fps};
    e.encoder->framerate = AVRational{fps, 1};
    e.encoder->pix_fmt = pixels;
    // WriteMovie passes 1, making every frame a key frame.
    e.encoder->gop_size = keyFrameInterval;
    // B-frames reorder output, so packets can lag their frames; the flush below drains the rest.
    e.encoder->max_b_frames = codec == Codec::Mpeg4Reordered ? 2 : 0;
    // One thread and the bit-exact flags keep the bytes identical from run to run.
    e.encoder->thread_count = 1;
    // A fixed quantiser. Its lambda comes from global_quality and is also copied into each frame
    // below.
    e.encoder->flags |= AV_CODEC_FLAG_BITEXACT | AV_CODEC_FLAG_QSCALE;
    e.encoder->global_quality = FF_QP2LAMBDA * JpegQuality;
    if (avcodec_open2(e.encoder, encoder, nullptr) < 0) return false;

    e.stream = avformat_new_stream(e.output, nullptr);
    if (e.stream == nullptr || avcodec_parameters_from_context(e.stream->codecpar, e.encoder) < 0) return false;
    e.stream->time_base = e.encoder->time_base;
    if (avformat_write_header(e.output, nullptr) < 0) return false;

    e.frame = av_frame_alloc();
    e.packet = av_packet_alloc();
    if (e.frame == nullptr || e.packet == nullptr) return false;
    e.frame->format = pixels;
    e.frame->width = width;
    e.frame->height = height;
    if (av_frame_get_buffer(e.frame, 0) < 0) return false;
    // Same size in and out: only a conversion from RGB to the encoder's YUV format.
    e.scaler = sws_getContext(width, height, AV_PIX_FMT_RGB24, width, height, pixels,
                              SWS_BILINEAR | SWS_ACCURATE_RND | SWS_BITEXACT, nullptr, nullptr, nullptr);
    if (e.scaler == nullptr) return false;
    e.rgb.assign(size_t(width) * height * 3, 0);

    for (int n = 0; n < frameCount; ++n) {
        // Cleared each time, so a paint that skips pixels leaves them black rather than keeping
        // the last picture.
        std::fill(e.rgb.begin(), e.rgb.end(), 0);
        paint(n, e.rgb.data(), width, height, user);
        // The encoder may still hold a reference to the previous frame's buffers.
        if (av_frame_make_writable(e.frame) < 0) return false;
        const uint8_t* planes[4] = {e.rgb.data(), nullptr, nullptr, nullptr};
        const int strides[4] = {width * 3, 0, 0, 0};
        sws_scale(e.scaler, planes, strides, 0, height, e.frame->data, e.frame->linesize);
        e.frame->pts = n;
        e.frame->quality = e.encoder->global_quality;
        if (avcodec_send_frame(e.encoder, e.frame) < 0 || !Drain(e)) return false;
    }
    // A null frame starts the flush; Drain then runs until EOF.
    if (avcodec_send_frame(e.encoder, nullptr) < 0 || !Drain(e)) return false;
    if (av_write_trailer(e.output) < 0) return false;
    // Buffered bytes reach the memory file only through this flush.
    avio_flush(e.io);
    return e.io->error == 0;
}

}  // namespace

bool EncodeAvi(const char* name, int width, int height, int fps, int frameCount, PaintFrame paint, void* user,
               Codec codec, int keyFrameInterval) {
    // The size limit, fps up to MaxFps and at least one frame and key-frame interval are all
    // checked before any library call.
    if (name == nullptr || paint == nullptr || width < 1 || height < 1 || width > MaxWriteSize ||
        height > MaxWriteSize || fps < 1 || fps > MaxFps || frameCount < 1 || keyFrameInterval < 1) {
        return false;
    }
    QuietLibraryLog();
    Encoding e;
    if (!Encode(e, width, height, fps, frameCount, paint, user, codec, keyFrameInterval)) return false;
    // The file is written only after a full encode, so a failure leaves any earlier file
    // untouched.
    return files::WriteFileAtomic(name, e.file.bytes.data(), e.file.bytes.size());
}

}  // namespace platform::movie
