#pragma once
// The meshes of the generated 3D scenes and their file bytes, shared by the generator and the
// benchmarks (which draw the same default scene).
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

namespace stagegen {

constexpr double MeshPi = 3.14159265358979323846;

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

inline void PutInt(std::vector<uint8_t>& out, int32_t v) {
    const uint32_t u = uint32_t(v);
    for (int k = 0; k < 4; ++k) out.push_back(uint8_t(u >> (8 * k)));
}
inline void PutFloat(std::vector<uint8_t>& out, float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    PutInt(out, int32_t(u));
}

inline std::vector<uint8_t> SceneBytes(const Mesh& mesh) {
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
inline void DropDegenerate(MeshObject& o) {
    auto same = [&](int a, int b) {
        const MeshPoint &p = o.points[size_t(a)], &q = o.points[size_t(b)];
        return std::lround(p.x) == std::lround(q.x) && std::lround(p.y) == std::lround(q.y) &&
               std::lround(p.z) == std::lround(q.z);
    };
    o.faces.erase(std::remove_if(o.faces.begin(), o.faces.end(),
                                 [&](const MeshFace& f) { return same(f.p0, f.p1) || same(f.p1, f.p2) || same(f.p0, f.p2); }),
                  o.faces.end());
}

inline MeshObject Torus(double major, double minor, int columns, int rows, double cx, double cy, double cz, int mA, int mB) {
    return Grid(columns, rows, mA, mB, [=](double s, double t, double& x, double& y, double& z) {
        const double a = 2 * MeshPi * s, b = 2 * MeshPi * t;
        const double r = major + minor * std::cos(b);
        x = cx + r * std::cos(a);
        y = cy + r * std::sin(a);
        z = cz + minor * std::sin(b);
    });
}

inline MeshObject Sphere(double radius, int columns, int rows, double cx, double cy, double cz, int mA, int mB) {
    MeshObject o = Grid(columns, rows, mA, mB, [=](double s, double t, double& x, double& y, double& z) {
        const double a = 2 * MeshPi * s, b = MeshPi * t;
        x = cx + radius * std::sin(b) * std::cos(a);
        y = cy + radius * std::sin(b) * std::sin(a);
        z = cz - radius * std::cos(b);
    });
    DropDegenerate(o);
    return o;
}

// A torus knot tube: the (p, q) knot's centre line swept with a circle.
inline MeshObject Knot(double scale, int p, int q, double tube, int columns, int rows, int mA, int mB) {
    auto centre = [=](double a, double& x, double& y, double& z) {
        const double r = scale * (2 + std::cos(q * a));
        x = r * std::cos(p * a);
        y = r * std::sin(p * a);
        z = -scale * std::sin(q * a);
    };
    return Grid(columns, rows, mA, mB, [=](double s, double t, double& x, double& y, double& z) {
        const double a = 2 * MeshPi * s, e = 1e-3;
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
        const double b = 2 * MeshPi * t;
        x = x0 + tube * (std::cos(b) * nx + std::sin(b) * bx);
        y = y0 + tube * (std::cos(b) * ny + std::sin(b) * by);
        z = z0 + tube * (std::cos(b) * nz + std::sin(b) * bz);
    });
}

// An axis-aligned box, four points a side so every side shows the whole texture.
inline void AddBox(MeshObject& o, double cx, double cy, double cz, double h, int material) {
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

inline MeshObject BoxRing(int count, double radius, double half, double z, int mA, int mB) {
    MeshObject o;
    for (int k = 0; k < count; ++k) {
        const double a = 2 * MeshPi * k / count;
        AddBox(o, radius * std::cos(a), radius * std::sin(a), z, half, k % 2 ? mB : mA);
    }
    return o;
}

// The default scene: a torus with a ball in its hole and a ring of cubes around both; materials
// 1 to 6.
inline Mesh DefaultScene() {
    return {Torus(250, 80, 28, 14, 0, 0, 0, 1, 2), Sphere(120, 18, 12, 0, 0, 0, 3, 4), BoxRing(8, 430, 45, 0, 5, 6)};
}

// The scenes of scenes\, each of at least three objects so the effects' object moves apply.
inline Mesh KnotScene() {
    return {Knot(95, 2, 3, 45, 96, 10, 1, 2), Sphere(70, 14, 10, 0, 0, 0, 3, 4), BoxRing(6, 460, 35, 0, 5, 6)};
}
inline Mesh CubesScene() {
    MeshObject big;
    AddBox(big, 0, 0, 0, 150, 1);
    return {big, BoxRing(6, 300, 60, 0, 2, 3), BoxRing(10, 480, 30, 0, 4, 6)};
}
inline Mesh RingsScene() {
    return {Torus(380, 40, 36, 10, 0, 0, 0, 1, 2), Torus(250, 40, 30, 10, 0, 0, 0, 3, 4),
            Torus(130, 40, 24, 10, 0, 0, 0, 5, 6)};
}

}  // namespace stagegen
