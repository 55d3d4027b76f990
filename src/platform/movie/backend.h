#pragma once
#include <cstdint>

#include "platform/movie/movie.h"

// What movie.cpp and the backends share. Nothing here names a backend's own types.
namespace platform::movie {

struct Backend;

// The part of a stream every backend keeps; each backend's stream record starts with it.
struct Stream {
    const Backend* backend;  // the backend that opened the stream, which also closes it
    StreamInfo info;
    int32_t length;
};

struct Backend {
    Stream* (*open)(const char* name);
    void (*close)(Stream* stream);
    // Called only with 0 <= frame < stream->length.
    const uint8_t* (*getFrame)(Stream* stream, int64_t frame);
};

extern const Backend FfmpegBackend;
extern const Backend HeadlessBackend;

void ResetHeadless();
void QuietLibraryLog();

// For tests: called by the FFmpeg backend with the movie's name once its file is open and found to
// be a regular file, before the library reads it, so a test can change what is at the name then.
// nullptr (the start-up value) calls nothing.
using MovieOpenedHook = void (*)(const char* name);
void SetMovieOpenedHook(MovieOpenedHook hook);

// Pictures larger than this many pixels are refused, so a hostile header cannot size a huge buffer.
constexpr int64_t MaxPicturePixels = int64_t(4096) * 4096;

// The writer behind WriteMovie, with the codec open for tests: Motion JPEG codes every frame on
// its own; MPEG-4 Part 2 codes a key frame every keyFrameInterval frames and the rest from the
// frames before them, so reading it exercises seeking to key frames; reordered, it also codes
// two frames between each pair of reference frames from both sides, so the decoder gives its
// pictures in another order than the file stores them.
enum class Codec { MotionJpeg, Mpeg4, Mpeg4Reordered };
bool EncodeAvi(const char* name, int width, int height, int fps, int frameCount, PaintFrame paint, void* user,
               Codec codec, int keyFrameInterval);

}  // namespace platform::movie
