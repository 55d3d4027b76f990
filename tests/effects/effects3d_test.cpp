#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "effects/kit/colortables.h"
#include "effects/kit/kernels.h"
#include "effects/kit/labels.h"
#include "effects/kit/object3d.h"
#include "effects/kit/particles.h"
#include "effects/kit/raster.h"
#include "effects/kit/remap.h"
#include "effects/kit/scene3d.h"
#include "engine/banks.h"
#include "engine/catalogue.h"
#include "engine/playback.h"
#include "engine/screen.h"
#include "engine/show.h"
#include "engine/soundanalysis.h"
#include "guardedframe.h"
#include "effectfixture.h"
#include "harness.h"
#include "platform/random/random.h"
#include "scenebytes.h"

using scene3d::Scene3D;

namespace {

constexpr int Back3DId = 2, Ball3DId = 3, Ghost3D1Id = 19, Ghost3D2Id = 20;
const int AllIds[] = {Back3DId, Ball3DId, Ghost3D1Id, Ghost3D2Id};

// The four 3D effects in a fresh stage folder holding a default scene of three objects, with a
// spectrum, distinct textures and slide 0 playing.
struct Effects3D : EffectFixture {
    Harness harness;
    GuardedFrame frame{0x1234};
    std::vector<float> spectrum = std::vector<float>(512, 0.5f);
    uint16_t* savedFrame = nullptr;

    static void SetUpTestSuite() {
        BuildTables();
    }
    void SetUp() override {
        savedFrame = screen::FramePixels;
        screen::FramePixels = frame.pixels();
        ResetKit();
        scene3d::Reset();
        object3d::Reset();
        particles::Reset();
        analysis::Spectrum = spectrum.data();
        PatternTextures();
        for (int k = 0; k < show::ColorLayers; ++k) show::SlideColors[0][k] = uint16_t(0xF800 >> k | 0x001F << k);
        playback::CurrentSlide = 0;
        Params(128, 5);
        Folder("Data");
        Folder("scenes");
        Scene("Data/objet.bin", SceneBytes::Sheet(6, 3, 600));
    }
    void TearDown() override {
        for (int id : AllIds) catalogue::EffectLeaveTable[id]();
        screen::FramePixels = savedFrame;
        analysis::Spectrum = nullptr;
        analysis::SensorLevels.BassBeat = 0;
        EXPECT_TRUE(frame.GuardsIntact());
        remap::Reset();
        kernels::Reset();
        labels::Reset();
        scene3d::Reset();
        object3d::Reset();
    }
    void Folder(const std::string& name) const { std::system(("mkdir -p '" + harness.Stage() + "/" + name + "'").c_str()); }
    void Scene(const std::string& name, const SceneBytes& s) const {
        const std::vector<uint8_t> bytes = s.Bytes();
        std::ofstream(harness.Stage() + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    static void ObjectName(const std::string& name) {
        std::snprintf(show::SlideObjectNames[0][0], show::NameBytes, "%s", name.c_str());
    }
};

// A slide without a 3D object loads the default scene and names it from then on; a named object
// loads the ".bin" beside its ".3D"; the release frees the scene, also twice and without a select.
TEST_F(Effects3D, SelectHooksLoadTheSlidesSceneAndReleaseHooksFreeIt) {
    for (int id : AllIds) {
        Leave(id);
        Leave(id);
        ObjectName("");
        Init(id);
        EXPECT_EQ(object3d::ObjectLoaded, 1) << id;
        EXPECT_STREQ(show::SlideObjectNames[0][0], "data\\objet.bin") << id;
        EXPECT_EQ(Scene3D.ObjectCount, 3) << id;
        Leave(id);
        EXPECT_EQ(object3d::ObjectLoaded, 0) << id;
        EXPECT_EQ(Scene3D.PointCount, 0) << id;
        Leave(id);
    }
    Scene("scenes/ball.bin", SceneBytes::Tetrahedron());
    ObjectName("scenes\\ball.3D");
    Init(Back3DId);
    EXPECT_STREQ(object3d::ScenePath, "scenes\\ball.bin");
    EXPECT_EQ(Scene3D.PointCount, 4);
}

// Names that do not load leave ObjectLoaded 0: the scene effects keep the frame as it stood,
// "3D Ghost 2" still smooths, remaps and draws its sprite.
TEST_F(Effects3D, UnloadableScenesLeaveTheFrameOrOnlyTheTwoDSteps) {
    const std::string names[] = {"scenes\\missing.3D", std::string(254, 'n'),
                                 std::string(200, 'd') + ".3D"};
    for (const std::string& name : names)
        for (int id : AllIds) {
            ObjectName(name);
            Init(id);
            EXPECT_EQ(object3d::ObjectLoaded, 0) << id << " " << name.size();
            std::fill(frame.pixels(), frame.pixels() + FramePixelCount, uint16_t(0x1234));
            Render(id);
            const bool unchanged = frame.Count(0x1234) == FramePixelCount;
            EXPECT_EQ(unchanged, id != Ghost3D2Id) << id;
            Leave(id);
        }
}

TEST_F(Effects3D, LabelsFollowTheValueRules) {
    struct Case {
        int id, param, v, scale;
        const char* want;
    };
    const Case cases[] = {
        {Back3DId, 2, 255, 5, "Mode:Transp"},
        {Back3DId, 2, 200, 5, "Mode:Line"},
        {Back3DId, 2, 220, 5, "Mode:dots"},
        {Back3DId, 3, 255, 5, "Noise:GfxLinV"},
        {Back3DId, 3, 100, 5, "Noise:Line H"},
        {Back3DId, 1, 85, 5, "Objet ID:2"},
        {Back3DId, 11, 128, 5, "Rota Obj 3 :X:0\xB0"},  // Objet ID 3 at v = 128
        {Back3DId, 21, 255, 7, "Persp :100%"},
        {Back3DId, 22, 255, 7, "Dist  :100%"},
        {Back3DId, 20, 255, 5, "Transp:100%"},
        {Back3DId, 23, 255, 5, "Render Mode:6"},
        {Ball3DId, 1, 0, 5, "Mode:Normal"},
        {Ball3DId, 1, 90, 5, "Mode:Flare"},
        {Ball3DId, 0, 255, 5, "Zoom:100%"},
        {Ball3DId, 4, 255, 5, "Light Type:7"},
        {Ball3DId, 9, 128, 0, "Dist:6%"},
        {Ghost3D1Id, 2, 255, 5, "Light type:6"},
        {Ghost3D1Id, 8, 128, 5, "Rota Text:180\xB0"},
        {Ghost3D1Id, 13, 255, 5, "Black:On"},
        {Ghost3D1Id, 12, 255, 5, "Transparence:31"},
        {Ghost3D2Id, 7, 128, 5, "Mode:Flare"},
        {Ghost3D2Id, 9, 255, 5, "Color FFT:27"},
        {Ghost3D2Id, 11, 255, 5, "ZoomType:6"},
        {Ghost3D2Id, 0, 200, 5, "Scale Obj X:78%"},
    };
    for (const Case& c : cases) {
        Params(128, 5);
        Param(c.param, c.v, c.scale);
        Init(c.id);
        Render(c.id);
        EXPECT_EQ(Label(c.param), c.want) << c.id << " param " << c.param;
        Leave(c.id);
    }
}

// The modes: "3D-Ball" 6 keeps the last mode's materials and label; "3D Ghost 1" spreads its
// mode with the Scale of parameter 2; "3D Ghost 2" labels in five steps and draws in six.
TEST_F(Effects3D, ModeParametersSetMaterialsAndLabels) {
    Init(Ball3DId);
    Param(1, 150);  // mode 3: wireframe in the slide's colours
    Render(Ball3DId);
    EXPECT_EQ(scene3d::Materials3D[1].DrawMode, 4);
    EXPECT_EQ(scene3d::Materials3D[2].Transparency, show::SlideColors[0][1]);
    Param(1, 255);  // mode 6
    scene3d::Materials3D[1].Transparency = 77;
    Render(Ball3DId);
    EXPECT_EQ(Label(1), "Mode:Line");
    EXPECT_EQ(scene3d::Materials3D[1].Transparency, 77);
    EXPECT_EQ(scene3d::Materials3D[0].DrawMode, 4) << "material 0 keeps the select hook's wireframe";
    Leave(Ball3DId);

    struct Case { int v, scale2, drawMode; const char* label; };
    const Case ghost1[] = {{128, 0, 3, "Mode:Transp"}, {255, 0, 5, "Mode:dots"}, {128, 1, 6, "Mode:Transp"},
                           {255, 1, 10, "Black:Off"}};
    for (const Case& c : ghost1) {
        Params(128, 5);
        Param(11, c.v);
        Param(2, 128, c.scale2);
        Init(Ghost3D1Id);
        std::snprintf(labels::ParamLabels[11], labels::LabelBytes, "%s", "Black:Off");
        Render(Ghost3D1Id);
        EXPECT_EQ(scene3d::Materials3D[4].DrawMode, c.drawMode) << c.v << " " << c.scale2;
        EXPECT_EQ(Label(11), c.label) << c.v << " " << c.scale2;
        Leave(Ghost3D1Id);
    }

    Params(128, 5);
    Init(Ghost3D2Id);
    Render(Ghost3D2Id);
    EXPECT_EQ(Label(7), "Mode:Flare");
    EXPECT_EQ(scene3d::Materials3D[1].DrawMode, 4) << "mode 3, wireframe";
}

TEST_F(Effects3D, ObjectsMoveAsTheEffectsSay) {
    Init(Ghost3D1Id);
    const float want[3][3] = {{100, 0, 0}, {-100, -100, 0}, {300, -200, -200}};
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(Scene3D.Objects[size_t(k)].Pos[j], want[k][j]) << k << "," << j;
    Leave(Ghost3D1Id);

    Init(Ball3DId);
    Render(Ball3DId);
    // 0.8 degrees about each axis and 0.4 of the common turn.
    EXPECT_NEAR(Scene3D.Objects[0].Rot[0], -0.4, 1e-9);
    EXPECT_NEAR(Scene3D.Objects[0].Rot[1], 0.4, 1e-9);
    EXPECT_NEAR(Scene3D.Objects[0].Rot[2], 1.2, 1e-9);
    Leave(Ball3DId);

    // "3D-Back": Rota Sce X at v = 0 turns the camera -180 degrees; the chosen object spins.
    Param(14, 0);
    Param(1, 85);   // Objet ID 2
    Param(11, 192); // 16 of 64: 90 tenths a time unit
    Init(Back3DId);
    Render(Back3DId);
    EXPECT_DOUBLE_EQ(scene3d::Camera3D.Angles[1], 180.0);
    EXPECT_DOUBLE_EQ(Scene3D.Objects[2].Spin[0], 9.0);
    EXPECT_DOUBLE_EQ(Scene3D.Objects[1].Spin[0], 0.0);
}

// "3D-Back" render mode 0: a beat shows background 0 for seven frames, then background 1.
TEST_F(Effects3D, BackFlashesBackgroundZeroOnTheBeat) {
    std::fill(std::begin(banks::BackgroundImages[0]), std::end(banks::BackgroundImages[0]), uint16_t(0x00AA));
    std::fill(std::begin(banks::BackgroundImages[1]), std::end(banks::BackgroundImages[1]), uint16_t(0x5500));
    Param(23, 0);
    Param(4, 0);   // no noise
    Param(5, 0);
    Param(0, 0);   // the camera far away: the scene small in the middle
    Init(Back3DId);
    std::vector<bool> flashes;
    for (int f = 0; f < 9; ++f) {
        analysis::SensorLevels.BassBeat = f == 0;
        Render(Back3DId);
        flashes.push_back(frame.at(2, 2) == 0x00AA);
    }
    EXPECT_EQ(flashes, (std::vector<bool>{true, true, true, true, true, true, true, false, false}));
}

// Under the sanitizers: every hook at extreme values and all scales, with a scene whose faces
// cross the eye's plane, an empty object name (the default scene), a 254-character name without
// '.', and a missing file.
TEST_F(Effects3D, SurviveExtremesAndHostileScenes) {
    SceneBytes crossing = SceneBytes::Sheet(8, 3, 20000);
    for (auto& p : crossing.points) p.z = p.x / 2;  // from 5000 behind to 5000 before the eye
    Scene("scenes/crossing.bin", crossing);
    const std::string names[] = {"scenes\\crossing.3D", "", std::string(254, 'x'), "scenes\\missing.3D"};
    for (int id : AllIds) {
        Render(id);
        for (const std::string& name : names)
            for (int v : {0, 128, 255})
                for (int s : {0, 5, 7}) {
                    ObjectName(name);
                    Params(v, s);
                    Init(id);
                    for (int f = 0; f < 3; ++f) {
                        analysis::SensorLevels.BassBeat = f == 1;
                        Render(id);
                    }
                    Leave(id);
                }
        platform::random::Seed(uint32_t(id));
        ObjectName("scenes\\crossing.3D");
        for (int round = 0; round < 6; ++round) {
            for (int i = 0; i < show::ParamCount; ++i)
                Param(i, platform::random::Rand() & 255, platform::random::Rand() & 7);
            Init(id);
            Render(id);
            Leave(id);
        }
    }
    SUCCEED();
}

}  // namespace
