#include "effects/kit/water.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "effects/effects.h"
#include "effects/kit/colortables.h"
#include "effects/kit/raster.h"
#include "effects/kit/rendertables.h"
#include "effects/kit/rotation.h"
#include "engine/banks.h"
#include "engine/screen.h"
#include "engine/show.h"
#include "platform/random/random.h"

namespace water {

alignas(64) int32_t HeightBlock[BlockEntries];
TerrainVertex* TerrainMesh = nullptr;
TerrainFace TerrainFaces[FaceRecords];
bool RefuseMeshAllocation = false;
bool PlainFaceOrder = false;

namespace {

// The terrain state as the program starts; the record's definition and Reset both take it from
// here, so the three squares start an eighth and a quarter of their 8000-step cycle apart in the
// programs too.
constexpr TerrainStateRecord StartState() {
    TerrainStateRecord s{};
    s.ShiftX = -500.0f;
    s.Eye = 500.0f;
    s.LightPower = 1024.0f;
    s.SquarePhase[0] = 0;
    s.SquarePhase[1] = 1000;
    s.SquarePhase[2] = 2000;
    return s;
}

}  // namespace

TerrainStateRecord Terrain = StartState();

void Reset() {
    delete[] TerrainMesh;
    TerrainMesh = nullptr;
    std::memset(TerrainFaces, 0, sizeof TerrainFaces);
    std::memset(HeightBlock, 0, sizeof HeightBlock);
    Terrain = StartState();
    RefuseMeshAllocation = false;
    PlainFaceOrder = false;
}

}  // namespace water

namespace {

using namespace water;
using platform::random::Rand;

constexpr int CellWidth = 640;
constexpr int CellDepth = 2448;
constexpr int FirstX = -5120, LastX = 4480;
constexpr int FirstZ = -200000, LastZ = 197552;
constexpr float TubeRadius = 5120.0f;
constexpr int FaceEnd = (VertexCount - 3) / 3;  // the last grid face; the squares' faces follow

// Heights wrap as 32-bit two's complement values.
inline int32_t Add(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }

int32_t* Page(int32_t page) { return HeightBlock + PageEntries * (page & 1); }

// The grid walk shared by the builders and ApplyWaterHeights: 16 cells a row from x = -5120, the
// rows 2448 apart from z = -200,000, wrapping back to the first row after 163 rows. `cell` gets
// the cell index, its corner (x, z) and whether a new row began with it.
template <typename Cell>
void WalkGrid(Cell cell) {
    int32_t x = FirstX, z = FirstZ;
    for (int n = 0; n < GridCells; ++n) {
        bool newRow = false;
        if (x > LastX) {
            x = FirstX;
            z += CellDepth;
            if (z > LastZ) z = FirstZ;
            newRow = true;
        }
        cell(n, x, z, newRow);
        x += CellWidth;
    }
}

// The six corners of a cell in vertex order, as offsets along x (0 or 1 cell) and z (0 or 1).
constexpr int CornerX[6] = {0, 1, 0, 1, 1, 0};
constexpr int CornerZ[6] = {0, 0, 1, 0, 1, 1};

// The tube's angle of a corner at x: x 3.145 / 5120. The corners take 17 distinct x values,
// so the sines and cosines are tabled once.
struct TubeAngles {
    float cosine[17], sine[17];
    TubeAngles() {
        for (int k = 0; k < 17; ++k) {
            const double theta = double(FirstX + CellWidth * k) * 3.145 / 5120.0;
            cosine[k] = float(std::cos(theta));
            sine[k] = float(std::sin(theta));
        }
    }
};
const TubeAngles& Tube() {
    static const TubeAngles angles;
    return angles;
}
inline int TubeColumn(int32_t cornerX) { return (cornerX - FirstX) / CellWidth; }

// A projected coordinate to an integer, truncating toward zero, held to +-2^30 so the frame
// offsets added later cannot overflow (the rasterizer clips whatever lies beyond the frame).
inline int32_t ToScreen(float v) {
    constexpr float limit = 1073741824.0f;
    if (!(v == v)) return 0;
    if (v >= limit) return 1 << 30;
    if (v <= -limit) return -(1 << 30);
    return int32_t(v);
}

void SetWaterFaces(int n) {
    TerrainFace& a = TerrainFaces[2 * n];
    TerrainFace& b = TerrainFaces[2 * n + 1];
    a.P0 = 6 * n, a.P1 = 6 * n + 1, a.P2 = 6 * n + 2;
    b.P0 = 6 * n + 3, b.P1 = 6 * n + 4, b.P2 = 6 * n + 5;
}

// Both builders: faces, texture blocks of 64 texels stepping across and down the texture, and
// the sprite values per vertex; `corner` places each vertex.
template <typename Corner>
void BuildGrid(float spinScale, float spinOffset, Corner corner) {
    int32_t u = 0, v = 0;
    WalkGrid([&](int n, int32_t x, int32_t z, bool newRow) {
        if (newRow) {
            u = 0;
            v = v < 191 ? v + 64 : 0;
        }
        SetWaterFaces(n);
        for (int k = 0; k < 6; ++k) {
            TerrainVertex& t = TerrainMesh[6 * n + k];
            corner(t, x + CellWidth * CornerX[k], z + CellDepth * CornerZ[k]);
            t.Angle = 0.0f;
            t.Lift = Rand() / 100;
            t.Spin = float(Rand()) / spinScale - spinOffset;
            t.BaseU = u + 64 * CornerX[k];
            t.BaseV = v + 64 * CornerZ[k];
        }
        u = u < 191 ? u + 64 : 0;
    });
}

void ClearWaterPages() { std::memset(HeightBlock, 0, sizeof HeightBlock); }

}  // namespace

// Rows 1 to the start of row 900 of the page.
void StepWater(int32_t page) { StepHeightsWidest<641, 576000, 8>(Page(page), Page(page ^ 1)); }

void AddWaterDrop(int32_t x, int32_t y, int32_t radius, int32_t depth, int32_t page) {
    const int64_t r = radius;
    // A radius too wide for the page leaves no room to draw a place: the drop lands at r + 1,
    // where the row and column limits below leave nothing of it.
    if (x < 0) x = int32_t(Rand() % std::max<int64_t>(1, 639 - 2 * r) + r + 1);
    if (y < 0) y = int32_t(Rand() % std::max<int64_t>(1, 479 - 2 * r) + r + 1);
    int32_t* p = Page(page);
    const int64_t iBegin = std::max<int64_t>(-r, 1 - int64_t(y)), iEnd = std::min<int64_t>(r, 479 - int64_t(y));
    const int64_t jBegin = std::max<int64_t>(-r, 1 - int64_t(x)), jEnd = std::min<int64_t>(r, 639 - int64_t(x));
    for (int64_t i = iBegin; i < iEnd; ++i) {
        for (int64_t j = jBegin; j < jEnd; ++j) {
            const int64_t d2 = i * i + j * j;
            if (d2 >= r * r) continue;
            const float root = float(std::sqrt(double(d2)));
            int32_t& entry = p[(y + i) * PageColumns + (x + j)];
            entry = Add(entry, int32_t(int64_t((double(r) - double(root)) * double(depth))));
        }
    }
}

void ApplyWaterHeights(int32_t page) {
    if (TerrainMesh == nullptr) return;
    const int32_t pageStart = PageEntries * (page & 1);
    const bool tube = Terrain.Mode == 1;
    // Rows past 999 wrap to 0..23. The pages are flat runs of 640-entry rows, so column 640 of the
    // right-hand cells is column 0 of the next row; only that read from the last row of page 1
    // would pass the end of the block, and it takes the block's last entry instead.
    auto row = [](int32_t z) { return (((z + 200000) >> 8) & 1023) % PageRows; };
    auto column = [](int32_t x) { return (x + 5120) >> 4; };
    const TubeAngles& angles = Tube();
    WalkGrid([&](int n, int32_t x, int32_t z, bool) {
        // The cell's four corners, read once; its six vertices share them.
        const int32_t r[2] = {row(z), row(z + CellDepth)};
        const int32_t c[2] = {column(x), column(x + CellWidth)};
        int32_t h[2][2];
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j)
                h[i][j] = HeightBlock[std::min(pageStart + r[i] * PageColumns + c[j], BlockEntries - 1)] >> 4;
        TerrainVertex* const t = TerrainMesh + 6 * n;
        if (tube) {
            const int col = TubeColumn(x);
            float cx[2][2], cy[2][2];
            for (int i = 0; i < 2; ++i)
                for (int j = 0; j < 2; ++j) {
                    const float radius = float(h[i][j]) + TubeRadius;
                    cx[i][j] = radius * angles.cosine[col + j];
                    cy[i][j] = radius * angles.sine[col + j];
                }
            for (int k = 0; k < 6; ++k) {
                t[k].X = cx[CornerZ[k]][CornerX[k]];
                t[k].Y = cy[CornerZ[k]][CornerX[k]];
            }
        } else {
            for (int k = 0; k < 6; ++k) t[k].Y = float(h[CornerZ[k]][CornerX[k]]);
        }
    });
    if (tube) return;
    for (int32_t& phase : Terrain.SquarePhase) {
        phase += 250;
        if (phase >= 8000) phase = 0;
    }
    BuildTerrainCell(29976, 3738, -700, Terrain.SquarePhase[0]);
    BuildTerrainCell(29982, 4878, -2300, Terrain.SquarePhase[1]);
    BuildTerrainCell(29988, 7362, -2700, Terrain.SquarePhase[2]);
}

void BuildFlatTerrain() {
    if (TerrainMesh == nullptr) return;
    BuildGrid(100000.0f, 0.016f, [](TerrainVertex& t, int32_t x, int32_t z) {
        t.X = float(x);
        t.Z = float(z);
    });
    ApplyWaterHeights(0);
}

void BuildTunnelTerrain() {
    if (TerrainMesh == nullptr) return;
    BuildGrid(10000.0f, 0.16f, [](TerrainVertex& t, int32_t x, int32_t z) {
        const int col = TubeColumn(x);
        t.X = TubeRadius * Tube().cosine[col];
        t.Y = TubeRadius * Tube().sine[col];
        t.Z = float(z);
    });
    ApplyWaterHeights(0);
}

void BuildTerrainCell(int32_t vertex, int32_t anchor, int32_t y, int32_t size) {
    const int32_t h = size / 2;
    const float x0 = TerrainMesh[anchor].X, z0 = TerrainMesh[anchor].Z;
    constexpr int32_t U[6] = {0, 255, 0, 255, 255, 0};
    constexpr int32_t V[6] = {0, 0, 255, 0, 255, 255};
    for (int k = 0; k < 6; ++k) {
        TerrainVertex& t = TerrainMesh[vertex + k];
        t.X = x0 + float(CornerX[k] ? h : -h);
        t.Z = z0 + float(CornerZ[k] ? h : -h);
        t.Y = float(y);
        t.BaseU = U[k];
        t.BaseV = V[k];
    }
    const int32_t level = std::min((size >> 8) + 8, 28);
    for (int f = 0; f < 2; ++f) {
        TerrainFace& face = TerrainFaces[vertex / 3 + f];
        face.P0 = vertex + 3 * f, face.P1 = vertex + 3 * f + 1, face.P2 = vertex + 3 * f + 2;
        face.Type = 2;
        face.Level = level;
    }
}

void PlaceFloatingQuad(int32_t vertex, int32_t height) {
    constexpr int32_t raised[] = {-98, -94, -92, -91, -88, -85, -5, -3, -2, 0, 1, 2, 3, 4, 5, 6, 8, 11, 96, 97, 99};
    constexpr int32_t lit[] = {-33, -32, -31, -30, -29, -2, -1, 0, 1, 2, 3, 32, 33, 34};
    for (int32_t offset : raised) TerrainMesh[vertex + offset].Y = float(height);
    for (int32_t offset : lit) TerrainFaces[vertex / 3 + offset].Type = 1;
}

namespace {

// The travel position read as a signed value; its remainder runs back after the wrap.
float TravelOffset() { return float(std::abs(int32_t(Terrain.Z) % 200000)); }

// The projection of one vertex: its depth always, and when that lies within sight its view and
// screen position, with its drawing coordinates set back to the builder's.
inline void ProjectVertex(const rotation::Rotation& m, float zoff, TerrainVertex& t) {
    float x, y, z;
    rotation::Turn(m, t.X, t.Y, t.Z, x, y, z);
    t.Depth = z + zoff;
    if (t.Depth > 0.0f && t.Depth <= 40000.0f) {
        t.ViewX = y + Terrain.ShiftX;
        t.ViewY = x + Terrain.ShiftY;
        const float e = t.Depth + Terrain.Eye;
        t.ScreenX = ToScreen(t.ViewX * Terrain.FocalX / e);
        t.ScreenY = ToScreen(t.ViewY * Terrain.FocalY / e);
        t.DrawU = t.BaseU;
        t.DrawV = t.BaseV;
        t.Visible = 1;
    } else {
        t.Visible = -1;
    }
}

}  // namespace

void ProjectTerrain() {
    const float zoff = TravelOffset();
    const rotation::Rotation m = rotation::MakeRotation(0.0f, Terrain.AngleB, Terrain.AngleC);
    for (int v = 0; v < ProjectedVertices; ++v) ProjectVertex(m, zoff, TerrainMesh[v]);
}

namespace {

// The tube's distinct corners: 17 around, and 164 along (the 163 rows' own edges and the far edge
// of the last). Every grid vertex of the tube stands on one of them.
constexpr int CornerRows = 164, CornerColumns = 17;
TerrainVertex TubeCorners[CornerRows][CornerColumns];

}  // namespace

void ApplyAndProjectTube(int32_t page) {
    if (TerrainMesh == nullptr) return;
    const int32_t pageStart = PageEntries * (page & 1);
    const TubeAngles& angles = Tube();
    const float zoff = TravelOffset();
    const rotation::Rotation m = rotation::MakeRotation(0.0f, Terrain.AngleB, Terrain.AngleC);
    // Each corner is lifted and projected once, as ApplyWaterHeights and ProjectTerrain would
    // lift and project every vertex on it: the same heights and the same float operations.
    for (int k = 0; k < CornerRows; ++k) {
        const int32_t z = FirstZ + CellDepth * k;
        const int32_t row = (((z + 200000) >> 8) & 1023) % PageRows;
        for (int j = 0; j < CornerColumns; ++j) {
            const int32_t column = (CellWidth * j) >> 4;
            const int32_t h = HeightBlock[std::min(pageStart + row * PageColumns + column, BlockEntries - 1)] >> 4;
            const float radius = float(h) + TubeRadius;
            TerrainVertex& c = TubeCorners[k][j];
            c.X = radius * angles.cosine[j];
            c.Y = radius * angles.sine[j];
            c.Z = float(z);
            ProjectVertex(m, zoff, c);
        }
    }
    WalkGrid([&](int n, int32_t x, int32_t z, bool) {
        const int j = TubeColumn(x), k = (z - FirstZ) / CellDepth;
        TerrainVertex* const t = TerrainMesh + 6 * n;
        for (int v = 0; v < 6; ++v) {
            const TerrainVertex& c = TubeCorners[k + CornerZ[v]][j + CornerX[v]];
            TerrainVertex& o = t[v];
            o.X = c.X;
            o.Y = c.Y;
            o.Depth = c.Depth;
            o.Visible = c.Visible;
            if (c.Visible == 1) {
                o.ViewX = c.ViewX;
                o.ViewY = c.ViewY;
                o.ScreenX = c.ScreenX;
                o.ScreenY = c.ScreenY;
                o.DrawU = o.BaseU;
                o.DrawV = o.BaseV;
            }
        }
    });
    // The squares' vertices are not the tube's; they are projected one by one.
    for (int v = VertexCount; v < ProjectedVertices; ++v) ProjectVertex(m, zoff, TerrainMesh[v]);
}

namespace {

// The shading level of a face, or -1 when it is not drawn (a hidden vertex, or a level above
// 31). Sets the vertices' drawing coordinates of a face that is drawn.
int32_t PrepareFace(const TerrainFace& face) {
    TerrainVertex* p[3] = {&TerrainMesh[face.P0], &TerrainMesh[face.P1], &TerrainMesh[face.P2]};
    if (p[0]->Visible == -1 || p[1]->Visible == -1 || p[2]->Visible == -1) return -1;
    const float shade = (p[0]->Depth + Terrain.LightPower) / 1024.0f;
    if (!(shade < 32.0f)) return -1;  // level above 31: not drawn
    for (TerrainVertex* t : p) {
        t->DrawU = face.Type == 0 ? t->BaseU + Terrain.TexScrollU : t->BaseU;
        t->DrawV = face.Type == 0 ? t->BaseV + Terrain.TexScrollV : t->BaseV;
    }
    return shade < 0.0f ? 0 : int32_t(shade);
}

void DrawFace(const TerrainFace& face, int32_t level) {
    auto& rs = raster::RasterState;
    for (int k = 0; k < 3; ++k) {
        const TerrainVertex& t = TerrainMesh[(&face.P0)[k]];
        rs.Vertices[k] = raster::RasterVertex{t.ScreenX + 320, t.ScreenY + 240, t.DrawU, t.DrawV, t.DrawU, t.DrawV};
    }
    rs.ShadeLevel = level;
    switch (face.Type) {
        case 0:
            rs.RasterTexture = banks::TextureImages[9];
            raster::ClipFillTriangleMode(0);
            break;
        case 1:
            rs.RasterTexture = banks::TextureImages[8];
            raster::ClipFillTriangleMode(2);
            break;
        case 2:
            rs.RasterTexture = banks::TextureImages[7];
            rs.DstLevel = tables::ClampLevel(face.Level);
            raster::ClipFillTriangleMode(1);
            break;
        default: break;
    }
}

}  // namespace

void DrawTerrainFaces(int32_t first, int32_t end) {
    auto& rs = raster::RasterState;
    rs.RasterBumpMap = banks::BumpMaps[0];
    rs.RasterLightMap = banks::LightMaps[0];
    // Types 0 and 1 fill opaquely, and nothing else reads the frame: their picture is the same
    // when the faces are drawn front to back, each pixel going to the first face that reaches it,
    // and the pixels behind nearer faces are never filled. Blended faces need the back-to-front
    // order.
    bool opaque = !PlainFaceOrder;
    for (int32_t f = first + 1; f <= end && opaque; ++f) {
        const int32_t type = TerrainFaces[f].Type;
        opaque = type == 0 || type == 1;
    }
    if (!opaque) {
        for (int32_t f = end; f > first; --f) {
            const int32_t level = PrepareFace(TerrainFaces[f]);
            if (level >= 0) DrawFace(TerrainFaces[f], level);
        }
        return;
    }
    raster::BeginCoveredFills();
    int32_t lastFace = -1;  // the face drawn last back to front: its texture and level stay set
    for (int32_t f = first + 1; f <= end; ++f) {
        const int32_t level = PrepareFace(TerrainFaces[f]);
        if (level < 0) continue;
        if (lastFace < 0) lastFace = f;
        DrawFace(TerrainFaces[f], level);
    }
    raster::EndCoveredFills();
    if (lastFace >= 0) {
        rs.ShadeLevel = PrepareFace(TerrainFaces[lastFace]);
        rs.RasterTexture = banks::TextureImages[TerrainFaces[lastFace].Type == 0 ? 9 : 8];
    }
}

void DrawTerrainSprite(int32_t size, int32_t x, int32_t y, int32_t texture, float angle) {
    if (size > 128) size = 128;
    const int32_t h = size / 2;  // a negative size gives the square turned half a turn
    auto& rs = raster::RasterState;
    rs.DstLevel = 16;
    rs.RasterTexture = banks::TextureImages[std::clamp(texture, 0, banks::TextureSlots - 1)];
    rs.RasterBumpMap = banks::BumpMaps[1];
    rs.RasterLightMap = banks::LightMaps[1];
    const double c = std::cos(double(angle)), s = std::sin(double(angle));
    auto corner = [&](int32_t a, int32_t b, int32_t u, int32_t v) {
        const int32_t px = int32_t(std::trunc(a * c + b * s)) + x;
        const int32_t py = int32_t(std::trunc(b * c - a * s)) + y;
        return raster::RasterVertex{px, py, u, v, u, v};
    };
    rs.Vertices[0] = corner(-h, -h, 0, 0);
    rs.Vertices[1] = corner(h, -h, 255, 0);
    rs.Vertices[2] = corner(h, h, 255, 255);
    raster::ClipFillTriangleMode(1);
    rs.Vertices[0] = corner(-h, -h, 0, 0);
    rs.Vertices[1] = corner(h, h, 255, 255);
    rs.Vertices[2] = corner(-h, h, 0, 255);
    raster::ClipFillTriangleMode(1);
}

void DrawVertexSprite(int32_t vertex, int32_t phase) {
    const TerrainVertex& t = TerrainMesh[vertex];
    if (!(t.Depth > 0.0f && t.Depth < 18500.0f)) return;
    const int32_t size = int32_t(float(320 - (phase >> 6)) * (18500.0f - t.Depth) / 5000.0f);
    DrawTerrainSprite(size, t.ScreenX + 330, t.ScreenY + 230, 5, t.Angle);
}

void InitWaterTerrain(int32_t mode) {
    Terrain.Mode = mode;
    delete[] TerrainMesh;
    // Zero-filled, so no face ever reads a vertex that no builder set (the tube leaves the
    // squares' vertices alone).
    TerrainMesh = RefuseMeshAllocation ? nullptr : new (std::nothrow) TerrainVertex[MeshRecords]();
    ClearWaterPages();
    // Every filler after this point steps its spans by 256 / w, for the rest of the run.
    tables::BuildDivRows(0, 639, 256);
    Terrain.ShiftX = -500.0f;
    Terrain.Z = StartZ;
    Terrain.AngleC = 0.0f;
    Terrain.Eye = 500.0f;
    ApplyWaterHeights(0);
    const int32_t drops[7][3] = {{10, 500, 20},  {210, 500, -35}, {410, 500, 20}, {10, 0, -10},
                                 {110, 0, 35},   {210, 0, -35},   {410, 0, 15}};
    for (const auto& d : drops) AddWaterDrop(d[0], d[1], 150, d[2], 0);
    if (mode == 0) BuildFlatTerrain();
    if (mode == 1) BuildTunnelTerrain();
}

void RenderWaterTerrain(int32_t scrollU, int32_t scrollV, int32_t height, float speed, float turnB, float turnC,
                        float perspX, float perspY, float lightPower, uint8_t animate) {
    Terrain.FocalX = perspX;
    Terrain.FocalY = perspY;
    Terrain.LightPower = lightPower;
    Terrain.AngleB = turnB;
    Terrain.AngleC = turnC;
    Terrain.ShiftY = float(height) + 1500.0f;

    // Travel modulo 2^32 in 64-bit integers; a step too wide for them (only a damaged value)
    // leaves the position where it was.
    const double travel = std::trunc(double(Terrain.Z) - 129.0 * double(speed) * double(playback::FrameStep));
    if (std::fabs(travel) < 9.0e18) Terrain.Z = uint32_t(int64_t(travel));

    raster::RasterState.RasterTarget = screen::FramePixels;
    std::memset(screen::FramePixels, 0, sizeof(uint16_t) * 640 * 480);
    // The scroll sums are kept modulo 256: the texture repeats every 256 texels.
    Terrain.TexScrollU = int32_t((uint32_t(Terrain.TexScrollU) + uint32_t(scrollU)) & 255u);
    Terrain.TexScrollV = int32_t((uint32_t(Terrain.TexScrollV) + uint32_t(scrollV)) & 255u);
    Terrain.Page ^= 1;
    if (TerrainMesh == nullptr) return;  // no mesh: the cleared frame

    const bool flat = Terrain.Mode == 0;
    const bool tube = Terrain.Mode == 1;
    if (animate == 1) {
        StepWater(Terrain.Page);
        if (!tube) ApplyWaterHeights(Terrain.Page);
        if (flat) {
            PlaceFloatingQuad(6012, -2500);
            PlaceFloatingQuad(3732, -500);
            PlaceFloatingQuad(4872, -2000);
            PlaceFloatingQuad(7356, -2500);
            PlaceFloatingQuad(11136, -2500);
        }
    } else {
        ClearWaterPages();
    }

    if (tube && animate == 1)
        ApplyAndProjectTube(Terrain.Page);
    else
        ProjectTerrain();
    DrawTerrainFaces(0, FaceEnd);

    // Sprites riding on every `stride`-th vertex within `far` of the eye, shrinking as
    // (near - Depth) x 96 / divisor.
    auto rideSprites = [](int stride, float far, float near, float divisor) {
        for (int v = 0; v < VertexCount - stride; v += stride) {
            TerrainVertex& t = TerrainMesh[v];
            if (!(t.Depth >= 0.0f && t.Depth <= far)) continue;
            const int64_t sx = int64_t(t.ScreenX) + 320, sy = int64_t(t.ScreenY) + t.Lift;
            if (sx < 0 || sx > 640 || sy < 0 || sy > 480) continue;
            t.Angle += t.Spin;
            DrawTerrainSprite(int32_t((near - t.Depth) * 96.0f / divisor), int32_t(sx), int32_t(sy), v % 5, t.Angle);
        }
    };
    if (flat) {
        DrawTerrainFaces(FaceEnd, 10000);
        DrawVertexSprite(6013, Terrain.SquarePhase[0]);
        DrawVertexSprite(3733, Terrain.SquarePhase[0]);
        DrawVertexSprite(4873, Terrain.SquarePhase[1]);
        DrawVertexSprite(7357, Terrain.SquarePhase[2]);
        DrawVertexSprite(11137, Terrain.SquarePhase[2]);
        rideSprites(171, 24500.0f, 14500.0f, 4000.0f);
    } else if (Terrain.Mode == 1) {
        rideSprites(571, 50500.0f, 50500.0f, 8000.0f);
    }
}

void FreeWaterTerrain() {
    delete[] TerrainMesh;
    TerrainMesh = nullptr;
    uint16_t* frame = screen::FramePixels;
    for (int i = 0; i < 640 * 480; ++i) frame[i] = tables::FadeTable[frame[i]];
}
