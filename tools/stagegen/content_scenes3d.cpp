// The default 3D scene Data\objet.bin and the scenes of scenes\ with their previews, and the demo
// slides of the four 3D effects.
//
// A scene file is little-endian with no header: int32 point count, 20-byte points (int32 X, Y, Z,
// float32 U, V with V 0 at the bottom of the picture), int32 face count, 40-byte faces (int32 P0,
// 8 ignored bytes, P1, 8 ignored, P2, 4 ignored, Object, Material), int32 object count and 8-byte
// objects (int32 point count, face count); each object owns the next point-count points.
// Front faces are wound as the culling expects: seen from the eye their corners run
// counter-clockwise on the screen (y down), so (P1 - P0) x (P2 - P0) points into the solid.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "content.h"
#include "demoslides.h"
#include "output.h"
#include "paint.h"

namespace stagegen {
namespace {

struct MeshPoint {
    double x, y, z, u, v;
};
struct MeshFace {
    int p0, p1, p2, material;
};
struct MeshObject {
    std::vector<MeshPoint> points;
    std::vector<MeshFace> faces;  // point indices local to the object
};
using Mesh = std::vector<MeshObject>;

void PutInt(std::vector<uint8_t>& out, int32_t v) {
    const uint32_t u = uint32_t(v);
    for (int k = 0; k < 4; ++k) out.push_back(uint8_t(u >> (8 * k)));
}
void PutFloat(std::vector<uint8_t>& out, float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    PutInt(out, int32_t(u));
}

std::vector<uint8_t> SceneBytes(const Mesh& mesh) {
    std::vector<uint8_t> out;
    int32_t pointCount = 0, faceCount = 0;
    for (const MeshObject& o : mesh) pointCount += int32_t(o.points.size()), faceCount += int32_t(o.faces.size());
    PutInt(out, pointCount);
    for (const MeshObject& o : mesh)
        for (const MeshPoint& p : o.points) {
            PutInt(out, int32_t(std::lround(p.x)));
            PutInt(out, int32_t(std::lround(p.y)));
            PutInt(out, int32_t(std::lround(p.z)));
            PutFloat(out, float(p.u));
            PutFloat(out, float(p.v));
        }
    PutInt(out, faceCount);
    int32_t base = 0;
    for (size_t k = 0; k < mesh.size(); ++k) {
        for (const MeshFace& f : mesh[k].faces) {
            PutInt(out, base + f.p0);
            PutInt(out, 0), PutInt(out, 0);
            PutInt(out, base + f.p1);
            PutInt(out, 0), PutInt(out, 0);
            PutInt(out, base + f.p2);
            PutInt(out, 0);
            PutInt(out, int32_t(k));
            PutInt(out, f.material);
        }
        base += int32_t(mesh[k].points.size());
    }
    PutInt(out, int32_t(mesh.size()));
    for (const MeshObject& o : mesh) {
        PutInt(out, int32_t(o.points.size()));
        PutInt(out, int32_t(o.faces.size()));
    }
    return out;
}

// A grid of (columns + 1) x (rows + 1) points from a surface function of (s, t) in 0..1, two
// faces a cell, wound so the surface's outside is the front; the material alternates by row band.
template <typename Surface>
MeshObject Grid(int columns, int rows, int materialA, int materialB, Surface surface) {
    MeshObject o;
    for (int j = 0; j <= rows; ++j)
        for (int i = 0; i <= columns; ++i) {
            const double s = double(i) / columns, t = double(j) / rows;
            double x, y, z;
            surface(s, t, x, y, z);
            o.points.push_back({x, y, z, s, t});
        }
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i) {
            const int a = j * (columns + 1) + i, b = a + 1, c = a + columns + 1, d = c + 1;
            const int m = (j / 2) % 2 ? materialB : materialA;
            o.faces.push_back({a, b, c, m});
            o.faces.push_back({b, d, c, m});
        }
    // Every surface here is closed: its signed volume is negative when the cross products point
    // inward, as they must; a parametrisation that runs the other way is turned round.
    double volume = 0;
    for (const MeshFace& f : o.faces) {
        const MeshPoint &p = o.points[size_t(f.p0)], &q = o.points[size_t(f.p1)], &r = o.points[size_t(f.p2)];
        volume += p.x * (q.y * r.z - q.z * r.y) + p.y * (q.z * r.x - q.x * r.z) + p.z * (q.x * r.y - q.y * r.x);
    }
    if (volume > 0)
        for (MeshFace& f : o.faces) std::swap(f.p1, f.p2);
    return o;
}

// Drops faces with two equal corners (the poles of a sphere).
void DropDegenerate(MeshObject& o) {
    auto same = [&](int a, int b) {
        const MeshPoint &p = o.points[size_t(a)], &q = o.points[size_t(b)];
        return std::lround(p.x) == std::lround(q.x) && std::lround(p.y) == std::lround(q.y) &&
               std::lround(p.z) == std::lround(q.z);
    };
    o.faces.erase(std::remove_if(o.faces.begin(), o.faces.end(),
                                 [&](const MeshFace& f) { return same(f.p0, f.p1) || same(f.p1, f.p2) || same(f.p0, f.p2); }),
                  o.faces.end());
}

MeshObject Torus(double major, double minor, int columns, int rows, double cx, double cy, double cz, int mA, int mB) {
    return Grid(columns, rows, mA, mB, [=](double s, double t, double& x, double& y, double& z) {
        const double a = 2 * Pi * s, b = 2 * Pi * t;
        const double r = major + minor * std::cos(b);
        x = cx + r * std::cos(a);
        y = cy + r * std::sin(a);
        z = cz + minor * std::sin(b);
    });
}

MeshObject Sphere(double radius, int columns, int rows, double cx, double cy, double cz, int mA, int mB) {
    MeshObject o = Grid(columns, rows, mA, mB, [=](double s, double t, double& x, double& y, double& z) {
        const double a = 2 * Pi * s, b = Pi * t;
        x = cx + radius * std::sin(b) * std::cos(a);
        y = cy + radius * std::sin(b) * std::sin(a);
        z = cz - radius * std::cos(b);
    });
    DropDegenerate(o);
    return o;
}

// A torus knot tube: the (p, q) knot's centre line swept with a circle.
MeshObject Knot(double scale, int p, int q, double tube, int columns, int rows, int mA, int mB) {
    auto centre = [=](double a, double& x, double& y, double& z) {
        const double r = scale * (2 + std::cos(q * a));
        x = r * std::cos(p * a);
        y = r * std::sin(p * a);
        z = -scale * std::sin(q * a);
    };
    return Grid(columns, rows, mA, mB, [=](double s, double t, double& x, double& y, double& z) {
        const double a = 2 * Pi * s, e = 1e-3;
        double x0, y0, z0, x1, y1, z1;
        centre(a, x0, y0, z0);
        centre(a + e, x1, y1, z1);
        // A frame along the curve: tangent, a normal toward the z axis' side, and the binormal.
        double tx = x1 - x0, ty = y1 - y0, tz = z1 - z0;
        const double tl = std::sqrt(tx * tx + ty * ty + tz * tz);
        tx /= tl, ty /= tl, tz /= tl;
        double nx = -ty, ny = tx, nz = 0;
        const double nl = std::sqrt(nx * nx + ny * ny) + 1e-12;
        nx /= nl, ny /= nl;
        const double bx = ty * nz - tz * ny, by = tz * nx - tx * nz, bz = tx * ny - ty * nx;
        const double b = 2 * Pi * t;
        x = x0 + tube * (std::cos(b) * nx + std::sin(b) * bx);
        y = y0 + tube * (std::cos(b) * ny + std::sin(b) * by);
        z = z0 + tube * (std::cos(b) * nz + std::sin(b) * bz);
    });
}

// An axis-aligned box, four points a side so every side shows the whole texture.
void AddBox(MeshObject& o, double cx, double cy, double cz, double h, int material) {
    // Each side: an outward axis and two in-plane axes whose cross product is that outward axis.
    const double sides[6][3][3] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},   {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},   {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},   {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
    };
    for (const auto& side : sides) {
        const int base = int(o.points.size());
        const double corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& c : corners) {
            const double x = side[0][0] + c[0] * side[1][0] + c[1] * side[2][0];
            const double y = side[0][1] + c[0] * side[1][1] + c[1] * side[2][1];
            const double z = side[0][2] + c[0] * side[1][2] + c[1] * side[2][2];
            o.points.push_back({cx + h * x, cy + h * y, cz + h * z, (c[0] + 1) / 2, (c[1] + 1) / 2});
        }
        o.faces.push_back({base, base + 2, base + 1, material});
        o.faces.push_back({base, base + 3, base + 2, material});
    }
}

MeshObject BoxRing(int count, double radius, double half, double z, int mA, int mB) {
    MeshObject o;
    for (int k = 0; k < count; ++k) {
        const double a = 2 * Pi * k / count;
        AddBox(o, radius * std::cos(a), radius * std::sin(a), z, half, k % 2 ? mB : mA);
    }
    return o;
}

// The default scene: a torus with a ball in its hole and a ring of cubes around both; materials
// 1 to 6.
Mesh DefaultScene() {
    return {Torus(250, 80, 28, 14, 0, 0, 0, 1, 2), Sphere(120, 18, 12, 0, 0, 0, 3, 4), BoxRing(8, 430, 45, 0, 5, 6)};
}

// The scenes of scenes\, each of at least three objects so the effects' object moves apply.
Mesh KnotScene() {
    return {Knot(95, 2, 3, 45, 96, 10, 1, 2), Sphere(70, 14, 10, 0, 0, 0, 3, 4), BoxRing(6, 460, 35, 0, 5, 6)};
}
Mesh CubesScene() {
    MeshObject big;
    AddBox(big, 0, 0, 0, 150, 1);
    return {big, BoxRing(6, 300, 60, 0, 2, 3), BoxRing(10, 480, 30, 0, 4, 6)};
}
Mesh RingsScene() {
    return {Torus(380, 40, 36, 10, 0, 0, 0, 1, 2), Torus(250, 40, 30, 10, 0, 0, 0, 3, 4),
            Torus(130, 40, 24, 10, 0, 0, 0, 5, 6)};
}

// A 256x256 preview: the scene seen from the eye, flat-shaded from a light over the viewer's
// shoulder, faces painted far to near.
Picture Preview(const Mesh& mesh, Rgb tint) {
    Picture pic(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) pic.At(x, y) = Mix(Bytes(10, 12, 30), Bytes(40, 30, 70), y / 255.0);
    struct Tri {
        double x[3], y[3], depth;
        Rgb colour;
    };
    std::vector<Tri> tris;
    double extent = 1;
    for (const MeshObject& o : mesh)
        for (const MeshPoint& p : o.points) extent = std::max({extent, std::fabs(p.x), std::fabs(p.y)});
    // Tilted a little so the previews show depth.
    const double tilt = 0.5, ct = std::cos(tilt), st = std::sin(tilt);
    const Rgb palette[7] = {Bytes(200, 200, 200), Bytes(255, 150, 60), Bytes(255, 220, 90), Bytes(90, 200, 255),
                            Bytes(120, 255, 160), Bytes(230, 110, 230), Bytes(255, 90, 110)};
    for (const MeshObject& o : mesh)
        for (const MeshFace& f : o.faces) {
            Tri t;
            double px[3], py[3], pz[3];
            const int idx[3] = {f.p0, f.p1, f.p2};
            for (int k = 0; k < 3; ++k) {
                const MeshPoint& p = o.points[size_t(idx[k])];
                // As the effects show a scene at rest: screen x from x, screen y (down) from y,
                // nearer with growing z; tilted about the x axis so the preview shows depth.
                px[k] = p.x;
                py[k] = p.y * ct - p.z * st;
                pz[k] = p.y * st + p.z * ct;
                t.x[k] = 128 + px[k] * 110 / extent;
                t.y[k] = 128 + py[k] * 110 / extent;
            }
            // The culling rule of the effects: front faces run counter-clockwise on the screen.
            const double turn = (t.x[1] - t.x[0]) * (t.y[2] - t.y[0]) - (t.x[2] - t.x[0]) * (t.y[1] - t.y[0]);
            if (turn >= 0) continue;
            const double ux = px[1] - px[0], uy = py[1] - py[0], uz = pz[1] - pz[0];
            const double vx = px[2] - px[0], vy = py[2] - py[0], vz = pz[2] - pz[0];
            double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
            const double nl = std::sqrt(nx * nx + ny * ny + nz * nz);
            if (nl == 0) continue;
            // The winding makes the cross product point inward: the outward normal is its negative.
            nx /= -nl, ny /= -nl, nz /= -nl;
            const double light = 0.25 + 0.75 * Clamp01(nz * 0.8 - nx * 0.2 - ny * 0.3);
            t.depth = pz[0] + pz[1] + pz[2];
            t.colour = palette[std::clamp(f.material, 0, 6)] * tint * light;
            tris.push_back(t);
        }
    std::sort(tris.begin(), tris.end(), [](const Tri& a, const Tri& b) { return a.depth < b.depth; });
    for (const Tri& t : tris) {
        const int x0 = std::max(0, int(std::floor(std::min({t.x[0], t.x[1], t.x[2]}))));
        const int x1 = std::min(255, int(std::ceil(std::max({t.x[0], t.x[1], t.x[2]}))));
        const int y0 = std::max(0, int(std::floor(std::min({t.y[0], t.y[1], t.y[2]}))));
        const int y1 = std::min(255, int(std::ceil(std::max({t.y[0], t.y[1], t.y[2]}))));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const double cx = x + 0.5, cy = y + 0.5;
                double e[3];
                for (int k = 0; k < 3; ++k) {
                    const int n = (k + 1) % 3;
                    e[k] = (t.x[n] - t.x[k]) * (cy - t.y[k]) - (t.y[n] - t.y[k]) * (cx - t.x[k]);
                }
                if ((e[0] >= 0 && e[1] >= 0 && e[2] >= 0) || (e[0] <= 0 && e[1] <= 0 && e[2] <= 0))
                    pic.At(x, y) = t.colour;
            }
    }
    return pic;
}

void WriteScene(const char* binName, const char* previewName, const Mesh& mesh, Rgb tint) {
    const std::vector<uint8_t> bytes = SceneBytes(mesh);
    Write(binName, bytes.data(), bytes.size());
    if (previewName) WriteJpeg(previewName, Preview(mesh, tint));
}

// The media every 3D slide uses: textures, bump and light maps 0 to 5 for materials 1 to 6.
void SceneMedia(int s) {
    const char* textures[6] = {"Images\\plasma-01.jpg", "Images\\marble-01.jpg", "Images\\tiles-01.jpg",
                               "Images\\plasma-02.jpg", "Images\\rings-01.jpg", "Images\\waves-01.jpg"};
    const char* bumps[6] = {"Bump\\bubbles-01.vf", "Bump\\ripple-01.vf", "Bump\\tiles-01.vf",
                            "Bump\\rock-01.vf",    "Bump\\bubbles-01.vf", "Bump\\ripple-01.vf"};
    const char* lights[6] = {"Light\\spot-01.vf",  "Light\\spots-01.vf", "Light\\stripes-01.vf",
                             "Light\\ring-01.vf", "Light\\spot-01.vf",  "Light\\spots-01.vf"};
    for (int k = 0; k < 6; ++k) {
        SetName(show::SlideTextureNames[s][k], textures[k]);
        SetName(show::SlideBumpNames[s][k], bumps[k]);
        SetName(show::SlideLightNames[s][k], lights[k]);
    }
    const uint16_t colours[6] = {Rgb565(255, 255, 255), Rgb565(255, 200, 0), Rgb565(0, 255, 200),
                                 Rgb565(255, 80, 160),  Rgb565(120, 160, 255), Rgb565(160, 255, 80)};
    for (int k = 0; k < 6; ++k) show::SlideColors[s][k] = colours[k];
}

// "3D-Back": the default scene over the sky, the background flashing to the nebula on the bass;
// the camera sways, the ring of cubes spins with the treble and the noise follows the bass.
void BackSlide(int s) {
    show::SlideEffect[s] = Back3D;
    show::SlideDuration[s] = 260;
    SceneMedia(s);
    SetName(show::SlideBackgroundNames[s][0], "Background\\nebula-01.jpg");
    SetName(show::SlideBackgroundNames[s][1], "Background\\sky-02.jpg");
    SetName(show::SlideObjectNames[s][0], "Data\\objet.bin");
    Fixed(s, 0, 128);                 // Zoom: camera z 39 with Pos Sce Z 0
    Fixed(s, 1, 255, 3);              // Objet ID 2 (int 6 at Scale 3): the ring of cubes
    Sequence(s, 2, 3, 7, 5, 0);       // Mode steps through normal, double, blend, lines, dots
    Fixed(s, 3, 50);                  // Noise: dust
    Sensor(s, 4, show::Bass, 1);      // dust with the bass
    Fixed(s, 5, 200, 5);
    Fixed(s, 6, 160);                 // LightPower 1568
    Fixed(s, 7, 255, 5);              // LightType 3: the light circles the texture
    Sensor(s, 11, show::Treble, 1, 6);  // the cubes spin with the treble
    Fixed(s, 12, 140);
    Fixed(s, 13, 128);
    Sequence(s, 14, 1, 7, 5);         // the camera sways about two axes
    Sequence(s, 15, 8, 8, 5);
    Fixed(s, 16, 128);
    Fixed(s, 17, 128), Fixed(s, 18, 128), Fixed(s, 19, 128);
    Fixed(s, 20, 128);                // Transp 15
    Fixed(s, 21, 255, 5);             // Persp 3072
    Fixed(s, 22, 255, 7);             // Dist 4096
    Fixed(s, 23, 0);                  // Render mode 0: the bass flash
    Text(s, 0, "3D-BACK", TextBlock, 0, 0, 240, 16, Title);
}

// "3D-Ball": the default scene, lit and turning, over falling particles that burst on the beat.
void BallSlide(int s) {
    show::SlideEffect[s] = Ball3D;
    show::SlideDuration[s] = 260;
    SceneMedia(s);
    SetName(show::SlideTextureNames[s][3], "Images\\plasma-03.jpg");  // the particles' colours
    SetName(show::SlideRawNames[s][0], "Raw\\hills-01.vf");
    SetName(show::SlideRawNames[s][2], "Raw\\pyramid-01.vf");
    Sequence(s, 0, 8, 7, 5);          // Zoom swings around 2500
    Sequence(s, 1, 3, 8, 5, 0);       // Mode: normal, double, flare, line, dots, transp
    Fixed(s, 2, 160);                 // Transp 19
    Sensor(s, 3, show::Bass, 1, 5);   // the light comes nearer with the bass
    Fixed(s, 4, 110);                 // Light type 3
    Fixed(s, 8, 255, 5);              // Pers 3072
    Fixed(s, 9, 255, 7);              // Dist 4096
    Text(s, 0, "3D-BALL", TextBlock, 0, 0, 240, 16, Title);
}

// "3D Ghost 1": the cubes scene over the hills with the rings sprite turning in the corner.
void Ghost1Slide(int s) {
    show::SlideEffect[s] = Ghost3D1;
    show::SlideDuration[s] = 240;
    SceneMedia(s);
    SetName(show::SlideBackgroundNames[s][0], "Background\\hills-01.jpg");
    SetName(show::SlideObjectNames[s][0], "scenes\\cubes.3D");
    SetName(show::SlideTextureNames[s][3], "Images\\rings-02.jpg");
    Sequence(s, 0, 8, 7, 5);          // Zoom
    Sensor(s, 1, show::Bass, 1, 5);   // Light Power with the bass
    Fixed(s, 2, 100);                 // Light type 2: by the light's distance
    Fixed(s, 6, 96), Fixed(s, 7, 96); // the sprite at (608, 448): the lower right corner
    Sequence(s, 8, 3, 5, 5, 0);       // turning
    Sensor(s, 9, show::Bass, 0, 6);   // growing with the bass
    Fixed(s, 10, 60);                 // Transp Text 7
    Sequence(s, 11, 3, 8, 5, 0);      // Mode steps 0..4
    Fixed(s, 12, 128);
    Fixed(s, 13, 0);
    Text(s, 0, "3D GHOST 1", TextBlock, 0, 0, 240, 16, Title);
}

// "3D Ghost 2": the knot trailing through the zoom tunnel with the spectrum bars.
void Ghost2Slide(int s) {
    show::SlideEffect[s] = Ghost3D2;
    show::SlideDuration[s] = 240;
    SceneMedia(s);
    SetName(show::SlideObjectNames[s][0], "scenes\\knot.3D");
    SetName(show::SlideTextureNames[s][3], "Images\\cloud-01.jpg");
    Sequence(s, 3, 8, 7, 5);          // Zoom
    Sensor(s, 4, show::Bass, 1, 5);   // Light Power
    Fixed(s, 5, 110);                 // Light Type 3
    Sequence(s, 7, 3, 8, 5, 0);       // Mode 0..6
    Fixed(s, 8, 160);
    Fixed(s, 9, 30);                  // Color FFT 3
    Fixed(s, 10, 0);
    Fixed(s, 11, 255);                // ZoomType 6: the plain zoom
    Text(s, 0, "3D GHOST 2", TextBlock, 0, 0, 240, 16, Title);
}

}  // namespace

void MakeScenes() {
    WriteScene("Data\\objet.bin", nullptr, DefaultScene(), {1, 1, 1});
    WriteScene("scenes\\objet.bin", "scenes\\objet.3D", DefaultScene(), {1, 1, 1});
    WriteScene("scenes\\knot.bin", "scenes\\knot.3D", KnotScene(), {1.0, 0.9, 0.8});
    WriteScene("scenes\\cubes.bin", "scenes\\cubes.3D", CubesScene(), {0.9, 1.0, 1.0});
    WriteScene("scenes\\rings.bin", "scenes\\rings.3D", RingsScene(), {1.0, 0.95, 1.0});
}

void Scene3DSlides(int first) {
    BackSlide(first);
    BallSlide(first + 1);
    Ghost1Slide(first + 2);
    Ghost2Slide(first + 3);
}

}  // namespace stagegen
