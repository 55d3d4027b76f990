/*
 * Forwards each call to a backend table: Open goes to the backend chosen now, while Close and
 * GetFrame go to the backend recorded in the stream itself, so a stream stays with the backend
 * that opened it even after UseReal or UseHeadless. Null or empty names, null streams and frame
 * numbers outside 0..length - 1 are turned away before any backend is reached.
 */
#include "platform/movie/movie.h"

#include "platform/movie/backend.h"

namespace platform::movie {
namespace {
const Backend* Current = &FfmpegBackend;
}

void Init() { QuietLibraryLog(); }
void Exit() {}

Stream* Open(const char* name) {
    if (name == nullptr || name[0] == '\0') return nullptr;
    return Current->open(name);
}

void Close(Stream* stream) {
    if (stream != nullptr) stream->backend->close(stream);
}

StreamInfo Info(const Stream* stream) { return stream != nullptr ? stream->info : StreamInfo{}; }

int32_t Length(const Stream* stream) { return stream != nullptr ? stream->length : 0; }

const uint8_t* GetFrame(Stream* stream, int64_t frame) {
    if (stream == nullptr || frame < 0 || frame >= stream->length) return nullptr;
    return stream->backend->getFrame(stream, frame);
}

bool WriteMovie(const char* name, int width, int height, int fps, int frameCount, PaintFrame paint, void* user) {
    return EncodeAvi(name, width, height, fps, frameCount, paint, user, Codec::MotionJpeg, 1);
}

void UseReal() { Current = &FfmpegBackend; }
// Switching to headless also empties its movies and open-stream count.
void UseHeadless() {
    Current = &HeadlessBackend;
    ResetHeadless();
}
bool IsHeadless() { return Current == &HeadlessBackend; }

}  // namespace platform::movie
