#include "effects/kit/water.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "effects/effects.h"
#include "effects/kit/colortables.h"
#include "effects/kit/raster.h"
#include "engine/banks.h"
#include "engine/screen.h"
#include "engine/show.h"
#include "engine/startup.h"
#include "platform/random/random.h"

namespace water {

int32_t HeightBlock[BlockEntries];
TerrainVertex* TerrainMesh = nullptr;
TerrainFace TerrainFaces[FaceRecords];
TerrainStateRecord Terrain;
bool RefuseMeshAllocation = false;

namespace {

TerrainStateRecord StartState() {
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

void Reset() {
    delete[] TerrainMesh;
    TerrainMesh = nullptr;
    std::memset(TerrainFaces, 0, sizeof TerrainFaces);
    std::memset(HeightBlock, 0, sizeof HeightBlock);
    Terrain = StartState();
    RefuseMeshAllocation = false;
}

}  // namespace water

