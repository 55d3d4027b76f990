/*
 * Loads a binary scene of points, triangular faces and point-range objects into the shared
 * Scene3D, deriving face normals, per-point mean normals and integer object centres, and draws it
 * each frame with the shared materials, camera and light. RenderScene3D sets the projection and
 * copies or clears the background. TransformScene3D then turns each visible object about its
 * centre, fills per-point environment-map coordinates by EnvMapMode, projects every point through
 * the camera, culls faces into DrawList and sorts it farthest first. DrawFaces3D builds three
 * raster vertices per listed face, binds the material's images, and DrawTriangle3D clips to
 * columns 0..639 and picks a filler. A failed load leaves every scene array empty and every count
 * zero, so the transform and face drawing then do nothing.
 */
#include "effects/kit/scene3d.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "effects/kit/colortables.h"
#include "effects/kit/raster.h"
#include "effects/kit/rotation.h"
#include "effects/kit/sprites.h"
#include "engine/banks.h"
#include "engine/screen.h"
#include "platform/files/files.h"

namespace scene3d {

SceneRecord Scene3D;
Material3D Materials3D[MaterialCount];
CameraRecord Camera3D;
LightRecord Light3D;
// Selects the environment-coordinate formula in TransformScene3D; modes 5 and 7 also turn on the
// per-face map wobble in DrawFaces3D. LoadScene3D sets it to 3, and SetLight3D can set any value.
int32_t EnvMapMode = 1;
// All three projection values start at 4096; RenderScene3D overwrites them each frame before
// transforming.
ProjectionRecord Projection3D = {4096.0f, 4096.0f, 4096.0f};
// EnvPhaseBase gains 0.04 per visible object per transform. EnvPhase restarts from it for each
// object and gains 0.22 per point in modes 3 and 7. WobbleClock gains 0.1 per DrawFaces3D call.
float EnvPhaseBase = 0.0f, EnvPhase = 0.0f, WobbleClock = 0.0f;

namespace {

using raster::RasterState;
using raster::RasterVertex;

// Scene files are read whole; anything larger is refused rather than allocated.
constexpr long MaxFileBytes = 64L << 20;
// Coordinates and UVs beyond these are refused: they keep every product of the transform and of
// the integer paths after it (centres, light distances, map UVs) far from overflow.
constexpr int32_t MaxCoordinate = 1 << 20;
// With |u| at most 1024, u * 255 stays within 261,120, well inside int32 for the texture
// conversions.
constexpr float MaxUV = 1024.0f;
// Projections are held this far from the centre; the clipper and the fillers work on any
// coordinates of this size without overflow.
constexpr float ScreenLimit = 1 << 20;

// On-disk record sizes in bytes. A point is three int32 coordinates, then float U and V. A face
// reads P0 at 0, P1 at 12, P2 at 24, the object at 32 and the material at 36, skipping the bytes
// between. An object is a point count, then a face count.
constexpr int PointBytes = 20, FaceBytes = 40, ObjectBytes = 8;

// Assembles little-endian bytes whatever the host order; for example 01 02 00 00 gives 513.
int32_t ReadInt(const uint8_t* p) {
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}
// Reinterprets the same little-endian bit pattern as a float through memcpy rather than a pointer
// cast.
float ReadFloat(const uint8_t* p) {
    const uint32_t bits = uint32_t(ReadInt(p));
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// Float to int32 truncating toward zero, saturating, NaN as 0.
int32_t SaturateToInt(double v) {
    // NaN is the only value unequal to itself. Examples: 3.9 gives 3, -3.9 gives -3, 3e9 gives
    // INT32_MAX.
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return int32_t(v);
}

// Saturates a 64-bit sum to int32; for example INT32_MAX + 10 stays INT32_MAX.
int32_t ClampSum(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// NaN becomes 0 and infinities clamp to plus or minus 2^20 before the cast truncates toward zero;
// 5e7 gives 1,048,576.
int32_t ScreenCoordinate(float v) {
    if (!(v == v)) return 0;
    return int32_t(std::clamp(v, -ScreenLimit, ScreenLimit));
}

// Keeps fractions: 12.7 stays 12.7, -3 becomes 0, 300 becomes 255 and NaN becomes 0.
float Clamp255(float v) {
    if (!(v == v)) return 0.0f;
    return std::clamp(v, 0.0f, 255.0f);
}

// Clears every scene array and asks for its capacity back, then zeroes the counts so each
// count-bound loop in the transform and drawing does nothing.
void EmptyScene() {
    SceneRecord& s = Scene3D;
    s.Points.clear();
    s.Projected.clear();
    s.Faces.clear();
    s.DrawList.clear();
    s.SortScratch.clear();
    s.Objects.clear();
    s.Points.shrink_to_fit();
    s.Projected.shrink_to_fit();
    s.Faces.shrink_to_fit();
    s.DrawList.shrink_to_fit();
    s.SortScratch.shrink_to_fit();
    s.Objects.shrink_to_fit();
    s.PointCount = s.FaceCount = s.ObjectCount = s.DrawCount = 0;
}

// Each load failure in ReadSceneFile returns through here, so a half-read scene is not left
// behind.
bool Fail() {
    EmptyScene();
    return false;
}

// The whole file, or false when it cannot be opened or read or is too large.
bool ReadWholeFile(const char* path, std::vector<uint8_t>& bytes) {
    // A null handle from the platform open counts as failure; once opened, the file is closed on
    // every later path.
    FILE* f = platform::files::Open(path, "rb");
    if (!f) return false;
    // The size is found by seeking to the end. A failed seek, a negative ftell, a size above
    // MaxFileBytes or a failed seek back all fail.
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(f) : -1;
    ok = ok && size >= 0 && size <= MaxFileBytes && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        bytes.resize(size_t(size));
        // An empty file succeeds with no bytes and no read; ReadSceneFile then rejects it for its
        // missing point count.
        ok = size == 0 || std::fread(bytes.data(), 1, size_t(size), f) == size_t(size);
    }
    std::fclose(f);
    return ok;
}

}  // namespace

// A zero-length vector returns (0,0,0) rather than dividing by zero; (3,4,0) gives (0.6,0.8,0).
Vector3 NormalizeVector(float x, float y, float z) {
    const float length = std::sqrt(x * x + y * y + z * z);
    if (length == 0.0f) return {0.0f, 0.0f, 0.0f};
    return {x / length, y / length, z / length};
}

// Cross product of the edges a->b and a->c, normalised; a degenerate face with collinear or
// repeated points yields the zero vector.
Vector3 FaceNormal(const Vector3& a, const Vector3& b, const Vector3& c) {
    const float ux = b.X - a.X, uy = b.Y - a.Y, uz = b.Z - a.Z;
    const float vx = c.X - a.X, vy = c.Y - a.Y, vz = c.Z - a.Z;
    return NormalizeVector(uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx);
}

// Layout: int32 point count, point records, int32 face count, face records, int32 object count,
// object records; bytes after the objects are ignored. Each count is checked against the bytes
// left before any record is read, using 64-bit products so a huge count cannot wrap the check.
bool ReadSceneFile(const char* path) {
    EmptyScene();
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes)) return Fail();
    const int64_t size = int64_t(bytes.size());
    const uint8_t* data = bytes.data();
    int64_t at = 0;

    // A file shorter than four bytes reads as zero points and fails here.
    const int32_t pointCount = size >= 4 ? ReadInt(data) : 0;
    if (pointCount <= 0) {
        std::fputs("Nb points = 0 ! :(\n", stdout);
        return Fail();
    }
    at = 4;
    if (size - at < int64_t(pointCount) * PointBytes) {
        std::fputs("Erreur de lecture fichier : nb points\n", stdout);
        return Fail();
    }
    SceneRecord& s = Scene3D;
    s.Points.assign(size_t(pointCount), ScenePoint{});
    s.Projected.assign(size_t(pointCount), ProjectedPoint{});
    for (int32_t i = 0; i < pointCount; ++i, at += PointBytes) {
        const uint8_t* r = data + at;
        ScenePoint& p = s.Points[size_t(i)];
        for (int k = 0; k < 3; ++k) {
            const int32_t c = ReadInt(r + 4 * k);
            // Coordinates within plus or minus 2^20 convert to float exactly, since float holds
            // every integer up to 2^24.
            if (c < -MaxCoordinate || c > MaxCoordinate) return Fail();
            p.Model[k] = float(c);
        }
        const float u = ReadFloat(r + 12), v = ReadFloat(r + 16);
        // Written as a negated <= so that NaN, for which every comparison is false, is refused
        // too.
        if (!(std::fabs(u) <= MaxUV) || !(std::fabs(v) <= MaxUV)) return Fail();
        // U is scaled by 255 and truncated, and only values above 255 wrap: u = 1.5 gives 382,
        // then 126. Negatives stay negative.
        p.TexU = int32_t(u * 255.0f);
        if (p.TexU > 255) p.TexU %= 256;
        // V is flipped to 255 - v*255 and a negative result is mirrored: v = 0 gives 255, and v =
        // 1.2 gives -51, then 51.
        p.TexV = int32_t(255.0f - v * 255.0f);
        if (p.TexV < 0) p.TexV = -p.TexV;
    }

    if (size - at < 4) return Fail();
    const int32_t faceCount = ReadInt(data + at);
    at += 4;
    // A file with zero faces is refused, as is one with too few bytes.
    if (faceCount <= 0 || size - at < int64_t(faceCount) * FaceBytes) return Fail();
    s.Faces.assign(size_t(faceCount), SceneFace{});
    for (int32_t i = 0; i < faceCount; ++i, at += FaceBytes) {
        const uint8_t* r = data + at;
        SceneFace& f = s.Faces[size_t(i)];
        f.P0 = ReadInt(r);
        f.P1 = ReadInt(r + 12);
        f.P2 = ReadInt(r + 24);
        // The object index is validated only after the object count is read, below.
        f.Object = ReadInt(r + 32);
        f.Material = ReadInt(r + 36);
        for (int32_t p : {f.P0, f.P1, f.P2})
            if (p < 0 || p >= pointCount) return Fail();
        // Negative materials read as 0 in every version of the format; so do those beyond 7.
        if (f.Material < 0 || f.Material >= MaterialCount) f.Material = 0;
    }

    if (size - at < 4) return Fail();
    const int32_t objectCount = ReadInt(data + at);
    at += 4;
    // A zero object count passes this test but then fails the face check below, since at least one
    // face exists and none can index into zero objects.
    if (objectCount < 0 || size - at < int64_t(objectCount) * ObjectBytes) return Fail();
    for (const SceneFace& f : s.Faces)
        if (f.Object < 0 || f.Object >= objectCount) return Fail();
    // Objects own consecutive point ranges in file order, from FirstPoint up to EndPoint
    // exclusive. Counts that sum to less than pointCount leave trailing points in no object.
    s.Objects.assign(size_t(objectCount), SceneObject{});
    int64_t first = 0;
    for (int32_t i = 0; i < objectCount; ++i, at += ObjectBytes) {
        SceneObject& o = s.Objects[size_t(i)];
        o.PointCount = ReadInt(data + at);
        o.FaceCount = ReadInt(data + at + 4);
        // first is 64-bit, so summing many large counts cannot overflow before the comparison.
        if (o.PointCount < 0 || first + o.PointCount > pointCount) return Fail();
        o.FirstPoint = int32_t(first);
        first += o.PointCount;
        o.EndPoint = int32_t(first);
    }

    // Face normals, then vertex normals as the mean of the normals of the faces that name the
    // point, gathered in one pass over the faces.
    std::vector<int32_t> uses(size_t(pointCount), 0);
    // Face normals are unit normals scaled by 128, so each component lies in -128..128.
    for (SceneFace& f : s.Faces) {
        const Vector3 a{s.Points[size_t(f.P0)].Model[0], s.Points[size_t(f.P0)].Model[1], s.Points[size_t(f.P0)].Model[2]};
        const Vector3 b{s.Points[size_t(f.P1)].Model[0], s.Points[size_t(f.P1)].Model[1], s.Points[size_t(f.P1)].Model[2]};
        const Vector3 c{s.Points[size_t(f.P2)].Model[0], s.Points[size_t(f.P2)].Model[1], s.Points[size_t(f.P2)].Model[2]};
        const Vector3 n = FaceNormal(a, b, c);
        f.Normal[0] = n.X * 128.0f;
        f.Normal[1] = n.Y * 128.0f;
        f.Normal[2] = n.Z * 128.0f;
        const int32_t named[3] = {f.P0, f.P1, f.P2};
        for (int k = 0; k < 3; ++k) {
            // A face that names a point twice counts once for it.
            if ((k >= 1 && named[k] == named[0]) || (k == 2 && named[2] == named[1])) continue;
            ScenePoint& p = s.Points[size_t(named[k])];
            for (int j = 0; j < 3; ++j) p.Normal[j] += f.Normal[j];
            // uses counts the distinct faces per point for the mean below.
            ++uses[size_t(named[k])];
        }
    }
    for (int32_t i = 0; i < pointCount; ++i) {
        ScenePoint& p = s.Points[size_t(i)];
        const int32_t n = uses[size_t(i)];
        // Example: a point on two faces with normals (128,0,0) and (0,128,0) gets (64,64,0); a
        // point named by no face gets 127 on all three axes.
        for (int j = 0; j < 3; ++j) p.Normal[j] = n == 0 ? 127.0f : p.Normal[j] / float(n);
    }

    // Centres: integer means in 64 bits, each coordinate truncated first.
    for (SceneObject& o : s.Objects) {
        // An empty object keeps the Centre of its default-constructed record and skips the
        // division by zero.
        if (o.PointCount == 0) continue;
        for (int j = 0; j < 3; ++j) {
            int64_t sum = 0;
            for (int32_t i = o.FirstPoint; i < o.EndPoint; ++i) sum += int64_t(s.Points[size_t(i)].Model[j]);
            // Integer division truncates toward zero: coordinates 1 and 2 give 3/2 = 1, and -1 and
            // -2 give -1.
            o.Centre[j] = int32_t(sum / o.PointCount);
        }
    }

    // Both lists hold one slot per face, so culling can keep every face and the radix sort can
    // alternate between them without allocating.
    s.DrawList.assign(size_t(faceCount), SceneFace{});
    s.SortScratch.assign(size_t(faceCount), SceneFace{});
    // Counts are set only once everything has been read and derived, so they stay zero on any
    // earlier failure.
    s.PointCount = pointCount;
    s.FaceCount = faceCount;
    s.ObjectCount = objectCount;
    s.DrawCount = 0;
    return true;
}

// EnvMapMode becomes 3 even when the file fails to load. On success, materials 0..3 are reset with
// image indices 0, 0, 1 and 2 (slot 3 gets 3 - 1) and draw mode 1. Faces take their material's
// mode, objects are placed unrotated, still and visible, and the camera is reset.
bool LoadScene3D(const char* path) {
    EnvMapMode = 3;
    if (!ReadSceneFile(path)) return false;
    for (int slot = 0; slot < 4; ++slot) {
        Materials3D[slot] = Material3D{};
        const int32_t index = slot < 2 ? 0 : slot - 1;
        Materials3D[slot].BumpIndex = Materials3D[slot].TextureIndex = Materials3D[slot].LightIndex = index;
        Materials3D[slot].DrawMode = 1;
    }
    // Faces cache their material's draw mode; SetMaterial3D keeps that copy in step afterwards.
    for (SceneFace& f : Scene3D.Faces) f.DrawMode = Materials3D[f.Material].DrawMode;
    ResetObjects3D(0, 0, 0, 0, 0, 0);
    for (SceneObject& o : Scene3D.Objects) {
        for (int j = 0; j < 3; ++j) {
            o.Vel[j] = 0.0f;
            o.Spin[j] = 0.0;
        }
        o.Visible = 1;
    }
    Camera3D = CameraRecord{0.0f, 0.0f, 1000.0f, {0.0, 0.0, 0.0}};
    return true;
}

void FreeScene3D() { EmptyScene(); }

bool SceneFileName(const char* objectName, int dotLimit, char* out, int size) {
    if (size <= 0) return false;
    out[0] = '\0';
    const char* dot = std::strrchr(objectName, '.');
    const size_t stem = dot ? size_t(dot - objectName) : std::strlen(objectName);
    if (dot && dotLimit >= 0 && stem >= size_t(dotLimit)) return false;
    // The precision is capped at 2^20 so that converting the stem length to int cannot overflow.
    const int written = std::snprintf(out, size_t(size), "%.*s.bin", int(std::min<size_t>(stem, 1u << 20)), objectName);
    if (written < 0 || written >= size) {
        out[0] = '\0';
        return false;
    }
    return true;
}

// A slot outside the material range is ignored. A changed draw mode is copied into every face
// using the slot, because the back-face test reads the face's own copy, while the slot's mode
// decides whether its faces are hidden at mode 0.
void SetMaterial3D(int32_t slot, int32_t transparency, int32_t bumpIndex, int32_t textureIndex, int32_t lightIndex,
                   int32_t extraA, int32_t extraB, int32_t texUOffset, int32_t texVOffset, int32_t mapUOffset,
                   int32_t mapVOffset, int32_t drawMode) {
    if (slot < 0 || slot >= MaterialCount) return;
    Material3D& m = Materials3D[slot];
    m.Transparency = transparency;
    m.BumpIndex = bumpIndex;
    m.TextureIndex = textureIndex;
    m.LightIndex = lightIndex;
    m.ExtraA = extraA;
    m.ExtraB = extraB;
    m.TexUOffset = texUOffset;
    m.TexVOffset = texVOffset;
    m.MapUOffset = mapUOffset;
    m.MapVOffset = mapVOffset;
    if (drawMode != m.DrawMode)
        for (SceneFace& f : Scene3D.Faces)
            if (f.Material == slot) f.DrawMode = drawMode;
    m.DrawMode = drawMode;
}

// Angles are stored negated and reordered: Angles[0] is -ry, Angles[1] is -rx and Angles[2] is
// -rz. TransformScene3D negates them back, so the camera turn receives (ry, rx, rz) in degrees;
// the position is subtracted after the turn.
void SetCamera3D(int32_t x, int32_t y, int32_t z, int32_t rx, int32_t ry, int32_t rz) {
    Camera3D.X = float(x);
    Camera3D.Y = float(y);
    Camera3D.Z = float(z);
    Camera3D.Angles[0] = -double(ry);
    Camera3D.Angles[1] = -double(rx);
    Camera3D.Angles[2] = -double(rz);
}

// Sets the light position used by the environment modes, together with the mode itself.
void SetLight3D(float x, float y, float z, int32_t envMode) {
    Light3D = LightRecord{x, y, z};
    EnvMapMode = envMode;
}

// Places every object at one position. Angles are given in tenths of a degree, so rx = 900 gives
// 90 degrees. Visibility and motion are left alone.
void ResetObjects3D(int32_t x, int32_t y, int32_t z, int32_t rx, int32_t ry, int32_t rz) {
    for (SceneObject& o : Scene3D.Objects) {
        o.Pos[0] = float(x), o.Pos[1] = float(y), o.Pos[2] = float(z);
        o.Rot[0] = rx / 10.0, o.Rot[1] = ry / 10.0, o.Rot[2] = rz / 10.0;
    }
}

namespace {
// Adds a position offset and an angle offset given in tenths of a degree.
void MoveOne(SceneObject& o, int32_t dx, int32_t dy, int32_t dz, int32_t drx, int32_t dry, int32_t drz) {
    o.Pos[0] += float(dx), o.Pos[1] += float(dy), o.Pos[2] += float(dz);
    o.Rot[0] += drx / 10.0, o.Rot[1] += dry / 10.0, o.Rot[2] += drz / 10.0;
}
}  // namespace

void PlaceObjects3D(int32_t dx, int32_t dy, int32_t dz, int32_t drx, int32_t dry, int32_t drz) {
    for (SceneObject& o : Scene3D.Objects) MoveOne(o, dx, dy, dz, drx, dry, drz);
}

void MoveObject3D(int32_t index, int32_t dx, int32_t dy, int32_t dz, int32_t drx, int32_t dry, int32_t drz) {
    if (index < 0 || index >= Scene3D.ObjectCount) return;
    MoveOne(Scene3D.Objects[size_t(index)], dx, dy, dz, drx, dry, drz);
}

// An index outside the loaded objects is ignored. Velocity is in units per unit of dt, and spin in
// tenths of a degree per unit of dt.
void SetObjectMotion3D(int32_t index, int32_t vx, int32_t vy, int32_t vz, int32_t sx, int32_t sy, int32_t sz) {
    if (index < 0 || index >= Scene3D.ObjectCount) return;
    SceneObject& o = Scene3D.Objects[size_t(index)];
    o.Vel[0] = float(vx), o.Vel[1] = float(vy), o.Vel[2] = float(vz);
    o.Spin[0] = sx / 10.0, o.Spin[1] = sy / 10.0, o.Spin[2] = sz / 10.0;
}

// Euler step: velocity 10 with dt 0.5 moves an object 5 units, and a stored spin of 3.0 turns it
// 1.5 degrees.
void StepObjects3D(float dt) {
    for (SceneObject& o : Scene3D.Objects)
        for (int j = 0; j < 3; ++j) {
            o.Pos[j] += dt * o.Vel[j];
            o.Rot[j] += dt * o.Spin[j];
        }
}

// Returns a negative value when a is deeper than b, so ordering by it puts the farthest face
// first; equal depths give 0.
int CompareFaceDepth(const SceneFace& a, const SceneFace& b) { return (b.Depth > a.Depth) - (b.Depth < a.Depth); }

// Runs after a successful load and before DrawFaces3D, which reads Projected and DrawList.
// Invisible objects are skipped, but their points are still projected below from the world
// positions left by the last transform that included them.
void TransformScene3D() {
    SceneRecord& s = Scene3D;
    const float lx = Light3D.X, ly = Light3D.Y, lz = Light3D.Z;
    for (SceneObject& o : s.Objects) {
        if (o.Visible == 0) continue;
        // Each visible object advances the base phase and EnvPhase restarts from it, so the ripple
        // in modes 3 and 7 drifts from frame to frame.
        EnvPhaseBase += 0.04f;
        EnvPhase = EnvPhaseBase;
        const rotation::Rotation m =
            rotation::MakeRotationDegrees(float(o.Rot[0]), float(o.Rot[1]), float(o.Rot[2]));
        const float cx = float(o.Centre[0]), cy = float(o.Centre[1]), cz = float(o.Centre[2]);
        for (int32_t i = o.FirstPoint; i < o.EndPoint; ++i) {
            ScenePoint& p = s.Points[size_t(i)];
            ProjectedPoint& q = s.Projected[size_t(i)];
            float wx, wy, wz;
            // Points turn about the object centre: the centre is subtracted, the point turned,
            // then the centre and the object position are added back.
            rotation::Turn(m, p.Model[0] - cx, p.Model[1] - cy, p.Model[2] - cz, wx, wy, wz);
            q.WorldX = o.Pos[0] + wx + cx;
            q.WorldY = o.Pos[1] + wy + cy;
            q.WorldZ = o.Pos[2] + wz + cz;
            float nx, ny, nz;
            // Normals turn with the same matrix; only the turned x and y feed the environment
            // coordinates.
            rotation::Turn(m, p.Normal[0], p.Normal[1], p.Normal[2], nx, ny, nz);
            (void)nz;
            // Differences to the light, each truncated toward zero to a whole number after the
            // subtraction (held to the int32 range).
            auto toLight = [&](float light, float at) { return SaturateToInt(double(light) - double(at)); };
            // Distance to the light over whole-unit differences. The squares are summed as
            // doubles: exact for every light a show sets, and no overflow for a hostile one.
            auto lightDistance = [&] {
                // The distance is measured from the untransformed model point, not from the turned
                // world point.
                const double dx = toLight(lx, p.Model[0]), dy = toLight(ly, p.Model[1]), dz = toLight(lz, p.Model[2]);
                return float(std::sqrt(dx * dx + dy * dy + dz * dz));
            };
            // Modes 0 and 5 divide by the light's z, mode 6 by the whole-unit z distance to the
            // light, and mode 1 uses the normal directly. Modes 2 and 4 scale by the light
            // distance over 500, and modes 3 and 7 add a ripple of radius 20. Any other mode keeps
            // the previous coordinates, which are then clamped.
            switch (EnvMapMode) {
                case 0:
                case 5:
                    if (lz == 0.0f) {
                        p.EnvU = p.EnvV = 0.0f;
                    } else {
                        // Example: nx 64 with lz 512 gives U = 128 - 64*256/512 = 96.
                        p.EnvU = 128.0f - nx * 256.0f / lz;
                        p.EnvV = 128.0f - ny * 256.0f / lz;
                    }
                    break;
                case 6: {
                    const int32_t t = toLight(lz, p.Model[2]);
                    // A light level with or behind the point in z, where the distance truncates
                    // below 1, gives 0 rather than a division by zero or a flipped map.
                    if (t < 1) {
                        p.EnvU = p.EnvV = 0.0f;
                    } else {
                        p.EnvU = 128.0f - nx * 256.0f / float(t);
                        p.EnvV = 128.0f - ny * 256.0f / float(t);
                    }
                    break;
                }
                case 1:
                    // With normal components of about -128..128, this spans about 0..256 before
                    // the clamp below.
                    p.EnvU = 128.0f - nx;
                    p.EnvV = 128.0f - ny;
                    break;
                case 2:
                case 4: {
                    const float d = lightDistance();
                    // Example: nx 64 at distance 1000 gives U = 128 - 128 = 0.
                    p.EnvU = 128.0f - nx * d / 500.0f;
                    p.EnvV = 128.0f - ny * d / 500.0f;
                    break;
                }
                case 3:
                case 7: {
                    // EnvPhase gains 0.22 per point, so neighbouring points get different ripple
                    // offsets.
                    EnvPhase += 0.22f;
                    const float d = lightDistance();
                    p.EnvU = 128.0f - nx * d / 500.0f + 20.0f * std::sin(EnvPhase);
                    p.EnvV = 128.0f - ny * d / 500.0f + 20.0f * std::cos(EnvPhase);
                    break;
                }
                default:
                    break;
            }
            // Each point's coordinates end in 0..255, with NaN read as 0.
            p.EnvU = Clamp255(p.EnvU);
            p.EnvV = Clamp255(p.EnvV);
        }
    }

    // The camera turns the world, then its position is subtracted.
    const rotation::Rotation c = rotation::MakeRotationDegrees(
        float(-Camera3D.Angles[0]), float(-Camera3D.Angles[1]), float(-Camera3D.Angles[2]));
    // Depth is eye - cz, so a point with cz at or beyond the eye distance is behind the viewer.
    const float eye = Projection3D.EyeDistance;
    for (int32_t i = 0; i < s.PointCount; ++i) {
        ProjectedPoint& q = s.Projected[size_t(i)];
        float cx, cy, cz;
        rotation::Turn(c, q.WorldX, q.WorldY, q.WorldZ, cx, cy, cz);
        cx -= Camera3D.X;
        cy -= Camera3D.Y;
        cz -= Camera3D.Z;
        // Example: eye 4096, cz 0 and cx 100 give depth 4096 and, with ScaleX 4096, ScreenX 100.
        const float depth = eye - cz;
        q.Depth = depth;
        if (depth > 0.0f) {
            q.CamX = cx;
            q.CamY = cy;
            // Saturated, so a point just in front of the eye stays a coordinate the clipper can take.
            q.ScreenX = ScreenCoordinate(cx * Projection3D.ScaleX / depth);
            q.ScreenY = ScreenCoordinate(cy * Projection3D.ScaleY / depth);
            q.Visible = 1;
        } else {
            // Points behind the eye keep last frame's camera and screen values; DrawFaces3D skips
            // any face with such a point.
            q.Visible = -1;
        }
    }

    // Culling: only P0 is tested against depth and the camera-space window.
    s.DrawCount = 0;
    for (const SceneFace& f : s.Faces) {
        // The material's own draw mode 0 hides all its faces, while the back-face test below reads
        // the face's cached copy.
        if (Materials3D[f.Material].DrawMode == 0) continue;
        if (s.Objects[size_t(f.Object)].Visible == 0) continue;
        const ProjectedPoint& p0 = s.Projected[size_t(f.P0)];
        // Depth must be below 80000; the test is written with ! so that a NaN depth is dropped
        // too.
        if (p0.Visible != 1 || !(p0.Depth < 80000.0f)) continue;
        if (!(p0.CamX > -2000.0f && p0.CamX < 2000.0f && p0.CamY > -2000.0f && p0.CamY < 2000.0f)) continue;
        const ProjectedPoint& p1 = s.Projected[size_t(f.P1)];
        const ProjectedPoint& p2 = s.Projected[size_t(f.P2)];
        // Twice the signed screen area, computed in 64 bits since coordinates reach 2^20. Example:
        // p0 (0,0), p1 (10,0) and p2 (0,10) give 100. A value of 0 or more is dropped unless the
        // face draws both sides with mode 2 or more.
        const int64_t facing = (int64_t(p1.ScreenX) - p0.ScreenX) * (int64_t(p2.ScreenY) - p0.ScreenY) -
                               (int64_t(p2.ScreenX) - p0.ScreenX) * (int64_t(p1.ScreenY) - p0.ScreenY);
        if (facing >= 0 && f.DrawMode < 2) continue;
        // At most one entry is added per face, so DrawCount stays within DrawList's size.
        SceneFace& d = s.DrawList[size_t(s.DrawCount++)];
        d = f;
        // The depth sum is saturated to int, then divided with truncation: 100, 101 and 103 give
        // 304 / 3 = 101.
        d.Depth = SaturateToInt(double(p1.Depth + p0.Depth + p2.Depth)) / 3;
    }

    // Farthest first; a stable radix sort on the depth, so equal depths keep the face order and
    // the sort allocates nothing.
    const int32_t n = s.DrawCount;
    // from and to swap after each pass; four passes bring the sorted list back into DrawList.
    SceneFace* from = s.DrawList.data();
    SceneFace* to = s.SortScratch.data();
    // Flipping the sign bit turns signed order into unsigned order, and the complement reverses
    // it. Depth 1 gives 0x7FFFFFFE and depth 0 gives 0x7FFFFFFF, so deeper faces get smaller keys
    // and come first.
    auto key = [](const SceneFace& f) { return ~(uint32_t(f.Depth) ^ 0x80000000u); };
    // Sorts on the least significant byte first; each pass is a stable counting sort, which keeps
    // the order set by earlier bytes among equal bytes.
    for (int shift = 0; shift < 32; shift += 8) {
        int32_t counts[257] = {};
        // Counts are stored one slot up, so the prefix sum leaves counts[b] as the first output
        // position for byte b.
        for (int32_t i = 0; i < n; ++i) ++counts[((key(from[i]) >> shift) & 0xFF) + 1];
        for (int b = 0; b < 256; ++b) counts[b + 1] += counts[b];
        for (int32_t i = 0; i < n; ++i) to[counts[(key(from[i]) >> shift) & 0xFF]++] = from[i];
        std::swap(from, to);
    }
}

namespace {

// The three vertices ordered by a coordinate with the three compare-and-swaps.
template <typename Less>
void OrderThree(RasterVertex& a, RasterVertex& b, RasterVertex& c, Less less) {
    // Sorts ascending by the comparison and swaps only on strict less, so equal vertices keep
    // their order.
    if (less(b, a)) std::swap(a, b);
    if (less(c, b)) std::swap(b, c);
    if (less(b, a)) std::swap(a, b);
}

// Writes a plus of five pixels; the caller keeps y in 3..477 so the rows above and below stay
// inside the frame.
void DrawDot(int32_t x, int32_t y, uint16_t centre, uint16_t around) {
    uint16_t* frame = RasterState.RasterTarget;
    frame[y * 640 + x] = centre;
    // Neighbours beyond the left or right column would land on the next row: left out.
    if (x > 0) frame[y * 640 + x - 1] = around;
    if (x < 639) frame[y * 640 + x + 1] = around;
    frame[(y - 1) * 640 + x] = around;
    frame[(y + 1) * 640 + x] = around;
}

// Chooses a filler kind. Draw mode 4 outlines and mode 5 draws dots. Otherwise, transparency 0
// with no bump map shades (1), or lights (2) with a light map; transparency 0 with a bump map
// bump-lights (3); positive transparency with a bump map blends a bump-lit fill (4); anything else
// shades. Draw mode 3 then forces a blend fill (5) and mode 6 a lit blend (8). Vertices arrive
// clipped in x and are sorted here by row.
void FillClipped(const Material3D& m, RasterVertex a, RasterVertex b, RasterVertex c) {
    OrderThree(a, b, c, [](const RasterVertex& p, const RasterVertex& q) { return p.Y < q.Y; });
    const int32_t mode = m.DrawMode;
    const int32_t t = m.Transparency;
    // Transparency 10 gives DstLevel 10 and SrcLevel 21; the two levels sum to 31.
    const int32_t level = std::clamp(t, 0, 31);
    // The clamped transparency also picks the ShadeTable row used for outlines and dots.
    const uint16_t colour = uint16_t(std::clamp(t, 0, 0xFFFF));
    int kind;
    if (mode == 4) {
        kind = 6;
    } else if (mode == 5) {
        kind = 7;
    } else {
        if (t == 0 && m.BumpIndex == -1)
            kind = m.LightIndex == -1 ? 1 : 2;
        else if (t == 0)
            kind = 3;
        else if (t > 0 && m.BumpIndex != -1) {
            kind = 4;
            RasterState.DstLevel = level;
            RasterState.SrcLevel = 31 - level;
        } else {
            kind = 1;
        }
        if (mode == 3) kind = 5;
        if (mode == 6) kind = 8;
    }
    RasterVertex* v[3] = {&a, &b, &c};
    // The shaded kind takes the map coordinates as U and V. They are copied before the clamp
    // below, so U and V keep unclamped values.
    if (kind == 1)
        for (RasterVertex* p : v) p->U = p->MapU, p->V = p->MapV;
    for (RasterVertex* p : v) {
        // Map coordinates are held to 0..255; U and V are not clamped here.
        p->MapU = std::clamp(p->MapU, 0, 255);
        p->MapV = std::clamp(p->MapV, 0, 255);
    }
    // inside needs every row within 1..478 and takes the fast fillers. crossing covers triangles
    // that still overlap the screen but reach row 0, row 479 or beyond, such as a.Y -5 with c.Y
    // 100, or a.Y 0; these take the checked fillers. Anything else lies wholly above or below and
    // is skipped.
    const bool inside = a.Y > 0 && c.Y < 479;
    const bool crossing = !inside && a.Y < 479 && c.Y > 0;
    if (!inside && !crossing) return;
    RasterState.Vertices[0] = a;
    RasterState.Vertices[1] = b;
    RasterState.Vertices[2] = c;
    switch (kind) {
        case 1:
            raster::FillTriangleShaded();
            break;
        case 2:
            inside ? raster::FillTriangleLitFast() : raster::FillTriangleLit();
            break;
        case 3:
            inside ? raster::FillTriangleBumpLitFast() : raster::FillTriangleBumpLit();
            break;
        case 4:
            inside ? raster::FillTriangleBumpLitBlendFast() : raster::FillTriangleBumpLitBlend();
            break;
        case 5:
            // A crossing blend uses the fixed levels 16 and 15, whatever the transparency.
            RasterState.DstLevel = inside ? level : 16;
            RasterState.SrcLevel = inside ? 31 - level : 15;
            raster::FillTriangleBlend();
            break;
        case 6:
            if (inside) {
                // Outlines are drawn only for triangles inside the rows; crossing ones are
                // dropped.
                const uint16_t line = tables::ShadeTable[colour][16];
                sprites::DrawLine16(RasterState.RasterTarget, a.X, a.Y, b.X, b.Y, line);
                sprites::DrawLine16(RasterState.RasterTarget, b.X, b.Y, c.X, c.Y, line);
                sprites::DrawLine16(RasterState.RasterTarget, c.X, c.Y, a.X, a.Y, line);
            }
            break;
        case 7:
            // Dots need every row within 3..477 so that each plus keeps its rows above and below
            // on screen.
            if (inside && a.Y > 2 && c.Y < 478)
                for (RasterVertex* p : v) DrawDot(p->X, p->Y, tables::ShadeTable[colour][24], tables::ShadeTable[colour][8]);
            break;
        case 8:
            if (inside) {
                RasterState.ShadeLevel = 15;
                raster::FillTriangleLitBlendFast();
            }
            break;
    }
}

// Clips against columns 0..639, splitting where one vertex lies beyond; a, b, c ordered by x.
void ClipTriangle(const Material3D& m, RasterVertex a, RasterVertex b, RasterVertex c) {
    // Each pass either drops the triangle, slides two vertices onto the border, or hands one piece
    // to a recursive call and keeps the rest. The piece handed on starts at the border just
    // clipped.
    for (;;) {
        if (a.X > raster::LastColumn || c.X < 0) return;
        if (a.X < 0) {
            if (b.X < 0) {
                // Two vertices lie left of column 0: both slide along their edges toward c onto
                // column 0, leaving one triangle.
                a = raster::EdgePointAtX(a, c, 0);
                b = raster::EdgePointAtX(b, c, 0);
                continue;
            }
            // Only a lies left of column 0: the visible part is the quad pb, pa, b, c. It is drawn
            // as pb, b, c and then pb, pa, b, both still ordered by x.
            const RasterVertex pa = raster::EdgePointAtX(a, b, 0);
            const RasterVertex pb = raster::EdgePointAtX(a, c, 0);
            ClipTriangle(m, pb, b, c);
            a = pb;
            c = b;
            b = pa;
            continue;
        }
        if (c.X > raster::LastColumn) {
            if (b.X > raster::LastColumn) {
                // Mirrors the left cases at LastColumn: two vertices beyond slide toward a, and
                // one beyond splits into a, b, pb and b, pa, pb.
                c = raster::EdgePointAtX(c, a, raster::LastColumn);
                b = raster::EdgePointAtX(b, a, raster::LastColumn);
                continue;
            }
            const RasterVertex pa = raster::EdgePointAtX(c, b, raster::LastColumn);
            const RasterVertex pb = raster::EdgePointAtX(c, a, raster::LastColumn);
            ClipTriangle(m, a, b, pb);
            a = b;
            b = pa;
            c = pb;
            continue;
        }
        FillClipped(m, a, b, c);
        return;
    }
}

// Adds in 64 bits before saturating, so a texture coordinate plus a large offset cannot wrap.
int32_t AddClamped(int64_t a, int64_t b) { return ClampSum(a + b); }

}  // namespace

// Reads the three vertices the caller left in RasterState, orders copies of them by x and clips;
// an out-of-range material draws with slot 0.
void DrawTriangle3D(int32_t material) {
    const Material3D& m = Materials3D[material >= 0 && material < MaterialCount ? material : 0];
    RasterVertex a = RasterState.Vertices[0], b = RasterState.Vertices[1], c = RasterState.Vertices[2];
    OrderThree(a, b, c, [](const RasterVertex& p, const RasterVertex& q) { return p.X < q.X; });
    ClipTriangle(m, a, b, c);
}

// Needs TransformScene3D first. Draws DrawList in its farthest-first order onto FramePixels, so
// nearer faces paint over farther ones.
void DrawFaces3D() {
    SceneRecord& s = Scene3D;
    RasterState.RasterTarget = screen::FramePixels;
    // In wobble modes each face also advances a local copy by 0.001, so faces within one frame get
    // slightly different offsets of up to 8 in map U and 4 in map V.
    WobbleClock += 0.1f;
    float w = WobbleClock;
    const bool wobble = EnvMapMode == 5 || EnvMapMode == 7;
    for (int32_t i = 0; i < s.DrawCount; ++i) {
        const SceneFace& f = s.DrawList[size_t(i)];
        const int32_t index[3] = {f.P0, f.P1, f.P2};
        // Faces whose P1 or P2 is behind the eye get through the cull and are dropped here.
        if (s.Projected[size_t(f.P0)].Visible == -1 || s.Projected[size_t(f.P1)].Visible == -1 ||
            s.Projected[size_t(f.P2)].Visible == -1)
            continue;
        const int32_t mi = f.Material >= 0 && f.Material < MaterialCount ? f.Material : 0;
        const Material3D& m = Materials3D[mi];
        float wobbleU = 0.0f, wobbleV = 0.0f;
        if (wobble) {
            w += 0.001f;
            wobbleU = 8.0f * std::sin(w);
            wobbleV = 4.0f * std::cos(w);
        }
        for (int k = 0; k < 3; ++k) {
            const ScenePoint& p = s.Points[size_t(index[k])];
            const ProjectedPoint& q = s.Projected[size_t(index[k])];
            RasterVertex& v = RasterState.Vertices[k];
            // The projection origin lands at column 320, row 200.
            v.X = q.ScreenX + 320;
            v.Y = q.ScreenY + 200;
            // Environment U and V take the material's offsets, saturated to int32.
            v.U = SaturateToInt(double(p.EnvU) + m.TexUOffset);
            v.V = SaturateToInt(double(p.EnvV) + m.TexVOffset);
            if (wobble) {
                v.MapU = SaturateToInt(double(p.TexU) + m.MapUOffset + wobbleU);
                v.MapV = SaturateToInt(double(p.TexV) + m.MapVOffset + wobbleV);
            } else {
                v.MapU = AddClamped(p.TexU, m.MapUOffset);
                v.MapV = AddClamped(p.TexV, m.MapVOffset);
            }
        }
        // Image indices are held to their banks; -1 keeps the pointer of the last user.
        if (m.LightIndex != -1) RasterState.RasterLightMap = banks::LightMaps[std::clamp(m.LightIndex, 0, banks::LightSlots - 1)];
        if (m.BumpIndex != -1) RasterState.RasterBumpMap = banks::BumpMaps[std::clamp(m.BumpIndex, 0, banks::BumpSlots - 1)];
        // A texture index of -1 is clamped like any other index and binds image 0, unlike the
        // light and bump indices.
        RasterState.RasterTexture = banks::TextureImages[std::clamp(m.TextureIndex, 0, banks::TextureSlots - 1)];
        DrawTriangle3D(mi);
    }
}

// scaleY comes before scaleX in the arguments, and the last value is unused. A background index in
// range is copied into the frame, -2 clears it to zero, and any other value leaves the previous
// frame underneath.
void RenderScene3D(int32_t background, float scaleY, float scaleX, float eyeDistance, float /*extra*/) {
    Projection3D.ScaleY = scaleY;
    Projection3D.ScaleX = scaleX;
    Projection3D.EyeDistance = eyeDistance;
    RasterState.RasterTarget = screen::FramePixels;
    if (background >= 0 && background < banks::BackgroundSlots)
        std::memcpy(screen::FramePixels, banks::BackgroundImages[background], sizeof(banks::BackgroundImages[0]));
    else if (background == -2)
        std::memset(screen::FramePixels, 0, sizeof(banks::BackgroundImages[0]));
    TransformScene3D();
    DrawFaces3D();
}

// Empties the scene and returns materials, camera, light, mode, projection and clocks to their
// starting values; EnvMapMode returns to 1.
void Reset() {
    EmptyScene();
    for (Material3D& m : Materials3D) m = Material3D{};
    Camera3D = CameraRecord{};
    Light3D = LightRecord{};
    EnvMapMode = 1;
    Projection3D = {4096.0f, 4096.0f, 4096.0f};
    EnvPhaseBase = EnvPhase = WobbleClock = 0.0f;
}

}  // namespace scene3d
