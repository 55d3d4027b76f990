/*
 * Paints the stage pictures and maps: 256x256 textures that tile, 640x480 backgrounds, a loading
 * picture and 256x256 byte maps. Textures and maps stay seamless by using whole periods of Turn,
 * torus distances, or noise whose period divides the side. Backgrounds are built in a fixed order:
 * a base gradient, then added glows, stars or light, then shapes blended over what is already
 * there, so later layers cover earlier ones. Light is summed in doubles and may exceed 1; it is
 * clamped only when converted to bytes.
 */
#include "pictures.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace stagegen {
namespace {

constexpr int Side = 256;
constexpr int Width = 640;
constexpr int Height = 480;
// sin(x * Turn * a) completes exactly a cycles over 256 pixels, so column 0 and column 256 match.
constexpr double Turn = 2 * Pi / Side;  // one period across a texture

// A vertical gradient through colour stops at heights 0..1.
struct Stop {
    double at;
    Rgb color;
};
template <size_t N>
Rgb Gradient(const Stop (&stops)[N], double t) {
    // Stops must be in rising order of `at`; t outside the first and last stop takes that stop's
    // colour. Example: stops at 0 and 0.45 with t = 0.225 give SmoothStep 0.5, an even mix.
    if (t <= stops[0].at) return stops[0].color;
    for (size_t i = 1; i < N; ++i) {
        if (t <= stops[i].at) {
            const double k = SmoothStep(stops[i - 1].at, stops[i].at, t);
            return Mix(stops[i - 1].color, stops[i].color, k);
        }
    }
    return stops[N - 1].color;
}

// Adds a soft round glow, brightest at the centre and fading over `radius` pixels.
void AddGlow(Picture& picture, double cx, double cy, double radius, Rgb color) {
    // The glow is a Gaussian with sigma `radius`; beyond three sigmas it is under exp(-4.5), about
    // 1%, so only that square is visited. Radius 40 gives a reach of 121 pixels.
    const int reach = static_cast<int>(radius * 3) + 1;
    for (int y = std::max(0, int(cy) - reach); y <= std::min(picture.height - 1, int(cy) + reach); ++y) {
        for (int x = std::max(0, int(cx) - reach); x <= std::min(picture.width - 1, int(cx) + reach); ++x) {
            const double dx = x - cx, dy = y - cy;
            const double k = std::exp(-(dx * dx + dy * dy) / (2 * radius * radius));
            // The glow is added rather than blended, so overlapping glows can push channels past
            // 1.
            picture.At(x, y) = picture.At(x, y) + color * k;
        }
    }
}

// A field of stars: mostly faint points, a few bright ones with a halo. Stars below `horizon`
// are left out.
void AddStars(Picture& picture, int count, uint32_t seed, int horizon) {
    // Four draws per star, always in the same order, so a given seed and count always place the
    // same stars.
    Sequence random(seed);
    for (int i = 0; i < count; ++i) {
        const double x = random.Next() * picture.width;
        const double y = random.Next() * horizon;
        const double size = random.Next();
        const double tint = random.Next();
        const Rgb color = Mix(Bytes(170, 190, 255), Bytes(255, 220, 180), tint);
        // Cubing `size` keeps most stars faint. Size 0.5 gives 0.25 + 0.75 * 0.125, about 0.34.
        const double brightness = 0.25 + 0.75 * size * size * size;
        AddGlow(picture, x, y, 0.6 + 0.5 * size, color * brightness);
        // Only stars with size above 0.93, about 7% of them, get a wide halo.
        if (size > 0.93) AddGlow(picture, x, y, 4.0, color * 0.12);
    }
}

// Takes a function pointer, so the captureless lambdas below convert to it; the seed is passed
// through instead of being captured.
Map MakeMap(double (*height)(int x, int y, uint32_t seed), uint32_t seed) {
    Map map(MapSide * MapSide);
    for (int y = 0; y < MapSide; ++y)
        for (int x = 0; x < MapSide; ++x) map[y * MapSide + x] = ToByte(height(x, y, seed));
    return map;
}

}  // namespace

// --- textures ---

Picture PlasmaTexture(const Palette& palette, int variant) {
    Picture picture(Side, Side);
    // Variant 0 gives a = 1, b = 2; variant 1 gives 2, 3; variant 5 gives 2, 4. Every variant uses
    // whole periods.
    const int a = 1 + variant % 2, b = 2 + variant % 3;
    for (int y = 0; y < Side; ++y) {
        for (int x = 0; x < Side; ++x) {
            // Whole periods only, so the picture tiles.
            const double v = std::sin(x * Turn * a + 2 * std::sin(y * Turn)) + std::sin(y * Turn * b) +
                             std::sin((x + y) * Turn * 2 + std::cos(x * Turn * 3)) +
                             std::cos((x - y) * Turn + 1.5 * std::sin((x + 2 * y) * Turn));
            const double light = 0.8 + 0.2 * std::sin(v * 2.5);
            // variant * 0.13 shifts the palette, so variants of one palette differ in hue as well
            // as in shape.
            picture.At(x, y) = Shade(palette, v * 0.27 + variant * 0.13) * light;
        }
    }
    return picture;
}

Picture RingsTexture(const Palette& palette, double wavelength) {
    Picture picture(Side, Side);
    for (int y = 0; y < Side; ++y) {
        for (int x = 0; x < Side; ++x) {
            // The torus distance reaches about 181 at the corners, 128 times root 2. The d / 400
            // term shifts the palette outwards by up to about 0.45.
            const double d = TorusDistance(x, y, Side / 2, Side / 2, Side);
            const double v = std::cos(d * 2 * Pi / wavelength);
            // Cubing the raised cosine narrows the bright ridges; the squared ridge then adds a
            // white highlight on their crests.
            const double ridge = std::pow(0.5 + 0.5 * v, 3);
            picture.At(x, y) = Shade(palette, 0.35 + 0.3 * v + d / 400) * (0.55 + 0.45 * ridge) +
                               Rgb{1, 1, 1} * (0.15 * ridge * ridge);
        }
    }
    return picture;
}

Picture WavesTexture(const Palette& palette, int waves) {
    Picture picture(Side, Side);
    // Plane waves at evenly spread angles, each rounded to whole periods across the texture so
    // the sum tiles; together they make a quasi-crystal pattern.
    int kx[16], ky[16];
    for (int i = 0; i < waves && i < 16; ++i) {
        // Angles cover only half a circle, because a cosine wave and its opposite direction are
        // the same wave.
        const double angle = i * Pi / waves;
        // Rounding to whole wave numbers keeps the tiling. For waves = 5 and i = 1 the angle is 36
        // degrees: 11 cos gives 8.9, rounded to 9, and 11 sin gives 6.47, rounded to 6.
        kx[i] = static_cast<int>(std::lround(11 * std::cos(angle)));
        ky[i] = static_cast<int>(std::lround(11 * std::sin(angle)));
    }
    for (int y = 0; y < Side; ++y) {
        for (int x = 0; x < Side; ++x) {
            double v = 0;
            for (int i = 0; i < waves && i < 16; ++i) v += std::cos((kx[i] * x + ky[i] * y) * Turn);
            // Dividing by the count keeps v within -1..1.
            v /= waves;
            const double glow = std::pow(0.5 + 0.5 * v, 2);
            picture.At(x, y) = Shade(palette, v * 0.8 + 0.2) * (0.35 + 0.65 * glow);
        }
    }
    return picture;
}

Picture TilesTexture(Rgb first, Rgb second, int tilesAcross) {
    Picture picture(Side, Side);
    // With 8 tiles across, size is 32 pixels and the bevel 4.48 pixels.
    const double size = static_cast<double>(Side) / tilesAcross;
    const double bevel = size * 0.14;
    for (int y = 0; y < Side; ++y) {
        for (int x = 0; x < Side; ++x) {
            const int tx = static_cast<int>(x / size), ty = static_cast<int>(y / size);
            // fx and fy run 0..1 inside the tile, measured at pixel centres; `edge` is then the
            // distance in pixels to the nearest side.
            const double fx = (x + 0.5) / size - tx, fy = (y + 0.5) / size - ty;
            const double left = fx * size, top = fy * size, right = (1 - fx) * size, bottom = (1 - fy) * size;
            const double edge = std::min(std::min(left, top), std::min(right, bottom));
            Rgb color = ((tx + ty) & 1) ? second : first;
            // Glaze: a soft highlight towards the upper left of every tile, and a fine grain.
            color = color * (0.85 + 0.1 * Noise(x / 6.0, y / 6.0, Side / 6 + 1, 7)) +
                    Rgb{1, 1, 1} * (0.22 * std::exp(-((fx - 0.3) * (fx - 0.3) + (fy - 0.3) * (fy - 0.3)) * 9));
            if (edge < bevel) {
                // The bevel is lit when the nearest side is the left or the top, and shaded
                // otherwise, which matches the highlight placed towards the upper left.
                const bool lit = edge == left || edge == top;
                const double k = 1 - edge / bevel;
                color = lit ? Mix(color, Rgb{1, 1, 1}, 0.35 * k) : color * (1 - 0.55 * k);
            }
            if (edge < 1.2) color = color * 0.18;  // the joint
            picture.At(x, y) = color;
        }
    }
    return picture;
}

Picture CloudTexture(const Palette& palette, uint32_t seed) {
    Picture picture(Side, Side);
    for (int y = 0; y < Side; ++y) {
        for (int x = 0; x < Side; ++x) {
            // Domain warp: a coarse noise shifts the x sample by up to about 0.6 units. Period 4
            // at x / 64 repeats every 256 pixels, so the texture still tiles.
            const double warp = Fbm(x / 64.0, y / 64.0, 4, 3, seed + 50);
            const double v = Fbm(x / 64.0 + warp * 0.6, y / 64.0, 4, 6, seed);
            picture.At(x, y) = Shade(palette, SmoothStep(-0.9, 0.9, v));
        }
    }
    return picture;
}

Picture MarbleTexture(uint32_t seed) {
    Picture picture(Side, Side);
    const Rgb stone = Bytes(236, 228, 214), vein = Bytes(60, 72, 84), warm = Bytes(196, 160, 128);
    for (int y = 0; y < Side; ++y) {
        for (int x = 0; x < Side; ++x) {
            const double turbulence = Fbm(x / 64.0, y / 64.0, 4, 6, seed);
            // (2x + y) * Turn has whole periods; the turbulence bends the bands into veins.
            const double v = std::sin((2 * x + y) * Turn + 4 * turbulence);
            // The power 3 term gives a broad soft vein and the power 24 term a sharp dark core
            // where v crosses zero.
            const double veins = 0.45 * std::pow(1 - std::fabs(v), 3) + 0.45 * std::pow(1 - std::fabs(v), 24);
            const double fine = std::pow(1 - std::fabs(std::sin((x - 2 * y) * Turn * 2 + 6 * turbulence)), 30);
            Rgb color = Mix(stone, warm, 0.45 * (0.5 + 0.5 * Fbm(x / 32.0, y / 32.0, 8, 3, seed + 9)));
            picture.At(x, y) = Mix(color, vein, std::min(1.0, veins + 0.35 * fine));
        }
    }
    return picture;
}

// --- backgrounds ---

Picture SunsetBackground() {
    Picture picture(Width, Height);
    // The sun sits on the horizon at (320, 300); skyAt is also sampled by the sea below.
    const int horizon = 300;
    const Stop sky[] = {{0.0, Bytes(14, 18, 64)},   {0.45, Bytes(92, 46, 118)}, {0.75, Bytes(220, 96, 92)},
                        {0.92, Bytes(255, 156, 80)}, {1.0, Bytes(255, 200, 120)}};
    auto skyAt = [&](double x, double y) {
        Rgb color = Gradient(sky, y / horizon);
        const double dx = x - 320, dy = y - horizon;
        const double d = std::sqrt(dx * dx + dy * dy);
        color = color + Bytes(255, 140, 60) * (0.55 * std::exp(-d / 110));
        // The reversed SmoothStep makes the disc solid inside 41 pixels and smooths its edge out
        // to 44.
        if (d < 44) color = Mix(color, Bytes(255, 236, 180), SmoothStep(44, 41, d));
        // Clouds in a band above the horizon, lit from below by the sun.
        const double band = SmoothStep(60, 120, y) * SmoothStep(290, 200, y);
        const double n = Fbm(x / 170.0, y / 38.0, 64, 6, 21);
        const double density = SmoothStep(0.05, 0.55, n) * band;
        const Rgb cloud = Mix(Bytes(70, 36, 90), Bytes(255, 150, 120), SmoothStep(80, 290, y));
        return Mix(color, cloud, density * 0.85);
    };
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            if (y < horizon) {
                picture.At(x, y) = skyAt(x, y);
                continue;
            }
            // The sea mirrors the sky with ripples that grow towards the viewer.
            const double depth = (y - horizon) / double(Height - horizon);
            const double ripple = Noise(x / (30.0 + 60 * depth), y / (2.0 + 6 * depth), 1024, 5);
            // The reflection is stretched 1.6 times. At y = 350 it samples y 218; at the bottom
            // row it samples y 10. max keeps it at or below the top of the sky.
            const double mirrored = horizon - (y - horizon) * 1.6 - 2;
            Rgb color = skyAt(x + ripple * 40 * depth, std::max(0.0, mirrored + ripple * 10));
            color = color * (0.55 - 0.15 * depth) + Bytes(8, 20, 50) * 0.5;
            // The sun's glitter path.
            const double path = std::exp(-std::pow((x - 320) / (30 + 160 * depth), 2));
            color = color + Bytes(255, 190, 110) * (path * SmoothStep(0.2, 0.9, ripple) * 0.6);
            picture.At(x, y) = color;
        }
    }
    return picture;
}

Picture NightBackground() {
    Picture picture(Width, Height);
    const Stop sky[] = {{0.0, Bytes(2, 4, 18)}, {0.6, Bytes(8, 22, 54)}, {1.0, Bytes(20, 70, 96)}};
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) picture.At(x, y) = Gradient(sky, y / 400.0);
    // Stars stop at y 400; the mountains drawn later cover the rows below.
    AddStars(picture, 700, 77, 400);
    // Aurora: curtains of light hanging along a wavy line, streaked vertically.
    for (int y = 0; y < 360; ++y) {
        for (int x = 0; x < Width; ++x) {
            const double line = 150 + 50 * std::sin(x / 110.0) + 40 * Fbm(x / 260.0, 0.5, 64, 3, 3);
            const double below = y - line;
            // Light falls off slowly (70 pixels) below the wavy line and quickly above it.
            const double curtain = below > 0 ? std::exp(-below / 70) : std::exp(-below * below / 60);
            const double streaks = 0.55 + 0.45 * Noise(x / 7.0, y / 400.0, 1024, 9);
            const double k = curtain * streaks * SmoothStep(-0.7, 0.3, Fbm(x / 180.0, 1.7, 64, 3, 4));
            // Reversed step: the colour is green at the line and turns violet 90 pixels above it.
            const Rgb color = Mix(Bytes(40, 255, 150), Bytes(160, 60, 255), SmoothStep(0, -90, below));
            picture.At(x, y) = picture.At(x, y) + color * (0.55 * k);
        }
    }
    // The moon, with darker seas.
    for (int y = 40; y < 140; ++y) {
        for (int x = 450; x < 550; ++x) {
            const double d = std::hypot(x - 500.0, y - 90.0);
            const Rgb surface = Bytes(236, 236, 214) * (0.8 + 0.2 * Fbm(x / 14.0, y / 14.0, 64, 4, 12));
            // The moon has a radius of about 26 around (500, 90); the loop box covers it with a
            // margin.
            picture.At(x, y) = Mix(picture.At(x, y), surface, SmoothStep(27, 25, d));
        }
    }
    AddGlow(picture, 500, 90, 40, Bytes(120, 130, 150) * 0.35);
    // Mountains in front of everything.
    for (int x = 0; x < Width; ++x) {
        const double ridge = 385 - 70 * std::fabs(Fbm(x / 240.0, 3.3, 64, 5, 31)) - 25 * std::sin(x / 90.0);
        for (int y = 0; y < Height; ++y) {
            // The ridge edge is antialiased over two rows. The write is skipped where k is 0,
            // above the ridge, where the rim term would grow without bound.
            const double k = SmoothStep(ridge - 1, ridge + 1, y);
            const Rgb rock = Bytes(4, 8, 16) + Bytes(10, 40, 50) * std::exp(-(y - ridge) / 8);  // a moonlit rim
            if (k > 0) picture.At(x, y) = Mix(picture.At(x, y), rock, k);
        }
    }
    return picture;
}

Picture NebulaBackground(const Palette& palette, uint32_t seed) {
    Picture picture(Width, Height);
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            const double u = x / 300.0, v = y / 300.0;
            // Two warp fields with their own seeds offset the main noise, which curls the gas. The
            // seeds run from seed to seed + 4, and seed + 3 is used for the stars.
            const double qx = Fbm(u, v, 64, 3, seed), qy = Fbm(u + 5.2, v + 1.3, 64, 3, seed + 1);
            const double n = Fbm(u + 0.7 * qx, v + 0.7 * qy, 64, 6, seed + 2);
            const double dust = SmoothStep(-0.2, 0.6, Fbm(u * 2 + 3.1, v * 2, 64, 5, seed + 4));
            // Squaring thins the gas; the fourth power in `core` lights only the densest parts.
            const double density = std::pow(SmoothStep(-0.5, 0.9, n), 2.0) * (0.45 + 0.55 * dust);
            const Rgb gas = Shade(palette, 0.35 * n + 0.3 * qx + 0.2);
            const Rgb core = Bytes(255, 235, 220) * (std::pow(density, 4) * 0.35);  // the densest gas glows
            picture.At(x, y) = Bytes(2, 2, 8) + gas * (density * 1.2) + core;
        }
    }
    AddStars(picture, 900, seed + 3, Height);
    return picture;
}

Picture GridBackground() {
    Picture picture(Width, Height);
    const int horizon = 300;
    const Stop sky[] = {{0.0, Bytes(10, 0, 30)}, {0.55, Bytes(110, 20, 110)}, {1.0, Bytes(255, 96, 140)}};
    for (int y = 0; y < horizon; ++y) {
        for (int x = 0; x < Width; ++x) {
            Rgb color = Gradient(sky, y / double(horizon));
            // The sun, striped in its lower half, behind the mountains.
            const double d = std::hypot(x - 320.0, y - 215.0);
            if (d < 120) {
                const Rgb sun = Mix(Bytes(255, 230, 90), Bytes(255, 60, 150), SmoothStep(95, 335, y));
                const double gap = (y - 215) / 85.0;
                // Stripes recur every 14 rows below the centre and grow thicker lower down. At y =
                // 257, gap is about 0.49, so the first 0.27 of each period is cut, and row 257
                // itself (fract 0) is cut.
                const bool cut = y > 215 && Fract((y - 215) / 14.0) < gap * 0.55;
                if (!cut) color = Mix(color, sun, SmoothStep(120, 118, d));
            }
            // A pink ring glows around the sun's edge and falls off over 40 pixels on both sides.
            color = color + Bytes(255, 80, 160) * (0.35 * std::exp(-std::fabs(d - 120) / 40));
            const double ridge = horizon - 8 - 75 * std::pow(std::fabs(Fbm(x / 150.0, 0.3, 64, 5, 41)), 1.3);
            // The mountains replace whatever lies below the ridge, sun included, with a violet
            // that brightens just under the crest.
            if (y > ridge) color = Mix(Bytes(26, 4, 44), Bytes(90, 20, 120), std::exp(-(y - ridge) / 6)) * 1.0;
            picture.At(x, y) = color;
        }
    }
    // A perspective grid of glowing lines on a dark floor.
    for (int y = horizon; y < Height; ++y) {
        const double dy = y - horizon + 0.5;
        // Rows are projected onto a floor: dy 0.5 just below the horizon gives z 120, and the
        // bottom row, dy 179.5, gives about 0.33.
        const double z = 60.0 / dy;           // distance of the floor row
        const double rowStep = 60.0 / (dy * dy);  // change of z per screen row
        for (int x = 0; x < Width; ++x) {
            const double worldX = (x - 320) * z / 60.0;
            // Lines fall on whole world units; dividing by z / 60 (world units per pixel) turns
            // the distance into pixels, so lines stay about one pixel wide at every depth.
            const double across = std::fabs(Fract(worldX + 0.5) - 0.5) / (z / 60.0);   // in pixels
            // Cross lines are spaced 1/0.9 world units apart in depth; rowStep * 0.9 converts
            // their distance into rows.
            const double along = std::fabs(Fract(z * 0.9 + 0.5) - 0.5) / (rowStep * 0.9);  // in pixels
            const double line = std::max(std::exp(-across * across / 1.2), std::exp(-along * along / 1.2));
            // The lines fade in over the first 150 rows, so the dense lines near the horizon do
            // not turn to noise.
            const double fade = SmoothStep(0, 150, dy);
            Rgb color = Mix(Bytes(110, 24, 110), Bytes(14, 2, 26), SmoothStep(0, 60, dy));
            color = color + Bytes(40, 220, 255) * (line * fade * fade);
            picture.At(x, y) = color;
        }
    }
    return picture;
}

Picture HillsBackground(const Palette& palette, uint32_t seed) {
    Picture picture(Width, Height);
    const Rgb fog = Shade(palette, 0.0);
    // The sky runs from a darkened palette colour at the top down to the fog colour at y 300, and
    // holds the fog colour below that.
    const Stop sky[] = {{0.0, Shade(palette, 0.55) * 0.6}, {1.0, fog}};
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) picture.At(x, y) = Gradient(sky, y / 300.0);
    AddGlow(picture, 430, 170, 60, Shade(palette, 0.1) * 0.5);
    const int layers = 6;
    for (int layer = 0; layer < layers; ++layer) {
        // Six layers are drawn from far to near; `near` runs 0, 0.2, and so on up to 1, darkening
        // each layer away from the fog.
        const double near = layer / double(layers - 1);
        const Rgb color = Mix(fog * 0.9, Shade(palette, 0.6 + 0.08 * layer) * 0.25, near);
        for (int x = 0; x < Width; ++x) {
            const double scale = 320.0 - 40 * layer;
            // Each nearer layer sits 45 pixels lower, with smaller features and less height. Layer
            // 5 rests around y 425 with an amplitude of 40.
            const double ridge = 200 + 45 * layer - (70 - 6 * layer) * Fbm(x / scale, layer * 3.7, 64, 5, seed + layer) -
                                 12 * std::sin(x / (60.0 + 15 * layer) + layer);
            // Every column is filled from the ridge down to the bottom, so a nearer layer covers
            // everything behind it.
            for (int y = std::max(0, int(ridge) - 1); y < Height; ++y) {
                const double k = SmoothStep(ridge - 0.8, ridge + 0.8, y);
                // Each ridge's edge catches a little light.
                const Rgb lit = color + fog * (0.25 * std::exp(-(y - ridge) / 4) * (1 - near));
                picture.At(x, y) = Mix(picture.At(x, y), lit, k);
            }
        }
    }
    return picture;
}

Picture DefaultBackground() {
    Picture picture(Width, Height);
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            const double d = std::hypot(x - 320.0, y - 240.0);
            Rgb color = Mix(Bytes(48, 30, 104), Bytes(6, 6, 22), SmoothStep(0, 420, d));
            // Rings recur about every 69 pixels (2 pi * 11), warped by noise; the sixth power
            // below narrows them to thin lines.
            const double rings = 0.5 + 0.5 * std::cos(d / 11.0 - 0.8 * Fbm(x / 140.0, y / 140.0, 64, 3, 61));
            color = color + Bytes(40, 140, 220) * (0.18 * std::pow(rings, 6) * std::exp(-d / 260));
            color = color + Bytes(120, 40, 160) * (0.12 * (0.5 + 0.5 * Fbm(x / 90.0, y / 90.0, 64, 5, 62)));
            picture.At(x, y) = color;
        }
    }
    return picture;
}

namespace {

// Glyphs of 5x7 dots for the titles of the loading picture.
struct Glyph {
    char letter;
    const char* rows[7];
};
// A '#' marks a lit dot. Each letter used by the titles needs an entry here.
const Glyph Glyphs[] = {
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'G', {".####", "#....", "#....", "#.###", "#...#", "#...#", ".###."}},
    {'I', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "#####"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'N', {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", ".#.#.", ".#.#.", "..#.."}},
    {'.', {".....", ".....", ".....", ".....", ".....", ".....", "..#.."}},
};

bool DotLit(char letter, int column, int row) {
    for (const Glyph& glyph : Glyphs)
        if (glyph.letter == letter) return glyph.rows[row][column] == '#';
    return false;
}

// A title in LED dots centred on x = 320, `pitch` pixels between dots, top row at `top`. Unlit
// dots glow faintly, like a dot-matrix panel; lit ones change colour across
// the title, from one colour to another.
void DrawLedTitle(Picture& picture, const char* text, double top, double pitch, Rgb from, Rgb to) {
    const int letters = static_cast<int>(std::strlen(text));
    // Each letter takes five columns plus a one-column gap, and the last gap is dropped.
    // "LIVESTAGE" has 9 letters, giving 53 columns; at pitch 10 the left edge is 320 - 260 = 60.
    const int columns = letters * 6 - 1;
    const double left = 320 - (columns - 1) * pitch / 2;
    for (int column = 0; column < columns; ++column) {
        const int letter = column / 6, dot = column % 6;
        for (int row = 0; row < 7; ++row) {
            const double x = left + column * pitch, y = top + row * pitch;
            // Column 5 of each letter is the gap, so it is always unlit.
            const bool lit = dot < 5 && DotLit(text[letter], dot, row);
            if (!lit) {
                AddGlow(picture, x, y, pitch * 0.16, Bytes(60, 60, 120) * 0.12);
                continue;
            }
            // The colour runs from `from` at the first column to `to` at the last.
            const Rgb color = Mix(from, to, column / double(columns - 1));
            AddGlow(picture, x, y, pitch * 0.9, color * 0.1);
            AddGlow(picture, x, y, pitch * 0.22, color * 0.95);
        }
    }
}

}  // namespace

Picture LoadingPicture() {
    Picture picture(Width, Height);
    const Stop base[] = {{0.0, Bytes(4, 6, 22)}, {0.55, Bytes(16, 8, 40)}, {1.0, Bytes(6, 2, 12)}};
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            Rgb color = Gradient(base, y / double(Height));
            color = color + Bytes(40, 30, 110) * (0.25 * (0.5 + 0.5 * Fbm(x / 160.0, y / 160.0, 64, 5, 91)));
            picture.At(x, y) = color;
        }
    }
    // Stars reach down to y 440, behind the spectrum.
    AddStars(picture, 260, 92, 440);
    AddGlow(picture, 320, 180, 150, Bytes(70, 40, 160) * 0.45);

    DrawLedTitle(picture, "LIVESTAGE", 120, 10, Bytes(40, 210, 255), Bytes(255, 50, 190));
    DrawLedTitle(picture, "LOADING...", 238, 5, Bytes(255, 170, 40), Bytes(255, 110, 60));

    // A sound spectrum standing on a glossy floor, mirrored below it.
    const int floor = 410, bars = 40;
    const double barWidth = 560.0 / bars;
    for (int i = 0; i < bars; ++i) {
        const double f = i / double(bars - 1);
        // Levels fall off across the bars with a ripple. Bar 0 gives 0.25 + 0.5 + 0.22 *
        // sin(0.4)^2, about 0.78, which is 86 pixels.
        const double level = 0.25 + 0.5 * std::exp(-f * 2.2) + 0.22 * std::pow(std::sin(f * 9.0 + 0.4), 2) * (1 - f * 0.5);
        const double heightPx = level * 110;
        const Rgb color = Mix(Bytes(40, 210, 255), Bytes(255, 50, 190), f);
        // Bars are 14 pixels apart from x 40 to 600, with 2 pixels trimmed on each side.
        const int x0 = static_cast<int>(40 + i * barWidth + 2), x1 = static_cast<int>(40 + (i + 1) * barWidth - 2);
        for (int x = x0; x < x1; ++x) {
            for (int y = static_cast<int>(floor - heightPx); y < floor; ++y) {
                // Segments of 5 pixels with a one-pixel gap, brighter towards the top.
                if ((floor - y) % 6 == 0) continue;
                const double up = (floor - y) / heightPx;
                picture.At(x, y) = Mix(picture.At(x, y), color * (0.55 + 0.45 * up), 0.9);
            }
            // The reflection starts two rows below the floor, is 40% of the bar's height and fades
            // quadratically.
            for (int y = floor + 2; y < std::min(Height, static_cast<int>(floor + 2 + heightPx * 0.4)); ++y) {
                const double fade = 1 - (y - floor - 2) / (heightPx * 0.4);
                picture.At(x, y) = picture.At(x, y) + color * (0.22 * fade * fade);
            }
        }
    }
    // Keep every pixel well away from white.
    for (Rgb& p : picture.pixels) {
        const double low = std::min(p.r, std::min(p.g, p.b));
        // Lowers all channels together until the smallest is 0.55, which keeps the hue. (0.9, 0.8,
        // 0.7) becomes (0.75, 0.65, 0.55); the cap that follows then limits each channel to 1.
        if (low > 0.55) p = p + Rgb{0.55 - low, 0.55 - low, 0.55 - low};
        p = {std::min(p.r, 1.0), std::min(p.g, 1.0), std::min(p.b, 1.0)};
    }
    return picture;
}

// --- maps ---

Map BubbleBumps(uint32_t seed) {
    Map map(MapSide * MapSide);
    Sequence random(seed);
    double cx[48], cy[48], r[48];
    for (int i = 0; i < 48; ++i) {
        cx[i] = random.Next() * MapSide;
        cy[i] = random.Next() * MapSide;
        // The 48 bubbles have radii from 8 to 38 pixels and are measured on the torus, so the map
        // tiles.
        r[i] = 8 + random.Next() * 30;
    }
    for (int y = 0; y < MapSide; ++y) {
        for (int x = 0; x < MapSide; ++x) {
            double h = 0.12;
            for (int i = 0; i < 48; ++i) {
                const double d = TorusDistance(x, y, cx[i], cy[i], MapSide) / r[i];
                // Each bubble is a hemisphere that rises from 0.12 to 0.92 at its centre. Overlaps
                // take the higher bubble rather than summing.
                if (d < 1) h = std::max(h, 0.12 + 0.8 * std::sqrt(1 - d * d));
            }
            map[y * MapSide + x] = ToByte(h);
        }
    }
    return map;
}

Map RippleBumps() {
    return MakeMap(
        [](int x, int y, uint32_t) {
            const double a = TorusDistance(x, y, 128, 128, MapSide), b = TorusDistance(x, y, 40, 60, MapSide);
            // Two ring sets with wavelengths 24 and 32; the torus distance is periodic, so the map
            // tiles. Heights stay within 0.1..0.9.
            return 0.5 + 0.22 * std::cos(a * 2 * Pi / 24) + 0.18 * std::cos(b * 2 * Pi / 32);
        },
        0);
}

Map TileBumps() {
    return MakeMap(
        [](int x, int y, uint32_t) {
            const double fx = (x % 32 + 0.5), fy = (y % 32 + 0.5);
            const double edge = std::min(std::min(fx, fy), std::min(32 - fx, 32 - fy));
            // Tiles are 32 pixels, 8 across. Joints within 1.2 pixels of an edge sit at 0.05; tile
            // faces rise from 0.15 to 0.85 over the next 7 pixels.
            return edge < 1.2 ? 0.05 : 0.15 + 0.7 * SmoothStep(1.2, 7, edge);
        },
        0);
}

Map RockBumps(uint32_t seed) {
    return MakeMap(
        [](int x, int y, uint32_t s) {
            // One minus the absolute noise puts sharp crests where the noise crosses zero, and
            // squaring sharpens them further.
            const double ridged = 1 - std::fabs(Fbm(x / 64.0, y / 64.0, 4, 6, s));
            return 0.1 + 0.8 * ridged * ridged;
        },
        seed);
}

// Light levels run from 255 (brightest) down to 36, which still lets a little colour through.
constexpr double LightFloor = 36 / 255.0;

Map SpotLight() {
    return MakeMap(
        [](int x, int y, uint32_t) {
            const double d = std::hypot(x - 127.5, y - 127.5);
            // A Gaussian with sigma 58, centred between pixels 127 and 128. At a corner, about 180
            // pixels out, it adds under 1%, giving about 38.
            return LightFloor + (1 - LightFloor) * std::exp(-d * d / (2 * 58.0 * 58.0));
        },
        0);
}

Map SpotsLight() {
    return MakeMap(
        [](int x, int y, uint32_t) {
            double k = 0;
            for (double cx : {64.0, 192.0})
                for (double cy : {64.0, 192.0}) {
                    const double d = TorusDistance(x, y, cx, cy, MapSide);
                    // Four spots on a 128-pixel grid, measured on the torus so they tile; overlaps
                    // take the brighter spot.
                    k = std::max(k, std::exp(-d * d / (2 * 26.0 * 26.0)));
                }
            return LightFloor + (1 - LightFloor) * k;
        },
        0);
}

Map StripesLight() {
    return MakeMap(
        [](int x, int y, uint32_t) {
            // Four stripes across, each swayed 16 pixels by one vertical period; squaring narrows
            // the bright part.
            const double wave = 0.5 + 0.5 * std::sin((x + 16 * std::sin(y * Turn)) * 2 * Pi / 64);
            return LightFloor + (1 - LightFloor) * wave * wave;
        },
        0);
}

Map RingLight() {
    return MakeMap(
        [](int x, int y, uint32_t) {
            const double d = std::hypot(x - 127.5, y - 127.5);
            // A ring of radius 78 whose light falls off over about 22 pixels on each side.
            return LightFloor + (1 - LightFloor) * std::exp(-std::pow((d - 78) / 22, 2));
        },
        0);
}

Map HillsTerrain(uint32_t seed) {
    return MakeMap(
        [](int x, int y, uint32_t s) { return SmoothStep(-0.9, 0.9, Fbm(x * 3.0 / 256, y * 3.0 / 256, 3, 5, s)); },
        seed);
}

Map CraterTerrain() {
    return MakeMap(
        [](int x, int y, uint32_t) {
            const double d = std::hypot(x - 127.5, y - 127.5);
            // The bowl rises from 0.12 at the centre to 0.37 at radius 80, then sinks to 0.30 by
            // 128. The rim adds 0.55 at 80, so the rim peaks near 0.92.
            const double bowl = d < 80 ? 0.12 + 0.25 * (d / 80) * (d / 80) : 0.37 - 0.07 * SmoothStep(80, 128, d);
            const double rim = 0.55 * std::exp(-std::pow((d - 80) / 16, 2));
            const double peak = 0.4 * std::exp(-std::pow(d / 12, 2));
            return bowl + rim + peak + 0.05 * Fbm(x / 32.0, y / 32.0, 8, 4, 71);
        },
        0);
}

Map PyramidTerrain() {
    return MakeMap(
        [](int x, int y, uint32_t) {
            const double m = std::max(std::fabs(x - 127.5), std::fabs(y - 127.5));
            // m is the larger axis distance from the centre, so the contours are squares. Terraces
            // are 12 pixels wide: the edge gives step 0 and the centre (m 0.5) gives step 10.
            const int step = static_cast<int>((128 - m) / 12);
            // Each step is 22 in bytes, so the top terrace is 220.
            return step * 22 / 255.0;
        },
        0);
}

Map DunesTerrain(uint32_t seed) {
    return MakeMap(
        [](int x, int y, uint32_t s) {
            const double phase = (x + 2 * y) * Turn * 2 + 2.5 * Fbm(x / 64.0, y / 64.0, 4, 4, s);
            // Feeding sin(phase) back into the phase makes the crests lean to one side; the power
            // 1.5 sharpens them.
            const double v = 0.5 + 0.5 * std::sin(phase + 0.6 * std::sin(phase));
            return 0.15 + 0.7 * std::pow(v, 1.5);
        },
        seed);
}

}  // namespace stagegen
