#pragma once
#include <cstdint>
#include <vector>

// The 3D scene engine: one textured polygon scene at a time, loaded from a scene file, posed by
// the 3D effects' hooks, then transformed, culled, depth-sorted and drawn through the triangle
// rasterizer into FramePixels.
namespace scene3d {

struct ScenePoint {
    float Model[3];       // coordinates as read
    float Normal[3];      // vertex normal scaled by 128
    float EnvU, EnvV;     // environment-map coordinates 0..255, recomputed each frame; address the texture
    int32_t TexU, TexV;   // from the file; address the light or bump map (and plain textures)
};

struct ProjectedPoint {
    float CamX, CamY, Depth;        // camera space; Depth is the distance in front of the eye
    float WorldX, WorldY, WorldZ;   // after the object's pose
    int32_t ScreenX, ScreenY;       // relative to the projection centre (320, 200)
    int32_t Visible;                // 1 in front of the eye, -1 not
};

struct SceneFace {
    int32_t P0, P1, P2;   // scene-wide point indices
    int32_t Material;     // 0..7
    int32_t Object;
    float Normal[3];      // unit face normal scaled by 128
    int32_t Depth;        // sort key of the frame
    int32_t DrawMode;     // copy of the material's DrawMode, read by back-face culling
};

struct SceneObject {
    int32_t FaceCount, PointCount;   // as read
    int32_t FirstPoint, EndPoint;    // half-open range of Points
    float Pos[3];
    double Rot[3];                   // degrees
    float Vel[3];                    // per time unit of StepObjects3D
    double Spin[3];                  // degrees per time unit
    int32_t Centre[3];               // pivot: integer mean of the object's points
    int32_t Visible;                 // 0 hides the object's faces
};

struct SceneRecord {
    std::vector<ScenePoint> Points;
    std::vector<ProjectedPoint> Projected;
    std::vector<SceneFace> Faces;
    std::vector<SceneFace> DrawList;   // DrawCount valid entries after a transform
    std::vector<SceneFace> SortScratch;
    std::vector<SceneObject> Objects;
    int32_t PointCount, FaceCount, ObjectCount, DrawCount;
};
extern SceneRecord Scene3D;

struct Material3D {
    int32_t BumpIndex;     // BumpMaps slot, -1 none
    int32_t TextureIndex;  // TextureImages slot
    int32_t LightIndex;    // LightMaps slot, -1 none
    int32_t Transparency;  // blend level 0..31; the 16-bit colour of wireframe and dots
    int32_t ExtraA, ExtraB;
    int32_t TexVOffset, TexUOffset;
    int32_t MapUOffset, MapVOffset;
    int32_t DrawMode;      // 0 hidden, 1 filled culled, 2 both sides, 3 blended, 4 wire, 5 dots, 6 lit blend
};
constexpr int MaterialCount = 8;
extern Material3D Materials3D[MaterialCount];

struct CameraRecord {
    float X, Y, Z;
    double Angles[3];  // degrees, stored negated as (-ry, -rx, -rz)
};
extern CameraRecord Camera3D;

struct LightRecord {
    float X, Y, Z;  // Z is also the distance of the environment-mapping eye
};
extern LightRecord Light3D;
extern int32_t EnvMapMode;

struct ProjectionRecord {
    float ScaleY, ScaleX, EyeDistance;
};
extern ProjectionRecord Projection3D;

// Clocks of the environment modes 3 and 7 and of the map wobble; they run for the whole program.
extern float EnvPhaseBase, EnvPhase, WobbleClock;

// Loading. A scene file is outside input: counts that do not fit the file, indices outside their
// ranges, object point counts that are negative or exceed the points, and coordinates or UVs that
// are not finite or too large are refused; the scene is then empty.
bool ReadSceneFile(const char* path);
bool LoadScene3D(const char* path);   // reads and resets materials 0..3, the pose and the camera
void FreeScene3D();                   // releases the blocks and zeroes the counts

// The scene path of a slide's 3D object name: the name cut at its last '.' (the whole name when
// it has none) followed by ".bin". False when the result does not fit `size` bytes, or when
// dotLimit is not negative and the '.' stands at that index or later.
bool SceneFileName(const char* objectName, int dotLimit, char* out, int size);

// Pose.
void SetMaterial3D(int32_t slot, int32_t transparency, int32_t bumpIndex, int32_t textureIndex, int32_t lightIndex,
                   int32_t extraA, int32_t extraB, int32_t texUOffset, int32_t texVOffset, int32_t mapUOffset,
                   int32_t mapVOffset, int32_t drawMode);
void SetCamera3D(int32_t x, int32_t y, int32_t z, int32_t rx, int32_t ry, int32_t rz);
void SetLight3D(float x, float y, float z, int32_t envMode);
// Angles in tenths of a degree.
void ResetObjects3D(int32_t x, int32_t y, int32_t z, int32_t rx, int32_t ry, int32_t rz);
void PlaceObjects3D(int32_t dx, int32_t dy, int32_t dz, int32_t drx, int32_t dry, int32_t drz);
void MoveObject3D(int32_t index, int32_t dx, int32_t dy, int32_t dz, int32_t drx, int32_t dry, int32_t drz);
void SetObjectMotion3D(int32_t index, int32_t vx, int32_t vy, int32_t vz, int32_t sx, int32_t sy, int32_t sz);
void StepObjects3D(float dt);

struct Vector3 {
    float X, Y, Z;
};
Vector3 NormalizeVector(float x, float y, float z);
Vector3 FaceNormal(const Vector3& a, const Vector3& b, const Vector3& c);

// Drawing. background 0..3 copies that background into the frame, -2 clears it, any other value
// leaves it. The extra value is kept for callers and has no effect.
void RenderScene3D(int32_t background, float scaleY, float scaleX, float eyeDistance, float extra);
void TransformScene3D();
void DrawFaces3D();
// Clips, classifies and fills the triangle in the rasterizer's three vertices with material m.
void DrawTriangle3D(int32_t material);
// Sign of b.Depth - a.Depth without the subtraction: greater depth draws first.
int CompareFaceDepth(const SceneFace& a, const SceneFace& b);

// The scene empty and every other value back to program start, for tests.
void Reset();

}  // namespace scene3d
