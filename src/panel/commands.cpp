#include "panel/commands.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/playback.h"
#include "engine/settings.h"
#include "engine/show.h"
#include "engine/showbytes.h"
#include "engine/showfiles.h"
#include "engine/textline.h"
#include "panel/pagestate.h"
#include "platform/dialogs/dialogs.h"
#include "platform/files/files.h"
#include "platform/input/input.h"
#include "platform/sound/sound.h"

namespace panel::commands {

uint8_t SoundOn = 1;

namespace {

using namespace show;

constexpr int C = ClipboardSlide;

// The eight name lists of a slide row, each as (first name, count).
struct NameList {
    Name* (*row)(int slide);
    int count;
};
template <auto& Array, int Count>
Name* RowOf(int slide) {
    return Array[slide];
}
const NameList NameLists[] = {
    {RowOf<SlideTextureNames, TextureSlots>, TextureSlots},
    {RowOf<SlideBackgroundNames, BackgroundSlots>, BackgroundSlots},
    {RowOf<SlideTextureMovieNames, TextureMovieSlots>, TextureMovieSlots},
    {RowOf<SlideBackgroundMovieNames, BackgroundMovieSlots>, BackgroundMovieSlots},
    {RowOf<SlideObjectNames, ObjectSlots>, ObjectSlots},
    {RowOf<SlideBumpNames, BumpSlots>, BumpSlots},
    {RowOf<SlideLightNames, LightSlots>, LightSlots},
    {RowOf<SlideRawNames, RawSlots>, RawSlots},
};

// A name copied as a string: its characters and the terminating NUL, never past the field.
void CopyName(Name& to, const Name& from) {
    const size_t length = strnlen(from, NameBytes - 1);
    std::memmove(to, from, length);
    to[length] = '\0';
}

void CopyNames(int from, int to) {
    for (const NameList& list : NameLists)
        for (int k = 0; k < list.count; ++k) CopyName(list.row(to)[k], list.row(from)[k]);
}

void ClearNames(int slide) {
    for (const NameList& list : NameLists)
        for (int k = 0; k < list.count; ++k) list.row(slide)[k][0] = '\0';
}

void CopyColors(int from, int to) { std::memmove(SlideColors[to], SlideColors[from], sizeof SlideColors[to]); }

// The 24 parameters (sequences included) of one row to another.
void CopyParams(int from, int to) {
    for (int p = 0; p < ParamCount; ++p) {
        ParamValue[to][p] = ParamValue[from][p];
        ParamSensor[to][p] = ParamSensor[from][p];
        ParamSpeed[to][p] = ParamSpeed[from][p];
        ParamScale[to][p] = ParamScale[from][p];
        ParamLink[to][p] = ParamLink[from][p];
        std::memmove(ParamSequence[to][p], ParamSequence[from][p], SequenceBytes);
    }
}

void CopyReserve(int from, int to) {
    for (int p = 0; p < ParamCount; ++p) {
        ReserveParamA[to][p] = ReserveParamA[from][p];
        ReserveParamB[to][p] = ReserveParamB[from][p];
        ReserveParamC[to][p] = ReserveParamC[from][p];
        ReserveParamD[to][p] = ReserveParamD[from][p];
        ReserveParamE[to][p] = ReserveParamE[from][p];
        std::memmove(ReserveSequence[to][p], ReserveSequence[from][p], SequenceBytes);
    }
}

// Every part of row `from` to row `to` of the show (both 0..63), text lines included.
void MoveSlide(int from, int to) {
    SlideEffect[to] = SlideEffect[from];
    SlideDuration[to] = SlideDuration[from];
    CopyNames(from, to);
    CopyColors(from, to);
    CopyParams(from, to);
    CopyReserve(from, to);
    CopyTextPage(from, to);
}

int Current() { return std::clamp(playback::CurrentSlide, 0, SlideCount - 1); }

// Slide s to the clipboard row: effect, duration, names, colours, parameters and reserve.
void CopyToClipboard(int s) {
    ClipboardEffect = SlideEffect[s];
    ClipboardDuration = SlideDuration[s];
    ClipboardRow = C;
    CopyParams(s, C);
    CopyReserve(s, C);
    CopyNames(s, C);
    CopyColors(s, C);
}

void Cut() {
    const int s = Current();
    CopyToClipboard(s);
    SlideDuration[s] = 0;
    SlideEffect[s] = EmptySlide;
    ClearNames(s);
    std::fill(std::begin(SlideColors[s]), std::end(SlideColors[s]), uint16_t{0});
    playback::SlideChanged = 1;
    if (TextsFollow == 1) {
        CopyTextPage(s, C);
        ResetTextPage(s, -1);
    }
}

void Copy() {
    const int s = Current();
    CopyToClipboard(s);
    playback::SlideChanged = 1;
    if (TextsFollow == 1) CopyTextPage(s, C);
}

void Paste() {
    const int s = Current();
    SlideDuration[s] = ClipboardDuration;
    SlideEffect[s] = ClipboardEffect;
    CopyNames(C, s);
    CopyColors(C, s);
    ClipboardRow = C;
    CopyParams(C, s);
    CopyReserve(C, s);
    if (TextsFollow == 1) CopyTextPage(C, s);
    playback::SlideChanged = 1;
}

// Slides after s move up one row; slide 63 stays as it was, so slides 62 and 63 end equal.
void Remove() {
    for (int i = Current(); i < SlideCount - 1; ++i) MoveSlide(i + 1, i);
    playback::SlideChanged = 1;
}

// Slides from s move down one row (slide 63 is lost), then the clipboard goes into s with the
// parameters of ClipboardRow; s keeps the colours of the slide that stood there.
void Insert() {
    const int s = Current();
    for (int i = SlideCount - 2; i >= s; --i) MoveSlide(i, i + 1);
    SlideDuration[s] = ClipboardDuration;
    SlideEffect[s] = ClipboardEffect;
    CopyNames(C, s);
    const int row = std::clamp(ClipboardRow, 0, SlideRows - 1);
    CopyParams(row, s);
    CopyReserve(row, s);
    if (TextsFollow == 1) CopyTextPage(C, s);
    playback::SlideChanged = 1;
}

void ClearAll() {
    for (int s = 0; s < SlideCount; ++s) {
        for (int p = 0; p < ParamCount; ++p) {
            ParamValue[s][p] = ParamSensor[s][p] = ParamSpeed[s][p] = ParamLink[s][p] = 0;
            ReserveParamA[s][p] = ReserveParamB[s][p] = ReserveParamC[s][p] = ReserveParamE[s][p] = 0;
            ParamScale[s][p] = 1;
            std::memset(ParamSequence[s][p], 0, SequenceSteps);
            std::memset(ReserveSequence[s][p], 0, SequenceSteps);
            ReserveParamD[s][p] = p;
        }
        std::fill(std::begin(SlideColors[s]), std::end(SlideColors[s]), uint16_t{0});
        SlideEffect[s] = EmptySlide;
        SlideDuration[s] = 0;
        ClearNames(s);
    }
    if (TextsFollow == 1) ResetAllTextPages();
    playback::SlideChanged = 1;
}

// Whether a chosen path can be opened for reading; says why not in a box when it cannot.
bool Readable(const char* title, const char* path) {
    std::string why;
    if (FILE* file = platform::files::Open(path, "rb", &why)) {
        std::fclose(file);
        return true;
    }
    const std::string text = std::string("Cannot open ") + path + ": " + why;
    platform::dialogs::MessageBox(title, text.c_str());
    return false;
}

}  // namespace

void FullScreen(int button) {
    if (button == 1) ui::PendingCommand = 'P';
}

void OpenParambox(int button) {
    if (button == 1) ui::PendingCommand = 'E';
}

void CutSlide(int button) {
    if (button == 3) Remove();
    else Cut();
}

void CopySlide(int button) {
    if (button == 1) Copy();
}

void PasteSlide(int button) {
    if (button == 3) Insert();
    else Paste();
}

void ClearAllSlides(int button) {
    // Only both buttons together clear the show; either alone just lights the button.
    if (button == 3 && platform::input::Button(1)) ClearAll();
}

void Undo() {
    playback::SlideChanged = 1;
    ReadPattern("Data\\PREF.BIN");
}

void SoundOnOff() {
    SoundOn = SoundOn == 1 ? 0 : 1;
    platform::sound::FSOUND_SetSFXMasterVolume(SoundOn == 1 ? 255 : 0);
}

void LoadPattern(int) {
    playback::SlideChanged = 1;
    char path[4096];
    if (!platform::dialogs::ChooseFile("Loading Pattern", "*.ptr", path, sizeof path)) return;
    if (!Readable("Loading Pattern", path)) return;
    ReadPattern(path);
    std::fill(std::begin(SlideMarked), std::end(SlideMarked), 0);
    playback::CurrentSlide = 0;
}

void SavePattern(int button) {
    if (button != 1) return;
    playback::SlideChanged = 1;
    char path[4096];
    if (!platform::dialogs::ChooseFile("Saving Pattern", "*.ptr", path, sizeof path)) return;
    // Through the same save as the working show's: a damaged show at the name is kept first, and
    // a failure is on standard error too.
    std::string failure;
    if (!showbytes::Save(path, PatternBytes(), &failure)) {
        const std::string text = std::string("Cannot write ") + path + ": " + failure;
        platform::dialogs::MessageBox("Saving Pattern", text.c_str());
    }
}

void StepEffectDuration(int direction, int button) {
    const int step = (button == 3 ? 64 : 1) * (direction < 0 ? -1 : 1);
    for (int s = 0; s < SlideCount; ++s)
        if (SlideMarked[s] == 1) SlideDuration[s] = static_cast<int32_t>(int64_t{SlideDuration[s]} + step);
    HoldMarkedDurations();
}

void HoldMarkedDurations() {
    for (int s = 0; s < SlideCount; ++s)
        if (SlideMarked[s] == 1) SlideDuration[s] = std::clamp(SlideDuration[s], 0, 4096);
}

void StepEffectNumber(int direction, int button) {
    for (int s = 0; s < SlideCount; ++s) {
        if (SlideMarked[s] != 1) continue;
        const int32_t was = SlideEffect[s];
        int32_t number = was;
        // A number from a damaged file outside -1..49 is not stepped.
        if (was < EmptySlide || was >= EffectNumberCount) continue;
        if (direction < 0 && was > EmptySlide) number = button == 3 ? std::max(was - 4, EmptySlide) : was - 1;
        if (direction > 0 && was < EffectNumberCount - 1)
            number = button == 3 ? std::min(was + 4, EffectNumberCount - 1) : was + 1;
        if (number == was) continue;
        SlideEffect[s] = number;
        if (button == 3) {
            for (int k = 0; k < TextureSlots; ++k) SlideTextureNames[s][k][0] = '\0';
            for (int k = 0; k < BackgroundSlots; ++k) SlideBackgroundNames[s][k][0] = '\0';
        } else {
            ClearNames(s);
        }
        std::fill(std::begin(SlideColors[s]), std::end(SlideColors[s]), uint16_t{0});
        SlideDuration[s] = 1024;
        // Effect number 49 has no defaults row: its parameters stay as they were.
        CopyDefaultsToSlide(DefaultRow(number), s);
    }
    playback::SlideChanged = 1;
}

void RestartEffect(int) { playback::SlideChanged = 1; }

void StepGeneralSpeed(int direction) {
    if (direction > 0 && playback::GeneralSpeed < playback::PauseSpeed) ++playback::GeneralSpeed;
    if (direction < 0 && playback::GeneralSpeed > 0) --playback::GeneralSpeed;
    playback::PlaySpeed = playback::GeneralSpeed;
}

void LoadEffectPreset() {
    char path[4096];
    if (platform::dialogs::ChooseFile("Loading Effect", "*.vfx", path, sizeof path) && Readable("Loading Effect", path))
        ReadEffectPreset(path);
    playback::SlideChanged = 1;
}

void Reset() { SoundOn = 1; }

}  // namespace panel::commands
