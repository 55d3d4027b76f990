/*
 * Defines the storage declared in show.h for the show tables, the playback state and the panel
 * input state, all static arrays and scalars shared across the program. Each of the three
 * namespaces has a Reset that restores its start values. Each runs that Reset once during static
 * initialisation, so the non-zero starts (an empty clipboard, normal speed, the first 27 effect
 * numbers enabled) hold before main. DefaultRow is the one mapping from effect number to defaults
 * row, and ScaledDuration turns a slide's duration into ticks at a play speed.
 */
#include "engine/show.h"

#include <algorithm>
#include <cstring>

namespace show {

int32_t SlideEffect[SlideCount];
int32_t SlideDuration[SlideCount];
Name SlideTextureNames[SlideRows][TextureSlots];
Name SlideBackgroundNames[SlideRows][BackgroundSlots];
Name SlideBumpNames[SlideRows][BumpSlots];
Name SlideLightNames[SlideRows][LightSlots];
Name SlideRawNames[SlideRows][RawSlots];
Name SlideTextureMovieNames[SlideRows][TextureMovieSlots];
Name SlideBackgroundMovieNames[SlideRows][BackgroundMovieSlots];
Name SlideObjectNames[SlideRows][ObjectSlots];
uint16_t SlideColors[SlideRows][ColorLayers];
int32_t ParamValue[SlideRows][ParamCount];
int32_t ParamSensor[SlideRows][ParamCount];
int32_t ParamSpeed[SlideRows][ParamCount];
int32_t ParamScale[SlideRows][ParamCount];
int32_t ParamLink[SlideRows][ParamCount];
Sequence ParamSequence[SlideRows][ParamCount];
int32_t ReserveParamA[SlideRows][ParamCount];
int32_t ReserveParamB[SlideRows][ParamCount];
int32_t ReserveParamC[SlideRows][ParamCount];
int32_t ReserveParamD[SlideRows][ParamCount];
int32_t ReserveParamE[SlideRows][ParamCount];
Sequence ReserveSequence[SlideRows][ParamCount];
TextLine SlideTexts[SlideRows][TextLinesPerSlide];

int32_t ClipboardEffect = -1;
int32_t ClipboardDuration = 0;
int32_t SlideMarked[SlideCount];
int32_t ClipboardRow = 0;
uint8_t TextsFollow = 1;

const char* const SensorModeNames[SensorModeCount] = {
    "Fixed Mode", "Bass", "Medium", "Treble", "Random", "Sequencer", "Oscillo", "Frequency", "Bass Sequencer",
};

int32_t DefaultValue[DefaultRows][ParamCount];
int32_t DefaultSensor[DefaultRows][ParamCount];
int32_t DefaultSpeed[DefaultRows][ParamCount];
int32_t DefaultScale[DefaultRows][ParamCount];
int32_t DefaultLink[DefaultRows][ParamCount];
Sequence DefaultSequence[DefaultRows][ParamCount];
int32_t ReserveDefaultA[DefaultRows][ParamCount];
int32_t ReserveDefaultB[DefaultRows][ParamCount];
int32_t ReserveDefaultC[DefaultRows][ParamCount];
int32_t ReserveDefaultD[DefaultRows][ParamCount];
int32_t ReserveDefaultE[DefaultRows][ParamCount];
Sequence ReserveDefaultSequence[DefaultRows][ParamCount];

int32_t EffectNumberMap[EffectNumberCount];
int32_t EffectEnabled[EffectNumberCount];

// Shifts by one so the empty slide gets row 0: -1 gives 0, 0 gives 1, 48 gives 49, while 49 (49 +
// 1 = 50) and anything below -1 give NoDefaultRow.
int DefaultRow(int effectNumber) {
    if (effectNumber < -1 || effectNumber + 1 >= DefaultRows) return NoDefaultRow;
    return effectNumber + 1;
}

// Clears an array of any shape: sizeof on the array reference covers every dimension, for example
// 65 * 24 * 100 bytes for ParamSequence.
template <typename T>
static void Zero(T& array) {
    std::memset(&array, 0, sizeof array);
}

void Reset() {
    Zero(SlideEffect);
    Zero(SlideDuration);
    Zero(SlideTextureNames);
    Zero(SlideBackgroundNames);
    Zero(SlideBumpNames);
    Zero(SlideLightNames);
    Zero(SlideRawNames);
    Zero(SlideTextureMovieNames);
    Zero(SlideBackgroundMovieNames);
    Zero(SlideObjectNames);
    Zero(SlideColors);
    Zero(ParamValue);
    Zero(ParamSensor);
    Zero(ParamSpeed);
    Zero(ParamScale);
    Zero(ParamLink);
    Zero(ParamSequence);
    Zero(ReserveParamA);
    Zero(ReserveParamB);
    Zero(ReserveParamC);
    Zero(ReserveParamD);
    Zero(ReserveParamE);
    Zero(ReserveSequence);
    Zero(SlideTexts);
    // -1 marks an empty clipboard, so zeroing alone would make it look like effect number 0.
    ClipboardEffect = -1;
    ClipboardDuration = 0;
    Zero(SlideMarked);
    ClipboardRow = 0;
    TextsFollow = 1;
    Zero(DefaultValue);
    Zero(DefaultSensor);
    Zero(DefaultSpeed);
    Zero(DefaultScale);
    Zero(DefaultLink);
    Zero(DefaultSequence);
    Zero(ReserveDefaultA);
    Zero(ReserveDefaultB);
    Zero(ReserveDefaultC);
    Zero(ReserveDefaultD);
    Zero(ReserveDefaultE);
    Zero(ReserveDefaultSequence);
    Zero(EffectNumberMap);
    // Effect numbers 0..26 start enabled and 27..49 disabled; SettingsBytes stores the sum of
    // these flags.
    for (int n = 0; n < EffectNumberCount; ++n) EffectEnabled[n] = n < 27 ? 1 : 0;
}

// Static initialisation gives the same values as Reset; run it once so the non-zero initial
// values are in place before main.
static const bool Initialised = (Reset(), true);

}  // namespace show

namespace playback {

int32_t CurrentSlide;
int32_t TextSlide;
int32_t PlaySpeed;
int32_t GeneralSpeed;
float SlideClock;
int32_t SlideTicks;
float TickLength;
float SlideStartClock;
float PrevSlideClock;
int32_t SlideLength;
int32_t RemainingTicks;
int32_t GlobalTime;
float FrameStep;
int32_t SlideChanged;
int32_t EffectReady;
uint8_t RandomOrder;
uint8_t SkipEmptySlides;
int32_t SlideInputCounts[2];
int32_t SlideBookmarks[BookmarkBanks][BookmarksPerBank];

int32_t ScaledDuration(int32_t duration, int32_t speed) {
    int64_t scaled = duration;
    // Duration 100 becomes 100 << 2 = 400 at speed 10, stays 100 at speed 8, becomes 100 >> 2 = 25
    // at speed 6, and 51,200 at pause speed 17.
    if (speed > 8) {
        // Capping the shift at 31 keeps any int32 duration within int64 (at most 2^62), so the
        // shift itself cannot overflow before the clamp.
        scaled <<= std::min(speed - 8, 31);
    } else {
        // The cap of 63 keeps the shift count below the width of int64 for very low or negative
        // speeds.
        scaled >>= std::min(8 - speed, 63);  // arithmetic shift: a negative duration stays negative
    }
    // Only a left shift can leave the int32 range; for example INT32_MAX at speed 17 is clamped
    // back to INT32_MAX.
    return static_cast<int32_t>(std::clamp<int64_t>(scaled, INT32_MIN, INT32_MAX));
}

void Reset() {
    CurrentSlide = 0;
    TextSlide = 0;
    PlaySpeed = NormalSpeed;
    GeneralSpeed = NormalSpeed;
    SlideClock = 0;
    SlideTicks = 0;
    // 50 milliseconds a tick: a 4096-tick slide lasts 204.8 seconds at normal speed.
    TickLength = 50.0f;
    SlideStartClock = 0;
    PrevSlideClock = 0;
    SlideLength = 0;
    RemainingTicks = 0;
    GlobalTime = 0;
    FrameStep = 1.0f;
    SlideChanged = 0;
    EffectReady = 0;
    RandomOrder = 0;
    SkipEmptySlides = 1;
    SlideInputCounts[0] = SlideInputCounts[1] = 0;
    std::memset(SlideBookmarks, 0, sizeof SlideBookmarks);
}

// The comma expression calls Reset and yields true; the constant exists only to make that call
// during static initialisation.
static const bool Initialised = (Reset(), true);

}  // namespace playback

namespace ui {

int32_t MouseX, MouseY;
int32_t MouseButton1;
int32_t MouseButton2;
uint8_t PanelActive;
int32_t PanelPage;
uint8_t PendingCommand;
int32_t PanelAction;
float ActionDelay;
uint8_t OutputFrozen;
int32_t QuitRequest;
uint8_t BookmarkStoreMode;
int32_t PanelTab;
int32_t SelectedTextLine;
uint8_t PanelRefresh;
int32_t PulseLevel;

void Reset() {
    // The pointer starts at 100, 100 in frame pixels. No command is pending ('?'), and no panel
    // action is queued (-1).
    MouseX = 100;
    MouseY = 100;
    MouseButton1 = 0;
    MouseButton2 = 0;
    PanelActive = 0;
    PanelPage = 0;
    PendingCommand = NoCommand;
    PanelAction = -1;
    // Keys and panel actions are held off for the first 10 passes.
    ActionDelay = 10.0f;
    OutputFrozen = 0;
    QuitRequest = 0;
    BookmarkStoreMode = 0;
    PanelTab = 0;
    SelectedTextLine = 0;
    PanelRefresh = 0;
    PulseLevel = 0;
}

static const bool Initialised = (Reset(), true);

}  // namespace ui
