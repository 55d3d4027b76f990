#include "engine/showfiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/show.h"
#include "engine/showbytes.h"
#include "engine/textline.h"
#include "platform/files/files.h"

namespace {

using show::ParamCount;
using show::SlideCount;
using show::SlideRows;

constexpr uint8_t LineWithoutText = '*';
constexpr uint8_t LineWithText = '!';
constexpr int NamesPerSlide = show::TextureSlots + show::BackgroundSlots + show::LightSlots + show::BumpSlots +
                              show::RawSlots + show::TextureMovieSlots + show::BackgroundMovieSlots +
                              show::ObjectSlots;
constexpr size_t RowInts = size_t(SlideRows) * ParamCount * 4;  // one int32 block of rows 0..64
constexpr size_t SequenceRecords = size_t(SlideCount) * ParamCount;
constexpr size_t TextRecords = size_t(SlideCount) * show::TextLinesPerSlide;

// The most a reader can take from a file: every length byte 255, every sequence stored, every
// line with text. Nothing past it is ever read.
constexpr size_t LargestPatternBytes = 4 + size_t(SlideCount) * NamesPerSlide * 256 + 4 * SlideCount * 2 +
                                       SlideRows * show::ColorLayers * 2 + 5 * RowInts +
                                       2 * SequenceRecords * (1 + show::SequenceBytes) +
                                       TextRecords * (1 + sizeof(TextLine)) + 4 * show::EffectNumberCount + 5 * RowInts;
static_assert(SmallestPatternBytes == 4 + size_t(SlideCount) * NamesPerSlide + 4 * SlideCount * 2 +
                                          SlideRows * show::ColorLayers * 2 + 10 * RowInts + 2 * SequenceRecords +
                                          TextRecords + 4 * show::EffectNumberCount);

// The eight name tables in file order: light maps come before bump maps here.
template <typename F>
void ForEachNameTable(F&& f) {
    f(show::SlideTextureNames);
    f(show::SlideBackgroundNames);
    f(show::SlideLightNames);
    f(show::SlideBumpNames);
    f(show::SlideRawNames);
    f(show::SlideTextureMovieNames);
    f(show::SlideBackgroundMovieNames);
    f(show::SlideObjectNames);
}

static_assert(showbytes::LargestKeptBytes > LargestPatternBytes);

// Sequence records of slides 0..63: a presence byte, then the 100 bytes only when any is set.
void PutSequences(showbytes::Writer& w, const show::Sequence (&sequences)[SlideRows][ParamCount]) {
    static const show::Sequence Empty = {};
    for (int s = 0; s < SlideCount; ++s) {
        for (int p = 0; p < ParamCount; ++p) {
            const bool stored = std::memcmp(sequences[s][p], Empty, sizeof Empty) != 0;
            w.Value(uint8_t(stored ? 1 : 0));
            if (stored) w.Array(sequences[s][p]);
        }
    }
}

void ReadSequences(showbytes::Reader& r, show::Sequence (&sequences)[SlideRows][ParamCount]) {
    for (int s = 0; s < SlideCount; ++s) {
        for (int p = 0; p < ParamCount; ++p) {
            uint8_t presence = 0;  // past the end of the file the record comes out cleared
            r.Value(presence);
            if (presence == 0) {
                std::memset(sequences[s][p], 0, show::SequenceBytes);
            } else {
                r.Read(sequences[s][p], show::SequenceBytes, 1);
            }
        }
    }
}

}  // namespace

std::vector<uint8_t> PatternBytes() {
    showbytes::Writer w(SmallestPatternBytes);
    w.Value(PatternVersion);
    ForEachNameTable([&](auto& table) {
        for (int s = 0; s < SlideCount; ++s) {
            for (const show::Name& name : table[s]) {
                // A name field always leaves room for its terminator: at most 254 characters.
                const uint8_t length = static_cast<uint8_t>(strnlen(name, show::NameBytes - 1));
                w.Value(length);
                w.Put(name, length);
            }
        }
    });
    w.Array(show::SlideEffect);
    w.Array(show::SlideDuration);
    w.Array(show::SlideColors);
    w.Array(show::ParamValue);
    PutSequences(w, show::ParamSequence);
    w.Array(show::ParamSensor);
    w.Array(show::ParamSpeed);
    w.Array(show::ParamScale);
    w.Array(show::ParamLink);
    for (int s = 0; s < SlideCount; ++s) {
        for (const TextLine& line : show::SlideTexts[s]) {
            if (line.Text[0] == '\0') {
                w.Value(LineWithoutText);
            } else {
                w.Value(LineWithText);
                w.Value(line);
            }
        }
    }
    w.Array(show::EffectNumberMap);
    w.Array(show::ReserveParamA);
    PutSequences(w, show::ReserveSequence);
    w.Array(show::ReserveParamB);
    w.Array(show::ReserveParamC);
    w.Array(show::ReserveParamD);
    w.Array(show::ReserveParamE);
    return std::move(w.Bytes());
}

bool WritePattern(const char* path) { return showbytes::Save(path, PatternBytes()); }

bool ReadPatternBytes(const uint8_t* data, size_t size) {
    showbytes::Reader r(data, size);
    int32_t version = 0;
    if (!r.Value(version) || version != PatternVersion) {
        for (int n = 0; n < show::EffectNumberCount; ++n) show::EffectNumberMap[n] = n % 27;
        return false;
    }
    // Only a file of the right version replaces the show: its text lines start from their
    // defaults, and every slide is empty until its effect number is read.
    ResetAllTextPages();
    for (int s = 0; s < SlideCount; ++s) show::SlideEffect[s] = show::EmptySlide;

    ForEachNameTable([&](auto& table) {
        for (int s = 0; s < SlideCount; ++s) {
            for (show::Name& name : table[s]) {
                std::memset(name, 0, show::NameBytes);
                uint8_t length = 0;
                r.Value(length);
                // A length of 255 is never written; its characters are taken to stay in step
                // with the file, and the name keeps the first 254 so it stays terminated.
                char characters[255];
                const size_t got = r.Read(characters, 1, length);
                std::memcpy(name, characters, std::min<size_t>(got, show::NameBytes - 1));
            }
        }
    });
    r.Array(show::SlideEffect);
    r.Array(show::SlideDuration);
    r.Array(show::SlideColors);
    r.Array(show::ParamValue);
    ReadSequences(r, show::ParamSequence);
    r.Array(show::ParamSensor);
    r.Array(show::ParamSpeed);
    r.Array(show::ParamScale);
    r.Array(show::ParamLink);
    for (int s = 0; s < SlideCount; ++s) {
        for (TextLine& line : show::SlideTexts[s]) {
            // A line without text keeps what it holds: lines 0..7 their defaults, lines 8 and 9,
            // which the reset leaves alone, their earlier contents.
            uint8_t marker = LineWithoutText;
            r.Value(marker);
            if (marker != LineWithoutText) r.Value(line);
        }
    }
    r.Array(show::EffectNumberMap);
    for (int n = 0; n < show::EffectNumberCount; ++n) {
        if (show::EffectNumberMap[n] < 0 || show::EffectNumberMap[n] > 26) show::EffectNumberMap[n] = n % 27;
    }
    r.Array(show::ReserveParamA);
    ReadSequences(r, show::ReserveSequence);
    r.Array(show::ReserveParamB);
    r.Array(show::ReserveParamC);
    r.Array(show::ReserveParamD);
    r.Array(show::ReserveParamE);
    return r.Whole();
}

void ReadPattern(const char* path) {
    std::vector<uint8_t> bytes;
    platform::files::FileStamp stamp;
    if (!showbytes::Load(path, LargestPatternBytes, &bytes, &stamp)) return;
    // A file longer than any show was cut at the reader's limit: it did not read whole either.
    const bool whole = ReadPatternBytes(bytes.data(), bytes.size()) && stamp.size <= bytes.size();
    showbytes::NoteRead(path, stamp, whole, bytes);
}

void ResetPatternFiles() { showbytes::ResetNotes(); }
