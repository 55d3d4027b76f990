#pragma once
#include <cstdint>

// Movie files read frame by frame: the first video stream of a file, its frame rate, size and
// length, and any frame by number as a 24-bit RGB picture. Also the writer the content generator
// makes its demo movies with.
//
// Names are spelled as the show files spell them (backslashes, any case) and resolved under the
// stage folder like every other file. Nothing here reports an error: a file that is not a movie,
// has no video stream, or is damaged gives no stream or no picture, and never ends the program.
namespace platform::movie {

// One open video stream; Open makes it and Close frees it. Several may be open at once.
struct Stream;

struct StreamInfo {
    // Frames per second = rate / scale. rate is 0 when the file gives no usable frame rate (zero,
    // negative or not finite), so the caller can show the start frame and nothing else.
    uint32_t rate;
    uint32_t scale;
    // The frame number the stream's first picture has on its file's timeline (0 for nearly every
    // file). GetFrame counts from the first picture whatever this is.
    uint32_t start;
    int width;   // pixels of every picture GetFrame gives
    int height;
};

// Start-up and shutdown. Init quiets the decoder library's own logging; Open works without it.
void Init();
void Exit();

// Opens the first video stream of the named file; null when there is none to decode.
Stream* Open(const char* name);
// Closes a stream from Open; null is ignored.
void Close(Stream* stream);

// The stream's information; all zero for null.
StreamInfo Info(const Stream* stream);
// The stream's length in frames: exact for AVI files, estimated from duration x rate for others.
int32_t Length(const Stream* stream);

// Frame `frame` (0 = the first picture) as width x height pixels of red, green, blue bytes, top
// row first, rows of width x 3 bytes. The buffer belongs to the stream and stays valid until the
// next call on that stream. Null when the frame lies outside 0..Length - 1 or cannot be decoded.
// Asking for the frame after the last one given decodes on; a jump backwards or far forwards
// seeks to the key frame before it and decodes forward to it; the same frame twice costs nothing.
const uint8_t* GetFrame(Stream* stream, int64_t frame);

// Fills one picture of width x height RGB bytes (rows of width x 3 bytes, top row first).
using PaintFrame = void (*)(int frame, uint8_t* rgb, int width, int height, void* user);

// Writes an AVI movie of frameCount frames (Motion JPEG, 4:2:0) at fps frames per second, painting
// each frame through `paint`. The same arguments and pictures give the same bytes every time. The
// file is replaced atomically. False when an argument is out of range or the file cannot be made.
constexpr int MaxWriteSize = 4096;  // width and height of written movies: 1..MaxWriteSize
bool WriteMovie(const char* name, int width, int height, int fps, int frameCount, PaintFrame paint, void* user);

// Backends: the real one decodes files with FFmpeg; the headless one plays synthetic movies held
// in memory, so playback timing can be tested without files. UseHeadless starts it afresh: no
// movies, no streams counted. WriteMovie always writes a real file.
void UseReal();
void UseHeadless();
bool IsHeadless();

// A movie of the headless backend.
struct SyntheticMovie {
    int width = 160;
    int height = 120;
    int32_t length = 100;      // frames
    uint32_t rate = 25;        // frames per second = rate / scale, as StreamInfo
    uint32_t scale = 1;
    uint32_t start = 0;
    // Frames from this one on give no picture, as in a truncated file; -1: every frame decodes.
    int32_t readableFrames = -1;
    // Paints frame n. Without one, every pixel of frame n is red ((n >> 11) & 31) << 3, green
    // ((n >> 5) & 63) << 2, blue (n & 31) << 3, so its RGB565 pixel is n & 0xFFFF.
    PaintFrame paint = nullptr;
    void* user = nullptr;
};

// Makes `movie` what the headless Open gives for `name` (matched ignoring case, with '\' and '/'
// alike), replacing an earlier movie of that name.
void AddHeadlessMovie(const char* name, const SyntheticMovie& movie);
// Streams of the headless backend opened and not yet closed.
int HeadlessOpenStreams();

}  // namespace platform::movie
