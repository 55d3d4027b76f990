#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// The generator's procedural kit: colours, pictures, noise and palettes. Everything is computed
// from fixed seeds, so every build makes the same files.
namespace stagegen {

constexpr double Pi = 3.14159265358979323846;

// A colour with channels 0..1 (more while light is added up; clamped when written).
struct Rgb {
    double r, g, b;
};
inline Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
inline Rgb operator*(Rgb a, double k) { return {a.r * k, a.g * k, a.b * k}; }
inline Rgb operator*(Rgb a, Rgb b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }
inline Rgb Mix(Rgb a, Rgb b, double t) { return a * (1 - t) + b * t; }
inline Rgb Bytes(int r, int g, int b) { return {r / 255.0, g / 255.0, b / 255.0}; }

struct Picture {
    Picture(int width, int height);
    Rgb& At(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
    const Rgb& At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    // 8-bit RGB samples, rows of width x 3 bytes.
    std::vector<uint8_t> Samples() const;

    int width, height;
    std::vector<Rgb> pixels;
};

// A 256x256 map of heights or light, one byte an entry, row by row.
using Map = std::vector<uint8_t>;
constexpr int MapSide = 256;
uint8_t ToByte(double v);  // 0..1 to 0..255, clamped and rounded

double Clamp01(double v);
double SmoothStep(double edge0, double edge1, double x);
double Fract(double v);

// Wrapped distance on a torus of side `side`, so pictures built from it tile.
double TorusDistance(double x0, double y0, double x1, double y1, double side);

// A deterministic sequence of numbers 0..1 from a seed.
struct Sequence {
    explicit Sequence(uint32_t seed) : state(seed * 2654435761u + 1) {}
    double Next();
    uint32_t state;
};

// Gradient noise, about -1..1, repeating every `period` units in x and y.
double Noise(double x, double y, int period, uint32_t seed);
// Octaves of noise, each at twice the frequency and half the amplitude, about -1..1; repeats
// every `period` units.
double Fbm(double x, double y, int period, int octaves, uint32_t seed);

// A cosine palette: channel = a + b cos(2 pi (c t + d)).
struct Palette {
    Rgb a, b, c, d;
};
Rgb Shade(const Palette& palette, double t);

}  // namespace stagegen
