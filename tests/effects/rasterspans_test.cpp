#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <random>

#include "effects/kit/colortables.h"
#include "effects/kit/lanes.h"
#include "effects/kit/raster.h"
#include "effects/kit/rendertables.h"
#include "effects/kit/sprites.h"
#include "engine/banks.h"
#include "engine/screen.h"
#include "eachform.h"
#include "guardedframe.h"

using raster::RasterState;
using raster::RasterVertex;

namespace {

struct Filler {
    const char* name;
    void (*fill)();
};

// Every filler: the blending ones through their span kernels or lanes, the opaque ones through
// the row loop of each build.
const Filler Fillers[] = {
    {"Blend", raster::FillTriangleBlend},
    {"BlendBright", raster::FillTriangleBlendBright},
    {"BumpLitBlend", raster::FillTriangleBumpLitBlend},
    {"BumpLitBlendFast", raster::FillTriangleBumpLitBlendFast},
    {"LitBlendFast", raster::FillTriangleLitBlendFast},
    {"Shaded", raster::FillTriangleShaded},
    {"Lit", raster::FillTriangleLit},
    {"LitFast", raster::FillTriangleLitFast},
    {"BumpLit", raster::FillTriangleBumpLit},
    {"BumpLitFast", raster::FillTriangleBumpLitFast},
};

// Two frames that start alike: one drawn by the per-pixel form, the other by the form under test
// (EachForm sets it, and the pixel format). The DivTable is the start-up one.
struct RasterSpansFrames : ::testing::Test {
    static void SetUpTestSuite() { tables::BuildDivRows(0, 639, 255); }
    void SetUp() override {
        banks::Reset();
        raster::Reset();
        savedFrame = screen::FramePixels;
    }
    void TearDown() override {
        screen::FramePixels = savedFrame;
        raster::Reset();
    }
    // Noise pictures: every colour value, a quarter of the texels 0 (transparent to Blend), light
    // levels 0..31 with some beyond.
    void RandomPictures() {
        for (int slot = 0; slot < 2; ++slot)
            for (int i = 0; i < 65536; ++i) {
                banks::TextureImages[slot][i] = random() % 4 == 0 ? 0 : uint16_t(random());
                banks::BumpMaps[slot][i] = int16_t(random());
                banks::LightMaps[slot][i] = uint16_t(random() % 8 == 0 ? random() % 64 : random() % 32);
            }
        for (int i = 0; i < FramePixelCount; ++i) plain.pixels()[i] = fast.pixels()[i] = uint16_t(random());
    }
    bool FramesMatch() {
        return std::memcmp(plain.pixels(), fast.pixels(), FramePixelCount * sizeof(uint16_t)) == 0;
    }
    int32_t Below(uint32_t n) { return int32_t(random() % n); }

    std::mt19937 random{20261214};
    GuardedFrame plain, fast;
    uint16_t* savedFrame = nullptr;
};
struct RasterSpans : EachForm<RasterSpansFrames, FormCase> {};

}  // namespace

// Random triangles of every size, inside rows 1..478 (the Fast fillers' own path) and reaching
// past the frame, at every level: every filler writes exactly the pixels and the OutLevel of the
// per-pixel form.
TEST_P(RasterSpans, FillersMatchThePerPixelForm) {
    RandomPictures();
    for (int n = 0; n < 320; ++n) {
        const bool large = n % 4 == 0;
        const int32_t cx = Below(640), cy = Below(480), reach = large ? 700 : 120;
        RasterVertex v[3];
        for (RasterVertex& p : v) {
            // Now and then coordinates far outside the images, whose high bits must not matter.
            const int32_t far = n % 5 == 0 ? Below(1 << 21) - (1 << 20) : 0;
            const int32_t u = Below(900) - 300 + far, t = Below(900) - 300 - far;
            p = {cx + Below(reach) - reach / 2, cy + Below(reach) - reach / 2, u, t, Below(700) - 200 + far,
                 Below(700) - 200 - far};
            if (p.X < 0) p.X = 0;
            if (p.X > 639) p.X = 639;
        }
        if (v[0].Y > v[1].Y) std::swap(v[0], v[1]);
        if (v[1].Y > v[2].Y) std::swap(v[1], v[2]);
        if (v[0].Y > v[1].Y) std::swap(v[0], v[1]);
        const int slot = Below(2);
        RasterState.RasterTexture = banks::TextureImages[slot];
        RasterState.RasterLightMap = banks::LightMaps[slot];
        RasterState.RasterBumpMap = banks::BumpMaps[slot];
        for (const Filler& f : Fillers) {
            // Every level in turn, now and then one beyond the tables.
            const int32_t src = n % 32, dst = (n * 7 + 3) % 32, out = n % 16 == 15 ? 40 : (n * 13) % 32;
            const int32_t shade = n % 16 == 7 ? -5 : (n * 5) % 32;
            int32_t outAfter[2];
            for (int pass = 0; pass < 2; ++pass) {
                raster::PlainSpans = pass == 0;
                RasterState.RasterTarget = pass == 0 ? plain.pixels() : fast.pixels();
                RasterState.SrcLevel = src;
                RasterState.DstLevel = dst;
                RasterState.OutLevel = out;
                RasterState.ShadeLevel = shade;
                std::copy(v, v + 3, RasterState.Vertices);
                f.fill();
                outAfter[pass] = RasterState.OutLevel;
            }
            ASSERT_EQ(outAfter[0], outAfter[1]) << f.name << ", triangle " << n;
        }
        ASSERT_TRUE(FramesMatch()) << "triangle " << n << " at " << cx << "," << cy;
    }
    EXPECT_TRUE(plain.GuardsIntact() && fast.GuardsIntact());
}

// Blended sprites (texel 0 transparent), the bright blend of the mode entry and opaque sprites,
// turned and clipped at every side, at every pair of levels.
TEST_P(RasterSpans, SpritesMatchThePerPixelForm) {
    RandomPictures();
    for (int n = 0; n < 256; ++n) {
        const int32_t x = Below(900) - 130, y = Below(740) - 130, size = n % 8 == 0 ? 300 + Below(400) : 8 + Below(160);
        const int32_t set = n % 3 == 0 ? -2 : 8, angle = Below(256), dst = n % 32, out = (n * 11 + 5) % 32;
        for (int pass = 0; pass < 2; ++pass) {
            raster::PlainSpans = pass == 0;
            screen::FramePixels = pass == 0 ? plain.pixels() : fast.pixels();
            sprites::DrawSprite(x, y, size, set, n % 2, angle, dst, out);
            RasterState.RasterTarget = screen::FramePixels;
            RasterState.DstLevel = out;
            RasterState.Vertices[0] = {x, y, 0, 0, 0, 0};
            RasterState.Vertices[1] = {x + size, y + size / 3, 255, 0, 0, 0};
            RasterState.Vertices[2] = {x + size / 2, y + size, 255, 255, 0, 0};
            raster::ClipFillTriangleMode(1);
        }
        ASSERT_TRUE(FramesMatch()) << "sprite " << n << " at " << x << "," << y << " size " << size;
    }
    EXPECT_TRUE(plain.GuardsIntact() && fast.GuardsIntact());
}

// Opaque triangles of the mode entry (shaded at every level, and lit inside and across the
// frame's rows), overlapping in crowds and reaching past every side: drawn in reverse order under
// covered fills they leave the picture of the plain drawing in order, and blended triangles
// among them still blend with what lies below.
TEST_P(RasterSpans, CoveredFillsInReverseMatchDrawingInOrder) {
    RandomPictures();
    struct Tri { RasterVertex v[3]; int32_t mode, level; };
    for (int scene = 0; scene < 24; ++scene) {
        Tri tris[60];
        for (Tri& t : tris) {
            const int32_t cx = Below(800) - 80, cy = Below(640) - 80, reach = Below(4) == 0 ? 900 : 90;
            for (RasterVertex& p : t.v) {
                const int32_t u = Below(1200) - 400, v = Below(1200) - 400;
                p = {cx + Below(reach) - reach / 2, cy + Below(reach) - reach / 2, u, v, Below(700) - 200, Below(700) - 200};
            }
            t.mode = Below(3) == 0 ? 2 : 0;
            t.level = Below(36);
        }
        const int slot = Below(2);
        RasterState.RasterTexture = banks::TextureImages[slot];
        RasterState.RasterLightMap = banks::LightMaps[slot];
        auto draw = [&](const Tri& t) {
            std::copy(t.v, t.v + 3, RasterState.Vertices);
            RasterState.ShadeLevel = t.level;
            raster::ClipFillTriangleMode(t.mode);
        };
        for (int pass = 0; pass < 2; ++pass) {
            raster::PlainSpans = pass == 0;
            RasterState.RasterTarget = pass == 0 ? plain.pixels() : fast.pixels();
            if (pass == 0) {
                for (const Tri& t : tris) draw(t);
            } else {
                raster::BeginCoveredFills();
                for (int i = 59; i >= 0; --i) draw(tris[i]);
                raster::EndCoveredFills();
            }
            // A blend over the result: after EndCoveredFills it reads and writes every pixel again.
            RasterState.DstLevel = scene % 32;
            std::copy(tris[scene].v, tris[scene].v + 3, RasterState.Vertices);
            raster::ClipFillTriangleMode(1);
        }
        ASSERT_TRUE(FramesMatch()) << "scene " << scene;
    }
    EXPECT_TRUE(plain.GuardsIntact() && fast.GuardsIntact());
}

INSTANTIATE_FOR_EACH_FORM_CASE(RasterSpans);
