#pragma once
#include <cstdint>

#include "engine/catalogue.h"
#include "engine/show.h"

// The sequencer page's state, shared by its input pass, its drawing pass, the status line and
// the Parambox; zero at start unless a start value is given.
namespace panel {

extern int32_t HelpIndex;          // help entry of the region under the pointer (0..30), -1 none
extern int32_t TabBits;            // tab icons: 1 Background, 2 Movie, 4 WebCam, 8 Bump, 16 3D Object, 32 Text, 64 Color
extern int32_t LastBrowserFirst;   // BrowserFirst of the last listing; -1 lists again (start -1)
extern int32_t BankIndex;          // the bank the browser shows on the tabs with banks
extern int32_t FirstInputShown;    // first cell of the effect-input window (colour layer, text page)
extern int32_t DraggedItem;        // browser entry being dragged, -1 none (start -1)
extern int32_t DropTarget;         // effect-input cell a drop or right click addresses, -1 none (start -1)
extern int32_t DragOverInput;      // 1 while a dragged entry is over the effect-input window
// The dragged entry's path and kind, copied when the drag starts, so a new listing during the
// drag cannot change what is dropped.
extern char DraggedName[show::NameBytes];
extern int32_t DraggedKind;
extern int32_t SensorAdjustLevel;  // level of the last right click on a sensor or the input meter
extern int32_t TimerMode;          // which of four timers the status line shows (0..3)
extern int32_t FirstSlideShown;    // first slide of the Sequencer Line's 17 cells (0..47)
// 1 = marked; the duration and effect-number buttons act on these. The show's one array, so the
// page's selection and the slide commands see the same marks.
inline int32_t (&SlideMarked)[show::SlideCount] = show::SlideMarked;
extern int32_t InputLevel;         // the level the input meter shows (128 at start), set by a right click on it
extern uint8_t HelpShown;          // the help box is shown

// The skin file's four colours, R, G, B each; a component of -1 keeps the text layer's default.
struct SkinColor {
    int32_t r, g, b;
};
extern SkinColor TextColorA, BackColorA, TextColorB, BackColorB;

// Copies h rows of w pixels at (x, y) from PanelBaseImage to the panel: the unlit skin.
void CopySkinRect(int32_t x, int32_t y, int32_t w, int32_t h);
// Mode 0: the same rectangle from PanelLitImage (the button shows pressed). Mode 2: dimmed, pairs
// of rows from the top, the first of each from PanelBaseImage and the second black.
void DrawPanelRect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t mode);

// The effect id of a slide's effect, or -1 for an empty slide and for an effect number or map
// entry outside its range (a damaged file): such a slide is treated as empty.
int SlideEffectId(int slide);
// The input counts of the current slide's effect, in catalogue order; all 0 for an empty slide.
void CurrentInputCounts(int32_t counts[catalogue::InputKinds]);

void ResetPageState();

}  // namespace panel
