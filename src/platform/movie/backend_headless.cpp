// Movies without files, for tests: synthetic movies registered by name, each frame painted on
// demand into the stream's own buffer.
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "platform/movie/backend.h"

namespace platform::movie {
namespace {

struct Entry {
    std::string name;  // normalised: lower case, '/' separators
    SyntheticMovie movie;
};

struct HeadlessStream : Stream {
    SyntheticMovie movie;
    std::vector<uint8_t> rgb;
    int64_t cached = -1;  // frame held in rgb, -1 none
    // Compared with `Generation` on close, so a stream opened before `ResetHeadless` does not
    // lower the new count.
    int generation = 0;   // streams opened before the last reset are not counted
};

std::vector<Entry> Movies;
int OpenStreams = 0;
int Generation = 0;

std::string Normalise(const char* name) {
    std::string out(name);
    // Backslashes become '/' and letters become lower case, so "Movies\A.AVI" and "movies/a.avi"
    // find the same entry.
    for (char& c : out) c = c == '\\' ? '/' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Fills the whole picture with one colour that holds the frame's low 16 bits as 5-6-5. For
// example, frame 33 gives r 0, g (33>>5)&63 = 1, shifted to 4, and b 33&31 = 1, shifted to 8.
// Frames 65536 apart look the same.
void PaintFrameNumber(int frame, uint8_t* rgb, int width, int height, void*) {
    const uint8_t r = static_cast<uint8_t>(((frame >> 11) & 31) << 3);
    const uint8_t g = static_cast<uint8_t>(((frame >> 5) & 63) << 2);
    const uint8_t b = static_cast<uint8_t>((frame & 31) << 3);
    for (int64_t i = 0; i < int64_t(width) * height; ++i) {
        rgb[i * 3] = r;
        rgb[i * 3 + 1] = g;
        rgb[i * 3 + 2] = b;
    }
}

Stream* OpenHeadless(const char* name) {
    const std::string key = Normalise(name);
    for (const Entry& e : Movies) {
        if (e.name != key) continue;
        const SyntheticMovie& m = e.movie;
        if (m.width <= 0 || m.height <= 0 || int64_t(m.width) * m.height > MaxPicturePixels) return nullptr;
        auto* s = new HeadlessStream;
        s->backend = &HeadlessBackend;
        s->info = StreamInfo{m.rate, m.scale, m.start, m.width, m.height};
        // A zero scale also sets the rate to 0, so a stream never reports a rate without its time
        // unit.
        if (s->info.scale == 0) s->info.rate = 0;
        s->length = m.length > 0 ? m.length : 0;
        s->movie = m;
        if (s->movie.paint == nullptr) s->movie.paint = PaintFrameNumber;
        s->rgb.assign(size_t(m.width) * m.height * 3, 0);
        s->generation = Generation;
        ++OpenStreams;
        return s;
    }
    return nullptr;
}

void CloseHeadless(Stream* stream) {
    auto* s = static_cast<HeadlessStream*>(stream);
    // For example, open one stream (count 1), reset (count 0, generation 1), then close it: its
    // generation 0 differs, so the count stays 0.
    if (s->generation == Generation) --OpenStreams;
    delete s;
}

const uint8_t* GetHeadlessFrame(Stream* stream, int64_t frame) {
    auto* s = static_cast<HeadlessStream*>(stream);
    // A negative readableFrames lets every frame be read. With readableFrames 10, frame 10 and
    // every frame after it return nullptr.
    if (s->movie.readableFrames >= 0 && frame >= s->movie.readableFrames) return nullptr;
    // Repeated requests for the same frame return the buffer without painting again.
    if (frame != s->cached) {
        s->movie.paint(static_cast<int>(frame), s->rgb.data(), s->info.width, s->info.height, s->movie.user);
        s->cached = frame;
    }
    return s->rgb.data();
}

}  // namespace

const Backend HeadlessBackend = {OpenHeadless, CloseHeadless, GetHeadlessFrame};

void ResetHeadless() {
    Movies.clear();
    OpenStreams = 0;
    ++Generation;
}

void AddHeadlessMovie(const char* name, const SyntheticMovie& movie) {
    if (name == nullptr) return;
    const std::string key = Normalise(name);
    for (Entry& e : Movies) {
        // Adding a name that is already registered replaces its movie. Streams already open keep
        // their own copy.
        if (e.name == key) {
            e.movie = movie;
            return;
        }
    }
    Movies.push_back(Entry{key, movie});
}

int HeadlessOpenStreams() { return OpenStreams; }

}  // namespace platform::movie
