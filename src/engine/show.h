#pragma once
#include <cstdint>

#include "engine/textline.h"

// The one in-memory copy of the show: 64 slides held as parallel arrays indexed by slide row,
// row 64 of every 65-row array being the clipboard; the per-effect-number defaults; the map from
// effect numbers to effects. Static storage for the life of the process.
namespace show {

constexpr int SlideCount = 64;
constexpr int ClipboardSlide = 64;      // row of the 65-row arrays used by Cut, Copy and Paste
constexpr int SlideRows = 65;
constexpr int ParamCount = 24;
constexpr int SequenceBytes = 100;      // steps 0..82 are played, 83..99 carried unchanged
constexpr int SequenceSteps = 83;
constexpr int NameBytes = 255;          // media names: NUL-terminated in fixed fields
constexpr int TextLinesPerSlide = 10;   // lines 0..7 are drawn
constexpr int DrawnTextLines = 8;
constexpr int ColorLayers = 8;
constexpr int EffectNumberCount = 50;   // effect numbers 0..49
constexpr int DefaultRows = 50;         // row 0: empty slide; row r: effect number r - 1
constexpr int EmptySlide = -1;

constexpr int TextureSlots = 16;
constexpr int BackgroundSlots = 4;
constexpr int BumpSlots = 16;
constexpr int LightSlots = 16;
constexpr int RawSlots = 4;
constexpr int TextureMovieSlots = 16;
constexpr int BackgroundMovieSlots = 2;
constexpr int ObjectSlots = 2;

using Name = char[NameBytes];
using Sequence = uint8_t[SequenceBytes];

// Slide rows.
extern int32_t SlideEffect[SlideCount];     // effect number 0..49, -1 = empty slide
extern int32_t SlideDuration[SlideCount];   // play time in clock ticks (0..4096)
extern Name SlideTextureNames[SlideRows][TextureSlots];                  // folder "Images\"
extern Name SlideBackgroundNames[SlideRows][BackgroundSlots];            // folder "Background\"
extern Name SlideBumpNames[SlideRows][BumpSlots];                        // folder "Bump\"
extern Name SlideLightNames[SlideRows][LightSlots];                      // folder "Light\"
extern Name SlideRawNames[SlideRows][RawSlots];                          // folder "Raw\"
extern Name SlideTextureMovieNames[SlideRows][TextureMovieSlots];        // "AnimText\"; "CAMERA" = webcam
extern Name SlideBackgroundMovieNames[SlideRows][BackgroundMovieSlots];  // "AnimBack\"; "CAMERA" = webcam
extern Name SlideObjectNames[SlideRows][ObjectSlots];                    // folder "scenes\"
extern uint16_t SlideColors[SlideRows][ColorLayers];                     // pixels in the screen format
extern int32_t ParamValue[SlideRows][ParamCount];     // 0..255
extern int32_t ParamSensor[SlideRows][ParamCount];    // SensorMode 0..8
extern int32_t ParamSpeed[SlideRows][ParamCount];     // 0..10
extern int32_t ParamScale[SlideRows][ParamCount];     // 0..7
extern int32_t ParamLink[SlideRows][ParamCount];      // option bits, see LinkBits
extern Sequence ParamSequence[SlideRows][ParamCount];
// A second block of 24 parameter-shaped entries per slide: copied, saved and loaded, never read.
extern int32_t ReserveParamA[SlideRows][ParamCount];
extern int32_t ReserveParamB[SlideRows][ParamCount];
extern int32_t ReserveParamC[SlideRows][ParamCount];
extern int32_t ReserveParamD[SlideRows][ParamCount];
extern int32_t ReserveParamE[SlideRows][ParamCount];
extern Sequence ReserveSequence[SlideRows][ParamCount];
extern TextLine SlideTexts[SlideRows][TextLinesPerSlide];

// The clipboard row's effect number and duration, and the panel's slide-command state (not saved).
extern int32_t ClipboardEffect;    // -1 = empty
extern int32_t ClipboardDuration;
extern int32_t SlideMarked[SlideCount];  // 1 = marked for the multi-slide commands
extern int32_t ClipboardRow;       // 0 until a Cut, Copy or left-button Paste sets it to 64
extern uint8_t TextsFollow;        // Cut, Copy, Paste and Clear All also carry the text lines

// Sensor modes of Param.Sensor.
enum SensorMode : int32_t {
    FixedMode = 0, Bass = 1, Medium = 2, Treble = 3, Random = 4,
    Sequencer = 5, Oscillo = 6, Frequency = 7, BassSequencer = 8,
};
constexpr int SensorModeCount = 9;
extern const char* const SensorModeNames[SensorModeCount];

// Param.Link bits: the low nibble is the option group the Parambox shows, then four options a
// group.
namespace LinkBits {
constexpr int32_t GroupInteractive = 1, GroupEffects = 2, GroupGravity = 4, GroupSynchro = 8;
constexpr int32_t MouseX = 1 << 4, MouseY = 1 << 5, MouseBt1 = 1 << 6, MouseBt2 = 1 << 7;
constexpr int32_t Inverse = 1 << 8, Smooth = 1 << 9, PingPong = 1 << 10, PlayOnce = 1 << 11;
constexpr int32_t Div10 = 1 << 12, Div2 = 1 << 13, Mul2 = 1 << 14, Mul8 = 1 << 15;
constexpr int32_t GenA = 1 << 16, GenB = 1 << 17, SyncA = 1 << 18, SyncB = 1 << 19;
}  // namespace LinkBits

// Effect defaults: row 0 belongs to the empty slide, row r to effect number r - 1, so effect
// number 49 has no row of its own (see DefaultRow).
extern int32_t DefaultValue[DefaultRows][ParamCount];
extern int32_t DefaultSensor[DefaultRows][ParamCount];
extern int32_t DefaultSpeed[DefaultRows][ParamCount];
extern int32_t DefaultScale[DefaultRows][ParamCount];
extern int32_t DefaultLink[DefaultRows][ParamCount];
extern Sequence DefaultSequence[DefaultRows][ParamCount];
extern int32_t ReserveDefaultA[DefaultRows][ParamCount];
extern int32_t ReserveDefaultB[DefaultRows][ParamCount];
extern int32_t ReserveDefaultC[DefaultRows][ParamCount];
extern int32_t ReserveDefaultD[DefaultRows][ParamCount];
extern int32_t ReserveDefaultE[DefaultRows][ParamCount];
extern Sequence ReserveDefaultSequence[DefaultRows][ParamCount];

// The defaults row of an effect number (-1 = empty slide), or NoDefaultRow for effect number 49
// and for numbers outside -1..49 (from a damaged file): those have no defaults, and every copy
// between a slide and the defaults is skipped for them.
constexpr int NoDefaultRow = -1;
int DefaultRow(int effectNumber);

// Effect numbers 0..49 to effect ids; start-up sets entry n to n mod 27.
extern int32_t EffectNumberMap[EffectNumberCount];
// The Parambox's enabled flag per effect number; stored in the settings, read by nothing else.
extern int32_t EffectEnabled[EffectNumberCount];

// Back to the values the program starts with (all zero but the initial values above).
void Reset();

}  // namespace show

// Slide playback state.
namespace playback {

extern int32_t CurrentSlide;      // slide being played and edited, 0..63
extern int32_t TextSlide;         // slide whose text lines are drawn and edited
extern int32_t PlaySpeed;         // 0..17: 8 normal, 17 pause
extern int32_t GeneralSpeed;      // the user's speed, put back into PlaySpeed when the panel closes
extern float SlideClock;          // whole clock ticks since start-up, as a float
extern int32_t SlideTicks;        // the same as an integer
extern float TickLength;          // milliseconds per clock tick
extern float SlideStartClock;     // SlideClock when the current slide's effect started
extern float PrevSlideClock;      // SlideClock at the end of the previous frame
extern int32_t SlideLength;       // duration of the current slide scaled by PlaySpeed
extern int32_t RemainingTicks;    // ticks left on the current slide, for the panel's counters
extern int32_t GlobalTime;        // effect frame counter
extern float FrameStep;           // animation time factor of one pass (always 1.0)
extern int32_t SlideChanged;      // request to restart the current slide's effect
extern int32_t EffectReady;       // 1 once the current slide's select hook has run
extern uint8_t RandomOrder;       // the next slide is chosen at random
extern uint8_t SkipEmptySlides;   // playback moves on from an empty slide
extern int32_t SlideInputCounts[2];  // background and texture counts of the running effect

constexpr int BookmarkBanks = 5;  // Shift, Control, Meta, Alt, plain
constexpr int BookmarksPerBank = 12;
constexpr int BankShift = 0, BankControl = 1, BankMeta = 2, BankAlt = 3, BankPlain = 4;
extern int32_t SlideBookmarks[BookmarkBanks][BookmarksPerBank];  // entry = F-key number - 1

constexpr int PauseSpeed = 17;
constexpr int NormalSpeed = 8;

// A slide's duration scaled by a play speed: doubled per step above 8, halved per step below.
// Durations come from files; the shift is done in 64 bits and clamped so no value overflows.
int32_t ScaledDuration(int32_t duration, int32_t speed);

void Reset();

}  // namespace playback

// Input and panel state shared by the main loop and the panel.
namespace ui {

extern int32_t MouseX, MouseY;          // pointer position in frame pixels
extern int32_t MouseButton1;            // left button held
extern int32_t MouseButton2;            // right button held (the middle one on panel page 1)
extern uint8_t PanelActive;             // the control panel is shown
extern int32_t PanelPage;               // 1 sequencer page, 2 Parambox
extern uint8_t PendingCommand;          // 'P' show, 'S' panel page 1, 'E' Parambox, '?' none
extern int32_t PanelAction;             // pending panel action code, -1 none
extern float ActionDelay;               // passes until the next key or panel action is accepted
extern uint8_t OutputFrozen;            // Space has frozen the output
extern int32_t QuitRequest;             // non-zero ends the main loop
extern uint8_t BookmarkStoreMode;       // 1 = F-keys store, 0 = F-keys recall
extern int32_t PanelTab;                // resource tab of the sequencer page (9 = Text)
extern int32_t SelectedTextLine;        // text line chosen on the Text tab
extern uint8_t PanelRefresh;            // the panel's effect-input window must be redrawn
extern int32_t PulseLevel;              // 0..255 pulsing highlight level

constexpr uint8_t NoCommand = '?';

void Reset();

}  // namespace ui
