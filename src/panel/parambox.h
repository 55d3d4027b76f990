#pragma once
#include <cstdint>

#include "panel/paramboxcontrol.h"

// Page 2, the Parambox: the current slide's 24 parameters with their controls.
namespace panel {

constexpr int ParamboxControlCount = 25;  // five columns of sensor knob, fader, scale knob, speed knob, selector
constexpr int ParamboxColumns = 5;
constexpr int ParamTextBytes = 255;

// The page's state; it lives for the whole run.
extern int32_t ParamFirstShown;  // parameter of column 0, 0..19
extern int32_t SequenceShape;    // shape number of the sequence fills; only ever raised
extern uint8_t CursorCaptured;   // a held control has hidden and parked the pointer
extern int32_t SavedCursorX, SavedCursorY;  // the pointer where the hold began
extern int32_t LastPanelMouseY;  // the pointer row of the previous pass
extern char SensorTexts[24][ParamTextBytes];
extern char LinkTexts[24][ParamTextBytes];
extern ParamboxControl ParamboxControls[ParamboxControlCount];
extern uint8_t ParamboxControlsCreated;

// The page's mouse input pass and drawing pass.
void HandleParamboxMouse();
void DrawParambox();
// Ends a held control's capture: the pointer back where the press began, shown again. The
// button's release does it, and so does every departure from the page.
void ReleaseParamboxPointer();
// Creates the 25 Parambox controls at the page's first opening; later calls do nothing.
void CreateParamboxControls();
// Deletes the Parambox controls that exist, at exit.
void DeleteParamboxControls();

void ResetParambox();

}  // namespace panel
