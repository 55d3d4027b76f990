#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/assets.h"
#include "engine/banks.h"
#include "engine/jpeg.h"
#include "engine/media.h"
#include "engine/screen.h"
#include "engine/show.h"
#include "harness.h"
#include "jpegfiles.h"
#include "platform/files/files.h"
#include "stagefolder.h"

namespace files = platform::files;
using jpegfiles::Encode;
using jpegfiles::Solid;

namespace {

constexpr uint16_t Sentinel = 0xABCD;

// A throwaway stage folder as the root of every name, with empty banks and an RGB565 screen.
struct Assets : ::testing::Test, StageFolder {
    void SetUp() override {
        banks::Reset();
        show::Reset();
        screen::Screen.PixelFormatBits = 16;
    }
    void TearDown() override { screen::Screen.PixelFormatBits = 0; }
    void Put(const std::string& name, const std::vector<uint8_t>& bytes) {
        ASSERT_TRUE(jpegfiles::WriteFile(root + "/" + name, bytes)) << name;
    }
    // A picture of one colour (204, 102, 52): each sample sits inside its packing step, so the
    // small error of the JPEG round trip does not change the packed pixel.
    void Picture(const std::string& name, int w, int h) {
        Put(name, Encode(w, h, 3, Solid(w, h, 3, {204, 102, 52})));
    }
};

// The pixels of a picture slot and how many there are.
struct SlotView {
    uint16_t* pixels;
    int count;
};
SlotView PictureSlot(AssetKind kind, int slot) {
    switch (kind) {
        case TextureAsset: return {banks::TextureImages[slot], banks::TexturePixels};
        case BackgroundAsset: return {banks::BackgroundImages[slot], banks::BackgroundPixels};
        case KnobStripAsset: return {banks::KnobStrips[slot], banks::KnobStripWidth * banks::KnobStripRows};
        case FaderCapAsset: return {banks::FaderCaps[slot], banks::FaderCapWidth * banks::FaderCapHeight};
        default: return {nullptr, 0};
    }
}

// Every bank as bytes, to show that a failed load changed nothing anywhere.
std::vector<uint8_t> AllBanks() {
    std::vector<uint8_t> all;
    auto add = [&](const void* p, size_t n) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        all.insert(all.end(), b, b + n);
    };
    add(banks::BackgroundImages, sizeof banks::BackgroundImages);
    add(banks::TextureImages, sizeof banks::TextureImages);
    add(banks::PreviewTextures, sizeof banks::PreviewTextures);
    add(banks::BumpMaps, sizeof banks::BumpMaps);
    add(banks::LightMaps, sizeof banks::LightMaps);
    add(banks::RawMaps, sizeof banks::RawMaps);
    add(banks::KnobStrips, sizeof banks::KnobStrips);
    add(banks::FaderCaps, sizeof banks::FaderCaps);
    add(banks::SkinImages, sizeof banks::SkinImages);
    return all;
}

void FillBanks(uint16_t value) {
    auto fill = [&](uint16_t* p, size_t n) {
        for (size_t i = 0; i < n; ++i) p[i] = value;
    };
    fill(&banks::BackgroundImages[0][0], sizeof banks::BackgroundImages / 2);
    fill(&banks::TextureImages[0][0], sizeof banks::TextureImages / 2);
    fill(&banks::PreviewTextures[0][0], sizeof banks::PreviewTextures / 2);
    fill(reinterpret_cast<uint16_t*>(&banks::BumpMaps[0][0]), sizeof banks::BumpMaps / 2);
    fill(&banks::LightMaps[0][0], sizeof banks::LightMaps / 2);
    std::memset(banks::RawMaps, value & 0xFF, sizeof banks::RawMaps);
    fill(&banks::KnobStrips[0][0], sizeof banks::KnobStrips / 2);
    fill(&banks::FaderCaps[0][0], sizeof banks::FaderCaps / 2);
    fill(&banks::SkinImages[0][0], sizeof banks::SkinImages / 2);
}

// A whole map file of heights given by index.
std::vector<uint8_t> Map(uint8_t (*height)(int index)) {
    std::vector<uint8_t> bytes(banks::MapBytes);
    for (int i = 0; i < banks::MapBytes; ++i) bytes[i] = height(i);
    return bytes;
}

uint8_t Pattern(int i) { return static_cast<uint8_t>(i * 7 + i / 256); }

}  // namespace

TEST(PackPixel, KnownColoursInBothScreenFormats) {
    struct Case { uint8_t r, g, b; uint16_t rgb565, rgb555; };
    const Case cases[] = {
        {255, 0, 0, 0xF800, 0x7C00}, {0, 255, 0, 0x07E0, 0x03E0}, {0, 0, 255, 0x001F, 0x001F},
        {255, 255, 255, 0xFFFF, 0x7FFF}, {0, 0, 0, 0, 0},
        // The low bits of each sample are dropped, never rounded: green keeps 6 bits only in 565.
        {7, 7, 7, 0x0020, 0x0000}, {8, 4, 8, 0x0821, 0x0401}, {204, 102, 52, 0xCB26, 0x6586},
    };
    const int saved = screen::Screen.PixelFormatBits;
    for (const Case& c : cases) {
        screen::Screen.PixelFormatBits = 16;
        EXPECT_EQ(PackPixel(c.r, c.g, c.b), c.rgb565) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        screen::Screen.PixelFormatBits = 15;
        EXPECT_EQ(PackPixel(c.r, c.g, c.b), c.rgb555) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    }
    screen::Screen.PixelFormatBits = saved;
}

// Each kind takes its exact sizes and refuses one pixel more or less; a refusal leaves the slot
// as it was, and a picture smaller than its slot writes only its own pixels.
TEST_F(Assets, PictureSizesAreCheckedPerKind) {
    struct Case { AssetKind kind; int w, h; bool loads; };
    const Case cases[] = {
        {TextureAsset, 256, 256, true},     {TextureAsset, 128, 64, true},      {TextureAsset, 1, 1, true},
        {TextureAsset, 257, 256, false},    {TextureAsset, 256, 257, false},    {TextureAsset, 640, 480, false},
        {BackgroundAsset, 640, 480, true},  {BackgroundAsset, 639, 480, false}, {BackgroundAsset, 640, 479, false},
        {BackgroundAsset, 641, 480, false}, {BackgroundAsset, 640, 481, false}, {BackgroundAsset, 256, 256, false},
        {KnobStripAsset, 32, 320, true},    {KnobStripAsset, 32, 1, true},      {KnobStripAsset, 32, 321, false},
        {KnobStripAsset, 31, 100, false},   {KnobStripAsset, 33, 100, false},
        {FaderCapAsset, 16, 12, true},      {FaderCapAsset, 15, 12, false},     {FaderCapAsset, 17, 12, false},
        {FaderCapAsset, 16, 11, false},     {FaderCapAsset, 16, 13, false},
    };
    for (const Case& c : cases) {
        Picture("p.jpg", c.w, c.h);
        for (bool fast : {false, true}) {
            const SlotView slot = PictureSlot(c.kind, 1);
            for (int i = 0; i < slot.count; ++i) slot.pixels[i] = Sentinel;
            const std::string what = std::to_string(c.kind) + " " + std::to_string(c.w) + "x" + std::to_string(c.h) +
                                     (fast ? " fast" : "");
            EXPECT_EQ(LoadAsset(1, "p.jpg", c.kind, fast), c.loads) << what;
            const int written = c.loads ? c.w * c.h : 0;
            for (int i = 0; i < slot.count; ++i) {
                const uint16_t want = i < written ? 0xCB26 : Sentinel;
                if (slot.pixels[i] != want) {
                    ADD_FAILURE() << what << ": pixel " << i << " is " << slot.pixels[i] << ", want " << want;
                    break;
                }
            }
        }
    }
}

// Slot -1 loads into the kind's scratch picture; a slot outside the bank fails and changes
// nothing, for every kind.
TEST_F(Assets, SlotsOutsideTheBankChangeNothing) {
    Picture("tex.jpg", 16, 16);
    Picture("bg.jpg", 640, 480);
    Picture("knob.jpg", 32, 10);
    Picture("cap.jpg", 16, 12);
    Put("map.vf", std::vector<uint8_t>(banks::MapBytes, 200));
    struct Case { AssetKind kind; const char* file; int slot; };
    const Case cases[] = {
        {TextureAsset, "tex.jpg", -2},  {TextureAsset, "tex.jpg", 16},  {BackgroundAsset, "bg.jpg", -2},
        {BackgroundAsset, "bg.jpg", 4}, {BumpAsset, "map.vf", -2},      {BumpAsset, "map.vf", 16},
        {LightAsset, "map.vf", -2},     {LightAsset, "map.vf", 16},     {RawAsset, "map.vf", -2},
        {RawAsset, "map.vf", 4},        {KnobStripAsset, "knob.jpg", -1}, {KnobStripAsset, "knob.jpg", 3},
        {FaderCapAsset, "cap.jpg", -1}, {FaderCapAsset, "cap.jpg", 3},  {TextureAsset, "tex.jpg", 1 << 30},
        {static_cast<AssetKind>(0), "tex.jpg", 0},
    };
    FillBanks(Sentinel);
    const std::vector<uint8_t> before = AllBanks();
    for (const Case& c : cases) {
        EXPECT_FALSE(LoadAsset(c.slot, c.file, c.kind, false)) << c.kind << " slot " << c.slot;
        EXPECT_TRUE(AllBanks() == before) << c.kind << " slot " << c.slot;
    }
    EXPECT_FALSE(LoadAsset(0, nullptr, TextureAsset, false));

    ASSERT_TRUE(LoadAsset(-1, "tex.jpg", TextureAsset, true));
    EXPECT_EQ(banks::PreviewTextures[0][0], 0xCB26);
    ASSERT_TRUE(LoadAsset(-1, "bg.jpg", BackgroundAsset, false));
    EXPECT_EQ(banks::SkinLoadImage[640 * 480 - 1], 0xCB26);
    EXPECT_EQ(banks::BackgroundImages[0][0], Sentinel);
    // A raw map's bytes go into the low bytes of the scratch picture only.
    ASSERT_TRUE(LoadAsset(-1, "map.vf", RawAsset, false));
    EXPECT_EQ(banks::PreviewTextures[0][0], 0xCBC8);
    ASSERT_TRUE(LoadAsset(-1, "map.vf", LightAsset, false));
    EXPECT_EQ(banks::PreviewTextures[0][0], 31 - (200 >> 3));
}

// The screen format in force when a picture loads decides its packing.
TEST_F(Assets, PicturesArePackedInTheScreenFormat) {
    Put("red.jpg", Encode(16, 16, 3, Solid(16, 16, 3, {255, 0, 0}), false, 100));
    for (int bits : {16, 15}) {
        screen::Screen.PixelFormatBits = bits;
        ASSERT_TRUE(LoadAsset(0, "red.jpg", TextureAsset, false));
        EXPECT_EQ(banks::TextureImages[0][0], bits == 16 ? 0xF800 : 0x7C00) << bits;
        EXPECT_EQ(banks::TextureImages[0][255], bits == 16 ? 0xF800 : 0x7C00) << bits;
    }
}

// Grey, baseline and progressive pictures decode in both readers, and so does a picture whose data
// stops early (the decoder fills in the rest); CMYK and files the decoder rejects are refused
// without touching the buffer or the slot.
TEST_F(Assets, JpegVariantsDecodeOrAreRefused) {
    const std::vector<uint8_t> rgb = Encode(24, 16, 3, jpegfiles::Swirl(24, 16));
    std::vector<uint8_t> greySamples(24 * 16);
    for (size_t i = 0; i < greySamples.size(); ++i) greySamples[i] = static_cast<uint8_t>(i % 24 * 10);
    const std::vector<uint8_t> grey = Encode(24, 16, 1, greySamples);
    const std::vector<uint8_t> cmyk = Encode(24, 16, 4, Solid(24, 16, 4, {10, 200, 30, 0}));
    std::vector<uint8_t> truncatedInScan(rgb.begin(), rgb.begin() + rgb.size() * 3 / 4);
    std::vector<uint8_t> truncatedInHeader(rgb.begin(), rgb.begin() + 100);
    std::vector<uint8_t> corrupt = rgb;
    for (size_t i = corrupt.size() - 120; i < corrupt.size() - 2; ++i) corrupt[i] = 0xFF;  // scan data turned into fill
    std::vector<uint8_t> badMarker = rgb;
    badMarker[2] = 0xFF, badMarker[3] = 0xCF;  // an unsupported frame type first
    const std::string text = "this is not a picture";

    struct Case { const char* name; std::vector<uint8_t> bytes; bool decodes; };
    const Case cases[] = {
        {"rgb", rgb, true},
        {"grey", grey, true},
        {"progressive", Encode(24, 16, 3, jpegfiles::Swirl(24, 16), true), true},
        {"progressive grey", Encode(24, 16, 1, greySamples, true), true},
        {"cmyk", cmyk, false},
        {"truncated in the scan", truncatedInScan, true},
        {"truncated in the header", truncatedInHeader, false},
        {"scan data turned into fill bytes", corrupt, true},
        {"bad marker", badMarker, false},
        {"text", std::vector<uint8_t>(text.begin(), text.end()), false},
        {"empty", {}, false},
    };
    std::vector<uint8_t> image(24 * 16 * 3 + 64);
    for (const Case& c : cases) {
        Put("x.jpg", c.bytes);
        for (auto* reader : {ReadJpegRgb, ReadJpegFast}) {
            std::fill(image.begin(), image.end(), 0x5A);
            int w = -1, h = -1;
            const uint8_t* got = reader("x.jpg", &w, &h, image.data(), image.size());
            EXPECT_EQ(got != nullptr, c.decodes) << c.name;
            if (c.decodes) {
                EXPECT_EQ(got, image.data()) << c.name;
                EXPECT_EQ(w, 24) << c.name;
                EXPECT_EQ(h, 16) << c.name;
                EXPECT_EQ(image[24 * 16 * 3], 0x5A) << c.name << ": wrote past the picture";
            }
        }
        banks::TextureImages[2][0] = Sentinel;
        EXPECT_EQ(LoadAsset(2, "x.jpg", TextureAsset, false), c.decodes) << c.name;
        if (!c.decodes) {
            EXPECT_EQ(banks::TextureImages[2][0], Sentinel) << c.name;
        }
    }

    // A grey picture comes out with its sample repeated in R, G and B.
    Put("grey.jpg", grey);
    int w, h;
    ASSERT_NE(ReadJpegRgb("grey.jpg", &w, &h, image.data(), image.size()), nullptr);
    for (int i = 0; i < w * h; ++i) {
        ASSERT_EQ(image[i * 3], image[i * 3 + 1]) << i;
        ASSERT_EQ(image[i * 3], image[i * 3 + 2]) << i;
    }
    EXPECT_NEAR(image[(5 * 24 + 20) * 3], 200, 6);
}

// The caller's capacity is checked before any row is stored: one byte short is refused and
// nothing is written.
TEST_F(Assets, JpegReadersRefuseAPictureLargerThanTheBuffer) {
    Put("x.jpg", Encode(40, 30, 3, jpegfiles::Swirl(40, 30)));
    for (auto* reader : {ReadJpegRgb, ReadJpegFast}) {
        std::vector<uint8_t> exact(40 * 30 * 3);
        int w, h;
        EXPECT_NE(reader("x.jpg", &w, &h, exact.data(), exact.size()), nullptr);
        std::vector<uint8_t> shortBuffer(40 * 30 * 3 - 1, 0x5A);
        EXPECT_EQ(reader("x.jpg", &w, &h, shortBuffer.data(), shortBuffer.size()), nullptr);
        EXPECT_EQ(std::count(shortBuffer.begin(), shortBuffer.end(), 0x5A), long(shortBuffer.size()));
    }
}

TEST_F(Assets, JpegSizeComesFromTheHeader) {
    Put("x.jpg", Encode(40, 30, 3, jpegfiles::Swirl(40, 30)));
    Put("junk.jpg", {1, 2, 3});
    int w = 7, h = 9;
    EXPECT_EQ(ReadJpegSize("missing.jpg", &w, &h), 0);
    EXPECT_EQ(ReadJpegSize("junk.jpg", &w, &h), 0);
    EXPECT_EQ(w, 7);
    EXPECT_EQ(h, 9);
    EXPECT_EQ(ReadJpegSize("X.JPG", &w, &h), 1);
    EXPECT_EQ(w, 40);
    EXPECT_EQ(h, 30);
}

// Map files: the first 65,536 bytes, converted per kind; a short or missing file fails.
TEST_F(Assets, MapsLoadFromTheirFirst65536Bytes) {
    const std::vector<uint8_t> exact = Map(Pattern);
    std::vector<uint8_t> longer = exact;
    longer.resize(70000, 0xEE);
    Put("exact.vf", exact);
    Put("long.vf", longer);
    Put("short.vf", std::vector<uint8_t>(exact.begin(), exact.end() - 1));

    struct Case { const char* file; bool loads; };
    const Case cases[] = {{"exact.vf", true}, {"long.vf", true}, {"short.vf", false}, {"missing.vf", false}};
    for (const Case& c : cases) {
        for (AssetKind kind : {BumpAsset, LightAsset, RawAsset}) {
            FillBanks(Sentinel);
            const std::vector<uint8_t> before = AllBanks();
            EXPECT_EQ(LoadAsset(3, c.file, kind, false), c.loads) << c.file << " kind " << kind;
            if (!c.loads) {
                EXPECT_TRUE(AllBanks() == before) << c.file << " kind " << kind;
            }
        }
        if (c.loads) {
            bool same = true;
            for (int i = 0; i < 65536; ++i) same = same && banks::RawMaps[3][i] == Pattern(i);
            EXPECT_TRUE(same) << c.file;
        }
    }
}

TEST_F(Assets, LightLevelsAreInverseEighthsOfTheHeight) {
    struct Case { uint8_t height; uint16_t level; };
    const Case cases[] = {{0, 31}, {7, 31}, {8, 30}, {128, 15}, {247, 1}, {248, 0}, {255, 0}};
    std::vector<uint8_t> map(65536);
    for (int i = 0; i < 65536; ++i) map[i] = cases[i % 7].height;
    Put("light.vf", map);
    ASSERT_TRUE(LoadAsset(15, "light.vf", LightAsset, false));
    for (int i = 0; i < 7; ++i) EXPECT_EQ(banks::LightMaps[15][i], cases[i].level) << int(cases[i].height);
}

// Slopes follow the file's byte order; the heights before the first byte and after the last
// count as 0, so the first and last rows slope towards the outside and nothing is read beyond
// the map.
TEST_F(Assets, BumpSlopesFollowTheByteOrderWithZeroOutside) {
    Put("flat.vf", std::vector<uint8_t>(65536, 100));
    ASSERT_TRUE(LoadAsset(0, "flat.vf", BumpAsset, false));
    const int16_t* flat = banks::BumpMaps[0];
    EXPECT_EQ(flat[0], 25 + 25 * 256);           // left and above outside
    EXPECT_EQ(flat[1], 25 * 256);                // above outside
    EXPECT_EQ(flat[255], 25 * 256);
    EXPECT_EQ(flat[65535], -25 - 25 * 256);      // right and below outside
    EXPECT_EQ(flat[65280], -25 * 256);
    bool inner = true;
    for (int i = 256; i < 65280; ++i) inner = inner && flat[i] == 0;
    EXPECT_TRUE(inner) << "rows 1..254 of a flat map must be flat";

    // Heights 4 x column: slope 2 across, and at the row ends the neighbour is in the next or
    // previous row (column 255 holds 1020 & 255 = 252).
    Put("ramp.vf", Map([](int i) { return static_cast<uint8_t>(i % 256 * 4); }));
    ASSERT_TRUE(LoadAsset(1, "ramp.vf", BumpAsset, false));
    const int16_t* ramp = banks::BumpMaps[1];
    EXPECT_EQ(ramp[5 * 256 + 10], 2);
    EXPECT_EQ(ramp[5 * 256 + 0], (4 - 252) >> 2);    // left neighbour: last byte of row 4
    EXPECT_EQ(ramp[5 * 256 + 255], (0 - 248) >> 2);  // right neighbour: first byte of row 6
    // Rows of heights 0, 40, 80, ...: a vertical slope of 20 in the high byte.
    Put("rows.vf", Map([](int i) { return static_cast<uint8_t>(i / 256 * 40); }));
    ASSERT_TRUE(LoadAsset(2, "rows.vf", BumpAsset, false));
    EXPECT_EQ(banks::BumpMaps[2][3 * 256 + 100], 20 * 256);
}

// A slide's names load into their slots; empty names and failed loads get the defaults, and
// texture 14, 15 and background 3 are never loaded from a slide.
TEST_F(Assets, SlotAssetsLoadNamesOrDefaults) {
    ::mkdir((root + "/Images").c_str(), 0755);
    ::mkdir((root + "/Bump").c_str(), 0755);
    Picture("Images/tiles-01.jpg", 256, 256);
    Picture("bg.jpg", 640, 480);
    Put("Bump/b.vf", std::vector<uint8_t>(65536, 100));
    Put("raw.vf", std::vector<uint8_t>(65536, 9));
    Put("light.vf", std::vector<uint8_t>(65536, 255));

    FillBanks(Sentinel);
    for (int i = 0; i < banks::TexturePixels; ++i) banks::TextureImages[15][i] = static_cast<uint16_t>(i);
    for (int i = 0; i < banks::BackgroundPixels; ++i) banks::BackgroundImages[3][i] = static_cast<uint16_t>(i * 3);
    const int s = 7;
    std::strcpy(show::SlideTextureNames[s][0], "images\\TILES-01.jpg");
    std::strcpy(show::SlideTextureNames[s][2], "Images\\missing.jpg");
    std::memset(show::SlideTextureNames[s][3], 'x', show::NameBytes);  // no terminating zero
    std::strcpy(show::SlideTextureNames[s][14], "Images\\tiles-01.jpg");
    std::strcpy(show::SlideBackgroundNames[s][1], "bg.jpg");
    std::strcpy(show::SlideBackgroundNames[s][3], "bg.jpg");
    std::strcpy(show::SlideBumpNames[s][4], "bump\\b.vf");
    std::strcpy(show::SlideRawNames[s][3], "raw.vf");
    std::strcpy(show::SlideLightNames[s][15], "light.vf");
    LoadSlotAssets(s);

    auto isDefaultTexture = [](int slot) {
        return std::memcmp(banks::TextureImages[slot], banks::TextureImages[15], sizeof banks::TextureImages[0]) == 0;
    };
    EXPECT_EQ(banks::TextureImages[0][0], 0xCB26);
    for (int slot : {1, 2, 3, 4, 13}) EXPECT_TRUE(isDefaultTexture(slot)) << slot;
    EXPECT_EQ(banks::TextureImages[14][0], Sentinel);
    EXPECT_EQ(banks::BackgroundImages[1][100], 0xCB26);
    for (int slot : {0, 2}) {
        const size_t bytes = sizeof banks::BackgroundImages[0];
        EXPECT_EQ(std::memcmp(banks::BackgroundImages[slot], banks::BackgroundImages[3], bytes), 0) << slot;
    }
    EXPECT_EQ(banks::BackgroundImages[3][100], 300);
    EXPECT_EQ(banks::BumpMaps[4][0], 25 + 25 * 256);
    EXPECT_EQ(banks::BumpMaps[5][0], 0);
    EXPECT_EQ(banks::RawMaps[3][1000], 9);
    EXPECT_EQ(banks::RawMaps[0][1000], 0);
    EXPECT_EQ(banks::LightMaps[15][0], 0);
    EXPECT_EQ(banks::LightMaps[0][0], 31);
    EXPECT_EQ(banks::LightMaps[14][65535], 31);

    // A slide number outside the show changes nothing.
    const std::vector<uint8_t> before = AllBanks();
    LoadSlotAssets(-1);
    LoadSlotAssets(64);
    EXPECT_TRUE(AllBanks() == before);
}

// The loading picture fills both surfaces; without it they stay black.
TEST_F(Assets, LoadingScreenShowsTheLoadingPicture) {
    ::mkdir((root + "/Data").c_str(), 0755);
    Picture("Data/loading.jpg", 640, 480);
    {
        Harness h;
        h.Start();
        EXPECT_EQ(banks::BackgroundImages[0][1234], 0xCB26);
        EXPECT_EQ(screen::FramePixels[0], 0xCB26);
        EXPECT_EQ(std::memcmp(screen::FramePixels, banks::BackgroundImages[0], screen::PixelCount * 2), 0);
        // The prompt is drawn on the panel surface; the rows above it hold the picture.
        EXPECT_EQ(std::memcmp(screen::PanelPixels, banks::BackgroundImages[0], 460 * 640 * 2), 0);
    }
    std::remove((root + "/Data/loading.jpg").c_str());
    {
        Harness h;
        h.Start();
        EXPECT_EQ(std::count(screen::FramePixels, screen::FramePixels + screen::PixelCount, 0), screen::PixelCount);
    }
}

// The stage folder the build generates: every picture and map loads as its kind, and the banks
// of its media folders are found. Runs where the build made it (beside the tests).
TEST(GeneratedStage, EveryFileLoadsAsItsKind) {
    struct stat st;
    if (::stat("stage/Data", &st) != 0) GTEST_SKIP() << "no generated stage folder beside the tests";
    files::SetRoot("stage");
    banks::Reset();
    screen::Screen.PixelFormatBits = 16;
    struct Folder { const char* folder; const char* mask; AssetKind kind; int min; };
    const Folder folders[] = {
        {"Images\\", "*.jpg", TextureAsset, 6}, {"Background\\", "*.jpg", BackgroundAsset, 4},
        {"Bump\\", "*.vf", BumpAsset, 3},       {"Light\\", "*.vf", LightAsset, 3},
        {"Raw\\", "*.vf", RawAsset, 2},
    };
    for (const Folder& f : folders) {
        const std::vector<std::string> names = files::FindFiles(f.folder, f.mask);
        EXPECT_GE(static_cast<int>(names.size()), f.min) << f.folder;
        for (const std::string& name : names) {
            const std::string path = std::string(f.folder) + name;
            EXPECT_TRUE(LoadAsset(0, path.c_str(), f.kind, false)) << path;
            EXPECT_TRUE(LoadAsset(0, path.c_str(), f.kind, true)) << path;
            if (f.kind == LightAsset) {
                // All level 31 would be black under every effect.
                EXPECT_LT(*std::min_element(banks::LightMaps[0], banks::LightMaps[0] + 65536), 21) << path;
            }
        }
    }
    EXPECT_TRUE(LoadAsset(0, "Data\\loading.jpg", BackgroundAsset, false));
    EXPECT_TRUE(LoadAsset(3, "Data\\Background.jpg", BackgroundAsset, false));
    EXPECT_TRUE(LoadAsset(15, "Data\\Texture.jpg", TextureAsset, false));
    int w = 0, h = 0;
    EXPECT_EQ(ReadJpegSize("Data\\Texture.jpg", &w, &h), 1);
    EXPECT_EQ(w * 1000 + h, 256 * 1000 + 256);

    ScanMediaBanks("Images\\", 0);
    ScanMediaBanks("Background\\", 1);
    EXPECT_GE(media::BankCounts[0], 3);
    EXPECT_GE(media::BankCounts[1], 3);
    files::SetRoot("");
    screen::Screen.PixelFormatBits = 0;
}
