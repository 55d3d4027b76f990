#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

// Builds scene files in memory, byte for byte as the loader reads them: int32 point count,
// 20-byte points (int32 X, Y, Z, float32 U, V), int32 face count, 40-byte faces (P0 at 0, P1 at
// 12, P2 at 24, Object at 32, Material at 36), int32 object count, 8-byte objects (point count,
// face count). Little-endian, no header. Fields can be set to hostile values on purpose.
struct SceneBytes {
    struct Point {
        int32_t x, y, z;
        float u, v;
    };
    struct Face {
        int32_t p0, p1, p2, object, material;
    };
    struct Object {
        int32_t points, faces;
    };
    std::vector<Point> points;
    std::vector<Face> faces;
    std::vector<Object> objects;

    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> out;
        Int(out, int32_t(points.size()));
        for (const Point& p : points) {
            Int(out, p.x), Int(out, p.y), Int(out, p.z);
            Float(out, p.u), Float(out, p.v);
        }
        Int(out, int32_t(faces.size()));
        for (const Face& f : faces) {
            Int(out, f.p0), Int(out, 0), Int(out, 0);
            Int(out, f.p1), Int(out, 0), Int(out, 0);
            Int(out, f.p2), Int(out, 0);
            Int(out, f.object), Int(out, f.material);
        }
        Int(out, int32_t(objects.size()));
        for (const Object& o : objects) Int(out, o.points), Int(out, o.faces);
        return out;
    }

    static void Int(std::vector<uint8_t>& out, int32_t v) {
        for (int k = 0; k < 4; ++k) out.push_back(uint8_t(uint32_t(v) >> (8 * k)));
    }
    static void Float(std::vector<uint8_t>& out, float f) {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        Int(out, int32_t(u));
    }

    // A tetrahedron of one object, material 1. Faces are wound as the culling expects: seen from
    // the eye a front face's corners run counter-clockwise on the screen (y down), which makes
    // (P1 - P0) x (P2 - P0) point into the solid.
    static SceneBytes Tetrahedron() {
        SceneBytes s;
        s.points = {{0, 0, 100, 0.5f, 0.5f}, {100, 0, -50, 1.0f, 0.0f}, {-50, 87, -50, 0.0f, 1.0f}, {-50, -87, -50, 0.0f, 0.0f}};
        s.faces = {{0, 2, 1, 0, 1}, {0, 3, 2, 0, 1}, {0, 1, 3, 0, 1}, {1, 2, 3, 0, 1}};
        s.objects = {{4, 4}};
        return s;
    }

    // An n x n grid of squares (2 n^2 faces) `size` units wide in the plane z = 0, facing the eye,
    // materials 1..6 in turn, owned by object 0; `objects` - 1 empty objects follow.
    static SceneBytes Sheet(int n, int objects, int32_t size) {
        SceneBytes s;
        const int32_t step = size / n;
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i)
                s.points.push_back({-size / 2 + j * step, -size / 2 + i * step, 0, float(i) / float(n), float(j) / float(n)});
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const int32_t a = j * (n + 1) + i, b = a + 1, c = a + n + 1, d = c + 1;
                const int32_t material = 1 + (i + j) % 6;
                s.faces.push_back({a, b, c, 0, material});
                s.faces.push_back({b, d, c, 0, material});
            }
        s.objects = {{int32_t(s.points.size()), int32_t(s.faces.size())}};
        for (int k = 1; k < objects; ++k) s.objects.push_back({0, 0});
        return s;
    }
};
