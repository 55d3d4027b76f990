#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "effects/kit/colortables.h"
#include "effects/kit/morph.h"
#include "engine/banks.h"
#include "engine/screen.h"
#include "engine/show.h"
#include "guardedframe.h"
#include "platform/random/random.h"

namespace {

constexpr int Pixels = 640 * 480;
// With every record at speed 32768, a step moves a record by speedFactor units of progress.
constexpr int32_t UnitSpeed = 32768;

// The morph between two backgrounds of distinct pixels, plotted into a frame of its own.
struct Morph : ::testing::Test {
    GuardedFrame frame{0};
    uint16_t* savedFrame = nullptr;

    static void SetUpTestSuite() {
        screen::Screen.PixelFormatBits = 16;
        tables::BuildColorTables();
    }
    void SetUp() override {
        savedFrame = screen::FramePixels;
        screen::FramePixels = frame.pixels();
        playback::FrameStep = 1.0f;
        morph::Reset();
        platform::random::Seed(7);
        for (int i = 0; i < Pixels; ++i) {
            banks::BackgroundImages[0][i] = uint16_t(0x0841 + (i % 2000) * 3);
            banks::BackgroundImages[1][i] = uint16_t(0x8000 | (i * 7 % 30000));
        }
    }
    void TearDown() override {
        screen::FramePixels = savedFrame;
        morph::Reset();
    }
    static const morph::MorphRecord& Record(int x, int y) { return morph::PixelMorph[y * 640 + x]; }
    // One visit of every record, each moving by `progress`.
    static bool VisitAll(int32_t progress) { return StepPixelMorph(-1, 0, 0, 0, progress, Pixels, 1, UnitSpeed); }
};

// The records of a pattern computed record by record with every angle, sine and cosine worked
// out afresh, the way the morph defines them; InitPixelMorph must give exactly these.
std::vector<morph::MorphRecord> PlainRecords(int32_t pattern, int32_t delay, int32_t size) {
    using platform::random::Rand;
    struct Point { int32_t x, y; };
    auto trunc = [](double v) { return int32_t(v); };
    auto scatter = [](int32_t x, int32_t y, int shift, bool withX, bool doubleY, bool xInY) {
        const int32_t rx = Rand() >> shift;
        const int32_t ry = Rand() >> shift;
        return Point{(withX ? x : 0) + rx + y - 352, (xInY ? x : 0) + ry + (doubleY ? 2 * y : y) - 264};
    };
    const int32_t kind = std::clamp(pattern, 0, 15);
    const double s = size;
    std::vector<morph::MorphRecord> records(Pixels);
    double theta = 0;
    for (int32_t n = 0; n < Pixels; ++n) {
        const int32_t x = n % 640, y = n / 640;
        if (x != 320) theta = std::atan2(double(y - 240), double(x - 320));
        Point a{x, y}, b{x, y};
        switch (kind) {
            case 0: b = {320, 200}; break;
            case 1: b = scatter(x, y, 2, false, false, false); break;
            case 2: b = scatter(x, y, 4, true, true, false); break;
            case 3: b = scatter(x, y, 8, true, false, true); break;
            case 4: b = {trunc(s * std::cos(theta) + 320), trunc(s * std::sin(theta) + 240)}; break;
            case 5: b = {trunc(s * std::cos(2 * theta) + 320), trunc(s * std::sin(2 * theta) + 240)}; break;
            case 6: b = {trunc(2 * s * std::cos(2 * theta) + 320), trunc(s * std::cos(8 * theta) + 240)}; break;
            case 7: b = {trunc(256 * s * std::cos(theta) + 320), trunc(1024 * s * std::sin(theta) + 240)}; break;
            case 8: a = {320, 200}; break;
            case 9: a = scatter(x, y, 2, false, false, false); break;
            case 10: a = scatter(x, y, 4, true, true, false); break;
            case 11: a = scatter(x, y, 8, true, false, true); break;
            case 12: {
                const double r = std::trunc(std::sqrt(double((y - 240) * (y - 240) + (x - 320) * (x - 320))));
                a = {trunc(r * std::cos(s / 100 + theta) + 320), trunc(r * std::sin(s / 100 + theta) + 240)};
                break;
            }
            case 13: a = {trunc(s * std::cos(2 * theta) + 320), trunc(s * std::sin(2 * theta) + 240)}; break;
            case 14: a = {trunc(2 * s * std::cos(2 * theta) + 320), trunc(s * std::cos(8 * theta) + 240)}; break;
            default: a = {trunc(s * std::cos(theta) + 320), trunc(4 * s * std::sin(theta) + 240)}; break;
        }
        morph::MorphRecord& r = records[n];
        r.glow = kind == 5 || kind == 6 || kind == 7 || kind >= 13 ? Rand() >> 12 : 0;
        r.ax = a.x, r.ay = a.y, r.bx = b.x, r.by = b.y;
        r.progress = 25600;
        r.speed = Rand() / 2 + 16768;
        r.phase = 0;
        r.delay = int16_t(std::clamp(delay, 0, 32767));
        r.stepX = float(double(int64_t(b.x) - a.x) / 25600);
        r.stepY = float(double(int64_t(b.y) - a.y) / 25600);
    }
    return records;
}

}  // namespace

TEST_F(Morph, PatternZeroAssemblesThePictureFromOnePoint) {
    InitPixelMorph(0, 0, 0);
    ASSERT_NE(morph::PixelMorph, nullptr);
    for (int i : {0, 1, 640 * 240 + 320, Pixels - 1}) {
        const morph::MorphRecord& r = morph::PixelMorph[i];
        EXPECT_EQ(r.bx, 320);
        EXPECT_EQ(r.by, 200);
        EXPECT_EQ(r.ax, i % 640);
        EXPECT_EQ(r.ay, i / 640);
        EXPECT_EQ(r.progress, 25600);
        EXPECT_GE(r.speed, 16768);
        EXPECT_LE(r.speed, 33151);
        EXPECT_EQ(r.glow, 0);
        EXPECT_FLOAT_EQ(r.stepX, float((320 - i % 640) / 25600.0));
    }

    // Half-way: every pixel sits half-way between the point and its home.
    EXPECT_FALSE(VisitAll(12800));
    for (int i = 0; i < Pixels; ++i) ASSERT_EQ(morph::PixelMorph[i].progress, 12800);
    // Record 0 comes last in the batch and lands at (160, 100).
    const morph::MorphRecord& first = Record(0, 0);
    ASSERT_EQ(int(first.stepX * 12800.0f), 160);
    ASSERT_EQ(int(first.stepY * 12800.0f), 100);
    EXPECT_EQ(frame.at(160, 100), tables::ShadeTable[banks::BackgroundImages[0][0]][1]);

    // At the end with delay 0 each record switches to picture 1 at the point, then flies home.
    EXPECT_FALSE(VisitAll(12800));
    EXPECT_EQ(Record(5, 5).phase, 1);
    EXPECT_EQ(Record(5, 5).progress, 25600);
    EXPECT_FALSE(VisitAll(25600 - 1));  // one unit short of home: each record still flying
    EXPECT_TRUE(VisitAll(1));           // home: all 307,200 arrive in this call
    int wrong = 0;
    for (int i = 0; i < Pixels; ++i)
        wrong += frame.pixels()[i] != tables::ShadeTable[banks::BackgroundImages[1][i]][4];
    EXPECT_EQ(wrong, 0);
    EXPECT_TRUE(VisitAll(0)) << "arrived records arrive again at every visit";
    EXPECT_TRUE(frame.GuardsIntact());
}

TEST_F(Morph, PatternEightCollapsesThePictureIntoOnePoint) {
    InitPixelMorph(8, 5, 0);
    EXPECT_EQ(Record(7, 9).ax, 320);
    EXPECT_EQ(Record(7, 9).ay, 200);
    EXPECT_EQ(Record(7, 9).bx, 7);
    EXPECT_EQ(Record(7, 9).by, 9);
    // The first record a batch takes is the one after the index.
    EXPECT_FALSE(StepPixelMorph(-1, 0, 0, 0, 12800, 1, 1, UnitSpeed));
    EXPECT_EQ(morph::MorphIndex, 1);
    const morph::MorphRecord& r = Record(1, 0);
    const int x = int(320.0f + r.stepX * 12800.0f), y = int(200.0f + r.stepY * 12800.0f);
    EXPECT_EQ(frame.at(x, y), tables::ShadeTable[banks::BackgroundImages[0][1]][1]);
    EXPECT_EQ(frame.Count(0), Pixels - 1);
    // Past the end every pixel waits at the point (the delay holds it there).
    VisitAll(30000);
    EXPECT_EQ(frame.Count(0), Pixels - 2);
    EXPECT_NE(frame.at(320, 200), 0);
}

TEST_F(Morph, DelaysHoldARecordAtItsEndBeforeItsSecondFlight) {
    struct Case { int delay; int32_t progress; std::vector<std::pair<int, int32_t>> visits; };  // phase, progress
    const Case cases[] = {
        // Delay 0: the first arrival switches to picture 1 at the start point.
        {0, 30000, {{1, 25600}, {1, 0}}},
        // Delay 5: waits at the end until the fifth visit takes it to the start point.
        {5, 30000, {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {1, 25600}, {1, 0}}},
        // Exactly at the end with a delay left, it is thrown far out and comes back from there.
        {2, 25600, {{0, 100000}, {0, 74400}, {0, 48800}, {0, 23200}, {1, 25600}}},
    };
    for (const Case& c : cases) {
        morph::Reset();
        InitPixelMorph(4, c.delay, 50);
        for (size_t visit = 0; visit < c.visits.size(); ++visit) {
            VisitAll(c.progress);
            EXPECT_EQ(Record(100, 100).phase, c.visits[visit].first) << "delay " << c.delay << " visit " << visit + 1;
            EXPECT_EQ(Record(100, 100).progress, c.visits[visit].second) << "delay " << c.delay << " visit " << visit + 1;
        }
    }
}

TEST_F(Morph, GlowBrightensAMovingPixelAndSettlesAtTwenty) {
    InitPixelMorph(5, 0, 40);
    int glowing = 0;
    for (int i = 0; i < Pixels; ++i) {
        ASSERT_LE(morph::PixelMorph[i].glow, 7);
        glowing += morph::PixelMorph[i].glow > 0;
    }
    EXPECT_GT(glowing, Pixels / 2);
    for (int n = 0; n < 30; ++n) VisitAll(100);
    for (int i = 0; i < Pixels; i += 997) ASSERT_EQ(morph::PixelMorph[i].glow, 20) << i;
}

TEST_F(Morph, PatternsAbove15ActAs15AndBelow0As0) {
    auto build = [](int pattern) {
        platform::random::Seed(99);
        InitPixelMorph(pattern, 3, 77);
        return std::vector<morph::MorphRecord>(morph::PixelMorph, morph::PixelMorph + Pixels);
    };
    const auto fifteen = build(15);
    for (int pattern : {16, 1000}) {
        const auto other = build(pattern);
        EXPECT_EQ(std::memcmp(other.data(), fifteen.data(), sizeof(morph::MorphRecord) * Pixels), 0) << pattern;
    }
    EXPECT_EQ(std::memcmp(build(-3).data(), build(0).data(), sizeof(morph::MorphRecord) * Pixels), 0);
    EXPECT_EQ(fifteen[0].ax, int(77 * std::cos(std::atan2(-240.0, -320.0)) + 320));
}

TEST_F(Morph, RebuildsInPlaceAndNeverStepsWithoutRecords) {
    EXPECT_FALSE(StepPixelMorph(-1, 0, 0, 0, 100, Pixels, 1, 0));
    EXPECT_EQ(morph::MorphIndex, 0);
    EXPECT_EQ(frame.Count(0), Pixels);

    InitPixelMorph(3, 0, 0);
    const morph::MorphRecord* block = morph::PixelMorph;
    for (int pattern = 0; pattern < 16; ++pattern) InitPixelMorph(pattern, pattern, pattern * 10);
    EXPECT_EQ(morph::PixelMorph, block);
    EXPECT_EQ(morph::MorphAllocations, 1);

    FreePixelMorph();
    EXPECT_EQ(morph::PixelMorph, nullptr);
    FreePixelMorph();  // twice is harmless
    EXPECT_FALSE(StepPixelMorph(-1, 0, 0, 0, 100, Pixels, 1, 0));
}

TEST_F(Morph, TheIndexStepsModuloThePictureWhateverTheStride) {
    InitPixelMorph(0, 0, 0);
    struct Case { int32_t count, step; int32_t want; };
    const Case cases[] = {{10, 3, 30}, {1, Pixels, 30}, {2, -1, 28}, {1, INT32_MIN, (28 + (INT32_MIN % Pixels) + Pixels) % Pixels},
                          {0, 5, (28 + (INT32_MIN % Pixels) + Pixels) % Pixels}};
    for (const Case& c : cases) {
        StepPixelMorph(-1, 0, 0, 0, 10, c.count, c.step, 0);
        EXPECT_EQ(morph::MorphIndex, c.want) << c.count << " x " << c.step;
    }
    // Lines that leave the frame are not plotted there.
    InitPixelMorph(7, 0, 255);
    for (int n = 0; n < 4; ++n) StepPixelMorph(-1, 0, 0, 0, 3000, Pixels, 7, 0);
    EXPECT_TRUE(frame.GuardsIntact());
}

TEST_F(Morph, RebuildsGiveTheRecordsOfThePlainComputationForEveryPatternAndSize) {
    // Every pattern at sizes from 0 to beyond the largest "Param" gives, from the same random
    // draws, the same records bit for bit, on the rebuild that first needs an angle table and on
    // every one after it.
    const int32_t sizes[] = {0, 1, 77, 255, 1020, -3};
    for (int32_t pattern = 0; pattern <= 16; ++pattern)
        for (int32_t size : sizes) {
            platform::random::Seed(uint32_t(pattern * 31 + size + 5));
            const std::vector<morph::MorphRecord> want = PlainRecords(pattern, pattern, size);
            platform::random::Seed(uint32_t(pattern * 31 + size + 5));
            InitPixelMorph(pattern, pattern, size);
            ASSERT_NE(morph::PixelMorph, nullptr);
            int firstWrong = -1;
            for (int n = 0; n < Pixels && firstWrong < 0; ++n)
                if (std::memcmp(&want[n], &morph::PixelMorph[n], sizeof(morph::MorphRecord)) != 0) firstWrong = n;
            EXPECT_EQ(firstWrong, -1) << "pattern " << pattern << " size " << size;
        }
}
