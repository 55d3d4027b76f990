#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/settings.h"
#include "engine/show.h"
#include "engine/showbytes.h"
#include "engine/showfiles.h"
#include "engine/textline.h"
#include "harness.h"
#include "platform/files/files.h"
#include "program/mainloop.h"
#include "program/startup.h"
#include "stagefolder.h"

using Bytes = std::vector<uint8_t>;

namespace {

// A throwaway stage folder with a Data folder, and the show model as start-up leaves it when
// there are no data files.
struct ShowFiles : ::testing::Test, StageFolder {
    ShowFiles() {
        Folder("Data");
        FreshShow();
    }
    ~ShowFiles() override {
        show::Reset();
        playback::Reset();
    }
    static void FreshShow() {
        show::Reset();
        playback::Reset();
        for (int n = 0; n < show::EffectNumberCount; ++n) show::EffectNumberMap[n] = n % 27;
        ResetAllTextPages();
        for (int s = 0; s < show::SlideCount; ++s) show::SlideEffect[s] = show::EmptySlide;
    }
    Bytes Read(const std::string& name) { return ReadBytes(name); }
    void ClearData() const {
        for (const std::string& name : platform::files::FindEntries("Data", "*"))
            ::unlink((root + "/Data/" + name).c_str());
    }
    // An empty Data folder but for a working show of another version, the fresh show's bytes
    // with version 19: returned.
    Bytes OtherVersionShow() {
        ClearData();
        FreshShow();
        Bytes version19 = PatternBytes();
        version19[0] = 19;
        Write("Data/PREF.BIN", version19);
        return version19;
    }
    void Write(const std::string& name, const Bytes& bytes) { File(name, bytes); }
};

int32_t Int32At(const Bytes& bytes, size_t offset) {
    int32_t value = 0;
    if (offset + 4 <= bytes.size()) std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

void SetName(show::Name& field, const std::string& text) {
    std::memset(field, 0, show::NameBytes);
    std::memcpy(field, text.data(), text.size());
}

void Fill(void* target, size_t size, uint32_t seed) {
    uint8_t* p = static_cast<uint8_t*>(target);
    for (size_t i = 0; i < size; ++i) p[i] = static_cast<uint8_t>((seed + i) * 2654435761u >> 24);
}

// A show with something in every block: names (one of 254 characters), effect numbers, durations,
// colours, parameters and reserve parameters of every row, a few sequences, texts on lines 0..9,
// a permuted map, and a clipboard with its own names, sequences and texts.
void FillRichShow() {
    SetName(show::SlideTextureNames[0][0], "Images\\face.jpg");
    SetName(show::SlideBackgroundNames[7][3], "Background\\sky.jpg");
    SetName(show::SlideLightNames[2][15], "L");
    SetName(show::SlideBumpNames[2][0], "Bump\\b.vf");
    SetName(show::SlideRawNames[63][0], "Raw\\r.vf");
    SetName(show::SlideTextureMovieNames[30][15], "CAMERA");
    SetName(show::SlideBackgroundMovieNames[1][1], "AnimBack\\m.avi");
    SetName(show::SlideObjectNames[63][1], std::string(254, 'o'));
    SetName(show::SlideTextureNames[show::ClipboardSlide][0], "clipboard name");
    for (int s = 0; s < show::SlideCount; ++s) {
        show::SlideEffect[s] = s % 51 - 1;
        show::SlideDuration[s] = s * 17 - 100;
    }
    Fill(show::SlideColors, sizeof show::SlideColors, 1);
    Fill(show::ParamValue, sizeof show::ParamValue, 2);
    Fill(show::ParamSensor, sizeof show::ParamSensor, 3);
    Fill(show::ParamSpeed, sizeof show::ParamSpeed, 4);
    Fill(show::ParamScale, sizeof show::ParamScale, 5);
    Fill(show::ParamLink, sizeof show::ParamLink, 6);
    Fill(show::ReserveParamA, sizeof show::ReserveParamA, 7);
    Fill(show::ReserveParamB, sizeof show::ReserveParamB, 8);
    Fill(show::ReserveParamC, sizeof show::ReserveParamC, 9);
    Fill(show::ReserveParamD, sizeof show::ReserveParamD, 10);
    Fill(show::ReserveParamE, sizeof show::ReserveParamE, 11);
    show::ParamSequence[3][4][82] = 9;  // a single set byte stores the whole record
    Fill(show::ParamSequence[10][0], show::SequenceBytes, 12);
    show::ReserveSequence[63][23][99] = 1;
    Fill(show::ParamSequence[show::ClipboardSlide][5], show::SequenceBytes, 13);
    std::strcpy(show::SlideTexts[1][0].Text, "Hello");
    show::SlideTexts[1][0].Color[1] = 12;
    show::SlideTexts[1][0].Mode = 15;
    show::SlideTexts[1][1].Color[0] = 3;  // no text: its settings are not stored
    show::SlideTexts[1][1].Mode = 5;
    Fill(&show::SlideTexts[2][9], sizeof(TextLine), 14);
    show::SlideTexts[2][9].Text[0] = 'x';
    std::strcpy(show::SlideTexts[63][7].Text, "last");
    std::strcpy(show::SlideTexts[show::ClipboardSlide][0].Text, "clipboard text");
    for (int n = 0; n < show::EffectNumberCount; ++n) show::EffectNumberMap[n] = (n * 7 + 3) % 27;
    show::ClipboardEffect = 12;
    show::ClipboardDuration = 345;
}

// The byte ranges of the show that each block of the pattern file fills, for comparing the show
// block by block.
struct Region { void* data; size_t size; };
struct Block {
    const char* name;
    std::vector<Region> regions;
    size_t fileBytes;  // the block's length in a file written from the current show
};

size_t NameBlockBytes() {
    size_t n = 0;
    auto add = [&](auto& table) {
        for (int s = 0; s < show::SlideCount; ++s)
            for (const show::Name& name : table[s]) n += 1 + strnlen(name, 254);
    };
    add(show::SlideTextureNames), add(show::SlideBackgroundNames), add(show::SlideLightNames);
    add(show::SlideBumpNames), add(show::SlideRawNames), add(show::SlideTextureMovieNames);
    add(show::SlideBackgroundMovieNames), add(show::SlideObjectNames);
    return n;
}

size_t SequenceBlockBytes(const show::Sequence (&sequences)[show::SlideRows][show::ParamCount]) {
    static const show::Sequence Empty = {};
    size_t n = 0;
    for (int s = 0; s < show::SlideCount; ++s)
        for (const show::Sequence& record : sequences[s]) n += std::memcmp(record, Empty, sizeof Empty) ? 101 : 1;
    return n;
}

size_t TextBlockBytes() {
    size_t n = 0;
    for (int s = 0; s < show::SlideCount; ++s)
        for (const TextLine& line : show::SlideTexts[s]) n += line.Text[0] ? 1 + sizeof(TextLine) : 1;
    return n;
}

template <typename T>
Region R(T& array) {
    return {&array, sizeof array};
}

std::vector<Block> PatternBlocks() {
    return {
        {"version", {}, 4},
        {"names",
         {R(show::SlideTextureNames), R(show::SlideBackgroundNames), R(show::SlideLightNames),
          R(show::SlideBumpNames), R(show::SlideRawNames), R(show::SlideTextureMovieNames),
          R(show::SlideBackgroundMovieNames), R(show::SlideObjectNames)},
         NameBlockBytes()},
        {"effects", {R(show::SlideEffect)}, 256},
        {"durations", {R(show::SlideDuration)}, 256},
        {"colours", {R(show::SlideColors)}, 1040},
        {"values", {R(show::ParamValue)}, 6240},
        {"sequences", {R(show::ParamSequence)}, SequenceBlockBytes(show::ParamSequence)},
        {"sensors", {R(show::ParamSensor)}, 6240},
        {"speeds", {R(show::ParamSpeed)}, 6240},
        {"scales", {R(show::ParamScale)}, 6240},
        {"links", {R(show::ParamLink)}, 6240},
        {"texts", {R(show::SlideTexts)}, TextBlockBytes()},
        {"map", {R(show::EffectNumberMap)}, 200},
        {"reserve A", {R(show::ReserveParamA)}, 6240},
        {"reserve sequences", {R(show::ReserveSequence)}, SequenceBlockBytes(show::ReserveSequence)},
        {"reserve B", {R(show::ReserveParamB)}, 6240},
        {"reserve C", {R(show::ReserveParamC)}, 6240},
        {"reserve D", {R(show::ReserveParamD)}, 6240},
        {"reserve E", {R(show::ReserveParamE)}, 6240},
    };
}

// The show's bytes, block by block, and back.
using Snapshot = std::vector<Bytes>;

Snapshot Capture(const std::vector<Block>& blocks) {
    Snapshot snapshot;
    for (const Block& block : blocks) {
        Bytes bytes;
        for (const Region& r : block.regions) {
            const uint8_t* p = static_cast<const uint8_t*>(r.data);
            bytes.insert(bytes.end(), p, p + r.size);
        }
        snapshot.push_back(std::move(bytes));
    }
    return snapshot;
}

void Restore(const std::vector<Block>& blocks, const Snapshot& snapshot) {
    for (size_t b = 0; b < blocks.size(); ++b) {
        size_t at = 0;
        for (const Region& r : blocks[b].regions) {
            std::memcpy(r.data, snapshot[b].data() + at, r.size);
            at += r.size;
        }
    }
}

// Every field of a text line set to a value the reader must bound at use.
TextLine HostileLine() {
    TextLine line;
    std::memset(&line, 0xEE, sizeof line);
    std::memset(line.Text, 'A', sizeof line.Text);  // no terminator
    std::memset(line.FontName, 'F', sizeof line.FontName);
    line.Mode = 99;
    line.FontSlot = -7;
    line.Boundary = INT32_MIN;
    line.Speed = std::numeric_limits<float>::quiet_NaN();
    line.SpaceW = 1e30f;
    line.SpaceH = -std::numeric_limits<float>::infinity();
    line.FontHeight = -32768;
    line.StartX = INT32_MIN;
    line.EndX = INT32_MAX;
    return line;
}

}  // namespace

TEST_F(ShowFiles, FreshShowGivesTheSmallestFile) {
    WritePattern("Data\\PREF.BIN");
    const Bytes file = Read("Data/PREF.BIN");
    ASSERT_EQ(file.size(), SmallestPatternBytes);
    EXPECT_EQ(file, PatternBytes());
    EXPECT_EQ(Int32At(file, 0), 18);
    for (size_t i = 4; i < 4868; ++i) ASSERT_EQ(file[i], 0) << "name length at " << i;
    for (size_t i = 4868; i < 5124; ++i) ASSERT_EQ(file[i], 0xFF) << "empty slide at " << i;
    for (size_t i = 39156; i < 39796; ++i) ASSERT_EQ(file[i], '*') << "text marker at " << i;
    for (int n = 0; n < 50; ++n) EXPECT_EQ(Int32At(file, 39796 + 4 * n), n % 27) << "map entry " << n;
    for (size_t i = 12660; i < 14196; ++i) ASSERT_EQ(file[i], 0) << "sequence presence at " << i;
    for (size_t i = 46236; i < 47772; ++i) ASSERT_EQ(file[i], 0) << "reserve sequence presence at " << i;

    // Reading it back over a different show restores every stored value. (Lines 8 and 9 keep
    // their text when the file has none for them, so the other show has none there either.)
    FillRichShow();
    show::SlideTexts[2][9].Text[0] = '\0';
    ReadPattern("Data\\PREF.BIN");
    EXPECT_EQ(PatternBytes(), file);
}

TEST_F(ShowFiles, EveryBlockLiesAtItsOffset) {
    // One field set in a fresh show; its int32 lies at the offset; the file keeps its size.
    struct Case { const char* field; int32_t* target; size_t offset; };
    const Case cases[] = {
        {"SlideEffect[0]", &show::SlideEffect[0], 4868},
        {"SlideEffect[63]", &show::SlideEffect[63], 5120},
        {"SlideDuration[0]", &show::SlideDuration[0], 5124},
        {"SlideDuration[63]", &show::SlideDuration[63], 5376},
        {"ParamValue[0][0]", &show::ParamValue[0][0], 6420},
        {"ParamValue[64][23]", &show::ParamValue[64][23], 12656},
        {"ParamSensor[0][0]", &show::ParamSensor[0][0], 14196},
        {"ParamSpeed[0][0]", &show::ParamSpeed[0][0], 20436},
        {"ParamScale[0][0]", &show::ParamScale[0][0], 26676},
        {"ParamLink[0][0]", &show::ParamLink[0][0], 32916},
        {"ParamLink[64][23]", &show::ParamLink[64][23], 39152},
        {"EffectNumberMap[49]", &show::EffectNumberMap[49], 39992},
        {"ReserveParamA[0][0]", &show::ReserveParamA[0][0], 39996},
        {"ReserveParamA[64][23]", &show::ReserveParamA[64][23], 46232},
        {"ReserveParamB[0][0]", &show::ReserveParamB[0][0], 47772},
        {"ReserveParamC[0][0]", &show::ReserveParamC[0][0], 54012},
        {"ReserveParamD[0][0]", &show::ReserveParamD[0][0], 60252},
        {"ReserveParamE[0][0]", &show::ReserveParamE[0][0], 66492},
        {"ReserveParamE[64][23]", &show::ReserveParamE[64][23], 72728},
    };
    for (const Case& c : cases) {
        FreshShow();
        *c.target = 26;
        const Bytes file = PatternBytes();
        EXPECT_EQ(file.size(), SmallestPatternBytes) << c.field;
        EXPECT_EQ(Int32At(file, c.offset), 26) << c.field;
    }
    FreshShow();
    show::SlideColors[64][7] = 0xBEEF;
    EXPECT_EQ(PatternBytes()[6418], 0xEF);
    EXPECT_EQ(PatternBytes()[6419], 0xBE);
}

TEST_F(ShowFiles, NamesSequencesAndTextsGrowTheFileWhereTheyLie) {
    // A three-character name: its length byte at the offset, then the characters. Light maps come
    // before bump maps.
    struct NameCase { const char* table; show::Name* field; size_t offset; };
    const NameCase names[] = {
        {"texture 0/0", &show::SlideTextureNames[0][0], 4},
        {"texture 63/15", &show::SlideTextureNames[63][15], 1027},
        {"background 0/0", &show::SlideBackgroundNames[0][0], 1028},
        {"light 0/0", &show::SlideLightNames[0][0], 1284},
        {"bump 0/0", &show::SlideBumpNames[0][0], 2308},
        {"raw 0/0", &show::SlideRawNames[0][0], 3332},
        {"texture movie 0/0", &show::SlideTextureMovieNames[0][0], 3588},
        {"background movie 0/0", &show::SlideBackgroundMovieNames[0][0], 4612},
        {"object 0/0", &show::SlideObjectNames[0][0], 4740},
        {"object 63/1", &show::SlideObjectNames[63][1], 4867},
    };
    for (const NameCase& c : names) {
        FreshShow();
        SetName(*c.field, "abc");
        const Bytes file = PatternBytes();
        EXPECT_EQ(file.size(), SmallestPatternBytes + 3) << c.table;
        EXPECT_EQ(file[c.offset], 3) << c.table;
        EXPECT_EQ(std::string(file.begin() + c.offset + 1, file.begin() + c.offset + 4), "abc") << c.table;
        EXPECT_EQ(Int32At(file, 4868 + 3), -1) << c.table;  // the effects follow, shifted by the name
    }

    FreshShow();
    show::ParamSequence[0][0][99] = 1;
    show::ReserveSequence[63][23][0] = 7;
    Bytes file = PatternBytes();
    ASSERT_EQ(file.size(), SmallestPatternBytes + 200);
    EXPECT_EQ(file[12660], 1);
    EXPECT_EQ(file[12661 + 99], 1);
    EXPECT_EQ(file[12761], 0);                // the next record: not stored
    EXPECT_EQ(file[46236 + 100 + 1535], 1);   // the last reserve record, after the first record's 100 bytes
    EXPECT_EQ(file[46236 + 100 + 1536], 7);

    FreshShow();
    std::strcpy(show::SlideTexts[0][0].Text, "A");
    std::strcpy(show::SlideTexts[63][9].Text, "Z");
    file = PatternBytes();
    ASSERT_EQ(file.size(), SmallestPatternBytes + 2 * sizeof(TextLine));
    EXPECT_EQ(file[39156], '!');
    EXPECT_EQ(std::memcmp(file.data() + 39157, &show::SlideTexts[0][0], sizeof(TextLine)), 0);
    EXPECT_EQ(file[39157 + 1164], '*');
    EXPECT_EQ(file[39156 + 1164 + 639], '!');
}

TEST_F(ShowFiles, RichShowSurvivesARoundTrip) {
    FillRichShow();
    const TextLine emptyButEdited = show::SlideTexts[1][1];
    WritePattern("Data\\show.ptr");
    const Bytes file = Read("Data/show.ptr");
    ASSERT_EQ(file, PatternBytes());
    EXPECT_EQ(file.size(), SmallestPatternBytes + (15 + 18 + 1 + 9 + 8 + 6 + 14 + 254) + 3 * 100 +
                               3 * sizeof(TextLine));

    // Over a show that differs everywhere, with lines 8 and 9 of slide 0 holding settings but no text.
    const std::vector<Block> blocks = PatternBlocks();
    for (const Block& block : blocks)
        for (const Region& r : block.regions) Fill(r.data, r.size, 99);
    for (int s = 0; s < show::SlideRows; ++s)
        for (TextLine& line : show::SlideTexts[s]) line.Text[0] = '\0';
    for (int n = 0; n < show::EffectNumberCount; ++n) show::EffectNumberMap[n] = 26 - n % 27;
    show::SlideTexts[0][8].Color[2] = 77;
    show::ClipboardEffect = 3;
    show::ClipboardDuration = 4;
    const Snapshot before = Capture(blocks);

    ReadPattern("Data\\show.ptr");
    EXPECT_EQ(PatternBytes(), file);
    EXPECT_EQ(std::string(show::SlideObjectNames[63][1]), std::string(254, 'o'));
    EXPECT_EQ(show::ParamSequence[3][4][82], 9);
    EXPECT_EQ(show::SlideEffect[50], 49);
    EXPECT_STREQ(show::SlideTexts[1][0].Text, "Hello");
    EXPECT_EQ(show::SlideTexts[1][0].Mode, 15);
    // The line without text comes back with its defaults, not its edited settings.
    EXPECT_EQ(emptyButEdited.Mode, 5);
    EXPECT_EQ(show::SlideTexts[1][1].Mode, 0);
    EXPECT_EQ(show::SlideTexts[1][1].Color[0], 255);
    // Lines 8 and 9 without text in the file keep what they held.
    EXPECT_EQ(show::SlideTexts[0][8].Color[2], 77);

    // The clipboard's colours and parameters come from the file; its names, sequences, texts,
    // effect and duration stay as they were.
    const Snapshot after = Capture(blocks);
    auto clipboardBytes = [](const Snapshot& s, size_t block, size_t rowBytes, size_t offset) {
        return Bytes(s[block].begin() + offset + 64 * rowBytes, s[block].begin() + offset + 65 * rowBytes);
    };
    EXPECT_EQ(clipboardBytes(after, 1, 16 * 255, 0), clipboardBytes(before, 1, 16 * 255, 0)) << "texture names";
    EXPECT_EQ(clipboardBytes(after, 6, 2400, 0), clipboardBytes(before, 6, 2400, 0)) << "sequences";
    EXPECT_EQ(clipboardBytes(after, 11, 11640, 0), clipboardBytes(before, 11, 11640, 0)) << "texts";
    EXPECT_NE(clipboardBytes(after, 4, 16, 0), clipboardBytes(before, 4, 16, 0)) << "colours";
    EXPECT_NE(clipboardBytes(after, 5, 96, 0), clipboardBytes(before, 5, 96, 0)) << "values";
    EXPECT_EQ(show::ClipboardEffect, 3);
    EXPECT_EQ(show::ClipboardDuration, 4);
}

TEST_F(ShowFiles, ShortFilesFillTheBlocksTheyHoldAndLeaveTheRest) {
    // File A: the rich show. Show B: different values everywhere, a valid map of its own.
    FillRichShow();
    const std::vector<Block> blocks = PatternBlocks();
    const Bytes file = PatternBytes();
    std::vector<size_t> starts;
    size_t at = 0;
    for (const Block& block : blocks) {
        starts.push_back(at);
        at += block.fileBytes;
    }
    ASSERT_EQ(at, file.size());

    for (const Block& block : blocks)
        for (const Region& r : block.regions) Fill(r.data, r.size, 55);
    for (int s = 0; s < show::SlideRows; ++s)
        for (TextLine& line : show::SlideTexts[s]) line.Text[0] = s % 2 ? 'b' : '\0';
    for (int n = 0; n < show::EffectNumberCount; ++n) show::EffectNumberMap[n] = (n + 5) % 27;
    const Snapshot showB = Capture(blocks);

    // What the whole file gives, and what a file that ends after the version gives (texts reset,
    // slides empty, names and sequences cleared, the rest of B).
    ReadPatternBytes(file.data(), file.size());
    const Snapshot full = Capture(blocks);
    Restore(blocks, showB);
    ReadPatternBytes(file.data(), 4);
    const Snapshot nothingRead = Capture(blocks);
    EXPECT_EQ(show::SlideTextureNames[0][0][0], 0);
    EXPECT_EQ(show::SlideEffect[5], -1);
    const show::Sequence cleared = {};
    EXPECT_EQ(std::memcmp(show::ParamSequence[10][0], cleared, sizeof cleared), 0);
    EXPECT_NE(std::memcmp(show::ParamSequence[64][0], cleared, sizeof cleared), 0);  // the clipboard's: kept
    EXPECT_EQ(show::SlideTexts[1][0].Text[0], 0);
    EXPECT_EQ(show::SlideTexts[1][0].Mode, 0);
    EXPECT_EQ(nothingRead[3], showB[3]);  // durations

    std::vector<size_t> cuts;
    for (size_t start : starts) {
        for (size_t cut : {start, start + 1, start + 3}) cuts.push_back(cut);
    }
    cuts.push_back(file.size() - 1);
    cuts.push_back(file.size());
    for (size_t cut : cuts) {
        if (cut < 4) continue;  // no version: see FailedLoadsKeepTheShow
        Restore(blocks, showB);
        ReadPatternBytes(file.data(), cut);
        const Snapshot got = Capture(blocks);
        for (size_t b = 1; b < blocks.size(); ++b) {
            const size_t end = starts[b] + blocks[b].fileBytes;
            if (end <= cut) {
                EXPECT_EQ(got[b], full[b]) << blocks[b].name << " should be read from a file cut at " << cut;
            } else if (starts[b] >= cut) {
                EXPECT_EQ(got[b], nothingRead[b]) << blocks[b].name << " lies past a cut at " << cut;
            }
        }
    }
}

TEST_F(ShowFiles, FailedLoadsKeepTheShow) {
    // The show in memory: an edited text line, a slide and a permuted map.
    auto edit = [] {
        FreshShow();
        std::strcpy(show::SlideTexts[4][2].Text, "keep me");
        show::SlideEffect[5] = 3;
        show::EffectNumberMap[3] = 20;
    };
    struct Case { const char* what; const char* contents; size_t size; bool mapReset; };
    const Case cases[] = {
        {"missing file", nullptr, 0, false},
        {"empty file", "", 0, true},
        {"two bytes", "\x12\x00", 2, true},
        {"version 17", "\x11\x00\x00\x00", 4, true},
        {"version 18 big-endian", "\x00\x00\x00\x12", 4, true},
    };
    for (const Case& c : cases) {
        edit();
        ::unlink((root + "/Data/load.ptr").c_str());
        if (c.contents) Write("Data/load.ptr", Bytes(c.contents, c.contents + c.size));
        ReadPattern("Data\\load.ptr");
        EXPECT_STREQ(show::SlideTexts[4][2].Text, "keep me") << c.what;
        EXPECT_EQ(show::SlideEffect[5], 3) << c.what;
        EXPECT_EQ(show::EffectNumberMap[3], c.mapReset ? 3 : 20) << c.what;
    }
    // A folder in place of the file counts as missing.
    edit();
    ::mkdir((root + "/Data/folder.ptr").c_str(), 0755);
    ReadPattern("Data\\folder.ptr");
    EXPECT_EQ(show::EffectNumberMap[3], 20);
}

TEST_F(ShowFiles, WriteProtectedPatternLoads) {
    FreshShow();
    show::SlideEffect[9] = 12;
    WritePattern("Data\\locked.ptr");
    ::chmod((root + "/Data/locked.ptr").c_str(), 0444);
    FreshShow();
    ReadPattern("data\\LOCKED.PTR");
    EXPECT_EQ(show::SlideEffect[9], 12);
}

// Saved by a user other than root, whom the protection does not stop, in a folder that would take
// the file's replacement.
TEST_F(ShowFiles, WriteProtectedPatternIsNotReplaced) {
    Write("Data/locked.ptr", Bytes{1, 2, 3});
    ::chmod((root + "/Data/locked.ptr").c_str(), 0444);
    ::chmod(root.c_str(), 0755);
    ::chmod((root + "/Data").c_str(), 0777);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
        ::_exit(WritePattern("Data\\locked.ptr") ? 1 : 0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(Read("Data/locked.ptr"), (Bytes{1, 2, 3}));
}

TEST_F(ShowFiles, FailedWriteKeepsTheOldFile) {
    FreshShow();
    WritePattern("Data\\PREF.BIN");
    const Bytes old = Read("Data/PREF.BIN");
    ASSERT_EQ(old.size(), SmallestPatternBytes);

    // The new show is larger than the file size limit: the write fails part way.
    FillRichShow();
    rlimit saved;
    ::getrlimit(RLIMIT_FSIZE, &saved);
    auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = 50000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    WritePattern("Data\\PREF.BIN");
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(Read("Data/PREF.BIN"), old);
    EXPECT_EQ(platform::files::FindEntries("Data", "PREF.BIN.tmp*"), std::vector<std::string>{});
    // The failure is reported with the file and the reason.
    testing::internal::CaptureStderr();
    ::setrlimit(RLIMIT_FSIZE, &limited);
    std::signal(SIGXFSZ, SIG_IGN);
    WritePattern("Data\\PREF.BIN");
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    const std::string report = testing::internal::GetCapturedStderr();
    EXPECT_NE(report.find("Could not save " + root + "/Data/PREF.BIN: File too large"), std::string::npos) << report;
    EXPECT_EQ(Read("Data/PREF.BIN"), old);
    // Without the limit the same write goes through.
    WritePattern("Data\\PREF.BIN");
    EXPECT_EQ(Read("Data/PREF.BIN"), PatternBytes());
}

// A show file that did not read whole is still the performer's: its bytes are kept beside it
// before the first write over it, never over an earlier copy, and only once.
TEST_F(ShowFiles, ShowThatDidNotLoadWholeIsKeptBeforeItIsWrittenOver) {
    FreshShow();
    show::SlideEffect[2] = 7;
    const Bytes whole = PatternBytes();
    Bytes version19 = whole;
    version19[0] = 19;
    Bytes longer = whole;
    longer.insert(longer.end(), {1, 2, 3});
    struct Case { const char* what; Bytes bytes; bool kept; };
    const Case cases[] = {
        {"another version", version19, true},
        {"cut short", Bytes(whole.begin(), whole.end() - 100), true},
        {"bytes after the show", longer, true},
        {"version only", Bytes(whole.begin(), whole.begin() + 4), true},
        {"a whole show", whole, false},
        {"an empty file", Bytes{}, false},
    };
    for (const Case& c : cases) {
        for (const char* name : {"Data/PREF.BIN", "Data/PREF.BIN.unreadable", "Data/PREF.BIN.unreadable.1"})
            ::unlink((root + "/" + name).c_str());
        Write("Data/PREF.BIN", c.bytes);
        FreshShow();
        ReadPattern("Data\\PREF.BIN");
        show::SlideDuration[1] = 99;  // the performer's edit
        testing::internal::CaptureStderr();
        WritePattern("Data\\PREF.BIN");
        WritePattern("Data\\PREF.BIN");
        const std::string report = testing::internal::GetCapturedStderr();
        EXPECT_EQ(Read("Data/PREF.BIN"), PatternBytes()) << c.what;
        EXPECT_EQ(Exists("Data/PREF.BIN.unreadable"), c.kept) << c.what;
        EXPECT_FALSE(Exists("Data/PREF.BIN.unreadable.1")) << c.what;
        if (c.kept) {
            EXPECT_EQ(Read("Data/PREF.BIN.unreadable"), c.bytes) << c.what;
            EXPECT_NE(report.find("PREF.BIN.unreadable"), std::string::npos) << c.what;
        } else {
            EXPECT_EQ(report, "") << c.what;
        }
    }

    // An earlier copy stays; the next one takes the next free name.
    Write("Data/PREF.BIN", version19);
    Write("Data/PREF.BIN.unreadable", Bytes{42});
    ReadPattern("Data\\PREF.BIN");
    testing::internal::CaptureStderr();
    WritePattern("Data\\PREF.BIN");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(Read("Data/PREF.BIN.unreadable"), Bytes{42});
    EXPECT_EQ(Read("Data/PREF.BIN.unreadable.1"), version19);

    // Another file's write keeps nothing; a later whole read clears the mark.
    Write("Data/other.ptr", version19);
    ReadPattern("Data\\other.ptr");
    WritePattern("Data\\PREF.BIN");
    EXPECT_FALSE(Exists("Data/PREF.BIN.unreadable.2"));
    Write("Data/other.ptr", whole);
    ReadPattern("Data\\other.ptr");
    WritePattern("Data\\other.ptr");
    EXPECT_FALSE(Exists("Data/other.ptr.unreadable"));
}

// Where neither a copy of a show that did not load whole can be written nor the file itself be
// given the kept name, the show is not written over either: the file keeps its bytes, no part of a
// copy is left, and the reason is given.
TEST_F(ShowFiles, ShowThatCannotBeKeptIsNotWrittenOver) {
    struct Case { const char* what; platform::files::FailCall hook; const char* reason; };
    const Case cases[] = {
        {"the copy cannot be written, nor the show linked or moved",
         [](const char* call) {
             if (std::strcmp(call, "pwrite") == 0) return ENOSPC;
             const bool moves = std::strcmp(call, "rename") == 0 || std::strcmp(call, "renameat2") == 0;
             return std::strcmp(call, "link") == 0 || moves ? EPERM : 0;
         },
         "No space left on device; nor could the file itself take another name: Operation not permitted"},
        {"the show cannot be read again, nor linked or moved",
         [](const char* call) {
             if (std::strcmp(call, "pread") == 0) return EIO;
             const bool moves = std::strcmp(call, "rename") == 0 || std::strcmp(call, "renameat2") == 0;
             return std::strcmp(call, "link") == 0 || moves ? EPERM : 0;
         },
         "Operation not permitted"},
    };
    for (const Case& c : cases) {
        const Bytes version19 = OtherVersionShow();
        ReadPattern("Data\\PREF.BIN");
        platform::files::SetFailCall(c.hook);
        testing::internal::CaptureStderr();
        WritePattern("Data\\PREF.BIN");
        const std::string report = testing::internal::GetCapturedStderr();
        platform::files::SetFailCall(nullptr);
        EXPECT_NE(report.find(std::string("no copy of it could be kept (") + c.reason + ")"), std::string::npos)
            << c.what << ": " << report;
        EXPECT_EQ(Read("Data/PREF.BIN"), version19) << c.what;
        EXPECT_EQ(platform::files::FindEntries("Data", "*"), std::vector<std::string>{"PREF.BIN"}) << c.what;
        // Once the disk takes it, the copy is kept and the show written.
        testing::internal::CaptureStderr();
        WritePattern("Data\\PREF.BIN");
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(Read("Data/PREF.BIN.unreadable"), version19) << c.what;
        EXPECT_EQ(Read("Data/PREF.BIN"), PatternBytes()) << c.what;
    }
}

namespace {
int PreadsSeen = 0;
int SecondPreadFails(const char* call) { return std::strcmp(call, "pread") == 0 && ++PreadsSeen == 2 ? EIO : 0; }
int ReadsFail(const char* call) { return std::strcmp(call, "pread") == 0 ? EIO : 0; }
int ReadsAndLinksFail(const char* call) { return std::strcmp(call, "link") == 0 ? EPERM : ReadsFail(call); }
int ReadsLinksAndFlushesFail(const char* call) {
    return std::strcmp(call, "fsync") == 0 ? EIO : ReadsAndLinksFail(call);
}
int WritesSeen = 0;
int FirstWriteFails(const char* call) { return std::strcmp(call, "pwrite") == 0 && ++WritesSeen == 1 ? ENOSPC : 0; }
int FirstWriteAndLinksFail(const char* call) { return std::strcmp(call, "link") == 0 ? EPERM : FirstWriteFails(call); }
}  // namespace

// A show whose bytes cannot be read again when it is saved over (a bad sector), that is too large
// to copy, or whose copy cannot be written (a full disk), is kept as it is: the file itself takes
// the kept name, by a second link, or where the file system makes none by a move, which a failed
// save undoes.
TEST_F(ShowFiles, AShowThatCannotBeCopiedIsKeptItself) {
    struct Case { const char* what; platform::files::FailCall hook; bool saved, moved; };
    const Case cases[] = {
        {"linked", ReadsFail, true, false},
        {"moved, where no link can be made", ReadsAndLinksFail, true, true},
        {"moved back, as the save failed", ReadsLinksAndFlushesFail, false, true},
        {"linked, as its copy cannot be written", FirstWriteFails, true, false},
        {"moved, as neither its copy nor a link can be made", FirstWriteAndLinksFail, true, true},
    };
    for (const Case& c : cases) {
        const Bytes version19 = OtherVersionShow();
        struct stat before;
        ::stat((root + "/Data/PREF.BIN").c_str(), &before);
        ReadPattern("Data\\PREF.BIN");
        WritesSeen = 0;
        platform::files::SetFailCall(c.hook);
        testing::internal::CaptureStderr();
        const bool saved = WritePattern("Data\\PREF.BIN");
        const std::string report = testing::internal::GetCapturedStderr();
        platform::files::SetFailCall(nullptr);
        EXPECT_EQ(saved, c.saved) << c.what << ": " << report;
        EXPECT_NE(report.find("its old contents are kept in " + root + "/Data/PREF.BIN.unreadable"), std::string::npos)
            << c.what << ": " << report;
        struct stat kept;
        if (c.saved) {
            ASSERT_EQ(::stat((root + "/Data/PREF.BIN.unreadable").c_str(), &kept), 0) << c.what;
            EXPECT_EQ(kept.st_ino, before.st_ino) << c.what;
            EXPECT_EQ(kept.st_nlink, 1u) << c.what;
            EXPECT_EQ(Read("Data/PREF.BIN.unreadable"), version19) << c.what;
            EXPECT_EQ(Read("Data/PREF.BIN"), PatternBytes()) << c.what;
        } else {
            // Back at its name, and still marked: the next save keeps it again.
            EXPECT_NE(report.find("is back at " + root + "/Data/PREF.BIN"), std::string::npos) << report;
            EXPECT_FALSE(Exists("Data/PREF.BIN.unreadable")) << c.what;
            EXPECT_EQ(Read("Data/PREF.BIN"), version19) << c.what;
            testing::internal::CaptureStderr();
            EXPECT_TRUE(WritePattern("Data\\PREF.BIN")) << c.what;
            testing::internal::GetCapturedStderr();
            EXPECT_EQ(Read("Data/PREF.BIN.unreadable"), version19) << c.what;
        }
    }

    // Kept by a link in an earlier run whose save then failed: that name keeps it, no second one.
    ClearData();
    Write("Data/PREF.BIN", Bytes{19, 0, 0, 0});
    ASSERT_EQ(::link((root + "/Data/PREF.BIN").c_str(), (root + "/Data/PREF.BIN.unreadable").c_str()), 0);
    platform::files::SetFailCall(ReadsFail);
    testing::internal::CaptureStderr();
    ReadPattern("Data\\PREF.BIN");
    EXPECT_TRUE(WritePattern("Data\\PREF.BIN"));
    const std::string again = testing::internal::GetCapturedStderr();
    platform::files::SetFailCall(nullptr);
    EXPECT_NE(again.find("it is kept as " + root + "/Data/PREF.BIN.unreadable before"), std::string::npos) << again;
    EXPECT_EQ(Read("Data/PREF.BIN.unreadable"), (Bytes{19, 0, 0, 0}));
    EXPECT_FALSE(Exists("Data/PREF.BIN.unreadable.1"));

    // Larger than any copy is made of (a sparse file): kept whole, as itself.
    ClearData();
    FreshShow();
    Write("Data/PREF.BIN", PatternBytes());
    const off_t huge = off_t(showbytes::LargestKeptBytes) + 1;
    ASSERT_EQ(::truncate((root + "/Data/PREF.BIN").c_str(), huge), 0);
    ReadPattern("Data\\PREF.BIN");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(WritePattern("Data\\PREF.BIN"));
    testing::internal::GetCapturedStderr();
    struct stat kept;
    ASSERT_EQ(::stat((root + "/Data/PREF.BIN.unreadable").c_str(), &kept), 0);
    EXPECT_EQ(kept.st_size, huge);
}

namespace {
// A FUSE file system that allows links but refuses new files, whose attribute cache says a file
// has one name after a second was made: the save's temporary file, made right after its check
// that the file may be written ("access"), is refused, and every status found says one name.
const char* LastCall = "";
int RefusesNewFiles(const char* call) {
    const bool temporary = std::strcmp(call, "open") == 0 && std::strcmp(LastCall, "access") == 0;
    LastCall = call;
    return temporary ? EACCES : 0;
}
void OneName(struct stat* status) { status->st_nlink = 1; }
}  // namespace

// A show kept by a second name of the same file is never then saved in place, into the bytes both
// names share, whatever the link count says: that save fails, and so does the next one, until a
// temporary file can be made beside it.
TEST_F(ShowFiles, AShowKeptByASecondNameIsNeverSavedInPlace) {
    // Larger than any copy is made of (a sparse file), so it is kept as itself.
    FreshShow();
    Write("Data/PREF.BIN", PatternBytes());
    const off_t huge = off_t(showbytes::LargestKeptBytes) + 1;
    ASSERT_EQ(::truncate((root + "/Data/PREF.BIN").c_str(), huge), 0);
    ReadPattern("Data\\PREF.BIN");
    struct stat before;
    ASSERT_EQ(::stat((root + "/Data/PREF.BIN").c_str(), &before), 0);
    show::SlideDuration[1] = 99;  // the performer's edit
    platform::files::SetFailCall(RefusesNewFiles);
    platform::files::SetSeeStatus(OneName);
    for (int save = 1; save <= 2; ++save) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(WritePattern("Data\\PREF.BIN")) << "save " << save;
        const std::string report = testing::internal::GetCapturedStderr();
        EXPECT_NE(report.find("it is not written in place, since its old contents were just kept under another name "
                              "of the same file"),
                  std::string::npos)
            << "save " << save << ": " << report;
        EXPECT_EQ(report.find("Saving "), std::string::npos) << "save " << save << ": " << report;
        for (const char* name : {"Data/PREF.BIN", "Data/PREF.BIN.unreadable"}) {
            struct stat now;
            ASSERT_EQ(::stat((root + "/" + name).c_str(), &now), 0) << name;
            EXPECT_EQ(now.st_ino, before.st_ino) << "save " << save << ": " << name;
            EXPECT_EQ(now.st_size, huge) << "save " << save << ": " << name;
        }
    }
    platform::files::Reset();
    EXPECT_FALSE(Exists("Data/PREF.BIN.unreadable.1"));
    // Once the folder takes the temporary file, the show is saved and the kept file stays as it was.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(WritePattern("Data\\PREF.BIN"));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(Read("Data/PREF.BIN"), PatternBytes());
    struct stat kept;
    ASSERT_EQ(::stat((root + "/Data/PREF.BIN.unreadable").c_str(), &kept), 0);
    EXPECT_EQ(kept.st_ino, before.st_ino);
    EXPECT_EQ(kept.st_size, huge);
}

// A read that fails part way loads the part before the failure, as a cut file does, and the file
// is kept before it is saved over.
TEST_F(ShowFiles, AReadThatFailsPartWayLoadsWhatCameBeforeIt) {
    FreshShow();
    show::SlideEffect[2] = 7;
    show::ReserveParamE[63][23] = 123;  // the last value of the file
    const Bytes whole = PatternBytes();
    ASSERT_GT(whole.size(), size_t(64) << 10);  // more than one piece of a read
    Write("Data/PREF.BIN", whole);
    FreshShow();
    PreadsSeen = 0;
    platform::files::SetFailCall(SecondPreadFails);
    testing::internal::CaptureStderr();
    ReadPattern("Data\\PREF.BIN");
    const std::string report = testing::internal::GetCapturedStderr();
    platform::files::SetFailCall(nullptr);
    EXPECT_EQ(show::SlideEffect[2], 7);
    EXPECT_NE(show::ReserveParamE[63][23], 123);
    EXPECT_EQ(report, "Cannot read " + root + "/Data/PREF.BIN: Input/output error; it is kept as " + root +
                          "/Data/PREF.BIN.unreadable before anything is saved over it\n");
    testing::internal::CaptureStderr();
    WritePattern("Data\\PREF.BIN");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(Read("Data/PREF.BIN.unreadable"), whole);
}

// Start-up names what stands at the show's name when nothing can be read there, and says
// nothing when nothing is there; and what it says is what the save then does: a link is replaced
// by the saved show, the file it leads to left as it is and nothing kept.
TEST_F(ShowFiles, WhatStandsAtTheShowsNameIsNamedWhenItCannotBeRead) {
    const Bytes target = {19, 0, 0, 0};
    struct Case { const char* what; const char* target; platform::files::FailCall hook; const char* said; };
    const Case cases[] = {
        {"nothing", nullptr, nullptr, ""},
        {"a link that leads to no file", "nothing.bin", nullptr, ": it is a link that leads to no file\n"},
        {"a link loop", "PREF.BIN", nullptr, ": Too many levels of symbolic links\n"},
        {"a link to a file that cannot be opened", "show.bin",
         [](const char* call) { return std::strcmp(call, "open") == 0 ? EACCES : 0; },
         ": Permission denied; it is a link, which a save replaces by the saved file, leaving the file it leads "
         "to as it is\n"},
    };
    for (const Case& c : cases) {
        ClearData();
        Write("Data/show.bin", target);
        if (c.target) {
            ASSERT_EQ(::symlink(c.target, (root + "/Data/PREF.BIN").c_str()), 0) << c.what;
        }
        platform::files::SetFailCall(c.hook);
        testing::internal::CaptureStderr();
        ReadPattern("Data\\PREF.BIN");
        const std::string report = testing::internal::GetCapturedStderr();
        platform::files::SetFailCall(nullptr);
        EXPECT_EQ(report, *c.said ? "Cannot read " + root + "/Data/PREF.BIN" + c.said : "") << c.what;
        testing::internal::CaptureStderr();
        EXPECT_TRUE(WritePattern("Data\\PREF.BIN")) << c.what;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.what;
        struct stat status;
        EXPECT_TRUE(::lstat((root + "/Data/PREF.BIN").c_str(), &status) == 0 && S_ISREG(status.st_mode)) << c.what;
        EXPECT_EQ(Read("Data/PREF.BIN"), PatternBytes()) << c.what;
        EXPECT_EQ(Read("Data/show.bin"), target) << c.what;
        EXPECT_EQ(platform::files::FindEntries("Data", "*"), (std::vector<std::string>{"PREF.BIN", "show.bin"}))
            << c.what;
    }
}

namespace {

// What a run of the program did in a child process, as `user` (root: the test's own): its exit
// status and standard error.
struct ChildRun {
    int status = -1;
    std::string report;
};
ChildRun RunInChild(uid_t user, const std::function<int()>& body) {
    int err[2];
    if (::pipe(err) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(err[0]);
        ::dup2(err[1], 2);
        if (user != ::geteuid() && (::setgid(user) != 0 || ::setuid(user) != 0)) ::_exit(3);
        ::_exit(body());
    }
    ::close(err[1]);
    ChildRun run;
    char chunk[256];
    for (ssize_t got; (got = ::read(err[0], chunk, sizeof chunk)) > 0;) run.report.append(chunk, size_t(got));
    ::close(err[0]);
    ::waitpid(child, &run.status, 0);
    return run;
}

}  // namespace

// A working show that is there but cannot be read at all (no right to read it, an I/O error on
// its first read) is not the empty show's to replace: start-up says so and where its bytes will
// be, and they are kept there before the page change's save and the exit's write over its name.
TEST_F(ShowFiles, AShowThatCannotBeReadKeepsItsBytesThroughAPageChangeAndTheExit) {
    FreshShow();
    show::SlideEffect[2] = 7;
    const Bytes original = PatternBytes();
    struct Case { const char* what; uid_t user; platform::files::FailCall hook; const char* why; };
    const Case cases[] = {
        {"its open fails", 65534, nullptr, "Permission denied"},
        {"its first read fails", ::geteuid(), ReadsFail, "Input/output error"},
    };
    for (const Case& c : cases) {
        ClearData();
        Write("Data/PREF.BIN", original);
        // Another user may write the file and the folder, not read the file.
        ::chmod(root.c_str(), 0755);
        ::chmod((root + "/Data").c_str(), 0777);
        ::chmod((root + "/Data/PREF.BIN").c_str(), c.hook ? 0644 : 0222);
        const ChildRun run = RunInChild(c.user, [&] {
            Harness h;
            platform::files::SetFailCall(c.hook);
            ::alarm(60);
            h.Start().RunUntilPanelOpen();
            show::SlideDuration[1] = 99;  // the performer's edit
            h.HoldKey('p').RunPasses(1).ReleaseAll().RunPasses(5);
            ShutdownEngine();
            return 0;
        });
        EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << c.what << ": " << run.status;
        const std::string show = root + "/Data/PREF.BIN", kept = show + ".unreadable";
        EXPECT_NE(run.report.find("Cannot read " + show + ": " + c.why + "; it is kept as " + kept +
                                  " before anything is saved over it\n"),
                  std::string::npos)
            << c.what << ": " << run.report;
        EXPECT_NE(run.report.find(show + " did not load whole: its old contents are kept in " + kept + "\n"),
                  std::string::npos)
            << c.what << ": " << run.report;
        EXPECT_EQ(Read("Data/PREF.BIN.unreadable"), original) << c.what;
        EXPECT_FALSE(Exists("Data/PREF.BIN.unreadable.1")) << c.what;
        FreshShow();
        ReadPattern("Data\\PREF.BIN");
        EXPECT_EQ(show::SlideDuration[1], 99) << c.what;
    }
}

// A show its owner may write but not read (mode 0200) costs one kept copy: the first save keeps it
// and leaves a show the owner can read, so later runs and visits of the Parambox, which reads the
// show again, load it whole and keep nothing more.
TEST_F(ShowFiles, AShowItsOwnerCannotReadIsKeptOnceAndReplacedByOneItCanRead) {
    FreshShow();
    show::SlideEffect[2] = 7;
    const Bytes original = PatternBytes();
    ClearData();
    Write("Data/PREF.BIN", original);
    // As another user than root, whom the mode does not stop; the show is theirs.
    const uid_t user = ::geteuid() == 0 ? 65534 : ::geteuid();
    const std::string show = root + "/Data/PREF.BIN";
    ::chmod(root.c_str(), 0755);
    ::chmod((root + "/Data").c_str(), 0777);
    ASSERT_EQ(::chown(show.c_str(), user, user), 0);
    ASSERT_EQ(::chmod(show.c_str(), 0200), 0);
    for (int run = 1; run <= 3; ++run) {
        const ChildRun child = RunInChild(user, [&] {
            Harness h;
            ::alarm(60);
            h.Start().RunUntilPanelOpen();
            show::SlideDuration[1] = 90 + run;  // the performer's edit
            // To the Parambox, which reads the show again, and back.
            h.HoldKey('p').RunPasses(1).ReleaseAll().RunPasses(5);
            h.HoldKey('p').RunPasses(1).ReleaseAll().RunPasses(5);
            ShutdownEngine();
            return 0;
        });
        EXPECT_TRUE(WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0) << "run " << run << ": " << child.status;
        EXPECT_EQ(platform::files::FindEntries("Data", "PREF.BIN.unreadable*"),
                  std::vector<std::string>{"PREF.BIN.unreadable"})
            << "run " << run << ": " << child.report;
        struct stat status;
        ASSERT_EQ(::stat(show.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0600u) << "run " << run;
        // Only the first run finds a show it cannot read.
        EXPECT_EQ(child.report.find("Cannot read") != std::string::npos, run == 1)
            << "run " << run << ": " << child.report;
    }
    EXPECT_EQ(Read("Data/PREF.BIN.unreadable"), original);
    FreshShow();
    ReadPattern("Data\\PREF.BIN");
    EXPECT_EQ(show::SlideDuration[1], 93);
}

namespace {
int Copies = 0;
int CountCopies(const char* call) {
    if (std::strcmp(call, "renameat2") == 0) ++Copies;
    return 0;
}
}  // namespace

// The damaged working show's bytes are kept before the first save over its name, whoever makes it
// and however it spells the name (Save Pattern aimed at it gives a full path), and only once; a
// name already taken by a copy costs no copy of its own. A file saved over since it was read no
// longer holds those bytes: nothing is kept and nothing said.
TEST_F(ShowFiles, ADamagedShowIsKeptBeforeAnySaveOverItsNameAndOnlyWhileItIsThere) {
    FreshShow();
    Bytes version19 = PatternBytes();
    version19[0] = 19;
    Write("Data/PREF.BIN", version19);
    Write("Data/PREF.BIN.unreadable", Bytes{42});
    ReadPattern("Data\\PREF.BIN");
    Copies = 0;
    platform::files::SetFailCall(CountCopies);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(showbytes::Save((root + "/data/pref.bin").c_str(), PatternBytes()));
    const std::string report = testing::internal::GetCapturedStderr();
    platform::files::SetFailCall(nullptr);
    EXPECT_EQ(Read("Data/PREF.BIN.unreadable.1"), version19);
    EXPECT_EQ(Copies, 1);
    EXPECT_NE(report.find("kept in " + root + "/Data/PREF.BIN.unreadable.1"), std::string::npos) << report;
    testing::internal::CaptureStderr();
    WritePattern("Data\\PREF.BIN");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(Exists("Data/PREF.BIN.unreadable.2"));

    // As the programs run: names under the working directory, and Save Pattern aimed at the show
    // by the full path the file chooser gives.
    {
        ClearData();
        Write("Data/PREF.BIN", version19);
        char* const cwd = ::getcwd(nullptr, 0);
        ASSERT_EQ(::chdir(root.c_str()), 0);
        platform::files::SetRoot("");
        ReadPattern("Data\\PREF.BIN");
        testing::internal::CaptureStderr();
        EXPECT_TRUE(showbytes::Save((root + "/Data/PREF.BIN").c_str(), PatternBytes()));
        const std::string said = testing::internal::GetCapturedStderr();
        platform::files::SetRoot(root);
        EXPECT_EQ(::chdir(cwd), 0);
        std::free(cwd);
        EXPECT_EQ(Read("Data/PREF.BIN.unreadable"), version19);
        EXPECT_NE(said.find("kept in Data/PREF.BIN.unreadable"), std::string::npos) << said;
    }

    // The same file under a new inode number (as FAT or a FUSE mount numbers a file afresh once
    // the kernel drops its cache entry) is the file at its name with the length and modification
    // time it was read with and the bytes the read got: a copy renamed in with the old one's time
    // stands for it here. Other bytes of that length and time (FAT keeps times to 2 s) were never
    // read, and are neither named nor kept.
    const std::string show = root + "/Data/PREF.BIN", other = root + "/Data/other.BIN";
    auto renameIn = [&](const Bytes& bytes, bool sameTime) {
        Write("Data/other.BIN", bytes);
        struct stat old;
        ::stat(show.c_str(), &old);
        const timespec times[2] = {old.st_atim, old.st_mtim};
        if (sameTime) ::utimensat(AT_FDCWD, other.c_str(), times, 0);
        ::rename(other.c_str(), show.c_str());
    };
    Bytes version19Longer = version19;
    version19Longer.push_back(0);
    Bytes version19Other = version19;
    version19Other.back() ^= 1;
    struct Case { const char* what; std::function<void()> change; bool kept; };
    const Case cases[] = {
        {"written over where it is", [&] { Write("Data/PREF.BIN", Bytes{1, 2, 3}); }, false},
        {"replaced by a rename", [&] { renameIn(version19, false); }, false},
        {"numbered afresh", [&] { renameIn(version19, true); }, true},
        {"replaced by one of another length at the same time", [&] { renameIn(version19Longer, true); }, false},
        {"replaced by other bytes of the same length at the same time", [&] { renameIn(version19Other, true); },
         false},
    };
    for (const Case& c : cases) {
        ClearData();
        Write("Data/PREF.BIN", version19);
        ReadPattern("Data\\PREF.BIN");
        ::usleep(10000);  // a later modification time, on file systems that keep it coarsely
        c.change();
        testing::internal::CaptureStderr();
        EXPECT_TRUE(WritePattern("Data\\PREF.BIN")) << c.what;
        const std::string report = testing::internal::GetCapturedStderr();
        EXPECT_EQ(Exists("Data/PREF.BIN.unreadable"), c.kept) << c.what;
        if (c.kept) {
            EXPECT_EQ(Read("Data/PREF.BIN.unreadable"), version19) << c.what;
            EXPECT_EQ(report, show + " did not load whole: its old contents are kept in " + show + ".unreadable\n")
                << c.what;
        } else {
            EXPECT_EQ(report, "") << c.what;
        }
        EXPECT_EQ(Read("Data/PREF.BIN"), PatternBytes()) << c.what;
    }
}

// Start-up reads the settings and the working show without waiting on a FIFO at either name (in
// a child an alarm would end), and says what is there; the show starts empty, as without them.
TEST_F(ShowFiles, StartupNeverWaitsOnAFifoAtTheFilesItReads) {
    ASSERT_EQ(::mkfifo((root + "/Data/PREF.BIN").c_str(), 0666), 0);
    ASSERT_EQ(::mkfifo((root + "/Data/SETTINGS.BIN").c_str(), 0666), 0);
    int err[2];
    ASSERT_EQ(::pipe(err), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(err[0]);
        ::dup2(err[1], 2);
        Harness h;
        ::alarm(20);  // after the harness, whose reset of the quit state stops any alarm
        h.Start();
        for (int s = 0; s < show::SlideCount; ++s)
            if (show::SlideEffect[s] != -1) ::_exit(2);
        ::_exit(0);
    }
    ::close(err[1]);
    std::string report;
    char chunk[256];
    for (ssize_t got; (got = ::read(err[0], chunk, sizeof chunk)) > 0;) report.append(chunk, size_t(got));
    ::close(err[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << ": " << report;
    for (const char* name : {"SETTINGS.BIN", "PREF.BIN"})
        EXPECT_NE(report.find("Cannot read " + root + "/Data/" + name + ": it is a FIFO"), std::string::npos)
            << report;
}

TEST_F(ShowFiles, HostileValuesAreReadAsTheyAre) {
    FreshShow();
    show::SlideEffect[0] = 1000;
    show::SlideEffect[1] = -5;
    show::SlideEffect[2] = 49;
    show::SlideDuration[0] = INT32_MIN;
    show::SlideDuration[1] = INT32_MAX;
    show::ParamSpeed[0][0] = INT32_MAX;
    show::ParamSensor[0][1] = -1;
    show::SlideTexts[0][0] = HostileLine();
    Bytes file = PatternBytes();
    // Map entries outside 0..26 come back as their own number modulo 27.
    const int32_t hostileMap[][2] = {{3, 27}, {30, 99}, {49, -3}, {10, INT32_MIN}, {20, 26}, {40, 0}};
    for (const auto& entry : hostileMap) std::memcpy(file.data() + 39796 + 1164 + 4 * entry[0], &entry[1], 4);
    // Any marker other than '*' is followed by a record.
    file[39156 + 1165] = 'Z';
    file.insert(file.begin() + 39156 + 1166, sizeof(TextLine), 0x41);
    // A name length of 255 takes 255 characters and keeps 254, the reader staying in step.
    file[4] = 255;
    file.insert(file.begin() + 5, 255, 'n');

    ReadPatternBytes(file.data(), file.size());
    EXPECT_EQ(strnlen(show::SlideTextureNames[0][0], 255), 254u);
    EXPECT_EQ(show::SlideTextureNames[0][1][0], 0);
    EXPECT_EQ(show::SlideEffect[0], 1000);
    EXPECT_EQ(show::SlideDuration[0], INT32_MIN);
    EXPECT_EQ(std::memcmp(&show::SlideTexts[0][0], &file[39156 + 255 + 1], sizeof(TextLine)), 0);
    EXPECT_EQ(TextLength(show::SlideTexts[0][0]), 1024u);
    EXPECT_EQ(TextModeKinds(show::SlideTexts[0][0].Mode).DrawKind, 0);
    EXPECT_EQ(show::SlideTexts[0][1].Text[0], 'A');
    const int32_t wantMap[][2] = {{3, 3}, {30, 3}, {49, 22}, {10, 10}, {20, 26}, {40, 0}};
    for (const auto& entry : wantMap) EXPECT_EQ(show::EffectNumberMap[entry[0]], entry[1]) << entry[0];

    // A name field without a terminator is written with its first 254 characters.
    std::memset(show::SlideTextureNames[0][0], 'x', show::NameBytes);
    file = PatternBytes();
    EXPECT_EQ(file[4], 254);
}

// The working show through start-up and shutdown, as the programs run them.
TEST_F(ShowFiles, StartupReadsSettingsThenTheWorkingShowAndShutdownWritesIt) {
    {
        // No data files: 64 empty slides, the map n mod 27, and a 72,732-byte working show at exit.
        Harness h;
        h.Start();
        for (int s = 0; s < show::SlideCount; ++s) ASSERT_EQ(show::SlideEffect[s], -1);
        for (int n = 0; n < show::EffectNumberCount; ++n) ASSERT_EQ(show::EffectNumberMap[n], n % 27);
        ShutdownEngine();
        EXPECT_EQ(Read("Data/PREF.BIN").size(), SmallestPatternBytes);
    }
    {
        // Settings alone: slide 0 (effect number 0 until the working show is read) takes row 1.
        show::DefaultValue[1][0] = 77;
        show::EffectNumberMap[3] = 20;
        show::EffectNumberMap[4] = 21;
        WriteSettings();
        ::unlink((root + "/Data/PREF.BIN").c_str());
        Harness h;
        h.Start();
        EXPECT_EQ(show::ParamValue[0][0], 77);
        EXPECT_EQ(show::EffectNumberMap[3], 20);
    }
    {
        // Then a working show written by one run is what the next run starts with.
        Harness h;
        h.Start();
        show::SlideEffect[0] = 2;
        show::EffectNumberMap[3] = 5;
        std::strcpy(show::SlideTexts[0][0].Text, "from the last run");
        const Bytes written = PatternBytes();
        ShutdownEngine();
        Harness next;
        next.Start();
        EXPECT_EQ(show::SlideEffect[0], 2);
        EXPECT_EQ(show::EffectNumberMap[3], 5);
        EXPECT_EQ(show::EffectNumberMap[4], 21);  // from the settings: the show holds it too
        EXPECT_STREQ(show::SlideTexts[0][0].Text, "from the last run");
        EXPECT_EQ(PatternBytes(), written);
    }
}

TEST_F(ShowFiles, HostileWorkingShowPlays) {
    FreshShow();
    for (int s = 0; s < show::SlideCount; ++s) {
        const int32_t effects[] = {1000, -5, 49, 0, 26, INT32_MIN, 27, -1};
        show::SlideEffect[s] = effects[s % 8];
        show::SlideDuration[s] = s % 2 ? INT32_MIN : 1;
        for (int l = 0; l < show::DrawnTextLines; ++l) show::SlideTexts[s][l] = HostileLine();
    }
    Fill(show::ParamSensor, sizeof show::ParamSensor, 5);
    Fill(show::ParamSpeed, sizeof show::ParamSpeed, 6);
    Fill(show::ParamSequence, sizeof show::ParamSequence, 7);
    WritePattern("Data\\PREF.BIN");
    show::Reset();

    Harness h;
    h.Start();
    EXPECT_EQ(show::SlideEffect[0], 1000);
    h.RunPasses(40, 100);  // the sanitizer build reports any read outside a buffer
    h.HoldKey(0xff55).RunPasses(5).ReleaseAll().RunPasses(20, 100);  // Page Up: next slides
}
