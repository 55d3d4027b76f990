/*
 * Tests the 3D scene module with GoogleTest: loading a binary scene from a staged file, refusing
 * malformed files, the pose, material, camera and light setters, the transform with its culling
 * and environment mapping, depth ordering of faces, and triangle drawing into a guarded frame. The
 * fixture builds the shared colour and division tables once per suite. Before each test it resets
 * the banks, raster and scene state, and points the screen's frame pixels at a guarded frame.
 * After each test it restores that pointer and checks that no write went past the frame's guards.
 * Most tests load bytes through Load, then call PlainView so that projected positions follow
 * simply from the model coordinates.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "effects/kit/colortables.h"
#include "effects/kit/raster.h"
#include "effects/kit/rendertables.h"
#include "effects/kit/scene3d.h"
#include "engine/banks.h"
#include "engine/screen.h"
#include "guardedframe.h"
#include "scenebytes.h"
#include "stagefolder.h"

using raster::RasterState;
using scene3d::Scene3D;

namespace {

struct Scene : ::testing::Test {
    // Runs once for the whole suite. The pixel format is set to 16 bits before the colour and
    // division tables are built, and every test then reads those same tables.
    static void SetUpTestSuite() {
        screen::Screen.PixelFormatBits = 16;
        tables::BuildColorTables();
        tables::BuildDivRows(0, 639, 255);
    }
    // Each module is reset so no scene, material or raster state carries over from the previous
    // test. The screen's frame pointer is saved, then redirected so that all drawing lands in the
    // guarded frame.
    void SetUp() override {
        banks::Reset();
        raster::Reset();
        scene3d::Reset();
        stage.Folder("scenes");
        saved = screen::FramePixels;
        screen::FramePixels = frame.pixels();
    }
    // The scene is reset before the frame pointer is restored. The guard check then catches an
    // out-of-bounds write made anywhere in the test, even when the test itself checks no pixels.
    void TearDown() override {
        scene3d::Reset();
        screen::FramePixels = saved;
        EXPECT_TRUE(frame.GuardsIntact());
    }
    bool Load(const SceneBytes& s) { return LoadBytes(s.Bytes()); }
    // The bytes are staged under a forward-slash path while the loader is given a backslash path.
    // The successful loads below show that both name the same staged file.
    bool LoadBytes(const std::vector<uint8_t>& bytes) {
        stage.File("scenes/test.bin", bytes);
        return scene3d::LoadScene3D("scenes\\test.bin");
    }
    // Both the counts and the containers are checked, so a refused load must clear both of them,
    // not just zero the counts.
    static void ExpectEmpty() {
        EXPECT_EQ(Scene3D.PointCount, 0);
        EXPECT_EQ(Scene3D.FaceCount, 0);
        EXPECT_EQ(Scene3D.ObjectCount, 0);
        EXPECT_TRUE(Scene3D.Points.empty() && Scene3D.Faces.empty() && Scene3D.Objects.empty());
    }
    // Camera at the origin looking down -z from z = 0 with the eye 4096 away: at zero angles a
    // point's screen x comes from its y and its screen y from its x.
    static void PlainView() {
        scene3d::SetCamera3D(0, 0, 0, 0, 0, 0);
        scene3d::Projection3D = {4096.0f, 4096.0f, 4096.0f};
    }
    // stage owns the staged scene folder, frame is the guarded pixel buffer the tests draw into,
    // and saved keeps the real frame pointer for TearDown.
    StageFolder stage;
    GuardedFrame frame;
    uint16_t* saved = nullptr;
};

TEST_F(Scene, LoadsATetrahedronWithNormalsCentreAndDefaults) {
    // Material 2 is filled with 9s before the load. The checks below therefore show that loading
    // puts back the defaults for materials 0 to 3 instead of keeping earlier settings.
    scene3d::SetMaterial3D(2, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 5);
    ASSERT_TRUE(Load(SceneBytes::Tetrahedron()));
    EXPECT_EQ(Scene3D.PointCount, 4);
    EXPECT_EQ(Scene3D.FaceCount, 4);
    ASSERT_EQ(Scene3D.ObjectCount, 1);
    // Loading also sets the environment-map mode to 3 and, as checked at the end, places the
    // camera at z 1000.
    EXPECT_EQ(scene3d::EnvMapMode, 3);
    const scene3d::SceneObject& o = Scene3D.Objects[0];
    // The file's single object owns the whole point range [0, 4).
    EXPECT_EQ(o.FirstPoint, 0);
    EXPECT_EQ(o.EndPoint, 4);
    // Integer mean of truncated coordinates: (0 + 100 - 50 - 50) / 4, (0 + 0 + 87 - 87) / 4, (100 - 150) / 4,
    // truncating toward zero.
    EXPECT_EQ(o.Centre[0], 0);
    EXPECT_EQ(o.Centre[1], 0);
    EXPECT_EQ(o.Centre[2], -12);
    EXPECT_EQ(o.Visible, 1);
    // Faces are wound so their normals point into the solid: the bottom face (1, 2, 3) has the
    // normal (0, 0, 128), and the apex, on the three upper faces, the mean of theirs, pointing down.
    EXPECT_NEAR(Scene3D.Faces[3].Normal[2], 128.0f, 1e-3);
    EXPECT_LT(Scene3D.Points[0].Normal[2], 0.0f);
    // Materials 0..3 reset, the faces' culling copies follow.
    const scene3d::Material3D& m2 = scene3d::Materials3D[2];
    EXPECT_EQ(m2.DrawMode, 1);
    EXPECT_EQ(m2.TextureIndex, 1);
    EXPECT_EQ(m2.Transparency, 0);
    EXPECT_EQ(scene3d::Materials3D[3].BumpIndex, 2);
    for (const auto& f : Scene3D.Faces) EXPECT_EQ(f.DrawMode, 1);
    EXPECT_EQ(scene3d::Camera3D.Z, 1000.0f);
}

TEST_F(Scene, ObjectsOwnPointRangesAndUnusedPointsGetTheDefaultNormal) {
    SceneBytes s;
    for (int i = 0; i < 8; ++i) s.points.push_back({i * 10, i * i, -i, 0.0f, 0.0f});
    s.faces = {{0, 1, 2, 0, 1}, {3, 4, 5, 1, -3}, {5, 6, 3, 1, 9}};
    // The first value of each object entry is its point count, taken in order: 3 and then 5 give
    // the ranges [0, 3) and [3, 8), which cover all eight points.
    s.objects = {{3, 1}, {5, 2}};
    ASSERT_TRUE(Load(s));
    EXPECT_EQ(Scene3D.Objects[0].FirstPoint, 0);
    EXPECT_EQ(Scene3D.Objects[0].EndPoint, 3);
    EXPECT_EQ(Scene3D.Objects[1].FirstPoint, 3);
    EXPECT_EQ(Scene3D.Objects[1].EndPoint, 8);
    // No face uses point 7, since the faces reach only up to point 6. It therefore gets the
    // default normal of 127 on each axis instead of a mean of face normals.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(Scene3D.Points[7].Normal[k], 127.0f);
    // The faces' last field is the material. Values of -3 and 9 are both stored as 0.
    EXPECT_EQ(Scene3D.Faces[1].Material, 0) << "negative material";
    EXPECT_EQ(Scene3D.Faces[2].Material, 0) << "material beyond 7";
}

TEST_F(Scene, ConvertsUVsToTexels) {
    struct Case { float u, v; int32_t texU, texV; };
    // The cases pin the ends and the midpoints. Inputs past 1 do not saturate: u 1.5 gives 126,
    // near the 127 of u 0.5. The two axes also differ at their ends: u 1 gives 255, while v 0
    // gives 255 and v 1 gives 0.
    const Case cases[] = {{1.0f, 0.0f, 255, 255}, {1.5f, 1.0f, 126, 0}, {0.5f, 1.5f, 127, 127}, {0.0f, 0.5f, 0, 127}};
    for (const Case& c : cases) {
        // Each case starts again from a fresh tetrahedron, so point 1's UV is the only difference
        // from the stock scene.
        SceneBytes s = SceneBytes::Tetrahedron();
        s.points[1].u = c.u;
        s.points[1].v = c.v;
        ASSERT_TRUE(Load(s));
        EXPECT_EQ(Scene3D.Points[1].TexU, c.texU) << c.u;
        EXPECT_EQ(Scene3D.Points[1].TexV, c.texV) << c.v;
    }
}

TEST_F(Scene, EmptyOrShortPointBlocksPrintTheirMessages) {
    struct Case { std::vector<uint8_t> bytes; const char* message; };
    std::vector<uint8_t> zero, negative, shortPoints, empty;
    SceneBytes::Int(zero, 0);
    SceneBytes::Int(negative, -5);
    SceneBytes::Int(shortPoints, 2);
    // A point record takes 20 bytes, which matches the offsets used in the next test. Two points
    // need 40 bytes after the 4-byte count, but only 30 follow, so the read fails instead of
    // reporting a count of zero.
    shortPoints.resize(4 + 30);
    const Case cases[] = {{zero, "Nb points = 0 ! :(\n"},
                          {negative, "Nb points = 0 ! :(\n"},
                          {empty, "Nb points = 0 ! :(\n"},
                          {shortPoints, "Erreur de lecture fichier : nb points\n"}};
    for (const Case& c : cases) {
        ::testing::internal::CaptureStdout();
        EXPECT_FALSE(LoadBytes(c.bytes));
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.message);
        ExpectEmpty();
    }
    ::testing::internal::CaptureStdout();
    // A file that does not exist is refused without printing anything.
    EXPECT_FALSE(scene3d::LoadScene3D("scenes\\missing.bin"));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

// Outside input: every file that breaks the model's limits is refused whole and leaves the scene
// empty, after a good scene was held, so a refusal also clears the old one.
TEST_F(Scene, HostileScenesAreRefusedAndLeaveTheSceneEmpty) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        void (*spoil)(SceneBytes&);
    };
    // The spoilers must be captureless lambdas to convert to plain function pointers. They reach
    // the NaN and infinity through statics instead of captures.
    static float sNan, sInf;
    sNan = nan, sInf = inf;
    const Case cases[] = {
        {"point index past the points", [](SceneBytes& s) { s.faces[1].p2 = 4; }},
        {"negative point index", [](SceneBytes& s) { s.faces[0].p1 = -1; }},
        {"object index past the objects", [](SceneBytes& s) { s.faces[2].object = 1; }},
        {"negative object index", [](SceneBytes& s) { s.faces[2].object = -1; }},
        {"negative object point count", [](SceneBytes& s) { s.objects = {{5, 2}, {-1, 2}}; }},
        {"object point counts past the points", [](SceneBytes& s) { s.objects = {{3, 2}, {2, 2}}; }},
        {"coordinate too large", [](SceneBytes& s) { s.points[2].x = INT32_MAX; }},
        {"coordinate too small", [](SceneBytes& s) { s.points[3].z = -(1 << 21); }},
        {"NaN U", [](SceneBytes& s) { s.points[0].u = sNan; }},
        {"infinite V", [](SceneBytes& s) { s.points[1].v = sInf; }},
        {"huge U", [](SceneBytes& s) { s.points[1].u = 1e30f; }},
        {"no faces", [](SceneBytes& s) { s.faces.clear(); }},
    };
    for (const Case& c : cases) {
        // A good scene is loaded first so that each refusal is seen to clear it, not merely to
        // leave an empty scene alone.
        ASSERT_TRUE(Load(SceneBytes::Tetrahedron()));
        SceneBytes s = SceneBytes::Tetrahedron();
        c.spoil(s);
        EXPECT_FALSE(Load(s)) << c.name;
        ExpectEmpty();
    }
    // Counts that do not fit the file's length, and a file cut before its object block.
    const std::vector<uint8_t> good = SceneBytes::Tetrahedron().Bytes();
    // Overwrites the 32-bit little-endian value at byte offset at in a copy of the good file.
    auto withInt = [&](size_t at, int32_t v) {
        std::vector<uint8_t> b = good;
        for (int k = 0; k < 4; ++k) b[at + k] = uint8_t(uint32_t(v) >> (8 * k));
        return b;
    };
    // Layout of the tetrahedron file: a 4-byte point count, 4 points of 20 bytes, a 4-byte face
    // count at 84, 4 faces of 40 bytes, and the object count at 84 + 4 + 160 = 248.
    const size_t faceCountAt = 4 + 4 * 20, objectCountAt = faceCountAt + 4 + 4 * 40;
    // The cases are: point counts of INT32_MAX, or 5, which moves every later block 20 bytes off;
    // a face count of 2^30; object counts of 2, where one object is stored, and of -1; and a file
    // cut off just before its object count.
    const std::vector<uint8_t> bad[] = {withInt(0, INT32_MAX), withInt(0, 5), withInt(faceCountAt, 1 << 30),
                                        withInt(objectCountAt, 2), withInt(objectCountAt, -1),
                                        std::vector<uint8_t>(good.begin(), good.begin() + long(objectCountAt))};
    for (const auto& b : bad) {
        ::testing::internal::CaptureStdout();
        EXPECT_FALSE(LoadBytes(b));
        ::testing::internal::GetCapturedStdout();
        ExpectEmpty();
    }
}

TEST_F(Scene, FreeZeroesTheCountsAndIsSafeTwice) {
    ASSERT_TRUE(Load(SceneBytes::Tetrahedron()));
    scene3d::FreeScene3D();
    ExpectEmpty();
    scene3d::FreeScene3D();
    ExpectEmpty();
    // Background -1 leaves the frame as it was (see BackgroundModes), so an all-zero frame
    // afterwards shows that nothing was drawn.
    scene3d::RenderScene3D(-1, 4096, 4096, 4096, 4096);  // an empty scene draws nothing
    EXPECT_EQ(frame.Count(0), FramePixelCount);
}

TEST_F(Scene, SceneFileNamesAreCutAtTheLastDotAndBounded) {
    struct Case { std::string name; int dotLimit; bool ok; const char* want; };
    const std::string long254(254, 'a');
    const std::string dotAt200 = std::string(200, 'b') + ".3D";
    const std::string dotAt199 = std::string(199, 'b') + ".3D";
    // A 254-character name fails under either dot limit. A dot at index 200 fails under limit 200
    // but passes with -1, and a dot at index 199 passes limit 200, so the limit bounds where the
    // last dot may stand.
    const Case cases[] = {
        {"scenes\\ball.3D", -1, true, "scenes\\ball.bin"},
        {"scenes\\my.ball.3D", 200, true, "scenes\\my.ball.bin"},
        {"data\\objet.bin", 200, true, "data\\objet.bin"},
        {"scenes\\noext", -1, true, "scenes\\noext.bin"},
        {long254, -1, false, ""},
        {long254, 200, false, ""},
        {dotAt200, 200, false, ""},
        {dotAt200, -1, true, nullptr},
        {dotAt199, 200, true, nullptr},
    };
    for (const Case& c : cases) {
        char out[256];
        EXPECT_EQ(scene3d::SceneFileName(c.name.c_str(), c.dotLimit, out, sizeof out), c.ok) << c.name;
        // Cases without an expected name check only the return value.
        if (c.want) {
            EXPECT_STREQ(out, c.want) << c.name;
        }
    }
}

TEST_F(Scene, PoseSettersMoveTurnAndIgnoreUnknownObjects) {
    SceneBytes s = SceneBytes::Tetrahedron();
    ASSERT_TRUE(Load(s));
    // Placing twice with x 10 leaves x at 20, so each call adds to the current pose instead of
    // setting it.
    scene3d::PlaceObjects3D(10, 0, 0, 5, 0, 0);
    scene3d::PlaceObjects3D(10, 0, 0, 5, 0, 0);
    EXPECT_EQ(Scene3D.Objects[0].Pos[0], 20.0f);
    EXPECT_DOUBLE_EQ(Scene3D.Objects[0].Rot[0], 1.0);
    // Only object 0 exists, so indices 1 and -1 are ignored by the move and motion setters, and
    // object 0's y stays 0.
    scene3d::MoveObject3D(1, 99, 99, 99, 99, 99, 99);
    scene3d::MoveObject3D(-1, 99, 99, 99, 99, 99, 99);
    scene3d::SetObjectMotion3D(1, 1, 1, 1, 1, 1, 1);
    EXPECT_EQ(Scene3D.Objects[0].Pos[1], 0.0f);
    scene3d::SetObjectMotion3D(0, 2, 0, 0, 0, 0, 15);
    // The motion gives x a rate of 2, so a step of 2.0 takes x from 20 to 24.
    scene3d::StepObjects3D(2.0f);
    EXPECT_EQ(Scene3D.Objects[0].Pos[0], 24.0f);
    EXPECT_DOUBLE_EQ(Scene3D.Objects[0].Rot[2], 3.0);
    // A changed draw mode reaches the faces' culling copies.
    scene3d::SetMaterial3D(1, 0, -1, 0, -1, 0, 0, 0, 0, 0, 0, 2);
    for (const auto& f : Scene3D.Faces) EXPECT_EQ(f.DrawMode, 2);
    // The camera stores its angles swapped and negated: input (10, 20, 30) becomes (-20, -10,
    // -30).
    scene3d::SetCamera3D(1, 2, 3, 10, 20, 30);
    EXPECT_DOUBLE_EQ(scene3d::Camera3D.Angles[0], -20.0);
    EXPECT_DOUBLE_EQ(scene3d::Camera3D.Angles[1], -10.0);
    EXPECT_DOUBLE_EQ(scene3d::Camera3D.Angles[2], -30.0);
}

TEST_F(Scene, EnvironmentModesMapTheTurnedNormal) {
    ASSERT_TRUE(Load(SceneBytes::Tetrahedron()));
    PlainView();
    struct Case { int mode; float lz; float nx, ny; float wantU, wantV; };
    const Case cases[] = {
        {1, 0.0f, 0.0f, 0.0f, 128.0f, 128.0f},
        {1, 0.0f, -200.0f, 10.0f, 255.0f, 118.0f},
        {0, 0.0f, 50.0f, 50.0f, 0.0f, 0.0f},        // light z 0
        {5, 512.0f, 64.0f, -64.0f, 96.0f, 160.0f},
        {6, 0.0f, 64.0f, 64.0f, 0.0f, 0.0f},        // t below 1
        {9, 0.0f, 64.0f, 64.0f, 0.0f, 0.0f},        // unchanged: the values set at load
    };
    for (const Case& c : cases) {
        // Every case reloads the scene, so the mode-9 case sees the values set at load and not
        // those left by the previous case.
        ASSERT_TRUE(Load(SceneBytes::Tetrahedron()));
        PlainView();
        scene3d::SetLight3D(0.0f, 0.0f, c.lz, c.mode);
        for (auto& p : Scene3D.Points) p.Normal[0] = c.ny, p.Normal[1] = c.nx, p.Normal[2] = 0.0f;
        scene3d::TransformScene3D();
        // R at zero angles swaps x and y, so the stored normal (ny, nx) turns to (nx, ny).
        EXPECT_FLOAT_EQ(Scene3D.Points[0].EnvU, c.wantU) << "mode " << c.mode;
        EXPECT_FLOAT_EQ(Scene3D.Points[0].EnvV, c.wantV) << "mode " << c.mode;
    }
}

// The differences to the light are truncated after the subtraction: with fractional lights and
// points, t and D are those of the exact differences.
TEST_F(Scene, LightDifferencesAreTruncatedAfterTheSubtraction) {
    struct Case { int mode; float light[3]; float point[3]; float nx; float wantU; };
    const Case cases[] = {
        {6, {0.0f, 0.0f, 1.3f}, {0.0f, 0.0f, 0.6f}, 0.25f, 0.0f},                   // t = 0: below 1
        {6, {0.0f, 0.0f, 10.3f}, {0.0f, 0.0f, 0.7f}, 1.0f, 128.0f - 256.0f / 9.0f},  // t = 9
        {6, {0.0f, 0.0f, -3.5f}, {0.0f, 0.0f, -5.4f}, 0.25f, 64.0f},                // t = 1.9 -> 1
        {2, {3.4f, 4.4f, 0.2f}, {0.6f, 0.6f, -0.9f}, 500.0f,                        // 2, 3, 1
         128.0f - 500.0f * float(std::sqrt(14.0)) / 500.0f},
        {4, {-3.4f, 0.0f, 0.0f}, {-0.5f, 0.0f, 0.0f}, 500.0f, 126.0f},             // -2.9 -> -2
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Load(SceneBytes::Tetrahedron()));
        PlainView();
        scene3d::SetLight3D(c.light[0], c.light[1], c.light[2], c.mode);
        for (auto& p : Scene3D.Points) {
            // Every point is given the same model position, so point 0's light difference is
            // exactly light minus point for the case.
            for (int j = 0; j < 3; ++j) p.Model[j] = c.point[j];
            p.Normal[0] = 0.0f, p.Normal[1] = c.nx, p.Normal[2] = 0.0f;  // turns to (nx, 0)
        }
        scene3d::TransformScene3D();
        EXPECT_FLOAT_EQ(Scene3D.Points[0].EnvU, c.wantU) << "mode " << c.mode << " light z " << c.light[2];
    }
}

// A point at the eye's depth is not visible and its faces are not drawn; points just in front of
// the eye project to saturated coordinates the clipper takes safely.
TEST_F(Scene, PointsAtOrJustInFrontOfTheEye) {
    SceneBytes s = SceneBytes::Tetrahedron();
    for (auto& f : s.faces) f.material = 2;
    ASSERT_TRUE(Load(s));
    scene3d::SetMaterial3D(2, 0, -1, 0, -1, 0, 0, 0, 0, 0, 0, 2);
    PlainView();
    scene3d::Projection3D.EyeDistance = 4096.0f;
    // Move the apex to camera z = 4096: depth 0.
    Scene3D.Points[0].Model[2] = 4096.0f;
    Scene3D.Objects[0].Centre[2] = 0;
    scene3d::TransformScene3D();
    // The apex, now at depth 0 from the eye, is marked not visible.
    EXPECT_EQ(Scene3D.Projected[0].Visible, -1);
    // No face in the draw list has the apex as its first point.
    for (int i = 0; i < Scene3D.DrawCount; ++i) EXPECT_NE(Scene3D.DrawList[size_t(i)].P0, 0);
    scene3d::DrawFaces3D();
    // Just in front: 0.001 from the eye.
    for (float z : {4095.999f, 4095.0f, -1e6f}) {
        Scene3D.Points[0].Model[2] = z;
        Scene3D.Points[1].Model[2] = 4095.9f;
        // Renders with a zero final argument while the apex moves closer to the eye. Its projected
        // coordinates must stay within 2^20 in magnitude, however close it gets.
        scene3d::RenderScene3D(-2, 4096.0f, 4096.0f, 4096.0f, 0.0f);
        EXPECT_LE(std::abs(Scene3D.Projected[0].ScreenX), 1 << 20);
        EXPECT_LE(std::abs(Scene3D.Projected[1].ScreenY), 1 << 20);
    }
}

TEST_F(Scene, CullingByModeAndByTheFirstPoint) {
    // One square facing the eye and its mirror facing away.
    SceneBytes s = SceneBytes::Sheet(1, 1, 200);
    s.faces.push_back({s.faces[0].p0, s.faces[0].p2, s.faces[0].p1, 0, 1});
    for (auto& f : s.faces) f.material = 1;
    struct Case { int drawMode; int32_t shiftY; int want; };
    // The scene has three faces: the sheet's two plus one mirrored copy. Mode 1 keeps the two
    // facing the eye, modes 2 and 7 keep all three, and mode 0 keeps none. A y shift of 1900 keeps
    // all three, while 2100 drops them all.
    const Case cases[] = {{1, 0, 2}, {2, 0, 3}, {7, 0, 3}, {0, 0, 0}, {2, 1900, 3}, {2, 2100, 0}};
    for (const Case& c : cases) {
        ASSERT_TRUE(Load(s));
        PlainView();
        scene3d::SetMaterial3D(1, 0, -1, 0, -1, 0, 0, 0, 0, 0, 0, c.drawMode);
        scene3d::ResetObjects3D(0, c.shiftY, 0, 0, 0, 0);
        scene3d::TransformScene3D();
        EXPECT_EQ(Scene3D.DrawCount, c.want) << "mode " << c.drawMode << " shift " << c.shiftY;
    }
}

TEST_F(Scene, FacesAreDrawnFarthestFirstAndTiesKeepTheirOrder) {
    scene3d::SceneFace low{}, high{}, five{};
    low.Depth = INT32_MIN, high.Depth = INT32_MAX, five.Depth = 5;
    // The extreme depths check that the ordering stays right even where the difference of the two
    // depths does not fit in 32 bits.
    EXPECT_GT(scene3d::CompareFaceDepth(low, high), 0);
    EXPECT_LT(scene3d::CompareFaceDepth(high, low), 0);
    EXPECT_EQ(scene3d::CompareFaceDepth(five, five), 0);

    // Two full-screen squares: the near one (material 2, white) must end on top.
    SceneBytes s;
    s.points = {{-300, -400, 0, 0, 0}, {-300, 400, 0, 1, 0}, {300, -400, 0, 0, 1}, {300, 400, 0, 1, 1},
                {-300, -400, 500, 0, 0}, {-300, 400, 500, 1, 0}, {300, -400, 500, 0, 1}, {300, 400, 500, 1, 1}};
    // The first two faces form the square at z 500 with material 2. The last two form the square
    // at z 0 with material 1.
    s.faces = {{4, 5, 6, 0, 2}, {5, 7, 6, 0, 2}, {0, 1, 2, 0, 1}, {1, 3, 2, 0, 1}};
    s.objects = {{8, 4}};
    ASSERT_TRUE(Load(s));
    PlainView();
    std::fill(std::begin(banks::TextureImages[0]), std::end(banks::TextureImages[0]), uint16_t(0x001F));
    std::fill(std::begin(banks::TextureImages[1]), std::end(banks::TextureImages[1]), uint16_t(0xFFFF));
    scene3d::SetMaterial3D(1, 0, -1, 0, -1, 0, 0, 0, 0, 0, 0, 1);
    // Material 2 takes texture 1, which is filled with white, and material 1 takes texture 0,
    // filled with 0x001F. The centre pixel thus shows which square was drawn last.
    scene3d::SetMaterial3D(2, 0, -1, 1, -1, 0, 0, 0, 0, 0, 0, 1);
    RasterState.ShadeLevel = 21;
    scene3d::RenderScene3D(-2, 4096.0f, 4096.0f, 4096.0f, 0.0f);
    ASSERT_EQ(Scene3D.DrawCount, 4);
    EXPECT_EQ(Scene3D.DrawList[0].Material, 1);
    EXPECT_EQ(Scene3D.DrawList[3].Material, 2);
    EXPECT_EQ(frame.at(320, 200), 0xFFFF);
    // Equal depths keep the face order.
    const int32_t order[4] = {0, 1, 4, 5};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Scene3D.DrawList[size_t(i)].P0, order[i]) << i;
}

TEST_F(Scene, BackgroundModes) {
    ASSERT_TRUE(Load(SceneBytes::Tetrahedron()));
    scene3d::SetMaterial3D(1, 0, -1, 0, -1, 0, 0, 0, 0, 0, 0, 0);  // nothing drawn
    std::fill(std::begin(banks::BackgroundImages[2]), std::end(banks::BackgroundImages[2]), uint16_t(0x1234));
    struct Case { int background; uint16_t want; };
    // Background -1 keeps the frame, -2 clears it to 0, and 2 copies background image 2. The
    // out-of-range values -7 and 4 leave the frame as -1 does.
    const Case cases[] = {{-1, 0x5555}, {-2, 0}, {2, 0x1234}, {-7, 0x5555}, {4, 0x5555}};
    for (const Case& c : cases) {
        std::fill(frame.pixels(), frame.pixels() + FramePixelCount, uint16_t(0x5555));
        scene3d::RenderScene3D(c.background, 4096, 4096, 4096, 4096);
        EXPECT_EQ(frame.Count(c.want), FramePixelCount) << c.background;
    }
}

// The triangle (-50, 10), (100, 20), (200, 30) is split at x = 0 into two, its edge V0-V1
// crossing at y = 13: drawn as dots, the piece corners show at (0, 13) and (0, 14).
TEST_F(Scene, ClipperSplitsAtTheLeftEdge) {
    // Draw mode 5 draws only the corners, so each pixel checked below tells where a corner of a
    // clipped piece landed.
    scene3d::SetMaterial3D(0, 0xF800, -1, 0, -1, 0, 0, 0, 0, 0, 0, 5);
    auto& v = RasterState.Vertices;
    v[0] = {100, 20, 0, 0, 0, 0};
    v[1] = {-50, 10, 0, 0, 0, 0};
    v[2] = {200, 30, 0, 0, 0, 0};
    RasterState.RasterTarget = frame.pixels();
    // Vertex 1 lies left of the screen, which forces the split described above.
    scene3d::DrawTriangle3D(9);  // material 9 draws as material 0
    const uint16_t centre = tables::ShadeTable[0xF800][24], around = tables::ShadeTable[0xF800][8];
    EXPECT_EQ(frame.at(0, 12), around) << "A at (0, 13)";
    EXPECT_EQ(frame.at(0, 14), centre) << "B at (0, 14)";
    EXPECT_EQ(frame.at(0, 11), 0);
    EXPECT_EQ(frame.at(100, 20), centre);
    EXPECT_EQ(frame.at(200, 30), centre);
    // Pixel (639, 13) sits just before (0, 14) in memory, so a dot's neighbour that ran past the
    // left edge would show here.
    EXPECT_EQ(frame.at(639, 13), 0) << "no neighbour wrapped onto the row above";
}

TEST_F(Scene, WireDotAndLitBlendFacesTouchingTheTopOrBottomRowAreNotDrawn) {
    std::fill(std::begin(banks::TextureImages[0]), std::end(banks::TextureImages[0]), uint16_t(0xFFFF));
    std::fill(std::begin(banks::LightMaps[0]), std::end(banks::LightMaps[0]), uint16_t(5));
    RasterState.SrcLevel = 31;  // the lit blend takes the levels its last user left
    for (int mode : {4, 5, 6}) {
        scene3d::SetMaterial3D(0, 0xFFFF, -1, 0, -1, 0, 0, 0, 0, 0, 0, mode);
        for (int32_t y0 : {0, 100}) {
            std::fill(frame.pixels(), frame.pixels() + FramePixelCount, uint16_t(0));
            auto& v = RasterState.Vertices;
            v[0] = {100, y0, 0, 0, 0, 0};
            v[1] = {200, 150, 0, 0, 0, 0};
            // The bottom vertex stays at y 300, so only the top vertex decides whether the top row
            // is touched.
            v[2] = {150, 300, 0, 0, 0, 0};
            RasterState.RasterTarget = frame.pixels();
            scene3d::DrawTriangle3D(0);
            // A frame left all black must occur exactly when y0 is 0, for each of modes 4, 5 and
            // 6.
            EXPECT_EQ(frame.Count(0) == FramePixelCount, y0 == 0) << "mode " << mode << " y0 " << y0;
        }
    }
}

// Material values from a show are held to their tables: colours beyond 16 bits, levels beyond
// 31, image indices beyond the banks.
TEST_F(Scene, MaterialValuesAreHeldToTheirTables) {
    ASSERT_TRUE(Load(SceneBytes::Sheet(4, 1, 400)));
    PlainView();
    // The values straddle the limits named above: zero, the 5-bit top of 31 and one past it, a
    // value past 16 bits, and both int32 ends.
    const int32_t extremes[] = {INT32_MIN, -2, -1, 0, 31, 32, 70000, INT32_MAX};
    for (int mode = 0; mode <= 8; ++mode)
        for (int32_t e : extremes) {
            for (int k = 1; k <= 6; ++k) scene3d::SetMaterial3D(k, e, e, e, e, e, e, e, e, e, e, mode);
            for (int env = -1; env <= 8; ++env) {
                scene3d::SetLight3D(float(e), float(e), float(e), env);
                // Nothing is checked per call. The test passes when no combination of mode,
                // extreme value and light mode faults, and TearDown finds the frame guards intact.
                scene3d::RenderScene3D(-1, 4096, 4096, 4096, 4096);
            }
        }
}

}  // namespace
