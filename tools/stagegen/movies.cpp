/*
 * Paints four looping animations pixel by pixel and hands them to the platform movie writer, then
 * writes a stereo WAV for the star field. Each painter fills a width × height RGB buffer, three
 * bytes a pixel in row order, for one frame index. It reads the loop's frame count through the
 * `user` pointer, and uses frame / frames as its place in the loop. WriteDemoMovies passes each
 * painter the address of its own frame count alongside the same count given to the writer.
 */
#include "movies.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "platform/movie/movie.h"

namespace stagegen {
namespace {

constexpr double Pi = 3.14159265358979323846;

// Clamps to 0..1, then scales and rounds half up: 0.5 gives 127.5 + 0.5, stored as 128.
uint8_t Channel(double v) { return static_cast<uint8_t>(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5); }

// A cosine palette: a + b cos(2 pi (t + d)) per channel.
void Palette(double t, double dr, double dg, double db, uint8_t* rgb) {
    // Each channel is a cosine of the same t shifted by its own offset, so any whole-number change
    // in t gives the same colour.
    rgb[0] = Channel(0.5 + 0.5 * std::cos(2 * Pi * (t + dr)));
    rgb[1] = Channel(0.5 + 0.5 * std::cos(2 * Pi * (t + dg)));
    rgb[2] = Channel(0.5 + 0.5 * std::cos(2 * Pi * (t + db)));
}

// A tunnel flying forward: rings by distance from the centre, stripes by angle, loops seamlessly.
void PaintTunnel(int frame, uint8_t* rgb, int width, int height, void* user) {
    // The rings and stripes move with phase, which runs from 0 towards 1 over the loop.
    const int frames = *static_cast<const int*>(user);
    const double phase = static_cast<double>(frame) / frames;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, rgb += 3) {
            const double dx = x - width / 2.0, dy = y - height / 2.0;
            // Adding 1 keeps r at 1 or more, so 64 / r stays finite at the centre pixel.
            const double r = std::sqrt(dx * dx + dy * dy) + 1.0;
            // 64 / r grows towards the centre, so the rings crowd together near the middle.
            const double depth = 64.0 / r + phase;
            const double angle = std::atan2(dy, dx) / (2 * Pi) + phase * 0.25;
            const double stripes = 0.5 + 0.5 * std::cos(2 * Pi * (8 * depth)) * std::cos(2 * Pi * 6 * angle);
            Palette(depth * 0.5 + stripes * 0.3, 0.0, 0.15, 0.35, rgb);
            // Darkens the middle linearly: a pixel 60 from the centre keeps half its brightness,
            // and from 120 outwards it keeps all of it.
            const double fade = std::min(1.0, r / 120.0);
            for (int c = 0; c < 3; ++c) rgb[c] = static_cast<uint8_t>(rgb[c] * fade);
        }
}

// Stars drifting past on a dark blue field.
void PaintStars(int frame, uint8_t* rgb, int width, int height, void* user) {
    const int frames = *static_cast<const int*>(user);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, rgb += 3) {
            rgb[0] = 4;
            rgb[1] = static_cast<uint8_t>(8 + y / 24);
            rgb[2] = static_cast<uint8_t>(30 + y / 8);
        }
    // Steps back to the first pixel after the background pass so the stars draw over it.
    rgb -= static_cast<size_t>(width) * height * 3;
    // The same seed each frame gives the same 240 stars every frame; only their x offset changes
    // with the frame.
    uint32_t seed = 12345;
    for (int s = 0; s < 240; ++s) {
        seed = seed * 1103515245u + 12345u;
        // The shift leaves at most 24 bits, so the int is never negative before the modulo.
        const int sx = static_cast<int>(seed >> 8) % width;
        seed = seed * 1103515245u + 12345u;
        const int sy = static_cast<int>(seed >> 8) % height;
        // Three layers by s: speed 1, 2 and 3, each faster and brighter (levels 165, 210 and 255).
        const int speed = 1 + s % 3;
        // Each layer moves a whole number of screen widths a loop, so the loop is seamless.
        const int x = (sx + frame * speed * width / frames) % width;
        const uint8_t level = static_cast<uint8_t>(120 + 45 * speed);
        // speed / 2 is 0 for speeds 1 and 2, giving one pixel, and 1 for speed 3, giving a 3×3
        // square.
        for (int dy = -speed / 2; dy <= speed / 2; ++dy)
            for (int dx = -speed / 2; dx <= speed / 2; ++dx) {
                // Stars wrap around horizontally but are clamped at the top and bottom edges.
                const int px = (x + dx + width) % width, py = std::clamp(sy + dy, 0, height - 1);
                uint8_t* p = rgb + (static_cast<size_t>(py) * width + px) * 3;
                p[0] = p[1] = p[2] = level;
            }
    }
}

// A spinning flower for texture slots: petals by angle, turning a full petal a loop.
void PaintFlower(int frame, uint8_t* rgb, int width, int height, void* user) {
    const int frames = *static_cast<const int*>(user);
    const double turn = static_cast<double>(frame) / frames;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, rgb += 3) {
            // The half-pixel offset measures from pixel centres, so the pattern is symmetric about
            // the middle.
            const double dx = x - width / 2.0 + 0.5, dy = y - height / 2.0 + 0.5;
            // r is 1 at half the width, so with square frames the disc touches the side edges.
            const double r = std::sqrt(dx * dx + dy * dy) / (width / 2.0);
            const double a = std::atan2(dy, dx) / (2 * Pi);
            // Six petals around the circle. Over the loop turn adds one whole period, so the
            // petals advance by one petal.
            const double petals = 0.5 + 0.5 * std::cos(2 * Pi * (6 * a + turn));
            Palette(r * 0.8 + petals * 0.4 + turn, 0.0, 0.33, 0.67, rgb);
            // Pixels beyond 0.95 are black, which masks the corners of the square frame.
            if (r > 0.95) rgb[0] = rgb[1] = rgb[2] = 0;
        }
}

// A pulsing checkerboard for texture slots: the squares breathe once a loop.
void PaintPulse(int frame, uint8_t* rgb, int width, int height, void* user) {
    const int frames = *static_cast<const int*>(user);
    // breath goes 0.5, 1, 0.5, 0 at the quarters of the loop.
    const double breath = 0.5 + 0.5 * std::sin(2 * Pi * frame / frames);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, rgb += 3) {
            const bool on = ((x / 32) + (y / 32)) % 2 == 0;
            // u and v run from −0.5 to 0.5 across each 32-pixel square.
            const double u = (x % 32) / 31.0 - 0.5, v = (y % 32) / 31.0 - 0.5;
            // A wider breath narrows the glow. At breath 1 the factor is 8 and glow reaches 0 at a
            // radius of about 0.35. At breath 0 the factor is 2, so only the very corners, where
            // u² + v² = 0.5, fall to 0.
            const double glow = std::max(0.0, 1.0 - (u * u + v * v) * (2.0 + 6.0 * breath));
            Palette(on ? 0.1 + 0.3 * glow : 0.6 + 0.2 * glow, 0.0, 0.1, 0.2, rgb);
            // Where glow is 0 the colour keeps 35% of its level.
            for (int c = 0; c < 3; ++c) rgb[c] = static_cast<uint8_t>(rgb[c] * (0.35 + 0.65 * glow));
        }
}

// The soundtrack of the star field: a soft chord that swells and fades over the loop, as a WAV.
bool WriteSoundtrack(const char* name, double seconds) {
    const int rate = 44100;
    // frames counts stereo sample pairs: 4 seconds at 44100 gives 176400.
    const int frames = static_cast<int>(seconds * rate);
    std::vector<short> samples(static_cast<size_t>(frames) * 2);
    const double notes[] = {220.0, 277.18, 329.63, 440.0};
    for (int i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        // A half sine over the whole clip, so it starts and ends silent.
        const double envelope = std::sin(Pi * i / frames);
        double v = 0;
        // Four sines at 0.12 each peak at 0.48, well inside the clamp.
        for (double f : notes) v += std::sin(2 * Pi * f * t) * 0.12;
        const short s = static_cast<short>(std::clamp(v * envelope, -1.0, 1.0) * 32000);
        samples[2 * i] = samples[2 * i + 1] = s;
    }
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(platform::files::Resolve(name).c_str(), SFM_WRITE, &info);
    if (file == nullptr) return false;
    // sf_writef_short counts frames, that is sample pairs, not single samples.
    const bool ok = sf_writef_short(file, samples.data(), frames) == frames;
    // The file is closed even when the write fell short, and either failure returns false.
    return sf_close(file) == 0 && ok;
}

}  // namespace

bool WriteDemoMovies() {
    namespace movie = platform::movie;
    int tunnelFrames = 75, starFrames = 100, flowerFrames = 50, pulseFrames = 40;
    bool ok = movie::WriteMovie("AnimBack\\tunnel-1.avi", 640, 480, 25, tunnelFrames, PaintTunnel, &tunnelFrames);
    // Each write runs before `&& ok`, so a failure never skips the later files; ok ends false if
    // any one failed.
    ok = movie::WriteMovie("AnimBack\\stars-1.avi", 640, 480, 25, starFrames, PaintStars, &starFrames) && ok;
    // 100 frames at 25 frames a second gives 4 seconds, the same length as the star movie.
    ok = WriteSoundtrack("AnimBack\\stars-1.wav", starFrames / 25.0) && ok;
    ok = movie::WriteMovie("AnimText\\flower-1.avi", 256, 256, 25, flowerFrames, PaintFlower, &flowerFrames) && ok;
    ok = movie::WriteMovie("AnimText\\pulse-1.avi", 256, 256, 20, pulseFrames, PaintPulse, &pulseFrames) && ok;
    return ok;
}

}  // namespace stagegen
