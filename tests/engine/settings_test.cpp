/*
 * Checks the settings file and effect presets. WriteSettings and ReadSettings store the
 * per-effect-number default rows, enable flags, number-to-effect map and reserve tables in
 * Data/SETTINGS.BIN at fixed offsets. Around that, the write copies the current slide's parameters
 * into the row of its effect number, and the read copies that row back into the slide.
 * WriteEffectPreset and ReadEffectPreset move one such row and its map entry to or from a preset
 * file. The fixture resets the global show and playback model to start-up state around each test,
 * and the helpers fill and snapshot parameter blocks for byte comparison.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/settings.h"
#include "engine/show.h"
#include "platform/files/files.h"
#include "stagefolder.h"

using Bytes = std::vector<uint8_t>;

namespace {

// A throwaway stage folder with a Data folder, and the show model as start-up leaves it.
struct Settings : ::testing::Test, StageFolder {
    Settings() {
        // SETTINGS.BIN is read from and written to this Data folder.
        Folder("Data");
        Fresh();
    }
    // Resets after each test too, since the show and playback model are global and would carry
    // into later tests.
    ~Settings() override {
        show::Reset();
        playback::Reset();
    }
    static void Fresh() {
        show::Reset();
        playback::Reset();
        // The map start-up leaves: effect number n plays effect n mod 27, so 30 plays 3.
        for (int n = 0; n < show::EffectNumberCount; ++n) show::EffectNumberMap[n] = n % 27;
        for (int s = 0; s < show::SlideCount; ++s) show::SlideEffect[s] = show::EmptySlide;
    }
    Bytes Read(const std::string& name) { return ReadBytes(name); }
    void Write(const std::string& name, const Bytes& bytes) { File(name, bytes); }
};

// Reads a host-order int32 at offset, or 0 when fewer than 4 bytes remain, so a check past the end
// of a short file fails by value instead of reading out of bounds.
int32_t Int32At(const Bytes& bytes, size_t offset) {
    int32_t value = 0;
    if (offset + 4 <= bytes.size()) std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

// The six Param fields of a slide, or of a defaults row, as one byte string.
Bytes SlideParams(int slide) {
    // Each Param row is 24 int32 values (96 bytes) and the sequence row 24 records of 100 bytes
    // (2400), giving 2880 bytes in the file's field order.
    Bytes b;
    auto add = [&](const void* p, size_t n) { b.insert(b.end(), (const uint8_t*)p, (const uint8_t*)p + n); };
    add(show::ParamValue[slide], 96);
    add(show::ParamSensor[slide], 96);
    add(show::ParamSpeed[slide], 96);
    add(show::ParamScale[slide], 96);
    add(show::ParamLink[slide], 96);
    add(show::ParamSequence[slide], 2400);
    return b;
}

// The same 2880-byte layout taken from a defaults row, so a row and a slide compare directly.
Bytes RowParams(int row) {
    Bytes b;
    auto add = [&](const void* p, size_t n) { b.insert(b.end(), (const uint8_t*)p, (const uint8_t*)p + n); };
    add(show::DefaultValue[row], 96);
    add(show::DefaultSensor[row], 96);
    add(show::DefaultSpeed[row], 96);
    add(show::DefaultScale[row], 96);
    add(show::DefaultLink[row], 96);
    add(show::DefaultSequence[row], 2400);
    return b;
}

// Fills every field of the slide from seed: value seed+p, sensor seed+100+p and so on, and each
// sequence record with the low byte of seed+p; seed 600 gives ParamValue[slide][23] = 623.
void FillSlide(int slide, int seed) {
    for (int p = 0; p < show::ParamCount; ++p) {
        show::ParamValue[slide][p] = seed + p;
        show::ParamSensor[slide][p] = seed + 100 + p;
        show::ParamSpeed[slide][p] = seed + 200 + p;
        show::ParamScale[slide][p] = seed + 300 + p;
        show::ParamLink[slide][p] = seed + 400 + p;
        std::memset(show::ParamSequence[slide][p], (seed + p) & 0xFF, show::SequenceBytes);
    }
}

// Like FillSlide for every default row, adding r*1000 so rows differ: with seed 2,
// DefaultLink[49][23] is 2 + 49000 + 423.
void FillRows(int seed) {
    for (int r = 0; r < show::DefaultRows; ++r) {
        for (int p = 0; p < show::ParamCount; ++p) {
            show::DefaultValue[r][p] = seed + r * 1000 + p;
            show::DefaultSensor[r][p] = seed + r * 1000 + 100 + p;
            show::DefaultSpeed[r][p] = seed + r * 1000 + 200 + p;
            show::DefaultScale[r][p] = seed + r * 1000 + 300 + p;
            show::DefaultLink[r][p] = seed + r * 1000 + 400 + p;
            std::memset(show::DefaultSequence[r][p], (seed + r + p) & 0xFF, show::SequenceBytes);
        }
    }
}

}  // namespace

TEST_F(Settings, FileHoldsEveryBlockAtItsOffset) {
    struct Case { const char* field; int32_t* target; size_t offset; };
    // The cases trace the layout. Five 50x24 int32 tables of 4800 bytes each start at 0, the
    // 120000 sequence bytes at 24000, 50 enable flags at 144000, two int32 at 144200, the map at
    // 144208, the reserve tables at 144408 and the reserve sequences at 168408.
    // DefaultValue[49][23], for example, lies at 49*96 + 23*4 = 4796.
    const Case cases[] = {
        {"DefaultValue[1][0]", &show::DefaultValue[1][0], 96},
        {"DefaultValue[49][23]", &show::DefaultValue[49][23], 4796},
        {"DefaultSensor[1][0]", &show::DefaultSensor[1][0], 4896},
        {"DefaultSpeed[1][0]", &show::DefaultSpeed[1][0], 9696},
        {"DefaultScale[1][0]", &show::DefaultScale[1][0], 14496},
        {"DefaultLink[49][23]", &show::DefaultLink[49][23], 23996},
        {"EffectEnabled[49]", &show::EffectEnabled[49], 144196},
        {"EffectNumberMap[0]", &show::EffectNumberMap[0], 144208},
        {"EffectNumberMap[49]", &show::EffectNumberMap[49], 144404},
        {"ReserveDefaultA[0][0]", &show::ReserveDefaultA[0][0], 144408},
        {"ReserveDefaultB[0][0]", &show::ReserveDefaultB[0][0], 149208},
        {"ReserveDefaultC[0][0]", &show::ReserveDefaultC[0][0], 154008},
        {"ReserveDefaultD[0][0]", &show::ReserveDefaultD[0][0], 158808},
        {"ReserveDefaultE[49][23]", &show::ReserveDefaultE[49][23], 168404},
    };
    for (const Case& c : cases) {
        Fresh();
        *c.target = 19;
        WriteSettings();
        const Bytes file = Read("Data/SETTINGS.BIN");
        // Every write gives the same full-length file, whatever the field values.
        ASSERT_EQ(file.size(), SettingsFileBytes) << c.field;
        EXPECT_EQ(Int32At(file, c.offset), 19) << c.field;
    }
    struct SequenceCase { const char* field; uint8_t* target; size_t offset; };
    const SequenceCase sequences[] = {
        {"DefaultSequence[1][0][0]", &show::DefaultSequence[1][0][0], 26400},
        {"DefaultSequence[49][23][99]", &show::DefaultSequence[49][23][99], 143999},
        {"ReserveDefaultSequence[0][0][0]", &show::ReserveDefaultSequence[0][0][0], 168408},
        {"ReserveDefaultSequence[49][23][99]", &show::ReserveDefaultSequence[49][23][99], 288407},
    };
    for (const SequenceCase& c : sequences) {
        Fresh();
        *c.target = 0xA7;
        // SettingsBytes builds the image in memory, with the same offsets as the written file.
        const Bytes file = SettingsBytes();
        ASSERT_EQ(file.size(), SettingsFileBytes);
        EXPECT_EQ(file[c.offset], 0xA7) << c.field;
    }
}

TEST_F(Settings, EnabledCountFollowsTheFlags) {
    struct Case { int firstEnabled; int lastEnabled; int want; };
    // {0,-1} enables nothing and gives 0; {10,12} enables 10, 11 and 12 and gives 3. The int32 at
    // 144200 counts enabled flags, and the one at 144204 stays 0.
    const Case cases[] = {{0, 26, 27}, {0, -1, 0}, {0, 49, 50}, {10, 12, 3}};
    for (const Case& c : cases) {
        Fresh();
        for (int n = 0; n < show::EffectNumberCount; ++n)
            show::EffectEnabled[n] = n >= c.firstEnabled && n <= c.lastEnabled ? 1 : 0;
        const Bytes file = SettingsBytes();
        EXPECT_EQ(Int32At(file, 144200), c.want);
        EXPECT_EQ(Int32At(file, 144204), 0);
    }
}

TEST_F(Settings, CopiesBetweenTheCurrentSlideAndTheRowOfItsEffectNumber) {
    // Effect number 49 and damaged numbers have no row: nothing is copied either way.
    struct Case { int number; int row; };
    // -1 is an empty slide and uses row 0, and numbers 0..48 use row number+1, so 8 uses row 9.
    // 49, 1000 and -7 have no row (-1), so every row must stay as it was.
    const Case cases[] = {{-1, 0}, {0, 1}, {8, 9}, {48, 49}, {49, -1}, {1000, -1}, {-7, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE("effect number " + std::to_string(c.number));
        Fresh();
        FillRows(5000);
        playback::CurrentSlide = 5;
        show::SlideEffect[5] = c.number;
        FillSlide(5, 70);
        std::vector<Bytes> rowsBefore;
        for (int r = 0; r < show::DefaultRows; ++r) rowsBefore.push_back(RowParams(r));

        // Slide 5 is current, so its parameters go into its row before the file is written.
        WriteSettings();
        ASSERT_EQ(Read("Data/SETTINGS.BIN").size(), SettingsFileBytes);  // written in every case
        for (int r = 0; r < show::DefaultRows; ++r)
            EXPECT_EQ(RowParams(r), r == c.row ? SlideParams(5) : rowsBefore[r]) << "row " << r;

        // Memory is scrambled, so the read passes only if it restores the rows from the file and
        // then copies the row into the current slide; slide 6, not current, must not change.
        FillRows(9000);
        FillSlide(5, 30);
        FillSlide(6, 40);
        const Bytes slide5 = SlideParams(5);
        const Bytes slide6 = SlideParams(6);
        ReadSettings();
        EXPECT_EQ(SlideParams(5), c.row >= 0 ? RowParams(c.row) : slide5);
        if (c.row >= 0) {
            EXPECT_EQ(show::ParamValue[5][0], 70);  // the row as written from the slide
        }
        EXPECT_EQ(SlideParams(6), slide6);
    }
}

TEST_F(Settings, ReadRestoresEveryTableAndMendsTheMap) {
    Fresh();
    FillRows(100);
    for (int n = 0; n < show::EffectNumberCount; ++n) {
        show::EffectEnabled[n] = 0;
        // A map unlike the start-up one, so entry 4 reading 22 rather than 4 after the read shows
        // it came from the file.
        show::EffectNumberMap[n] = 26 - n % 27;
    }
    show::ReserveDefaultC[7][7] = -77;
    show::ReserveDefaultSequence[49][0][5] = 3;
    Bytes file = SettingsBytes();
    // Map entries outside 0..26 become their own number modulo 27.
    const int32_t hostile[][2] = {{3, 27}, {30, -1}, {49, 1000}};
    // Patches map entries 3, 30 and 49 (at 144208 + 4n) with 27, -1 and 1000, all outside 0..26;
    // the reader turns each into n mod 27, giving 3, 3 and 22.
    for (const auto& e : hostile) std::memcpy(&file[144208 + 4 * e[0]], &e[1], 4);
    Write("Data/SETTINGS.BIN", file);
    // The image of the unpatched model, against which the re-read model is compared everywhere
    // except the three patched entries.
    const Bytes written = SettingsBytes();

    Fresh();
    ReadSettings();
    EXPECT_EQ(show::ReserveDefaultC[7][7], -77);
    EXPECT_EQ(show::ReserveDefaultSequence[49][0][5], 3);
    EXPECT_EQ(show::EffectEnabled[0], 0);
    EXPECT_EQ(show::EffectNumberMap[3], 3);
    EXPECT_EQ(show::EffectNumberMap[30], 3);
    EXPECT_EQ(show::EffectNumberMap[49], 22);
    EXPECT_EQ(show::EffectNumberMap[4], 22);
    file = SettingsBytes();
    // Puts the original entries back over the mended ones, so the comparison covers only the rest
    // of the file.
    for (const int n : {3, 30, 49}) std::memcpy(&file[144208 + 4 * n], &written[144208 + 4 * n], 4);
    EXPECT_EQ(file, written);
}

TEST_F(Settings, MissingOrShortFilesKeepWhatTheyDoNotHold) {
    Fresh();
    FillRows(1);
    show::EffectNumberMap[2] = 9;
    FillSlide(0, 3);
    const Bytes before = SettingsBytes();
    const Bytes slide = SlideParams(0);
    ReadSettings();  // no file
    // With no file, neither the tables nor the current slide change; the slide is not filled from
    // its row.
    EXPECT_EQ(SettingsBytes(), before);
    EXPECT_EQ(SlideParams(0), slide);

    // A file that ends inside the sequences: the int32 tables and the first records come from it,
    // the empty slide takes row 0, and the flags, map and reserve tables stay.
    Fresh();
    FillRows(2);
    show::EffectNumberMap[2] = 5;
    const Bytes other = SettingsBytes();
    // The first 100000 bytes hold all int32 default tables (0..23999) and sequence rows 0..30
    // whole with part of 31; DefaultSequence[49][23] at 143900 lies past the cut.
    Write("Data/SETTINGS.BIN", Bytes(other.begin(), other.begin() + 100000));
    Fresh();
    FillRows(1);
    show::EffectNumberMap[2] = 9;
    ReadSettings();
    EXPECT_EQ(show::DefaultLink[49][23], 2 + 49 * 1000 + 423);
    EXPECT_EQ(show::DefaultSequence[0][0][0], 2);
    // Past the cut, so still the FillRows(1) value 1 + 49 + 23.
    EXPECT_EQ(show::DefaultSequence[49][23][0], 1 + 49 + 23);
    EXPECT_EQ(SlideParams(0), RowParams(0));
    // The map starts at 144208, past the cut, so the entry set after the reset stays.
    EXPECT_EQ(show::EffectNumberMap[2], 9);
}

TEST_F(Settings, PresetHoldsOneEffectNumbersParameters) {
    Fresh();
    playback::CurrentSlide = 2;
    show::SlideEffect[2] = 3;
    show::EffectNumberMap[3] = 12;
    FillSlide(2, 600);
    // Slide 2 has effect number 3, so row 4 and map entry 3 (effect 12) go into the preset.
    WriteEffectPreset("MyPreset.vfx");
    const Bytes file = Read("MyPreset.vfx");
    ASSERT_EQ(file.size(), EffectPresetFileBytes);
    struct Case { size_t offset; int32_t want; };
    // The cases trace the preset's layout. Offset 0 holds int32 0 and offset 4 the mapped effect
    // 12. The 24 values follow at 8..100 (600..623), then sensors from 104, speeds from 200,
    // scales from 296 and links from 392 to 484, with the 2400 sequence bytes from 488.
    const Case cases[] = {{0, 0}, {4, 12}, {8, 600}, {100, 623}, {104, 700}, {200, 800}, {296, 900}, {392, 1000},
                          {484, 1023}};
    for (const Case& c : cases) EXPECT_EQ(Int32At(file, c.offset), c.want) << c.offset;
    EXPECT_EQ(file[488], 600 & 0xFF);
    EXPECT_EQ(file[488 + 2399], (600 + 23) & 0xFF);
    EXPECT_EQ(RowParams(4), SlideParams(2));  // saving also sets the in-memory defaults row
    // Saving a preset changes memory and the preset file only; the settings file is not written.
    EXPECT_FALSE(Exists("Data/SETTINGS.BIN"));

    // Loaded into a slide with effect number 8: number 8 now plays effect 12, row 9 and the
    // slide hold the preset.
    playback::CurrentSlide = 40;
    show::SlideEffect[40] = 8;
    FillSlide(40, 1);
    // The name differs in case from the file written and still finds it.
    ReadEffectPreset("mypreset.VFX");
    EXPECT_EQ(show::EffectNumberMap[8], 12);
    EXPECT_EQ(RowParams(9), RowParams(4));
    EXPECT_EQ(SlideParams(40), RowParams(4));
}

TEST_F(Settings, PresetIdsOutsideTheCatalogueAndShortPresets) {
    struct Case { const char* what; Bytes contents; int32_t wantMap; };
    // A full-size preset whose effect id at offset 4 is 40 and whose first value's low byte is 99.
    Bytes id40(EffectPresetFileBytes, 0);
    id40[4] = 40;
    id40[8] = 99;
    // Slide 0 has effect number 35, so row 36 and map entry 35 are in play. An id outside 0..26,
    // or a file too short to hold one (six bytes, empty), sets the entry to 35 mod 27 = 8, while
    // the 12-byte file with id 26 sets 26. DefaultValue[36][0] takes 99 only when its bytes 8..11
    // are all present.
    const Case cases[] = {
        {"id 40", id40, 35 % 27},
        {"six bytes", Bytes(id40.begin(), id40.begin() + 6), 35 % 27},
        {"empty", Bytes{}, 35 % 27},
        {"id 26", [] { Bytes b(12, 0); b[4] = 26; b[8] = 99; return b; }(), 26},
    };
    for (const Case& c : cases) {
        Fresh();
        playback::CurrentSlide = 0;
        show::SlideEffect[0] = 35;
        show::EffectNumberMap[35] = 1;
        FillRows(7);
        Write("p.vfx", c.contents);
        ReadEffectPreset("p.vfx");
        EXPECT_EQ(show::EffectNumberMap[35], c.wantMap) << c.what;
        EXPECT_EQ(show::DefaultValue[36][0], c.contents.size() >= 12 ? 99 : 7 + 36000) << c.what;
        EXPECT_EQ(SlideParams(0), RowParams(36)) << c.what;  // copied even from a short file
    }
}

TEST_F(Settings, PresetsDoNothingWithoutARow) {
    // Empty slides, effect number 49 and damaged numbers: no file, no change.
    for (int number : {-1, 49, 50, -2}) {
        SCOPED_TRACE("effect number " + std::to_string(number));
        Fresh();
        FillRows(3);
        playback::CurrentSlide = 7;
        show::SlideEffect[7] = number;
        FillSlide(7, 11);
        const Bytes settings = SettingsBytes();
        const Bytes slide = SlideParams(7);
        WriteEffectPreset("none.vfx");
        EXPECT_FALSE(Exists("none.vfx"));

        // A full-size preset of bytes 1, which would change the row and the slide if it were read.
        Bytes preset(EffectPresetFileBytes, 1);
        Write("some.vfx", preset);
        ReadEffectPreset("some.vfx");
        EXPECT_EQ(SettingsBytes(), settings);
        EXPECT_EQ(SlideParams(7), slide);
    }
    // A current slide out of its range reads and writes nothing either.
    Fresh();
    // 64 lies past slide 63, the last slide, so there is no current slide to take a row from.
    playback::CurrentSlide = 64;
    WriteEffectPreset("none.vfx");
    ReadEffectPreset("some.vfx");
    WriteSettings();
    ReadSettings();
    EXPECT_FALSE(Exists("none.vfx"));
}
