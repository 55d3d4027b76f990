/*
 * Turns the per-effect-number defaults into fixed-size byte images and back, for the settings file
 * and for single-effect presets. Writers first copy the current slide into its defaults row, then
 * lay the tables out through showbytes::Writer. Readers fill the same tables in the same order
 * through showbytes::Reader, then copy the defaults row back into the current slide. The write and
 * read sequences must stay in step field by field, because the bytes carry no tags.
 */
#include "engine/settings.h"

#include <cstring>

#include "engine/show.h"
#include "engine/showbytes.h"

namespace {

using show::ParamCount;

bool IsDefaultRow(int row) { return row >= 0 && row < show::DefaultRows; }
bool IsSlideRow(int slide) { return slide >= 0 && slide < show::SlideRows; }

// The current slide, or -1 when CurrentSlide is out of its range.
int CurrentSlide() {
    const int slide = playback::CurrentSlide;
    return slide >= 0 && slide < show::SlideCount ? slide : -1;
}

// The defaults row of the current slide (row 0 when it is empty), or NoDefaultRow.
int CurrentRow() {
    const int slide = CurrentSlide();
    return slide == -1 ? show::NoDefaultRow : show::DefaultRow(show::SlideEffect[slide]);
}

// The effect number of the current slide when presets apply to it: 0..48, else -1 (an empty
// slide, effect number 49 and damaged numbers have no preset).
int PresetEffectNumber() {
    const int slide = CurrentSlide();
    if (slide == -1) return -1;
    const int number = show::SlideEffect[slide];
    // DefaultRow(49) would be 50, past the table, so effect number 49 gets -1 here just like the
    // empty slide.
    return number != show::EmptySlide && show::DefaultRow(number) != show::NoDefaultRow ? number : -1;
}

// Repairs map entries read from a file: any value outside the effect ids 0..26 becomes n mod 27,
// so entry 30 holding 99 becomes 3.
void NormaliseEffectNumberMap() {
    for (int n = 0; n < show::EffectNumberCount; ++n) {
        if (show::EffectNumberMap[n] < 0 || show::EffectNumberMap[n] > 26) show::EffectNumberMap[n] = n % 27;
    }
}

}  // namespace

void CopyDefaultsToSlide(int row, int slide) {
    if (!IsDefaultRow(row) || !IsSlideRow(slide)) return;
    // Each copy moves one row: 24 int32 words (96 bytes) for each integer table and 24 * 100 =
    // 2400 bytes for the sequences; the Reserve tables are left alone.
    std::memcpy(show::ParamValue[slide], show::DefaultValue[row], sizeof show::DefaultValue[row]);
    std::memcpy(show::ParamSensor[slide], show::DefaultSensor[row], sizeof show::DefaultSensor[row]);
    std::memcpy(show::ParamSpeed[slide], show::DefaultSpeed[row], sizeof show::DefaultSpeed[row]);
    std::memcpy(show::ParamScale[slide], show::DefaultScale[row], sizeof show::DefaultScale[row]);
    std::memcpy(show::ParamLink[slide], show::DefaultLink[row], sizeof show::DefaultLink[row]);
    std::memcpy(show::ParamSequence[slide], show::DefaultSequence[row], sizeof show::DefaultSequence[row]);
}

void CopySlideToDefaults(int slide, int row) {
    if (!IsDefaultRow(row) || !IsSlideRow(slide)) return;
    std::memcpy(show::DefaultValue[row], show::ParamValue[slide], sizeof show::DefaultValue[row]);
    std::memcpy(show::DefaultSensor[row], show::ParamSensor[slide], sizeof show::DefaultSensor[row]);
    std::memcpy(show::DefaultSpeed[row], show::ParamSpeed[slide], sizeof show::DefaultSpeed[row]);
    std::memcpy(show::DefaultScale[row], show::ParamScale[slide], sizeof show::DefaultScale[row]);
    std::memcpy(show::DefaultLink[row], show::ParamLink[slide], sizeof show::DefaultLink[row]);
    std::memcpy(show::DefaultSequence[row], show::ParamSequence[slide], sizeof show::DefaultSequence[row]);
}

std::vector<uint8_t> SettingsBytes() {
    // The sizes add up to the fixed length: 24,000 bytes of integer defaults, 120,000 of
    // sequences, 200 of flags, 8 for the two words, 200 of map, then 144,000 of reserve defaults,
    // 288,408 in all.
    showbytes::Writer w(SettingsFileBytes);
    w.Array(show::DefaultValue);
    w.Array(show::DefaultSensor);
    w.Array(show::DefaultSpeed);
    w.Array(show::DefaultScale);
    w.Array(show::DefaultLink);
    w.Array(show::DefaultSequence);
    w.Array(show::EffectEnabled);
    // The flags are read from files too: sum in 64 bits, keep the low 32.
    int64_t enabled = 0;
    for (int32_t flag : show::EffectEnabled) enabled += flag;
    // With the start values 27 flags are set, so this writes 27.
    w.Value(static_cast<int32_t>(static_cast<uint32_t>(enabled)));
    w.Value(int32_t(0));
    w.Array(show::EffectNumberMap);
    w.Array(show::ReserveDefaultA);
    w.Array(show::ReserveDefaultB);
    w.Array(show::ReserveDefaultC);
    w.Array(show::ReserveDefaultD);
    w.Array(show::ReserveDefaultE);
    w.Array(show::ReserveDefaultSequence);
    return std::move(w.Bytes());
}

void WriteSettings() {
    // With the current slide out of range CurrentRow is NoDefaultRow and the copy is skipped; the
    // file then gets the defaults unchanged.
    CopySlideToDefaults(CurrentSlide(), CurrentRow());
    showbytes::Save(SettingsFile, SettingsBytes());
}

void ReadSettingsBytes(const uint8_t* data, size_t size) {
    showbytes::Reader r(data, size);
    r.Array(show::DefaultValue);
    r.Array(show::DefaultSensor);
    r.Array(show::DefaultSpeed);
    r.Array(show::DefaultScale);
    r.Array(show::DefaultLink);
    r.Array(show::DefaultSequence);
    // Done before the map is read, so the slide takes the stored defaults of its effect number
    // even if the map read next changes which effect that number plays.
    CopyDefaultsToSlide(CurrentRow(), CurrentSlide());
    r.Array(show::EffectEnabled);
    int32_t unused[2];  // the enabled count and a zero word
    // Read only to step past these two words and keep the later fields aligned.
    r.Array(unused);
    r.Array(show::EffectNumberMap);
    NormaliseEffectNumberMap();
    r.Array(show::ReserveDefaultA);
    r.Array(show::ReserveDefaultB);
    r.Array(show::ReserveDefaultC);
    r.Array(show::ReserveDefaultD);
    r.Array(show::ReserveDefaultE);
    r.Array(show::ReserveDefaultSequence);
}

void ReadSettings() {
    std::vector<uint8_t> bytes;
    if (!showbytes::Load(SettingsFile, SettingsFileBytes, &bytes)) return;
    ReadSettingsBytes(bytes.data(), bytes.size());
}

std::vector<uint8_t> EffectPresetBytes(int effectNumber) {
    const int row = show::DefaultRow(effectNumber);
    // -1 would map to row 0, the empty slide's row, so negative numbers are refused outright; 49
    // and above give NoDefaultRow. Both yield no bytes.
    if (effectNumber < 0 || row == show::NoDefaultRow) return {};
    showbytes::Writer w(EffectPresetFileBytes);
    // A zero word, the effect id, then one defaults row: 5 * 96 + 2400 = 2880 bytes, 2888 with the
    // header.
    w.Value(int32_t(0));
    w.Value(show::EffectNumberMap[effectNumber]);
    w.Array(show::DefaultValue[row]);
    w.Array(show::DefaultSensor[row]);
    w.Array(show::DefaultSpeed[row]);
    w.Array(show::DefaultScale[row]);
    w.Array(show::DefaultLink[row]);
    w.Array(show::DefaultSequence[row]);
    return std::move(w.Bytes());
}

void WriteEffectPreset(const char* path) {
    const int number = PresetEffectNumber();
    if (number == -1) return;
    CopySlideToDefaults(CurrentSlide(), show::DefaultRow(number));
    showbytes::Save(path, EffectPresetBytes(number));
}

void ReadEffectPresetBytes(const uint8_t* data, size_t size) {
    const int number = PresetEffectNumber();
    if (number == -1) return;
    const int row = show::DefaultRow(number);
    showbytes::Reader r(data, size);
    int32_t header[2] = {0, -1};  // a leading word (not used) and the effect id
    r.Array(header);
    const int32_t id = header[1];
    // Any id outside 0..26, the initial -1 included, falls back to number mod 27: effect number 30
    // with id 40 plays effect 3.
    show::EffectNumberMap[number] = id >= 0 && id <= 26 ? id : number % 27;
    r.Array(show::DefaultValue[row]);
    r.Array(show::DefaultSensor[row]);
    r.Array(show::DefaultSpeed[row]);
    r.Array(show::DefaultScale[row]);
    r.Array(show::DefaultLink[row]);
    r.Array(show::DefaultSequence[row]);
    CopyDefaultsToSlide(row, CurrentSlide());
}

void ReadEffectPreset(const char* path) {
    // Checked before loading, so an empty slide or effect number 49 never opens the file.
    if (PresetEffectNumber() == -1) return;
    std::vector<uint8_t> bytes;
    if (!showbytes::Load(path, EffectPresetFileBytes, &bytes)) return;
    ReadEffectPresetBytes(bytes.data(), bytes.size());
}
