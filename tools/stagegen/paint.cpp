/*
 * Implements the procedural kit. Picture keeps doubles per pixel and clamps them to bytes only in
 * Samples. Noise builds periodic gradient noise from hashed lattice corners, and Fbm sums octaves
 * of it. Sequence and Shade supply seeded numbers and palette colours. Tiling holds because every
 * lattice coordinate is wrapped by the period before it is hashed.
 */
#include "paint.h"

#include <cmath>

namespace stagegen {

Picture::Picture(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h, Rgb{0, 0, 0}) {}

std::vector<uint8_t> Picture::Samples() const {
    std::vector<uint8_t> samples;
    samples.reserve(pixels.size() * 3);
    for (const Rgb& p : pixels) {
        samples.push_back(ToByte(p.r));
        samples.push_back(ToByte(p.g));
        samples.push_back(ToByte(p.b));
    }
    return samples;
}

double Clamp01(double v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

// lround rounds halves away from zero, so 0.5 becomes 127.5 and then 128.
uint8_t ToByte(double v) { return static_cast<uint8_t>(std::lround(Clamp01(v) * 255)); }

// With edge0 above edge1 the step runs backwards, falling from 1 to 0; pictures.cpp uses this for
// soft disc edges.
double SmoothStep(double edge0, double edge1, double x) {
    const double t = Clamp01((x - edge0) / (edge1 - edge0));
    return t * t * (3 - 2 * t);
}

double Fract(double v) { return v - std::floor(v); }

double TorusDistance(double x0, double y0, double x1, double y1, double side) {
    double dx = std::fabs(x0 - x1), dy = std::fabs(y0 - y1);
    dx = std::fmod(dx, side);
    dy = std::fmod(dy, side);
    // With side 256, points 250 apart come out 6 apart across the wrap.
    if (dx > side / 2) dx = side - dx;
    if (dy > side / 2) dy = side - dy;
    return std::sqrt(dx * dx + dy * dy);
}

namespace {

uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
    uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

// A modulo that stays non-negative: Wrap(-1, 4) is 3, not -1. The period must be positive.
int Wrap(int v, int period) { return ((v % period) + period) % period; }

double Fade(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }

// The contribution of the lattice corner (ix, iy) at offset (dx, dy): its gradient dotted with
// the offset. Gradients are 64 directions round the circle.
double Corner(int ix, int iy, int period, uint32_t seed, double dx, double dy) {
    const uint32_t h = Hash(static_cast<uint32_t>(Wrap(ix, period)), static_cast<uint32_t>(Wrap(iy, period)), seed);
    const double angle = (h & 63) * (2 * Pi / 64);
    return std::cos(angle) * dx + std::sin(angle) * dy;
}

}  // namespace

double Sequence::Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // Keeps the top 24 of the 32 bits, so results are multiples of 1/16777216, from 0 up to but
    // never reaching 1.
    return (state >> 8) / 16777216.0;
}

double Noise(double x, double y, int period, uint32_t seed) {
    const double fx = std::floor(x), fy = std::floor(y);
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    const double dx = x - fx, dy = y - fy;
    const double u = Fade(dx), v = Fade(dy);
    const double n00 = Corner(ix, iy, period, seed, dx, dy);
    const double n10 = Corner(ix + 1, iy, period, seed, dx - 1, dy);
    const double n01 = Corner(ix, iy + 1, period, seed, dx, dy - 1);
    const double n11 = Corner(ix + 1, iy + 1, period, seed, dx - 1, dy - 1);
    const double top = n00 + (n10 - n00) * u;
    const double bottom = n01 + (n11 - n01) * u;
    // A bilinear mix of the four corner terms, weighted by the faded offsets; the last factor
    // stretches the result towards -1..1.
    return (top + (bottom - top) * v) * 1.414;
}

double Fbm(double x, double y, int period, int octaves, uint32_t seed) {
    double sum = 0, amplitude = 1, total = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += Noise(x, y, period, seed + static_cast<uint32_t>(i) * 101) * amplitude;
        total += amplitude;
        x *= 2;
        y *= 2;
        // The period doubles along with the frequency, so every octave repeats at the same
        // distance and the sum still tiles.
        period *= 2;
        amplitude *= 0.5;
    }
    // Dividing by the summed amplitudes normalises the result; with 3 octaves the total is 1.75.
    return sum / total * 1.6;
}

Rgb Shade(const Palette& p, double t) {
    auto channel = [t](double a, double b, double c, double d) { return a + b * std::cos(2 * Pi * (c * t + d)); };
    return {channel(p.a.r, p.b.r, p.c.r, p.d.r), channel(p.a.g, p.b.g, p.c.g, p.d.g),
            channel(p.a.b, p.b.b, p.c.b, p.d.b)};
}

}  // namespace stagegen
